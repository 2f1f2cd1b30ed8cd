// The main frame's scan commands through the scan dialog's launch seam and a detection double:
// what each road hands the dialog, what it takes back, the scan pane, the slots and the TWAIN road.

#include <QComboBox>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <filesystem>
#include <memory>
#include <vector>

#include "app/AppProfile.h"
#include "app/QUILLARNDoc.h"
#include "image/DataFolder.h"
#include "image/Dib.h"
#include "platform/core/Profile.h"
#include "platform/core/StringTable.h"
#include "scan/DetectScanner.h"
#include "scan/ScanStrings.h"
#include "scan/ScanTwainLaunch.h"
#include "tests/frame/FrameTestSupport.h"
#include "tests/platform/TestFolder.h"

namespace kelda {
namespace {

namespace fs = std::filesystem;

// The scan pane as its template holds it (the pane class itself belongs to the scan engine).
std::unique_ptr<ui::Pane> MakeScanPaneFromIds() {
  // The tests address the controls by these numbers: 15202 is the document type list, 15203 the
  // scan button, 15206 the folder, 15207 the browse button and 15209 the file name.
  static const ui::DialogTemplate tpl{15200,
                                      "",
                                      400,
                                      20,
                                      {
                                          {15201, ui::ControlKind::Static, "原稿の種類:", {2, 4, 40, 8}},
                                          {15202, ui::ControlKind::Combo, "", {44, 2, 80, 60}, ui::CBS_DROPDOWNLIST},
                                          {15203, ui::ControlKind::Push, "スキャン実行", {128, 2, 50, 14}},
                                          {15206, ui::ControlKind::Edit, "", {182, 2, 100, 14}},
                                          {15207, ui::ControlKind::Push, "参照...", {286, 2, 40, 14}},
                                          {15209, ui::ControlKind::Edit, "", {330, 2, 66, 14}},
                                      }};
  return std::make_unique<ui::Pane>(tpl, 15200, ui::Pane::Dock::Top);
}

// A frame whose settings go to the test's profile for real; only its placement is left alone.
class ScanFrame : public CMainFrame {
 public:
  using CMainFrame::CMainFrame;
  // Counts the call and then runs the real saving, so a test can check both how often settings
  // were saved and what ended up in the profile.
  void SaveSettings() override {
    ++saves;
    CMainFrame::SaveSettings();
  }
  void WriteFramePlacement() override {}
  int saves = 0;
};

// What the launcher double reports back for the next scan. The defaults, cancelled with no page,
// are the one combination whose settings the frame does not take.
struct Answer {
  int result = ui::IDCANCEL;
  int pages = 0;
  // Edits the copy of the settings that goes back as the result; left empty, the result equals
  // what the frame sent.
  std::function<void(scan::CScanSettings&)> change;
};

// Stands in for the scan dialog: every launch is recorded in requests and answered from answer, so
// a test sets answer, runs a command and looks at both the request and the frame afterwards. The
// data folder, profile, launcher, detection and TWAIN functions are settings shared by the whole
// process, so the constructor points the first three at this test and the destructor puts all of
// them back.
class ScanCommandsTest : public test::FrameTest {
 protected:
  ScanCommandsTest() {
    fs::create_directories(folder_.path() / "data");
    fs::create_directories(folder_.path() / "out");
    img::SetDataFolderPath((folder_.path() / "data").string() + "/");
    profile_ = std::make_unique<plat::Profile>(folder_.path() / "profile.ini");
    SetAppProfile(profile_.get());
    scan::SetScanDialogLauncher([this](const scan::ScanDialogRequest& request, scan::ScanDialogResult& result) {
      requests.push_back(request);
      // The request holds only a pointer to the frame's settings, which may change after the
      // launch, so the model is copied at this moment to show what the dialog would have seen.
      modelAtLaunch.push_back(request.pSettings->m_nModel);
      // The change is made on a copy, never on the frame's own settings, so anything that differs
      // in the frame afterwards was taken over by the frame itself.
      result.settings.CopyFrom(*request.pSettings);
      if (answer.change) answer.change(result.settings);
      result.nResult = answer.result;
      result.nPagesScanned = answer.pages;
    });
  }
  // The launcher captures this object and the profile is held by a plain pointer. The body of a
  // destructor runs before the members are destroyed, so both are unhooked while they still exist.
  ~ScanCommandsTest() override {
    scan::SetScanDialogLauncher({});
    scan::SetDetectScannerFunction({});
    scan::SetTwainAcquireFunction({});
    SetAppProfile(nullptr);
    img::SetDataFolderPath("");
  }

