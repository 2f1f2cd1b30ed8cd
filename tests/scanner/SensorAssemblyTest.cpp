/*
 * Checks how the lines of several sensors become one image line: fading or cutting at the
 * overlaps, delaying sensors that see the document earlier, filling what no sensor reaches, and
 * cutting pixels off at the left. A raw line holds the sensors side by side at full width, so an
 * overlap is in it twice and in the output once. Setup comes first, then one Push per raw line,
 * which gives true once an output line is ready.
 */
#include <gtest/gtest.h>

#include <vector>

#include "scanner/pipeline/SensorAssembly.h"

using nk::CSensorAssembly;
using nk::SensorGeometry;

namespace {

SensorGeometry TwoSensors(int32_t width, int32_t overlap) {
  SensorGeometry g;
  // Only the first two sensors are set; overlaps[0] lies between sensor 0 and sensor 1.
  g.widths[0] = g.widths[1] = width;
  g.overlaps[0] = overlap;
  return g;
}

// One assembled grey line of two sensors: the left one all 0, the right one all 200.
std::vector<BYTE> Assemble(int32_t width, int32_t overlap, bool cut, bool centred) {
  const SensorGeometry g = TwoSensors(width, overlap);
  CSensorAssembly a;
  // Two sensors of 50 with an overlap of 40 give 60 output pixels from 100 raw ones.
  const int64_t pixels = 2 * width - overlap;
  a.Setup(g, 8, cut, centred, pixels);
  std::vector<BYTE> raw(2 * width, 0);
  std::fill(raw.begin() + width, raw.end(), 200);
  std::vector<BYTE> out(pixels);
  EXPECT_TRUE(a.Push(raw.data(), out.data()));
  return out;
}

}  // namespace

TEST(SensorAssemblyTest, NarrowOverlapsFadeLinearly) {
  const auto out = Assemble(50, 40, false, false);
  for (int i = 0; i < 10; ++i) EXPECT_EQ(out[i], 0);
  // The joint covers output pixels 10 to 49. The right sensor's share grows by 1/40 per pixel, so
  // its 200 adds 5 each time, up to 195 at the last one.
  for (int i = 0; i < 40; ++i) EXPECT_EQ(out[10 + i], 5 * i) << i;
  for (int i = 50; i < 60; ++i) EXPECT_EQ(out[i], 200);
}

TEST(SensorAssemblyTest, WideOverlapsFadeOverOneHundredPixels) {
  const auto centred = Assemble(200, 140, false, true);
  const auto plain = Assemble(200, 140, false, false);
  for (int i = 0; i < 140; ++i) {
    const int joint = 60 + i;
    // An overlap of 140 is wider than the fade of 100. Centred, 20 pixels stay on each side;
    // otherwise the fade takes the last 100 pixels, from 40 on.
    const int c = i < 20 ? 0 : i < 120 ? 2 * (i - 20) : 200;
    const int p = i < 40 ? 0 : 2 * (i - 40);
    EXPECT_EQ(centred[joint], c) << i;
    EXPECT_EQ(plain[joint], p) << i;
  }
}

TEST(SensorAssemblyTest, CutJoints) {
  const auto centred = Assemble(50, 40, true, true);
  const auto plain = Assemble(50, 40, true, false);
  // The overlap is 10 to 49: centred, the cut is at its middle, 10 + 20 = 30; otherwise it is at
  // its end, 50.
  EXPECT_EQ(centred[29], 0);
  EXPECT_EQ(centred[30], 200);
  EXPECT_EQ(plain[49], 0);
  EXPECT_EQ(plain[50], 200);
}

TEST(SensorAssemblyTest, EachSensorComesFromItsDelayedLine) {
  SensorGeometry g = TwoSensors(8, 0);
  g.offsets[0] = 0;
  g.offsets[1] = 3;
  // A sensor waits span minus offset lines: 3 for the first and 0 for the second. Push gives false
  // for the first three lines.
  g.span = 3;
  CSensorAssembly a;
  a.Setup(g, 8, false, false, 16);
  std::vector<BYTE> out(16);
  for (int line = 0; line < 10; ++line) {
    std::vector<BYTE> raw(16, static_cast<BYTE>(line));
    const bool done = a.Push(raw.data(), out.data());
    EXPECT_EQ(done, line >= 3);
    if (!done) continue;
    EXPECT_EQ(out[0], line - 3);  // the front sensor saw this document line three lines ago
    EXPECT_EQ(out[15], line);
  }
}

// A line wider than its sensors: what they do not reach is white (unset bits), line after line,
// and what they reach is theirs, for 8-bit, 24-bit and 1-bit lines.
TEST(SensorAssemblyTest, PastTheSensorsTheLineIsWhite) {
  for (int32_t bits : {8, 24, 1}) {
    SCOPED_TRACE(bits);
    const SensorGeometry g = TwoSensors(16, 4);  // 28 pixels
    CSensorAssembly a;
    a.Setup(g, bits, false, false, 40);
    // For 1-bit lines the 28 pixels end inside a byte (28 / 8 is 3.5), which is why that depth is
    // checked pixel by pixel.
    const size_t rawBytes = static_cast<size_t>(32 * bits / 8), outBytes = static_cast<size_t>((40 * bits + 7) / 8);
    const size_t filled = static_cast<size_t>(28 * bits / 8);
    // Bytes whose pixels are all alike (a 1-bit joint moves the bits).
    for (BYTE value : {BYTE{0x00}, bits == 1 ? BYTE{0xFF} : BYTE{0x5A}}) {
      // 0x33 is neither a tested value nor white, so a byte Push leaves alone shows up.
      std::vector<BYTE> out(outBytes, 0x33);
      const std::vector<BYTE> raw(rawBytes, value);
      ASSERT_TRUE(a.Push(raw.data(), out.data()));
      if (bits == 1) {
        for (int p = 0; p < 40; ++p)
          ASSERT_EQ((out[static_cast<size_t>(p / 8)] >> (7 - p % 8)) & 1, p < 28 && value ? 1 : 0) << "pixel " << p;
        continue;
      }
      for (size_t i = 0; i < outBytes; ++i)
        ASSERT_EQ(out[i], i < filled ? value : 0xFF) << "byte " << i << " of lines of " << int(value);
    }
  }
}

TEST(SensorAssemblyTest, LeftSkipRemovesSensorsWithTheirOverlaps) {
  struct Case {
    int64_t skip, dropped;
    int32_t w0, w1, w2, ov0;
  };
  // Each sensor but the last adds 80 new pixels (100 - 20). A skip of 50 narrows the first. A skip
  // of 90 removes it and takes 10 from the second: 110 raw pixels. A skip of 200 removes two and
  // takes 40 from the third: 240.
  const Case cases[] = {{50, 50, 50, 100, 100, 20}, {90, 110, 0, 90, 100, 0}, {200, 240, 0, 0, 60, 0}};
  for (const Case& c : cases) {
    SensorGeometry g;
    g.widths[0] = g.widths[1] = g.widths[2] = 100;
    g.overlaps[0] = g.overlaps[1] = 20;
    EXPECT_EQ(g.ApplyLeftSkip(c.skip), c.dropped) << c.skip;
    EXPECT_EQ(g.widths[0], c.w0) << c.skip;
    EXPECT_EQ(g.widths[1], c.w1) << c.skip;
    EXPECT_EQ(g.widths[2], c.w2) << c.skip;
    EXPECT_EQ(g.overlaps[0], c.ov0) << c.skip;
  }
}
