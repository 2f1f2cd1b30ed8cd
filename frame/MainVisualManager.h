#pragma once
// The look the main frames of both programs install: the bar background gradient and the pane
// colours the dialog bars take from it.

#include "platform/core/Types.h"

namespace kelda {

class CMainVisualManager {
 public:
  // The manager the frame installed (null before).
  static CMainVisualManager* GetInstance();
  static void SetInstance(CMainVisualManager* manager);

  // The base look's bar background gradient (its dark and its light end); the desktop's colours
  // unless set.
  void SetBarGradient(COLORREF dark, COLORREF light);
  void GetBarGradient(COLORREF* dark, COLORREF* light) const;
  // Pane text black, pane face the channel-wise mean of the gradient, each channel halved first.
  void UpdatePaneColors();
  // What a frame does at its creation: the gradient from the desktop's palette (button face to
  // light), this manager the default one, its pane colours.
  void InstallDesktopLook();
  // A frame going takes its manager out again (when it is still the default one).
  void Uninstall();

  COLORREF m_clrPaneText = 0;
  COLORREF m_clrPaneFace = 0xFFFFFF;

 private:
  COLORREF gradientDark_ = 0xD6DBE9;
  COLORREF gradientLight_ = 0xF5F6F7;
};

}  // namespace kelda