  // A created frame on model `model` with detection off, its output in the test's folder.
  std::unique_ptr<ScanFrame> MakeFrame(int model, bool withScanPane = false) {
    CMainFrame::Furniture f;
    if (withScanPane) f.scanPane = MakeScanPaneFromIds;
    auto frame = std::make_unique<ScanFrame>(f);
    EXPECT_TRUE(frame->Create("kelda", MainMenu()));
    frame->m_nScannerModel = model;
    // With detection on, a scan would first ask the detection function for a model; tests that
    // want that switch it on again and install their own function.
    frame->m_bAutoModelDetect = FALSE;
    frame->m_scanSettings.SetModel(model, FALSE);
    frame->m_scanSettings.m_strDirectoryName = OutFolder();
    frame->m_scanSettings.m_strFileName = "SCAN0005.TIF";
    // Tests change cmdInfo after this call and read m_nError back from it, so the frame has to
    // work with this very object and not with a copy. As a fixture member it outlives the frames
    // the tests make.
    frame->ApplyCommandLine(cmdInfo);
    return frame;
  }
  std::string OutFolder() const { return (folder_.path() / "out").string() + "/"; }
  // Settings-set files for the frame's model.
  static void WriteDocumentTypes(CMainFrame& frame, const std::vector<std::string>& titles) {
    // The file is written for the type name the settings currently hold, so each title is put
    // there in turn and the frame's own name is restored at the end.
    const std::string keep = frame.m_scanSettings.m_strDocumentTypeName;
    for (const std::string& t : titles) {
      frame.m_scanSettings.m_strDocumentTypeName = t;
      frame.m_scanSettings.WriteDocumentTypeFile(FALSE);
    }
    frame.m_scanSettings.m_strDocumentTypeName = keep;
  }

