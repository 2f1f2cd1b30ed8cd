#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <thread>
#include <utility>
#include <vector>

#include "emulator/ScanCommands.h"
#include "scanner/pipeline/ImageConverter.h"
#include "scanner/session/ScanRun.h"
#include "scanner/session/Scanner.h"
#include "scanner/transport/StillImageToolKit.h"
#include "scanner/include/norvik32.h"
#include "tests/scanner/EmulatorFixture.h"
#include "tests/scanner/ScanParams.h"

using nk::CScanner;

namespace {

constexpr BYTE kTestUnitReady = 0x00;
constexpr BYTE kScan = 0x1B;
constexpr BYTE kSetWindow = 0x24;
constexpr BYTE kSend = 0x2A;
constexpr BYTE kGetSensorControl = 0xC5;
constexpr BYTE kGetUserMemory = 0xCF;
constexpr BYTE kGetPixelLength = 0xD0;
constexpr BYTE kLoadImageControl = 0xE1;

// A small window: the narrowest and shortest the models take.
NKScanParams Block(int16_t resolution, int16_t imageType) {
  return nk::test::ScanParams().Resolution(resolution).ImageType(imageType);
}

struct ScanOutcome {
  int32_t start = -1;
  int32_t last = -1;
  int64_t bytesPerLine = 0;
  std::vector<std::vector<BYTE>> lines;
  std::vector<int32_t> results;
};

// Reads a whole image in calls of `maxLines` lines.
ScanOutcome ScanAll(CScanner& session, const NKScanParams& p, int32_t maxLines = 37) {
  ScanOutcome out;
  if (!session.SetScanParameters(&p, 0, 0)) return out;
  out.start = session.StartScan();
  if (out.start != NK_OK) return out;
  const int64_t bytes = session.Run()->pipeline->OutputBytes();
  out.bytesPerLine = bytes;
  std::vector<BYTE> buffer(static_cast<size_t>(bytes * maxLines));
  for (int guard = 0; guard < 100000; ++guard) {
    int32_t read = 0;
    int32_t pending = 0;
    out.last = session.ReadLines(buffer.data(), maxLines, &read, &pending);
    out.results.push_back(out.last);
    for (int32_t i = 0; i < read; ++i)
      out.lines.emplace_back(buffer.begin() + i * bytes, buffer.begin() + (i + 1) * bytes);
    if (out.last != NK_OK && out.last != NK_ERR_NO_DATA_YET) break;
    // The parallel reader of the third generation fills its ring on a thread of its own.
    if (read == 0) std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  session.StopScan();
  return out;
}

// Opcodes with the sub-code of each SEND, as (opcode << 8) | sub-code.
std::vector<int32_t> CommandsOf(const std::vector<emu::RecordedCommand>& recorded) {
  std::vector<int32_t> out;
  for (const auto& r : recorded) {
    if (r.cdb.empty() || r.cdb[0] == 0x03) continue;
    out.push_back(r.cdb[0] == kSend ? (kSend << 8) | r.cdb[5] : r.cdb[0] << 8);
  }
  return out;
}

class ScanRunTest : public EmulatorFixture {
 protected:
  void SetUp() override {
    EmulatorFixture::SetUp();
    setenv("XDG_CACHE_HOME", devices_.Dir().c_str(), 1);
  }
  // Opens a model with its scanner attached; the recorder starts empty.
  std::shared_ptr<emu::CEmulatedScanner> Open(CScanner& session, const std::string& model) {
    auto scanner = Attach(model);
    EXPECT_EQ(session.Open(model.c_str(), 0), NK_OK);
    scanner->ClearRecord();
    return scanner;
  }
};

using Expect = std::function<BYTE(int64_t x, int64_t y, int64_t byte)>;

// Byte b of output line y equals `expect` within `tolerance` levels.
void ExpectLines(const ScanOutcome& scan, int64_t expectedLines, int64_t bytesPerLine, const Expect& expect,
                 int tolerance = 0) {
  ASSERT_EQ(static_cast<int64_t>(scan.lines.size()), expectedLines);
  ASSERT_EQ(scan.bytesPerLine, bytesPerLine);
  int64_t mismatches = 0;
  for (int64_t y = 0; y < expectedLines; ++y)
    for (int64_t b = 0; b < bytesPerLine; ++b) {
      const int diff = std::abs(int{scan.lines[y][b]} - int{expect(0, y, b)});
      if (diff > tolerance && ++mismatches < 5) ADD_FAILURE() << "line " << y << " byte " << b << " off by " << diff;
    }
  EXPECT_EQ(mismatches, 0);
}

BYTE GreyAt(int64_t, int64_t y, int64_t b) { return emu::ChartGrey(b, y); }
BYTE ColourAt(int64_t, int64_t y, int64_t b) {
  BYTE c[3];
  emu::ChartColour(b / 3, y, c);
  return c[b % 3];
}
BYTE Nibbles(BYTE v) { return static_cast<BYTE>((v >> 4) * 17); }
BYTE BitsOf(int64_t y, int64_t b, const std::function<bool(int64_t x, int64_t y)>& black) {
  BYTE v = 0;
  for (int bit = 0; bit < 8; ++bit)
    if (black(b * 8 + bit, y)) v |= static_cast<BYTE>(0x80 >> bit);
  return v;
}

}  // namespace

TEST_F(ScanRunTest, ColourStartSendsItsCommandsInOrder) {
  CScanner session(NK_INTERFACE_STI_USB);
  auto scanner = Open(session, "RK377-44GTY");  // index 30
  NKScanParams p = Block(400, 4);
  p.scanFlags = 8;  // no colour-space conversion: only the order matters here
  ASSERT_EQ(session.SetScanParameters(&p, 0, 0), 1);
  ASSERT_EQ(session.StartScan(), NK_OK);
  const std::vector<int32_t> expected = {
      kGetUserMemory << 8, kTestUnitReady << 8, (kSend << 8) | 27,      kLoadImageControl << 8,
      kGetSensorControl << 8, kTestUnitReady << 8, kSetWindow << 8,    kTestUnitReady << 8,
      (kSend << 8) | 1,    (kSend << 8) | 29,  kGetPixelLength << 8,  kScan << 8};
  EXPECT_EQ(CommandsOf(scanner->Recorded()), expected);
  EXPECT_TRUE(session.IsScanning());
  // The window in 1/1200 inch, grown by the line delay of the sensors (8 lines at 600: 5 at 400).
  const auto& window = scanner->ScanCommands().Window();
  EXPECT_EQ(window.resolutionX, 400);
  EXPECT_EQ(window.width, 784 * 3);
  EXPECT_EQ(window.length, (472 + 5) * 3);
  EXPECT_EQ(window.imageClass, 5);
  EXPECT_EQ(window.bitsPerSample, 24);
  session.StopScan();
  const auto after = CommandsOf(scanner->Recorded());
  EXPECT_EQ(std::vector<int32_t>(after.end() - 2, after.end()), (std::vector<int32_t>{kSend << 8, (kSend << 8) | 2}));
  EXPECT_FALSE(session.IsScanning());
}

TEST_F(ScanRunTest, PartnerStartSendsItsSetUp) {
  CScanner session(NK_INTERFACE_STI_USB);
  auto scanner = Open(session, "WK1777");  // index 12
  NKScanParams p = Block(400, 2);
  p.contrast = 45;
  p.partnerResolution = 200;
  ASSERT_EQ(session.SetScanParameters(&p, 0, 0), 1);
  ASSERT_EQ(session.StartScan(), NK_OK);
  const std::vector<int32_t> expected = {(kSend << 8) | 32, kTestUnitReady << 8, 0x3400, (kSend << 8) | 21,
                                         kTestUnitReady << 8, kSetWindow << 8, kTestUnitReady << 8,
                                         (kSend << 8) | 1, kScan << 8};
  EXPECT_EQ(CommandsOf(scanner->Recorded()), expected);
  const auto& window = scanner->ScanCommands().Window();
  ASSERT_EQ(window.bytes.size(), 56u);
  EXPECT_EQ(window.bytes[53], 40);
  EXPECT_EQ(window.bytes[51], 1);
  EXPECT_EQ(window.width, 784);  // partner windows are in scanner pixels
  session.StopScan();
}

TEST_F(ScanRunTest, CalibrationPageAndWindowRefusals) {
  CScanner session(NK_INTERFACE_STI_USB);
  auto scanner = Open(session, "RK377-44GTY");
  NKScanParams p = Block(400, 4);
  std::vector<BYTE> page(6486, 0);
  page[1] = 1;  // 0, 1, 0, 0
  scanner->ScanCommands().SetUserMemory(1, page);
  ASSERT_EQ(session.SetScanParameters(&p, 0, 0), 1);
  EXPECT_EQ(session.StartScan(), NK_ERR_CALIBRATION_HEADER);
  EXPECT_FALSE(Contains(scanner->RecordedOpcodes(), kSetWindow));

  // Raw colour reads no calibration at all.
  scanner->ClearRecord();
  p.scanFlags = 2;
  ASSERT_EQ(session.SetScanParameters(&p, 0, 0), 1);
  EXPECT_EQ(session.StartScan(), NK_OK);
  EXPECT_FALSE(Contains(scanner->RecordedOpcodes(), kGetUserMemory));
  session.StopScan();

  scanner->QueueSense({0x02, 0x53, 0x00}, kSetWindow);
  ASSERT_EQ(session.SetScanParameters(&p, 0, 0), 1);
  EXPECT_EQ(session.StartScan(), NK_ERR_DOCUMENT_LOAD);
  scanner->QueueSense({0x05, 0x26, 0x00}, kSetWindow);
  EXPECT_EQ(session.StartScan(), NK_ERR_ARGUMENT);
  scanner->QueueSense({0x02, 0x80, 0x01}, kScan);
  EXPECT_EQ(session.StartScan(), NK_ERR_COVER_OPEN);
  EXPECT_FALSE(session.IsScanning());
  EXPECT_EQ(session.Run()->pipeline, nullptr);
}

// Whole scans of the image types at native resolution: the lines are the chart exactly, across
// the sensor joints and their line delays.
TEST_F(ScanRunTest, NativeScansDeliverTheChart) {
  struct Case {
    const char* model;
    int16_t type;
    uint16_t flags;
    int64_t bytesPerLine;
    Expect expect;
  };
  auto bilevel = [](int64_t, int64_t y, int64_t b) {
    return BitsOf(y, b, [](int64_t x, int64_t row) { return emu::ChartGrey(x, row) < 127; });
  };
  auto dither = [](int64_t, int64_t y, int64_t b) {
    // Pattern 7: the second matrix; row 0 of it shown for the first lines.
    static const BYTE m[8][8] = {{47, 175, 19, 147, 27, 155, 39, 167},   {239, 111, 211, 83, 219, 91, 231, 103},
                                 {51, 179, 3, 131, 15, 143, 59, 187},    {243, 115, 195, 67, 207, 79, 251, 123},
                                 {31, 159, 35, 163, 43, 171, 23, 151},   {223, 95, 227, 99, 235, 107, 215, 87},
                                 {11, 139, 63, 191, 55, 183, 7, 135},    {203, 75, 255, 127, 247, 119, 199, 71}};
    return BitsOf(y, b, [](int64_t x, int64_t row) { return emu::ChartGrey(x, row) + 128 - 115 < m[row % 8][x % 8]; });
  };
  const Case cases[] = {
      {"RK877-44", 2, 0, 784, GreyAt},                                   // 24: grey, three sensors
      {"RK877-44", 4, 2, 784 * 3, ColourAt},                             // 24-bit colour, raw
      {"RK877-44", 5, 2, 784 * 3, [](int64_t x, int64_t y, int64_t b) { return Nibbles(ColourAt(x, y, b)); }},
      {"RK877-44", 7, 0, 784, [](int64_t x, int64_t y, int64_t b) { return Nibbles(GreyAt(x, y, b)); }},
      {"RK877-44", 3, 2, 784,
       [](int64_t, int64_t y, int64_t b) {
         BYTE c[3];
         emu::ChartColour(b, y, c);
         return nk::CImageConverter::PaletteIndex(c);
       }},
      {"RK877-44", 0, 0, 98, bilevel},  // quality 0: made from grey
      {"RKQ887-75", 0, 0, 98, bilevel},  // 63: always from grey, centred joints
      {"RKQ887-75", 2, 0, 784, GreyAt},
      {"RK277-73", 2, 0, 784, GreyAt},   // 18
      {"RK877-44", 1, 0, 98, dither},
      {"RK4777", 4, 2, 784 * 3, ColourAt},  // 13: planar colour, one sensor
      {"RK4477", 2, 0, 784, GreyAt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.model << " type " << c.type);
    CScanner session(NK_INTERFACE_STI_USB);
    Open(session, c.model);
    NKScanParams p = Block(400, c.type);
    p.scanFlags = c.flags;
    p.halftonePattern = 7;
    const ScanOutcome scan = ScanAll(session, p);
    ASSERT_EQ(scan.start, NK_OK);
    EXPECT_EQ(scan.last, NK_ERR_END_OF_IMAGE);
    ExpectLines(scan, 472, c.bytesPerLine, c.expect);
    session.Close();
  }
}

TEST_F(ScanRunTest, WideOverlapsAreCrossFadedAndDelaysUndone) {
  for (const char* model : {"RK877-44", "RKQ867-75"}) {
    SCOPED_TRACE(model);
    CScanner session(NK_INTERFACE_STI_USB);
    auto scanner = Open(session, model);
    scanner->ScanCommands().SetSensorLayout(5, 140, 24);
    const ScanOutcome scan = ScanAll(session, Block(400, 2), 255);
    ASSERT_EQ(scan.start, NK_OK);
    ExpectLines(scan, 472, 784, GreyAt);
    session.Close();
  }
}

TEST_F(ScanRunTest, ConvertedResolutions) {
  struct Case {
    const char* model;
    int16_t resolution;
    int16_t quality;
    int64_t lines, bytes;
    Expect expect;
    int tolerance;
    int16_t type = 2;
    uint16_t flags = 0;
  };
  auto colourAt = [](int64_t xScale, int64_t xDivide, int64_t yScale) {
    return [=](int64_t, int64_t y, int64_t b) {
      BYTE c[3];
      emu::ChartColour(b / 3 * xScale / xDivide, y * yScale + (yScale - 1), c);
      return c[b % 3];
    };
  };
  const Case cases[] = {
      {"RK877-44", 100, 0, 118, 192 * 3, colourAt(2, 1, 2), 0, 4, 2},
      {"RK877-44", 800, 0, 944, 1568 * 3, colourAt(600, 800, 1), 3, 4, 2},
      // 100 dpi from 200: every second line and pixel.
      {"RK877-44", 100, 0, 118, 192, [](int64_t, int64_t y, int64_t b) { return emu::ChartGrey(2 * b, 2 * y + 1); }, 0},
      // 800 dpi on a 600 dpi model: lines widened from 600 by interpolation.
      {"RK877-44", 800, 0, 944, 1568,
       [](int64_t, int64_t y, int64_t b) { return emu::ChartGrey(b * 600 / 800, y); }, 2},
      // 18 at 800: widened by repeating pixels.
      {"RK277-73", 800, 0, 944, 1568, [](int64_t, int64_t y, int64_t b) { return emu::ChartGrey(b * 600 / 800, y); }, 0},
      // Quality 1 at 200: scanned 100 across, interpolated to 200.
      {"RK377-44GTY", 200, 1, 236, 392, [](int64_t, int64_t y, int64_t b) { return emu::ChartGrey(b / 2, y); }, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.model << " at " << c.resolution);
    CScanner session(NK_INTERFACE_STI_USB);
    Open(session, c.model);
    NKScanParams p = Block(c.resolution, c.type);
    p.quality = c.quality;
    p.scanFlags = c.flags;
    const ScanOutcome scan = ScanAll(session, p, 255);
    ASSERT_EQ(scan.start, NK_OK);
    ExpectLines(scan, c.lines, c.bytes, c.expect, c.tolerance);
    session.Close();
  }
}

TEST_F(ScanRunTest, OldestModelsReduceByBlocks) {
  CScanner session(NK_INTERFACE_STI_USB);
  Open(session, "NK4777");  // index 0: 100 dpi from 400
  const ScanOutcome scan = ScanAll(session, Block(100, 0), 50);
  ASSERT_EQ(scan.start, NK_OK);
  ExpectLines(scan, 118, 24, [](int64_t, int64_t y, int64_t b) {
    return BitsOf(y, b, [](int64_t x, int64_t row) {
      int black = 0;
      for (int dy = 0; dy < 4; ++dy)
        for (int dx = 0; dx < 4; ++dx) black += emu::ChartGrey(4 * x + dx, 4 * row + dy) < 128 ? 1 : 0;
      return black >= 4;
    });
  });
}

TEST_F(ScanRunTest, ColourMatchingKeepsAnIdentityCalibrationNearTheChart) {
  CScanner session(NK_INTERFACE_STI_USB);
  Open(session, "RK877-44");
  NKScanParams p = Block(400, 4);
  p.scanFlags = 8;  // colour matching, no colour-space conversion
  const ScanOutcome scan = ScanAll(session, p, 255);
  ASSERT_EQ(scan.start, NK_OK);
  ExpectLines(scan, 472, 784 * 3, ColourAt, 8);
}

// With colour matching and the colour-space conversion of each generation, the image keeps its size.
TEST_F(ScanRunTest, ColourScansOfEachGeneration) {
  for (const char* model : {"RK877-44", "RKQ867-75"}) {
    SCOPED_TRACE(model);
    CScanner session(NK_INTERFACE_STI_USB);
    auto scanner = Open(session, model);
    const ScanOutcome scan = ScanAll(session, Block(400, 4), 255);
    ASSERT_EQ(scan.start, NK_OK);
    EXPECT_EQ(scan.last, NK_ERR_END_OF_IMAGE);
    EXPECT_EQ(scan.lines.size(), 472u);
    // The third generation reads no calibration page.
    EXPECT_EQ(Contains(scanner->RecordedOpcodes(), kGetUserMemory), std::string(model) == "RK877-44");
    session.Close();
  }
}

// Index 16 above 8 bits: five sensors side by side in three planes, each joint repeated in both
// sensors. The sensor after a joint reads its overlap brighter: a copied joint keeps the left
// sensor exactly, a blended one fades linearly across the whole overlap (wider than 100 pixels
// here, where the current models would fade over 100 only).
TEST_F(ScanRunTest, OlderColourModelJoinsFiveSensors) {
  constexpr int32_t kOverlap = 120;
  constexpr int32_t kMismatch = 40;
  struct Case {
    int16_t type;
    uint16_t flags;  // bit 1 raw colour, bit 2 copied joints
    int64_t rawLineBytes;
  };
  // 784 window pixels and 4 x 120 repeated ones: 3 x 1264 bytes at 24 bits, 3 x 632 at 12.
  const Case cases[] = {{4, 2 | 4, 3792}, {4, 2, 3792}, {5, 2 | 4, 1896}, {5, 2, 1896}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "type " << c.type << " flags " << c.flags);
    CScanner session(NK_INTERFACE_STI_USB);
    auto scanner = Open(session, "RK9777");
    scanner->ScanCommands().SetSensorLayout(5, kOverlap, 0);
    scanner->ScanCommands().SetJointMismatch(kMismatch);
    NKScanParams p = Block(400, c.type);
    p.scanFlags = c.flags;
    const ScanOutcome scan = ScanAll(session, p, 255);
    ASSERT_EQ(scan.start, NK_OK);
    EXPECT_EQ(scan.last, NK_ERR_END_OF_IMAGE);
    EXPECT_EQ(scanner->ScanCommands().RawLineBytes(), c.rawLineBytes);
    const std::vector<int32_t> widths = scanner->ScanCommands().SensorWidths();
    const bool cut = (c.flags & 4) != 0;
    auto sample = [&](BYTE v) { return c.type == 5 ? Nibbles(v) : v; };
    ExpectLines(scan, 472, 784 * 3, [&](int64_t, int64_t y, int64_t b) {
      const int64_t x = b / 3;
      const BYTE left = sample(static_cast<BYTE>(ColourAt(0, y, b)));
      int64_t jointStart = 0;
      for (int k = 0; k < 4; ++k) {
        jointStart += widths[k] - kOverlap;
        const int64_t i = x - jointStart;
        if (i < 0 || i >= kOverlap || cut) continue;
        const int right = sample(static_cast<BYTE>(std::min(ColourAt(0, y, b) + kMismatch, 255)));
        return static_cast<BYTE>((i * right + (kOverlap - i) * left) / kOverlap);
      }
      return left;
    });
    session.Close();
  }
}

