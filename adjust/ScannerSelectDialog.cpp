/*
 * Lists the device servers on the network and lets the user take one that is free. OnInitDialog
 * creates the list and its columns, then OnRefresh fills it; each selection change asks the device
 * for its status to decide whether the select button is enabled. OnOK copies the chosen server
 * into the public members, which the caller fills beforehand and reads after DoModal returns IDOK.
 */
#include "adjust/ScannerSelectDialog.h"

#include <cstring>

#include "adjust/AdjustConnection.h"
#include "adjust/AdjustTexts.h"
#include "scan/NetworkConnection.h"
#include "scan/ServerList.h"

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

}  // namespace

std::string ServerStatusText(int status) {
  // The status texts have consecutive IDs, so row 0 gives IDS_SERVER_STATUS_FREE and row 2 the
  // text two IDs further on.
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
  // The columns must exist before OnRefresh fills the rows.
  m_lcServers = std::make_unique<ui::ReportList>(*this, IDC_SERVERS);
  m_lcServers->InsertColumn(0, AdjustProgramText(360), 100);
  m_lcServers->InsertColumn(1, AdjustProgramText(361), 100);
  m_lcServers->InsertColumn(2, AdjustProgramText(362), 200);
  OnRefresh();
  return true;
}

void CScannerSelectDialog::OnRefresh() {
  // The old selection means nothing once the list is refilled, so it is forgotten and the select
  // button stays disabled until a row is chosen.
  m_nLastSelected = -1;
  EnableItem(ui::IDOK, false);
  if (!scan::FillServerList(*m_lcServers, m_strAddress, ServerStatusText)) {
    ShowAdjustMessage(IDS_SCANNER_NOT_FOUND, ui::MB_ICONEXCLAMATION);
    // Without a list there is nothing to choose, so the dialog ends as cancelled. This can already
    // happen during OnInitDialog, which calls this method.
    EndDialog(ui::IDCANCEL);
    return;
  }
  FocusItem(IDC_SERVERS);
}

void CScannerSelectDialog::OnItemChangedServerList() {
  // The list is created in OnInitDialog, so a notification arriving earlier counts as no
  // selection.
  const int row = m_lcServers ? m_lcServers->GetSelectedItem() : -1;
  const intptr_t selected = row < 0 ? -1 : m_lcServers->GetItemData(row);
  const bool becameSelected = selected >= 0 && selected != m_nLastSelected;
  m_nLastSelected = static_cast<int>(selected);
  const TovnetServerInfo* server = becameSelected ? scan::ServerOfRow(*m_lcServers, row) : nullptr;
  // The status is asked from the device at this moment, not taken from the text in the list, which
  // may be older.
  EnableItem(ui::IDOK, server && TovnetGetDeviceStatus(scan::ServerAddress(*server)) == TOVNET_STATUS_FREE);
}

void CScannerSelectDialog::OnOK() {
  const int row = m_lcServers ? m_lcServers->GetSelectedItem() : -1;
  const TovnetServerInfo* server = m_lcServers ? scan::ServerOfRow(*m_lcServers, row) : nullptr;
  // Without a server for the row the dialog stays open and the members keep their values.
  if (!server) return;
  int model = -1;
  // A name that is not recognised leaves m_nModel at the value the caller put in.
  if (LookupModelByName(GetModelNameFromProductId(server->name, sizeof server->name), &model)) m_nModel = model;
  m_nAddress = scan::ServerAddress(*server);
  scan::GetRegisteredServerName(m_nAddress, &m_strServerName);
  m_strAddress = scan::DottedAddress(m_nAddress);
  // Six bytes, the exact size of m_abNodeAddress.
  std::memcpy(m_abNodeAddress.data(), server->mac, 6);
  EndDialog(ui::IDOK);
}

}  // namespace adjust
