/*
 * Runs two small dialogs that share one table of targets and one routine that fills the file type
 * list. A target number picks the row with the caption, image kind and help contexts; the colour
 * dialog takes it from m_nMode, the plain one derives it from m_nConvertKind. OnInitDialog reads
 * the members into the controls, and the handlers write each choice back at once. The members can
 * therefore have changed even when the dialog is cancelled, so a caller uses them only after IDOK.
 */
#include "imagecmd/ConvDepthDialog.h"

#include <algorithm>

#include "app/ImageFilter.h"
#include "frame/StartupFrame.h"
#include "imagecmd/ColorChooser.h"
#include "imagecmd/ImageCmdStrings.h"
#include "platform/ui/StandardDialogs.h"

namespace kelda {

using ui::ControlKind;

namespace convdepth {
namespace {

// These lists decide which types a multi-page save offers; a type in neither is dropped from the
// list. Each LSB type is the MSB type at the same place plus one, as in 4 and 3 or 38 and 37.
constexpr int kLsbTypes[] = {4, 6, 11, 13, 15, 17, 19, 21, 23, 25, 36, 38};
constexpr int kMsbTypes[] = {3, 5, 10, 12, 14, 16, 18, 20, 22, 24, 35, 37};

struct TargetRow {
  uint32_t caption;
  int imageKind;
  // Help contexts: OK, fore swatch, back swatch, fore button, back button, list (Cancel is OK + 100).
  uint32_t ok, foreSwatch, backSwatch, foreButton, backButton, list;
};
// Indexed by target, so the rows must stay in the order kGrey, kPalette, kColor.
constexpr TargetRow kTargets[] = {
    {147, CImageFilter::kGrey, 99548, 20105, 20107, 20106, 20108, 20109},
    {148, CImageFilter::kPalette, 99553, 20100, 20102, 20101, 20103, 20104},
    {844, CImageFilter::kColor, 99554, 20110, 20112, 20111, 20113, 20114},
};

// A target out of range takes the nearest row instead of reading past the table: -1 gives row 0
// and 5 gives row 2.
const TargetRow& Row(int target) { return kTargets[std::clamp(target, 0, 2)]; }

// Cancel has no field of its own: for grey scale it gives 99548 + 100 = 99648. An id without a
// case is returned unchanged and serves as its own context.
uint32_t HelpContext(int target, uint32_t id) {
  const TargetRow& r = Row(target);
  switch (id) {
    case ui::IDOK: return r.ok;
    case ui::IDCANCEL: return r.ok + 100;
    case kForeSwatch: return r.foreSwatch;
    case kBackSwatch: return r.backSwatch;
    case kForeButton: return r.foreButton;
    case kBackButton: return r.backButton;
    case kList:
    case kColorList: return r.list;
    default: return id;
  }
}

// The swatches start disabled and are enabled by the two Update methods. The combo's height of 80
// reaches below the dialog's 84 units because Windows counts the dropped list in it.
ui::DialogTemplate ColorTemplate() {
  ui::DialogTemplate t{kColorTemplate, "", 200, 84, {}};
  t.controls = {
      {2370, ControlKind::Static, "前景色:", RECT{7, 9, 40, 8}},
      {kForeSwatch, ControlKind::Push, "", RECT{50, 7, 30, 12}, ui::WS_DISABLED},
      {kForeButton, ControlKind::Push, "色の設定(&F)...", RECT{86, 6, 60, 14}},
      {2371, ControlKind::Static, "背景色:", RECT{7, 27, 40, 8}},
      {kBackSwatch, ControlKind::Push, "", RECT{50, 25, 30, 12}, ui::WS_DISABLED},
      {kBackButton, ControlKind::Push, "色の設定(&B)...", RECT{86, 24, 60, 14}},
      {2372, ControlKind::Static, "ファイルの種類(&T):", RECT{7, 47, 70, 8}},
      {kColorList, ControlKind::Combo, "", RECT{7, 57, 130, 80}, ui::CBS_DROPDOWNLIST},
      {ui::IDOK, ControlKind::DefPush, "OK", RECT{146, 44, 47, 14}},
      {ui::IDCANCEL, ControlKind::Push, "キャンセル", RECT{146, 62, 47, 14}},
  };
  return t;
}

ui::DialogTemplate PlainTemplate() {
  ui::DialogTemplate t{kTemplate, "", 200, 48, {}};
  t.controls = {
      {2373, ControlKind::Static, "ファイルの種類(&T):", RECT{7, 9, 70, 8}},
      {kList, ControlKind::Combo, "", RECT{7, 20, 130, 80}, ui::CBS_DROPDOWNLIST},
      {ui::IDOK, ControlKind::DefPush, "OK", RECT{146, 7, 47, 14}},
      {ui::IDCANCEL, ControlKind::Push, "キャンセル", RECT{146, 25, 47, 14}},
  };
  return t;
}

}  // namespace

// Shared by both dialogs. `fileType` is a reference to the dialog's member, so the change of byte
// order reaches the caller even if the user never touches the list.
void FillFileTypeList(ui::Dialog& dlg, uint32_t listId, int target, int multiPage, int lsbOrder, int& fileType) {
  CImageFilter filter;
  int count = 0;
  const ImageFilterEntry* entries = filter.BuildList(0, &count, Row(target).imageKind, multiPage ? TRUE : FALSE, FALSE);
  // Must come before the loop, which compares each entry with the converted type; an MSB type
  // would otherwise find no match in an LSB list.
  if (multiPage) fileType = CImageFilter::GetByteOrderVariant(lsbOrder ? TRUE : FALSE, fileType);
  dlg.ResetItemContent(listId);
  int selected = -1;
  // A null entry table leaves the list empty.
  for (int i = 0; entries && i < count; ++i) {
    const int type = entries[i].type;
    if (multiPage) {
      const auto& set = lsbOrder ? kLsbTypes : kMsbTypes;
      if (std::find(std::begin(set), std::end(set), type) == std::end(set)) continue;
    }
    // The row is counted from the list, not taken from `i`, because skipped entries make the two
    // drift apart: if entry 0 is filtered out, entry 1 lands in row 0.
    const int row = dlg.GetItemCount(listId);
    dlg.AddItemString(listId, entries[i].description);
    dlg.SetItemData(listId, row, type);
    // The first match wins if a type occurs twice. Without a match `selected` stays -1 and
    // `fileType` keeps its value.
    if (type == fileType && selected < 0) selected = row;
  }
  dlg.SetItemSel(listId, selected);
}

}  // namespace convdepth

using namespace convdepth;

// ---- with colours ----

CConvDepthColorBtnDialog::CConvDepthColorBtnDialog(ui::Window* parent) : ui::Dialog(ColorTemplate(), parent) {}

const ui::CommandMap& CConvDepthColorBtnDialog::Commands() const {
  using D = CConvDepthColorBtnDialog;
  // Built once on first use and shared by all instances; it extends the base dialog's map, so the
  // base commands keep working.
  static const ui::CommandMap map(ui::Dialog::Commands(),
                                  {
                                      ui::OnNotify(kForeButton, ui::BN_CLICKED, &D::OnForeColor),
                                      ui::OnNotify(kBackButton, ui::BN_CLICKED, &D::OnBackColor),
                                      ui::OnNotify(kColorList, ui::CBN_SELCHANGE, &D::OnSelectType),
                                  });
  return map;
}

// The swatches have to be bound before the Update methods set their colours.
bool CConvDepthColorBtnDialog::OnInitDialog() {
  ui::Dialog::OnInitDialog();
  Bind(kForeSwatch, m_btnFore);
  Bind(kBackSwatch, m_btnBack);
  SetWindowText(ImageCmdText(Row(m_nMode).caption));
  UpdateForeColor();
  UpdateBackColor();
  FillFileTypeList();
  return true;
}

void CConvDepthColorBtnDialog::UpdateForeColor() {
  EnableItem(kForeButton, true);
  EnableItem(kForeSwatch, true);
  m_btnFore.SetColor(m_crFore);
}

void CConvDepthColorBtnDialog::UpdateBackColor() {
  EnableItem(kBackButton, true);
  EnableItem(kBackSwatch, true);
  m_btnBack.SetColor(m_crBack);
}

void CConvDepthColorBtnDialog::FillFileTypeList() {
  // The namespace has to be named here, since the member function of the same name hides the free
  // one.
  convdepth::FillFileTypeList(*this, kColorList, m_nMode, m_bMultiPage, m_bLsbOrder, m_nFileType);
}

// `color` changes only if the user confirms, so a cancelled choice keeps the old one.
void CConvDepthColorBtnDialog::ChooseSideColor(COLORREF& color) {
  if (m_nMode == kGrey) {
    CSelectColorDialog chooser(this);
    chooser.m_crColor = color;
    chooser.m_nColors = 256;
    // Entry i is the grey with all three parts equal to i, so 128 gives (128, 128, 128) and the
    // choice stays within grey scale.
    for (int i = 0; i < 256; ++i) chooser.m_palette[size_t(i)] = RGBQUAD{BYTE(i), BYTE(i), BYTE(i), 0};
    chooser.m_nImageKind = 1;
    chooser.m_nDisplayMode = 1;
    if (chooser.DoModal() == ui::IDOK) color = chooser.m_crColor;
    return;
  }
  ui::ColorRequest request;
  request.color = color;
  request.custom = m_acrCustom;
  request.owner = this;
  const bool chosen = ui::CurrentStandardDialogs().ChooseColor(request);
  // Custom colours are taken back even after a cancel, so those mixed in the dialog are there the
  // next time.
  m_acrCustom = request.custom;
  if (chosen) color = request.color;
}

void CConvDepthColorBtnDialog::OnForeColor() {
  ChooseSideColor(m_crFore);
  UpdateForeColor();
}

void CConvDepthColorBtnDialog::OnBackColor() {
  ChooseSideColor(m_crBack);
  UpdateBackColor();
}

void CConvDepthColorBtnDialog::OnSelectType() {
  const int row = GetItemSel(kColorList);
  // The item data holds the type, which is unrelated to the row number. With no row selected the
  // old type stays.
  if (row >= 0) m_nFileType = int(GetItemData(kColorList, row));
}

bool CConvDepthColorBtnDialog::OnHelpInfo(uint32_t controlId) {
  ShowControlHelp(this, HelpContext(m_nMode, controlId));
  return true;
}

// ---- file type alone ----

CConvDepthDialog::CConvDepthDialog(ui::Window* parent) : ui::Dialog(PlainTemplate(), parent) {}

const ui::CommandMap& CConvDepthDialog::Commands() const {
  static const ui::CommandMap map(ui::Dialog::Commands(),
                                  {ui::OnNotify(kList, ui::CBN_SELCHANGE, &CConvDepthDialog::OnSelectType)});
  return map;
}

// Kinds 7 and 10 both end in grey scale and share the default with any other value.
int CConvDepthDialog::Target() const {
  switch (m_nConvertKind) {
    case 3: return kPalette;
    case 8: return kColor;
    default: return kGrey;
  }
}

bool CConvDepthDialog::OnInitDialog() {
  ui::Dialog::OnInitDialog();
  SetWindowText(ImageCmdText(Row(Target()).caption));
  FillFileTypeList();
  return true;
}

void CConvDepthDialog::FillFileTypeList() {
  convdepth::FillFileTypeList(*this, kList, Target(), m_bMultiPage, m_bLsbOrder, m_nFileType);
}

void CConvDepthDialog::OnSelectType() {
  const int row = GetItemSel(kList);
  if (row >= 0) m_nFileType = int(GetItemData(kList, row));
}

bool CConvDepthDialog::OnHelpInfo(uint32_t controlId) {
  // Only the controls this dialog owns are looked up in the table; 0 marks the rest, whose own id
  // is passed on.
  const uint32_t id = controlId == ui::IDOK || controlId == ui::IDCANCEL || controlId == kList ? controlId : 0;
  ShowControlHelp(this, id ? HelpContext(Target(), id) : controlId);
  return true;
}

}  // namespace kelda
