/*
 * Checks the command blocks that CToolKit's builder methods produce, without any device. A
 * recording transport overrides ExecuteCommand and keeps the block and the transfer lengths; a
 * table of calls is then run against it and compared byte by byte. A second test walks through
 * selecting, identifying and deselecting a device and checks the code returned at each step, where
 * each result depends on the calls before it.
 */
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "scanner/transport/ToolKit.h"

namespace {

// A transport that only records what it is asked to execute.
class CRecordingToolKit : public nk::CToolKit {
 public:
  int32_t CountDevices() override { return 1; }
  // Selecting and deselecting go to the base class's shared code, so the rules tested below are
  // CToolKit's own.
  int32_t SelectDevice(int32_t adapter, int32_t target) override { return CommonSelect(adapter, target); }
  void DeselectDevice() override { CommonDeselect(); }
  BOOL IsTransportReady() override { return 1; }
  void ClearCachedSense() override {}
  int32_t ExecuteCommand(int32_t cdbLen, const BYTE* cdb, int32_t inLen, BYTE* inBuf, int32_t outLen,
                         const BYTE* outBuf) override {
    lastCdb.assign(cdb, cdb + cdbLen);
    // A length counts only when its buffer is given, so the two numbers also show the direction of
    // the transfer.
    lastIn = inBuf ? inLen : 0;
    lastOut = outBuf ? outLen : 0;
    // Reports success without writing to inBuf; a caller finds in it whatever it held before the
    // call.
    return 0;
  }
  std::vector<BYTE> lastCdb;
  int32_t lastIn = 0;
  int32_t lastOut = 0;
};

struct BuilderCase {
  const char* name;
  // The second argument is the shared buffer; calls that transfer no data leave it unnamed. The in
  // and out members are the lengths expected for that call, 0 meaning no transfer in that
  // direction.
  std::function<void(nk::CToolKit&, BYTE*)> call;
  std::vector<BYTE> cdb;
  int32_t in;
  int32_t out;
};

}  // namespace