  // Declared first and so destroyed last, because the profile's file lies inside this folder.
  TestFolder folder_;
  std::unique_ptr<plat::Profile> profile_;
  CScanCommandLineInfo cmdInfo;
  std::vector<scan::ScanDialogRequest> requests;
  std::vector<int> modelAtLaunch;
  Answer answer;
};

TEST_F(ScanCommandsTest, EachRoadHandsTheDialogItsValues) {
  auto frame = MakeFrame(61);
  // Only some of the flags are switched on. The colour adjustment flag stays off and is expected
  // off, so a value handed over under the wrong name would show.
  frame->m_bFullColor = TRUE;
  frame->m_bNoGapAdjust = TRUE;
  frame->m_bRKQCompatibleMode = TRUE;
  frame->m_bOverwrite = TRUE;
  frame->m_strMailName = "scans";
  frame->m_strMailSmtpServer = "127.0.0.1";
  frame->m_nMailSmtpPort = 2525;
  // Set after the frame has taken the command line, and still expected as 3 in the request.
  cmdInfo.m_nThread = 3;

  // This start request is good for one scan: the first command carries it and clears it, so the
  // second request must not start by itself.
  frame->m_bScanStart = TRUE;
  ASSERT_TRUE(h.Command(*frame, ID_SCAN));
  ASSERT_TRUE(h.Command(*frame, ID_SCAN_AND_PRINT));
  ASSERT_TRUE(h.Command(*frame, ID_SCAN_BUTTON_LAUNCH));
  ASSERT_EQ(requests.size(), 3u);

  const scan::ScanDialogRequest& scan = requests[0];
  EXPECT_EQ(scan.nModel, 61);
  // The dialog gets the frame's own settings by address, not a copy.
  EXPECT_EQ(scan.pSettings, &frame->m_scanSettings);
  EXPECT_TRUE(scan.bFullColor);
  EXPECT_FALSE(scan.bNoColorAdjust);
  EXPECT_TRUE(scan.bNoGapAdjust);
  EXPECT_TRUE(scan.bRKQCompatibleMode);
  EXPECT_TRUE(scan.bOverwrite);
  EXPECT_FALSE(scan.bPrintAfterScan);
  EXPECT_TRUE(scan.bMailAvailable);
  ASSERT_TRUE(scan.mail.has_value());
  EXPECT_EQ(scan.mail->m_strMailName, "scans");
  EXPECT_EQ(scan.mail->m_strMailSmtpServer, "127.0.0.1");
  EXPECT_EQ(scan.mail->m_nMailSmtpPort, 2525);
  EXPECT_TRUE(scan.bScanStart) << "the command line's scan start";
  EXPECT_FALSE(scan.bButtonLaunch);
  EXPECT_EQ(scan.pTargetDoc, nullptr);
  EXPECT_EQ(scan.nThread, 3);

  const scan::ScanDialogRequest& print = requests[1];
  EXPECT_TRUE(print.bPrintAfterScan);
  EXPECT_FALSE(print.bMailAvailable);
  // The frame has mail values for all three commands, but scan and print neither offers mail nor
  // passes the values on.
  EXPECT_FALSE(print.mail.has_value());
  EXPECT_FALSE(print.bScanStart) << "cleared after the first scan";
  EXPECT_TRUE(print.bFullColor);

  const scan::ScanDialogRequest& button = requests[2];
  // The flag from the command line is used up by now, so the button launch must have asked for the
  // immediate start itself.
  EXPECT_TRUE(button.bScanStart);
  EXPECT_TRUE(button.bButtonLaunch);
  EXPECT_TRUE(button.bMailAvailable);
  EXPECT_FALSE(frame->m_bScanStart);
  EXPECT_FALSE(frame->m_bScannerButton);
}

TEST_F(ScanCommandsTest, TheResultIsTakenOnlyWithOkOrAPage) {
  auto frame = MakeFrame(61);
  frame->m_scanSettings.m_strDocumentTypeName = "図面";
  // The path is worked out beforehand so that the test can show the file is absent after the first
  // scan and present after the second.
  const std::string setFile = frame->m_scanSettings.GetDocumentTypeFilePath("図面");
  answer.change = [](scan::CScanSettings& s) { s.m_strFileName = "DRAWING.TIF"; };

  // Neither OK nor a page: the changed file name is dropped, no settings file is written and
  // m_nError stays 0.
  answer.result = ui::IDCANCEL;
  answer.pages = 0;
  ASSERT_TRUE(h.Command(*frame, ID_SCAN));
  EXPECT_EQ(frame->m_scanSettings.m_strFileName, "SCAN0005.TIF");
  EXPECT_FALSE(fs::exists(setFile));
  EXPECT_EQ(cmdInfo.m_nError, 0);

  answer.pages = 1;  // cancelled after one page
  ASSERT_TRUE(h.Command(*frame, ID_SCAN));
  EXPECT_EQ(frame->m_scanSettings.m_strFileName, "DRAWING.TIF");
  EXPECT_TRUE(fs::exists(setFile)) << "the dialog's settings become the type's settings-set file";
  // The value goes from 0 to 1 with the first result that is taken, even though the dialog was
  // cancelled.
  EXPECT_EQ(cmdInfo.m_nError, 1);
  // All three flags are raised so that the scan pane reloads its type list, folder and file name
  // at the next idle round.
  EXPECT_TRUE(frame->m_bRefreshDocTypes && frame->m_bRefreshFolder && frame->m_bRefreshFileName);
  EXPECT_EQ(frame->saves, 0) << "settings are saved after a scan only with detection on";
}

TEST_F(ScanCommandsTest, DetectionSwitchesTheModelFirstAndSavesAfterwards) {
  // The frame starts on 63 and detection answers 61, so each later 61 shows that the detected
  // model won.
  auto frame = MakeFrame(63);
  frame->m_bAutoModelDetect = TRUE;
  cmdInfo.m_nGamma = 180;
  // Switched on only so that the test can see a successful detection of a local device switch it
  // off.
  frame->m_scanSettings.m_bNetworkConnect = TRUE;
  // The model, the interface code and the device name come back through the pointers; the return
  // value says whether a scanner was found.
  scan::SetDetectScannerFunction([](int* model, short* code, std::string* device, BOOL show, BOOL) {
    EXPECT_TRUE(show);
    *model = 61;
    *code = 4;
    *device = "emulator:0";
    return TRUE;
  });
  answer.result = ui::IDOK;
  ASSERT_TRUE(h.Command(*frame, ID_SCAN));
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].nModel, 61);
  EXPECT_EQ(modelAtLaunch[0], 61) << "the settings took the model before the dialog";
  EXPECT_EQ(frame->m_scanSettings.m_nGammaOverride, 180) << "the command line's gamma survives the model change";
  EXPECT_EQ(frame->m_scanSettings.m_nInterface, 4);
  EXPECT_EQ(frame->m_scanSettings.m_strDeviceName, "emulator:0");
  EXPECT_FALSE(frame->m_scanSettings.m_bNetworkConnect);
  EXPECT_EQ(frame->saves, 1);
  // Read from the profile itself, which shows that the save after the scan really wrote the
  // detected model.
  EXPECT_EQ(AppProfile().GetInt("Scan", "Scanner", -1), 61);

