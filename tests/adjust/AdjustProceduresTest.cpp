// The calibration program's scanner procedures, headless: its model list and product names, the
// detection of the attached scanner and the device-server connection (servers on loopback
// addresses, emulated scanners behind the Still Image stand-in), its form of the maintenance
// dialogs, the model set-up and the firmware update.

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "adjust/AdjustCalibrationDialog.h"
#include "adjust/AdjustColorMatchDialog.h"
#include "adjust/AdjustConnection.h"
#include "adjust/AdjustDialog.h"
#include "adjust/AdjustProgressDialog.h"
#include "adjust/AdjustTexts.h"
#include "adjust/AdjustUpdateDialog.h"
#include "adjust/ScanSetupDialog.h"
#include "adjust/ScannerSelectDialog.h"
#include "app/QUILLARNDoc.h"
#include "emulator/Opcodes.h"
#include "emulator/ServiceCommands.h"
#include "maintenance/AdjustHistoryRecord.h"
#include "maintenance/ColorMatchTable.h"
#include "maintenance/ProgressPercent.h"
#include "netclient/DeviceServerExchange.h"
#include "platform/ui/ReportList.h"
#include "platform/ui/test/Harness.h"
#include "scan/DetectScanner.h"
#include "scan/NetworkTarget.h"
#include "scanner/include/norvik32.h"
#include "tests/netclient/PeerServer.h"
#include "tests/scanner/EmulatorFixture.h"

using namespace movnet_test;
using adjust::AdjustProgramText;

namespace {

// Expected texts are fetched by id from the program's own table, so most checks tell which message
// appeared without repeating its wording.
std::string T(uint32_t id) { return AdjustProgramText(id); }

// ---- tables ----------------------------------------------------------------------------------

TEST(AdjustTablesTest, ModelListDeviceNamesAndPrompts) {
  const auto list = adjust::ModelList();
  ASSERT_EQ(list.size(), 23u);
  EXPECT_EQ(list[0].model, adjust::kAutoDetectModel);
  EXPECT_EQ(T(list[0].stringId), "自動認識");
  // Each listed name must lead back to its own code, which also rules out two rows sharing a name.
  // The automatic detection row is left out of the device name check because it stands for no
  // device.
  for (const adjust::ModelListRow& row : list) {
    SCOPED_TRACE(row.model);
    const std::string name = T(row.stringId);
    ASSERT_FALSE(name.empty());
    int model = 0;
    EXPECT_TRUE(adjust::LookupModelByName(name, &model));
    EXPECT_EQ(model, row.model);
    if (row.model != adjust::kAutoDetectModel) {
      EXPECT_EQ(adjust::AdjustDeviceName(row.model), name);
    }
  }
  // The start value 5 differs from -1, so the check below proves that a failed lookup writes the
  // result and does not leave it alone.
  int model = 5;
  EXPECT_FALSE(adjust::LookupModelByName("WL5977Z", &model)) << "a model of the main program's list only";
  EXPECT_EQ(model, -1);

  struct Device {
    int model;
    const char* name;  // empty: not served; "*": served under a name of its own
  } devices[] = {{25, "RK877-44jZ"}, {36, "WL5977Z"}, {41, "*"}, {58, "*"}, {61, "RKQ847-75"}, {63, "RKQ887-75"},
                 {18, ""},           {24, ""},        {37, ""},  {59, ""},  {60, ""},          {64, ""}};
  for (const Device& d : devices) {
    const std::string name = adjust::AdjustDeviceName(d.model);
    // The names are compared as strings; comparing the pointers would test addresses instead of
    // text.
    if (std::string(d.name) == "*") {
      EXPECT_FALSE(name.empty()) << d.model;
    } else {
      EXPECT_EQ(name, d.name) << d.model;
    }
  }

  EXPECT_EQ(adjust::AdjustPromptText(0), "レディ");
  EXPECT_EQ(adjust::AdjustPromptText(1), T(400));
  EXPECT_EQ(adjust::AdjustPromptText(7), "色の補正を行います。基準点6を指定してください。");
  // Prompt 7 is the last one, and a number past it gives an empty text, not an error.
  EXPECT_EQ(adjust::AdjustPromptText(8), "");
  // The maintenance dialogs' messages read as this program's.
  EXPECT_EQ(T(1101), T(300));
  EXPECT_EQ(T(1002), "スキャナの調整 Ver.3.20");
}

// The longest fitting name wins and case is ignored. RK877-44jZ-GTYXY is 27, but with only -GT
// after the base name the text falls back to the shorter name, 25. A text that is merely the start
// of a name, such as RKQ887-7, gives nothing.
TEST(AdjustTablesTest, ProductTextsMatchWithinTheirSixteenBytes) {
  struct Case {
    const char* bytes;  // 16 bytes, no terminator needed
    int model;          // 0: no name
  } cases[] = {
      {"RK877-44jZ-GTYXY", 27},  // sixteen characters: no NUL inside the field
      {"rk877-44jz\0\0\0\0\0\0", 25},
      {"RK877-44jZ-GT\0\0\0", 25},  // the shorter name it begins with
      {"RKQ887-75\0\0\0\0\0\0\0", 63},
      {"WL5977Z\0\0\0\0\0\0\0\0\0", 0},
      {"RKQ887-7\0\0\0\0\0\0\0\0", 0},
  };
  for (const Case& c : cases) {
    // The field sits before bytes that would complete a longer name.
    char field[32];
    // The filler leaves no NUL after the 16 bytes, so code that treated the field as a C string
    // would read on into the Zs and find no match.
    std::memset(field, 'Z', sizeof field);
    // Each case spells out its padding, so the literal holds at least 16 bytes and the copy stays
    // inside it.
    std::memcpy(field, c.bytes, 16);
    const std::string name = adjust::GetModelNameFromProductId(field, 16);
    int model = 0;
    if (c.model)
      EXPECT_TRUE(adjust::LookupModelByName(name, &model) && model == c.model) << c.bytes << " -> " << name;
    else
      EXPECT_EQ(name, "") << c.bytes;
  }
  // The array has no terminator and two stray bytes after the name. With length 14 they must be
  // ignored; with length 9 the text is cut to NK947-44j, which names no model.
  char longName[16];
  std::memcpy(longName, "NK947-44jZ-GTY", 14);
  std::memcpy(longName + 14, "Q!", 2);
  int model = 0;
  EXPECT_TRUE(adjust::LookupModelByName(adjust::GetModelNameFromProductId(longName, 14), &model));
  EXPECT_EQ(model, 52);
  EXPECT_EQ(adjust::GetModelNameFromProductId(longName, 9), "") << "nothing past the given bytes";
}

// ---- detection and the device-server connection --------------------------------------------------

int g_lists = 0;
// Counts the device lists made and refuses any request with a filter. Detection can therefore
// succeed in these tests only if it asks for the unfiltered list.
NKDeviceListHandle CountedCreate(const NKDeviceFilter* filter) {
  ++g_lists;
  return filter ? nullptr : NKCreateDeviceList(filter);
}

const uint8_t kMac[6] = {0x00, 0x80, 0x92, 0x10, 0x20, 0x02};

// Byte 1 carries the flags and bytes 2 to 5 the address of the connected client, copied as it lies
// in memory. A client of 0 means that nobody is connected.
Bytes StatusReply(uint8_t flags, uint32_t client) {
  Bytes reply = {0, flags, 0, 0, 0, 0, 0, 0};
  std::memcpy(reply.data() + 2, &client, 4);
  return reply;
}

class ConnectionTest : public EmulatedScanners {
 protected:
  void SetUp() override {
    EmulatedScanners::SetUp();
    h_ = std::make_unique<ui::test::Harness>();
    // Discovery is pointed at the loopback network and its own port, and the waits are cut to 80
    // ms, so a server that does not answer costs little time. These must be set before a test
    // sends its first request.
    setenv("KELDA_MOVNET_BROADCAST", "127.0.0.1", 1);
    setenv("KELDA_MOVNET_PORT", std::to_string(network_.Port()).c_str(), 1);
    setenv("KELDA_MOVNET_WAIT_MS", "80", 1);
    setenv("KELDA_MOVNET_DISCOVERY_WAIT_MS", "80", 1);
    setenv("KELDA_MOVNET_DISCOVERY_STEP_MS", "40", 1);
    g_lists = 0;
    // The connection state outlives a single test, so it is cleared here and again in TearDown.
    scan::ResetNetworkConnectionState();
    // Only list creation is replaced, to count it; the other three calls go straight to the
    // library.
    scan::SetDeviceListCalls({CountedCreate, NKGetDeviceListSize, NKGetDeviceInfo, NKDeleteDeviceList});
    ASSERT_EQ(NKSelectInterface(NK_INTERFACE_STI_USB, nullptr, 0), NK_OK);
  }
  void TearDown() override {
    // The library is closed while the emulated devices still exist, and the base class takes those
    // away last. Empty calls are set so that CountedCreate does not stay in use after the test.
    NKClose();
    scan::ResetNetworkConnectionState();
    scan::SetDeviceListCalls({});
    h_.reset();
    EmulatedScanners::TearDown();
  }
  // The address this computer uses towards the loopback servers. A status reply that carries it
  // reads as connected from here.
  uint32_t Here() const { return movnet::GetLocalAddressToward(Loopback(2), movnet::NetSettings{}); }
  // Describes a server with one scanner on port USB1. Its status reply is fixed by flags and
  // client, and both connect and disconnect answer OK without changing anything.
  ServerModel Server(const std::string& product, uint8_t flags, uint32_t client) {
    ServerModel model;
    model.name = product;
    model.mac = {kMac[0], kMac[1], kMac[2], kMac[3], kMac[4], kMac[5]};
    model.replies = {{"GET SCANNER PORT_NAME", {0, 'U', 'S', 'B', '1', 0}},
                     {"GET SCANNER_STATUS:USB1", StatusReply(flags, client)},
                     {"EXEC SCANNER CONNECT:", Text("OK")},
                     {"EXEC SCANNER DISCONNECT:", Text("OK")}};
    return model;
  }
  // A free server whose connect attaches `appears` (none when empty) to this computer's device
  // file and whose disconnect removes it again.
  ServerModel Attaching(const std::string& product, const std::string& appears) {
    // 0x81 has both of the bits that the refusal cases drop one at a time, and client 0 leaves the
    // scanner free.
    ServerModel model = Server(product, 0x81, 0);
    const std::string entry = appears.empty() ? "" : EmulatedDevices::Scanner(appears);
    const Bytes connected = StatusReply(0x81, Here());
    const Bytes freed = StatusReply(0x81, 0);
    const std::filesystem::path file = devices_.DeviceFile();
    // The hook captures by value because the model is moved into the network and runs after this
    // function has returned. The server itself is passed in as m, so the hook changes the replies
    // of the live copy.
    model.onCommand = [entry, connected, freed, file](const std::string& command, ServerModel& m) {
      const bool connect = command.rfind("EXEC SCANNER CONNECT:", 0) == 0;
      const bool disconnect = command.rfind("EXEC SCANNER DISCONNECT:", 0) == 0;
      if (!connect && !disconnect) return;
      // Opening the stream empties the device file first, so a disconnect leaves no scanner and a
      // connect leaves just the new entry.
      std::ofstream(file, std::ios::binary) << (connect ? entry : "");
      for (auto& [text, reply] : m.replies)
        if (text == "GET SCANNER_STATUS:USB1") reply = connect ? connected : freed;
    };
    return model;
  }
  // The server is added before the network starts, and the target is set last, which makes the
  // network way the one that the next connect uses.
  void Start(ServerModel model) {
    network_.AddServer(2, std::move(model));
    network_.Start();
    adjust::SetNetworkTarget(TRUE, Loopback(2), kMac);
  }
  // Counts requests to server 2 with operation 1 whose command begins with the text, so a command
  // is found whatever follows its colon.
  size_t Commands(const std::string& text) {
    size_t n = 0;
    for (const SeenRequest& r : network_.Requests(2)) n += r.Op() == 1 && r.Command().rfind(text, 0) == 0;
    return n;
  }
  // Returns the prompts since the last clear, in order, and checks on the way that each carries
  // the program's caption.
  std::vector<std::string> Texts() {
    std::vector<std::string> out;
    for (const ui::test::Prompt& p : h_->Prompts().All()) {
      EXPECT_EQ(p.caption, T(adjust::IDS_CAPTION));
      out.push_back(p.text);
    }
    return out;
  }
  using Msgs = std::vector<std::string>;

