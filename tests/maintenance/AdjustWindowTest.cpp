// The maintenance window on an emulated scanner: its document type and open check, the command
// enabling by model, zoom and panes, crosshair, caption and keys, the column marks picked with the
// mouse and the scan-condition command; headless through the window framework's harness.

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "app/KeldaStrings.h"
#include "app/PageInfo.h"
#include "image/Dib24Bpp.h"
#include "image/Dib8Bpp.h"
#include "maintenance/AdjustCalibrationDialog.h"
#include "maintenance/AdjustDoc.h"
#include "maintenance/AdjustStrings.h"
#include "maintenance/AdjustDensity1000Dialog.h"
#include "maintenance/AdjustDistanceDialog.h"
#include "maintenance/AdjustView.h"
#include "maintenance/ScannerInfoDialog.h"
#include "platform/ui/Document.h"
#include "platform/ui/test/Harness.h"
#include "scan/ScanDialogLaunch.h"
#include "scan/ScanSettings.h"
#include "tests/scanner/EmulatorFixture.h"

namespace {

using maint::CAdjustView;

// Builds an 8-bit page under a linear grey ramp. The index changes with both x and y, so
// neighbouring pixels differ and a line drawn over the page stands out.
std::unique_ptr<img::CDib> Grey(int w, int h) {
  auto dib = std::make_unique<img::CDib8Bpp>();
  RGBQUAD ramp[256];
  for (int i = 0; i < 256; ++i) ramp[i] = RGBQUAD{BYTE(i), BYTE(i), BYTE(i), 0};
  EXPECT_EQ(dib->Create(w, h, ramp, 0, 0, 0, 0, 0, 0), 1);
  // The buffer has the length of the stride, which may exceed w; bytes past the page's width stay
  // 0.
  std::vector<BYTE> row(static_cast<size_t>(dib->GetLineStride()), 0);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) row[x] = BYTE((x * 7 + y) & 0xFF);
    EXPECT_EQ(dib->WriteLines(row.data(), 1), 1);
  }
  dib->EndAccess(1);
  return dib;
}

// Each pixel stored as (x, y, 200) in that byte order.
std::unique_ptr<img::CDib> Colour(int w, int h) {
  auto dib = std::make_unique<img::CDib24Bpp>();
  EXPECT_EQ(dib->Create(w, h, nullptr, 0, 0, 0, 0, 0, 0), 1);
  std::vector<BYTE> row(static_cast<size_t>(dib->GetLineStride()), 0);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      // The bytes stand for blue, green and red, so point (7, 9) is later captioned as B = 7, G =
      // 9, R = 200. The x value wraps at 256 on wider pages.
      row[3 * x] = BYTE(x);
      row[3 * x + 1] = BYTE(y);
      row[3 * x + 2] = 200;
    }
    EXPECT_EQ(dib->WriteLines(row.data(), 1), 1);
  }
  dib->EndAccess(1);
  return dib;
}

