/*
 * Converts the pixel distance between two points into lengths, and a typed length into a measuring
 * scale. CMeasureDialog works out the whole-pixel distance when it opens, proposes a length
 * through ToUnit, and on OK divides the distance by the entered length. CMeasureViewDialog passes
 * a scale of that kind back through ToUnit for its three distances. Both read the points,
 * resolution and scale in OnInitDialog, so these must be set before the dialog runs. The unit and
 * the drawing scale come from pointcorrect at that same moment.
 */
#include "imagecmd/MeasureDialog.h"

#include <cmath>
#include <cstdlib>

#include "frame/StartupFrame.h"
#include "imagecmd/DecimalText.h"
#include "imagecmd/ImageCmdStrings.h"
#include "imagecmd/PointCorrectDialog.h"
#include "platform/core/Format.h"
#include "platform/ui/Prompter.h"

namespace kelda {

using namespace measure;
using ui::ControlKind;

namespace {

constexpr uint32_t kSetToText = 809, kNotPositive = 1160, kOkHelp = 99536;
constexpr uint32_t kReadOnly = ui::ES_READONLY;

// Only the OK button has a help number of its own; other controls, Cancel included, use their
// control id.
uint32_t HelpContext(uint32_t controlId) { return controlId == ui::IDOK ? kOkHelp : controlId; }

ui::DialogTemplate BaseTemplate() {
  ui::DialogTemplate t{kBase, "測定基準", 180, 62, {}};
  t.controls = {
      {2249, ControlKind::Static, "指定間隔:", RECT{7, 9, 40, 8}},
      {kPixels, ControlKind::Edit, "", RECT{50, 7, 50, 12}, kReadOnly},
      {2250, ControlKind::Static, "ピクセル", RECT{104, 9, 30, 8}},
      {2251, ControlKind::Static, "これを", RECT{7, 27, 40, 8}},
      {kLength, ControlKind::Edit, "", RECT{50, 25, 50, 12}},
      {kSetTo, ControlKind::Static, "", RECT{104, 27, 40, 8}},
      {ui::IDOK, ControlKind::DefPush, "OK", RECT{30, 43, 50, 14}},
      {ui::IDCANCEL, ControlKind::Push, "キャンセル", RECT{90, 43, 50, 14}},
  };
  return t;
}

ui::DialogTemplate ResultTemplate() {
  ui::DialogTemplate t{kResult, "測定結果", 180, 80, {}};
  t.controls = {
      {2252, ControlKind::Static, "ピクセル", RECT{60, 5, 50, 8}},
      {kUnitLabel, ControlKind::Static, "", RECT{115, 5, 50, 8}},
      {2253, ControlKind::Static, "X方向の距離:", RECT{7, 18, 50, 8}},
      {kXPixels, ControlKind::Edit, "", RECT{60, 16, 50, 12}, kReadOnly},
      {kXUnit, ControlKind::Edit, "", RECT{115, 16, 50, 12}, kReadOnly},
      {2254, ControlKind::Static, "Y方向の距離:", RECT{7, 34, 50, 8}},
      {kYPixels, ControlKind::Edit, "", RECT{60, 32, 50, 12}, kReadOnly},
      {kYUnit, ControlKind::Edit, "", RECT{115, 32, 50, 12}, kReadOnly},
      {2255, ControlKind::Static, "距離:", RECT{7, 50, 50, 8}},
      {kDistancePixels, ControlKind::Edit, "", RECT{60, 48, 50, 12}, kReadOnly},
      {kDistanceUnit, ControlKind::Edit, "", RECT{115, 48, 50, 12}, kReadOnly},
      {ui::IDOK, ControlKind::DefPush, "OK", RECT{65, 64, 50, 14}},
  };
  return t;
}

}  // namespace

// The order of the tests sets the priority: pixels pass through unchanged, then a measuring scale
// wins over both resolution and drawing scale. Since m is pixels per unit whatever `unit` says, it
// must belong to the unit being shown: 300 pixels at m = 150 give 2 in any unit but pixels.
double measure::ToUnit(double p, int unit, int dpi, double s, double m) {
  if (unit == 0) return p;
  if (m > 0) return p / m;
  // A page without a resolution measures at the frame's default one.
  const double r = pointcorrect::UsableResolution(dpi);
  // p * 25.4 / r is millimetres, which the cases scale further. At a resolution of 300 and s = 1,
  // 600 pixels are 50.8 by default, 5.08 in case 2, 0.0508 in case 3 and 2 in case 5. Unit 1 and
  // unknown units take the default.
  switch (unit) {
    case 2: return p * 25.4 / r / 10 * s;
    case 3: return p * 25.4 / r / 10 / 100 * s;
    case 4: return p * 25.4 / r / 10 / 100 / 1000 * s;
    case 5: return p / r * s;
    default: return p * 25.4 / r * s;
  }
}

std::string measure::Show(double value, int unit) {
  // The cast drops the fraction instead of rounding, so 12.9 pixels show as "12".
  return unit == 0 ? plat::Format("%d", static_cast<int>(value)) : plat::Format("%.2f", value);
}

// ---- the measuring base ----

CMeasureDialog::CMeasureDialog(ui::Window* parent) : ui::Dialog(BaseTemplate(), parent) {}

bool CMeasureDialog::OnInitDialog() {
  ui::Dialog::OnInitDialog();
  // Held as double so that the squares below cannot overflow an int.
  const double dx = std::abs(m_nEndX - m_nStartX), dy = std::abs(m_nEndY - m_nStartY);
  // Truncated to whole pixels: dx = 10 and dy = 10 give 14, not 14.14. OnOK derives the scale from
  // this whole number.
  m_nDistance = static_cast<int>(std::sqrt(dx * dx + dy * dy));
  SetItemText(kPixels, plat::Format("%d", m_nDistance));
  const int unit = pointcorrect::CurrentUnit();
  SetItemText(kSetTo, plat::Format(ImageCmdText(kSetToText), pointcorrect::UnitName(unit).c_str()));
  // Two points less than a pixel apart propose 0, which OnOK refuses until the operator types a
  // length above 0.
  const double proposed =
      m_nDistance < 1 ? 0.0 : ToUnit(m_nDistance, unit, m_nResolution, pointcorrect::CurrentScale(), m_dScale);
  SetItemText(kLength, Show(proposed, unit));
  SelectItemText(kLength);
  FocusItem(kLength);
  return true;
}

void CMeasureDialog::OnOK() {
  double length = 0;
  // Written as !(length > 0) so that a NaN would be refused along with zero and negative lengths.
  // The early return skips EndDialog, which keeps the dialog open with the entry selected for
  // retyping.
  if (!ParseDecimalText(GetItemText(kLength), &length) || !(length > 0)) {
    ui::MessageBox(ImageCmdText(kNotPositive), ui::MB_OK);
    SelectItemText(kLength);
    FocusItem(kLength);
    return;
  }
  // 300 pixels declared to be 25 units long give a scale of 12 pixels per unit. The division
  // relies on the check above having ruled out zero.
  m_dScale = m_nDistance / length;
  EndDialog(ui::IDOK);
}

bool CMeasureDialog::OnHelpInfo(uint32_t controlId) {
  ShowControlHelp(this, HelpContext(controlId));
  return true;
}

// ---- the measuring result ----

CMeasureViewDialog::CMeasureViewDialog(ui::Window* parent) : ui::Dialog(ResultTemplate(), parent) {}

bool CMeasureViewDialog::OnInitDialog() {
  ui::Dialog::OnInitDialog();
  const double dx = std::abs(m_nEndX - m_nStartX), dy = std::abs(m_nEndY - m_nStartY);
  // Kept unrounded for the conversion below; only the pixel column truncates it. With dx = dy = 10
  // that column shows 14 while the unit column is worked out from 14.14.
  const double d = std::sqrt(dx * dx + dy * dy);
  SetItemText(kXPixels, plat::Format("%d", static_cast<int>(dx)));
  SetItemText(kYPixels, plat::Format("%d", static_cast<int>(dy)));
  SetItemText(kDistancePixels, plat::Format("%d", static_cast<int>(d)));
  const int unit = pointcorrect::CurrentUnit();
  const double s = pointcorrect::CurrentScale();
  SetItemText(kUnitLabel, pointcorrect::UnitName(unit));
  SetItemText(kXUnit, Show(ToUnit(dx, unit, m_nResolution, s, m_dScale), unit));
  SetItemText(kYUnit, Show(ToUnit(dy, unit, m_nResolution, s, m_dScale), unit));
  SetItemText(kDistanceUnit, Show(ToUnit(d, unit, m_nResolution, s, m_dScale), unit));
  return true;
}

bool CMeasureViewDialog::OnHelpInfo(uint32_t controlId) {
  ShowControlHelp(this, HelpContext(controlId));
  return true;
}

}  // namespace kelda
