#pragma once
// The colour inspection window: the inspection chart is scanned through the maintenance window's
// scan-condition dialog, the user picks the chart's reference point, the window lists the red,
// green and blue means of its patches and saves them as a comma-separated file.
// Modeless over the maintenance window's view.

#include <cstdint>
#include <string>

#include "maintenance/AdjustDialog.h"
#include "maintenance/ColorInspection.h"

namespace maint {

class CAdjustColorDialog : public CAdjustDialog {
 public:
  enum : uint32_t {
    IDD = 10800,
    kGet = 10801,
    kScan = 10802,
    kList = 10809,
  };
  static const ui::DialogTemplate& Template();

  explicit CAdjustColorDialog(ui::Window* pParent = nullptr, const AdjustExports& exports = LibraryAdjustExports(),
                              const AdjustProgramForm& form = KeldaAdjustForm());

  bool OnInitDialog() override;
  void OnOK() override;  // save
  bool OnCommand(uint32_t id, uint32_t code) override;
  void OnPickPoint(int x, int y) override;

  void OnScan();
  void OnGet();
  // Measures at the reference point and fills the list; 1251 when the chart does not fit.
  bool Measure(int x, int y);

  InspectionLayout m_layout;
  InspectionResults m_results = {};
  // The save dialog's first folder; the program's per-user data folder unless set.
  std::string m_strFolder;
};

}  // namespace maint
