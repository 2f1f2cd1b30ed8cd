#pragma once
// CCopyToolDlgBar: the copy pane (template and pane 32680), two picture buttons that start a
// scan into a new document (1799, the picture of the scan command) and a scan straight to the
// printer (1774, the picture of scan and print). Their clicks are the main frame's scan
// commands; the pane has no logic and no tool tips of its own.

#include <memory>

#include "frame/DialogBarButton.h"
#include "frame/MainDialogBar.h"

namespace kelda {

class CCopyToolDlgBar : public CMainDialogBar {
 public:
  enum : uint32_t { IDD = 32680, IDC_SCAN = 1799, IDC_COPY = 1774, IDB_SCAN = 3525, IDB_COPY = 3630 };
  CCopyToolDlgBar();

  bool OnInitDialog() override;
  void DoDataExchange(ui::DataExchange& dx) override;

  CDialogBarButton m_btnScan;
  CDialogBarButton m_btnCopy;
};

// The frame's maker of the pane.
std::unique_ptr<ui::Pane> MakeCopyPane();

}  // namespace kelda
