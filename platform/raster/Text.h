#pragma once
// The text calls of the raster stand-in, over the fonts of platform/fonts: fonts made and selected
// in GDI's way, extents, text drawn with its reading top-left corner at the point given (the
// default alignment), turned by the font's escapement, in the context's text colour, over the
// character cells filled with its background colour unless the background mode is TRANSPARENT.
// Strings are UTF-8 with their lengths in bytes; glyphs are monochrome whatever the quality asked.

#include <memory>
#include <string>

#include "platform/core/Types.h"
#include "platform/fonts/Fonts.h"
#include "platform/raster/Gdi.h"

namespace plat {

class CFontObject {
 public:
  explicit CFontObject(std::unique_ptr<CFont> font) : font_(std::move(font)) {}
  CFont& Font() { return *font_; }
  int selections_ = 0;

 private:
  std::unique_ptr<CFont> font_;
};
using HFONT = CFontObject*;

constexpr int FW_NORMAL = 400;
constexpr int FW_BOLD = 700;
constexpr DWORD DEFAULT_CHARSET = 1;
constexpr DWORD SHIFTJIS_CHARSET = 128;
constexpr DWORD DEFAULT_QUALITY = 0;
constexpr DWORD PROOF_QUALITY = 2;
constexpr int TRANSPARENT = 1;
constexpr int OPAQUE = 2;

constexpr UINT DT_LEFT = 0x0000;
constexpr UINT DT_CENTER = 0x0001;
constexpr UINT DT_RIGHT = 0x0002;
constexpr UINT DT_VCENTER = 0x0004;
constexpr UINT DT_BOTTOM = 0x0008;
constexpr UINT DT_SINGLELINE = 0x0020;
constexpr UINT DT_CALCRECT = 0x0400;
constexpr UINT DT_NOPREFIX = 0x0800;
constexpr UINT DT_END_ELLIPSIS = 0x8000;

// Null when no face can be had. A positive height is the cell height, a negative one the em
// height; width 0 keeps the face's proportions; escapement in tenths of a degree (orientation,
// precisions, quality, pitch and family are not used: the characters turn with the escapement).
HFONT CreateFont(int height, int width, int escapement, int orientation, int weight, DWORD italic, DWORD underline,
                 DWORD strikeOut, DWORD charSet, DWORD outPrecision, DWORD clipPrecision, DWORD quality,
                 DWORD pitchAndFamily, const char* face);
// The previous font (null for the stock font); null and nothing changed for a null context.
HFONT SelectObject(HDC dc, HFONT font);
// False for a font still selected into a context.
BOOL DeleteObject(HFONT font);
int SetBkMode(HDC dc, int mode);
int GetBkMode(HDC dc);
// Width: the sum of the characters' advances; height: the font's cell height.
BOOL GetTextExtentPoint32(HDC dc, const char* text, int length, SIZE* size);
BOOL TextOut(HDC dc, int x, int y, const char* text, int length);
// One line in the rectangle: left, centred or right, at the top, vertically centred or at the
// bottom; with DT_END_ELLIPSIS a line too long ends in "..." within the width; without
// DT_NOPREFIX "&x" shows x and "&&" shows "&". Clipped to the rectangle. The height of the text;
// DT_CALCRECT sets the rectangle's right and bottom to the text's and draws nothing.
int DrawText(HDC dc, const char* text, int length, RECT* rect, UINT format);

struct FontDeleter {
  void operator()(CFontObject* font) const { DeleteObject(font); }
};
using UniqueFont = std::unique_ptr<CFontObject, FontDeleter>;

}  // namespace plat
