#pragma once
// The base of every raster view: a page shown at a zoom factor, scrolled by the view itself.
// Three coordinate spaces: image pixels, zoomed pixels (image x zoom, the scroll position lives
// here) and client pixels (zoomed - scroll origin). Zoomed sizes may exceed 32767, the largest
// scroll-bar position used: larger extents are counted in scroll units of several pixels.
//
// The window's own scroll bars stand for the bars a view draws itself: a bar is "on" while it is
// shown (the framework shows and hides them as the bars are enabled and disabled).

#include <cstdint>

#include "platform/core/Types.h"
#include "platform/raster/Gdi.h"
#include "platform/ui/View.h"

namespace img {
class CDib;
}

namespace kelda {

class CQUILLARNDoc;

class CZoomView : public ui::View {
 public:
  static constexpr double kMaxZoom = 4.0;
  static constexpr double kMinZoom = 0.0625;

  CZoomView();
  ~CZoomView() override;

  const ui::CommandMap& Commands() const override;

  // The image document the view shows (not owned).
  CQUILLARNDoc* GetDocument() const { return document_; }
  void SetImageDocument(CQUILLARNDoc* doc) { document_ = doc; }

  // ---- conversions ----
  // Each coordinate v: trunc(v x f) for v > 0, trunc(v x f - 0.99) for v <= 0; f null: the zoom.
  void ImageToZoomed(POINT* points, int count, const double* factor = nullptr) const;
  void ZoomedToImage(POINT* points, int count) const;
  POINT GetScrollOrigin() const;
  POINT ClientToZoomed(POINT point) const;
  RECT ClientToZoomedRect(RECT rect) const;
  POINT ClientToImage(int x, int y) const;
  POINT ImageToClient(POINT point, const POINT* origin = nullptr, const double* factor = nullptr) const;
  POINT GetCenterImagePoint() const;
  BOOL IsPointInClient(int x, int y) const;
  SIZE GetImageSize() const { return imageSize_; }
  // The current page's image; null without a current page.
  img::CDib* GetCurrentDib() const;

  // ---- zoom and size ----
  double GetZoom() const { return zoom_; }
  // The largest zoom of this view (kMaxZoom unless the view sets its own).
  double GetMaxZoom() const { return maxZoom_; }
  void SetMaxZoom(double cap) { maxZoom_ = cap; }
  void SetImageSize(SIZE size, SIZE pageStep, SIZE lineStep);
  void SetZoom(const POINT* imagePoint, double factor);
  void ZoomIn(const POINT* imagePoint, double factor);
  void ZoomOut(const POINT* imagePoint, double factor);
  void ZoomToRect(RECT imageRect);
  void ZoomToFit();
  void CenterOnImagePoint(POINT imagePoint);
  void CenterOnZoomedPoint(POINT zoomedPoint);
  virtual void OnZoomChanged() {}

  // ---- scrolling ----
  void UpdateScrollSteps();
  void UpdateBars();
  // The view's bars and what they need for a client of `client` pixels (bars counted inside).
  struct BarState {
    SIZE range{0, 0};  // in scroll units
    POINT wanted{0, 0};
    bool needH = false;
    bool needV = false;
  };
  BarState GetScrollBarState(SIZE client);
  BOOL GetTrueClientSize(SIZE& size, SIZE& barSizes) const;
  void GetScrollBarSizes(SIZE& barSizes) const;
  void ScrollToZoomedPosition(int x, int y);
  virtual BOOL OnScroll(UINT code, UINT position, BOOL doScroll = TRUE);
  virtual BOOL OnScrollBy(SIZE delta, BOOL doScroll = TRUE);
  BOOL DoMouseWheel(UINT flags, short delta, POINT point);
  // The last position a bar can take (in units): its maximum less its page, plus one.
  int GetScrollLimit(int bar) const;
  SIZE GetScrollUnit() const { return scrollUnit_; }
  SIZE GetScaledExtent() const { return scaledExtent_; }
  SIZE GetScaledPageStep() const { return scaledPage_; }
  SIZE GetScaledLineStep() const { return scaledLine_; }
  POINT GetDrawingOffset() const { return drawOffset_; }
  void SetCentering(BOOL on) { centering_ = on; }

