/*
 * Runs the page-setup dialog and its live preview. RunPageSetup copies the kept options and
 * printer records into the dialog's members, runs it modally and stores the results according to
 * how it ended. In between, the members are the state: handlers change them, the Fill methods
 * write them to the controls, and DrawPreview asks ReadPrinter for the printer's geometry and
 * PlaceOnPreview for the image's position. The printer records must be set before the dialog
 * opens, because OnInitDialog looks up the destination from them.
 */
#include "app/PrintSetupDialog.h"

#include <algorithm>

#include "app/KeldaStrings.h"
#include "app/PrintLayout.h"
#include "app/PrintOptions.h"
#include "image/Dib.h"
#include "platform/core/StringTable.h"
#include "platform/ui/PageJob.h"
#include "platform/ui/PrintDialog.h"
#include "platform/ui/Prompter.h"
#include "platform/ui/StandardDialogs.h"

namespace kelda {

namespace {

// These limits serve the spin control, the check while typing and the final check in OnOK, so the
// three agree.
constexpr int kMinPercent = 25;
constexpr int kMaxPercent = 400;

}  // namespace

const ui::DialogTemplate& CPrintSetupDialog::Template() {
  using K = ui::ControlKind;
  // Built on the first call and shared by later dialogs. The spin control uses UDS_AUTOBUDDY,
  // which pairs it with the control before it, so kPercentSpin has to stay directly after
  // kPercent.
  static const ui::DialogTemplate tpl{
      IDD,
      "ページ設定",
      280,
      246,
      {
          {kSample, K::Frame, "", {8, 8, 100, 110}},
          {kSampleShadow, K::Static, "", {108, 12, 4, 106}, ui::SS_HIDDEN},
          {kSampleEdge, K::Static, "", {12, 118, 100, 4}, ui::SS_HIDDEN},
          {kPaperGroup, K::Group, "用紙", {116, 8, 156, 50}},
          {kPaperSizeLabel, K::Static, "サイズ(&Z):", {124, 22, 50, 8}},
          {kPaperSize, K::Combo, "", {176, 20, 90, 100}, ui::CBS_DROPDOWNLIST},
          {kPaperSourceLabel, K::Static, "給紙方法(&S):", {124, 38, 50, 8}},
          {kPaperSource, K::Combo, "", {176, 36, 90, 100}, ui::CBS_DROPDOWNLIST},
          {kOrientationGroup, K::Group, "印刷の向き", {116, 62, 156, 40}},
          {kPortrait, K::Radio, "縦(&O)", {124, 74, 60, 10}, ui::WS_GROUP},
          {kLandscape, K::Radio, "横(&A)", {124, 86, 60, 10}},
          {kPrinterButton, K::Push, "プリンタの設定(&P)...", {176, 106, 96, 14}},
          {kOptionsGroup, K::Group, "オプション", {8, 126, 264, 90}},
          {kScaleLabel, K::Static, "縮尺(&C):", {16, 142, 40, 8}},
          {kScale, K::Combo, "", {60, 140, 80, 100}, ui::CBS_DROPDOWNLIST | ui::WS_GROUP},
          {kPercent, K::Edit, "", {148, 140, 36, 12}, ui::ES_NUMBER},
          {kPercentSpin, K::Spin, "", {184, 140, 10, 12}, ui::UDS_SETBUDDYINT | ui::UDS_AUTOBUDDY},
          {kPercentSign, K::Static, "%", {196, 142, 10, 8}},
          {kDirect, K::Check, "直接プロッタに出力(&D)", {16, 160, 120, 10}, ui::WS_GROUP},
          {kCommand, K::Combo, "", {140, 158, 100, 100}, ui::CBS_DROPDOWNLIST},
          {kCentre, K::Check, "用紙の中央(&E)", {16, 178, 120, 10}, ui::WS_GROUP},
          {ui::IDOK, K::DefPush, "OK", {110, 224, 50, 14}, ui::WS_GROUP},
          {ui::IDCANCEL, K::Push, "キャンセル", {164, 224, 50, 14}},
          {kPrintNow, K::Push, "印刷(&R)...", {218, 224, 54, 14}},
      },
  };
  return tpl;
}

CPrintSetupDialog::CPrintSetupDialog(img::CDib* image, CThumbnail* thumbnail, int resolution, DWORD flags,
                                     ui::Window* parent)
    : ui::Dialog(Template(), parent), image_(image), thumbnail_(thumbnail), resolution_(PrintResolution(resolution)) {
  // An image takes precedence over a thumbnail. For a thumbnail the size is that of the full
  // image, so the layout is computed in full-image pixels.
  if (image_) {
    imageWidth_ = image_->GetWidth();
    imageHeight_ = image_->GetHeight();
  } else if (thumbnail_) {
    const SIZE s = thumbnail_->FullImageSize();
    imageWidth_ = s.cx;
    imageHeight_ = s.cy;
  }
  dpiX_ = dpiY_ = resolution_;
  printableWidth_ = imageWidth_;
  printableHeight_ = imageHeight_;
  m_dwFlags = flags | PSD_DISABLEMARGINS | PSD_ENABLEPAGESETUPTEMPLATE | PSD_DISABLEPAGEPAINTING;
}


bool CPrintSetupDialog::OnInitDialog() {
  ui::Dialog::OnInitDialog();
  // Comes before FillPaper and DrawPreview, which both depend on the destination. If the printer
  // isn't found, the paper controls are disabled and the preview keeps the constructor's geometry.
  if (m_hDevNames) destination_ = plat::ThePrintSystem().Find(m_hDevNames->device);
  FillPaper();
  FillScale();
  FillPercent();
  FillCommand();
  FillCentre();
  DrawPreview(true);
  return true;
}

// Entries are added in the order of the destination's lists, and OnPaperChange uses the selected
// position as an index into them, so the combos must not be sorted or filtered.
void CPrintSetupDialog::FillPaper() {
  ResetItemContent(kPaperSize);
  ResetItemContent(kPaperSource);
  const bool have = destination_ && m_hDevMode;
  for (uint32_t id : {kPaperSize, kPaperSource, kPortrait, kLandscape, kPrinterButton}) EnableItem(id, have);
  if (!have) return;
  const plat::PrintPaper* chosen = destination_->PaperFor(*m_hDevMode);
  for (size_t i = 0; i < destination_->papers.size(); ++i) {
    AddItemString(kPaperSize, destination_->papers[i].name);
    // Compared by address: an entry is selected only if PaperFor returned a pointer to that
    // element of this list.
    if (&destination_->papers[i] == chosen) SetItemSel(kPaperSize, static_cast<int>(i));
  }
  for (size_t i = 0; i < destination_->sources.size(); ++i) {
    AddItemString(kPaperSource, destination_->sources[i]);
    if (destination_->sources[i] == m_hDevMode->sourceName) SetItemSel(kPaperSource, static_cast<int>(i));
  }
  CheckRadio(kPortrait, kLandscape, m_hDevMode->Landscape() ? kLandscape : kPortrait);
}

// With direct output the combo is left empty and disabled, since OnDirect has put the mode back to
// fit. Otherwise the mode travels as item data, so OnScaleChange doesn't depend on the order of
// the entries.
void CPrintSetupDialog::FillScale() {
  ResetItemContent(kScale);
  if (m_bDirect) {
    EnableItem(kScale, false);
    return;
  }
  EnableItem(kScale, true);
  const std::pair<uint32_t, int> items[] = {{kIdsScaleFit, 0}, {kIdsScaleRealSize, 1}, {kIdsScalePercent, 2}};
  for (int i = 0; i < 3; ++i) {
    AddItemString(kScale, plat::LoadText(items[i].first));
    SetItemData(kScale, i, items[i].second);
    if (items[i].second == m_nScaleMode) SetItemSel(kScale, i);
  }
}

// Writing the field may raise EN_CHANGE. That does no harm, because OnPercentChange ignores a
// number equal to m_nPercent and text that yields no number.
void CPrintSetupDialog::FillPercent() {
  const bool on = m_nScaleMode == 2;
  if (on) {
    SetItemRange(kPercentSpin, kMinPercent, kMaxPercent);
    SetItemInt(kPercent, m_nPercent);
  } else {
    SetItemText(kPercent, "");
  }
  EnableItem(kPercent, on);
  EnableItem(kPercentSpin, on);
}

// Also sets the direct check box from m_bDirect, so the box follows the member after OnDirect
// flips it.
void CPrintSetupDialog::FillCommand() {
  CheckItem(kDirect, m_bDirect ? 1 : 0);
  ResetItemContent(kCommand);
  if (!m_bDirect) {
    EnableItem(kCommand, false);
    return;
  }
  EnableItem(kCommand, true);
  const std::pair<uint32_t, int> items[] = {{kIdsCommandRtl, 0}, {kIdsCommandRaster, 1}, {kIdsCommandRasterBinary, 2}};
  for (int i = 0; i < 3; ++i) {
    AddItemString(kCommand, plat::LoadText(items[i].first));
    SetItemData(kCommand, i, items[i].second);
    if (items[i].second == m_nCommand) SetItemSel(kCommand, i);
  }
}

// Direct output shows the box unchecked but leaves m_bCenter alone, so the earlier choice returns
// when direct output is switched off.
void CPrintSetupDialog::FillCentre() {
  if (m_bDirect) {
    EnableItem(kCentre, false);
    CheckItem(kCentre, 0);
  } else {
    EnableItem(kCentre, true);
    CheckItem(kCentre, m_bCenter ? 1 : 0);
  }
}

// Other notifications from the controls listed here also return true and go no further; only
// unlisted ids reach the base class.
bool CPrintSetupDialog::OnCommand(uint32_t id, uint32_t code) {
  switch (id) {
    case kScale:
      if (code == ui::CBN_SELCHANGE) OnScaleChange();
      return true;
    case kPercent:
      if (code == ui::EN_CHANGE) OnPercentChange();
      return true;
    case kCommand:
      // No redraw is needed, as the plotter command plays no part in the preview's layout.
      if (code == ui::CBN_SELCHANGE && GetItemSel(kCommand) >= 0)
        m_nCommand = static_cast<int>(GetItemData(kCommand, GetItemSel(kCommand)));
      return true;
    case kDirect:
      if (code == ui::BN_CLICKED) OnDirect();
      return true;
    case kCentre:
      if (code == ui::BN_CLICKED) OnCentre();
      return true;
    case kPaperSize:
    case kPaperSource:
      if (code == ui::CBN_SELCHANGE) OnPaperChange();
      return true;
    case kPortrait:
    case kLandscape:
      if (code == ui::BN_CLICKED) OnOrientation(id == kLandscape);
      return true;
    case kPrinterButton:
      if (code == ui::BN_CLICKED) OnPrinterButton();
      return true;
    case kPrintNow:
      if (code == ui::BN_CLICKED) {
        // Set before OnOK so that it already holds when the dialog ends. If OnOK refuses the
        // percentage, a modal dialog has no result yet and the flag is taken back; otherwise a
        // later plain OK would count as a print request.
        m_bPrintNow = TRUE;
        OnOK();
        if (IsModal() && !Result()) m_bPrintNow = FALSE;
      }
      return true;
    default:
      return ui::Dialog::OnCommand(id, code);
  }
}

void CPrintSetupDialog::OnScaleChange() {
  const int sel = GetItemSel(kScale);
  if (sel < 0) return;
  const int mode = static_cast<int>(GetItemData(kScale, sel));
  if (mode != m_nScaleMode) {
    m_nScaleMode = mode;
    // Only mode 2 uses a percentage. The layout code applies it in mode 1 as well, so a leftover
    // 50 would halve an image meant to print at real size.
    if (mode != 2) m_nPercent = 100;
    DrawPreview(true);
  }
  FillPercent();
}

// Runs on every edit, so unfinished numbers are ignored without a message. Typing 150 passes 1 and
// 15, both below 25, and redraws once at 150; typing 300 also previews 30 on the way. OnOK does
// the check that reports.
void CPrintSetupDialog::OnPercentChange() {
  const std::optional<int> v = GetItemInt(kPercent);
  if (!v || *v < kMinPercent || *v > kMaxPercent || *v == m_nPercent) return;
  m_nPercent = *v;
  DrawPreview(true);
}

// Switching either way returns to fit at 100 percent. The members change first because the Fill
// calls read them.
void CPrintSetupDialog::OnDirect() {
  m_nScaleMode = 0;
  m_nPercent = 100;
  m_bDirect = !m_bDirect;
  FillScale();
  FillPercent();
  FillCommand();
  FillCentre();
  DrawPreview(true);
}

// Flips the member without reading the check box, so the two must agree before the click;
// FillCentre sees to that. FillPercent also puts m_nPercent back in the field, replacing an
// out-of-range number still being typed.
void CPrintSetupDialog::OnCentre() {
  m_bCenter = !m_bCenter;
  FillScale();
  FillPercent();
  FillCommand();
  DrawPreview(true);
}

// Serves both combos and writes both selections, whichever changed. A combo without a selection
// leaves its part of the mode record as it was.
void CPrintSetupDialog::OnPaperChange() {
  if (!destination_ || !m_hDevMode) return;
  const int size = GetItemSel(kPaperSize);
  if (size >= 0 && size < static_cast<int>(destination_->papers.size())) {
    const plat::PrintPaper& p = destination_->papers[static_cast<size_t>(size)];
    m_hDevMode->paperName = p.name;
    m_hDevMode->paperSize = p.code;
    // The record holds 16-bit sizes, so a longer paper is capped at 32767 where the cast would
    // change its value.
    m_hDevMode->paperWidth = static_cast<int16_t>(std::min(p.width, 32767));
    m_hDevMode->paperLength = static_cast<int16_t>(std::min(p.length, 32767));
    m_hDevMode->fields |= plat::DM_PAPERSIZE | plat::DM_PAPERWIDTH | plat::DM_PAPERLENGTH;
  }
  const int source = GetItemSel(kPaperSource);
  if (source >= 0 && source < static_cast<int>(destination_->sources.size())) {
    m_hDevMode->sourceName = destination_->sources[static_cast<size_t>(source)];
    // Sources are numbered from 1 in the record: the third entry, index 2, is stored as 3.
    m_hDevMode->defaultSource = static_cast<int16_t>(source + 1);
    m_hDevMode->fields |= plat::DM_DEFAULTSOURCE;
  }
  DrawPreview(true);
}

// Nothing is swapped here; the preview turns because ReadPrinter asks for the geometry again with
// the new orientation.
void CPrintSetupDialog::OnOrientation(bool landscape) {
  if (!m_hDevMode) return;
  m_hDevMode->fields |= plat::DM_ORIENTATION;
  m_hDevMode->orientation = landscape ? plat::DMORIENT_LANDSCAPE : plat::DMORIENT_PORTRAIT;
  DrawPreview(true);
}

void CPrintSetupDialog::OnPrinterButton() {
  if (!m_hDevNames || !m_hDevMode) return;
  // The properties dialog is handed the dialog's own records, so after OK the paper lists and
  // orientation are read from them again.
  if (ui::CurrentPrintDialogs().RunPrinterProperties(*m_hDevNames, *m_hDevMode) == ui::IDOK) {
    FillPaper();
    DrawPreview(true);
  }
}

// The percentage is read from the field once more, since OnPercentChange skips bad values silently
// and m_nPercent may be older than the text. A missing or out-of-range number keeps the dialog
// open with the field selected for retyping.
void CPrintSetupDialog::OnOK() {
  if (m_nScaleMode == 2) {
    const std::optional<int> v = GetItemInt(kPercent);
    if (!v || *v < kMinPercent || *v > kMaxPercent) {
      ui::ShowMessage(kIdsPrintRetryRange, ui::MB_ICONEXCLAMATION, kMinPercent, kMaxPercent);
      SelectItemText(kPercent);
      FocusItem(kPercent);
      return;
    }
    m_nPercent = *v;
  }
  EndDialog(ui::IDOK);
}

bool CPrintSetupDialog::OnHelpInfo(uint32_t controlId) {
  // Relies on the numeric order of the control ids: any id numbered between kScale and kCommand
  // gets this help.
  if ((controlId >= kScale && controlId <= kCommand) || controlId == kCentre)
    return ui::CurrentHelpViewer().ShowControlHelp(*this, controlId);
  return ui::Dialog::OnHelpInfo(controlId);
}

void CPrintSetupDialog::ReadPrinter() {
  if (!destination_ || !m_hDevMode) return;
  const plat::PrinterGeometry g = ui::PageJob::GeometryFor(*destination_, *m_hDevMode);
  // An unusable geometry changes nothing, so the preview goes on with the last good values or the
  // constructor's.
  if (g.width <= 0 || g.height <= 0 || g.dpiX <= 0) return;
  dpiX_ = g.dpiX;
  dpiY_ = g.dpiY;
  printableWidth_ = g.width;
  printableHeight_ = g.height;
}

// Reads the printer afresh on each call, so handlers only have to change the members and call
// this.
void CPrintSetupDialog::DrawPreview(bool erase) {
  plat::HDC dc = ItemDC(kSample);
  if (!dc) return;
  const int cw = plat::GetDeviceCaps(dc, plat::HORZRES), ch = plat::GetDeviceCaps(dc, plat::VERTRES);
  if (erase) {
    const RECT all{0, 0, cw, ch};
    // The page rectangle can change shape between calls, and without clearing, the edges of the
    // old one would show around the new one.
    plat::FillRect(dc, &all, 0xC0C0C0);
  }
  ReadPrinter();
  // The sample page: the printable area's shape, as large as the sample allows.
  const int margin = 6;
  const int aw = std::max(cw - 2 * margin, 1), ah = std::max(ch - 2 * margin, 1);
  int pw = aw, ph = ah;
  const int64_t W = std::max(printableWidth_, 1), H = std::max(printableHeight_, 1);
  // Compares W / H with aw / ah by cross-multiplying in 64 bits. On a 100 by 110 sample, aw is 88
  // and ah 98; a 4000 by 6000 area keeps the height 98 and gets width 65, while 6000 by 4000 keeps
  // width 88 and gets height 58.
  if (W * ah > H * aw) ph = static_cast<int>(H * aw / W);
  else pw = static_cast<int>(W * ah / H);
  sampleRect_ = {(cw - pw) / 2, (ch - ph) / 2, (cw - pw) / 2 + pw, (ch - ph) / 2 + ph};
  plat::FillRect(dc, &sampleRect_, 0xFFFFFF);
  // With no picture to place, the sample shows just the empty page.
  if (!image_ && !thumbnail_) return;
  PreviewLayoutInput in;
  in.page = sampleRect_;
  in.printableWidth = printableWidth_;
  in.printableHeight = printableHeight_;
  in.dpiX = dpiX_;
  in.dpiY = dpiY_;
  in.imageWidth = imageWidth_;
  in.imageHeight = imageHeight_;
  in.resolution = resolution_;
  in.scaleMode = m_nScaleMode;
  in.percent = m_nPercent;
  in.centre = m_bCenter;
  in.direct = m_bDirect;
  const PrintPlacement p = PlaceOnPreview(in);
  // Both calls get the source in full-image pixels, the thumbnail's included.
  if (image_) image_->Draw(dc, p.source, p.dest, plat::SRCCOPY, 0);
  else thumbnail_->DrawScaled(dc, p.source, p.dest);
}

// The dialog works on copies of the printer records, so the kept ones stay as they are until it
// closes.
int RunPageSetup(CPrintSetupDialog& dialog) {
  PrintOptions& o = ThePrintOptions();
  o.RefreshPrinterDefaults(FALSE);
  dialog.m_nScaleMode = o.m_nPrintScale;
  dialog.m_nPercent = o.m_nPrintScaleSize;
  dialog.m_bDirect = o.m_bPrintDirect;
  dialog.m_bCenter = o.m_bPrintCenter;
  dialog.m_nCommand = o.m_nPrintCommand;
  // A kept printer that is gone is what the system's dialog reports as not found: forget it
  // and start again from the default printer.
  if (o.m_hDevNames && !plat::ThePrintSystem().Find(o.m_hDevNames->device)) o.RefreshPrinterDefaults(TRUE);
  dialog.m_hDevMode = plat::CopyDevMode(o.m_hDevMode.get());
  dialog.m_hDevNames = plat::CopyDevNames(o.m_hDevNames.get());
  const int result = dialog.DoModal();
  // The five options are taken over on OK alone.
  if (result == ui::IDOK) {
    o.m_nPrintScale = dialog.m_nScaleMode;
    o.m_nPrintScaleSize = dialog.m_nPercent;
    o.m_bPrintDirect = dialog.m_bDirect;
    o.m_bPrintCenter = dialog.m_bCenter;
    o.m_nPrintCommand = dialog.m_nCommand;
  }
  // The printer records come back on Cancel too, so changes of paper, source or orientation
  // outlast a cancelled dialog. Any other result leaves the kept records in place. The move
  // empties the dialog's own handles.
  if (result == ui::IDOK || result == ui::IDCANCEL) {
    o.m_hDevMode = std::move(dialog.m_hDevMode);
    o.m_hDevNames = std::move(dialog.m_hDevNames);
  }
  return result;
}

}  // namespace kelda
