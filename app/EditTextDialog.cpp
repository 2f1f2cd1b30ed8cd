/*
 * Runs the two text settings dialogs: a plain one, and a derived one for text along a line that
 * adds direction, placement, arrangement, automatic size and a drawn preview. InstallTextDialogs
 * registers a hook that copies a TextSettings into the dialog's members, runs it modally and
 * copies the members back on OK. In between, the members are the state: handlers change them,
 * UpdateControls brings the controls into line, and DrawPreview renders from them. LookUpFace has
 * to follow a change of face name, since the character set and width ratio are derived from it.
 */
#include "app/EditTextDialog.h"

#include <algorithm>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "edit/VEditTextSettings.h"
#include "platform/core/StringTable.h"
#include "platform/fonts/Fonts.h"
#include "platform/raster/Pens.h"
#include "platform/raster/Text.h"
#include "platform/ui/Prompter.h"

namespace kelda {
namespace {

using ui::ControlKind;

constexpr uint32_t kIdsDefaultFace = 810, kIdsDefaultVerticalFace = 932, kIdsRange = 1118;
constexpr DWORD kHelpOK = 99550, kHelpCancel = 99650, kHelpUnderlineAlongLine = 20120;
// Must stay in ascending order, because FillSizeList takes the first larger entry as the place for
// an unlisted size.
constexpr int kSizes[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 14, 16, 18, 20, 22, 24, 26, 36, 48};
// The samples of the preview: for a face of the Shift-JIS character set, and any other.
const char kSampleJapanese[] = "\xE3\x81\x82";  // あ
const char kSampleOther[] = "A";

// The first four rows both templates share.
std::vector<ui::ControlTemplate> CommonRows() {
  return {
      {2206, ControlKind::Static, "フォント(&F):", {7, 9, 40, 8}},
      {CEditTextDialog::IDC_FACE, ControlKind::Combo, "", {50, 7, 92, 120}, ui::CBS_DROPDOWNLIST},
      {ui::IDOK, ControlKind::DefPush, "OK", {218, 7, 50, 14}},
      {2207, ControlKind::Static, "サイズ(&S):", {7, 29, 40, 8}},
      {CEditTextDialog::IDC_SIZE, ControlKind::Combo, "", {50, 27, 29, 120}},
      {2208, ControlKind::Static, "mm", {82, 29, 14, 8}},
      {ui::IDCANCEL, ControlKind::Push, "キャンセル", {218, 26, 50, 14}},
      {CEditTextDialog::IDC_ITALIC, ControlKind::Check, "斜体(&I)", {7, 48, 40, 10}},
      {CEditTextDialog::IDC_BOLD, ControlKind::Check, "太字(&B)", {50, 48, 40, 10}},
      {CEditTextDialog::IDC_UNDERLINE, ControlKind::Check, "下線(&U)", {93, 48, 40, 10}},
      {CEditTextDialog::IDC_STRIKEOUT, ControlKind::Check, "取り消し線(&K)", {136, 48, 60, 10}},
      {CEditTextDialog::IDC_BASEFILL, ControlKind::Check, "下地塗り潰し(&G)", {199, 48, 70, 10}},
      {CEditTextDialog::IDC_TEXT, ControlKind::Edit, "", {7, 67, 261, 14}},
  };
}

const ui::DialogTemplate& PlainTemplate() {
  static const ui::DialogTemplate tpl{CEditTextDialog::IDD, "文字の設定", 275, 88, CommonRows(), "MS Shell Dlg", 9};
  return tpl;
}

const ui::DialogTemplate& AlongLineTemplate() {
  static const ui::DialogTemplate tpl = [] {
    ui::DialogTemplate t{CEditTextDialogEx::IDD, "文字の設定", 275, 156, CommonRows(), "MS Shell Dlg", 9};
    using D = CEditTextDialogEx;
    const std::vector<ui::ControlTemplate> more = {
        {D::IDC_AUTOSIZE, ControlKind::Check, "自動調整(&Z)", {100, 29, 60, 10}},
        {2684, ControlKind::Group, "配置", {7, 86, 60, 64}},
        {D::IDC_LEFT, ControlKind::Radio, "左寄せ(&L)", {13, 97, 50, 10}, ui::WS_GROUP},
        {D::IDC_RIGHT, ControlKind::Radio, "右寄せ(&R)", {13, 109, 50, 10}},
        {D::IDC_EVEN, ControlKind::Radio, "均等(&Q)", {13, 121, 50, 10}},
        {D::IDC_CENTER, ControlKind::Radio, "センタリング(&C)", {13, 133, 52, 10}},
        {2685, ControlKind::Group, "位置", {70, 86, 70, 64}},
        {D::IDC_ABOVE, ControlKind::Radio, "上(&P)", {93, 97, 30, 10}, ui::WS_GROUP},
        {D::IDC_BELOW, ControlKind::Radio, "下(&O)", {93, 133, 30, 10}},
        {D::IDC_SIDE_LEFT, ControlKind::Radio, "左(&E)", {75, 115, 30, 10}},
        {D::IDC_SIDE_RIGHT, ControlKind::Radio, "右(&H)", {108, 115, 30, 10}},
        {2686, ControlKind::Group, "文字方向", {143, 86, 54, 40}},
        {D::IDC_VERTICAL, ControlKind::Radio, "縦書き(&T)", {148, 97, 46, 10}, ui::WS_GROUP},
        {D::IDC_HORIZONTAL, ControlKind::Radio, "横書き(&A)", {148, 110, 46, 10}},
        {D::IDC_PREVIEW, ControlKind::Frame, "", {200, 90, 68, 56}},
    };
    // The common rows come first and these are appended, so both dialogs share control ids and the
    // base class can work on either.
    t.controls.insert(t.controls.end(), more.begin(), more.end());
    return t;
  }();
  return tpl;
}

// One hook shared by every dialog of both kinds. It is returned by reference so that
// SetControlHelp can replace it.
CEditTextDialog::ControlHelp& Help() {
  static CEditTextDialog::ControlHelp help;
  return help;
}

std::vector<plat::FontFamily> Faces() {
  return plat::EnumerateFontFamilies(
      {std::string(plat::LoadText(kIdsDefaultFace)), std::string(plat::LoadText(kIdsDefaultVerticalFace))});
}

// The face without its leading blanks.
std::string_view Trimmed(const std::string& name) {
  // The result points into the caller's string, which therefore has to outlive it.
  std::string_view v(name);
  while (!v.empty() && v.front() == ' ') v.remove_prefix(1);
  return v;
}

std::string WithoutFirstMark(const std::string& name) {
  std::string out = name;
  // Vertical faces carry an '@' in their name, so "@MS Gothic" becomes "MS Gothic". A name without
  // one comes back unchanged.
  if (const size_t at = out.find('@'); at != std::string::npos) out.erase(at, 1);
  return out;
}

bool SameIgnoringCase(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  return true;
}

// The text of a size row as a number; 0 for text that is none.
int SizeOf(const std::string& text) {
  if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos) return 0;
  // strtol stops at the largest long when the digits overflow, and the cap then keeps the
  // conversion to int in range. Signs and decimal points were refused above, so "-5" and "1.5"
  // both give 0.
  return static_cast<int>(std::min<long>(std::strtol(text.c_str(), nullptr, 10), 1 << 20));
}

}  // namespace

