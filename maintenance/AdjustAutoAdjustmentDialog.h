#pragma once
// The automatic adjustment window: runs the scanner's automatic adjustment when it opens, shows
// the theoretical and actual dimension of its feed pattern, measures a scanned chart between two
// picked points, computes the feed precision and writes a corrected actual dimension back.

#include <cstdint>

#include "maintenance/AdjustDialog.h"

namespace maint {

class CAdjustAutoAdjustmentDialog : public CAdjustDialog {
 public:
  enum : uint32_t {
    IDD = 13000,
    kTheoretical = 13002,
    kActual = 13005,
    kScanned = 13008,
    kPrecision = 13011,
    kScan = 13013,
    kCalculate = 13014,
    kCurrent = 13015,
  };
  static constexpr uint32_t kCommand = 33520;
  static const ui::DialogTemplate& Template();

  explicit CAdjustAutoAdjustmentDialog(ui::Window* pParent = nullptr,
                                       const AdjustExports& exports = LibraryAdjustExports(),
                                       const AdjustProgramForm& form = KeldaAdjustForm());

  bool OnInitDialog() override;
  bool OnCommand(uint32_t id, uint32_t code) override;
  void OnOK() override;
  void OnPickPoint(int x, int y) override;

  // The adjustment at opening and the block read after it; false after a shown failure.
  BOOL RunAutoAdjustment();
  // NKGetScannerStatus, asking while the scanner is not ready; true when ready.
  bool CheckReady();
  void OnScan();
  void OnCalculate();
  void OnCurrent();

  int m_nActualValue = 0;       // 1/100 mm, as last read
  uint32_t m_nTheoreticalValue = 0;
  int m_bHistory = 0;           // the model keeps an adjustment history

 private:
  // Reads the precision block into the two values; the scanner open. False on a device failure.
  bool ReadPrecision();
  void ShowValues();
  // The adjustment itself under the caution window, with its history record; its result.
  int32_t Adjust();
};

}  // namespace maint
