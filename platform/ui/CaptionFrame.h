#pragma once
// A small captioned frame that floats inside another window (an overview over a view): a caption
// strip with the title and a close box on top of the client area, where the frame's child windows
// live. Mouse messages over the caption reach the frame as non-client messages (screen points);
// their default processing moves the frame by its caption and closes it by the close box. Its
// position changes go through OnWindowPosChanging like any window's, so a frame can keep itself
// inside its parent.

#include <cstdint>
#include <string_view>

#include "platform/ui/Window.h"

namespace ui {

// The client message of a non-client button message (WM_NCLBUTTONDOWN -> WM_LBUTTONDOWN ...);
// the non-client messages themselves are the window's (Window.h).
constexpr uint32_t ClientMouseMessage(uint32_t nc) { return nc == WM_NCMOUSEMOVE ? WM_MOUSEMOVE : nc - 0x00A1 + 0x0201; }

class CaptionFrame : public Window {
 public:
  static constexpr int kCaptionHeight = 15;

  // rect: the whole frame in the parent's client coordinates.
  bool CreateCaptioned(Window& parent, std::string_view title, const RECT& rect, uint32_t style = WS_VISIBLE);
  // Where the frame's client windows go, in the frame's coordinates.
  RECT GetClientArea() const;

  // A non-client mouse message; the default is DefaultNcMouse.
  virtual void OnNcMouse(uint32_t message, POINT screen);
  void DefaultNcMouse(uint32_t message, POINT screen);
  // The close box was pressed and OnClose agreed: the default hides the frame.
  virtual void OnCloseBox();
  bool IsMoving() const { return moving_; }

  void WindowProc(Message& msg) override;
  bool Paint(QEvent* event) override;

 private:
  bool InCloseBox(POINT client) const;
  bool moving_ = false;
  POINT grab_{0, 0};  // the pointer's offset from the frame's top-left corner
};

}  // namespace ui
