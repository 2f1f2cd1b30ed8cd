#pragma once
// Two small checks of the maintenance window: the resolution check scans a resolution chart with
// fixed presets for the technician to inspect; the width-sensor check compares the paper size the
// scanner detects with the size expected for the largest or the smallest paper.

#include <cstdint>

#include "maintenance/AdjustDialog.h"

namespace maint {

class CAdjustResolutionDialog : public CAdjustDialog {
 public:
  enum : uint32_t { IDD = 12700, kScan = 12701 };
  static const ui::DialogTemplate& Template();
  explicit CAdjustResolutionDialog(ui::Window* pParent = nullptr, const AdjustExports& exports = LibraryAdjustExports(),
                                   const AdjustProgramForm& form = KeldaAdjustForm());
  bool OnCommand(uint32_t id, uint32_t code) override;
  void OnScan();
  // The chart's scan presets of a model (the fourth switch on).
  static AdjustScanPresets PresetsOf(int model);
};

// The size index the scanner should detect for the largest (0) or smallest (1) paper; -1 for a
// model without a width-sensor check.
int ExpectedPaperIndex(int model, int choice);

class CAdjustSensorCheckDialog : public CAdjustDialog {
 public:
  enum : uint32_t { IDD = 13100, kLargest = 13101, kSmallest = 13102, kGroup = 13103, kCheck = 13104 };
  static constexpr int16_t kPaperSet = 1024;
  static const ui::DialogTemplate& Template();
  explicit CAdjustSensorCheckDialog(ui::Window* pParent = nullptr, const AdjustExports& exports = LibraryAdjustExports(),
                                    const AdjustProgramForm& form = KeldaAdjustForm());
  bool OnInitDialog() override;
  bool OnCommand(uint32_t id, uint32_t code) override;
  void OnCheck();

  int m_nPaper = 0;  // 0 largest, 1 smallest
};

}  // namespace maint