void CEditTextDialog::SetControlHelp(ControlHelp help) { Help() = std::move(help); }

CEditTextDialog::CEditTextDialog(ui::Window* parent) : CEditTextDialog(PlainTemplate(), parent) {}

CEditTextDialog::CEditTextDialog(const ui::DialogTemplate& tpl, ui::Window* parent) : Dialog(tpl, parent) {}

const ui::CommandMap& CEditTextDialog::Commands() const {
  static const ui::CommandMap map(Dialog::Commands(), {
      ui::OnNotify(IDC_TEXT, ui::EN_CHANGE, &CEditTextDialog::OnChangeText),
  });
  return map;
}

void CEditTextDialog::DoDataExchange(ui::DataExchange& dx) {
  dx.Text(IDC_TEXT, m_strText);
  dx.MaxChars(IDC_TEXT, m_strText, kMaxText);
  // The size is exchanged as text, at most two characters. OnOK does the conversion and sets
  // m_nSize itself.
  dx.Text(IDC_SIZE, m_strSize);
  dx.MaxChars(IDC_SIZE, m_strSize, 2);
  dx.Check(IDC_BOLD, m_bBold);
  dx.Check(IDC_ITALIC, m_bItalic);
  dx.Check(IDC_STRIKEOUT, m_bStrikeOut);
  dx.Check(IDC_UNDERLINE, m_bUnderLine);
  dx.Check(IDC_BASEFILL, m_bBaseFill);
}

