// The adjustment, calibration, diagnostic and device-control exports on emulated scanners, called
// as the programs call them, with the emulator scripted in the same process.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <thread>
#include <algorithm>
#include <array>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "emulator/ScanCommands.h"
#include "emulator/ServiceCommands.h"
#include "platform/core/ByteOrder.h"
#include "scanner/include/norvik32.h"
#include "scanner/session/Scanner.h"
#include "scanner/transport/StillImageToolKit.h"
#include "tests/filters/FilterTestUtil.h"
#include "tests/scanner/EmulatorFixture.h"
#include "tests/scanner/ScanParams.h"

namespace {

constexpr BYTE kObjectPosition = 0x31;
// Many service functions share this opcode; byte 5 of the command tells them apart.
constexpr BYTE kSend = 0x2A;
constexpr BYTE kScan = 0x1B;
constexpr BYTE kSetWindow = 0x24;
constexpr BYTE kWriteBuffer = 0x38;
constexpr BYTE kSetAdjustment = 0x44;
constexpr BYTE kGetAdjustment = 0x45;
constexpr BYTE kTestUnitReady = 0x00;
constexpr BYTE kRequestSense = 0x03;

// Drives the exports, which work on one session for the whole process and take no handle. Each
// test therefore has to leave that session closed, and a helper that opens a model closes the one
// before it.
class ServiceTest : public EmulatorFixture {
 protected:
  void TearDown() override {
    // Closed before the fixture takes the emulator down, so that the closing commands still find
    // their scanner. A close with nothing open does no harm.
    NKClose();
    EmulatorFixture::TearDown();
  }
  // Opens a model through the exports; the recorder starts empty. `revision` is the firmware the
  // scanner reports.
  std::shared_ptr<emu::CEmulatedScanner> Open(const std::string& model, const std::string& revision = "") {
    NKClose();
    auto scanner = Attach(model);
    // Set between attaching and opening, so the session meets this revision from its first
    // question to the scanner.
    if (!revision.empty()) scanner->SetRevision(revision);
    EXPECT_EQ(NKSelectInterface(NK_INTERFACE_STI_USB, nullptr, 0), NK_OK);
    EXPECT_EQ(NKOpen(model.c_str(), 0, nullptr), NK_OK) << model;
    scanner->ClearRecord();
    return scanner;
  }
  // The commands sent, without the sense reads; a SEND as (0x2A << 8) | sub-code.
  static std::vector<int32_t> Commands(const emu::CEmulatedScanner& scanner) {
    std::vector<int32_t> out;
    for (const auto& r : scanner.Recorded()) {
      // Sense reads would fall between the commands whose order the tests compare.
      if (r.cdb.empty() || r.cdb[0] == kRequestSense) continue;
      out.push_back(r.cdb[0] == kSend ? (kSend << 8) | r.cdb[5] : r.cdb[0] << 8);
    }
    return out;
  }
  // Unlike Commands, keeps the whole record of each match, in the order sent, so a test can look
  // at its command bytes, data and status.
  static std::vector<emu::RecordedCommand> Of(const emu::CEmulatedScanner& scanner, BYTE opcode) {
    std::vector<emu::RecordedCommand> out;
    for (const auto& r : scanner.Recorded())
      if (!r.cdb.empty() && r.cdb[0] == opcode) out.push_back(r);
    return out;
  }
  // A prescan (mode 1 or 2) of a grey window through the exports.
  void StartPrescan(int32_t mode, int16_t resolution = 400, int32_t bandLines = 32) {
    // The window is in 1/1200 inch: 4800 is 4 inches, or 1600 lines at 400 dpi. Its width of 2362
    // is 787 pixels there, and the read buffers below count 784 bytes a line.
    NKScanParams p = nk::test::ScanParams().Resolution(resolution).ImageType(2).Window(2362, 4800);
    // A failed ASSERT leaves only this helper; the test that called it goes on.
    ASSERT_EQ(NKScanStart(&p, mode, bandLines), NK_OK);
  }
};

struct Row {
  const char* what;
  const char* model;
  // Kept as a function because the call may run only after the row's model is open.
  std::function<int32_t()> call;
  int32_t expected;
};

void RunRows(const std::vector<Row>& rows,
             const std::function<std::shared_ptr<emu::CEmulatedScanner>(const std::string&)>& open) {
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    // Each row gets a newly opened scanner, so what one call changes does not reach the next row.
    open(row.model);
    EXPECT_EQ(row.call(), row.expected) << row.model;
  }
}

// ---- Adjustment-data images ----

std::vector<BYTE> Image(uint32_t length, uint32_t blockSize, uint32_t id, uint32_t signature = 0x564C5820) {
  // A header of 256 bytes, then the data. The header fields are big-endian: signature at 0, data
  // length at 8, block size at 12, id at 16. The data counts up from 1 and wraps, so byte 255 of
  // it is 0.
  std::vector<BYTE> image(256 + length, 0);
  plat::WriteBE(image.data(), 4, signature);
  plat::WriteBE(image.data() + 8, 4, length);
  plat::WriteBE(image.data() + 12, 4, blockSize);
  plat::WriteBE(image.data() + 16, 4, id);
  for (uint32_t i = 0; i < length; ++i) image[256 + i] = static_cast<BYTE>(i + 1);
  return image;
}

// The events of a transfer as (event, a, b); `a` of the pointer events is left 0.
struct Events {
  std::vector<std::array<int64_t, 3>> seen;
  int32_t cancelAt = -1;  // the event that answers 1
  std::vector<BYTE> image;
  // Copied into the trailer buffer at event 256; it has to hold 256 bytes or be empty.
  std::vector<BYTE> fillTrailer;
};

int32_t Record(int32_t event, intptr_t user, intptr_t a, int32_t b) {
  // The user value that goes through the library unchanged is the address of the test's Events.
  auto* e = reinterpret_cast<Events*>(user);
  // For these events a is an address, which differs from run to run, so it is recorded as 0 and
  // the event lists can be compared whole.
  const bool pointer = event == 16 || event == 18 || event == 256 || event == 512;
  e->seen.push_back({event, pointer ? 0 : static_cast<int64_t>(a), b});
  // On success event 18 brings the finished image and its size. After a failure a is null and b is
  // the result code, so there is nothing to copy.
  if (event == 18 && a != 0) e->image.assign(reinterpret_cast<BYTE*>(a), reinterpret_cast<BYTE*>(a) + b);
  if (event == 256 && !e->fillTrailer.empty()) std::memcpy(reinterpret_cast<BYTE*>(a), e->fillTrailer.data(), 256);
  return event == e->cancelAt ? 1 : 0;
}

}  // namespace

