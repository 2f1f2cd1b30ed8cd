// The scan dialog on an emulated RKQ847-75 through the library's exports, driven headless: its
// opening, layout, runs, combos, option page and status windows.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "app/AppProfile.h"
#include "app/QUILLARNApp.h"
#include "app/QUILLARNDoc.h"
#include "emulator/EmulatedScanner.h"
#include "frame/NameDialogs.h"
#include "image/DataFolder.h"
#include "platform/core/Profile.h"
#include "platform/ui/ControlItems.h"
#include "platform/ui/Pump.h"
#include "platform/ui/test/Harness.h"
#include "scan/ScanDialogLaunch.h"
#include "scan/Presets.h"
#include "scan/ScanStrings.h"
#include "scan/pages/CalibrationStatusDialog.h"
#include "scan/pages/ScanDialogLauncher.h"
#include "scan/pages/ScanImageDialog.h"
#include "scan/pages/ScanOptionDialog.h"
#include "scan/pages/ScanPage.h"
#include "scan/pages/ScannerStatusDialog.h"
#include "tests/scan/DialogFixture.h"

namespace scantest {
namespace {

using scan::CScanImageDialog;
using scan::CScanOptionDialog;
using D = CScanImageDialog;
using O = CScanOptionDialog;

constexpr uint8_t kScanOpcode = 0x1B;

// Runs the whole dialog without a display. Scripts are registered with h_->OnModal under a
// template's id and run inside DoModal, while recorder_ keeps the library calls and h_->Prompts()
// the messages.
class ScanDialogTest : public DialogFixture {
 protected:
  void TearDown() override {
    // The connector is set through a free function and not on a dialog, so a refusing one left by
    // a test would meet the next test's dialog too.
    scan::SetConnectNetworkScanner({});
    DialogFixture::TearDown();
  }
  // A dialog with the fixture's settings: "JIS A4", 100 dpi, bilevel, files into the folder.
  std::unique_ptr<CScanImageDialog> MakeDialog() {
    // RecordingExports puts recorder_ between the dialog and the library; Count, Named and the
    // replaceable callbacks work only for dialogs made this way.
    auto dlg = std::make_unique<CScanImageDialog>(kModel, nullptr, RecordingExports());
    ApplyFixtureSettings(dlg->m_settings);
    return dlg;
  }
  // The stage modes sent so far, then whether a close followed the last.
  std::vector<int64_t> StageModes() const {
    // Covers the calls since recorder_.calls was last cleared. A test that wants the modes of one
    // click clears the list before it.
    std::vector<int64_t> modes;
    for (const Call& c : recorder_.Named("NKSetStageMode")) modes.push_back(c.args[0]);
    return modes;
  }
  std::vector<std::string> PromptTexts() const {
    std::vector<std::string> out;
    for (const auto& p : h_->Prompts().All()) out.push_back(p.text);
    return out;
  }
  // Tests compare messages through the string table by id, so they do not depend on the wording.
  static std::string Text(int id) { return std::string(scan::ScanStrings().Get(static_cast<uint32_t>(id))); }
  // Writes a settings set of the model under `title`.
  void WriteSet(CScanImageDialog& dlg, const std::string& title) {
    // The file takes its title from the settings themselves, so the title is borrowed for the
    // write and put back afterwards; the dialog then opens under its own title.
    const std::string keep = dlg.m_settings.m_strDocumentTypeName;
    dlg.m_settings.m_strDocumentTypeName = title;
    dlg.m_settings.WriteDocumentTypeFile(TRUE);
    dlg.m_settings.m_strDocumentTypeName = keep;
  }
  size_t SetFiles() const {
    size_t n = 0;
    // The iterator throws when the data folder does not exist, so this is for tests that have
    // written a set before.
    for (auto& e : std::filesystem::recursive_directory_iterator(folder_.path() / "data"))
      if (e.path().extension() == ".CFG") ++n;
    return n;
  }

};

TEST_F(ScanDialogTest, OpensWithTitlePropertyAndStageModes) {
  auto dlg = MakeDialog();
  // This only registers the script. It runs during DoModal below, when the dialog and its pages
  // exist.
  h_->OnModal(D::IDD, [&](ui::test::DialogDriver& d) {
    EXPECT_NE(dlg->GetWindowText().find("RKQ847-75"), std::string::npos) << dlg->GetWindowText();
    EXPECT_EQ(dlg->GetWindowText(), dlg->m_engine.m_strTitle);
    EXPECT_EQ(dlg->GetProp(kelda::kScanWindowProperty), kModel);
    // Four pages behind the tabs, the first in front.
    EXPECT_EQ(dlg->m_tabPages.m_nPageCount, 4);
    EXPECT_EQ(ui::GetTabItemCount(dlg->m_tabPages), 4);
    EXPECT_TRUE(dlg->m_pDocumentPage->IsWindowVisible());
    EXPECT_FALSE(dlg->m_pOptionPage->IsWindowVisible());
    // Bilevel output: no preview.
    EXPECT_FALSE(d.Enabled(D::IDC_PREVIEW));
    d.Click(ui::IDCANCEL);
  });
  EXPECT_EQ(dlg->DoModal(), ui::IDCANCEL);
  // The dialog's opening sends the loading mode and the front-edge mode, then closes.
  std::vector<std::string> names;
  for (const Call& c : recorder_.calls)
    if (c.name == "NKSetStageMode" || c.name == "NKClose") names.push_back(c.name);
  // The list holds only stage modes and closes, so with two modes sent first the close stands at
  // index 2. The size is asserted because the index is read below.
  ASSERT_GE(names.size(), 3u);
  EXPECT_EQ(StageModes(), (std::vector<int64_t>{30, -2}));
  EXPECT_EQ(names[2], "NKClose");
}

// The same colour settings are opened twice on a model without colour. A normal scan falls back to
// output 0 and loses its three colour options; an adjusting scan keeps output 5.
TEST_F(ScanDialogTest, ColourlessModelOpensColourOutputAsBilevelUnlessAdjusting) {
  for (const bool adjust : {false, true}) {
    auto dlg = MakeDialog();
    scan::CScanSettings& s = dlg->m_settings;
    s.m_bHasColor = 0;
    s.m_nOutput = 5;
    s.m_bColorModify = s.m_bExpress = s.m_bColorEdgeSharpening = 1;
    s.m_bAdjustScan = adjust;
    h_->OnModal(D::IDD, [&](ui::test::DialogDriver& d) { d.Click(ui::IDCANCEL); });
    dlg->DoModal();
    // Opening must leave the capability as the test set it; if it were read again from the model,
    // the fallback would not be tested.
    EXPECT_EQ(s.m_bHasColor, 0);
    if (adjust) {
      EXPECT_EQ(s.m_nOutput, 5);
    } else {
      EXPECT_EQ(s.m_nOutput, 0);
      // The flags were all 1, so a sum of 0 shows that each one was cleared.
      EXPECT_EQ(s.m_bColorModify + s.m_bExpress + s.m_bColorEdgeSharpening, 0);
    }
  }
}

// Goes through four reasons to refuse: no scanner, no scan windows, no printer for copy mode, and
// a refused network connection. No script is registered, since DoModal has to return Cancel before
// the dialog is up.
TEST_F(ScanDialogTest, RefusedOpeningsEndWithCancelBeforeShowing) {
  // No scanner in the device file.
  devices_.Write("");
  recorder_.calls.clear();
  {
    auto dlg = MakeDialog();
    EXPECT_EQ(dlg->DoModal(), ui::IDCANCEL);
    ASSERT_EQ(h_->Prompts().size(), 1u);
    EXPECT_EQ(h_->Prompts().Last().text, Text(1101));
  }
  // The first case emptied the device file; the later ones need a scanner again so that they fail
  // for their own reason.
  scanner_ = Attach(modelName_);
  h_->Prompts().Clear();
  {
    auto dlg = MakeDialog();
    // Stands in for the creation of the preview and detail windows and reports failure.
    dlg->m_makeScanWindows = [](CScanImageDialog&, const RECT&, const RECT&) { return false; };
    EXPECT_EQ(dlg->DoModal(), ui::IDCANCEL);
    ASSERT_EQ(h_->Prompts().size(), 1u);
    EXPECT_EQ(h_->Prompts().Last().text, Text(1287));
  }
  h_->Prompts().Clear();
  {
    // Copy mode with a print page that finds no printer.
    struct NoPrinter : scan::CScanPage {
      NoPrinter() : CScanPage(ui::DialogTemplate{5900, "", 275, 249, {}}) {}
      BOOL HasPrinter() override { return FALSE; }
    };
    auto dlg = MakeDialog();
    dlg->m_settings.m_bCopyMode = 1;
    dlg->m_makePage = [](scan::ScanPage kind) -> std::unique_ptr<scan::CScanPage> {
      if (kind == scan::ScanPage::kPrint) return std::make_unique<NoPrinter>();
      return nullptr;
    };
    EXPECT_EQ(dlg->DoModal(), ui::IDCANCEL);
    ASSERT_EQ(h_->Prompts().size(), 1u);
    EXPECT_EQ(h_->Prompts().Last().text, Text(1305));
  }
  h_->Prompts().Clear();
  // The count of NKOpen below has to cover this last case alone.
  recorder_.calls.clear();
  {
    auto dlg = MakeDialog();
    scan::SetConnectNetworkScanner([](int, BOOL, BOOL) { return FALSE; });
    EXPECT_EQ(dlg->DoModal(), ui::IDCANCEL);
    // A refused connection ends without a message from the dialog, and before the library is asked
    // to open the scanner.
    EXPECT_TRUE(h_->Prompts().empty());
    EXPECT_EQ(recorder_.Count("NKOpen"), 0u);
  }
}

// Opens the dialog three times on one profile: with nothing stored, with one value missing, and
// with a complete layout. Each closing writes the layout, so every run starts from what the run
// before it left.
TEST_F(ScanDialogTest, PlacementDefaultsAndStoredValues) {
  const ui::Metrics& m = ui::GetMetrics();
  // The difference between a window and its client area: a frame on both sides, and in height the
  // caption as well.
  const int cx = 2 * m.sizeFrameWidth, cy = 2 * m.sizeFrameHeight + m.captionHeight;
  {
    auto dlg = MakeDialog();
    h_->OnModal(D::IDD, [&](ui::test::DialogDriver& d) {
      const RECT client = dlg->GetClientRect();
      const RECT preview = dlg->m_pPreviewFrame->GetWindowRect();
      EXPECT_EQ(preview.left, 50);
      EXPECT_EQ(preview.top, 0);
      // The preview is as high as the dialog and 1.4 times as high as it is wide. A dialog 700
      // high gives a width of 500 and a right edge at 550.
      EXPECT_EQ(preview.right, 50 + static_cast<int>((client.bottom + cy) / 1.4));
      EXPECT_EQ(preview.bottom, client.bottom + cy);
      const RECT detail = dlg->m_pDetailFrame->GetWindowRect();
      EXPECT_EQ(detail.top, preview.bottom);
      EXPECT_EQ(detail.left, 50);
      const RECT r = dlg->GetWindowRect();
      // The dialog stands directly to the right of the preview, without a gap.
      EXPECT_EQ(r.left, preview.right);
      EXPECT_EQ(r.top, 0);
      d.Click(ui::IDCANCEL);
    });
    dlg->DoModal();
    // Closing stored the layout.
    EXPECT_NE(profile_->GetInt("Scan\\Frame", "Left", ui::kNoPlacement), ui::kNoPlacement);
    // The default of 0 differs from the expected 50, so a value that was not stored fails here.
    EXPECT_EQ(profile_->GetInt("Scan\\PreviewFrame", "Left", 0), 50);
  }
  // A layout with one value of the detail frame missing keeps the dialog centred.
  profile_->WriteInt("Scan\\Frame", "Left", 300);
  profile_->WriteInt("Scan\\Frame", "Top", 200);
  // The rest of the layout is still there from the first run. One missing value of one frame is
  // enough to reject all of it, including the 300 and 200 just written.
  profile_->DeleteValue("Scan\\DetailFrame", "Bottom");
  {
    auto dlg = MakeDialog();
    ui::WindowPlacement placement;
    RECT preview{}, detail{};
    h_->OnModal(D::IDD, [&](ui::test::DialogDriver& d) {
      // Asking again while the dialog is open gives the same decision: FALSE means that defaults
      // were filled in, and all three results are set even so.
      EXPECT_FALSE(dlg->GetInitialPlacement(&placement, &preview, &detail));
      const RECT client = dlg->GetClientRect();
      const int w = client.right + cx, h = client.bottom + cy;
      // A window 800 wide on a screen of 1920 would start at (1920 - 800) / 2 = 560.
      EXPECT_EQ(placement.normal.left, (m.screenWidth - w) / 2);
      EXPECT_EQ(placement.normal.top, (m.screenHeight - h) / 2);
      EXPECT_EQ(preview.left, 50);
      d.Click(ui::IDCANCEL);
    });
    dlg->DoModal();
  }
  // Everything stored: the dialog where it was.
  profile_->WriteInt("Scan\\Frame", "Left", 300);
  // Closing the centred dialog stored its own position, so the position to be found again is
  // written anew.
  profile_->WriteInt("Scan\\Frame", "Top", 200);
  profile_->WriteInt("Scan\\DetailFrame", "Bottom", 900);
  {
    auto dlg = MakeDialog();
    h_->OnModal(D::IDD, [&](ui::test::DialogDriver& d) {
      EXPECT_EQ(dlg->GetWindowRect().left, 300);
      EXPECT_EQ(dlg->GetWindowRect().top, 200);
      d.Click(ui::IDCANCEL);
    });
    dlg->DoModal();
  }
}

// Checks the clamp alone, without a dialog or scanner, on a screen of 1000 by 800. A rectangle
// that fits is moved whole and keeps its size; only one larger than the screen is cut.
TEST(ScanDialogClamp, KeepsRectanglesOnTheScreen) {
  ui::test::Harness h;
  ui::Metrics m = ui::GetMetrics();
  m.screenWidth = 1000;
  m.screenHeight = 800;
  // With an empty work area the limits are those of the screen, as the expected values show.
  m.workArea = RECT{0, 0, 0, 0};
  ui::SetMetrics(m);
  struct Case {
    RECT in;
    RECT out;
  } cases[] = {
      {{10, 10, 110, 110}, {10, 10, 110, 110}},      // inside
      {{-30, 0, 70, 50}, {0, 0, 100, 50}},           // left of the screen: moved right
      {{950, 0, 1050, 50}, {900, 0, 1000, 50}},      // beyond the right: moved left
      {{100, 0, 1300, 50}, {0, 0, 1000, 50}},        // moved to 0, then cut
      {{-50, 0, 1100, 50}, {0, 0, 1000, 50}},        // wider than the screen
      {{0, 780, 100, 900}, {0, 680, 100, 800}},      // below the bottom
      {{0, -20, 100, 30}, {0, 0, 100, 50}},          // above the top
  };
  // Two rows traced: 950 to 1050 is 50 too far right, so both edges move by 50 to 900 and 1000.
  // 100 to 1300 is 1200 wide and cannot fit, so its left edge goes to 0 and its right edge is cut
  // to 1000.
  for (const Case& c : cases) {
    RECT r = c.in;
    CScanImageDialog::ClampRectToScreen(r);
    EXPECT_EQ(r.left, c.out.left) << c.in.left << "," << c.in.top;
    EXPECT_EQ(r.top, c.out.top) << c.in.left << "," << c.in.top;
    EXPECT_EQ(r.right, c.out.right) << c.in.left << "," << c.in.top;
    EXPECT_EQ(r.bottom, c.out.bottom) << c.in.left << "," << c.in.top;
  }
  // A work area less the desktop's bar.
  m.workArea = RECT{0, 40, 1000, 800};
  ui::SetMetrics(m);
  // This rectangle lies on the screen but above the work area, which starts at 40, so the work
  // area and not the screen has to decide.
  RECT r{0, 0, 100, 100};
  CScanImageDialog::ClampRectToScreen(r);
  EXPECT_EQ(r.top, 40);
}

TEST_F(ScanDialogTest, ScanAddsOnePageAndEndsWithOk) {
  auto dlg = MakeDialog();
  // The script has no closing click: without continuous scanning, the press of Scan also ends the
  // dialog once the page is in.
  h_->OnModal(D::IDD, [&](ui::test::DialogDriver& d) { d.Click(ui::IDOK); });
  EXPECT_EQ(dlg->DoModal(), ui::IDOK) << Trace();
  ASSERT_EQ(dlg->documents_.size(), 1u);
  EXPECT_EQ(dlg->documents_[0]->GetPageCount(), 1);
  EXPECT_EQ(dlg->m_settings.m_nPagesDone, 1);
}

TEST_F(ScanDialogTest, ContinuousScanKeepsTheDialogOpen) {
  auto dlg = MakeDialog();
  dlg->m_settings.m_bContinueScan = 1;
  h_->OnModal(D::IDD, [&](ui::test::DialogDriver& d) {
    // The click returns only after the scan has run to its end, so the lines below see the dialog
    // at rest again.
    d.Click(ui::IDOK);
    EXPECT_TRUE(d.IsOpen());
    EXPECT_EQ(dlg->m_settings.m_nPagesDone, 1);
    // Every control is back.
    EXPECT_TRUE(d.Enabled(ui::IDOK));
    // The button shows text 1027 at rest and 1028 during a scan, where it stops the scan instead
    // of closing.
    EXPECT_EQ(d.Text(ui::IDCANCEL), Text(1027));
    d.Click(ui::IDCANCEL);
  });
  EXPECT_EQ(dlg->DoModal(), ui::IDCANCEL);
  EXPECT_EQ(dlg->documents_.size(), 1u);
}

// One key has two meanings here: during the scan Escape stops the scan and leaves the dialog open,
// and after it Escape closes the dialog.
TEST_F(ScanDialogTest, EscapeStopsAScanAndASecondCloses) {
  auto dlg = MakeDialog();
  dlg->m_settings.m_nOutput = 2;
  dlg->m_settings.m_nResolution = 200;
  int blocks = 0;
  bool sawCancelCaption = false, sawMoveRefused = false;
  // The library's read still does the work. The wrapper gives the test a place to act in the
  // middle of a page, while the scan loop is waiting for data.
  recorder_.getImage = [&](uint8_t* buffer, int32_t max, int32_t* read, int32_t* pending) {
    const int32_t r = ::NKGetImage(buffer, max, read, pending);
    if (++blocks == 2) {
      sawCancelCaption = dlg->GetItemText(ui::IDCANCEL) == Text(1028);
      EXPECT_FALSE(dlg->IsItemEnabled(ui::IDOK));
      EXPECT_TRUE(dlg->IsItemEnabled(ui::IDCANCEL));
      // Moves, sizes and maximising are refused while scanning.
      const RECT before = dlg->GetWindowRect();
      // The right edge moves by 80 and the left by 40, so the request changes both place and
      // width; comparing the two edges detects either.
      dlg->MoveWindow(RECT{before.left + 40, before.top + 40, before.right + 80, before.bottom + 80});
      sawMoveRefused = dlg->GetWindowRect().left == before.left && dlg->GetWindowRect().right == before.right;
      EXPECT_FALSE(dlg->SendSysCommand(ui::SC_MAXIMIZE));
      // The low four bits of a system command are used by the system itself, so the refusal has to
      // hold with some of them set.
      EXPECT_FALSE(dlg->SendSysCommand(ui::SC_RESTORE | 2));
      h_->Key(*dlg, ui::VK_ESCAPE);
    }
    return r;
  };
  h_->OnModal(D::IDD, [&](ui::test::DialogDriver& d) {
    d.Click(ui::IDOK);
    EXPECT_TRUE(d.IsOpen());
    // The scan is over by now, so this second Escape reaches a resting dialog.
    d.Key(ui::VK_ESCAPE);
  });
  EXPECT_EQ(dlg->DoModal(), ui::IDCANCEL) << Trace();
  EXPECT_TRUE(sawCancelCaption);
  EXPECT_TRUE(sawMoveRefused);
  // The key came at block 2; the limit shows that the loop gave up soon after it.
  EXPECT_LT(blocks, 20);
  EXPECT_EQ(dlg->m_settings.m_nPagesDone, 0);
  EXPECT_TRUE(dlg->documents_.empty());
}

TEST_F(ScanDialogTest, AutoStartAndAPostedScanCommandScanUnclicked) {
  {
    auto dlg = MakeDialog();
    // With this flag the dialog starts scanning on its own, and no script presses Scan.
    dlg->m_engine.m_bAutoStart = 1;
    // The posted start arrives before the script, which then runs in the scan's first pump.
    h_->OnModal(D::IDD, [&](ui::test::DialogDriver& d) {
      EXPECT_TRUE(dlg->m_engine.m_bScanning);
      // The dialog is ended in the middle of the scan, yet the page is still finished and counted
      // before DoModal returns OK.
      d.Dlg().EndDialog(ui::IDOK);
    });
    EXPECT_EQ(dlg->DoModal(), ui::IDOK) << Trace();
    EXPECT_EQ(dlg->m_settings.m_nPagesDone, 1);
  }
  {
    // A second start of the program with the scanner's button posts command 1.
    auto dlg = MakeDialog();
    h_->OnModal(D::IDD, [&](ui::test::DialogDriver&) {
      ui::PostDialogCommand(*dlg, ui::IDOK);
      // The posted command lies in the queue until the messages are pumped; this delivers it while
      // the script is still running.
      h_->Pump();
    });
    EXPECT_EQ(dlg->DoModal(), ui::IDOK) << Trace();
    EXPECT_EQ(dlg->m_settings.m_nPagesDone, 1);
  }
}

// Each fault is given to the scanner as sense data and must come out as exactly one message. The
// dialog stays open and ready for another try.
TEST_F(ScanDialogTest, ScannerFaultsShowTheirMessageOnce) {
  struct Fault {
    uint8_t asc, ascq;
    int message;
  } faults[] = {{0x80, 0x01, 1112}, {0x80, 0x03, 1115}};
  for (const Fault& f : faults) {
    h_->Prompts().Clear();
    auto dlg = MakeDialog();
    h_->OnModal(D::IDD, [&](ui::test::DialogDriver& d) {
      // Queued only once the dialog is open and together with the scan opcode, so that the fault
      // meets the scan and not the dialog's own opening.
      scanner_->QueueSense({emu::kSenseNotReady, f.asc, f.ascq}, kScanOpcode);
      d.Click(ui::IDOK);
      EXPECT_TRUE(d.IsOpen());
      EXPECT_TRUE(d.Enabled(ui::IDOK));
      d.Click(ui::IDCANCEL);
    });
    EXPECT_EQ(dlg->DoModal(), ui::IDCANCEL);
    ASSERT_EQ(h_->Prompts().size(), 1u) << Trace();
    EXPECT_EQ(h_->Prompts().Last().text, Text(f.message));
  }
}

TEST_F(ScanDialogTest, ScannerVanishingMidPageLeavesNoPageAndEveryControlEnabled) {
  auto dlg = MakeDialog();
  // With direct saving the page goes to a file during the scan, so a broken page could leave a
  // file behind; the last check looks for it.
  dlg->m_settings.m_bDirectFileSave = 1;
  // The library has read the page ahead of the loop by then: the loss reaches the loop as the
  // library reports a scanner gone mid-page.
  int blocks = 0;
  recorder_.getImage = [&](uint8_t* buffer, int32_t max, int32_t* read, int32_t* pending) {
    if (++blocks == 2) {
      // The first block has arrived by now, so the scanner disappears with a page begun and not
      // before it.
      scanner_->Vanish();
      *read = 0;
      *pending = 0;
      return int32_t(NK_ERR_NO_SCANNER);
    }
    return ::NKGetImage(buffer, max, read, pending);
  };
  h_->OnModal(D::IDD, [&](ui::test::DialogDriver& d) {
    d.Click(ui::IDOK);
    EXPECT_TRUE(d.IsOpen());
    // A sample of the controls that a scan disables; they have to come back after a failure as
    // well as after a finished page.
    for (uint32_t id : {uint32_t(ui::IDOK), uint32_t(D::IDC_OUTPUT), uint32_t(D::IDC_PRESCAN), uint32_t(D::IDC_DEFAULTS)})
      EXPECT_TRUE(d.Enabled(id)) << id;
    EXPECT_EQ(d.Text(ui::IDCANCEL), Text(1027));
    d.Click(ui::IDCANCEL);
  });
  EXPECT_EQ(dlg->DoModal(), ui::IDCANCEL);
  // The loss may be noticed in more than one place, but the user is told once.
  EXPECT_EQ(h_->Prompts().size(), 1u) << Trace();
  EXPECT_EQ(dlg->m_settings.m_nPagesDone, 0);
  EXPECT_TRUE(dlg->documents_.empty());
  EXPECT_FALSE(std::filesystem::exists(folder_.path() / "SCAN0001.TIF"));
}

TEST_F(ScanDialogTest, OneSheetMeasurementPerScanPressWithDeskew) {
  ScriptSkew(1.0);
  auto dlg = MakeDialog();
  dlg->m_settings.m_bAutoDeskew = 1;
  h_->OnModal(D::IDD, [&](ui::test::DialogDriver& d) { d.Click(ui::IDOK); });
  dlg->DoModal();
  // The calls are not cleared after the opening, so the count covers the dialog's whole life:
  // neither the opening nor a second step of the same press may measure again.
  EXPECT_EQ(recorder_.Count("NKGetMediumEdgeInfo"), 1u) << Trace();
}

// Puts options into the settings by hand, then picks an output that cannot use them and checks
// that they are gone. The choices run from 5 to 2 to 1, each starting from what the one before it
// left.
TEST_F(ScanDialogTest, OutputChoicesClearWhatTheOutputCannotUse) {
  auto dlg = MakeDialog();
  scan::CScanSettings& s = dlg->m_settings;
  h_->OnModal(D::IDD, [&](ui::test::DialogDriver& d) {
    // Finds an entry by the output code in its item data, because its place in the list need not
    // equal the code. An output that is not listed gives false and fails the assertion.
    auto select = [&](int code) {
      for (int i = 0; i < dlg->GetItemCount(D::IDC_OUTPUT); ++i)
        if (ui::GetItemData(*dlg, D::IDC_OUTPUT, i) == code) return d.Select(D::IDC_OUTPUT, i);
      return false;
    };
    s.m_bSaveFullColor = 1;
    ASSERT_TRUE(select(5));
    EXPECT_EQ(s.m_nOutput, 5);
    EXPECT_EQ(s.m_bSaveFullColor, 0);
    EXPECT_TRUE(d.Enabled(D::IDC_PREVIEW));
    s.m_bAutoDeskew = s.m_bAutoDespeckle = s.m_bColorAutoDeskew = s.m_bColorAutoDespeckle = 1;
    s.m_nAutoDespeckleSize = s.m_nColorAutoDespeckleSize = 4;
    ASSERT_TRUE(select(2));
    EXPECT_EQ(s.m_bAutoDeskew + s.m_bAutoDespeckle + s.m_bColorAutoDeskew + s.m_bColorAutoDespeckle, 0);
    // The size goes back to 1 and not to 0 like the flags.
    EXPECT_EQ(s.m_nAutoDespeckleSize, 1);
    EXPECT_EQ(s.m_nColorAutoDespeckleSize, 1);
    s.m_nResolution = 800;
    s.m_bRapidScanMode = 1;
    ASSERT_TRUE(select(1));
    // The 800 set by hand does not survive the change; the model's default takes its place.
    EXPECT_EQ(s.m_nResolution, s.m_nResolutionDefault);
    EXPECT_EQ(s.m_bRapidScanMode, 0);
    EXPECT_FALSE(d.Enabled(D::IDC_PREVIEW));
    d.Click(ui::IDCANCEL);
  });
  dlg->DoModal();
}

// A preset replaces every set of the same name and asks once for each. The replacement happens
// only when all the questions are answered with Yes, so a No at any point leaves both files.
TEST_F(ScanDialogTest, PresetMatchingTwoSetsAsksTwiceAndNoChangesNothing) {
  auto dlg = MakeDialog();
  int count = 0;
  const scan::DocumentTypePreset* presets = dlg->m_settings.GetPresetList(kModel, &count);
  ASSERT_GT(count, 0);
  const std::string name = Text(presets[0].nNameId);
  WriteSet(*dlg, name);
  WriteSet(*dlg, "Other");
  ASSERT_EQ(SetFiles(), 2u);
  // Stands in for the user picking the first preset from the menu that the defaults button opens.
  h_->popup = [&](QMenu&) { return uint32_t(D::ID_PRESET_FIRST); };
  h_->OnModal(D::IDD, [&](ui::test::DialogDriver& d) {
    // A second set whose title matches the preset's name where names ignore case.
    ASSERT_EQ(dlg->m_pSettingsSets.size(), 2u);
    // Only the title in memory changes. On disk the two files keep their different titles, so
    // SetFiles can still tell them apart.
    for (scan::ScanSettingSet& set : dlg->m_pSettingsSets)
      if (set.m_strDocumentTypeName == "Other") set.m_strDocumentTypeName = name;
    // Yes, then No: nothing written.
    h_->Answer(ui::IDYES);
    // Answers are queued before the click, because the prompts open and close inside it, and are
    // used up in order.
    h_->Answer(ui::IDNO);
    d.Click(D::IDC_DEFAULTS);
    EXPECT_EQ(h_->Prompts().size(), 2u);
    EXPECT_EQ(h_->Prompts().Last().text, scan::ScanStrings().Format(1156, name.c_str()));
    EXPECT_EQ(SetFiles(), 2u);
    // No at the first.
    h_->Answer(ui::IDNO);
    d.Click(D::IDC_DEFAULTS);
    // Prompts add up over the test: two from the first click and one from this one. The No at the
    // first question ended it without the second being asked.
    EXPECT_EQ(h_->Prompts().size(), 3u);
    EXPECT_EQ(SetFiles(), 2u);
    // Yes to both: the preset's one file replaces them.
    h_->Answer(ui::IDYES);
    h_->Answer(ui::IDYES);
    d.Click(D::IDC_DEFAULTS);
    // Both matching sets are removed and the preset is written once, so two files become one.
    EXPECT_EQ(SetFiles(), 1u);
    EXPECT_EQ(d.Text(D::IDC_SETTINGS_SET), name);
    d.Click(ui::IDCANCEL);
  });
  dlg->DoModal();
}

TEST_F(ScanDialogTest, DeletingTheLastSetDisablesTheSetControls) {
  auto dlg = MakeDialog();
  WriteSet(*dlg, "Drawings");
  h_->OnModal(D::IDD, [&](ui::test::DialogDriver& d) {
    EXPECT_TRUE(d.Enabled(D::IDC_SETTINGS_SET));
    // Agrees to the question that the delete button asks, which names the set.
    h_->Answer(ui::IDYES);
    d.Click(D::IDC_DELETE_SET);
    EXPECT_EQ(h_->Prompts().Last().text, scan::ScanStrings().Format(802, "Drawings"));
    EXPECT_FALSE(d.Enabled(D::IDC_SETTINGS_SET));
    EXPECT_FALSE(d.Enabled(D::IDC_DELETE_SET));
    d.Click(ui::IDCANCEL);
  });
  dlg->DoModal();
  EXPECT_EQ(SetFiles(), 0u);
}

TEST_F(ScanDialogTest, SavedSetRefusesSeparatorsAndIsListed) {
  auto dlg = MakeDialog();
  // Registered before the scan dialog's script, because the name dialog opens inside that script's
  // click on the save button.
  h_->OnModal(kelda::CRenameDialog::IDD, [&](ui::test::DialogDriver& d) {
    // A title becomes part of a file name, so separators would lead out of the folder for sets.
    // The name is refused and the dialog stays open for another.
    d.SetText(kelda::CRenameDialog::IDC_NAME, "../Elsewhere");
    d.Click(ui::IDOK);
    EXPECT_TRUE(d.IsOpen());
    d.SetText(kelda::CRenameDialog::IDC_NAME, "Maps");
    d.Click(ui::IDOK);
  });
  h_->OnModal(D::IDD, [&](ui::test::DialogDriver& d) {
    d.Click(D::IDC_SAVE_SET);
    EXPECT_EQ(d.Text(D::IDC_SETTINGS_SET), "Maps");
    d.Click(ui::IDCANCEL);
  });
  dlg->DoModal();
  EXPECT_EQ(SetFiles(), 1u);
}

// The option page, brought to the front.
class OptionPageTest : public ScanDialogTest {
 protected:
  // Opens the scan dialog, brings the option page forward, runs the script on it and closes the
  // dialog with Cancel. The caller keeps the dialog, so its settings can still be read afterwards.
  void Open(std::unique_ptr<CScanImageDialog>& dlg, std::function<void(ui::test::DialogDriver&, CScanOptionDialog&)> script) {
    h_->OnModal(D::IDD, [&](ui::test::DialogDriver& d) {
      // A mouse click on the tab, through the dialog's tab control class.
      ASSERT_TRUE(d.Select(D::IDC_TABS, 3));
      EXPECT_EQ(dlg->m_tabPages.m_nCurPage, 3);
      auto& page = static_cast<CScanOptionDialog&>(*dlg->m_pOptionPage);
      EXPECT_TRUE(page.IsWindowVisible());
      EXPECT_FALSE(dlg->m_pDocumentPage->IsWindowVisible());
      // The page has a driver of its own, since its controls belong to the page; the tabs and the
      // Cancel button belong to the dialog behind d.
      ui::test::DialogDriver p(page);
      // Opening the dialog has already sent stage modes; without this they would stand in front of
      // those the script causes.
      recorder_.calls.clear();
      script(p, page);
      d.Click(ui::IDCANCEL);
    });
    dlg->DoModal();
  }
};

// The first click turns batch scanning on, the second turns it off. Each click changes the loading
// mode, and the scanner is told at once.
TEST_F(OptionPageTest, BatchScanForcesContinuousAndManualLoadingOff) {
  auto dlg = MakeDialog();
  scan::CScanSettings& s = dlg->m_settings;
  s.m_bContinueScan = 0;
  s.m_bManualLoading = 1;
  s.m_nAutoLoadingDelay = 12;
  Open(dlg, [&](ui::test::DialogDriver& p, CScanOptionDialog&) {
    ASSERT_TRUE(s.m_bHasManualLoading);
    p.Click(O::IDC_BATCH);
    EXPECT_EQ(s.m_bBatchScan, 1);
    EXPECT_EQ(s.m_bManualLoading, 0);
    // The stored choice stays 0 under a batch; only its check box is locked.
    EXPECT_EQ(s.m_bContinueScan, 0);
    EXPECT_FALSE(p.Enabled(O::IDC_CONTINUOUS));
    EXPECT_TRUE(p.Enabled(O::IDC_DELAY));
    // With manual loading off, the mode sent is the loading delay itself, here the 12 set above.
    EXPECT_EQ(StageModes(), (std::vector<int64_t>{12}));
    recorder_.calls.clear();
    p.Click(O::IDC_BATCH);
    EXPECT_EQ(p.Checked(O::IDC_FRONT_EDGE), 1);
    EXPECT_EQ(s.m_bFrontEdgeDetecting, 1);
    // Leaving the batch checks front-edge detection, and -2 is the mode sent for it, as at the
    // dialog's opening.
    EXPECT_EQ(StageModes(), (std::vector<int64_t>{-2}));
  });
}

TEST_F(OptionPageTest, ManualLoadingTakesTheModelsDelay) {
  auto dlg = MakeDialog();
  scan::CScanSettings& s = dlg->m_settings;
  s.m_bManualLoading = 0;
  s.m_nAutoLoadingDelay = 0;
  Open(dlg, [&](ui::test::DialogDriver& p, CScanOptionDialog& page) {
    // The speed slider steps one position at a time, with a tick at each.
    ASSERT_TRUE(s.m_bHasScanSpeed);
    EXPECT_EQ(ui::GetSliderLineSize(page, O::IDC_SPEED), 1);
    EXPECT_EQ(ui::GetSliderPageSize(page, O::IDC_SPEED), 1);
    EXPECT_EQ(ui::GetSliderTickFrequency(page, O::IDC_SPEED), 1);
    p.SetPos(O::IDC_SPEED, s.m_rangeScanSpeed.m_nMax);
    EXPECT_EQ(s.m_nScanSpeed, s.m_rangeScanSpeed.m_nMax);
    p.Click(O::IDC_MANUAL_LOADING);
    EXPECT_EQ(s.m_bManualLoading, 1);
    // The stored delay of 0 lies outside 1 to 30, so 30 is put in its place and shown in the box.
    EXPECT_EQ(s.m_nAutoLoadingDelay, 30);
    EXPECT_EQ(p.Text(O::IDC_DELAY), "30");
    // Manual loading itself is sent as 0; the new delay of 30 is only kept in the settings.
    EXPECT_EQ(StageModes(), (std::vector<int64_t>{0}));
  });
}

// While typing, text that is not a number is reported at once, but a number out of range is passed
// over in silence. The range is enforced later by ValidateSettings, so the box and the setting can
// differ until then.
TEST_F(OptionPageTest, DelayEntryIsCheckedWhileTypedAndBeforeAScan) {
  auto dlg = MakeDialog();
  scan::CScanSettings& s = dlg->m_settings;
  s.m_bManualLoading = 0;
  s.m_nAutoLoadingDelay = 10;
  Open(dlg, [&](ui::test::DialogDriver& p, CScanOptionDialog& page) {
    p.SetText(O::IDC_DELAY, "5x");
    EXPECT_EQ(h_->Prompts().Last().text, Text(1119));
    // The refused text stays in the box and is selected whole, so that the next key replaces it.
    EXPECT_EQ(p.Selected(O::IDC_DELAY), "5x");
    EXPECT_EQ(s.m_nAutoLoadingDelay, 10);
    h_->Prompts().Clear();
    p.SetText(O::IDC_DELAY, "45");
    EXPECT_TRUE(h_->Prompts().empty());
    // 45 is above 30, so the setting keeps its 10 and no mode goes to the scanner.
    EXPECT_EQ(s.m_nAutoLoadingDelay, 10);
    EXPECT_TRUE(StageModes().empty());
    p.SetText(O::IDC_DELAY, "7");
    // 7 lies within 1 to 30 and is taken without any further step.
    EXPECT_EQ(s.m_nAutoLoadingDelay, 7);
    p.SetText(O::IDC_DELAY, "45");
    // Back on another page: the check brings the option page forward.
    dlg->m_tabPages.SelectPage(0);
    EXPECT_FALSE(page.ValidateSettings());
    // The message names the limits, 1 and 30. The box still holds 45 although the setting is 7, so
    // the check goes by the text.
    EXPECT_EQ(h_->Prompts().Last().text, scan::ScanStrings().Format(1118, 1, 30));
    EXPECT_EQ(dlg->m_tabPages.m_nCurPage, 3);
    EXPECT_EQ(p.Focused(), uint32_t(O::IDC_DELAY));
  });
}

// A stored mode may come from settings that do not fit this model. Opening has to replace it with
// 0, select that entry, and not offer mode 2 in the list.
TEST_F(OptionPageTest, StoredEjectModeTheModelLacksBecomesNone) {
  auto dlg = MakeDialog();
  dlg->m_settings.m_nAutoEject = 2;
  Open(dlg, [&](ui::test::DialogDriver& p, CScanOptionDialog&) {
    ASSERT_TRUE(dlg->m_settings.m_bHasAutoEject);
    EXPECT_EQ(dlg->m_settings.m_nAutoEject, 0);
    EXPECT_EQ(p.Dlg().GetItemSel(O::IDC_EJECT), 0);
    for (int i = 0; i < p.Dlg().GetItemCount(O::IDC_EJECT); ++i)
      EXPECT_NE(ui::GetItemData(p.Dlg(), O::IDC_EJECT, i), 2);
  });
}

TEST_F(OptionPageTest, FindPageOfAStrangerIsMinusOne) {
  auto dlg = MakeDialog();
  Open(dlg, [&](ui::test::DialogDriver&, CScanOptionDialog& page) {
    ui::Dialog stranger(ui::DialogTemplate{1, "", 10, 10, {}});
    EXPECT_EQ(dlg->m_tabPages.FindPage(&stranger), -1);
    // Pages count from 0, so the option page, the last of the four, is 3.
    EXPECT_EQ(dlg->m_tabPages.FindPage(&page), 3);
  });
}

TEST_F(ScanDialogTest, BatchWaitShowsTheStatusWindowUntilTheSheetIsOut) {
  auto dlg = MakeDialog();
  dlg->m_settings.m_bBatchScan = 1;
  int statusCalls = 0;
  bool shownWhileIn = false;
  // Page 2 finds the first sheet still in for a few polls, then the user cancels.
  recorder_.status = [&]() -> int32_t {
    // Page 1 uses the emulated scanner's real state. From then on the answer is made up: NK_OK
    // says that a sheet is still in, which keeps the batch waiting.
    if (dlg->m_settings.m_nPagesDone == 0) return ::NKGetScannerStatus();
    ++statusCalls;
    // By the third poll the wait has had time to open its window. The click on Cancel is made from
    // inside the poll, since the loop is waiting there.
    if (statusCalls == 3) {
      shownWhileIn = dlg->StatusWindow() && dlg->StatusWindow()->IsWindowVisible();
      if (dlg->StatusWindow()) ui::test::DialogDriver(*dlg->StatusWindow()).Click(ui::IDCANCEL);
    }
    return NK_OK;
  };
  h_->OnModal(D::IDD, [&](ui::test::DialogDriver& d) { d.Click(ui::IDOK); });
  // A batch that scanned a page ends with OK when stopped.
  EXPECT_EQ(dlg->DoModal(), ui::IDOK) << Trace();
  EXPECT_TRUE(shownWhileIn);
  EXPECT_EQ(dlg->m_settings.m_nPagesDone, 1);
  EXPECT_EQ(dlg->StatusWindow(), nullptr);
  // The flag outlives the window that set it, so it can still be read here; creating the next
  // status window clears it.
  EXPECT_TRUE(ui::UserAbort());
  // A new status window starts with the flag cleared.
  scan::CScannerStatusDialog again(nullptr);
  EXPECT_FALSE(ui::UserAbort());
}

// Follows a request through the launcher that the rest of the program uses: settings and flags go
// in by the request, while pages, settings and the end code come back in the result. Documents are
// made and announced through the hooks.
TEST_F(ScanDialogTest, LauncherHandsTheRequestOverAndTakesTheResult) {
  scan::CScanSettings frame;
  frame.SetModel(kModel, TRUE);
  ApplyFixtureSettings(frame);
  scan::ScanDialogRequest request;
  request.nModel = kModel;
  request.pSettings = &frame;
  request.bScanStart = 1;
  request.bNoGapAdjust = 1;
  // The program's documents: made here, shown once they have a page.
  std::vector<std::unique_ptr<kelda::CQUILLARNDoc>> made;
  std::vector<kelda::CQUILLARNDoc*> shown;
  CScanImageDialog::DocumentHooks hooks;
  // made owns the document and the dialog gets a plain pointer, so made has to outlive the run.
  hooks.create = [&] { return made.emplace_back(std::make_unique<kelda::CQUILLARNDoc>()).get(); };
  hooks.pageAdded = [&](kelda::CQUILLARNDoc* doc) { shown.push_back(doc); };
  hooks.close = [&](kelda::CQUILLARNDoc*) { ADD_FAILURE() << "a scanned document was closed"; };
  scan::InstallScanDialogLauncher(hooks);
  h_->OnModal(D::IDD, [&](ui::test::DialogDriver& d) {
    // The cast to a reference throws if the launcher opened some other kind of dialog.
    auto& dialog = dynamic_cast<CScanImageDialog&>(d.Dlg());
    EXPECT_TRUE(dialog.m_engine.m_bScanning);
    EXPECT_EQ(dialog.m_settings.m_bNoGapAdjust, 1);
    d.Dlg().EndDialog(ui::IDOK);
  });
  scan::ScanDialogResult result;
  // The launcher's dialog uses the library itself: the recorder sees nothing of it.
  scan::RunScanDialog(request, result);
  // The hooks refer to made and shown by reference, so the launcher is removed before these locals
  // go away.
  scan::SetScanDialogLauncher({});
  EXPECT_EQ(result.nResult, ui::IDOK);
  EXPECT_EQ(result.nPagesScanned, 1);
  // The 100 dpi come from the frame's settings and show that they passed through the dialog into
  // the result.
  EXPECT_EQ(result.settings.m_nResolution, 100);
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0]->GetPageCount(), 1);
}

