#pragma once
// The title prompt of a saved scan-setting slot (template 969): the window over the title's
// check of scan::CScanSaveDialogData. The title goes in and comes out in m_strTitle.

#include <string>

#include "platform/ui/Dialog.h"
#include "scan/ScanSaveDialog.h"

namespace kelda {

class CScanSaveDialog : public ui::Dialog, public scan::CScanSaveDialogData {
 public:
  enum : uint32_t { IDD = kTemplateId, IDC_TITLE = kTitleEditId, IDC_PROMPT = 2159 };
  explicit CScanSaveDialog(ui::Window* owner = nullptr);

  bool OnInitDialog() override;
  void OnOK() override;
};

}  // namespace kelda
