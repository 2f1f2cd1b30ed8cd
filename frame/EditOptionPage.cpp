// The Edit page of the options sheet (8600): the colours edits are previewed in before they are
// burnt in, chosen in the standard colour dialog with the page's 16 custom colours.

#include "frame/EditPanes.h"
#include "platform/raster/Gdi.h"
#include "platform/ui/StandardDialogs.h"

namespace kelda {

namespace {

using ui::ControlKind;
using P = CEditOptionPage;

// Three rows, with tops near 7, 26 and 45, each with a caption, a swatch and a button for the
// colour dialog. The swatches are push buttons created disabled: they show a colour and take no
// clicks.
const ui::DialogTemplate& PageTemplate() {
  static const ui::DialogTemplate tpl{
      P::IDD,
      "編集",
      210,
      209,
      {
          {P::IDC_CHANGE_DRAW_COLOR, ControlKind::Check, "編集後の色を変更(&I)", {7, 7, 90, 14}},
          {P::IDC_DRAW_COLOR, ControlKind::Push, "", {100, 7, 40, 14}, ui::WS_DISABLED},
          {P::IDC_DRAW_COLOR_BUTTON, ControlKind::Push, "色の設定(&D)...", {148, 7, 55, 14}},
          {P::IDC_CHANGE_ERASE_COLOR, ControlKind::Check, "消去した色を変更(&S)", {7, 26, 90, 14}},
          {P::IDC_ERASE_COLOR, ControlKind::Push, "", {100, 26, 40, 14}, ui::WS_DISABLED},
          {P::IDC_ERASE_COLOR_BUTTON, ControlKind::Push, "色の設定(&E)...", {148, 26, 55, 14}},
          {0xFFFF, ControlKind::Static, "編集中の色", {7, 48, 90, 8}},
          {P::IDC_RUBBER_BAND_COLOR, ControlKind::Push, "", {100, 45, 40, 14}, ui::WS_DISABLED},
          {P::IDC_RUBBER_BAND_BUTTON, ControlKind::Push, "色の設定(&R)...", {148, 45, 55, 14}},
      },
      "MS Shell Dlg",
      9};
  return tpl;
}

}  // namespace

// The page keeps a reference, not a copy, so the values must outlive it.
CEditOptionPage::CEditOptionPage(EditOptionValues& values) : SheetPage(PageTemplate()), values_(values) {}

CEditOptionPage::~CEditOptionPage() = default;

// One map serves all pages of this class: its entries name member functions, not objects. It
// extends the base page's commands, so these have to be passed in first.
const ui::CommandMap& CEditOptionPage::Commands() const {
  static const ui::CommandMap map(SheetPage::Commands(),
                                  {
                                      ui::On<P>(IDC_CHANGE_DRAW_COLOR, &P::OnChangeDrawColor),
                                      ui::On<P>(IDC_CHANGE_ERASE_COLOR, &P::OnChangeEraseColor),
                                      ui::On<P>(IDC_DRAW_COLOR_BUTTON, &P::OnDrawColorButton),
                                      ui::On<P>(IDC_ERASE_COLOR_BUTTON, &P::OnEraseColorButton),
                                      ui::On<P>(IDC_RUBBER_BAND_BUTTON, &P::OnRubberBandButton),
                                  });
  return map;
}

bool CEditOptionPage::OnInitDialog() {
  // The sheet's values as they are when the page opens.
  m_bChangeDrawColor = values_.bChangeDrawColor;
  m_bChangeEraseColor = values_.bChangeEraseColor;
  m_crDrawColor = values_.crDrawColor;
  m_crEraseColor = values_.crEraseColor;
  m_crRubberBandColor = values_.crRubberBandColor;
  m_aCustomColors = values_.aCustomColors;
  // The members are filled before the base call, so a data exchange run from there sees the stored
  // flags and not the FALSE they start with.
  SheetPage::OnInitDialog();
  // The exchange sets the check marks only; these calls bring the colour buttons and swatches into
  // line with them.
  UpdateDrawColor();
  UpdateEraseColor();
  UpdateRubberBandColor();
  return true;
}

void CEditOptionPage::DoDataExchange(ui::DataExchange& dx) {
  SheetPage::DoDataExchange(dx);
  Bind(IDC_DRAW_COLOR, m_btnDrawColor);
  Bind(IDC_ERASE_COLOR, m_btnEraseColor);
  Bind(IDC_RUBBER_BAND_COLOR, m_btnRubberBandColor);
  // The check boxes are exchanged as ints, so the flags pass through locals. On loading, the boxes
  // receive 1 or 0; on saving, what comes back is reduced to TRUE or FALSE.
  int draw = m_bChangeDrawColor ? 1 : 0, erase = m_bChangeEraseColor ? 1 : 0;
  dx.Check(IDC_CHANGE_DRAW_COLOR, draw);
  dx.Check(IDC_CHANGE_ERASE_COLOR, erase);
  if (dx.Saving()) {
    m_bChangeDrawColor = draw ? TRUE : FALSE;
    m_bChangeEraseColor = erase ? TRUE : FALSE;
  }
}

// The only place that writes to values_. Until then the choices, custom colours included, live in
// the page's members, and leaving the page without OK changes nothing outside it.
void CEditOptionPage::OnOK() {
  values_.bChangeDrawColor = m_bChangeDrawColor;
  values_.bChangeEraseColor = m_bChangeEraseColor;
  values_.crDrawColor = m_crDrawColor;
  values_.crEraseColor = m_crEraseColor;
  values_.crRubberBandColor = m_crRubberBandColor;
  values_.aCustomColors = m_aCustomColors;
}

// Flips the member instead of reading the box. This stays right because both start equal, through
// DoDataExchange, and one command arrives for one change of the box.
void CEditOptionPage::OnChangeDrawColor() {
  m_bChangeDrawColor = !m_bChangeDrawColor;
  UpdateDrawColor();
}

void CEditOptionPage::OnChangeEraseColor() {
  m_bChangeEraseColor = !m_bChangeEraseColor;
  UpdateEraseColor();
}

// The member goes in by reference; a cancelled dialog leaves it alone and the swatch needs no
// update.
void CEditOptionPage::OnDrawColorButton() {
  if (ChooseColor(m_crDrawColor)) UpdateDrawColor();
}

void CEditOptionPage::OnEraseColorButton() {
  if (ChooseColor(m_crEraseColor)) UpdateEraseColor();
}

void CEditOptionPage::OnRubberBandButton() {
  if (ChooseColor(m_crRubberBandColor)) UpdateRubberBandColor();
}

// The custom colours travel with the request and come back only on OK. All three buttons use the
// same set, so a colour mixed for drawing is on offer when the erase colour is chosen next.
bool CEditOptionPage::ChooseColor(COLORREF& color) {
  ui::ColorRequest request;
  request.color = color;
  request.custom = m_aCustomColors;
  request.owner = this;
  if (!ui::CurrentStandardDialogs().ChooseColor(request)) return false;
  color = request.color;
  m_aCustomColors = request.custom;
  return true;
}

// With the flag off the swatch takes the button face colour and looks empty. m_crDrawColor keeps
// its value, so ticking the box again brings the former colour back.
void CEditOptionPage::UpdateDrawColor() {
  EnableItem(IDC_DRAW_COLOR_BUTTON, m_bChangeDrawColor != FALSE);
  m_btnDrawColor.SetColor(m_bChangeDrawColor ? m_crDrawColor : plat::GetSysColor(plat::COLOR_BTNFACE));
}

void CEditOptionPage::UpdateEraseColor() {
  EnableItem(IDC_ERASE_COLOR_BUTTON, m_bChangeEraseColor != FALSE);
  m_btnEraseColor.SetColor(m_bChangeEraseColor ? m_crEraseColor : plat::GetSysColor(plat::COLOR_BTNFACE));
}

// No check box governs this colour, so its button is never disabled here.
void CEditOptionPage::UpdateRubberBandColor() { m_btnRubberBandColor.SetColor(m_crRubberBandColor); }

// Makes no page itself: it leaves a maker with the sheet, which hands over the values the new page
// will refer to.
void InstallEditOptionPage() {
  COptionPropSheet::SetEditPageMaker(
      [](EditOptionValues& values) -> std::unique_ptr<ui::SheetPage> { return std::make_unique<CEditOptionPage>(values); });
}

}  // namespace kelda