TEST_F(ServiceTest, EachMethodChecksItsModelsAndArguments) {
  // The calls below hold references to this buffer and its pointer, so both have to live until
  // RunRows is done.
  std::vector<BYTE> buf(256);
  BYTE* b = buf.data();
  // A wrong model and a bad argument both give 202; 213 is kept for models that lack the unique
  // records or the adjustment sets. Rows stand in pairs at a limit where there is one: 245
  // characters of monitor command pass and 246 do not, and 31 bytes of a kind 0 record are refused
  // where 32 pass. The word index in a row means the number the model table gives that model.
  const std::vector<Row> rows = {
      {"detail info: the own family only", "WK377", [&] { return AdjustGetDetailInfo(reinterpret_cast<char*>(b), 60); }, 202},
      {"detail info: no buffer", "NK4777", [&] { return AdjustGetDetailInfo(nullptr, 60); }, 202},
      {"detail info: no length", "NK4777", [&] { return AdjustGetDetailInfo(reinterpret_cast<char*>(b), 0); }, 202},
      {"detail info", "NK4777", [&] { return AdjustGetDetailInfo(reinterpret_cast<char*>(b), 60); }, 0},
      {"FPGA info", "RK277-73", [&] { return AdjustGetDetailFpgaInfo(reinterpret_cast<char*>(b), 64); }, 0},
      {"vertical precision", "NK9477", [&] { return AdjustSetVerticalPrecision(1, b, 16); }, 0},
      {"sensor control: the own family only", "WK1777", [&] { return AdjustGetSensorControl(b, 30); }, 202},
      {"gamma table: not index 13", "RK4777", [&] { return AdjustSetGammaTable(b, 256); }, 202},
      {"gamma table on index 16", "RK9777", [&] { return AdjustSetGammaTable(b, 256); }, 0},
      {"density: not index 3", "NK9477", [&] { return AdjustGetDensityLevel(b, 8); }, 202},
      {"density on index 10", "NK6477", [&] { return AdjustSetDensityLevel(b, 8); }, 0},
      {"normalise on index 10", "NK6477", [&] { return AdjustNormalize(1); }, 0},
      {"normalise: not index 4", "WK377", [&] { return AdjustNormalize(1); }, 202},
      {"chart check: not index 20", "RK677-47", [&] { return AdjustSetChartCheckData(); }, 202},
      {"chart check on index 41", "H478KH", [&] { return AdjustResetChartCheckData(); }, 0},
      {"sensor data: not index 10", "NK6477", [&] { return AdjustGetSensorData(b, 16); }, 202},
      {"sensor data on index 13", "RK4777", [&] { return AdjustGetSensorData(b, 16); }, 0},
      {"firmware: not index 4", "WK377", [&] { return AdjustDownloadFirmware(0, b, 16, 0, 1); }, 202},
      {"firmware: no block", "RK677-47", [&] { return AdjustDownloadFirmware(0, nullptr, 16, 0, 1); }, 202},
      {"shading: indexes 0 and 1 only", "NK9477", [&] { return AdjustGetShadingData(0, b, 64); }, 202},
      {"shading write", "NK4477", [&] { return AdjustWriteShadingData(0, b, 64); }, 0},
      {"user memory: not index 14", "RK4477", [&] { return AdjustGetUserMemory(2, b, 64); }, 202},
      {"user memory on index 18", "RK277-73", [&] { return AdjustSetUserMemory(2, b, 64); }, 0},
      {"pixel data: current models only", "RK9777", [&] { return AdjustGetPixelData(1, 2, b, 64); }, 202},
      {"white and black level", "RK677-47", [&] { return AdjustSetWhiteBlackLevel(250, 3); }, 0},
      {"white and black level: not index 16", "RK9777", [&] { return AdjustSetWhiteBlackLevel(250, 3); }, 202},
      {"automatic adjustment on any model", "WK377", [&] { return AdjustAutoAdjustment(0); }, 0},
      {"automatic precision: no buffer", "NK4777", [&] { return AdjustGetAutoVerticalPrecision(0, nullptr, 4); }, 202},
      {"motor speed: indexes 4 and 5 only", "WK1777", [&] { return AdjustGetMotorSpeed(reinterpret_cast<int16_t*>(b)); }, 202},
      {"motor speed: no output", "WK377", [&] { return AdjustGetMotorSpeed(nullptr); }, 202},
      {"system test: the older family only", "RK4777", [&] { return AdjustFullSystemTest(); }, 202},
      {"system test", "WK1777", [&] { return AdjustFullSystemTest(); }, 0},
      {"calibration", "WK3777", [&] { return AdjustCalibration(); }, 0},
      {"lamp: the older family only", "NK4777", [&] { return AdjustLampControl(1); }, 202},
      {"left-right stitch: not index 6", "WK3777", [&] { return AdjustLeftRightStitch(nullptr); }, 202},
      {"front-back stitch: side 2", "WK377", [&] { return AdjustFrontBackStitch(2, nullptr); }, 202},
      {"monitor command: empty", "NK4777", [&] { return AdjustSendMonitorCommand("", b, 16); }, 202},
      {"monitor command: 246 characters", "NK4777",
       [&] { return AdjustSendMonitorCommand(std::string(246, 'x').c_str(), b, 16); }, 202},
      {"monitor command: no reply", "NK4777", [&] { return AdjustSendMonitorCommand("ver", nullptr, 16); }, 202},
      {"monitor command: 245 characters", "NK4777",
       [&] { return AdjustSendMonitorCommand(std::string(245, 'x').c_str(), b, 16); }, 0},
      {"unique records: model lacks them", "RKQ677-75", [&] { return AdjustGetScannerUniqueInfo(1, b, 16); }, 213},
      {"unique records: no record", "H443", [&] { return AdjustSetScannerUniqueInfo(1, nullptr, 16); }, 202},
      {"unique records: kind 0 needs 32 bytes", "H443", [&] { return AdjustSetScannerUniqueInfo(0, b, 31); }, 202},
      {"unique records: kind 0 with 32", "H443", [&] { return AdjustSetScannerUniqueInfo(0, b, 32); }, 0},
      {"backup: model lacks adjustment sets", "H492KR", [&] { return AdjustGetScannerAdjustmentInfo(1, nullptr, 0); }, 213},
      {"restore: no image", "RKQ847-75", [&] { return AdjustSetScannerAdjustmentInfo(nullptr, 300, nullptr, 0); }, 202},
      {"restore: model lacks adjustment sets", "H492KR",
       [&] { return AdjustSetScannerAdjustmentInfo(b, 256, nullptr, 0); }, 213},
      {"firmware sum: model lacks it", "JK677-74", [&] { return AdjustDiagFirmwareSum(b, 6); }, 202},
      {"firmware sum: six bytes only", "RKQ847-75", [&] { return AdjustDiagFirmwareSum(b, 5); }, 202},
      {"firmware sum", "RKQ847-75", [&] { return AdjustDiagFirmwareSum(b, 6); }, 0},
  };
  RunRows(rows, [&](const std::string& m) { return Open(m); });
}

TEST_F(ServiceTest, NothingOpenOrAScanRunningRefusesThem) {
  EXPECT_EQ(AdjustNormalize(1), 201);
  // The open session is asked for first: the null output makes no difference to the code.
  EXPECT_EQ(AdjustGetScannerStatus(0, nullptr), 201);
  Open("RK377-44GTY");
  StartPrescan(1);
  EXPECT_EQ(AdjustNormalize(1), 202);
  EXPECT_EQ(AdjustSetScannerUniqueInfo(0, nullptr, 0), 202);
  int32_t progress = -1;
  EXPECT_EQ(AdjustGetScannerStatus(0, &progress), 0);  // the progress query answers during a scan
  // The refusal lasts only as long as the scan: the same call succeeds right after.
  NKScanStop();
  EXPECT_EQ(AdjustNormalize(1), 0);
}

TEST_F(ServiceTest, DetailTextsAndTheCommandsTheyBuild) {
  auto scanner = Open("NK9477");
  // Texts of the emulated unit that the two queries below have to bring back.
  scanner->SetDetailTexts("NK9477 detail", "FPGA 2.10");
  char text[80];
  // A filler, so that the bytes the library clears after the text can be told from bytes it left
  // alone.
  std::memset(text, 'x', sizeof text);
  ASSERT_EQ(AdjustGetDetailInfo(text, 80), 0);
  EXPECT_STREQ(text, "NK9477 detail");
  EXPECT_EQ(text[79], 0);  // cleared past the 60 bytes copied
  // With a length of 4 the text fills the buffer and no terminator is counted on, hence the
  // comparison of exactly four characters.
  ASSERT_EQ(AdjustGetDetailFpgaInfo(text, 4), 0);
  EXPECT_EQ(std::string(text, 4), "FPGA");

  // Unique records: kind 17 with 128 bytes, the kind in byte 1 and the length in bytes 4 and 5.
  auto h443 = Open("H443");
  std::vector<BYTE> record(128, 0x5A);
  // 128 is 0x0080, so byte 4 of the command is 0x00 and byte 5 is 0x80.
  ASSERT_EQ(AdjustSetScannerUniqueInfo(17, record.data(), 128), 0);
  const auto set = Of(*h443, 0x42);
  ASSERT_EQ(set.size(), 1u);
  EXPECT_EQ(set[0].cdb[1], 17);
  EXPECT_EQ(set[0].cdb[4], 0x00);
  EXPECT_EQ(set[0].cdb[5], 0x80);
  std::vector<BYTE> back(128, 0);
  ASSERT_EQ(AdjustGetScannerUniqueInfo(17, back.data(), 128), 0);
  EXPECT_EQ(back, record);
  // The read carries the kind in byte 2, the write above in byte 1.
  EXPECT_EQ(Of(*h443, 0x43)[0].cdb[2], 17);

  // The monitor command goes out with its terminator in a 256-byte page.
  auto nk = Open("NK4777");
  BYTE reply[16] = {};
  ASSERT_EQ(AdjustSendMonitorCommand("ver", reply, sizeof reply), 0);
  const auto monitor = Of(*nk, 0xED);
  // Two commands share this opcode: the first takes the text to the scanner, the second brings the
  // answer back.
  ASSERT_EQ(monitor.size(), 2u);
  EXPECT_EQ(monitor[0].dataOut, (std::vector<BYTE>{'v', 'e', 'r', 0}));
  EXPECT_EQ(std::string(reinterpret_cast<char*>(reply)), "OK ver");

  // Shading data: the light on, ten reads averaged, the light off.
  auto nk0 = Open("NK4777");
  std::vector<BYTE> shading(64, 0);
  // Ten reads make one answer, so the count of the read command below is 10 for this single call.
  // The light must be on before the first and off after the last.
  ASSERT_EQ(AdjustGetShadingData(0, shading.data(), 64), 0);
  EXPECT_EQ(shading[3], 21);
  EXPECT_EQ(Of(*nk0, 0xC2).size(), 10u);
  const auto light = Of(*nk0, 0xC8);
  ASSERT_EQ(light.size(), 2u);
  EXPECT_EQ(light[0].cdb[2], 1);
  EXPECT_EQ(light[1].cdb[2], 0);
}

TEST_F(ServiceTest, NormaliseSendsTheSubCodeOfItsMask) {
  const BYTE mask[3] = {1, 2, 3};
  struct Case {
    int16_t mode;
    const BYTE* mask;
    int16_t bytes;
    int32_t subCode;
    std::vector<BYTE> data;
  };
  // With a mask, its bytes are the data and the mode only picks the sub-code, 34 for mode 6 and 31
  // for mode 2. Without one, sub-code 128 carries the mode itself. The last row gives a mask
  // pointer with a length of 0, which counts as no mask.
  for (const Case& c : {Case{6, mask, 3, 34, {1, 2, 3}}, Case{2, mask, 3, 31, {1, 2, 3}}, Case{2, nullptr, 0, 128, {2}},
                        Case{6, mask, 0, 128, {6}}}) {
    SCOPED_TRACE(c.subCode);
    auto scanner = Open("RK677-47");
    ASSERT_EQ(AdjustNormalizeEx(c.mode, c.mask, c.bytes), 0);
    const auto sends = Of(*scanner, kSend);
    ASSERT_EQ(sends.size(), 1u);
    EXPECT_EQ(sends[0].cdb[5], c.subCode);
    EXPECT_EQ(sends[0].dataOut, c.data);
  }
}