  // A failed detection (it has shown its own message) opens nothing.
  scan::SetDetectScannerFunction([](int*, short*, std::string*, BOOL, BOOL) { return FALSE; });
  ASSERT_TRUE(h.Command(*frame, ID_SCAN_AND_PRINT));
  // Still the one request from the first scan, so the failed detection ended the command before
  // the dialog.
  EXPECT_EQ(requests.size(), 1u);
}

TEST_F(ScanCommandsTest, ButtonLaunchTurnsDetectionOffForGoodAndNeedsOurOwnModel) {
  auto frame = MakeFrame(61);
  frame->m_bAutoModelDetect = TRUE;
  scan::SetDetectScannerFunction([](int* model, short*, std::string*, BOOL, BOOL) {
    *model = 61;
    return TRUE;
  });
  // Set by hand, as if a scanner button had started the program; the launch must turn detection
  // off in the frame.
  frame->m_bScannerButton = TRUE;
  ASSERT_TRUE(h.Command(*frame, ID_SCAN_BUTTON_LAUNCH));
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_TRUE(requests[0].bButtonLaunch);
  EXPECT_FALSE(frame->m_bAutoModelDetect);
  frame->SaveSettings();
  {
    // Built directly and not with MakeFrame, which switches detection off itself and would hide
    // what the profile holds.
    ScanFrame next;
    ASSERT_TRUE(next.Create("kelda", MainMenu()));
    EXPECT_FALSE(next.m_bAutoModelDetect) << "still off after a restart";
  }

  // A TWAIN source opens no dialog for a button, neither through the launch nor through Scan.
  auto twain = MakeFrame(900);
  twain->m_bScannerButton = TRUE;
  ASSERT_TRUE(h.Command(*twain, ID_SCAN_BUTTON_LAUNCH));
  EXPECT_EQ(requests.size(), 1u);
  EXPECT_FALSE(twain->m_bScannerButton);
  // The same through the ordinary scan command with another model; here both the button flag and
  // the start flag must be cleared although nothing was scanned.
  auto partner = MakeFrame(5);
  partner->m_bScannerButton = partner->m_bScanStart = TRUE;
  ASSERT_TRUE(h.Command(*partner, ID_SCAN));
  EXPECT_EQ(requests.size(), 1u);
  EXPECT_FALSE(partner->m_bScannerButton || partner->m_bScanStart);
}

