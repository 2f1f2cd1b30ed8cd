// The service panel's own dialogs (power saving, sensitivity) on emulated scanners through the
// library's exports, headless through the window framework's harness.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/KeldaStrings.h"
#include "emulator/Opcodes.h"
#include "emulator/ServiceCommands.h"
#include "maintenance/AdjustSleepControlDialog.h"
#include "maintenance/AdjustStrings.h"
#include "platform/ui/test/Harness.h"
#include "tests/scanner/EmulatorFixture.h"

namespace {

using maint::CAdjustSleepControlDialog;

class Strings {
 public:
  Strings() { plat::RegisterProgramStrings(kelda::KeldaStrings()); }
};

class ServicePanelDialogsTest : public EmulatorFixture {
 protected:
  std::shared_ptr<emu::CEmulatedScanner> Use(const std::string& name, const std::string& revision = "0150") {
    scanner_ = Attach(name);
    scanner_->SetRevision(revision);
    return scanner_;
  }
  std::vector<std::string> Texts() {
    std::vector<std::string> out;
    for (const auto& p : h_.Prompts().All()) out.push_back(p.text);
    return out;
  }

  ui::test::Harness h_;
  Strings strings_;
  std::shared_ptr<emu::CEmulatedScanner> scanner_;
  maint::AdjustExports exports_ = maint::LibraryAdjustExports();
};

// ---- power saving ----

TEST(SleepDelays, ListAndSelectionByModel) {
  EXPECT_EQ(maint::SleepDelayMinutes(64), (std::vector<int>{5, 13, 20, 30, 45, 60}));
  EXPECT_EQ(maint::SleepDelayMinutes(57), maint::SleepDelayMinutes(65));
  EXPECT_EQ(maint::SleepDelayMinutes(62), (std::vector<int>{5, 13, 20, 30, 45, 60, 120}));
  EXPECT_TRUE(maint::SleepDelayMinutes(40).empty());
  struct Case {
    int model, seconds, index;
  } cases[] = {
      {64, 300, 0},   {64, 2700, 4},  {64, 900, 1},   {64, 0, 1},     {64, 7199, 1},
      {65, 7200, 5},  {65, 14400, 5}, {61, 7200, 6},  {61, 7260, 1},  {61, 14399, 1},
      {63, 14400, 6}, {40, 300, -1},
  };
  for (const Case& c : cases)
    EXPECT_EQ(maint::SleepDelaySelection(c.model, c.seconds), c.index) << c.model << " " << c.seconds;
}

struct SleepSeen {
  std::vector<std::string> items;
  std::vector<intptr_t> data;
  std::string selected;
  bool setEnabled = true, enableShown = true, comboEnabled = false;
};

SleepSeen Look(ui::test::DialogDriver& d) {
  SleepSeen s;
  ui::Dialog& dlg = d.Dlg();
  for (int i = 0; i < dlg.GetItemCount(CAdjustSleepControlDialog::kDelay); ++i) {
    dlg.SetItemSel(CAdjustSleepControlDialog::kDelay, i);  // quiet: read each row's text
    s.items.push_back(dlg.GetItemText(CAdjustSleepControlDialog::kDelay));
    s.data.push_back(dlg.GetItemData(CAdjustSleepControlDialog::kDelay, i));
  }
  return s;
}

TEST_F(ServicePanelDialogsTest, SleepListsSelectsAndStoresTheDelay) {
  Use("RKQ867-75");
  SleepSeen seen;
  h_.OnModal(CAdjustSleepControlDialog::IDD, [&](ui::test::DialogDriver& d) {
    seen.selected = d.Text(CAdjustSleepControlDialog::kDelay);
    seen.setEnabled = d.Enabled(ui::IDOK);
    seen.enableShown = d.Visible(CAdjustSleepControlDialog::kEnable);
    seen.comboEnabled = d.Enabled(CAdjustSleepControlDialog::kDelay);
    const SleepSeen rows = Look(d);
    seen.items = rows.items;
    seen.data = rows.data;
    EXPECT_TRUE(d.Select(CAdjustSleepControlDialog::kDelay, 4));
    EXPECT_TRUE(d.Enabled(ui::IDOK));
    EXPECT_TRUE(d.Click(ui::IDOK));
    EXPECT_FALSE(d.Enabled(ui::IDOK));
    d.Click(ui::IDCANCEL);
  });
  CAdjustSleepControlDialog dlg(nullptr, exports_);
  dlg.m_nModelCode = 62;
  dlg.m_nInterface = NK_INTERFACE_STI_USB;
  EXPECT_EQ(dlg.DoModal(), ui::IDCANCEL);
  // The emulator starts at 900 s, which no item holds: the initial 13-minute item.
  EXPECT_EQ(seen.selected, "13 (初期値)");
  EXPECT_FALSE(seen.setEnabled);
  EXPECT_FALSE(seen.enableShown);
  EXPECT_TRUE(seen.comboEnabled);
  EXPECT_EQ(seen.items,
            (std::vector<std::string>{"5", "13 (初期値)", "20", "30", "45", "60", "120"}));
  EXPECT_EQ(seen.data, (std::vector<intptr_t>{300, 780, 1200, 1800, 2700, 3600, 7200}));
  EXPECT_TRUE(scanner_->ServiceCommands().SleepEnabled());
  EXPECT_EQ(scanner_->ServiceCommands().SleepTimer(), 2700);
  EXPECT_EQ(Texts(), (std::vector<std::string>{"省電力モードの設定を変更しました。"}));
  EXPECT_FALSE(scanner_->Reserved());
}

TEST_F(ServicePanelDialogsTest, SleepSetFailureKeepsTheTimerAndOffersSetAgain) {
  Use("RKQ847-75");
  bool setAgain = false;
  h_.OnModal(CAdjustSleepControlDialog::IDD, [&](ui::test::DialogDriver& d) {
    d.Select(CAdjustSleepControlDialog::kDelay, 4);
    scanner_->QueueSense(emu::Sense{emu::kSenseHardwareError, 0x44, 0, 0}, emu::kOpSleepSet);
    d.Click(ui::IDOK);
    setAgain = d.Enabled(ui::IDOK);
    d.Click(ui::IDCANCEL);
  });
  CAdjustSleepControlDialog dlg(nullptr, exports_);
  dlg.m_nModelCode = 61;
  dlg.m_nInterface = NK_INTERFACE_STI_USB;
  dlg.DoModal();
  EXPECT_TRUE(setAgain);
  EXPECT_EQ(scanner_->ServiceCommands().SleepTimer(), 900);
  EXPECT_EQ(Texts(), (std::vector<std::string>{"スキャナにエラーが発生しました。"}));
}

// Each scanner the dialog does not open: what it says, then the dialog ends without a window.
TEST_F(ServicePanelDialogsTest, SleepRefusesScannersWithoutIt) {
  struct Case {
    std::string name, revision;
    int model;
    std::string message;
  } cases[] = {
      {"RKQ867-75", "0149", 62, "この機能をサポートしていないスキャナです。"},
      {"H492KR", "0150", 60, "この機能をサポートしていないスキャナです。"},
      // The library has no power-saving commands for these two: the reading fails.
      {"JK687-74", "0150", 64, "スキャナにエラーが発生しました。"},
      {"JK688-74", "0150", 65, "スキャナにエラーが発生しました。"},
      {"RKQ847-75", "0150", 24, "スキャナが見つかりません。"},
  };
  for (const Case& c : cases) {
    Use(c.name, c.revision);
    h_.Prompts().Clear();
    CAdjustSleepControlDialog dlg(nullptr, exports_);
    dlg.m_nModelCode = c.model;
    dlg.m_nInterface = NK_INTERFACE_STI_USB;
    EXPECT_EQ(dlg.DoModal(), ui::IDCANCEL) << c.name;
    EXPECT_EQ(Texts(), (std::vector<std::string>{c.message})) << c.name;
    EXPECT_FALSE(scanner_->Reserved()) << c.name;
  }
}

}  // namespace
