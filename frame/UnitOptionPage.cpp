/*
 * Lets the user choose the unit, a scale given as two numbers, and the paper unit. OnInitDialog
 * fills the combos from the members and the selection handlers write each pick back at once, while
 * the scale numbers travel through DoDataExchange with a range check. The scale edits are enabled
 * only while the unit is not 0.
 */
#include "frame/UnitOptionPage.h"

#include "frame/OptionChoices.h"

namespace kelda {
namespace {

using ui::ControlKind;

const ui::DialogTemplate& PageTemplate() {
  static const ui::DialogTemplate tpl{
      CUnitOptionPage::IDD,
      "単位設定",
      250,
      150,
      {
          {8501, ControlKind::Static, "単位(&U):", {7, 9, 60, 8}},
          {CUnitOptionPage::IDC_UNIT, ControlKind::Combo, "", {70, 7, 70, 14}, ui::CBS_DROPDOWNLIST},
          {8502, ControlKind::Static, "縮尺(&S):", {7, 29, 60, 8}},
          {CUnitOptionPage::IDC_SCALE, ControlKind::Edit, "", {70, 27, 50, 14}, ui::ES_NUMBER},
          {8503, ControlKind::Static, "/", {124, 29, 8, 8}},
          {CUnitOptionPage::IDC_SCALE_BASE, ControlKind::Edit, "", {134, 27, 50, 14}, ui::ES_NUMBER},
          {8901, ControlKind::Static, "用紙の単位(&P):", {7, 53, 60, 8}},
          {CUnitOptionPage::IDC_PAPER_UNIT, ControlKind::Combo, "", {70, 51, 70, 14}, ui::CBS_DROPDOWNLIST},
      }};
  return tpl;
}

}  // namespace

CUnitOptionPage::CUnitOptionPage() : SheetPage(PageTemplate()) {}

const ui::CommandMap& CUnitOptionPage::Commands() const {
  using P = CUnitOptionPage;
  static const ui::CommandMap map(SheetPage::Commands(),
                                  {
                                      ui::OnNotify(IDC_UNIT, ui::CBN_SELCHANGE, &P::OnSelectUnit),
                                      ui::OnNotify(IDC_PAPER_UNIT, ui::CBN_SELCHANGE, &P::OnSelectPaperUnit),
                                  });
  return map;
}

bool CUnitOptionPage::OnInitDialog() {
  SheetPage::OnInitDialog();
  // A stored unit no entry has leaves the combo without a selection.
  FillChoiceCombo(*this, IDC_UNIT, StringChoices({{290, 0}, {291, 1}, {292, 2}, {293, 3}, {294, 4}, {295, 5}}), m_nUnit);
  EnableScale();
  // A negative result means that no entry has the stored value; the member then falls back to 0
  // along with the combo. The two combos number their units separately: string 295 is 5 for the
  // unit but 1 for the paper unit.
  if (FillChoiceCombo(*this, IDC_PAPER_UNIT, StringChoices({{291, 0}, {295, 1}}), m_nPaperUnit) < 0) {
    m_nPaperUnit = 0;
    SetItemSel(IDC_PAPER_UNIT, 0);
  }
  return true;
}

// Each range check follows its transfer because it tests the value just read. The lower limit of 1
// also keeps the scale base from being 0.
void CUnitOptionPage::DoDataExchange(ui::DataExchange& dx) {
  dx.Text(IDC_SCALE, m_nScale);
  dx.Range(IDC_SCALE, m_nScale, 1, kMaxScale);
  dx.Text(IDC_SCALE_BASE, m_nScaleBase);
  dx.Range(IDC_SCALE_BASE, m_nScaleBase, 1, kMaxScale);
}

void CUnitOptionPage::EnableScale() {
  EnableItem(IDC_SCALE, m_nUnit != 0);
  EnableItem(IDC_SCALE_BASE, m_nUnit != 0);
}

void CUnitOptionPage::OnSelectUnit() {
  const auto value = SelectedChoice(*this, IDC_UNIT);
  if (!value) return;
  m_nUnit = *value;
  if (m_nUnit == 0) {
    // Pixels have no scale.
    m_nScale = m_nScaleBase = 1;
    // The edits must be rewritten as well, or the next transfer would read the old text back into
    // the members. A scale of 1/50, for example, becomes 1/1 in both places.
    SetItemInt(IDC_SCALE, m_nScale);
    SetItemInt(IDC_SCALE_BASE, m_nScaleBase);
  }
  // This must come after m_nUnit is set, since EnableScale reads it.
  EnableScale();
}

void CUnitOptionPage::OnSelectPaperUnit() {
  if (const auto value = SelectedChoice(*this, IDC_PAPER_UNIT)) m_nPaperUnit = *value;
}

}  // namespace kelda
