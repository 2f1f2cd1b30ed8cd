/*
 * Reads the scanner's sleep delay when the window opens, shows it as an item of the model's list
 * and writes back the delay the user picks. The delay travels in seconds through m_nTimer: the
 * read fills it, a list change replaces it and the Set button sends it. The scanner is opened once
 * for the read and again for the write, and is closed while the user chooses.
 */
#include "maintenance/AdjustSleepControlDialog.h"

#include "maintenance/AdjustCautionMessageDialog.h"
#include "maintenance/AdjustStrings.h"
#include "platform/core/Format.h"
#include "platform/ui/Command.h"
#include "platform/ui/Cursor.h"

namespace maint {
namespace {

constexpr int kAllDelays[] = {5, 13, 20, 30, 45, 60, 120};
constexpr int kInitialDelay = 13;
constexpr uint32_t kIdsInitialValue = 999;
constexpr uint32_t kIdsNotSupported = 1326;
constexpr uint32_t kIdsSleepChanged = 1918;

bool LongList(int model) { return model >= 61 && model <= 63; }
bool ShortList(int model) { return model == 57 || model == 64 || model == 65; }

// Firmware 1.50 or later: the major number in the low byte, the minor one in the high byte.
bool FirmwareHasSleep(WORD version) {
  // Version 1.50 arrives as 50 * 256 + 1 = 12801 and passes the 12800 test; 1.49 arrives as 12545
  // and fails.
  const int major = version & 0xFF;
  return major > 1 || (major == 1 && version >= 12800);
}

}  // namespace

std::vector<int> SleepDelayMinutes(int model) {
  // A limit of 120 admits the whole table, 60 stops before the 120-minute entry, and 0 leaves the
  // list empty.
  const int last = LongList(model) ? 120 : ShortList(model) ? 60 : 0;
  std::vector<int> out;
  for (int minutes : kAllDelays)
    if (minutes <= last) out.push_back(minutes);
  return out;
}

int SleepDelaySelection(int model, int seconds) {
  const std::vector<int> list = SleepDelayMinutes(model);
  if (list.empty()) return -1;
  for (size_t i = 0; i < list.size(); ++i)
    if (list[i] * 60 == seconds) return static_cast<int>(i);
  // For model 57 the limit is 120 * 60 = 7200: an unlisted 900 seconds selects the 13-minute item
  // (index 1), while 7200 selects the last one, 60 minutes (index 5).
  const int firstMissing = (LongList(model) ? 240 : 120) * 60;
  if (seconds < firstMissing) {
    for (size_t i = 0; i < list.size(); ++i)
      if (list[i] == kInitialDelay) return static_cast<int>(i);
  }
  return static_cast<int>(list.size()) - 1;
}

const ui::DialogTemplate& CAdjustSleepControlDialog::Template() {
  using K = ui::ControlKind;
  static const ui::DialogTemplate tpl{
      IDD,
      "省電力モード設定",
      200,
      76,
      {
          {kEnable, K::Check, "省電力モードを有効にする(&S)", {10, 8, 150, 10}},
          {kDelayLabel, K::Static, "待ち時間(&T):", {10, 26, 56, 9}},
          {kDelay, K::Combo, "", {70, 24, 80, 90}, ui::CBS_DROPDOWNLIST},
          {kUnit, K::Static, "分", {156, 26, 20, 9}},
          {ui::IDOK, K::DefPush, "設定", {84, 54, 50, 14}},
          {ui::IDCANCEL, K::Push, "閉じる", {140, 54, 50, 14}},
      },
  };
  return tpl;
}

CAdjustSleepControlDialog::CAdjustSleepControlDialog(ui::Window* pParent, const AdjustExports& exports,
                                                     const AdjustProgramForm& form)
    : CServiceScannerDialog(Template(), pParent, exports, form) {}

bool CAdjustSleepControlDialog::ServesModel(int model) const { return ServicePanelServesModel(model, false); }

// On TRUE the scanner is still open and the caller must close it; a model or firmware refused here
// is closed before returning.
BOOL CAdjustSleepControlDialog::OpenSupported() {
  WORD version = 0;
  if (!OpenScanner(&version)) return FALSE;
  if (ShortList(m_nModelCode) || (LongList(m_nModelCode) && FirmwareHasSleep(version))) return TRUE;
  ShowMessage(kIdsNotSupported, ui::MB_ICONEXCLAMATION);
  CloseScanner();
  return FALSE;
}

BOOL CAdjustSleepControlDialog::ReadSettings() {
  if (!OpenSupported()) return FALSE;
  int32_t reserved = 0;
  const int32_t enabled = Exports().NKGetEnableSleepMode(&m_bEnabled, &reserved);
  // The value just read is replaced, because OnOK always switches the mode on; only the call's
  // return code decides whether the timer is read next.
  m_bEnabled = 1;
  int16_t timer = 0;
  if (enabled == 0 && Exports().NKGetSleepTimer(&timer) == 0) {
    m_nTimer = timer;
    CloseScanner();
    return TRUE;
  }
  ShowMessage(kIdsScannerError, ui::MB_ICONEXCLAMATION);
  CloseScanner();
  return FALSE;
}

void CAdjustSleepControlDialog::FillDelayList() {
  ResetItemContent(kDelay);
  const std::vector<int> list = SleepDelayMinutes(m_nModelCode);
  for (size_t i = 0; i < list.size(); ++i) {
    const int minutes = list[i];
    AddItemString(kDelay, minutes == kInitialDelay
                              ? plat::Format("%d %s", minutes, Form().text(kIdsInitialValue).c_str())
                              : plat::Format("%d", minutes));
    // The item carries seconds, the unit of m_nTimer, so OnCommand can copy it unchanged; the
    // longest, 120 * 60 = 7200, fits 16 bits.
    SetItemData(kDelay, static_cast<int>(i), minutes * 60);
  }
  SetItemSel(kDelay, SleepDelaySelection(m_nModelCode, m_nTimer));
  EnableItem(kDelay, m_bEnabled != 0);
}

bool CAdjustSleepControlDialog::OnInitDialog() {
  CServiceScannerDialog::OnInitDialog();
  ShowItem(kEnable, false);
  // Set stays disabled until OnCommand sees a list change.
  EnableItem(ui::IDOK, false);
  // This must come before FillDelayList, which takes its selection and enabled state from the
  // members filled here.
  if (!ReadSettings()) {
    EndDialog(ui::IDCANCEL);
    return false;
  }
  FillDelayList();
  CheckItem(kEnable, m_bEnabled);
  return true;
}

bool CAdjustSleepControlDialog::OnCommand(uint32_t id, uint32_t code) {
  if (id == kDelay && code == ui::CBN_SELCHANGE) {
    const int sel = GetItemSel(kDelay);
    if (sel >= 0) m_nTimer = static_cast<int16_t>(GetItemData(kDelay, sel));
    EnableItem(ui::IDOK, true);
    return true;
  }
  return CServiceScannerDialog::OnCommand(id, code);
}

void CAdjustSleepControlDialog::OnOK() {
  if (!UpdateData(true)) return;
  // Disabled during the write and enabled again on failure so the user can retry; after a success
  // it waits for another choice. The window stays open either way.
  EnableItem(ui::IDOK, false);
  if (!OpenScanner()) {
    EnableItem(ui::IDOK, true);
    return;
  }
  int32_t result;
  {
    CAdjustCautionMessageDialog caution;
    caution.Create(this);
    {
      ui::WaitCursor wait;
      // The timer is sent only once the mode is on, so result holds the first failure, or 0 when
      // both calls succeed.
      result = Exports().NKSetEnableSleepMode(1, 0);
      if (result == 0) result = Exports().NKSetSleepTimer(m_nTimer);
    }
    caution.DestroyWindow();
  }
  CloseScanner();
  if (result == 0) {
    ShowMessage(kIdsSleepChanged, ui::MB_ICONEXCLAMATION);
  } else {
    ShowMessage(kIdsScannerError, ui::MB_ICONEXCLAMATION);
    EnableItem(ui::IDOK, true);
  }
}

}  // namespace maint
