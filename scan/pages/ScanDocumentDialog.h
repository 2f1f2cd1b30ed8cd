#pragma once
// The document page of the scan dialog (template 5200, tab "原稿"): what is scanned. Paper size
// and orientation, the width and length of a user-defined paper, resolution, quality and rapid
// scan, the start offsets, the paper size after the scan, the end-of-medium handling, rotation,
// mirror, negative, scanning to the sheet's end, and the thickness the scanner reports. Every
// change goes into the dialog's settings record at once; before a scan the page commits its
// entries into the scan area, with the engine measuring the sheet where the paper asks for it.
//
// Lengths are millimetres everywhere; the main frame's paper unit (inch or mm) changes only what
// the edits show and accept.

#include <cstdint>
#include <string>

#include "scan/pages/ScanPage.h"

namespace scan {

struct ChoiceItem;
struct PaperSizeData;

class CScanDocumentDialog : public CScanPage {
 public:
  enum : uint32_t {
    IDD = 5200,
    IDC_PAPER_LABEL = 5201,
    IDC_PAPER = 5202,
    IDC_ORIENTATION_LABEL = 5203,
    IDC_ORIENTATION = 5204,
    IDC_WIDTH_LABEL = 5205,
    IDC_WIDTH = 5206,
    IDC_WIDTH_UNIT = 5207,
    IDC_LENGTH_LABEL = 5208,
    IDC_LENGTH = 5209,
    IDC_LENGTH_UNIT = 5210,
    IDC_RESOLUTION_LABEL = 5211,
    IDC_RESOLUTION = 5212,
    IDC_DPI_LABEL = 5213,
    IDC_OFFSET_X = 5220,
    IDC_OFFSET_X_SIZE = 5221,
    IDC_OFFSET_X_UNIT = 5222,
    IDC_OFFSET_Y = 5223,
    IDC_OFFSET_Y_SIZE = 5224,
    IDC_OFFSET_Y_UNIT = 5225,
    IDC_SCAN_PAPER_LABEL = 5226,
    IDC_SCAN_PAPER = 5227,
    IDC_END_OF_MEDIUM_LABEL = 5228,
    IDC_END_OF_MEDIUM = 5229,
    IDC_ROTATE_LABEL = 5230,
    IDC_ROTATE = 5231,
    IDC_MIRROR = 5232,
    IDC_INVERT = 5233,
    IDC_FREE_RESOLUTION = 5234,
    IDC_RAPID_SCAN = 5235,
    IDC_QUALITY = 5240,
    IDC_QUALITY_LABEL = 5241,
    IDC_THICKNESS_LABEL = 5242,
    IDC_THICKNESS = 5243,
    IDC_SCAN_PAPER_END = 5244,
    IDC_OFFSET_GROUP = 0xFFFF,
  };
  // Characters the width and length edits take.
  static constexpr int kLengthChars = 10;

  CScanDocumentDialog();

  // The filter page (refreshed when resolution or rapid scan change) and the file page (its type
  // list follows the paper); either may be absent.
  CScanPage* m_pFilterPage = nullptr;
  CScanPage* m_pFilePage = nullptr;

  // The model's paper list (the settings record's), and the selected entry.
  PaperSizeData* m_pPaperList = nullptr;
  int m_nPaperCount = 0;
  int m_nPaperIndex = 0;
  ChoiceItem* m_pResolutionList = nullptr;
  int m_nResolutionCount = 0;
  ChoiceItem* m_pQualityList = nullptr;
  int m_nQualityCount = 0;
  // What 5206 and 5209 show (mm).
  double m_dPaperWidth = 210.0;
  double m_dPaperLength = 297.0;
  std::string m_strWidth;
  std::string m_strLength;
  double m_dOffsetXMin = 0;
  double m_dOffsetXMax = 0;
  double m_dOffsetYMin = 0;
  double m_dOffsetYMax = 0;
  // 1 inch, anything else mm.
  int m_nPaperUnit = 0;

  bool OnInitDialog() override;
  void DoDataExchange(ui::DataExchange& dx) override;
  void UpdateControls() override;
  void UpdateResolutionList() override;
  void FillEndOfMediumList() override;
  void SetPaperTypeText(uint32_t stringId) override;
  BOOL PrepareScanArea(BOOL scannerOpen, BOOL noDetection) override;

  // The entry readers. `page` is the tab brought to the front after a message (-1: none); quiet
  // readers show only the messages of text that can never become a number. Both bounds 0: no
  // range. Lengths are typed in the page's unit and returned in mm, the bounds in mm.
  BOOL ParseIntegerEntry(uint32_t id, int page, BOOL quiet, int* value, int min, int max);
  BOOL ParseLengthEntry(uint32_t id, int page, BOOL quiet, double* value, double min, double max);
  // A length in mm as the page shows it: "%.2f" of mm, or of inches cut to two decimals.
  std::string FormatLength(double mm) const;

  const ui::CommandMap& Commands() const override;

 private:
  const PaperSizeData* SelectedPaper() const;
  bool AutomaticPaper() const;
  void SyncPaperList();
  void FillPaperList();
  void FillOrientationList();
  void UpdateOffsetControls();
  void FillQualityList();
  void FillScanPaperList();
  void FillRotateList();
  void ShowPaperSize();
  // Whether the resolution is typed into 5234 rather than chosen from 5212.
  bool FreeResolutionInUse() const;
  // The preview follows the scan area; the scan dialog takes the focus and gives it back.
  void AreaChanged(uint32_t id);
  // After a new resolution: the moire rule, the filter page, the preview.
  void ResolutionChanged(uint32_t id);

  void OnSelChangePaper();
  void OnSelChangeOrientation();
  void OnChangeWidth();
  void OnChangeLength();
  void OnSelChangeResolution();
  void OnSelChangeFreeResolution();
  void OnEditChangeResolution();
  void OnSelChangeQuality();
  void OnRapidScan();
  void OnOffsetX();
  void OnOffsetY();
  void OnChangeOffsetX();
  void OnChangeOffsetY();
  void OnSelChangeScanPaper();
  void OnSelChangeEndOfMedium();
  void OnSelChangeRotate();
  void OnMirror();
  void OnInvert();
  void OnScanPaperEnd();
  void OnChangeLengthEntry(uint32_t id, bool width);

  bool updating_ = false;
};

}  // namespace scan
