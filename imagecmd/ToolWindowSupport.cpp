/*
 * Gives the tool windows their shared link to a view and to the frame. A key message goes through
 * ForwardKey, first to the window's own mnemonics and then to the view's key window. ViewLink
 * registers itself as the view's watcher, so its pointer is cleared when the view goes.
 */
#include "imagecmd/ToolWindowSupport.h"

#include <cctype>

#include "platform/ui/Placement.h"
#include "platform/ui/Window.h"

namespace kelda {
namespace toolwindow {

namespace {

// The high bit of the key state means the key is down.
bool Held(uint32_t key) { return (ui::KeyState(key) & 0x8000) != 0; }

}  // namespace

// The limit is tested after each digit, so a long number cannot overflow: with a limit of 255,
// "300" goes 3, 30, 300 and returns 255. A minus sign is no digit, so "-5" gives 0.
int ParseLeadingValue(const std::string& text, int largest) {
  size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
  long value = 0;
  for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i) {
    value = value * 10 + (text[i] - '0');
    if (value > largest) return largest;
  }
  return static_cast<int>(value);
}

char MnemonicOf(const std::string& text) {
  for (size_t i = 0; i + 1 < text.size(); ++i) {
    if (text[i] != '&') continue;
    // A doubled ampersand is a literal one, so both are skipped: "A&&B(&v)" gives 'V'.
    if (text[i + 1] == '&') {
      ++i;
      continue;
    }
    return static_cast<char>(std::toupper(static_cast<unsigned char>(text[i + 1])));
  }
  return 0;
}

bool TakeMnemonic(ui::Dialog& dlg, uint32_t key) {
  const auto& controls = dlg.Template().controls;
  for (size_t i = 0; i < controls.size(); ++i) {
    const ui::ControlTemplate& c = controls[i];
    const char letter = MnemonicOf(c.text);
    // The first control with the letter decides; if it cannot take the key, later ones are not
    // tried.
    if (!letter || static_cast<uint32_t>(letter) != key) continue;
    if (c.kind == ui::ControlKind::Static) {
      // A label hands the focus to the control after it.
      if (i + 1 < controls.size() && dlg.IsItemEnabled(controls[i + 1].id) && dlg.IsItemVisible(controls[i + 1].id)) {
        dlg.FocusItem(controls[i + 1].id);
        return true;
      }
      return false;
    }
    if (!dlg.IsItemEnabled(c.id) || !dlg.IsItemVisible(c.id)) return false;
    dlg.FocusItem(c.id);
    // The state changes before OnCommand runs, because the click handlers read it with
    // IsItemChecked.
    if (c.kind == ui::ControlKind::Check) dlg.CheckItem(c.id, dlg.IsItemChecked(c.id) ? 0 : 1);
    if (c.kind == ui::ControlKind::Radio) dlg.CheckItem(c.id, 1);
    if (c.kind != ui::ControlKind::Edit && c.kind != ui::ControlKind::Combo) dlg.OnCommand(c.id, ui::BN_CLICKED);
    return true;
  }
  return false;
}

bool IsBlocked(const IPaletteToolView& v, const std::function<bool()>& frameMinimised) {
  // An empty frameMinimised counts as not minimised.
  return (frameMinimised && frameMinimised()) || (v.IsEditInProgress() && !v.IsEditShapeComplete()) ||
         v.IsToolBusy() || v.IsZoomDragging();
}

bool ForwardKey(ui::Dialog& dlg, const ui::Message& msg, IPaletteToolView* view) {
  if (msg.message != ui::WM_KEYDOWN) return false;
  const bool alt = Held(ui::VK_MENU);
  if (alt && TakeMnemonic(dlg, msg.key)) return true;
  if (!(alt || Held(ui::VK_SHIFT) || Held(ui::VK_CONTROL)) || !view) return false;
  if (ui::Window* target = view->KeyWindow()) {
    ui::Message posted;
    posted.message = ui::WM_KEYDOWN;
    posted.key = msg.key;
    posted.repeat = msg.repeat;
    ui::PostInput(*target, posted);
  }
  // The key counts as taken even when the view has no key window, so the dialog does not handle
  // it.
  return true;
}

void SetTextIfDiffers(ui::Dialog& dlg, uint32_t id, const std::string& text) {
  // Leaving equal text alone keeps a refresh from rewriting an edit the user is typing in.
  if (dlg.GetItemText(id) != text) dlg.SetItemText(id, text);
}

FrameHooks HooksOf(CMainFrame* frame) {
  FrameHooks hooks;
  hooks.hide = [frame] {
    if (frame) frame->HidePaletteTool();
  };
  hooks.minimised = [frame] { return frame && ui::GetWindowPlacement(*frame).showCmd == ui::SW_SHOWMINIMIZED; };
  return hooks;
}

bool CreateHidden(ui::Dialog& dlg, CMainFrame& frame) {
  if (!dlg.Create(&frame)) return false;
  dlg.ShowWindow(ui::SW_HIDE);
  return true;
}

void MoveKeepingSize(ui::Window& window, POINT topLeft) {
  const RECT r = window.GetWindowRect();
  window.MoveWindow(RECT{topLeft.x, topLeft.y, topLeft.x + (r.right - r.left), topLeft.y + (r.bottom - r.top)});
}

void ViewLink::Set(IPaletteToolView* view) {
  // The old view is released only if this link is still its watcher, so another link's
  // registration stays.
  if (view_ && view_->GetWatcher() == this) view_->SetWatcher(nullptr);
  view_ = view;
  if (view_) view_->SetWatcher(this);
}

void ViewLink::ViewGone(IPaletteToolView* view) {
  // The view is being destroyed: forget it, ask it nothing.
  if (view == view_) view_ = nullptr;
}

}  // namespace toolwindow
}  // namespace kelda
