/*
 * Lets the user fine-tune the channel gains with sliders and edits that mirror each other, and
 * writes them back to the scanner. ReadLevels fills m_values, which is the one source both kinds
 * of control are refreshed from; a slider move or a valid edit changes it first and then updates
 * the other side. The syncing_ flag marks the window's own updates so that the handlers do not
 * answer them. OnOK checks the edits, asks for confirmation and sends the complete set through
 * WriteLevels.
 */
#include "maintenance/AdjustDensityGainDialog.h"

#include <string>

#include "maintenance/AdjustCautionMessageDialog.h"
#include "maintenance/AdjustStrings.h"
#include "platform/core/Format.h"
#include "platform/ui/Command.h"
#include "platform/ui/ControlItems.h"
#include "platform/ui/Cursor.h"
#include "platform/ui/Pump.h"

namespace maint {
namespace {

constexpr uint32_t kIdsConfirmGain = 1915;
constexpr uint32_t kIdsGainDone = 1916;
constexpr uint64_t kSettleMs = 7000;

// The sensitivity windows carry three channels, or six for the six-channel sensors.
int GainChannels(int count) { return count == 6 ? 6 : 3; }

bool ThreeSensors(int model) { return SensorCountOfModel(model) == 3; }
bool WithoutChannel2(int model) { return model >= 18 && model <= 58; }

ui::DialogTemplate MakeTemplate(uint32_t idd, const CAdjustDensityGainDialog::Ids& ids, int channels) {
  using K = ui::ControlKind;
  constexpr int kColumn = 24;
  // Width of one sensor's group: three channels give 3 * 24 + 8 = 80 units and a window 20 + 5 *
  // 80 = 420 wide, six give 152 and 780.
  const int group = channels * kColumn + 8;
  ui::DialogTemplate tpl{idd, "感度微調整", 20 + kDensitySlots * group, 170, {}};
  for (int s = 0; s < kDensitySlots; ++s) {
    const int x0 = 10 + s * group;
    tpl.controls.push_back({ids.sensorLabel + static_cast<uint32_t>(s), K::Static,
                            plat::Format("Sensor %d", s), {x0, 6, group - 8, 9}});
    for (int c = 0; c < channels; ++c) {
      const uint32_t at = static_cast<uint32_t>(5 * c + s);
      const int x = x0 + c * kColumn;
      tpl.controls.push_back({ids.channelLabel + at, K::Static, plat::Format("CH%d", c), {x, 18, 22, 9}});
      tpl.controls.push_back({ids.slider + at, K::Slider, "", {x + 4, 30, 14, 90}, ui::TBS_VERT});
      tpl.controls.push_back({ids.edit + at, K::Edit, "", {x, 124, 22, 12}});
    }
  }
  const int right = 20 + kDensitySlots * group;
  tpl.controls.push_back({ids.current, K::Push, "現在値(&U)", {10, 148, 60, 14}});
  tpl.controls.push_back({ui::IDOK, K::DefPush, "設定", {right - 120, 148, 50, 14}});
  tpl.controls.push_back({ui::IDCANCEL, K::Push, "閉じる", {right - 60, 148, 50, 14}});
  return tpl;
}

}  // namespace

// A model outside the listed ones, such as 66, also falls through to 63.
int DensityGainMaximum(int model) {
  if (model == 65) return 3000;
  if (model == 63) return 511;
  if ((model >= 59 && model <= 62) || model == 64) return 255;
  return 63;
}

const CAdjustDensityGainDialog::Ids& CAdjustDensityGainDialog::IdsOf(int channels) {
  // The blocks adjoin: with three channels the sliders take 13222 to 13236 and the edits begin at
  // 13237. Another slot or channel would need new bases.
  static const Ids three{13201, 13202, 13207, 13222, 13237};
  static const Ids six{13801, 13802, 13807, 13837, 13867};
  return GainChannels(channels) == 6 ? six : three;
}

const ui::DialogTemplate& CAdjustDensityGainDialog::Template(int channels) {
  static const ui::DialogTemplate three = MakeTemplate(IDD, IdsOf(3), 3);
  static const ui::DialogTemplate six = MakeTemplate(IDD_SIX, IdsOf(6), 6);
  return GainChannels(channels) == 6 ? six : three;
}

CAdjustDensityGainDialog::CAdjustDensityGainDialog(int nChannelCount, ui::Window* pParent,
                                                   const AdjustExports& exports, const AdjustProgramForm& form)
    : CServiceScannerDialog(Template(nChannelCount), pParent, exports, form),
      m_nChannelCount(GainChannels(nChannelCount)),
      ids_(IdsOf(nChannelCount)) {}

bool CAdjustDensityGainDialog::ServesModel(int model) const { return ServicePanelServesModel(model, true); }

// The reverse of EditId: 13244 is 7 past the three-channel base 13237, so channel 7 / 5 = 1 and
// slot 7 % 5 = 2. For a foreign id both outputs stay untouched.
bool CAdjustDensityGainDialog::EditSlot(uint32_t id, int& slot, int& channel) const {
  if (id < ids_.edit || id >= ids_.edit + 5 * static_cast<uint32_t>(m_nChannelCount)) return false;
  const uint32_t at = id - ids_.edit;
  channel = static_cast<int>(at / 5);
  slot = static_cast<int>(at % 5);
  return true;
}

bool CAdjustDensityGainDialog::OnInitDialog() {
  m_nGainMin = 0;
  m_nGainMax = DensityGainMaximum(m_nModelCode);
  CServiceScannerDialog::OnInitDialog();
  // About an eighth of the range, rounded up: 63 gives 8, 255 gives 32 and 3000 gives 375.
  const int tick = (m_nGainMax + 7) / 8;
  syncing_ = true;
  for (int c = 0; c < m_nChannelCount; ++c) {
    for (int s = 0; s < kDensitySlots; ++s) {
      // A vertical slider has its smallest position at the top, so positions are negated gains: a
      // gain of 63 sits at -63, at the top. Code that reads or sets a position must flip the sign.
      SetItemRange(SliderId(s, c), -m_nGainMax, -m_nGainMin);
      ui::SetSliderSteps(*this, SliderId(s, c), 1, 1, tick);
      SetItemPos(SliderId(s, c), -m_nGainMin);
    }
  }
  syncing_ = false;
  auto disable = [this](int s, int c) {
    EnableItem(LabelId(s, c), false);
    EnableItem(SliderId(s, c), false);
    EnableItem(EditId(s, c), false);
  };
  if (ThreeSensors(m_nModelCode)) {
    EnableItem(ids_.sensorLabel + 0, false);
    EnableItem(ids_.sensorLabel + 4, false);
    for (int c = 0; c < m_nChannelCount; ++c) {
      disable(0, c);
      disable(4, c);
    }
  }
  if (WithoutChannel2(m_nModelCode)) {
    for (int s = 0; s < kDensitySlots; ++s) disable(s, 2);
  }
  EnableItem(ui::IDOK, false);
  // Without the scanner's values there is nothing to adjust or to send back, so the window closes
  // itself as cancelled.
  if (!ReadLevels()) {
    EndDialog(ui::IDCANCEL);
    return false;
  }
  SyncSliders();
  return true;
}

// Replaces the whole of m_values, levels and brightness included, because WriteLevels later sends
// these back along with the gains.
BOOL CAdjustDensityGainDialog::ReadLevels() {
  if (!OpenScanner()) return FALSE;
  std::vector<uint8_t> wire(static_cast<size_t>(DensityWireBytes(m_nChannelCount)));
  const int32_t result = Exports().AdjustGetDensityLevel(wire.data(), static_cast<int16_t>(wire.size()));
  if (result != 0 || !UnpackDensity(wire.data(), static_cast<int>(wire.size()), m_nChannelCount, &m_values)) {
    ShowMessage(kIdsScannerError, ui::MB_ICONEXCLAMATION);
    CloseScanner();
    return FALSE;
  }
  CloseScanner();
  return TRUE;
}

BOOL CAdjustDensityGainDialog::WriteLevels() {
  if (!OpenScanner()) return FALSE;
  const std::vector<uint8_t> wire = PackDensity(m_values, m_nChannelCount);
  int32_t result;
  {
    // The caution window stands during the transfer and the settling time, and is destroyed before
    // an error message can appear.
    CAdjustCautionMessageDialog caution;
    caution.Create(this);
    {
      ui::WaitCursor wait;
      result = Exports().AdjustSetDensityLevel(wire.data(), static_cast<int16_t>(wire.size()));
      // Unless immediate storing is set, waits seven seconds after the call, whatever its result.
      // Messages are pumped meanwhile so the windows keep painting, and the scanner is closed only
      // afterwards.
      if (!m_bImmediateStore) ui::WaitPumping(kSettleMs);
    }
    caution.DestroyWindow();
  }
  CloseScanner();
  if (result != 0) {
    ShowMessage(kIdsScannerError, ui::MB_ICONEXCLAMATION);
    return FALSE;
  }
  return TRUE;
}

void CAdjustDensityGainDialog::SyncSliders() {
  // Remembers whether this call raised the flag. RefreshEdits does the same, so the nested call
  // below leaves the flag up until the outermost one lowers it.
  const bool outer = !syncing_;
  syncing_ = true;
  for (int s = 0; s < kDensitySlots; ++s) {
    for (int c = 0; c < m_nChannelCount; ++c) {
      // The second test can stop at channel 1, since the three-sensor models all lie within 18 to
      // 58 and lose channel 2 by the first. These gains are set to 0 in m_values too, so a later
      // write sends 0 for them.
      const bool missing = (WithoutChannel2(m_nModelCode) && c == 2) ||
                           (ThreeSensors(m_nModelCode) && (s == 0 || s == 4) && c <= 1);
      int& gain = m_values.gain[DensityValues::Index(s, c)];
      if (missing) gain = 0;
      SetItemPos(SliderId(s, c), -gain);
    }
  }
  RefreshEdits();
  if (outer) syncing_ = false;
}

void CAdjustDensityGainDialog::RefreshEdits() {
  const bool outer = !syncing_;
  syncing_ = true;
  for (int s = 0; s < kDensitySlots; ++s)
    for (int c = 0; c < m_nChannelCount; ++c) SetItemInt(EditId(s, c), m_values.gain[DensityValues::Index(s, c)]);
  if (outer) syncing_ = false;
}

void CAdjustDensityGainDialog::DoDataExchange(ui::DataExchange& dx) {
  CServiceScannerDialog::DoDataExchange(dx);
  for (int s = 0; s < kDensitySlots; ++s) {
    for (int c = 0; c < m_nChannelCount; ++c) {
      int& gain = m_values.gain[DensityValues::Index(s, c)];
      dx.Text(EditId(s, c), gain);
      dx.Range(EditId(s, c), gain, m_nGainMin, m_nGainMax);
    }
  }
}

void CAdjustDensityGainDialog::OnVScrollItem(uint32_t id, uint32_t code, int pos) {
  if (id < ids_.slider || id >= ids_.slider + 5 * static_cast<uint32_t>(m_nChannelCount)) {
    CServiceScannerDialog::OnVScrollItem(id, code, pos);
    return;
  }
  if (syncing_) return;
  EnableItem(ui::IDOK, true);
  // Takes over the positions of the whole set of sliders, not just the one that moved, with the
  // sign flipped back.
  for (int s = 0; s < kDensitySlots; ++s)
    for (int c = 0; c < m_nChannelCount; ++c) m_values.gain[DensityValues::Index(s, c)] = -GetItemPos(SliderId(s, c));
  RefreshEdits();
}

bool CAdjustDensityGainDialog::OnCommand(uint32_t id, uint32_t code) {
  int slot = 0, channel = 0;
  if (code == ui::EN_CHANGE && EditSlot(id, slot, channel)) {
    if (syncing_) return true;
    int value = 0;
    // Not quiet, so empty, malformed or out-of-range text brings up a message. The gain then keeps
    // its last good value and SyncSliders writes it back into the edit: with a maximum of 63,
    // typing 70 ends with the old number on display.
    if (GetDlgItemInteger(id, &value, FALSE, m_nGainMin, m_nGainMax)) {
      m_values.gain[DensityValues::Index(slot, channel)] = value;
      EnableItem(ui::IDOK, true);
    }
    SyncSliders();
    return true;
  }
  if (id == ids_.current && code == ui::BN_CLICKED) {
    EnableItem(ui::IDOK, false);
    // After a failed read the old values stay, and the set button remains off until something is
    // changed.
    if (ReadLevels()) SyncSliders();
    return true;
  }
  return CServiceScannerDialog::OnCommand(id, code);
}

void CAdjustDensityGainDialog::OnOK() {
  for (int c = 0; c < m_nChannelCount; ++c) {
    for (int s = 0; s < kDensitySlots; ++s) {
      int value = 0;
      // Stops at the first bad edit, whose message GetDlgItemInteger has already shown, before
      // UpdateData moves the fields into m_values.
      if (!GetDlgItemInteger(EditId(s, c), &value, FALSE, m_nGainMin, m_nGainMax)) return;
    }
  }
  if (!UpdateData(true)) return;
  if (ShowMessage(kIdsConfirmGain, ui::MB_OKCANCEL | ui::MB_ICONEXCLAMATION) != ui::IDOK) return;
  EnableItem(ui::IDOK, false);
  if (WriteLevels()) {
    ShowMessage(kIdsGainDone, ui::MB_ICONEXCLAMATION);
  } else {
    // A failed write turns the button on again so that the user can retry without touching a
    // value. After success it stays off until the next change.
    EnableItem(ui::IDOK, true);
  }
}

}  // namespace maint
