#pragma once
// The display page of the options sheet: emphasis of pages shown, fast display, maximised
// windows, and the magnifier's size and zoom.

#include "platform/core/Types.h"
#include "platform/ui/Sheet.h"

namespace kelda {

class CViewOptionPage : public ui::SheetPage {
 public:
  enum : uint32_t {
    IDD = 8200,
    IDC_PROMOTE = 2169,
    IDC_RAPID_VIEW = 2170,
    IDC_VIEW_MAXIMIZE = 2171,
    IDC_MAGNIFY_SIZE_X = 2172,
    IDC_MAGNIFY_SIZE_Y = 2173,
    IDC_MAGNIFY_SCALE = 2174,
  };
  static constexpr int kMinMagnifySize = 50;
  static constexpr int kMaxMagnifySize = 500;
  static constexpr uint32_t kIdsEnterInteger = 1119;

  CViewOptionPage();

  int m_nPromote = 0;
  BOOL m_bRapidView = FALSE;
  BOOL m_bViewMaximize = FALSE;
  int m_nMagnifyGlassSizeX = 100;
  int m_nMagnifyGlassSizeY = 100;
  int m_nMagnifyGlassScale = 1;

  bool OnInitDialog() override;
  void DoDataExchange(ui::DataExchange& dx) override;
  const ui::CommandMap& Commands() const override;

 private:
  void OnSelectPromote();
  void OnSelectScale();
  void OnChangeSize(uint32_t id);
};

}  // namespace kelda
