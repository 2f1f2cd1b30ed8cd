// The main frame's Options command: its settings through the options sheet and back.

#include <algorithm>
#include <memory>

#include "app/QUILLARNDoc.h"
#include "app/QUILLARNView.h"
#include "frame/MainFrame.h"
#include "frame/OptionPropSheet.h"
#include "platform/ui/Application.h"
#include "platform/ui/Document.h"

namespace kelda {
namespace {

void UpdateDocumentsOf(const ui::DocumentType* type, intptr_t hint) {
  if (!type) return;
  for (const auto& doc : type->Documents()) doc->UpdateAllViews(nullptr, hint);
}

EditOptionValues EditValuesOf(const MainFrameSettings& s) {
  return {s.m_bChangeEditDrawColor, s.m_bChangeEditEraseColor, s.m_crEditDrawColor,
          s.m_crEditEraseColor,     s.m_crEditRubberBandColor, s.m_aEditCustomColors};
}

}  // namespace

void PutOptionsIntoSheet(const MainFrameSettings& s, COptionPropSheet& sheet) {
  CViewOptionPage& view = sheet.m_viewOptionPage;
  view.m_nPromote = s.m_nPromote;
  view.m_bRapidView = s.m_bRapidView;
  view.m_bViewMaximize = s.m_bViewMaximize;
  view.m_nMagnifyGlassScale = s.m_nMagnifyGlassScale;
  view.m_nMagnifyGlassSizeX = s.m_nMagnifyGlassSizeX;
  view.m_nMagnifyGlassSizeY = s.m_nMagnifyGlassSizeY;
  CFileExtensionPage& file = sheet.m_fileExtensionPage;
  file.m_nResolution = static_cast<unsigned>(std::max(s.m_nDefaultResolution, 0));
  file.m_nQuality = s.m_nJpegQuality;
  COptionGeneralPage& general = sheet.m_generalPage;
  general.m_nRecentFileCount = s.m_nRecentFileCount;
  general.m_nScanSettingList = s.m_nScanSettingList;
  general.m_nCropBasePoint = s.m_nCropBasePoint;
  general.m_bImageSmooth = s.m_bImageSmooth;
  general.m_bUseTempFile = s.m_bUseTempFile;
  general.m_bUserTempFolder = s.m_bUserTempFolder;
  general.m_strTempFolder = s.m_strTempFolder;
  general.m_bTempCompress = s.m_bTempCompress;
  CUnitOptionPage& unit = sheet.m_unitOptionPage;
  unit.m_nPaperUnit = s.m_nPaperUnit;
  unit.m_nUnit = s.m_nUnit;
  unit.m_nScale = s.m_nScale;
  unit.m_nScaleBase = s.m_nScaleBase;
  sheet.m_editOptions = EditValuesOf(s);
  CThumbnailOptionPage& thumbnail = sheet.m_thumbnailOptionPage;
  thumbnail.m_nThumbnailPromote = s.m_nThumbnailPromote;
  thumbnail.m_nThumbnailSize = s.m_nThumbnailSize;
  thumbnail.m_bThumbnailPreview = s.m_bThumbnailPreview;
  sheet.m_toolOptionPage.m_aToolSettings = s.m_aToolSettings;
}

void TakeOptionsFromSheet(const COptionPropSheet& sheet, MainFrameSettings& s) {
  const CViewOptionPage& view = sheet.m_viewOptionPage;
  s.m_nPromote = view.m_nPromote;
  s.m_bRapidView = view.m_bRapidView;
  s.m_bViewMaximize = view.m_bViewMaximize;
  s.m_nMagnifyGlassScale = view.m_nMagnifyGlassScale;
  s.m_nMagnifyGlassSizeX = view.m_nMagnifyGlassSizeX;
  s.m_nMagnifyGlassSizeY = view.m_nMagnifyGlassSizeY;
  const CFileExtensionPage& file = sheet.m_fileExtensionPage;
  s.m_nDefaultResolution = static_cast<int>(file.m_nResolution);
  s.m_nJpegQuality = file.m_nQuality;
  const COptionGeneralPage& general = sheet.m_generalPage;
  s.m_nRecentFileCount = general.m_nRecentFileCount;
  s.m_nScanSettingList = general.m_nScanSettingList;
  s.m_nCropBasePoint = general.m_nCropBasePoint;
  s.m_bImageSmooth = general.m_bImageSmooth;
  s.m_bUseTempFile = general.m_bUseTempFile;
  s.m_bUserTempFolder = general.m_bUserTempFolder;
  s.m_strTempFolder = general.m_strTempFolder;
  s.m_bTempCompress = general.m_bTempCompress;
  const CUnitOptionPage& unit = sheet.m_unitOptionPage;
  s.m_nPaperUnit = unit.m_nPaperUnit;
  s.m_nUnit = unit.m_nUnit;
  s.m_nScale = unit.m_nScale;
  s.m_nScaleBase = unit.m_nScaleBase;
  const EditOptionValues& edit = sheet.m_editOptions;
  s.m_bChangeEditDrawColor = edit.bChangeDrawColor;
  s.m_bChangeEditEraseColor = edit.bChangeEraseColor;
  s.m_crEditDrawColor = edit.crDrawColor;
  s.m_crEditEraseColor = edit.crEraseColor;
  s.m_crEditRubberBandColor = edit.crRubberBandColor;
  s.m_aEditCustomColors = edit.aCustomColors;
  const CThumbnailOptionPage& thumbnail = sheet.m_thumbnailOptionPage;
  s.m_nThumbnailPromote = thumbnail.m_nThumbnailPromote;
  s.m_nThumbnailSize = thumbnail.m_nThumbnailSize;
  s.m_bThumbnailPreview = thumbnail.m_bThumbnailPreview;
  s.m_aToolSettings = sheet.m_toolOptionPage.m_aToolSettings;
}

void CMainFrame::OnOptions() {
  if (auto* view = dynamic_cast<IMainImageView*>(GetActiveView()); view && view->IsEditInProgress())
    view->EndCurrentEdit();

  // The values documents changed since (the frame's options they read) come back first.
  CollectFrameOptions(*this);
  COptionPropSheet sheet;
  PutOptionsIntoSheet(*this, sheet);
  if (sheet.DoModal() != ui::IDOK) return;

  const EditOptionValues editBefore = EditValuesOf(*this);
  const BOOL previewBefore = m_bThumbnailPreview;
  TakeOptionsFromSheet(sheet, *this);
  ApplyWorkFileMode(*this);
  PublishFrameOptions(*this);
  // The five colours decide how edits are previewed; the custom colours alone show nowhere.
  EditOptionValues editAfter = EditValuesOf(*this);
  editAfter.aCustomColors = editBefore.aCustomColors;
  if (!(editAfter == editBefore) && ui::App()) {
    for (const auto& type : ui::App()->DocumentTypes())
      for (const auto& doc : type->Documents())
        if (dynamic_cast<CQUILLARNDoc*>(doc.get())) doc->UpdateAllViews(nullptr, kHintDisplayChanged);
  }
  if (m_bThumbnailPreview != previewBefore) {
    UpdateDocumentsOf(m_pSearchTemplate, kHintDisplayChanged);
    UpdateDocumentsOf(m_pBrowseTemplate, kHintDisplayChanged);
  }
}

}  // namespace kelda