// Gives the tests an emulated scanner, a shown main frame and settings for model 61, with the
// network connection replaced by hooks that record their calls.
class AdjustWindowTest : public EmulatorFixture {
 protected:
  void SetUp() override {
    EmulatorFixture::SetUp();
    scanner_ = Attach("RKQ847-75");
    kelda::RegisterKeldaStrings();
    ASSERT_TRUE(frame_.CreateFrame("kelda"));
    frame_.MoveWindow(RECT{0, 0, 1000, 800});
    frame_.ShowWindow(ui::SW_SHOW);
    settings_.SetModel(61, TRUE);
    settings_.m_nInterface = NK_INTERFACE_STI_USB;
    settings_.m_strDirectoryName = "/scans/";
    // The services object outlives a single test and the hooks capture this one, which is why
    // TearDown has to empty it.
    auto& services = maint::TheAdjustWindowServices();
    services.connectNetworkScanner = [this](int model, BOOL, BOOL keep) {
      connects_.push_back(model);
      EXPECT_TRUE(keep);
      return connectOk_ ? TRUE : FALSE;
    };
    services.disconnectNetworkScanner = [this](BOOL forced) { disconnects_.push_back(forced); };
    type_ = maint::MakeAdjustDocumentType();
    h_.Pump();
  }
  void TearDown() override {
    // Children are closed first, while the hooks are still set, because a view that goes away
    // calls disconnectNetworkScanner.
    frame_.CloseAllChildren();
    h_.Pump();
    maint::TheAdjustWindowServices() = {};
    scan::SetScanDialogLauncher({});
    NKClose();
    EmulatorFixture::TearDown();
  }
  // The window as the service command opens it; the information run answered with `button`.
  maint::CAdjustFrame* Open(int button = ui::IDOK) {
    ui::Document* doc = type_->CreateNewDocument();
    EXPECT_NE(doc, nullptr);
    maint::OpenAdjustWindow(*type_, 61, -1, &settings_);
    // CreateNewFrame runs the information dialog modally, so the answer has to be registered
    // before that call.
    h_.OnModal(maint::CScannerInfoDialog::IDD, [button](ui::test::DialogDriver& d) { d.Click(button); });
    ui::MdiChild* child = type_->CreateNewFrame(frame_, *doc);
    if (!child) {
      // A refused window leaves its document in the type's list, so it is taken out here and the
      // caller gets null.
      type_->RemoveDocument(doc);
      return nullptr;
    }
    child->InitialUpdateFrame();
    h_.Pump();
    return static_cast<maint::CAdjustFrame*>(child);
  }
  // Sends an update query along the command route of the view's frame and returns what the
  // handlers filled in.
  static ui::CommandState Update(CAdjustView& v, uint32_t id) {
    ui::CommandState s(id);
    ui::RouteUpdate(v.GetParentFrame()->CommandRoute(), s);
    return s;
  }
  // A command whose enabled state no handler set counts as disabled.
  bool Enabled(CAdjustView& v, uint32_t id) { return Update(v, id).enabled_.value_or(false); }
  // Expects a handler on the route to take the command, then pumps so that its effects have
  // settled before the next check.
  void Command(CAdjustView& v, uint32_t id) {
    EXPECT_TRUE(ui::RouteCommand(v.GetParentFrame()->CommandRoute(), id, ui::kCommand)) << id;
    h_.Pump();
  }
  // A failed insertion ends this helper but not the calling test. ShowChart comes after the
  // insertion because it has the view take up the new page.
  void ShowPage(CAdjustView& v, std::unique_ptr<img::CDib> dib) {
    ASSERT_TRUE(v.Doc().InsertPage(0, std::move(dib), 0, 600));
    v.ShowChart();
    h_.Pump();
  }

  // Members are destroyed in reverse order, so the document type, the settings and the frame go
  // before the harness.
  ui::test::Harness h_;
  std::shared_ptr<emu::CEmulatedScanner> scanner_;
  ui::MdiFrame frame_;
  scan::CScanSettings settings_;
  std::unique_ptr<ui::DocumentType> type_;
  std::vector<int> connects_;
  std::vector<BOOL> disconnects_;
  // A test sets this to false to make the connection hook report failure.
  bool connectOk_ = true;
};

TEST_F(AdjustWindowTest, OpensOnlyAfterTheInformationRun) {
  // Cancel in the information run: no window, its message, the document goes.
  EXPECT_EQ(Open(ui::IDCANCEL), nullptr);
  EXPECT_EQ(h_.Prompts().Last().text, "スキャナの調整が実行できません。");
  EXPECT_TRUE(type_->Documents().empty());
  // A failed device-server connection ends it without a further message.
  connectOk_ = false;
  // Without this the message of the cancelled run would still be listed, and the check for no
  // prompts would fail.
  h_.Prompts().Clear();
  // The steps of Open() spelled out, with no answer set for the information dialog: a failed
  // connection must end the opening without a message.
  ui::Document* doc = type_->CreateNewDocument();
  maint::OpenAdjustWindow(*type_, 61, -1, &settings_);
  EXPECT_EQ(type_->CreateNewFrame(frame_, *doc), nullptr);
  EXPECT_TRUE(h_.Prompts().empty());
  type_->RemoveDocument(doc);
  connectOk_ = true;

  maint::CAdjustFrame* child = Open();
  ASSERT_NE(child, nullptr);
  CAdjustView& view = *child->View();
  EXPECT_GE(view.Doc().m_nScsiId, 0);
  EXPECT_EQ(view.Doc().GetTitle(), "スキャナの調整");
  EXPECT_EQ(child->GetFrameTitle(), "スキャナの調整");
  // The path joins the directory from the settings with a fixed file name.
  EXPECT_EQ(view.Doc().kelda::CQUILLARNDoc::GetPathName(), "/scans/ADJUST.BMP");
  EXPECT_EQ(connects_.back(), 61);
  EXPECT_FALSE(scanner_->Reserved());
  // A disconnection is recorded when a view goes, so the list is compared after closing and
  // pumping. Its three entries are the cancelled run, the failed connection and this window.
  frame_.CloseAllChildren();
  h_.Pump();
  // Every view made, also those of the refused windows, lets the device-server scanner go.
  EXPECT_EQ(disconnects_, (std::vector<BOOL>{TRUE, TRUE, TRUE}));
}