TEST_F(ScanCommandsTest, ScanningIntoADocumentKeepsTheFramesOutput) {
  auto frame = MakeFrame(61);
  // Each of these output values differs from what the dialog sends back below, so a value that
  // slips through is noticed.
  frame->m_scanSettings.m_nFileType = 6;
  frame->m_scanSettings.m_bAutoFileName = TRUE;
  frame->m_scanSettings.m_bDirectFileSave = FALSE;
  CQUILLARNDoc doc;
  ASSERT_TRUE(doc.InsertPage(0, nullptr, 6, 200));
  answer.result = ui::IDOK;
  answer.change = [](scan::CScanSettings& s) {
    s.m_strFileName = "OTHER.TIF";
    s.m_strDirectoryName = "/elsewhere/";
    s.m_nFileType = 17;
    s.m_bAutoFileName = FALSE;
    s.m_bDirectFileSave = TRUE;
    // The one change here that does not concern the output; it must arrive in the frame while the
    // other five are ignored.
    s.m_nResolution = 300;
  };
  EXPECT_TRUE(frame->ScanIntoDocument(&doc, 2));
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].pTargetDoc, &doc);
  // The insert position given to ScanIntoDocument reaches the dialog unchanged.
  EXPECT_EQ(requests[0].nInsertPage, 2);
  // The file type offered comes from the document, which turns the frame's type 6 into its own
  // multi-page type.
  EXPECT_EQ(requests[0].nFileType, doc.GetMultiPageType(6));
  EXPECT_EQ(requests[0].strFileName, doc.GetFileDisplayName());
  EXPECT_FALSE(requests[0].bScanStart || requests[0].bButtonLaunch);
  EXPECT_EQ(frame->m_scanSettings.m_strFileName, "SCAN0005.TIF");
  EXPECT_EQ(frame->m_scanSettings.m_strDirectoryName, OutFolder());
  EXPECT_EQ(frame->m_scanSettings.m_nFileType, 6);
  EXPECT_TRUE(frame->m_scanSettings.m_bAutoFileName);
  EXPECT_FALSE(frame->m_scanSettings.m_bDirectFileSave);
  EXPECT_EQ(frame->m_scanSettings.m_nResolution, 300) << "the rest of the dialog's settings are taken";
  EXPECT_EQ(cmdInfo.m_nError, 1);

  answer.result = ui::IDCANCEL;
  // Cancelled with zero pages, so the document received nothing and the caller is told so.
  EXPECT_FALSE(frame->ScanIntoDocument(&doc, 0));
}

