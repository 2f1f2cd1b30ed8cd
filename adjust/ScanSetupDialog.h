// The calibration program's model and connection set-up (1000, "機種設定"): the model of the
// attached scanner (or its automatic detection), or a scanner behind a network device server
// chosen from the list of servers; Check opens the scanner once.
#pragma once

#include "adjust/AdjustDialog.h"

namespace adjust {

class CScanSetupDialog : public CAdjustDialog {
 public:
  enum : uint32_t {
    IDD = 1000,
    IDC_CHECK = 1001,
    IDC_MODEL_LABEL = 1002,
    IDC_MODEL = 1003,
    IDC_SERVER_NAME_LABEL = 1006,
    IDC_SERVER_NAME = 1007,
    IDC_CONNECTION_LABEL = 1008,
    IDC_CONNECTION = 1009,
    IDC_SEARCH = 1010,
    IDC_ADDRESS_LABEL = 1011,
    IDC_ADDRESS = 1012,
  };
  static constexpr int kConnectCabled = 3;
  static constexpr int kConnectNetwork = 4;

  explicit CScanSetupDialog(ui::Window* pParent = nullptr,
                            const maint::AdjustExports& exports = maint::LibraryAdjustExports());
  ~CScanSetupDialog() override;

  const ui::CommandMap& Commands() const override;
  bool OnInitDialog() override;
  void OnOK() override;

  void OnSelChangeModel();
  void OnSelChangeConnection();
  void OnCheck();
  void OnSearch();

  int m_nSavedModelCode = -1;

 private:
  void FillModelCombo();
  void FillConnectionCombo();
  void UpdateControls();
  void ShowControl(uint32_t id, bool on);
};

}  // namespace adjust
