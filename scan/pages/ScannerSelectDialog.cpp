/*
 * Lists the device servers on the network and hands the chosen one back through public members.
 * Each list row carries an index into the shared server table as its data, and the handlers look
 * the server up again through that index. OnRefresh fills the list and resets the selection state,
 * a change of selection decides whether Select is enabled, and OnOK copies the result. The members
 * change only in OnOK, so the caller reads them after IDOK.
 */
#include "scan/pages/ScannerSelectDialog.h"

#include <arpa/inet.h>

#include <cstring>

#include "platform/ui/Prompter.h"
#include "scan/NetworkConnection.h"
#include "scan/ScannerModels.h"
#include "scan/ServerList.h"

namespace scan {
namespace {

ui::DialogTemplate SelectTemplate() {
  using D = CScannerSelectDialog;
  return ui::DialogTemplate{D::IDD,
                            "ネットワーク上のスキャナ一覧",
                            290,
                            150,
                            {
                                {D::IDC_SERVERS, ui::ControlKind::ReportList, "", {7, 7, 276, 114}},
                                {D::IDC_REFRESH, ui::ControlKind::Push, "最新の情報に更新", {7, 129, 80, 14}},
                                {ui::IDOK, ui::ControlKind::DefPush, "選択", {175, 129, 50, 14}},
                                {ui::IDCANCEL, ui::ControlKind::Push, "閉じる", {233, 129, 50, 14}},
                            }};
}

// Turns row data into a table entry; an index outside the table, such as -1 for no selection,
// gives null, which callers must test.
const TovnetServerInfo* Server(intptr_t index) {
  const auto table = NetworkServerTable();
  return index >= 0 && static_cast<size_t>(index) < table.size() ? &table[static_cast<size_t>(index)] : nullptr;
}

}  // namespace

std::string ServerStatusText(int status) {
  // The row is an offset from the first status text, so row 2 gives text 1598.
  return SetupText(1596 + ServerStatusRow(status));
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

void CScannerSelectDialog::DoDataExchange(ui::DataExchange& dx) {
  Dialog::DoDataExchange(dx);
  Bind(ui::IDOK, m_btnSelect);
  // Also tested in OnInitDialog, so whichever runs first creates the list and a later exchange
  // keeps it with its columns.
  if (!m_lcServers) m_lcServers = std::make_unique<ui::ReportList>(*this, IDC_SERVERS);
}

bool CScannerSelectDialog::OnInitDialog() {
  Dialog::OnInitDialog();
  if (!m_lcServers) m_lcServers = std::make_unique<ui::ReportList>(*this, IDC_SERVERS);
  m_lcServers->InsertColumn(0, SetupText(1036), 100);
  m_lcServers->InsertColumn(1, SetupText(1037), 100);
  m_lcServers->InsertColumn(2, SetupText(1051), 200);
  // Comes after the columns, which the rows need.
  OnRefresh();
  return true;
}

void CScannerSelectDialog::OnRefresh() {
  // Reset before the fill, so a row selected during or after it counts as newly selected even when
  // it has the same index as before.
  m_nLastSelected = -1;
  EnableItem(ui::IDOK, false);
  if (!FillServerList(*m_lcServers, m_strAddress, ServerStatusText)) {
    ui::MessageBox(SetupText(1101), ui::MB_ICONEXCLAMATION);
    EndDialog(ui::IDCANCEL);
    return;
  }
  FocusItem(IDC_SERVERS);
}

int CScannerSelectDialog::CompareServerAddress(intptr_t a, intptr_t b, int sortKind) {
  if (sortKind != 1) return 0;
  const TovnetServerInfo* first = Server(a);
  const TovnetServerInfo* second = Server(b);
  if (!first || !second) return 0;
  const uint32_t x = ntohl(ServerAddress(*first)), y = ntohl(ServerAddress(*second));
  return x < y ? -1 : x > y ? 1 : 0;
}

void CScannerSelectDialog::OnItemChangedServerList() {
  const int row = m_lcServers ? m_lcServers->GetSelectedItem() : -1;
  const intptr_t selected = row < 0 ? -1 : m_lcServers->GetItemData(row);
  // A row that has become selected (it was not before) enables Select for a free scanner; any
  // other change disables it.
  const bool becameSelected = selected >= 0 && selected != m_nLastSelected;
  m_nLastSelected = static_cast<int>(selected);
  const TovnetServerInfo* server = becameSelected ? Server(selected) : nullptr;
  // The status is asked for by address at the moment of selection; without a server the call is
  // skipped and Select is disabled.
  EnableItem(ui::IDOK, server && TovnetGetDeviceStatus(ServerAddress(*server)) == TOVNET_STATUS_FREE);
}

void CScannerSelectDialog::OnOK() {
  const int row = m_lcServers ? m_lcServers->GetSelectedItem() : -1;
  const TovnetServerInfo* server = row < 0 ? nullptr : Server(m_lcServers->GetItemData(row));
  if (!server) {
    ui::MessageBox(SetupText(1303), ui::MB_ICONEXCLAMATION);
    return;
  }
  // One byte longer than the field and zeroed, so the name is terminated even when it fills the
  // field completely.
  char product[sizeof server->name + 1] = {};
  std::memcpy(product, server->name, sizeof server->name);
  int model = -1;
  // An unknown product leaves m_nModel at the value the caller put in.
  if (LookupModelByName(GetModelNameFromProductId(product), &model, m_bFactoryMode)) m_nModel = model;
  m_nAddress = ServerAddress(*server);
  GetRegisteredServerName(m_nAddress, &m_strServerName);
  m_strAddress = DottedAddress(m_nAddress);
  std::memcpy(m_abNodeAddress.data(), server->mac, 6);
  EndDialog(ui::IDOK);
}

}  // namespace scan
