// The program's scan pane: made by the frame's furniture, its three members on their controls.

#include <gtest/gtest.h>

#include "frame/MainFrame.h"
#include "frame/ScanToolDialogBar.h"
#include "tests/frame/FrameTestSupport.h"

namespace kelda {
namespace {

// Creates the main frame with the program's own furniture and checks that its scan pane has the
// right class, that its three control members are attached to their items and that the remaining
// controls exist.
class ScanToolPaneTest : public test::FrameTest {};

TEST_F(ScanToolPaneTest, ProgramFurnitureDocksTheScanPane) {
  CMainFrame frame(ProgramFurniture());
  ASSERT_TRUE(frame.Create("kelda", MainMenu()));
  auto* pane = dynamic_cast<CScanToolDialogBar*>(frame.GetScanPane());
  ASSERT_NE(pane, nullptr);
  EXPECT_EQ(pane->PaneId(), CScanToolDialogBar::IDD);
  EXPECT_EQ(pane->m_cbDocType.GetDlgCtrlID(), CScanToolDialogBar::IDC_DOC_TYPE);
  EXPECT_EQ(pane->m_edFolder.GetDlgCtrlID(), CScanToolDialogBar::IDC_FOLDER);
  EXPECT_EQ(pane->m_edFileName.GetDlgCtrlID(), CScanToolDialogBar::IDC_FILE_NAME);
  EXPECT_TRUE(pane->m_edFolder.IsCreated());
  // Comparing the widgets shows that the member wraps the pane's own control and not a second one.
  EXPECT_EQ(pane->m_edFolder.Widget(), pane->Item(CScanToolDialogBar::IDC_FOLDER));
  for (uint32_t id : {15201u, 15203u, 15204u, 15205u, 15207u, 15208u}) EXPECT_TRUE(pane->HasItem(id)) << id;
}

}  // namespace
}  // namespace kelda