void CEditTextDialog::LookUpFace() {
  // The defaults are set before the search, so an empty or unknown face name ends with character
  // set 0 and ratio 1 instead of the values of the previous face.
  m_nCharSet = 0;
  m_fWidthRatio = 1.0f;
  for (const plat::FontFamily& f : Faces()) {
    if (f.name != m_strFaceName) continue;
    m_nCharSet = static_cast<BYTE>(f.charSet);
    m_fWidthRatio = static_cast<float>(f.widthRatio);
    return;
  }
}

bool CEditTextDialog::OnInitDialog() {
  Dialog::OnInitDialog();
  // A negative x means that no position was kept, and the dialog stays where it was created.
  if (m_ptPosition.x >= 0) {
    // Moved, not resized, and kept on the screen.
    const RECT r = GetWindowRect();
    const int w = r.right - r.left, h = r.bottom - r.top;
    const ui::Metrics& m = ui::GetMetrics();
    int x = std::max<int>(0, m_ptPosition.x), y = std::max<int>(0, m_ptPosition.y);
    // On a screen 1024 wide, a dialog 400 wide kept at x = 900 moves to 624. One wider than the
    // screen goes to 0, so its left edge stays reachable.
    if (x + w > m.screenWidth) x = std::max(0, m.screenWidth - w);
    if (y + h > m.screenHeight) y = std::max(0, m.screenHeight - h);
    MoveWindow(RECT{x, y, x + w, y + h});
  }
  LookUpFace();
  FillSizeList();
  FillFaceList();
  // Called by hand so that OK starts out disabled when the initial text is empty, without waiting
  // for a first change.
  OnChangeText();
  SelectItemText(IDC_TEXT);
  FocusItem(IDC_TEXT);
  UpdateData(true);
  return true;
}

void CEditTextDialog::FillSizeList() {
  ResetItemContent(IDC_SIZE);
  int selected = -1, insertAt = -1;
  for (size_t i = 0; i < std::size(kSizes); ++i) {
    // Remembers the first row larger than the current size, unless the size itself has been met.
    // For 13 this is row 12, which holds 14.
    if (insertAt < 0 && selected < 0 && kSizes[i] > m_nSize) insertAt = static_cast<int>(i);
    AddItemString(IDC_SIZE, std::to_string(kSizes[i]));
    if (kSizes[i] == m_nSize) selected = static_cast<int>(i);
  }
  if (selected < 0) {
    // A size of no row goes before the first larger row (at the end when none is).
    std::vector<std::string> rows;
    for (int s : kSizes) rows.push_back(std::to_string(s));
    // With no larger row, as for a size of 50, the new row goes to the end, at index 21.
    const int at = insertAt < 0 ? static_cast<int>(rows.size()) : insertAt;
    rows.insert(rows.begin() + at, std::to_string(m_nSize));
    ResetItemContent(IDC_SIZE);
    for (const std::string& r : rows) AddItemString(IDC_SIZE, r);
    selected = at;
  }
  SetItemSel(IDC_SIZE, selected);
  EnableItem(IDC_SIZE, true);
}

