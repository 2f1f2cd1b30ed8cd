#pragma once
// What the two palette tool windows share: the link to the view they follow, the blocked state of
// their transparency controls, their key handling (Alt for the window's mnemonics, keys with Alt,
// Shift or Control posted to the view) and the reading of their number edits.

#include <cstdint>
#include <functional>
#include <string>

#include "frame/MainFrame.h"
#include "imagecmd/PaletteToolView.h"
#include "platform/ui/Dialog.h"

namespace kelda {
namespace toolwindow {

// The text's leading digits (after blanks) as a number within 0 to `largest`; none gives 0.
int ParseLeadingValue(const std::string& text, int largest);
// The mnemonic letter of a control text ("透過(&T)" -> 'T'), 0 for none.
char MnemonicOf(const std::string& text);
// Alt with a letter: the control of that mnemonic takes it (a check box toggles, a button is
// pressed, a label focuses the control after it). True when one did.
bool TakeMnemonic(ui::Dialog& dlg, uint32_t key);
// Shape being drawn, Tool-menu step, zoom drag, or the frame minimised.
bool IsBlocked(const IPaletteToolView& view, const std::function<bool()>& frameMinimised);
// A key-down with Alt (after the window's mnemonics), Shift or Control held is posted to the
// view's key window; true when it was taken so.
bool ForwardKey(ui::Dialog& dlg, const ui::Message& msg, IPaletteToolView* view);
void SetTextIfDiffers(ui::Dialog& dlg, uint32_t id, const std::string& text);

// The frame's side of a tool window: its close hides the palette tool, and whether the frame is
// minimised.
struct FrameHooks {
  std::function<void()> hide;
  std::function<bool()> minimised;
};
FrameHooks HooksOf(CMainFrame* frame);
// Makes the modeless window with the frame as its parent, hidden; false when it cannot be made.
bool CreateHidden(ui::Dialog& dlg, CMainFrame& frame);
// Moves a top-level window keeping its size.
void MoveKeepingSize(ui::Window& window, POINT topLeft);

// The view a tool follows; it forgets a view that goes.
class ViewLink : private IPaletteToolView::Watcher {
 public:
  ViewLink() = default;
  ViewLink(const ViewLink&) = delete;
  ViewLink& operator=(const ViewLink&) = delete;
  ~ViewLink() { Set(nullptr); }
  void Set(IPaletteToolView* view);
  IPaletteToolView* Get() const { return view_; }

 private:
  void ViewGone(IPaletteToolView* view) override;
  IPaletteToolView* view_ = nullptr;
};

}  // namespace toolwindow
}  // namespace kelda
