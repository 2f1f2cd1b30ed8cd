/*
 * Converts a page image to grey, 8-bit colour or 24-bit colour, and holds the replaceable dialogs
 * and file type presets that go with it. ConvertPageDepth first settles the palettes and creates
 * the new image, then sets up a converter for the target, then passes each row from the source
 * through the converter to the result. Two guards end the image streams if it leaves early, and
 * the caller gets either a finished image or null. The dialog and allocation hooks are state
 * shared by the whole program.
 */
#include "app/DepthConversion.h"

#include <memory>
#include <new>
#include <utility>
#include <vector>

#include "image/Dib.h"
#include "image/Dib24Bpp.h"
#include "image/Dib256Color.h"
#include "image/Dib8Bpp.h"
#include "imageops/24BppColor.h"
#include "imageops/8BppColor.h"
#include "imageops/GrayScale.h"
#include "platform/core/ProgressBar.h"

namespace kelda {

namespace depth {

namespace {

struct Dialogs {
  ReduceBilevelDialog bilevel;
  Reduce8BitDialog reduce8;
  ColorTypeDialog colors;
  TypeDialog type;
};

// A function-local static is built at first use, so start-up code can install dialogs whatever the
// order in which other statics are initialised.
Dialogs& Hooks() {
  static Dialogs dialogs;
  return dialogs;
}

std::function<void()>& AllocationHook() {
  static std::function<void()> hook;
  return hook;
}

// Takes red, green, blue but fills RGBQUAD in its own member order of blue, green, red, reserved.
RGBQUAD Quad(int r, int g, int b) {
  return RGBQUAD{static_cast<BYTE>(b), static_cast<BYTE>(g), static_cast<BYTE>(r), 0};
}
RGBQUAD Quad(COLORREF c) { return Quad(GetRValue(c), GetGValue(c), GetBValue(c)); }

std::unique_ptr<img::CDib> NewImage(int target) {
  if (target == kToGrey) return std::make_unique<img::CDib8Bpp>();
  if (target == kTo8BitColor) return std::make_unique<img::CDib256Color>();
  return std::make_unique<img::CDib24Bpp>();
}

// Ends an open stream however the conversion leaves.
struct AccessGuard {
  // Null means disarmed: the conversion clears it before its own EndAccess(1), so the stream is
  // not ended twice.
  img::CDib* dib = nullptr;
  ~AccessGuard() {
    if (dib) dib->EndAccess(0);
  }
};

}  // namespace

BOOL IsLowByteFirstType(int fileType) {
  switch (fileType) {
    case 4: case 6: case 11: case 13: case 15: case 17: case 19: case 21: case 23: case 25: case 36: case 38:
      return TRUE;
    default:
      return FALSE;
  }
}

// The low-byte flag is set only for multi-page documents: one page of type 4 gives lsb 0 and the
// nSingle preset, two pages give lsb 1 and nMulti.
FileTypeChoice ChooseFileType(int pageCount, int currentType, const ResultFileTypes& stored) {
  FileTypeChoice choice;
  choice.multiPage = pageCount >= 2 ? 1 : 0;
  choice.lsb = choice.multiPage && IsLowByteFirstType(currentType) ? 1 : 0;
  choice.fileType = choice.multiPage ? stored.nMulti : stored.nSingle;
  return choice;
}

// The limit of two pages must match ChooseFileType, or the choice would be kept in the other
// preset.
void StoreFileType(int pageCount, int chosen, ResultFileTypes& stored) {
  (pageCount >= 2 ? stored.nMulti : stored.nSingle) = chosen;
}

std::array<RGBQUAD, 256> BilevelColorPalette(COLORREF fore, COLORREF back) {
  std::array<RGBQUAD, 256> pal{};  // black past the listed entries
  pal[0] = Quad(back);
  pal[1] = Quad(fore);
  // The cube fills entries 2 to 217, red changing fastest: r 3, g 2, b 1 lands at 2 + 36 + 12 + 3
  // = 53 with the colour 153, 102, 51.
  for (int b = 0; b < 6; ++b)
    for (int g = 0; g < 6; ++g)
      for (int r = 0; r < 6; ++r) pal[static_cast<size_t>(2 + 36 * b + 6 * g + r)] = Quad(51 * r, 51 * g, 51 * b);
  static constexpr int kMix[7][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {1, 1, 0}, {0, 1, 1}, {1, 0, 1}, {1, 1, 1}};
  static constexpr int kLevels[3] = {192, 128, 64};
  for (int row = 0; row < 3; ++row)
    for (int i = 0; i < 7; ++i) {
      // The rows fill entries 218 to 238: row 1, mix 3 is entry 228, with red and green 128 and
      // blue 0. Entries 239 to 255 stay black.
      const int l = kLevels[row];
      pal[static_cast<size_t>(218 + 7 * row + i)] = Quad(kMix[i][0] * l, kMix[i][1] * l, kMix[i][2] * l);
    }
  return pal;
}

std::unique_ptr<img::CDib> ConvertPageDepth(img::CDib& source, const ConversionRequest& rq,
                                            plat::CProgressBar* progress) {
  const int bits = source.GetBitCount();
  // Grey accepts all three depths; the next test limits both colour targets to 1-bit and 8-bit
  // sources.
  if (bits != 1 && bits != 8 && bits != 24) return nullptr;
  if (rq.target != kToGrey && bits == 24) return nullptr;
  if (rq.target == kTo8BitColor && bits != 1 && bits != 8) return nullptr;
  const int width = source.GetWidth(), height = source.GetHeight();
  if (AllocationHook()) AllocationHook()();

  // The source's palette, and the grey of each of its entries.
  std::array<RGBQUAD, 256> srcPal{};
  if (bits != 24) source.GetPalette(srcPal.data());
  std::array<BYTE, 256> greyTable{};
  // The weights add up to 16, so the result fits a byte: white gives 255 and pure red 1275 / 16 =
  // 79.
  for (size_t i = 0; i < greyTable.size(); ++i)
    greyTable[i] = static_cast<BYTE>(GreyOf(RGB(srcPal[i].rgbRed, srcPal[i].rgbGreen, srcPal[i].rgbBlue)));

  std::array<RGBQUAD, 256> newPal{};
  const RGBQUAD* palette = nullptr;
  if (rq.target == kToGrey) {
    // In this ramp each pixel value equals its grey level, so grey results can be stored directly
    // as values.
    for (int i = 0; i < 256; ++i) newPal[static_cast<size_t>(i)] = Quad(i, i, i);
    palette = newPal.data();
  } else if (rq.target == kTo8BitColor) {
    // An 8-bit source keeps its own palette. For a 24-bit target the palette pointer stays null.
    newPal = bits == 1 ? BilevelColorPalette(rq.fore, rq.back) : srcPal;
    palette = newPal.data();
  }

  std::unique_ptr<img::CDib> result = NewImage(rq.target);
  if (!result->Create(width, height, palette, 0, 0, 0, source.GetReductionMode(), 0, 0)) return nullptr;
  // Armed only once Create has succeeded, and declared after the result so that the stream ends
  // before the image is deleted.
  AccessGuard writeGuard{result.get()};

  // One row each; the two strides differ whenever the depths do.
  std::vector<BYTE> out(static_cast<size_t>(result->LineStrideFor(width)));
  std::vector<BYTE> in(static_cast<size_t>(source.LineStrideFor(width)));

  // Bilevel sources: which bit value is the page's foreground.
  const int polarity = rq.pageForeValue == 1 ? 1 : 0;
  std::array<RGBQUAD, 256> convPal = srcPal;
  imgops::ConvertDepthInfo info;
  info.height = height;
  info.width = width;
  info.bitsPerPixel = bits;
  info.monoPolarity = polarity;
  std::unique_ptr<imgops::CConvertDepth> converter;
  if (rq.target == kToGrey) {
    converter = std::make_unique<imgops::CGrayScale>();
    // The info carries plain pointers to arrays of this function, which stay alive until the last
    // row is converted.
    info.greyTable = greyTable.data();
    info.palette = newPal.data();
    info.paletteEntries = 256;
    info.foreColor = rq.fore;
    info.backColor = rq.back;
  } else if (rq.target == kTo8BitColor) {
    converter = std::make_unique<imgops::C8BppColor>();
  } else {
    converter = std::make_unique<imgops::C24BppColor>();
    if (bits == 1) {
      // A bilevel source gets the requested colours in place of its own palette: entry 0
      // background, entry 1 foreground.
      convPal[0] = Quad(rq.back);
      convPal[1] = Quad(rq.fore);
    }
    info.palette = convPal.data();
    info.paletteEntries = bits == 1 ? 2 : 256;
  }
  if (!converter->Init(&info)) return nullptr;

  // Colour values of the new image.
  auto value = [](int v) { return v < 0 ? 0 : (v > 255 ? 255 : v); };
  if (bits == 1) {
    result->SetBackColor(rq.back);
    result->SetForeColor(rq.fore);
  } else if (rq.target == kToGrey && bits == 8) {
    // The edit value is clamped because it indexes a table of 256: 300 would read entry 255.
    result->SetForeValue(greyTable[static_cast<size_t>(value(rq.pageForeValue))]);
    result->SetBackValue(greyTable[static_cast<size_t>(value(rq.pageBackValue))]);
  } else if (rq.target == kToGrey) {
    result->SetForeValue(GreyOf(source.ValueToColor(rq.pageForeValue)));
    result->SetBackValue(GreyOf(source.ValueToColor(rq.pageBackValue)));
  } else if (rq.target == kTo8BitColor) {
    // The edit value goes through its colour to find the matching entry in the new image.
    result->SetForeValue(result->ColorToValue(source.ValueToColor(rq.pageForeValue)));
    result->SetBackValue(result->ColorToValue(source.ValueToColor(rq.pageBackValue)));
  } else {
    result->SetForeColor(rq.pageForeColor);
    result->SetBackColor(rq.pageBackColor);
  }

  if (!source.BeginAccess(0, 0)) return nullptr;
  AccessGuard readGuard{&source};
  for (int y = 0; y < height; ++y) {
    // A short read or write abandons the conversion; the guards then end both streams with 0.
    if (source.ReadLines(in.data(), 1) != 1) return nullptr;
    converter->ConvertLine(out.data(), in.data());
    if (result->WriteLines(out.data(), 1) != 1) return nullptr;
    // Row 0 counts too, so 25 rows advance the bar at rows 0, 10 and 20, by 30 in all.
    if (progress && y % 10 == 0) progress->OffsetPos(10);
  }
  readGuard.dib = nullptr;
  source.EndAccess(1);
  writeGuard.dib = nullptr;
  // Failure can still show up here, and the new image is then dropped.
  if (!result->EndAccess(1)) return nullptr;
  return result;
}

// An empty function removes the hook.
void SetAllocationHook(std::function<void()> hook) { AllocationHook() = std::move(hook); }

// Replaces all four at once, so an empty argument clears that dialog.
void SetDialogs(ReduceBilevelDialog bilevel, Reduce8BitDialog reduce8, ColorTypeDialog colors, TypeDialog type) {
  Hooks() = Dialogs{std::move(bilevel), std::move(reduce8), std::move(colors), std::move(type)};
}

// The test comes first because calling an empty std::function throws.
BOOL RunReduceBilevel(ReduceBilevelValues& v) { return Hooks().bilevel ? Hooks().bilevel(v) : FALSE; }
BOOL RunReduce8Bit(Reduce8BitValues& v) { return Hooks().reduce8 ? Hooks().reduce8(v) : FALSE; }
BOOL RunColorType(ColorTypeValues& v) { return Hooks().colors ? Hooks().colors(v) : FALSE; }
BOOL RunType(TypeValues& v) { return Hooks().type ? Hooks().type(v) : FALSE; }

}  // namespace depth

}  // namespace kelda
