#pragma once
// The calibration window: runs the scanner's own calibration against a calibration sheet over the
// whole sensor width, or only at the image columns the user marks in a scanned check image.
// Modeless over the maintenance window's view; the marks live in the view's column bitmap.

#include <cstdint>
#include <vector>

#include "maintenance/AdjustDialog.h"

namespace maint {

class CAdjustProgressDialog;

class CAdjustCalibrationDialog : public CAdjustDialog {
 public:
  enum : uint32_t {
    IDD = 10200,
    kCheck = 10201,
    kClear = 10202,
    kGroup = 10203,
    kWhole = 10204,
    kMarked = 10205,
  };
  // The run's results besides the scanner's own.
  static constexpr int32_t kResultProgressLost = 208;
  static constexpr int32_t kResultNoMemory = 209;
  static constexpr int32_t kResultStopped = 211;
  static constexpr int32_t kStatusRunning = 203;
  // A run whose progress stands still this long on the clock has failed.
  static constexpr uint64_t kStallLimitMs = 10 * 60 * 1000;
  static const ui::DialogTemplate& Template();

  explicit CAdjustCalibrationDialog(ui::Window* pParent = nullptr, const AdjustExports& exports = LibraryAdjustExports(),
                                    const AdjustProgramForm& form = KeldaAdjustForm());

  bool OnInitDialog() override;
  void OnOK() override;
  bool OnCommand(uint32_t id, uint32_t code) override;
  void OnPickPoint(int x, int y) override;

  void UpdateControls();
  void OnCheckScan();
  void OnClearMarks();
  void OnRange(uint32_t id);

  // The mask of a marked-part run for the marks of `marks` on a chart image `imageWidth` wide;
  // empty when it cannot be allocated.
  static std::vector<uint8_t> BuildMask(int model, const AdjustDataBuffer& marks, int imageWidth);
  // The chart area of a model: width, resolution, top offset and length; false outside 18..65.
  static bool ChartAreaOf(int model, int& width, int& resolution, int& top, int& length);

  int m_nRangeMode = -1;  // 0 whole width, 1 marked part
  int m_bHistory = 0;
  // The last run's result (0 success).
  int32_t m_nLastResult = 0;

 protected:
  // Moves the run's progress bar on by delta.
  virtual void StepProgress(CAdjustProgressDialog& bar, int delta);

 private:
  int32_t RunCalibration();
  int32_t Poll(CAdjustProgressDialog& progress);
  bool HasChart() const;
  int ChartImageWidth() const;
  WORD m_wVersion = 0;
};

}  // namespace maint