// At 600 dpi colour across the full width a raw line of indexes 13 and 16 (71,040 bytes) is longer
// than their 65,536-byte transfer limit, which the emulated scanner enforces: no READ carries more,
// lines are read in pieces and come out as the chart.
TEST_F(ScanRunTest, OlderColourModelsReadInPiecesOfTheTransferLimit) {
  for (const char* model : {"RK4777", "RK9777"}) {
    SCOPED_TRACE(model);
    CScanner session(NK_INTERFACE_STI_USB);
    auto scanner = Open(session, model);
    NKScanParams p = Block(600, 4);
    p.width = 47360;
    p.scanFlags = 2 | 4;
    const ScanOutcome scan = ScanAll(session, p, 255);
    ASSERT_EQ(scan.start, NK_OK);
    EXPECT_EQ(scan.last, NK_ERR_END_OF_IMAGE);
    EXPECT_GT(scanner->ScanCommands().RawLineBytes(), 65536);
    int64_t reads = 0;
    for (const auto& r : scanner->Recorded()) {
      if (r.cdb.empty() || r.cdb[0] != 0x28) continue;
      ++reads;
      EXPECT_LE(r.dataInLength, 65536u);
      EXPECT_EQ(r.status, emu::kStatusGood);
    }
    EXPECT_GT(reads, 0);
    // Every 50th line in full keeps the test fast; a piece out of place shifts whole lines.
    ASSERT_EQ(scan.lines.size(), 708u);
    ASSERT_EQ(scan.bytesPerLine, 23680 * 3);
    int64_t mismatches = 0;
    for (int64_t y = 0; y < 708; y += 50)
      for (int64_t b = 0; b < scan.bytesPerLine; ++b) mismatches += scan.lines[y][b] != ColourAt(0, y, b);
    EXPECT_EQ(mismatches, 0);
    session.Close();
  }
}

