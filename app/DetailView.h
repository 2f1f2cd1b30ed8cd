#pragma once
// The magnifier ("詳細図"): a small floating frame owned by the main frame that shows the part of
// the current page around the point the main view last marked, enlarged or reduced, with a red
// cross on that point. It reads the page, the join partner and the overlays from the main view
// it follows, and hands the mouse and key input that belongs to an operation under way in the
// main view back to it, so that a drag in the main view may cross the magnifier.
//
// There is at most one magnifier; the main views reach it through CDetailView::GetMagnifier.

#include <functional>
#include <memory>
#include <string>

#include "app/ZoomView.h"
#include "platform/ui/Frame.h"

namespace kelda {

class CQUILLARNView;
class CDetailFrame;

// Caption of the magnifier at a zoom: text 280 at 1, 281 with 1 / zoom below, 282 above.
std::string DetailCaption(double zoom);

class CDetailView : public CZoomView {
 public:
  static constexpr double kDetailMaxZoom = 8.0;

  CDetailView();
  ~CDetailView() override;

  // The magnifier in existence (null when none), and whether its window shows.
  static CDetailView* GetMagnifier();
  static bool IsMagnifierShown();

  const ui::CommandMap& Commands() const override;

  // The window inside its frame; it attaches to the active frame's main view.
  bool Create(CDetailFrame& frame);

  // The main view's side.
  void SetMagnifyPoint(int x, int y);
  void DetachView(CQUILLARNView* view);
  // Follows the main view that becomes active: bound to it, no point yet.
  void AttachView(CQUILLARNView* view);
  CQUILLARNView* GetMagnifiedView() const { return view_; }
  BOOL HasMagnifyPoint() const { return pointValid_; }
  POINT GetMagnifyPoint() const { return point_; }

  void OnDraw(plat::HDC dc) override;
  void OnUpdate(ui::View* sender, intptr_t hint, void* object) override;
  void OnInitialUpdate() override;
  void OnActivateView(bool activate, ui::View* activated, ui::View* deactivated) override;
  bool OnEraseBkgnd(plat::HDC dc) override;

  void OnZoomIn();
  void OnZoomOut();
  void OnUpdateZoomIn(ui::CommandState& state);
  void OnUpdateZoomOut(ui::CommandState& state);
  // The saved zoom of the magnifier (a power of two from 1/16 to 8).
  void SetDetailZoom(double zoom);

  void OnKeyDown(uint32_t key, uint32_t repeat, uint32_t flags) override;
  // Mouse input over the magnifier's client and caption: passed to the main view or handled here.
  // `screen` is the point on the screen; true when nothing more is to be done with it.
  bool PassMouse(uint32_t message, POINT screen, bool caption);

 protected:
  void WindowProc(ui::Message& msg) override;

 private:
  // The main view of the main window's active frame, when it is one.
  static CQUILLARNView* ActiveMainView();
  void DrawOrdinary(plat::HDC dc, const RECT& client);
  void DrawJoined(plat::HDC dc, const RECT& client);
  void DrawCross(plat::HDC dc, const RECT& client, int offset);
  void ZoomChanged();

  CDetailFrame* frame_ = nullptr;
  CQUILLARNView* view_ = nullptr;
  BOOL pointValid_ = FALSE;
  POINT point_{0, 0};
  BOOL active_ = TRUE;
  RECT lastClient_{0, 0, 0, 0};
};

class CDetailFrame : public ui::Frame {
 public:
  CDetailFrame();
  ~CDetailFrame() override;

  // A popup with caption, system menu and sizing border beside `owner`, at `rect` (screen), with
  // the magnifier view as its client.
  bool Create(const std::string& title, ui::Window& owner, const RECT& rect);
  CDetailView* GetDetailView() const { return view_; }

  // Told when the user closes the window: its rectangle (left, top, width, height).
  void SetClosedHook(std::function<void(const RECT&)> hook) { closed_ = std::move(hook); }

  bool OnClose() override;

 protected:
  void WindowProc(ui::Message& msg) override;

 private:
  CDetailView* view_ = nullptr;
  std::function<void(const RECT&)> closed_;
};

}  // namespace kelda
