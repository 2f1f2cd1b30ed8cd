#pragma once
// The preview window beside the scan dialog: the whole scan area fitted into the window, each
// block of scanned lines drawn at view scale as it arrives, and a red rectangle on the part the
// detail window shows (the band being read during a scan, the detail viewport on the finished
// image after it). In copy mode it shows the paper, its printable area and the image's place.
// During a prescan a left click restarts reading at an earlier line and a right click switches
// the rocker band on and off.
//
// The views keep 32-bit backing stores: there are no palette devices, so no logical palettes.
// Row numbers are products of a line and a display height: they are computed in 64 bits.

#include <cstdint>
#include <memory>
#include <vector>

#include "app/ZoomView.h"
#include "platform/core/Types.h"
#include "platform/ui/Frame.h"

namespace img {
class CDib;
}

namespace scan {

class CScanSettings;
class CScanImageDialog;
class CScanDetailView;
class CScanFilterDialog;

// y x num / den in 64 bits; 0 when den is 0.
int MulDiv64(int64_t y, int64_t num, int64_t den);

// Shared by the preview and the detail view: a block header of 40 bytes and its colour table for
// a scan of `bits` (1, 8 or 24) with `colors` entries, from the settings (grey ramp for output 2,
// the colour cube for 3, the palette file otherwise; inverted with m_bInvert). 0, 10 or 901.
int BuildBlockHeader(const CScanSettings& s, int width, int bits, int colors, std::vector<BYTE>& header);
// Copies `count` entries into the header's table, inverted with m_bInvert.
void SetBlockColors(const CScanSettings& s, std::vector<BYTE>& header, const RGBQUAD* table, int count);
inline BITMAPINFO* BlockInfo(std::vector<BYTE>& header) {
  return header.empty() ? nullptr : reinterpret_cast<BITMAPINFO*>(header.data());
}
// The filter page of the dialog, when it exists.
CScanFilterDialog* FilterPageOf(CScanImageDialog* dialog);

class CScanPreview : public kelda::CZoomView {
 public:
  CScanPreview();
  ~CScanPreview() override;

  SIZE m_szArea{0, 0};
  RECT m_rcPrintable{0, 0, 0, 0};
  RECT m_rcImageOnPaper{0, 0, 0, 0};
  CScanSettings* m_pSettings = nullptr;
  CScanImageDialog* m_pScanDialog = nullptr;
  CScanDetailView* m_pDetailView = nullptr;
  RECT m_rcArea{0, 0, 0, 0};
  RECT m_rcDisplay{0, 0, 0, 0};
  RECT m_rcPaper{0, 0, 0, 0};
  RECT m_rcImageArea{0, 0, 0, 0};
  int m_nImageWidth = 0;
  int m_nImageLines = 0;
  int m_nBitCount = 0;
  int m_nColors = 0;
  std::vector<BYTE> m_pBitmapInfo;
  std::unique_ptr<img::CDib> m_pShrinkImage;
  int m_nLineStart = 0;
  int m_nLinePos = 0;
  int m_nNextY = 0;
  int m_nWrap = 0;
  int m_nStretchMode = 0;
  RECT m_rcLastMark{0, 0, 0, 0};
  RECT m_rcDetail{0, 0, 0, 0};
  RECT m_rcBand{0, 0, 0, 0};

  // A scan of `width` x `lines` at `bits` with `colors` entries: 0, 10 (no memory) or 901 (the
  // palette file cannot be read).
  int CreateImage(int width, int lines, int bits, int colors);
  void SetColorTable(const RGBQUAD* table);
  // `count` rows of the scan from line `line`, top first, `stride` bytes apart.
  void DrawLines(int line, int count, const BYTE* rows, int stride);
  void SetScanPosition(int line);
  void FreeImage();
  void RecalcLayout(BOOL refit);
  // Moves the viewport by `offset` detail-window pixels; the offset in image pixels comes back.
  void OffsetDetailRect(POINT& offset);
  void UpdateDetailRectSize();
  RECT GetDetailRect() const { return m_rcDetail; }

  void OnDraw(plat::HDC dc) override;
  bool OnEraseBkgnd(plat::HDC) override { return true; }
  void OnSize(uint32_t type, int cx, int cy) override;
  void OnLButtonDown(uint32_t flags, POINT pt) override;
  void OnRButtonDown(uint32_t flags, POINT pt) override;
  void OnRButtonUp(uint32_t flags, POINT pt) override;
  void OnMouseMove(uint32_t flags, POINT pt) override;

  // The red rectangle on a context, and on the window's own.
  void DrawDetailRect(plat::HDC dc);
  void ToggleDetailRect(bool show = true);

  // The finished image shown, and the run state of the dialog.
  img::CDib* FinishedImage() const;
  bool Scanning() const;
  bool Prescanning() const;
  bool CopyMode() const;
  // W x H of the part shown.
  SIZE ShownSize() const;

 private:
  void StretchBlock(plat::HDC dc, const RECT& dest, const RECT& source, int count, const BYTE* rows, int stride);
  RECT BandOnDisplay() const;
  RECT DetailOnClient() const;
  // A click's point in image pixels (the scan's while scanning); false without a display.
  bool DisplayToImage(POINT pt, POINT& image) const;
  void PlaceBandAt(int y);
  void CentreBandOn(int x);
  int DetailHeight() const;
};

class CScanPreviewFrame : public ui::Frame {
 public:
  static constexpr int kMinWidth = 210, kMinHeight = 297;
  CScanPreviewFrame();
  ~CScanPreviewFrame() override;

  CScanImageDialog* m_pScanDialog = nullptr;

  // An owned frame beside `owner` at `rect` (screen), with its preview view.
  bool Create(const std::string& title, ui::Window& owner, const RECT& rect);
  CScanPreview* GetPreview() const { return view_; }
  void OnWindowPosChanging(ui::WindowPos& pos) override;

 private:
  CScanPreview* view_ = nullptr;
};

// Both frames refuse moves and sizes while the dialog scans.
bool ScanWindowsLocked(const CScanImageDialog* dialog);

}  // namespace scan
