/*
 * Checks the mean and sharpen filters, for 8-bit and 24-bit rows, against slow reference versions
 * written out here. WindowSum gives the clipped window's sum and count, their quotient is the
 * expected mean, and Sharpened turns that mean into the expected sharpened value. A filter is set
 * up with Init or InitSharpen, where 1 means accepted, and is then fed rows through ProcessLines,
 * which works in place and returns the number of rows finished. Output lags behind input by half a
 * window, so further calls after the last image row fetch the rest.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include "imageops/Mean24Bpp.h"
#include "imageops/Mean8Bpp.h"
#include "imageops/Sharp24Bpp.h"
#include "imageops/Sharp8Bpp.h"
#include "tests/imageops/FilterDriver.h"

using namespace imgops;
using namespace imgops::test;

namespace {

// The window sum of greys around (x, y), clipped to the image, by brute force.
void WindowSum(const Plane& p, int x, int y, int n, int c, int channels, int64_t* sum, int64_t* count) {
  // The window size is odd, so it reaches equally far on both sides: size 5 gives 2, and a corner
  // pixel of a large enough image then sees 3 x 3 = 9 pixels.
  const int r = n / 2;
  *sum = 0;
  *count = 0;
  for (int yy = std::max(0, y - r); yy <= std::min(p.height - 1, y + r); ++yy)
    for (int xx = std::max(0, x - r); xx <= std::min(p.width - 1, x + r); ++xx) {
      *sum += p.At(xx, yy, c, channels);
      // Counts the pixels that exist, not n * n, so edge means are not darkened by missing
      // neighbours.
      ++*count;
    }
}

// The same seed gives the same plane, so a failure can be repeated. Rows are packed: the stride is
// exactly w * channels bytes.
Plane RandomGrey(int w, int h, uint32_t seed, int channels = 1) {
  Plane p = MakePlane(w, h, w * channels);
  Noise noise(seed);
  for (auto& b : p.bytes) b = static_cast<uint8_t>(noise.Next());
  return p;
}

// Reference for one sharpened value: it moves away from the mean by strength fifths of the
// difference. With g 120, mean 100 and strength 3, d is -20, the step is -20 * 3 / 5 = -12, and
// the result is 132. The division drops the fraction towards zero, and the result is clipped to
// 0..255.
int Sharpened(int g, int64_t mean, int strength, int threshold) {
  const int64_t d = mean - g;
  // A difference equal to the threshold still leaves the pixel alone; threshold 0 switches this
  // test off.
  if (threshold != 0 && std::llabs(d) <= threshold) return g;
  return static_cast<int>(std::clamp<int64_t>(g - d * strength / 5, 0, 255));
}

// The filters' window mean in place of a division, for every sum a window of the count can have.
struct MeanProbe : CSmooth {
  using CSmooth::WindowMean;
  // A stub, as the probe serves only to reach WindowMean and no rows pass through it.
  int ProcessLines(BYTE*, int) override { return 0; }
};

}  // namespace

TEST(MeanFilter, WindowMeanIsTheQuotientForEverySum) {
  // One object serves all the counts, so anything it keeps from the previous count would show up
  // as a wrong quotient.
  MeanProbe::WindowMean mean;
  // The largest counts test the range: 255 * 65793 is 2^24 - 1, and 255 * 70000 lies beyond it.
  for (int64_t n : {1, 2, 3, 4, 6, 9, 15, 25, 49, 961, 65793, 70000}) {
    // Counts change back and forth at the edges.
    for (int64_t sum = 0; sum <= 255 * n; sum += n > 1000 ? 97 : 1) {
      ASSERT_EQ(mean(sum, n), sum / n) << sum << " / " << n;
      ASSERT_EQ(mean(sum, 3), sum / 3) << sum << " / 3";
    }
    // Steps of 97 can jump over the largest sum, so an all-white window is checked separately.
    ASSERT_EQ(mean(255 * n, n), 255);
  }
}

TEST(MeanFilter, RefusesEvenOrTooSmallWindowsAndBadSizes) {
  CMean8Bpp mean(1);
  // A window must be odd and at least 3; size 1 is odd but refused, as is -3.
  for (int n : {1, 2, 4, 0, -3}) EXPECT_EQ(mean.Init(8, 8, 8, nullptr, 0, n), 0) << n;
  EXPECT_EQ(mean.Init(0, 8, 8, nullptr, 0, 3), 0);
  EXPECT_EQ(mean.Init(8, 0, 8, nullptr, 0, 3), 0);
  EXPECT_EQ(mean.Init(8, 8, 0, nullptr, 0, 3), 0);
  EXPECT_EQ(mean.Init(8, 8, 8, nullptr, 0, 3), 1);
  // Constructed with 0, the filter reads pixels as palette indexes and needs both a palette and a
  // positive count. The filter constructed with 1 above accepts a null palette.
  CMean8Bpp palette(0);
  EXPECT_EQ(palette.Init(8, 8, 8, nullptr, 4, 3), 0) << "a palette filter needs its palette";
  RGBQUAD pal[2] = {};
  EXPECT_EQ(palette.Init(8, 8, 8, pal, 0, 3), 0);
  EXPECT_EQ(palette.Init(8, 8, 8, pal, 2, 3), 1);
}

TEST(MeanFilter, CornerAveragesTheFourPixelsThatExist) {
  Plane p = MakePlane(4, 4, 4, 0);
  // The four values add up to 101 and the rest of the plane is 0. The corner divides by 4 and
  // gives 25, while (1, 1) has a full window, divides by 9 and gives 11; fractions are dropped.
  p.At(0, 0) = 10, p.At(1, 0) = 20, p.At(0, 1) = 30, p.At(1, 1) = 41;
  CMean8Bpp mean(1);
  ASSERT_EQ(mean.Init(4, 4, p.stride, nullptr, 0, 3), 1);
  const Plane out = StreamRows(p, [&](uint8_t* r, int n) { return mean.ProcessLines(r, n); });
  ASSERT_EQ(out.height, 4);
  EXPECT_EQ(out.At(0, 0), (10 + 20 + 30 + 41) / 4);
  EXPECT_EQ(out.At(1, 1), (10 + 20 + 30 + 41) / 9);
}

// Every window size and image height: rows out equal rows in, and each pixel is the clipped window
// mean; images shorter than the window use only the rows that exist.
TEST(MeanFilter, MatchesBruteForceForEveryWindowAndHeight) {
  for (int n : {3, 5, 7, 9}) {
    for (int h : {1, 2, 3, 6, 17}) {
      // The seed depends on window and height, so each combination gets its own image.
      const Plane in = RandomGrey(13, h, static_cast<uint32_t>(n * 100 + h));
      CMean8Bpp mean(1);
      ASSERT_EQ(mean.Init(in.width, h, in.stride, nullptr, 0, n), 1);
      const Plane out = StreamRows(in, [&](uint8_t* r, int c) { return mean.ProcessLines(r, c); });
      ASSERT_EQ(out.height, h) << "window " << n;
      for (int y = 0; y < h; ++y)
        for (int x = 0; x < in.width; ++x) {
          int64_t sum, count;
          WindowSum(in, x, y, n, 0, 1, &sum, &count);
          // For window 9 and height 1, the pixel at x = 0 averages five columns of the single row.
          ASSERT_EQ(out.At(x, y), sum / count) << "window " << n << " height " << h << " at " << x << "," << y;
        }
      // The call needs a row buffer although no output is due, so an output row is lent to it; the
      // cast is there because ProcessLines takes a writable pointer.
      EXPECT_EQ(mean.ProcessLines(out.bytes.empty() ? nullptr : const_cast<uint8_t*>(out.Row(0)), 1), 0)
          << "nothing more after the last row";
    }
  }
}

TEST(MeanFilter, BlocksOfRowsGiveTheSameResultAsSingleRows) {
  const Plane in = RandomGrey(20, 12, 7);
  CMean8Bpp single(1), block(1);
  ASSERT_EQ(single.Init(20, 12, in.stride, nullptr, 0, 5), 1);
  ASSERT_EQ(block.Init(20, 12, in.stride, nullptr, 0, 5), 1);
  const Plane expected = StreamRows(in, [&](uint8_t* r, int c) { return single.ProcessLines(r, c); });
  Plane buffer = in;
  int made = block.ProcessLines(buffer.Row(0), 12);
  // Window 5 needs two rows below the current one, so of 12 rows the last two are still held back.
  EXPECT_EQ(made, 10);
  Bytes got(buffer.bytes.begin(), buffer.bytes.begin() + made * in.stride);
  Bytes tail(static_cast<size_t>(in.stride) * 2);
  // These two zeroed rows lie past the image height. They only bring out the held rows and must
  // not enter their means, as the comparison with the single-row result confirms.
  EXPECT_EQ(block.ProcessLines(tail.data(), 2), 2);
  got.insert(got.end(), tail.begin(), tail.end());
  EXPECT_EQ(got, expected.bytes);
}

// Palette tables: the lowest grey present takes the darker means, the higher index of two equal
// greys wins, and pixel values past the palette read as white.
TEST(MeanFilter, PaletteTables) {
  RGBQUAD pal[4] = {};
  auto grey = [](RGBQUAD& q, uint8_t v) { q.rgbBlue = q.rgbGreen = q.rgbRed = v; };
  grey(pal[0], 200), grey(pal[1], 100), grey(pal[2], 100), grey(pal[3], 50);
  struct Case {
    uint8_t pixel;
    uint8_t expected;
  } cases[] = {
      {3, 3},   // grey 50, the lowest present: stays index 3
      {1, 2},   // grey 100: two entries, the higher index is used
      {0, 0},   // grey 200
      {9, 0},   // past the palette: white (255) maps to the nearest lower grey, 200
  };
  for (const Case& c : cases) {
    // The plane is uniform, so the mean equals the pixel's own grey and only the mapping back to
    // an index is tested.
    Plane p = MakePlane(3, 3, 3, c.pixel);
    CMean8Bpp mean(0);
    ASSERT_EQ(mean.Init(3, 3, p.stride, pal, 4, 3), 1);
    const Plane out = StreamRows(p, [&](uint8_t* r, int n) { return mean.ProcessLines(r, n); });
    EXPECT_EQ(out.At(1, 1), c.expected) << int{c.pixel};
  }
  // No entry has grey 0: a sharpened grey below 50 takes the entry of grey 50, the lowest.
  RGBQUAD light[2] = {};
  grey(light[0], 255), grey(light[1], 50);
  Plane p = MakePlane(3, 3, 3, 0);
  // The centre's mean is (8 * 255 + 50) / 9 = 232, so sharpening gives 50 - 182, clipped to 0. The
  // corner's mean is 815 / 4 = 203, which pushes 255 further up, so it stays white at index 0.
  p.At(1, 1) = 1;
  CSharp8Bpp sharp(0);
  ASSERT_EQ(sharp.InitSharpen(3, 3, p.stride, light, 2, 3, 5, 0), 1);
  const Plane out = StreamRows(p, [&](uint8_t* r, int n) { return sharp.ProcessLines(r, n); });
  EXPECT_EQ(out.At(1, 1), 1);
  EXPECT_EQ(out.At(0, 0), 0);
}

TEST(SharpFilter, ThresholdAndStrengthMatchBruteForce) {
  struct Case {
    // Strength 10 moves by twice the difference and often reaches the clip; strength 1 with
    // threshold 30 moves by a fifth, and only where the difference exceeds 30.
    int strength, threshold;
  } cases[] = {{5, 0}, {5, 10}, {3, 0}, {10, 4}, {1, 30}};
  for (const Case& c : cases) {
    const Plane in = RandomGrey(11, 9, static_cast<uint32_t>(c.strength * 7 + c.threshold));
    CSharp8Bpp sharp(1);
    ASSERT_EQ(sharp.InitSharpen(11, 9, in.stride, nullptr, 0, 3, c.strength, c.threshold), 1);
    const Plane out = StreamRows(in, [&](uint8_t* r, int n) { return sharp.ProcessLines(r, n); });
    ASSERT_EQ(out.height, 9);
    for (int y = 0; y < 9; ++y)
      for (int x = 0; x < 11; ++x) {
        int64_t sum, count;
        WindowSum(in, x, y, 3, 0, 1, &sum, &count);
        ASSERT_EQ(out.At(x, y), Sharpened(in.At(x, y), sum / count, c.strength, c.threshold))
            << c.strength << "/" << c.threshold << " at " << x << "," << y;
      }
  }
}

TEST(SharpFilter, StrengthFiveMovesByTheFullDifference) {
  Plane p = MakePlane(3, 3, 3, 100);
  p.At(1, 1) = 91;  // mean (8 * 100 + 91) / 9 = 99, d = 8: 91 - 8 = 83 = 2g - mean
  CSharp8Bpp sharp(1);
  ASSERT_EQ(sharp.InitSharpen(3, 3, p.stride, nullptr, 0, 3, 5, 0), 1);
  Plane out = StreamRows(p, [&](uint8_t* r, int n) { return sharp.ProcessLines(r, n); });
  EXPECT_EQ(out.At(1, 1), 83);
  // A threshold of 8 keeps it: |d| is not above 8.
  CSharp8Bpp kept(1);
  ASSERT_EQ(kept.InitSharpen(3, 3, p.stride, nullptr, 0, 3, 5, 8), 1);
  out = StreamRows(p, [&](uint8_t* r, int n) { return kept.ProcessLines(r, n); });
  EXPECT_EQ(out.At(1, 1), 91);
}

// Called through the base, the sharpen filter sharpens (and Init keeps strength 5, threshold 0).
TEST(SharpFilter, WorksThroughTheBaseInterface) {
  const Plane in = RandomGrey(9, 7, 99);
  CSharp8Bpp sharp(1);
  // Calls go through the base reference, so ProcessLines must dispatch to the sharpening version
  // and not to a plain mean.
  CSmooth& base = sharp;
  ASSERT_EQ(base.Init(9, 7, in.stride, nullptr, 0, 3), 1);
  const Plane out = StreamRows(in, [&](uint8_t* r, int n) { return base.ProcessLines(r, n); });
  ASSERT_EQ(out.height, 7);
  int64_t sum, count;
  // The centre pixel of the 9 x 7 plane has a full 3 x 3 window.
  WindowSum(in, 4, 3, 3, 0, 1, &sum, &count);
  EXPECT_EQ(out.At(4, 3), Sharpened(in.At(4, 3), sum / count, 5, 0));
}

TEST(Filters24Bpp, MeanMatchesBruteForceForEverySizeAndWindow) {
  struct Size {
    int w, h;
  };
  // Several sizes are smaller than the window in one or both directions, so clipping happens on
  // opposite sides at once.
  for (Size size : {Size{1, 1}, Size{2, 3}, Size{7, 1}, Size{1, 9}, Size{33, 17}})
    for (int n : {3, 5, 9}) {
      SCOPED_TRACE(std::to_string(size.w) + "x" + std::to_string(size.h) + " window " + std::to_string(n));
      // Three channels make each row w * 3 bytes, and every channel byte gets its own noise value.
      Plane in = RandomGrey(size.w, size.h, uint32_t(size.w * 31 + n), 3);
      CMean24Bpp mean;
      ASSERT_EQ(mean.Init(size.w, size.h, in.stride, nullptr, 0, n), 1);
      const Plane m = StreamRows(in, [&](uint8_t* r, int k) { return mean.ProcessLines(r, k); });
      ASSERT_EQ(m.height, size.h);
      for (int y = 0; y < size.h; ++y)
        for (int x = 0; x < size.w; ++x)
          for (int c = 0; c < 3; ++c) {
            int64_t sum, count;
            WindowSum(in, x, y, n, c, 3, &sum, &count);
            ASSERT_EQ(m.At(x, y, c, 3), sum / count) << x << "," << y << "," << c;
          }
    }
}

TEST(Filters24Bpp, EachChannelIsFilteredOnItsOwn) {
  const Plane in = RandomGrey(10, 8, 5, 3);
  CMean24Bpp mean;
  ASSERT_EQ(mean.Init(10, 8, in.stride, nullptr, 0, 5), 1);
  const Plane m = StreamRows(in, [&](uint8_t* r, int n) { return mean.ProcessLines(r, n); });
  CSharp24Bpp sharp;
  // Window 3, strength 4 and threshold 2 differ from the mean filter's settings, so the expected
  // sum is computed again with window 3 below.
  ASSERT_EQ(sharp.InitSharpen(10, 8, in.stride, nullptr, 0, 3, 4, 2), 1);
  const Plane s = StreamRows(in, [&](uint8_t* r, int n) { return sharp.ProcessLines(r, n); });
  ASSERT_EQ(m.height, 8);
  ASSERT_EQ(s.height, 8);
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 10; ++x)
      for (int c = 0; c < 3; ++c) {
        int64_t sum, count;
        WindowSum(in, x, y, 5, c, 3, &sum, &count);
        ASSERT_EQ(m.At(x, y, c, 3), sum / count) << x << "," << y << "," << c;
        WindowSum(in, x, y, 3, c, 3, &sum, &count);
        ASSERT_EQ(s.At(x, y, c, 3), Sharpened(in.At(x, y, c, 3), sum / count, 4, 2)) << x << "," << y;
      }
  CMean24Bpp narrow;
  // Ten pixels of three bytes need 30 bytes a row, so a stride of 20 must be refused.
  EXPECT_EQ(narrow.Init(10, 8, 20, nullptr, 0, 3), 0) << "a stride shorter than the pixels";
}
