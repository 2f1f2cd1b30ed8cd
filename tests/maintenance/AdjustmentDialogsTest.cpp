// The adjustment windows (feed amount and density correction) on an emulated scanner through the
// library's exports, with recorders in front of single calls, headless through the harness.

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "app/KeldaStrings.h"
#include "app/QUILLARNDoc.h"
#include "emulator/Opcodes.h"
#include "emulator/ServiceCommands.h"
#include "image/Dib24Bpp.h"
#include "maintenance/AdjustDensity1000Dialog.h"
#include "maintenance/AdjustDistanceDialog.h"
#include "maintenance/AdjustStore.h"
#include "maintenance/AdjustStrings.h"
#include "platform/ui/test/Harness.h"
#include "tests/scanner/EmulatorFixture.h"

namespace {

class Port : public maint::IAdjustViewPort {
 public:
  kelda::CQUILLARNDoc* AdjustDocument() override { return &doc; }
  void ClearChart() override {
    while (doc.GetPageCount() > 0) doc.DeletePage(0);
  }
  bool InZoomDrag() const override { return false; }
  POINT ScreenToViewClient(POINT screen) const override { return screen; }
  void PostViewMouse(uint32_t, uint32_t, POINT) override {}
  void TrackImagePoint(int x, int y) override { tracked.push_back({x, y}); }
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
  maint::AdjustScanPresets presets, requested;
  std::vector<POINT> tracked;
  std::vector<uint32_t> commands;
  int repaints = 0;
};

class Strings {
 public:
  Strings() { plat::RegisterProgramStrings(kelda::KeldaStrings()); }
};

std::vector<int> g_selectors;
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
  void SetUp() override {
    EmulatorFixture::SetUp();
    scanner_ = Attach("RKQ847-75");
    g_selectors.clear();
  }
  template <typename D>
  std::unique_ptr<D> Open(int model) {
    auto dlg = std::make_unique<D>(nullptr, exports_);
    dlg->m_nModelCode = model;
    dlg->m_nInterface = NK_INTERFACE_STI_USB;
    dlg->m_pView = &port_;
    EXPECT_TRUE(dlg->Create(nullptr));
    return dlg;
  }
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
    const size_t stride = (static_cast<size_t>(width) * 3 + 3) & ~size_t{3};
    std::vector<BYTE> row(stride);
    for (int y = 0; y < height; ++y) {  // one line a block, from the top
      for (int x = 0; x < width; ++x) {
        row[3 * x] = static_cast<BYTE>(x);
        row[3 * x + 1] = static_cast<BYTE>(y);
        row[3 * x + 2] = static_cast<BYTE>((x + y) & 255);
      }
      ASSERT_EQ(page->WriteLines(row.data(), 1), 1);
    }
    ASSERT_TRUE(page->EndAccess(1));
    ASSERT_TRUE(port_.doc.InsertPage(0, std::move(page), 0, 600));
  }
  std::vector<BYTE> Table(BYTE op) const { return scanner_->ServiceCommands().Table(op); }
  std::string LastText() { return h_.Prompts().empty() ? "" : h_.Prompts().Last().text; }
  size_t PromptCount() { return h_.Prompts().size(); }

  ui::test::Harness h_;
  Strings strings_;
  std::shared_ptr<emu::CEmulatedScanner> scanner_;
  maint::AdjustExports exports_ = maint::LibraryAdjustExports();
  Port port_;
};

// ---- the integer field reader ----

TEST_F(AdjustmentDialogsTest, IntegerFieldMessagesAndFocus) {
  auto dlg = Open<maint::CAdjustDistanceDialog>(61);
  using D = maint::CAdjustDistanceDialog;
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
    const size_t before = PromptCount();
    int v = 0;
    EXPECT_EQ(dlg->GetDlgItemInteger(D::kValue, &v, c.quiet, c.min, c.max), c.ok) << c.text;
    if (c.message) {
      ASSERT_EQ(PromptCount(), before + 1) << c.text;
      EXPECT_EQ(LastText(), c.message);
    } else {
      EXPECT_EQ(PromptCount(), before) << c.text;
    }
    if (c.ok) EXPECT_EQ(v, c.value) << c.text;
  }
  EXPECT_FALSE(dlg->GetDlgItemInteger(4242, nullptr, TRUE, 0, 0));
}

// ---- feed amount correction ----

TEST_F(AdjustmentDialogsTest, FeedCalculateFromTheScannersValue) {
  exports_.AdjustGetVerticalPrecision = RecordGetFeed;
  auto dlg = Open<maint::CAdjustDistanceDialog>(61);
  dlg->m_nPaperThickness = 2;
  using D = maint::CAdjustDistanceDialog;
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
    const NKSelectInterfaceRecord select{sizeof(NKSelectInterfaceRecord), "", ""};
    ::NKSelectInterface(NK_INTERFACE_STI_USB, &select, sizeof select);
    ASSERT_EQ(::NKOpen("RKQ847-75", -1, &info), NK_OK);
    const uint8_t wire[2] = {static_cast<uint8_t>(c.current >> 8), static_cast<uint8_t>(c.current)};
    ASSERT_EQ(::AdjustSetVerticalPrecision(3, wire, 2), 0);
    ::NKClose();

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
  EXPECT_EQ(g_selectors, (std::vector<int>{3, 3, 3}));
  dlg->OnCurrent();
  EXPECT_EQ(dlg->GetItemText(D::kValue), "0");
  EXPECT_EQ(dlg->GetItemText(D::kTrueLength), "");
  dlg->SetItemText(D::kValue, "55");
  dlg->OnDefault();
  EXPECT_EQ(dlg->GetItemText(D::kValue), "0");
  EXPECT_FALSE(scanner_->Reserved());
}

