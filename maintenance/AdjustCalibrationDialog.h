#pragma once
// The calibration window: runs the scanner's own calibration against a calibration sheet over the
// whole sensor width, or only at the image columns the user marks in a scanned check image.
// Modeless over the maintenance window's view; the marks live in the view's column bitmap.

#include <cstdint>
#include <memory>
#include <vector>

#include "maintenance/AdjustDialog.h"

namespace maint {

class CAdjustProgressDialog;

// What differs between the programs that carry the calibration window: its template and control
// ids, its messages and sheet prompts, the prompt step of marking columns and the models it serves.
struct CalibrationForm {
  const ui::DialogTemplate* tpl;
  uint32_t check, clear, group, whole, marked;
  uint32_t needsFirmwareUpdate, progressCaption, done, noMemory, stopped, notReady, scannerError;
  // The sheet prompts of the check scan and of the run: left notch, arrow, right notch.
  uint32_t checkSheet[3];
  uint32_t runSheet[3];
  int markStep;
  bool (*serves)(int model);
};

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
  ~CAdjustCalibrationDialog() override;
  static const CalibrationForm& KeldaCalibrationForm();
  const CalibrationForm& Calibration() const { return calibration_; }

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
  CAdjustCalibrationDialog(const CalibrationForm& calibration, ui::Window* pParent, const AdjustExports& exports,
                           const AdjustProgramForm& form);
  // Moves the run's progress bar on by delta.
  virtual void StepProgress(CAdjustProgressDialog& bar, int delta);
  // The run's progress window: made with the form's caption, moved on, destroyed.
  virtual void OpenProgress();
  virtual void MoveProgress(int delta);
  virtual void CloseProgress();

 private:
  int32_t RunCalibration();
  int32_t Poll();
  const CalibrationForm& calibration_;
  std::unique_ptr<CAdjustProgressDialog> progress_;
  bool HasChart() const;
  int ChartImageWidth() const;
  WORD m_wVersion = 0;
};

}  // namespace maint
