#pragma once
// The detail window beside the scan dialog, under the preview: while a scan runs it shows the
// lines as they are read, pixel for pixel, scrolling up as new lines arrive (its client height is
// the number of lines read at a time); after a scan it shows the preview's detail viewport on the
// finished image at a zoom of 1, 2 or 4, lets the image be dragged, and is the filter page's
// pipette for grey levels, white and black points.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/core/Types.h"
#include "platform/ui/Frame.h"
#include "platform/ui/View.h"

namespace img {
class CDib;
}

namespace scan {

class CScanSettings;
class CScanImageDialog;
class CScanPreview;
class CScanFilterDialog;

class CScanDetailView : public ui::View {
 public:
  enum : uint32_t { ID_ZOOM_ONE = 33009, ID_ZOOM_IN = 33001, ID_ZOOM_OUT = 33002 };

  CScanDetailView();
  ~CScanDetailView() override;

  CScanSettings* m_pSettings = nullptr;
  CScanImageDialog* m_pScanDialog = nullptr;
  CScanFilterDialog* m_pFilterPage = nullptr;
  CScanPreview* m_pPreview = nullptr;
  int m_nWidth = 0, m_nLines = 0;
  int m_nBitCount = 0, m_nColors = 0;
  std::vector<BYTE> m_pBitmapInfo;
  int m_nLineY = 0;
  int m_bScrolling = 0;
  double m_dZoom = 1.0;
  int m_bPanning = 0;
  POINT m_ptLast{0, 0};
  int m_bPicking = 0;
  RECT m_rcPick{0, 0, 0, 0};

  // 0, 10 or 901 as the preview's CreateImage.
  int CreateImageHeader(int width, int lines, int bits, int colors);
  void SetColorTable(const RGBQUAD* table);
  // `count` rows, top first, `stride` bytes apart; the line index is not used.
  void DrawLines(int line, int count, const BYTE* rows, int stride);
  void ResetLines();
  void Redraw();
  void FreeImage();

  void OnDraw(plat::HDC dc) override;
  bool OnEraseBkgnd(plat::HDC) override { return true; }
  void OnSize(uint32_t type, int cx, int cy) override;
  bool OnSetCursor(uint32_t hitTest, uint32_t message) override;
  void OnLButtonDown(uint32_t flags, POINT pt) override;
  void OnMouseMove(uint32_t flags, POINT pt) override;
  void OnLButtonUp(uint32_t flags, POINT pt) override;

  void OnZoomOne();
  void OnZoomIn();
  void OnZoomOut();
  void OnUpdateZoomOne(ui::CommandState& state);
  void OnUpdateZoomIn(ui::CommandState& state);
  void OnUpdateZoomOut(ui::CommandState& state);
  const ui::CommandMap& Commands() const override;

  // Where painting puts the viewport: the centring offset and the snapped destination.
  struct Placement {
    RECT source{0, 0, 0, 0};
    RECT dest{0, 0, 0, 0};
    int offset = 0;
  };
  Placement PlaceViewport() const;

 private:
  bool MouseActive() const;
  CScanFilterDialog* FilterPage() const;
  void DrawPickRect();
  void ZoomChanged();
  void PickLevels(RECT client);
};

class CScanDetailFrame : public ui::Frame {
 public:
  static constexpr uint32_t kToolBar = 114;
  static constexpr int kMinWidth = 200, kMinHeight = 150;
  CScanDetailFrame();
  ~CScanDetailFrame() override;

  CScanImageDialog* m_pScanDialog = nullptr;

  bool Create(const std::string& title, ui::Window& owner, const RECT& rect);
  CScanDetailView* GetDetailView() const { return view_; }
  void OnWindowPosChanging(ui::WindowPos& pos) override;

 private:
  CScanDetailView* view_ = nullptr;
};

}  // namespace scan
