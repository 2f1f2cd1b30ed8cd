#pragma once
// The colour correction window: scans the colour-correction sheet raw, takes its reference points
// in the maintenance window, measures the correction table and stores it in the scanner's user
// memory; a check scan then shows the scanner's colour matching with the stored table.
// Modeless over the maintenance window's view.

#include <cstdint>

#include "maintenance/AdjustDialog.h"
#include "maintenance/ColorMatchTable.h"

namespace maint {

class CAdjustColorMatchDialog : public CAdjustDialog {
 public:
  enum : uint32_t {
    IDD = 12600,
    kGet = 12601,
    kScan = 12602,
    kCheck = 12603,
  };
  static constexpr UINT kRawScanFlags = 66;      // colour without the scanner's colour matching
  static constexpr UINT kMatchedScanFlags = 64;  // with it
  static const ui::DialogTemplate& Template();

  explicit CAdjustColorMatchDialog(ui::Window* pParent = nullptr, const AdjustExports& exports = LibraryAdjustExports(),
                                   const AdjustProgramForm& form = KeldaAdjustForm());

  bool OnInitDialog() override;
  void OnOK() override;  // store
  bool OnCommand(uint32_t id, uint32_t code) override;
  void OnPickPoint(int x, int y) override;

  void OnScan();
  void OnCheck();
  void OnGet();
  // Measures the table from the current image and the points; shows 1285 when it cannot.
  bool ComputeTable();

  POINT m_points[6] = {};
  ColorMatchTable m_table{};

 private:
  void RunScan(uint32_t question, UINT flags);
  img::CDib* CurrentImage() const;
};

}  // namespace maint
