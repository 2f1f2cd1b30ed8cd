#pragma once
// Dialogs from templates in code: controls by id, placed in dialog units (x * baseX / 4,
// y * baseY / 8 of the dialog font; no Qt layouts), reached by id, exchanging their values with
// members through DataExchange. A modal dialog runs its own loop with its owner disabled. Panes
// are dialogs docked in the main frame; sheets are dialogs of pages.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Types.h"
#include "platform/raster/Gdi.h"
#include "platform/ui/Command.h"
#include "platform/ui/Prompter.h"
#include "platform/ui/Window.h"

class QEventLoop;
class QDockWidget;

namespace ui {

class FrameWindow;
class DataExchange;

enum class ControlKind {
  Static,
  Group,
  Push,
  DefPush,
  Check,
  Radio,
  Edit,
  Combo,
  ListBox,
  Slider,
  Spin,
  Progress,
  Tab,
  ReportList,
  Frame,  // a placeholder: a rectangle the dialog puts something into, with a backing store
  DateTime,  // a date picker: year, month and day, with a calendar that drops down
};

// Control styles the framework reads (with WS_GROUP, WS_DISABLED, WS_VISIBLE of Window.h).
enum : uint32_t {
  ES_MULTILINE = 0x0004,
  ES_READONLY = 0x0800,
  ES_PASSWORD = 0x0020,
  ES_NUMBER = 0x2000,
  CBS_SIMPLE = 0x0001,
  CBS_DROPDOWNLIST = 0x0003,
  LBS_OWNERDRAWFIXED = 0x0010,
  LBS_EXTENDEDSEL = 0x0800,  // several rows selected at once
  CBS_OWNERDRAWFIXED = 0x0010,
  TBS_VERT = 0x0002,
  BS_AUTO3STATE = 0x0006,
  UDS_SETBUDDYINT = 0x0002,
  UDS_AUTOBUDDY = 0x0010,
  SS_HIDDEN = 0x40000000,  // ours: made hidden
};

struct ControlTemplate {
  uint32_t id;
  ControlKind kind;
  std::string text;
  RECT rect;  // x, y, cx, cy in dialog units (left, top, width, height)
  uint32_t style = 0;
};

struct DialogTemplate {
  uint32_t id;
  std::string caption;
  int cx;  // dialog units
  int cy;
  std::vector<ControlTemplate> controls;
  std::string font = {};
  int fontSize = 9;
  uint32_t style = 0;
};

// Base units of the dialog font (pixels per 4 horizontal and 8 vertical units); tests fix them.
struct BaseUnits {
  int x = 0;
  int y = 0;
};
BaseUnits DialogBaseUnits();
void SetDialogBaseUnits(std::optional<BaseUnits> units);
RECT DialogUnitsToPixels(const RECT& units);

// A control of a template or one a Part's control class adopts by id (Bind).
class Control : public Window {
 public:
  // Called when the dialog binds it to its template control.
  virtual void OnBind() {}
};

class Dialog : public Window, public CommandTarget {
 public:
  Dialog(const DialogTemplate& tpl, Window* owner = nullptr);
  ~Dialog() override;

  const DialogTemplate& Template() const { return tpl_; }
  uint32_t TemplateId() const { return tpl_.id; }
  Window* Owner() const { return owner_; }

  // Modal: our loop, the owner disabled; -> the EndDialog value (-1 when it cannot be made).
  virtual int DoModal();
  // Modeless (a pane, a tool window): the dialog stays until DestroyWindow.
  bool Create(Window* parent = nullptr);
  // As a child widget of another window (sheet pages, panes, file-dialog panels).
  bool CreateChild(QWidget* parent);
  void EndDialog(int result);
  bool IsModal() const { return loop_ != nullptr; }
  std::optional<int> Result() const { return result_; }

  virtual bool OnInitDialog();
  virtual void OnOK();
  virtual void OnCancel();
  virtual void DoDataExchange(DataExchange& dx);
  bool UpdateData(bool save = true);

