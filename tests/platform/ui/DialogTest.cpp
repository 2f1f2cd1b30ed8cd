// Template dialogs driven by control id: dialog-unit geometry, data exchange and its refusals,
// dialog keys, sheets whose page refuses to be left, and the harness's own failures.

#include <gtest/gtest.h>
#include <gtest/gtest-spi.h>

#include <filesystem>
#include <fstream>

#include <QApplication>
#include <QComboBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QListWidget>
#include <QMouseEvent>
#include <QTabBar>
#include <QWidget>

#include "platform/ui/ControlItems.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/ReportList.h"
#include "platform/ui/Sheet.h"
#include "platform/ui/StandardDialogs.h"
#include "platform/ui/test/Harness.h"

namespace fs = std::filesystem;

namespace {

using ui::ControlKind;

// The last two numbers of each RECT are width and height, not right and bottom. WS_GROUP on 104
// starts the radio group and WS_GROUP on 106 ends it, so 104 and 105 exclude each other and the
// exchange stores their index, 0 or 1.
const ui::DialogTemplate kSample{
    100,
    "Sample",
    200,
    100,
    {
        {101, ControlKind::Edit, "", RECT{7, 7, 50, 14}},
        {102, ControlKind::Edit, "", RECT{7, 25, 50, 14}},
        {103, ControlKind::Check, "Check", RECT{7, 43, 50, 10}},
        {104, ControlKind::Radio, "One", RECT{7, 55, 50, 10}, ui::WS_GROUP},
        {105, ControlKind::Radio, "Two", RECT{7, 67, 50, 10}},
        {106, ControlKind::Push, "Ask", RECT{70, 7, 50, 14}, ui::WS_GROUP},
        {ui::IDOK, ControlKind::DefPush, "OK", RECT{140, 7, 50, 14}},
        {ui::IDCANCEL, ControlKind::Push, "Cancel", RECT{140, 25, 50, 14}},
    }};

// The members outlive the window: they are loaded into the controls when the dialog opens and
// written back on OK, so the tests read them after DoModal has returned.
class SampleDialog : public ui::Dialog {
 public:
  explicit SampleDialog(ui::Window* owner = nullptr) : Dialog(kSample, owner) {}
  // The map is built on the first call and shared by all instances, which works because it holds
  // member function pointers and no object. Dialog's own map is passed in as its base.
  const ui::CommandMap& Commands() const override {
    static const ui::CommandMap map(Dialog::Commands(), {
        ui::OnNotify(101, ui::EN_CHANGE, &SampleDialog::OnChangeValue),
        ui::On(106, &SampleDialog::OnAsk),
    });
    return map;
  }
  // One function serves both directions, loading on opening and storing on OK. Each check follows
  // the transfer of the same control because it tests the value just read.
  void DoDataExchange(ui::DataExchange& dx) override {
    dx.Text(101, value);
    dx.Range(101, value, 1, 10);
    dx.Text(102, name);
    dx.MaxChars(102, name, 10);
    dx.Check(103, check);
    dx.Radio(104, radio);
  }
  void OnChangeValue() { ++changes; }
  void OnAsk() { answer = ui::MessageBox("Continue?", ui::MB_YESNO | ui::MB_ICONQUESTION); }