// Sensors reported wider than the raw line would be read past its end: the start refuses them.
TEST_F(ScanRunTest, OlderColourModelRefusesSensorsWiderThanTheLine) {
  CScanner session(NK_INTERFACE_STI_USB);
  auto scanner = Open(session, "RK9777");
  scanner->ScanCommands().SetSensorLayout(3, 40, 0);
  scanner->ScanCommands().OverstateFirstSensor(8);
  NKScanParams p = Block(400, 4);
  p.scanFlags = 2;
  ASSERT_TRUE(session.SetScanParameters(&p, 0, 0));
  EXPECT_EQ(session.StartScan(), NK_ERR_SCAN_RUNNING);
  EXPECT_FALSE(session.Run()->pipeline);
  session.Close();
}

TEST_F(ScanRunTest, PartnerLineShearKeepsEveryLine) {
  CScanner session(NK_INTERFACE_STI_USB);
  Open(session, "WK377");  // index 4
  NKScanParams p = Block(400, 2);
  p.contrast = 40;
  p.tiltWidth = 784;
  p.tiltLines = 5;
  const ScanOutcome scan = ScanAll(session, p, 255);
  ASSERT_EQ(scan.start, NK_OK);
  EXPECT_EQ(scan.last, NK_ERR_END_OF_IMAGE);
  ASSERT_EQ(scan.lines.size(), 472u);
  // Shift 5: five bands; the left band of line y is raw line y, the right band raw line y + 4.
  const auto& edges = std::vector<int32_t>{0, 157, 314, 470, 627, 784};
  for (int64_t y = 0; y < 460; ++y) {
    EXPECT_EQ(scan.lines[y][0], emu::ChartGrey(0, y));
    EXPECT_EQ(scan.lines[y][edges[4]], emu::ChartGrey(edges[4], y + 4));
  }
}

