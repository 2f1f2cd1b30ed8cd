// The rules of a scan that need no scanner: the parameter block, the device resolution, the
// window and area checks, the deskew margins, the size estimate, the keystone extent, the message
// of each result code and the automatic file names.

#include <gtest/gtest.h>

#include <cstring>

#include "scan/ScanRules.h"
#include "scan/ScanSettings.h"

namespace {

using scan::CScanSettings;

// Model 61 with its defaults, "JIS A4" portrait committed, 100 dpi, bilevel.
void Model61(CScanSettings& s) {
  s.SetModel(61, TRUE);
  s.m_nResolution = 100;
  s.m_nOutput = 0;
  // Switched on before the commit on purpose: the landscape commit in the limits test must leave
  // it at 0.
  s.m_bOverScan = 1;
  s.m_dOverScanSize = 5;
  int count = 0;
  scan::PaperSizeData* papers = s.GetPaperSizeList(61, &count);
  int index = -1;
  // The paper is looked up by name, so the tests don't depend on its place in the list. If it is
  // missing, index stays -1 and the check below stops this helper, but not the test that called
  // it.
  for (int i = 0; i < count; ++i)
    if (papers[i].strName == "JIS A4") index = i;
  ASSERT_GE(index, 0);
  ASSERT_EQ(scan::CommitFixedPaperArea(s, index, 0), 0);
}

TEST(ScanParamsTest, Model61DefaultsFillTheBlock) {
  CScanSettings s;
  Model61(s);
  const NKScanParams p = scan::BuildScanParams(s, scan::GetDeviceResolution(s));
  // The unary plus passes a promoted copy. EXPECT_EQ takes its arguments by reference, which
  // packed or bit-field members may not allow.
  EXPECT_EQ(+p.size, 142u);
  EXPECT_EQ(+p.resolution, 100);
  // Lengths are in 1/1200 inch whatever the resolution: 210 mm x 1200 / 25.4 is 9921.3 and 297 mm
  // gives 14031.5, both truncated.
  EXPECT_EQ(+p.width, 9921);
  EXPECT_EQ(+p.length, 14031);
  EXPECT_EQ(+p.threshold, 1);
  EXPECT_EQ(+p.contrast, 1);
  EXPECT_EQ(+p.brightness, 115);
  EXPECT_EQ(+p.scanFlags, 0x0020);
  EXPECT_EQ(+p.halftonePattern, 5);
  EXPECT_EQ(+p.quality, 1);
  EXPECT_EQ(+p.whiteLevel, 255);
  EXPECT_EQ(+p.speed, 1);
  EXPECT_EQ(+p.rewindFirst, 1);
  EXPECT_EQ(+p.partnerResolution, 100);
  // All else 0: clear the fields above and compare with a zeroed block.
  NKScanParams rest = p;
  // Each field checked above must be cleared here too. A field that gains a non-zero default then
  // fails the comparison until it gets a check of its own.
  rest.size = 0;
  rest.resolution = rest.threshold = rest.contrast = rest.brightness = rest.halftonePattern = rest.quality = 0;
  rest.whiteLevel = rest.speed = rest.partnerResolution = 0;
  rest.width = rest.length = rest.rewindFirst = 0;
  rest.scanFlags = 0;
  NKScanParams zero;
  // Filled with memset because memcmp also compares any padding bytes, which an initializer need
  // not clear.
  std::memset(&zero, 0, sizeof zero);
  EXPECT_EQ(std::memcmp(&rest, &zero, sizeof zero), 0);
}

TEST(ScanParamsTest, LengthsOutputsAndAdjustmentScan) {
  CScanSettings s;
  Model61(s);
  s.m_bOffsetLeft = 1;
  s.m_dOffsetLeftSize = 1.0;
  s.m_bOffsetTop = 1;
  s.m_dOffsetTopSize = 0.02;
  NKScanParams p = scan::BuildScanParams(s, 100);
  // 1 mm is 47.24 units and 0.02 mm is 0.94, so the second offset becomes 0: lengths are
  // truncated, not rounded.
  EXPECT_EQ(+p.offsetX, 47);
  EXPECT_EQ(+p.offsetY, 0u);

  // Only output 3 is changed by the reduction method: with it set, the type is 5 when express is
  // on and 4 when it is off. The other outputs pass through, and express alone leaves 5 at 5.
  struct Row {
    int output, reduction, express, type;
  } rows[] = {{3, 0, 0, 3}, {3, 1, 1, 5}, {3, 1, 0, 4}, {2, 0, 0, 2}, {5, 0, 1, 5}, {1, 0, 0, 1}};
  for (const Row& r : rows) {
    s.m_nOutput = r.output;
    s.m_nReductionMethod = r.reduction;
    s.m_bExpress = r.express;
    EXPECT_EQ(+scan::BuildScanParams(s, 100).imageType, r.type) << r.output << "/" << r.reduction;
  }

  s.m_nMeasuredDistance = 1000;
  s.m_nExpectedDistance = 1005;
  s.m_nLeftSensorJoint = 3;
  s.m_nRightSensorJoint = -2;
  p = scan::BuildScanParams(s, 100);
  EXPECT_EQ(+p.measuredDistance, 1000);
  EXPECT_EQ(+p.expectedDistance, 1005);
  EXPECT_EQ(+p.stitchA, 3);
  EXPECT_EQ(+p.stitchB, -2);
  // The record keeps its four correction values, but an adjustment scan must send them all as 0.
  s.m_bAdjustScan = 1;
  p = scan::BuildScanParams(s, 100);
  EXPECT_EQ(+p.measuredDistance, 0);
  EXPECT_EQ(+p.expectedDistance, 0);
  EXPECT_EQ(+p.stitchA, 0);
  EXPECT_EQ(+p.stitchB, 0);

  // An older model keeps threshold and contrast 0 and counts paper types from 1.
  CScanSettings old;
  old.SetModel(10, TRUE);
  old.m_nThreshold = old.m_nContrast = 0;
  p = scan::BuildScanParams(old, 100);
  EXPECT_EQ(+p.threshold, 0);
  EXPECT_EQ(+p.contrast, 0);
  EXPECT_EQ(+p.sensorMode, 1);
}

// In draft, 1200 falls to 600 and 1000 to 400, while 300 stays. Otherwise a request rises to a
// step the device has, such as 150 to 200 or 450 to 600. Without the quality resolution the top is
// 800, so 900 and 1200 come down to it. Only an exact 100 gives 100; 99 already goes to 200.
TEST(ScanParamsTest, DeviceResolutionRule) {
  CScanSettings s;
  s.SetModel(61, TRUE);
  struct Row {
    BOOL draft, free, quality;
    int requested, device;
  } rows[] = {
      {1, 1, 1, 1200, 600}, {1, 1, 1, 1000, 400}, {1, 1, 1, 300, 300}, {0, 1, 1, 99, 200},  {0, 1, 1, 150, 200},
      {0, 1, 1, 100, 100},  {0, 1, 1, 900, 1200}, {0, 1, 0, 900, 800}, {0, 1, 1, 450, 600}, {0, 0, 0, 1200, 800},
      {0, 0, 0, 360, 400},  {0, 0, 1, 1200, 1200},
  };
  for (const Row& r : rows) {
    s.m_bScanDraft = r.draft;
    s.m_bHasFreeResolution = r.free;
    s.m_bHasQualityResolution = r.quality;
    s.m_nResolution = r.requested;
    EXPECT_EQ(scan::GetDeviceResolution(s), r.device) << r.requested << " draft " << r.draft;
  }
  // The record still carries the flags of the last row. With colour output, moire reduction raises
  // even a request of 200 to 600.
  s.m_bScanDraft = 0;
  s.m_nOutput = 5;
  s.m_bColorMoireReduction = 1;
  s.m_nResolution = 200;
  EXPECT_EQ(scan::GetDeviceResolution(s), 600);
}

TEST(ScanParamsTest, WindowAndFixedPaperLimits) {
  CScanSettings s;
  Model61(s);
  NKScanParams p = scan::BuildScanParams(s, 100);
  // The rows are built from the model's own limits, and both ends are inclusive. Message 1164
  // means too small and 1165 too large.
  struct Row {
    int width, length, message;
  } rows[] = {
      {s.m_nScanWidthMin, s.m_nScanLengthMin, 0},     {s.m_nScanWidthMin - 1, 20000, 1164},
      {20000, s.m_nScanLengthMin - 1, 1164},          {s.m_nScanWidthMax, 20000, 0},
      {s.m_nScanWidthMax + 1, 20000, 1165},
  };
  for (const Row& r : rows) {
    p.width = r.width;
    p.length = r.length;
    EXPECT_EQ(scan::CheckScanWindow(s, p), r.message) << r.width << " x " << r.length;
  }
  // A centre-referenced model counts the offset on both sides.
  p.width = 10000;
  p.length = 20000;
  // Twice this offset plus 10000 passes the maximum by 1 or 2. The extra 1 makes up for the half
  // unit that the division drops when the difference is odd.
  p.offsetX = -(s.m_nScanWidthMax - 10000) / 2 - 1;
  EXPECT_EQ(scan::CheckScanWindow(s, p), 1165);

  // The fixed-paper commit: a paper too long for the model, and the landscape swap.
  int count = 0;
  scan::PaperSizeData* papers = s.GetPaperSizeList(61, &count);
  int a4 = -1;
  for (int i = 0; i < count; ++i)
    if (papers[i].strName == "JIS A4") a4 = i;
  ASSERT_EQ(scan::CommitFixedPaperArea(s, a4, 1), 0);
  EXPECT_EQ(s.m_nScanWidth, 14031);
  EXPECT_EQ(s.m_nScanLength, 9921);
  EXPECT_EQ(s.m_bOverScan, 0);
  // The swapped length is 9921, so a maximum one below it is enough to refuse the paper.
  s.m_nScanLengthMax = 9920;
  EXPECT_EQ(scan::CommitFixedPaperArea(s, a4, 1), 1165);
  // The length now breaks both limits, as the maximum is still 9920. The answer 1164 shows that
  // the minimum is checked first.
  s.m_nScanLengthMin = 9922;
  EXPECT_EQ(scan::CommitFixedPaperArea(s, a4, 1), 1164);
}

TEST(ScanParamsTest, DeskewMarginsEstimateAndKeystone) {
  // The sign of the angle matters: 5 and -5 degrees give different margins on both axes, and 0
  // gives none.
  struct Row {
    double angle;
    int x, y;
  } rows[] = {{5, 1417, 542}, {-5, 1458, 416}, {0, 0, 0}};
  for (const Row& r : rows) {
    const scan::DeskewMargins m = scan::ComputeDeskewMargins(10000, r.angle);
    EXPECT_EQ(m.x, r.x) << r.angle;
    EXPECT_EQ(m.y, r.y) << r.angle;
  }
  // 24-bit at 1200 dpi, the widest window over 10 m: negative when counted in 32 bits.
  const int64_t units10m = static_cast<int64_t>(10000.0 * 1200 / 25.4);
  // A row of 44040 pixels at 3 bytes is 132120 bytes; times 472440 lines that is about 62.4
  // thousand million. The low 32 bits alone would read as a negative number, which the last check
  // confirms.
  const int64_t estimate = scan::EstimateScanBytes(44040, units10m, 1200, 24);
  EXPECT_GT(estimate, scan::kLargeScanBytes);
  EXPECT_LT(static_cast<int32_t>(static_cast<uint32_t>(estimate)), 0);

  // In integers this is 100000 / 4100, so 24 lines.
  EXPECT_EQ(scan::KeystoneShortSideLines(1000, 800, 10, 5, 20), 1000 * 20 * 5 / (5 * 800 + 20 * 5));
  // Sides that truncate to one length with the width or the shorter side at 0: nothing to correct.
  EXPECT_EQ(scan::KeystoneShortSideLines(1000, 800, 4, 4, 0), -1);
  // In both of these calls the divisor of the formula above would be 0, so -1 is returned before
  // any division.
  EXPECT_EQ(scan::KeystoneShortSideLines(1000, 800, 0, 0, 30), -1);
}

TEST(ScanParamsTest, MessageOfEachCode) {
  const std::pair<int, int> rows[] = {
      {1, 1102},   {130, 1102}, {3, 1103},   {4, 1107},   {5, 1108},   {131, 1108}, {6, 1101},   {7, 1104},
      {8, 1105},   {10, 1106},  {104, 1106}, {13, 1112},  {25, 1112},  {14, 1113},  {15, 1111},  {16, 1271},
      {21, 1171},  {22, 1115},  {23, 1116},  {26, 1282},  {27, 1286},  {28, 1286},  {29, 1312},  {100, 1129},
      {102, 1124}, {107, 1131}, {129, 1130}, {135, 1173}, {901, 1247}, {902, 1266}, {9, 1120},   {999, 1120},
  };
  for (const auto& [code, id] : rows) EXPECT_EQ(scan::ScanErrorStringId(code), id) << code;
}

TEST(ScanParamsTest, FileTypesAndNames) {
  for (int type : {1, 9, 33, 35, 36, 37, 38}) EXPECT_TRUE(scan::HasSizeLimit16(type, 0)) << type;
  // For type 39 the second argument decides, unlike the types in the loop, which have the limit
  // even with 0.
  EXPECT_TRUE(scan::HasSizeLimit16(39, 2));
  EXPECT_TRUE(scan::HasSizeLimit16(39, 5));
  EXPECT_FALSE(scan::HasSizeLimit16(39, 0));
  EXPECT_FALSE(scan::HasSizeLimit16(5, 0));
  EXPECT_TRUE(scan::IsMultiPageFileType(12));
  EXPECT_FALSE(scan::IsMultiPageFileType(5));
  // The digits just before the extension count up at a fixed width, so 9999 wraps to 0000. A name
  // without such digits stays, an empty one becomes SCAN0001, and the folder is dropped.
  const std::pair<const char*, const char*> names[] = {
      {"SCAN0001.TIF", "SCAN0002.TIF"}, {"SCAN0009.TIF", "SCAN0010.TIF"}, {"SCAN9999.TIF", "SCAN0000.TIF"},
      {"PAGE.TIF", "PAGE.TIF"},         {".TIF", "SCAN0001.TIF"},         {"a/b/X19", "X20"},
  };
  for (const auto& [in, out] : names) EXPECT_EQ(scan::IncrementFileNumber(in), out) << in;
}

TEST(ScanParamsTest, NextFileNameEdgesAndItsLengthLimit) {
  // Digits inside a name, as in A9B, are not a number to count; a name of digits only is. A
  // backslash separates folders just as a slash does.
  const std::pair<std::string, std::string> names[] = {
      {"SCAN0009.TIF", "SCAN0010.TIF"}, {"A9B.TIF", "A9B.TIF"}, {"99.tif", "00.tif"},
      {"", "SCAN0001"},                 {".tif", "SCAN0001.tif"}, {"C:\\Scans\\P7.TIF", "P8.TIF"},
  };
  for (const auto& [in, out] : names) EXPECT_EQ(scan::IncrementFileNumber(in), out) << in;
  // 259 counted as the double-byte code page counts, cut between characters.
  std::string wide;
  for (int i = 0; i < 130; ++i) wide += "あ";
  // Each character takes 3 bytes in UTF-8 but counts as 2 here. 129 of them make 258; one more
  // would make 260, so 387 of the 390 bytes remain.
  EXPECT_EQ(scan::IncrementFileNumber(wide), wide.substr(0, 129 * 3));
  EXPECT_EQ(scan::IncrementFileNumber(std::string(300, 'a')), std::string(259, 'a'));
}

}  // namespace
