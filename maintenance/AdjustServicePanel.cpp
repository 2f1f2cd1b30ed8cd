/*
 * Runs a panel of scanner adjustments and the dialogs it opens. RunServicePanel copies the
 * caller's values into the panel, and each handler copies the ones it needs into a dialog and
 * takes them back on OK. The caller's values change only when the panel itself is closed with OK,
 * so a cancel at either level drops the edits below it. The sensitivity and power saving dialogs
 * differ: they receive the connection data and the scanner calls, and return nothing to the panel.
 */
#include "maintenance/AdjustServicePanel.h"

#include <optional>

#include "app/FrameOptions.h"
#include "maintenance/AdjustDensityGainDialog.h"
#include "maintenance/AdjustSleepControlDialog.h"
#include "maintenance/AdjustStrings.h"
#include "maintenance/ServiceValues.h"
#include "platform/ui/Activation.h"
#include "platform/ui/Prompter.h"
#include "platform/ui/StandardDialogs.h"

namespace maint {
namespace {

constexpr uint32_t kIdsMm = 291;
constexpr uint32_t kIdsInch = 295;

using K = ui::ControlKind;

// Shows the message and, unless the field is 0, selects that field for retyping. Zero is for
// refusals that concern several values together. The callers return straight after it without
// reaching EndDialog, so their dialog stays open.
void Refuse(ui::Dialog& dlg, uint32_t message, uint32_t field) {
  ui::CurrentPrompter().MessageBox(AdjustText(message), AdjustText(kIdsAdjustCaption), ui::MB_ICONEXCLAMATION);
  if (field == 0) return;
  dlg.SelectItemText(field);
  dlg.FocusItem(field);
}

void ShowUnits(ui::Dialog& dlg, bool inch, std::initializer_list<uint32_t> ids) {
  for (uint32_t id : ids) dlg.SetItemText(id, AdjustText(inch ? kIdsInch : kIdsMm));
}

bool In(int v, int lo, int hi) { return v >= lo && v <= hi; }

}  // namespace

// Returns a reference to one shared function object, so a caller installs its help handler by
// assigning to the result. While it is empty, OnHelpInfo uses the current help viewer.
std::function<void(ui::Window& window, uint32_t helpId)>& ServicePanelControlHelp() {
  static std::function<void(ui::Window&, uint32_t)> help;
  return help;
}

bool PowerSavingAvailable(int model, BOOL firmwareFlag) {
  // Models 57, 64 and 65 have the mode whatever the flag says. Models 61 to 63 depend on the
  // firmware flag, and for any other model the answer is false.
  if (model == 57 || model == 64 || model == 65) return true;
  return In(model, 61, 63) && firmwareFlag;
}

// ---- feed distance ----

const ui::DialogTemplate& CAdjustFeedDistanceDialog::Template() {
  static const ui::DialogTemplate tpl{
      IDD,
      "距離補正",
      200,
      84,
      {
          {0, K::Static, "読み取り前後の距離を入力してください。±1%以内の値が有効です。", {8, 6, 184, 16}},
          {0, K::Static, "原稿上の距離(&D):", {8, 28, 76, 8}},
          {kDocument, K::Edit, "", {86, 26, 60, 12}},
          {kDocumentUnit, K::Static, "", {150, 28, 24, 8}},
          {0, K::Static, "読み取り後の距離(&S):", {8, 46, 76, 8}},
          {kScanned, K::Edit, "", {86, 44, 60, 12}},
          {kScannedUnit, K::Static, "", {150, 46, 24, 8}},
          {ui::IDOK, K::DefPush, "OK", {86, 64, 50, 14}},
          {ui::IDCANCEL, K::Push, "キャンセル", {142, 64, 50, 14}},
      },
  };
  return tpl;
}

CAdjustFeedDistanceDialog::CAdjustFeedDistanceDialog(ui::Window* pParent) : ui::Dialog(Template(), pParent) {}

bool CAdjustFeedDistanceDialog::OnInitDialog() {
  ui::Dialog::OnInitDialog();
  // The unit labels and the length texts follow the same flag, which the caller must therefore set
  // before DoModal.
  ShowUnits(*this, m_bInch, {kDocumentUnit, kScannedUnit});
  SetItemText(kDocument, LengthText(m_nDocument, m_bInch));
  SetItemText(kScanned, LengthText(m_nScanned, m_bInch));
  ui::CenterWindow(*this);
  return true;
}

void CAdjustFeedDistanceDialog::OnOK() {
  // A negative length, or one beyond the int form of 1/100 mm, is refused on its field.
  const std::optional<int> document = ReadLength(GetItemText(kDocument), m_bInch);
  if (!document) return Refuse(*this, kIdsBadValueText, kDocument);
  const std::optional<int> scanned = ReadLength(GetItemText(kScanned), m_bInch);
  if (!scanned) return Refuse(*this, kIdsBadValueText, kScanned);
  // Each distance is valid alone by now; this test compares the two, so no single field is
  // selected.
  if (const uint32_t refusal = FeedDistanceRefusal(*document, *scanned)) return Refuse(*this, refusal, 0);
  // The members change only after all checks have passed, so a refused input leaves both old
  // values in place.
  m_nDocument = *document;
  m_nScanned = *scanned;
  EndDialog(ui::IDOK);
}

// ---- sensor joints ----

const ui::DialogTemplate& CAdjustSensorJointDialog::Template(int joints) {
  // Builds a template with one row for each slider. Every row takes 30 units, and the buttons and
  // the height follow from the last y: two sliders give y = 68 and a height of 88, four give 128
  // and 148.
  auto make = [](uint32_t idd, std::initializer_list<std::pair<uint32_t, const char*>> sliders) {
    ui::DialogTemplate tpl{idd, "つなぎ微調整", 200, 0, {}};
    int y = 8;
    for (const auto& [id, label] : sliders) {
      tpl.controls.push_back({0, K::Static, label, {8, y + 4, 40, 8}});
      tpl.controls.push_back({id, K::Slider, "", {50, y, 100, 16}});
      tpl.controls.push_back({0, K::Static, "-2", {50, y + 16, 12, 8}});
      tpl.controls.push_back({0, K::Static, "0", {97, y + 16, 8, 8}});
      tpl.controls.push_back({0, K::Static, "+2", {140, y + 16, 12, 8}});
      y += 30;
    }
    tpl.controls.push_back({ui::IDOK, K::DefPush, "OK", {86, y, 50, 14}});
    tpl.controls.push_back({ui::IDCANCEL, K::Push, "キャンセル", {142, y, 50, 14}});
    tpl.cy = y + 20;
    return tpl;
  };
  static const ui::DialogTemplate two = make(IDD_TWO, {{kLeft, "左側(&L):"}, {kRight, "右側(&R):"}});
  // The slider ids are 2 apart, the same spacing that SliderId uses.
  static const ui::DialogTemplate four = make(
      IDD_FOUR, {{kJointFirst, "1-2間(&1):"}, {kJointFirst + 2, "2-3間(&2):"}, {kJointFirst + 4, "3-4間(&3):"},
                 {kJointFirst + 6, "4-5間(&4):"}});
  // Any count other than 4 gets the layout with two sliders.
  return joints == 4 ? four : two;
}

// The test on the model appears twice because the base class is initialised before joints_ and
// cannot read it. Both must agree, or SliderId would name controls that the chosen template lacks.
CAdjustSensorJointDialog::CAdjustSensorJointDialog(int nModelCode, ui::Window* pParent)
    : ui::Dialog(Template(JointCountOfModel(nModelCode) == 4 ? 4 : 2), pParent),
      joints_(JointCountOfModel(nModelCode) == 4 ? 4 : 2) {}

uint32_t CAdjustSensorJointDialog::SliderId(int joint) const {
  // With four joints, joint 2 has the id kJointFirst + 4. With two, joint 0 is the left slider and
  // any other the right.
  if (joints_ == 4) return kJointFirst + 2 * static_cast<uint32_t>(joint);
  return joint == 0 ? kLeft : kRight;
}

bool CAdjustSensorJointDialog::OnInitDialog() {
  // The ranges are set before the base initialisation, so a slider already spans -2 to 2 when
  // DoDataExchange gives it a position.
  for (int j = 0; j < joints_; ++j) SetItemRange(SliderId(j), -2, 2);
  ui::Dialog::OnInitDialog();
  ui::CenterWindow(*this);
  return true;
}

void CAdjustSensorJointDialog::DoDataExchange(ui::DataExchange& dx) {
  // Only the first joints_ entries of m_joints take part; with two sliders the rest stay
  // untouched.
  for (int j = 0; j < joints_; ++j) dx.Slider(SliderId(j), m_joints[j]);
}

// ---- trapezoid ----

const ui::DialogTemplate& CAdjustTrapezoidCorrectDialog::Template() {
  static const ui::DialogTemplate tpl{
      IDD,
      "台形補正",
      210,
      110,
      {
          {12301, K::Static,
           "左右の送り量の差を補正します。原稿の幅と、原稿の左右の長辺の長さを入力してください。",
           {8, 6, 194, 24}},
          {0, K::Static, "原稿の幅(&W):", {8, 36, 76, 8}},
          {kWidth, K::Edit, "", {86, 34, 60, 12}},
          {kWidthUnit, K::Static, "", {150, 36, 24, 8}},
          {0, K::Static, "左側の長さ(&L):", {8, 54, 76, 8}},
          {kLeft, K::Edit, "", {86, 52, 60, 12}},
          {kLeftUnit, K::Static, "", {150, 54, 24, 8}},
          {0, K::Static, "右側の長さ(&R):", {8, 72, 76, 8}},
          {kRight, K::Edit, "", {86, 70, 60, 12}},
          {kRightUnit, K::Static, "", {150, 72, 24, 8}},
          {ui::IDOK, K::DefPush, "OK", {96, 90, 50, 14}},
          {ui::IDCANCEL, K::Push, "キャンセル", {152, 90, 50, 14}},
      },
  };
  return tpl;
}

CAdjustTrapezoidCorrectDialog::CAdjustTrapezoidCorrectDialog(ui::Window* pParent)
    : ui::Dialog(Template(), pParent) {}

bool CAdjustTrapezoidCorrectDialog::OnInitDialog() {
  ui::Dialog::OnInitDialog();
  ShowUnits(*this, m_bInch, {kWidthUnit, kLeftUnit, kRightUnit});
  SetItemText(kWidth, LengthText(m_nWidth, m_bInch));
  SetItemText(kLeft, LengthText(m_nLeft, m_bInch));
  SetItemText(kRight, LengthText(m_nRight, m_bInch));
  ui::CenterWindow(*this);
  return true;
}

void CAdjustTrapezoidCorrectDialog::OnOK() {
  // The width has a check of its own that also names the message, while both lengths share the
  // generic one below.
  const WidthCheck width = CheckTrapezoidWidth(GetItemText(kWidth), m_bInch);
  if (width.refusal) return Refuse(*this, width.refusal, kWidth);
  // Gives no value both for a text that cannot be read and for a length above kTrapezoidLengthMax,
  // so the callers need a single test.
  auto length = [&](uint32_t id) -> std::optional<int> {
    const std::optional<int> v = ReadLength(GetItemText(id), m_bInch);
    if (!v || *v > kTrapezoidLengthMax) return std::nullopt;
    return v;
  };
  const std::optional<int> left = length(kLeft);
  if (!left) return Refuse(*this, kIdsBadValueText, kLeft);
  const std::optional<int> right = length(kRight);
  if (!right) return Refuse(*this, kIdsBadValueText, kRight);
  // Compares the width and both lengths with each other, so the refusal points at no field. The
  // members are assigned only after it passes.
  if (const uint32_t refusal = TrapezoidRefusal(width.value, *left, *right)) return Refuse(*this, refusal, 0);
  m_nWidth = width.value;
  m_nLeft = *left;
  m_nRight = *right;
  EndDialog(ui::IDOK);
}

// ---- the panel ----

const ui::DialogTemplate& CAdjustVeltraneDialog::Template() {
  static const ui::DialogTemplate tpl{
      IDD,
      "スキャナの調整",
      150,
      124,
      {
          {kFeedDistance, K::Push, "距離補正(&D)", {8, 8, 134, 14}},
          {kSensorJoint, K::Push, "つなぎ微調整(&J)", {8, 26, 134, 14}},
          {kTrapezoid, K::Push, "台形補正(&Z)", {8, 44, 134, 14}},
          {kSensitivity, K::Push, "感度微調整(&S)", {8, 62, 134, 14}},
          {kPowerSaving, K::Push, "省電力モード設定(&E)", {8, 80, 134, 14}},
          {ui::IDOK, K::DefPush, "OK", {36, 104, 50, 14}},
          {ui::IDCANCEL, K::Push, "キャンセル", {92, 104, 50, 14}},
      },
  };
  return tpl;
}

CAdjustVeltraneDialog::CAdjustVeltraneDialog(ui::Window* pParent, const AdjustExports& exports,
                                             const AdjustProgramForm& form)
    : ui::Dialog(Template(), pParent), exports_(exports), form_(form) {}

bool CAdjustVeltraneDialog::OnInitDialog() {
  ui::Dialog::OnInitDialog();
  // The flag comes from the caller with the other values; the panel does not work out the model's
  // ability itself.
  EnableItem(kPowerSaving, m_values.bPowerSaving != 0);
  ui::CenterWindow(*this);
  return true;
}

bool CAdjustVeltraneDialog::OnCommand(uint32_t id, uint32_t code) {
  if (code == ui::BN_CLICKED) {
    switch (id) {
      case kFeedDistance: OnFeedDistance(); return true;
      case kSensorJoint: OnSensorJoint(); return true;
      case kTrapezoid: OnTrapezoid(); return true;
      case kSensitivity: OnSensitivity(); return true;
      case kPowerSaving: OnPowerSaving(); return true;
      default: break;
    }
  }
  return ui::Dialog::OnCommand(id, code);
}

bool CAdjustVeltraneDialog::OnHelpInfo(uint32_t controlId) {
  // OK and Cancel are replaced by help ids of their own; any other control's id serves as its help
  // id.
  const uint32_t help = controlId == ui::IDOK ? kHelpOk : controlId == ui::IDCANCEL ? kHelpCancel : controlId;
  if (const auto& installed = ServicePanelControlHelp()) installed(*this, help);
  else ui::CurrentHelpViewer().ShowControlHelp(*this, help);
  return true;
}

void CAdjustVeltraneDialog::OnFeedDistance() {
  CAdjustFeedDistanceDialog dlg(this);
  dlg.m_bInch = m_bInch;
  // The document distance travels in nMeasuredDistance and the scanned one in nExpectedDistance.
  // The copy back after OK must keep the same pairing, or the two would swap each time the dialog
  // is confirmed.
  dlg.m_nDocument = m_values.nMeasuredDistance;
  dlg.m_nScanned = m_values.nExpectedDistance;
  if (dlg.DoModal() != ui::IDOK) return;
  m_values.nMeasuredDistance = dlg.m_nDocument;
  m_values.nExpectedDistance = dlg.m_nScanned;
}

void CAdjustVeltraneDialog::OnSensorJoint() {
  const int joints = JointCountOfModel(m_values.nModelCode);
  // A model without adjustable joints opens no dialog.
  if (joints == 0) return;
  CAdjustSensorJointDialog dlg(m_values.nModelCode, this);
  JointValues values{m_values.nLeftSensorJoint, m_values.nRightSensorJoint};
  // The panel has just two integers for the joints. With four joints UnpackJoints spreads them
  // over four sliders and PackJoints joins them again after OK; otherwise each integer is one
  // slider's position.
  if (joints == 4) {
    UnpackJoints(values, dlg.m_joints);
  } else {
    dlg.m_joints[0] = values.left;
    dlg.m_joints[1] = values.right;
  }
  if (dlg.DoModal() != ui::IDOK) return;
  if (joints == 4) values = PackJoints(dlg.m_joints);
  else values = {dlg.m_joints[0], dlg.m_joints[1]};
  m_values.nLeftSensorJoint = values.left;
  m_values.nRightSensorJoint = values.right;
}

void CAdjustVeltraneDialog::OnTrapezoid() {
  CAdjustTrapezoidCorrectDialog dlg(this);
  dlg.m_bInch = m_bInch;
  dlg.m_nWidth = m_values.nTrapezoidWidth;
  dlg.m_nLeft = m_values.nTrapezoidLeftLength;
  dlg.m_nRight = m_values.nTrapezoidRightLength;
  if (dlg.DoModal() != ui::IDOK) return;
  m_values.nTrapezoidWidth = dlg.m_nWidth;
  m_values.nTrapezoidLeftLength = dlg.m_nLeft;
  m_values.nTrapezoidRightLength = dlg.m_nRight;
}

void CAdjustVeltraneDialog::OnSensitivity() {
  // The dialog knows two layouts, so a count of 6 or more becomes 6 and anything lower, such as 4,
  // becomes 3.
  CAdjustDensityGainDialog dlg(m_values.nChannelCount >= 6 ? 6 : 3, this, exports_, form_);
  dlg.m_nModelCode = m_values.nModelCode;
  dlg.m_nScsiId = m_values.nScsiId;
  dlg.m_nInterface = m_values.nInterface;
  dlg.m_strShareHost = m_values.strShareHost;
  dlg.m_strShareName = m_values.strShareName;
  dlg.m_bImmediateStore = m_values.bImmediateStore;
  // The result is not used and no value is copied back, so closing the panel with Cancel does not
  // undo what was done in this dialog.
  dlg.DoModal();
}

void CAdjustVeltraneDialog::OnPowerSaving() {
  // Like the sensitivity dialog, this one works with the scanner calls and connection data passed
  // to it and leaves m_values unchanged.
  CAdjustSleepControlDialog dlg(this, exports_, form_);
  dlg.m_nModelCode = m_values.nModelCode;
  dlg.m_nScsiId = m_values.nScsiId;
  dlg.m_nInterface = m_values.nInterface;
  dlg.m_strShareHost = m_values.strShareHost;
  dlg.m_strShareName = m_values.strShareName;
  dlg.DoModal();
}

int RunServicePanel(ServicePanelValues& values, ui::Window* pParent, const AdjustExports& exports) {
  CAdjustVeltraneDialog panel(pParent, exports);
  // The panel works on a copy, which goes back to the caller only on OK.
  panel.m_values = values;
  // Paper unit 1 selects inches and any other value millimetres; the panel hands this on to its
  // length dialogs.
  panel.m_bInch = kelda::GetFrameOptions().paperUnit == 1;
  const int result = panel.DoModal();
  if (result == ui::IDOK) values = panel.m_values;
  // Any result other than OK is reported as a cancel, so callers have two outcomes to handle.
  return result == ui::IDOK ? ui::IDOK : ui::IDCANCEL;
}

}  // namespace maint