TEST_F(ScanCommandsTest, ATwainSourceGoesToTheAcquisition) {
  auto frame = MakeFrame(900);
  CQUILLARNDoc doc;
  // Not installed: the device error, nothing changes.
  EXPECT_FALSE(frame->ScanIntoDocument(&doc, 1));
  // With no acquisition function installed the call fails with this message instead of opening the
  // scan dialog.
  EXPECT_EQ(h.Prompts().Last().text, "TWAINデバイスでエラーが発生しました。");

  std::vector<scan::TwainAcquisition> seen;
  scan::SetTwainAcquireFunction([&](scan::TwainAcquisition& a) {
    // Recorded before the name is changed, so seen keeps the values the frame sent and not those
    // the acquisition returned.
    seen.push_back(a);
    a.m_strFileName = "SCAN0007.TIF";
    return TRUE;
  });
  frame->m_scanSettings.m_bTwainContinueScan = TRUE;
  EXPECT_TRUE(frame->ScanIntoDocument(&doc, 1));
  ASSERT_TRUE(h.Command(*frame, ID_SCAN));
  ASSERT_EQ(seen.size(), 2u);
  // The file type depends on the target: 17 when pages go into a document, 15 when the scan makes
  // a file of its own.
  EXPECT_EQ(seen[0].m_nFileType, 17);
  EXPECT_EQ(seen[0].m_pTargetDoc, &doc);
  EXPECT_EQ(seen[0].m_nInsertPage, 1);
  EXPECT_TRUE(seen[0].m_bContinuous);
  EXPECT_EQ(seen[1].m_nFileType, 15);
  EXPECT_EQ(seen[1].m_pTargetDoc, nullptr);
  // The first acquisition also returned SCAN0007.TIF, but it went into a document, so the frame
  // kept its name. Only the second scan, which has no target document, hands its name back to the
  // frame.
  EXPECT_EQ(seen[1].m_strFileName, "SCAN0005.TIF");
  EXPECT_EQ(frame->m_scanSettings.m_strFileName, "SCAN0007.TIF") << "the name the acquisition reached";
  EXPECT_TRUE(requests.empty());
  QMenu* menu = h.OpenMenu(*frame, {"スキャン(&S)"});
  ASSERT_NE(menu, nullptr);
  // Printing after the scan is not offered for a TWAIN source, while the plain scan stays
  // available.
  EXPECT_FALSE(h.Item(*menu, ID_SCAN_AND_PRINT)->enabled);
  EXPECT_TRUE(h.Item(*menu, ID_SCAN)->enabled);
}

TEST_F(ScanCommandsTest, CopyPaneButtonsAreScanAndScanAndPrint) {
  CMainFrame::Furniture f = ProgramFurniture();
  ScanFrame frame(f);
  ASSERT_TRUE(frame.Create("kelda", MainMenu()));
  frame.m_nScannerModel = 61;
  frame.m_bAutoModelDetect = FALSE;
  ui::Pane* pane = frame.GetCopyPane();
  ASSERT_NE(pane, nullptr);
  // Button 1799 must act as scan and 1774 as scan and print. The two menu commands follow, so
  // requests 0 and 1 from the pane can be compared with 2 and 3.
  ASSERT_TRUE(pane->OnCommand(1799, ui::BN_CLICKED));
  ASSERT_TRUE(pane->OnCommand(1774, ui::BN_CLICKED));
  ASSERT_TRUE(h.Command(frame, ID_SCAN));
  ASSERT_TRUE(h.Command(frame, ID_SCAN_AND_PRINT));
  ASSERT_EQ(requests.size(), 4u);
  EXPECT_FALSE(requests[0].bPrintAfterScan);
  EXPECT_TRUE(requests[1].bPrintAfterScan);
  EXPECT_FALSE(requests[1].mail.has_value());
  EXPECT_FALSE(requests[2].bPrintAfterScan);
  EXPECT_TRUE(requests[3].bPrintAfterScan);
}

// ---- The scan pane ----

class ScanPaneTest : public ScanCommandsTest {
 protected:
  struct Seen {
    bool combo, scan, folder, browse, name;
  };
  // The values are filled in by position, so their order must stay that of the members of Seen.
  Seen States(ui::Pane& p) {
    return {p.IsItemEnabled(15202), p.IsItemEnabled(15203), p.IsItemEnabled(15206), p.IsItemEnabled(15207),
            p.IsItemEnabled(15209)};
  }
};

