// The main frame's window, tool and service commands: pane toggles, pasting into a new image, the
// web pages, the browser window, the model set-up and the scanner adjustment on an emulated
// scanner through the real scanner library.

#include <gtest/gtest.h>

#include <QMainWindow>
#include <QToolBar>
#include <filesystem>
#include <fstream>

#include "app/QUILLARNView.h"
#include "edit/VEdit.h"
#include "frame/CopyToolDlgBar.h"
#include "frame/FrameServices.h"
#include "platform/ui/Document.h"
#include "scan/NetworkTarget.h"
#include "scan/ScanExports.h"
#include "tests/frame/FrameTestSupport.h"
#include "tests/scanner/EmulatorFixture.h"

namespace kelda::test {
namespace {

// Runs the main frame's window, tool and service commands and checks both their effect and the
// enabled or checked state they report. The frame reaches the browser, the model set-up and the
// scanner through one global set of services, which each test fills with its own templates and
// functions and which is reset afterwards. PasteEdit and the child windows take the place of the
// real editor and documents, while the adjustment tests use the real scanner library on emulated
// devices.
class PasteEdit : public StubEdit {
 public:
  BOOL PasteToNewDocument() override { ++pastes; return result; }
  void ShowFailure(int id) override { failures.push_back(id); }
  BOOL result = FALSE;
  int pastes = 0;
  std::vector<int> failures;
};

// A window whose creation fails (its scanner check, say).
class RefusingChild : public ui::MdiChild {
 public:
  bool OnCreateClient(ui::Document&) override { return false; }
};

// A child window with a real main view, so that a test can put that view into a busy state.
class BrowserChild : public ui::MdiChild {
 public:
  bool OnCreateClient(ui::Document& doc) override {
    // The child takes the view over only after it was created; if creation fails, the unique
    // pointer deletes it and the window refuses to open.
    auto v = std::make_unique<CQUILLARNView>();
    if (!v->Create(this, GetClientRect())) return false;
    AddView(std::move(v));
    (void)doc;
    return true;
  }
};

class WindowCommandsTest : public FrameTest {
 protected:
  // The services are global and hold addresses of objects local to a test, so they must not reach
  // the next test.
  void TearDown() override { TheFrameServices() = FrameServices{}; }
  // Asks for the state over the frame's command route. The results are optional values: enabled_
  // and check_ stay empty if no handler sets them.
  ui::CommandState State(CMainFrame& f, uint32_t id) {
    ui::CommandState s(id);
    ui::RouteUpdate(f.CommandRoute(), s);
    return s;
  }
};

TEST_F(WindowCommandsTest, PaneTogglesShowHideAndCheckEachPane) {
  CMainFrame::Furniture furniture = ProgramFurniture();
  TestFrame frame(furniture);
  ASSERT_TRUE(frame.Create("kelda", MainMenu()));
  frame.MainWindow()->show();
  h.Pump();
  for (uint32_t id : {ID_VIEW_COPY_TOOL, ID_VIEW_PAGE_TOOL}) {
    SCOPED_TRACE(id);
    // A missing check state becomes -1 and counts as unchecked. The expectations are built on the
    // starting state, so the test holds whether a pane begins shown or hidden; two toggles must
    // lead back to it.
    const bool before = State(frame, id).check_.value_or(-1) == 1;
    EXPECT_TRUE(h.Command(frame, id));
    h.Pump();
    EXPECT_EQ(State(frame, id).check_, before ? 0 : 1);
    EXPECT_TRUE(h.Command(frame, id));
    h.Pump();
    EXPECT_EQ(State(frame, id).check_, before ? 1 : 0);
  }
  // A pane the program does not make: no effect, unchecked.
  EXPECT_TRUE(h.Command(frame, ID_VIEW_SCAN_TOOL));
  EXPECT_EQ(State(frame, ID_VIEW_SCAN_TOOL).check_, 0);
}

TEST_F(WindowCommandsTest, PasteNewImageIsEnabledExactlyWithTheEditingClipboardAndReportsAFailure) {
  TestFrame frame;
  ASSERT_TRUE(frame.Create("kelda", MainMenu()));
  EXPECT_EQ(State(frame, ID_EDIT_PASTE_NEW).enabled_, false);
  auto* edit = new PasteEdit;
  frame.m_editClipboard.SetClipboardEdit(edit);
  EXPECT_EQ(State(frame, ID_EDIT_PASTE_NEW).enabled_, true);
  EXPECT_TRUE(h.Command(frame, ID_EDIT_PASTE_NEW));
  EXPECT_EQ(edit->pastes, 1);
  // The paste returned FALSE, so exactly one failure, with id 0, is reported.
  EXPECT_EQ(edit->failures, std::vector<int>{0});
  edit->result = TRUE;
  EXPECT_TRUE(h.Command(frame, ID_EDIT_PASTE_NEW));
  // The count stays at 1: a paste that succeeds adds no report.
  EXPECT_EQ(edit->failures.size(), 1u);
  frame.m_editClipboard.Empty();
  EXPECT_EQ(State(frame, ID_EDIT_PASTE_NEW).enabled_, false);
}

TEST_F(WindowCommandsTest, WebPagesGoToTheOpenerAndAMissingOneGives993) {
  TestFrame frame;
  ASSERT_TRUE(frame.Create("kelda", MainMenu()));
  // The process id keeps test programs that run at the same time out of each other's folder.
  const std::filesystem::path dir = std::filesystem::temp_directory_path() / ("kelda-opener-" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  const std::filesystem::path opener = dir / "opener", log = dir / "log";
  {
    std::ofstream script(opener);
    script << "#!/bin/sh\necho \"$1\" >> '" << log.string() << "'\n";
  }
  std::filesystem::permissions(opener, std::filesystem::perms::owner_all);
  WebOpenerProgram() = opener.string();
  EXPECT_TRUE(h.Command(frame, ID_FRAME_ALWAYS_2));
  EXPECT_TRUE(h.Command(frame, ID_FRAME_ALWAYS_1));
  std::ifstream in(log);
  std::string first, second;
  std::getline(in, first);
  std::getline(in, second);
  EXPECT_EQ(first, HomePageAddress());
  EXPECT_EQ(second, SupplyPageAddress());
  EXPECT_TRUE(h.Prompts().empty());
  WebOpenerProgram() = (dir / "missing").string();
  EXPECT_TRUE(h.Command(frame, ID_FRAME_ALWAYS_2));
  ASSERT_EQ(h.Prompts().size(), 1u);
  EXPECT_EQ(h.Prompts().Last().text, "ブラウザの起動に失敗しました。");
  // The program name is global, so the usual opener is put back for the tests that follow.
  WebOpenerProgram() = "xdg-open";
  std::filesystem::remove_all(dir);
}

TEST_F(WindowCommandsTest, ASecondThumbnailsCommandActivatesTheBrowserAndABusyViewBeeps) {
  TestFrame frame;
  ASSERT_TRUE(frame.Create("kelda", MainMenu()));
  frame.MainWindow()->show();
  ui::DocumentType browse([] { return std::make_unique<ui::Document>(); },
                          [](ui::Document&) { return std::make_unique<BrowserChild>(); });
  // The frame gets only the address of a local template, which has to live until the windows are
  // closed at the end.
  TheFrameServices().browseTemplate = &browse;
  int starts = 0;
  TheFrameServices().startBrowser = [&](ui::MdiChild&, const std::string&, const std::string&) { ++starts; };
  EXPECT_TRUE(h.Command(frame, ID_THUMBNAIL_WINDOW));
  ASSERT_EQ(browse.Documents().size(), 1u);
  ui::MdiChild* browser = frame.FindBrowseFrame();
  ASSERT_NE(browser, nullptr);
  EXPECT_EQ(starts, 1);
  // Another window becomes active; the command brings the browser back instead of a second one.
  ui::DocumentType other([] { return std::make_unique<ui::Document>(); },
                         [](ui::Document&) { return std::make_unique<BrowserChild>(); });
  ASSERT_NE(other.OpenDocumentFile(frame), nullptr);
  // Makes sure the browser really lost the activation, or the check after the second command would
  // prove nothing.
  ASSERT_NE(frame.MDIGetActive(), browser);
  EXPECT_TRUE(h.Command(frame, ID_THUMBNAIL_WINDOW));
  EXPECT_EQ(browse.Documents().size(), 1u);
  EXPECT_EQ(frame.MDIGetActive(), browser);
  // A main view with a zoom drag under way: a beep and nothing opens.
  auto* view = dynamic_cast<CQUILLARNView*>(browser->GetActiveView());
  ASSERT_NE(view, nullptr);
  view->SetZoomDragState(1);
  // Beeps are counted from here, so earlier ones do not matter.
  const int beeps = h.Beeps();
  EXPECT_TRUE(h.Command(frame, ID_FILE_FIND));
  EXPECT_EQ(h.Beeps(), beeps + 1);
  view->SetZoomDragState(0);
  // The document types are declared after the frame and so are destroyed before it; the windows
  // made from them are closed while they still exist.
  frame.CloseAllChildren();
}

TEST_F(WindowCommandsTest, ModelSetupHandsTheNetworkTargetOverAlsoAfterCancel) {
  TestFrame frame;
  ASSERT_TRUE(frame.Create("kelda", MainMenu()));
  frame.m_scanSettings.m_bNetworkConnect = TRUE;
  frame.m_scanSettings.m_nAddress = 0x0100007F;
  // Gives the bytes 1 to 6, which is why the byte at index 5 must arrive as 6.
  for (int i = 0; i < 6; ++i) frame.m_scanSettings.m_abNodeAddress[i] = BYTE(i + 1);
  int shown = 0;
  TheFrameServices().modelSetup = [&](ModelSetupValues& v) {
    ++shown;
    EXPECT_EQ(v.nAddress, 0x0100007F);
    // Written only to the values passed to the dialog. After the cancel both the frame and the
    // network target must still have the old address.
    v.nAddress = 0x0200007F;  // changed, but cancelled
    return int(ui::IDCANCEL);
  };
  // Empties the global target first, so the values found afterwards can only come from the
  // command.
  scan::SetNetworkTarget(FALSE, 0, nullptr);
  EXPECT_TRUE(h.Command(frame, ID_SCAN_MODEL));
  EXPECT_EQ(shown, 1);
  const scan::NetworkConnectionState& target = scan::GetNetworkConnectionState();
  EXPECT_TRUE(target.bNetworkConnect);
  EXPECT_EQ(target.nAddress, 0x0100007Fu);
  EXPECT_EQ(target.abNodeAddress[5], 6);
  EXPECT_EQ(frame.m_scanSettings.m_nAddress, 0x0100007F);
}

TEST_F(WindowCommandsTest, CustomizeIsModelessWithItsCommandsAndToolBarsPages) {
  TestFrame frame;
  ASSERT_TRUE(frame.Create("kelda", MainMenu()));
  frame.MainWindow()->show();
  const size_t before = frame.GetStandardToolBar().Buttons().size();
  EXPECT_TRUE(h.Command(frame, ID_TOOL_CUSTOMIZE));  // back at once: no modal loop
  ui::Dialog* dlg = ui::ToolBarCustomization();
  ASSERT_NE(dlg, nullptr);
  ui::test::DialogDriver d(*dlg);
  EXPECT_TRUE(d.Visible(121));
  EXPECT_FALSE(d.Visible(131));
  EXPECT_GT(dlg->GetItemCount(121), 50);  // the commands of the menus
  // Takes the first command in the list and adds it to the standard tool bar, which then has one
  // button more.
  EXPECT_TRUE(d.Select(121, 0));
  EXPECT_TRUE(d.Click(123));
  EXPECT_EQ(frame.GetStandardToolBar().Buttons().size(), before + 1);
  // List 120 switches the pages: entry 1 hides the command list 121 and shows the tool bar list
  // 131.
  EXPECT_TRUE(d.Select(120, 1));  // the tool-bars page
  EXPECT_TRUE(d.Visible(131));
  EXPECT_FALSE(d.Visible(121));
  EXPECT_EQ(dlg->GetItemCount(131), 2);
  EXPECT_TRUE(d.Select(131, 0));
  EXPECT_TRUE(d.Click(133));  // reset: the bar's own buttons again
  EXPECT_EQ(frame.GetStandardToolBar().Buttons().size(), before);
  // The second entry is the page tool bar; button 132 switches its visibility, so the bar must be
  // hidden afterwards.
  EXPECT_TRUE(d.Select(131, 1));
  EXPECT_TRUE(d.Click(132));
  EXPECT_FALSE(frame.GetPageToolBar().Bar()->isVisible());
  d.Click(ui::IDOK);
  EXPECT_EQ(ui::ToolBarCustomization(), nullptr);
}

// ---- the scanner adjustment on emulated scanners -------------------------------------------------

class ScannerAdjustmentTest : public EmulatorFixture {
 protected:
  ScannerAdjustmentTest() { RegisterKeldaStrings(); }
  void SetUp() override {
    EmulatorFixture::SetUp();
    ASSERT_TRUE(frame.Create("kelda", MainMenu()));
    FrameServices& s = TheFrameServices();
    s.scanner = &scan::LibraryExports();
    s.connectNetworkScanner = [this](int, BOOL, BOOL) { ++connects; return TRUE; };
    s.disconnectNetworkScanner = [this](BOOL) { ++disconnects; };
    s.adjustPanel = [this](AdjustPanelValues& v) {
      panelFlags.push_back(v.bFirmwareFlag);
      // A fixed value that the tests look for in the frame's settings, to show that an accepted
      // panel is taken over.
      v.nMeasuredDistance = 1234;
      return int(ui::IDOK);
    };
    frame.m_scanSettings.m_nInterface = NK_INTERFACE_STI_USB;
    frame.m_scanSettings.m_bAutoScsiDetect = TRUE;
  }
  void TearDown() override {
    // The functions installed above capture this object, so they are removed before the emulator
    // is taken down.
    TheFrameServices() = FrameServices{};
    EmulatorFixture::TearDown();
  }
  bool Enabled() {
    ui::CommandState s(ID_TOOL_SCANNER_ADJUST);
    ui::RouteUpdate(frame.CommandRoute(), s);
    // A state that no handler has set counts as disabled.
    return s.enabled_.value_or(false);
  }

  ui::test::Harness h;
  CountingApp app;
  TestFrame frame;
  int connects = 0, disconnects = 0;
  std::vector<BOOL> panelFlags;
};

TEST_F(ScannerAdjustmentTest, TheFirmwareFlagFollowsTheScannersVersion) {
  struct Case {
    int model;
    const char* attached;  // null: no scanner
    const char* revision;
    BOOL flag;
  };
  // The first two cases lie on either side of the limit: revision 0150 sets the flag, 0149 does
  // not. With no scanner attached the model decides, so 62 gives FALSE and 57 gives TRUE.
  for (const Case& c : {Case{61, "RKQ847-75", "0150", TRUE}, Case{61, "RKQ847-75", "0149", FALSE},
                        Case{62, nullptr, "", FALSE}, Case{57, nullptr, "", TRUE}}) {
    SCOPED_TRACE(c.model);
    if (c.attached) Attach(c.attached)->SetRevision(c.revision);
    else devices_.Write("");
    frame.m_nScannerModel = c.model;
    // Cleared for each case, so the check for one entry means that this command opened the panel
    // exactly once.
    panelFlags.clear();
    EXPECT_TRUE(Enabled());
    EXPECT_TRUE(h.Command(frame, ID_TOOL_SCANNER_ADJUST));
    ASSERT_EQ(panelFlags.size(), 1u);
    EXPECT_EQ(panelFlags[0], c.flag);
    EXPECT_EQ(frame.m_scanSettings.m_nMeasuredDistance, 1234);
  }
  // One connection and one disconnection for each of the four cases, also for the two without a
  // scanner.
  EXPECT_EQ(connects, 4);
  EXPECT_EQ(disconnects, 4);
}

TEST_F(ScannerAdjustmentTest, ServiceModeAndTheCommandsState) {
  // A TWAIN source without detection: disabled; a model the maker's: 1132 when run anyway.
  frame.m_nScannerModel = 900;
  EXPECT_FALSE(Enabled());
  // Sent although the command is disabled, so the handler must check the model itself and show the
  // message.
  h.Command(frame, ID_TOOL_SCANNER_ADJUST);
  ASSERT_EQ(h.Prompts().size(), 1u);
  EXPECT_EQ(h.Prompts().Last().text, "スキャナの調整が実行できません。");
  // Service mode: No opens nothing.
  frame.m_nScannerModel = 61;
  frame.m_bAboutService = TRUE;
  ui::DocumentType maintenance([] { return std::make_unique<ui::Document>(); },
                               [](ui::Document&) { return std::make_unique<BrowserChild>(); });
  TheFrameServices().maintenanceTemplate = &maintenance;
  // The answer is set before the command, because the question is asked while the command runs.
  h.Answer(ui::IDNO);
  h.Command(frame, ID_TOOL_SCANNER_ADJUST);
  EXPECT_TRUE(maintenance.Documents().empty());
  EXPECT_TRUE(panelFlags.empty());
  // Yes: the maintenance window, maximised; while it is open the command is disabled.
  h.Answer(ui::IDYES);
  h.Command(frame, ID_TOOL_SCANNER_ADJUST);
  ASSERT_EQ(maintenance.Documents().size(), 1u);
  ASSERT_NE(frame.MDIGetActive(), nullptr);
  EXPECT_TRUE(frame.MDIGetActive()->IsZoomed());
  // The open maintenance document is what disables the command; closing its window enables it
  // again.
  EXPECT_FALSE(Enabled());
  frame.CloseAllChildren();
  EXPECT_TRUE(Enabled());
  // A window that refuses to open leaves no document behind: the command stays enabled.
  ui::DocumentType refusing([] { return std::make_unique<ui::Document>(); },
                            [](ui::Document&) { return std::make_unique<RefusingChild>(); });
  TheFrameServices().maintenanceTemplate = &refusing;
  h.Answer(ui::IDYES);
  h.Command(frame, ID_TOOL_SCANNER_ADJUST);
  EXPECT_TRUE(refusing.Documents().empty());
  EXPECT_TRUE(Enabled());
  // The templates are local to this test and end before the frame does, so the global pointer is
  // cleared first.
  TheFrameServices().maintenanceTemplate = nullptr;
}

}  // namespace
}  // namespace kelda::test