TEST_F(AdjustWindowTest, CommandsFollowTheModelAndTheOpenDialog) {
  struct Case {
    int model;
    // The flags stand for commands 33515, 33517 and 33520, in that order. Model 24 offers the
    // three, model 60 lacks 33517, and models 20 and 22 lack 33520.
    bool inspection, correction, automatic;
  } cases[] = {{60, true, false, true}, {20, true, true, false}, {22, true, true, false}, {24, true, true, true}};
  for (const Case& c : cases) {
    scan::CScanSettings s;
    s.SetModel(c.model, TRUE);
    EXPECT_EQ(maint::AdjustCommandOffered(33515, c.model, &s), c.inspection) << c.model;
    EXPECT_EQ(maint::AdjustCommandOffered(33517, c.model, &s), c.correction) << c.model;
    EXPECT_EQ(maint::AdjustCommandOffered(33520, c.model, &s), c.automatic) << c.model;
  }
  EXPECT_TRUE(maint::AdjustCommandOffered(33503, 61, &settings_));
  EXPECT_FALSE(maint::AdjustCommandOffered(33503, 58, nullptr));
  EXPECT_FALSE(maint::AdjustCommandOffered(33512, 61, &settings_));

  maint::CAdjustFrame* child = Open();
  ASSERT_NE(child, nullptr);
  CAdjustView& view = *child->View();
  for (uint32_t id : {33501u, 33502u, 33503u, 33510u, 33511u, 33514u, 33515u, 33516u, 33519u, 33520u, 57601u, 57602u, 33101u})
    EXPECT_TRUE(Enabled(view, id)) << id;
  // Dialogs the window does not carry, and the always disabled ones.
  for (uint32_t id : {33512u, 33513u, 33603u, 57603u, 33014u}) EXPECT_FALSE(Enabled(view, id)) << id;
  Command(view, 33516);
  ASSERT_NE(view.Dialog(), nullptr);
  EXPECT_TRUE(view.DialogWindowOpen());
  // An open dialog locks out these commands, including the one that opened it, so a second copy
  // cannot be started.
  for (uint32_t id : {33501u, 33516u, 57601u, 57602u, 33101u}) EXPECT_FALSE(Enabled(view, id)) << id;
  EXPECT_FALSE(scanner_->Reserved());
  // Close hands the dialog back; the commands come back.
  ui::test::DialogDriver(*view.Dialog()).Click(ui::IDCANCEL);
  h_.Pump();
  EXPECT_FALSE(view.DialogWindowOpen());
  EXPECT_TRUE(Enabled(view, 33516));
  // The adjustment windows open modeless over the view, the scanner closed again.
  Command(view, 33510);
  EXPECT_NE(dynamic_cast<maint::CAdjustDistanceDialog*>(view.Dialog()), nullptr);
  // Sent while the distance window is still up. Dialog() then returns the density window, and a
  // single Cancel leaves no dialog open.
  Command(view, 33514);
  EXPECT_NE(dynamic_cast<maint::CAdjustDensity1000Dialog*>(view.Dialog()), nullptr);
  EXPECT_FALSE(scanner_->Reserved());
  ui::test::DialogDriver(*view.Dialog()).Click(ui::IDCANCEL);
  h_.Pump();
  EXPECT_FALSE(view.DialogWindowOpen());
}