// At the end of the data the lines the line-shear store holds are pushed out with blank raw lines:
// white, which is 0 only in an unreversed 1-bit image, whatever the dynamic option.
TEST_F(ScanRunTest, PartnerLineShearIsFlushedWithWhiteLines) {
  struct Case {
    int16_t dynamicOption;
    int16_t reverseImage;
    BYTE blank;
  };
  for (const Case c : {Case{0, 0, 0x00}, Case{1, 0, 0x00}, Case{0, 1, 0xFF}, Case{1, 1, 0xFF}}) {
    SCOPED_TRACE(testing::Message() << "dynamic " << c.dynamicOption << " reversed " << c.reverseImage);
    CScanner session(NK_INTERFACE_STI_USB);
    Open(session, "WK377");  // index 4
    NKScanParams p = Block(400, 0);
    p.contrast = 40;
    p.tiltWidth = 784;
    p.tiltLines = 5;
    p.dynamicThreshold = 1;  // the dynamic option goes with it
    p.variability = 50;
    p.brightness = 80;
    p.dynamicOption = c.dynamicOption;
    p.reverseImage = c.reverseImage;
    const ScanOutcome scan = ScanAll(session, p, 255);
    ASSERT_EQ(scan.start, NK_OK);
    ASSERT_EQ(session.Settings().dynamicOption, c.dynamicOption != 0);
    ASSERT_EQ(scan.lines.size(), 472u);
    // The right band of the last line comes from the fourth line past the data.
    const std::vector<BYTE>& last = scan.lines.back();
    EXPECT_EQ(last[last.size() - 1], c.blank);
    EXPECT_EQ(last[last.size() - 5], c.blank);
    session.Close();
  }
}