  // Controls by id.
  virtual QWidget* Item(uint32_t id) const;
  template <class T>
  T* ItemAs(uint32_t id) const {
    return dynamic_cast<T*>(Item(id));
  }
  bool HasItem(uint32_t id) const { return Item(id) != nullptr; }
  std::vector<uint32_t> ItemIds() const;
  void SetItemText(uint32_t id, std::string_view text);
  std::string GetItemText(uint32_t id) const;
  void SetItemInt(uint32_t id, int value);
  // nullopt when the text is no integer.
  std::optional<int> GetItemInt(uint32_t id) const;
  void CheckItem(uint32_t id, int state);
  int IsItemChecked(uint32_t id) const;
  void CheckRadio(uint32_t first, uint32_t last, uint32_t checked);
  uint32_t GetCheckedRadio(uint32_t first, uint32_t last) const;
  void EnableItem(uint32_t id, bool enable);
  bool IsItemEnabled(uint32_t id) const;
  void ShowItem(uint32_t id, bool show);
  bool IsItemVisible(uint32_t id) const;
  void FocusItem(uint32_t id);
  // The control with the focus (0: none).
  virtual uint32_t FocusedItem() const;
  // The whole text of an edit (or a combo's edit) selected.
  void SelectItemText(uint32_t id);
  // The most characters an edit takes from typing (EM_LIMITTEXT; a text the program sets is not
  // cut); 0 lifts the limit.
  void LimitItemText(uint32_t id, int maxChars);
  // An edit's caret to the end of its text, scrolled into view (EM_SETSEL, EM_SCROLLCARET).
  void MoveItemCaretToEnd(uint32_t id);
  // Dialog units in the template's rectangle form, or pixels.
  void MoveItem(uint32_t id, const RECT& pixels);
  RECT ItemRect(uint32_t id) const;
  // The backing store of a placeholder frame (ControlKind::Frame), a bitmap of the control's size
  // in its own coordinates: drawn into at any moment, shown by the control (its border on top).
  // Null for other controls.
  plat::HDC ItemDC(uint32_t id);
  // Lists and combos.
  void AddItemString(uint32_t id, std::string_view text);
  void ResetItemContent(uint32_t id);
  int GetItemSel(uint32_t id) const;
  void SetItemSel(uint32_t id, int index);
  int GetItemCount(uint32_t id) const;
  // Lists of several selected rows (LBS_EXTENDEDSEL): the selected rows in order, and one row
  // selected or not (the current row stays).
  std::vector<int> GetItemSelection(uint32_t id) const;
  void SetItemSelected(uint32_t id, int index, bool selected);
  // The value kept with a row of a list or combo (0 for none).
  void SetItemData(uint32_t id, int index, intptr_t data);
  intptr_t GetItemData(uint32_t id, int index) const;
  // Sliders, spins and progress controls.
  void SetItemRange(uint32_t id, int lower, int upper);
  void SetItemPos(uint32_t id, int pos);
  int GetItemPos(uint32_t id) const;
  // Date pickers (ControlKind::DateTime): the date shown, as year, month (1-12) and day. A date
  // the calendar cannot show is refused (false); reading fails for other controls.
  bool SetItemDate(uint32_t id, int year, int month, int day);
  bool GetItemDate(uint32_t id, int& year, int& month, int& day) const;
  // A tool tip of a control.
  void SetItemToolTip(uint32_t id, std::string_view text);
  // A tool of the dialog's tool tips: besides the text, its showing (TTN_SHOW) and going
  // (TTN_POP) reach OnCommand with the control's id.
  void AddTool(uint32_t id, std::string_view text);

  // Owner-drawn lists and combos (LBS_OWNERDRAWFIXED, CBS_OWNERDRAWFIXED): each row is painted
  // into an item bitmap of the row's size, then shown.
  virtual void OnDrawItem(uint32_t id, int index, plat::HDC dc, const RECT& rect, bool selected);
  // The rows' height in pixels.
  virtual int OnMeasureItem(uint32_t id);

  // A Part's control class adopts the template's control with that id.
  void Bind(uint32_t id, Control& object);

  // Notifications of the controls: the dialog's map (OnNotify entries; BN_CLICKED of IDOK and
  // IDCANCEL reach OnOK and OnCancel), then, for a pane, the frame's route.
  virtual bool OnCommand(uint32_t id, uint32_t code);
  // Sliders report here (with their id).
  virtual void OnHScrollItem(uint32_t id, uint32_t code, int pos);
  virtual void OnVScrollItem(uint32_t id, uint32_t code, int pos);
  // F1: the focused control's id (the programs map it to their help contexts).
  bool OnHelpInfo(uint32_t controlId) override;
  // The colour of a control's text and background (COLORREF); nullopt keeps the default.
  virtual std::optional<std::pair<COLORREF, COLORREF>> OnCtlColor(uint32_t id);
  // OnCtlColor's colours put on the controls again, after the colours it answers have changed
  // (creation applies them once).
  void ReapplyControlColors() { ApplyColors(); }