TEST_F(AdjustWindowTest, ZoomCommandsAndPanes) {
  maint::CAdjustFrame* child = Open();
  ASSERT_NE(child, nullptr);
  CAdjustView& view = *child->View();
  EXPECT_FALSE(Enabled(view, 33000));
  // The fallback "?" appears if no handler set a text, so this tells a pane set to empty from one
  // left alone.
  EXPECT_EQ(Update(view, 59145).text_.value_or("?"), "");
  EXPECT_EQ(Update(view, 59144).text_.value_or("?"), "");
  ShowPage(view, Grey(800, 300));
  EXPECT_DOUBLE_EQ(view.GetZoom(), 1.0);
  EXPECT_FALSE(Enabled(view, 33009));
  // At 1/16, set by 33005, command 33002 is off while 33001 still works; at 4, set by 33011, it is
  // 33001 that goes off.
  Command(view, 33005);
  EXPECT_DOUBLE_EQ(view.GetZoom(), 0.0625);
  EXPECT_EQ(Update(view, 33005).check_.value_or(-1), 1);
  EXPECT_EQ(Update(view, 33006).check_.value_or(-1), 0);
  EXPECT_FALSE(Enabled(view, 33002));
  EXPECT_TRUE(Enabled(view, 33001));
  Command(view, 33011);
  EXPECT_DOUBLE_EQ(view.GetZoom(), 4.0);
  EXPECT_FALSE(Enabled(view, 33001));
  Command(view, 33006);
  // The position pane needs a pointer position, so the mouse moves first. Its text is compared
  // with ClientToImage's own answer, so the test does not depend on where the view places the
  // page.
  h_.Mouse(view, ui::WM_MOUSEMOVE, POINT{10, 20});
  EXPECT_EQ(Update(view, 59145).text_.value_or("?"), "Page 1/1");
  EXPECT_EQ(Update(view, 59144).text_.value_or("?"), "12.50%");
  const POINT p = view.ClientToImage(10, 20);
  EXPECT_EQ(Update(view, 59143).text_.value_or("?"), std::to_string(p.x) + "," + std::to_string(p.y));
}

TEST_F(AdjustWindowTest, CrosshairAndCaption) {
  maint::CAdjustFrame* child = Open();
  ASSERT_NE(child, nullptr);
  CAdjustView& view = *child->View();
  ShowPage(view, Colour(300, 200));
  // Taken before there is a crosshair. After two tracked points and (-1, -1) the view must match
  // it pixel for pixel, so a moving crosshair has to restore what it covered.
  const QImage before = h_.Grab(view);
  view.TrackImagePoint(7, 9);
  EXPECT_NE(h_.Grab(view), before);
  // Coordinates are padded to five places and colour values to three, which keeps the caption's
  // length steady.
  EXPECT_EQ(view.Doc().GetTitle(), "スキャナの調整 - (     7 ,     9 ), ( R = 200, G =   9, B =   7 )");
  EXPECT_EQ(child->GetFrameTitle(), view.Doc().GetTitle());
  view.TrackImagePoint(20, 30);
  view.TrackImagePoint(-1, -1);
  EXPECT_EQ(h_.Grab(view), before);
  EXPECT_EQ(view.Doc().GetTitle(), "スキャナの調整 - ( ***** , ***** )");
  // A point off the chart draws nothing.
  view.TrackImagePoint(300, 5);
  // The page's columns end at 299, so 300 is the first one off it.
  EXPECT_EQ(h_.Grab(view), before);

  maint::TrackedPixel grey;
  grey.bitCount = 8;
  grey.bytes[0] = 5;
  const POINT q{12345, 3};
  EXPECT_EQ(maint::TrackedCaption("T", true, &q, grey), "T - ( 12345 ,     3 ), ( I =   5 )");
  EXPECT_EQ(maint::TrackedCaption("T", false, &q, grey), "T");
}