void CEditTextDialog::FillFaceList() {
  ResetItemContent(IDC_FACE);
  std::vector<std::string> names;
  for (const plat::FontFamily& f : Faces()) {
    if (FiltersFacesByDirection()) {
      const bool vertical = plat::IsVerticalFace(Trimmed(f.name));
      // In a dialog that filters, just the faces matching the current text direction are offered,
      // so the list has to be filled again when the direction changes.
      if (vertical != (IsVertical() ? true : false)) continue;
    }
    names.push_back(f.name);
  }
  std::sort(names.begin(), names.end());
  // A face that is not in the list falls back to the first row, and an empty list has no
  // selection. The member keeps its name until OnOK reads the selected row.
  int selected = names.empty() ? -1 : 0;
  for (size_t i = 0; i < names.size(); ++i) {
    AddItemString(IDC_FACE, names[i]);
    if (names[i] == m_strFaceName) selected = static_cast<int>(i);
  }
  SetItemSel(IDC_FACE, selected);
  EnableItem(IDC_FACE, true);
}

void CEditTextDialog::OnChangeText() {
  const std::string text = GetItemText(IDC_TEXT);
  // Text made up of blanks still counts as text; nothing is trimmed here.
  EnableItem(ui::IDOK, !text.empty());
  m_strText = text;
}

void CEditTextDialog::KeepPosition() {
  const RECT r = GetWindowRect();
  // Clamped because OnInitDialog reads a negative x as "no position": a dialog pushed to x = -30
  // is remembered at 0. OK, Cancel and closing all come through here, so each way out keeps the
  // position.
  m_ptPosition = POINT{std::max<LONG>(0, r.left), std::max<LONG>(0, r.top)};
  positionKept_ = TRUE;
}

void CEditTextDialog::OnOK() {
  const int size = SizeOf(GetItemText(IDC_SIZE));
  // Face and character set are settled before the checks. With no row selected the name becomes
  // empty, and LookUpFace then falls back to its defaults.
  m_strFaceName = GetItemSel(IDC_FACE) >= 0 ? GetItemText(IDC_FACE) : std::string();
  LookUpFace();
  // A refused size leaves the dialog open with the size field selected for retyping. m_nSize
  // changes after every check has passed, so a refusal keeps the old number.
  if (size < kMinSize || size > kMaxSize) {
    ui::ShowMessage(kIdsRange, ui::MB_ICONEXCLAMATION, kMinSize, kMaxSize);
    FocusItem(IDC_SIZE);
    SelectItemText(IDC_SIZE);
    return;
  }
  if (!UpdateData(true)) return;
  m_nSize = size;
  KeepPosition();
  EndDialog(ui::IDOK);
}

void CEditTextDialog::OnCancel() {
  KeepPosition();
  Dialog::OnCancel();
}

bool CEditTextDialog::OnClose() {
  KeepPosition();
  return Dialog::OnClose();
}

DWORD CEditTextDialog::HelpContextOf(uint32_t controlId) const {
  // OK and Cancel have help topics of their own; for the other controls the control id itself is
  // the topic.
  if (controlId == ui::IDOK) return kHelpOK;
  if (controlId == ui::IDCANCEL) return kHelpCancel;
  return controlId;
}

bool CEditTextDialog::OnHelpInfo(uint32_t controlId) {
  // The hook may be empty, in which case the request still counts as handled and nothing is shown.
  if (Help()) Help()(this, HelpContextOf(controlId));
  return true;
}

// ---- the text along a line's dialog ----

CEditTextDialogEx::CEditTextDialogEx(ui::Window* parent) : CEditTextDialog(AlongLineTemplate(), parent) {}

const ui::CommandMap& CEditTextDialogEx::Commands() const {
  using D = CEditTextDialogEx;
  // The range handlers work out their value from the distance to the first id, so the ids inside a
  // range must stay consecutive and in the order of the values.
  static const ui::CommandMap map(CEditTextDialog::Commands(), {
      ui::OnNotify(IDC_FACE, ui::CBN_SELCHANGE, &D::OnFace),
      ui::On(IDC_AUTOSIZE, &D::OnAutoSize),
      ui::On(IDC_BASEFILL, &D::OnBaseFill),
      ui::OnRange(IDC_ITALIC, IDC_STRIKEOUT, &D::OnStyle),
      ui::OnRange(IDC_LEFT, IDC_CENTER, &D::OnArrangeId),
      ui::OnRange(IDC_ABOVE, IDC_SIDE_RIGHT, &D::OnPlaceId),
      ui::OnRange(IDC_VERTICAL, IDC_HORIZONTAL, &D::OnDirectionId),
  });
  return map;
}

