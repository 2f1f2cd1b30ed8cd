// The adjustment windows (feed amount and density correction) on an emulated scanner through the
// library's exports, with recorders in front of single calls, headless through the harness.

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "app/KeldaStrings.h"
#include "app/QUILLARNDoc.h"
#include "emulator/Opcodes.h"
#include "emulator/ServiceCommands.h"
#include "image/Dib24Bpp.h"
#include "maintenance/AdjustAutoAdjustmentDialog.h"
#include "maintenance/AdjustDensity1000Dialog.h"
#include "maintenance/AdjustDistanceDialog.h"
#include "maintenance/AdjustHistoryRecord.h"
#include "maintenance/AdjustPositionDialog.h"
#include "maintenance/AdjustStore.h"
#include "maintenance/AdjustStrings.h"
#include "platform/ui/test/Harness.h"
#include "tests/scanner/EmulatorFixture.h"

namespace {

// Stands in for the view behind the adjustment windows and records what a dialog asks of it. Tests
// read the recorded commands and points afterwards, and the document here is the one from which
// the dialogs measure their chart.
class Port : public maint::IAdjustViewPort {
 public:
  kelda::CQUILLARNDoc* AdjustDocument() override { return &doc; }
  // Deleting page 0 shifts the following pages down, so the loop keeps removing the first page
  // until the count is zero.
  void ClearChart() override {
    while (doc.GetPageCount() > 0) doc.DeletePage(0);
  }
  bool InZoomDrag() const override { return false; }
  POINT ScreenToViewClient(POINT screen) const override { return screen; }
  void PostViewMouse(uint32_t, uint32_t, POINT) override {}
  void TrackImagePoint(int x, int y) override { tracked.push_back({x, y}); }
  // Copies the presets at the moment of the command. The dialogs switch some of them on for the
  // scan and put them back afterwards, so the values that were in force can be seen only in this
  // copy.
  void SendViewCommand(uint32_t id) override {
    commands.push_back(id);
    requested = presets;
  }
  void CloseAdjustDialog() override {}
  void RepaintView() override { ++repaints; }
  bool GetScanPresets(maint::AdjustScanPresets* p) const override {
    *p = presets;
    return true;
  }
  void SetScanPresets(const maint::AdjustScanPresets& p) override { presets = p; }

  kelda::CQUILLARNDoc doc;
  // presets is the live set that a dialog reads and changes. requested is the copy taken at the
  // last view command.
  maint::AdjustScanPresets presets, requested;
  std::vector<POINT> tracked;
  std::vector<uint32_t> commands;
  int repaints = 0;
};

class Strings {
 public:
  Strings() { plat::RegisterProgramStrings(kelda::KeldaStrings()); }
};

// The export table holds plain functions, which cannot carry state of their own, so the recorders
// share this list. SetUp empties it for each test.
std::vector<int> g_selectors;
// Notes the selector and then forwards to the library, so the emulated scanner still receives the
// write and its table can be checked too.
int32_t RecordSetFeed(int16_t selector, const void* data, int16_t bytes) {
  g_selectors.push_back(selector);
  return ::AdjustSetVerticalPrecision(selector, data, bytes);
}
int32_t RecordGetFeed(int16_t selector, void* buffer, int16_t bytes) {
  g_selectors.push_back(selector);
  return ::AdjustGetVerticalPrecision(selector, buffer, bytes);
}

class AdjustmentDialogsTest : public EmulatorFixture {
 protected:
  // The base fixture is set up before Attach is called. Tests that need another model replace
  // scanner_ by attaching again.
  void SetUp() override {
    EmulatorFixture::SetUp();
    scanner_ = Attach("RKQ847-75");
    g_selectors.clear();
  }
  // Opens a window the way the program would, without a parent. Model, interface and view have to
  // be set before Create, because a window may already talk to the scanner while it opens, as the
  // automatic adjustment does. A test that wants a recorder must put it into exports_ before this
  // call, since the constructor receives the table.
  template <typename D>
  std::unique_ptr<D> Open(int model) {
    auto dlg = std::make_unique<D>(nullptr, exports_);
    dlg->m_nModelCode = model;
    dlg->m_nInterface = NK_INTERFACE_STI_USB;
    dlg->m_pView = &port_;
    EXPECT_TRUE(dlg->Create(nullptr));
    return dlg;
  }
  // Separate from Open because this dialog takes its channel count, 3 or 6, as a constructor
  // argument. The count picks the control ids, while the model code decides which of them are
  // enabled.
  std::unique_ptr<maint::CAdjustDensity1000Dialog> OpenDensity(int model, int channels) {
    auto dlg = std::make_unique<maint::CAdjustDensity1000Dialog>(channels, nullptr, exports_);
    dlg->m_nModelCode = model;
    dlg->m_nInterface = NK_INTERFACE_STI_USB;
    dlg->m_pView = &port_;
    EXPECT_TRUE(dlg->Create(nullptr));
    return dlg;
  }
  // A colour page whose pixel (x, y) is B = x, G = y, R = (x + y) & 255.
  void InsertColourPage(int width, int height) {
    auto page = std::make_unique<img::CDib24Bpp>();
    ASSERT_TRUE(page->Create(width, height, nullptr, 0, 0, 0, 0, 0, 0));
    // Rows are padded to a multiple of four bytes. A width of 5 needs 15 bytes and gives (15 + 3)
    // & ~3 = 16.
    const size_t stride = (static_cast<size_t>(width) * 3 + 3) & ~size_t{3};
    std::vector<BYTE> row(stride);
    for (int y = 0; y < height; ++y) {  // one line a block, from the top
      for (int x = 0; x < width; ++x) {
        // The cast keeps the low eight bits, so blue starts again at 0 from x = 256 on a page
        // wider than that.
        row[3 * x] = static_cast<BYTE>(x);
        row[3 * x + 1] = static_cast<BYTE>(y);
        row[3 * x + 2] = static_cast<BYTE>((x + y) & 255);
      }
      ASSERT_EQ(page->WriteLines(row.data(), 1), 1);
    }
    ASSERT_TRUE(page->EndAccess(1));
    ASSERT_TRUE(port_.doc.InsertPage(0, std::move(page), 0, 600));
  }
  // The bytes the emulated scanner holds for an opcode. They stay until the next write, so a
  // refused input shows as an unchanged table.
  std::vector<BYTE> Table(BYTE op) const { return scanner_->ServiceCommands().Table(op); }
  // Gives an empty string while no prompt has been shown, so Last() is not called on an empty
  // list.
  std::string LastText() { return h_.Prompts().empty() ? "" : h_.Prompts().Last().text; }
  size_t PromptCount() { return h_.Prompts().size(); }