  int value = 3;
  std::string name = "abc";
  int check = 0;
  int radio = 0;
  int changes = 0;
  int answer = 0;
};

TEST(DialogTest, ControlsArePlacedInDialogUnitsOfTheFixedBaseUnits) {
  ui::test::Harness h;
  SampleDialog dlg;
  h.OnModal(100, [&](ui::test::DialogDriver& d) {
    // 8 x 16 base units: x * 8 / 4, y * 16 / 8.
    const RECT r = d.Dlg().ItemRect(101);
    // The edit is at 7, 7 with size 50 by 14 units, so it starts at 7 * 8 / 4 = 14 and 7 * 16 / 8
    // = 14 and measures 100 by 28 pixels. The dialog's 200 by 100 units become 400 by 200.
    EXPECT_EQ(r.left, 14);
    EXPECT_EQ(r.top, 14);
    EXPECT_EQ(r.right - r.left, 100);
    EXPECT_EQ(r.bottom - r.top, 28);
    EXPECT_EQ(d.Dlg().Widget()->width(), 400);
    EXPECT_EQ(d.Dlg().Widget()->height(), 200);
    EXPECT_EQ(d.Text(101), "3") << "OnInitDialog loaded the members";
    // A script has to close its dialog; the harness reports a failure when it returns with the
    // dialog still open.
    d.Click(ui::IDCANCEL);
  });
  EXPECT_EQ(dlg.DoModal(), ui::IDCANCEL);
}

// Statics as the desktop shows them: a text given two lines' room runs on over them; a label's
// mnemonic is underlined (not shown as "&D") and takes the focus to the control after it.
TEST(DialogTest, StaticsWrapInTheirRoomAndTheirMnemonicsFocusTheNextControl) {
  ui::test::Harness h;
  const std::string long_text = "読み取り前後の距離を入力してください。±1%以内の値が有効です。";
  // The first static is 16 units high, room for two rows of 8, so it may wrap. The second is 8
  // units high, a single row, and must not.
  ui::Dialog dlg(ui::DialogTemplate{300, "statics", 120, 60,
                                    {{0, ui::ControlKind::Static, long_text, RECT{4, 4, 60, 16}},
                                     {0, ui::ControlKind::Static, "原稿上の距離(&D):", RECT{4, 24, 50, 8}},
                                     {0, ui::ControlKind::Group, "", RECT{0, 20, 120, 20}},
                                     {302, ui::ControlKind::Edit, "", RECT{56, 22, 40, 12}},
                                     {303, ui::ControlKind::Static, "A && B", RECT{4, 40, 50, 8}},
                                     {ui::IDOK, ui::ControlKind::DefPush, "OK", RECT{70, 42, 40, 14}}}});
  h.OnModal(300, [&](ui::test::DialogDriver& d) {
    // Three labels, since the group box is not a QLabel. They are indexed in the order of the
    // template.
    const auto labels = d.Dlg().Widget()->findChildren<QLabel*>();
    ASSERT_EQ(labels.size(), 3);
    EXPECT_TRUE(labels[0]->wordWrap());
    EXPECT_GT(labels[0]->heightForWidth(labels[0]->width()), labels[0]->fontMetrics().height()) << "two lines";
    EXPECT_FALSE(labels[1]->wordWrap());
    EXPECT_EQ(labels[1]->buddy(), d.Dlg().Item(302)) << "the group box between is passed over";
    // "&&" stands for a plain ampersand and not a mnemonic, so this label gets no buddy although a
    // button follows it.
    EXPECT_EQ(labels[2]->buddy(), nullptr);
    d.Click(ui::IDOK);
  });
  EXPECT_EQ(dlg.DoModal(), ui::IDOK);
}

TEST(DialogTest, DataExchangeRefusesFocusesSelectsAndKeepsTheDialog) {
  ui::test::Harness h;
  SampleDialog dlg;
  h.OnModal(100, [&](ui::test::DialogDriver& d) {
    // Read after the dialog has opened, so that any change counted while the members were loaded
    // does not matter.
    const int changes = dlg.changes;
    d.SetText(101, "11");
    EXPECT_EQ(dlg.changes, changes + 1) << "typing runs the edit-change handler";
    d.Click(ui::IDOK);
    EXPECT_EQ(h.Prompts().Last().text, "1 から 10 までの整数を入力してください。");
    // The mask keeps the icon bits of the style and drops the button bits.
    EXPECT_EQ(h.Prompts().Last().style & 0xF0, ui::MB_ICONEXCLAMATION);
    EXPECT_EQ(d.Focused(), 101u);
    // The refused text is selected as a whole, so the next typing replaces it.
    EXPECT_EQ(d.Selected(101), "11");
    EXPECT_TRUE(d.IsOpen());

    // Text that is no integer fails in the transfer itself, so it gets a different message from a
    // number outside 1 to 10.
    d.SetText(101, "x1");
    d.Click(ui::IDOK);
    EXPECT_EQ(h.Prompts().Last().text, "整数を入力してください。");
    EXPECT_TRUE(d.IsOpen());

    // 5 double-byte characters and one ASCII count 11.
    d.SetText(101, "5");
    d.SetText(102, "あいうえおa");
    d.Click(ui::IDOK);
    EXPECT_EQ(h.Prompts().Last().text, "10 文字以内で入力してください。");
    EXPECT_EQ(d.Focused(), 102u);
    EXPECT_EQ(h.Prompts().size(), 3u);

    // Five double-byte characters count 10, exactly the limit, and are accepted. The clicks then
    // turn the check from 0 to 1 and choose the second radio button, index 1.
    d.SetText(102, "あいうえお");
    d.Click(103);
    d.Click(105);
    d.Click(ui::IDOK);
    EXPECT_FALSE(d.IsOpen());
  });
  EXPECT_EQ(dlg.DoModal(), ui::IDOK);
  EXPECT_EQ(dlg.value, 5);
  EXPECT_EQ(dlg.name, "あいうえお");
  EXPECT_EQ(dlg.check, 1);
  EXPECT_EQ(dlg.radio, 1);
  // Still three: the accepted OK raised no further prompt.
  EXPECT_EQ(h.Prompts().size(), 3u);
}

// The owner is disabled while the dialog runs, which took the focus from the control that
// OnInitDialog gave it: the user typed into the first control instead.
TEST(DialogTest, TheControlFocusedOnOpeningHasTheFocusWhenTheDialogShows) {
  ui::test::Harness h;
  ui::Window owner;
  ASSERT_TRUE(owner.Create(nullptr, RECT{0, 0, 300, 200}, 0, 1));
  owner.ShowWindow(ui::SW_SHOW);
  // Gives the focus to the second edit, 102. If it fell back to the first control in the dialog,
  // the test would see 101 and fail.
  struct Focusing : SampleDialog {
    explicit Focusing(ui::Window* o) : SampleDialog(o) {}
    bool OnInitDialog() override {
      SampleDialog::OnInitDialog();
      FocusItem(102);
      return true;
    }
  } dlg(&owner);
  h.OnModal(100, [&](ui::test::DialogDriver& d) {
    // focusWidget() names the widget that has the focus within its own window, so the check does
    // not need the window to be the active one.
    EXPECT_EQ(d.Dlg().Widget()->focusWidget(), d.Dlg().Item(102));
    d.Click(ui::IDCANCEL);
  });
  EXPECT_EQ(dlg.DoModal(), ui::IDCANCEL);
}

// And when it closes, the owner's control that had the focus before it opened has it again (not
// the first control that the disabling passed it on to).
TEST(DialogTest, TheOwnersFocusComesBackWhenTheDialogCloses) {
  ui::test::Harness h;
  ui::Window owner;
  ASSERT_TRUE(owner.Create(nullptr, RECT{0, 0, 300, 200}, 0, 1));
  // Both edits are owned by the owner's widget through Qt's parent relation. The first is there to
  // catch a focus that moves on when the owner is disabled.
  auto* first = new QLineEdit(owner.Widget());
  auto* second = new QLineEdit(owner.Widget());
  owner.ShowWindow(ui::SW_SHOW);
  second->setFocus();
  ASSERT_EQ(owner.Widget()->window()->focusWidget(), second);
  SampleDialog dlg(&owner);
  h.OnModal(100, [&](ui::test::DialogDriver& d) { d.Click(ui::IDCANCEL); });
  EXPECT_EQ(dlg.DoModal(), ui::IDCANCEL);
  EXPECT_EQ(owner.Widget()->window()->focusWidget(), second);
  EXPECT_NE(owner.Widget()->window()->focusWidget(), first);
}

TEST(DialogTest, EnterIsOkAndEscapeIsCancel) {
  ui::test::Harness h;
  SampleDialog dlg;
  h.OnModal(100, [&](ui::test::DialogDriver& d) {
    d.SetText(101, "7");
    d.Key(ui::VK_RETURN);
  });
  EXPECT_EQ(dlg.DoModal(), ui::IDOK);
  EXPECT_EQ(dlg.value, 7);
  // The same dialog object runs again and needs a new script, as each one serves a single run. The
  // 8 is typed but Escape skips the store, so the value stays 7.
  h.OnModal(100, [&](ui::test::DialogDriver& d) {
    d.SetText(101, "8");
    d.Key(ui::VK_ESCAPE);
  });
  EXPECT_EQ(dlg.DoModal(), ui::IDCANCEL);
  EXPECT_EQ(dlg.value, 7);
}

TEST(DialogTest, ScriptedAnswersAndOkOnlyBoxes) {
  ui::test::Harness h;
  SampleDialog dlg;
  // Has to be queued before the click, because the question is answered from inside the button's
  // handler.
  h.Answer(ui::IDYES);
  h.OnModal(100, [&](ui::test::DialogDriver& d) {
    d.Click(106);
    EXPECT_EQ(dlg.answer, ui::IDYES);
    // A box with only an OK button uses up no scripted answer: there are two prompts here and one
    // answer was queued.
    EXPECT_EQ(ui::MessageBox("Done"), ui::IDOK);
    d.Click(ui::IDCANCEL);
  });
  dlg.DoModal();
  ASSERT_EQ(h.Prompts().size(), 2u);
  EXPECT_EQ(h.Prompts().All()[0].text, "Continue?");
  EXPECT_EQ(h.Prompts().All()[1].answer, ui::IDOK);
}

TEST(DialogTest, AnUnansweredQuestionFailsTheTest) {
  ui::test::Harness h;
  SampleDialog dlg;
  h.OnModal(100, [&](ui::test::DialogDriver& d) {
    // The macro passes only if the click causes exactly one non-fatal failure containing this
    // text. The question itself falls back to No, so the dialog carries on and can be cancelled.
    EXPECT_NONFATAL_FAILURE(d.Click(106), "without a scripted answer");
    EXPECT_EQ(dlg.answer, ui::IDNO);
    d.Click(ui::IDCANCEL);
  });
  EXPECT_EQ(dlg.DoModal(), ui::IDCANCEL);
}

TEST(DialogTest, ADialogLeftOpenFailsAndEndsWithCancel) {
  ui::test::Harness h;
  SampleDialog dlg;
  int result = 0;
  // Leaves the dialog open on purpose. The harness then ends it with Cancel, so the typed 4 is not
  // stored and the value stays 3.
  h.OnModal(100, [&](ui::test::DialogDriver& d) { d.SetText(101, "4"); });
  EXPECT_NONFATAL_FAILURE(result = dlg.DoModal(), "left dialog 100 open");
  EXPECT_EQ(result, ui::IDCANCEL);
  EXPECT_EQ(dlg.value, 3);
  // The script above was used up, so this run has none, which is a different failure with the same
  // result.
  EXPECT_NONFATAL_FAILURE(result = dlg.DoModal(), "without a script");
  EXPECT_EQ(result, ui::IDCANCEL);
}

// Sheets

const ui::DialogTemplate kPage1{8300, "Page 1", 150, 60, {{8302, ControlKind::Edit, "", RECT{7, 7, 50, 14}}}};
const ui::DialogTemplate kPage2{8400, "Page 2", 150, 60, {{8402, ControlKind::Check, "Flag", RECT{7, 7, 50, 10}}}};

// Its range check decides whether the sheet may leave it. The counter shows whether the sheet told
// the page about OK.
class RangePage : public ui::SheetPage {
 public:
  RangePage() : SheetPage(kPage1) {}
  void DoDataExchange(ui::DataExchange& dx) override {
    dx.Text(8302, value);
    dx.Range(8302, value, 1, 10);
  }
  void OnOK() override { ++oks; }
  int value = 1;
  int oks = 0;
};

class FlagPage : public ui::SheetPage {
 public:
  FlagPage() : SheetPage(kPage2) {}
  // Runs when the page comes to the front, so a refused switch must leave the count at 0.
  bool OnSetActive() override {
    ++shown;
    return true;
  }
  int shown = 0;
};

TEST(DialogTest, ASheetPageThatRefusesToBeLeftKeepsTheSheet) {
  ui::test::Harness h;
  RangePage page1;
  FlagPage page2;
  ui::Sheet sheet(8000, "Options");
  sheet.AddPage(page1);
  sheet.AddPage(page2);
  // This script is registered under the first page's id, 8300, and the later one under the sheet's
  // own, 8000. Both find the same sheet.
  h.OnModal(8300, [&](ui::test::DialogDriver& d) {
    d.SetText(8302, "11");
    // Select returns true because the tab took the click, but 11 fails the range of 1 to 10 on
    // leaving the page, so the active page is still 0.
    EXPECT_TRUE(d.Select(ui::Sheet::kTabId, 1));
    EXPECT_EQ(sheet.GetActiveIndex(), 0);
    EXPECT_EQ(d.Dlg().GetItemSel(ui::Sheet::kTabId), 0) << "the tab went back";
    EXPECT_EQ(page2.shown, 0);
    EXPECT_EQ(h.Prompts().Last().text, "1 から 10 までの整数を入力してください。");

    d.Click(ui::IDOK);
    EXPECT_TRUE(d.IsOpen());
    EXPECT_EQ(d.Focused(), 8302u);
    // OK repeats the check on the page that is showing, so the same mistake prompts a second time.
    EXPECT_EQ(h.Prompts().size(), 2u);

    d.SetText(8302, "9");
    // Now the page can be left, and leaving it stores the 9. That is why the value is 9 below
    // although the sheet is cancelled.
    EXPECT_TRUE(sheet.SetActivePage(1));
    EXPECT_EQ(page2.shown, 1);
    EXPECT_EQ(d.Dlg().GetItemSel(ui::Sheet::kTabId), 1);
    d.Click(8402);
    d.Click(ui::IDCANCEL);
  });
  EXPECT_EQ(sheet.DoModal(), ui::IDCANCEL);
  EXPECT_EQ(page1.value, 9);
  // Cancel does not call the page's OnOK; the second run, which ends with OK, calls it once.
  EXPECT_EQ(page1.oks, 0);

  h.OnModal(8000, [&](ui::test::DialogDriver& d) {
    d.SetText(8302, "2");
    d.Click(ui::IDOK);
  });
  EXPECT_EQ(sheet.DoModal(), ui::IDOK);
  EXPECT_EQ(page1.value, 2);
  EXPECT_EQ(page1.oks, 1);
}

const ui::DialogTemplate kLists{
    200,
    "Lists",
    200,
    120,
    {
        {201, ControlKind::ReportList, "", RECT{7, 7, 120, 50}},
        {202, ControlKind::ListBox, "", RECT{7, 60, 80, 50}, ui::LBS_OWNERDRAWFIXED},
        {203, ControlKind::Edit, "", RECT{130, 7, 50, 14}},
        {ui::IDCANCEL, ControlKind::Push, "Cancel", RECT{130, 25, 50, 14}},
    }};

class ListDialog : public ui::Dialog {
 public:
  ListDialog() : Dialog(kLists) {}
  const ui::CommandMap& Commands() const override {
    static const ui::CommandMap map(Dialog::Commands(), {
        ui::OnNotify(201, ui::LVN_ITEMCHANGED, &ListDialog::OnItemChanged),
        ui::OnNotify(203, ui::TTN_SHOW, &ListDialog::OnTipShow),
        ui::OnNotify(203, ui::TTN_POP, &ListDialog::OnTipPop),
    });
    return map;
  }
  // Paints the first row green and the others red, so that a single pixel tells which row was
  // drawn.
  void OnDrawItem(uint32_t, int index, plat::HDC dc, const RECT& rect, bool) override {
    plat::FillRect(dc, &rect, index == 0 ? RGB(10, 200, 30) : RGB(200, 10, 30));
  }
  // A row height of 20 pixels puts y = 3 in the first row and y = 25 in the second, the two points
  // the test reads.
  int OnMeasureItem(uint32_t) override { return 20; }
  void OnItemChanged() { ++changed; }
  void OnTipShow() { ++shows; }
  void OnTipPop() { ++pops; }
  int changed = 0, shows = 0, pops = 0;
};

class KeyControl : public ui::Control {
 public:
  void OnBind() override { ++binds; }
  void OnKeyDown(uint32_t key, uint32_t, uint32_t) override { keys.push_back(key); }
  int binds = 0;
  std::vector<uint32_t> keys;
};

TEST(DialogTest, ReportListOwnerDrawnRowsToolTipsAndBoundControls) {
  ui::test::Harness h;
  ListDialog dlg;
  KeyControl control;
  h.OnModal(200, [&](ui::test::DialogDriver& d) {
    ui::ReportList list(d.Dlg(), 201);
    ASSERT_TRUE(list.IsValid());
    EXPECT_EQ(list.InsertColumn(0, "Name", 80), 0);
    EXPECT_EQ(list.InsertColumn(1, "Size", 40), 1);
    // Each row is appended at the current count and carries its number as item data. The second
    // column holds ten times that number, which ties the two together after sorting.
    for (intptr_t data : {3, 1, 2}) {
      const int row = list.InsertItem(list.GetItemCount(), "row " + std::to_string(data), data);
      list.SetItemText(row, 1, std::to_string(data * 10));
    }
    // The comparison gets the rows' item data, not their indexes. The order 3, 1, 2 becomes 1, 2,
    // 3, so the last row is the one whose second column reads "30".
    list.SortItems([](intptr_t a, intptr_t b) { return static_cast<int>(a - b); });
    EXPECT_EQ(list.GetItemData(0), 1);
    EXPECT_EQ(list.GetItemText(2, 1), "30");
    // Inserting and sorting may already have sent notifications, so only an increase is checked.
    const int before = dlg.changed;
    list.SetSelected(2);
    EXPECT_GT(dlg.changed, before);
    EXPECT_EQ(list.GetSelectedItem(), 2);

    d.Dlg().AddItemString(202, "first");
    d.Dlg().AddItemString(202, "second");
    auto* box = d.Dlg().ItemAs<QListWidget>(202);
    ASSERT_NE(box, nullptr);
    // The view puts its layout off until events are handled, and none are between adding the rows
    // and grabbing them.
    box->doItemsLayout();
    const QImage rows = box->viewport()->grab().toImage();
    // The mask drops the alpha byte. RGB(10, 200, 30) is 0A, C8, 1E in hex, which QImage packs
    // with red on top, giving 0x0AC81E.
    EXPECT_EQ(rows.pixel(3, 3) & 0xFFFFFF, 0x0AC81Eu);
    EXPECT_EQ(rows.pixel(3, 25) & 0xFFFFFF, 0xC80A1Eu);

    d.Dlg().AddTool(203, "The value");
    QWidget* edit = d.Dlg().Item(203);
    // Built by hand, so no hover delay has to pass: this event shows the tip and the Leave event
    // takes it away.
    QHelpEvent tip(QEvent::ToolTip, QPoint(2, 2), edit->mapToGlobal(QPoint(2, 2)));
    QCoreApplication::sendEvent(edit, &tip);
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(edit, &leave);
    EXPECT_EQ(dlg.shows, 1);
    EXPECT_EQ(dlg.pops, 1);

    // Binding attaches the control to the widget the template has already made, so both name the
    // same edit and OnBind runs once.
    d.Dlg().Bind(203, control);
    EXPECT_EQ(control.binds, 1);
    EXPECT_EQ(control.Widget(), edit);
    // Goes in as Qt's key code and must reach the control as the matching virtual key.
    QKeyEvent key(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier);
    QCoreApplication::sendEvent(edit, &key);
    EXPECT_EQ(control.keys, std::vector<uint32_t>{ui::VK_DELETE});
    d.Click(ui::IDCANCEL);
  });
  EXPECT_EQ(dlg.DoModal(), ui::IDCANCEL);
  EXPECT_FALSE(control.IsCreated()) << "the control let the template's widget go with the dialog";
}

const ui::DialogTemplate kTabs{
    600,
    "Tabs",
    200,
    100,
    {
        {601, ControlKind::Tab, "", RECT{5, 5, 150, 80}},
        {ui::IDCANCEL, ControlKind::Push, "Cancel", RECT{160, 7, 35, 14}},
    }};

// A tab control's class, as a dialog binds it: it sees the pointer before the tabs do.
class TabControl : public ui::Control {
 public:
  // Only counts. The tabs still switch after it, so a control class need not pass the press on
  // itself.
  void OnLButtonDown(uint32_t, POINT) override { ++presses; }
  int presses = 0;
};

class TabDialog : public ui::Dialog {
 public:
  TabDialog() : Dialog(kTabs) {}
  bool OnInitDialog() override {
    Dialog::OnInitDialog();
    // Has to come before the tabs are added, since they go in through the bound control. Using the
    // current count as the index appends each title.
    Bind(601, tabs);
    for (const char* title : {"One", "Two", "Three"}) ui::InsertTabItem(tabs, ui::GetTabItemCount(tabs), title, 0);
    return true;
  }
  bool OnCommand(uint32_t id, uint32_t code) override {
    // Records the new index for a selection change of this control only; every other command goes
    // on to the base class.
    if (id == 601 && code == ui::TCN_SELCHANGE) {
      changes.push_back(ui::GetTabCurSel(tabs));
      return true;
    }
    return Dialog::OnCommand(id, code);
  }
  TabControl tabs;
  std::vector<int> changes;
};

// A press and release of the left button at `at`, as the window system delivers them.
void MouseClick(QWidget* w, QPoint at) {
  for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
    // The last button argument is the state after the event: left still held for the press,
    // nothing held for the release. sendEvent delivers at once and does not take ownership, so an
    // event on the stack will do.
    QMouseEvent e(type, QPointF(at), QPointF(w->mapToGlobal(at)), Qt::LeftButton,
                  type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(w, &e);
  }
}

// Presses and double-clicks over a placeholder frame reach the dialog's handlers in its client
// coordinates; a key-down posted to a window that goes is dropped.
class FrameClickDialog : public ui::Dialog {
 public:
  FrameClickDialog() : ui::Dialog(ui::DialogTemplate{700, "frame", 120, 80, {{701, ControlKind::Frame, "", RECT{10, 10, 50, 40}}}}) {}
  void OnLButtonDown(uint32_t, POINT pt) override { downs.push_back(pt); }
  void OnLButtonDblClk(uint32_t, POINT pt) override { doubles.push_back(pt); }
  std::vector<POINT> downs, doubles;
};

TEST(DialogTest, ARealClickOverAPlaceholderReachesTheDialogInItsCoordinates) {
  ui::test::Harness h;
  FrameClickDialog dlg;
  // Opened without DoModal, so no script is needed, and the test destroys the window itself.
  ASSERT_TRUE(dlg.Create());
  QWidget* frame = dlg.Item(701);
  ASSERT_NE(frame, nullptr);
  const RECT r = dlg.ItemRect(701);
  MouseClick(frame, QPoint(5, 7));
  QMouseEvent dbl(QEvent::MouseButtonDblClick, QPointF(3, 4), QPointF(frame->mapToGlobal(QPoint(3, 4))), Qt::LeftButton,
                  Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(frame, &dbl);
  // One press and one double-click are counted apart: the double-click must not show up as a
  // second press.
  ASSERT_EQ(dlg.downs.size(), 1u);
  // The frame starts at 10, 10 units, which is 20, 20 pixels, so a press at 5, 7 inside it arrives
  // as 25, 27.
  EXPECT_EQ(dlg.downs[0].x, r.left + 5);
  EXPECT_EQ(dlg.downs[0].y, r.top + 7);
  ASSERT_EQ(dlg.doubles.size(), 1u);
  EXPECT_EQ(dlg.doubles[0].x, r.left + 3);
  dlg.DestroyWindow();

  struct Keys : ui::Window {
    void OnKeyDown(uint32_t key, uint32_t, uint32_t) override { keys.push_back(key); }
    std::vector<uint32_t> keys;
  };
  auto target = std::make_unique<Keys>();
  ASSERT_TRUE(target->Create(nullptr, RECT{0, 0, 10, 10}, 0, 1));
  ui::Message key;
  key.message = ui::WM_KEYDOWN;
  key.key = 'K';
  ui::PostInput(*target, key);
  h.Pump();
  EXPECT_EQ(target->keys, std::vector<uint32_t>{'K'});
  // Queued while the window exists, but the window is destroyed before the pump runs, so the queue
  // must not deliver to it.
  ui::PostInput(*target, key);
  target.reset();
  h.Pump();  // dropped with its window
}

TEST(DialogTest, ABoundTabControlSwitchesOnARealClickAndKey) {
  ui::test::Harness h;
  TabDialog dlg;
  h.OnModal(600, [&](ui::test::DialogDriver& d) {
    auto* bar = d.Dlg().ItemAs<QTabBar>(601);
    ASSERT_NE(bar, nullptr);
    ASSERT_EQ(dlg.tabs.Widget(), bar);
    ASSERT_EQ(bar->count(), 3);

    MouseClick(bar, bar->tabRect(2).center());
    EXPECT_EQ(dlg.tabs.presses, 1) << "the control class saw the press";
    EXPECT_EQ(ui::GetTabCurSel(dlg.tabs), 2);
    EXPECT_EQ(dlg.changes, std::vector<int>{2});

    QKeyEvent left(QEvent::KeyPress, Qt::Key_Left, Qt::NoModifier);
    QApplication::sendEvent(bar, &left);
    EXPECT_EQ(ui::GetTabCurSel(dlg.tabs), 1);

    // Another window's capture keeps the click from the tabs.
    d.Dlg().SetCapture();
    MouseClick(bar, bar->tabRect(0).center());
    // The capture would otherwise keep the next click from the tabs as well.
    ui::Window::ReleaseCapture();
    EXPECT_EQ(ui::GetTabCurSel(dlg.tabs), 1);

    // The driver's selection is the same click.
    EXPECT_TRUE(d.Select(601, 0));
    EXPECT_EQ(dlg.tabs.presses, 2);
    // One entry for each switch: the click to 2, the left arrow to 1 and the driver's click to 0.
    // The captured click added nothing, and the arrow key is not a press, so presses is 2.
    EXPECT_EQ(dlg.changes, (std::vector<int>{2, 1, 0}));
    d.Click(ui::IDCANCEL);
  });
  EXPECT_EQ(dlg.DoModal(), ui::IDCANCEL);
}

// The spin takes the control listed just before it as its buddy and writes its position there as a
// number, so the edit 301 has to stay directly ahead of 302.
const ui::DialogTemplate kScrolls{
    300,
    "Scrolls",
    150,
    60,
    {
        {301, ControlKind::Edit, "", RECT{7, 7, 40, 14}},
        {302, ControlKind::Spin, "", RECT{47, 7, 10, 14}, ui::UDS_AUTOBUDDY | ui::UDS_SETBUDDYINT},
        {303, ControlKind::Slider, "", RECT{7, 25, 100, 14}},
        {ui::IDCANCEL, ControlKind::Push, "Cancel", RECT{90, 7, 50, 14}},
    }};

class ScrollDialog : public ui::Dialog {
 public:
  ScrollDialog() : Dialog(kScrolls) {}
  // The ranges are set before the base class runs, because the base loads the slider from
  // threshold and the position has to fall within its final range.
  bool OnInitDialog() override {
    SetItemRange(302, 1, 30);
    SetItemPos(302, 5);
    SetItemRange(303, 0, 255);
    return Dialog::OnInitDialog();
  }
  void DoDataExchange(ui::DataExchange& dx) override { dx.Slider(303, threshold); }
  // The notice that ends a scroll is skipped, so each move leaves one entry. Both handlers add to
  // the same list, which keeps the order across the two directions.
  void OnHScrollItem(uint32_t id, uint32_t code, int pos) override {
    if (code != ui::SB_ENDSCROLL) seen.push_back({id, pos});
  }
  void OnVScrollItem(uint32_t id, uint32_t code, int pos) override {
    if (code != ui::SB_ENDSCROLL) seen.push_back({id, pos});
  }
  int threshold = 10;
  std::vector<std::pair<uint32_t, int>> seen;
};

TEST(DialogTest, SpinsSetTheirBuddyAndSlidersReportTheirPositions) {
  ui::test::Harness h;
  ScrollDialog dlg;
  h.OnModal(300, [&](ui::test::DialogDriver& d) {
    EXPECT_EQ(d.Text(301), "5");
    EXPECT_EQ(d.Dlg().GetItemPos(303), 10) << "loaded by the exchange";
    EXPECT_TRUE(dlg.seen.empty()) << "the program's own changes are not reported";
    d.SetPos(302, 7);
    EXPECT_EQ(d.Text(301), "7");
    d.SetPos(303, 128);
    // Stores the slider's position explicitly. The dialog is then cancelled, which stores nothing,
    // so the 128 read below comes from this call.
    EXPECT_TRUE(d.Dlg().UpdateData(true));
    d.Click(ui::IDCANCEL);
  });
  dlg.DoModal();
  EXPECT_EQ(dlg.threshold, 128);
  EXPECT_EQ(dlg.seen, (std::vector<std::pair<uint32_t, int>>{{302, 7}, {303, 128}}));
}

TEST(DialogTest, FrameworkTextsAndDoubleByteCounts) {
  EXPECT_EQ(ui::FormatPositional("%1 から %2 まで", {"1", "30"}), "1 から 30 まで");
  EXPECT_EQ(ui::MbcsLength("abc"), 3);
  // Counts two for the double-byte character and one for the letter, although the UTF-8 string has
  // four bytes.
  EXPECT_EQ(ui::MbcsLength("あa"), 3);
  // The same text that the exchange shows for an edit without an integer.
  EXPECT_EQ(ui::FrameworkText(61712), "整数を入力してください。");
}

}  // namespace

// The desktop's file dialog, offscreen: a type change reaches the name box with no panel and
// renames what was typed; a panel shows below the dialog's controls at its template's size, and a
// name typed into the box reports that file as the selection.
TEST(DialogTest, DesktopFileDialogRenamesTheNameBoxAndReportsATypedName) {
  ui::test::Harness h;
  ui::SetStandardDialogs(nullptr);  // the desktop's own
  const std::string folder = ::testing::TempDir();
  const std::string existing = folder + "/kelda-dialog-test.tif";
  { std::ofstream(existing) << "x"; }
  // ChooseFile gives out no pointer to its dialog, so it is looked up among the visible top-level
  // widgets. The cast on the last return gives both returns the type the lambda needs.
  auto find = [] {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* d = qobject_cast<QFileDialog*>(w); d && d->isVisible()) return d;
    return static_cast<QFileDialog*>(nullptr);
  };