DWORD CEditTextDialogEx::HelpContextOf(uint32_t controlId) const {
  return controlId == IDC_UNDERLINE ? kHelpUnderlineAlongLine : CEditTextDialog::HelpContextOf(controlId);
}

bool CEditTextDialogEx::OnInitDialog() {
  // The base step already calls this class's FillSizeList, so m_bAutoSize has to be set before the
  // dialog opens.
  CEditTextDialog::OnInitDialog();
  previewRect_ = ItemRect(IDC_PREVIEW);
  const int w = previewRect_.right - previewRect_.left, h = previewRect_.bottom - previewRect_.top;
  previewDC_.reset(plat::CreateCompatibleDC(nullptr));
  if (previewDC_ && w > 0 && h > 0) previewBitmap_.reset(plat::CreateBitmap(w, h, 1, 32, nullptr));
  // Without a bitmap the DC is dropped too. DrawPreview tests just the DC, so the dialog keeps
  // working without a preview.
  if (!previewBitmap_) previewDC_.reset();
  // Text along a line has no strike-out. The flag is cleared here, and UpdateControls unchecks and
  // hides its box.
  m_bStrikeOut = FALSE;
  UpdateControls();
  DrawPreview();
  return true;
}

void CEditTextDialogEx::FillSizeList() {
  CEditTextDialog::FillSizeList();
  // Has to come after the base version, which ends by enabling the list.
  if (m_bAutoSize) EnableItem(IDC_SIZE, false);
}

// Repairs the members as well as the controls. Vertical text (direction 0) allows places 0, left,
// and 1, right; horizontal text allows 2, above, and 3, below. A place from the other pair falls
// back to the first of the allowed one, so place 3 becomes 0 on a change to vertical. Any
// direction other than 0 becomes 1.
void CEditTextDialogEx::UpdateControls() {
  CheckItem(IDC_STRIKEOUT, 0);
  EnableItem(IDC_STRIKEOUT, false);
  ShowItem(IDC_STRIKEOUT, false);
  if (m_nDir == 0) {
    EnableItem(IDC_ABOVE, false), EnableItem(IDC_BELOW, false);
    CheckItem(IDC_ABOVE, 0), CheckItem(IDC_BELOW, 0);
    EnableItem(IDC_SIDE_LEFT, true), EnableItem(IDC_SIDE_RIGHT, true);
    if (m_nPlace != 1) m_nPlace = 0;
    CheckItem(IDC_SIDE_LEFT, m_nPlace == 0), CheckItem(IDC_SIDE_RIGHT, m_nPlace == 1);
    CheckRadio(IDC_VERTICAL, IDC_HORIZONTAL, IDC_VERTICAL);
  } else {
    m_nDir = 1;
    EnableItem(IDC_SIDE_LEFT, false), EnableItem(IDC_SIDE_RIGHT, false);
    CheckItem(IDC_SIDE_LEFT, 0), CheckItem(IDC_SIDE_RIGHT, 0);
    EnableItem(IDC_ABOVE, true), EnableItem(IDC_BELOW, true);
    if (m_nPlace != 3) m_nPlace = 2;
    CheckItem(IDC_ABOVE, m_nPlace == 2), CheckItem(IDC_BELOW, m_nPlace == 3);
    CheckRadio(IDC_VERTICAL, IDC_HORIZONTAL, IDC_HORIZONTAL);
  }
  if (m_bAutoSize) {
    // Automatic size shows the first arrangement with the buttons disabled but leaves m_nArrange
    // alone, so the earlier choice returns when it is switched off.
    CheckRadio(IDC_LEFT, IDC_CENTER, IDC_LEFT);
    for (uint32_t id = IDC_LEFT; id <= IDC_CENTER; ++id) EnableItem(id, false);
  } else {
    if (m_nArrange < 0 || m_nArrange > 3) m_nArrange = 0;
    for (uint32_t id = IDC_LEFT; id <= IDC_CENTER; ++id) EnableItem(id, true);
    CheckRadio(IDC_LEFT, IDC_CENTER, IDC_LEFT + static_cast<uint32_t>(m_nArrange));
  }
}

