/*
 * Lets the user choose between a cabled scanner, picked from a model list or detected
 * automatically, and a network scanner picked from a server list. The choice lives in members such
 * as m_bNetworkConnect, m_bAutoModelDetect, m_nModelCode and m_nInterface, which the handlers
 * update as soon as a control changes. After a change of connection the model list is refilled
 * first, then UpdateControls shows the matching fields, and SetNetworkTarget passes on the result.
 * OnCheck tries the current choice without closing the dialog, and OnOK settles the model code
 * before the base class finishes.
 */
#include "adjust/ScanSetupDialog.h"

#include "adjust/AdjustConnection.h"
#include "adjust/AdjustTexts.h"
#include "adjust/ScannerSelectDialog.h"
#include "platform/core/Format.h"
#include "platform/ui/Prompter.h"
#include "scan/ScannerModels.h"

namespace adjust {
namespace {

const ui::DialogTemplate& SetupTemplate() {
  using D = CScanSetupDialog;
  using K = ui::ControlKind;
  static const ui::DialogTemplate tpl{D::IDD,
                                      "機種設定",
                                      230,
                                      100,
                                      {
                                          {D::IDC_CONNECTION_LABEL, K::Static, "接続方法(&N):", {7, 9, 56, 8}},
                                          {D::IDC_CONNECTION, K::Combo, "", {66, 7, 100, 14}, ui::CBS_DROPDOWNLIST},
                                          {D::IDC_MODEL_LABEL, K::Static, "スキャナ(&S):", {7, 28, 56, 8}},
                                          {D::IDC_MODEL, K::Combo, "", {66, 26, 100, 14}, ui::CBS_DROPDOWNLIST},
                                          {D::IDC_SERVER_NAME_LABEL, K::Static, "登録サーバ名:", {7, 47, 56, 8}},
                                          {D::IDC_SERVER_NAME, K::Edit, "", {66, 45, 100, 13}, ui::ES_READONLY},
                                          {D::IDC_ADDRESS_LABEL, K::Static, "アドレス:", {7, 66, 56, 8}},
                                          {D::IDC_ADDRESS, K::Edit, "", {66, 64, 100, 13}, ui::ES_READONLY},
                                          {D::IDC_SEARCH, K::Push, "検索(&L)...", {66, 82, 50, 14}},
                                          {ui::IDOK, K::DefPush, "OK", {173, 7, 50, 14}},
                                          {ui::IDCANCEL, K::Push, "キャンセル", {173, 24, 50, 14}},
                                          {D::IDC_CHECK, K::Push, "確認(&C)...", {173, 41, 50, 14}},
                                      }};
  return tpl;
}

struct Method {
  uint32_t nameId;
  int code;
};
// The row order is also the combo index: FillConnectionCombo selects 0 for cabled and 1 for
// network. The codes travel as item data and are read back in OnSelChangeConnection.
constexpr Method kMethods[] = {{IDS_METHOD_CABLED, CScanSetupDialog::kConnectCabled},
                               {IDS_METHOD_NETWORK, CScanSetupDialog::kConnectNetwork}};

}  // namespace

CScanSetupDialog::CScanSetupDialog(ui::Window* pParent, const maint::AdjustExports& exports)
    : CAdjustDialog(SetupTemplate(), pParent, exports) {}

CScanSetupDialog::~CScanSetupDialog() = default;

const ui::CommandMap& CScanSetupDialog::Commands() const {
  using D = CScanSetupDialog;
  static const ui::CommandMap map(CAdjustDialog::Commands(), {
      ui::OnNotify(IDC_MODEL, ui::CBN_SELCHANGE, &D::OnSelChangeModel),
      ui::OnNotify(IDC_CONNECTION, ui::CBN_SELCHANGE, &D::OnSelChangeConnection),
      ui::OnNotify(IDC_CHECK, ui::BN_CLICKED, &D::OnCheck),
      ui::OnNotify(IDC_SEARCH, ui::BN_CLICKED, &D::OnSearch),
  });
  return map;
}

bool CScanSetupDialog::OnInitDialog() {
  CAdjustDialog::OnInitDialog();
  // Kept because m_nModelCode is overwritten while the dialog is open; OnOK returns to this value
  // when automatic detection is chosen.
  m_nSavedModelCode = m_nModelCode;
  // Automatic detection exists only for a cabled scanner, so it overrides a stored network
  // connection.
  if (m_bAutoModelDetect) {
    m_nModelCode = kAutoDetectModel;
    m_bNetworkConnect = 0;
  }
  // The order matters: FillModelCombo can switch automatic detection on, and UpdateControls can
  // replace the model code with that of the server.
  FillConnectionCombo();
  FillModelCombo();
  UpdateControls();
  SetNetworkTarget(m_bNetworkConnect, m_nAddress, m_abMacAddress.data());
  return true;
}

void CScanSetupDialog::FillConnectionCombo() {
  ResetItemContent(IDC_CONNECTION);
  int index = 0;
  for (const Method& m : kMethods) {
    AddItemString(IDC_CONNECTION, AdjustProgramText(m.nameId));
    SetItemData(IDC_CONNECTION, index, m.code);
    ++index;
  }
  SetItemSel(IDC_CONNECTION, m_bNetworkConnect ? 1 : 0);
}

// Refills the model list and selects the row of m_nModelCode. A network connection leaves the list
// empty, since the model then comes from the server.
void CScanSetupDialog::FillModelCombo() {
  ResetItemContent(IDC_MODEL);
  if (m_bNetworkConnect) return;
  int index = 0, selected = -1;
  for (const ModelListRow& row : ModelList()) {
    AddItemString(IDC_MODEL, AdjustProgramText(row.stringId));
    SetItemData(IDC_MODEL, index, row.model);
    // The first matching row wins if a model is listed more than once.
    if (row.model == m_nModelCode && selected < 0) selected = index;
    ++index;
  }
  // The current model is not in the list, for example one taken over from a network server, so the
  // first row is selected and automatic detection is switched on.
  if (selected < 0) {
    selected = 0;
    m_bAutoModelDetect = TRUE;
  }
  SetItemSel(IDC_MODEL, selected);
}

void CScanSetupDialog::ShowControl(uint32_t id, bool on) {
  EnableItem(id, on);
  ShowItem(id, on);
}

// Shows either the model list or the server fields, and decides whether OK and Check can be used.
// A cabled connection always allows both; a network connection needs a server whose model can be
// found.
void CScanSetupDialog::UpdateControls() {
  ShowControl(IDC_CONNECTION_LABEL, true);
  ShowControl(IDC_CONNECTION, true);
  const bool network = m_bNetworkConnect != 0;
  ShowControl(IDC_MODEL_LABEL, !network);
  ShowControl(IDC_MODEL, !network);
  for (uint32_t id : {IDC_SERVER_NAME_LABEL, IDC_SERVER_NAME, IDC_SEARCH, IDC_ADDRESS_LABEL, IDC_ADDRESS})
    ShowControl(id, network);
  // Only the displayed text is cleared for a cabled connection. The members keep the server, so
  // switching back to network shows it again.
  SetItemText(IDC_SERVER_NAME, network ? m_strScannerName : std::string());
  SetItemText(IDC_ADDRESS, network ? m_strShareHost : std::string());
  bool enabled = true;
  if (network) {
    int model = -1;
    enabled = FindServerModel(&model, m_nAddress) && model >= 0;
    // The server determines the model here, and the interface becomes 6, the same value OnSearch
    // sets.
    if (enabled) {
      m_nModelCode = model;
      m_nInterface = 6;
    }
  }
  EnableItem(ui::IDOK, enabled);
  EnableItem(IDC_CHECK, enabled);
}

void CScanSetupDialog::OnSelChangeModel() {
  const int index = GetItemSel(IDC_MODEL);
  if (index < 0) return;
  m_nModelCode = static_cast<int>(GetItemData(IDC_MODEL, index));
  if (m_nModelCode == kAutoDetectModel) {
    m_bAutoModelDetect = TRUE;
  } else {
    m_bAutoModelDetect = FALSE;
    // Interface 6 is preferred, with 4 as the fallback for a model that does not support it.
    // Automatic detection leaves m_nInterface as it was.
    m_nInterface = scan::IsInterfaceSupported(m_nModelCode, 6) ? 6 : 4;
  }
}

void CScanSetupDialog::OnSelChangeConnection() {
  const int index = GetItemSel(IDC_CONNECTION);
  if (index < 0) return;
  const int code = static_cast<int>(GetItemData(IDC_CONNECTION, index));
  if (code == kConnectCabled) {
    // Choosing the method already in force changes nothing, so the model list and its selection
    // are not rebuilt.
    if (!m_bNetworkConnect) return;
    m_bNetworkConnect = FALSE;
    // The flag is derived again from the model code, because switching to network had cleared it.
    m_bAutoModelDetect = m_nModelCode == kAutoDetectModel ? TRUE : FALSE;
  } else if (code == kConnectNetwork) {
    if (m_bNetworkConnect) return;
    m_bNetworkConnect = TRUE;
    m_bAutoModelDetect = FALSE;
  } else {
    return;
  }
  FillModelCombo();
  UpdateControls();
  SetNetworkTarget(m_bNetworkConnect, m_nAddress, m_abMacAddress.data());
}

// Opens the scanner once with the current settings and closes it at once, reporting what was
// found. Nothing is attempted when UpdateData fails, and no message is composed here when
// connecting or opening fails.
void CScanSetupDialog::OnCheck() {
  if (!UpdateData(true)) return;
  const int savedId = m_nScsiId;
  if (ConnectNetworkScanner(m_nModelCode)) {
    std::string title;
    int id = -1;
    if (OpenScanner(&title, nullptr, &id)) {
      CloseScanner();
      // Interfaces 2 to 6 are reported by title alone; for the others the message also gives the
      // device ID.
      const std::string text = m_nInterface >= 2 && m_nInterface <= 6
                                   ? plat::Format(AdjustProgramText(IDS_FOUND), title.c_str())
                                   : plat::Format(AdjustProgramText(IDS_FOUND_AT_ID), title.c_str(), id);
      ShowMessageText(text, ui::MB_ICONEXCLAMATION);
    }
  }
  // These two steps run whether or not the trial succeeded, so the check leaves neither a changed
  // ID nor a network connection behind.
  m_nScsiId = savedId;
  DisconnectNetworkScanner();
}

void CScanSetupDialog::OnSearch() {
  CScannerSelectDialog dlg(this);
  dlg.m_nModel = m_nModelCode;
  dlg.m_strModelName = ModelListName(m_nModelCode);
  dlg.m_strAddress = m_strShareHost;
  dlg.m_strServerName = m_strScannerName;
  dlg.m_nAddress = m_nAddress;
  dlg.m_abNodeAddress = m_abMacAddress;
  // The dialog works on copies, so cancelling it leaves the current server untouched. The network
  // target is set again below in both cases.
  if (dlg.DoModal() == ui::IDOK) {
    m_nModelCode = dlg.m_nModel;
    m_strShareHost = dlg.m_strAddress;
    m_strScannerName = dlg.m_strServerName;
    m_nAddress = dlg.m_nAddress;
    m_abMacAddress = dlg.m_abNodeAddress;
    m_nInterface = 6;
    EnableItem(ui::IDOK, true);
    EnableItem(IDC_CHECK, true);
    SetItemText(IDC_ADDRESS, m_strShareHost);
    SetItemText(IDC_SERVER_NAME, m_strScannerName);
  }
  SetNetworkTarget(m_bNetworkConnect, m_nAddress, m_abMacAddress.data());
}

// Automatic detection is passed on by its flag, while the model code goes back to the one held
// when the dialog opened.
void CScanSetupDialog::OnOK() {
  if (m_bAutoModelDetect) {
    m_nModelCode = m_nSavedModelCode;
    m_bNetworkConnect = 0;
  } else if (m_nModelCode == kAutoDetectModel) {
    m_nModelCode = m_nSavedModelCode;
  }
  if (!UpdateData(true)) return;
  CAdjustDialog::OnOK();
}

}  // namespace adjust