TEST(CommandBuilders, EachBuildsItsCommandBlock) {
  // Lengths go into the block with the high byte first: 0x180 becomes 0x01, 0x80. READ's last
  // argument replaces the length in the block only: 300 appears as 0x01, 0x2C while 512 bytes are
  // transferred, and 0 means the buffer's length. SEND's last argument turns the transfer round,
  // so the 2 bytes are read. OBJECT POSITION stores -1 as three bytes of 0xFF. The adjustment
  // calls keep just the low byte of their second argument, 0x34 of 0x1234.
  const std::vector<BuilderCase> cases = {
      {"TEST UNIT READY", [](nk::CToolKit& t, BYTE*) { t.TestUnitReady(); }, {0, 0, 0, 0, 0, 0}, 0, 0},
      {"REQUEST SENSE", [](nk::CToolKit& t, BYTE* b) { t.RequestSense(b, 14); }, {3, 0, 0, 0, 14, 0}, 14, 0},
      {"INQUIRY", [](nk::CToolKit& t, BYTE* b) { t.Inquiry(b, 160); }, {0x12, 0, 0, 0, 160, 0}, 160, 0},
      {"RESERVE", [](nk::CToolKit& t, BYTE*) { t.ReserveUnit(); }, {0x16, 0, 0, 0, 0, 0}, 0, 0},
      {"RELEASE", [](nk::CToolKit& t, BYTE*) { t.ReleaseUnit(); }, {0x17, 0, 0, 0, 0, 0}, 0, 0},
      {"SCAN", [](nk::CToolKit& t, BYTE*) { t.Scan(); }, {0x1B, 0, 0, 0, 1, 0}, 0, 1},
      {"RECEIVE DIAGNOSTIC", [](nk::CToolKit& t, BYTE* b) { t.ReceiveDiagnostic(1, 0x8E, b, 0x180); },
       {0x1C, 1, 0x8E, 0x01, 0x80, 0}, 0x180, 0},
      {"SEND DIAGNOSTIC", [](nk::CToolKit& t, BYTE* b) { t.SendDiagnostic(0x10, b, 16); }, {0x1D, 0x10, 0, 0, 16, 0}, 0, 16},
      {"SET WINDOW", [](nk::CToolKit& t, BYTE* b) { t.SetWindow(b, 55); }, {0x24, 4, 0, 0, 0, 0, 0, 0, 55, 0}, 0, 55},
      {"READ", [](nk::CToolKit& t, BYTE* b) { t.Read(0, b, 0x20000, 0); }, {0x28, 0, 0, 0, 0, 0, 0x02, 0, 0, 0}, 0x20000, 0},
      {"READ with its own length", [](nk::CToolKit& t, BYTE* b) { t.Read(0x80, b, 512, 300); },
       {0x28, 0, 0x80, 0, 0, 0, 0, 0x01, 0x2C, 0}, 512, 0},
      {"SEND", [](nk::CToolKit& t, BYTE* b) { t.Send(28, b, 9, 0); }, {0x2A, 0, 1, 0, 0, 28, 0, 0, 9, 0}, 0, 9},
      {"SEND read back", [](nk::CToolKit& t, BYTE* b) { t.Send(3, b, 2, 1); }, {0x2A, 0, 1, 0, 0, 3, 0, 0, 2, 0}, 2, 0},
      {"OBJECT POSITION", [](nk::CToolKit& t, BYTE*) { t.ObjectPosition(6, -1); }, {0x31, 2, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0, 0}, 0, 0},
      {"GET DATA BUFFER STATUS", [](nk::CToolKit& t, BYTE* b) { t.GetDataBufferStatus(b, 12); },
       {0x34, 0, 0, 0, 0, 0, 0, 0, 12, 0}, 12, 0},
      {"WRITE BUFFER", [](nk::CToolKit& t, BYTE* b) { t.WriteBuffer(2, 0x010203, b, 0x100); },
       {0x38, 0, 2, 1, 2, 3, 0, 1, 0, 0}, 0, 0x100},
      {"READ IMAGE SENSOR", [](nk::CToolKit& t, BYTE* b) { t.ReadImageSensor(b, 0x1234); }, {0xC2, 0, 0, 0x12, 0x34, 0}, 0x1234, 0},
      {"GET SENSOR CONTROL flag", [](nk::CToolKit& t, BYTE* b) { t.GetSensorControl(b, 8, 1); }, {0xC5, 0, 0, 0, 8, 1}, 8, 0},
      {"SET VERTICAL PRECISION", [](nk::CToolKit& t, BYTE* b) { t.SetVerticalPrecision(b, 20); }, {0xC6, 0, 0, 0, 20, 0}, 0, 20},
      {"LIGHT SOURCE", [](nk::CToolKit& t, BYTE*) { t.LightSource(1); }, {0xC8, 0, 1, 0, 0, 0}, 0, 0},
      {"SET USER MEMORY", [](nk::CToolKit& t, BYTE* b) { t.SetUserMemory(3, b, 0x200); }, {0xCE, 0, 3, 2, 0, 0}, 0, 0x200},
      {"GET PAPER TYPE", [](nk::CToolKit& t, BYTE* b) { t.GetPaperType(b, 1); }, {0xD6, 0, 0, 0, 1, 0}, 1, 0},
      {"get automatic vertical precision", [](nk::CToolKit& t, BYTE* b) { t.GetAutoVerticalPrecision(b, 40); },
       {0xD8, 0, 0, 0, 40, 0}, 40, 0},
      {"LOAD FIRMWARE", [](nk::CToolKit& t, BYTE* b) { t.LoadFirmware(1, 2, 9, b, 0x8000); },
       {0xE0, 0, 1, 2, 9, 0, 0, 0x80, 0, 0}, 0, 0x8000},
      {"LOAD IMAGE CONTROL", [](nk::CToolKit& t, BYTE* b) { t.LoadImageControl(0x10, 1, b, 512); },
       {0xE1, 0, 0x10, 1, 0, 0, 0, 2, 0, 0}, 0, 512},
      {"GET PIXEL DATA", [](nk::CToolKit& t, BYTE* b) { t.GetPixelData(3, 0x1F, b, 64); },
       {0xE2, 0, 0, 0, 0, 0x3F, 0, 0, 64, 0}, 64, 0},
      {"SEND MONITOR COMMAND", [](nk::CToolKit& t, BYTE* b) { t.SendMonitorCommand(b, 5); }, {0xED, 0, 1, 0, 0, 0, 0, 0, 5, 0}, 0, 5},
      {"monitor reply", [](nk::CToolKit& t, BYTE* b) { t.FetchMonitorReply(b, 80); }, {0xED, 0, 0, 0, 0, 0, 0, 0, 80, 0}, 80, 0},
      {"sleep set", [](nk::CToolKit& t, BYTE* b) { t.SleepControlSet(1, b, 16); }, {0x40, 1, 0, 0, 0, 16}, 0, 16},
      {"sleep get", [](nk::CToolKit& t, BYTE* b) { t.SleepControlGet(0, b, 16); }, {0x41, 0, 0, 0, 0, 16}, 16, 0},
      {"set unique record", [](nk::CToolKit& t, BYTE* b) { t.SetUniqueRecord(5, b, 0x102); },
       {0x42, 5, 0, 0, 1, 2, 0, 0, 0, 0}, 0, 0x102},
      {"get unique record", [](nk::CToolKit& t, BYTE* b) { t.GetUniqueRecord(5, b, 0x102); },
       {0x43, 0, 5, 0, 1, 2, 0, 0, 0, 0}, 0x102, 0},
      {"set adjustment information", [](nk::CToolKit& t, BYTE* b) { t.SetAdjustmentInfo(2, 0x1234, b, 0x10000); },
       {0x44, 2, 0x34, 0, 0, 1, 0, 0, 0, 0}, 0, 0x10000},
      {"get adjustment information", [](nk::CToolKit& t, BYTE* b) { t.GetAdjustmentInfo(1, 7, b, 256); },
       {0x45, 1, 7, 0, 0, 0, 1, 0, 0, 0}, 256, 0},
  };
  // As large as the longest transfer in the table, READ with 0x20000 bytes. A case with a longer
  // one needs this raised too.
  std::vector<BYTE> buffer(0x20000);
  for (const BuilderCase& c : cases) {
    // A new transport for each case keeps a builder that sends nothing from passing on the
    // previous case's record. No device is selected here, so the builders have to work without a
    // selection.
    CRecordingToolKit transport;
    c.call(transport, buffer.data());
    // Comparing vectors checks the length of the block as well, so a ten-byte command sent as six
    // bytes fails.
    EXPECT_EQ(transport.lastCdb, c.cdb) << c.name;
    EXPECT_EQ(transport.lastIn, c.in) << c.name;
    EXPECT_EQ(transport.lastOut, c.out) << c.name;
  }
}