  std::unique_ptr<ui::test::Harness> h_;
  PeerNetwork network_;
};

TEST_F(ConnectionTest, DetectionOnTheUnfilteredDeviceList) {
  struct Case {
    std::string devices;
    int model;      // -1: fails
    uint32_t message;
  } cases[] = {
      {EmulatedDevices::Scanner("RKQ847-75"), 61, 0},
      {EmulatedDevices::Scanner("RKQ847-75") + EmulatedDevices::Scanner("RKQ887-75", "usb", 1), -1, 317},
      {"", -1, 316},
      {EmulatedDevices::Scanner("RK877-44"), -1, 300},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    // Both runs must give the same result; with show FALSE the failure is reported only by the
    // return value, and no prompt appears.
    for (BOOL show : {FALSE, TRUE}) {
      devices_.Write(c.devices);
      h_->Prompts().Clear();
      // 7 is a marker: with two scanners attached detection must stop before the name lookup, so
      // the marker has to survive.
      int model = 7;
      short interfaceCode = 0;
      std::string name;
      const BOOL ok = adjust::DetectScanner(&model, &interfaceCode, &name, show);
      EXPECT_EQ(ok, c.model > 0 ? TRUE : FALSE);
      if (c.model > 0) {
        EXPECT_EQ(model, c.model);
        EXPECT_EQ(interfaceCode, 4);
        EXPECT_EQ(name, "RKQ847-75");
      } else if (c.message == 317) {
        EXPECT_EQ(model, 7) << "no lookup";
      }
      EXPECT_EQ(Texts(), show && c.message ? Msgs{T(c.message)} : Msgs{});
    }
  }
  devices_.Write("");
  EXPECT_EQ(adjust::CountScannerDevices(), 0);
  // The count follows the device file as it is now, so it goes from 0 to 1 without any reset.
  Attach("RKQ847-75");
  EXPECT_EQ(adjust::CountScannerDevices(), 1);
}

struct RefusalCase {
  const char* what;
  uint8_t flags;
  int client;  // -1 this computer, 0 none, else 127.0.0.<client>
  uint32_t message;
};
class RefusalTest : public ConnectionTest, public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(RefusalTest, OneMessageNoConnect) {
  const RefusalCase& c = GetParam();
  // The table is static and cannot know this computer's address, so -1 is turned into it here,
  // once the fixture is up. 0 stays as no client, and 77 becomes 127.0.0.77.
  Start(Server("RKQ887-75", c.flags, c.client < 0 ? Here() : c.client == 0 ? 0 : Loopback(uint8_t(c.client))));
  EXPECT_FALSE(adjust::ConnectNetworkScanner(63));
  EXPECT_EQ(Texts(), Msgs{T(c.message)});
  EXPECT_TRUE(scan::HasNetworkConnectFailed());
  EXPECT_FALSE(scan::GetNetworkConnectionState().bConnected);
  // The refusal must come from the status reply alone: a connect sent first could take the scanner
  // from another user.
  EXPECT_EQ(Commands("EXEC SCANNER CONNECT:"), 0u);
}

// The first two cases differ only in the client, the last two only in the flags, so each message
// is tied to one condition. The flags are tested with client 0 to keep a busy scanner from hiding
// the result.
const RefusalCase kRefusals[] = {
    {"connected here", 0x81, -1, 320},
    {"in use elsewhere", 0x81, 77, 321},
    {"not a scanner", 0x80, 0, 322},
    {"no scanner", 0x01, 0, 323},
};
INSTANTIATE_TEST_SUITE_P(Status, RefusalTest, ::testing::ValuesIn(kRefusals),
                         [](const auto& info) { return TestName(info.param.what); });

TEST_F(ConnectionTest, OtherModelLocalScannerOrNoAddressAreRefused) {
  // The server offers model 25 while 63 is asked for.
  Start(Server("RK877-44jZ", 0x81, 0));
  EXPECT_FALSE(adjust::ConnectNetworkScanner(63));
  EXPECT_EQ(Texts(), Msgs{T(300)});

  h_->Prompts().Clear();
  Attach("RKQ847-75");
  // Now the model matches the server's, so the scanner attached to this computer is the only
  // reason left to refuse. A second one would make later detection ambiguous.
  EXPECT_FALSE(adjust::ConnectNetworkScanner(25));
  EXPECT_EQ(Texts(), Msgs{T(317)});
  EXPECT_EQ(Commands("EXEC SCANNER CONNECT:"), 0u);

  // Address 0: no traffic at all.
  const size_t before = network_.Requests().size();
  h_->Prompts().Clear();
  adjust::SetNetworkTarget(FALSE, 0, nullptr);
  adjust::SetNetworkTarget(TRUE, 0, nullptr);
  // The reset clears what the earlier attempts left behind; the target is then set again so that
  // the network way is on with address 0.
  scan::ResetNetworkConnectionState();
  adjust::SetNetworkTarget(TRUE, 0, nullptr);
  EXPECT_FALSE(adjust::ConnectNetworkScanner(63));
  EXPECT_EQ(Texts(), Msgs{T(300)});
  EXPECT_EQ(network_.Requests().size(), before);
  // Without the network way there is nothing to do.
  adjust::SetNetworkTarget(FALSE, 0, nullptr);
  // Turning the network way off also clears the failure of the last attempt, and connecting then
  // succeeds because nothing has to be done.
  EXPECT_FALSE(scan::HasNetworkConnectFailed());
  EXPECT_TRUE(adjust::ConnectNetworkScanner(63));
}

struct AppearCase {
  const char* what;
  const char* appears;
  uint32_t message;  // 0: connected
};
class AppearTest : public ConnectionTest, public ::testing::WithParamInterface<AppearCase> {};

// Follows a connection from the server's OK to the scanner showing up here. A connect that is
// accepted is not enough: detection must then find the wanted model, or the connection is given
// back.
TEST_P(AppearTest, ConnectDetectRelease) {
  const AppearCase& c = GetParam();
  Start(Attaching("RKQ887-75", c.appears));
  const uint64_t before = h_->Clock().SleptMs();
  const BOOL ok = adjust::ConnectNetworkScanner(63);
  EXPECT_EQ(Commands("EXEC SCANNER CONNECT:"), 1u);
  if (!c.message) {
    EXPECT_TRUE(ok);
    EXPECT_EQ(Texts(), Msgs{});
    EXPECT_TRUE(scan::GetNetworkConnectionState().bConnected);
    EXPECT_EQ(adjust::CountScannerDevices(), 1) << "the peer added the scanner to the device file";
    adjust::DisconnectNetworkScanner();
    EXPECT_FALSE(scan::GetNetworkConnectionState().bConnected);
    EXPECT_EQ(Commands("EXEC SCANNER DISCONNECT:"), 1u);
    return;
  }
  EXPECT_FALSE(ok);
  EXPECT_TRUE(scan::HasNetworkConnectFailed());
  EXPECT_EQ(Texts(), Msgs{T(c.message)});
  if (c.message == 316) {
    // One list for the attached-scanner check, then five detections a second apart.
    EXPECT_EQ(g_lists, 1 + 5);
    // Five detections have four pauses between them, 4 x 1000 ms; a pause after the last one would
    // reach 5000 and fail the second check.
    EXPECT_GE(h_->Clock().SleptMs() - before, 4000u);
    EXPECT_LT(h_->Clock().SleptMs() - before, 5000u);
  }
  // The server had already granted the connection, so a failed detection must release it, or the
  // scanner would stay blocked for others.
  EXPECT_EQ(Commands("EXEC SCANNER DISCONNECT:"), 1u);
  EXPECT_FALSE(scan::GetNetworkConnectionState().bConnected);
}

// The messages tell the two failures apart: nothing attached gives 316, while a scanner of another
// model gives 300.
const AppearCase kAppears[] = {
    {"wanted model", "RKQ887-75", 0},
    {"never appears", "", 316},
    {"another model", "RKQ847-75", 300},
};
INSTANTIATE_TEST_SUITE_P(Connect, AppearTest, ::testing::ValuesIn(kAppears),
                         [](const auto& info) { return TestName(info.param.what); });

TEST_F(ConnectionTest, RefusedReleaseStaysConnected) {
  ServerModel model = Attaching("RKQ887-75", "RKQ887-75");
  // Only the answer to the disconnect changes. The hook rewrites just the status reply, so NG
  // stays in place through the connect.
  for (auto& [text, reply] : model.replies)
    if (text == "EXEC SCANNER DISCONNECT:") reply = Text("NG");
  Start(std::move(model));
  ASSERT_TRUE(adjust::ConnectNetworkScanner(63));
  adjust::DisconnectNetworkScanner();
  EXPECT_EQ(Texts(), Msgs{T(319)});
  // Since the server refused the release, the state must keep saying connected.
  EXPECT_TRUE(scan::GetNetworkConnectionState().bConnected);
  // A connected state ignores a new target.
  adjust::SetNetworkTarget(FALSE, 0, nullptr);
  EXPECT_TRUE(scan::GetNetworkConnectionState().bNetworkConnect);
}

// ---- the dialogs ---------------------------------------------------------------------------

const ui::DialogTemplate& TestTemplate() {
  static const ui::DialogTemplate tpl{9000, "テスト", 200, 80, {}};
  return tpl;
}

// A view that does nothing but record the tracked points, enough for the dialogs to run without a
// window behind them. It must outlive the dialog, which keeps a plain pointer to it.
class TestPort : public maint::IAdjustViewPort {
 public:
  kelda::CQUILLARNDoc* AdjustDocument() override { return &doc; }
  void ClearChart() override {}
  bool InZoomDrag() const override { return false; }
  POINT ScreenToViewClient(POINT screen) const override { return screen; }
  void PostViewMouse(uint32_t, uint32_t, POINT) override {}
  void TrackImagePoint(int x, int y) override { tracked.push_back(POINT{x, y}); }
  void SendViewCommand(uint32_t) override {}
  void CloseAdjustDialog() override {}
  kelda::CQUILLARNDoc doc;
  std::vector<POINT> tracked;
};

int g_notReady = 0;
// Answers 9 for the first g_notReady calls and then passes on to the library, so a test can choose
// how many times the scanner seems not ready.
int32_t NotReadyThenStart(const NKScanParams* p, int32_t mode, int32_t band) {
  if (g_notReady > 0) {
    --g_notReady;
    return 9;
  }
  return ::NKScanStart(p, mode, band);
}

TEST_F(ConnectionTest, DialogFormOpensScansAndForwardsEveryMove) {
  Attach("RKQ847-75");
  struct Open {
    int model;
    BOOL autoDetect;
    uint32_t message;  // 0: open
  } opens[] = {{24, FALSE, 300}, {59, FALSE, 300}, {60, FALSE, 300}, {61, FALSE, 0}, {-1, TRUE, 0}};
  // Automatic detection starts with code -1 and must end with 61, taken from the attached scanner.
  // The refused codes fail even though a scanner is attached, because they have no device name.
  for (const Open& o : opens) {
    SCOPED_TRACE(o.model);
    h_->Prompts().Clear();
    adjust::CAdjustDialog dlg(TestTemplate());
    dlg.m_nModelCode = o.model;
    dlg.m_bAutoModelDetect = o.autoDetect;
    dlg.m_nInterface = NK_INTERFACE_STI_USB;
    std::string title;
    const BOOL open = dlg.OpenScanner(&title, nullptr, nullptr);
    EXPECT_EQ(open, o.message ? FALSE : TRUE);
    EXPECT_EQ(Texts(), o.message ? Msgs{T(o.message)} : Msgs{});
    if (open) {
      EXPECT_EQ(dlg.m_nModelCode, 61);
      EXPECT_EQ(title.rfind("RKQ847-75 Ver.", 0), 0u) << title;
      dlg.CloseScanner();
    }
  }
  // Detection first: two scanners end the open before any name is looked at.
  devices_.Write(EmulatedDevices::Scanner("RKQ847-75") + EmulatedDevices::Scanner("RKQ887-75", "usb", 1));
  h_->Prompts().Clear();
  {
    adjust::CAdjustDialog dlg(TestTemplate());
    dlg.m_bAutoModelDetect = TRUE;
    EXPECT_FALSE(dlg.OpenScanner(nullptr, nullptr, nullptr));
    EXPECT_EQ(Texts(), Msgs{T(317)});
    // The failed detection leaves no model behind: the code is still -1.
    EXPECT_EQ(dlg.m_nModelCode, -1);
  }

  // The chart scan's questions: the calibration sheet with flag bit 0, else the colour sheet.
  Attach("RKQ847-75");
  maint::AdjustExports exports = maint::LibraryAdjustExports();
  // The table is copied and one entry is replaced, so opening and closing still reach the emulated
  // scanner.
  exports.NKScanStart = NotReadyThenStart;
  for (UINT flags : {1u, 0u}) {
    h_->Prompts().Clear();
    TestPort port;
    adjust::CAdjustDialog dlg(TestTemplate(), nullptr, exports);
    dlg.m_nModelCode = 61;
    dlg.m_nInterface = NK_INTERFACE_STI_USB;
    dlg.m_pView = &port;
    dlg.m_nChartResolution = 300;
    dlg.m_nChartWidth = 64;
    dlg.m_nChartLength = 16;
    ASSERT_TRUE(dlg.OpenScanner(nullptr, nullptr, nullptr));
    // One start is not ready, which makes the dialog ask for the sheet; the answer No then ends
    // the scan. That is why there is just one prompt and no second start.
    g_notReady = 1;
    h_->Answer(ui::IDNO);
    EXPECT_FALSE(dlg.ScanChart(maint::kImageGrey, flags | 0x40, 0));
    dlg.CloseScanner();
    EXPECT_EQ(Texts(), Msgs{T(flags ? 305 : 306)});
  }

  // Every move reaches the view, a repeated position too.
  TestPort port;
  adjust::CAdjustDialog dlg(TestTemplate());
  dlg.m_pView = &port;
  ASSERT_TRUE(dlg.Create(nullptr));
  dlg.OnMouseMove(0, POINT{5, 5});
  dlg.OnMouseMove(0, POINT{5, 5});
  EXPECT_EQ(port.tracked.size(), 2u);
  dlg.DestroyWindow();
}

// ---- calibration ------------------------------------------------------------------------

class CalibrationPort : public TestPort {
 public:
  maint::AdjustDataBuffer* DataBuffer() override { return &marks; }
  void DrawColumnMarker(int x) override { markers.push_back(x); }
  maint::AdjustDataBuffer marks;
  std::vector<int> markers;
};

class CalibrationTest : public ConnectionTest {
 protected:
  // Creating the window succeeds even when the scanner cannot be opened; the failure shows as a
  // result that is already set. The dialog points to port_, a member of the fixture, so it must be
  // gone before the fixture is.
  std::unique_ptr<adjust::CAdjustCalibrationDialog> Open(int model, BOOL autoDetect = FALSE) {
    auto dlg = std::make_unique<adjust::CAdjustCalibrationDialog>();
    dlg->m_nModelCode = model;
    dlg->m_bAutoModelDetect = autoDetect;
    dlg->m_nInterface = NK_INTERFACE_STI_USB;
    dlg->m_pView = &port_;
    EXPECT_TRUE(dlg->Create(nullptr));
    return dlg;
  }
  CalibrationPort port_;
};

TEST_F(CalibrationTest, OnlyServedModelsWithADeviceNameOpen) {
  Attach("RKQ847-75");
  struct Case {
    int model;
    BOOL autoDetect;
    uint32_t message;  // 0: open
  } cases[] = {{24, FALSE, 300}, {59, FALSE, 300}, {60, FALSE, 300}, {61, FALSE, 0}, {-1, TRUE, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.model);
    h_->Prompts().Clear();
    auto dlg = Open(c.model, c.autoDetect);
    EXPECT_EQ(Texts(), c.message ? Msgs{T(c.message)} : Msgs{});
    EXPECT_EQ(dlg->Result().has_value(), c.message != 0);
    if (c.message) continue;
    EXPECT_EQ(dlg->m_nModelCode, 61);
    // One bit for each of 25536 columns, with the +7 rounding up to whole bytes: 3192 here.
    EXPECT_EQ(port_.marks.Size(), (25536 + 7) / 8);
    // A length of 105.0 mm in dots at 600 dpi, with 254 tenths of a millimetre to the inch: 630000
    // / 254 gives 2480 in whole numbers.
    EXPECT_EQ(dlg->m_nChartTopOffset, 600 * 1050 / 254);
    ui::test::DialogDriver d(*dlg);
    EXPECT_TRUE(d.Enabled(ui::IDOK));
    EXPECT_FALSE(d.Enabled(adjust::CAdjustCalibrationDialog::kClear));
    // The marked part waits for a chart before it asks for columns.
    d.Click(adjust::CAdjustCalibrationDialog::kMarked);
    EXPECT_FALSE(d.Enabled(ui::IDOK));
    EXPECT_EQ(dlg->m_nPromptStep, 0);
    // Going back to the whole width needs no columns, so OK is available again at once.
    d.Click(adjust::CAdjustCalibrationDialog::kWhole);
    EXPECT_TRUE(d.Enabled(ui::IDOK));
    dlg->DestroyWindow();
  }
  // Two scanners: the detection's message before anything else.
  devices_.Write(EmulatedDevices::Scanner("RKQ847-75") + EmulatedDevices::Scanner("RKQ887-75", "usb", 1));
  h_->Prompts().Clear();
  auto dlg = Open(61, TRUE);
  EXPECT_EQ(Texts(), Msgs{T(317)});
  EXPECT_EQ(dlg->Result(), ui::IDCANCEL);
}

TEST_F(CalibrationTest, WholeWidthRunShowsThisProgramsTextsAndKeepsTheHistory) {
  auto scanner = Attach("RKQ847-75");
  auto dlg = Open(61);
  // Prompts from opening are dropped first, so the list below holds only those of the run.
  h_->Prompts().Clear();
  h_->Answer(ui::IDOK);
  ui::test::DialogDriver(*dlg).Click(ui::IDOK);
  // The arrow sheet of the newest family, then the end.
  EXPECT_EQ(Texts(), (Msgs{T(609), T(700)}));
  EXPECT_EQ(dlg->m_nLastResult, 0);
  std::vector<BYTE> whole;
  // Keeps the data of the last send command whose sixth byte is 128. The length test comes first
  // because a shorter command has no such byte to look at.
  for (const emu::RecordedCommand& c : scanner->Recorded())
    if (c.cdb.size() >= 6 && c.cdb[0] == emu::kOpSend && c.cdb[5] == 128) whole = c.dataOut;
  EXPECT_EQ(whole, (std::vector<BYTE>{0x05}));
  const auto& records = scanner->ServiceCommands().UniqueRecords();
  auto it = records.find(17);
  // The run must stop here if the record is missing, since the next line would otherwise read
  // through the end iterator.
  ASSERT_NE(it, records.end());
  ASSERT_EQ(it->second.size(), 128u);
  maint::AdjustHistoryRecord rec;
  std::memcpy(&rec, it->second.data(), 128);
  EXPECT_EQ(rec.Result(), 0);
  // The run must also give up its reservation, or the scanner would stay closed to other hosts.
  EXPECT_FALSE(scanner->Reserved());
  dlg->DestroyWindow();
}

TEST_F(CalibrationTest, DeviceServerScannerIsConnectedWhileTheWindowLives) {
  Start(Attaching("RKQ887-75", "RKQ887-75"));
  auto dlg = Open(63);
  EXPECT_FALSE(dlg->Result().has_value());
  EXPECT_TRUE(scan::GetNetworkConnectionState().bConnected);
  EXPECT_EQ(Commands("EXEC SCANNER CONNECT:"), 1u);
  // The connection belongs to the dialog, so the release is checked once both its window and the
  // object are gone.
  dlg->DestroyWindow();
  dlg.reset();
  EXPECT_EQ(Commands("EXEC SCANNER DISCONNECT:"), 1u);
  EXPECT_FALSE(scan::GetNetworkConnectionState().bConnected);
}

// ---- colour correction ---------------------------------------------------------------------

// A scanner that opens with the firmware version of the moment, records the scan flags and
// refuses every scan.
WORD g_firmware = 0;
std::vector<UINT> g_scanFlags;
// Opens without a scanner and reports g_firmware. The info block is cleared first so that its
// other fields do not hold leftovers, and a null pointer is accepted.
int32_t OpenWithFirmware(const char*, int32_t, NKScannerInfo* info) {
  if (info) {
    *info = NKScannerInfo{};
    info->firmwareVersion = g_firmware;
  }
  return NK_OK;
}
int32_t SelectAny(int32_t, const NKSelectInterfaceRecord*, int32_t) { return NK_OK; }
void CloseNothing() {}
// Notes the flags and then refuses, so a test learns what was asked for without any image having
// to be delivered.
int32_t RecordFlagsAndRefuse(const NKScanParams* p, int32_t, int32_t) {
  g_scanFlags.push_back(p->scanFlags);
  return 1;
}
int32_t StoreResult = 0;
int32_t StoreAnswer(int32_t, const void*, int32_t) { return StoreResult; }

TEST_F(ConnectionTest, ColorCorrectionRefusesOldFirmwareAndScansWithItsOwnFlags) {
  // All the calls that would reach a device are replaced here, which lets this test cover models
  // that no emulated scanner is attached for.
  maint::AdjustExports exports = maint::LibraryAdjustExports();
  exports.NKSelectInterface = SelectAny;
  exports.NKOpen = OpenWithFirmware;
  exports.NKClose = CloseNothing;
  exports.NKScanStart = RecordFlagsAndRefuse;
  exports.AdjustSetUserMemory = StoreAnswer;
  // The low byte counts first: 0x0901 is version 1.9 and too old for model 35, while 0x0002 is 2.0
  // and opens. Comparing the whole number would get this wrong, as 0x0901 is the larger. Model 61
  // opens even with version 1.0.
  struct Case {
    int model;
    WORD firmware;      // low byte the major version
    uint32_t message;   // 0: open
  } cases[] = {{24, 0x0002, 300}, {59, 0x0002, 300}, {60, 0x0002, 300}, {35, 0x0901, 315},
               {40, 0x0001, 315}, {35, 0x0002, 0},   {40, 0x0102, 0},   {61, 0x0001, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.model);
    h_->Prompts().Clear();
    g_firmware = c.firmware;
    TestPort port;
    adjust::CAdjustColorMatchDialog dlg(nullptr, exports);
    dlg.m_nModelCode = c.model;
    dlg.m_pView = &port;
    ASSERT_TRUE(dlg.Create(nullptr));
    EXPECT_EQ(Texts(), c.message ? Msgs{T(c.message)} : Msgs{});
    EXPECT_EQ(dlg.Result().has_value(), c.message != 0);
    if (c.message) continue;
    ui::test::DialogDriver d(dlg);
    // Nothing has been scanned yet, so there is neither a table to store nor a chart to take
    // points from.
    EXPECT_FALSE(d.Enabled(ui::IDOK));
    EXPECT_FALSE(d.Enabled(adjust::CAdjustColorMatchDialog::kGet));
    dlg.DestroyWindow();
  }

  // The 932.0 by 310.0 mm sheet at 300 dpi for 61; the raw scan asks for the colour sheet with
  // flags 2, the check with flags 0; the store reports this program's texts.
  TestPort port;
  adjust::CAdjustColorMatchDialog dlg(nullptr, exports);
  dlg.m_nModelCode = 61;
  dlg.m_pView = &port;
  ASSERT_TRUE(dlg.Create(nullptr));
  EXPECT_EQ(dlg.m_nChartResolution, 300);
  // In whole numbers the sheet is 2796000 / 254 = 11007 dots wide and 930000 / 254 = 3661 long.
  // The product comes first, because dividing first would lose the fraction of each inch.
  EXPECT_EQ(dlg.m_nChartWidth, 300 * 9320 / 254);
  EXPECT_EQ(dlg.m_nChartLength, 300 * 3100 / 254);
  EXPECT_EQ(dlg.m_nChartTopOffset, 0);
  g_scanFlags.clear();
  ui::test::DialogDriver d(dlg);
  for (uint32_t button : {adjust::CAdjustColorMatchDialog::kScan, adjust::CAdjustColorMatchDialog::kCheck}) {
    h_->Prompts().Clear();
    h_->Answer(ui::IDOK);
    d.Click(button);
    ASSERT_FALSE(Texts().empty());
    // Only the first prompt is compared, since the refused scan may add another after the question
    // about the sheet.
    EXPECT_EQ(Texts().front(), T(button == adjust::CAdjustColorMatchDialog::kScan ? 602 : 603));
  }
  // The order of the two entries shows which button sent which flags: scan first, then check.
  EXPECT_EQ(g_scanFlags, (std::vector<UINT>{2, 0}));
  EXPECT_FALSE(d.Enabled(adjust::CAdjustColorMatchDialog::kGet));
  for (int32_t result : {0, 1}) {
    h_->Prompts().Clear();
    StoreResult = result;
    // OnOK is called directly, so the store runs whether or not its button is enabled. The window
    // stays open after success and failure alike, which lets the user try again.
    dlg.OnOK();
    EXPECT_EQ(Texts(), Msgs{T(result == 0 ? 702 : 307)});
    EXPECT_TRUE(dlg.IsCreated());
  }
  dlg.DestroyWindow();
}

// Model 50 has three sensors and takes points in steps 2 to 5; model 51 has five and takes them in
// steps 2 to 7. A step outside that range is refused wherever the point lies, as step 6 for 50 and
// step 1 for 51 show.
TEST(AdjustColorMatchSteps, FourPointsForThreeSensorsSixForFive) {
  const int first = adjust::CAdjustColorMatchDialog::kFirstStep;
  // The points already taken, the first at index 0 for step 2. In step 3 an x of 5 is refused and
  // 11 accepted, because the new point must lie to the right of x 10. The last point must also lie
  // lower: for model 50 the point 101, 11 passes, but 101, 10 does not.
  const POINT taken[6] = {{10, 10}, {100, 10}, {200, 10}, {300, 10}, {400, 10}, {0, 0}};
  struct Case {
    int model, step, x, y;
    bool accepted;
  } cases[] = {
      {50, 2, 5, 5, true},      {50, 3, 5, 5, false},     {50, 3, 11, 5, true},  {50, 5, 101, 11, true},
      {50, 5, 99, 11, false},   {50, 5, 101, 10, false},  {50, 6, 500, 50, false}, {51, 5, 201, 5, true},
      {51, 7, 301, 11, true},   {51, 7, 299, 11, false},  {51, 8, 500, 50, false}, {51, 1, 5, 5, false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(maint::ColorMatchPointAccepted(c.step, c.model, taken, c.x, c.y, 1000, 1000, first), c.accepted)
        << c.model << " step " << c.step << " (" << c.x << ", " << c.y << ")";
}

TEST(AdjustRepairTest, FirstPixelOfEveryServedModelButTheUnsupported) {
  const maint::RepairSet& repair = adjust::AdjustForm().repair;
  struct Case {
    int model;
    bool first, last;
  } cases[] = {{17, false, false}, {18, true, false}, {58, true, false}, {59, false, false},
               {60, false, false}, {61, true, true},  {63, true, true},  {64, false, false}};
  for (const Case& c : cases) {
    // The line is made anew for each case because the repair works in place. A repaired end takes
    // its neighbour's value: 9 becomes 1 at the start, and 8 becomes 2 at the end. Models 18 and
    // 58 get only the start repaired, 61 and 63 both ends.
    BYTE line[4] = {9, 1, 2, 8};
    maint::PrepareChartLine(line, 4, maint::kImageGrey, maint::kChartRepairFlag, c.model, repair);
    EXPECT_EQ(line[0], c.first ? 1 : 9) << c.model;
    EXPECT_EQ(line[3], c.last ? 2 : 8) << c.model;
  }
}

// ---- model set-up ------------------------------------------------------------------------------

class SetupTest : public ConnectionTest {
 protected:
  // Returns the model code stored with the selected row, not the row number, and -1 when no row is
  // selected.
  static int ShownModel(ui::test::DialogDriver& d) {
    const int index = d.Dlg().GetItemSel(adjust::CScanSetupDialog::IDC_MODEL);
    return index < 0 ? -1 : static_cast<int>(d.Dlg().GetItemData(adjust::CScanSetupDialog::IDC_MODEL, index));
  }
  using D = adjust::CScanSetupDialog;
};

TEST_F(SetupTest, AutomaticDetectionKeepsTheStoredCode) {
  D dlg;
  dlg.m_nModelCode = 61;
  // The handler is registered before DoModal, which runs it while the dialog is open and returns
  // only after the handler has closed it.
  h_->OnModal(D::IDD, [&](ui::test::DialogDriver& d) {
    EXPECT_EQ(ShownModel(d), 61);
    EXPECT_TRUE(d.Visible(D::IDC_MODEL));
    EXPECT_FALSE(d.Visible(D::IDC_ADDRESS));
    EXPECT_TRUE(d.Enabled(ui::IDOK) && d.Enabled(D::IDC_CHECK));
    // Row 0 is automatic detection. Choosing it sets the flag but leaves code 61 alone, so the
    // earlier choice is not lost when detection is turned off again.
    ASSERT_TRUE(d.Select(D::IDC_MODEL, 0));
    d.Click(ui::IDOK);
  });
  EXPECT_EQ(dlg.DoModal(), ui::IDOK);
  EXPECT_EQ(dlg.m_nModelCode, 61);
  EXPECT_TRUE(dlg.m_bAutoModelDetect);

  // A code not in the list shows automatic detection and sets it.
  D other;
  other.m_nModelCode = 24;
  h_->OnModal(D::IDD, [&](ui::test::DialogDriver& d) {
    EXPECT_EQ(ShownModel(d), adjust::kAutoDetectModel);
    // Row 1 is the first real model, 25; choosing it must clear the flag that the unlisted code 24
    // had caused.
    ASSERT_TRUE(d.Select(D::IDC_MODEL, 1));
    d.Click(ui::IDOK);
  });
  EXPECT_EQ(other.DoModal(), ui::IDOK);
  EXPECT_EQ(other.m_nModelCode, 25);
  EXPECT_FALSE(other.m_bAutoModelDetect);
  EXPECT_EQ(other.m_nInterface, 6) << "model 25 works behind a device server";
}

TEST_F(SetupTest, NetworkWayWantsAKnownServer) {
  network_.AddServer(2, Server("RKQ887-75", 0x81, 0));
  network_.AddServer(3, Server("RKQ887-7", 0x81, 0));
  network_.Start();
  // Server 2 reports a product that is known, server 3 one that is cut short and matches no name,
  // and nothing answers at 9. Only the first may be accepted.
  for (uint8_t server : {uint8_t{2}, uint8_t{3}, uint8_t{9}}) {
    SCOPED_TRACE(int(server));
    // The last round may have left the network way on, which would hide whether selecting the
    // connection below turns it on.
    scan::ResetNetworkConnectionState();
    D dlg;
    dlg.m_nModelCode = 61;
    dlg.m_nAddress = Loopback(server);
    dlg.m_strShareHost = "127.0.0." + std::to_string(server);
    dlg.m_strScannerName = "desk";
    std::memcpy(dlg.m_abMacAddress.data(), kMac, 6);
    const bool known = server == 2;
    h_->OnModal(D::IDD, [&](ui::test::DialogDriver& d) {
      ASSERT_TRUE(d.Select(D::IDC_CONNECTION, 1));
      EXPECT_FALSE(d.Visible(D::IDC_MODEL));
      EXPECT_TRUE(d.Visible(D::IDC_ADDRESS) && d.Visible(D::IDC_SEARCH));
      EXPECT_EQ(d.Text(D::IDC_ADDRESS), dlg.m_strShareHost);
      EXPECT_EQ(d.Text(D::IDC_SERVER_NAME), "desk");
      EXPECT_EQ(d.Enabled(ui::IDOK), known);
      EXPECT_EQ(d.Enabled(D::IDC_CHECK), known);
      EXPECT_TRUE(scan::GetNetworkConnectionState().bNetworkConnect);
      // With an unknown server OK is disabled, so cancelling is the only way to let DoModal
      // return.
      if (known) {
        d.Click(ui::IDOK);
      } else {
        d.Click(ui::IDCANCEL);
      }
    });
    EXPECT_EQ(dlg.DoModal(), known ? ui::IDOK : ui::IDCANCEL);
    if (known) {
      // The model comes from the server's product text and replaces the 61 set before the dialog
      // opened.
      EXPECT_EQ(dlg.m_nModelCode, 63);
      EXPECT_EQ(dlg.m_nInterface, 6);
      EXPECT_TRUE(dlg.m_bNetworkConnect);
    }
  }
}

TEST_F(SetupTest, CheckNamesTheOpenedScanner) {
  Attach("RKQ847-75");
  D dlg;
  dlg.m_nModelCode = 61;
  dlg.m_nInterface = NK_INTERFACE_STI_USB;
  // The check may try ids of its own while opening, so -1 is set here to see that the caller's
  // value comes back.
  dlg.m_nScsiId = -1;
  h_->OnModal(D::IDD, [&](ui::test::DialogDriver& d) {
    d.Click(D::IDC_CHECK);
    d.Click(ui::IDCANCEL);
  });
  EXPECT_EQ(dlg.DoModal(), ui::IDCANCEL);
  const Msgs texts = Texts();
  ASSERT_EQ(texts.size(), 1u);
  // Only the start and the end of the text are compared, because the version between them depends
  // on the scanner.
  EXPECT_EQ(texts[0].rfind("スキャナ RKQ847-75 Ver.", 0), 0u) << texts[0];
  EXPECT_NE(texts[0].find("が見つかりました。"), std::string::npos);
  EXPECT_EQ(texts[0].find("SCSI ID"), std::string::npos) << "interfaces 2..6 name no id";
  EXPECT_EQ(dlg.m_nScsiId, -1) << "the id is restored";
}

TEST_F(SetupTest, ServerListShowsThisProgramsStatusTexts) {
  network_.AddServer(10, Server("RKQ887-75", 0x81, Loopback(77)));
  network_.AddServer(2, Server("RKQ887-75", 0x81, 0));
  network_.Start();
  adjust::CScannerSelectDialog dlg;
  dlg.m_strAddress = "127.0.0.10";
  h_->OnModal(adjust::CScannerSelectDialog::IDD, [&](ui::test::DialogDriver& d) {
    ui::ReportList list(dlg, adjust::CScannerSelectDialog::IDC_SERVERS);
    ASSERT_EQ(list.GetItemCount(), 2);
    EXPECT_EQ(list.GetItemText(0, 1), "127.0.0.2");
    EXPECT_EQ(list.GetItemText(0, 2), T(410));
    EXPECT_EQ(list.GetItemText(1, 2), T(412));
    EXPECT_EQ(list.GetSelectedItem(), 1);
    EXPECT_FALSE(d.Enabled(ui::IDOK));
    list.SetSelected(1, false);
    list.SetSelected(0);
    ASSERT_TRUE(d.Enabled(ui::IDOK));
    d.Click(ui::IDOK);
  });
  EXPECT_EQ(dlg.DoModal(), ui::IDOK);
  EXPECT_EQ(dlg.m_nModel, 63);
  EXPECT_EQ(dlg.m_strAddress, "127.0.0.2");
}

// ---- firmware update -------------------------------------------------------------------------

std::vector<BYTE> Pattern(size_t size) {
  std::vector<BYTE> bytes(size);
  uint32_t x = 0x12345678u;
  for (auto& b : bytes) {
    x = x * 1103515245u + 12345u;
    b = static_cast<BYTE>(x >> 24);
  }
  return bytes;
}

adjust::CAdjustUpdateDialog* g_update = nullptr;
int g_failBlock = 0;
std::vector<int> g_blockNumbers;
// The library's call with the user pressing Execute, Cancel, Esc and the close box during block 1.
int32_t PokingDownload(int16_t kind, uint8_t* block, int32_t bytes, int16_t blockNo, int16_t blockCount) {
  // Packs both numbers into one: 102 is block 1 of 2.
  g_blockNumbers.push_back(blockNo * 100 + blockCount);
  // The download runs inside the dialog's own OK handler, so these calls come in while it is still
  // busy. They must be ignored: a second transfer or a closed dialog in the middle of the blocks
  // could leave the scanner with half a firmware.
  if (blockNo == 1 && g_update) {
    g_update->OnOK();
    g_update->OnCancel();
    g_update->OnClose();
    EXPECT_FALSE(g_update->Result().has_value());
  }
  // The chosen block fails before it reaches the library, so the emulated scanner does not record
  // it.
  if (blockNo == g_failBlock) return 307;
  return ::AdjustDownloadFirmware(kind, block, bytes, blockNo, blockCount);
}

class UpdateTest : public ConnectionTest {
 protected:
  void SetUp() override {
    ConnectionTest::SetUp();
    g_update = nullptr;
    g_failBlock = 0;
    g_blockNumbers.clear();
  }
  std::shared_ptr<emu::CEmulatedScanner> InDownloadMode(const std::string& model) {
    auto scanner = Attach(model);
    scanner->SetCondition(emu::Sense{emu::kSenseNotReady, 0x3A, 0x00});
    return scanner;
  }
  // Opens the dialog, presses Execute once and returns the dialog's result. The dialog gets only a
  // pointer to the image, so the caller's buffer must last until this returns. g_update is set
  // just for this time, because PokingDownload would otherwise call a dialog that no longer
  // exists.
  int Run(adjust::CAdjustUpdateDialog& dlg, int model, const std::vector<BYTE>& image) {
    dlg.m_nModelCode = model;
    dlg.m_nInterface = NK_INTERFACE_STI_USB;
    dlg.m_nImageSize = static_cast<uint32_t>(image.size());
    dlg.m_pImageData = image.data();
    g_update = &dlg;
    h_->OnModal(adjust::CAdjustUpdateDialog::IDD, [&](ui::test::DialogDriver& d) {
      EXPECT_EQ(d.Text(adjust::CAdjustUpdateDialog::IDC_NOTE), T(model == 25 ? 801 : 802));
      // The click returns only after the whole update, so the time slept across it includes the
      // pause at the end.
      const uint64_t before = h_->Clock().SleptMs();
      d.Click(ui::IDOK);
      settled_ = h_->Clock().SleptMs() - before;
    });
    const int result = dlg.DoModal();
    g_update = nullptr;
    return result;
  }
  uint64_t settled_ = 0;
};

TEST_F(UpdateTest, SlotGoesOutInBlocksThenTheScannerSettles) {
  auto scanner = InDownloadMode("RKQ847-75");
  // 131072 bytes are exactly two blocks of 65536, so no empty third block may follow.
  const std::vector<BYTE> image = Pattern(131072);
  adjust::CAdjustUpdateDialog dlg(nullptr, maint::LibraryAdjustExports(), PokingDownload);
  EXPECT_EQ(Run(dlg, 61, image), ui::IDOK);
  EXPECT_EQ(g_blockNumbers, (std::vector<int>{102, 202})) << "Execute during the blocks sends nothing more";
  std::vector<BYTE> sent;
  // Joining the recorded blocks in order and comparing them with the image checks their content,
  // order and total length at once.
  for (const auto& block : scanner->ServiceCommands().FirmwareBlocks()) sent.insert(sent.end(), block.begin(), block.end());
  EXPECT_EQ(sent, image);
  EXPECT_GE(settled_, 10000u);
  EXPECT_LT(settled_, 11000u);
  EXPECT_EQ(Texts(), Msgs{T(703)});
  const auto& unique = scanner->ServiceCommands().UniqueRecords();
  ASSERT_EQ(unique.count(maint::kHistoryFirmwareUpdate), 1u);
  maint::AdjustHistoryRecord record;
  // The size is checked before the copy, which would otherwise read past a shorter record.
  ASSERT_EQ(unique.at(maint::kHistoryFirmwareUpdate).size(), sizeof record);
  std::memcpy(&record, unique.at(maint::kHistoryFirmwareUpdate).data(), sizeof record);
  EXPECT_EQ(record.Kind(), maint::kHistoryFirmwareUpdate);
  EXPECT_EQ(record.Result(), 0);
}

TEST_F(UpdateTest, FailedBlockStopsWithoutSettleAfterTheHistoryRecord) {
  auto scanner = InDownloadMode("RKQ887-75");
  g_failBlock = 2;
  // 196603 bytes need three blocks, the last one five bytes short. Block 2 fails, so the numbers
  // end at 203 and the scanner holds only the first block.
  const std::vector<BYTE> image = Pattern(3 * 65536 - 5);
  adjust::CAdjustUpdateDialog dlg(nullptr, maint::LibraryAdjustExports(), PokingDownload);
  EXPECT_EQ(Run(dlg, 63, image), ui::IDOK);
  EXPECT_EQ(g_blockNumbers, (std::vector<int>{103, 203}));
  EXPECT_EQ(scanner->ServiceCommands().FirmwareBlocks().size(), 1u);
  // The long pause is for a scanner that has taken its firmware, so after a failure the dialog
  // must return without it. The history record is still written and has to be there.
  EXPECT_LT(settled_, 1000u);
  EXPECT_EQ(Texts(), Msgs{T(307)});
  EXPECT_EQ(scanner->ServiceCommands().UniqueRecords().count(maint::kHistoryFirmwareUpdate), 1u);
}

TEST_F(UpdateTest, OlderModelWritesNoRecordAndAFailedOpenEndsTheDialog) {
  {
    auto scanner = InDownloadMode("RK877-44jZ");
    const std::vector<BYTE> image = Pattern(1000);
    adjust::CAdjustUpdateDialog dlg(nullptr, maint::LibraryAdjustExports(), PokingDownload);
    EXPECT_EQ(Run(dlg, 25, image), ui::IDOK);
    // 1000 bytes go out as one short block, and the update of this model succeeds without leaving
    // a history record.
    EXPECT_EQ(scanner->ServiceCommands().FirmwareBlocks().size(), 1u);
    EXPECT_TRUE(scanner->ServiceCommands().UniqueRecords().empty());
  }
  // A code without a device name.
  h_->Prompts().Clear();
  adjust::CAdjustUpdateDialog dlg(nullptr, maint::LibraryAdjustExports(), PokingDownload);
  dlg.m_nModelCode = 24;
  // No handler is registered, because the open fails before the dialog could wait for a user.
  EXPECT_EQ(dlg.DoModal(), ui::IDCANCEL);
  EXPECT_EQ(Texts(), Msgs{T(300)});
}

TEST_F(UpdateTest, DeviceServerScannerIsReleasedWhenTheDialogCloses) {
  Start(Attaching("RKQ887-75", "RKQ887-75"));
  // Declared before the dialog, so it is destroyed after it and the pointer stays valid
  // throughout.
  const std::vector<BYTE> image = Pattern(100);
  adjust::CAdjustUpdateDialog dlg;
  dlg.m_nModelCode = 63;
  dlg.m_nInterface = NK_INTERFACE_STI_USB;
  dlg.m_nImageSize = 100;
  dlg.m_pImageData = image.data();
  h_->OnModal(adjust::CAdjustUpdateDialog::IDD, [&](ui::test::DialogDriver& d) {
    EXPECT_TRUE(scan::GetNetworkConnectionState().bConnected);
    // Escape closes the dialog without an update, which shows that the release depends on closing
    // and not on a finished transfer.
    d.Key(0x1B);
  });
  EXPECT_EQ(dlg.DoModal(), ui::IDCANCEL);
  EXPECT_EQ(Commands("EXEC SCANNER CONNECT:"), 1u);
  EXPECT_EQ(Commands("EXEC SCANNER DISCONNECT:"), 1u);
  EXPECT_FALSE(scan::GetNetworkConnectionState().bConnected);
}

TEST(AdjustProgressTest, StepsAndTitle) {
  ui::test::Harness h;
  adjust::CAdjustProgressDialog progress(adjust::IDS_FIRMWARE_PROGRESS);
  progress.SetStep(1);
  progress.SetRange(0, 12);
  ASSERT_TRUE(progress.Create(nullptr));
  EXPECT_EQ(progress.GetWindowText(), "スキャナのファームウエアを更新しています");
  // Each step returns the position before the move, so two steps answer 0 and 1 and leave the bar
  // at 2. OffsetPos follows the same rule: it answers 2 and moves on to 6.
  EXPECT_EQ(progress.StepIt(), 0);
  EXPECT_EQ(progress.StepIt(), 1);
  EXPECT_EQ(progress.Position(), 2);
  // The newer systems' pause after a move.
  adjust::CAdjustProgressDialog::SetVista(true);
  const uint64_t before = h.Clock().SleptMs();
  EXPECT_EQ(progress.OffsetPos(4), 2);
  EXPECT_GE(h.Clock().SleptMs() - before, 500u);
  // The setting belongs to the class and not to this window, so it is turned off again before
  // other progress dialogs would pause as well.
  adjust::CAdjustProgressDialog::SetVista(false);
  EXPECT_EQ(progress.GetItemText(adjust::CAdjustProgressDialog::kPercent), maint::PercentText(6, 0, 12));
  progress.DestroyWindow();
}

}  // namespace
