#pragma once
// The calibration program's main frame: menu 128, the zoom tool bar, the coordinate and zoom
// panes and the accelerators, over the one document and its view.

#include <memory>

#include "platform/ui/Document.h"
#include "platform/ui/Frame.h"

namespace adjust {

class CAdjustDoc;
class CAdjustView;

ui::MenuTable MainMenu();
ui::AcceleratorTable MainAccelerators();

class CMainFrame : public ui::Frame {
 public:
  CMainFrame();
  ~CMainFrame() override;

  // The frame with its bars, the document and the view; false when a part cannot be made.
  bool Create(CAdjustDoc& doc);
  const ui::CommandMap& Commands() const override;
  void OnAppExit();
  CAdjustView* View() const { return view_; }
  // The caption follows the document title.
  void OnUpdateFrameTitle(const std::string& title);

 private:
  ui::Document windowDoc_;
  CAdjustView* view_ = nullptr;
};

}  // namespace adjust
