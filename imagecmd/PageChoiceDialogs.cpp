/*
 * Provides the page convert and page jump windows and hooks them up to the request classes of the
 * same names in the outer namespace. Each runner copies the request into a fresh dialog, runs it,
 * and copies the result back only after IDOK, so a cancelled dialog leaves the request as it was.
 * While open, the convert dialog updates its file type on every selection change, and the jump
 * dialog keeps its choice and page number in step. InstallPageDialogs has to be called before the
 * page commands can reach these windows.
 */
#include "imagecmd/PageChoiceDialogs.h"

#include "app/ImageFilter.h"
#include "app/PageDialogs.h"
#include "frame/StartupFrame.h"

namespace kelda::imagecmd {

using namespace pagedialogs;
using ui::ControlKind;

namespace {

// The LSB TIFF types the convert dialog offers, single and multi-page.
bool Offered(int type) {
  // Acts as a filter on the entries CImageFilter lists: a type missing here never reaches the
  // combo, even if the list contains it.
  switch (type) {
    case 4: case 6: case 15: case 19: case 23: case 36:
    case 11: case 13: case 17: case 21: case 25: case 38: return true;
    default: return false;
  }
}

ui::DialogTemplate ConvertTemplate() {
  ui::DialogTemplate t{kConvert, "変換", 200, 64, {}};
  t.controls = {
      {2244, ControlKind::Static, "圧縮形式(&C):", RECT{7, 9, 56, 8}},
      {kTypeList, ControlKind::Combo, "", RECT{66, 7, 126, 80}, ui::CBS_DROPDOWNLIST},
      {kAllPages, ControlKind::Check, "全てのページをこの形式に変換(&A)", RECT{7, 26, 185, 10}},
      {ui::IDOK, ControlKind::DefPush, "OK", RECT{84, 44, 50, 14}},
      {ui::IDCANCEL, ControlKind::Push, "キャンセル", RECT{142, 44, 50, 14}},
  };
  return t;
}

ui::DialogTemplate JumpTemplate() {
  ui::DialogTemplate t{kJump, "ページ ジャンプ", 170, 70, {}};
  // The three radio ids are consecutive and stand in the order of the m_nChoice values 0, 1, 2;
  // OnCommand tests them as a range. The edit comes directly before the spin because UDS_AUTOBUDDY
  // takes the preceding control as buddy.
  t.controls = {
      {kFirst, ControlKind::Radio, "最初のページ(&F)", RECT{7, 7, 90, 10}, ui::WS_GROUP},
      {kLast, ControlKind::Radio, "最後のページ(&L)", RECT{7, 21, 90, 10}},
      {kPage, ControlKind::Radio, "ページ(&P):", RECT{7, 35, 50, 10}},
      {kPageNumber, ControlKind::Edit, "", RECT{60, 33, 40, 12}, ui::ES_NUMBER},
      {kPageSpin, ControlKind::Spin, "", RECT{100, 33, 10, 12}, ui::UDS_AUTOBUDDY | ui::UDS_SETBUDDYINT},
      {ui::IDOK, ControlKind::DefPush, "OK", RECT{113, 7, 50, 14}},
      {ui::IDCANCEL, ControlKind::Push, "キャンセル", RECT{113, 25, 50, 14}},
  };
  return t;
}

}  // namespace

// ---- page convert ----

CPageConvertDialog::CPageConvertDialog(ui::Window* parent) : ui::Dialog(ConvertTemplate(), parent) {}

bool CPageConvertDialog::OnInitDialog() {
  ui::Dialog::OnInitDialog();
  CImageFilter list;
  int count = 0;
  list.BuildList(0, &count, m_nImageKind, TRUE, FALSE);
  // Mapped before the loop so that it can match a listed type. The member itself changes, so OK
  // without touching the combo returns the mapped type.
  m_nFileType = CImageFilter::GetByteOrderVariant(TRUE, m_nFileType);
  ResetItemContent(kTypeList);
  // `row` counts only the entries added, not those skipped, so that it stays equal to the combo
  // index. If no entry matches, `selected` stays -1 and m_nFileType keeps its value until the
  // operator picks a row.
  int row = 0, selected = -1;
  for (const ImageFilterEntry& e : list.Entries()) {
    if (!Offered(e.type)) continue;
    AddItemString(kTypeList, CImageFilter::GetCompressionName(e.type));
    // Combo rows do not follow the type numbers, so each row carries its type for OnSelChangeType
    // to read back.
    SetItemData(kTypeList, row, e.type);
    if (e.type == m_nFileType) selected = row;
    ++row;
  }
  SetItemSel(kTypeList, selected);
  return true;
}

// Only the check box travels through data exchange; the type is kept current by OnSelChangeType.
void CPageConvertDialog::DoDataExchange(ui::DataExchange& dx) { dx.Check(kAllPages, m_bAllPages); }

void CPageConvertDialog::OnSelChangeType() {
  const int row = GetItemSel(kTypeList);
  if (row >= 0) m_nFileType = static_cast<int>(GetItemData(kTypeList, row));
}

bool CPageConvertDialog::OnCommand(uint32_t id, uint32_t code) {
  if (id == kTypeList && code == ui::CBN_SELCHANGE) return OnSelChangeType(), true;
  return ui::Dialog::OnCommand(id, code);
}

bool CPageConvertDialog::OnHelpInfo(uint32_t controlId) {
  ShowControlHelp(this, controlId == ui::IDOK ? 99543 : controlId == ui::IDCANCEL ? 99643 : controlId);
  return true;
}

// ---- page jump ----

CPageJumpDialog::CPageJumpDialog(ui::Window* parent) : ui::Dialog(JumpTemplate(), parent) {}

bool CPageJumpDialog::OnInitDialog() {
  // The range first: setting it moves the up-down control, which would write its buddy.
  SetItemRange(kPageSpin, 1, m_nPageCount);
  ui::Dialog::OnInitDialog();
  EnablePageNumber();
  return true;
}

void CPageJumpDialog::DoDataExchange(ui::DataExchange& dx) {
  dx.Radio(kFirst, m_nChoice);
  dx.Text(kPageNumber, m_nPage);
  // Checks the number exchanged on the line before. It applies to the first and last choices too,
  // which pass because OnChoice gives them a page inside the range.
  dx.Range(kPageNumber, m_nPage, 1, m_nPageCount);
}

void CPageJumpDialog::EnablePageNumber() {
  EnableItem(kPageNumber, m_nChoice == 2);
  EnableItem(kPageSpin, m_nChoice == 2);
}

// First and last are turned into a page number at once, so the runner needs to hand back only
// m_nPage: with 12 pages, "last" stores 12. Choosing the page number afterwards leaves m_nPage
// alone, so editing starts from that 12.
void CPageJumpDialog::OnChoice(uint32_t id) {
  if (id == kFirst) {
    m_nChoice = 0;
    m_nPage = 1;
  } else if (id == kLast) {
    m_nChoice = 1;
    m_nPage = m_nPageCount;
  } else {
    m_nChoice = 2;
  }
  EnablePageNumber();
  // Copies members to controls; the other direction would overwrite the values just set with the
  // old control contents.
  UpdateData(false);
}

bool CPageJumpDialog::OnCommand(uint32_t id, uint32_t code) {
  if (id >= kFirst && id <= kPage && code == ui::BN_CLICKED) return OnChoice(id), true;
  return ui::Dialog::OnCommand(id, code);
}

bool CPageJumpDialog::OnHelpInfo(uint32_t controlId) {
  ShowControlHelp(this, controlId == ui::IDOK ? 99552 : controlId == ui::IDCANCEL ? 99652 : controlId);
  return true;
}

// ---- behind the page commands ----

void InstallPageDialogs() {
  // The qualified name is the request class; the unqualified one inside the lambda is the window
  // of this namespace. The dialog starts with choice 2 so that the number field is enabled and
  // shows the requested page.
  kelda::CPageJumpDialog::SetRunner([](kelda::CPageJumpDialog& request) {
    CPageJumpDialog dialog;
    dialog.m_nChoice = 2;
    dialog.m_nPage = request.m_nPage;
    dialog.m_nPageCount = request.m_nPageCount;
    const int result = dialog.DoModal();
    if (result == ui::IDOK) request.m_nPage = dialog.m_nPage;
    return result;
  });
  kelda::CPageConvertDialog::SetRunner([](kelda::CPageConvertDialog& request) {
    CPageConvertDialog dialog;
    dialog.m_nFileType = request.m_nFileType;
    dialog.m_nImageKind = request.m_nImageKind;
    dialog.m_bAllPages = request.m_bAllPages;
    const int result = dialog.DoModal();
    if (result == ui::IDOK) {
      request.m_nFileType = dialog.m_nFileType;
      request.m_bAllPages = dialog.m_bAllPages;
    }
    return result;
  });
}

}  // namespace kelda::imagecmd
