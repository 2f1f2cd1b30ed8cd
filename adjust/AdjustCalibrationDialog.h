// The calibration program's calibration window (1100): the maintenance window's calibration with
// this program's template, texts and models, automatic detection before every opening of the
// scanner and the device server's scanner connected while the window is open.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "adjust/AdjustDialog.h"
#include "maintenance/AdjustCalibrationDialog.h"

namespace adjust {

class CAdjustProgressDialog;

class CAdjustCalibrationDialog : public maint::CAdjustCalibrationDialog, public AdjustConnectionValues {
 public:
  enum : uint32_t { IDD = 1100, kCheck = 1101, kClear = 1102, kGroup = 1103, kWhole = 1104, kMarked = 1105 };
  static const ui::DialogTemplate& Template();
  static const maint::CalibrationForm& Form();
  // Codes 18..58 and 61..63.
  static bool Serves(int model);

  explicit CAdjustCalibrationDialog(ui::Window* pParent = nullptr,
                                    const maint::AdjustExports& exports = maint::LibraryAdjustExports());
  // The window's end releases the device server's scanner it connected.
  ~CAdjustCalibrationDialog() override;

  bool OnInitDialog() override;
  BOOL OpenScanner(std::string* pTitle, WORD* pVersion, int* pScsiId) override;
  void OnMouseMove(uint32_t flags, POINT pt) override;
  void WindowProc(ui::Message& msg) override;

 protected:
  void OpenProgress() override;
  void MoveProgress(int delta) override;
  void CloseProgress() override;

 private:
  bool connected_ = false;
  std::unique_ptr<CAdjustProgressDialog> progress_;
};

}  // namespace adjust
