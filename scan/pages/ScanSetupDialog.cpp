/*
 * Lets the user pick how the scanner is reached and which model it is, and can open it once as a
 * test. m_bTwain and m_bNetworkConnect hold the connection (neither set means cabled),
 * m_bAutoDetect and m_nModel the scanner. Handlers change these members first and then call
 * FillModelCombo and UpdateControls, which set the controls from them and may correct the model,
 * the interface or the automatic flag. The caller fills the members before the dialog runs;
 * OnInitDialog turns them into a working form and OnOK turns them back.
 */
#include "scan/pages/ScanSetupDialog.h"

#include <memory>

#include "platform/core/Format.h"
#include "platform/ui/Prompter.h"
#include "scan/DetectScanner.h"
#include "scan/NetworkConnection.h"
#include "scan/NetworkTarget.h"
#include "scan/ModelCapabilities.h"
#include "scan/ScanExports.h"
#include "scan/ScanStrings.h"
#include "scan/ScannerModels.h"
#include "scan/TwainControl.h"
#include "scan/pages/ScannerSelectDialog.h"

namespace scan {
namespace {

// Some controls share a place: the continuous check box lies on the model label and the source
// button on the right half of the model combo. UpdateControls must therefore show just one of the
// two sets at a time.
ui::DialogTemplate SetupTemplate() {
  using D = CScanSetupDialog;
  using K = ui::ControlKind;
  return ui::DialogTemplate{D::IDD,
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
                                {D::IDC_TWAIN_CONTINUE, K::Check, "連続で読み込む(&T)", {7, 28, 100, 10}},
                                {D::IDC_SELECT_SOURCE, K::Push, "選択(&E)...", {116, 26, 50, 14}},
                                {ui::IDOK, K::DefPush, "OK", {173, 7, 50, 14}},
                                {ui::IDCANCEL, K::Push, "キャンセル", {173, 24, 50, 14}},
                                {D::IDC_CHECK, K::Push, "確認(&C)...", {173, 41, 50, 14}},
                            }};
}

// The message of a failed open in the check.
int OpenFailureMessage(int result) {
  // A result without a text of its own falls to the general message 1101, so a new code still
  // gives the user an answer.
  switch (result) {
    case 1: return 1102;
    case 3: return 1103;
    case 4: return 1107;
    case 5: return 1108;
    case 7: return 1104;
    case 8: return 1105;
    case 10: return 1106;
    case 26: return 1282;
    default: return 1101;
  }
}

// Works on its own copy and removes spaces only, so "AB  " becomes "AB" and a text of nothing but
// spaces becomes empty.
std::string TrimTrailingBlanks(std::string text) {
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

}  // namespace

CScanSetupDialog::CScanSetupDialog(ui::Window* parent, const ScanExports* exports, CTwainControl* twain)
    : Dialog(SetupTemplate(), parent), m_pExports(exports), m_pTwain(twain) {}

CScanSetupDialog::~CScanSetupDialog() = default;

const ui::CommandMap& CScanSetupDialog::Commands() const {
  using D = CScanSetupDialog;
  // Built at the first call and kept, so the returned reference stays valid; the base map is
  // chained in for the commands not listed here.
  static const ui::CommandMap map(Dialog::Commands(), {
      ui::OnNotify(IDC_MODEL, ui::CBN_SELCHANGE, &D::OnSelChangeModel),
      ui::OnNotify(IDC_CONNECTION, ui::CBN_SELCHANGE, &D::OnSelChangeConnection),
      ui::OnNotify(IDC_CHECK, ui::BN_CLICKED, &D::OnCheck),
      ui::OnNotify(IDC_SELECT_SOURCE, ui::BN_CLICKED, &D::OnSelectSource),
      ui::OnNotify(IDC_SEARCH, ui::BN_CLICKED, &D::OnSearch),
  });
  return map;
}

void CScanSetupDialog::DoDataExchange(ui::DataExchange& dx) {
  Dialog::DoDataExchange(dx);
  Bind(IDC_MODEL_LABEL, m_stModel);
  Bind(IDC_MODEL, m_cbModel);
  Bind(IDC_SERVER_NAME_LABEL, m_stServerName);
  Bind(IDC_SERVER_NAME, m_edServerName);
  Bind(IDC_CONNECTION_LABEL, m_stConnection);
  Bind(IDC_CONNECTION, m_cbConnection);
  // The one value this method exchanges; the other lines only tie controls to members. OnCheck and
  // OnOK call UpdateData(true) to bring it up to date.
  dx.Check(IDC_TWAIN_CONTINUE, m_bTwainContinue);
  Bind(IDC_TWAIN_CONTINUE, m_chkTwainContinue);
  Bind(IDC_CHECK, m_btnCheck);
  Bind(IDC_SELECT_SOURCE, m_btnSelectSource);
  Bind(IDC_SEARCH, m_btnSearch);
  Bind(IDC_ADDRESS_LABEL, m_stAddress);
  Bind(IDC_ADDRESS, m_edAddress);
  Bind(ui::IDOK, m_btnOK);
}

bool CScanSetupDialog::OnInitDialog() {
  Dialog::OnInitDialog();
  // Kept before m_nModel is overwritten below, because OnOK puts this value back when the user
  // leaves the choice automatic.
  m_nEntryModel = m_nModel;
  if (m_bAutoDetect && !m_bNoAuto) {
    m_nModel = kAutoDetectModel;
  } else if (m_nModel == kTwainModel) {
    // TWAIN arrives as a model code but is held as a flag while the dialog is open. The model
    // becomes the automatic one, so a later switch to cabled starts with automatic recognition.
    m_bTwain = TRUE;
    m_nModel = kAutoDetectModel;
  }
  // Automatic recognition and TWAIN both exclude the network way, so a stored network flag gives
  // way to them.
  if (m_bAutoDetect || m_bTwain) m_bNetworkConnect = 0;
  FillConnectionCombo();
  FillModelCombo();
  UpdateControls();
  SetNetworkTarget(m_bNetworkConnect, m_nAddress, m_abNodeAddress.data());
  return true;
}

void CScanSetupDialog::FillConnectionCombo() {
  ResetItemContent(IDC_CONNECTION);
  // The code to preselect; TWAIN is tested first, then the network, and cabled is what remains.
  const int wanted = m_bTwain ? kConnectTwain : m_bNetworkConnect ? kConnectNetwork : kConnectCabled;
  int index = 0;
  for (const ConnectionMethod& method : ConnectionMethodTable()) {
    AddItemString(IDC_CONNECTION, SetupText(method.nNameId));
    SetItemData(IDC_CONNECTION, index, method.nCode);
    if (method.nCode == wanted) SetItemSel(IDC_CONNECTION, index);
    ++index;
  }
}

void CScanSetupDialog::FillModelCombo() {
  ResetItemContent(IDC_MODEL);
  // The list stays empty for TWAIN and the network, where the model is not picked from the combo.
  if (m_bTwain || m_bNetworkConnect) return;
  // index counts the rows added, not the table rows: when the table's second row is skipped, its
  // third gets combo index 1. The item data carries the model code, so handlers never depend on
  // the position.
  int index = 0, selected = -1;
  for (const ModelNameRow& row : ModelNameTable()) {
    if (!IsModelSupported(row.nModel, m_bFactoryMode, m_bNoAuto)) continue;
    AddItemString(IDC_MODEL, ModelNameText(row.nStringId));
    SetItemData(IDC_MODEL, index, row.nModel);
    if (row.nModel == m_nModel && selected < 0) selected = index;
    ++index;
  }
  // The current model is not among the offered ones: the first row is shown and recognition
  // becomes automatic. m_nModel itself is left as it was.
  if (selected < 0) {
    selected = 0;
    m_bAutoDetect = TRUE;
  }
  if (index > 0) SetItemSel(IDC_MODEL, selected);
}

void CScanSetupDialog::ShowControl(uint32_t id, bool on) {
  EnableItem(id, on);
  ShowItem(id, on);
}

void CScanSetupDialog::UpdateControls() {
  ShowControl(IDC_CONNECTION_LABEL, true);
  ShowControl(IDC_CONNECTION, true);
  ShowControl(IDC_TWAIN_CONTINUE, m_bTwain);
  ShowControl(IDC_SELECT_SOURCE, m_bTwain);
  for (uint32_t id : {IDC_SERVER_NAME_LABEL, IDC_SERVER_NAME, IDC_SEARCH, IDC_ADDRESS_LABEL, IDC_ADDRESS})
    ShowControl(id, m_bNetworkConnect);
  if (m_bNetworkConnect) {
    SetItemText(IDC_ADDRESS, m_strAddress);
    SetItemText(IDC_SERVER_NAME, m_strServerName);
  } else {
    SetItemText(IDC_ADDRESS, "");
    SetItemText(IDC_SERVER_NAME, "");
  }
  const bool modelShown = !m_bTwain && !m_bNetworkConnect;
  ShowControl(IDC_MODEL_LABEL, modelShown);
  ShowControl(IDC_MODEL, modelShown);
  if (m_bTwain) {
    EnableItem(ui::IDOK, true);
    ShowControl(IDC_CHECK, false);
  } else if (m_bNetworkConnect) {
    // On the network the model comes from the device at m_nAddress. Only a model that is found and
    // not 0 is taken over, together with interface 6.
    int model = 0;
    const bool known = FindNetworkScannerModel(&model, m_nAddress, m_bFactoryMode) && model != 0;
    if (known) {
      m_nModel = model;
      m_nInterface = 6;
    }
    // Without a known model neither OK nor the check can be used, but the check button stays
    // visible, so it is enabled and shown in separate calls.
    EnableItem(ui::IDOK, known);
    EnableItem(IDC_CHECK, known);
    ShowItem(IDC_CHECK, true);
  } else {
    EnableItem(ui::IDOK, true);
    ShowControl(IDC_CHECK, true);
  }
}

void CScanSetupDialog::OnSelChangeModel() {
  const int index = GetItemSel(IDC_MODEL);
  if (index < 0) return;
  const int model = static_cast<int>(GetItemData(IDC_MODEL, index));
  // Choosing the same row again must not reset the interface, so nothing happens.
  if (model == m_nModel) return;
  m_nModel = model;
  if (model == kAutoDetectModel) {
    m_bAutoDetect = TRUE;
  } else {
    m_bAutoDetect = FALSE;
    // Interface 6 is preferred; a model that does not support it gets 4. Automatic recognition
    // leaves m_nInterface alone, since OnCheck takes it from the detection.
    m_nInterface = IsInterfaceSupported(model, 6) ? 6 : 4;
  }
}

void CScanSetupDialog::OnSelChangeConnection() {
  const int index = GetItemSel(IDC_CONNECTION);
  if (index < 0) return;
  switch (static_cast<int>(GetItemData(IDC_CONNECTION, index))) {
    case kConnectCabled:
      // Each case returns when its way is already active, which spares the refill and a new
      // network target.
      if (!m_bTwain && !m_bNetworkConnect) return;
      m_bTwain = FALSE;
      m_bNetworkConnect = FALSE;
      // The automatic flag is worked out again from the model, because the other two ways clear
      // it.
      m_bAutoDetect = m_nModel == kAutoDetectModel ? TRUE : FALSE;
      break;
    case kConnectNetwork:
      if (m_bNetworkConnect) return;
      m_bTwain = FALSE;
      m_bNetworkConnect = TRUE;
      m_bAutoDetect = FALSE;
      break;
    case kConnectTwain:
      if (m_bTwain) return;
      m_bTwain = TRUE;
      m_bAutoDetect = FALSE;
      m_bNetworkConnect = FALSE;
      break;
    default:
      return;
  }
  // The flags must be final here: both calls read them, and UpdateControls may still replace the
  // model by the one found on the network.
  FillModelCombo();
  UpdateControls();
  SetNetworkTarget(m_bNetworkConnect, m_nAddress, m_abNodeAddress.data());
}

// Opens the scanner once and reports its name and firmware or the reason of the failure. The name
// to open comes from the detection in automatic mode, otherwise from the chosen model.
void CScanSetupDialog::OnCheck() {
  if (!UpdateData(true)) return;
  std::string name;
  const bool automatic = m_bAutoDetect != 0;
  if (automatic) {
    int model = -1;
    short interfaceCode = -1;
    // The detected model stays local, so a check never changes the user's choice; only the
    // interface is kept, as the open below needs it.
    if (!DetectScanner(&model, &interfaceCode, &name, TRUE, m_bFactoryMode)) return;
    m_nInterface = interfaceCode;
  } else {
    if (!ConnectNetworkScanner(m_nModel, m_bFactoryMode, FALSE)) return;
    name = ModelDisplayName(m_nModel);
  }
  const ScanExports& nk = m_pExports ? *m_pExports : LibraryExports();
  // The record borrows the text buffers of two members, so these must not change before the call
  // returns.
  NKSelectInterfaceRecord record{};
  record.size = sizeof record;
  record.host = m_strAddress.c_str();
  record.name = m_strDeviceName.c_str();
  nk.NKSelectInterface(m_nInterface, &record, sizeof record);
  NKScannerInfo info{};
  const int32_t result = nk.NKOpen(name.c_str(), m_nScsiId, &info);
  if (result == 0) {
    nk.NKClose();
    // After a detection, or for models 18 to 65, the name reported by the device replaces the one
    // used for opening, without its padding.
    if ((automatic || (m_nModel >= 18 && m_nModel <= 65)) && info.model) name = TrimTrailingBlanks(info.model);
    // The major number is in the low byte and the minor in the high byte: 0x0302 gives major 2 and
    // minor 3.
    const int major = info.firmwareVersion & 0xFF, minor = (info.firmwareVersion >> 8) & 0xFF;
    // Interfaces 2 to 6 use a text without the device id; the others use text 270, which takes the
    // id as a fourth value.
    const std::string text = m_nInterface >= 2 && m_nInterface <= 6
                                 ? plat::Format(SetupText(272), name.c_str(), major, minor)
                                 : plat::Format(SetupText(270), name.c_str(), major, minor, static_cast<int>(info.id));
    ui::MessageBox(text, ui::MB_ICONINFORMATION);
  } else {
    ui::MessageBox(SetupText(OpenFailureMessage(result)), ui::MB_ICONEXCLAMATION);
  }
  // Undoes ConnectNetworkScanner, which ran only in the manual branch; it is reached after a
  // failed open too.
  if (!automatic) DisconnectNetworkScanner(FALSE);
}

void CScanSetupDialog::OnSelectSource() {
  if (!m_bTwain) return;
  // Declared outside the if so that a client made here lives until Close below.
  std::unique_ptr<CTwainControl> own;
  CTwainControl* twain = m_pTwain;
  if (!twain) {
    own = std::make_unique<CTwainControl>();
    twain = own.get();
  }
  twain->Init(this);
  if (!twain->SelectSource()) ui::MessageBox(SetupText(1231), ui::MB_ICONEXCLAMATION);
  twain->Close();
}

void CScanSetupDialog::OnSearch() {
  CScannerSelectDialog dlg(this);
  dlg.m_nModel = m_nModel;
  dlg.m_strAddress = m_strAddress;
  dlg.m_strServerName = m_strServerName;
  dlg.m_nAddress = m_nAddress;
  dlg.m_abNodeAddress = m_abNodeAddress;
  dlg.m_bFactoryMode = m_bFactoryMode;
  // The list works on copies, so a cancel leaves all the members as they were.
  if (dlg.DoModal() == ui::IDOK) {
    m_nModel = dlg.m_nModel;
    m_strAddress = dlg.m_strAddress;
    m_strServerName = dlg.m_strServerName;
    m_nAddress = dlg.m_nAddress;
    m_abNodeAddress = dlg.m_abNodeAddress;
    m_nInterface = 6;
    EnableItem(ui::IDOK, true);
    EnableItem(IDC_CHECK, true);
    SetItemText(IDC_ADDRESS, m_strAddress);
    SetItemText(IDC_SERVER_NAME, m_strServerName);
  }
  SetNetworkTarget(m_bNetworkConnect, m_nAddress, m_abNodeAddress.data());
}

// Turns the working form back into the caller's: automatic keeps the model from the start and sets
// only the flag, TWAIN becomes its model code again, and both drop the network. An automatic model
// without the flag also returns to the starting model.
void CScanSetupDialog::OnOK() {
  if (m_bAutoDetect) {
    m_nModel = m_nEntryModel;
    m_bNetworkConnect = 0;
  } else if (m_bTwain) {
    m_nModel = kTwainModel;
    m_bNetworkConnect = 0;
  } else if (m_nModel == kAutoDetectModel) {
    m_nModel = m_nEntryModel;
  }
  if (!UpdateData(true)) return;
  EndDialog(ui::IDOK);
}

}  // namespace scan
