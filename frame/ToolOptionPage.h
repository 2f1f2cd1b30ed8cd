#pragma once
// The tool page of the options sheet: the user tools the file browser offers, added, changed and
// deleted through the user-tool dialog.

#include <vector>

#include "frame/MainFrameSettings.h"
#include "platform/ui/Sheet.h"

namespace kelda {

class CToolOptionPage : public ui::SheetPage {
 public:
  enum : uint32_t {
    IDD = 8800,
    IDC_ADD = 2505,
    IDC_DELETE = 2506,
    IDC_LIST = 2507,
    IDC_CHANGE = 2508,
  };

  CToolOptionPage();

  std::vector<OptionToolData> m_aToolSettings;

  bool OnInitDialog() override;
  const ui::CommandMap& Commands() const override;

 private:
  // Fills the list again and selects the entry of index `wanted` (the last one when none has it).
  void RefreshList(int wanted);
  // The array index of the selected entry; -1 for none.
  int SelectedTool() const;
  void OnAdd();
  void OnDelete();
  void OnChange();
};

}  // namespace kelda
