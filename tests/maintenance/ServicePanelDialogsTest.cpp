// The service panel's own dialogs (power saving, sensitivity) on emulated scanners through the
// library's exports, headless through the window framework's harness.

#include <gtest/gtest.h>

#include <QSlider>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/KeldaStrings.h"
#include "emulator/Opcodes.h"
#include "emulator/ServiceCommands.h"
#include "maintenance/AdjustDensityGainDialog.h"
#include "maintenance/AdjustServicePanel.h"
#include "maintenance/AdjustSleepControlDialog.h"
#include "maintenance/ServiceValues.h"
#include "maintenance/AdjustStrings.h"
#include "platform/ui/ControlItems.h"
#include "platform/ui/test/Harness.h"
#include "tests/scanner/EmulatorFixture.h"

namespace {

using maint::CAdjustSleepControlDialog;

// Plays the user in modal dialogs without a screen and checks what reaches an emulated scanner. A
// device test attaches an emulator with Use, may store density values with Seed, queues a handler
// under a dialog's template id, and then runs the dialog, which blocks until the handler closes
// it. What the handler saw is kept in locals and compared afterwards, together with the emulator's
// tables and the recorded prompts. Use must come before Seed, and the handler must be queued
// before the dialog runs. Plain tests check the value rules that the dialogs share.
class Strings {
 public:
  Strings() { plat::RegisterProgramStrings(kelda::KeldaStrings()); }
};

// Keeps the emulator of the latest Use call in scanner_, so a test that calls Use again must
// expect its later assertions to look at the new scanner and no longer at the earlier one.
class ServicePanelDialogsTest : public EmulatorFixture {
 protected:
  // The default revision 0150 lets the sleep dialog open on an RKQ867-75; the refusal test passes
  // 0149 for the same scanner to get it turned away. The name is kept because Seed opens the
  // scanner by it.
  std::shared_ptr<emu::CEmulatedScanner> Use(const std::string& name, const std::string& revision = "0150") {
    name_ = name;
    scanner_ = Attach(name);
    scanner_->SetRevision(revision);
    return scanner_;
  }
  // Returns the texts in the order they were shown since the last Clear. Prompts add up within a
  // test, so loops that compare the whole list clear it first.
  std::vector<std::string> Texts() {
    std::vector<std::string> out;
    for (const auto& p : h_.Prompts().All()) out.push_back(p.text);
    return out;
  }

  // Stores density values as the scanner keeps them, through the library.
  void Seed(const std::vector<uint8_t>& wire) {
    // Takes the library's own path of selecting USB, opening by name, writing and closing, so the
    // emulator holds what a real store would leave. It closes again because the dialog run next
    // makes its own connection. The function returns void because the ASSERT macros need that.
    NKScannerInfo info{};
    const NKSelectInterfaceRecord select{sizeof(NKSelectInterfaceRecord), "", ""};
    ::NKSelectInterface(NK_INTERFACE_STI_USB, &select, sizeof select);
    ASSERT_EQ(::NKOpen(name_.c_str(), -1, &info), NK_OK);
    ASSERT_EQ(::AdjustSetDensityLevel(wire.data(), static_cast<int16_t>(wire.size())), 0);
    ::NKClose();
  }
  // Levels negative and odd, gains small, brightness values large: each byte tells its place.
  static std::vector<uint8_t> Pattern(int gainMax) {
    // 90 bytes are 15 cells (three channels of five slots) of 6 bytes: level, gain and brightness,
    // 16 bits each with the high byte first.
    std::vector<uint8_t> wire(90);
    for (int i = 0; i < 15; ++i) {
      // For cell 6 the level is -1 - 102 = -103 (FF 99), the gain is 45 and the brightness is
      // 0x300 + 174 = 0x3AE. The remainder keeps gains within 0..gainMax: cell 9 would get 66,
      // which becomes 2 when gainMax is 63.
      const int level = -1 - 17 * i, gain = (7 * i + 3) % (gainMax + 1), bright = 0x300 + 29 * i;
      wire[6 * i] = uint8_t(level >> 8), wire[6 * i + 1] = uint8_t(level);
      wire[6 * i + 2] = uint8_t(gain >> 8), wire[6 * i + 3] = uint8_t(gain);
      wire[6 * i + 4] = uint8_t(bright >> 8), wire[6 * i + 5] = uint8_t(bright);
    }
    return wire;
  }

