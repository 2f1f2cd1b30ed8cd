// The scanner information, firmware check and calibration windows on an emulated scanner through
// the library's exports (recorders in front of single calls where a path needs a scripted
// answer), headless through the window framework's harness.

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "app/KeldaStrings.h"
#include "app/PageInfo.h"
#include "app/QUILLARNDoc.h"
#include "emulator/Opcodes.h"
#include "emulator/ServiceCommands.h"
#include "image/Dib.h"
#include "image/Dib8Bpp.h"
#include "maintenance/AdjustCalibrationDialog.h"
#include "maintenance/AdjustHistoryRecord.h"
#include "maintenance/AdjustProgressDialog.h"
#include "maintenance/AdjustStrings.h"
#include "maintenance/ScannerCheckFirmwareDialog.h"
#include "maintenance/ScannerInfoDialog.h"
#include "platform/ui/ReportList.h"
#include "platform/ui/test/Harness.h"
#include "tests/scanner/EmulatorFixture.h"

namespace {

using maint::AdjustHistoryRecord;

// The maintenance window's view as far as these dialogs reach it.
class Port : public maint::IAdjustViewPort {
 public:
  // The port owns the document and hands out a plain pointer, so the port has to outlive the
  // dialogs that use it.
  kelda::CQUILLARNDoc* AdjustDocument() override { return &doc; }
  void ClearChart() override {
    while (doc.GetPageCount() > 0) doc.DeletePage(0);
  }
  bool InZoomDrag() const override { return false; }
  // Screen and client coordinates are the same here, so no window position enters the tests.
  POINT ScreenToViewClient(POINT screen) const override { return screen; }
  void PostViewMouse(uint32_t, uint32_t, POINT) override {}
  void TrackImagePoint(int x, int y) override { tracked.push_back({x, y}); }
  void SendViewCommand(uint32_t) override {}
  void CloseAdjustDialog() override { ++closes; }
  // The dialog and the tests share this one buffer: the dialog sets marks in it, and the tests
  // read its size and count.
  maint::AdjustDataBuffer* DataBuffer() override { return &marks; }
  // Keeps one entry for each call, so a column that is marked and then unmarked appears twice.
  void DrawColumnMarker(int x) override { markers.push_back(x); }
  void ShowChart() override { ++charts; }
  void RepaintView() override { ++repaints; }

  // Puts a plain mid-grey page into the document as the chart. The palette maps each index to the
  // same grey level, so 0x80 is both index and level. A failed ASSERT leaves this helper but not
  // the calling test.
  void InsertGreyPage(int width, int height) {
    RGBQUAD grey[256];
    for (int i = 0; i < 256; ++i) grey[i] = RGBQUAD{BYTE(i), BYTE(i), BYTE(i), 0};
    auto page = std::make_unique<img::CDib8Bpp>();
    ASSERT_TRUE(page->Create(width, height, grey, 0, 0, 0, 0, 0, 0));
    // Four spare bytes leave room for the padding of a DIB line to a multiple of four bytes.
    std::vector<BYTE> row(static_cast<size_t>(width) + 4, 0x80);
    for (int y = 0; y < height; ++y) ASSERT_EQ(page->WriteLines(row.data(), 1), 1);
    ASSERT_TRUE(page->EndAccess(1));
    // Ownership of the page passes to the document here, after writing has ended. The local
    // pointer is empty afterwards.
    ASSERT_TRUE(doc.InsertPage(0, std::move(page), 0, 600));
  }

