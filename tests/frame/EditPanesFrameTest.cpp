// The editing panes in the main frame: both docked by the furniture makers, the image views'
// host reaching their controls, and the frame's neutral updates while no image window is open.

#include <gtest/gtest.h>

#include <QDockWidget>
#include <QMainWindow>
#include <QStatusBar>

#include "app/CommandIds.h"
#include "app/ViewHost.h"
#include "frame/EditPanes.h"
#include "frame/MainFrame.h"
#include "tests/frame/FrameTestSupport.h"

namespace kelda {
namespace {

class EditPanesFrameTest : public test::FrameTest {};

TEST_F(EditPanesFrameTest, FurnitureDocksBothPanesAndTheHostFindsTheirControls) {
  CMainFrame frame(WithEditPanes({}));
  ASSERT_TRUE(frame.Create("kelda", MainMenu()));
  auto* tool = dynamic_cast<CEditToolDialogBar*>(frame.GetEditToolPane());
  auto* colors = dynamic_cast<CEditColorDialogBar*>(frame.GetColorPane());
  ASSERT_NE(tool, nullptr);
  ASSERT_NE(colors, nullptr);
  EXPECT_EQ(colors->m_btnSwap.Images()[0], CEditColorDialogBar::IDB_SWAP);
  IViewHost* host = GetViewHost();
  ASSERT_NE(host, nullptr);
  EXPECT_EQ(host->GetPaneDialog(ID_EDIT_LINE_WIDTH), tool);
  EXPECT_EQ(host->GetPaneDialog(ID_EDIT_SWAP_COLORS), colors);
  EXPECT_EQ(host->GetPaneDialog(1), nullptr);
  // A swatch reached through the host's pane controls.
  IPaneControls* controls = host->GetPaneControls(ID_COLOR_FOREGROUND);
  ASSERT_NE(controls, nullptr);
  const int before = colors->m_btnForeColor.InvalidationCount();
  controls->SetSwatchColor(ID_COLOR_FOREGROUND, RGB(1, 2, 3));
  EXPECT_EQ(colors->m_btnForeColor.InvalidationCount(), before + 1);

  // No image window: the neutral states.
  h.RunIdle();
  EXPECT_FALSE(tool->IsItemEnabled(ID_EDIT_TRANSPARENT));
  EXPECT_FALSE(tool->IsItemVisible(ID_EDIT_LEADER_TYPE));
  EXPECT_TRUE(tool->IsItemVisible(ID_EDIT_LINE_WIDTH));
}

}  // namespace
}  // namespace kelda

namespace kelda {
namespace {

// The edit-tool pane is taller than an 800 x 600 window leaves it: it scrolls inside its dock,
// which ends above the status bar, rather than running under the bar's indicators.
TEST_F(EditPanesFrameTest, ATallPaneScrollsAboveTheStatusBarOfASmallWindow) {
  CMainFrame frame(WithEditPanes({}));
  ASSERT_TRUE(frame.Create("kelda", MainMenu()));
  frame.MainWindow()->resize(800, 600);
  frame.MainWindow()->show();
  h.Pump();
  const QRect status = frame.MainWindow()->statusBar()->geometry();
  for (ui::Pane* pane : {frame.GetEditToolPane(), frame.GetColorPane()}) {
    ASSERT_NE(pane, nullptr);
    const QRect dock = pane->DockWidget()->geometry();
    EXPECT_LT(dock.bottom(), status.top()) << pane->PaneId();
  }
  // The pane keeps the size of its template and is reached by scrolling.
  ui::Pane& tool = *frame.GetEditToolPane();
  EXPECT_GT(tool.Widget()->height(), tool.DockWidget()->height());
  EXPECT_EQ(tool.Widget()->height(), ui::DialogUnitsToPixels(RECT{0, 0, 0, tool.Template().cy}).bottom);
}

}  // namespace
}  // namespace kelda