void CEditTextDialogEx::OnFace() {
  m_strFaceName = GetItemText(IDC_FACE);
  // The character set found here decides which sample the preview draws, so the lookup comes
  // first.
  LookUpFace();
  DrawPreview();
}

void CEditTextDialogEx::OnAutoSize() {
  m_bAutoSize = !m_bAutoSize;
  // Both calls are needed: this one enables or disables the arrangement buttons, and FillSizeList
  // does the same for the size list.
  UpdateControls();
  FillSizeList();
  DrawPreview();
}

void CEditTextDialogEx::OnToggle(BOOL* member) {
  *member = !*member;
  DrawPreview();
}

void CEditTextDialogEx::OnBaseFill() { OnToggle(&m_bBaseFill); }

void CEditTextDialogEx::OnStyle(uint32_t id) {
  switch (id) {
    case IDC_ITALIC: return OnToggle(&m_bItalic);
    case IDC_BOLD: return OnToggle(&m_bBold);
    case IDC_UNDERLINE: return OnToggle(&m_bUnderLine);
    default: return OnToggle(&m_bStrikeOut);
  }
}

void CEditTextDialogEx::OnArrangeId(uint32_t id) { OnArrange(static_cast<int>(id - IDC_LEFT)); }

void CEditTextDialogEx::OnPlaceId(uint32_t id) {
  static constexpr int kPlaceOf[] = {2, 3, 0, 1};  // above, below, left, right
  // The ids count above, below, left, right while the values begin with left and right, so the
  // third id, IDC_SIDE_LEFT, maps to 0.
  OnPlace(kPlaceOf[id - IDC_ABOVE]);
}

void CEditTextDialogEx::OnDirectionId(uint32_t id) { OnDirection(id == IDC_VERTICAL ? 0 : 1); }

void CEditTextDialogEx::OnArrange(int value) {
  m_nArrange = value;
  UpdateControls();
  DrawPreview();
}

void CEditTextDialogEx::OnPlace(int value) {
  m_nPlace = value;
  UpdateControls();
  DrawPreview();
}

void CEditTextDialogEx::OnDirection(int dir) {
  if (m_nDir == dir) return;
  m_nDir = dir;
  // The list may show a face that the member does not hold yet, so the selected row is taken as
  // the starting point; without a selection the member stands.
  m_strFaceName = GetItemSel(IDC_FACE) >= 0 ? GetItemText(IDC_FACE) : m_strFaceName;
  std::string twin;
  for (const plat::FontFamily& f : Faces()) {
    // Looks for the same face in the other direction: "MS Gothic" finds "@MS Gothic" going
    // vertical, and the reverse going horizontal. The face itself is excluded, since an unmarked
    // name equals its own stripped form. Case is ignored just on the way to vertical. Without a
    // twin, the default face of the new direction is used.
    if (dir == 0 ? SameIgnoringCase(WithoutFirstMark(f.name), m_strFaceName) && f.name != m_strFaceName
                 : f.name == WithoutFirstMark(m_strFaceName) && f.name != m_strFaceName) {
      twin = f.name;
      break;
    }
  }
  m_strFaceName = !twin.empty() ? twin
                                : std::string(plat::LoadText(dir == 0 ? kIdsDefaultVerticalFace : kIdsDefaultFace));
  LookUpFace();
  UpdateControls();
  DrawPreview();
  // Filled after the direction and the face name are final, because the list is filtered by the
  // one and selects the other.
  FillFaceList();
}

