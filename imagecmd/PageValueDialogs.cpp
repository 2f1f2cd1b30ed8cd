/*
 * Collects numbers typed as text and hands them back checked, in the units the caller uses. The
 * deskew and crop size dialogs parse and check their entries themselves in OnOK, and a refused
 * entry brings a message and leaves the dialog open. The despeckle dialog leaves both jobs to data
 * exchange. Deskew keeps thousandths of a degree behind a text in degrees, and can fill that text
 * from the skew detected on the current page. Crop size keeps millimetres behind a text in
 * millimetres or inches.
 */
#include "imagecmd/PageValueDialogs.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "app/FrameOptions.h"
#include "app/QUILLARNDoc.h"
#include "frame/StartupFrame.h"
#include "image/Dib.h"
#include "imagecmd/ImageCmdStrings.h"
#include "platform/core/Format.h"
#include "platform/ui/Cursor.h"
#include "platform/ui/Prompter.h"

namespace kelda {

using namespace pagevalues;
using ui::ControlKind;

namespace {

constexpr uint32_t kBadAngle = 1161, kNotNumber = 1119, kOutOfRange = 1297;
// Compared in millimetres whichever unit is shown, since ReadLength converts inches first.
constexpr double kMinMm = 50, kMaxMm = 16000;
// Beyond any angle the dialog takes: longer numbers stop growing here.
constexpr int kAngleCap = 100000000;

void Exclaim(uint32_t id) { ui::MessageBox(ImageCmdText(id), ui::MB_OK | ui::MB_ICONEXCLAMATION); }

// The Cancel help number lies 100 above the OK one, so 99537 pairs with 99637; other controls use
// their own id.
uint32_t HelpContext(uint32_t controlId, uint32_t ok) {
  return controlId == ui::IDOK ? ok : controlId == ui::IDCANCEL ? ok + 100 : controlId;
}

ui::DialogTemplate DeskewTemplate() {
  ui::DialogTemplate t{kDeskew, "傾き補正", 190, 90, {}};
  t.controls = {
      {7105, ControlKind::Static, "傾き角度(&A):", RECT{7, 9, 50, 8}},
      {kAngleEdit, ControlKind::Edit, "", RECT{60, 7, 50, 12}},
      {7103, ControlKind::Static, "正の角度は反時計方向です。", RECT{7, 26, 120, 8}},
      {7104, ControlKind::Static, "傾き補正の有効範囲: ± 7.10", RECT{7, 38, 120, 8}},
      {kReadAngle, ControlKind::Push, "角度読取(&R)", RECT{7, 68, 55, 14}},
      {kSetAngle, ControlKind::Push, "角度設定(&S)", RECT{66, 68, 55, 14}},
      {ui::IDOK, ControlKind::DefPush, "OK", RECT{133, 7, 50, 14}},
      {ui::IDCANCEL, ControlKind::Push, "キャンセル", RECT{133, 24, 50, 14}},
  };
  return t;
}

ui::DialogTemplate DespeckleTemplate() {
  ui::DialogTemplate t{kDespeckle, "ゴミ取り", 180, 50, {}};
  t.controls = {
      {7001, ControlKind::Static, "ゴミのサイズ(&S):", RECT{7, 9, 60, 8}},
      {kSpeckSize, ControlKind::Edit, "", RECT{70, 7, 30, 12}},
      {7003, ControlKind::Static, "ピクセル", RECT{104, 9, 30, 8}},
      {kSaltNoise, ControlKind::Check, "ソルトノイズも除去する(&E)", RECT{7, 28, 110, 10}},
      {ui::IDOK, ControlKind::DefPush, "OK", RECT{135, 7, 38, 14}},
      {ui::IDCANCEL, ControlKind::Push, "キャンセル", RECT{135, 24, 38, 14}},
  };
  return t;
}

ui::DialogTemplate CropSizeTemplate() {
  ui::DialogTemplate t{kCropSize, "枠外削除の大きさ", 170, 48, {}};
  t.controls = {
      {7301, ControlKind::Static, "幅(&W):", RECT{7, 9, 30, 8}},
      {kCropWidth, ControlKind::Edit, "", RECT{40, 7, 50, 12}},
      {kWidthUnit, ControlKind::Static, "", RECT{94, 9, 20, 8}},
      {7304, ControlKind::Static, "高さ(&H):", RECT{7, 27, 30, 8}},
      {kCropHeight, ControlKind::Edit, "", RECT{40, 25, 50, 12}},
      {kHeightUnit, ControlKind::Static, "", RECT{94, 27, 20, 8}},
      {ui::IDOK, ControlKind::DefPush, "OK", RECT{120, 7, 43, 14}},
      {ui::IDCANCEL, ControlKind::Push, "キャンセル", RECT{120, 24, 43, 14}},
  };
  return t;
}

}  // namespace

// ---- deskew ----

CDeskewDialog::CDeskewDialog(ui::Window* view, CQUILLARNDoc* doc)
    : ui::Dialog(DeskewTemplate(), view), m_pView(view), m_pDoc(doc) {}

const ui::CommandMap& CDeskewDialog::Commands() const {
  using D = CDeskewDialog;
  // Static, so the map is built on the first call and shared by all instances; it must not hold
  // anything that belongs to one dialog.
  static const ui::CommandMap map(ui::Dialog::Commands(), {
                                                              ui::OnNotify(kReadAngle, ui::BN_CLICKED, &D::OnReadAngle),
                                                              ui::OnNotify(kSetAngle, ui::BN_CLICKED, &D::OnSetAngle),
                                                          });
  return map;
}

// Works in integers, so decimals are exact. "-3.456" reads whole = 3 and fraction = 45, stops
// there, and yields -(3000 + 450) = -3450. Because reading ends at the second decimal, "1.23x" is
// accepted as 1230, whereas "1.2x" is refused. Blank text and a second point met before that also
// return 0, leaving *thousandths untouched.
int CDeskewDialog::ParseAngleText(std::string_view text, int* thousandths) {
  size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
  if (i == text.size()) return 0;
  bool negative = false;
  if (text[i] == '+' || text[i] == '-') negative = text[i++] == '-';
  int64_t whole = 0;
  int fraction = 0, decimals = 0;
  bool point = false;
  for (; i < text.size() && decimals < 2; ++i) {
    const char c = text[i];
    if (c == '.') {
      if (point) return 0;
      point = true;
    } else if (c >= '0' && c <= '9') {
      if (!point) whole = std::min<int64_t>(whole * 10 + (c - '0'), kAngleCap);
      else fraction = fraction * 10 + (c - '0'), ++decimals;
    } else {
      return 0;
    }
  }
  // A single decimal stands for tenths: "2.5" has fraction 5, which becomes 50 and gives 2500
  // rather than 2050.
  if (decimals == 1) fraction *= 10;
  // With `whole` at its cap the product reaches 10^11, so it is formed in 64 bits and capped
  // before narrowing. An overlong number thus stays far above kMaxAngle and is refused in OnOK
  // instead of wrapping to a small angle.
  const int value = int(std::min<int64_t>(whole * 1000 + fraction * 10, kAngleCap));
  if (thousandths) *thousandths = negative ? -value : value;
  return 1;
}

bool CDeskewDialog::OnInitDialog() {
  ui::Dialog::OnInitDialog();
  ShowAngle();
  EnableItem(kReadAngle, m_bCanRead != 0);
  ShowItem(kReadAngle, m_bCanRead != 0);
  return true;
}

void CDeskewDialog::ShowAngle() {
  // The edit shows two decimals, and OnOK parses that text again, so a third decimal does not
  // survive: 1239 is shown as "1.24" and comes back as 1240.
  SetItemText(kAngleEdit, plat::Format("%.2f", m_nAngle / 1000.0));
  SelectItemText(kAngleEdit);
  FocusItem(kAngleEdit);
}

void CDeskewDialog::OnOK() {
  int angle = 0;
  // Both limits are included: "7.1" parses to 7100 and is accepted, "7.11" to 7110 and is refused.
  if (ParseAngleText(GetItemText(kAngleEdit), &angle) && angle >= -kMaxAngle && angle <= kMaxAngle) {
    m_nAngle = angle;
    EndDialog(ui::IDOK);
    return;
  }
  Exclaim(kBadAngle);
  m_nAngle = 0;
}

void CDeskewDialog::OnReadAngle() {
  img::CDib* page = nullptr;
  // The document keeps ownership of the page; this pointer is only borrowed. Without a document or
  // current page it stays null, which ends in the same message as a failed detection.
  if (m_pDoc && m_pDoc->HasCurrentDib()) page = m_pDoc->GetPage(m_pDoc->GetCurrentPage()).m_pDib.get();
  double degrees = 0;
  int found = 0;
  {
    // The inner block ends the wait cursor's lifetime before the message box below can appear.
    ui::WaitCursor wait;
    if (page) found = page->DetectSkew(&degrees, nullptr);
  }
  // The bound keeps degrees * 1000 under 10^9, inside an int; converting a larger or non-finite
  // value would be undefined. The angle may still exceed kMaxAngle here, as that limit is tested
  // in OnOK.
  if (found && std::isfinite(degrees) && std::fabs(degrees) < 1e6) m_nAngle = int(std::trunc(degrees * 1000));
  else Exclaim(kBadAngle);
  // Runs after a failure as well, replacing whatever was typed with the angle still held in
  // m_nAngle.
  ShowAngle();
}

// Ends without parsing the edit, so the caller gets m_nAngle as last set by itself, by OnReadAngle
// or by a refused OK. The separate result code tells this exit from IDOK.
void CDeskewDialog::OnSetAngle() { EndDialog(kSetAngle); }

bool CDeskewDialog::OnHelpInfo(uint32_t controlId) {
  ShowControlHelp(this, HelpContext(controlId, 99537));
  return true;
}

// ---- despeckle ----

CDespeckleDialog::CDespeckleDialog(ui::Window* parent) : ui::Dialog(DespeckleTemplate(), parent) {}

void CDespeckleDialog::DoDataExchange(ui::DataExchange& dx) {
  dx.Text(kSpeckSize, m_nSpeckSize);
  dx.Check(kSaltNoise, m_bSaltNoise);
  dx.Range(kSpeckSize, m_nSpeckSize, 1, 30);
}

bool CDespeckleDialog::OnInitDialog() {
  ui::Dialog::OnInitDialog();
  SelectItemText(kSpeckSize);
  FocusItem(kSpeckSize);
  return true;
}

bool CDespeckleDialog::OnHelpInfo(uint32_t controlId) {
  ShowControlHelp(this, HelpContext(controlId, 99538));
  return true;
}

// ---- crop size ----

CCropSizeDialog::CCropSizeDialog(ui::Window* parent) : ui::Dialog(CropSizeTemplate(), parent) {}

bool CCropSizeDialog::OnInitDialog() {
  ui::Dialog::OnInitDialog();
  // Read once on opening and reused by ReadLength, so an entry is interpreted in the unit its
  // label shows.
  m_nPaperUnit = GetFrameOptions().paperUnit;
  const bool inch = m_nPaperUnit == 1;
  const std::string unit = ImageCmdText(inch ? 295 : 291);
  SetItemText(kWidthUnit, unit);
  SetItemText(kHeightUnit, unit);
  // Inches are cut down to hundredths, not rounded: 210 mm is 8.267 inches and shows as 8.26.
  const auto shown = [inch](double mm) { return inch ? std::floor(mm * 100 / 25.4) / 100 : mm; };
  SetItemText(kCropWidth, plat::Format("%.2f", shown(m_dWidth)));
  SetItemText(kCropHeight, plat::Format("%.2f", shown(m_dHeight)));
  SelectItemText(kCropWidth);
  FocusItem(kCropWidth);
  return true;
}

bool CCropSizeDialog::ReadLength(uint32_t id, double* mm) {
  const std::string text = GetItemText(id);
  const char* start = text.c_str();
  while (*start == ' ' || *start == '\t') ++start;
  // Returns false so that ReadLength can show the message, reselect the entry and fail in one
  // statement.
  const auto refuse = [&](const std::string& message) {
    ui::MessageBox(message, ui::MB_OK | ui::MB_ICONEXCLAMATION);
    SelectItemText(id);
    FocusItem(id);
    return false;
  };
  double value = std::strtod(start, nullptr);
  // strtod gives 0 both for a real zero and for text without a number, so the first character
  // decides: "abc" gets the not-a-number message, while "0" goes on to the range message. Text
  // after a leading number is ignored.
  if (text.empty() || (value == 0 && *start != '0')) return refuse(ImageCmdText(kNotNumber));
  const bool inch = m_nPaperUnit == 1;
  // From here on the value is in millimetres: an entry of 2 inches becomes 50.8 and passes the
  // lower limit.
  if (inch) value *= 25.4;
  // Written so that "nan" fails too.
  if (!(value >= kMinMm && value <= kMaxMm)) {
    const double lo = inch ? std::floor(kMinMm * 100 / 25.4) / 100 : kMinMm;
    const double hi = inch ? std::floor(kMaxMm * 100 / 25.4) / 100 : kMaxMm;
    return refuse(plat::Format(ImageCmdText(kOutOfRange), lo, hi));
  }
  *mm = value;
  return true;
}

void CCropSizeDialog::OnOK() {
  double width = 0, height = 0;
  // The width is stored before the height is checked, so a refused height leaves m_dWidth already
  // updated while the dialog stays open.
  if (!ReadLength(kCropWidth, &width)) return;
  m_dWidth = width;
  if (!ReadLength(kCropHeight, &height)) return;
  m_dHeight = height;
  EndDialog(ui::IDOK);
}

bool CCropSizeDialog::OnHelpInfo(uint32_t controlId) {
  ShowControlHelp(this, HelpContext(controlId, 99541));
  return true;
}

}  // namespace kelda
