// One cell of the thumbnail pane.

#include "browse/Thumbnail.h"
#include "platform/raster/Text.h"

namespace browse {

namespace {

constexpr COLORREF kCellGrey = RGB(192, 192, 192);
constexpr COLORREF kNavy = RGB(0, 0, 128);
constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kBlack = RGB(0, 0, 0);

// An empty or inverted strip draws nothing, so frames of very small cells need no checks of their
// own.
void Strip(plat::HDC dc, int left, int top, int right, int bottom, COLORREF color) {
  if (right <= left || bottom <= top) return;
  const RECT r{left, top, right, bottom};
  plat::FillRect(dc, &r, color);
}

// The raised frame's four lines: top and left in one colour, right and bottom in the other.
void Frame3d(plat::HDC dc, const RECT& r, COLORREF topLeft, COLORREF bottomRight) {
  const int w = r.right - r.left;
  const int h = r.bottom - r.top;
  // Top and left stop one pixel short, leaving the top right and bottom left corners to the other
  // colour.
  Strip(dc, r.left, r.top, r.left + w - 1, r.top + 1, topLeft);
  Strip(dc, r.left, r.top, r.left + 1, r.top + h - 1, topLeft);
  Strip(dc, r.right - 1, r.top, r.right, r.bottom, bottomRight);
  Strip(dc, r.left, r.bottom - 1, r.right, r.bottom, bottomRight);
}

// A negative amount shrinks the rectangle.
RECT Grown(const RECT& r, int by) { return RECT{r.left - by, r.top - by, r.right + by, r.bottom + by}; }

}  // namespace

void CThumbnail::DrawCell(plat::HDC dc, const void* palette, const RECT& rect) {
  (void)palette;  // never a palette device
  if (!dc) return;
  // The four pixels given up here hold the frames drawn last: a rectangle of 0 to 188 leaves 4 to
  // 184, and growing that by 4 reaches the outer edge again.
  const RECT r = Grown(rect, -4);
  plat::FillRect(dc, &r, kCellGrey);

  if (plat::HBITMAP bitmap = GetShownBitmap()) {
    const plat::UniqueDC mem = ScreenCompatibleDC();
    if (mem) {
      plat::HBITMAP old = plat::SelectObject(mem.get(), bitmap);
      // The display rectangle is centred in its square, so its left and top keep a narrow picture
      // centred; the 10 is the margin around the square.
      plat::BitBlt(dc, r.left + 10 + m_rcDisplay.left, r.top + 10 + m_rcDisplay.top,
                   m_rcDisplay.right - m_rcDisplay.left, m_rcDisplay.bottom - m_rcDisplay.top, mem.get(), 0, 0,
                   plat::SRCCOPY);
      plat::SelectObject(mem.get(), old);
    }
  }

  // 9 points at 96 dots per inch.
  const plat::UniqueFont font(plat::CreateFont(-12, 0, 0, 0, plat::FW_NORMAL, 0, 0, 0, plat::DEFAULT_CHARSET, 0, 0,
                                               plat::DEFAULT_QUALITY, 0, "Arial"));
  // Without a font the name is drawn in whichever font the context already has.
  plat::HFONT oldFont = font ? plat::SelectObject(dc, font.get()) : nullptr;
  const bool selected = m_bSelected != FALSE;
  const COLORREF oldText = plat::SetTextColor(dc, selected ? kWhite : kBlack);
  const COLORREF oldBack = plat::SetBkColor(dc, selected ? kNavy : kCellGrey);
  RECT band{r.left, r.bottom - 20, r.right, r.bottom};
  if (selected) plat::FillRect(dc, &band, kNavy);
  const std::string name = GetFileName();
  // DT_NOPREFIX draws an ampersand in a file name as it is instead of underlining the next letter.
  plat::DrawText(dc, name.c_str(), static_cast<int>(name.size()), &band,
                 plat::DT_CENTER | plat::DT_END_ELLIPSIS | plat::DT_NOPREFIX | plat::DT_SINGLELINE);
  plat::SetTextColor(dc, oldText);
  plat::SetBkColor(dc, oldBack);
  if (font) plat::SelectObject(dc, oldFont);

  // Drawn after the picture and name so that neither covers the edge. The raised frame takes r and
  // the ring at 1, the selection the rings at 3 and 4; the ring at 2 is left unpainted between
  // them.
  Frame3d(dc, r, kWhite, kBlack);
  Frame3d(dc, Grown(r, 1), kWhite, kBlack);
  if (selected) {
    Frame3d(dc, Grown(r, 3), kNavy, kNavy);
    Frame3d(dc, Grown(r, 4), kNavy, kNavy);
  }
}

}  // namespace browse