  ui::FileRequest save;
  save.save = true;
  save.folder = folder;
  save.fileName = "plan.tif";
  save.filters = {{"TIFF ファイル", "*.TIF"}, {"PCX ファイル", "*.PCX;"}};
  std::vector<int> types;
  // Runs while the dialog is open and may rewrite the name, which then appears in the box. It also
  // changes the request itself, and the new extension must still reach the dialog as its default
  // suffix.
  save.onTypeChange = [&](int index, std::string& name) {
    types.push_back(index);
    if (index == 1 && name == "plan.tif") name = "plan.PCX";
    save.defaultExtension = "PCX";
  };
  std::string shown;
  // Set before ChooseFile, which blocks; the timer fires inside the dialog's own event loop.
  QTimer::singleShot(0, [&] {
    QFileDialog* d = find();
    ASSERT_NE(d, nullptr);
    auto* combo = d->findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
    auto* name = d->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    ASSERT_TRUE(combo && name);
    // The list's trailing separator shows no blank before the bracket.
    EXPECT_EQ(combo->itemText(1).toStdString(), "PCX ファイル (*.PCX)");
    name->setText("plan.tif");
    // Setting the index in code does not send textActivated, which Qt keeps for a choice by the
    // user, so the next line sends it.
    combo->setCurrentIndex(1);
    Q_EMIT combo->textActivated(combo->currentText());
    shown = name->text().toStdString();
    EXPECT_EQ(d->defaultSuffix().toStdString(), "PCX");
    d->reject();
  });
  // The script rejects the dialog, so nothing is chosen. The type handler must have run once, with
  // index 1.
  EXPECT_FALSE(ui::CurrentStandardDialogs().ChooseFile(save));
  EXPECT_EQ(types, std::vector<int>{1});
  EXPECT_EQ(shown, "plan.PCX");