TEST_F(ScanPaneTest, ControlsFollowTheModelAndItsDocumentTypes) {
  auto frame = MakeFrame(61, true);
  ui::Pane& pane = *frame->GetScanPane();
  // Written before the first idle round, because the pane fills its list from these files when it
  // refreshes.
  WriteDocumentTypes(*frame, {"A図面", "B地図", "C写真"});
  frame->m_scanSettings.m_strDocumentTypeName = "B地図";
  frame->MainWindow()->show();
  // The pane is not filled at creation; the idle round reads the frame's settings and the type
  // files into the controls.
  h.RunIdle();
  auto* combo = pane.ItemAs<QComboBox>(15202);
  ASSERT_EQ(combo->count(), 3);
  EXPECT_EQ(combo->currentText().toStdString(), "B地図") << "selected by the current type";
  // Each entry carries its index as data: the third entry holds 2.
  EXPECT_EQ(combo->itemData(2).toInt(), 2);
  Seen s = States(pane);
  EXPECT_TRUE(s.combo && s.scan && s.browse);
  EXPECT_EQ(pane.GetItemText(15206), OutFolder());
  EXPECT_EQ(pane.GetItemText(15209), "SCAN0005.TIF");
  h.RunIdle();  // the edits take their enabled state in the round after the refresh
  s = States(pane);
  EXPECT_TRUE(s.folder && s.name);

  // Emptied by the user, the folder edit keeps the folder; a typed one is taken.
  pane.SetItemText(15206, "");
  // The test sends the change notice itself, as the edit control would after typing; this is the
  // call in which the frame reads the text.
  pane.OnCommand(15206, ui::EN_CHANGE);
  EXPECT_EQ(frame->m_scanSettings.m_strDirectoryName, OutFolder());
  pane.SetItemText(15209, "MAP0001.TIF");
  pane.OnCommand(15209, ui::EN_CHANGE);
  EXPECT_EQ(frame->m_scanSettings.m_strFileName, "MAP0001.TIF");

  // A TWAIN source without detection empties and disables everything.
  frame->m_nScannerModel = 900;
  // The model was assigned directly, without a command that would ask for a refresh, so the test
  // raises the flags for the next idle round.
  frame->m_bRefreshDocTypes = frame->m_bRefreshFolder = frame->m_bRefreshFileName = TRUE;
  h.RunIdle();
  s = States(pane);
  EXPECT_FALSE(s.combo || s.scan || s.folder || s.browse || s.name);
  EXPECT_EQ(combo->count(), 0);
  EXPECT_EQ(pane.GetItemText(15206), "");
  EXPECT_EQ(pane.GetItemText(15209), "");

  // With detection on, the combo is off (the model is not known yet).
  frame->m_bAutoModelDetect = TRUE;
  h.RunIdle();
  EXPECT_FALSE(pane.IsItemEnabled(15202));
  QMenu* menu = h.OpenMenu(*frame, {"スキャン(&S)"});
  ASSERT_NE(menu, nullptr);
  // Model 900 alone would disable this command; with detection on another scanner may be found, so
  // it is enabled.
  EXPECT_TRUE(h.Item(*menu, ID_SCAN_AND_PRINT)->enabled);

  // A model without document types: nothing to scan from the pane.
  auto bare = MakeFrame(62, true);
  bare->MainWindow()->show();
  h.RunIdle();
  // A second round is needed because the edits take their enabled state one round after the
  // refresh; checking earlier could pass too soon.
  h.RunIdle();
  s = States(*bare->GetScanPane());
  EXPECT_FALSE(s.combo || s.scan || s.folder || s.browse || s.name);
  EXPECT_EQ(bare->GetScanPane()->GetItemText(15206), "");
}