TEST_F(ServiceTest, NormaliseOnTheOldColourModelsWaitsForTheDocument) {
  auto scanner = Open("RK4777");  // index 13
  const uint64_t before = clock_.SleptMs();
  ASSERT_EQ(AdjustNormalizeEx(2, nullptr, 0), 0);
  const auto commands = Commands(*scanner);
  ASSERT_GE(commands.size(), 3u);
  EXPECT_EQ(commands.front(), kObjectPosition << 8);
  // 5669 is 0x1625. The position stands in bytes 2 to 4 of the command, high byte first, so byte 4
  // is 0x25.
  EXPECT_EQ(Of(*scanner, kObjectPosition)[0].cdb[4], 5669 & 0xFF);
  // The normalise command comes last: the document has to be in place and the scanner ready before
  // it goes out.
  EXPECT_EQ(commands.back(), (kSend << 8) | 128);
  EXPECT_EQ(clock_.SleptMs() - before, 10000u);

  // A scanner that stays busy is given up after ten minutes.
  scanner->SetCondition({emu::kSenseNotReady, 0x04, 0x01});
  const uint64_t start = clock_.SleptMs();
  EXPECT_EQ(AdjustNormalizeEx(2, nullptr, 0), 208);
  // The limit on the busy wait is 600000 ms; the other 5000 ms pass outside it.
  EXPECT_EQ(clock_.SleptMs() - start, 5000u + 600000u);
  // The record still holds the SEND of the first, successful call, so only a second one would mean
  // that the normalise went out to a busy scanner.
  EXPECT_FALSE(Contains(scanner->RecordedOpcodes(), kSend) && Of(*scanner, kSend).size() > 1);
  // Another status stops at once.
  scanner->SetCondition({emu::kSenseUnitAttention, 0x80, 0x01});  // cover open
  EXPECT_EQ(AdjustNormalizeEx(2, nullptr, 0), 208);
}

TEST_F(ServiceTest, FirmwareBlocksAndTheReleaseAtTheClose) {
  // The second partner generation: a block with its 16-bit sum, after the erase and its wait.
  auto scanner = Open("WK0777");  // index 8
  uint8_t block[3] = {1, 2, 3};
  const uint64_t before = clock_.SleptMs();
  ASSERT_EQ(AdjustDownloadFirmware(0, block, 3, 0, 1), 0);
  // The whole wait of the call, read from the manual clock.
  EXPECT_EQ(clock_.SleptMs() - before, 4000u);
  const auto writes = Of(*scanner, kWriteBuffer);
  ASSERT_EQ(writes.size(), 1u);
  // The sum 1 + 2 + 3 = 6 follows the block as two bytes, high byte first.
  EXPECT_EQ(writes[0].dataOut, (std::vector<BYTE>{1, 2, 3, 0x00, 0x06}));
  EXPECT_EQ(writes[0].cdb[2], 1);
  // The caller's array has only three bytes, so the sum has to be added in a copy and not behind
  // the block.
  EXPECT_EQ((std::vector<BYTE>(block, block + 3)), (std::vector<BYTE>{1, 2, 3}));
  // The erase goes out before the block is written.
  EXPECT_EQ(Commands(*scanner).front(), (kSend << 8) | 5);

  // A current model: LOAD FIRMWARE; the close then leaves the unit reserved for the restart.
  auto current = Open("RK877-44");
  // The arguments 2, 4 and 9 come back as bytes 2, 3 and 4 of the one command.
  ASSERT_EQ(AdjustDownloadFirmware(2, block, 3, 4, 9), 0);
  const auto load = Of(*current, 0xE0);
  ASSERT_EQ(load.size(), 1u);
  EXPECT_EQ(load[0].cdb[2], 2);
  EXPECT_EQ(load[0].cdb[3], 4);
  EXPECT_EQ(load[0].cdb[4], 9);
  NKClose();
  EXPECT_FALSE(Contains(current->RecordedOpcodes(), 0x17));
  // The mark that keeps the unit reserved belongs to the session with the download. A new session
  // without one has to send RELEASE again at its close.
  auto again = Open("RK877-44");
  NKClose();
  EXPECT_TRUE(Contains(again->RecordedOpcodes(), 0x17));
}

TEST_F(ServiceTest, RestoreSendsHeaderBlocksAndTrailerWithItsEvents) {
  auto scanner = Open("RKQ847-75");  // index 61
  // 1000 bytes in blocks of 512 make two blocks, the second with 488 bytes of data. The id goes
  // out as 7: the higher bits of 0x10007 are not sent.
  const std::vector<BYTE> image = Image(1000, 512, 0x10007);
  Events events;
  ASSERT_EQ(AdjustSetScannerAdjustmentInfo(image.data(), static_cast<int32_t>(image.size()), Record,
                                           reinterpret_cast<intptr_t>(&events)),
            0);
  // Start, one event per block with its number and the count of blocks, the end with its result,
  // and last the trailer buffer of 256 bytes.
  const std::vector<std::array<int64_t, 3>> expected = {{0, 0, 0}, {1, 1, 2}, {1, 2, 2}, {2, 0, 0}, {512, 0, 256}};
  EXPECT_EQ(events.seen, expected);
  const auto& sent = scanner->ServiceCommands().RestoredBlocks();
  // The header goes first as a block of its own, so two data blocks make three transfers.
  ASSERT_EQ(sent.size(), 3u);
  EXPECT_EQ(sent[0].phase, 0);
  EXPECT_EQ(sent[0].id, 7);
  EXPECT_EQ(sent[0].data, std::vector<BYTE>(image.begin(), image.begin() + 256));
  EXPECT_EQ(sent[1].data, std::vector<BYTE>(image.begin() + 256, image.begin() + 768));
  // The last block keeps the full block size: 488 bytes of data and 24 zeros.
  ASSERT_EQ(sent[2].data.size(), 512u);
  EXPECT_EQ(std::vector<BYTE>(sent[2].data.begin(), sent[2].data.begin() + 488),
            std::vector<BYTE>(image.begin() + 768, image.end()));
  EXPECT_EQ(std::vector<BYTE>(sent[2].data.end() - 24, sent[2].data.end()), std::vector<BYTE>(24, 0));
  // The last read of the set, marked with 255 in byte 1, is the closing step.
  EXPECT_EQ(Of(*scanner, kGetAdjustment).back().cdb[1], 255);

  // A cancel from the first block's event: 211, and the closing step still runs.
  Events cancelled;
  // The answer to event 1 is looked at before the next block, so the second block has no event,
  // and the end event carries 211.
  cancelled.cancelAt = 1;
  EXPECT_EQ(AdjustSetScannerAdjustmentInfo(image.data(), static_cast<int32_t>(image.size()), Record,
                                           reinterpret_cast<intptr_t>(&cancelled)),
            211);
  const std::vector<std::array<int64_t, 3>> stopped = {{0, 0, 0}, {1, 1, 2}, {2, 211, 0}, {512, 0, 256}};
  EXPECT_EQ(cancelled.seen, stopped);

  // A nonzero answer to the start skips the blocks and succeeds.
  Events skipped;
  skipped.cancelAt = 0;
  EXPECT_EQ(AdjustSetScannerAdjustmentInfo(image.data(), static_cast<int32_t>(image.size()), Record,
                                           reinterpret_cast<intptr_t>(&skipped)),
            0);
  // Three events instead of five: the two of the blocks are gone.
  EXPECT_EQ(skipped.seen.size(), 3u);
}

TEST_F(ServiceTest, RestoreRefusesBadImagesBeforeAnyCommand) {
  struct Case {
    const char* what;
    std::vector<BYTE> image;
    int32_t size;
  };
  const std::vector<BYTE> good = Image(1000, 512, 7);
  // The full image is 256 + 1000 = 1256 bytes. Each case breaks one condition and keeps the
  // others, and all of them give 212.
  const std::vector<Case> cases = {
      {"one byte short", good, 1255},
      {"wrong signature", Image(1000, 512, 7, 0x564C5821), 1256},
      {"block size 0", Image(1000, 0, 7), 1256},
      {"shorter than a header", good, 255},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto scanner = Open("RKQ867-75");
    Events events;
    EXPECT_EQ(AdjustSetScannerAdjustmentInfo(c.image.data(), c.size, Record, reinterpret_cast<intptr_t>(&events)), 212);
    // Refused while still in memory: neither the scanner nor the caller's function hears of the
    // restore.
    EXPECT_TRUE(scanner->Recorded().empty());
    EXPECT_TRUE(events.seen.empty());
  }
}

