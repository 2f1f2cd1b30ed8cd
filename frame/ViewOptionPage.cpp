/*
 * Shows the display settings as one page and keeps the choices in the page's public members.
 * OnInitDialog fills the two combos, whose handlers then write each pick straight to its member.
 * DoDataExchange carries the check boxes and the magnifier size, while OnChangeSize also stores a
 * size as it is typed. The members therefore have to hold the starting values before the dialog
 * opens.
 */
#include "frame/ViewOptionPage.h"

#include <cctype>
#include <charconv>
#include <string>

#include "frame/OptionChoices.h"
#include "platform/ui/Prompter.h"

namespace kelda {
namespace {

using ui::ControlKind;

// Built on the first call and kept until the program ends, so the reference stays valid for every
// page constructed from it.
const ui::DialogTemplate& PageTemplate() {
  static const ui::DialogTemplate tpl{
      CViewOptionPage::IDD,
      "表示設定",
      250,
      150,
      {
          {8201, ControlKind::Static, "強調(&P):", {7, 9, 70, 8}},
          {CViewOptionPage::IDC_PROMOTE, ControlKind::Combo, "", {80, 7, 80, 14}, ui::CBS_DROPDOWNLIST},
          {CViewOptionPage::IDC_RAPID_VIEW, ControlKind::Check, "高速(&R)", {7, 28, 100, 10}},
          {CViewOptionPage::IDC_VIEW_MAXIMIZE, ControlKind::Check, "最大化(&M)", {7, 44, 100, 10}},
          {8202, ControlKind::Static, "虫眼鏡のサイズ(&S):", {7, 64, 70, 8}},
          {CViewOptionPage::IDC_MAGNIFY_SIZE_X, ControlKind::Edit, "", {80, 62, 36, 14}},
          {8203, ControlKind::Static, "x", {120, 64, 8, 8}},
          {CViewOptionPage::IDC_MAGNIFY_SIZE_Y, ControlKind::Edit, "", {130, 62, 36, 14}},
          {8204, ControlKind::Static, "ピクセル", {170, 64, 40, 8}},
          {8205, ControlKind::Static, "虫眼鏡の倍率(&C):", {7, 84, 70, 8}},
          {CViewOptionPage::IDC_MAGNIFY_SCALE, ControlKind::Combo, "", {80, 82, 36, 14}, ui::CBS_DROPDOWNLIST},
          {8206, ControlKind::Static, "倍", {120, 84, 20, 8}},
      }};
  return tpl;
}

}  // namespace

CViewOptionPage::CViewOptionPage() : SheetPage(PageTemplate()) {}

const ui::CommandMap& CViewOptionPage::Commands() const {
  using P = CViewOptionPage;
  // One map serves all pages, since its entries name member functions and not an object. The range
  // entry needs the two size IDs to stay neighbours, 2172 and 2173.
  static const ui::CommandMap map(SheetPage::Commands(),
                                  {
                                      ui::OnNotify(IDC_PROMOTE, ui::CBN_SELCHANGE, &P::OnSelectPromote),
                                      ui::OnNotify(IDC_MAGNIFY_SCALE, ui::CBN_SELCHANGE, &P::OnSelectScale),
                                      ui::OnNotifyRange(IDC_MAGNIFY_SIZE_X, IDC_MAGNIFY_SIZE_Y, ui::EN_CHANGE, &P::OnChangeSize),
                                  });
  return map;
}

bool CViewOptionPage::OnInitDialog() {
  SheetPage::OnInitDialog();
  std::vector<OptionChoice> zooms;
  for (int zoom : {1, 2, 4, 8}) zooms.push_back({std::to_string(zoom), zoom});
  // The member keeps a value no entry has until the user picks one.
  FillChoiceCombo(*this, IDC_MAGNIFY_SCALE, zooms, m_nMagnifyGlassScale, true);
  FillChoiceCombo(*this, IDC_PROMOTE, EmphasisChoices(), m_nPromote, true);
  return true;
}

// The combos are absent here because their selection handlers store the values. Each Range follows
// the Text of the same field, so the limits of 50 to 500 apply to the number just exchanged.
void CViewOptionPage::DoDataExchange(ui::DataExchange& dx) {
  dx.Check(IDC_RAPID_VIEW, m_bRapidView);
  dx.Check(IDC_VIEW_MAXIMIZE, m_bViewMaximize);
  dx.Text(IDC_MAGNIFY_SIZE_X, m_nMagnifyGlassSizeX);
  dx.Range(IDC_MAGNIFY_SIZE_X, m_nMagnifyGlassSizeX, kMinMagnifySize, kMaxMagnifySize);
  dx.Text(IDC_MAGNIFY_SIZE_Y, m_nMagnifyGlassSizeY);
  dx.Range(IDC_MAGNIFY_SIZE_Y, m_nMagnifyGlassSizeY, kMinMagnifySize, kMaxMagnifySize);
}

// With no selection the member keeps its former value.
void CViewOptionPage::OnSelectPromote() {
  if (const auto value = SelectedChoice(*this, IDC_PROMOTE)) m_nPromote = *value;
}

void CViewOptionPage::OnSelectScale() {
  if (const auto value = SelectedChoice(*this, IDC_MAGNIFY_SCALE)) m_nMagnifyGlassScale = *value;
}

// Runs on each edit of either size field and changes the member only for a complete number within
// the limits. Typing 120 passes through 1 and 12, which are left unstored without a message,
// before 120 is kept. An emptied field is also passed over, so that the user can retype it.
void CViewOptionPage::OnChangeSize(uint32_t id) {
  const std::string text = GetItemText(id);
  if (text.empty()) return;
  // The unsigned type matters: std::isdigit is undefined for the negative values that bytes of
  // non-ASCII text would have as plain char.
  for (unsigned char c : text) {
    if (!std::isdigit(c)) {
      ui::ShowMessage(kIdsEnterInteger, ui::MB_ICONEXCLAMATION);
      FocusItem(id);
      return;
    }
  }
  int value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  // Digits alone can still exceed an int; from_chars then reports an error and the member stays as
  // it was.
  if (ec != std::errc() || end != text.data() + text.size()) return;
  if (value < kMinMagnifySize || value > kMaxMagnifySize) return;
  (id == IDC_MAGNIFY_SIZE_X ? m_nMagnifyGlassSizeX : m_nMagnifyGlassSizeY) = value;
}

}  // namespace kelda
