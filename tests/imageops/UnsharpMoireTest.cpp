/*
 * Checks the unsharp mask and the moire filter against slow, direct versions of the same
 * arithmetic, pixel by pixel and channel by channel. Small noise planes or hand-made patterns go
 * through a driver, which feeds the filter blocks of lines and gathers the finished ones into a
 * plane whose height counts the lines received so far. Fewer lines can come back than went in, so
 * both drivers go on calling after the input has ended. Init has to succeed before a driver runs,
 * and it fixes size and stride for the calls that follow.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "imageops/MoireFilter.h"
#include "imageops/UnsharpMask.h"
#include "tests/imageops/FilterDriver.h"

using namespace imgops;
using namespace imgops::test;

namespace {

// The stride comes first here but last in MakePlane. The modulo keeps each byte within 0..levels -
// 1, so 64 levels give a plane of low contrast.
Plane Random(int bytesPerRow, int width, int h, uint32_t seed, int levels = 256) {
  Plane p = MakePlane(width, h, bytesPerRow);
  Noise noise(seed);
  for (auto& b : p.bytes) b = static_cast<uint8_t>(noise.Next() % levels);
  return p;
}

// The unsharp mask as the floating-point formula states it, neighbour by neighbour.
int UnsharpReference(const Plane& p, int x, int y, int c, int channels) {
  const int centre = p.At(x, y, c, channels);
  // The centre counts twice and each neighbour inside the image once. A missing neighbour lowers
  // the weight as well as the sum, so w is 6 inside, 5 on an edge and 4 in a corner.
  int s = 2 * centre, w = 2;
  auto add = [&](int xx, int yy) {
    if (xx < 0 || yy < 0 || xx >= p.width || yy >= p.height) return;
    s += p.At(xx, yy, c, channels);
    ++w;
  };
  add(x - 1, y), add(x + 1, y), add(x, y - 1), add(x, y + 1);
  // Truncation comes before the clamp. Inside the image, centre 10 among neighbours of 12 gives s
  // = 68 and 20 - 11.33 = 8.67, so 8; centre 0 among 255s gives -170, clamped to 0.
  const double v = std::trunc(2.0 * centre - static_cast<double>(s) / w);
  return static_cast<int>(std::clamp(v, 0.0, 255.0));
}

// Run in blocks of `block` lines, capacity block lines, then drain calls, as the scan engine does.
Plane RunUnsharp(CUnsharpMask& mask, const Plane& in, int block) {
  Plane out = in;
  // The copy supplies size and stride; its height is then reused as the count of lines received
  // and the index of the next row to fill.
  out.height = 0;
  Bytes buffer(static_cast<size_t>(in.stride) * block);
  for (int y = 0; y < in.height || out.height < in.height;) {
    // Once the input is used up, min yields zero or less and max turns it into a drain call of one
    // line. The copy loop below then copies nothing, since y + i is past the last row.
    const int n = std::max(1, std::min(block, in.height - y));
    for (int i = 0; i < n && y + i < in.height; ++i)
      std::copy(in.Row(y + i), in.Row(y + i) + in.stride, buffer.begin() + static_cast<int64_t>(i) * in.stride);
    // Run works in place: the n input lines are overwritten by the finished ones, for which the
    // buffer has room for `block` lines.
    const int made = mask.Run(buffer.data(), n, block);
    for (int i = 0; i < made; ++i)
      std::copy(buffer.begin() + static_cast<int64_t>(i) * in.stride, buffer.begin() + static_cast<int64_t>(i + 1) * in.stride,
                out.Row(out.height++));
    y += n;
    // Allows five drain calls at most, so a filter that withholds lines ends in a failed height
    // check in the test instead of an endless loop.
    if (y > in.height + 4) break;
  }
  return out;
}

// Both windows clipped to the image, by brute force.
void MoireReference(const Plane& p, int x, int y, int r, int64_t thresholdSquared, uint8_t* pixel) {
  // Adds up each channel over the clipped window. q collects the squares of blue + green + red per
  // pixel, and count is the number of pixels really inside, 4 for radius 1 in a corner.
  auto window = [&](int radius, int64_t sums[3], int64_t* q, int64_t* count) {
    sums[0] = sums[1] = sums[2] = *q = *count = 0;
    for (int yy = std::max(0, y - radius); yy <= std::min(p.height - 1, y + radius); ++yy)
      for (int xx = std::max(0, x - radius); xx <= std::min(p.width - 1, x + radius); ++xx) {
        int t = 0;
        for (int c = 0; c < 3; ++c) sums[c] += p.At(xx, yy, c, 3), t += p.At(xx, yy, c, 3);
        *q += int64_t{t} * t;
        ++*count;
      }
  };
  int64_t small[3], big[3], q, c1, c2;
  window(1, small, &q, &c1);
  bool flat = false;
  // With radius 1 the flatness test is skipped and the 3 x 3 mean is the result; big and c2 stay
  // unset and are not read.
  if (r >= 2) {
    window(r, big, &q, &c2);
    // The mean is truncated before it is squared, and this decides results. In a window of 25 with
    // 24 sums of 300 and one of 310, the mean is 300 and the spread 90244 - 90000 = 244, where
    // exact division would give 3.84.
    const int64_t mean = (big[0] + big[1] + big[2]) / c2;
    flat = q / c2 - mean * mean <= thresholdSquared;
  }
  for (int c = 0; c < 3; ++c) pixel[c] = static_cast<uint8_t>(flat ? big[c] / c2 : small[c] / c1);
}

Plane RunMoire(CMoireFilter& moire, const Plane& in, int block) {
  Plane out = in;
  out.height = 0;
  Bytes buffer(static_cast<size_t>(in.stride) * block);
  for (int y = 0; y < in.height; y += block) {
    const int n = std::min(block, in.height - y);
    // Unlike Run, Process reads from one place and writes to another, so the source plane stays
    // untouched.
    const int made = moire.Process(in.Row(y), buffer.data(), n);
    for (int i = 0; i < made; ++i)
      std::copy(buffer.begin() + static_cast<int64_t>(i) * in.stride, buffer.begin() + static_cast<int64_t>(i + 1) * in.stride,
                out.Row(out.height++));
  }
  // A null input asks for the lines still held back. The loop ends when the plane is full, when a
  // call yields nothing, or after as many calls as there are lines.
  for (int guard = 0; out.height < in.height && guard < in.height; ++guard) {
    const int made = moire.Process(nullptr, buffer.data(), block);
    if (made == 0) break;
    for (int i = 0; i < made; ++i)
      std::copy(buffer.begin() + static_cast<int64_t>(i) * in.stride, buffer.begin() + static_cast<int64_t>(i + 1) * in.stride,
                out.Row(out.height++));
  }
  return out;
}

}  // namespace

TEST(UnsharpMask, InitRefusesImagesUnderThreeLinesOrPixels) {
  CUnsharpMask8BppCalc grey;
  EXPECT_EQ(grey.Init(2, 10, 4), 0);
  EXPECT_EQ(grey.Init(10, 2, 12), 0);
  EXPECT_EQ(grey.Init(3, 3, 4), 1);
  CUnsharpMask24BppCalc colour;
  // Three pixels of 24 bits need 9 bytes.
  EXPECT_EQ(colour.Init(3, 3, 8), 0) << "a stride shorter than the pixels";
  EXPECT_EQ(colour.Init(3, 3, 12), 1);
  uint8_t row[12] = {};
  EXPECT_EQ(colour.Run(row, 0, 1), 0);
  EXPECT_EQ(colour.Run(row, 1, 0), 0);
}

TEST(UnsharpMask, UniformAreaAndCornerWeight) {
  Plane flat = MakePlane(5, 4, 5, 77);
  CUnsharpMask8BppCalc mask;
  ASSERT_EQ(mask.Init(5, 4, flat.stride), 1);
  Plane out = RunUnsharp(mask, flat, 4);
  ASSERT_EQ(out.height, 4);
  // Checks the top row. In a uniform area s is 77 * w whatever the weight, so 154 - 77 gives 77 in
  // corners and on edges alike.
  for (uint8_t b : Bytes(out.bytes.begin(), out.bytes.begin() + 5)) EXPECT_EQ(b, 77);
  // Top-left corner: S = 2C + R + D, w = 4: C 100, R 60, D 20 -> trunc(200 - 280 / 4) = 130.
  Plane corner = MakePlane(3, 3, 3, 0);
  corner.At(0, 0) = 100, corner.At(1, 0) = 60, corner.At(0, 1) = 20;
  CUnsharpMask8BppCalc m2;
  ASSERT_EQ(m2.Init(3, 3, corner.stride), 1);
  out = RunUnsharp(m2, corner, 3);
  EXPECT_EQ(out.At(0, 0), 130);
}

TEST(UnsharpMask, MatchesTheFormulaForEveryBlockSize) {
  for (int channels : {1, 3})
    for (int h : {3, 4, 9, 40})
      for (int block : {1, 2, 7, 64}) {
        const int w = 11;
        const Plane in = Random(w * channels, w, h, static_cast<uint32_t>(h * 13 + block + channels));
        std::unique_ptr<CUnsharpMask> mask;
        if (channels == 1) mask = std::make_unique<CUnsharpMask8BppCalc>();
        else mask = std::make_unique<CUnsharpMask24BppCalc>();
        ASSERT_EQ(mask->Init(w, h, in.stride), 1);
        const Plane out = RunUnsharp(*mask, in, block);
        // Has to hold before pixels are compared: `out` started as a copy of the input, so rows
        // not received would still show input pixels.
        ASSERT_EQ(out.height, h) << channels << "/" << h << "/" << block;
        for (int y = 0; y < h; ++y)
          for (int x = 0; x < w; ++x)
            for (int c = 0; c < channels; ++c)
              ASSERT_EQ(out.At(x, y, c, channels), UnsharpReference(in, x, y, c, channels))
                  << channels << "/" << h << "/" << block << " at " << x << "," << y << "," << c;
      }
}

TEST(MoireFilter, RadiusOneIsAPlainMean) {
  const Plane in = Random(3 * 9, 9, 7, 5);
  CMoireFilter moire;
  ASSERT_EQ(moire.Init(9, 7, in.stride, 1, 1000), 1);
  const Plane out = RunMoire(moire, in, 1);
  ASSERT_EQ(out.height, 7);
  for (int y = 0; y < 7; ++y)
    for (int x = 0; x < 9; ++x) {
      uint8_t expected[3];
      // The threshold of 0 here against 1000 in Init makes no difference, because radius 1 does
      // not use it.
      MoireReference(in, x, y, 1, 0, expected);
      for (int c = 0; c < 3; ++c) ASSERT_EQ(out.At(x, y, c, 3), expected[c]) << x << "," << y;
    }
}

// Threshold 0: a window uniform in blue + green + red (q = mean^2) still takes the big mean.
TEST(MoireFilter, ThresholdZeroKeepsUniformSumsOnTheBigMean) {
  Plane in = MakePlane(12, 12, 36);
  for (int y = 0; y < 12; ++y)
    for (int x = 0; x < 12; ++x) {
      // Sum 300 everywhere, channels varying.
      const int b = (x * 37 + y * 11) % 100;
      // b is 0..99, which keeps green and red within 100..150. For b = 37 the pixel is 37, 132,
      // 131.
      in.At(x, y, 0, 3) = static_cast<uint8_t>(b);
      in.At(x, y, 1, 3) = static_cast<uint8_t>(150 - b / 2);
      in.At(x, y, 2, 3) = static_cast<uint8_t>(300 - b - (150 - b / 2));
    }
  CMoireFilter moire;
  ASSERT_EQ(moire.Init(12, 12, in.stride, 3, 0), 1);
  const Plane out = RunMoire(moire, in, 4);
  ASSERT_EQ(out.height, 12);
  uint8_t expected[3];
  MoireReference(in, 6, 6, 3, 0, expected);
  int64_t sum = 0;
  for (int yy = 3; yy <= 9; ++yy)
    for (int xx = 3; xx <= 9; ++xx) sum += in.At(xx, yy, 0, 3);
  // Makes sure the reference itself chose the big mean: the window 3..9 lies wholly inside, 7 x 7
  // = 49 pixels.
  EXPECT_EQ(expected[0], sum / 49);
  for (int c = 0; c < 3; ++c) EXPECT_EQ(out.At(6, 6, c, 3), expected[c]);
}

// Every radius, threshold, height (those under 3r + 1 lines included) and block size: each line
// comes out once, filtered with both windows clipped to the image.
TEST(MoireFilter, MatchesBruteForce) {
  for (int r : {1, 2, 3})
    for (int threshold : {0, 20, 60})
      for (int h : {1, 2, 2 * r + 1, 3 * r, 3 * r + 1, 25})
        for (int block : {1, 5, 32}) {
          const int w = 13;
          // The seed leaves out the block size, so all block sizes filter the same image and must
          // agree.
          const Plane in = Random(3 * w, w, h, static_cast<uint32_t>(r * 1000 + threshold * 10 + h), threshold == 60 ? 256 : 64);
          CMoireFilter moire;
          ASSERT_EQ(moire.Init(w, h, in.stride, r, threshold), 1);
          const Plane out = RunMoire(moire, in, block);
          ASSERT_EQ(out.height, h) << r << "/" << threshold << "/" << h << "/" << block;
          for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
              uint8_t expected[3];
              // Init takes the plain threshold, the reference its square: 20 becomes 400.
              MoireReference(in, x, y, r, int64_t{threshold} * threshold, expected);
              for (int c = 0; c < 3; ++c)
                ASSERT_EQ(out.At(x, y, c, 3), expected[c]) << r << "/" << threshold << "/" << h << "/" << block << " at " << x << "," << y;
            }
        }
}

TEST(MoireFilter, FirstLineWithTheLineAfterTwoRPlusOne) {
  const int r = 2, h = 20, w = 6;
  const Plane in = Random(3 * w, w, h, 9);
  CMoireFilter moire;
  ASSERT_EQ(moire.Init(w, h, in.stride, r, 10), 1);
  Bytes out(static_cast<size_t>(in.stride) * h);
  int total = 0;
  for (int y = 0; y < h; ++y) {
    const int made = moire.Process(in.Row(y), out.data(), 1);
    // With r = 2 the first line appears at y = 5, then one per call up to y = 19. That makes 15
    // lines, and the null call below releases the other 5 at once.
    EXPECT_EQ(made, y >= 2 * r + 1 ? 1 : 0) << y;
    total += made;
  }
  EXPECT_EQ(total, h - (2 * r + 1));
  EXPECT_EQ(moire.Process(nullptr, out.data(), h), 2 * r + 1);
  EXPECT_EQ(moire.Process(nullptr, out.data(), h), 0);
  CMoireFilter bad;
  EXPECT_EQ(bad.Init(w, h, in.stride, 0, 10), 0);
  EXPECT_EQ(bad.Init(w, h, 3 * w - 1, 2, 10), 0);
}