TEST_F(ServiceTest, BackupReadsTheSetWithItsEventsAndSendsTheTrailer) {
  auto scanner = Open("RKQ887-75");  // index 63
  std::vector<BYTE> data(1000);
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<BYTE>(i * 3);
  // The emulator now offers set 5 with 1000 bytes in blocks of 512, which the library reads as a
  // header and two blocks.
  scanner->ServiceCommands().SetAdjustmentSet(5, data, 512);
  Events events;
  events.fillTrailer.assign(256, 0xA5);
  ASSERT_EQ(AdjustGetScannerAdjustmentInfo(5, Record, reinterpret_cast<intptr_t>(&events)), 0);
  // The header event with its status, one event per block, the finished image with its 1256 bytes,
  // and the trailer buffer for the caller to fill.
  const std::vector<std::array<int64_t, 3>> expected = {{16, 0, 0}, {17, 1, 2}, {17, 2, 2}, {18, 0, 1256}, {256, 0, 256}};
  EXPECT_EQ(events.seen, expected);
  ASSERT_EQ(events.image.size(), 1256u);
  EXPECT_EQ(std::vector<BYTE>(events.image.begin() + 256, events.image.end()), data);
  const auto sets = Of(*scanner, kSetAdjustment);
  // The backup writes to the scanner once, at the close: 255 in byte 1, the id of the set in byte
  // 2, and as data whatever the caller left in the trailer buffer.
  ASSERT_EQ(sets.size(), 1u);
  EXPECT_EQ(sets[0].cdb[1], 255);
  EXPECT_EQ(sets[0].cdb[2], 5);
  EXPECT_EQ(sets[0].dataOut, std::vector<BYTE>(256, 0xA5));

  // A cancel after the first block: the end event carries 211, the trailer still goes out.
  Events cancelled;
  cancelled.cancelAt = 17;
  EXPECT_EQ(AdjustGetScannerAdjustmentInfo(5, Record, reinterpret_cast<intptr_t>(&cancelled)), 211);
  // Event 18 has no image here: its pointer is null and its number is the result, 211.
  const std::vector<std::array<int64_t, 3>> stopped = {{16, 0, 0}, {17, 1, 2}, {18, 0, 211}, {256, 0, 256}};
  EXPECT_EQ(cancelled.seen, stopped);

  // A header with another id: 212 after the header event, and the trailer under the header's id.
  scanner->ServiceCommands().SetAdjustmentSet(9, data, 512);
  scanner->ClearRecord();
  // Written by hand, because a header built for set 9 would carry the right id. Signature and
  // sizes are valid, so only the id can be the reason for the refusal.
  std::vector<BYTE> header(256, 0);
  plat::WriteBE(header.data(), 4, 0x564C5820);
  plat::WriteBE(header.data() + 8, 4, 1000);
  plat::WriteBE(header.data() + 12, 4, 512);
  plat::WriteBE(header.data() + 16, 4, 0x0109);  // id 0x109 answers for 9
  scanner->ServiceCommands().SetAdjustmentHeader(9, header);
  Events other;
  EXPECT_EQ(AdjustGetScannerAdjustmentInfo(9, Record, reinterpret_cast<intptr_t>(&other)), 212);
  const std::vector<std::array<int64_t, 3>> refused = {{16, 0, 212}, {18, 0, 212}, {256, 0, 256}};
  EXPECT_EQ(other.seen, refused);
  // One read, the header; no block was asked for after the mismatch.
  EXPECT_EQ(Of(*scanner, kGetAdjustment).size(), 1u);
  ASSERT_EQ(Of(*scanner, kSetAdjustment).size(), 1u);
  EXPECT_EQ(Of(*scanner, kSetAdjustment)[0].cdb[2], 9);
}

TEST_F(ServiceTest, BackupCountsTheScannerSendsAreCheckedBeforeAnyAllocation) {
  struct Case {
    const char* what;
    uint32_t length;
    uint32_t blockSize;
    int32_t expected;
  };
  // 17 blocks of 0x0FFFFFFF pass 4 GB; in 32 bits they would wrap to a small allocation.
  const std::vector<Case> cases = {{"4 GB in blocks of 256 MB", 0xFFFFFFFF, 0x0FFFFFFF, 212},
                                   {"block size 0", 1000, 0, 212},
                                   {"one block larger than a command moves", 0x10, 0x80000000, 212}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto scanner = Open("JK688-74");  // index 65
    // Only the header is scripted. The sizes in it come from the scanner, so the library has to
    // check them before it divides by the block size or takes memory for the blocks.
    std::vector<BYTE> header(256, 0);
    plat::WriteBE(header.data(), 4, 0x564C5820);
    plat::WriteBE(header.data() + 8, 4, c.length);
    plat::WriteBE(header.data() + 12, 4, c.blockSize);
    plat::WriteBE(header.data() + 16, 4, 3);
    scanner->ServiceCommands().SetAdjustmentHeader(3, header);
    Events events;
    EXPECT_EQ(AdjustGetScannerAdjustmentInfo(3, Record, reinterpret_cast<intptr_t>(&events)), c.expected);
    // No block may be asked for after a bad header. The trailer event still has to come last,
    // since it closes the transfer on the scanner's side as well.
    EXPECT_EQ(scanner->ServiceCommands().BackupBlocksSent(), 0);
    ASSERT_FALSE(events.seen.empty());
    EXPECT_EQ(events.seen.back()[0], 256);
  }
}

TEST_F(ServiceTest, OlderFamilyTextDiagnostics) {
  auto scanner = Open("WK377");  // index 4
  auto& service = scanner->ServiceCommands();
  int16_t speed = 0;
  ASSERT_EQ(AdjustGetMotorSpeed(&speed), 0);
  EXPECT_EQ(speed, 9760);
  // A reply whose length byte claims 255 bytes of a 128-byte reply: the parse stays inside it.
  service.SetTextReply(0x8D, emu::TextReply{0x01, "Motor speed 1234", 255, 0});
  ASSERT_EQ(AdjustGetMotorSpeed(&speed), 0);
  EXPECT_EQ(speed, 1234);
  // A reply without a number fails, and the caller's variable keeps the 1234 of the call before.
  service.SetTextReply(0x8D, emu::TextReply{0x01, "Motor", std::nullopt, 0});
  EXPECT_EQ(AdjustGetMotorSpeed(&speed), 208);
  EXPECT_EQ(speed, 1234);

  // The system test runs until done, then is ended.
  service.SetTextReply(0x87, emu::TextReply{0x01, "passed", std::nullopt, 3});
  EXPECT_EQ(AdjustFullSystemTestEx(0), 210);
  EXPECT_EQ(AdjustFullSystemTestEx(0), 210);
  EXPECT_EQ(AdjustFullSystemTestEx(0), 210);
  EXPECT_EQ(AdjustFullSystemTestEx(0), 0);
  // The finished test has to be ended by the library; otherwise the emulator would still name it
  // as running.
  EXPECT_EQ(service.RunningTest(), 0);
  // 0x80 instead of 0x01 in the reply's status makes it a failure. This export waits through the
  // one unfinished answer itself, where the Ex form would have returned 210.
  service.SetTextReply(0x87, emu::TextReply{0x80, "failed", std::nullopt, 1});
  EXPECT_EQ(AdjustFullSystemTest(), 208);

  struct Case {
    const char* text;
    int32_t expected;
    int16_t constant;
  };
  // The result is read from the words of the reply: a missing test target is 205, a speed out of
  // range 206, and a text that fits nothing 207. A constant of 0 is a valid number and no failure.
  for (const Case& c : {Case{"Motor speed constant is 9761", 0, 9761}, Case{"Unable to recognize test target", 205, 0},
                        Case{"Motor speed out of range", 206, 0}, Case{"Something else", 207, 0},
                        Case{"Motor speed constant is 0", 0, 0}}) {
    SCOPED_TRACE(c.text);
    service.SetTextReply(0xA3, emu::TextReply{0x01, c.text, std::nullopt, 1});
    scanner->ClearRecord();
    // Reset for each text, so a failed call that wrote a value would show.
    int16_t constant = 0;
    EXPECT_EQ(AdjustMotorCalibration(&constant), c.expected);
    EXPECT_EQ(constant, c.constant);
    // Each calibration moves the document twice, whatever its result.
    EXPECT_EQ(Of(*scanner, kObjectPosition).size(), 2u);
  }

  // Front and back stitch: the side's move once, the offset from a running test.
  scanner->ClearRecord();
  int16_t offset = 0;
  ASSERT_EQ(AdjustFrontBackStitch(1, &offset), 0);
  EXPECT_EQ(offset, 12);
  // The second call for the same side finds the test running and the document in place, so the
  // count of moves stays at 1.
  ASSERT_EQ(AdjustFrontBackStitch(1, &offset), 0);
  EXPECT_EQ(Of(*scanner, kObjectPosition).size(), 1u);
  EXPECT_EQ(Of(*scanner, 0x1D).front().dataOut, (std::vector<BYTE>{0x90, 0, 0, 1, 1}));
  // Side -1 is no measurement: its block starts with 0x80 instead of 0x90 and names no side.
  EXPECT_EQ(AdjustFrontBackStitch(-1, &offset), 0);
  EXPECT_EQ(Of(*scanner, 0x1D).back().dataOut, (std::vector<BYTE>{0x80, 0, 0, 0}));
}

TEST_F(ServiceTest, LeftRightStitchCopiesWithinItsBounds) {
  struct Case {
    const char* model;
    std::optional<BYTE> lengthByte;
    std::string expected;
  };
  // 15 characters. A length byte of 30 less 22 leaves 8 of them, "1: 3 2: " with its last space.
  const std::string offsets = "1: 3 2: -1 3: 0";
  // The first partner models count by the length byte minus 22: 10 would be negative, 255 more
  // than the reply holds.
  for (const Case& c : {Case{"WK377", 10, ""}, Case{"WK377", 255, offsets}, Case{"WK377", 30, "1: 3 2: "},
                        Case{"WK1777", 10, offsets}}) {
    SCOPED_TRACE(std::string(c.model) + " " + std::to_string(c.lengthByte.value_or(0)));
    auto scanner = Open(c.model);
    scanner->ServiceCommands().SetTextReply(0xA2, emu::TextReply{0x01, "Stitch Offsets are  " + offsets, c.lengthByte, 0});
    char text[NK_STITCH_TEXT_BYTES];
    // Without a terminator written by the library the comparison below would run into these
    // characters.
    std::memset(text, 'x', sizeof text);
    ASSERT_EQ(AdjustLeftRightStitch(text), 0);
    EXPECT_EQ(std::string(text), c.expected);
    EXPECT_EQ(Commands(*scanner).back(), (kSend << 8) | 29);
  }
  auto scanner = Open("WK177");
  scanner->ServiceCommands().SetTextReply(0xA2, emu::TextReply{0x01, "Unable to recognize test target", std::nullopt, 0});
  // The text is optional: with null the call still reads the reply and gives its code. Offsets
  // that cannot be found are 207.
  EXPECT_EQ(AdjustLeftRightStitch(nullptr), 205);
  scanner->ServiceCommands().SetTextReply(0xA2, emu::TextReply{0x01, "Stitch offsets", std::nullopt, 0});
  EXPECT_EQ(AdjustLeftRightStitch(nullptr), 207);
}

