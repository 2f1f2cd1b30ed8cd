#pragma once
// The before/after preview panes of the image-command dialogs. A pane shows a page image scaled by
// a zoom factor in a placeholder frame of its dialog (the frame's backing store is the pane's
// surface), converts between image pixels and its client coordinates, zooms, fits and pans, and
// answers the colour under a point. The dialog drives both panes in step and takes every mouse
// message itself: a pane has no input of its own.
//
// Coordinates: image pixels; zoomed (image pixels times the zoom); client (zoomed minus the scroll
// origin). The zoom is kept times 10000 (10000 = 100 %, 625 = 1/16, 40000 = 4).
//
// CImagePreView runs the three colour-change operations over its image and shows the result in
// its place; CImagePreViewEx also knows a selected area of the page (an editing operation), draws
// its outline, and limits the operations to it.

#include <cstdint>
#include <memory>

#include "imageops/image/ColorModifyData.h"
#include "platform/core/Types.h"
#include "platform/raster/Gdi.h"

namespace img {
class CDib;
}
namespace ui {
class Dialog;
}

namespace kelda {

class CVEdit;

// A pen of the panes' line drawing: its colour, width and style.
struct PreviewPen {
  enum Style { kSolid, kDash, kDot };
  COLORREF color = 0;
  int width = 1;
  Style style = kSolid;
};

// Cohen-Sutherland clipping of the segment to the inclusive rectangle, in place: TRUE when a part
// of it is visible.
BOOL ClipLine(const RECT& clip, int& x1, int& y1, int& x2, int& y2);

class CImagePreView {
 public:
  static constexpr int kMinZoom = 625;
  static constexpr int kMaxZoom = 40000;
  static constexpr int kUnitZoom = 10000;

  CImagePreView();
  virtual ~CImagePreView();
  CImagePreView(const CImagePreView&) = delete;
  CImagePreView& operator=(const CImagePreView&) = delete;

  // Takes over the placeholder frame `id` of the dialog (its size is the client size, its
  // backing store the surface); Detach gives it back before the dialog's window goes.
  bool Attach(ui::Dialog& dialog, uint32_t id);
  void Detach();
  bool IsAttached() const { return dialog_ != nullptr; }
  // Without a dialog: a surface of its own of that size (previews drawn off screen).
  void CreateSurface(int width, int height);
  // The surface drawn on; null without one.
  plat::HDC SurfaceDC();
  RECT GetClientRect() const;
  // The pane's rectangle on the screen.
  RECT GetWindowRect() const;
  POINT ScreenToClient(POINT p) const;
  POINT ClientToScreen(POINT p) const;

  // Repaints the pane now (the raster surface has no pending paint worth keeping).
  void Invalidate(bool erase = true);
  // Also reacts to a size change of the placeholder.
  void OnSize();
  virtual void OnDraw(plat::HDC dc);

  // Coordinates.
  void SetImage(img::CDib* image, BOOL setSize);
  void ZoomedToImage(POINT* points, int count) const;
  void ImageToZoomed(POINT* points, int count) const;
  int ZoomedToImage(int v) const;
  int ImageToZoomed(int v) const;
  POINT GetScrollOrigin() const;
  void ClientToZoomed(POINT& p) const;
  void AddScrollPosition(RECT& r) const;
  POINT ImageToClient(POINT p) const;
  void ImageToClientRect(RECT& r) const;
  void ImageRectToClient(POINT& a, POINT& b, const POINT* origin = nullptr) const;
  void ScreenToImage(POINT& p) const;
  BOOL ContainsScreenPoint(POINT screen) const;
  POINT GetCenterImagePoint() const;
  BOOL GetColorAt(POINT p, COLORREF* color, BOOL imageCoordinates) const;

