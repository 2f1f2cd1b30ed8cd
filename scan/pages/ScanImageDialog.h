#pragma once
// The scan dialog (template 5100, "読み込み"), from which every scan of the main program runs. It
// owns one scan engine, whose settings record is the dialog's own (the pages read and write it),
// and is the engine's host with real windows: its prompts, the pump, the scanner-status and
// calibration windows, the enabling of its pages during a run. It hosts the condition pages
// behind its tab control, the preview and detail frames beside itself, the output and
// settings-set combos, and keeps its window layout in the profile.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/Dialog.h"
#include "platform/ui/Frame.h"
#include "platform/ui/Placement.h"
#include "scan/ScanEngine.h"
#include "scan/ScanExports.h"
#include "scan/NetworkConnection.h"
#include "scan/ScanHost.h"
#include "scan/ScanSettingSet.h"
#include "scan/pages/ScanOptionTabCtrl.h"

namespace scan {

class CScanPage;
class CScanOptionDialog;
class CScannerStatusDialog;
class CCalibrationStatusDialog;
class CScanPreview;
class CScanDetailView;
struct DocumentTypePreset;


class CScanImageDialog : public ui::Dialog, public IScanHost {
 public:
  enum : uint32_t {
    IDD = 5100,
    IDC_TABS = 5101,
    IDC_PREVIEW = 5102,
    IDC_PRESCAN = 5103,
    IDC_OUTPUT_LABEL = 5104,
    IDC_OUTPUT = 5105,
    IDC_SET_LABEL = 5106,
    IDC_SETTINGS_SET = 5107,
    IDC_SAVE_SET = 5108,
    IDC_DELETE_SET = 5109,
    IDC_DEFAULTS = 5110,
    ID_PRESET_FIRST = 1000,
    ID_PRESET_LAST = 1050,
  };
  // Help contexts of the Scan and Close buttons.
  static constexpr uint32_t kHelpScan = 99540;
  static constexpr uint32_t kHelpClose = 99640;

  explicit CScanImageDialog(int model, ui::Window* parent = nullptr, const ScanExports& exports = LibraryExports());
  ~CScanImageDialog() override;

  // The engine of the runs; its settings are the dialog's record, and the launch values (the
  // target document, insert page, auto start, device-event scan, no overwrite prompt) are its
  // members.
  CScanEngine m_engine;
  CScanSettings& m_settings;
  const int m_nModel;

  CScanOptionTabCtrl m_tabPages;
  std::unique_ptr<CScanPage> m_pDocumentPage, m_pFilterPage, m_pFilePage, m_pOptionPage, m_pPrintPage;
  std::unique_ptr<ui::FrameWindow> m_pPreviewFrame, m_pDetailFrame;
  // The views of the two frames (null while the frames are stand-ins or missing).
  CScanPreview* m_pPreview = nullptr;
  CScanDetailView* m_pDetailView = nullptr;
  RECT m_rcClient{0, 0, 0, 0};
  int m_nCurSettingsSet = -1;
  std::vector<ScanSettingSet> m_pSettingsSets;
  std::vector<DocumentTypePreset> m_pPresets;
  std::vector<ChoiceItem> m_pOutputs;
  BOOL m_bInOnOK = 0;

  // The dialog's own entry points.
  bool OnInitDialog() override;
  void OnOK() override;
  void OnCancel() override;
  void OnPreview();
  void OnPrescan();
  void OnSaveSettingsSet();
  void DoDataExchange(ui::DataExchange& dx) override;

  // Window layout: the dialog's placement and the two frames' rectangles; TRUE when the dialog's
  // placement is to be applied.
  BOOL GetInitialPlacement(ui::WindowPlacement* placement, RECT* preview, RECT* detail);
  void SavePlacement(const ui::WindowPlacement& placement);
  // Keeps a window rectangle inside the work area.
  static void ClampRectToScreen(RECT& rect);