TEST_F(ServiceTest, PartnerStatusUsesTheSensorByteAndTheWindow) {
  auto scanner = Open("WK377");
  EXPECT_EQ(NKGetScannerStatus(), NK_OK);
  // One value that starts with a letter outside hex, one that is too short, one proper hex number
  // that does not mean ready, and one that is no number at all.
  for (const char* bad : {"G1", "1", "18", "zz"}) {
    SCOPED_TRACE(bad);
    scanner->ServiceCommands().SetSensorCharacters(bad);
    EXPECT_EQ(NKGetScannerStatus(), NK_ERR_NOT_READY);
  }
  scanner->ServiceCommands().SetSensorCharacters("FF");
  EXPECT_EQ(NKGetScannerStatus(), NK_OK);

  // Index 12: a lost window is sent again, and the scanner asked once more.
  auto wk = Open("WK1777");
  // Only one TEST UNIT READY fails, so the question after the new window is answered clear and the
  // status is good.
  wk->QueueSense({emu::kSenseNotReady, 0x04, 0x02}, kTestUnitReady);
  EXPECT_EQ(NKGetScannerStatus(), NK_OK);
  EXPECT_TRUE(Contains(wk->RecordedOpcodes(), kSetWindow));
  // This time the repeated question is answered with 08/00, which the partner family takes as
  // warming up. It is queued three times, so that further tries inside the call meet it too.
  wk->QueueSense({emu::kSenseNotReady, 0x04, 0x02}, kTestUnitReady);
  wk->QueueSense({emu::kSenseNotReady, 0x08, 0x00}, kTestUnitReady);
  wk->QueueSense({emu::kSenseNotReady, 0x08, 0x00}, kTestUnitReady);
  wk->QueueSense({emu::kSenseNotReady, 0x08, 0x00}, kTestUnitReady);
  EXPECT_EQ(NKGetScannerStatus(), NK_ERR_WARMING_UP);

  // The own family by its sense.
  auto own = Open("RK677-47");  // index 20
  // The key is unit attention here and not ready in other tests, with the same status: the
  // additional codes 80/03 decide, not the key.
  own->QueueSense({emu::kSenseUnitAttention, 0x80, 0x03}, kTestUnitReady);
  EXPECT_EQ(NKGetScannerStatus(), NK_ERR_PAPER_JAM);
  own->QueueSense({emu::kSenseUnitAttention, 0x80, 0x00}, kTestUnitReady);
  EXPECT_EQ(NKGetScannerStatus(), NK_ERR_NOT_READY);
}

TEST_F(ServiceTest, CalibrationProgressFromTheBusySense) {
  auto scanner = Open("RK877-44");
  // The fourth number is the information field of the sense, which carries the progress. 203 means
  // that the work still goes on.
  scanner->QueueSense({emu::kSenseNotReady, 0x04, 0x01, 42}, kTestUnitReady);
  int32_t progress = -1;
  EXPECT_EQ(AdjustGetScannerStatus(0, &progress), 203);
  EXPECT_EQ(progress, 42);
  // A sense that is not a busy one ends the query with 208.
  scanner->QueueSense({emu::kSenseHardwareError, 0x44, 0x00}, kTestUnitReady);
  EXPECT_EQ(AdjustGetScannerStatus(0, &progress), 208);
  // Only kind 0 is known; another kind is refused although the scanner would answer.
  EXPECT_EQ(AdjustGetScannerStatus(1, &progress), 202);
}

TEST_F(ServiceTest, LiveSettingsAndDeviceControl) {
  // These outlive the rows that write to them through references; seconds is looked at again after
  // the run.
  std::vector<BYTE> edge(20);
  int32_t type = -1;
  int16_t seconds = 0;
  // These exports use the general result codes: 1 for a refused argument, 9 for not ready, 18 for
  // a setting the running scan does not take, 30 for a model without the function. Some limits
  // depend on the model: stage mode -1 passes on index 30 and not on index 20, and the timer of
  // 7200 that is refused here passes on index 62 further down.
  const std::vector<Row> rows = {
      {"threshold during a mode-0 scan", "RK377-44GTY",
       [&] {
         NKScanParams p = nk::test::ScanParams();
         NKScanStart(&p, 0, 0);
         return NKSetThreshold(100);
       },
       18},
      {"white level 0", "RK377-44GTY", [&] { StartPrescan(1); return NKSetWhiteLevel(0); }, 1},
      {"white level 256", "RK377-44GTY", [&] { StartPrescan(1); return NKSetWhiteLevel(256); }, 1},
      {"black level 255", "RK377-44GTY", [&] { StartPrescan(1); return NKSetBlackLevel(255); }, 1},
      {"rocker band longer than the scan", "RK377-44GTY", [&] { StartPrescan(1); return NKSetRockerModeEnh(1, 0, 5000); }, 1},
      {"rocker mode without position", "RK377-44GTY", [&] { return NKSetRockerMode(); }, 1},
      {"stage mode 31", "RK377-44GTY", [&] { return NKSetStageMode(31); }, 1},
      {"stage mode -1 on index 20", "RK677-47", [&] { return NKSetStageMode(-1); }, 1},
      {"stage mode -1 on index 30", "RK377-44GTY", [&] { return NKSetStageMode(-1); }, 0},
      {"stage mode 12 on index 30", "RK377-44GTY", [&] { return NKSetStageMode(12); }, 0},
      {"load medium 5", "RK377-44GTY", [&] { return NKSetLoadMedium(5); }, 1},
      {"load medium 2 on index 0", "NK4777", [&] { return NKSetLoadMedium(2); }, 0},
      {"edge info of 16 bytes", "RK377-44GTY", [&] { return NKGetMediumEdgeInfo(edge.data(), 16); }, 1},
      {"edge info", "RK377-44GTY", [&] { return NKGetMediumEdgeInfo(edge.data(), 20); }, 0},
      {"edge info on index 14", "RK4477", [&] { return NKGetMediumEdgeInfo(edge.data(), 20); }, 1},
      {"paper type", "RK377-44GTY", [&] { return NKGetPaperType(&type); }, 0},
      {"sleep timer 59", "JK677-74", [&] { return NKSetSleepTimer(59); }, 1},
      {"sleep timer 7200 on index 57", "JK677-74", [&] { return NKSetSleepTimer(7200); }, 1},
      {"sleep without power saving", "RK377-44GTY", [&] { return NKSetSleepTimer(600); }, 30},
      {"sleep timer read", "JK677-74", [&] { return NKGetSleepTimer(&seconds); }, 0},
      {"sleep entered while the scanner is ready", "JK677-74", [&] { return NKEnterSleepMode(); }, 9},
  };
  RunRows(rows, [&](const std::string& m) { return Open(m); });
  // Left by the row that reads the sleep timer.
  EXPECT_EQ(seconds, 900);

  // On a grey prescan the levels are stored without a command; the threshold goes out at once.
  auto scanner = Open("RK377-44GTY");
  StartPrescan(1);
  // Drops the commands of the scan start, so an empty record means that the level sent nothing.
  scanner->ClearRecord();
  EXPECT_EQ(NKSetWhiteLevel(200), 0);
  EXPECT_TRUE(scanner->Recorded().empty());
  EXPECT_EQ(NKSetThreshold(90), 0);
  EXPECT_EQ(NKSetBrightness(77), 0);
  // One block of nine bytes holds all the settings, so the stored white level travels with the
  // later ones: threshold in byte 1, brightness in byte 4, white level in byte 7.
  const std::vector<BYTE> control = scanner->ServiceCommands().ImageControl();
  ASSERT_EQ(control.size(), 9u);
  EXPECT_EQ(control[1], 90);
  EXPECT_EQ(control[4], 77);
  EXPECT_EQ(control[7], 200);
  // A value below the range is refused while the scan runs on.
  EXPECT_EQ(NKSetThreshold(-5), 1);
  NKScanStop();

  // Loading modes and the paper slide as SEND 42 and SEND 64.
  auto stage = Open("RK377-44GTY");
  struct Stage {
    int16_t mode;
    int32_t subCode;
    std::vector<BYTE> data;
  };
  // Modes from 0 up go out as sub-code 42 with an on flag and a value: 0 gives 0 and 15, 12 gives
  // 1 and 12. The two negative modes use sub-code 64 instead, with one byte: 1 for -1 and 0 for
  // -2.
  for (const Stage& c : {Stage{0, 42, {0, 15}}, Stage{12, 42, {1, 12}}, Stage{-1, 64, {1}}, Stage{-2, 64, {0}}}) {
    SCOPED_TRACE(c.mode);
    stage->ClearRecord();
    ASSERT_EQ(NKSetStageMode(c.mode), 0);
    const auto sends = Of(*stage, kSend);
    ASSERT_EQ(sends.size(), 1u);
    EXPECT_EQ(sends[0].cdb[5], c.subCode);
    EXPECT_EQ(sends[0].dataOut, c.data);
  }
  // Document moves: unload with every count bit set on the own family, the far end, the start.
  stage->ClearRecord();
  // Three actions, three moves. Byte 1 of the command holds the kind of move and bytes 2 to 4 the
  // count; 0x7FFFFF is the largest positive number that a signed 24-bit count holds.
  for (int16_t action : {2, 3, 4}) ASSERT_EQ(NKSetLoadMedium(action), 0);
  const auto moves = Of(*stage, kObjectPosition);
  ASSERT_EQ(moves.size(), 3u);
  EXPECT_EQ(moves[0].cdb[1], 0);
  EXPECT_EQ(plat::ReadBE(moves[0].cdb, 2, 3), 0xFFFFFFu);
  EXPECT_EQ(moves[1].cdb[1], 2);
  EXPECT_EQ(plat::ReadBE(moves[1].cdb, 2, 3), 0x7FFFFFu);
  EXPECT_EQ(plat::ReadBE(moves[2].cdb, 2, 3), 0u);

  // The partner family refuses a threshold while its dynamic threshold is on.
  Open("WK1777");
  NKScanParams p = nk::test::ScanParams().ImageType(0);
  // The block for the threshold lies in this switch alone: contrast is still taken during the same
  // scan.
  p.dynamicThreshold = 1;
  p.brightness = 50;
  p.variability = 50;
  p.contrast = 40;
  ASSERT_EQ(NKScanStart(&p, 1, 16), NK_OK);
  EXPECT_EQ(NKSetThreshold(100), 1);
  EXPECT_EQ(NKSetContrast(2), 0);
  NKScanStop();

  // Index 62 with power saving takes the long timer; sleep needs the scanner idle and enabled.
  auto rkq = Open("RKQ867-75", "0150");
  EXPECT_EQ(NKSetSleepTimer(7200), 0);
  EXPECT_EQ(rkq->ServiceCommands().SleepTimer(), 7200);
  // A standing condition, so it holds for each question until it is changed. Sleep needs it: a
  // scanner that is ready refuses, as the row above shows.
  rkq->SetCondition({emu::kSenseNotReady, 0x3A, 0x00});  // no document: status 9
  EXPECT_EQ(NKEnterSleepMode(), 9);                        // not enabled
  EXPECT_EQ(NKSetEnableSleepMode(1, 0), 0);
  int32_t enabled = 0, reserved = 0;
  EXPECT_EQ(NKGetEnableSleepMode(&enabled, &reserved), 0);
  EXPECT_EQ(enabled, 1);
  const uint64_t before = clock_.SleptMs();
  // The condition is the same as in the refused try; only the enable flag has changed.
  EXPECT_EQ(NKEnterSleepMode(), 0);
  EXPECT_EQ(clock_.SleptMs() - before, 1500u);
  EXPECT_TRUE(rkq->ServiceCommands().Asleep());
  EXPECT_EQ(NKExitSleepMode(), 0);
  EXPECT_FALSE(rkq->ServiceCommands().Asleep());
}

