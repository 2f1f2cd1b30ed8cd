/*
 * Edits the sensor control record through values that are easier to work with. A record read from
 * the scanner, or the model's defaults, becomes m_raw, and ShownOf derives m_shown from it. Typing
 * and picked points change m_shown, OnCheck converts that back into m_raw, and OnOK packs m_raw
 * and writes it. The Check and Set buttons enforce this order: a changed shown value enables Check
 * and disables Set until the check passes. The prompt step decides what a picked point means.
 */
#include "maintenance/AdjustPositionDialog.h"

#include <string>

#include "app/QUILLARNDoc.h"
#include "maintenance/AdjustHistoryRecord.h"
#include "maintenance/AdjustStore.h"
#include "maintenance/AdjustStrings.h"
#include "maintenance/AdjustValues.h"
#include "platform/ui/Cursor.h"

namespace maint {
namespace {

constexpr uint32_t kIdsPositionSet = 1215;
// The prompt step at which a picked point corrects the origin; steps 4 to 11 belong to the joints,
// two for each.
constexpr int kOriginStep = 3;

bool In(int v, int lo, int hi) { return v >= lo && v <= hi; }

ui::DialogTemplate MakeTemplate() {
  using K = ui::ControlKind;
  using A = CAdjustPositionDialog;
  ui::DialogTemplate tpl{A::IDD, "位置補正", 300, 200, {}};
  auto& c = tpl.controls;
  c.push_back({0, K::Static, "原点(原稿の左上端)", {8, 8, 100, 8}});
  c.push_back({0, K::Static, "X:", {8, 22, 12, 8}});
  c.push_back({A::kOriginX, K::Edit, "", {22, 20, 40, 12}});
  c.push_back({0, K::Static, "Y:", {68, 22, 12, 8}});
  c.push_back({A::kOriginY, K::Edit, "", {82, 20, 40, 12}});
  // One label for each joint column; the loop below indexes this by joint, so it needs at least
  // kPositionJoints entries.
  static const char* const kJoints[] = {"1-2", "2-3", "3-4", "4-5"};
  c.push_back({0, K::Static, "X重複(&X):", {8, 44, 50, 8}});
  c.push_back({0, K::Static, "Yオフセット(&Y):", {8, 60, 50, 8}});
  for (int j = 0; j < kPositionJoints; ++j) {
    const int x = 60 + 46 * j;
    c.push_back({0, K::Static, kJoints[j], {x, 34, 40, 8}});
    // Control ids are the first id plus the joint, and ShownMember undoes this sum. With four
    // joints the offsets end at 10424, directly below kCheck at 10425, so a fifth would collide
    // with the button.
    c.push_back({A::kOverlapFirst + static_cast<uint32_t>(j), K::Edit, "", {x, 42, 40, 12}});
    c.push_back({A::kOffsetFirst + static_cast<uint32_t>(j), K::Edit, "", {x, 58, 40, 12}});
  }
  c.push_back({0, K::Static, "開始ライン", {8, 100, 50, 8}});
  c.push_back({0, K::Static, "開始ビット", {8, 116, 50, 8}});
  c.push_back({0, K::Static, "転送バイト数", {8, 132, 50, 8}});
  for (int s = 0; s < kPositionSensors; ++s) {
    const int x = 60 + 46 * s;
    c.push_back({0, K::Static, std::to_string(s + 1), {x, 90, 40, 8}});
    c.push_back({A::kStartLineFirst + static_cast<uint32_t>(s), K::Edit, "", {x, 98, 40, 12}});
    c.push_back({A::kStartBitFirst + static_cast<uint32_t>(s), K::Edit, "", {x, 114, 40, 12}});
    c.push_back({A::kTransferFirst + static_cast<uint32_t>(s), K::Edit, "", {x, 130, 40, 12}});
  }
  c.push_back({A::kCheck, K::Push, "確認(&N)", {60, 74, 50, 14}});
  c.push_back({ui::IDOK, K::DefPush, "設定", {8, 178, 50, 14}});
  c.push_back({ui::IDCANCEL, K::Push, "閉じる", {62, 178, 50, 14}});
  c.push_back({A::kCurrent, K::Push, "現在値(&U)", {116, 178, 50, 14}});
  c.push_back({A::kDefault, K::Push, "デフォルト値(&D)", {170, 178, 60, 14}});
  c.push_back({A::kScan, K::Push, "スキャン(&S)...", {234, 178, 60, 14}});
  return tpl;
}

}  // namespace

const ui::DialogTemplate& CAdjustPositionDialog::Template() {
  static const ui::DialogTemplate tpl = MakeTemplate();
  return tpl;
}

CAdjustPositionDialog::CAdjustPositionDialog(ui::Window* pParent, const AdjustExports& exports,
                                             const AdjustProgramForm& form)
    : CAdjustDialog(Template(), pParent, exports, form) {}

bool CAdjustPositionDialog::OnInitDialog() {
  CAdjustDialog::OnInitDialog();
  // DoDataExchange passes this limit to the range check of the start bits, so it has to fit the
  // model before the user's values are read.
  m_nMaxStartBit = MaxStartBit(m_nModelCode);
  // The X origin is for display only: a picked origin point changes just the Y value.
  EnableItem(kOriginX, false);
  if (IsThreeSensorModel(m_nModelCode)) {
    // The numbers are distances from kOverlapFirst: 0 and 3 are the overlaps of the outer joints,
    // 5 and 8 their offsets, since kOffsetFirst lies 5 above kOverlapFirst.
    for (uint32_t id : {0u, 3u, 5u, 8u}) EnableItem(kOverlapFirst + id, false);  // joints 1-2 and 4-5
  }
  OnCurrent();
  return true;
}

void CAdjustPositionDialog::DoDataExchange(ui::DataExchange& dx) {
  CAdjustDialog::DoDataExchange(dx);
  dx.Text(kOriginX, m_shown.originX);
  dx.Text(kOriginY, m_shown.originY);
  for (int j = 0; j < kPositionJoints; ++j) {
    dx.Text(kOverlapFirst + static_cast<uint32_t>(j), m_shown.overlap[j]);
    dx.Text(kOffsetFirst + static_cast<uint32_t>(j), m_shown.offset[j]);
  }
  // The raw values go into 16-bit fields of the record.
  for (int s = 0; s < kPositionSensors; ++s) {
    const uint32_t line = kStartLineFirst + static_cast<uint32_t>(s);
    const uint32_t bit = kStartBitFirst + static_cast<uint32_t>(s);
    const uint32_t bytes = kTransferFirst + static_cast<uint32_t>(s);
    dx.Text(line, m_raw.startLine[s]);
    dx.Range(line, m_raw.startLine[s], 0, kPositionMaxLine);
    dx.Text(bit, m_raw.startBit[s]);
    dx.Range(bit, m_raw.startBit[s], m_nMinStartBit, m_nMaxStartBit);
    dx.Text(bytes, m_raw.transferBytes[s]);
    dx.Range(bytes, m_raw.transferBytes[s], 0, kPositionMaxLine);
  }
}

void CAdjustPositionDialog::Refresh() {
  // Filling the edits raises EN_CHANGE, which OnCommand would take for typing. OnCurrent, which
  // sets the buttons before it refreshes, would then end with Check enabled although nothing was
  // edited.
  refreshing_ = true;
  UpdateData(false);
  refreshing_ = false;
}

void CAdjustPositionDialog::SetButtons(bool check, bool set) {
  EnableItem(kCheck, check);
  EnableItem(ui::IDOK, set);
}

// Maps a control id to the shown value behind it, for example 10422 to offset[1]. Null means that
// the control is not a shown value, and the raw fields are among those.
int* CAdjustPositionDialog::ShownMember(uint32_t id) {
  if (id == kOriginX) return &m_shown.originX;
  if (id == kOriginY) return &m_shown.originY;
  if (id >= kOverlapFirst && id < kOverlapFirst + kPositionJoints) return &m_shown.overlap[id - kOverlapFirst];
  if (id >= kOffsetFirst && id < kOffsetFirst + kPositionJoints) return &m_shown.offset[id - kOffsetFirst];
  return nullptr;
}

bool CAdjustPositionDialog::OnCommand(uint32_t id, uint32_t code) {
  if (int* member = ShownMember(id)) {
    if (code == ui::EN_CHANGE) {
      if (!refreshing_) {
        int value = 0;
        GetDlgItemInteger(id, &value, TRUE, 0, 0);
        *member = value;
        // The raw values no longer match what is shown, so Set stays disabled until OnCheck has
        // converted the change.
        SetButtons(true, false);
      }
      return true;
    }
    if (code == ui::EN_SETFOCUS) {
      kelda::CQUILLARNDoc* doc = m_pView ? m_pView->AdjustDocument() : nullptr;
      // Picking needs a scanned page, so without one the prompt stays as it is.
      if (doc && doc->GetPageCount() > 0) {
        if (id == kOriginX || id == kOriginY) {
          SetPrompt(kOriginStep);
        } else {
          const int joint = static_cast<int>(id >= kOffsetFirst ? id - kOffsetFirst : id - kOverlapFirst);
          // Joint j uses step 2j + 4 for its first point and 2j + 5 for its second; joint 1 has
          // steps 6 and 7. When the second point is already awaited, returning to the field must
          // not discard the first.
          if (m_nPromptStep != 2 * joint + 5) SetPrompt(2 * joint + 4);
        }
      }
      return true;
    }
  }
  if (code == ui::BN_CLICKED) {
    switch (id) {
      case kCurrent: OnCurrent(); return true;
      case kDefault: OnDefault(); return true;
      case kScan: OnScan(); return true;
      case kCheck: OnCheck(); return true;
      default: break;
    }
  }
  return CAdjustDialog::OnCommand(id, code);
}

void CAdjustPositionDialog::OnPickPoint(int x, int y) {
  const int step = m_nPromptStep;
  if (step == kOriginStep) {
    // The picked y is added to the origin. The prompt remains at step 3, so a further pick adds
    // its own y to the new value.
    m_shown.originY += y;
    Refresh();
    SetButtons(true, false);
    return;
  }
  if (step < 4 || step > 11) return;
  // An even step takes the first point of a joint and keeps it until the odd step brings the
  // second.
  if (step % 2 == 0) {
    m_nFirstX = x;
    m_nFirstY = y;
    SetPrompt(step + 1);
    return;
  }
  // Step 7, for instance, gives (7 - 5) / 2 = 1, the joint between sensors 2 and 3.
  ApplyJointPick((step - 5) / 2, m_nModelCode, m_nFirstX, m_nFirstY, x, y, &m_shown);
  Refresh();
  SetButtons(true, false);
  SetPrompt(0);
  if (m_pView) m_pView->TrackImagePoint(-1, -1);
}

void CAdjustPositionDialog::OnCurrent() {
  SetPrompt(0);
  // Values fresh from the scanner need neither a check nor a write.
  SetButtons(false, false);
  ScannerScope scanner(*this);
  if (!scanner.IsOpen()) return;
  uint8_t record[kPositionRecordBytes] = {};
  int32_t result = 0;
  {
    ui::WaitCursor wait;
    result = Exports().AdjustGetSensorControl(record, kPositionRecordBytes);
  }
  if (result != 0) {
    // Closed before the message so that the scanner is not held while it is shown. The members
    // keep their previous values.
    scanner.Close();
    ShowMessage(kIdsScannerError, ui::MB_ICONEXCLAMATION);
    return;
  }
  m_raw = UnpackSensorControl(record);
  m_shown = ShownOf(m_raw, m_nModelCode);
  Refresh();
}

void CAdjustPositionDialog::OnDefault() {
  SetPrompt(0);
  m_raw = DefaultSensorPositions(m_nModelCode);
  m_shown = ShownOf(m_raw, m_nModelCode);
  Refresh();
  // The raw values come directly from the model's defaults, so they can be stored without a check.
  SetButtons(false, true);
}

void CAdjustPositionDialog::OnCheck() {
  if (!UpdateData(true)) return;
  // On success m_raw holds the converted values and Refresh shows them in the raw fields. On a
  // refusal the message is followed by focus on the field at fault, and Set is not enabled.
  const PositionRefusal refusal = CheckPositions(m_shown, m_nModelCode, &m_raw);
  if (refusal.field != PositionRefusal::kNone) {
    const uint32_t id = refusal.field == PositionRefusal::kOriginY ? kOriginY
                        : refusal.field == PositionRefusal::kOverlap
                            ? kOverlapFirst + static_cast<uint32_t>(refusal.joint)
                            : kOffsetFirst + static_cast<uint32_t>(refusal.joint);
    ShowMessage(kIdsBadSetting, ui::MB_ICONEXCLAMATION);
    SelectItemText(id);
    FocusItem(id);
    return;
  }
  Refresh();
  SetButtons(false, true);
}

void CAdjustPositionDialog::OnScan() {
  SetPrompt(0);
  const int m = m_nModelCode;
  RequestScanWithPresets([m](AdjustScanPresets& p) {
    const bool groupA = IsPositionGroupA(m);
    for (int& sw : p.switches) sw = 1;
    p.imageType = groupA ? 2 : 0;
    p.option = groupA ? 1 : 0;
    // The order counts: the sensor count is tested first, then models 20 to 23, then the group, so
    // a model that meets several tests takes the first width.
    if (IsThreeSensorModel(m)) p.width = 635.0;
    else if (In(m, 20, 23)) p.width = 1016.0;
    else if (groupA) p.width = 932.2;
    else p.width = 1066.8;
    p.length = 200;
    p.resolution = m == 63 ? 1200 : 600;
    p.pixelMark = 0;
  });
}

void CAdjustPositionDialog::OnOK() {
  SetPrompt(0);
  // Reads the boxes once more, so the raw values that are packed are the ones on display now,
  // after their range checks.
  if (!UpdateData(true)) return;
  // After this, Set comes back only through OnCheck or OnDefault, even when the scanner cannot be
  // opened.
  SetButtons(false, false);
  ScannerScope scanner(*this);
  if (!scanner.IsOpen()) return;
  const auto record = PackSensorControl(m_raw);
  const int32_t result = StoreUnderCaution(
      *this, [&] { return Exports().AdjustSetSensorControl(record.data(), kPositionRecordBytes); },
      [&](int32_t r) {
        // The history entry gets the result of the store itself, failures included, and is written
        // before the scanner is closed below.
        if (m_bHistory) WriteHistoryRecord(kHistoryStitch, r, Exports().AdjustSetScannerUniqueInfo);
      });
  scanner.Close();
  ShowMessage(result == 0 ? kIdsPositionSet : kIdsScannerError, ui::MB_ICONEXCLAMATION);
}

}  // namespace maint