// The order of the calls is the test: each expectation relies on the state the previous ones left.
TEST(CommandBuilders, SelectionRules) {
  CRecordingToolKit transport;
  // Target 7 is refused and 6 is accepted further down. The refused call must not leave the
  // transport selected.
  EXPECT_EQ(transport.SelectDevice(0, 7), nk::kTkOutOfRange);
  EXPECT_FALSE(transport.IsSelected());
  EXPECT_EQ(transport.IdentifyDevice(nullptr), nk::kTkNotSelected);
  EXPECT_EQ(transport.SelectDevice(0, 6), nk::kTkOk);
  // Target 5 would be valid by itself, but a selection is still held. It has to be given up with
  // DeselectDevice before another one can be made.
  EXPECT_EQ(transport.SelectDevice(0, 5), nk::kTkBusy);
  EXPECT_EQ(transport.GetIdentity(nullptr, nullptr, nullptr, nullptr), nk::kTkNotIdentified);
  // The recording transport answers INQUIRY with zeros: no scanner of the table.
  EXPECT_EQ(transport.IdentifyDevice(nullptr), nk::kTkNotIdentified);
  transport.DeselectDevice();
  // The same call gave kTkNotIdentified while a device was selected; now the missing selection is
  // reported instead.
  EXPECT_EQ(transport.GetIdentity(nullptr, nullptr, nullptr, nullptr), nk::kTkNotSelected);
}
