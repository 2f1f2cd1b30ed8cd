#pragma once
// The print page of the scan dialog in copy mode (template 5900, tab "プリンタ"): the printer,
// its paper and properties, the scale (a percentage or fitted to the paper), the copies and the
// image's place on the paper (centred or at a left and top margin). Every change goes into the
// dialog's settings record at once; the page also computes the print layout that the copies are
// printed with.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/print/PrintRecords.h"
#include "scan/ScanPrinter.h"
#include "scan/pages/ScanPage.h"

namespace scan {

class CScanDocumentDialog;

struct PrintPaperEntry {
  std::string m_strName;  // the driver's name, at most 64 characters
  int m_nPaperId = 0;     // the paper code
  double m_dWidth = 0;    // mm
  double m_dLength = 0;
};

class CScanPrintDialog : public CScanPage {
 public:
  enum : uint32_t {
    IDD = 5900,
    IDC_PRINTER_LABEL = 5901,
    IDC_PRINTER = 5902,
    IDC_PROPERTIES = 5903,
    IDC_PAPER_LABEL = 5904,
    IDC_PAPER = 5905,
    IDC_SCALE_LABEL = 5906,
    IDC_SCALE = 5907,
    IDC_PERCENT = 5908,
    IDC_SCALE_FIT = 5909,
    IDC_COPIES_LABEL = 5910,
    IDC_COPIES = 5911,
    IDC_COPIES_SPIN = 5912,
    IDC_POSITION_GROUP = 5913,
    IDC_CENTER = 5914,
    IDC_LEFT_LABEL = 5915,
    IDC_LEFT = 5916,
    IDC_LEFT_UNIT = 5917,
    IDC_TOP_LABEL = 5918,
    IDC_TOP = 5919,
    IDC_TOP_UNIT = 5920,
  };
  static constexpr int kMinCopies = 1, kMaxCopies = 999;
  static constexpr int kMinScale = 25, kMaxScale = 400;
  static constexpr double kMaxMargin = 1524;  // mm

  CScanPrintDialog();

  CScanDocumentDialog* m_pDocumentPage = nullptr;
  int m_nPrinterCount = 0;
  int m_nCurPrinter = -1;
  std::vector<std::unique_ptr<PrinterInfo>> m_ppPrinterInfo;
  std::string m_strPort;
  std::string m_strDriver;
  std::vector<PrintPaperEntry> m_pPapers;
  int m_nOrientation = 1;
  int m_nPaperUnit = 0;

  bool OnInitDialog() override;
  void DoDataExchange(ui::DataExchange& dx) override;
  void UpdateControls() override;
  BOOL ValidateSettings() override;
  BOOL HasPrinter() override { return m_nPrinterCount > 0; }
  void CalcPrintLayout() override;
  const ui::CommandMap& Commands() const override;

  BOOL ParseIntegerEntry(uint32_t id, int page, BOOL quiet, int* value, int min, int max);
  BOOL ParseLengthEntry(uint32_t id, int page, BOOL quiet, double* value, double min, double max);

  // The driver's properties dialog on a copy of `current` (the printer's defaults for null, or
  // when `current` is another driver version's); the changed settings, or null when cancelled.
  plat::DevModeHandle ShowPrinterProperties(const plat::PrintMode* current);

 private:
  void FillPrinterList();
  void FillPaperArray();
  void FillPaperList();
  void FillScaleList();
  void ShowMargins();
  // The printer's metrics into the settings (the resolution too unless `keepResolution`).
  void ReadMetrics(bool keepResolution);
  void SetPaperSizes();
  // After a change of the layout: the scan dialog recomputes, the focus goes back to `id`.
  void LayoutChanged(uint32_t id);

  void OnSelChangePrinter();
  void OnProperties();
  void OnSelChangePaper();
  void OnSelChangeScale();
  void OnEditScale();
  void OnScaleFit();
  void OnCenter();
  void OnChangeLeft();
  void OnChangeTop();

  bool papersBuilt_ = false;
  bool updating_ = false;
};

}  // namespace scan
