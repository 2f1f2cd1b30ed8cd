// The main frame's Options command: its settings through the options sheet and back.

#include <memory>

#include "app/DetailView.h"
#include "app/QUILLARNDoc.h"
#include "app/QUILLARNView.h"
#include "frame/FrameServices.h"
#include "frame/MainFrame.h"
#include "frame/OptionPropSheet.h"
#include "platform/ui/Application.h"
#include "platform/ui/Document.h"

namespace kelda {
namespace {

// Runs the Options command as a round trip between the frame's settings and a modal sheet.
// OnOptions fills the sheet, shows it and, on OK, copies the values back, publishes them and then
// updates the views that the changes affect. Both copy directions go through PairOptions, so they
// cannot disagree about which fields belong together. The old values have to be captured before
// the copy back, and publishing has to come before the view updates.
void UpdateDocumentsOf(const ui::DocumentType* type, intptr_t hint) {
  if (!type) return;
  for (const auto& doc : type->Documents()) doc->UpdateAllViews(nullptr, hint);
}

EditOptionValues EditValuesOf(const MainFrameSettings& s) {
  return {s.m_bChangeEditDrawColor, s.m_bChangeEditEraseColor, s.m_crEditDrawColor,
          s.m_crEditEraseColor,     s.m_crEditRubberBandColor, s.m_aEditCustomColors};
}

// Every option value of the frame with its place in the sheet, each pair handed to `copy` (frame
// value, sheet value); one list serves both directions.
template <class Settings, class Sheet, class Copy>
void PairOptions(Settings& s, Sheet& sheet, Copy copy) {
  // An option listed here travels both ways; one left out would neither reach the sheet nor come
  // back. For example, a JPEG quality of 90 is put into m_nQuality, and if the user makes it 75,
  // the take pass writes 75 to m_nJpegQuality.
  auto& view = sheet.m_viewOptionPage;
  copy(s.m_nPromote, view.m_nPromote);
  copy(s.m_bRapidView, view.m_bRapidView);
  copy(s.m_bViewMaximize, view.m_bViewMaximize);
  copy(s.m_nMagnifyGlassScale, view.m_nMagnifyGlassScale);
  copy(s.m_nMagnifyGlassSizeX, view.m_nMagnifyGlassSizeX);
  copy(s.m_nMagnifyGlassSizeY, view.m_nMagnifyGlassSizeY);
  auto& file = sheet.m_fileExtensionPage;
  copy(s.m_nDefaultResolution, file.m_nResolution);
  copy(s.m_nJpegQuality, file.m_nQuality);
  auto& general = sheet.m_generalPage;
  copy(s.m_nRecentFileCount, general.m_nRecentFileCount);
  copy(s.m_nScanSettingList, general.m_nScanSettingList);
  copy(s.m_nCropBasePoint, general.m_nCropBasePoint);
  copy(s.m_bImageSmooth, general.m_bImageSmooth);
  copy(s.m_bUseTempFile, general.m_bUseTempFile);
  copy(s.m_bUserTempFolder, general.m_bUserTempFolder);
  copy(s.m_strTempFolder, general.m_strTempFolder);
  copy(s.m_bTempCompress, general.m_bTempCompress);
  auto& unit = sheet.m_unitOptionPage;
  copy(s.m_nPaperUnit, unit.m_nPaperUnit);
  copy(s.m_nUnit, unit.m_nUnit);
  copy(s.m_nScale, unit.m_nScale);
  copy(s.m_nScaleBase, unit.m_nScaleBase);
  auto& edit = sheet.m_editOptions;
  copy(s.m_bChangeEditDrawColor, edit.bChangeDrawColor);
  copy(s.m_bChangeEditEraseColor, edit.bChangeEraseColor);
  copy(s.m_crEditDrawColor, edit.crDrawColor);
  copy(s.m_crEditEraseColor, edit.crEraseColor);
  copy(s.m_crEditRubberBandColor, edit.crRubberBandColor);
  copy(s.m_aEditCustomColors, edit.aCustomColors);
  auto& thumbnail = sheet.m_thumbnailOptionPage;
  copy(s.m_nThumbnailPromote, thumbnail.m_nThumbnailPromote);
  copy(s.m_nThumbnailSize, thumbnail.m_nThumbnailSize);
  copy(s.m_bThumbnailPreview, thumbnail.m_bThumbnailPreview);
  copy(s.m_aToolSettings, sheet.m_toolOptionPage.m_aToolSettings);
}

template <class To, class From>
void Assign(To& to, const From& from) {
  // The explicit cast lets the two sides hold an option in different types. It does no range
  // check.
  to = static_cast<To>(from);
}

}  // namespace

void PutOptionsIntoSheet(const MainFrameSettings& s, COptionPropSheet& sheet) {
  // The settings are const here and the sheet is const in the opposite function, so a copy in the
  // wrong direction does not compile.
  PairOptions(s, sheet, [](const auto& frameValue, auto& sheetValue) { Assign(sheetValue, frameValue); });
}

void TakeOptionsFromSheet(const COptionPropSheet& sheet, MainFrameSettings& s) {
  PairOptions(s, sheet, [](auto& frameValue, const auto& sheetValue) { Assign(frameValue, sheetValue); });
}

void CMainFrame::OnOptions() {
  // The cast gives null for a view of another kind, which is then left alone. The edit ends even
  // if the sheet is cancelled later.
  if (auto* view = dynamic_cast<IMainImageView*>(GetActiveView()); view && view->IsEditInProgress())
    view->EndCurrentEdit();

  // The values documents changed since (the frame's options they read) come back first.
  CollectFrameOptions(*this);
  COptionPropSheet sheet;
  PutOptionsIntoSheet(*this, sheet);
  // Leaving here keeps the collected values and skips publishing and redrawing.
  if (sheet.DoModal() != ui::IDOK) return;

  const EditOptionValues editBefore = EditValuesOf(*this);
  const BOOL previewBefore = m_bThumbnailPreview;
  TakeOptionsFromSheet(sheet, *this);
  ApplyWorkFileMode(*this);
  // Follows the copy back so that the new values go out, and precedes the updates below so that
  // redrawing views find them.
  PublishFrameOptions(*this);
  // The five colours decide how edits are previewed; the custom colours alone show nowhere.
  EditOptionValues editAfter = EditValuesOf(*this);
  // With the custom colours made equal, changing only one of them compares as no change and
  // redraws nothing, while a new draw colour still differs.
  editAfter.aCustomColors = editBefore.aCustomColors;
  if (!(editAfter == editBefore) && ui::App()) {
    for (const auto& type : ui::App()->DocumentTypes())
      for (const auto& doc : type->Documents())
        if (dynamic_cast<CQUILLARNDoc*>(doc.get())) doc->UpdateAllViews(nullptr, kHintDisplayChanged);
    // The magnifier is no document view: it hears of the new colours on its own.
    if (CDetailView* magnifier = CDetailView::GetMagnifier()) magnifier->OnUpdate(nullptr, kHintDisplayChanged, nullptr);
  }
  // A template that is not set is skipped by the helper.
  if (m_bThumbnailPreview != previewBefore) {
    UpdateDocumentsOf(TheFrameServices().searchTemplate, kHintDisplayChanged);
    UpdateDocumentsOf(TheFrameServices().browseTemplate, kHintDisplayChanged);
  }
}

}  // namespace kelda