  // Members are built in this order, so the harness exists before strings_ registers the program's
  // texts, and it is destroyed after the members below it.
  ui::test::Harness h_;
  Strings strings_;
  std::shared_ptr<emu::CEmulatedScanner> scanner_;
  std::string name_;
  // Handed to every dialog and panel built here, so they reach the emulator through the library's
  // exports.
  maint::AdjustExports exports_ = maint::LibraryAdjustExports();
};

// ---- power saving ----

TEST(SleepDelays, ListAndSelectionByModel) {
  // The lists are in minutes, while the scanner's timer and the selection function work in
  // seconds. Model 62 also offers 120 minutes, and model 40 has no list at all.
  EXPECT_EQ(maint::SleepDelayMinutes(64), (std::vector<int>{5, 13, 20, 30, 45, 60}));
  EXPECT_EQ(maint::SleepDelayMinutes(57), maint::SleepDelayMinutes(65));
  EXPECT_EQ(maint::SleepDelayMinutes(62), (std::vector<int>{5, 13, 20, 30, 45, 60, 120}));
  EXPECT_TRUE(maint::SleepDelayMinutes(40).empty());
  // 2700 s is 45 minutes, item 4 on model 64. A time that fits no item, such as 900 s, falls back
  // to item 1 (13 minutes), and 7199 shows that nothing is rounded. The long times 7200 and 14400
  // both give item 5 on model 65, yet 7260 and 14399 on model 61 fall back to item 1. Without a
  // list the answer is -1.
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

// Look fills the two vectors; the remaining fields are read by the handler before it calls Look,
// because Look moves the selection.
struct SleepSeen {
  std::vector<std::string> items;
  std::vector<intptr_t> data;
  std::string selected;
  // The defaults are the opposite of what the test expects, so a handler that never ran makes the
  // test fail.
  bool setEnabled = true, enableShown = true, comboEnabled = false;
};

// Reads a row's text by selecting the row, since the text comes from the control's current item.
// The last row stays selected afterwards, so a caller that needs the initial selection must read
// it first.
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
  // Queued now, run from inside DoModal below. Expectations on the dialog's first state are copied
  // into seen before anything is changed.
  h_.OnModal(CAdjustSleepControlDialog::IDD, [&](ui::test::DialogDriver& d) {
    seen.selected = d.Text(CAdjustSleepControlDialog::kDelay);
    seen.setEnabled = d.Enabled(ui::IDOK);
    seen.enableShown = d.Visible(CAdjustSleepControlDialog::kEnable);
    seen.comboEnabled = d.Enabled(CAdjustSleepControlDialog::kDelay);
    // Comes after the four reads above, which would otherwise see the selection that Look leaves
    // behind.
    const SleepSeen rows = Look(d);
    seen.items = rows.items;
    seen.data = rows.data;
    // Row 4 is 45 minutes. Selecting it as a user would is what enables the set button; the quiet
    // selection in Look is not meant to.
    EXPECT_TRUE(d.Select(CAdjustSleepControlDialog::kDelay, 4));
    EXPECT_TRUE(d.Enabled(ui::IDOK));
    // OK stores the delay without closing the dialog. The button goes disabled, as nothing is left
    // to store, and Cancel has to end the dialog, which is why DoModal returns IDCANCEL after a
    // successful store.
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
  // Nothing has been chosen yet, so there is nothing to store even though the shown 13 minutes
  // differ from the scanner's 900 s.
  EXPECT_FALSE(seen.setEnabled);
  EXPECT_FALSE(seen.enableShown);
  EXPECT_TRUE(seen.comboEnabled);
  EXPECT_EQ(seen.items,
            (std::vector<std::string>{"5", "13 (初期値)", "20", "30", "45", "60", "120"}));
  // Each row carries its delay in seconds, minutes times 60: the 13-minute row holds 780.
  EXPECT_EQ(seen.data, (std::vector<intptr_t>{300, 780, 1200, 1800, 2700, 3600, 7200}));
  EXPECT_TRUE(scanner_->ServiceCommands().SleepEnabled());
  // The 45 minutes of row 4 arrive as 2700 s.
  EXPECT_EQ(scanner_->ServiceCommands().SleepTimer(), 2700);
  EXPECT_EQ(Texts(), (std::vector<std::string>{"省電力モードの設定を変更しました。"}));
  // The dialog must give the scanner back when it ends, or other users of the device would stay
  // locked out.
  EXPECT_FALSE(scanner_->Reserved());
}

TEST_F(ServicePanelDialogsTest, SleepSetFailureKeepsTheTimerAndOffersSetAgain) {
  Use("RKQ847-75");
  bool setAgain = false;
  h_.OnModal(CAdjustSleepControlDialog::IDD, [&](ui::test::DialogDriver& d) {
    d.Select(CAdjustSleepControlDialog::kDelay, 4);
    // Queued inside the handler and tied to the sleep-set command, so reading the scanner while
    // the dialog opens succeeds and it is the store that fails.
    scanner_->QueueSense(emu::Sense{emu::kSenseHardwareError, 0x44, 0, 0}, emu::kOpSleepSet);
    d.Click(ui::IDOK);
    // After a failed store the button stays enabled and the user can try again, unlike after a
    // success.
    setAgain = d.Enabled(ui::IDOK);
    d.Click(ui::IDCANCEL);
  });
  CAdjustSleepControlDialog dlg(nullptr, exports_);
  dlg.m_nModelCode = 61;
  dlg.m_nInterface = NK_INTERFACE_STI_USB;
  dlg.DoModal();
  EXPECT_TRUE(setAgain);
  // 900 s is the emulator's starting value, so the refused command left no trace.
  EXPECT_EQ(scanner_->ServiceCommands().SleepTimer(), 900);
  EXPECT_EQ(Texts(), (std::vector<std::string>{"スキャナにエラーが発生しました。"}));
}

// Each scanner the dialog does not open: what it says, then the dialog ends without a window.
TEST_F(ServicePanelDialogsTest, SleepRefusesScannersWithoutIt) {
  // The emulator and the model code are set separately. The last case attaches a scanner that
  // works as model 61 elsewhere but calls it model 24, and that code alone is enough for the
  // refusal.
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
    // No handler is queued, because no window may appear. IDCANCEL is also the result of an
    // ordinary Cancel, so the message checked next is what tells the refusals apart.
    EXPECT_EQ(dlg.DoModal(), ui::IDCANCEL) << c.name;
    EXPECT_EQ(Texts(), (std::vector<std::string>{c.message})) << c.name;
    // Holds for the failed readings too: an error on the way in must not leave the scanner
    // reserved.
    EXPECT_FALSE(scanner_->Reserved()) << c.name;
  }
}

// ---- sensitivity ----

TEST_F(ServicePanelDialogsTest, GainSetWritesTheMovedGainAndKeepsTheRest) {
  // Storing waits 7000 ms unless the immediate flag is set. The time is measured on the harness's
  // clock.
  struct Case {
    int immediate;
    uint64_t settleMs;
  } cases[] = {{0, 7000}, {1, 0}};
  for (const Case& c : cases) {
    Use("RKQ847-75");
    h_.Prompts().Clear();
    // Gains up to 255 leave room for the new value 200, and the varied bytes make a cell that is
    // lost or moved on the way back visible.
    const std::vector<uint8_t> before = Pattern(255);
    Seed(before);
    const auto& ids = maint::CAdjustDensityGainDialog::IdsOf(3);
    // Starts at 1, which neither case expects, so a handler that never ran is noticed.
    uint64_t settled = 1;
    std::string edit;
    // Queued ahead for the question that the store asks, text 1915, which is the first of the two
    // prompts expected below.
    h_.Answer(ui::IDOK);
    h_.OnModal(maint::CAdjustDensityGainDialog::IDD, [&](ui::test::DialogDriver& d) {
      // With no gain moved there is nothing to store, so the button starts disabled.
      EXPECT_FALSE(d.Enabled(ui::IDOK));
      // Slot 1, channel 1 (the fourth value of channel 1 on the wire is slot 1's gain).
      EXPECT_TRUE(d.SetPos(ids.slider + 5 + 1, -200));
      // The slider runs in negative numbers and the edit shows the gain without the sign: position
      // -200 reads 200. Controls are numbered 5 * channel + slot, here 5 + 1.
      edit = d.Text(ids.edit + 5 + 1);
      const uint64_t start = h_.Clock().TickMs();
      EXPECT_TRUE(d.Click(ui::IDOK));
      settled = h_.Clock().TickMs() - start;
      d.Click(ui::IDCANCEL);
    });
    maint::CAdjustDensityGainDialog dlg(3, nullptr, exports_);
    dlg.m_nModelCode = 61;
    dlg.m_nInterface = NK_INTERFACE_STI_USB;
    dlg.m_bImmediateStore = c.immediate;
    dlg.DoModal();
    EXPECT_EQ(edit, "200");
    std::vector<uint8_t> expected = before;
    // A channel takes 30 bytes and a slot 6, with the gain 2 bytes into the cell, so channel 1,
    // slot 1 has its gain at bytes 38 and 39. Pattern had put 45 there.
    expected[30 + 6 + 2] = 0, expected[30 + 6 + 3] = 200;
    // Compares all 90 bytes: levels, brightness values and the other 14 gains must come back as
    // they were seeded.
    EXPECT_EQ(scanner_->ServiceCommands().Table(emu::kOpSetCisParameter), expected);
    EXPECT_EQ(settled, c.settleMs);
    EXPECT_EQ(Texts(), (std::vector<std::string>{maint::AdjustText(1915), "イメージセンサーの感度を調整しました。"}));
  }
}

TEST_F(ServicePanelDialogsTest, GainRangesAndControlsByModel) {
  // The largest gain, slider range and ticks.
  Use("JK688-74");
  Seed(Pattern(255));
  const auto& ids = maint::CAdjustDensityGainDialog::IdsOf(3);
  h_.OnModal(maint::CAdjustDensityGainDialog::IDD, [&](ui::test::DialogDriver& d) {
    // Control 7 is channel 1, slot 2. The tick frequency checked below, 375, divides the range of
    // 3000 into eight parts.
    auto* slider = d.Dlg().ItemAs<QSlider>(ids.slider + 7);
    ASSERT_NE(slider, nullptr);
    EXPECT_EQ(slider->minimum(), -3000);
    EXPECT_EQ(slider->maximum(), 0);
    EXPECT_EQ(ui::GetSliderTickFrequency(d.Dlg(), ids.slider + 7), 375);
    d.SetPos(ids.slider + 7, -1200);
    EXPECT_EQ(d.Text(ids.edit + 7), "1200");
    EXPECT_TRUE(d.Enabled(ids.edit + 10));  // channel 2
    d.Click(ui::IDCANCEL);
  });
  maint::CAdjustDensityGainDialog big(3, nullptr, exports_);
  big.m_nModelCode = 65;
  big.m_nInterface = NK_INTERFACE_STI_USB;
  EXPECT_EQ(big.DoModal(), ui::IDCANCEL);

  // A typed gain beyond the model's range: the message, and the edit shows the stored gain.
  Use("RK377-44jZ-GTY");
  // Gains are seeded within 0..63, the range this model accepts, so the message comes from the
  // typed value alone.
  Seed(Pattern(63));
  h_.Prompts().Clear();
  std::string after;
  h_.OnModal(maint::CAdjustDensityGainDialog::IDD, [&](ui::test::DialogDriver& d) {
    // 64 is the first value past the range. The dialog must replace it with the gain it already
    // holds, which is compared with m_values once the dialog has ended.
    d.SetText(ids.edit + 6, "64");
    after = d.Text(ids.edit + 6);
    EXPECT_FALSE(d.Enabled(ids.slider + 10));  // no channel 2 up to 58
    EXPECT_TRUE(d.Enabled(ids.slider + 0));
    d.Click(ui::IDCANCEL);
  });
  maint::CAdjustDensityGainDialog small(3, nullptr, exports_);
  small.m_nModelCode = 31;
  small.m_nInterface = NK_INTERFACE_STI_USB;
  small.DoModal();
  EXPECT_EQ(Texts(), (std::vector<std::string>{"0 から 63 までの整数を入力してください。"}));
  EXPECT_EQ(after, std::to_string(small.m_values.gain[maint::DensityValues::Index(1, 1)]));
  EXPECT_NE(after, "64");

  // Three sensors: slots 0 and 4 and channel 2 disabled, their gains shown as 0.
  Use("NK977-73jZ-GTY");
  Seed(Pattern(63));
  h_.OnModal(maint::CAdjustDensityGainDialog::IDD, [&](ui::test::DialogDriver& d) {
    for (int c = 0; c < 3; ++c) {
      for (int s = 0; s < 5; ++s) {
        const uint32_t at = static_cast<uint32_t>(5 * c + s);
        // Three sensors use slots 1 to 3, and channels 0 and 1 are active, which leaves 6 of the
        // 15 cells enabled. Channel 1, slot 2 is control 7 and enabled; channel 2, slot 2 is
        // control 12 and not.
        const bool on = s != 0 && s != 4 && c != 2;
        EXPECT_EQ(d.Enabled(ids.slider + at), on) << s << c;
        EXPECT_EQ(d.Enabled(ids.edit + at), on) << s << c;
        EXPECT_EQ(d.Enabled(ids.channelLabel + at), on) << s << c;
        // The seeded cells hold gains other than 0, so a 0 here shows that unused cells are
        // blanked and do not show scanner data.
        if (!on) EXPECT_EQ(d.Text(ids.edit + at), "0") << s << c;
      }
    }
    EXPECT_FALSE(d.Enabled(ids.sensorLabel + 0));
    EXPECT_FALSE(d.Enabled(ids.sensorLabel + 4));
    EXPECT_TRUE(d.Enabled(ids.sensorLabel + 2));
    d.Click(ui::IDCANCEL);
  });
  maint::CAdjustDensityGainDialog three(3, nullptr, exports_);
  three.m_nModelCode = 40;
  three.m_nInterface = NK_INTERFACE_STI_USB;
  three.DoModal();

  // A model the dialog does not open: 1101, and no window.
  h_.Prompts().Clear();
  maint::CAdjustDensityGainDialog refused(3, nullptr, exports_);
  // The refusal depends on the model code: the scanner attached for the previous part is still
  // there.
  refused.m_nModelCode = 24;
  refused.m_nInterface = NK_INTERFACE_STI_USB;
  EXPECT_EQ(refused.DoModal(), ui::IDCANCEL);
  EXPECT_EQ(Texts(), (std::vector<std::string>{"スキャナが見つかりません。"}));
}

}  // namespace

// ---- the service panel's correction values ----

namespace {

TEST(ServiceValues, LengthsAndTheirChecks) {
  // Lengths are whole hundredths of a millimetre. 100000 is 1000.00 mm, and 25400 is 254 mm or
  // 10.00 inches, so an inch is 2540 units.
  EXPECT_EQ(maint::LengthText(0, false), "0");
  EXPECT_EQ(maint::LengthText(100000, false), "1000.00");
  EXPECT_EQ(maint::LengthText(25400, true), "10.00");
  // Blanks around a number are accepted, while an empty text, a sign of minus or trailing letters
  // give no value. The upper limit is the largest int: 21474836.47 mm just fits. In inches the
  // limit applies after conversion, where 845466.01 * 2540 is about 2147483665 and too large.
  struct Read {
    std::string text;
    bool inch;
    std::optional<int> value;
  } reads[] = {
      {"10", true, 25400},          {"1000.00", false, 100000}, {"1010.01", false, 101001},
      {" 0 ", false, 0},            {"", false, std::nullopt},  {"-1", false, std::nullopt},
      {"1x", false, std::nullopt},  {".5", false, 50},          {"21474836.47", false, 2147483647},
      {"21474836.48", false, std::nullopt},                     {"845466.01", true, std::nullopt},
      {"1e400", false, std::nullopt},
  };
  for (const Read& r : reads) EXPECT_EQ(maint::ReadLength(r.text, r.inch), r.value) << r.text;

  // The scanned length may differ from the document's by 1 percent either way: for 100000 that is
  // 1000, so 101000 and 99000 pass and 101001 and 98999 do not. For a document length of 0 the
  // margin is 0 as well, so 5 is refused and 0 passes.
  struct Feed {
    int document, scanned;
    uint32_t refusal;
  } feeds[] = {
      {100000, 101000, 0}, {100000, 99000, 0}, {100000, 101001, 1250}, {100000, 98999, 1250},
      {0, 0, 0},           {0, 5, 1250},
  };
  for (const Feed& f : feeds)
    EXPECT_EQ(maint::FeedDistanceRefusal(f.document, f.scanned), f.refusal) << f.document << " " << f.scanned;

  // Zero, an empty text and plain letters count as no width and pass with 0. Otherwise the leading
  // number decides: 5x is judged as 5 and is too small (1249), -5x as negative (1213). 106680 is
  // the largest width accepted, and a refused width yields the value 0.
  struct Width {
    std::string text;
    int value;
    uint32_t refusal;
  } widths[] = {
      {"50", 0, 1249},  {"0", 0, 0},       {"", 0, 0},          {"abc", 0, 0},      {"-5", 0, 1213},
      {"-5x", 0, 1213}, {"5x", 0, 1249},   {"100", 10000, 0},   {"1066.8", 106680, 0},
      {"1066.81", 0, 1213},
  };
  for (const Width& w : widths) {
    const maint::WidthCheck c = maint::CheckTrapezoidWidth(w.text, false);
    EXPECT_EQ(c.refusal, w.refusal) << w.text;
    EXPECT_EQ(c.value, w.value) << w.text;
  }
  // With width 90000, a right side 1100 longer than the left is refused, and one 1000 shorter
  // passes. A width or a left length of 0 skips the check, even for a right side twice as long.
  EXPECT_EQ(maint::TrapezoidRefusal(90000, 100000, 101100), 1245u);
  EXPECT_EQ(maint::TrapezoidRefusal(90000, 101000, 100000), 0u);
  EXPECT_EQ(maint::TrapezoidRefusal(0, 100000, 200000), 0u);
  EXPECT_EQ(maint::TrapezoidRefusal(90000, 0, 200000), 0u);
}

TEST(ServiceValues, JointBytes) {
  // Two joints share one 16-bit value, the first in the high byte, as signed bytes: -1 and 0
  // become FF 00, and 1 and 2 become 01 02.
  const int joints[4] = {-1, 0, 1, 2};
  const maint::JointValues v = maint::PackJoints(joints);
  EXPECT_EQ(v.left, 0xFF00);
  EXPECT_EQ(v.right, 0x0102);
  // Filled with 9, which no joint here uses, so an entry that UnpackJoints leaves out is noticed.
  int back[4] = {9, 9, 9, 9};
  maint::UnpackJoints(v, back);
  EXPECT_EQ(std::vector<int>(back, back + 4), std::vector<int>(joints, joints + 4));
  const int extremes[4] = {-2, 2, -2, -2};
  EXPECT_EQ(maint::PackJoints(extremes).left, 0xFE02);
  EXPECT_EQ(maint::PackJoints(extremes).right, 0xFEFE);
  // 0 means that the model has no joints to adjust.
  EXPECT_EQ(maint::JointCountOfModel(40), 2);
  EXPECT_EQ(maint::JointCountOfModel(41), 4);
  EXPECT_EQ(maint::JointCountOfModel(17), 0);
}

// ---- the service panel ----

std::string LastOf(ui::test::Harness& h) { return h.Prompts().empty() ? "" : h.Prompts().Last().text; }

TEST_F(ServicePanelDialogsTest, PanelValueDialogsCheckAndKeepTheirValues) {
  // Feed distance: each case typed into 12400 from the panel, then OK (and Cancel when refused).
  struct Feed {
    // The stored lengths are compared for accepted rows alone; a refused row is checked against
    // the panel's starting value. A field of 0 means that the focus is not checked, as with
    // refusals that concern both lengths together.
    bool inch;
    const char* document;
    const char* scanned;
    const char* message;  // null: accepted
    uint32_t field;       // the field put back to the user
    int storedDocument, storedScanned;
  } feeds[] = {
      {false, "1000.00", "1010.00", nullptr, 0, 100000, 101000},
      {false, "1000.00", "1010.01", "距離補正の有効範囲を超えています。", 0, 0, 0},
      {false, "0", "0", nullptr, 0, 0, 0},
      {false, "0", "5", "距離補正の有効範囲を超えています。", 0, 0, 0},
      {false, "-1", "0", "値が不正です。", maint::CAdjustFeedDistanceDialog::kDocument, 0, 0},
      {false, "100", "30000000", "値が不正です。", maint::CAdjustFeedDistanceDialog::kScanned, 0, 0},
      {true, "10", "10", nullptr, 0, 25400, 25400},
  };
  using F = maint::CAdjustFeedDistanceDialog;
  for (const Feed& f : feeds) {
    // A fresh panel for each case, so that values accepted in one case cannot show up in the next.
    maint::CAdjustVeltraneDialog panel(nullptr, exports_);
    // Shown as 254.00 in millimetres and 10.00 in inches, which proves that the dialog converts
    // what the panel holds.
    panel.m_values.nMeasuredDistance = 25400;
    panel.m_bInch = f.inch;
    std::string shown, unit;
    uint32_t focused = 0;
    bool stayed = false;
    h_.OnModal(F::IDD, [&](ui::test::DialogDriver& d) {
      shown = d.Text(F::kDocument);
      unit = d.Text(F::kDocumentUnit);
      d.SetText(F::kDocument, f.document);
      d.SetText(F::kScanned, f.scanned);
      d.Click(ui::IDOK);
      // OK closes the dialog when the values are accepted. A refused one stays open and must be
      // cancelled here, or the call to OnFeedDistance would not return.
      stayed = d.IsOpen();
      focused = d.Focused();
      if (stayed) d.Click(ui::IDCANCEL);
    });
    // Creates the panel's window without running it modally, so the test can call the button's
    // method directly.
    panel.Create(nullptr);
    // Prompts are not cleared between cases, so an accepted case is recognised by an unchanged
    // count.
    const size_t before = h_.Prompts().size();
    panel.OnFeedDistance();
    EXPECT_EQ(shown, f.inch ? "10.00" : "254.00") << f.document;
    EXPECT_EQ(unit, f.inch ? "inch" : "mm");
    EXPECT_EQ(stayed, f.message != nullptr) << f.document << " " << f.scanned;
    if (f.message) {
      EXPECT_EQ(LastOf(h_), f.message) << f.document << " " << f.scanned;
      if (f.field) EXPECT_EQ(focused, f.field) << f.document;
      EXPECT_EQ(panel.m_values.nMeasuredDistance, 25400);  // a cancelled dialog changes nothing
    } else {
      EXPECT_EQ(h_.Prompts().size(), before);
      // The document's length goes into nMeasuredDistance and the scanned one into
      // nExpectedDistance.
      EXPECT_EQ(panel.m_values.nMeasuredDistance, f.storedDocument);
      EXPECT_EQ(panel.m_values.nExpectedDistance, f.storedScanned);
    }
  }

  // Trapezoid.
  using T = maint::CAdjustTrapezoidCorrectDialog;
  // At width 900 a right side of 1010 passes against a left one of 1000 and 1011 does not. Width 0
  // switches the comparison off, so 1200 passes there.
  struct Trapezoid {
    const char* width;
    const char* left;
    const char* right;
    const char* message;
    uint32_t field;
  } traps[] = {
      {"50", "1000", "1000", "値が小さすぎます。", T::kWidth},
      {"0", "1000", "1200", nullptr, 0},
      {"900", "1000", "1011", "台形補正の有効範囲を超えています。", 0},
      {"900", "1000", "1000000", "値が不正です。", T::kRight},
      {"900", "1000", "1010", nullptr, 0},
  };
  for (const Trapezoid& t : traps) {
    maint::CAdjustVeltraneDialog panel(nullptr, exports_);
    bool stayed = false;
    uint32_t focused = 0;
    h_.OnModal(T::IDD, [&](ui::test::DialogDriver& d) {
      d.SetText(T::kWidth, t.width);
      d.SetText(T::kLeft, t.left);
      d.SetText(T::kRight, t.right);
      d.Click(ui::IDOK);
      stayed = d.IsOpen();
      focused = d.Focused();
      if (stayed) d.Click(ui::IDCANCEL);
    });
    panel.Create(nullptr);
    panel.OnTrapezoid();
    EXPECT_EQ(stayed, t.message != nullptr) << t.width << " " << t.right;
    if (t.message) {
      EXPECT_EQ(LastOf(h_), t.message) << t.width << " " << t.right;
      if (t.field) EXPECT_EQ(focused, t.field) << t.width;
    } else {
      // Typed millimetres are kept as hundredths: left 1000 becomes 100000, and right 1200 becomes
      // 120000.
      EXPECT_EQ(panel.m_values.nTrapezoidLeftLength, 100000);
      EXPECT_EQ(panel.m_values.nTrapezoidRightLength, std::stoi(t.right) * 100);
    }
  }
}

TEST_F(ServicePanelDialogsTest, PanelJointsHelpAndTheValuesGoBackOnlyAfterOk) {
  using P = maint::CAdjustVeltraneDialog;
  using J = maint::CAdjustSensorJointDialog;
  // Four joints: -1, 0, +1, +2 as two byte pairs, and shown again where they were.
  maint::ServicePanelValues values;
  values.nModelCode = 61;
  values.nMeasuredDistance = 100000;
  std::vector<int> seen;
  // Handlers nest. The panel's handler queues the joint dialog's handler right before each click
  // that opens it, as the click does not return until that dialog is closed.
  h_.OnModal(P::IDD, [&](ui::test::DialogDriver& panel) {
    EXPECT_FALSE(panel.Enabled(P::kPowerSaving));
    h_.OnModal(J::IDD_FOUR, [&](ui::test::DialogDriver& d) {
      const int joints[] = {-1, 0, 1, 2};
      // The position controls of neighbouring joints are two ids apart.
      for (int j = 0; j < 4; ++j) EXPECT_TRUE(d.SetPos(J::kJointFirst + 2 * j, joints[j]));
      d.Click(ui::IDOK);
    });
    panel.Click(P::kSensorJoint);
    // A second opening shows that the panel took over the joints and unpacks them in the same
    // order; Cancel then leaves them alone.
    h_.OnModal(J::IDD_FOUR, [&](ui::test::DialogDriver& d) {
      for (int j = 0; j < 4; ++j) seen.push_back(d.Dlg().GetItemPos(J::kJointFirst + 2 * j));
      d.Click(ui::IDCANCEL);
    });
    panel.Click(P::kSensorJoint);
    panel.Click(ui::IDOK);
  });
  ASSERT_EQ(maint::RunServicePanel(values, nullptr, exports_), ui::IDOK);
  // Written back by RunServicePanel because the panel ended with OK.
  EXPECT_EQ(values.nLeftSensorJoint, 0xFF00);
  EXPECT_EQ(values.nRightSensorJoint, 0x0102);
  EXPECT_EQ(seen, (std::vector<int>{-1, 0, 1, 2}));

  // Two whole joints on a three-sensor model; Cancel of the panel keeps every value.
  maint::ServicePanelValues three;
  three.nModelCode = 38;
  // With two joints the values are kept as plain signed numbers, one for each side, and are not
  // packed in bytes.
  three.nLeftSensorJoint = -2;
  three.bPowerSaving = 1;
  h_.OnModal(P::IDD, [&](ui::test::DialogDriver& panel) {
    EXPECT_TRUE(panel.Enabled(P::kPowerSaving));
    h_.OnModal(J::IDD_TWO, [&](ui::test::DialogDriver& d) {
      EXPECT_EQ(d.Dlg().GetItemPos(J::kLeft), -2);
      EXPECT_TRUE(d.SetPos(J::kRight, 1));
      d.Click(ui::IDOK);
    });
    panel.Click(P::kSensorJoint);
    // The joint dialog's OK already changed the panel's own copy. The caller's values below must
    // still be 0 on the right, since the panel itself is cancelled.
    EXPECT_EQ(dynamic_cast<P&>(panel.Dlg()).m_values.nRightSensorJoint, 1);
    panel.Click(ui::IDCANCEL);
  });
  ASSERT_EQ(maint::RunServicePanel(three, nullptr, exports_), ui::IDCANCEL);
  EXPECT_EQ(three.nLeftSensorJoint, -2);
  EXPECT_EQ(three.nRightSensorJoint, 0);

  // F1: the control's id, OK and Cancel their own topics.
  std::vector<uint32_t> help;
  // The hook is reached through a reference and outlives this test, while the lambda refers to the
  // local vector. It is therefore reset to null before help goes away.
  maint::ServicePanelControlHelp() = [&](ui::Window&, uint32_t id) { help.push_back(id); };
  P panel(nullptr, exports_);
  panel.Create(nullptr);
  for (uint32_t id : {uint32_t{ui::IDOK}, uint32_t{ui::IDCANCEL}, uint32_t{P::kTrapezoid}}) panel.OnHelpInfo(id);
  maint::ServicePanelControlHelp() = nullptr;
  EXPECT_EQ(help, (std::vector<uint32_t>{99542, 99642, 11004}));

  // Model 57 has power saving without the flag, 62 needs the flag, and 45 does not have it even
  // with the flag.
  EXPECT_TRUE(maint::PowerSavingAvailable(57, FALSE));
  EXPECT_TRUE(maint::PowerSavingAvailable(62, TRUE));
  EXPECT_FALSE(maint::PowerSavingAvailable(62, FALSE));
  EXPECT_FALSE(maint::PowerSavingAvailable(45, TRUE));
}

TEST_F(ServicePanelDialogsTest, PanelOpensTheDeviceDialogsWithItsConnection) {
  using P = maint::CAdjustVeltraneDialog;
  Use("RKQ847-75");
  maint::ServicePanelValues values;
  // Model, interface and channel count are set on the panel's values alone, so the two dialogs can
  // open only if the panel passes its connection on.
  values.nModelCode = 61;
  values.nInterface = NK_INTERFACE_STI_USB;
  values.bPowerSaving = 1;
  values.nChannelCount = 3;
  std::vector<uint32_t> opened;
  h_.OnModal(P::IDD, [&](ui::test::DialogDriver& panel) {
    h_.OnModal(maint::CAdjustDensityGainDialog::IDD, [&](ui::test::DialogDriver& d) {
      opened.push_back(d.Dlg().TemplateId());
      d.Click(ui::IDCANCEL);
    });
    panel.Click(P::kSensitivity);
    h_.OnModal(CAdjustSleepControlDialog::IDD, [&](ui::test::DialogDriver& d) {
      opened.push_back(d.Dlg().TemplateId());
      d.Click(ui::IDCANCEL);
    });
    panel.Click(P::kPowerSaving);
    panel.Click(ui::IDCANCEL);
  });
  EXPECT_EQ(maint::RunServicePanel(values, nullptr, exports_), ui::IDCANCEL);
  // The order proves which button opened which dialog: 13200 is the sensitivity dialog, 14000 the
  // power-saving one.
  EXPECT_EQ(opened, (std::vector<uint32_t>{13200, 14000}));
  EXPECT_FALSE(scanner_->Reserved());
}

}  // namespace

