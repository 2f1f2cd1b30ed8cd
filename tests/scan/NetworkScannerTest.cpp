// Reaching the scanner: the model tables, detection through the scanner library's device list on
// emulated scanners, and the device-server connection against servers on loopback addresses.

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "netclient/DeviceServerExchange.h"
#include "platform/core/Profile.h"
#include "platform/ui/test/Harness.h"
#include "scan/DetectScanner.h"
#include "scan/NetworkConnection.h"
#include "scan/NetworkTarget.h"
#include "scan/ScannerModels.h"
#include "tests/netclient/PeerServer.h"
#include "tests/scanner/EmulatorFixture.h"

using namespace movnet_test;

namespace {

// ---- Tables ---------------------------------------------------------------------------------

TEST(ModelTables, SupportOverEveryRow) {
  // Three groups share the table: plain models are supported everywhere, the first list only with
  // the factory argument, the second not at all. Model 58, for example, gives FALSE and then TRUE.
  const std::vector<int> factoryOnly = {34, 58};
  const std::vector<int> never = {36, 41, 42, 43, 44, 47, 53, 54, 57, 59, 60, 64, 65};
  auto in = [](const std::vector<int>& v, int code) { return std::find(v.begin(), v.end(), code) != v.end(); };
  // Pins the table size, so that a new row cannot slip in without a decision about its group.
  ASSERT_EQ(scan::ModelNameTable().size(), 36u);
  for (const scan::ModelNameRow& row : scan::ModelNameTable()) {
    SCOPED_TRACE(row.nModel);
    EXPECT_FALSE(scan::ModelNameText(row.nStringId).empty());
    // The auto-detect entry is a choice and not a scanner. The third argument decides whether it
    // counts, and with TRUE it is refused even in factory mode.
    if (row.nModel == scan::kAutoDetectModel) {
      EXPECT_TRUE(scan::IsModelSupported(row.nModel, FALSE, FALSE));
      EXPECT_FALSE(scan::IsModelSupported(row.nModel, TRUE, TRUE));
      continue;
    }
    const bool plain = !in(factoryOnly, row.nModel) && !in(never, row.nModel);
    EXPECT_EQ(scan::IsModelSupported(row.nModel, FALSE, TRUE), plain ? TRUE : FALSE);
    EXPECT_EQ(scan::IsModelSupported(row.nModel, TRUE, TRUE), in(never, row.nModel) ? FALSE : TRUE);
  }
  EXPECT_FALSE(scan::IsModelSupported(900, TRUE, FALSE));
  EXPECT_FALSE(scan::IsModelSupported(61 + 100, TRUE, FALSE));
}

TEST(ModelTables, InterfaceRows) {
  struct Row {
    int model;
    std::vector<int> interfaces;
  };
  for (const Row& r : {Row{18, {4, 5}}, Row{19, {6}}, Row{15, {2}}, Row{61, {4}}, Row{3, {0}}, Row{63, {6}},
                       Row{34, {4, 5}}, Row{35, {6}}, Row{45, {4}}}) {
    SCOPED_TRACE(r.model);
    const scan::ModelInterfaces* row = scan::ModelInterfaceList(r.model);
    ASSERT_NE(row, nullptr);
    // Stops before the loop on a wrong count, since the loop uses the same index in the expected
    // vector.
    ASSERT_EQ(row->nCount, static_cast<int>(r.interfaces.size()));
    for (int i = 0; i < row->nCount; ++i) EXPECT_EQ(row->aChoices[i].nInterface, r.interfaces[i]);
    // Tries every interface code from 0 to 6, so the yes-or-no question must agree with the table
    // in both directions: model 18 says yes to 4 and 5 and no to the other five.
    for (int code = 0; code <= 6; ++code)
      EXPECT_EQ(scan::IsInterfaceSupported(r.model, code),
                std::find(r.interfaces.begin(), r.interfaces.end(), code) != r.interfaces.end() ? TRUE : FALSE);
  }
  // A model without a row gives a null list, while the support question simply answers FALSE for
  // an unknown model.
  EXPECT_EQ(scan::ModelInterfaceList(66), nullptr);
  EXPECT_FALSE(scan::IsInterfaceSupported(-1, 4));
}

TEST(ModelTables, NamesToModels) {
  // Starts at a value no lookup here returns, so a result that was not written would show. The
  // return value is what counts: the code may be filled in on FALSE, and it becomes -1 only when
  // the name is unknown.
  int model = 7;
  EXPECT_TRUE(scan::LookupModelByName("RKQ847-75", &model, FALSE));
  EXPECT_EQ(model, 61);
  EXPECT_FALSE(scan::LookupModelByName("KH917-75", &model, FALSE));
  EXPECT_EQ(model, 58) << "the code of an unsupported model is still named";
  EXPECT_TRUE(scan::LookupModelByName("KH917-75", &model, TRUE));
  EXPECT_FALSE(scan::LookupModelByName("rkq847-75", &model, FALSE)) << "byte for byte";
  EXPECT_EQ(model, -1);

  // Product names: longer names first, case-blind over their own length.
  EXPECT_EQ(scan::GetModelNameFromProductId("RK877-44jZ-GTYX"), scan::ModelNameText(530));
  // The table name decides how many characters are compared, so a longer product name still
  // matches. Without the order from long to short, this shorter name would also claim the products
  // that extend it.
  EXPECT_EQ(scan::GetModelNameFromProductId("rk877-44jz"), scan::ModelNameText(528));
  EXPECT_EQ(scan::GetModelNameFromProductId("NK947-GTY-BR-EK"), scan::ModelNameText(562));
  EXPECT_EQ(scan::GetModelNameFromProductId("RKQ887-7"), "");
  EXPECT_EQ(scan::GetModelNameFromProductId(nullptr), "");
}

// ---- Detection and connection ----------------------------------------------------------------

int g_lists = 0;
// Counts how often a device list is made and passes the call on to the scanner library. Each
// detection makes one list, so the counter shows how many attempts a connect needed.
NKDeviceListHandle CountedCreate(const NKDeviceFilter* filter) {
  ++g_lists;
  return NKCreateDeviceList(filter);
}

const uint8_t kMac[6] = {0x00, 0x80, 0x92, 0x10, 0x20, 0x02};

// Builds the eight-byte status answer: flags in byte 1 and the address of the connected computer
// in bytes 2 to 5, copied as it lies in memory without a byte swap. A client of 0 means that
// nobody holds the scanner.
Bytes StatusReply(uint8_t flags, uint32_t client) {
  Bytes reply = {0, flags, 0, 0, 0, 0, 0, 0};
  std::memcpy(reply.data() + 2, &client, 4);
  return reply;
}

class NetworkScannerTest : public EmulatedScanners {
 protected:
  // The base class goes first, then the environment is set before any test talks to a server. The
  // port comes from the test network, and the short waits keep unanswered requests from slowing
  // the run.
  void SetUp() override {
    EmulatedScanners::SetUp();
    h_ = std::make_unique<ui::test::Harness>();
    setenv("KELDA_MOVNET_BROADCAST", "127.0.0.1", 1);
    setenv("KELDA_MOVNET_PORT", std::to_string(network_.Port()).c_str(), 1);
    setenv("KELDA_MOVNET_WAIT_MS", "80", 1);
    setenv("KELDA_MOVNET_DISCOVERY_WAIT_MS", "80", 1);
    setenv("KELDA_MOVNET_DISCOVERY_STEP_MS", "40", 1);
    g_lists = 0;
    // The connection state lives outside the fixture and would carry over from one test to the
    // next, so it is cleared here and again in TearDown.
    Reset();
    scan::SetDeviceListCalls({CountedCreate, NKGetDeviceListSize, NKGetDeviceInfo, NKDeleteDeviceList});
  }
  void TearDown() override {
    Reset();
    scan::SetDeviceListCalls({});
    h_.reset();
    EmulatedScanners::TearDown();
  }
  static void Reset() { scan::ResetNetworkConnectionState(); }