TEST_F(ServiceTest, DocumentSizeFromTheWidthSensors) {
  struct Case {
    const char* model;
    int16_t paperSet;
    BYTE state;
    int32_t result;
    int16_t size;
  };
  // The size is a code within the paper set: set 512 with state 3 gives 515, set 1024 with state
  // 31 gives 1025 and with state 7 gives 1030. State 2 lacks the lowest bit that the other states
  // have and is refused with 1. An unknown set such as 999 is no error but finds no size, and a
  // model without the function gives 30.
  for (const Case& c : {Case{"H478KH", 512, 3, 0, 515}, Case{"H478KH", 512, 2, 1, -1}, Case{"H478KH", 999, 15, 0, -1},
                        Case{"H443", 1024, 31, 0, 1025}, Case{"RKQ867-75", 1024, 7, 0, 1030},
                        Case{"RK377-44GTY", 512, 3, 30, -1}}) {
    SCOPED_TRACE(std::string(c.model) + " " + std::to_string(c.state));
    auto scanner = Open(c.model);
    std::vector<BYTE> sensors(20, 0);
    sensors[0] = c.state;
    // The same bytes go into both sources, so the test does not depend on which of the two a model
    // is asked for.
    scanner->ServiceCommands().SetEdgeInfo(sensors);
    scanner->ServiceCommands().SetWidthSensors(sensors);
    // Neither -1 nor a size, so the -1 of a refused call has to be written by the library.
    int16_t size = 99;
    EXPECT_EQ(NKAutoDetectDocSize(c.paperSet, &size), c.result);
    EXPECT_EQ(size, c.size);
  }
}

TEST_F(ServiceTest, PrescanPositionAndRockerBand) {
  auto scanner = Open("RK377-44GTY");  // index 30, continuous prescan
  StartPrescan(1, 400, 32);
  scanner->ClearRecord();
  // 1 inch down: line 400 of the scan.
  ASSERT_EQ(NKSetPreScanPosition(1200), 0);
  EXPECT_EQ(scanner->ScanCommands().Window().upperLeftY, 1200);
  // A moved position is a restart: sub-code 0 stops the scan, 2 clears the image, and the window
  // with the new start goes out before the next SCAN. The scanner is asked for its state before
  // the window and again before the scan.
  const std::vector<int32_t> moved = {kSend << 8, (kSend << 8) | 2, kTestUnitReady << 8, kSetWindow << 8,
                                      kTestUnitReady << 8, kScan << 8};
  EXPECT_EQ(Commands(*scanner), moved);
  // The very start of the document is no valid position.
  EXPECT_EQ(NKSetPreScanPosition(0), 1);

  // The rocker: a band of 24 lines from 1/2 inch, read forwards, then backwards, then forwards.
  scanner->ClearRecord();
  ASSERT_EQ(NKSetRockerModeEnh(1, 600, 24), 0);
  // While the rocker has the band, the position cannot be set: 19, not the 1 of a bad argument.
  EXPECT_EQ(NKSetPreScanPosition(1200), 19);
  // Room for the largest read the calls below ask for: 255 lines of 784 bytes.
  std::vector<BYTE> lines(static_cast<size_t>(784) * 255);
  int32_t read = 0, pending = 0;
  std::vector<int32_t> passes;
  // Two reverse passes prove the turn in both directions; the limit of 40 calls keeps a band that
  // does not turn from looping for ever.
  for (int call = 0; call < 40 && scanner->ScanCommands().ReverseScans() < 2; ++call) {
    const int32_t r = NKGetImage(lines.data(), 255, &read, &pending);
    ASSERT_TRUE(r == NK_OK || r == NK_ERR_NO_DATA_YET) << r;
    if (read > 0) passes.push_back(read);
  }
  EXPECT_EQ(scanner->ScanCommands().ReverseScans(), 2);
  // No read may run past the end of the band, although 255 lines were asked for.
  for (int32_t n : passes) EXPECT_LE(n, 24);
  // Each pass: STOP, the scanner's state (a band is active), CLEAR IMAGE, the window, and before
  // a reverse pass SEND 17, then SCAN.
  const auto commands = Commands(*scanner);
  const std::vector<int32_t> reversePass = {kSend << 8,          kTestUnitReady << 8, (kSend << 8) | 2,
                                            kTestUnitReady << 8, kSetWindow << 8,     kTestUnitReady << 8,
                                            (kSend << 8) | 17,   kScan << 8};
  // Looked for anywhere in the record, since the forward passes lie before and after it.
  EXPECT_NE(std::search(commands.begin(), commands.end(), reversePass.begin(), reversePass.end()), commands.end())
      << ::testing::PrintToString(commands);
  const auto windows = Of(*scanner, kSetWindow);
  ASSERT_GE(windows.size(), 2u);
  // The band's window: from line 201 at 400 dpi, 24 lines long (plus the sensor delay).
  EXPECT_EQ(plat::ReadBE(windows[0].dataOut, 18, 4), 201u * 3);

  // Switched off, the scan goes on after the band to the end of the image.
  scanner->ClearRecord();
  ASSERT_EQ(NKSetRockerModeEnh(0, 600, 0), 0);
  // The restart happens inside one of the reads, so they are repeated until a SCAN has gone out.
  for (int call = 0; call < 10 && Of(*scanner, kScan).empty(); ++call) NKGetImage(lines.data(), 255, &read, &pending);
  ASSERT_EQ(Of(*scanner, kScan).size(), 1u);
  EXPECT_EQ(Of(*scanner, (kSend)).size() >= 2, true);
  NKScanStop();
}

TEST_F(ServiceTest, APositionFarDownTheDocumentKeepsItsLine) {
  auto scanner = Open("RK377-44GTY");
  StartPrescan(1, 1200, 32);
  // 100 m in 1/1200 inch: the scan line (position x 1200 / 1200) needs more than 32 bits on the way.
  const int32_t position = static_cast<int32_t>(100000.0 / 25.4 * 1200);
  ASSERT_EQ(NKSetPreScanPosition(position), 0);
  EXPECT_EQ(scanner->ScanCommands().Window().upperLeftY, position);
  // The rocker's band there starts one line further down.
  ASSERT_EQ(NKSetRockerModeEnh(1, position, 24), 0);
  EXPECT_EQ(scanner->ScanCommands().Window().upperLeftY, int64_t{position} + 1);
  NKScanStop();
}

