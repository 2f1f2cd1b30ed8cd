/*
 * Shows a scanned page in detail, in two ways. During a scan, DrawLines puts each block of rows
 * straight into the window, using the header that CreateImageHeader must have built first.
 * Afterwards OnDraw paints the part of the finished image that the preview's detail rectangle
 * selects, enlarged by the zoom. PlaceViewport works out that mapping, and PickLevels uses it in
 * reverse to find the image pixels under the mouse. Dragging moves the preview's rectangle or,
 * while the filter page is picking, marks an area whose colour goes to that page.
 */
#include "scan/pages/ScanDetailView.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "app/ViewCursors.h"
#include "image/Dib.h"
#include "platform/raster/Lines.h"
#include "platform/raster/Pens.h"
#include "platform/ui/Bars.h"
#include "platform/ui/Cursor.h"
#include "platform/ui/Prompter.h"
#include "scan/ScanSettings.h"
#include "scan/pages/ScanFilterDialog.h"
#include "scan/pages/ScanImageDialog.h"
#include "scan/pages/ScanPreview.h"

namespace scan {

namespace {

constexpr COLORREF kWhite = RGB(255, 255, 255);

int Width(const RECT& r) { return r.right - r.left; }
int Height(const RECT& r) { return r.bottom - r.top; }

// Rounded away from zero.
int AwayFromZero(double v) { return static_cast<int>(v < 0 ? std::floor(v) : std::ceil(v)); }

// The colour of one pixel of an 8- or 24-bit image; false for other kinds or outside it.
bool ReadColor(img::CDib& image, int x, int y, COLORREF& color) {
  const int bits = image.GetBitCount();
  if (bits != 8 && bits != 24) return false;
  if (x < 0 || y < 0 || x >= image.GetWidth() || y >= image.GetHeight()) return false;
  BYTE px[8] = {};
  if (!image.GetRect(RECT{x, y, x + 1, y + 1}, px, nullptr)) return false;
  // An 8-bit pixel is its single byte; a 24-bit one packs three bytes, lowest first, so 10, 20, 30
  // (hex) become 302010. ValueToColor turns either into a colour.
  const int value = bits == 8 ? px[0] : px[0] | px[1] << 8 | px[2] << 16;
  color = image.ValueToColor(value);
  return true;
}

}  // namespace

CScanDetailView::CScanDetailView() = default;
CScanDetailView::~CScanDetailView() = default;

const ui::CommandMap& CScanDetailView::Commands() const {
  using V = CScanDetailView;
  // Built once, on the first call, and chained to the base view's map.
  static const ui::CommandMap map(ui::View::Commands(), {
                                                            ui::On<V>(ID_ZOOM_ONE, &V::OnZoomOne),
                                                            ui::On<V>(ID_ZOOM_IN, &V::OnZoomIn),
                                                            ui::On<V>(ID_ZOOM_OUT, &V::OnZoomOut),
                                                            ui::OnUpdate<V>(ID_ZOOM_ONE, &V::OnUpdateZoomOne),
                                                            ui::OnUpdate<V>(ID_ZOOM_IN, &V::OnUpdateZoomIn),
                                                            ui::OnUpdate<V>(ID_ZOOM_OUT, &V::OnUpdateZoomOut),
                                                        });
  return map;
}

// A page set directly wins over the one looked up from the scan dialog; the result can be null, so
// callers test it.
CScanFilterDialog* CScanDetailView::FilterPage() const {
  return m_pFilterPage ? m_pFilterPage : FilterPageOf(m_pScanDialog);
}

// Gates the mouse handlers and the zoom commands: there must be a finished image and no scan
// running. The handlers rely on it for a non-null m_pScanDialog.
bool CScanDetailView::MouseActive() const {
  return m_pScanDialog && m_pScanDialog->IsCreated() && m_pScanDialog->m_engine.m_pImage &&
         !m_pScanDialog->m_engine.m_bScanning;
}

int CScanDetailView::CreateImageHeader(int width, int lines, int bits, int colors) {
  // Without settings the result is 10; otherwise a non-zero result is BuildBlockHeader's own, and
  // the size, depth and line position stay as they were.
  if (!m_pSettings) return 10;
  if (bits != 1 && bits != 8) bits = 24;
  if (int r = BuildBlockHeader(*m_pSettings, width, bits, colors, m_pBitmapInfo)) return r;
  m_nWidth = width;
  m_nLines = lines;
  m_nBitCount = bits;
  // A 24-bit image has no palette, so its colour count is 0 whatever the caller passed.
  // SetColorTable relies on this count, so the header has to be made before the colours are set.
  m_nColors = bits == 24 ? 0 : colors;
  m_nLineY = 0;
  m_bScrolling = 0;
  return 0;
}

void CScanDetailView::SetColorTable(const RGBQUAD* table) {
  if (m_pSettings) SetBlockColors(*m_pSettings, m_pBitmapInfo, table, m_nColors);
}

void CScanDetailView::FreeImage() {
  m_pBitmapInfo.clear();
  // clear() alone would keep the allocated memory.
  m_pBitmapInfo.shrink_to_fit();
}

void CScanDetailView::ResetLines() {
  m_nLineY = 0;
  m_bScrolling = 0;
  Invalidate(false);
  UpdateWindow();
}

void CScanDetailView::Redraw() {
  Invalidate(false);
  UpdateWindow();
}

void CScanDetailView::DrawLines(int, int count, const BYTE* rows, int stride) {
  (void)stride;  // rows padded as a device-independent bitmap's
  BITMAPINFO* info = BlockInfo(m_pBitmapInfo);
  if (count <= 0 || !info || !rows || !m_pSettings || !IsCreated()) return;
  // A negative height marks the rows as top-down. It is set on each call because the number of
  // rows can differ from block to block.
  info->bmiHeader.biHeight = -count;  // top row first
  const RECT client = GetClientRect();
  const int cw = Width(client), ch = Height(client);
  if (cw <= 0 || ch <= 0) return;
  const CScanSettings& s = *m_pSettings;
  const bool forward = s.m_bForwardScan;
  if (forward) {
    // A forward scan fills the window downwards, with m_nLineY as the top of the next block, and
    // begins to scroll once a block would pass the bottom edge.
    if (m_nLineY + count > ch) m_bScrolling = 1;
    else if (s.IsRockerActive()) m_bScrolling = 0;
  } else {
    m_bScrolling = 0;
  }
  if (m_bScrolling) {
    const int d = m_nLineY + count - ch;
    // Scrolls just far enough for the block to end at the bottom edge. With height 500, m_nLineY
    // 490 and 20 rows, d is 10: the content moves up 10 and the block goes to 480. m_nLineY - d
    // equals ch - count, so a block as tall as the window or taller starts again at the top
    // instead.
    if (d > 0 && m_nLineY - d > 0) {
      ScrollWindow(0, -d, false);
      m_nLineY = ch - count;
    } else {
      m_nLineY = 0;
      m_bScrolling = 0;
    }
  }
  const bool copy = s.m_bCopyMode;
  const int W = copy ? Width(s.m_rcPrintSource) : m_nWidth;
  const bool preview = m_pPreview && m_pPreview->IsCreated();
  int from = 0, x = 0, columns = W;
  // Rows wider than the window are cut to its width, starting at the left edge of the preview's
  // band; narrower ones are centred, so 600 columns in an 800 window start at x 100. In copy mode
  // both count from the left of the print source.
  if (W > cw) {
    from = (preview ? m_pPreview->m_rcBand.left : 0) + (copy ? s.m_rcPrintSource.left : 0);
    columns = cw;
  } else {
    from = copy ? s.m_rcPrintSource.left : 0;
    x = (cw - W) / 2;
  }
  plat::HDC window = WindowDC();
  plat::UniqueDC memory(window ? plat::CreateCompatibleDC(window) : nullptr);
  plat::UniqueBitmap bitmap(memory ? plat::CreateCompatibleBitmap(window, cw, count) : nullptr);
  if (!memory || !bitmap) return;
  {
    plat::CSelectBitmap select(memory.get(), bitmap.get());
    const RECT all{0, 0, cw, count};
    // White fills the margins beside a narrow block. Composing in memory and copying once keeps
    // the white from flashing in the window.
    plat::FillRect(memory.get(), &all, kWhite);
    if (columns > 0)
      plat::StretchDIBits(memory.get(), x, 0, columns, count, from, 0, columns, count, rows, info,
                          plat::DIB_RGB_COLORS, plat::SRCCOPY);
    const int y = forward ? m_nLineY : m_nLineY - count;
    plat::BitBlt(window, 0, y, cw, count, memory.get(), 0, 0, plat::SRCCOPY);
  }
  if (forward) m_nLineY += count;
  else m_nLineY = std::max(m_nLineY - count, 0);
  UpdateWindow();
}

// ---- painting -----------------------------------------------------------------------------------

CScanDetailView::Placement CScanDetailView::PlaceViewport() const {
  Placement p;
  if (!m_pPreview) return p;
  const RECT client = GetClientRect();
  const int cw = Width(client);
  p.source = m_pPreview->GetDetailRect();
  // In copy mode the detail rectangle counts from the left of the print source, so it is shifted
  // to image columns.
  if (m_pSettings && m_pSettings->m_bCopyMode) {
    p.source.left += m_pSettings->m_rcPrintSource.left;
    p.source.right += m_pSettings->m_rcPrintSource.left;
  }
  const double z = m_dZoom > 0 ? m_dZoom : 1.0;
  p.dest = client;
  // An image part narrower than the window is centred. At zoom 2, source columns 0 to 300 take 600
  // of 800 pixels, so the destination runs from 100 to 700 and the offset is 100.
  const int zl = static_cast<int>(std::ceil(p.source.left * z)), zr = static_cast<int>(std::ceil(p.source.right * z));
  if (zr - zl < cw) {
    p.dest.left = (cw - (zr - zl)) / 2;
    p.dest.right = p.dest.left + (zr - zl);
    p.offset = p.dest.left;
  }
  // Edges move outwards to whole source pixels, so that no pixel is drawn squeezed: at zoom 4, 101
  // goes down to 100 or up to 104.
  auto down = [z](int v) { return static_cast<int>(std::ceil(std::floor(v / z) * z)); };
  auto up = [z](int v) { return static_cast<int>(std::ceil(std::ceil(v / z) * z)); };
  p.dest = RECT{down(p.dest.left), down(p.dest.top), up(p.dest.right), up(p.dest.bottom)};
  // A destination that ends inside a source pixel shows that pixel's part too.
  if (Width(p.source) * z < Width(p.dest)) ++p.source.right;
  // With a height of 301 at zoom 4 the destination is 304 high; 75 source rows fill only 300, so a
  // 76th is added.
  if (Height(p.source) * z < Height(p.dest)) ++p.source.bottom;
  return p;
}

void CScanDetailView::OnDraw(plat::HDC dc) {
  if (!m_pScanDialog || !m_pScanDialog->IsCreated()) return;
  const RECT client = GetClientRect();
  img::CDib* image = m_pScanDialog->m_engine.m_pImage.get();
  // During a scan nothing is taken from the image: the window is just cleared, and DrawLines
  // supplies the rows.
  if (!image || m_pScanDialog->m_engine.m_bScanning) {
    plat::FillRect(dc, &client, kWhite);
    return;
  }
  if (!m_pPreview || !m_pPreview->IsCreated()) return;
  const int cw = Width(client), ch = Height(client);
  if (cw <= 0 || ch <= 0) return;
  const Placement p = PlaceViewport();
  plat::UniqueDC memory(plat::CreateCompatibleDC(dc));
  plat::UniqueBitmap bitmap(memory ? plat::CreateCompatibleBitmap(dc, cw, ch) : nullptr);
  if (!memory || !bitmap) return;
  plat::CSelectBitmap select(memory.get(), bitmap.get());
  // The workspace colour stays visible wherever the image does not reach.
  plat::FillRect(memory.get(), &client, plat::GetSysColor(plat::COLOR_APPWORKSPACE));
  if (Width(p.source) > 0 && Height(p.source) > 0 && Width(p.dest) > 0 && Height(p.dest) > 0)
    image->Draw(memory.get(), p.source, p.dest, plat::SRCCOPY, 0);
  plat::BitBlt(dc, 0, 0, cw, ch, memory.get(), 0, 0, plat::SRCCOPY);
}

void CScanDetailView::OnSize(uint32_t type, int cx, int cy) {
  ui::View::OnSize(type, cx, cy);
  // The band height follows the window but stays within 1 to 255: a height of 0 gives 1, and 1000
  // gives 255.
  if (m_pScanDialog) m_pScanDialog->m_engine.m_nBandLines = std::clamp(cy, 1, 255);
  if (m_pPreview && m_pPreview->IsCreated()) m_pPreview->UpdateDetailRectSize();
}

// ---- zoom ---------------------------------------------------------------------------------------

void CScanDetailView::ZoomChanged() {
  // The preview's rectangle is updated before the repaint, because PlaceViewport reads it.
  if (m_pPreview && m_pPreview->IsCreated()) m_pPreview->UpdateDetailRectSize();
  Invalidate(false);
  UpdateWindow();
}

void CScanDetailView::OnZoomOne() {
  m_dZoom = 1.0;
  ZoomChanged();
}
void CScanDetailView::OnZoomIn() {
  // Zoom doubles or halves between 1 and 4, so the steps are 1, 2 and 4.
  if (m_dZoom >= 4.0) return;
  m_dZoom *= 2;
  ZoomChanged();
}
void CScanDetailView::OnZoomOut() {
  if (m_dZoom <= 1.0) return;
  m_dZoom *= 0.5;
  ZoomChanged();
}
void CScanDetailView::OnUpdateZoomOne(ui::CommandState& state) { state.Enable(MouseActive() && m_dZoom > 1.0); }
void CScanDetailView::OnUpdateZoomIn(ui::CommandState& state) { state.Enable(MouseActive() && m_dZoom < 4.0); }
void CScanDetailView::OnUpdateZoomOut(ui::CommandState& state) { state.Enable(MouseActive() && m_dZoom > 1.0); }

// ---- mouse --------------------------------------------------------------------------------------

bool CScanDetailView::OnSetCursor(uint32_t hitTest, uint32_t message) {
  CScanFilterDialog* filter = FilterPage();
  if (MouseActive() && filter && filter->IsPicking()) {
    kelda::RegisterViewCursors();
    ui::SetCursor(*this, kelda::kCursorPoint);
    // Returning here keeps the base class from setting its own cursor over the pick cursor.
    return true;
  }
  return ui::View::OnSetCursor(hitTest, message);
}

void CScanDetailView::DrawPickRect() {
  plat::HDC dc = WindowDC();
  if (!dc) return;
  RECT r = m_rcPick;
  if (r.left > r.right) std::swap(r.left, r.right);
  if (r.top > r.bottom) std::swap(r.top, r.bottom);
  // Each pixel once: drawn twice, the rectangle is gone.
  const int R = r.right, B = r.bottom;
  // The inverting pen makes a second identical call restore the screen. Each change of m_rcPick
  // therefore needs a call before it, to erase, and one after it, to draw.
  auto dots = [dc](int x1, int y1, int x2, int y2) {
    plat::DrawDottedLine(dc, x1, y1, x2, y2, RGB(0, 0, 0), plat::R2_NOTXORPEN);
  };
  // A rectangle without width or height is drawn as one line, since opposite sides would cancel
  // each other. The added 1 leaves a plain click with a visible dot.
  if (R == r.left || B == r.top) {
    dots(r.left, r.top, R + 1, B + (R == r.left ? 1 : 0));
  } else {
    dots(r.left, r.top, R, r.top);
    dots(R, r.top, R, B);
    dots(R, B, r.left, B);
    dots(r.left, B, r.left, r.top);
  }
  UpdateWindow();
}

void CScanDetailView::OnLButtonDown(uint32_t flags, POINT pt) {
  if (MouseActive()) {
    CScanFilterDialog* filter = FilterPage();
    if (filter && filter->IsPicking()) {
      // The start point must be set before the first drawing, which reads m_rcPick. The capture
      // then keeps the moves and the button release coming when the mouse leaves the window.
      m_rcPick = RECT{pt.x, pt.y, pt.x, pt.y};
      DrawPickRect();
      m_bPicking = 1;
      SetCapture();
      return;
    }
    m_ptLast = pt;
    m_bPanning = 1;
    SetCapture();
    ui::SetCursor(*this, ui::IDC_SIZEALL);
  }
  ui::View::OnLButtonDown(flags, pt);
}

void CScanDetailView::OnMouseMove(uint32_t flags, POINT pt) {
  if (MouseActive()) {
    if (m_bPicking) {
      DrawPickRect();
      m_rcPick.right = pt.x;
      m_rcPick.bottom = pt.y;
      DrawPickRect();
    } else if (m_bPanning && m_pPreview && m_pPreview->IsCreated()) {
      // The rectangle moves against the mouse, so the image seems to follow it: dragging 10 to the
      // right gives an offset of -10.
      POINT offset{m_ptLast.x - pt.x, m_ptLast.y - pt.y};
      const RECT before = m_pPreview->GetDetailRect();
      m_pPreview->OffsetDetailRect(offset);
      const RECT after = m_pPreview->GetDetailRect();
      // The scroll uses the distance the rectangle really moved, not the one asked for. A move of
      // -5 image pixels at zoom 2 scrolls the window content by +10.
      const int mx = after.left - before.left, my = after.top - before.top;
      if (mx || my) {
        ScrollWindow(-AwayFromZero(mx * m_dZoom), -AwayFromZero(my * m_dZoom), true);
        UpdateWindow();
      }
      m_ptLast = pt;
    }
  }
  ui::View::OnMouseMove(flags, pt);
}

// Takes client coordinates with ordered edges and hands the filter page one colour, or beeps when
// the area holds no readable pixel on view.
void CScanDetailView::PickLevels(RECT r) {
  CScanFilterDialog* filter = FilterPage();
  img::CDib* image = m_pScanDialog->m_engine.m_pImage.get();
  if (!filter || !image || !m_pPreview || !m_pPreview->IsCreated()) return;
  const Placement p = PlaceViewport();
  const double z = m_dZoom > 0 ? m_dZoom : 1.0;
  RECT view = m_pPreview->GetDetailRect();
  int shift = 0;
  if (m_pSettings && m_pSettings->m_bCopyMode) shift = m_pSettings->m_rcPrintSource.left;
  view.left += shift;
  view.right += shift;
  // Undoes the placement: with offset 100, zoom 2 and a view starting at column 40, x 110 gives 10
  // / 2 + 40 = 45.
  auto toImage = [z](int v) { return static_cast<int>(std::floor(v / z + 0.5)); };
  r.left = toImage(r.left - p.offset) + view.left;
  r.right = toImage(r.right - p.offset) + view.left;
  r.top = toImage(r.top) + view.top;
  r.bottom = toImage(r.bottom) + view.top;
  auto inside = [&view](int x, int y) { return x >= view.left && x < view.right && y >= view.top && y < view.bottom; };
  // A click without a drag takes that pixel's colour as it is, whichever pick is active.
  if (r.left == r.right && r.top == r.bottom) {
    COLORREF c = 0;
    if (!inside(r.left, r.top)) {
      ui::Beep(ui::MB_ICONEXCLAMATION);
      return;
    }
    if (ReadColor(*image, r.left, r.top, c)) filter->SetPickedLevel(c);
    return;
  }
  ui::WaitCursor wait;
  // White picks look for the darkest values and so start from 255; black picks look for the
  // lightest and start from 0.
  int red = 255, green = 255, blue = 255;
  COLORREF chosen = RGB(255, 255, 255);
  if (filter->m_bPickGrayBlack || filter->m_bPickBlackPoint) {
    red = green = blue = 0;
    chosen = RGB(0, 0, 0);
  }
  bool any = false;
  // Both edges are included; pixels outside the visible part are skipped.
  for (int y = r.top; y <= r.bottom; ++y)
    for (int x = r.left; x <= r.right; ++x) {
      COLORREF c = 0;
      if (!inside(x, y) || !ReadColor(*image, x, y, c)) continue;
      any = true;
      const int cr = GetRValue(c), cg = GetGValue(c), cb = GetBValue(c);
      // The grey picks compare red alone and keep that pixel's whole colour.
      if (filter->m_bPickGrayWhite) {
        if (cr < GetRValue(chosen)) chosen = c;
      } else if (filter->m_bPickGrayBlack) {
        if (cr > GetRValue(chosen)) chosen = c;
      } else if (filter->m_bPickWhitePoint) {
        // Channels are taken separately, so the result may match no single pixel: (240, 250, 245)
        // and (250, 238, 244) give the white point (240, 238, 244).
        red = std::min(red, cr), green = std::min(green, cg), blue = std::min(blue, cb);
      } else if (filter->m_bPickBlackPoint) {
        red = std::max(red, cr), green = std::max(green, cg), blue = std::max(blue, cb);
      }
    }
  if (!any) {
    ui::Beep(ui::MB_ICONEXCLAMATION);
    return;
  }
  if (filter->m_bPickWhitePoint || filter->m_bPickBlackPoint)
    chosen = RGB(static_cast<BYTE>(red), static_cast<BYTE>(green), static_cast<BYTE>(blue));
  filter->SetPickedLevel(chosen);
}

void CScanDetailView::OnLButtonUp(uint32_t flags, POINT pt) {
  if (MouseActive()) {
    if (m_bPicking) {
      // Erases the last rectangle while m_rcPick still holds the corners it was drawn with.
      DrawPickRect();
      m_rcPick.right = pt.x;
      m_rcPick.bottom = pt.y;
      RECT r = m_rcPick;
      if (r.left > r.right) std::swap(r.left, r.right);
      if (r.top > r.bottom) std::swap(r.top, r.bottom);
      // The pick is over before its result reaches the filter page.
      ReleaseCapture();
      m_bPicking = 0;
      PickLevels(r);
    } else if (m_bPanning) {
      ReleaseCapture();
      ui::SetCursor(*this, ui::IDC_ARROW);
      m_bPanning = 0;
    }
  }
  ui::View::OnLButtonUp(flags, pt);
}

// ---- CScanDetailFrame -----------------------------------------------------------------------------

CScanDetailFrame::CScanDetailFrame() = default;
CScanDetailFrame::~CScanDetailFrame() = default;

bool CScanDetailFrame::Create(const std::string& title, ui::Window& owner, const RECT& rect) {
  if (!CreateOwnedFrame(title, owner, rect)) return false;
  SetMinTrackSize(kMinWidth, kMinHeight);
  AddToolBar(std::make_unique<ui::ToolBar>(
      kToolBar, title,
      std::vector<ui::ToolButton>{{CScanDetailView::ID_ZOOM_ONE, 0}, {CScanDetailView::ID_ZOOM_IN, 1},
                                  {CScanDetailView::ID_ZOOM_OUT, 2}}));
  auto view = std::make_unique<CScanDetailView>();
  // SetClient takes ownership of the view, so this plain pointer is kept for later use. If
  // creating the view fails, it is freed here and the frame gets no client.
  CScanDetailView* made = view.get();
  if (!made->Create(this, GetClientRect(), ui::WS_VISIBLE, 0xE900)) return false;
  SetClient(std::move(view));
  SetActiveView(made);
  view_ = made;
  return true;
}

void CScanDetailFrame::OnWindowPosChanging(ui::WindowPos& pos) {
  // While the scan windows are locked, the flags are replaced so that the frame keeps its place
  // and size.
  if (ScanWindowsLocked(m_pScanDialog)) pos.flags = ui::SWP_NOSIZE | ui::SWP_NOMOVE;
}

}  // namespace scan
