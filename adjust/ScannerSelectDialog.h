// The calibration program's list of the device servers on the network (1500): each server's
// registered name, address and whether its scanner can be connected; Select takes the chosen
// server's address, node address, name and, when known, its scanner model.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/core/Types.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/ReportList.h"

namespace adjust {

class CScannerSelectDialog : public ui::Dialog {
 public:
  enum : uint32_t { IDD = 1500, IDC_SERVERS = 1501, IDC_REFRESH = 1502 };
  explicit CScannerSelectDialog(ui::Window* parent = nullptr);
  ~CScannerSelectDialog() override;

  bool OnInitDialog() override;
  void OnOK() override;
  const ui::CommandMap& Commands() const override;

  void OnRefresh();
  void OnItemChangedServerList();

  int m_nModel = -1;
  std::string m_strModelName;
  std::string m_strAddress;
  std::string m_strServerName;
  uint32_t m_nAddress = 0;
  std::array<BYTE, 6> m_abNodeAddress{};

 private:
  std::unique_ptr<ui::ReportList> m_lcServers;
  int m_nLastSelected = -1;
};

// The status texts 410..414 of a device status.
std::string ServerStatusText(int status);

}  // namespace adjust
