// Commands through an MDI frame with two documents in split child frames: routing, range
// handlers, update states on menus before they open and on bars, panes and indicators on idle.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QEventLoop>
#include <QMdiSubWindow>
#include <QMenu>
#include <QTimer>

#include "platform/core/ProgressBar.h"
#include "platform/core/StringTable.h"
#include "platform/ui/Bars.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/Pump.h"
#include "platform/ui/test/Harness.h"
#include "tests/platform/ui/Sample.h"

using namespace sample;

namespace {

// The view command's entry has two parts divided by a newline, and the tool bar test reads the
// second, "View command", back as the button's tip. "MODE0" is only a starting text: after an idle
// pass the pane shows what the update handler set.
const plat::StringEntry kStrings[] = {
    {ID_VIEW_CMD, "Runs the view command\nView command"},
    {ID_INDICATOR_MODE, "MODE0"},
    {ID_INDICATOR_NONE, "NONE"},
    {plat::CProgressBar::kIdlePromptId, "Ready"},
};

// Opens two documents for each test. The second ends up in the active child, so a command reaches
// d2 and Child(1) unless the test activates Child(0), which belongs to d1.
class CommandTest : public ::testing::Test {
 protected:
  void SetUp() override {
    plat::RegisterProgramStrings(kStrings);
    d1 = p.Open();
    d2 = p.Open();
    // A fatal failure in SetUp makes GoogleTest skip the test body, so the tests use d1 and d2
    // without checking them again.
    ASSERT_TRUE(d1 && d2);
  }
  // Declared before the program, so the harness is built first and destroyed last, and is there
  // for the program's whole life.
  ui::test::Harness h;
  Program p;
  SampleDoc* d1 = nullptr;
  SampleDoc* d2 = nullptr;
};

TEST_F(CommandTest, CommandsFollowTheActiveChildsRoute) {
  ASSERT_EQ(p.frame.Children().size(), 2u);
  SampleChild* c1 = p.Child(0);
  SampleChild* c2 = p.Child(1);
  EXPECT_EQ(p.frame.MDIGetActive(), c2);
  EXPECT_EQ(c2->GetDocument(), d2);

  // The rows run from the innermost receiver to the outermost: view, document, child frame, main
  // frame, application. The count is a function rather than a value because it is read both before
  // and after the command.
  struct Case {
    uint32_t id;
    std::function<int()> count;
  } cases[] = {
      {ID_VIEW_CMD, [&] { return c2->views[0]->viewCommands; }},
      {ID_DOC_CMD, [&] { return d2->docCommands; }},
      {ID_CHILD_CMD, [&] { return c2->childCommands; }},
      {ID_FRAME_CMD, [&] { return p.frame.frameCommands; }},
      {ID_APP_CMD, [&] { return p.app.appCommands; }},
  };
  for (const Case& c : cases) {
    const int before = c.count();
    EXPECT_TRUE(h.Command(p.frame, c.id)) << c.id;
    EXPECT_EQ(c.count(), before + 1) << c.id;
  }
  // The five commands all ran with the second child active, so the first document must have seen
  // none of them.
  EXPECT_EQ(d1->docCommands, 0);
  EXPECT_FALSE(h.Command(p.frame, ID_NOBODY));

  // Another child, then a click into its second view, moves the route.
  p.frame.MDIActivate(*c1);
  EXPECT_TRUE(h.Command(p.frame, ID_DOC_CMD));
  EXPECT_EQ(d1->docCommands, 1);
  // Activating c1 switched the document; this press switches the view inside it. The counts below,
  // 1 for the second view and 0 for the first, show that the click alone decided which view got
  // the command.
  h.Mouse(*c1->views[1], ui::WM_LBUTTONDOWN, POINT{5, 5}, ui::MK_LBUTTON);
  EXPECT_EQ(c1->GetActiveView(), c1->views[1]);
  EXPECT_TRUE(h.Command(p.frame, ID_VIEW_CMD));
  EXPECT_EQ(c1->views[1]->viewCommands, 1);
  EXPECT_EQ(c1->views[0]->viewCommands, 0);
}

TEST_F(CommandTest, RangeHandlerGetsTheId) {
  // The range includes its last id: FIRST + 3 and LAST are taken and recorded in that order, while
  // LAST + 1 finds no handler and leaves no entry.
  EXPECT_TRUE(h.Command(p.frame, ID_RANGE_FIRST + 3));
  EXPECT_TRUE(h.Command(p.frame, ID_RANGE_LAST));
  EXPECT_FALSE(h.Command(p.frame, ID_RANGE_LAST + 1));
  EXPECT_EQ(p.Child(1)->views[0]->rangeIds, (std::vector<uint32_t>{ID_RANGE_FIRST + 3, ID_RANGE_LAST}));
}

TEST_F(CommandTest, MenuStatesAreSetBeforeThePopupShows) {
  ASSERT_NE(h.OpenMenu(p.frame, {"File"}), nullptr);
  EXPECT_TRUE(h.Action(ID_VIEW_CMD).enabled);
  EXPECT_TRUE(h.Action(ID_DOC_CMD).enabled);
  EXPECT_FALSE(h.Action(ID_NOBODY).enabled);

  // The title matches with or without its mnemonic mark: "&Edit" here and plain "Edit" further
  // down open the same menu.
  ASSERT_NE(h.OpenMenu(p.frame, {"&Edit"}), nullptr);
  EXPECT_TRUE(h.Action(ID_CHECKED).checked);
  EXPECT_EQ(h.Action(ID_CHECKED).text, "Checked on");
  EXPECT_TRUE(h.Action(ID_RADIO).checked);
  EXPECT_FALSE(h.Action(ID_DISABLED).enabled);
  EXPECT_TRUE(p.Child(1)->views[0]->sawMenu);

  // The document changes while the Edit items still hold their earlier state. Opening More passes
  // through Edit without refreshing it, so ID_CHECKED stays checked until Edit itself is the popup
  // that opens.
  d2->checked = false;
  ASSERT_NE(h.OpenMenu(p.frame, {"Edit", "More"}), nullptr);
  EXPECT_TRUE(h.Action(ID_FRAME_CMD).enabled);
  EXPECT_TRUE(h.Action(ID_CHECKED).checked) << "only the popup that opens is updated";
  h.OpenMenu(p.frame, {"Edit"});
  EXPECT_FALSE(h.Action(ID_CHECKED).checked);
  EXPECT_EQ(h.Action(ID_CHECKED).text, "Checked off");
  // A path that matches no menu gives a null pointer, so the calls above have to be tested before
  // the states are read.
  EXPECT_EQ(h.OpenMenu(p.frame, {"Nothing"}), nullptr);
}

TEST_F(CommandTest, BarsPanesAndIndicatorsTakeTheirStatesOnIdle) {
  auto& bar = p.frame.AddToolBar(std::make_unique<ui::ToolBar>(
      59392, "Standard", std::vector<ui::ToolButton>{{ID_VIEW_CMD, 0}, {0}, {ID_NOBODY, 1}, {ID_CHECKED, 2}}));
  ASSERT_NE(bar.Bar(), nullptr);
  EXPECT_EQ(ui::Action(ID_VIEW_CMD)->toolTip().toStdString(), "View command");
  // The pane repeats the tool bar's three ids, so one idle pass has to set both: ID_VIEW_CMD has a
  // handler, ID_NOBODY has none, and ID_CHECKED follows the flag in d2.
  ui::DialogTemplate paneTpl{900, "Pane", 100, 30,
                             {{ID_VIEW_CMD, ui::ControlKind::Push, "V", RECT{2, 2, 30, 12}},
                              {ID_NOBODY, ui::ControlKind::Push, "N", RECT{34, 2, 30, 12}},
                              {ID_CHECKED, ui::ControlKind::Check, "C", RECT{66, 2, 30, 12}}}};
  auto& pane = p.frame.AddPane(std::make_unique<ui::Pane>(paneTpl, 900));
  auto& status = p.frame.CreateStatusBar({ui::ID_SEPARATOR, ID_INDICATOR_MODE, ID_INDICATOR_NONE});

  // Cleared before the idle pass, so the unchecked states below come from the document.
  d2->checked = false;
  h.RunIdle();
  EXPECT_TRUE(h.Action(ID_VIEW_CMD).enabled);
  EXPECT_FALSE(h.Action(ID_NOBODY).enabled);
  EXPECT_FALSE(h.Action(ID_CHECKED).checked);
  EXPECT_TRUE(pane.IsItemEnabled(ID_VIEW_CMD));
  EXPECT_FALSE(pane.IsItemEnabled(ID_NOBODY));
  EXPECT_EQ(pane.IsItemChecked(ID_CHECKED), 0);
  EXPECT_EQ(status.GetPaneText(1), "MODE1");
  EXPECT_EQ(status.GetPaneText(2), "") << "an indicator nobody handles is blank";
  EXPECT_EQ(status.GetPaneText(0), "Ready");

  // A pane button routes like a menu command.
  auto* button = pane.ItemAs<QAbstractButton>(ID_VIEW_CMD);
  ASSERT_NE(button, nullptr);
  button->click();
  EXPECT_EQ(p.Child(1)->views[0]->viewCommands, 1);

  // The loop's idle moment runs the same updates (once the queue is drained).
  d2->checked = true;
  p.frame.mode = "MODE2";
  // RunIdle is not called this time. The timer ends the loop after 1 ms, and the new states must
  // have been set by the time exec() returns.
  QEventLoop loop;
  QTimer::singleShot(1, &loop, &QEventLoop::quit);
  loop.exec();
  EXPECT_TRUE(h.Action(ID_CHECKED).checked);
  EXPECT_EQ(pane.IsItemChecked(ID_CHECKED), 1);
  EXPECT_EQ(status.GetPaneText(1), "MODE2");
}

TEST_F(CommandTest, StatusBarHostsTheProgressBar) {
  auto& status = p.frame.CreateStatusBar({ui::ID_SEPARATOR, ID_INDICATOR_MODE});
  {
    plat::CProgressBar bar("Reading", 100, 10, false);
    ASSERT_TRUE(bar.IsCreated());
    // Both calls return the position before the move. StepIt goes from 0 to 1 and returns 0;
    // OffsetPos(3) goes from 1 to 4 and returns 1.
    EXPECT_EQ(bar.StepIt(), 0);
    EXPECT_EQ(bar.OffsetPos(3), 1);
    EXPECT_EQ(bar.GetPos(), 4);
    EXPECT_EQ(status.GetPaneText(0), "Reading");
  }
  // The bar's destructor ran at the closing brace and put the idle prompt back into the pane.
  EXPECT_EQ(status.GetPaneText(0), "Ready");
}

TEST_F(CommandTest, PostedCommandsRunInTheNextPumpAndAcceleratorsRoute) {
  // Posting only queues the command, so the count is still 0 until the pump runs it.
  ui::PostCommand(ID_FRAME_CMD);
  EXPECT_EQ(p.frame.frameCommands, 0);
  h.Pump();
  EXPECT_EQ(p.frame.frameCommands, 1);

  // Ctrl+Q over a view reaches the frame's accelerators through the pre-translate chain.
  ui::Window& view = *p.Child(1)->views[0];
  // Ctrl has to go down first, as the accelerator for Q depends on it being held. The Q is then
  // used up by the accelerator, which leaves one key in the view's list.
  ui::Message down;
  down.message = ui::WM_KEYDOWN;
  down.key = ui::VK_CONTROL;
  ui::DeliverInput(view, down);
  h.Key(view, 'Q');
  EXPECT_EQ(p.app.appCommands, 1);
  EXPECT_TRUE(p.Child(1)->views[0]->keys.size() == 1) << "only the Ctrl key itself reached the view";
}

TEST_F(CommandTest, AModalDialogDisablesTheMainFrameWhileItRuns) {
  const ui::DialogTemplate tpl{700, "Modal", 100, 40, {{ui::IDOK, ui::ControlKind::DefPush, "OK", RECT{7, 7, 50, 14}}}};
  ui::Dialog dlg(tpl, p.Child(1)->views[0]);
  // The script is registered before DoModal, which does not return until the dialog closes. The
  // owner is only a view, yet the whole main frame has to be disabled.
  h.OnModal(700, [&](ui::test::DialogDriver& d) {
    EXPECT_FALSE(p.frame.IsWindowEnabled());
    EXPECT_TRUE(d.Enabled(ui::IDOK));
    EXPECT_TRUE(d.Click(ui::IDOK));
  });
  EXPECT_EQ(dlg.DoModal(), ui::IDOK);
  EXPECT_TRUE(p.frame.IsWindowEnabled());
}

TEST_F(CommandTest, ContextMenusTakeStatesAndRouteTheChoice) {
  SampleView& view = *p.Child(1)->views[0];
  const ui::MenuTable items{{ID_VIEW_CMD, "View", {}}, {0, "", {}}, {ID_NOBODY, "Nobody", {}}, {ID_CHECKED, "", {}}};
  // Plays the user's part: it gets the menu once the states are set and returns the id to choose.
  // ID_CHECKED has no text in the table, so "Checked on" can only come from its update handler.
  h.popup = [&](QMenu& menu) -> uint32_t {
    EXPECT_TRUE(h.Item(menu, ID_VIEW_CMD)->enabled);
    EXPECT_FALSE(h.Item(menu, ID_NOBODY)->enabled);
    EXPECT_TRUE(h.Item(menu, ID_CHECKED)->checked);
    EXPECT_EQ(h.Item(menu, ID_CHECKED)->text, "Checked on");
    return ID_VIEW_CMD;
  };
  EXPECT_EQ(ui::TrackPopupMenu(items, POINT{10, 10}, p.frame.CommandRoute()), ID_VIEW_CMD);
  EXPECT_EQ(view.viewCommands, 1);
  EXPECT_EQ(ui::TrackPopupMenu(items, POINT{10, 10}, p.frame.CommandRoute(), true), ID_VIEW_CMD);
  EXPECT_EQ(view.viewCommands, 1) << "returned, not routed";
}

TEST_F(CommandTest, DocumentsTellTheirViewsWithHints) {
  p.Child(1)->GetDocument()->SetTitle("Scan 1");
  EXPECT_EQ(p.Child(1)->SubWindow()->windowTitle().toStdString(), "Scan 1");
  SampleChild* c2 = p.Child(1);
  // The first argument is the view that made the change and is left out. Its list may hold earlier
  // hints, so only the last entry is compared; the other view must end with 33290.
  d2->UpdateAllViews(c2->views[0], 33290);
  EXPECT_TRUE(c2->views[0]->hints.empty() || c2->views[0]->hints.back() != 33290);
  ASSERT_FALSE(c2->views[1]->hints.empty());
  EXPECT_EQ(c2->views[1]->hints.back(), 33290);
  EXPECT_EQ(d2->Views().size(), 2u);

  // Closing the only frame of a document closes the document.
  EXPECT_TRUE(p.frame.CloseChild(*c2));
  EXPECT_EQ(p.type->Documents().size(), 1u);
  EXPECT_EQ(p.frame.MDIGetActive(), p.Child(0));

  // The sub-window's own close goes the same way, once its event is over.
  p.Child(0)->SubWindow()->close();
  // close() alone leaves the child in the list; it goes in the pump that follows. Reading the list
  // in between still finds one.
  EXPECT_EQ(p.frame.Children().size(), 1u);
  h.Pump();
  EXPECT_TRUE(p.frame.Children().empty());
  EXPECT_TRUE(p.type->Documents().empty());
  EXPECT_EQ(p.frame.MDIGetActive(), nullptr);
  // With no child left the route misses the document, but the frame's own handler still answers.
  EXPECT_FALSE(h.Command(p.frame, ID_DOC_CMD));
  EXPECT_TRUE(h.Command(p.frame, ID_FRAME_CMD));
}

}  // namespace
