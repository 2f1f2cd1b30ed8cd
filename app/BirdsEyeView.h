#pragma once
// The bird's-eye overview: the whole current page fitted into a small captioned frame that floats
// inside the main view, with the main view's visible area marked by a green rectangle crossed by
// its diagonals. Dragging the marker moves the main view; a right-button band zooms it; input
// meant for an interaction of the main view goes on to the main view.

#include "app/ZoomView.h"
#include "platform/ui/CaptionFrame.h"

namespace kelda {

class CBirdsEyeFrame;
class CQUILLARNView;

class CBirdsEyeView : public CZoomView {
 public:
  CBirdsEyeView(CQUILLARNView& mainView, CBirdsEyeFrame& frame);
  ~CBirdsEyeView() override;

  // The window inside the frame; fails without a main view window to serve.
  bool Create(ui::Window& parent, const RECT& rect);

  bool PreTranslateMessage(ui::Message& msg) override;
  void OnInitialUpdate() override;
  void OnActivateView(bool activate, ui::View* activated, ui::View* deactivated) override;
  void OnUpdate(ui::View* sender, intptr_t hint, void* object) override;
  void OnDraw(plat::HDC dc) override;
  bool OnEraseBkgnd(plat::HDC dc) override;

  void OnKeyDown(uint32_t key, uint32_t repeat, uint32_t flags) override;
  void OnMouseMove(uint32_t flags, POINT pt) override;
  void OnLButtonDown(uint32_t flags, POINT pt) override;
  void OnLButtonUp(uint32_t flags, POINT pt) override;
  void OnLButtonDblClk(uint32_t flags, POINT pt) override;
  void OnRButtonDown(uint32_t flags, POINT pt) override;
  void OnRButtonUp(uint32_t flags, POINT pt) override;
  // The window goes: the main view hears of it (its flag turns off).
  void OnDestroy();

  void RefreshVisibleRect();
  void DrawVisibleRect(plat::HDC dc);
  void DrawDragRect();

  CQUILLARNView* GetMainView() const { return mainView_; }
  CBirdsEyeFrame& GetFrame() const { return frame_; }
  BOOL IsMarkerDragging() const { return dragging_; }
  RECT GetDragRect() const { return dragRect_; }
  RECT GetSavedRect() const { return savedRect_; }

 private:
  // The message again for the main view, at the point in its client coordinates.
  void PostToMainView(uint32_t message, uint32_t flags, POINT pt);
  void CentreDragRect(POINT pt);
  // The capture, the cursor clip and the drag cursor let go.
  void ReleaseDrag();
  void ClipToClient();
  void PutSavedBack(plat::HDC dc);

  CQUILLARNView* mainView_;
  CBirdsEyeFrame& frame_;
  RECT savedRect_{0, 0, 0, 0};
  plat::UniqueBitmap savedBitmap_;
  BOOL dragging_ = FALSE;
  SIZE mainImageSize_{0, 0};
  RECT dragRect_{0, 0, 0, 0};
};

class CBirdsEyeFrame : public ui::CaptionFrame {
 public:
  static constexpr int kSize = 140;

  CBirdsEyeFrame();
  ~CBirdsEyeFrame() override;

  // The frame at the main view's top-left corner with its view on the main view's document, its
  // initial update run.
  BOOL Create(CQUILLARNView& mainView);
  CBirdsEyeView* GetView() const { return closed_ ? nullptr : view_.get(); }
  // Closed by its close box: the window is gone for the main view, which deletes it later.
  BOOL IsClosed() const { return closed_; }
  // The frame's rectangle in its parent's client coordinates.
  RECT GetPlacement() const;

  void OnWindowPosChanging(ui::WindowPos& pos) override;
  void OnNcMouse(uint32_t message, POINT screen) override;
  void OnCloseBox() override;

 private:
  CQUILLARNView* mainView_ = nullptr;
  std::unique_ptr<CBirdsEyeView> view_;
  BOOL closed_ = FALSE;
};

}  // namespace kelda
