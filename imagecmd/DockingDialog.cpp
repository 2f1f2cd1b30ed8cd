/*
 * Runs the join dialog and leaves the operator's answers in public members for the caller. Opening
 * fills the list from the installed document source, copies the saved option choices into the
 * shown ones and then clears and disables those whose parent option is off. After that each click
 * handler copies its control into the members, and the handlers of parent options also switch
 * their dependants and redraw with UpdateData(false). Clearing touches the shown members only,
 * while a click on a dependent option writes both the shown and the saved one.
 */
#include "imagecmd/DockingDialog.h"

#include "app/QUILLARNDoc.h"
#include "frame/StartupFrame.h"

namespace kelda {

using namespace docking;
using ui::ControlKind;

namespace docking {
namespace {

// A static inside the function is built on first use, so a source can be installed or asked for
// even during another file's static initialisation.
DocumentList& Source() {
  static DocumentList list;
  return list;
}

ui::DialogTemplate Template() {
  ui::DialogTemplate t{kTemplate, "結合", 210, 150, {}};
  t.controls = {
      {2226, ControlKind::Static, "結合するイメージ(&I):", RECT{7, 7, 100, 8}},
      {kImageList, ControlKind::Combo, "", RECT{7, 17, 140, 80}, ui::CBS_DROPDOWNLIST},
      {2227, ControlKind::Group, "結合する位置:", RECT{7, 36, 140, 52}},
      {kTop, ControlKind::Radio, "上(&T)", RECT{62, 46, 30, 10}, ui::WS_GROUP},
      {kRight, ControlKind::Radio, "右(&R)", RECT{100, 60, 30, 10}},
      {kBottom, ControlKind::Radio, "下(&B)", RECT{62, 74, 30, 10}},
      {kLeft, ControlKind::Radio, "左(&L)", RECT{20, 60, 30, 10}},
      {kOverlap, ControlKind::Check, "重ねて結合する(&P)", RECT{7, 94, 140, 10}, ui::WS_GROUP},
      {kCorrect, ControlKind::Check, "結合するイメージを補正する(&A)", RECT{17, 106, 140, 10}},
      {kSizeMatch, ControlKind::Check, "サイズ合わせを行う(&S)", RECT{27, 118, 130, 10}},
      {kCutOverlap, ControlKind::Check, "重複した部分を切り取る(&C)", RECT{17, 130, 140, 10}},
      {ui::IDOK, ControlKind::DefPush, "OK", RECT{155, 7, 48, 14}},
      {ui::IDCANCEL, ControlKind::Push, "キャンセル", RECT{155, 24, 48, 14}},
  };
  return t;
}

}  // namespace

void SetImageDocuments(DocumentList list) { Source() = std::move(list); }

// Calling an empty std::function throws, so the source is tested first and an empty list stands
// for none.
std::vector<CQUILLARNDoc*> ImageDocuments() { return Source() ? Source()() : std::vector<CQUILLARNDoc*>{}; }

}  // namespace docking

CDockingDialog::CDockingDialog(ui::Window* parent) : ui::Dialog(docking::Template(), parent) {}

const ui::CommandMap& CDockingDialog::Commands() const {
  using D = CDockingDialog;
  // The range entry sends all four position buttons to one handler, which relies on the ids from
  // kTop to kLeft being consecutive.
  static const ui::CommandMap map(ui::Dialog::Commands(),
                                  {
                                      ui::OnNotifyRange(kTop, kLeft, ui::BN_CLICKED, &D::OnPosition),
                                      ui::OnNotify(kOverlap, ui::BN_CLICKED, &D::OnOverlap),
                                      ui::OnNotify(kCorrect, ui::BN_CLICKED, &D::OnCorrect),
                                      ui::OnNotify(kSizeMatch, ui::BN_CLICKED, &D::OnSizeMatch),
                                      ui::OnNotify(kCutOverlap, ui::BN_CLICKED, &D::OnCutOverlap),
                                      ui::OnNotify(kImageList, ui::CBN_SELCHANGE, &D::OnSelectImage),
                                  });
  return map;
}

void CDockingDialog::DoDataExchange(ui::DataExchange& dx) {
  dx.Radio(kTop, m_nPosition);
  dx.Check(kOverlap, m_bOverlap);
  dx.Check(kCorrect, m_bCorrect);
  dx.Check(kSizeMatch, m_bSizeMatch);
  dx.Check(kCutOverlap, m_bCutOverlap);
}

bool CDockingDialog::OnInitDialog() {
  ui::Dialog::OnInitDialog();
  ResetItemContent(kImageList);
  for (CQUILLARNDoc* doc : ImageDocuments()) {
    // The current document and null entries get no row, so m_nImageIndex counts the listed
    // documents only. With A, B and C open and B current, row 1 is C; a caller that maps the index
    // back has to skip the same entries.
    if (doc && doc != m_pCurrentDoc) AddItemString(kImageList, doc->GetFileDisplayName());
  }
  SetItemSel(kImageList, 0);
  // The saved choices are loaded first and then masked from the parent down, so the order of the
  // two tests below matters.
  m_bCorrect = m_bSavedCorrect;
  m_bSizeMatch = m_bSavedSizeMatch;
  m_bCutOverlap = m_bSavedCutOverlap;
  if (!m_bOverlap) {
    EnableItem(kCorrect, false);
    EnableItem(kSizeMatch, false);
    EnableItem(kCutOverlap, false);
    m_bCorrect = m_bSizeMatch = m_bCutOverlap = 0;
  }
  // With overlap on, a saved correct of 0 and a saved size match of 1, size match is shown off and
  // disabled here while its saved 1 waits for correct to be switched on.
  if (!m_bCorrect) {
    EnableItem(kSizeMatch, false);
    m_bSizeMatch = 0;
  }
  UpdateData(false);
  return true;
}

// The ids run from 2220 to 2223, so kBottom, 2222, gives position 2.
void CDockingDialog::OnPosition(uint32_t id) { m_nPosition = int(id - kTop); }

void CDockingDialog::OnOverlap() {
  m_bOverlap = IsItemChecked(kOverlap) ? 1 : 0;
  if (m_bOverlap) {
    // Correct has to be restored before FollowCorrect, which reads it to decide about size match.
    m_bCorrect = m_bSavedCorrect;
    EnableItem(kCorrect, true);
    FollowCorrect();
    m_bCutOverlap = m_bSavedCutOverlap;
    EnableItem(kCutOverlap, true);
  } else {
    m_bCorrect = m_bSizeMatch = m_bCutOverlap = 0;
    EnableItem(kCorrect, false);
    EnableItem(kSizeMatch, false);
    EnableItem(kCutOverlap, false);
  }
  UpdateData(false);
}

// Changes the member and the enabling but not the check mark; both callers finish with
// UpdateData(false), which shows it.
void CDockingDialog::FollowCorrect() {
  EnableItem(kSizeMatch, m_bCorrect != 0);
  m_bSizeMatch = m_bCorrect ? m_bSavedSizeMatch : 0;
}

void CDockingDialog::OnCorrect() {
  m_bCorrect = m_bSavedCorrect = IsItemChecked(kCorrect) ? 1 : 0;
  FollowCorrect();
  UpdateData(false);
}

// No other option depends on this one, so neither enabling nor a redraw follows.
void CDockingDialog::OnSizeMatch() { m_bSizeMatch = m_bSavedSizeMatch = IsItemChecked(kSizeMatch) ? 1 : 0; }

void CDockingDialog::OnCutOverlap() { m_bCutOverlap = m_bSavedCutOverlap = IsItemChecked(kCutOverlap) ? 1 : 0; }

void CDockingDialog::OnSelectImage() { m_nImageIndex = GetItemSel(kImageList); }

bool CDockingDialog::OnHelpInfo(uint32_t controlId) {
  // OK and Cancel have ids common to all dialogs and so need contexts of this dialog's own; the
  // other controls answer with their id.
  const uint32_t context = controlId == ui::IDOK ? 99545 : controlId == ui::IDCANCEL ? 99645 : controlId;
  ShowControlHelp(this, context);
  return true;
}

}  // namespace kelda
