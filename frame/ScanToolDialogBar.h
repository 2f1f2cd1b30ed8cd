#pragma once
// CScanToolDialogBar: the scan pane (template and pane 15200) for quick scans: the document type,
// the run button, and the folder and file name a scan saves to. The frame handles its controls
// by id; the pane keeps the combo and the two edits attached while it exists.

#include <memory>

#include "frame/MainDialogBar.h"

namespace kelda {

class CScanToolDialogBar : public CMainDialogBar {
 public:
  enum : uint32_t {
    IDD = 15200,
    IDC_DOC_TYPE_LABEL = 15201,
    IDC_DOC_TYPE = 15202,
    IDC_SCAN = 15203,
    IDC_FILE_GROUP = 15204,
    IDC_FOLDER_LABEL = 15205,
    IDC_FOLDER = 15206,
    IDC_BROWSE = 15207,
    IDC_FILE_NAME_LABEL = 15208,
    IDC_FILE_NAME = 15209,
  };
  CScanToolDialogBar();

  bool OnInitDialog() override;
  // Detaches the three members before the pane goes.
  void ForgetWidget() override;

  ui::Control m_cbDocType;
  ui::Control m_edFolder;
  ui::Control m_edFileName;
};

// The frame's maker of the pane.
std::unique_ptr<ui::Pane> MakeScanPane();

}  // namespace kelda