TEST_F(ServiceTest, DiagnosticsSession) {
  // Asked for with nothing open first, then on a model without the service, then on one that has
  // it but is in the wrong state: three different codes.
  EXPECT_EQ(NKBeginDiagnostics(0, 0), NK_ERR_NOT_OPEN);
  Open("RK377-44GTY");
  EXPECT_EQ(NKBeginDiagnostics(0, 0), NK_ERR_NOT_SUPPORTED);
  auto scanner = Open("JK677-74");  // index 57: the status must be 9 or 13
  // The Diag calls have codes of their own: 503 while no diagnostics session runs, 501 with no
  // scanner open.
  EXPECT_EQ(DiagStartMotor(0, 0), 503);
  EXPECT_EQ(NKBeginDiagnostics(0, 0), NK_ERR_NOT_READY);
  // No document gives status 9, one of the two that allow the start.
  scanner->SetCondition({emu::kSenseNotReady, 0x3A, 0x00});
  EXPECT_EQ(NKBeginDiagnostics(1, 0), NK_ERR_ARGUMENT);
  ASSERT_EQ(NKBeginDiagnostics(0, 0), NK_OK);
  // The adjustment calls are locked out for as long as the diagnostics run, as they are during a
  // scan.
  EXPECT_EQ(AdjustNormalize(1), 202);
  auto& service = scanner->ServiceCommands();
  service.SetControlSensor(1, 0x33);
  int32_t state = 0;
  EXPECT_EQ(DiagTestControlSensor(1, &state), 0);
  EXPECT_EQ(state, 0x33);
  EXPECT_EQ(DiagTestControlSensor(16, &state), 504);  // extended sensors: 59 to 65
  EXPECT_EQ(DiagSetMotorSpeed(9), 504);
  EXPECT_EQ(DiagSetMotorSpeed(5), 0);
  EXPECT_EQ(service.DiagMotorSpeed(), 5);
  EXPECT_EQ(DiagStartMotor(2, 0), 504);
  EXPECT_EQ(DiagStartMotor(1, 0), 0);
  EXPECT_TRUE(service.MotorRunning());
  // The running motor blocks both a second start and the image sensor test with 506.
  EXPECT_EQ(DiagStartMotor(1, 0), 506);
  EXPECT_EQ(DiagTestImageSensor(0, 0), 506);
  EXPECT_EQ(DiagTestCisAFE(0, reinterpret_cast<uint8_t*>(&state), 4), 502);  // not a CIS model
  // Ending the session stops the motor that the test left running.
  NKEndDiagnostics();
  EXPECT_FALSE(service.MotorRunning());
  EXPECT_EQ(DiagStopMotor(), 503);

  // The CIS front-end test polls every 5 s; 120 polls at most.
  auto cis = Open("RKQ847-75");
  ASSERT_EQ(NKBeginDiagnostics(0, 0), NK_OK);  // always allowed on the service models
  // The result is ready after three polls: 3 x 5000 ms make the 15000 ms below.
  cis->ServiceCommands().SetCisResult(0x77, 3);
  uint8_t result = 0;
  uint64_t before = clock_.SleptMs();
  EXPECT_EQ(DiagTestCisAFE(0, &result, 1), 0);
  EXPECT_EQ(result, 0x77);
  EXPECT_EQ(clock_.SleptMs() - before, 15000u);
  // More polls than the limit of 120, so the result never arrives.
  cis->ServiceCommands().SetCisResult(0x11, 1000);
  result = 0;
  before = clock_.SleptMs();
  // Running out of polls still returns 0; the result byte of 0 and the 600 seconds on the clock
  // are what tell it from a finished test.
  EXPECT_EQ(DiagTestCisAFE(0, &result, 1), 0);
  EXPECT_EQ(result, 0);
  EXPECT_EQ(clock_.SleptMs() - before, 120u * 5000u);
  EXPECT_EQ(DiagTestCisAFE(0, &result, 0), 504);
  // Sensor 65, the last of the extended range, is accepted on this model.
  EXPECT_EQ(DiagTestControlSensor(65, &state), 0);
  // The close leaves the session.
  NKClose();
  EXPECT_EQ(DiagStopMotor(), 501);
}

// The calibration progress against a peer decoder: each sense of the progress mapping, as the
// emulator sends it, decodes to the key, additional sense and information field the library acted
// on.
TEST_F(ServiceTest, CalibrationSensesDecodeAsTheLibraryReadThem) {
  if (!flt::test::ToolInstalled("sg_decode_sense")) GTEST_SKIP() << "sg_decode_sense (sg3-utils) is not installed";
  struct Case {
    emu::Sense sense;
    int32_t result;
    int32_t progress;
    const char* key;
    const char* additional;
  };
  // The information field counts as progress with a busy sense and also with key 0, and it may
  // need more than 16 bits, as 0x10000 does. Without progress the caller's -1 stays.
  const std::vector<Case> cases = {
      {{emu::kSenseNotReady, 0x04, 0x01, 42}, 203, 42, "Not Ready", "Logical unit is in process of becoming ready"},
      {{emu::kSenseNotReady, 0x04, 0x00, 0x10000}, 203, 0x10000, "Not Ready", "Logical unit not ready, cause not reportable"},
      {{emu::kSenseNoSense, 0x00, 0x00, 7}, 203, 7, "No Sense", "No additional sense information"},
      {{emu::kSenseNotReady, 0x3A, 0x00, 0}, 208, -1, "Not Ready", "Medium not present"},
      {{emu::kSenseUnitAttention, 0x80, 0x03, 0}, 208, -1, "Unit Attention", "ASC=80, ASCQ=03"},
  };
  auto scanner = Open("RK877-44");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.additional);
    scanner->ClearRecord();
    scanner->QueueSense(c.sense, kTestUnitReady);
    int32_t progress = -1;
    EXPECT_EQ(AdjustGetScannerStatus(0, &progress), c.result);
    EXPECT_EQ(progress, c.progress);
    // The sense bytes the scanner answers for that condition.
    const BYTE tur[6] = {0, 0, 0, 0, 0, 0};
    const BYTE requestSense[6] = {kRequestSense, 0, 0, 0, 18, 0};
    // The library's own query has used up the first one, so the sense is queued again for the
    // direct commands.
    scanner->QueueSense(c.sense, kTestUnitReady);
    // The failing command has to come first: it is what puts the sense in place for the REQUEST
    // SENSE after it.
    scanner->Execute(tur, {}, 0);
    const emu::Reply reply = scanner->Execute(requestSense, {}, 18);
    std::vector<std::string> argv = {"sg_decode_sense"};
    // Two digits and the terminator; each sense byte becomes one argument of the tool.
    char hex[4];
    for (BYTE b : reply.data) {
      std::snprintf(hex, sizeof hex, "%02x", b);
      argv.emplace_back(hex);
    }
    std::string decoded;
    ASSERT_TRUE(flt::test::RunTool(argv, &decoded));
    EXPECT_NE(decoded.find(std::string("Sense key: ") + c.key), std::string::npos) << decoded;
    EXPECT_NE(decoded.find(c.additional), std::string::npos) << decoded;
    if (c.progress > 0) {
      // The tool prints the field in hex and in decimal: 42 has to appear as 0x2a [42].
      EXPECT_NE(decoded.find("Info fld=0x" + [&] {
        char text[16];
        std::snprintf(text, sizeof text, "%x", c.progress);
        return std::string(text);
      }() + " [" + std::to_string(c.progress) + "]"), std::string::npos)
          << decoded;
    }
  }
}

// The parallel reader reports the end of the scanner's data as a sense on a READ: the image ends
// (17), nothing failed. The reader is left out (a direct transport) so that the answers come in a
// fixed order.
TEST_F(ServiceTest, AnEndOfDataSenseOfTheParallelReadEndsTheImage) {
  if (std::thread::hardware_concurrency() < 2) GTEST_SKIP() << "parallel reading needs two processors";
  auto scanner = Attach("RKQ847-75");
  // The transport is handed in, so the session reads directly through it.
  nk::CScanner session(NK_INTERFACE_STI_USB, std::make_unique<nk::CStillImageToolKit>(NK_INTERFACE_STI_USB));
  ASSERT_EQ(session.Open("RKQ847-75", 0), NK_OK);
  NKScanParams p = nk::test::ScanParams();
  // Success is 1 here, not NK_OK.
  ASSERT_EQ(session.SetScanParameters(&p, 0, 0), 1);
  // Without parallel reading the reads below would take another path and the test would prove
  // nothing.
  ASSERT_TRUE(session.Settings().parallelRead);
  ASSERT_EQ(session.StartScan(), NK_OK);
  std::vector<BYTE> buffer(784 * 255);
  int32_t read = 0, pending = 0;
  ASSERT_EQ(session.ReadLines(buffer.data(), 10, &read, &pending), NK_OK);
  // Fails the next READ (0x28) with the sense for the end of the data. The read before it
  // succeeded, so the scan was under way.
  scanner->QueueSense({emu::kSenseNotReady, 0x3B, 0x09}, 0x28);
  EXPECT_EQ(session.ReadLines(buffer.data(), 10, &read, &pending), NK_ERR_END_OF_IMAGE);
  // Another read failure stays one.
  session.StopScan();
  // The same session scans again with the parameters it has, which shows that the ended image left
  // nothing behind.
  ASSERT_EQ(session.StartScan(), NK_OK);
  scanner->QueueSense({emu::kSenseHardwareError, 0x44, 0x00}, 0x28);
  EXPECT_EQ(session.ReadLines(buffer.data(), 10, &read, &pending), NK_ERR_READ);
  session.StopScan();
  session.Close();
}