  // Framework handlers.
  void OnHScroll(uint32_t code, int pos) override;
  void OnVScroll(uint32_t code, int pos) override;
  bool OnMouseWheel(uint32_t flags, int delta, POINT pt) override;
  void OnSize(uint32_t type, int cx, int cy) override;
  void OnPrepareDC(plat::HDC dc, ui::PrintInfo* info = nullptr) override;

  // ---- rubber-band zoom (right button) ----
  void OnRButtonDown(uint32_t flags, POINT pt) override;
  void OnMouseMove(uint32_t flags, POINT pt) override;
  void OnRButtonUp(uint32_t flags, POINT pt) override;
  void OnKeyDown(uint32_t key, uint32_t repeat, uint32_t flags) override;
  void DrawZoomRect();
  void ToggleZoomRect(BOOL flag);
  int GetZoomDragState() const { return zoomDrag_; }
  void SetZoomDragState(int state) { zoomDrag_ = state; }
  // The rubber band of a zoom drag (image coordinates).
  RECT GetZoomDragRect() const { return zoomRect_; }

  // ---- drawing helpers ----
  // Lines are drawn with the context's selected pen and raster operation; the forms with a Pen
  // select a one-pixel pen of that colour, style and operation for the call.
  struct Pen {
    COLORREF color = RGB(0, 0, 0);
    int rop2 = 13;  // R2_COPYPEN
    bool dotted = false;
  };
  BOOL DrawClippedLine(plat::HDC dc, int x1, int y1, int x2, int y2, const RECT* clip);
  BOOL DrawLine(plat::HDC dc, int x1, int y1, int x2, int y2, const RECT* clip);
  BOOL DrawClippedLine(plat::HDC dc, int x1, int y1, int x2, int y2, const RECT* clip, const Pen& pen);
  BOOL DrawLine(plat::HDC dc, int x1, int y1, int x2, int y2, const RECT* clip, const Pen& pen);
  void DrawClippedEllipse(plat::HDC dc, int cx, int cy, int rx, int ry, const RECT* clip, const Pen& pen);
  static void NormalizeRect(RECT& rect);
  static int GetOutCode(const RECT& rect, POINT p);
  static int GetLineYAtX(const RECT& rect, POINT p, POINT q);
  static int GetLineXAtY(const RECT& rect, POINT p, POINT q);
  // The segment p1-p2 clipped to the closed rectangle; false when nothing is left.
  static bool ClipLine(const RECT& clip, POINT& p1, POINT& p2);

  // The one snapping of zoomed coordinates to image pixel boundaries: ceil(i x zoom) with
  // i = trunc(c / zoom), 0.99 subtracted first for negative c.
  int SnapToImagePixel(int c) const;

 protected:
  BOOL IsNtPlatform() const { return ntPlatform_; }
  RECT ZoomRect() const { return zoomRect_; }
  void SetZoomRectEmpty() { zoomRect_ = RECT{0, 0, 0, 0}; }
  SIZE ClientSize() const;
  // Shared tail of SetZoom, ZoomIn and ZoomOut.
  void ZoomTail(const POINT* imagePoint, POINT keptBefore);

 private:
  bool BarOn(int bar) const;

  CQUILLARNDoc* document_ = nullptr;
  SIZE unscaledExtent_{0, 0};
  SIZE unscaledPage_{0, 0};
  SIZE unscaledLine_{0, 0};
  double zoom_ = 1.0;
  double maxZoom_ = kMaxZoom;
  RECT zoomRect_{0, 0, 0, 0};
  int zoomDrag_ = 0;
  SIZE imageSize_{0, 0};
  SIZE scaledExtent_{0, 0};
  SIZE scaledPage_{0, 0};
  SIZE scaledLine_{0, 0};
  SIZE scrollUnit_{1, 1};
  POINT drawOffset_{0, 0};
  BOOL centering_ = TRUE;
  BOOL insideUpdate_ = FALSE;
  BOOL ntPlatform_ = TRUE;
};

}  // namespace kelda