TEST_F(AdjustmentDialogsTest, FeedSetStoresTwoBytesAndSettles) {
  exports_.AdjustSetVerticalPrecision = RecordSetFeed;
  using D = maint::CAdjustDistanceDialog;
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
    const uint64_t sleptBefore = h_.Clock().SleptMs();
    dlg->OnOK();
    EXPECT_EQ(LastText(), c.message) << c.text;
    EXPECT_EQ(Table(emu::kOpSetVerticalPrecision), c.table) << c.text;
    const uint64_t slept = h_.Clock().SleptMs() - sleptBefore;
    EXPECT_GE(slept, c.slept) << c.text;
    EXPECT_LT(slept, c.slept + 1000) << c.text;
    EXPECT_FALSE(scanner_->Reserved());
    dlg->DestroyWindow();
  }
  EXPECT_EQ(g_selectors, (std::vector<int>{1, 1}));
}

TEST_F(AdjustmentDialogsTest, FeedPicksTwoPointsAndScanPresets) {
  using D = maint::CAdjustDistanceDialog;
  auto dlg = Open<D>(63);
  dlg->OnScan();
  EXPECT_EQ(port_.commands, (std::vector<uint32_t>{maint::IAdjustViewPort::kScanSettingsCommand}));
  EXPECT_EQ(port_.requested.imageType, 0);
  EXPECT_EQ(port_.requested.resolution, 1200);
  EXPECT_DOUBLE_EQ(port_.requested.width, 932.2);
  EXPECT_EQ(port_.requested.length, 1100);
  EXPECT_EQ(port_.requested.option, 1);
  EXPECT_EQ(port_.requested.switches[0], 1);
  EXPECT_EQ(port_.requested.switches[3], 1);
  EXPECT_EQ(port_.presets.switches[0], 0);
  EXPECT_EQ(port_.presets.switches[3], 0);

  port_.presets.resolution = 600;
  dlg->m_nPromptStep = 1;
  dlg->OnPickPoint(100, 100);
  EXPECT_EQ(dlg->m_nPromptStep, 2);
  dlg->OnPickPoint(100, 700);
  EXPECT_EQ(dlg->GetItemText(D::kMeasured), "25.40");
  EXPECT_EQ(dlg->m_nPromptStep, 0);
  ASSERT_FALSE(port_.tracked.empty());
  EXPECT_EQ(port_.tracked.back().x, -1);
}

// ---- density correction ----

int Mean(int x1, int y1, int x2, int y2, int channel) {
  int64_t sum = 0;
  for (int y = y1; y < y2; ++y)
    for (int x = x1; x < x2; ++x) sum += channel == 0 ? ((x + y) & 255) : channel == 1 ? (y & 255) : (x & 255);
  return static_cast<int>(sum / (static_cast<int64_t>(x2 - x1) * (y2 - y1)));
}

TEST_F(AdjustmentDialogsTest, DensityEnablesRowsByModel) {
  using D = maint::CAdjustDensity1000Dialog;
  const D::Ids& ids = D::IdsFor(3);
  auto dlg = OpenDensity(40, 3);
  for (int s = 0; s < 5; ++s)
    for (int c = 0; c < 3; ++c) {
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
    d.SetText(ids.gain + 5 * 1 + 2, "45");    // slot 2, channel 1
    d.SetText(ids.level + 5 * 0 + 3, channels == 6 ? "12" : "-12");  // slot 3, channel 0
    const size_t before = PromptCount();
    d.SetText(ids.level + 5 * 0 + 4, "-");  // stores nothing, says nothing
    EXPECT_EQ(PromptCount(), before);
    EXPECT_TRUE(d.Enabled(ui::IDOK));
    d.SetText(ids.level + 5 * 0 + 4, "0");
    dlg->OnOK();
    EXPECT_EQ(LastText(), "調整値を設定しました。");
    const std::vector<BYTE> t = Table(emu::kOpSetCisParameter);
    ASSERT_EQ(t.size(), channels == 6 ? 180u : 90u);
    EXPECT_EQ(t[30 + 12 + 2], 0);
    EXPECT_EQ(t[30 + 12 + 3], 45);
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
  EXPECT_EQ(dlg->m_values.level[0], 0);
  d.SetText(ids.level, "0");
  d.SetText(ids.gain + 1, "300");  // gain above 255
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
  dlg->OnPickPoint(31, 100);
  EXPECT_EQ(PromptCount(), before + 1);
  EXPECT_EQ(LastText(), "濃度値が取得できません。");
  dlg->OnPickPoint(32, 100);
  EXPECT_EQ(dlg->GetItemText(ids.densityR), std::to_string(Mean(0, 68, 64, 132, 0)));
  EXPECT_EQ(dlg->GetItemText(ids.densityR + 1), std::to_string(Mean(0, 68, 64, 132, 1)));
  EXPECT_EQ(dlg->GetItemText(ids.densityR + 2), "31");

  // A rectangle reaching beside the chart is clipped; the step returns to the first corner.
  dlg->OnRange();
  EXPECT_EQ(dlg->m_nPromptStep, 130);
  dlg->OnPickPoint(280, 150);
  dlg->OnPickPoint(350, 120);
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

}  // namespace
