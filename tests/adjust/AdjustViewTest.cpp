// The calibration program's main window with its view, headless: the set-up and firmware
// commands open their dialogs with the document's values and take the set-up's answer back, and
// an open procedure dialog receives the view's Enter and Esc.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <vector>

#include <QCoreApplication>
#include <QEvent>
#include <QAction>
#include <QToolBar>
#include <QWidget>

#include "adjust/AdjustCalibrationDialog.h"
#include "adjust/AdjustColorMatchDialog.h"
#include "adjust/AdjustDialog.h"
#include "adjust/AdjustDoc.h"
#include "adjust/AdjustTexts.h"
#include "adjust/AdjustSettings.h"
#include "adjust/AdjustUpdateDialog.h"
#include "adjust/MainFrame.h"
#include "adjust/AdjustView.h"
#include "adjust/AdjustStrings.h"
#include "app/CommandIds.h"
#include "frame/CommandPictures.h"
#include "frame/MainVisualManager.h"
#include "image/Dib24Bpp.h"
#include "adjust/ScanSetupDialog.h"
#include "platform/core/Profile.h"
#include "platform/ui/Bars.h"
#include "platform/ui/test/Harness.h"
#include "scan/DetectScanner.h"
#include "scan/NetworkTarget.h"
#include "scanner/include/norvik32.h"
#include "tests/platform/ProfileTestSupport.h"
#include "tests/scanner/EmulatorFixture.h"

namespace {

using namespace adjust;

// Drives real commands, clicks and key presses through a main frame joined to a document, an
// emulated scanner and a temporary settings file. A typical test puts a model code and interface
// number into the document, sends a command to the frame, works the dialog that opens and then
// reads the result from the document, view or status bar. Modal dialogs are answered by handlers
// registered before the command is sent, while modeless procedure dialogs are fetched from the
// view afterwards. The fixture builds all these objects anew for a test and takes the frame down
// before the document it refers to.
class AdjustViewTest : public EmulatedScanners {
 protected:
  // The order matters: the harness exists before any window is made, and the document before the
  // frame, which is created on it. View() dereferences the frame's view, so the save hook can be
  // set after Create has succeeded and not earlier.
  void SetUp() override {
    EmulatedScanners::SetUp();
    h_ = std::make_unique<ui::test::Harness>();
    scan::ResetNetworkConnectionState();
    scan::SetDeviceListCalls({NKCreateDeviceList, NKGetDeviceListSize, NKGetDeviceInfo, NKDeleteDeviceList});
    profile_ = std::make_unique<plat::Profile>(folder_ / "adjust.ini");
    doc_ = std::make_unique<CAdjustDoc>();
    frame_ = std::make_unique<CMainFrame>();
    ASSERT_TRUE(frame_->Create(*doc_));
    ui::SetMainFrame(frame_.get());
    // Sends the view's saves to adjust.ini in the test's own folder, so a test can read back what
    // a command stored. The hook captures the fixture and needs profile_ for as long as the view
    // may save.
    View().saveSettings = [this](CAdjustDoc& d) { d.SaveSettings(*profile_); };
    frame_->ShowWindow(ui::SW_SHOW);
  }
  // Undoes SetUp in roughly reverse order. The main frame registration is cleared before the frame
  // is destroyed, so no pointer to a dead window remains, and the frame goes before the document.
  // The device list calls and the network connection state are kept outside the fixture and would
  // otherwise carry over into the next test.
  void TearDown() override {
    NKClose();
    ui::SetMainFrame(nullptr);
    frame_.reset();
    doc_.reset();
    scan::SetDeviceListCalls({});
    scan::ResetNetworkConnectionState();
    h_.reset();
    EmulatedScanners::TearDown();
  }
  CAdjustView& View() { return *frame_->View(); }