TEST_F(AdjustWindowTest, MarksPickedWithMouseAndKeys) {
  maint::CAdjustFrame* child = Open();
  ASSERT_NE(child, nullptr);
  CAdjustView& view = *child->View();
  Command(view, 33516);
  ASSERT_NE(view.Dialog(), nullptr);
  ShowPage(view, Grey(640, 200));
  ui::test::DialogDriver d(*view.Dialog());
  d.Click(maint::CAdjustCalibrationDialog::kMarked);
  ASSERT_TRUE(view.IsPickingPoint());
  // One bit for each of 25536 columns, whatever the width of the page shown: 3192 bytes, although
  // this page has 640 columns.
  EXPECT_EQ(view.Doc().m_data.Size(), (25536 + 7) / 8);

  // A click marks its column; the mark is drawn through the whole height.
  const QImage before = h_.Grab(view);
  // Converted by the view itself, so the click lands on column 100 wherever the page is placed.
  const POINT at = view.ImageToClient(POINT{100, 50});
  h_.Mouse(view, ui::WM_MOUSEMOVE, at);
  EXPECT_EQ(view.MarkerPoint().x, 100);
  h_.Mouse(view, ui::WM_LBUTTONDOWN, at);
  h_.Mouse(view, ui::WM_LBUTTONUP, at);
  EXPECT_EQ(view.Doc().m_data.count, 1);
  EXPECT_TRUE(view.Doc().m_data.Test(100));
  EXPECT_TRUE(d.Enabled(ui::IDOK));
  // Takes the crosshair away before the grab; otherwise it would count as a difference from the
  // first picture.
  view.TrackImagePoint(-1, -1);
  const QImage marked = h_.Grab(view);
  EXPECT_NE(marked, before);
  // In the page's own pattern, rows 145 apart have different greys, so equal pixels here mean that
  // the mark covers both.
  EXPECT_EQ(marked.pixel(at.x, 5), marked.pixel(at.x, 150));
  EXPECT_NE(marked.pixel(at.x, 150), before.pixel(at.x, 150));
  // A repaint draws the marks again.
  view.RepaintView();
  EXPECT_EQ(h_.Grab(view), marked);

  // At 1/4 an arrow moves less than a device pixel; Shift and an arrow move two.
  Command(view, 33007);
  const POINT start = view.ClientToScreen(view.ImageToClient(POINT{200, 60}));
  ui::SetCursorPos(start);
  h_.Key(view, ui::VK_RIGHT);
  EXPECT_EQ(ui::CursorPos().x, start.x);
  // Shift goes in as separate down and up messages, so it stays held across both arrow keys.
  ui::Message shift;
  shift.message = ui::WM_KEYDOWN;
  shift.key = ui::VK_SHIFT;
  ui::DeliverInput(view, shift);
  h_.Key(view, ui::VK_RIGHT);
  h_.Key(view, ui::VK_DOWN);
  shift.message = ui::WM_KEYUP;
  ui::DeliverInput(view, shift);
  EXPECT_EQ(ui::CursorPos().x, start.x + 2);
  EXPECT_EQ(ui::CursorPos().y, start.y + 2);
  // Enter picks the point under the cursor.
  const int count = view.Doc().m_data.count;
  h_.Key(view, ui::VK_RETURN);
  EXPECT_EQ(view.Doc().m_data.count, count + 1);
}

TEST_F(AdjustWindowTest, CheckScanShowsTheChartAtOneToOne) {
  maint::CAdjustFrame* child = Open();
  ASSERT_NE(child, nullptr);
  frame_.MDIMaximize(*child);
  CAdjustView& view = *child->View();
  Command(view, 33516);
  ASSERT_NE(view.Dialog(), nullptr);
  ui::test::DialogDriver d(*view.Dialog());
  d.Click(maint::CAdjustCalibrationDialog::kMarked);
  // Queued before the click, because the prompt comes up while the click is being handled.
  h_.Answer(ui::IDOK);
  d.Click(maint::CAdjustCalibrationDialog::kCheck);
  EXPECT_EQ(h_.Prompts().Last().text, maint::AdjustText(1906));
  ASSERT_EQ(view.Doc().GetPageCount(), 1);
  img::CDib& page = *view.Doc().GetPage(0).m_pDib;
  EXPECT_EQ(page.GetWidth(), 25536);
  EXPECT_EQ(page.GetHeight(), 708);
  EXPECT_EQ(page.GetBitCount(), 24);
  EXPECT_EQ(view.GetImageSize().cx, 25536);
  // The chart stays unscaled although its 25536 columns are far wider than the 1000-pixel frame.
  EXPECT_DOUBLE_EQ(view.GetZoom(), 1.0);
  EXPECT_EQ(view.Dialog()->m_nPromptStep, 134);
  EXPECT_FALSE(scanner_->Reserved());
  const POINT at = view.ImageToClient(POINT{120, 80});
  h_.Mouse(view, ui::WM_MOUSEMOVE, at);
  EXPECT_EQ(view.MarkerPoint().x, 120);
  // Searching backwards from position 0 tests for a prefix: the coordinates are fixed, while the
  // scanned colour values stay open.
  EXPECT_EQ(child->GetFrameTitle().rfind("スキャナの調整 - (   120 ,    80 ), ( R = ", 0), 0u);
  // With ADJUST_WINDOW_SHOT set to a path, the frame is saved there as a picture; the result is
  // not checked.
  if (const char* shot = std::getenv("ADJUST_WINDOW_SHOT")) h_.Grab(frame_).save(shot);
}