void CEditTextDialogEx::DrawPreview() {
  plat::HDC dc = previewDC_.get();
  if (!dc) return;
  plat::HBITMAP old = plat::SelectObject(dc, previewBitmap_.get());
  const int W = previewRect_.right - previewRect_.left, H = previewRect_.bottom - previewRect_.top;
  const COLORREF face = plat::GetSysColor(plat::COLOR_BTNFACE);
  const RECT all{0, 0, W, H};
  plat::FillRect(dc, &all, face);
  const COLORREF oldText = plat::SetTextColor(dc, RGB(0, 0, 0));
  // Text is drawn opaque, so this colour fills the box behind each sample: white with base fill,
  // otherwise the dialog's own colour, which makes the box invisible.
  const COLORREF oldBack = plat::SetBkColor(dc, m_bBaseFill ? RGB(255, 255, 255) : face);
  const int oldMode = plat::SetBkMode(dc, plat::OPAQUE);
  const bool vertical = m_nDir == 0;
  if (vertical) {
    plat::MoveToEx(dc, W / 2, 5, nullptr);
    plat::LineTo(dc, W / 2, H - 5);
  } else {
    plat::MoveToEx(dc, 11, H / 2, nullptr);
    plat::LineTo(dc, W - 11, H / 2);
  }
  const char* sample = m_nCharSet == 128 ? kSampleJapanese : kSampleOther;
  const int sampleLength = static_cast<int>(std::char_traits<char>::length(sample));
  auto makeFont = [&](int height) {
    // The angle is in tenths of a degree counter-clockwise, so 2700 makes the text run downwards.
    // 700 and 400 are the bold and normal weights.
    return plat::UniqueFont(plat::CreateFont(height, 0, vertical ? 2700 : 0, 0, m_bBold ? 700 : 400, m_bItalic,
                                             m_bUnderLine, m_bStrikeOut, m_nCharSet, 0, 0, plat::PROOF_QUALITY, 0,
                                             m_strFaceName.c_str()));
  };
  auto extentAt = [&](int height, SIZE* size) {
    plat::UniqueFont f = makeFont(height);
    if (!f) return false;
    plat::HFONT was = plat::SelectObject(dc, f.get());
    plat::GetTextExtentPoint32(dc, sample, sampleLength, size);
    plat::SelectObject(dc, was);
    return true;
  };
  int height = 20;
  if (m_bAutoSize) {
    // The largest height from 1 to 50 whose sample takes at most a third of the line. The extent
    // never shrinks as the height grows, so halving the range finds the height that trying each
    // in turn would: a face of many glyphs costs most of a millisecond per font made.
    int fits = 0, fails = 51;
    while (fails - fits > 1) {
      const int k = (fits + fails) / 2;
      SIZE s{};
      // A font that cannot be made counts as too large, which sends the search to smaller heights.
      if (extentAt(k, &s) && (vertical ? s.cy <= (H - 10) / 3 : s.cx <= (W - 22) / 3)) fits = k;
      else fails = k;
    }
    // When not even height 1 fits, 1 is used, since a font height of 0 would select a default
    // size.
    height = std::max(1, fits);
  }
  plat::UniqueFont font = makeFont(height);
  if (font) {
    plat::HFONT was = plat::SelectObject(dc, font.get());
    SIZE ext{};
    plat::GetTextExtentPoint32(dc, sample, sampleLength, &ext);
    const int cx = ext.cx, cy = ext.cy, f = cx / 2;
    const int arrange = m_bAutoSize ? 0 : m_nArrange;
    int along[3];
    const int start = vertical ? 5 : 11, length = vertical ? H : W;
    // Positions of the three samples along the line. For a preview 122 wide and a sample 20 wide,
    // horizontal text gives 11, 31, 51 from the left, 91, 71, 51 from the right, 11, 51, 91 spread
    // evenly and 31, 51, 71 centred.
    switch (arrange) {
      case 1: along[0] = length - cx - start, along[1] = length - 2 * cx - start, along[2] = length - 3 * cx - start; break;
      case 2: along[0] = start, along[1] = length / 2 - f, along[2] = length - cx - start; break;
      case 3:
        along[0] = length / 2 - f - cx, along[1] = length / 2 - f;
        along[2] = vertical ? length / 2 + f : length / 2 + cx - f;
        break;
      default: along[0] = start, along[1] = cx + start, along[2] = 2 * cx + start; break;
    }
    int across;
    // Rotated text extends to the left of its drawing point by its height, so on the right of the
    // line the point is moved out by cy, while on the left it sits right beside the line.
    if (vertical) across = m_nPlace == 1 ? W / 2 + cy + 1 : W / 2 - 1;
    else across = m_nPlace == 3 ? H / 2 + 1 : H / 2 - cy;
    // Evenly spread samples have gaps that their own opaque boxes leave bare, so a white band is
    // laid under the whole run first. In the other arrangements the boxes adjoin.
    if (arrange == 2 && m_bBaseFill) {
      RECT band;
      if (vertical) band = m_nPlace == 1 ? RECT{W / 2 + 1, 5, W / 2 + cy + 1, H - 5} : RECT{W / 2 - cy - 1, 5, W / 2, H - 5};
      else band = m_nPlace == 3 ? RECT{11, H / 2 + 1, W - 11, H / 2 + cy} : RECT{11, H / 2 - cy, W - 11, H / 2 - 1};
      plat::FillRect(dc, &band, RGB(255, 255, 255));
    }
    for (int i = 0; i < 3; ++i) {
      samples_[i] = vertical ? POINT{across, along[i]} : POINT{along[i], across};
      plat::TextOut(dc, samples_[i].x, samples_[i].y, sample, sampleLength);
    }
    sampleExtent_ = ext;
    sampleHeight_ = height;
    // The font is deselected before its owner deletes it at the end of the function; GDI objects
    // must not be deleted while selected.
    plat::SelectObject(dc, was);
  }
  plat::SetBkMode(dc, oldMode);
  plat::SetTextColor(dc, oldText);
  plat::SetBkColor(dc, oldBack);
  // The copy has to happen before the old bitmap is selected back, as the DC would otherwise no
  // longer hold the preview.
  if (plat::HDC shown = ItemDC(IDC_PREVIEW)) plat::BitBlt(shown, 0, 0, W, H, dc, 0, 0, plat::SRCCOPY);
  plat::SelectObject(dc, old);
  Invalidate(false);
}

