// The model set-up dialog and the list of device servers, headless: servers on loopback
// addresses, an emulated scanner behind the Still Image stand-in and a scripted TWAIN manager.

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "netclient/DeviceServerExchange.h"
#include "platform/core/Format.h"
#include "platform/core/Profile.h"
#include "platform/twain/Twain.h"
#include "platform/ui/ReportList.h"
#include "platform/ui/test/Harness.h"
#include "scan/DetectScanner.h"
#include "scan/NetworkConnection.h"
#include "scan/NetworkTarget.h"
#include "scan/ScanExports.h"
#include "scan/ScannerModels.h"
#include "scan/TwainControl.h"
#include "scan/pages/ScanSetupDialog.h"
#include "scan/pages/ScannerSelectDialog.h"
#include "tests/netclient/PeerServer.h"
#include "tests/scanner/EmulatorFixture.h"

using namespace movnet_test;
using scan::CScannerSelectDialog;
using scan::CScanSetupDialog;

namespace {

// Lays out an eight-byte status reply: byte 0 stays zero, byte 1 takes the flags, and bytes 2 to 5
// take the client number as it lies in memory. With flags 0x81 and client 77 on a little-endian
// machine the bytes are 00 81 4D 00 00 00 00 00.
Bytes StatusReply(uint8_t flags, uint32_t client) {
  Bytes reply = {0, flags, 0, 0, 0, 0, 0, 0};
  std::memcpy(reply.data() + 2, &client, 4);
  return reply;
}

// The scripted answer to the source choice. It sits at namespace scope because the manager is
// installed as a plain function, which has nowhere to carry state; a test sets it before clicking.
twain::TW_UINT16 g_userSelect = twain::TWRC_CANCEL;
twain::TW_UINT16 SelectOnly(twain::TW_IDENTITY*, twain::TW_IDENTITY*, twain::TW_UINT32, twain::TW_UINT16 DAT,
                            twain::TW_UINT16 MSG, twain::TW_MEMREF) {
  // Just the source choice is scripted. Every other request succeeds, so a test sees failures from
  // that one step and not from opening or closing the manager.
  if (DAT == twain::DAT_IDENTITY && MSG == twain::MSG_USERSELECT) return g_userSelect;
  return twain::TWRC_SUCCESS;
}

// Discovery is steered by environment variables towards PeerNetwork on loopback, with short waits.
// Tests add their servers first, then call network_.Start(), then run a dialog whose handler was
// registered with h_->OnModal beforehand.
class SetupDialogTest : public EmulatedScanners {
 protected:
  void SetUp() override {
    EmulatedScanners::SetUp();
    h_ = std::make_unique<ui::test::Harness>();
    setenv("KELDA_MOVNET_BROADCAST", "127.0.0.1", 1);
    // As a member, network_ already exists here, and its port is needed before any test calls
    // Start().
    setenv("KELDA_MOVNET_PORT", std::to_string(network_.Port()).c_str(), 1);
    setenv("KELDA_MOVNET_WAIT_MS", "80", 1);
    setenv("KELDA_MOVNET_DISCOVERY_WAIT_MS", "80", 1);
    setenv("KELDA_MOVNET_DISCOVERY_STEP_MS", "40", 1);
    // The connection state is shared by the whole process and a dialog changes it while open, so
    // it is reset both before and after a test.
    scan::ResetNetworkConnectionState();
    // The server list reaches the network through these four calls. TearDown replaces them with an
    // empty set, so they do not outlast the test.
    scan::SetDeviceListCalls({NKCreateDeviceList, NKGetDeviceListSize, NKGetDeviceInfo, NKDeleteDeviceList});
  }
  void TearDown() override {
    scan::ResetNetworkConnectionState();
    scan::SetDeviceListCalls({});
    // Undone in the reverse order of SetUp: the harness goes before the scanner fixture beneath
    // it.
    h_.reset();
    EmulatedScanners::TearDown();
  }
  uint32_t Here() const { return movnet::GetLocalAddressToward(Loopback(2), movnet::NetSettings{}); }
  // The last address byte doubles as the last byte of the hardware address, so a test can tell
  // from m_abNodeAddress[5] which server was picked.
  void AddServer(uint8_t last, const std::string& product, uint8_t flags, uint32_t client) {
    ServerModel model;
    model.name = product;
    model.mac = {0x00, 0x80, 0x92, 0x10, 0x20, last};
    // The two replies belong together: the first names the port USB1, and the status request
    // carries that name. Changing one without the other leaves the status request unanswered by
    // this table.
    model.replies = {{"GET SCANNER PORT_NAME", {0, 'U', 'S', 'B', '1', 0}},
                     {"GET SCANNER_STATUS:USB1", StatusReply(flags, client)}};
    network_.AddServer(last, std::move(model));
  }
  // The row of an address in the list.
  static int Row(ui::ReportList& list, const std::string& address) {
    // Matches on column 1, the address; column 0 holds the display name. An address that is not
    // listed gives -1, which Pick takes as "select nothing".
    for (int row = 0; row < list.GetItemCount(); ++row)
      if (list.GetItemText(row, 1) == address) return row;
    return -1;
  }
  // A click on a row: the selected one loses its selection, then the row gains it.
  static void Pick(ui::ReportList& list, int row) {
    for (int selected : list.GetSelectedItems()) list.SetSelected(selected, false);
    if (row >= 0) list.SetSelected(row);
  }
  // The model code of the combo's selected row.
  static int ShownModel(ui::test::DialogDriver& d) {
    // The code is read from the item data, so a check does not depend on row order or wording. No
    // selection gives -1.
    const int index = d.Dlg().GetItemSel(CScanSetupDialog::IDC_MODEL);
    return index < 0 ? -1 : static_cast<int>(d.Dlg().GetItemData(CScanSetupDialog::IDC_MODEL, index));
  }

