#pragma once
// The feed amount correction window: reads and writes the scanner's feed correction (0.01 %
// units, one value per paper thickness setting) and computes a new one from a length measured
// between two points of a scanned chart and the true length.

#include <cstdint>

#include "maintenance/AdjustDialog.h"

namespace maint {

class CAdjustDistanceDialog : public CAdjustDialog {
 public:
  enum : uint32_t {
    IDD = 10300,
    kCurrent = 10301,
    kDefault = 10302,
    kTrueLength = 10304,
    kMeasured = 10307,
    kValue = 10310,
    kCalculate = 10312,
    kScan = 10313,
  };
  // The maintenance window's command that opens it.
  static constexpr uint32_t kCommand = 33510;
  static constexpr int kMinValue = -100;
  static constexpr int kMaxValue = 100;
  static const ui::DialogTemplate& Template();

  explicit CAdjustDistanceDialog(ui::Window* pParent = nullptr, const AdjustExports& exports = LibraryAdjustExports(),
                                 const AdjustProgramForm& form = KeldaAdjustForm());

  bool OnCommand(uint32_t id, uint32_t code) override;
  void OnOK() override;
  void OnPickPoint(int x, int y) override;

  void OnCurrent();
  void OnDefault();
  void OnCalculate();
  void OnScan();
  // The scanner's value for the paper thickness; false after a shown failure.
  bool ReadFeedCorrection(int* pValue);
  // The selector of the exports: the scan settings' paper thickness + 1.
  int16_t Selector() const { return static_cast<int16_t>(m_nPaperThickness + 1); }

  // Filled by the opener from the scan settings.
  int m_nPaperThickness = 0;
};

}  // namespace maint