// The second partner generation pads a document that ends a few lines short with blank lines.
TEST_F(ScanRunTest, PartnerEndIsPaddedWhenFewLinesAreMissing) {
  for (const int64_t missing : {10, 40}) {
    SCOPED_TRACE(missing);
    CScanner session(NK_INTERFACE_STI_USB);
    auto scanner = Open(session, "WK1777");  // index 12; at 400 dpi up to 32 lines are padded
    scanner->ScanCommands().EndDocumentAfter(472 - missing);
    NKScanParams p = Block(400, 2);
    p.contrast = 45;
    const ScanOutcome scan = ScanAll(session, p, 255);
    ASSERT_EQ(scan.start, NK_OK);
    EXPECT_EQ(scan.last, NK_ERR_END_OF_IMAGE);
    const int64_t expected = missing <= 32 ? 472 : 472 - missing;
    ASSERT_EQ(static_cast<int64_t>(scan.lines.size()), expected);
    if (missing <= 32) {
      EXPECT_EQ(scan.lines.back(), std::vector<BYTE>(784, 0xFF));
    }
    session.Close();
  }
}

TEST_F(ScanRunTest, PartnerDistanceUsesTheMotorSpeedAndRestoresIt) {
  CScanner session(NK_INTERFACE_STI_USB);
  auto scanner = Open(session, "WK377");
  NKScanParams p = Block(400, 2);
  p.contrast = 40;
  p.measuredDistance = 1000;
  p.expectedDistance = 990;
  ASSERT_EQ(session.SetScanParameters(&p, 0, 0), 1);
  ASSERT_EQ(session.StartScan(), NK_OK);
  session.StopScan();
  std::vector<uint32_t> motorValues;
  for (const auto& r : scanner->Recorded())
    if (r.cdb[0] == kSend && r.cdb[5] == 3 && r.dataOut.size() == 5)
      motorValues.push_back((uint32_t{r.dataOut[0]} << 24) | (uint32_t{r.dataOut[1]} << 16) |
                            (uint32_t{r.dataOut[2]} << 8) | r.dataOut[3]);
  EXPECT_EQ(motorValues, (std::vector<uint32_t>{9760 * 1000 / 990, 9760}));
}

