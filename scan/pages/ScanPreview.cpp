#include "scan/pages/ScanPreview.h"

#include <algorithm>
#include <cstring>

#include "image/Dib.h"
#include "image/PaletteFile.h"
#include "platform/raster/Lines.h"
#include "platform/raster/Pens.h"
#include "scan/ScanEngineImages.h"
#include "scan/ScanSettings.h"
#include "scan/pages/ScanDetailView.h"
#include "scan/pages/ScanFilterDialog.h"
#include "scan/pages/ScanImageDialog.h"

namespace scan {

namespace {

constexpr COLORREF kBackground = RGB(192, 192, 192);
constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kRed = RGB(255, 0, 0);

int Width(const RECT& r) { return r.right - r.left; }
int Height(const RECT& r) { return r.bottom - r.top; }
bool Empty(const RECT& r) { return r.right <= r.left || r.bottom <= r.top; }
bool Inside(const RECT& r, POINT p) { return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom; }
RECT Offset(RECT r, int dx, int dy) { return RECT{r.left + dx, r.top + dy, r.right + dx, r.bottom + dy}; }

RGBQUAD Inverted(RGBQUAD q) {
  return RGBQUAD{static_cast<BYTE>(255 - q.rgbBlue), static_cast<BYTE>(255 - q.rgbGreen),
                 static_cast<BYTE>(255 - q.rgbRed), 0};
}

// Pushes r back inside 0..w x 0..h: right, bottom, left, top in this order.
void PushInside(RECT& r, int w, int h) {
  if (r.right > w) r = Offset(r, w - r.right, 0);
  if (r.bottom > h) r = Offset(r, 0, h - r.bottom);
  if (r.left < 0) r = Offset(r, -r.left, 0);
  if (r.top < 0) r = Offset(r, 0, -r.top);
}

// The outline of [left, right) x [top, bottom) in one colour and raster operation, solid or
// dotted (every other pixel of each edge).
void Outline(plat::HDC dc, const RECT& r, COLORREF color, int rop2, bool dotted = false) {
  if (!dc || r.right <= r.left || r.bottom <= r.top) return;
  if (!dotted) {
    plat::FrameRectangle(dc, r, color, rop2);
    return;
  }
  const int R = r.right - 1, B = r.bottom - 1;
  plat::DrawDottedLine(dc, r.left, r.top, R, r.top, color, rop2);
  plat::DrawDottedLine(dc, R, r.top, R, B, color, rop2);
  plat::DrawDottedLine(dc, R, B, r.left, B, color, rop2);
  plat::DrawDottedLine(dc, r.left, B, r.left, r.top, color, rop2);
}

void InvertFrame(plat::HDC dc, const RECT& r, COLORREF color) { Outline(dc, r, color, plat::R2_NOTXORPEN); }

}  // namespace

int MulDiv64(int64_t y, int64_t num, int64_t den) {
  if (den == 0) return 0;
  return static_cast<int>(y * num / den);
}

int BuildBlockHeader(const CScanSettings& s, int width, int bits, int colors, std::vector<BYTE>& header) {
  header.clear();
  if (bits == 24) colors = 0;
  colors = std::clamp(colors, 0, 256);
  try {
    header.assign(sizeof(BITMAPINFOHEADER) + sizeof(RGBQUAD) * static_cast<size_t>(std::max(colors, 1)), 0);
  } catch (const std::bad_alloc&) {
    return 10;
  }
  auto* info = reinterpret_cast<BITMAPINFO*>(header.data());
  BITMAPINFOHEADER& h = info->bmiHeader;
  h.biSize = sizeof(BITMAPINFOHEADER);
  h.biWidth = width;
  h.biHeight = 255;
  h.biPlanes = 1;
  RGBQUAD* table = info->bmiColors;
  const bool invert = s.m_bInvert;
  if (bits == 24) {
    h.biBitCount = 24;
    return 0;
  }
  if (bits == 8) {
    h.biBitCount = 8;
    h.biClrUsed = h.biClrImportant = static_cast<DWORD>(colors);
    if (s.m_nOutput == 2) {
      for (int i = 0; i < colors; ++i) {
        const BYTE v = static_cast<BYTE>(invert ? 255 - i : i);
        table[i] = RGBQUAD{v, v, v, 0};
      }
    } else if (s.m_nOutput == 3) {
      for (int i = 0; i < colors; ++i) {
        RGBQUAD q{255, 255, 255, 0};
        if (i < 216) q = RGBQUAD{static_cast<BYTE>(i / 36 * 51), static_cast<BYTE>(i / 6 % 6 * 51),
                                 static_cast<BYTE>(i % 6 * 51), 0};
        table[i] = invert ? Inverted(q) : q;
      }
    } else {
      RGBQUAD file[img::CPaletteFile::kEntries];
      if (!img::CPaletteFile().Read(s.m_strColorPaletteFile, file)) {
        header.clear();
        return 901;
      }
      for (int i = 0; i < colors; ++i) table[i] = invert ? Inverted(file[i]) : file[i];
    }
    return 0;
  }
  h.biBitCount = 1;
  h.biClrUsed = static_cast<DWORD>(colors);
  const RGBQUAD white{255, 255, 255, 0}, black{0, 0, 0, 0};
  if (colors > 0) table[0] = invert ? black : white;
  if (colors > 1) table[1] = invert ? white : black;
  return 0;
}

void SetBlockColors(const CScanSettings& s, std::vector<BYTE>& header, const RGBQUAD* table, int count) {
  BITMAPINFO* info = BlockInfo(header);
  if (!info || !table) return;
  const size_t room = (header.size() - sizeof(BITMAPINFOHEADER)) / sizeof(RGBQUAD);
  count = std::clamp(count, 0, static_cast<int>(room));
  for (int i = 0; i < count; ++i) info->bmiColors[i] = s.m_bInvert ? Inverted(table[i]) : table[i];
}

CScanFilterDialog* FilterPageOf(CScanImageDialog* dialog) {
  return dialog ? dynamic_cast<CScanFilterDialog*>(dialog->m_pFilterPage.get()) : nullptr;
}

bool ScanWindowsLocked(const CScanImageDialog* dialog) { return dialog && dialog->m_engine.m_bScanning; }

// ---- CScanPreview ---------------------------------------------------------------------------------

CScanPreview::CScanPreview() = default;
CScanPreview::~CScanPreview() = default;

img::CDib* CScanPreview::FinishedImage() const {
  return m_pScanDialog ? m_pScanDialog->m_engine.m_pImage.get() : nullptr;
}
bool CScanPreview::Scanning() const { return m_pScanDialog && m_pScanDialog->m_engine.m_bScanning; }
bool CScanPreview::Prescanning() const { return Scanning() && m_pScanDialog->m_engine.m_bPrescan; }
bool CScanPreview::CopyMode() const { return m_pSettings && m_pSettings->m_bCopyMode; }

SIZE CScanPreview::ShownSize() const {
  if (CopyMode()) return SIZE{Width(m_pSettings->m_rcPrintSource), Height(m_pSettings->m_rcPrintSource)};
  if (img::CDib* image = FinishedImage(); image && !Scanning()) return SIZE{image->GetWidth(), image->GetHeight()};
  return SIZE{m_nImageWidth, m_nImageLines};
}

int CScanPreview::DetailHeight() const {
  return m_pDetailView && m_pDetailView->IsCreated() ? Height(m_pDetailView->GetClientRect()) : 0;
}

int CScanPreview::CreateImage(int width, int lines, int bits, int colors) {
  if (!m_pSettings) return 10;
  const CScanSettings& s = *m_pSettings;
  if (bits != 1 && bits != 8) bits = 24;
  if (int r = BuildBlockHeader(s, width, bits, colors, m_pBitmapInfo)) return r;
  try {
    m_pShrinkImage = NewScanImage(bits, bits == 8 && s.m_nOutput == 2 ? 2 : 3);
    // Colour on colour keeps one pixel of those a reduction merges: the image's nearest reduction.
    if (bits != 1) m_pShrinkImage->SetReductionMode(1);
  } catch (const std::bad_alloc&) {
    m_pBitmapInfo.clear();
    return 10;
  }
  m_nStretchMode = bits == 1 ? (s.m_bReverseDocument || s.m_bNegativeDocument ? plat::WHITEONBLACK : plat::BLACKONWHITE)
                             : plat::COLORONCOLOR;
  m_nImageWidth = width;
  m_nImageLines = lines;
  if (s.m_bAutoPaperSelected && !s.m_bCopyMode)
    m_nImageLines = MulDiv64(width, Height(m_rcDisplay), Width(m_rcDisplay));
  m_nNextY = 0;
  m_nBitCount = bits;
  m_nColors = bits == 24 ? 0 : colors;
  m_nLineStart = m_nLinePos = m_nWrap = 0;
  m_rcLastMark = RECT{0, 0, 0, 0};
  if (m_pDetailView && m_pDetailView->IsCreated()) {
    const RECT c = m_pDetailView->GetClientRect();
    const int cw = Width(c), ch = Height(c);
    const int W = ShownSize().cx;
    m_rcDetail.left = cw < W ? (W - cw) / 2 : 0;
    m_rcDetail.right = std::min(m_rcDetail.left + cw, W);
    m_rcDetail.top = 0;
    m_rcDetail.bottom = ch;
    m_rcBand = RECT{m_rcDetail.left, 0, m_rcDetail.right, ch};
    ToggleDetailRect();
  }
  return 0;
}

void CScanPreview::SetColorTable(const RGBQUAD* table) {
  if (m_pSettings) SetBlockColors(*m_pSettings, m_pBitmapInfo, table, m_nColors);
}

void CScanPreview::SetScanPosition(int line) {
  m_nLineStart = m_nLinePos = line;
  m_nNextY = MulDiv64(line, Height(m_rcDisplay), m_nImageLines);
}

void CScanPreview::FreeImage() {
  m_pBitmapInfo.clear();
  m_pBitmapInfo.shrink_to_fit();
  m_pShrinkImage.reset();
}

void CScanPreview::StretchBlock(plat::HDC dc, const RECT& dest, const RECT& source, int count, const BYTE* rows,
                                int stride) {
  BITMAPINFO* info = BlockInfo(m_pBitmapInfo);
  if (!info || !rows) return;
  const int dw = Width(dest), dh = Height(dest);
  RECT src = source;
  const int sw = Width(src), sh = Height(src);
  std::vector<BYTE> reduced;
  std::vector<BYTE> reducedHeader;
  std::vector<BYTE> picked;
  const BYTE* bits = rows;
  BITMAPINFO* useInfo = info;
  // The rows are given top first: the header says so with a negative height.
  info->bmiHeader.biHeight = -count;
  if (m_pShrinkImage && sw > 0 && sh > 0) {
    BITMAPINFOHEADER size = info->bmiHeader;
    size.biHeight = count;
    auto useReduced = [&](int rw, int rh) {
      reducedHeader = m_pBitmapInfo;
      useInfo = reinterpret_cast<BITMAPINFO*>(reducedHeader.data());
      useInfo->bmiHeader.biWidth = rw;
      useInfo->bmiHeader.biHeight = -rh;
      bits = reduced.data();
    };
    if (dw < sw && dh < sh && (m_nBitCount == 1 || dh > 1)) {
      // The whole block to the destination's scale; the source rectangle follows.
      const int rw = std::max(1, MulDiv64(m_nImageWidth, dw, sw));
      const BYTE* from = rows;
      if (m_nBitCount != 1) {
        // A nearest reduction keeps, of the rows that fall on one row, the last: only those are
        // handed over, so that the rest of the block is never read.
        try {
          picked.resize(static_cast<size_t>(stride) * dh);
        } catch (const std::bad_alloc&) {
          return;
        }
        int64_t acc = 0;
        int j = 0;
        for (int k = 0; k < count; ++k) {
          if (acc >= count) {
            if (j < dh - 1) ++j;
            acc -= count;
          }
          acc += dh;
          if (acc >= count || k == count - 1)
            std::memcpy(&picked[static_cast<size_t>(j) * stride], rows + static_cast<int64_t>(k) * stride,
                        static_cast<size_t>(stride));
        }
        size.biHeight = dh;
        from = picked.data();
      }
      reduced = m_pShrinkImage->MakeReducedBits(size, from, SIZE{rw, dh}, m_nStretchMode);
      if (!reduced.empty()) {
        useReduced(rw, dh);
        const int left = MulDiv64(src.left, rw, m_nImageWidth);
        src = RECT{left, 0, left + dw, dh};
      }
    } else if (dh == 1 && dw < sw) {
      // One row: the source's top row to the destination's width.
      size.biHeight = 1;
      const BYTE* top = rows + static_cast<int64_t>(src.top) * stride;
      const int rw = std::max(1, MulDiv64(m_nImageWidth, dw, sw));
      reduced = m_pShrinkImage->MakeReducedBits(size, top, SIZE{rw, 1}, m_nStretchMode);
      if (!reduced.empty()) {
        useReduced(rw, 1);
        const int left = MulDiv64(src.left, rw, m_nImageWidth);
        src = RECT{left, 0, left + dw, 1};
      }
    }
  }
  const int oldMode = plat::SetStretchBltMode(dc, m_nStretchMode);
  plat::StretchDIBits(dc, dest.left, dest.top, dw, dh, src.left, src.top, Width(src), Height(src), bits, useInfo,
                      plat::DIB_RGB_COLORS, plat::SRCCOPY);
  if (oldMode) plat::SetStretchBltMode(dc, oldMode);
}

void CScanPreview::DrawLines(int line, int count, const BYTE* rows, int stride) {
  const int dw = Width(m_rcDisplay), dh = Height(m_rcDisplay);
  if (count <= 0 || dw <= 0 || dh <= 0 || m_nImageLines <= 0 || m_pBitmapInfo.empty() || !rows || !m_pSettings)
    return;
  const CScanSettings& s = *m_pSettings;
  const bool forward = s.m_bForwardScan;
  int64_t p = int64_t{line} - int64_t{m_nWrap} * m_nImageLines;
  if (!forward) p -= count;
  int64_t y = int64_t{dh} * p / m_nImageLines;
  int64_t h = int64_t{dh} * count / m_nImageLines;
  if (y > m_nNextY) {
    h += y - m_nNextY;
    y = m_nNextY;
  }
  h = std::clamp<int64_t>(h, 1, 32767);
  ToggleDetailRect(false);
  plat::HDC window = WindowDC();
  plat::UniqueDC memory(window ? plat::CreateCompatibleDC(window) : nullptr);
  plat::UniqueBitmap bitmap(memory ? plat::CreateCompatibleBitmap(window, dw, static_cast<int>(h)) : nullptr);
  if (memory && bitmap) {
    plat::CSelectBitmap select(memory.get(), bitmap.get());
    const RECT all{0, 0, dw, static_cast<int>(h)};
    plat::FillRect(memory.get(), &all, kWhite);
    const RECT source = CopyMode() ? RECT{s.m_rcPrintSource.left, 0, s.m_rcPrintSource.right, count}
                                   : RECT{0, 0, m_nImageWidth, count};
    StretchBlock(memory.get(), all, source, count, rows, stride);
    plat::BitBlt(window, m_rcDisplay.left, m_rcDisplay.top + static_cast<int>(y), dw, static_cast<int>(h),
                 memory.get(), 0, 0, plat::SRCCOPY);
  }
  m_nNextY = static_cast<int>(y + h);
  if (s.m_bAutoPaperSelected && m_nNextY > dh) {
    ++m_nWrap;
    m_nNextY = 0;
  }
  const int detailHeight = Height(m_rcDetail);
  if (int64_t{m_nLinePos} - m_nLineStart + count > detailHeight) {
    m_rcBand.top = static_cast<int>(int64_t{m_nLinePos} + count - int64_t{m_nWrap} * m_nImageLines - detailHeight);
    m_rcBand.bottom = m_rcBand.top + detailHeight;
  }
  ToggleDetailRect(false);
  UpdateWindow();
  m_nLinePos += forward ? count : -count;
}

// ---- layout ---------------------------------------------------------------------------------------

void CScanPreview::RecalcLayout(BOOL refit) {
  if (refit && m_pScanDialog && m_pScanDialog->IsCreated() && m_szArea.cx > 0 && m_szArea.cy > 0) {
    const RECT client = GetClientRect();
    const int cw = Width(client), ch = Height(client);
    const double r = static_cast<double>(m_szArea.cx) / m_szArea.cy;
    int fw = cw, fh = ch;
    if (ch > 0) {
      const double c = static_cast<double>(cw) / ch;
      if (c < r) fh = static_cast<int>(cw / r);
      else if (c > r) fw = static_cast<int>(r * ch);
    }
    const double f = fw > 0 ? static_cast<double>(fw) / m_szArea.cx : static_cast<double>(fh) / m_szArea.cy;
    const int aw = static_cast<int>(m_szArea.cx * f), ah = static_cast<int>(m_szArea.cy * f);
    m_rcArea = RECT{0, 0, aw, ah};
    m_rcArea = Offset(m_rcArea, (cw - aw) / 2, (ch - ah) / 2);
    if (!FinishedImage()) {
      SetImageSize(SIZE{aw, ah}, SIZE{100, 100}, SIZE{10, 10});
      SetZoom(nullptr, 1.0);
    }
    if (m_nImageWidth > 0) {
      if (m_rcBand.right > m_nImageWidth) m_rcBand = Offset(m_rcBand, m_nImageWidth - m_rcBand.right, 0);
      if (m_rcBand.left < 0) m_rcBand = Offset(m_rcBand, -m_rcBand.left, 0);
    }
    auto scaled = [&](const RECT& mm) {
      return Offset(RECT{static_cast<int>(mm.left * f), static_cast<int>(mm.top * f), static_cast<int>(mm.right * f),
                         static_cast<int>(mm.bottom * f)},
                    m_rcArea.left, m_rcArea.top);
    };
    m_rcPaper = scaled(m_rcPrintable);
    m_rcImageArea = scaled(m_rcImageOnPaper);
    m_rcDisplay = CopyMode() ? m_rcImageArea : m_rcArea;
    UpdateDetailRectSize();
  }
  if (img::CDib* image = FinishedImage()) {
    SetImageSize(SIZE{image->GetWidth(), image->GetHeight()}, SIZE{100, 100}, SIZE{10, 10});
    ZoomToFit();
  }
  m_rcLastMark = RECT{0, 0, 0, 0};
  Invalidate(false);
  UpdateWindow();
}

void CScanPreview::OnSize(uint32_t type, int cx, int cy) {
  CZoomView::OnSize(type, cx, cy);
  RecalcLayout(TRUE);
}

void CScanPreview::UpdateDetailRectSize() {
  if (!m_pDetailView || !m_pDetailView->IsCreated()) return;
  const RECT c = m_pDetailView->GetClientRect();
  const int cw = Width(c), ch = Height(c);
  const double z = m_pDetailView->m_dZoom > 0 ? m_pDetailView->m_dZoom : 1.0;
  const SIZE wh = ShownSize();
  const bool finished = FinishedImage() != nullptr;
  if (!finished && Empty(m_rcDetail)) {
    m_rcDetail.left = cw < wh.cx ? (wh.cx - cw) / 2 : 0;
    m_rcDetail.right = m_rcDetail.left + cw;
    m_rcDetail.top = 0;
    m_rcDetail.bottom = ch;
  } else {
    m_rcDetail.right = m_rcDetail.left + static_cast<int>(cw / z);
    m_rcDetail.bottom = m_rcDetail.top + static_cast<int>(ch / z);
  }
  m_rcDetail.right = m_rcDetail.left + std::min<int>(Width(m_rcDetail), wh.cx);
  m_rcDetail.bottom = m_rcDetail.top + std::min<int>(Height(m_rcDetail), wh.cy);
  if (m_rcDetail.right > wh.cx) m_rcDetail = Offset(m_rcDetail, wh.cx - m_rcDetail.right, 0);
  if (m_rcDetail.bottom > wh.cy) m_rcDetail = Offset(m_rcDetail, 0, wh.cy - m_rcDetail.bottom);
  if (m_rcDetail.left < 0) m_rcDetail = Offset(m_rcDetail, -m_rcDetail.left, 0);
  if (m_rcDetail.top < 0) m_rcDetail = Offset(m_rcDetail, 0, -m_rcDetail.top);
  if (!Scanning()) ToggleDetailRect();
}

void CScanPreview::OffsetDetailRect(POINT& offset) {
  if (!m_pDetailView || !m_pDetailView->IsCreated() || !m_pScanDialog || !m_pScanDialog->IsCreated() ||
      !FinishedImage()) {
    offset = POINT{0, 0};
    return;
  }
  const double z = m_pDetailView->m_dZoom > 0 ? m_pDetailView->m_dZoom : 1.0;
  offset.x = static_cast<int>(offset.x / z);
  offset.y = static_cast<int>(offset.y / z);
  m_rcDetail = Offset(m_rcDetail, offset.x, offset.y);
  const SIZE wh = ShownSize();
  PushInside(m_rcDetail, wh.cx, wh.cy);
  // While scanning the band is shown, not the viewport.
  if (!Scanning()) ToggleDetailRect();
}

// ---- the red rectangle ------------------------------------------------------------------------------

RECT CScanPreview::BandOnDisplay() const {
  const SIZE wh = ShownSize();
  const int dw = Width(m_rcDisplay), dh = Height(m_rcDisplay);
  if (wh.cx <= 0 || wh.cy <= 0 || dw <= 0 || dh <= 0) return RECT{0, 0, 0, 0};
  return RECT{m_rcDisplay.left + MulDiv64(dw, m_rcBand.left, wh.cx), m_rcDisplay.top + MulDiv64(dh, m_rcBand.top, wh.cy),
              m_rcDisplay.left + MulDiv64(dw, m_rcBand.right, wh.cx),
              m_rcDisplay.top + MulDiv64(dh, m_rcBand.bottom, wh.cy)};
}

RECT CScanPreview::DetailOnClient() const {
  if (CopyMode()) {
    const SIZE wh = ShownSize();
    const int dw = Width(m_rcImageArea), dh = Height(m_rcImageArea);
    if (wh.cx <= 0 || wh.cy <= 0 || dw <= 0 || dh <= 0) return RECT{0, 0, 0, 0};
    return RECT{m_rcImageArea.left + MulDiv64(dw, m_rcDetail.left, wh.cx),
                m_rcImageArea.top + MulDiv64(dh, m_rcDetail.top, wh.cy),
                m_rcImageArea.left + MulDiv64(dw, m_rcDetail.right, wh.cx),
                m_rcImageArea.top + MulDiv64(dh, m_rcDetail.bottom, wh.cy)};
  }
  const POINT a = ImageToClient(POINT{m_rcDetail.left, m_rcDetail.top});
  const POINT b = ImageToClient(POINT{m_rcDetail.right, m_rcDetail.bottom});
  return RECT{a.x, a.y, b.x, b.y};
}

void CScanPreview::DrawDetailRect(plat::HDC dc) {
  if (Scanning()) {
    const RECT r = BandOnDisplay();
    if (!Empty(r)) InvertFrame(dc, r, kRed);
    return;
  }
  // After a scan the mark lives on the finished image only; painting forgets it.
  if (!FinishedImage()) {
    m_rcLastMark = RECT{0, 0, 0, 0};
    return;
  }
  if (!Empty(m_rcLastMark)) InvertFrame(dc, m_rcLastMark, kRed);
  const RECT r = DetailOnClient();
  if (!Empty(r)) InvertFrame(dc, r, kRed);
  m_rcLastMark = r;
}

void CScanPreview::ToggleDetailRect(bool show) {
  if (!IsCreated()) return;
  DrawDetailRect(WindowDC());
  if (show) UpdateWindow();
}

// ---- painting -----------------------------------------------------------------------------------

void CScanPreview::OnDraw(plat::HDC dc) {
  if (!m_pScanDialog || !m_pScanDialog->IsCreated()) return;
  const RECT client = GetClientRect();
  const COLORREF workspace = plat::GetSysColor(plat::COLOR_APPWORKSPACE);
  img::CDib* image = FinishedImage();
  const bool scanning = Scanning();
  if (!image || scanning || CopyMode()) {
    plat::FillRect(dc, &client, workspace);
    plat::FillRect(dc, &m_rcArea, kWhite);
  }
  if (image && !scanning) {
    if (CopyMode()) {
      const RECT ps = m_pSettings->m_rcPrintSource;
      if (!Empty(m_rcImageArea) && !Empty(ps)) {
        const RECT src{ps.left, 0, ps.right, Height(ps)};
        image->Draw(dc, src, m_rcImageArea, plat::SRCCOPY, 0);
        m_rcLastMark = RECT{0, 0, 0, 0};
      }
    } else {
      const RECT clip = ClipBox();
      POINT a = ClientToImage(clip.left, clip.top);
      POINT b = ClientToImage(clip.right, clip.bottom);
      if (b.x <= a.x) b.x = a.x + 1;
      if (b.y <= a.y) b.y = a.y + 1;
      // Outward: a pixel partly under the region is drawn whole.
      if (ImageToClient(b).x < clip.right) ++b.x;
      if (ImageToClient(b).y < clip.bottom) ++b.y;
      const RECT src{std::max<LONG>(a.x, 0), std::max<LONG>(a.y, 0), std::min<LONG>(b.x, image->GetWidth()),
                     std::min<LONG>(b.y, image->GetHeight())};
      if (src.left != a.x || src.top != a.y || src.right != b.x || src.bottom != b.y)
        plat::FillRect(dc, &clip, workspace);
      if (!Empty(src)) {
        const POINT da = ImageToClient(POINT{src.left, src.top});
        const POINT db = ImageToClient(POINT{src.right, src.bottom});
        const RECT dest{da.x, da.y, db.x, db.y};
        if (!Empty(dest)) {
          image->Draw(dc, src, dest, plat::SRCCOPY, 0);
          m_rcLastMark = RECT{0, 0, 0, 0};
        }
      }
    }
  }
  if (CopyMode()) {
    auto outside = [](RECT r) { return RECT{r.left - 1, r.top - 1, r.right, r.bottom}; };
    Outline(dc, outside(m_rcPaper), kBackground, plat::R2_COPYPEN, true);
    Outline(dc, outside(m_rcImageArea), RGB(0, 0, 0), plat::R2_COPYPEN);
  }
  // The band drawn once on what was painted, so that the blocks' toggles keep it shown.
  if (scanning || image) DrawDetailRect(dc);
}

// ---- mouse --------------------------------------------------------------------------------------

bool CScanPreview::DisplayToImage(POINT pt, POINT& image) const {
  const SIZE wh = ShownSize();
  const int dw = Width(m_rcDisplay), dh = Height(m_rcDisplay);
  if (dw <= 0 || dh <= 0 || wh.cx <= 0 || wh.cy <= 0) return false;
  image.x = MulDiv64(wh.cx, pt.x - m_rcDisplay.left, dw);
  image.y = MulDiv64(wh.cy, pt.y - m_rcDisplay.top, dh);
  return true;
}

void CScanPreview::CentreBandOn(int x) {
  const int w = Width(m_rcBand);
  m_rcBand.left = x - w / 2;
  m_rcBand.right = m_rcBand.left + w;
  const int W = ShownSize().cx;
  if (m_rcBand.right > W) m_rcBand = Offset(m_rcBand, W - m_rcBand.right, 0);
  if (m_rcBand.left < 0) m_rcBand = Offset(m_rcBand, -m_rcBand.left, 0);
}

void CScanPreview::PlaceBandAt(int y) {
  const SIZE wh = ShownSize();
  m_rcBand.top = y;
  m_rcBand.bottom = y + Height(m_rcDetail);
  if (m_rcBand.bottom > wh.cy) m_rcBand = Offset(m_rcBand, 0, wh.cy - m_rcBand.bottom);
  if (m_rcBand.top < 0) m_rcBand = Offset(m_rcBand, 0, -m_rcBand.top);
  const int wrapped = static_cast<int>(int64_t{m_nWrap} * m_nImageLines);
  m_rcBand = Offset(m_rcBand, 0, wrapped);
  m_nLineStart = m_nLinePos = m_rcBand.top;
  m_nNextY = MulDiv64(m_rcBand.top, Height(m_rcDisplay), wh.cy);
}

void CScanPreview::OnLButtonDown(uint32_t flags, POINT pt) {
  if (m_pScanDialog && m_pScanDialog->IsCreated() && Inside(m_rcDisplay, pt)) {
    if (Scanning()) {
      POINT p;
      if (DisplayToImage(pt, p)) {
        ToggleDetailRect();
        CentreBandOn(p.x);
        const int64_t newest = int64_t{m_nLinePos} - int64_t{m_nWrap} * m_nImageLines - DetailHeight();
        if (Prescanning() && p.y < newest) {
          m_pSettings->m_bRockerLocked = 0;
          if (!m_pSettings->m_bRockerMode && p.y > 0) {
            PlaceBandAt(p.y);
            m_pScanDialog->m_engine.SetPreScanPosition(m_rcBand.top);
            if (m_pDetailView) m_pDetailView->ResetLines();
          }
        }
        ToggleDetailRect();
      }
    } else if (img::CDib* image = FinishedImage()) {
      POINT p;
      bool ok = true;
      if (CopyMode()) {
        const SIZE wh = ShownSize();
        ok = Width(m_rcImageArea) > 0 && Height(m_rcImageArea) > 0;
        if (ok) {
          p.x = MulDiv64(pt.x - m_rcDisplay.left, wh.cx, Width(m_rcImageArea));
          p.y = MulDiv64(pt.y - m_rcDisplay.top, wh.cy, Height(m_rcImageArea));
        }
      } else {
        p = ClientToImage(pt.x, pt.y);
      }
      const SIZE wh = ShownSize();
      if (ok && p.x >= 0 && p.y >= 0 && p.x < wh.cx && p.y < wh.cy) {
        const int w = Width(m_rcDetail), h = Height(m_rcDetail);
        m_rcDetail = RECT{p.x - w / 2, p.y - h / 2, p.x - w / 2 + w, p.y - h / 2 + h};
        PushInside(m_rcDetail, wh.cx, wh.cy);
        if (m_pDetailView) m_pDetailView->Redraw();
        ToggleDetailRect();
      }
      (void)image;
    }
  }
  ui::View::OnLButtonDown(flags, pt);
}

void CScanPreview::OnRButtonDown(uint32_t flags, POINT pt) {
  CScanFilterDialog* filter = FilterPageOf(m_pScanDialog);
  if (m_pScanDialog && m_pScanDialog->IsCreated() && Inside(m_rcDisplay, pt) && Prescanning() && m_pSettings &&
      m_pSettings->m_bHasRockerMode && filter && filter->m_bRockerEnabled) {
    CScanSettings& s = *m_pSettings;
    if (s.m_bRockerMode) {
      s.m_bRockerMode = 0;
      filter->SyncRockerCheck();
    } else {
      POINT p;
      const int64_t newest = int64_t{m_nLinePos} - int64_t{m_nWrap} * m_nImageLines - DetailHeight();
      if (DisplayToImage(pt, p) && p.y > 0 && p.y < newest) {
        s.m_bRockerLocked = 0;
        ToggleDetailRect();
        CentreBandOn(p.x);
        PlaceBandAt(p.y);
        m_pScanDialog->m_engine.SetPreScanPosition(m_rcBand.top);
        if (m_pDetailView) m_pDetailView->ResetLines();
        ToggleDetailRect();
        s.m_bRockerMode = 1;
        filter->SyncRockerCheck();
      }
    }
  }
  ui::View::OnRButtonDown(flags, pt);
}

// The zoom view's right-button zoom is not offered here.
void CScanPreview::OnRButtonUp(uint32_t flags, POINT pt) { ui::View::OnRButtonUp(flags, pt); }
void CScanPreview::OnMouseMove(uint32_t flags, POINT pt) { ui::View::OnMouseMove(flags, pt); }

// ---- CScanPreviewFrame ------------------------------------------------------------------------------

CScanPreviewFrame::CScanPreviewFrame() = default;
CScanPreviewFrame::~CScanPreviewFrame() = default;

bool CScanPreviewFrame::Create(const std::string& title, ui::Window& owner, const RECT& rect) {
  if (!CreateOwnedFrame(title, owner, rect)) return false;
  SetMinTrackSize(kMinWidth, kMinHeight);
  auto view = std::make_unique<CScanPreview>();
  CScanPreview* made = view.get();
  if (!made->Create(this, GetClientRect(), ui::WS_VISIBLE, 0xE900)) return false;
  SetClient(std::move(view));
  SetActiveView(made);
  view_ = made;
  return true;
}

void CScanPreviewFrame::OnWindowPosChanging(ui::WindowPos& pos) {
  if (ScanWindowsLocked(m_pScanDialog)) pos.flags = ui::SWP_NOSIZE | ui::SWP_NOMOVE;
}

}  // namespace scan