  kelda::CQUILLARNDoc doc;
  maint::AdjustDataBuffer marks;
  std::vector<POINT> tracked;
  std::vector<int> markers;
  int closes = 0, charts = 0, repaints = 0;
};

class Strings {
 public:
  // Done in a constructor so that, as a fixture member, it has registered the texts before SetUp
  // and the test body run.
  Strings() { plat::RegisterProgramStrings(kelda::KeldaStrings()); }
};

// Busy senses the next status polls answer (progress values), queued at the first poll so that
// the readiness check before the run sees a ready scanner; or one busy answer for ever.
emu::CEmulatedScanner* g_scanner = nullptr;
std::vector<uint32_t> g_busy;
bool g_busyForever = false;
// Zero means that the script has not been queued yet. A test that runs the calibration more than
// once must set it back to zero, or the later runs get no script.
int g_polls = 0;
// Stands in for the library's status call but still passes on to it. The scripted values thus take
// the real way, from the emulator's sense data through the library to the dialog, and are not
// handed to the dialog directly.
int32_t ScriptedStatus(int16_t reserved, int32_t* progress) {
  if (g_polls++ == 0) {
    const emu::Sense busy{emu::kSenseNotReady, 0x04, 0x01, 0};
    if (g_busyForever) {
      emu::Sense s = busy;
      s.information = 50;
      // A condition stays until ClearCondition, so the progress stands at 50 and never moves. The
      // queued senses below are used up one by one.
      g_scanner->SetCondition(s);
    }
    for (uint32_t value : g_busy) {
      emu::Sense s = busy;
      s.information = value;
      // Tied to Test Unit Ready, so other commands sent in between don't use up the progress
      // values.
      g_scanner->QueueSense(s, emu::kOpTestUnitReady);
    }
  }
  return ::AdjustGetScannerStatus(reserved, progress);
}

std::vector<int> g_updates;
// Stores model and scanner id one after the other in a flat list, so one update of model 61 on id
// 0 reads as {61, 0} and no update as an empty list.
void RecordUpdate(int model, int id) {
  g_updates.push_back(model);
  g_updates.push_back(id);
}

class ScannerDialogsTest : public EmulatorFixture {
 protected:
  // The base fixture comes first because Attach relies on it. The script variables are globals
  // that outlive a test, so they are reset here. Of the library's exports one entry is replaced,
  // and the updater hook is set so that an accepted update is recorded and not started.
  void SetUp() override {
    EmulatorFixture::SetUp();
    scanner_ = Attach("RKQ847-75");
    g_scanner = scanner_.get();
    g_busy.clear();
    g_busyForever = false;
    g_polls = 0;
    g_updates.clear();
    exports_.AdjustGetScannerStatus = ScriptedStatus;
    maint::InstalledFirmwareUpdater() = RecordUpdate;
  }
  // Takes back the global hook and the plain scanner pointer before the base fixture is torn down,
  // so neither reaches into the next test.
  void TearDown() override {
    maint::InstalledFirmwareUpdater() = nullptr;
    g_scanner = nullptr;
    EmulatorFixture::TearDown();
  }
  // Looks for a release command anywhere in the recording, then checks the present state, which
  // also catches a reservation made after an earlier release.
  void ExpectReleased() {
    bool released = false;
    for (BYTE op : scanner_->RecordedOpcodes()) released |= op == emu::kOpReleaseUnit;
    EXPECT_TRUE(released);
    EXPECT_FALSE(scanner_->Reserved());
  }
  // Writes a history record through the library as the scanner keeps it.
  void WriteRecord(int16_t kind, uint16_t kindField, int32_t result, const std::string& stamp) {
    NKScannerInfo info{};
    const NKSelectInterfaceRecord select{sizeof(NKSelectInterfaceRecord), "", ""};
    ::NKSelectInterface(NK_INTERFACE_STI_USB, &select, sizeof select);
    ASSERT_EQ(::NKOpen("RKQ847-75", -1, &info), NK_OK);
    // Filled by hand and not through MakeHistoryRecord, so that the kind inside the record can
    // differ from the kind it is stored under, and the stamp can be any text.
    AdjustHistoryRecord r;
    std::memset(&r, 0, sizeof r);
    r.SetKind(kindField);
    r.SetResult(result);
    // Copies at most the size of the field. A stamp of 32 characters leaves no terminator, and an
    // empty one leaves the field all zeros.
    std::memcpy(r.timeStamp, stamp.data(), std::min(stamp.size(), sizeof r.timeStamp));
    EXPECT_EQ(::AdjustSetScannerUniqueInfo(kind, &r, sizeof r), 0);
    ::NKClose();
  }
  std::vector<BYTE> SendData(BYTE subCode) const {
    std::vector<BYTE> out;
    // Each match overwrites the one before, so the data of the last matching Send is returned, or
    // nothing if there was none. The length is tested before byte 5 is read.
    for (const emu::RecordedCommand& c : scanner_->Recorded())
      if (c.cdb.size() >= 6 && c.cdb[0] == emu::kOpSend && c.cdb[5] == subCode) out = c.dataOut;
    return out;
  }
  std::string LastText() { return h_.Prompts().empty() ? "" : h_.Prompts().Last().text; }

