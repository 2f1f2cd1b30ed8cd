#pragma once
// The option page of the scan dialog (template 5400, tab "オプション"): the scanner's mechanical
// options: scan speed, batch and continuous scanning, front-edge detection, manual loading with
// its automatic loading delay, and the eject mode. The loading and front-edge modes are sent to
// the scanner as they change; everything lives in the dialog's settings record.

#include <cstdint>

#include "scan/pages/ScanPage.h"

namespace scan {

struct ScanExports;

class CScanOptionDialog : public CScanPage {
 public:
  enum : uint32_t {
    IDD = 5400,
    IDC_SPEED_GROUP = 5401,
    IDC_SPEED = 5402,
    IDC_SPEED_STANDARD = 5403,
    IDC_SPEED_LOW = 5404,
    IDC_BATCH = 5406,
    IDC_CONTINUOUS = 5407,
    IDC_MANUAL_LOADING = 5409,
    IDC_DELAY_LABEL = 5410,
    IDC_DELAY = 5411,
    IDC_EJECT_LABEL = 5416,
    IDC_EJECT = 5417,
    IDC_FRONT_EDGE = 5419,
  };
  static constexpr int kMinDelay = 1;
  static constexpr int kMaxDelay = 30;

  CScanOptionDialog();

  // The scanner library (the dialog's table of its exports).
  const ScanExports* m_pExports = nullptr;
  CScanPage* m_pDocumentPage = nullptr;

  bool OnInitDialog() override;
  void DoDataExchange(ui::DataExchange& dx) override;
  void UpdateControls() override;
  BOOL ValidateSettings() override;
  void OnHScrollItem(uint32_t id, uint32_t code, int pos) override;
  const ui::CommandMap& Commands() const override;

 private:
  void UpdateSpeedControls();
  void FillEjectList();
  void OnContinuousScan();
  void OnBatchScan();
  void OnManualLoading();
  void OnChangeLoadingDelay();
  void OnSelChangeEject();
  void OnFrontEdgeDetect();
  // Opens the scanner, sends the mode, closes it; a refused open is silent.
  void SendStageMode(int mode);
  bool updating_ = false;
};

}  // namespace scan