// A bilevel scan at 100 dpi from 200 whose scanner stops a few lines short gets them blank.
TEST_F(ScanRunTest, ShortBilevelAtOneHundredIsPaddedBlank) {
  CScanner session(NK_INTERFACE_STI_USB);
  auto scanner = Open(session, "RK877-44");
  scanner->ScanCommands().EndDocumentAfter(230, true);
  const ScanOutcome scan = ScanAll(session, Block(100, 0), 50);
  ASSERT_EQ(scan.start, NK_OK);
  ASSERT_EQ(scan.lines.size(), 118u);
  EXPECT_EQ(scan.last, NK_ERR_END_OF_IMAGE);
  EXPECT_EQ(scan.lines[117], std::vector<BYTE>(24, 0x00));
}

TEST_F(ScanRunTest, ReadsThatStarveEndEarlyOrFail) {
  CScanner session(NK_INTERFACE_STI_USB);
  auto scanner = Open(session, "RK877-44");
  auto& commands = scanner->ScanCommands();
  NKScanParams p = Block(400, 2);
  ASSERT_EQ(session.SetScanParameters(&p, 0, 0), 1);
  ASSERT_EQ(session.StartScan(), NK_OK);
  std::vector<BYTE> buffer(784 * 255);
  int32_t read = -1, pending = -1;
  EXPECT_EQ(session.ReadLines(buffer.data(), 0, &read, &pending), NK_ERR_ARGUMENT);
  EXPECT_EQ(session.ReadLines(buffer.data(), 256, &read, &pending), NK_ERR_ARGUMENT);
  EXPECT_EQ(session.ReadLines(nullptr, 10, &read, &pending), NK_ERR_ARGUMENT);
  commands.StarveStatus(1);
  EXPECT_EQ(session.ReadLines(buffer.data(), 10, &read, &pending), NK_OK);
  EXPECT_EQ(read, 0);
  EXPECT_EQ(session.ReadLines(buffer.data(), 10, &read, &pending), NK_OK);
  EXPECT_EQ(read, 10);
  // The document ends early: the lines read come with 16, then the image ends.
  commands.EndDocumentAfter(commands.LinesDelivered() + 20);
  int64_t total = 0;
  int32_t result = NK_OK;
  for (int i = 0; i < 10 && result == NK_OK; ++i) {
    result = session.ReadLines(buffer.data(), 255, &read, &pending);
    total += read;
  }
  EXPECT_EQ(result, NK_ERR_NO_DATA_YET);
  EXPECT_EQ(session.ReadLines(buffer.data(), 255, &read, &pending), NK_ERR_END_OF_IMAGE);
  session.StopScan();

  // A jam while reading, and a READ that fails.
  ASSERT_EQ(session.SetScanParameters(&p, 0, 0), 1);
  ASSERT_EQ(session.StartScan(), NK_OK);
  scanner->QueueSense({0x02, 0x80, 0x03}, 0x34);
  EXPECT_EQ(session.ReadLines(buffer.data(), 10, &read, &pending), NK_ERR_PAPER_JAM);
  scanner->QueueSense({0x03, 0x11, 0x00}, 0x28);
  EXPECT_EQ(session.ReadLines(buffer.data(), 10, &read, &pending), NK_ERR_READ);
  EXPECT_EQ(read, 0);
  // A READ cut short is a failed READ, never lines made of what the buffer held before.
  commands.CutNextRead(100);
  EXPECT_EQ(session.ReadLines(buffer.data(), 10, &read, &pending), NK_ERR_READ);
  EXPECT_EQ(read, 0);
  session.StopScan();
}