  ui::test::Harness h_;
  Strings strings_;
  std::shared_ptr<emu::CEmulatedScanner> scanner_;
  maint::AdjustExports exports_ = maint::LibraryAdjustExports();
  Port port_;
};

// ---- information ----

struct InfoRows {
  std::vector<std::vector<std::string>> rows;
  std::string revision, vendor, product;
  // Starts as true so that the check for a hidden id fails if the dialog handler never ran.
  bool idShown = true;
};

TEST_F(ScannerDialogsTest, InformationShowsIdentityAndHistory) {
  scanner_->SetRevision("0105");
  scanner_->SetDetailTexts("DETAIL-TEXT", "FPGA");
  const std::string full(32, '7');  // a stamp that fills its field, no terminator
  // The three records cover a failure with its code, a missing record (-1) and a firmware update.
  // They are written once, and both cases below read the same records.
  WriteRecord(17, 17, 207, "2026.01.02 03:04:05");
  WriteRecord(18, 18, -1, "");
  WriteRecord(19, 19, 0, "2026.02.03 04:05:06");
  // With the history flag at 0 the list has its columns but no rows; with 1 it has one row for
  // each of the three kinds.
  struct Case {
    int history;
    std::vector<std::vector<std::string>> rows;
  } cases[] = {
      {0, {}},
      {1,
       {{"Calibration", "Failure (ErrorCode = 207)", "2026.01.02 03:04:05"},
        {"Stitch", "(No Record)", "(No Record)"},
        {"Firmware Update", "-----", "2026.02.03 04:05:06"}}},
  };
  for (const Case& c : cases) {
    InfoRows seen;
    // The handler has to be registered before DoModal, as it is what reads the controls and then
    // closes the window. The window is gone when DoModal returns, so the texts are copied into
    // seen.
    h_.OnModal(maint::CScannerInfoDialog::IDD, [&](ui::test::DialogDriver& d) {
      ui::ReportList list(d.Dlg(), maint::CScannerInfoDialog::kHistory);
      EXPECT_EQ(list.GetColumnCount(), 3);
      for (int i = 0; i < list.GetItemCount(); ++i)
        seen.rows.push_back({list.GetItemText(i, 0), list.GetItemText(i, 1), list.GetItemText(i, 2)});
      seen.revision = d.Text(maint::CScannerInfoDialog::kRevision);
      seen.vendor = d.Text(maint::CScannerInfoDialog::kVendor);
      seen.product = d.Text(maint::CScannerInfoDialog::kProduct);
      seen.idShown = d.Visible(maint::CScannerInfoDialog::kScsiId);
      // rfind from position 0 tests for a prefix, so other text may follow the detail text.
      EXPECT_EQ(d.Text(maint::CScannerInfoDialog::kVendorSpecific).rfind("DETAIL-TEXT", 0), 0u);
      d.Click(ui::IDOK);
    });
    maint::CScannerInfoDialog dlg(nullptr, exports_);
    dlg.m_nModelCode = 61;
    dlg.m_nInterface = NK_INTERFACE_STI_USB;
    dlg.m_bHistory = c.history;
    // A window closed with OK returns 0 here, not IDOK, because the result is that of the scanner
    // calls.
    EXPECT_EQ(dlg.DoModal(), 0);
    EXPECT_EQ(seen.rows, c.rows) << c.history;
    // The scanner reports the revision as "0105", and the window shows it as "1.05".
    EXPECT_EQ(seen.revision, "1.05");
    EXPECT_EQ(seen.product, "RKQ847-75");
    EXPECT_FALSE(seen.vendor.empty());
    EXPECT_FALSE(seen.idShown);
    EXPECT_GE(dlg.m_nScsiId, 0);
    ExpectReleased();
  }

  // A success with a stamp filling its field, a record of another kind, Cancel.
  WriteRecord(17, 17, 0, full);
  // Stored under 18 but with kind 17 inside, which the row must show as invalid. The record under
  // 19 is still there from above, so the list keeps three rows.
  WriteRecord(18, 17, 0, "x");
  InfoRows seen;
  h_.OnModal(maint::CScannerInfoDialog::IDD, [&](ui::test::DialogDriver& d) {
    ui::ReportList list(d.Dlg(), maint::CScannerInfoDialog::kHistory);
    for (int i = 0; i < list.GetItemCount(); ++i)
      seen.rows.push_back({list.GetItemText(i, 0), list.GetItemText(i, 1), list.GetItemText(i, 2)});
    d.Click(ui::IDCANCEL);
  });
  maint::CScannerInfoDialog dlg(nullptr, exports_);
  dlg.m_nModelCode = 61;
  dlg.m_nInterface = NK_INTERFACE_STI_USB;
  dlg.m_bHistory = 1;
  EXPECT_EQ(dlg.DoModal(), maint::CScannerInfoDialog::kCancelled);
  ASSERT_EQ(seen.rows.size(), 3u);
  EXPECT_EQ(seen.rows[0], (std::vector<std::string>{"Calibration", "Success", full}));
  EXPECT_EQ(seen.rows[1], (std::vector<std::string>{"Stitch", "(Invalid Data)", "(Invalid Data)"}));
}

TEST_F(ScannerDialogsTest, InformationEndsWithTheOpenResult) {
  // A model outside the served range, and a scanner that is not there.
  maint::CScannerInfoDialog outside(nullptr, exports_);
  // No handler is registered in this test, since both dialogs end before a window is shown.
  outside.m_nModelCode = 17;
  EXPECT_EQ(outside.DoModal(), 1);
  maint::CScannerInfoDialog absent(nullptr, exports_);
  // Model 18 is served, but the fixture attached a scanner of another model, so the open itself
  // fails. The test asks for any result other than 0.
  absent.m_nModelCode = 18;
  absent.m_nInterface = NK_INTERFACE_STI_USB;
  EXPECT_NE(absent.DoModal(), 0);
  EXPECT_TRUE(h_.Prompts().empty());
}

// ---- firmware check ----

TEST_F(ScannerDialogsTest, FirmwareCheckReportsOrOffersTheUpdate) {
  // An answer of 0 means that no question is expected. The second update value is a placeholder,
  // filled in after the run.
  struct Case {
    BYTE sum0;
    int answer;
    std::string text;
    std::vector<int> updates;
  } cases[] = {
      {0, 0, "スキャナのファームウェアは正常です。", {}},
      {3, ui::IDCANCEL, maint::AdjustText(1594), {}},
      {3, ui::IDOK, maint::AdjustText(1594), {61, 0}},
  };
  for (const Case& c : cases) {
    g_updates.clear();
    // The prompts of the pass before are dropped, so LastText can't pass on an old message.
    h_.Prompts().Clear();
    // Of the six sum bytes just the first changes between the cases: 0 ends with the message that
    // the firmware is in order, 3 with the offer to update.
    scanner_->ServiceCommands().SetFirmwareSum({c.sum0, 1, 2, 3, 4, 5});
    if (c.answer) h_.Answer(c.answer);
    std::string message;
    h_.OnModal(maint::CScannerCheckFirmwareDialog::IDD, [&](ui::test::DialogDriver& d) {
      message = d.Text(maint::CScannerCheckFirmwareDialog::kMessage);
      d.Click(ui::IDOK);
    });
    maint::CScannerCheckFirmwareDialog dlg(nullptr, exports_);
    dlg.m_nModelCode = 61;
    dlg.m_nInterface = NK_INTERFACE_STI_USB;
    // The result is IDOK in all three cases, also when the offered update is declined. Whether the
    // update started shows in g_updates.
    EXPECT_EQ(dlg.DoModal(), ui::IDOK);
    EXPECT_EQ(message, "スキャナのファームウェアをチェックします。");
    EXPECT_EQ(LastText(), c.text);
    std::vector<int> updates = c.updates;
    // The scanner id is known once the dialog has opened the scanner, so the expected value is
    // taken from the dialog. An empty list has no second entry to fill.
    if (!updates.empty()) updates[1] = dlg.m_nScsiId;
    EXPECT_EQ(g_updates, updates);
    ExpectReleased();
  }
}

int32_t FakeSelect(int32_t, const NKSelectInterfaceRecord*, int32_t) { return 0; }
// Succeeds for any device name and reports id 2, so the dialog gets past the open without an
// emulated scanner for this model.
int32_t FakeOpen(const char*, int32_t, NKScannerInfo* info) {
  info->id = 2;
  return 0;
}
int g_fakeCloses = 0;
void FakeClose() { ++g_fakeCloses; }

TEST_F(ScannerDialogsTest, FirmwareCheckOfAModelWithoutItEndsAtOnce) {
  // All other entries are null, so a call to any other library function through this table would
  // crash the test. Model 58 has to end with just select, open and close.
  maint::AdjustExports fake{};
  fake.NKSelectInterface = FakeSelect;
  fake.NKOpen = FakeOpen;
  fake.NKClose = FakeClose;
  g_fakeCloses = 0;
  maint::CScannerCheckFirmwareDialog dlg(nullptr, fake);
  dlg.m_nModelCode = 58;
  EXPECT_EQ(dlg.DoModal(), ui::IDCANCEL);
  EXPECT_EQ(LastText(), maint::AdjustText(1315));
  // The one successful open must be matched by one close, even though the check never starts.
  EXPECT_EQ(g_fakeCloses, 1);
}

// ---- calibration ----

class WatchedCalibration : public maint::CAdjustCalibrationDialog {
 public:
  using CAdjustCalibrationDialog::CAdjustCalibrationDialog;
  std::vector<int> positions;

