#pragma once
// The list of the device servers on the network (5800): each server's registered name, address
// and whether its scanner can be connected; Select takes the chosen server's address, node
// address, name and, when supported, its scanner model.

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/core/Types.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/ReportList.h"

namespace scan {

class CScannerSelectDialog : public ui::Dialog {
 public:
  enum : uint32_t { IDD = 5800, IDC_SERVERS = 5801, IDC_REFRESH = 5802 };
  explicit CScannerSelectDialog(ui::Window* parent = nullptr);
  ~CScannerSelectDialog() override;

  bool OnInitDialog() override;
  void OnOK() override;
  void DoDataExchange(ui::DataExchange& dx) override;
  const ui::CommandMap& Commands() const override;

  void OnRefresh();
  void OnItemChangedServerList();
  // Sort kind 1: the two servers' addresses as numbers, smaller first; any other kind: 0.
  static int CompareServerAddress(intptr_t a, intptr_t b, int sortKind);

  ui::Control m_btnSelect;
  std::unique_ptr<ui::ReportList> m_lcServers;
  int m_nModel = 0;
  std::string m_strAddress;
  std::string m_strServerName;
  uint32_t m_nAddress = 0;
  std::array<BYTE, 6> m_abNodeAddress{};
  BOOL m_bFactoryMode = 0;

 private:
  int m_nLastSelected = -1;  // the row data selected at the last change
};

// The status texts 1596..1600 of a device status.
std::string ServerStatusText(int status);

}  // namespace scan