  // Enter: OnOK (or the default button's command); Escape: OnCancel.
  bool PreTranslateMessage(Message& msg) override;
  bool OnClose() override;
  void ForgetWidget() override;

  const CommandMap& Commands() const override;

 protected:
  void OnOKCommand() { OnOK(); }
  void OnCancelCommand() { OnCancel(); }
  DialogTemplate& MutableTemplate() { return tpl_; }
  // Made as a child widget (a page or a pane): Enter and Escape are left to the parents.
  bool IsChildDialog() const { return child_; }

 private:
  bool Build(QWidget* widget);
  void SetLabelBuddies();
  void Connect(const ControlTemplate& c, QWidget* w);
  void ApplyColors();

  DialogTemplate tpl_;
  Window* owner_;
  std::vector<std::pair<uint32_t, QWidget*>> items_;
  QEventLoop* loop_ = nullptr;
  std::optional<int> result_;
  uint32_t focus_ = 0;
  bool child_ = false;
  bool quiet_ = false;  // programmatic changes that the controls must not report
  friend class DataExchange;
  friend class Sheet;
};

// Runs inside each modal loop right after OnInitDialog (the harness's scripts); returns whether a
// hook took the dialog.
using ModalHook = std::function<void(Dialog&)>;
void SetModalHook(ModalHook hook);

// A dialog docked in the main frame. Its buttons take their states from the frame's route on idle
// and their commands go through the route after its own map.
class Pane : public Dialog {
 public:
  enum class Dock { Left, Top, Right, Bottom, Float };
  Pane(const DialogTemplate& tpl, uint32_t paneId, Dock dock = Dock::Top);
  bool CreatePane(FrameWindow& frame);
  uint32_t PaneId() const { return paneId_; }
  QDockWidget* DockWidget() const { return dock_; }
  void ShowPane(bool show);
  bool IsPaneVisible() const;

  bool OnCommand(uint32_t id, uint32_t code) override;
  void UpdateControls(const Route& route);

 private:
  uint32_t paneId_;
  Dock where_;
  FrameWindow* frame_ = nullptr;
  QDockWidget* dock_ = nullptr;
};

// Data exchange between members and the controls of a dialog. Saving, a refusal shows its
// message (61712 not an integer, 61714 outside a range, 61716 too long), focuses the control
// and selects its text; the rest of the exchange is skipped and UpdateData returns false.
class DataExchange {
 public:
  DataExchange(Dialog& dlg, bool save) : dlg_(dlg), save_(save) {}
  bool Saving() const { return save_; }
  bool Failed() const { return failed_; }
  Dialog& Dlg() const { return dlg_; }

  void Text(uint32_t id, int& value);
  void Text(uint32_t id, unsigned& value);
  void Text(uint32_t id, double& value);
  void Text(uint32_t id, std::string& value);
  // Limits the text to maxChars (1 for an ASCII character, 2 for any other) and checks it saving.
  void MaxChars(uint32_t id, const std::string& value, int maxChars);
  void Check(uint32_t id, int& value);
  // The first radio button of a group (WS_GROUP): the index of the checked one, -1 for none.
  void Radio(uint32_t firstId, int& value);
  void Slider(uint32_t id, int& value);
  void ComboIndex(uint32_t id, int& value);
  void Range(uint32_t id, int value, int lo, int hi);
  void Range(uint32_t id, unsigned value, unsigned lo, unsigned hi);
  void Range(uint32_t id, double value, double lo, double hi);

  // The refusal: the message, then focus and selection on the control; later calls do nothing.
  void Fail(uint32_t id, uint32_t messageId, const std::vector<std::string>& args = {});

 private:
  bool Skip() const { return failed_; }
  Dialog& dlg_;
  bool save_;
  bool failed_ = false;
  uint32_t lastId_ = 0;
};

// The framework's own texts (string ids 61440 and up) unless the program's table has them.
std::string FrameworkText(uint32_t id);
// "%1", "%2" ... replaced by the arguments.
std::string FormatPositional(std::string_view text, const std::vector<std::string>& args);
// Characters counted as the double-byte code page does: 1 for ASCII, 2 for any other.
int MbcsLength(std::string_view utf8);

}  // namespace ui