// The oldest models reduce in blocks of 4 or 2 lines: every READ takes whole blocks, however few
// lines the scanner holds at a time, and the image still comes out whole.
TEST_F(ScanRunTest, OldestModelsReadWholeLineBlocks) {
  struct Case {
    int16_t resolution;
    int64_t block;
    int64_t available;
    int64_t lines;
  };
  for (const Case c : {Case{100, 4, 7, 118}, Case{100, 4, 6, 118}, Case{200, 2, 5, 236}}) {
    SCOPED_TRACE(testing::Message() << c.resolution << " dpi, " << c.available << " lines at a time");
    CScanner session(NK_INTERFACE_STI_USB);
    auto scanner = Open(session, "NK4777");  // index 0: scans at 400
    auto& commands = scanner->ScanCommands();
    commands.SetAvailableLines(c.available);
    const ScanOutcome scan = ScanAll(session, Block(c.resolution, 0), 50);
    ASSERT_EQ(scan.start, NK_OK);
    EXPECT_EQ(static_cast<int64_t>(scan.lines.size()), c.lines);
    int64_t reads = 0;
    for (const auto& r : scanner->Recorded()) {
      if (r.cdb.empty() || r.cdb[0] != 0x28) continue;
      ++reads;
      EXPECT_EQ(static_cast<int64_t>(r.dataInLength) % (c.block * commands.RawLineBytes()), 0);
      EXPECT_GT(r.dataInLength, 0u);
    }
    EXPECT_GT(reads, 0);
    session.Close();
  }
}

