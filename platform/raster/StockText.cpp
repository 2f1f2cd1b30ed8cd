#include "platform/raster/StockText.h"

#include "platform/raster/Lines.h"

namespace plat {

HFONT GetStockFixedFont() {
  // The cell of the stock fixed font: 12 pixels high, the face's own widths.
  static const UniqueFont font(
      CreateFont(12, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, DEFAULT_QUALITY, 0, "monospace"));
  return font.get();
}

BOOL DrawTextUnclipped(HDC dc, std::string_view text, const RECT& rect) {
  if (!dc) return FALSE;
  SIZE extent{0, 0};
  if (!GetTextExtentPoint32(dc, text.data(), int(text.size()), &extent)) return FALSE;
  const int y = rect.top + (rect.bottom - rect.top - extent.cy) / 2;
  return TextOut(dc, rect.left, y, text.data(), int(text.size()));
}

BOOL DrawFocusRect(HDC dc, const RECT& rect) {
  if (!dc || rect.right <= rect.left || rect.bottom <= rect.top) return FALSE;
  const int l = rect.left, t = rect.top, r = rect.right - 1, b = rect.bottom - 1;
  // Top and bottom rows whole, the sides between them, so that no pixel is touched twice.
  bool ok = DrawDottedLine(dc, l, t, r + 1, t, 0, R2_NOT);
  if (b > t) ok = DrawDottedLine(dc, l, b, r + 1, b, 0, R2_NOT) && ok;
  if (b - t > 1) {
    ok = DrawDottedLine(dc, l, t + 1, l, b, 0, R2_NOT) && ok;
    if (r > l) ok = DrawDottedLine(dc, r, t + 1, r, b, 0, R2_NOT) && ok;
  }
  return ok ? TRUE : FALSE;
}

}  // namespace plat