TEST_F(ScanDialogTest, CalibrationWindowShowsWhileTheScannerCalibrates) {
  auto dlg = MakeDialog();
  h_->OnModal(D::IDD, [&](ui::test::DialogDriver& d) {
    // Called directly, without a scan: true asks for a visible window, which lasts until
    // EndCalibrationStatus. With false, as below, no window is made.
    dlg->BeginCalibrationStatus(true);
    ASSERT_NE(dlg->CalibrationWindow(), nullptr);
    EXPECT_TRUE(dlg->CalibrationWindow()->IsWindowVisible());
    EXPECT_EQ(dlg->CalibrationWindow()->GetItemText(scan::CCalibrationStatusDialog::IDC_TEXT), "キャリブレーション中...");
    dlg->EndCalibrationStatus();
    EXPECT_EQ(dlg->CalibrationWindow(), nullptr);
    dlg->BeginCalibrationStatus(false);
    EXPECT_EQ(dlg->CalibrationWindow(), nullptr);
    // Help of the two buttons.
    dlg->OnHelpInfo(ui::IDOK);
    dlg->OnHelpInfo(ui::IDCANCEL);
    d.Click(ui::IDCANCEL);
  });
  dlg->DoModal();
  // The topics are listed in the order of the two requests, one for each button.
  EXPECT_EQ(h_->helpTopics, (std::vector<uint32_t>{D::kHelpScan, D::kHelpClose}));
}

}  // namespace
}  // namespace scantest
