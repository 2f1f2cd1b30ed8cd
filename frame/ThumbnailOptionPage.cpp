/*
 * Shows the thumbnail size and emphasis as combos and the preview switch as a check box.
 * OnInitDialog fills the combos from the members, and each later selection writes straight to its
 * member, while the check box goes through DoDataExchange. The combo members therefore change
 * before the sheet is closed, and their values count only if it ends with OK.
 */
#include "frame/ThumbnailOptionPage.h"

#include "frame/OptionChoices.h"

namespace kelda {
namespace {

using ui::ControlKind;

const ui::DialogTemplate& PageTemplate() {
  static const ui::DialogTemplate tpl{
      CThumbnailOptionPage::IDD,
      "サムネイル",
      250,
      150,
      {
          {8701, ControlKind::Static, "強調(&P):", {7, 9, 60, 8}},
          {CThumbnailOptionPage::IDC_PROMOTE, ControlKind::Combo, "", {70, 7, 80, 14}, ui::CBS_DROPDOWNLIST},
          {8702, ControlKind::Static, "サイズ(&S):", {7, 29, 60, 8}},
          {CThumbnailOptionPage::IDC_SIZE, ControlKind::Combo, "", {70, 27, 80, 14}, ui::CBS_DROPDOWNLIST},
          {CThumbnailOptionPage::IDC_PREVIEW, ControlKind::Check, "プレビューを表示する(&V)", {7, 50, 150, 10}},
      }};
  return tpl;
}

}  // namespace

CThumbnailOptionPage::CThumbnailOptionPage() : SheetPage(PageTemplate()) {}

const ui::CommandMap& CThumbnailOptionPage::Commands() const {
  using P = CThumbnailOptionPage;
  // Built once, on the first call, and shared by all pages of this class; it extends the base
  // page's map.
  static const ui::CommandMap map(SheetPage::Commands(),
                                  {
                                      ui::OnNotify(IDC_SIZE, ui::CBN_SELCHANGE, &P::OnSelectSize),
                                      ui::OnNotify(IDC_PROMOTE, ui::CBN_SELCHANGE, &P::OnSelectPromote),
                                  });
  return map;
}

bool CThumbnailOptionPage::OnInitDialog() {
  SheetPage::OnInitDialog();
  // The member keeps a value no entry has until the user picks one.
  FillChoiceCombo(*this, IDC_SIZE, StringChoices({{817, 80}, {818, 120}, {819, 160}}), m_nThumbnailSize, true);
  FillChoiceCombo(*this, IDC_PROMOTE, EmphasisChoices(), m_nThumbnailPromote, true);
  return true;
}

// The combos are left out because their handlers already keep the members up to date.
void CThumbnailOptionPage::DoDataExchange(ui::DataExchange& dx) { dx.Check(IDC_PREVIEW, m_bThumbnailPreview); }

void CThumbnailOptionPage::OnSelectSize() {
  // What is stored is the choice's value, not its row: picking the entry of string 818 gives 120.
  // With nothing selected the member keeps its value.
  if (const auto value = SelectedChoice(*this, IDC_SIZE)) m_nThumbnailSize = *value;
}

void CThumbnailOptionPage::OnSelectPromote() {
  if (const auto value = SelectedChoice(*this, IDC_PROMOTE)) m_nThumbnailPromote = *value;
}

}  // namespace kelda
