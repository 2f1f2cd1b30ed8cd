#include "adjust/ScannerSelectDialog.h"

#include <arpa/inet.h>

#include <cstring>

#include "adjust/AdjustConnection.h"
#include "adjust/AdjustTexts.h"
#include "platform/ui/Cursor.h"
#include "scan/NetworkConnection.h"

namespace adjust {
namespace {

const ui::DialogTemplate& SelectTemplate() {
  using D = CScannerSelectDialog;
  static const ui::DialogTemplate tpl{D::IDD,
                                      "ネットワーク上のスキャナ一覧",
                                      290,
                                      150,
                                      {
                                          {D::IDC_SERVERS, ui::ControlKind::ReportList, "", {7, 7, 276, 114}},
                                          {D::IDC_REFRESH, ui::ControlKind::Push, "最新の情報に更新", {7, 129, 80, 14}},
                                          {ui::IDOK, ui::ControlKind::DefPush, "選択", {175, 129, 50, 14}},
                                          {ui::IDCANCEL, ui::ControlKind::Push, "閉じる", {233, 129, 50, 14}},
                                      }};
  return tpl;
}

const TovnetServerInfo* Server(intptr_t index) {
  const auto table = scan::NetworkServerTable();
  return index >= 0 && static_cast<size_t>(index) < table.size() ? &table[static_cast<size_t>(index)] : nullptr;
}

// Smaller addresses (as numbers) first.
int CompareAddress(intptr_t a, intptr_t b) {
  const TovnetServerInfo* first = Server(a);
  const TovnetServerInfo* second = Server(b);
  if (!first || !second) return 0;
  const uint32_t x = ntohl(scan::ServerAddress(*first)), y = ntohl(scan::ServerAddress(*second));
  return x < y ? -1 : x > y ? 1 : 0;
}

}  // namespace

std::string ServerStatusText(int status) {
  return AdjustProgramText(IDS_SERVER_STATUS_FREE + static_cast<uint32_t>(scan::ServerStatusRow(status)));
}

CScannerSelectDialog::CScannerSelectDialog(ui::Window* parent) : Dialog(SelectTemplate(), parent) {}
CScannerSelectDialog::~CScannerSelectDialog() = default;

const ui::CommandMap& CScannerSelectDialog::Commands() const {
  using D = CScannerSelectDialog;
  static const ui::CommandMap map(Dialog::Commands(), {
      ui::OnNotify(IDC_REFRESH, ui::BN_CLICKED, &D::OnRefresh),
      ui::OnNotify(IDC_SERVERS, ui::LVN_ITEMCHANGED, &D::OnItemChangedServerList),
  });
  return map;
}

bool CScannerSelectDialog::OnInitDialog() {
  Dialog::OnInitDialog();
  m_lcServers = std::make_unique<ui::ReportList>(*this, IDC_SERVERS);
  m_lcServers->InsertColumn(0, AdjustProgramText(360), 100);
  m_lcServers->InsertColumn(1, AdjustProgramText(361), 100);
  m_lcServers->InsertColumn(2, AdjustProgramText(362), 200);
  OnRefresh();
  return true;
}

void CScannerSelectDialog::OnRefresh() {
  m_lcServers->DeleteAllItems();
  m_nLastSelected = -1;
  EnableItem(ui::IDOK, false);
  BOOL found;
  {
    ui::WaitCursor wait;
    found = scan::EnumerateNetworkServers();
  }
  if (!found) {
    ShowAdjustMessage(IDS_SCANNER_NOT_FOUND, ui::MB_ICONEXCLAMATION);
    EndDialog(ui::IDCANCEL);
    return;
  }
  const auto table = scan::NetworkServerTable();
  intptr_t chosen = table.empty() ? -1 : 0;
  bool matched = false;
  for (size_t i = 0; i < table.size(); ++i) {
    const uint32_t address = scan::ServerAddress(table[i]);
    const std::string dotted = scan::DottedAddress(address);
    std::string name;
    scan::GetRegisteredServerName(address, &name);
    const int item = m_lcServers->InsertItem(static_cast<int>(i), name, static_cast<intptr_t>(i));
    m_lcServers->SetItemText(item, 1, dotted);
    m_lcServers->SetItemText(item, 2, ServerStatusText(TovnetGetDeviceStatus(address)));
    if (!matched && dotted == m_strAddress) {
      chosen = static_cast<intptr_t>(i);
      matched = true;
    }
  }
  m_lcServers->SortItems(CompareAddress);
  for (int row = 0; row < m_lcServers->GetItemCount(); ++row) {
    if (m_lcServers->GetItemData(row) != chosen) continue;
    m_lcServers->SetSelected(row);
    m_lcServers->EnsureVisible(row);
  }
  FocusItem(IDC_SERVERS);
}

void CScannerSelectDialog::OnItemChangedServerList() {
  const int row = m_lcServers ? m_lcServers->GetSelectedItem() : -1;
  const intptr_t selected = row < 0 ? -1 : m_lcServers->GetItemData(row);
  const bool becameSelected = selected >= 0 && selected != m_nLastSelected;
  m_nLastSelected = static_cast<int>(selected);
  const TovnetServerInfo* server = becameSelected ? Server(selected) : nullptr;
  EnableItem(ui::IDOK, server && TovnetGetDeviceStatus(scan::ServerAddress(*server)) == TOVNET_STATUS_FREE);
}

void CScannerSelectDialog::OnOK() {
  const int row = m_lcServers ? m_lcServers->GetSelectedItem() : -1;
  const TovnetServerInfo* server = row < 0 ? nullptr : Server(m_lcServers->GetItemData(row));
  if (!server) return;
  int model = -1;
  if (LookupModelByName(GetModelNameFromProductId(server->name, sizeof server->name), &model)) m_nModel = model;
  m_nAddress = scan::ServerAddress(*server);
  scan::GetRegisteredServerName(m_nAddress, &m_strServerName);
  m_strAddress = scan::DottedAddress(m_nAddress);
  std::memcpy(m_abNodeAddress.data(), server->mac, 6);
  EndDialog(ui::IDOK);
}

}  // namespace adjust