  // Declared first and therefore destroyed last, after the profile whose file lies in this folder.
  profiletest::Folder folder_;
  std::unique_ptr<ui::test::Harness> h_;
  std::unique_ptr<plat::Profile> profile_;
  std::unique_ptr<CAdjustDoc> doc_;
  std::unique_ptr<CMainFrame> frame_;
};

TEST_F(AdjustViewTest, SetupTakesTheAnswerBackAndStoresIt) {
  doc_->settings.model = 61;
  doc_->settings.interfaceNo = 4;
  doc_->settings.computerName = "HOST";
  // Automatic detection: the stored code stays.
  h_->OnModal(CScanSetupDialog::IDD, [&](ui::test::DialogDriver& d) {
    // The cast is unchecked; it relies on the handler being registered under this dialog's own
    // IDD.
    auto& dlg = static_cast<CScanSetupDialog&>(d.Dlg());
    EXPECT_EQ(dlg.m_strShareName, "HOST");
    ASSERT_TRUE(d.Select(CScanSetupDialog::IDC_MODEL, 0));
    d.Click(ui::IDOK);
  });
  EXPECT_TRUE(h_->Command(*frame_, ID_SCAN_SETUP));
  EXPECT_EQ(doc_->settings.model, 61);
  EXPECT_TRUE(doc_->settings.autoModelDetect);
  // Reads the profile again instead of the document, which proves that the command went through
  // the save hook.
  EXPECT_TRUE(LoadScanSettings(*profile_).autoModelDetect);

  // A model chosen: code and interface come back.
  h_->OnModal(CScanSetupDialog::IDD, [&](ui::test::DialogDriver& d) {
    // Entry 1 replaces both values, not just the model: code 61 becomes 25 and interface 4 becomes
    // 6.
    ASSERT_TRUE(d.Select(CScanSetupDialog::IDC_MODEL, 1));
    d.Click(ui::IDOK);
  });
  EXPECT_TRUE(h_->Command(*frame_, ID_SCAN_SETUP));
  EXPECT_EQ(doc_->settings.model, 25);
  EXPECT_FALSE(doc_->settings.autoModelDetect);
  const ScanSettings stored = LoadScanSettings(*profile_);
  EXPECT_EQ(stored.model, 25);
  EXPECT_EQ(stored.interfaceNo, 6);
}

TEST_F(AdjustViewTest, FirmwareCommandOnlyForAModelWithItsSlot) {
  auto scanner = Attach("RKQ847-75");
  std::vector<uint8_t> image(70000, 0x5A);
  doc_->settings.model = 61;
  doc_->settings.interfaceNo = 4;
  // Model 61 takes its image from slot 6. The 70000 bytes placed here are the size the dialog must
  // show.
  doc_->firmware[6].loaded = true;
  doc_->firmware[6].size = static_cast<uint32_t>(image.size());
  doc_->firmware[6].data = image;
  int opened = 0;
  h_->OnModal(CAdjustUpdateDialog::IDD, [&](ui::test::DialogDriver& d) {
    ++opened;
    auto& dlg = static_cast<CAdjustUpdateDialog&>(d.Dlg());
    EXPECT_EQ(dlg.m_nModelCode, 61);
    EXPECT_EQ(dlg.m_nImageSize, 70000u);
    d.Click(ui::IDCANCEL);
  });
  EXPECT_TRUE(h_->Command(*frame_, ID_SCAN_FIRMWARE));
  EXPECT_EQ(opened, 1);

  // Model 41 has no slot: the command does nothing even when it arrives.
  doc_->settings.model = 41;
  // The return value is left unchecked. What counts is that the dialog counter stays at 1 and that
  // no message appears.
  h_->Command(*frame_, ID_SCAN_FIRMWARE);
  EXPECT_EQ(opened, 1);
  EXPECT_TRUE(h_->Prompts().empty());
}

// Stands in for a procedure dialog and records what the view passes on: image points in picks,
// other keys in keys. This lets a test check the forwarding without a scanner or a real procedure.
class RecordingDialog : public CAdjustDialog {
 public:
  static const ui::DialogTemplate& Template() {
    // A function-local static, so the template is ready when the base constructor receives it and
    // outlives every dialog built from it.
    static const ui::DialogTemplate tpl{9100, "テスト", 120, 40, {}};
    return tpl;
  }
  RecordingDialog() : CAdjustDialog(Template()) {}
  void OnPickPoint(int x, int y) override { picks.push_back(POINT{x, y}); }
  void OnViewKeyDown(UINT key) override { keys.push_back(key); }
  std::vector<POINT> picks;
  std::vector<UINT> keys;
};

TEST_F(AdjustViewTest, CalibrationOpensModelessMarksColumnsOfTheCheckedChart) {
  auto scanner = Attach("RKQ847-75");
  // A model without a device name: the message, and no window stays.
  doc_->settings.model = 59;
  doc_->settings.interfaceNo = 4;
  h_->Command(*frame_, ID_SCAN_CALIBRATION);
  EXPECT_EQ(View().ProcedureDialog(), nullptr);
  ASSERT_FALSE(h_->Prompts().empty());
  EXPECT_EQ(h_->Prompts().Last().text, AdjustProgramText(300));

  doc_->settings.model = 61;
  EXPECT_TRUE(h_->Command(*frame_, ID_SCAN_CALIBRATION));
  // The view hands out the base type; the dynamic cast yields null if another kind of dialog was
  // opened, and the next line stops the test then.
  auto* dlg = dynamic_cast<CAdjustCalibrationDialog*>(View().ProcedureDialog());
  ASSERT_NE(dlg, nullptr);
  EXPECT_TRUE(View().DialogOpen());
  EXPECT_FALSE(CalibrationEnabled(View().State()));
  ui::test::DialogDriver d(*dlg);
  d.Click(CAdjustCalibrationDialog::kMarked);
  // The answer is queued before the click, because the check raises its prompt while the click is
  // still being handled.
  h_->Answer(ui::IDOK);
  d.Click(CAdjustCalibrationDialog::kCheck);
  EXPECT_EQ(h_->Prompts().Last().text, AdjustProgramText(610));
  ASSERT_EQ(doc_->GetPageCount(), 1);
  EXPECT_EQ(View().GetImageSize().cx, 25536);
  EXPECT_EQ(dlg->m_nPromptStep, 1);
  // The scanner must be released once the chart is in, although the dialog stays open.
  EXPECT_FALSE(scanner->Reserved());
  // The pointer leaving the dialog over its frame brings the column prompt back.
  ui::StatusBar* bar = frame_->GetStatusBar();
  ASSERT_NE(bar, nullptr);
  // Emptied first, so the prompt found afterwards can only have come from the leave event.
  bar->SetPaneText(0, "");
  QEvent leave(QEvent::Leave);
  QCoreApplication::sendEvent(dlg->Widget(), &leave);
  EXPECT_EQ(bar->GetPaneText(0), AdjustPromptText(1));
  // The point's x selects the column: picking (120, 5) marks column 120, and one mark is enough to
  // enable OK and Clear.
  dlg->OnPickPoint(120, 5);
  EXPECT_EQ(View().DataBuffer()->count, 1);
  EXPECT_TRUE(View().DataBuffer()->Test(120));
  EXPECT_TRUE(d.Enabled(ui::IDOK));
  EXPECT_TRUE(d.Enabled(CAdjustCalibrationDialog::kClear));
  // Close: the view forgets the dialog and its marks.
  d.Click(ui::IDCANCEL);
  EXPECT_EQ(View().ProcedureDialog(), nullptr);
  EXPECT_FALSE(View().DialogOpen());
  EXPECT_EQ(View().DataBuffer()->count, 0);
}

TEST_F(AdjustViewTest, ColorCorrectionTakesPointsFromTheViewAndEscGoesBack) {
  auto scanner = Attach("KH977-75");
  // The newest family is calibrated only; this model is corrected too.
  EXPECT_FALSE(ColorMatchEnabled(View().State(), 61));
  doc_->settings.model = 45;
  doc_->settings.interfaceNo = 4;
  ASSERT_TRUE(ColorMatchEnabled(View().State(), 45));
  EXPECT_TRUE(h_->Command(*frame_, ID_SCAN_COLOR_MATCH));
  auto* dlg = dynamic_cast<CAdjustColorMatchDialog*>(View().ProcedureDialog());
  ASSERT_NE(dlg, nullptr);
  // The same model that was allowed a moment ago is refused now, because a procedure dialog is
  // open.
  EXPECT_FALSE(ColorMatchEnabled(View().State(), 45));
  ui::test::DialogDriver d(*dlg);
  h_->Answer(ui::IDOK);
  d.Click(CAdjustColorMatchDialog::kScan);
  ASSERT_EQ(doc_->GetPageCount(), 1);
  EXPECT_FALSE(scanner->Reserved());
  ASSERT_TRUE(d.Enabled(CAdjustColorMatchDialog::kGet));
  d.Click(CAdjustColorMatchDialog::kGet);
  ui::StatusBar* bar = frame_->GetStatusBar();
  ASSERT_NE(bar, nullptr);
  EXPECT_EQ(dlg->m_nPromptStep, 2);
  EXPECT_EQ(bar->GetPaneText(0), AdjustPromptText(2));
  // Enter at the pointer takes a point; Esc takes it back, then leaves the picking.
  const POINT client = View().ImageToClient(POINT{20, 20});
  ui::SetCursorPos(View().ClientToScreen(client));
  h_->Key(View(), 0x0D);
  EXPECT_EQ(dlg->m_nPromptStep, 3);
  EXPECT_EQ(bar->GetPaneText(0), AdjustPromptText(3));
  h_->Key(View(), 0x1B);
  EXPECT_EQ(dlg->m_nPromptStep, 2);
  h_->Key(View(), 0x1B);
  EXPECT_EQ(dlg->m_nPromptStep, 0);
  EXPECT_EQ(bar->GetPaneText(0), AdjustPromptText(0));
  // Six points for this model: the built-in chart is no correction sheet.
  d.Click(CAdjustColorMatchDialog::kGet);
  // Picking starts at step 2 and moves on by one per point, so five points lead to step 7. The
  // sixth ends the picking, sets the step to 0 and brings the message.
  for (int i = 0; i < 5; ++i) dlg->OnPickPoint(20 + 100 * i, 20);
  EXPECT_EQ(dlg->m_nPromptStep, 7);
  dlg->OnPickPoint(600, 200);
  EXPECT_EQ(dlg->m_nPromptStep, 0);
  EXPECT_EQ(h_->Prompts().Last().text, AdjustProgramText(311));
  EXPECT_FALSE(d.Enabled(ui::IDOK));
  d.Click(ui::IDCANCEL);
  EXPECT_EQ(View().ProcedureDialog(), nullptr);
  EXPECT_TRUE(ColorMatchEnabled(View().State(), 45));
}

TEST_F(AdjustViewTest, FrameWearsTheSharedLookAndPicturesWhileItLives) {
  kelda::CMainVisualManager* look = kelda::CMainVisualManager::GetInstance();
  ASSERT_NE(look, nullptr);
  COLORREF dark = 0, light = 0;
  look->GetBarGradient(&dark, &light);
  // Compares the low byte, which is red in a COLORREF. Both halves are rounded down before adding:
  // 201 and 101 give 100 + 50 = 150, not 151.
  EXPECT_EQ(look->m_clrPaneFace & 0xFF, (dark & 0xFF) / 2 + (light & 0xFF) / 2);
  // Fit, 1:1, reduce, enlarge, each its own picture; every button shows one.
  const std::vector<ui::ToolButton> buttons = MainToolButtons();
  const std::vector<uint32_t> ids = {ID_VIEW_FIT, ID_VIEW_ZOOM_1_1, ID_VIEW_REDUCE, ID_VIEW_ENLARGE};
  ASSERT_EQ(buttons.size(), ids.size());
  plat::UniqueBitmap strip = MainToolBarPictures();
  ASSERT_TRUE(strip);
  // Four pictures of 16 pixels side by side. Stopping here on a wrong width keeps the reads below
  // inside the strip.
  ASSERT_EQ(strip->Width(), 16 * 4);
  std::vector<std::vector<uint32_t>> faces;
  for (size_t i = 0; i < buttons.size(); ++i) {
    EXPECT_EQ(buttons[i].id, ids[i]);
    EXPECT_EQ(buttons[i].image, static_cast<int>(i));
    std::vector<uint32_t> face;
    // Copies one 16 by 15 picture out of the strip; button 2, for example, starts at x = 32.
    for (int y = 0; y < 15; ++y)
      for (int x = 0; x < 16; ++x) face.push_back(strip->GetValue(16 * static_cast<int>(i) + x, y));
    // A count of 240 transparent pixels would mean an empty picture.
    EXPECT_NE(std::count(face.begin(), face.end(), kelda::kPictureTransparent), 16 * 15) << i;
    for (const auto& other : faces) EXPECT_NE(face, other) << i;
    faces.push_back(face);
  }
  ASSERT_FALSE(frame_->ToolBars().empty());
  for (QAction* action : frame_->ToolBars().front()->Bar()->actions()) {
    if (action->isSeparator()) continue;
    EXPECT_FALSE(action->icon().isNull()) << action->text().toStdString();
  }
  // Destroyed early to show that the shared look goes with the frame. TearDown's own reset then
  // finds an empty pointer and does nothing.
  frame_.reset();
  ui::SetMainFrame(nullptr);
  EXPECT_EQ(kelda::CMainVisualManager::GetInstance(), nullptr);
}

TEST_F(AdjustViewTest, SaveAsWritesTheChartAndKeepsTheProgramsTitle) {
  // Nothing to save without a chart: a beep, no file dialog.
  const int beeps = h_->Beeps();
  h_->Command(*frame_, kelda::ID_FILE_SAVE_AS);
  EXPECT_EQ(h_->Beeps(), beeps + 1);
  auto dib = std::make_unique<img::CDib24Bpp>();
  ASSERT_EQ(dib->Create(16, 8, nullptr, 0, 0, 0, 0, 0, 0), 1);
  // Sized by the line stride, not by 16 * 3, since a bitmap row may carry padding.
  std::vector<BYTE> row(static_cast<size_t>(dib->GetLineStride()), 0x40);
  for (int y = 0; y < 8; ++y) ASSERT_EQ(dib->WriteLines(row.data(), 1), 1);
  dib->EndAccess(1);
  ASSERT_TRUE(doc_->InsertPage(0, std::move(dib), 0, 200));
  const std::string target = (folder_ / "chart").string();
  // Answers the file dialog with a name that has no extension. The checks below therefore ask the
  // document for its final path instead of comparing it with target.
  h_->chooseFile = [&](ui::FileRequest& request) {
    request.paths = {target};
    return true;
  };
  EXPECT_TRUE(h_->Command(*frame_, kelda::ID_FILE_SAVE_AS));
  ASSERT_FALSE(doc_->GetPathName().empty());
  EXPECT_TRUE(std::filesystem::is_regular_file(doc_->GetPathName())) << doc_->GetPathName();
  // The pixels alone take 16 * 8 * 3 = 384 bytes, so the file must hold more than that.
  EXPECT_GT(std::filesystem::file_size(doc_->GetPathName()), 16u * 8u * 3u);
  EXPECT_EQ(doc_->GetTitle(), kDocTitle);
  EXPECT_EQ(frame_->GetWindowText(), kDocTitle);
}

TEST_F(AdjustViewTest, OpenDialogTakesEnterAndEscape) {
  RecordingDialog dlg;
  dlg.m_pView = &View();
  ASSERT_TRUE(dlg.Create(frame_.get()));
  View().SetProcedureDialog(&dlg);
  ui::SetCursorPos(View().ClientToScreen(POINT{3, 4}));
  h_->Key(View(), 0x0D);
  h_->Key(View(), 0x1B);
  ASSERT_EQ(dlg.picks.size(), 1u);
  // The expected point comes from the view's own conversion, so the test does not depend on scroll
  // position or zoom.
  const POINT expected = View().ClientToImage(3, 4);
  EXPECT_EQ(dlg.picks[0].x, expected.x);
  EXPECT_EQ(dlg.picks[0].y, expected.y);
  // Enter is missing from this list because it arrived as a pick.
  EXPECT_EQ(dlg.keys, std::vector<UINT>{0x1B});
  // The arrows move the pointer by an image pixel.
  h_->Key(View(), 0x27);
  EXPECT_EQ(ui::CursorPos().x, View().ClientToScreen(POINT{3, 4}).x + 1);
  // While a procedure dialog is open the other procedures wait.
  EXPECT_FALSE(SetupEnabled(View().State()));
  // The dialog lives on the stack, so the view has to let go of it before its window is destroyed
  // and the test returns.
  View().SetProcedureDialog(nullptr);
  dlg.DestroyWindow();
  EXPECT_TRUE(SetupEnabled(View().State()));
}

}  // namespace
