#pragma once
// The maintenance window's document: at most the one chart image of the current maintenance
// dialog, the scanner it adjusts (model code and SCSI id), the presets of the next scan-condition
// dialog and the column bitmap of the calibration and sensor dialogs.

#include <string>

#include "app/QUILLARNDoc.h"
#include "maintenance/AdjustDataBuffer.h"
#include "maintenance/AdjustDialog.h"
#include "platform/ui/Document.h"

namespace scan {
class CScanSettings;
}

namespace maint {

class CAdjustDoc : public ui::Document, public kelda::CQUILLARNDoc {
 public:
  CAdjustDoc();
  ~CAdjustDoc() override;

  const ui::CommandMap& Commands() const override;

  int GetSensorCount() const { return SensorCountOfModel(m_nModelCode); }
  void AllocDataBuffer(int nBytes) { m_data.Alloc(nBytes); }
  void ClearDataBuffer() { m_data.Clear(); }

  // Every page with its images and undo list; the path becomes the scan folder's "ADJUST.BMP",
  // the title the window's own, unmodified.
  void DeleteContents() override;
  bool OnNewDocument() override;
  // Both bases keep a title: the window's caption and the page document's follow together.
  void SetAdjustTitle(const std::string& title);
  const std::string& GetTitle() const { return kelda::CQUILLARNDoc::GetTitle(); }

  void OnFileSaveAsCommand();
  void OnUpdateFileSaveAs(ui::CommandState& state);
  void OnUpdateFileSave(ui::CommandState& state);

  int m_nModelCode = -1;
  int m_nScsiId = -1;
  // Presets of the next scan-condition dialog.
  int m_nImageTypePreset = 0;  // 0 bilevel, 2 grey, 5 colour
  int m_nResolutionPreset = 0;
  double m_dWidthPreset = 0;
  int m_nLengthPreset = 0;
  int m_nOptionPreset = 0;
  int m_nPixelMarkPreset = 0;
  int m_anLevelPresets[3] = {0, 0, 0};
  int m_anPresetSwitches[4] = {0, 0, 0, 0};
  scan::CScanSettings* m_pSettings = nullptr;  // the main frame's, not owned
  AdjustDataBuffer m_data;
};

}  // namespace maint