  // Pages before a run (the scanner closed) or before a settings set is saved (noDetection).
  BOOL ValidatePages(BOOL noDetection = FALSE);
  void FillOutputCombo();
  void FillSettingsSetCombo();
  void ApplySelectedSettingsSet();
  void OnSelChangeOutput();
  void OnSelChangeSettingsSet();
  void OnDeleteSettingsSet();
  void OnDefaultSettings();
  void OnPresetCommand(uint32_t id);
  BOOL CreateScanWindows(const RECT& preview, const RECT& detail);
  void UpdatePreviewArea(BOOL recompute);

  // Window messages.
  void OnWindowPosChanging(ui::WindowPos& pos) override;
  bool OnSysCommand(uint32_t command) override;
  bool OnHelpInfo(uint32_t controlId) override;
  void OnDestroy();
  bool OnCommand(uint32_t id, uint32_t code) override;

  // The engine's host.
  int Prompt(int id, const std::string& text, unsigned style) override;
  void PumpMessages() override;
  void ShowStatusWindow() override;
  bool StatusWindowAborted() override;
  void HideStatusWindow() override;
  void ShowPrintStatus(const std::string& text) override;
  void EnablePages(bool enable) override;
  void BringPageToFront(ScanPage page) override;
  void FileNameChanged() override;
  void SetPaperTypeText(int id) override;
  void BeginCalibrationStatus(bool visible) override;
  void EndCalibrationStatus() override;
  void EnableRockerMode() override;
  // The preview and detail views of a run (ScanImageDialogViews.cpp).
  void DrawLines(const unsigned char* lines, int first, int count, int stride) override;
  int PreviewNextLine() override;
  void SetPreviewScanPosition(int line) override;
  void PreviewLinesDrawn(int count, bool forward) override;
  int DetailCurrentLine() override;
  void ResetDetailLines() override;
  int BeginScanViews(int width, int lines, int bits, int colors) override;
  void SetScanViewColors(const RGBQUAD* table) override;
  void EndScanViews() override;
  void RefreshPreviewArea() override { UpdatePreviewArea(FALSE); }
  // The colour change dialog on the finished page (ScanColorChange.cpp).
  bool EditColorChanges(img::CDib& page, CScanSettings& settings) override;

  // Where the documents of a run live: the program makes each in a window of its own. Without
  // them the dialog keeps its documents (documents_).
  struct DocumentHooks {
    std::function<kelda::CQUILLARNDoc*()> create;
    std::function<void(kelda::CQUILLARNDoc*)> pageAdded;
    std::function<void(kelda::CQUILLARNDoc*)> close;
  };
  DocumentHooks m_documentHooks;
  kelda::CQUILLARNDoc* CreateDocument() override;
  void DocumentPageAdded(kelda::CQUILLARNDoc* doc) override;
  void CloseDocument(kelda::CQUILLARNDoc* doc) override;

  // Seams until the later pages and frames: the page of each kind (null: the built page, or a
  // stand-in where none is built yet), the two frames (false: they cannot be made).
  std::function<std::unique_ptr<CScanPage>(ScanPage kind)> m_makePage;
  std::function<bool(CScanImageDialog& dialog, const RECT& preview, const RECT& detail)> m_makeScanWindows;

  const ScanExports& Exports() const { return exports_; }
  CScannerStatusDialog* StatusWindow() const { return status_.get(); }
  CCalibrationStatusDialog* CalibrationWindow() const { return calibration_.get(); }

  const ui::CommandMap& Commands() const override;

 private:
  CScanPage* Page(ScanPage kind) const;
  std::vector<CScanPage*> Pages() const;
  bool CreatePages();
  void UpdatePageControls();
  // Prescan hidden on models 45 and 58; Preview only for outputs other than 0 and 1 outside copy
  // mode.
  void UpdateRunButtons();
  void SendStageModes();
  void ReadSettingsSets();
  void EndWith(int result);

  const ScanExports& exports_;
  std::unique_ptr<CScannerStatusDialog> status_;
  std::unique_ptr<CCalibrationStatusDialog> calibration_;
  bool destroyed_ = false;
};

}  // namespace scan
