// Placement and bar layout in the profile.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDockWidget>
#include <QFile>
#include <QGuiApplication>
#include <QScreen>
#include <QLibraryInfo>
#include <QLocale>
#include <QStatusBar>
#include <QToolBar>

#include "platform/core/Profile.h"
#include "platform/ui/Application.h"
#include "platform/ui/Bars.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/Placement.h"
#include "platform/ui/test/Harness.h"
#include "tests/platform/TestFolder.h"

namespace {

TEST(PlacementTest, RoundTripAndMissingValues) {
  TestFolder folder;
  plat::Profile profile(folder.path() / "kelda.ini");
  EXPECT_FALSE(ui::LoadPlacement(profile, "Settings"));
  // The normal rectangle is stored beside the show state, so a maximized window keeps the bounds
  // it returns to.
  const ui::WindowPlacement p{RECT{10, 20, 610, 420}, ui::SW_SHOWMAXIMIZED};
  ASSERT_TRUE(ui::SavePlacement(profile, "Settings", p));
  const auto back = ui::LoadPlacement(profile, "Settings");
  ASSERT_TRUE(back);
  EXPECT_EQ(back->normal.left, 10);
  EXPECT_EQ(back->normal.bottom, 420);
  EXPECT_EQ(back->showCmd, ui::SW_SHOWMAXIMIZED);
  // One value equal to kNoPlacement makes the whole placement count as missing, though the other
  // values are still in the section.
  profile.WriteInt("Settings", "Top", ui::kNoPlacement);
  EXPECT_FALSE(ui::LoadPlacement(profile, "Settings"));
}

TEST(PlacementTest, WindowPlacementAndBarLayoutRoundTrip) {
  ui::test::Harness h;
  TestFolder folder;
  plat::Profile profile(folder.path() / "kelda.ini");
  const ui::DialogTemplate paneTpl{900, "Pane", 80, 20, {{1001, ui::ControlKind::Push, "A", RECT{2, 2, 30, 12}}}};
  // Builds the same bars with the same ids for both frames, so that the state saved from one can
  // be matched to the other.
  auto make = [&](ui::FrameWindow& f) {
    f.CreateFrame("Bars");
    f.AddToolBar(std::make_unique<ui::ToolBar>(59392, "Standard", std::vector<ui::ToolButton>{{33000, 0}}));
    f.AddToolBar(std::make_unique<ui::ToolBar>(59393, "Tools", std::vector<ui::ToolButton>{{33001, 0}}));
    f.AddPane(std::make_unique<ui::Pane>(paneTpl, 900, ui::Pane::Dock::Right));
    f.ShowWindow(ui::SW_SHOW);
  };
  {
    // This frame is destroyed at the end of the block, so the second one can get the state only
    // from the profile.
    ui::FrameWindow f;
    make(f);
    ui::SetWindowPlacement(f, ui::WindowPlacement{RECT{30, 40, 530, 440}, ui::SW_SHOWNORMAL});
    const ui::WindowPlacement got = ui::GetWindowPlacement(f);
    // Only the width is compared, 530 - 30 = 500, and not the position.
    EXPECT_EQ(got.normal.right - got.normal.left, 500);
    EXPECT_EQ(got.showCmd, ui::SW_SHOWNORMAL);
    f.ToolBars()[1]->Bar()->hide();
    f.Panes()[0]->ShowPane(false);
    ASSERT_TRUE(f.SaveBarState(profile, "Bars"));
  }
  ui::FrameWindow g;
  make(g);
  // Shows that the bar starts out visible, so finding it hidden after LoadBarState proves that the
  // load did it.
  EXPECT_FALSE(g.ToolBars()[1]->Bar()->isHidden());
  ASSERT_TRUE(g.LoadBarState(profile, "Bars"));
  EXPECT_TRUE(g.ToolBars()[1]->Bar()->isHidden());
  EXPECT_FALSE(g.ToolBars()[0]->Bar()->isHidden());
  EXPECT_FALSE(g.Panes()[0]->IsPaneVisible());
  // A section without a saved state reports failure.
  EXPECT_FALSE(g.LoadBarState(profile, "Other"));
}

// The View menu's bar items hide and show the frame's tool bar and status bar, checked while
// each shows, also for bars the frame does not own; an id without a bar is disabled.
// A tool window moved to the screen's corner shows its title bar there, shown or not yet shown
// (the offscreen platform gives windows a frame of a few pixels, as a desktop does).
TEST(PlacementTest, ATopLevelWindowIsPlacedByItsFrame) {
  ui::test::Harness h;
  ui::Window owner;
  ASSERT_TRUE(owner.Create(nullptr, RECT{100, 100, 500, 400}, ui::WS_VISIBLE, 0));
  ui::Dialog tool(ui::DialogTemplate{900, "tool", 100, 60, {}}, &owner);
  ASSERT_TRUE(tool.Create(&owner));
  // The hidden case must come first, since each pass ends with the window shown.
  for (bool shown : {false, true}) {
    tool.ShowWindow(shown ? ui::SW_SHOW : ui::SW_HIDE);
    // Taken before the move so that the same outer size can be passed back; a mix-up of frame and
    // client size would make the window grow or shrink.
    const RECT was = tool.GetWindowRect();
    tool.MoveWindow(RECT{0, 0, was.right - was.left, was.bottom - was.top});
    tool.ShowWindow(ui::SW_SHOW);
    h.Pump();
    // frameGeometry includes the title bar and geometry does not. With the frame at 0, 0 the
    // client must therefore start lower, or the title bar would lie off the screen.
    const QRect frame = tool.Widget()->frameGeometry();
    EXPECT_EQ(frame.topLeft(), QPoint(0, 0)) << "shown before the move: " << shown;
    EXPECT_GT(tool.Widget()->geometry().top(), 0) << "the client lies below the title bar";
    const RECT r = tool.GetWindowRect();
    EXPECT_EQ(r.left, 0);
    EXPECT_EQ(r.top, 0);
    EXPECT_EQ(r.right - r.left, was.right - was.left) << "the size is kept";
    EXPECT_EQ(r.bottom - r.top, was.bottom - was.top);
    tool.MoveWindow(RECT{40, 30, 40 + (r.right - r.left), 30 + (r.bottom - r.top)});
    EXPECT_EQ(tool.GetWindowRect().left, 40) << "what is set reads back";
    EXPECT_EQ(tool.Widget()->frameGeometry().top(), 30);
  }
}

// A program pulls its windows onto the screen it has, not onto a screen of the default size.
TEST(PlacementTest, TheProgramsMetricsTakeTheDesktopsScreen) {
  ui::test::Harness h;
  const QScreen* screen = QGuiApplication::primaryScreen();
  ASSERT_NE(screen, nullptr);
  ui::Metrics m = ui::GetMetrics();
  // A size of 1 by 1 cannot pass for the real screen, so the checks below hold only if
  // TakeScreenMetrics writes both values.
  m.screenWidth = 1;
  m.screenHeight = 1;
  ui::SetMetrics(m);
  ui::TakeScreenMetrics();
  EXPECT_EQ(ui::GetMetrics().screenWidth, screen->geometry().width());
  EXPECT_EQ(ui::GetMetrics().screenHeight, screen->geometry().height());
  // The work area follows the screen's available geometry, which can be smaller than the full
  // screen used above.
  const RECT area = ui::WorkArea();
  EXPECT_EQ(area.right - area.left, screen->availableGeometry().width());
  EXPECT_EQ(area.bottom - area.top, screen->availableGeometry().height());
}

TEST(PlacementTest, ViewMenuBarItemsToggleTheirBars) {
  ui::test::Harness h;
  ui::FrameWindow f;
  f.CreateFrame("Bars");
  // Attached with Create and owned by the test. It is declared after the frame and so is destroyed
  // before it.
  ui::ToolBar own(ui::FrameWindow::kToolBarId, "Standard", std::vector<ui::ToolButton>{{33000, 0}});
  ASSERT_TRUE(own.Create(f));
  f.CreateStatusBar({});
  f.ShowWindow(ui::SW_SHOW);
  h.Pump();
  // Asks the frame for an item's state as a pair of enabled and check. A value the handler leaves
  // unset reads as disabled or unchecked, so the expected (true, 1) must have been set explicitly.
  auto state = [&](uint32_t id) {
    ui::CommandState s(id);
    EXPECT_TRUE(f.OnUpdateCmd(s));
    return std::pair{s.enabled_.value_or(false), s.check_.value_or(0)};
  };
  for (uint32_t id : {ui::FrameWindow::kToolBarId, ui::FrameWindow::kStatusBarId}) {
    SCOPED_TRACE(id);
    EXPECT_EQ(state(id), std::pair(true, 1));
    EXPECT_TRUE(f.Command(id));
    EXPECT_EQ(state(id), std::pair(true, 0));
    EXPECT_TRUE(f.Command(id));
    EXPECT_EQ(state(id), std::pair(true, 1));
  }
  // With both bars showing again, hiding one must leave the other alone.
  EXPECT_TRUE(f.Command(ui::FrameWindow::kToolBarId));
  EXPECT_TRUE(own.Bar()->isHidden());
  EXPECT_FALSE(f.GetStatusBar()->Bar()->isHidden());
  ui::FrameWindow bare;
  bare.CreateFrame("No bars");
  ui::CommandState none(ui::FrameWindow::kStatusBarId);
  EXPECT_TRUE(bare.OnUpdateCmd(none));
  // The default here is true, so the check passes only if the frame disabled the item itself. The
  // update still counts as handled when there is no bar.
  EXPECT_FALSE(none.enabled_.value_or(true));
}

TEST(PlacementTest, ToolBarCustomisation) {
  ui::test::Harness h;
  ui::FrameWindow f;
  f.CreateFrame("Bars");
  auto& bar = f.AddToolBar(std::make_unique<ui::ToolBar>(59392, "Standard",
                                                        std::vector<ui::ToolButton>{{33000, 0}, {0}, {33001, 1}}));
  int resets = 0;
  bar.SetResetHook([&](ui::ToolBar&) { ++resets; });
  // Must be registered before Customize, which runs the dialog and returns only after this script
  // has clicked OK.
  h.OnModal(0xE800, [&](ui::test::DialogDriver& d) {
    // List 102 offers the buttons that can be added and list 101 holds those on the bar. Adding
    // with entry 2 selected puts 33002 at index 3, right behind it, and the bar changes while the
    // dialog is still open.
    d.Select(102, 0);
    d.Select(101, 2);
    d.Click(103);
    EXPECT_EQ(bar.Buttons().size(), 4u);
    EXPECT_EQ(bar.Buttons()[3].id, 33002u);
    // Removing the first entry, 33000, brings the entry with id 0 to the front.
    d.Select(101, 0);
    d.Click(104);
    EXPECT_EQ(bar.Buttons().front().id, 0u);
    // The hook only counts, so the reset leaves the buttons as edited.
    d.Click(107);
    EXPECT_EQ(resets, 1);
    d.Click(ui::IDOK);
  });
  bar.Customize({{33002, 2}});
  // Three buttons plus one added minus one removed. The entry with id 0 has an action of its own
  // as well, so the actions also number three.
  EXPECT_EQ(bar.Buttons().size(), 3u);
  EXPECT_EQ(bar.Bar()->actions().size(), 3);
}

}  // namespace

namespace {

TEST(TranslationTest, QtsJapaneseTextsLoadInEveryLocale) {
  ui::test::Harness h;
  // The C locale as the Harness leaves it: the programs' language decides, not the desktop's.
  const bool installed = ui::InstallQtTranslation();
  // The catalogue is an optional package of the system, so its absence skips the test instead of
  // failing it.
  if (!QFile::exists(QLibraryInfo::path(QLibraryInfo::TranslationsPath) + "/qtbase_ja.qm"))
    GTEST_SKIP() << "qt6-translations-l10n is not installed";
  EXPECT_TRUE(installed);
  // The lookup goes by Qt's own context and source text, and returns the English source when no
  // translation is loaded.
  EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel").toStdString(), "キャンセル");
  EXPECT_EQ(QCoreApplication::translate("QColorDialog", "&Basic colors").toStdString(), "基本カラー(&B)");
}

}  // namespace
