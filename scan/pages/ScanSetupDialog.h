#pragma once
// The model set-up dialog (5000, "機種設定"): which scanner the program drives (a model of the
// model-name table or automatic recognition), how it is reached (cabled, through a network device
// server, or a TWAIN source), the check that opens it once, and the TWAIN source choice.

#include <array>
#include <cstdint>
#include <string>

#include "platform/core/Types.h"
#include "platform/ui/Dialog.h"

namespace scan {

struct ScanExports;
class CTwainControl;

class CScanSetupDialog : public ui::Dialog {
 public:
  enum : uint32_t {
    IDD = 5000,
    IDC_MODEL_LABEL = 5001,
    IDC_MODEL = 5002,
    IDC_SERVER_NAME_LABEL = 5005,
    IDC_SERVER_NAME = 5006,
    IDC_TWAIN_CONTINUE = 5007,
    IDC_CHECK = 5008,
    IDC_SELECT_SOURCE = 5009,
    IDC_CONNECTION_LABEL = 5010,
    IDC_CONNECTION = 5011,
    IDC_SEARCH = 5012,
    IDC_ADDRESS_LABEL = 5014,
    IDC_ADDRESS = 5015,
  };
  // The check opens the scanner through `exports`; the TWAIN way chooses its source through
  // `twain` (the dialog's own client when none is given).
  explicit CScanSetupDialog(ui::Window* parent = nullptr, const ScanExports* exports = nullptr,
                            CTwainControl* twain = nullptr);
  ~CScanSetupDialog() override;

  bool OnInitDialog() override;
  void OnOK() override;
  void DoDataExchange(ui::DataExchange& dx) override;
  const ui::CommandMap& Commands() const override;

  void OnSelChangeModel();
  void OnSelChangeConnection();
  void OnCheck();
  void OnSelectSource();
  void OnSearch();

  ui::Control m_stModel, m_cbModel, m_stServerName, m_edServerName, m_stConnection, m_cbConnection;
  BOOL m_bTwainContinue = 0;
  ui::Control m_chkTwainContinue, m_btnCheck, m_btnSelectSource, m_btnSearch, m_stAddress, m_edAddress, m_btnOK;
  int m_nModel = 0;
  BOOL m_bAutoDetect = 0;
  int m_nScsiId = 0;
  std::string m_strDeviceName;
  int m_nInterface = 0;
  std::string m_strAddress;
  std::string m_strServerName;
  BOOL m_bNetworkConnect = 0;
  uint32_t m_nAddress = 0;
  std::array<BYTE, 6> m_abNodeAddress{};
  BOOL m_bFactoryMode = 0;
  BOOL m_bTwain = 0;
  BOOL m_bNoAuto = 0;
  int m_nEntryModel = 0;

 private:
  void FillModelCombo();
  void FillConnectionCombo();
  void UpdateControls();
  void ShowControl(uint32_t id, bool on);

  const ScanExports* m_pExports;
  CTwainControl* m_pTwain;
};

}  // namespace scan