  const ui::DialogTemplate panelTemplate{971, "", 100, 40, {{2188, ui::ControlKind::Frame, "", RECT{4, 4, 40, 30}}}};
  ui::Dialog panel(panelTemplate);
  ui::FileRequest open;
  open.folder = folder;
  open.filters = {{"TIFF ファイル", "*.TIF"}};
  // Handed over before its window exists; the file dialog creates and shows it, which the script
  // checks.
  open.panel = &panel;
  std::vector<std::string> selected;
  open.onSelectionChange = [&](ui::Dialog&, const std::string& path) { selected.push_back(path); };
  QTimer::singleShot(0, [&] {
    QFileDialog* d = find();
    ASSERT_NE(d, nullptr);
    ASSERT_NE(panel.Widget(), nullptr);
    EXPECT_TRUE(panel.Widget()->isVisible());
    EXPECT_GE(panel.Widget()->width(), 200);  // 100 units of 8 / 4 pixels
    EXPECT_GE(panel.Widget()->height(), 80);
    EXPECT_NE(panel.ItemDC(2188), nullptr);
    auto* name = d->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    ASSERT_NE(name, nullptr);
    name->setText("kelda-dialog-test.tif");
    // setText does not send textEdited, so it is sent by hand to pass for typing.
    Q_EMIT name->textEdited(name->text());
    name->setText("nothing-here.tif");
    Q_EMIT name->textEdited(name->text());
    d->reject();
  });
  EXPECT_FALSE(ui::CurrentStandardDialogs().ChooseFile(open));
  // One report for each typed name: the full path for the file that exists and an empty string for
  // the one that does not. The expected path is normalized because joining the folder and the name
  // can leave a double separator.
  ASSERT_EQ(selected.size(), 2u);
  EXPECT_EQ(fs::path(selected[0]), fs::path(existing).lexically_normal());
  EXPECT_EQ(selected[1], "");
  fs::remove(existing);
}
