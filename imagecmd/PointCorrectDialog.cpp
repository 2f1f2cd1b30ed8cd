/*
 * Converts lengths between pixels and the operator's unit and runs the two dialogs that replace a
 * measured length or frame by an entered one. OnInitDialog shows the measured pixels in the unit;
 * OnOK parses the entries, converts them with UnitToPixels and either stores pixels and closes or
 * refuses and stays open. The 2-point dialog keeps the unit and scale it read on opening in
 * members, while the 4-point dialog reads them again at OK.
 */
#include "imagecmd/PointCorrectDialog.h"

#include <cmath>
#include <limits>

#include "app/FrameOptions.h"
#include "frame/StartupFrame.h"
#include "imagecmd/DecimalText.h"
#include "imagecmd/ImageCmdStrings.h"
#include "platform/core/Format.h"
#include "platform/ui/Prompter.h"

namespace kelda {

using ui::ControlKind;

namespace pointcorrect {

int CurrentUnit() {
  const int unit = GetFrameOptions().unit;
  return unit >= 0 && unit <= 5 ? unit : 1;
}

// Lengths are multiplied by this factor for display and divided by it on the way back: scale 2
// with base 1 gives 0.5, so 10 mm on the page show as 5.
double CurrentScale() {
  const FrameOptions& o = GetFrameOptions();
  const double scale = o.scale == 0 ? 1.0 : double(o.scale);
  const double base = o.scaleBase == 0 ? 1.0 : double(o.scaleBase);
  return base / scale;
}

int UsableResolution(int dpi) {
  if (dpi > 0) return dpi;
  const int fallback = GetFrameOptions().defaultResolution;
  // The result is above 0 in every case, which the divisions by dpi in both dialogs rely on.
  return fallback > 0 ? fallback : 400;
}

std::string UnitName(int unit) { return ImageCmdText(290 + uint32_t(unit)); }

// The unit steps add up: metres pass the factors 10 and 100, kilometres 1000 as well. At 400 dpi
// and scale 1, 2.5 cm become 39.37, then 393.7, and are cut to 393.
std::optional<int> UnitToPixels(double value, int unit, double scale, int dpi) {
  double v = value / scale;
  if (unit == 5) {
    v *= dpi;
  } else if (unit >= 1 && unit <= 4) {
    v = v * dpi / 25.4;
    if (unit >= 2) v *= 10;
    if (unit >= 3) v *= 100;
    if (unit >= 4) v *= 1000;
  }
  v = std::trunc(v);
  // The test comes before the cast because converting a NaN or an out-of-range double to int is
  // undefined. A NaN would pass both comparisons, so isfinite has to reject it.
  if (!std::isfinite(v) || v > std::numeric_limits<int>::max() || v < std::numeric_limits<int>::min())
    return std::nullopt;
  return int(v);
}

namespace {

// Millimetres (or inches) down to the unit.
double DownToUnit(double mm, int unit) {
  // Each step builds on the one before: 2500 mm in metres become 250, then 2.5. Inches (5) must
  // not come here, since all three divisions would apply; the callers handle them first.
  if (unit >= 2) mm /= 10;
  if (unit >= 3) mm /= 100;
  if (unit >= 4) mm /= 1000;
  return mm;
}

// The message of a refused entry, then the entry selected and focused.
void Refuse(ui::Dialog& dlg, uint32_t id) {
  // One message serves an unreadable, a forbidden and an overflowing entry. The focus is set after
  // the box, so the operator can retype at once.
  ui::MessageBox(ImageCmdText(kNotPositive), ui::MB_OK | ui::MB_ICONEXCLAMATION);
  dlg.SelectItemText(id);
  dlg.FocusItem(id);
}

ui::DialogTemplate Template2() {
  ui::DialogTemplate t{k2Point, "2点補正", 200, 96, {}};
  constexpr uint32_t kRight = ui::ES_READONLY;
  t.controls = {
      {kUnitLabel, ControlKind::Static, "", RECT{62, 7, 58, 8}},
      {kNewUnitLabel, ControlKind::Static, "", RECT{126, 7, 58, 8}},
      {2255, ControlKind::Static, "ピクセル", RECT{7, 7, 50, 8}},
      {kLengthPixels, ControlKind::Edit, "", RECT{7, 18, 50, 12}, kRight | uint32_t(ui::WS_DISABLED)},
      {kLengthUnit, ControlKind::Edit, "", RECT{62, 18, 58, 12}, kRight | uint32_t(ui::WS_DISABLED)},
      {kNewLength, ControlKind::Edit, "", RECT{126, 18, 58, 12}},
      {kCorrectSkew, ControlKind::Check, "傾きを補正する(&D)", RECT{7, 38, 150, 10}},
      {kKeepSize, ControlKind::Check, "イメージのサイズを変更しない(&S)", RECT{7, 52, 150, 10}},
      {ui::IDOK, ControlKind::DefPush, "OK", RECT{88, 74, 50, 14}},
      {ui::IDCANCEL, ControlKind::Push, "キャンセル", RECT{143, 74, 50, 14}},
  };
  return t;
}

ui::DialogTemplate Template4() {
  ui::DialogTemplate t{k4Point, "4点補正", 250, 124, {}};
  constexpr uint32_t kOff = uint32_t(ui::ES_READONLY) | uint32_t(ui::WS_DISABLED);
  t.controls = {
      {kUnitLabel, ControlKind::Static, "", RECT{124, 7, 56, 8}},
      {kNewUnitLabel, ControlKind::Static, "", RECT{186, 7, 56, 8}},
      {2246, ControlKind::Static, "ピクセル", RECT{62, 7, 56, 8}},
  };
  const char* labels[] = {"基準点 X(&X):", "基準点 Y(&Y):", "幅(&W):", "長さ(&L):"};
  // The ids advance with the row, so each group must stay consecutive: row 2 gives 2227, 2252 and
  // 2231, the width's pixels, unit and new value. OnInitDialog and OnOK count the same way.
  for (uint32_t row = 0; row < 4; ++row) {
    const int y = 18 + int(row) * 16;
    t.controls.push_back({2240 + row, ControlKind::Static, labels[row], RECT{7, y + 2, 52, 8}});
    t.controls.push_back({kFrameXPixels + row, ControlKind::Edit, "", RECT{62, y, 56, 12}, kOff});
    t.controls.push_back({kFrameXUnit + row, ControlKind::Edit, "", RECT{124, y, 56, 12}, kOff});
    t.controls.push_back({kNewX + row, ControlKind::Edit, "", RECT{186, y, 56, 12}});
  }
  t.controls.push_back({kCropOutside, ControlKind::Check, "基準枠の外側を削除する(&C)", RECT{7, 86, 150, 10}});
  t.controls.push_back({ui::IDOK, ControlKind::DefPush, "OK", RECT{138, 104, 50, 14}});
  t.controls.push_back({ui::IDCANCEL, ControlKind::Push, "キャンセル", RECT{193, 104, 50, 14}});
  return t;
}

}  // namespace
}  // namespace pointcorrect

using namespace pointcorrect;

// ---- 2 points ----

C2PointCorrectDialog::C2PointCorrectDialog(ui::Window* parent) : ui::Dialog(Template2(), parent) {}

int C2PointCorrectDialog::ToPixels(double length) const {
  return UnitToPixels(length, m_nUnit, m_dScale, UsableResolution(m_nResolution)).value_or(0);
}

// Nothing is rounded here; the caller's format does that. At 400 dpi and scale 1, 400 pixels give
// 25.4 mm or 2.54 cm.
double C2PointCorrectDialog::FromPixels(int pixels) const {
  if (m_nUnit == 0) return pixels;
  const int dpi = UsableResolution(m_nResolution);
  if (m_nUnit == 5) return m_dScale * pixels / dpi;
  return DownToUnit(m_dScale * pixels * 25.4 / dpi, m_nUnit);
}

void C2PointCorrectDialog::DoDataExchange(ui::DataExchange& dx) {
  dx.Text(kLengthPixels, m_nMeasuredLength);
  dx.Check(kCorrectSkew, m_bCorrectSkew);
  dx.Check(kKeepSize, m_bKeepSize);
}

bool C2PointCorrectDialog::OnInitDialog() {
  ui::Dialog::OnInitDialog();
  m_dScale = CurrentScale();
  const FrameOptions& o = GetFrameOptions();
  m_bCorrectSkew = o.twoPointCorrect ? 1 : 0;
  m_bKeepSize = o.twoPointSizeFix ? 1 : 0;
  CheckItem(kCorrectSkew, m_bCorrectSkew);
  CheckItem(kKeepSize, m_bKeepSize);
  m_nUnit = CurrentUnit();
  SetItemText(kUnitLabel, UnitName(m_nUnit));
  SetItemText(kNewUnitLabel, UnitName(m_nUnit));
  // FromPixels reads m_nUnit and m_dScale, so both have to be set by now.
  const std::string shown = m_nUnit == 0 ? plat::Format("%d", m_nMeasuredLength)
                                         : plat::Format("%.2f", FromPixels(m_nMeasuredLength));
  SetItemText(kLengthUnit, shown);
  SetItemText(kNewLength, shown);
  m_nResultLength = m_nMeasuredLength;
  return true;
}

void C2PointCorrectDialog::OnOK() {
  double value = 0;
  std::optional<int> pixels;
  // An unreadable text, a value of 0 or less and an overflow all leave the optional empty and end
  // in the same refusal.
  if (ParseDecimalText(GetItemText(kNewLength), &value) && value > 0)
    pixels = UnitToPixels(value, m_nUnit, m_dScale, UsableResolution(m_nResolution));
  if (!pixels) return Refuse(*this, kNewLength);
  m_nResultLength = *pixels;
  ui::Dialog::OnOK();
}

bool C2PointCorrectDialog::OnHelpInfo(uint32_t controlId) {
  // Both dialogs share the ids of OK and Cancel, so these two get a help context per dialog; other
  // controls use their own id.
  const uint32_t context = controlId == ui::IDOK ? 99558 : controlId == ui::IDCANCEL ? 99658 : controlId;
  ShowControlHelp(this, context);
  return true;
}

// ---- 4 points ----

C4PointCorrectDialog::C4PointCorrectDialog(ui::Window* parent) : ui::Dialog(Template4(), parent) {}

std::string C4PointCorrectDialog::ShowPixels(int pixels, int unit, double scale, int dpi) {
  if (unit == 0) return plat::Format("%d", pixels);
  // Up to the next hundredth; the small allowance keeps an exact value (2.50) from rising.
  const auto up = [](double v) { return std::ceil(v * 100 - 1e-7) / 100; };
  // Rounding up makes up for the truncation in UnitToPixels. At 400 dpi, 101 pixels are 6.4135 mm
  // and show as 6.42, which reads back at scale 1 as 101.1 and is cut to 101; 6.41 would give 100.
  double v = unit == 5 ? up(double(pixels) / dpi) : DownToUnit(up(pixels * 25.4 / dpi), unit);
  return plat::Format("%.2f", v * scale);
}

void C4PointCorrectDialog::DoDataExchange(ui::DataExchange& dx) {
  dx.Text(kFrameXPixels, m_nFrameX);
  dx.Text(kFrameYPixels, m_nFrameY);
  dx.Text(kWidthPixels, m_nFrameWidth);
  dx.Text(kLengthPixels, m_nFrameLength);
  dx.Check(kCropOutside, m_bCropOutside);
}

bool C4PointCorrectDialog::OnInitDialog() {
  ui::Dialog::OnInitDialog();
  m_bCropOutside = GetFrameOptions().fourPointCrop ? 1 : 0;
  CheckItem(kCropOutside, m_bCropOutside);
  const int unit = CurrentUnit();
  const double scale = CurrentScale();
  const int dpi = UsableResolution(m_nResolution);
  SetItemText(kUnitLabel, UnitName(unit));
  SetItemText(kNewUnitLabel, UnitName(unit));
  // The order must match the rows of the template, as must the order of the result pointers in
  // OnOK.
  const int measured[] = {m_nFrameX, m_nFrameY, m_nFrameWidth, m_nFrameLength};
  for (uint32_t row = 0; row < 4; ++row) {
    const std::string shown = ShowPixels(measured[row], unit, scale, dpi);
    SetItemText(kFrameXUnit + row, shown);
    SetItemText(kNewX + row, shown);
  }
  return true;
}

void C4PointCorrectDialog::OnOK() {
  // The unit and scale of this moment: the options may have changed while the dialog was open.
  const int unit = CurrentUnit();
  const double scale = CurrentScale();
  const int dpi = UsableResolution(m_nResolution);
  int* results[] = {&m_nResultX, &m_nResultY, &m_nResultWidth, &m_nResultLength};
  int values[4] = {};
  for (uint32_t row = 0; row < 4; ++row) {
    double value = 0;
    std::optional<int> pixels;
    const bool valid = ParseDecimalText(GetItemText(kNewX + row), &value);
    // The first two rows are the reference point, which may lie at 0; width and length must be
    // greater than 0.
    if (valid && (row < 2 ? !(value < 0) : value > 0)) pixels = UnitToPixels(value, unit, scale, dpi);
    if (!pixels) return Refuse(*this, kNewX + row);
    values[row] = *pixels;
  }
  // The results are written only after all four rows have passed, so a refusal in a later row
  // leaves them unchanged.
  for (int row = 0; row < 4; ++row) *results[row] = values[row];
  ui::Dialog::OnOK();
}

bool C4PointCorrectDialog::OnHelpInfo(uint32_t controlId) {
  const uint32_t context = controlId == ui::IDOK ? 99544 : controlId == ui::IDCANCEL ? 99644 : controlId;
  ShowControlHelp(this, context);
  return true;
}

}  // namespace kelda