 protected:
  // The base class moves the bar first, so the position stored is the one reached after the step.
  void StepProgress(maint::CAdjustProgressDialog& bar, int delta) override {
    CAdjustCalibrationDialog::StepProgress(bar, delta);
    positions.push_back(bar.GetItemPos(maint::CAdjustProgressDialog::kBar));
  }
};

class CalibrationTest : public ScannerDialogsTest {
 protected:
  // Sets the model, interface, view and history flag before Create, which sizes the mark buffer
  // and chart area from them. The window is modeless, so the test drives it directly. EXPECT is
  // used because ASSERT can't stand in a function that returns a value.
  std::unique_ptr<WatchedCalibration> Open(int model, int history = 1) {
    auto dlg = std::make_unique<WatchedCalibration>(nullptr, exports_);
    dlg->m_nModelCode = model;
    dlg->m_nInterface = NK_INTERFACE_STI_USB;
    dlg->m_pView = &port_;
    dlg->m_bHistory = history;
    EXPECT_TRUE(dlg->Create(nullptr));
    return dlg;
  }
  std::vector<BYTE> HistoryOf17() const {
    const auto& records = scanner_->ServiceCommands().UniqueRecords();
    auto it = records.find(17);
    return it == records.end() ? std::vector<BYTE>{} : it->second;
  }
  // Returns -12345 when there is no full 128-byte record, a value that can't be mistaken for the 0
  // or 208 the tests look for.
  int32_t RecordedResult() const {
    const std::vector<BYTE> r = HistoryOf17();
    if (r.size() != 128) return -12345;
    AdjustHistoryRecord rec;
    std::memcpy(&rec, r.data(), 128);
    return rec.Result();
  }
};

TEST_F(CalibrationTest, WholeWidthRunsWithItsProgressAndRecordsTheResult) {
  auto dlg = Open(61);
  ui::test::DialogDriver d(*dlg);
  // One bit for each of the 25536 columns, rounded up to whole bytes: 3192.
  EXPECT_EQ(port_.marks.Size(), (25536 + 7) / 8);
  EXPECT_EQ(dlg->m_nChartTopOffset, 2480);
  EXPECT_EQ(dlg->m_nChartLength, 708);
  EXPECT_TRUE(d.Enabled(ui::IDOK));
  EXPECT_FALSE(d.Enabled(maint::CAdjustCalibrationDialog::kClear));
  // Four busy answers, but the bar makes two steps: neither value of 100 moves it, and then it
  // goes to 30 and 50.
  g_busy = {100, 100, 30, 50};
  // The answer is queued before the click, because the whole run with its prompt takes place
  // inside Click.
  h_.Answer(ui::IDOK);
  d.Click(ui::IDOK);
  EXPECT_EQ(dlg->positions, (std::vector<int>{30, 50}));
  EXPECT_EQ(SendData(128), (std::vector<BYTE>{0x05}));
  EXPECT_EQ(LastText(), maint::AdjustText(936));
  EXPECT_EQ(RecordedResult(), 0);
  EXPECT_TRUE(dlg->IsCreated());
  ExpectReleased();
}

TEST_F(CalibrationTest, ALostOrStalledProgressFails) {
  // The first case loses its progress, which falls from 40 back to 0. The second never moves off
  // one value and runs into the stall limit. Both must end with 208, and that failure is written
  // to the history like a success.
  struct Case {
    std::vector<uint32_t> busy;
    bool stalls;
  } cases[] = {{{40, 0}, false}, {{}, true}};
  for (const Case& c : cases) {
    // A standing busy condition or a used-up script from the pass before would spoil this one, so
    // both are reset before the dialog opens.
    scanner_->ClearCondition();
    g_busy = c.busy;
    g_busyForever = c.stalls;
    g_polls = 0;
    auto dlg = Open(61);
    const uint64_t before = h_.Clock().TickMs();
    h_.Answer(ui::IDOK);
    ui::test::DialogDriver(*dlg).Click(ui::IDOK);
    EXPECT_EQ(dlg->m_nLastResult, 208);
    EXPECT_EQ(LastText(), "スキャナにエラーが発生しました。");
    EXPECT_EQ(RecordedResult(), 208);
    // Time is read from the harness clock. The run has to wait out the full limit, but may exceed
    // it by less than 10 seconds.
    if (c.stalls) {
      EXPECT_GE(h_.Clock().TickMs() - before, maint::CAdjustCalibrationDialog::kStallLimitMs);
      EXPECT_LT(h_.Clock().TickMs() - before, maint::CAdjustCalibrationDialog::kStallLimitMs + 10000);
    }
    scanner_->ClearCondition();
    ExpectReleased();
  }
}

TEST_F(CalibrationTest, MarkedColumnsBecomeTheMask) {
  // Each mark widens by ten columns to either side. For model 61 column 0 is clipped to 0..10. For
  // model 18 the mask has 3220 bytes, or 25760 columns, and chart column 0 lands at 5152, so the
  // bits run from 5142 to 5162.
  struct Case {
    int model;
    const char* device;
    size_t bytes;
    int first, last;
  } cases[] = {{61, "RKQ847-75", (25536 + 7) / 8, 0, 10}, {18, "RK277-73", 3220, 5142, 5162}};
  for (const Case& c : cases) {
    if (c.model != 61) {
      // Both pointers must move to the new scanner: SendData and the history checks read scanner_,
      // and the scripted status uses g_scanner.
      scanner_ = Attach(c.device);
      g_scanner = scanner_.get();
    }
    port_.ClearChart();
    port_.markers.clear();
    auto dlg = Open(c.model, 0);
    ui::test::DialogDriver d(*dlg);
    // The page is 64 columns wide, so 0 to 63 are valid and the pick at 64 below is the first one
    // off the chart.
    port_.InsertGreyPage(64, 4);
    d.Click(maint::CAdjustCalibrationDialog::kMarked);
    EXPECT_EQ(dlg->m_nPromptStep, 134);
    EXPECT_FALSE(d.Enabled(ui::IDOK));
    // Marking and unmarking a column; a point off the chart marks nothing.
    dlg->OnPickPoint(0, 1);
    EXPECT_TRUE(d.Enabled(ui::IDOK));
    // The same column at another height takes the mark back, since a mark belongs to the column
    // and not to the point.
    dlg->OnPickPoint(0, 2);
    EXPECT_FALSE(d.Enabled(ui::IDOK));
    EXPECT_FALSE(d.Enabled(maint::CAdjustCalibrationDialog::kClear));
    dlg->OnPickPoint(64, 0);
    // One entry for marking and one for unmarking column 0. The pick at 64 added none.
    EXPECT_EQ(port_.markers, (std::vector<int>{0, 0}));
    // Marks column 0 again, so that exactly one mark is left for the run.
    dlg->OnPickPoint(0, 0);
    // Choosing the marked part again keeps the marks.
    d.Click(maint::CAdjustCalibrationDialog::kMarked);
    EXPECT_EQ(port_.marks.count, 1);
    h_.Answer(ui::IDOK);
    d.Click(ui::IDOK);
    const std::vector<BYTE> mask = SendData(31);
    ASSERT_EQ(mask.size(), c.bytes) << c.model;
    int first = -1, last = -1, set = 0;
    for (int p = 0; p < static_cast<int>(mask.size()) * 8; ++p)
      if (mask[p / 8] & (0x80 >> (p % 8))) {
        if (first < 0) first = p;
        last = p;
        ++set;
      }
    EXPECT_EQ(first, c.first) << c.model;
    EXPECT_EQ(last, c.last) << c.model;
    // As many bits set as the span is wide means that the marked run has no gaps.
    EXPECT_EQ(set, c.last - c.first + 1);
    EXPECT_TRUE(HistoryOf17().empty());  // no history kept without the flag
    // Whole width clears the marks.
    d.Click(maint::CAdjustCalibrationDialog::kWhole);
    EXPECT_EQ(port_.marks.count, 0);
    EXPECT_EQ(dlg->m_nPromptStep, 0);
    ExpectReleased();
  }
}

TEST(CalibrationMaskTest, MarksNearTheEndsAreClipped) {
  maint::AdjustDataBuffer marks;
  marks.Alloc(4);  // 32 columns
  marks.Toggle(31);
  marks.Toggle(3);
  // 32 is the number of columns, which gives a mask of 4 bytes. The last column allowed is 31.
  const std::vector<uint8_t> mask = maint::CAdjustCalibrationDialog::BuildMask(61, marks, 32);
  ASSERT_EQ(mask.size(), 4u);
  // 3 - 10 .. 3 + 10 clipped at 0, 31 - 10 .. 31 + 10 clipped at 31.
  EXPECT_EQ(mask, (std::vector<uint8_t>{0xFF, 0xFC, 0x07, 0xFF}));
  // Clearing first leaves column 31 as the single mark, so the bits 0 to 13 from column 3 must be
  // gone: 21 to 31 give 07 FF.
  marks.Clear();
  marks.Toggle(31);
  const std::vector<uint8_t> tail = maint::CAdjustCalibrationDialog::BuildMask(61, marks, 32);
  EXPECT_EQ(tail, (std::vector<uint8_t>{0x00, 0x00, 0x07, 0xFF}));
  // 18 and 65 are the ends of the served models. 17 and 66 lie just outside and give 0 sensors.
  for (auto [model, sensors] : {std::pair{18, 3}, {19, 3}, {20, 5}, {37, 3}, {41, 5}, {50, 3}, {65, 5}, {17, 0}, {66, 0}})
    EXPECT_EQ(maint::SensorCountOfModel(model), sensors) << model;
  int w, r, t, l;
  EXPECT_FALSE(maint::CAdjustCalibrationDialog::ChartAreaOf(66, w, r, t, l));
  // The output variables have no value until the call succeeds, so a failure must stop the test
  // before they are read.
  ASSERT_TRUE(maint::CAdjustCalibrationDialog::ChartAreaOf(63, w, r, t, l));
  EXPECT_EQ(w, 51040);
  EXPECT_EQ(t, 4960);
  EXPECT_EQ(l, 1417);
  ASSERT_TRUE(maint::CAdjustCalibrationDialog::ChartAreaOf(40, w, r, t, l));
  EXPECT_EQ(w, 15456);
  EXPECT_EQ(t, 1181);
}

}  // namespace
