#pragma once
// The calibration program's main frame: menu 128, the zoom tool bar, the coordinate and zoom
// panes and the accelerators, over the one document and its view.

#include <memory>
#include <vector>

#include "frame/MainVisualManager.h"
#include "platform/raster/Gdi.h"
#include "platform/ui/Bars.h"
#include "platform/ui/Document.h"
#include "platform/ui/Frame.h"

namespace adjust {

class CAdjustDoc;
class CAdjustView;

ui::MenuTable MainMenu();
ui::AcceleratorTable MainAccelerators();
// The tool bar: fit, 1:1, reduce, enlarge, each with its picture at its index of the strip.
std::vector<ui::ToolButton> MainToolButtons();
// The strip of the tool bar's pictures, 16 x 15 each: the main program's faces of the same views.
plat::UniqueBitmap MainToolBarPictures();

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
  kelda::CMainVisualManager visualManager_;
  ui::Document windowDoc_;
  CAdjustView* view_ = nullptr;
};

}  // namespace adjust