TEST_F(ScanPaneTest, AMissingFolderStopsTheScanAtTheFolderEdit) {
  auto frame = MakeFrame(61, true);
  WriteDocumentTypes(*frame, {"A図面"});
  frame->MainWindow()->show();
  h.RunIdle();
  // Neither created nor given a closing separator, so one path serves for both the missing folder
  // check and the added separator.
  const std::string missing = (folder_.path() / "gone").string();
  frame->GetScanPane()->SetItemText(15206, missing);
  frame->GetScanPane()->OnCommand(15206, ui::EN_CHANGE);
  ASSERT_TRUE(frame->GetScanPane()->OnCommand(15203, ui::BN_CLICKED));
  EXPECT_EQ(h.Prompts().Last().text, "指定したフォルダが存在しません。正しいフォルダ名を指定してください。");
  EXPECT_EQ(frame->m_scanSettings.m_strDirectoryName, missing + "/") << "given its separator first";
  auto* edit = frame->GetScanPane()->ItemAs<QLineEdit>(15206);
  // The edit still shows the text as typed, without the separator, and all of it is selected so
  // that new typing replaces it.
  EXPECT_EQ(edit->selectedText().toStdString(), missing);
  EXPECT_EQ(frame->GetScanPane()->FocusedItem(), 15206u);
  // The menu command makes the same folder check, so neither way reaches the dialog.
  ASSERT_TRUE(h.Command(*frame, ID_SCAN));
  EXPECT_TRUE(requests.empty());

  // The pane's scan applies the chosen type without its file part and starts at once.
  frame->GetScanPane()->SetItemText(15206, OutFolder());
  frame->GetScanPane()->OnCommand(15206, ui::EN_CHANGE);
  ASSERT_TRUE(frame->GetScanPane()->OnCommand(15203, ui::BN_CLICKED));
  ASSERT_EQ(requests.size(), 1u);
  // The user has already chosen everything in the pane, so the dialog starts scanning at once, but
  // this does not count as a button launch.
  EXPECT_TRUE(requests[0].bScanStart);
  EXPECT_FALSE(requests[0].bButtonLaunch);
  EXPECT_EQ(frame->m_scanSettings.m_strDocumentTypeName, "A図面");
  EXPECT_EQ(frame->m_scanSettings.m_strDirectoryName, OutFolder());
}

// ---- Slots ----

TEST_F(ScanCommandsTest, SlotsSaveAndLoadTheScannerAndItsSettings) {
  auto frame = MakeFrame(61);
  // Sets the number of slots; the load and the save menu must then have four entries each.
  frame->m_nScanSettingList = 4;
  frame->m_scanSettings.m_nResolution = 400;

  // Saving slot 2: an empty title keeps the prompt open.
  h.OnModal(969, [&](ui::test::DialogDriver& d) {
    d.SetText(2158, "");
    d.Click(ui::IDOK);
    EXPECT_TRUE(d.IsOpen());
    EXPECT_EQ(h.Prompts().Last().text, "タイトルを入力してください。");
    d.SetText(2158, "A1 図面");
    d.Click(ui::IDOK);
  });
  // Offsets start at zero: first plus 1 is the second slot, index 1 in the frame's arrays and
  // section Scan2 in the profile.
  ASSERT_TRUE(h.Command(*frame, ID_SCAN_SAVE_SLOT_FIRST + 1));
  EXPECT_EQ(frame->m_strScanSlotTitle[1], "A1 図面");
  EXPECT_TRUE(frame->m_bScanSlotSaved[1]);
  EXPECT_EQ(AppProfile().GetString("Scan2", "Title", ""), "A1 図面");

  // Both values are moved away from what was saved, so finding 61 and 400 again proves that
  // loading restored them.
  frame->m_nScannerModel = 63;
  frame->m_scanSettings.m_nResolution = 200;
  ASSERT_TRUE(h.Command(*frame, ID_SCAN_SLOT_FIRST + 1));
  EXPECT_EQ(frame->m_nScannerModel, 61);
  EXPECT_EQ(frame->m_scanSettings.m_nResolution, 400);

  for (const char* popup : {"設定の読み込み(&L)", "設定の保存(&V)"}) {
    QMenu* menu = h.OpenMenu(*frame, {"スキャン(&S)", popup});
    ASSERT_NE(menu, nullptr) << popup;
    ASSERT_EQ(menu->actions().size(), 4) << popup;
    const bool load = std::string(popup).find("読み込み") != std::string::npos;
    for (int i = 0; i < 4; ++i) {
      QAction* a = menu->actions()[i];
      // Saving is possible into each slot, loading only from one that was saved. In the load menu
      // entry 0 gives false and entry 1 true; in the save menu all four give true.
      EXPECT_EQ(a->isEnabled(), !load || i == 1) << popup << " " << i;
    }
    EXPECT_EQ(menu->actions()[1]->text().toStdString(), "A1 図面");
  }
}

}  // namespace
}  // namespace kelda