  // Asks for the local address with the same library call and the same destination, because the
  // address a computer uses depends on where it sends. A status reply with this value reads as
  // connected here.
  uint32_t Here() const {
    movnet::NetSettings settings;
    return movnet::GetLocalAddressToward(Loopback(2), settings);
  }
  // A server of `product` whose scanner answers with `flags` and `client`; a connect makes it
  // this computer's, a disconnect frees it.
  ServerModel Server(const std::string& product, uint8_t flags, uint32_t client) {
    ServerModel model;
    model.name = product;
    model.mac = {kMac[0], kMac[1], kMac[2], kMac[3], kMac[4], kMac[5]};
    // The port name in the first reply, USB1, is part of the status command that follows, so a
    // change to one needs the other changed as well.
    model.replies = {{"GET SCANNER PORT_NAME", {0, 'U', 'S', 'B', '1', 0}},
                     {"GET SCANNER_STATUS:USB1", StatusReply(flags, client)},
                     {"EXEC SCANNER CONNECT:", Text("OK")},
                     {"EXEC SCANNER DISCONNECT:", Text("OK")}};
    return model;
  }
  // The server is added before the network starts, and the target then names the same address and
  // hardware address.
  void Start(ServerModel model) {
    network_.AddServer(2, std::move(model));
    network_.Start();
    scan::SetNetworkTarget(TRUE, Loopback(2), kMac);
  }
  // Counts the command requests to server 2 that begin with the text. Only the start is compared,
  // so whatever follows the colon does not matter.
  size_t Commands(const std::string& text) {
    size_t n = 0;
    for (const SeenRequest& r : network_.Requests(2)) n += r.Op() == 1 && r.Command().rfind(text, 0) == 0;
    return n;
  }
  // Collects the messages in the order they appeared. Comparing with a vector of one text checks
  // both the wording and that there was no second message.
  std::vector<std::string> Texts() {
    std::vector<std::string> out;
    for (const ui::test::Prompt& p : h_->Prompts().All()) out.push_back(p.text);
    return out;
  }