TEST_F(AdjustWindowTest, ScanSettingsCommandScansIntoTheWindow) {
  maint::CAdjustFrame* child = Open();
  ASSERT_NE(child, nullptr);
  CAdjustView& view = *child->View();
  // This name must survive: the request carries ADJUST.BMP and the result returns changed.tif, yet
  // the settings keep their own.
  settings_.m_strFileName = "keep.tif";
  view.Doc().m_nImageTypePreset = 5;
  view.Doc().m_nResolutionPreset = 600;
  scan::ScanDialogRequest seen;
  // Takes the place of the scan dialog: it keeps the request, puts a page into the target document
  // and reports one page scanned.
  scan::SetScanDialogLauncher([&](const scan::ScanDialogRequest& r, scan::ScanDialogResult& result) {
    seen = r;
    EXPECT_TRUE(r.pTargetDoc->InsertPage(0, Grey(320, 100), 0, 300));
    result.nResult = ui::IDOK;
    result.nPagesScanned = 1;
    // Starting from a copy of the request's settings leaves two changes to follow. The resolution
    // reaches the document's preset and the settings; the file name does not.
    result.settings.CopyFrom(*r.pSettings);
    result.settings.m_nResolution = 300;
    result.settings.m_strFileName = "changed.tif";
  });
  view.SendViewCommand(CAdjustView::ID_ADJUST_SCAN_SETTINGS);
  EXPECT_EQ(seen.strFileName, "ADJUST.BMP");
  EXPECT_TRUE(seen.bAdjustScan);
  EXPECT_EQ(seen.nAdjustImageType, 5);
  EXPECT_EQ(seen.nAdjustResolution, 600);
  EXPECT_EQ(view.Doc().m_nResolutionPreset, 300);
  EXPECT_EQ(view.GetImageSize().cx, 320);
  EXPECT_DOUBLE_EQ(view.GetZoom(), 1.0);
  EXPECT_EQ(settings_.m_strFileName, "keep.tif");
  EXPECT_EQ(settings_.m_nResolution, 300);

  // Clearing deletes every page.
  ASSERT_TRUE(view.Doc().InsertPage(1, Grey(10, 10), 0, 300));
  // The document holds the scanned page and the one just added, so deleting the first alone would
  // not pass.
  view.ClearChart();
  EXPECT_EQ(view.Doc().GetPageCount(), 0);
  EXPECT_EQ(view.GetImageSize().cx, 0);
}

TEST_F(AdjustWindowTest, IdentityAndBackupCommandsOpenTheirWindows) {
  maint::CAdjustFrame* child = Open();
  ASSERT_NE(child, nullptr);
  CAdjustView& view = *child->View();
  for (uint32_t id : {33523u, 33524u}) {
    ASSERT_TRUE(Enabled(view, id)) << id;
    // The handler's checks run only if the dialog appears; this flag catches a command that opens
    // nothing.
    bool opened = false;
    h_.OnModal(id == 33523u ? 13400u : 13500u, [&](ui::test::DialogDriver& d) {
      opened = true;
      EXPECT_FALSE(d.Enabled(ui::IDOK));
      d.Click(ui::IDCANCEL);
    });
    Command(view, id);
    EXPECT_TRUE(opened) << id;
  }
  for (uint32_t id : {33519u, 33522u}) {
    ASSERT_TRUE(Enabled(view, id)) << id;
    // Neither dialog is expected to show "-", so the empty text expected for 33522 cannot pass
    // when no dialog opened.
    std::string shown = "-";
    h_.OnModal(id == 33519u ? 12900u : 13300u, [&](ui::test::DialogDriver& d) {
      shown = d.Text(id == 33519u ? 12902u : 13302u);
      d.Click(ui::IDCANCEL);
    });
    Command(view, id);
    EXPECT_EQ(shown, id == 33519u ? "0000000000" : "") << id;
    EXPECT_FALSE(scanner_->Reserved());
  }
}

}  // namespace
