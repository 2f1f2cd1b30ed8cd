#pragma once
// What the two palette tool windows share: the link to the view they follow, the blocked state of
// their transparency controls, their key handling (Alt for the window's mnemonics, keys with Alt,
// Shift or Control posted to the view) and the reading of their number edits.

#include <cstdint>
#include <functional>
#include <string>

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