  std::unique_ptr<ui::test::Harness> h_;
  PeerNetwork network_;
};

TEST_F(NetworkScannerTest, DetectionOnTheDeviceList) {
  int model = 0;
  short interfaceCode = 0;
  std::string name;
  Attach("RKQ847-75");
  EXPECT_EQ(scan::CountScannerDevices(FALSE), 1);
  ASSERT_TRUE(scan::DetectScanner(&model, &interfaceCode, &name, TRUE, FALSE));
  EXPECT_EQ(model, 61);
  EXPECT_EQ(interfaceCode, 4);
  EXPECT_EQ(name, "RKQ847-75");

  // Two attached scanners make the choice ambiguous, so detection stops before it looks up either
  // name and leaves the model at -1.
  devices_.Write(EmulatedDevices::Scanner("RKQ847-75") + EmulatedDevices::Scanner("RKQ887-75", "usb", 1));
  EXPECT_FALSE(scan::DetectScanner(&model, &interfaceCode, &name, TRUE, FALSE));
  EXPECT_EQ(model, -1) << "no lookup";
  EXPECT_EQ(h_->Prompts().Last().text, scan::SetupText(1317));

  // Listed by the library, unknown to the model table.
  devices_.Write(EmulatedDevices::Scanner("RK877-44"));
  EXPECT_FALSE(scan::DetectScanner(&model, &interfaceCode, &name, TRUE, FALSE));
  EXPECT_EQ(h_->Prompts().Last().text, scan::SetupText(1101));

  devices_.Write("");
  // Earlier messages have to go first, or the check for silence below would fail. The first flag
  // turns messages on: the same empty list is reported only when it is TRUE.
  h_->Prompts().Clear();
  EXPECT_FALSE(scan::DetectScanner(&model, &interfaceCode, &name, FALSE, FALSE));
  EXPECT_TRUE(h_->Prompts().empty());
  EXPECT_FALSE(scan::DetectScanner(&model, &interfaceCode, &name, TRUE, FALSE));
  EXPECT_EQ(h_->Prompts().Last().text, scan::SetupText(1316));
  EXPECT_EQ(scan::CountScannerDevices(TRUE), 0);
}

struct RefusalCase {
  const char* what;
  uint8_t flags;
  int client;  // -1 this computer, 0 none, else 127.0.0.<client>
  int message;
};

class RefusalTest : public NetworkScannerTest, public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(RefusalTest, OneMessageNoConnect) {
  const RefusalCase& c = GetParam();
  // Turns the client code of the case into an address: -1 gives this computer, 0 stays 0 for
  // nobody, and 77 becomes 127.0.0.77.
  Start(Server("RKQ887-75", c.flags, c.client < 0 ? Here() : c.client == 0 ? 0 : Loopback(uint8_t(c.client))));
  EXPECT_FALSE(scan::ConnectNetworkScanner(63, FALSE, FALSE));
  EXPECT_EQ(Texts(), std::vector<std::string>{scan::SetupText(c.message)});
  EXPECT_TRUE(scan::HasNetworkConnectFailed());
  EXPECT_FALSE(scan::GetNetworkConnectionState().bConnected);
  EXPECT_EQ(Commands("EXEC SCANNER CONNECT:"), 0u);
}

// A usable server has both flag bits, 0x81. With 0x80 alone the device is not a scanner, with 0x01
// alone there is none. When both are set, the client address decides between the first two
// refusals.
const RefusalCase kRefusals[] = {
    {"connected here", 0x81, -1, 1322},
    {"in use elsewhere", 0x81, 77, 1323},
    {"not a scanner", 0x80, 0, 1324},
    {"no scanner", 0x01, 0, 1325},
};
// The case texts contain spaces, which GoogleTest does not accept in test names, so they are
// converted first.
INSTANTIATE_TEST_SUITE_P(Status, RefusalTest, ::testing::ValuesIn(kRefusals),
                         [](const auto& info) { return TestName(info.param.what); });

TEST_F(NetworkScannerTest, FreeServerOfAnotherModelOrALocalScannerIsNotConnected) {
  Start(Server("RK877-44jZ", 0x81, 0));
  EXPECT_FALSE(scan::ConnectNetworkScanner(63, FALSE, FALSE));
  EXPECT_EQ(Texts(), std::vector<std::string>{scan::SetupText(1101)});

  h_->Prompts().Clear();
  // The server is now beside the point: a scanner attached to this computer already stops the
  // attempt with its own message. The command count at the end covers both attempts.
  Attach("RKQ847-75");
  EXPECT_FALSE(scan::ConnectNetworkScanner(25, FALSE, FALSE));
  EXPECT_EQ(Texts(), std::vector<std::string>{scan::SetupText(1317)});
  EXPECT_EQ(Commands("EXEC SCANNER CONNECT:"), 0u);
}

TEST_F(NetworkScannerTest, NoAddressOrNoUseSendsNothing) {
  network_.Start();
  scan::SetNetworkTarget(TRUE, 0, nullptr);
  EXPECT_FALSE(scan::ConnectNetworkScanner(63, FALSE, FALSE));
  EXPECT_EQ(Texts(), std::vector<std::string>{scan::SetupText(1101)});
  EXPECT_TRUE(scan::HasNetworkConnectFailed());
  // Turning network use off also clears the failure of the attempt before. Connecting then
  // succeeds without doing anything, and the empty request list covers both attempts.
  scan::SetNetworkTarget(FALSE, 0, nullptr);
  EXPECT_FALSE(scan::HasNetworkConnectFailed());
  EXPECT_TRUE(scan::ConnectNetworkScanner(63, FALSE, FALSE));
  EXPECT_TRUE(network_.Requests().empty());

  // No server at the address.
  scan::SetNetworkTarget(TRUE, Loopback(5), kMac);
  EXPECT_FALSE(scan::ConnectNetworkScanner(63, FALSE, FALSE));
  EXPECT_EQ(h_->Prompts().Last().text, scan::SetupText(1316));
}

TEST_F(NetworkScannerTest, KeptConnectionIsReused) {
  Start(Server("RKQ887-75", 0x81, Here()));
  // This mark makes the difference: without it the same status, held by this computer, is refused
  // as already connected. With it the connection is taken over and no connect command is sent.
  scan::SetNetworkKept(TRUE);
  EXPECT_TRUE(scan::ConnectNetworkScanner(63, FALSE, TRUE));
  EXPECT_TRUE(scan::GetNetworkConnectionState().bConnected);
  EXPECT_EQ(Commands("EXEC SCANNER CONNECT:"), 0u);
  EXPECT_TRUE(h_->Prompts().empty());
  // Kept: only a forced disconnect releases it.
  scan::DisconnectNetworkScanner(FALSE);
  EXPECT_TRUE(scan::GetNetworkConnectionState().bConnected);
  scan::DisconnectNetworkScanner(TRUE);
  EXPECT_FALSE(scan::GetNetworkConnectionState().bConnected);
  EXPECT_FALSE(scan::GetNetworkConnectionState().bKeep);
  EXPECT_EQ(Commands("EXEC SCANNER DISCONNECT:"), 1u);
}

struct AppearCase {
  const char* what;
  const char* appears;  // the model the connect attaches, none when empty
  BOOL keep;
};

class AppearTest : public NetworkScannerTest, public ::testing::WithParamInterface<AppearCase> {};

TEST_P(AppearTest, ConnectDetectDisconnect) {
  const AppearCase& c = GetParam();
  ServerModel model = Server("RKQ887-75", 0x81, 0);
  const std::string entry = c.appears[0] ? EmulatedDevices::Scanner(c.appears) : "";
  const Bytes connected = StatusReply(0x81, Here());
  const Bytes freed = StatusReply(0x81, 0);
  const std::filesystem::path file = devices_.DeviceFile();
  // Plays the part of the scanner's cable. A connect puts the scanner into the device file and a
  // disconnect empties it, so the device list changes only as a result of the command.
  model.onCommand = [&](const std::string& command, ServerModel& m) {
    const bool connect = command.rfind("EXEC SCANNER CONNECT:", 0) == 0;
    const bool disconnect = command.rfind("EXEC SCANNER DISCONNECT:", 0) == 0;
    if (!connect && !disconnect) return;
    std::ofstream(file, std::ios::binary) << (connect ? entry : "");
    // The status has to change along with the device file, so that a later query sees this
    // computer as the holder and the disconnect has a connection to give back.
    for (auto& [text, reply] : m.replies)
      if (text == "GET SCANNER_STATUS:USB1") reply = connect ? connected : freed;
  };
  Start(std::move(model));
  const uint64_t before = h_->Clock().SleptMs();
  const BOOL ok = scan::ConnectNetworkScanner(63, FALSE, c.keep);
  EXPECT_EQ(Commands("EXEC SCANNER CONNECT:"), 1u);
  // Held as a string so that the comparison looks at the text and not at the pointer.
  const std::string attached = c.appears;
  if (attached == "RKQ887-75") {
    EXPECT_TRUE(ok);
    EXPECT_TRUE(h_->Prompts().empty());
    EXPECT_FALSE(scan::HasNetworkConnectFailed());
    EXPECT_TRUE(scan::GetNetworkConnectionState().bConnected);
    scan::DisconnectNetworkScanner(FALSE);
    // A connection made with keep survives an ordinary disconnect, and no command is sent for it.
    EXPECT_EQ(scan::GetNetworkConnectionState().bConnected, c.keep);
    EXPECT_EQ(Commands("EXEC SCANNER DISCONNECT:"), c.keep ? 0u : 1u);
    if (!c.keep) EXPECT_EQ(scan::CountScannerDevices(FALSE), 0) << "the disconnect removed the scanner";
    return;
  }
  EXPECT_FALSE(ok);
  EXPECT_TRUE(scan::HasNetworkConnectFailed());
  if (attached.empty()) {
    // Five detections 1000 ms apart, the fifth with its message (besides them one list for the
    // attached-scanner check and, after a disconnect, one that finds the scanner gone).
    EXPECT_EQ(g_lists, 1 + 5 + (c.keep ? 0 : 1));
    // Five detections have four pauses between them, so at least 4000 ms. The time comes from the
    // harness clock and is taken as a difference, since setup may have used some of it.
    EXPECT_GE(h_->Clock().SleptMs() - before, 4000u);
    EXPECT_EQ(Texts(), std::vector<std::string>{scan::SetupText(1316)});
  } else {
    EXPECT_EQ(Texts(), std::vector<std::string>{scan::SetupText(1101)}) << "a scanner of another model";
  }
  // A connect that finds no usable scanner gives the server back, except with keep. In that case
  // the call returns FALSE while the state still says connected, so a caller has to look at both.
  EXPECT_EQ(Commands("EXEC SCANNER DISCONNECT:"), c.keep ? 0u : 1u);
  EXPECT_EQ(scan::GetNetworkConnectionState().bConnected, c.keep);
}

const AppearCase kAppears[] = {
    {"wanted model", "RKQ887-75", FALSE},
    {"wanted model kept", "RKQ887-75", TRUE},
    {"never appears", "", FALSE},
    {"never appears kept", "", TRUE},
    {"another model", "RKQ847-75", FALSE},
};
INSTANTIATE_TEST_SUITE_P(Connect, AppearTest, ::testing::ValuesIn(kAppears),
                         [](const auto& info) { return TestName(info.param.what); });

TEST_F(NetworkScannerTest, RefusedDisconnectKeepsTheConnection) {
  ServerModel model = Server("RKQ887-75", 0x81, Here());
  for (auto& [text, reply] : model.replies)
    if (text == "EXEC SCANNER DISCONNECT:") reply = Text("NG");
  Start(std::move(model));
  // Sets the state by hand, without a connect command. The server names this computer as the
  // holder, so the disconnect is really sent and its refusal leaves the state as it was.
  scan::SetNetworkConnected(TRUE);
  scan::DisconnectNetworkScanner(FALSE);
  EXPECT_TRUE(scan::GetNetworkConnectionState().bConnected);
  EXPECT_EQ(Texts(), std::vector<std::string>{scan::SetupText(1321)});
  // A server that no longer holds the connection for this computer: simply forgotten.
  scan::SetNetworkConnected(FALSE);
}

TEST_F(NetworkScannerTest, RegisteredServerNames) {
  plat::Profile registry(scan::kServerRegistryKey, scan::kServerRegistryProgram);
  const uint8_t two[4] = {127, 0, 0, 2}, three[4] = {127, 0, 0, 3}, four[4] = {127, 0, 0, 4};
  // Entries are found by the four address bytes, not by the name of their key. When the name
  // cannot be used, the address in dotted form takes its place.
  ASSERT_TRUE(registry.WriteBinary("SERVERS\\office", "ADDRESS", two));
  ASSERT_TRUE(registry.WriteString("SERVERS\\office", "NAME", "Office scanner"));
  ASSERT_TRUE(registry.WriteBinary("SERVERS\\long", "ADDRESS", three));
  ASSERT_TRUE(registry.WriteString("SERVERS\\long", "NAME", std::string(64, 'n')));
  ASSERT_TRUE(registry.WriteBinary("SERVERS\\typed", "ADDRESS", four));
  // A number where text is expected counts as no name, so this server is shown by its address.
  ASSERT_TRUE(registry.WriteInt("SERVERS\\typed", "NAME", 5));
  std::string name;
  scan::GetRegisteredServerName(Loopback(2), &name);
  EXPECT_EQ(name, "Office scanner");
  scan::GetRegisteredServerName(Loopback(3), &name);
  EXPECT_EQ(name, "127.0.0.3");
  scan::GetRegisteredServerName(Loopback(4), &name);
  EXPECT_EQ(name, "127.0.0.4");
  // 63 characters is the longest name accepted; the 64 stored before fell back to the address. The
  // new value is seen at once, so the name is read again on each call.
  ASSERT_TRUE(registry.WriteString("SERVERS\\long", "NAME", std::string(63, 'n')));
  scan::GetRegisteredServerName(Loopback(3), &name);
  EXPECT_EQ(name, std::string(63, 'n'));
  scan::GetRegisteredServerName(Loopback(9), &name);
  EXPECT_EQ(name, "127.0.0.9");
}

}  // namespace