  std::unique_ptr<ui::test::Harness> h_;
  PeerNetwork network_;
};

TEST_F(SetupDialogTest, ServerListInNumericOrderWithStatusesAndNames) {
  AddServer(10, "RKQ887-75", 0x81, 77);  // in use by another computer
  AddServer(2, "RKQ887-75", 0x81, 0);    // free
  AddServer(11, "RK877-44jZ", 0x81, 0);
  network_.Start();
  {
    // Stored names are matched to servers by the ADDRESS bytes; the key names desk and hall appear
    // nowhere in the list. The entries must be written before the dialog opens and fills its rows.
    plat::Profile registry(scan::kServerRegistryKey, scan::kServerRegistryProgram);
    const uint8_t two[4] = {127, 0, 0, 2}, ten[4] = {127, 0, 0, 10};
    registry.WriteBinary("SERVERS\\desk", "ADDRESS", two);
    registry.WriteString("SERVERS\\desk", "NAME", "Desk");
    registry.WriteBinary("SERVERS\\hall", "ADDRESS", ten);
    registry.WriteString("SERVERS\\hall", "NAME", std::string(64, 'h'));
  }
  CScannerSelectDialog dlg;
  dlg.m_nModel = 61;
  dlg.m_strAddress = "127.0.0.10";
  // Set inside the handler and checked after DoModal. Without it, a dialog that never opened would
  // skip every expectation in the handler unnoticed.
  bool ran = false;
  h_->OnModal(CScannerSelectDialog::IDD, [&](ui::test::DialogDriver& d) {
    ran = true;
    ui::ReportList list(dlg, CScannerSelectDialog::IDC_SERVERS);
    ASSERT_EQ(list.GetItemCount(), 3);
    EXPECT_EQ(list.GetItemText(0, 1), "127.0.0.2");
    EXPECT_EQ(list.GetItemText(1, 1), "127.0.0.10");
    EXPECT_EQ(list.GetItemText(2, 1), "127.0.0.11");
    EXPECT_EQ(list.GetItemText(0, 0), "Desk");
    EXPECT_EQ(list.GetItemText(1, 0), "127.0.0.10") << "a name too long for its buffer";
    // The status column follows the reply: client 0 gives text 1596 for a free server, client 77
    // gives text 1598 for one in use elsewhere.
    EXPECT_EQ(list.GetItemText(0, 2), scan::SetupText(1596));
    EXPECT_EQ(list.GetItemText(1, 2), scan::SetupText(1598));
    // The preselected server is in use: Select stays disabled.
    EXPECT_EQ(list.GetSelectedItem(), 1);
    EXPECT_FALSE(d.Enabled(ui::IDOK));
    Pick(list, Row(list, "127.0.0.2"));
    EXPECT_TRUE(d.Enabled(ui::IDOK));
    Pick(list, Row(list, "127.0.0.10"));
    EXPECT_FALSE(d.Enabled(ui::IDOK));
    Pick(list, -1);
    // The handler is called directly, not through the button, to reach its own check: with no row
    // selected it prompts and leaves the dialog open.
    dlg.OnOK();
    EXPECT_EQ(h_->Prompts().Last().text, scan::SetupText(1303));
    EXPECT_TRUE(d.IsOpen());
    Pick(list, Row(list, "127.0.0.2"));
    d.Click(ui::IDOK);
  });
  EXPECT_EQ(dlg.DoModal(), ui::IDOK);
  EXPECT_TRUE(ran);
  // The 61 passed in is replaced by the model that goes with the chosen server.
  EXPECT_EQ(dlg.m_nModel, 63);
  EXPECT_EQ(dlg.m_strAddress, "127.0.0.2");
  EXPECT_EQ(dlg.m_strServerName, "Desk");
  EXPECT_EQ(dlg.m_nAddress, Loopback(2));
  EXPECT_EQ(dlg.m_abNodeAddress[5], 2);

  // The sort compares numbers, and only for its own kind.
  ASSERT_EQ(scan::NetworkServerTable().size(), 3u);
  // The comparison takes indices into the server table, not row numbers. The table's own order is
  // not assumed, so both indices are looked up by address.
  int two = -1, ten = -1;
  for (size_t i = 0; i < 3; ++i) {
    if (scan::ServerAddress(scan::NetworkServerTable()[i]) == Loopback(2)) two = static_cast<int>(i);
    if (scan::ServerAddress(scan::NetworkServerTable()[i]) == Loopback(10)) ten = static_cast<int>(i);
  }
  EXPECT_LT(CScannerSelectDialog::CompareServerAddress(two, ten, 1), 0);
  EXPECT_GT(CScannerSelectDialog::CompareServerAddress(ten, two, 1), 0);
  EXPECT_EQ(CScannerSelectDialog::CompareServerAddress(ten, ten, 1), 0);
  // With 0 as the third argument the comparison reports equality even for different addresses, so
  // that sort leaves the order alone.
  EXPECT_EQ(CScannerSelectDialog::CompareServerAddress(two, ten, 0), 0);
}

TEST_F(SetupDialogTest, NetworkWayWaitsForAKnownServer) {
  AddServer(2, "RKQ887-75", 0x81, 0);
  network_.Start();
  CScanSetupDialog dlg;
  dlg.m_nModel = 61;
  // Both handlers are registered before DoModal because the dialogs nest: the Search click in the
  // set-up dialog opens the server list and runs this handler.
  h_->OnModal(CScannerSelectDialog::IDD, [&](ui::test::DialogDriver& d) {
    ui::ReportList list(d.Dlg(), CScannerSelectDialog::IDC_SERVERS);
    Pick(list, 0);
    d.Click(ui::IDOK);
  });
  h_->OnModal(CScanSetupDialog::IDD, [&](ui::test::DialogDriver& d) {
    EXPECT_TRUE(d.Visible(CScanSetupDialog::IDC_MODEL));
    EXPECT_FALSE(d.Visible(CScanSetupDialog::IDC_ADDRESS));
    EXPECT_TRUE(d.Enabled(ui::IDOK));
    // Row 1 of the connection combo is the network way and row 0 the cabled one. The switch swaps
    // the model controls for the address controls at once.
    ASSERT_TRUE(d.Select(CScanSetupDialog::IDC_CONNECTION, 1));
    EXPECT_FALSE(d.Visible(CScanSetupDialog::IDC_MODEL));
    EXPECT_TRUE(d.Visible(CScanSetupDialog::IDC_ADDRESS));
    EXPECT_TRUE(d.Visible(CScanSetupDialog::IDC_SEARCH));
    EXPECT_FALSE(d.Enabled(ui::IDOK)) << "no server yet";
    EXPECT_TRUE(d.Visible(CScanSetupDialog::IDC_CHECK));
    EXPECT_FALSE(d.Enabled(CScanSetupDialog::IDC_CHECK));
    // The shared state changes when the way is selected, not when OK is pressed.
    EXPECT_TRUE(scan::GetNetworkConnectionState().bNetworkConnect);
    // The click returns once the nested list has closed, so the following lines already see the
    // chosen server.
    d.Click(CScanSetupDialog::IDC_SEARCH);
    EXPECT_TRUE(d.Enabled(ui::IDOK));
    EXPECT_EQ(d.Text(CScanSetupDialog::IDC_ADDRESS), "127.0.0.2");
    // No name is stored for this server, so its address stands in for the name.
    EXPECT_EQ(d.Text(CScanSetupDialog::IDC_SERVER_NAME), "127.0.0.2");
    EXPECT_EQ(scan::GetNetworkConnectionState().nAddress, Loopback(2));
    d.Click(ui::IDOK);
  });
  ASSERT_EQ(dlg.DoModal(), ui::IDOK);
  EXPECT_EQ(dlg.m_nModel, 63);
  EXPECT_EQ(dlg.m_nInterface, 6);
  EXPECT_TRUE(dlg.m_bNetworkConnect);
  EXPECT_EQ(dlg.m_nAddress, Loopback(2));
}

TEST_F(SetupDialogTest, CabledWayAgainRestoresAutomaticRecognition) {
  network_.Start();
  CScanSetupDialog dlg;
  dlg.m_nModel = 61;
  dlg.m_bAutoDetect = TRUE;
  h_->OnModal(CScanSetupDialog::IDD, [&](ui::test::DialogDriver& d) {
    // With automatic recognition on, the combo shows the entry coded 999 even though m_nModel
    // holds 61.
    EXPECT_EQ(ShownModel(d), 999);
    ASSERT_TRUE(d.Select(CScanSetupDialog::IDC_CONNECTION, 1));
    EXPECT_FALSE(dlg.m_bAutoDetect);
    ASSERT_TRUE(d.Select(CScanSetupDialog::IDC_CONNECTION, 0));
    // Going to the network way switched the flag off; coming back must bring back the earlier
    // choice, not merely leave it off.
    EXPECT_TRUE(dlg.m_bAutoDetect);
    EXPECT_EQ(ShownModel(d), 999);
    EXPECT_FALSE(scan::GetNetworkConnectionState().bNetworkConnect);
    // A model of its own: automatic recognition ends, the model's transport is chosen.
    ASSERT_TRUE(d.Select(CScanSetupDialog::IDC_MODEL, 1));
    EXPECT_FALSE(dlg.m_bAutoDetect);
    EXPECT_EQ(dlg.m_nModel, 25);
    EXPECT_EQ(dlg.m_nInterface, 6);
    d.Click(ui::IDCANCEL);
  });
  EXPECT_EQ(dlg.DoModal(), ui::IDCANCEL);

  // Offered models: 34 and 58 only in factory mode, no automatic recognition when barred.
  CScanSetupDialog factory;
  // The flags are set before DoModal because they decide which models the combo offers when it
  // opens.
  factory.m_bFactoryMode = TRUE;
  factory.m_bNoAuto = TRUE;
  factory.m_nModel = 58;
  h_->OnModal(CScanSetupDialog::IDD, [&](ui::test::DialogDriver& d) {
    EXPECT_EQ(ShownModel(d), 58);
    // A change to the offered models changes this count too.
    EXPECT_EQ(d.Dlg().GetItemCount(CScanSetupDialog::IDC_MODEL), 22);
    d.Click(ui::IDCANCEL);
  });
  factory.DoModal();
}

TEST_F(SetupDialogTest, CheckOpensTheEmulatedScanner) {
  network_.Start();
  Attach("RKQ847-75");
  // Both passes expect the same message and the same final model: one checks the given model, the
  // other lets the dialog recognise it.
  for (const BOOL automatic : {FALSE, TRUE}) {
    SCOPED_TRACE(automatic);
    // Prompts accumulate in the harness, and each pass expects exactly one.
    h_->Prompts().Clear();
    CScanSetupDialog dlg(nullptr, &scan::LibraryExports());
    dlg.m_nModel = 61;
    dlg.m_nInterface = 4;
    dlg.m_bAutoDetect = automatic;
    h_->OnModal(CScanSetupDialog::IDD, [&](ui::test::DialogDriver& d) {
      d.Click(CScanSetupDialog::IDC_CHECK);
      d.Click(ui::IDOK);
    });
    ASSERT_EQ(dlg.DoModal(), ui::IDOK);
    ASSERT_EQ(h_->Prompts().size(), 1u);
    const std::string text = h_->Prompts().Last().text;
    // Searching backwards from position 0 makes this a "starts with" test; the version text that
    // follows is left open.
    EXPECT_EQ(text.rfind("スキャナ RKQ847-75 Ver.", 0), 0u) << text;
    EXPECT_NE(text.find("が見つかりました。"), std::string::npos) << text;
    EXPECT_EQ(text.find("SCSI ID"), std::string::npos) << text;
    EXPECT_EQ(dlg.m_nModel, 61) << "automatic recognition keeps the entry model";
    EXPECT_EQ(dlg.m_nInterface, 4);
  }

  // No scanner: the detection's message, nothing opened.
  devices_.Write("");
  h_->Prompts().Clear();
  CScanSetupDialog none(nullptr, &scan::LibraryExports());
  none.m_bAutoDetect = TRUE;
  h_->OnModal(CScanSetupDialog::IDD, [&](ui::test::DialogDriver& d) {
    d.Click(CScanSetupDialog::IDC_CHECK);
    d.Click(ui::IDCANCEL);
  });
  none.DoModal();
  ASSERT_EQ(h_->Prompts().size(), 1u);
  EXPECT_EQ(h_->Prompts().Last().text, scan::SetupText(1316));
}

TEST_F(SetupDialogTest, TwainWayAndItsSourceChoice) {
  network_.Start();
  twain::InstallSourceManager(&SelectOnly);
  scan::CTwainControl client;
  CScanSetupDialog dlg(nullptr, nullptr, &client);
  // Model 900 alone puts the dialog into the TWAIN way; no connection is selected.
  dlg.m_nModel = 900;
  h_->OnModal(CScanSetupDialog::IDD, [&](ui::test::DialogDriver& d) {
    EXPECT_TRUE(d.Visible(CScanSetupDialog::IDC_SELECT_SOURCE));
    EXPECT_TRUE(d.Visible(CScanSetupDialog::IDC_TWAIN_CONTINUE));
    EXPECT_FALSE(d.Visible(CScanSetupDialog::IDC_CHECK));
    EXPECT_FALSE(d.Visible(CScanSetupDialog::IDC_MODEL));
    g_userSelect = twain::TWRC_CANCEL;
    d.Click(CScanSetupDialog::IDC_SELECT_SOURCE);
    EXPECT_TRUE(h_->Prompts().empty()) << "a cancelled choice is no error";
    // The same button is clicked again with a new scripted answer. A failure prompts where a
    // cancel stayed silent, so one prompt in total is expected.
    g_userSelect = twain::TWRC_FAILURE;
    d.Click(CScanSetupDialog::IDC_SELECT_SOURCE);
    ASSERT_EQ(h_->Prompts().size(), 1u);
    EXPECT_EQ(h_->Prompts().Last().text, scan::SetupText(1231));
    d.Click(CScanSetupDialog::IDC_TWAIN_CONTINUE);
    d.Click(ui::IDOK);
  });
  ASSERT_EQ(dlg.DoModal(), ui::IDOK);
  twain::InstallSourceManager(nullptr);
  EXPECT_EQ(dlg.m_nModel, 900);
  EXPECT_TRUE(dlg.m_bTwainContinue);
  EXPECT_FALSE(dlg.m_bNetworkConnect);
}

}  // namespace