// ---- the hook the operations run ----

void InstallTextDialogs(CEditTextDialog::ControlHelp help) {
  CEditTextDialog::SetControlHelp(std::move(help));
  SetTextSettingsDialog([](TextSettings* s, BOOL alongLine) -> BOOL {
    std::unique_ptr<CEditTextDialog> dlg =
        alongLine ? std::make_unique<CEditTextDialogEx>() : std::make_unique<CEditTextDialog>();
    dlg->m_nSize = s->height;
    dlg->m_strFaceName = s->faceName;
    dlg->m_strText = s->text;
    dlg->m_bBold = s->bold, dlg->m_bItalic = s->italic, dlg->m_bStrikeOut = s->strikeOut;
    dlg->m_bUnderLine = s->underline, dlg->m_bBaseFill = s->baseFill;
    dlg->m_ptPosition = s->position;
    // The cast is valid because the same flag chose the type above.
    auto* ex = alongLine ? static_cast<CEditTextDialogEx*>(dlg.get()) : nullptr;
    if (ex) ex->m_bAutoSize = s->autoSize, ex->m_nArrange = s->arrange, ex->m_nPlace = s->place, ex->m_nDir = s->dir;
    const bool ok = dlg->DoModal() == ui::IDOK;
    // The position is handed back on Cancel too, so the next dialog opens where this one was left.
    // The other settings change on OK alone.
    s->position = dlg->m_ptPosition;
    if (!ok) return FALSE;
    s->height = dlg->m_nSize;
    s->faceName = dlg->m_strFaceName;
    s->text = dlg->m_strText;
    s->bold = dlg->m_bBold, s->italic = dlg->m_bItalic, s->strikeOut = dlg->m_bStrikeOut;
    s->underline = dlg->m_bUnderLine, s->baseFill = dlg->m_bBaseFill;
    // Character set and width ratio travel outwards just here: OnOK derived them from the chosen
    // face, and the values in the incoming settings are not read.
    s->charSet = dlg->m_nCharSet;
    s->widthRatio = dlg->m_fWidthRatio;
    if (ex) s->autoSize = ex->m_bAutoSize, s->arrange = ex->m_nArrange, s->place = ex->m_nPlace, s->dir = ex->m_nDir;
    return TRUE;
  });
}

}  // namespace kelda
