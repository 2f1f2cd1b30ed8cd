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

}  // namespace
