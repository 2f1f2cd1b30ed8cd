// The editing panes in the main frame: both docked by the furniture makers, the image views'
// host reaching their controls, and the frame's neutral updates while no image window is open.

#include <gtest/gtest.h>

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