// With the parallel reader an end-of-data report can overtake lines that the reader still places
// in its ring: a status with nothing in it then waits a millisecond and goes on instead of ending
// the image. The reader is left out (a direct transport) so that the order of answers is fixed.
TEST_F(ScanRunTest, ParallelReadingWaitsForLinesAfterTheEndReport) {
  if (std::thread::hardware_concurrency() < 2) GTEST_SKIP() << "parallel reading needs two processors";
  for (const bool parallel : {true, false}) {
    SCOPED_TRACE(parallel ? "parallel" : "direct");
    auto scanner = Attach("RKQ847-75");  // index 61
    CScanner session(NK_INTERFACE_STI_USB, std::make_unique<nk::CStillImageToolKit>(NK_INTERFACE_STI_USB));
    ASSERT_EQ(session.Open("RKQ847-75", 0), NK_OK);
    auto& commands = scanner->ScanCommands();
    NKScanParams p = Block(400, 2);
    p.scanFlags = parallel ? 0 : 0x40;
    ASSERT_EQ(session.SetScanParameters(&p, 0, 0), 1);
    ASSERT_TRUE(session.Settings().parallelRead == parallel);
    ASSERT_EQ(session.StartScan(), NK_OK);
    std::vector<BYTE> buffer(784 * 255);
    int32_t read = 0, pending = 0;
    ASSERT_EQ(session.ReadLines(buffer.data(), 10, &read, &pending), NK_OK);
    EXPECT_EQ(read, 10);
    commands.EndDocumentAfter(commands.LinesDelivered());
    EXPECT_EQ(session.ReadLines(buffer.data(), 10, &read, &pending), NK_ERR_NO_DATA_YET);
    // More lines after all, but not yet in the buffer.
    commands.EndDocumentAfter(commands.LinesDelivered() + 20);
    commands.StarveStatus(1);
    const uint64_t slept = clock_.SleptMs();
    const int32_t waited = session.ReadLines(buffer.data(), 10, &read, &pending);
    EXPECT_EQ(read, 0);
    if (!parallel) {
      EXPECT_EQ(waited, NK_ERR_END_OF_IMAGE);
    } else {
      EXPECT_EQ(waited, NK_ERR_NO_DATA_YET);
      EXPECT_EQ(clock_.SleptMs() - slept, 1u);
      EXPECT_EQ(session.ReadLines(buffer.data(), 255, &read, &pending), NK_ERR_NO_DATA_YET);
      EXPECT_EQ(read, 20);
      EXPECT_EQ(session.ReadLines(buffer.data(), 255, &read, &pending), NK_ERR_END_OF_IMAGE);
    }
    session.StopScan();
    session.Close();
  }
}

// The parallel reader takes whole lines in chunks of up to 4 MB in one READ each: a full-width
// 600 dpi scan, whose scanner holds more than a megabyte at once, comes through to its end with
// every READ answered.
TEST_F(ScanRunTest, TheParallelReaderReadsAFullWidthScanInLargeChunks) {
  if (std::thread::hardware_concurrency() < 2) GTEST_SKIP() << "parallel reading needs two processors";
  CScanner session(NK_INTERFACE_STI_USB);
  auto scanner = Open(session, "RKQ867-75");  // index 62
  const NKScanParams p = nk::test::ScanParams().Resolution(600).Window(51540, 1416).ImageType(2);
  ASSERT_EQ(session.SetScanParameters(&p, 0, 0), 1);
  ASSERT_TRUE(session.Settings().parallelRead);
  const ScanOutcome scan = ScanAll(session, p, 255);
  ASSERT_EQ(scan.start, NK_OK);
  EXPECT_EQ(scan.last, NK_ERR_END_OF_IMAGE);
  EXPECT_EQ(scan.lines.size(), 708u);
  uint32_t largest = 0;
  for (const auto& r : scanner->Recorded()) {
    if (r.cdb.empty() || r.cdb[0] != 0x28) continue;
    EXPECT_EQ(r.status, emu::kStatusGood);
    largest = std::max(largest, r.dataInLength);
  }
  EXPECT_GT(largest, 1u << 20);
  EXPECT_LE(largest, 4u << 20);
  session.Close();
}