  // Zoom and scroll.
  BOOL ZoomToFit();
  BOOL SetZoom(const POINT* client, int zoom);
  BOOL ZoomIn(const POINT* client, int factor);
  BOOL ZoomOut(const POINT* client, int divisor);
  BOOL ZoomToRect(RECT client);
  void CenterOnImagePoint(POINT p);
  void CenterOnZoomedPoint(POINT p);
  void CenterIfSmaller(BOOL reset);
  BOOL ScrollBy(SIZE& delta);

  // Colour operations over the image; the result is shown in its place.
  virtual BOOL ApplyColorChange(const imgops::CColorModifyDataArray& list);
  virtual BOOL ApplyColorDelete(const imgops::CColorModifyDataArray& list, COLORREF back);
  virtual BOOL ApplyColorExtract(const imgops::CColorModifyDataArray& list, COLORREF back);
  // Lines and ellipses between image points on the pane (null pen: the area outline's pen);
  // nothing here, the area-aware pane draws them.
  virtual void DrawImageLine(int x1, int y1, int x2, int y2, int rop2, const PreviewPen* pen);
  virtual void DrawImageEllipse(int cx, int cy, int rx, int ry, int rop2, const PreviewPen* pen);
  virtual void ClipCursorToPane(BOOL clip);

  int m_nZoom = kUnitZoom;
  SIZE m_sizeImage{0, 0};
  SIZE m_sizeZoomed{0, 0};
  POINT m_ptScroll{0, 0};
  img::CDib* m_pImage = nullptr;         // not owned
  img::CDib* m_pResultImage = nullptr;   // the shown result: the pane's own, or a canvas of the area pane

 protected:
  double Z() const { return m_nZoom / 10000.0; }
  int Snap(int v) const;
  void RecomputeZoomedSize();
  void KeepCentred(POINT keep);
  // The three operations of the plain pane over `source`: kind 0 change, 1 delete, 2 extract.
  std::unique_ptr<img::CDib> RunOperation(img::CDib& source, const imgops::CColorModifyDataArray& list, int kind,
                                          COLORREF back, bool indexEngine);
  void DeleteResult();
  // A colour operation of the plain pane: an empty list shows the page and is FALSE.
  BOOL ApplyPlain(const imgops::CColorModifyDataArray& list, int kind, COLORREF back);

  std::unique_ptr<img::CDib> ownedResult_;  // what m_pResultImage shows when the pane made it

 private:
  ui::Dialog* dialog_ = nullptr;
  uint32_t id_ = 0;
  plat::UniqueBitmap ownStore_;
  plat::UniqueDC ownDC_;
  std::unique_ptr<plat::CSelectBitmap> ownSelect_;
};

class CImagePreViewEx : public CImagePreView {
 public:
  CImagePreViewEx();
  ~CImagePreViewEx() override;

  void OnDraw(plat::HDC dc) override;
  BOOL ApplyColorChange(const imgops::CColorModifyDataArray& list) override;
  BOOL ApplyColorDelete(const imgops::CColorModifyDataArray& list, COLORREF back) override;
  BOOL ApplyColorExtract(const imgops::CColorModifyDataArray& list, COLORREF back) override;
  void DrawImageLine(int x1, int y1, int x2, int y2, int rop2, const PreviewPen* pen) override;
  void DrawImageEllipse(int cx, int cy, int rx, int ry, int rop2, const PreviewPen* pen) override;
  void ClipCursorToPane(BOOL clip) override;

  CVEdit* m_pArea = nullptr;          // not owned; null: the whole image
  img::CDib* m_pAreaImage = nullptr;  // not owned: the page cut at the area's bounds
  std::unique_ptr<img::CDib> m_pOutsideFilled;
  std::unique_ptr<img::CDib> m_pWholeCopy;
  PreviewPen m_penOutline{0x0000FF, 2, PreviewPen::kDash};
  BOOL m_bCursorClipped = FALSE;

 private:
  BOOL InArea(const imgops::CColorModifyDataArray& list, int kind, COLORREF back);
  // The pane's own result (not one of the canvases).
  void DropResult();
};

}  // namespace kelda