  ui::test::Harness h_;
  Strings strings_;
  std::shared_ptr<emu::CEmulatedScanner> scanner_;
  // Starts as the real library calls. A test replaces single entries and leaves the rest going
  // through to the emulator.
  maint::AdjustExports exports_ = maint::LibraryAdjustExports();
  Port port_;
};

// ---- the integer field reader ----

TEST_F(AdjustmentDialogsTest, IntegerFieldMessagesAndFocus) {
  auto dlg = Open<maint::CAdjustDistanceDialog>(61);
  using D = maint::CAdjustDistanceDialog;
  // Equal limits of 0 and 0 switch the range check off, which is why 500 and -12 pass. The quiet
  // flag silences just the empty field and the lone minus sign; text such as 1x is reported even
  // when quiet. Both limits belong to the range, so -100 passes where 101 fails.
  struct Case {
    const char* text;
    BOOL quiet;
    int min, max;
    BOOL ok;
    const char* message;  // null: none
    int value;
  } cases[] = {
      {"-12", TRUE, 0, 0, TRUE, nullptr, -12},
      {"", TRUE, 0, 0, FALSE, nullptr, 0},
      {"", FALSE, 0, 0, FALSE, "値を入力してください。", 0},
      {"-", TRUE, 0, 0, FALSE, nullptr, 0},
      {"-", FALSE, 0, 0, FALSE, "値が不正です。", 0},
      {"1x", TRUE, 0, 0, FALSE, "値が不正です。", 1},
      {"abc", TRUE, 0, 0, FALSE, "値が不正です。", 0},
      {"101", FALSE, -100, 100, FALSE, "-100 から 100 までの整数を入力してください。", 101},
      {"-100", FALSE, -100, 100, TRUE, nullptr, -100},
      {"500", FALSE, 0, 0, TRUE, nullptr, 500},
  };
  for (const Case& c : cases) {
    dlg->SetItemText(D::kValue, c.text);
    // The count is taken after the text is set, so it covers the prompts of the reader call alone.
    const size_t before = PromptCount();
    int v = 0;
    EXPECT_EQ(dlg->GetDlgItemInteger(D::kValue, &v, c.quiet, c.min, c.max), c.ok) << c.text;
    if (c.message) {
      ASSERT_EQ(PromptCount(), before + 1) << c.text;
      EXPECT_EQ(LastText(), c.message);
    } else {
      EXPECT_EQ(PromptCount(), before) << c.text;
    }
    // The value is compared only after success; on failure the caller must not rely on it.
    if (c.ok) EXPECT_EQ(v, c.value) << c.text;
  }
  // An id that yields no text fails quietly, and no result pointer is needed for that.
  EXPECT_FALSE(dlg->GetDlgItemInteger(4242, nullptr, TRUE, 0, 0));
}

// ---- feed amount correction ----

TEST_F(AdjustmentDialogsTest, FeedCalculateFromTheScannersValue) {
  exports_.AdjustGetVerticalPrecision = RecordGetFeed;
  auto dlg = Open<maint::CAdjustDistanceDialog>(61);
  // Thickness 2 goes with selector 3 in this test, and thickness 0 with selector 1 in the set test
  // below. The value written to the scanner further down must use the same selector as the dialog,
  // or OnCalculate would read a different one.
  dlg->m_nPaperThickness = 2;
  using D = maint::CAdjustDistanceDialog;
  // The correction counts in hundredths of a percent: 990.00 measured for 1000.00 is one percent
  // short and gives 100. A value already in the scanner enters the result but is not simply added,
  // so the same lengths on top of 100 give 198 and not 200. A true length of zero is refused
  // before it can serve as a divisor.
  struct Case {
    const char* a;
    const char* b;
    int current;
    const char* shown;
    const char* message;
  } cases[] = {
      {"1000.00", "990.00", 0, "100", nullptr},
      {"1000.00", "990.00", 100, "198", nullptr},
      {"0", "990", 0, "", "値が不正です。"},
  };
  for (const Case& c : cases) {
    // The scanner holds the current value (written through the library).
    NKScannerInfo info{};
    // The interface has to be selected before NKOpen. The session is closed again before the
    // dialog runs, because the dialog opens the scanner for itself.
    const NKSelectInterfaceRecord select{sizeof(NKSelectInterfaceRecord), "", ""};
    ::NKSelectInterface(NK_INTERFACE_STI_USB, &select, sizeof select);
    ASSERT_EQ(::NKOpen("RKQ847-75", -1, &info), NK_OK);
    // The value travels as two bytes, high byte first: 100 becomes 00 64.
    const uint8_t wire[2] = {static_cast<uint8_t>(c.current >> 8), static_cast<uint8_t>(c.current)};
    ASSERT_EQ(::AdjustSetVerticalPrecision(3, wire, 2), 0);
    ::NKClose();

    // Cleared first, so the empty text expected in the last case shows that the calculation wrote
    // nothing.
    dlg->SetItemText(D::kValue, "");
    dlg->SetItemText(D::kTrueLength, c.a);
    dlg->SetItemText(D::kMeasured, c.b);
    const size_t before = PromptCount();
    dlg->OnCalculate();
    EXPECT_EQ(dlg->GetItemText(D::kValue), c.shown) << c.current;
    if (c.message) {
      EXPECT_EQ(LastText(), c.message);
    } else {
      EXPECT_EQ(PromptCount(), before);
    }
  }
  // One read for each calculation, including the one with the refused length, and none from
  // opening the window.
  EXPECT_EQ(g_selectors, (std::vector<int>{3, 3, 3}));
  // The last case left 0 in the scanner, and reading it back also clears the typed length, which
  // belonged to the earlier calculation.
  dlg->OnCurrent();
  EXPECT_EQ(dlg->GetItemText(D::kValue), "0");
  EXPECT_EQ(dlg->GetItemText(D::kTrueLength), "");
  dlg->SetItemText(D::kValue, "55");
  dlg->OnDefault();
  EXPECT_EQ(dlg->GetItemText(D::kValue), "0");
  // The scanner must be released after each operation, otherwise the next open would find it
  // reserved.
  EXPECT_FALSE(scanner_->Reserved());
}

TEST_F(AdjustmentDialogsTest, FeedSetStoresTwoBytesAndSettles) {
  exports_.AdjustSetVerticalPrecision = RecordSetFeed;
  using D = maint::CAdjustDistanceDialog;
  // Negative values go out in two's complement, so -100 is 65536 - 100 = 65436, or FF 9C. The
  // refused 101 leaves the 00 25 of the case before it, so the order of the cases matters. The
  // settling wait applies only when the value is not stored immediately.
  struct Case {
    const char* text;
    int immediate;
    std::vector<BYTE> table;
    const char* message;
    uint64_t slept;
  } cases[] = {
      {"-100", 0, {0xFF, 0x9C}, "調整値を設定しました。", maint::kAdjustSettleMs},
      {"37", 1, {0x00, 0x25}, "調整値を設定しました。", 0},
      {"101", 0, {0x00, 0x25}, "-100 から 100 までの整数を入力してください。", 0},
  };
  for (const Case& c : cases) {
    auto dlg = Open<D>(61);
    dlg->m_nPaperThickness = 0;
    dlg->m_bImmediateStore = c.immediate;
    dlg->SetItemText(D::kValue, c.text);
    // The clock adds up the waits over the whole test, so each case compares against its own
    // starting point.
    const uint64_t sleptBefore = h_.Clock().SleptMs();
    dlg->OnOK();
    EXPECT_EQ(LastText(), c.message) << c.text;
    EXPECT_EQ(Table(emu::kOpSetVerticalPrecision), c.table) << c.text;
    const uint64_t slept = h_.Clock().SleptMs() - sleptBefore;
    EXPECT_GE(slept, c.slept) << c.text;
    // The upper bound leaves less than a second for other short waits, so a settling wait where
    // none belongs would be noticed.
    EXPECT_LT(slept, c.slept + 1000) << c.text;
    EXPECT_FALSE(scanner_->Reserved());
    dlg->DestroyWindow();
  }
  // Two writes for three cases: the value outside the range never reaches the library.
  EXPECT_EQ(g_selectors, (std::vector<int>{1, 1}));
}

TEST_F(AdjustmentDialogsTest, FeedPicksTwoPointsAndScanPresets) {
  using D = maint::CAdjustDistanceDialog;
  auto dlg = Open<D>(63);
  dlg->OnScan();
  EXPECT_EQ(port_.commands, (std::vector<uint32_t>{maint::IAdjustViewPort::kScanSettingsCommand}));
  // These are the values in force when the scan command was sent. Switches 0 and 3 were on at that
  // moment and are off again in the live presets checked below, so the change does not leak into
  // later scans.
  EXPECT_EQ(port_.requested.imageType, 0);
  EXPECT_EQ(port_.requested.resolution, 1200);
  EXPECT_DOUBLE_EQ(port_.requested.width, 932.2);
  EXPECT_EQ(port_.requested.length, 1100);
  EXPECT_EQ(port_.requested.option, 1);
  EXPECT_EQ(port_.requested.switches[0], 1);
  EXPECT_EQ(port_.requested.switches[3], 1);
  EXPECT_EQ(port_.presets.switches[0], 0);
  EXPECT_EQ(port_.presets.switches[3], 0);

  // Lengths are computed from the resolution in the presets: 600 lines between the two points at
  // 600 to the inch are 25.40 mm.
  port_.presets.resolution = 600;
  // The step says what the next pick means. Step 1 takes the first point and moves on to 2; step 2
  // takes the second point, writes the length and ends at 0.
  dlg->m_nPromptStep = 1;
  dlg->OnPickPoint(100, 100);
  EXPECT_EQ(dlg->m_nPromptStep, 2);
  dlg->OnPickPoint(100, 700);
  EXPECT_EQ(dlg->GetItemText(D::kMeasured), "25.40");
  EXPECT_EQ(dlg->m_nPromptStep, 0);
  ASSERT_FALSE(port_.tracked.empty());
  // An x of -1 is how the dialog takes the point marker away once the measurement is done.
  EXPECT_EQ(port_.tracked.back().x, -1);
}

// ---- density correction ----

int Mean(int x1, int y1, int x2, int y2, int channel) {
  // Recomputes the expected mean from the page's formula, with 0 for red, 1 for green and anything
  // else for blue. The right and lower edges are exclusive and the division truncates. The
  // rectangle must not be empty, or the area would be zero.
  int64_t sum = 0;
  for (int y = y1; y < y2; ++y)
    for (int x = x1; x < x2; ++x) sum += channel == 0 ? ((x + y) & 255) : channel == 1 ? (y & 255) : (x & 255);
  return static_cast<int>(sum / (static_cast<int64_t>(x2 - x1) * (y2 - y1)));
}

TEST_F(AdjustmentDialogsTest, DensityEnablesRowsByModel) {
  using D = maint::CAdjustDensity1000Dialog;
  // The controls lie in blocks of five for each channel, so a cell is the base id plus 5 * channel
  // + slot.
  const D::Ids& ids = D::IdsFor(3);
  auto dlg = OpenDensity(40, 3);
  for (int s = 0; s < 5; ++s)
    for (int c = 0; c < 3; ++c) {
      // With model 40 the first and last of the five slots are off. The third channel has neither
      // level nor gain, but its brightness stays usable in the rows that are on.
      const bool row = s >= 1 && s <= 3;
      EXPECT_EQ(dlg->IsItemEnabled(ids.level + 5 * c + s), row && c < 2) << s << c;
      EXPECT_EQ(dlg->IsItemEnabled(ids.gain + 5 * c + s), row && c < 2) << s << c;
      EXPECT_EQ(dlg->IsItemEnabled(ids.brightness + 5 * c + s), row) << s << c;
    }
  EXPECT_EQ(dlg->GetItemText(10709), "レベル(CH0)");
  EXPECT_EQ(dlg->GetItemText(10711), "");
  EXPECT_FALSE(dlg->IsItemEnabled(ids.position));
  dlg->DestroyWindow();
  auto six = OpenDensity(63, 6);
  // The very last cell, channel 5 and slot 4, at offset 29 from the base.
  EXPECT_TRUE(six->IsItemEnabled(D::IdsFor(6).level + 5 * 5 + 4));
  EXPECT_TRUE(six->IsItemEnabled(13601));
}

TEST_F(AdjustmentDialogsTest, DensitySetWritesTheWireLayoutOfTheTypedValues) {
  using D = maint::CAdjustDensity1000Dialog;
  for (int channels : {3, 6}) {
    const int model = 61;  // the emulated scanner; the template follows the channel count
    auto dlg = OpenDensity(model, channels);
    const D::Ids& ids = D::IdsFor(channels);
    ui::test::DialogDriver d(*dlg);
    // Text set through the driver runs the dialog's edit handling, so the typed value is stored at
    // once and mistakes are reported while typing.
    d.SetText(ids.gain + 5 * 1 + 2, "45");    // slot 2, channel 1
    d.SetText(ids.level + 5 * 0 + 3, channels == 6 ? "12" : "-12");  // slot 3, channel 0
    const size_t before = PromptCount();
    d.SetText(ids.level + 5 * 0 + 4, "-");  // stores nothing, says nothing
    EXPECT_EQ(PromptCount(), before);
    EXPECT_TRUE(d.Enabled(ui::IDOK));
    // The lone minus sign is replaced with a number before the values are set.
    d.SetText(ids.level + 5 * 0 + 4, "0");
    dlg->OnOK();
    EXPECT_EQ(LastText(), "調整値を設定しました。");
    const std::vector<BYTE> t = Table(emu::kOpSetCisParameter);
    // Each channel takes 30 bytes: five slots of six bytes, with the level in the first two and
    // the gain in the next two, high byte first. Three channels make 90 bytes and six make 180.
    ASSERT_EQ(t.size(), channels == 6 ? 180u : 90u);
    // Channel 1 starts at 30 and its slot 2 at 12 more. The gain follows two bytes later, so 45
    // stands as 00 2D at 44 and 45.
    EXPECT_EQ(t[30 + 12 + 2], 0);
    EXPECT_EQ(t[30 + 12 + 3], 45);
    // Slot 3 of channel 0 starts at 3 * 6 = 18. A level of -12 is stored as FF F4, and 12 as 00
    // 0C.
    EXPECT_EQ(t[18], channels == 6 ? 0x00 : 0xFF);
    EXPECT_EQ(t[19], channels == 6 ? 0x0C : 0xF4);
    // Current value reads the same back.
    dlg->OnCurrent();
    EXPECT_EQ(dlg->GetItemText(ids.level + 3), channels == 6 ? "12" : "-12");
    EXPECT_EQ(dlg->GetItemText(ids.gain + 5 + 2), "45");
    EXPECT_FALSE(scanner_->Reserved());
    dlg->DestroyWindow();
  }
  // Bad text and a value outside the model's range.
  auto dlg = OpenDensity(61, 3);
  const D::Ids& ids = D::IdsFor(3);
  ui::test::DialogDriver d(*dlg);
  d.SetText(ids.level, "1x");
  EXPECT_EQ(LastText(), "値が不正です。");
  // The text that could not be read leaves the stored level as it was.
  EXPECT_EQ(dlg->m_values.level[0], 0);
  // A valid level is put back, so the gain alone is at fault when OnOK runs.
  d.SetText(ids.level, "0");
  d.SetText(ids.gain + 1, "300");  // gain above 255
  // Still holds what the loop above wrote. The comparison shows that OnOK sent nothing at all, not
  // even the valid fields.
  const std::vector<BYTE> before = Table(emu::kOpSetCisParameter);
  dlg->OnOK();
  EXPECT_EQ(Table(emu::kOpSetCisParameter), before);
  EXPECT_NE(LastText(), "調整値を設定しました。");
}

TEST_F(AdjustmentDialogsTest, DensityMeasuresPointsAndRectangles) {
  using D = maint::CAdjustDensity1000Dialog;
  const D::Ids& ids = D::IdsFor(3);
  InsertColourPage(300, 200);
  auto dlg = OpenDensity(61, 3);
  dlg->SetPrompt(129);
  const size_t before = PromptCount();
  // A single point is measured over a square of 64 pixels around it, which has to lie wholly on
  // the page. At x = 31 it would begin at -1 and is refused; at 32 it covers columns 0 to 63.
  dlg->OnPickPoint(31, 100);
  EXPECT_EQ(PromptCount(), before + 1);
  EXPECT_EQ(LastText(), "濃度値が取得できません。");
  dlg->OnPickPoint(32, 100);
  EXPECT_EQ(dlg->GetItemText(ids.densityR), std::to_string(Mean(0, 68, 64, 132, 0)));
  EXPECT_EQ(dlg->GetItemText(ids.densityR + 1), std::to_string(Mean(0, 68, 64, 132, 1)));
  // Blue equals x, and the mean of 0 to 63 is 31.5, cut down to 31.
  EXPECT_EQ(dlg->GetItemText(ids.densityR + 2), "31");

  // A rectangle reaching beside the chart is clipped; the step returns to the first corner.
  dlg->OnRange();
  EXPECT_EQ(dlg->m_nPromptStep, 130);
  dlg->OnPickPoint(280, 150);
  dlg->OnPickPoint(350, 120);
  // The corners may come in any order: rows 150 and 120 are swapped, and column 350 is cut to the
  // page width of 300. All sums x + y here lie between 400 and 448, so the red mean is 424 - 256 =
  // 168.
  EXPECT_EQ(dlg->GetItemText(ids.densityR), std::to_string(Mean(280, 120, 300, 150, 0)));
  EXPECT_EQ(dlg->GetItemText(ids.densityR + 1), std::to_string(Mean(280, 120, 300, 150, 1)));
  EXPECT_EQ(dlg->m_nPromptStep, 130);
  const size_t tracked = port_.tracked.size();
  dlg->OnPickPoint(400, 10);
  dlg->OnPickPoint(500, 20);  // nothing of it on the chart: only the marker goes
  EXPECT_EQ(port_.tracked.size(), tracked + 1);

  // Position lookup from the sensor offsets the scanner reports.
  dlg->m_offsets = {100, 200, 300, 400, 500};
  ui::test::DialogDriver d(*dlg);
  struct Case {
    const char* p;
    const char* sensor;
    const char* pixel;
  } cases[] = {{"4703", "1", "4836"}, {"4704", "2", "201"}, {"23616", "0", "0"}};
  for (const Case& c : cases) {
    dlg->SetItemText(ids.position, c.p);
    dlg->OnPositionChanged();
    EXPECT_EQ(dlg->GetItemText(ids.sensor), c.sensor) << c.p;
    EXPECT_EQ(dlg->GetItemText(ids.pixel), c.pixel) << c.p;
  }
}

// ---- automatic adjustment ----

int AutoAdjustments(const emu::CEmulatedScanner& scanner) {
  int n = 0;
  // An adjustment is a send command with 129 in byte 5. The length is tested first, because
  // shorter commands have no such byte.
  for (const auto& r : scanner.Recorded())
    if (r.cdb.size() > 5 && r.cdb[0] == emu::kOpSend && r.cdb[5] == 129) ++n;
  return n;
}

TEST_F(AdjustmentDialogsTest, AutoAdjustmentOpensWithTheBlockAndMeasures) {
  using D = maint::CAdjustAutoAdjustmentDialog;
  emu::CServiceCommands& service = scanner_->ServiceCommands();
  // Both values count in hundredths, so 99950 is shown as 999.50.
  service.SetAutoPrecision(0x80000001, 99950);
  struct Case {
    int answer;  // to "run the adjustment?"
    int adjustments;
  } cases[] = {{ui::IDOK, 1}, {ui::IDCANCEL, 0}};
  for (const Case& c : cases) {
    scanner_->ClearRecord();
    // The answer must be waiting before Open, because the question comes up while the window is
    // being created.
    h_.Answer(c.answer);
    auto dlg = Open<D>(61);
    EXPECT_EQ(AutoAdjustments(*scanner_), c.adjustments);
    // No result yet means the window is still open, whichever way the question was answered.
    EXPECT_FALSE(dlg->Result().has_value());
    EXPECT_EQ(dlg->GetItemText(D::kActual), "0.00");  // a block starting 80
    EXPECT_EQ(dlg->GetItemText(D::kTheoretical), "999.50");
    EXPECT_FALSE(scanner_->Reserved());
  }
  EXPECT_EQ(h_.Prompts().size(), 3u);  // the question twice, one "set"
  EXPECT_EQ(LastText(), maint::AdjustText(967));

  // A failed read at opening ends the window.
  scanner_->QueueSense(emu::Sense{emu::kSenseHardwareError, 0x44, 0x00, 0}, emu::kOpGetAutoVerticalPrecision);
  h_.Answer(ui::IDCANCEL);
  auto failed = Open<D>(61);
  EXPECT_EQ(failed->Result(), ui::IDOK);
  EXPECT_EQ(LastText(), "スキャナにエラーが発生しました。");

  h_.Answer(ui::IDCANCEL);
  auto dlg = Open<D>(61);
  port_.presets.resolution = 600;
  dlg->SetPrompt(1);
  dlg->OnPickPoint(100, 100);
  EXPECT_EQ(dlg->m_nPromptStep, 2);
  // 6000 lines at 600 to the inch are ten inches, or 254.00 mm.
  dlg->OnPickPoint(100, 6100);
  EXPECT_EQ(dlg->GetItemText(D::kScanned), "254.00");
  EXPECT_EQ(dlg->m_nPromptStep, 0);
  dlg->SetItemText(D::kActual, "1000.00");
  dlg->SetItemText(D::kScanned, "1001.50");
  dlg->OnCalculate();
  // The deviation in percent of the actual length: 1.50 over 1000.00 is 0.15.
  EXPECT_EQ(dlg->GetItemText(D::kPrecision), "0.15");
  service.SetAutoPrecision(123456, 100000);
  dlg->OnCurrent();
  EXPECT_EQ(dlg->GetItemText(D::kActual), "1234.56");
  EXPECT_EQ(dlg->GetItemText(D::kTheoretical), "1000.00");

  dlg->OnScan();
  EXPECT_EQ(port_.requested.resolution, 600);
  EXPECT_DOUBLE_EQ(port_.requested.width, 932.2);
  EXPECT_EQ(port_.requested.length, 594);
  EXPECT_EQ(port_.requested.switches[0], 1);
  EXPECT_EQ(port_.presets.switches[0], 0);
}

TEST_F(AdjustmentDialogsTest, AutoAdjustmentSetWritesTheActualDimension) {
  using D = maint::CAdjustAutoAdjustmentDialog;
  // The dimension is written in hundredths as four bytes, high byte first: 1000.00 is 100000, or
  // 00 01 86 A0. Zero and negative input both write four FF bytes. 42949672.96 would be 2 to the
  // power of 32, one more than four bytes hold, and is refused. An empty table means that nothing
  // is compared.
  struct Case {
    const char* name;
    int model;
    int immediate;
    const char* text;
    std::vector<BYTE> table;
    int adjustments;  // the second adjustment after the write
    uint64_t slept;
    const char* message;
  } cases[] = {
      {"KH977-75", 45, 0, "1000.00", {0x00, 0x01, 0x86, 0xA0}, 1, maint::kAdjustSettleMs, "調整値を設定しました。"},
      {"RK377-44GTY", 30, 0, "-2", {0xFF, 0xFF, 0xFF, 0xFF}, 0, maint::kAdjustSettleMs, "調整値を設定しました。"},
      {"RKQ847-75", 61, 1, "42949672.96", {}, 0, 0, "値が不正です。"},
      {"RKQ847-75", 61, 1, "0", {0xFF, 0xFF, 0xFF, 0xFF}, 1, 0, "調整値を設定しました。"},
  };
  for (const Case& c : cases) {
    scanner_ = Attach(c.name);
    emu::CServiceCommands& service = scanner_->ServiceCommands();
    service.SetAutoPrecision(1, 0);
    // Declining the question at opening keeps that first adjustment out of the way.
    h_.Answer(ui::IDCANCEL);
    auto dlg = Open<D>(c.model);
    dlg->m_bImmediateStore = c.immediate;
    dlg->m_bHistory = c.model == 61;
    dlg->SetItemText(D::kActual, c.text);
    // Cleared after opening, so the count below covers just what OnOK sends.
    scanner_->ClearRecord();
    const uint64_t before = h_.Clock().SleptMs();
    dlg->OnOK();
    EXPECT_EQ(LastText(), c.message) << c.text;
    const std::vector<BYTE> written = Table(emu::kOpSetAutoVerticalPrecision);
    if (!c.table.empty()) {
      EXPECT_EQ(written, c.table) << c.text;
      // Checks the value the scanner now works with as well as the bytes that were sent. The block
      // is longer, and its first four bytes are the actual dimension.
      const std::vector<BYTE> held = service.AutoPrecision();
      EXPECT_EQ(std::vector<BYTE>(held.begin(), held.begin() + 4), c.table);
    }
    EXPECT_EQ(AutoAdjustments(*scanner_), c.adjustments) << c.model;
    const uint64_t slept = h_.Clock().SleptMs() - before;
    EXPECT_GE(slept, c.slept) << c.model;
    EXPECT_LT(slept, c.slept + 1000) << c.model;
    EXPECT_FALSE(scanner_->Reserved());
    EXPECT_FALSE(dlg->Result().has_value());  // the window stays
  }
  // Model 61 keeps its history: the second adjustment's record.
  const emu::CServiceCommands& service = scanner_->ServiceCommands();
  // scanner_ is the one attached for the last case. The count is asserted first because at()
  // throws when the record is missing.
  ASSERT_EQ(service.UniqueRecords().count(maint::kHistoryStitch), 1u);
  EXPECT_EQ(service.UniqueRecords().at(maint::kHistoryStitch).size(), sizeof(maint::AdjustHistoryRecord));
}

// ---- sensor position correction ----

TEST_F(AdjustmentDialogsTest, PositionShowsChecksAndSetsTheRecord) {
  using D = maint::CAdjustPositionDialog;
  // The scanner holds group A's defaults.
  {
    NKScannerInfo info{};
    const NKSelectInterfaceRecord select{sizeof(NKSelectInterfaceRecord), "", ""};
    ::NKSelectInterface(NK_INTERFACE_STI_USB, &select, sizeof select);
    ASSERT_EQ(::NKOpen("RKQ847-75", -1, &info), NK_OK);
    // The record is written through the library before the window opens, since the window fills
    // its fields from the scanner.
    const auto record = maint::PackSensorControl(maint::DefaultSensorPositions(61));
    ASSERT_EQ(::AdjustSetSensorControl(record.data(), 30), 0);
    ::NKClose();
  }
  auto dlg = Open<D>(61);
  ui::test::DialogDriver d(*dlg);
  EXPECT_EQ(d.Text(D::kOriginY), "0");
  // Five sensors have four joints, and each offset is the step in lines from one sensor to its
  // neighbour.
  for (uint32_t j = 0; j < 4; ++j) EXPECT_EQ(d.Text(D::kOffsetFirst + j), "822") << j;
  EXPECT_EQ(d.Text(D::kStartLineFirst + 1), "822");
  EXPECT_FALSE(d.Enabled(D::kOriginX));
  EXPECT_FALSE(d.Enabled(D::kCheck));
  EXPECT_FALSE(d.Enabled(ui::IDOK));

  // An edit must be checked before it can be set.
  d.SetText(D::kOriginY, "10");
  EXPECT_TRUE(d.Enabled(D::kCheck));
  EXPECT_FALSE(d.Enabled(ui::IDOK));
  d.Click(D::kCheck);
  // Moving the origin moves all sensors alike: the even ones start at 10 and the odd ones at 10 +
  // 822 = 832.
  for (uint32_t s = 0; s < 5; ++s) EXPECT_EQ(d.Text(D::kStartLineFirst + s), s % 2 ? "832" : "10") << s;
  EXPECT_FALSE(d.Enabled(D::kCheck));
  EXPECT_TRUE(d.Enabled(ui::IDOK));

  // Refusals put the user on the field.
  struct Refusal {
    uint32_t id;
    const char* text;
  } refusals[] = {{D::kOverlapFirst + 2, "-1"}, {D::kOffsetFirst, "-900"}};
  for (const Refusal& r : refusals) {
    // The old text goes back after each refusal, so the next round has a single mistake and the
    // focus can point at just one field.
    const std::string was = d.Text(r.id);
    d.SetText(r.id, r.text);
    d.Click(D::kCheck);
    EXPECT_EQ(LastText(), "設定に誤りがあります。") << r.text;
    EXPECT_EQ(dlg->FocusedItem(), r.id) << r.text;
    d.SetText(r.id, was);
  }
  d.Click(D::kCheck);

  // Picks across joint 1-2 of the chart's page.
  InsertColourPage(64, 64);
  // Entering the overlap field starts the picking for that joint: step 4 waits for the first point
  // and step 5 for the second.
  dlg->OnCommand(D::kOverlapFirst, ui::EN_SETFOCUS);
  EXPECT_EQ(dlg->m_nPromptStep, 4);
  dlg->OnPickPoint(100, 200);
  EXPECT_EQ(dlg->m_nPromptStep, 5);
  dlg->OnPickPoint(130, 195);
  EXPECT_EQ(d.Text(D::kOverlapFirst), "730");
  // The second point lies five lines above the first, so the offset drops from 822 to 817.
  EXPECT_EQ(d.Text(D::kOffsetFirst), "817");
  EXPECT_EQ(dlg->m_nPromptStep, 0);
  // Picked values count as an edit and have to be checked again before they can be set.
  EXPECT_FALSE(d.Enabled(ui::IDOK));
  d.Click(D::kCheck);

  // Set writes the record; Current value reads the same 30 bytes back.
  dlg->m_bImmediateStore = 1;
  d.Click(ui::IDOK);
  EXPECT_EQ(LastText(), maint::AdjustText(1215));
  const std::vector<BYTE> written = Table(emu::kOpSetSensorControl);
  maint::SensorPositions expected = dlg->m_raw;
  const auto packed = maint::PackSensorControl(expected);
  EXPECT_EQ(written, std::vector<BYTE>(packed.begin(), packed.end()));
  // With a first offset of 817 the sensors would lie at 0, 817, -5, 817 and -5 against the first.
  // They are shifted so that the lowest one sits on the origin of 10, which moves the first sensor
  // to 15.
  EXPECT_EQ(expected.startLine, (std::array<int, 5>{15, 832, 10, 832, 10}));
  EXPECT_EQ(expected.startBit[1], 730);
  // Emptied, so the comparison below can succeed only if Current value fills it again from the
  // scanner.
  dlg->m_raw = {};
  d.Click(D::kCurrent);
  EXPECT_EQ(maint::PackSensorControl(dlg->m_raw), packed);
  EXPECT_FALSE(scanner_->Reserved());

  // Defaults of a group B model with three sensors.
  auto three = Open<D>(38);
  ui::test::DialogDriver t(*three);
  t.Click(D::kDefault);
  EXPECT_EQ(t.Text(D::kOffsetFirst + 1), "600");
  // With three sensors there are just two joints, so the fourth offset has nothing to describe.
  EXPECT_FALSE(t.Enabled(D::kOverlapFirst));
  EXPECT_FALSE(t.Enabled(D::kOffsetFirst + 3));
  // Defaults may be set straight away, whereas typed or picked values need the check first.
  EXPECT_TRUE(t.Enabled(ui::IDOK));
  three->OnScan();
  EXPECT_EQ(port_.requested.imageType, 0);
  EXPECT_DOUBLE_EQ(port_.requested.width, 635.0);
  EXPECT_EQ(port_.requested.length, 200);
}

}  // namespace