// Models without a continuous prescan scan band after band: each restart moves the window on by
// the band height, or, with the rocker on, back to the band's start.
TEST_F(ServiceTest, BandAfterBandAndTheRockerOfTheOldestModels) {
  auto scanner = Open("NK4777");  // index 0
  NKScanParams p = nk::test::ScanParams().ImageType(0).Window(2362, 4800);
  ASSERT_EQ(NKScanStart(&p, 1, 16), NK_OK);
  std::vector<BYTE> lines(static_cast<size_t>(784) * 255);
  int32_t read = 0, pending = 0;
  std::vector<int64_t> firstLines;
  for (int call = 0; call < 20 && firstLines.size() < 3; ++call) {
    const int32_t r = NKGetImage(lines.data(), 255, &read, &pending);
    ASSERT_TRUE(r == NK_OK || r == NK_ERR_NO_DATA_YET) << r;
    // A band is read alone: although 255 lines are asked for, at most its 16 come back at once.
    EXPECT_LE(read, 16);
    const auto windows = Of(*scanner, kSetWindow);
    // The last window of the call counts, since an earlier one may stand in the same record. Its
    // start is in 1/1200 inch, so dividing by 3 gives the line at 400 dpi.
    if (!windows.empty()) firstLines.push_back(plat::ReadBE(windows.back().dataOut, 18, 4) / 3);
    scanner->ClearRecord();
  }
  EXPECT_EQ(firstLines, (std::vector<int64_t>{16, 32, 48}));

  // The rocker: the band of 16 lines from line 400 comes back after each pass.
  ASSERT_EQ(NKSetRockerModeEnh(1, 1200, 16), 0);
  firstLines.clear();
  for (int call = 0; call < 20 && firstLines.size() < 3; ++call) {
    // Cleared before each read, so that a window found afterwards comes from that read.
    scanner->ClearRecord();
    NKGetImage(lines.data(), 255, &read, &pending);
    const auto windows = Of(*scanner, kSetWindow);
    if (!windows.empty()) firstLines.push_back(plat::ReadBE(windows.back().dataOut, 18, 4) / 3);
  }
  EXPECT_EQ(firstLines, (std::vector<int64_t>{400, 400, 400}));
  NKScanStop();
}

// The partner's second generation rescans its band at speed 7 at least, and starts each reverse
// pass where the forward pass ended.
TEST_F(ServiceTest, PartnerRockerRunsFastAndTurnsAtTheBandEnd) {
  auto scanner = Open("WK1777");  // index 12
  NKScanParams p = nk::test::ScanParams().Window(2362, 4800);
  p.brightness = 50;
  p.contrast = 40;
  // Slower than the rocker allows: the band below has to be scanned at 7 all the same.
  p.speed = 2;
  ASSERT_EQ(NKScanStart(&p, 2, 16), NK_OK);
  scanner->ClearRecord();
  ASSERT_EQ(NKSetRockerModeEnh(1, 600, 20), 0);
  const auto speeds = Of(*scanner, kSend);
  ASSERT_FALSE(speeds.empty());
  EXPECT_EQ(speeds.back().cdb[5], 1);
  EXPECT_EQ(speeds.back().dataOut, std::vector<BYTE>{7});
  EXPECT_EQ(plat::ReadBE(Of(*scanner, kSetWindow).back().dataOut, 18, 4), 201u);
  std::vector<BYTE> lines(static_cast<size_t>(784) * 255);
  int32_t read = 0, pending = 0;
  for (int call = 0; call < 20 && scanner->ScanCommands().ReverseScans() < 1; ++call) {
    const int32_t r = NKGetImage(lines.data(), 255, &read, &pending);
    ASSERT_TRUE(r == NK_OK || r == NK_ERR_NO_DATA_YET) << r;
  }
  ASSERT_EQ(scanner->ScanCommands().ReverseScans(), 1);
  // The forward pass ended at the band end, line 220: the reverse pass starts there.
  EXPECT_EQ(plat::ReadBE(Of(*scanner, kSetWindow).back().dataOut, 18, 4), 220u);

  // A reverse pass the scanner ends early is padded to the band with blank lines, and the next
  // pass follows.
  scanner->ScanCommands().EndDocumentAfter(scanner->ScanCommands().LinesDelivered() + 5);
  int32_t inPass = 0;
  int32_t blank = 0;
  for (int call = 0; call < 20 && scanner->ScanCommands().ReversePass(); ++call) {
    const int32_t r = NKGetImage(lines.data(), 255, &read, &pending);
    ASSERT_TRUE(r == NK_OK || r == NK_ERR_NO_DATA_YET) << r;
    for (int32_t i = 0; i < read; ++i) {
      ++inPass;
      // A line counts as blank when all its 784 bytes are white.
      if (std::all_of(lines.begin() + i * 784, lines.begin() + (i + 1) * 784, [](BYTE b) { return b == 0xFF; })) ++blank;
    }
  }
  EXPECT_FALSE(scanner->ScanCommands().ReversePass());
  // The caller gets a whole band, however few lines the scanner sent.
  EXPECT_EQ(inPass, 20);
  EXPECT_GE(blank, 15);
  NKScanStop();
}

// A failed command is mapped by its sense to the code of its method; the restore still runs its
// closing step.
TEST_F(ServiceTest, AFailedCommandGivesTheCodeOfItsMethod) {
  std::vector<BYTE> buf(64);
  // Lets the restore row look at the scanner that the loop has opened for it.
  std::shared_ptr<emu::CEmulatedScanner> current;
  struct Case {
    const char* what;
    const char* model;
    BYTE opcode;
    emu::Sense sense;
    std::function<int32_t()> call;
    int32_t expected;
  };
  // The same sense can give different codes: a hardware error is 207 for the sensor data and 208
  // for the restore, while the firmware sum and the document move pass on the status that the
  // sense stands for.
  const std::vector<Case> cases = {
      {"sensor data, hardware error", "RK677-47", kSend, {emu::kSenseHardwareError, 0x44, 0x00},
       [&] { return AdjustGetSensorData(buf.data(), 16); }, 207},
      {"sensor data, other error", "RK677-47", kSend, {emu::kSenseIllegalRequest, 0x24, 0x00},
       [&] { return AdjustSetSensorData(buf.data(), 16); }, 208},
      {"unique record", "H443", 0x43, {emu::kSenseIllegalRequest, 0x24, 0x00},
       [&] { return AdjustGetScannerUniqueInfo(3, buf.data(), 16); }, 208},
      {"firmware sum: the sense status", "RKQ847-75", kSend, {emu::kSenseUnitAttention, 0x80, 0x01},
       [&] { return AdjustDiagFirmwareSum(buf.data(), 6); }, NK_ERR_COVER_OPEN},
      {"edge info", "RK377-44GTY", 0xD2, {emu::kSenseHardwareError, 0x44, 0x00},
       [&] { return NKGetMediumEdgeInfo(buf.data(), 20); }, NK_ERR_QUERY_FAILED},
      {"load medium: the sense status", "RK377-44GTY", kObjectPosition, {emu::kSenseUnitAttention, 0x80, 0x03},
       [&] { return NKSetLoadMedium(1); }, NK_ERR_PAPER_JAM},
      {"restore header: the closing step still runs", "RKQ847-75", kSetAdjustment, {emu::kSenseHardwareError, 0x44, 0x00},
       [&] {
         // Ten bytes in blocks of 8 would be two blocks, but the header before them already fails.
         const std::vector<BYTE> image = Image(10, 8, 1);
         const int32_t result =
             AdjustSetScannerAdjustmentInfo(image.data(), static_cast<int32_t>(image.size()), nullptr, 0);
         const auto trailer = Of(*current, kGetAdjustment);
         EXPECT_TRUE(!trailer.empty() && trailer.back().cdb[1] == 255);
         return result;
       },
       208},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto scanner = Open(c.model);
    current = scanner;
    // Queued after the open, so it hits the first command with this opcode that the call itself
    // sends.
    scanner->QueueSense(c.sense, c.opcode);
    EXPECT_EQ(c.call(), c.expected);
    // The code came from the sense: the failed command was the only one refused.
    const auto recorded = scanner->Recorded();
    // More than one refusal would mean that a second command failed too and might have set the
    // code.
    EXPECT_EQ(std::count_if(recorded.begin(), recorded.end(),
                            [](const emu::RecordedCommand& r) { return r.status == emu::kStatusCheckCondition; }),
              1);
  }
}

TEST_F(ServiceTest, SensorControlAndTheAutomaticPrecisionBlockReadBackWhatWasWritten) {
  auto scanner = Open("RKQ847-75");
  BYTE before[30] = {}, after[30] = {};
  ASSERT_EQ(AdjustGetSensorControl(before, 30), 0);
  EXPECT_EQ(plat::ReadBE(before, 2), 0x100u);  // the scan geometry until a write
  BYTE record[30];
  // 30 different bytes, 0x10 to 0x2D, so that two fields changing places would show.
  for (int i = 0; i < 30; ++i) record[i] = static_cast<BYTE>(0x10 + i);
  ASSERT_EQ(AdjustSetSensorControl(record, 30), 0);
  ASSERT_EQ(AdjustGetSensorControl(after, 30), 0);
  EXPECT_EQ(std::vector<BYTE>(after, after + 30), std::vector<BYTE>(record, record + 30));

  scanner->ServiceCommands().SetAutoPrecision(100000, 99950);
  BYTE block[8] = {};
  ASSERT_EQ(AdjustGetAutoVerticalPrecision(0, block, 8), 0);
  // Two numbers of four bytes, high byte first: 100000 is 0x000186A0 and 99950 is 0x0001866E.
  EXPECT_EQ(std::vector<BYTE>(block, block + 8), (std::vector<BYTE>{0x00, 0x01, 0x86, 0xA0, 0x00, 0x01, 0x86, 0x6E}));
  const BYTE actual[4] = {0xFF, 0xFF, 0xFF, 0xFF};
  // Writes only the first number; the second has to come back unchanged.
  ASSERT_EQ(AdjustSetAutoVerticalPrecision(0, actual, 4), 0);
  ASSERT_EQ(AdjustGetAutoVerticalPrecision(0, block, 8), 0);
  EXPECT_EQ(std::vector<BYTE>(block, block + 8), (std::vector<BYTE>{0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x01, 0x86, 0x6E}));
}
