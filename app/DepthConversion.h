#pragma once
// The depth changes of the Tool menu, apart from the view: the file type values their dialogs are
// given and store back, the palette a bilevel page's 8-bit colour copy starts with, the row-by-row
// conversion into a new image of another class, and the dialogs themselves as hooks that start-up
// fills from the dialog library above the views. Without a hook (tests of the views alone) each
// dialog answers Cancel.

#include <array>
#include <functional>
#include <memory>
#include <string>

#include "frame/MainFrameSettings.h"
#include "platform/core/Types.h"

namespace img {
class CDib;
}
namespace plat {
class CProgressBar;
}

namespace kelda {

namespace depth {

// What a depth-change dialog is told about the file type of its result.
struct FileTypeChoice {
  int multiPage = 0;  // the document has two or more pages
  int lsb = 0;        // multi-page only: the current page is a TIFF type written low byte first
  int fileType = 0;   // the preset, and after OK the chosen type
};

// TRUE for the TIFF types written least significant byte first.
BOOL IsLowByteFirstType(int fileType);
// The values for a document of `pageCount` pages whose current page has `currentType`.
FileTypeChoice ChooseFileType(int pageCount, int currentType, const ResultFileTypes& stored);
// The chosen type kept in the one of the two values the preset came from.
void StoreFileType(int pageCount, int chosen, ResultFileTypes& stored);

// The palette of a bilevel page turned into 8-bit colour: 0 background, 1 foreground, the
// 6 x 6 x 6 cube, three rows of seven mid colours, black to the end.
std::array<RGBQUAD, 256> BilevelColorPalette(COLORREF fore, COLORREF back);
// (2 blue + 9 green + 5 red) / 16.
inline int GreyOf(COLORREF c) { return (2 * GetBValue(c) + 9 * GetGValue(c) + 5 * GetRValue(c)) >> 4; }

// Targets of the conversion.
inline constexpr int kToGrey = 0, kTo8BitColor = 1, kTo24BitColor = 2;

struct ConversionRequest {
  int target = kToGrey;
  COLORREF fore = 0;          // bilevel source: what its foreground pixels become
  COLORREF back = 0xFFFFFF;   // bilevel source: what the other pixels become
  int pageForeValue = 1;      // the page's edit values
  int pageBackValue = 0;
  COLORREF pageForeColor = 0; // the page's edit colours
  COLORREF pageBackColor = 0xFFFFFF;
};

// The page image converted one row at a time (its pending mirror and negative applied) into a
// new image of the target's class, with its colour values set; the progress bar advances by 10
// every ten rows. Null for a source the target does not take; std::bad_alloc (or another
// exception) when memory or a stream fails, nothing made being kept.
std::unique_ptr<img::CDib> ConvertPageDepth(img::CDib& source, const ConversionRequest& request,
                                            plat::CProgressBar* progress);
// Tests only: called before the conversion allocates; an exception it raises fails the conversion.
void SetAllocationHook(std::function<void()> hook);

// ---- the dialogs ----
struct ReduceBilevelValues {
  img::CDib* source = nullptr;
  int mode = 0, threshold = 128, variability = 50;
  FileTypeChoice type;
  std::unique_ptr<img::CDib> result;
};
struct Reduce8BitValues {
  img::CDib* source = nullptr;
  int paletteType = 4, decreaseType = 0, colorNum = 256;
  std::string paletteFile;
  FileTypeChoice type;
  std::unique_ptr<img::CDib> result;
};
// The colour dialog of a bilevel page: mode 0 grey scale, 1 8-bit colour, 2 24-bit colour.
struct ColorTypeValues {
  int mode = 0;
  COLORREF fore = 0, back = 0xFFFFFF;
  CustomColors custom{};
  FileTypeChoice type;
};
// The file type dialog of other pages: kind 7 grey of 8-bit, 10 grey of 24-bit, 3 8-bit colour,
// 8 24-bit colour.
struct TypeValues {
  int kind = 7;
  FileTypeChoice type;
};

using ReduceBilevelDialog = std::function<BOOL(ReduceBilevelValues&)>;
using Reduce8BitDialog = std::function<BOOL(Reduce8BitValues&)>;
using ColorTypeDialog = std::function<BOOL(ColorTypeValues&)>;
using TypeDialog = std::function<BOOL(TypeValues&)>;

void SetDialogs(ReduceBilevelDialog bilevel, Reduce8BitDialog reduce8, ColorTypeDialog colors, TypeDialog type);
// TRUE on OK, the values edited (the reductions also with their result image).
BOOL RunReduceBilevel(ReduceBilevelValues& values);
BOOL RunReduce8Bit(Reduce8BitValues& values);
BOOL RunColorType(ColorTypeValues& values);
BOOL RunType(TypeValues& values);

}  // namespace depth

}  // namespace kelda
