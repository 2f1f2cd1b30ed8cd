#pragma once
// The unit page of the options sheet: the display unit with its scale, and the paper unit.

#include "platform/ui/Sheet.h"

namespace kelda {

class CUnitOptionPage : public ui::SheetPage {
 public:
  enum : uint32_t {
    IDD = 8500,
    IDC_UNIT = 2244,
    IDC_SCALE = 2245,
    IDC_SCALE_BASE = 2246,
    IDC_PAPER_UNIT = 8902,
  };
  static constexpr int kMaxScale = 1000000;

  CUnitOptionPage();

  int m_nUnit = 0;  // 0 pixel, 1 mm, 2 cm, 3 m, 4 km, 5 inch
  int m_nScale = 0;
  int m_nScaleBase = 0;
  int m_nPaperUnit = 0;  // 0 mm, 1 inch

  bool OnInitDialog() override;
  void DoDataExchange(ui::DataExchange& dx) override;
  const ui::CommandMap& Commands() const override;

 private:
  void EnableScale();
  void OnSelectUnit();
  void OnSelectPaperUnit();
};

}  // namespace kelda
