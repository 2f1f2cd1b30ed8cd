#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "imageops/Dither.h"
#include "imageops/ErrorDiffusion.h"
#include "imageops/ManualThreshold.h"
#include "tests/imageops/RowTestUtil.h"

namespace imgops {
namespace {

using test::BitOf;
using test::Bytes;

ConvertDepthInfo Bilevel(int width, int bits, int threshold = 128) {
  ConvertDepthInfo info;
  info.width = width;
  info.height = 1;
  info.bitsPerPixel = bits;
  info.threshold = threshold;
  return info;
}

Bytes Convert(CConvertDepth& conv, const Bytes& src, int width) {
  Bytes dst((width + 7) / 8 + 1, 0xEE);
  EXPECT_EQ(conv.ConvertLine(dst.data(), src.data()), (width + 7) / 8);
  EXPECT_EQ(dst.back(), 0xEE) << "wrote past the row";
  dst.pop_back();
  return dst;
}

TEST(DitherMatrix, GoldenRowAndColumn) {
  const int row0[16] = {238, 110, 222, 94, 230, 102, 214, 86, 237, 109, 221, 93, 229, 101, 213, 85};
  const int column0[16] = {238, 46, 206, 14, 226, 34, 194, 2, 236, 44, 204, 12, 224, 32, 192, 1};
  for (int i = 0; i < 16; ++i) {
    EXPECT_EQ(CDither::Matrix(0, i), row0[i]) << "row 0, column " << i;
    EXPECT_EQ(CDither::Matrix(i, 0), column0[i]) << "row " << i << ", column 0";
  }
  // Every value 1..255 once, 1 twice.
  std::vector<int> count(256, 0);
  for (int r = 0; r < 16; ++r)
    for (int c = 0; c < 16; ++c) ++count[CDither::Matrix(r, c)];
  EXPECT_EQ(count[0], 0);
  EXPECT_EQ(count[1], 2);
  for (int v = 2; v < 256; ++v) ASSERT_EQ(count[v], 1) << v;
}

TEST(ManualThreshold, Ends) {
  Bytes src(10);
  for (int i = 0; i < 10; ++i) src[i] = BYTE(i * 28);  // 0 .. 252
  src[9] = 255;
  CManualThreshold conv;
  ConvertDepthInfo info = Bilevel(10, 8, 0);
  ASSERT_TRUE(conv.Init(&info));
  EXPECT_EQ(Convert(conv, src, 10), (Bytes{0, 0}));
  info.threshold = 255;
  ASSERT_TRUE(conv.Init(&info));
  // Every pixel but the one of grey 255; width 10 ends in a left-aligned byte.
  EXPECT_EQ(Convert(conv, src, 10), (Bytes{0xFF, 0x80}));
  info.threshold = 0x180;  // the low byte counts
  ASSERT_TRUE(conv.Init(&info));
  // greys 0, 28, 56, 84, 112 are below 128
  EXPECT_EQ(Convert(conv, src, 10), (Bytes{0xF8, 0x00}));
}

TEST(ManualThreshold, GreyOfEachSource) {
  // 24-bit: (2 x red + 9 x green + 5 x blue) >> 4.
  CManualThreshold conv;
  ConvertDepthInfo info = Bilevel(2, 24, 100);
  ASSERT_TRUE(conv.Init(&info));
  const Bytes src = {0, 0, 255, /**/ 255, 0, 0};  // pure red: grey 31; pure blue: grey 79
  EXPECT_EQ(Convert(conv, src, 2), (Bytes{0xC0}));
  info.threshold = 50;
  ASSERT_TRUE(conv.Init(&info));
  EXPECT_EQ(Convert(conv, src, 2), (Bytes{0x80}));

  // 8-bit through the copied table; the caller's table may go once Init is done.
  auto table = std::make_unique<BYTE[]>(2);
  table[0] = 200, table[1] = 10;
  info = Bilevel(3, 8, 128);
  info.greyTable = table.get();
  info.paletteEntries = 2;
  ASSERT_TRUE(conv.Init(&info));
  table.reset();
  // Index 7 lies past the palette: white.
  EXPECT_EQ(Convert(conv, Bytes{0, 1, 7}, 3), (Bytes{0x40}));
}

TEST(Dither, RowsFollowTheMatrixColumnAndRepeatAfterSixteen) {
  const int width = 21;
  const Bytes grey(width, 120);
  CDither conv;
  ConvertDepthInfo info = Bilevel(width, 8, 0);  // threshold has no effect
  ASSERT_TRUE(conv.Init(&info));
  std::vector<Bytes> rows;
  for (int r = 0; r < 17; ++r) rows.push_back(Convert(conv, grey, width));
  for (int r = 0; r < 16; ++r)
    for (int j = 0; j < width; ++j)
      ASSERT_EQ(BitOf(rows[r], j), 120 < CDither::Matrix(j % 16, r)) << "row " << r << " pixel " << j;
  EXPECT_NE(rows[0], rows[1]);
  EXPECT_EQ(rows[16], rows[0]);
  EXPECT_EQ(rows[0].back() & 0x07, 0) << "the last byte is left-aligned";

  // Init starts the row count over.
  ASSERT_TRUE(conv.Init(&info));
  EXPECT_EQ(Convert(conv, grey, width), rows[0]);
}

TEST(Dither, GreyEqualToTheMatrixGivesNoDot) {
  // Row 0 uses matrix column 0: 238, 46, 206, ...
  CDither conv;
  ConvertDepthInfo info = Bilevel(3, 8);
  ASSERT_TRUE(conv.Init(&info));
  EXPECT_EQ(Convert(conv, Bytes{238, 45, 207}, 3), (Bytes{0x40}));
  // A row of another depth writes nothing but still counts.
  info.bitsPerPixel = 1;
  ASSERT_TRUE(conv.Init(&info));
  Bytes dst(1, 0xEE);
  EXPECT_EQ(conv.ConvertLine(dst.data(), dst.data()), 0);
  EXPECT_EQ(dst[0], 0xEE);
}

TEST(Dither, TwentyFourBitAndTables) {
  CDither conv;
  ConvertDepthInfo info = Bilevel(2, 24);
  ASSERT_TRUE(conv.Init(&info));
  // Row 0, column 0 and 1: thresholds 238 and 46; greys 31 (pure red) and 79 (pure blue).
  EXPECT_EQ(Convert(conv, Bytes{0, 0, 255, 255, 0, 0}, 2), (Bytes{0x80}));
  const BYTE table[2] = {0, 255};
  info = Bilevel(2, 8);
  info.greyTable = table;
  info.paletteEntries = 2;
  ASSERT_TRUE(conv.Init(&info));
  EXPECT_EQ(Convert(conv, Bytes{1, 0}, 2), (Bytes{0x40}));
}

Bytes Diffuse(CErrorDiffusion& conv, const Bytes& src, int width, int rows) {
  Bytes out;
  for (int r = 0; r < rows; ++r) {
    Bytes row = Convert(conv, src, width);
    out.insert(out.end(), row.begin(), row.end());
  }
  return out;
}

TEST(ErrorDiffusion, FullAndNoInk) {
  const int width = 10;
  CErrorDiffusion conv;
  ConvertDepthInfo info = Bilevel(width, 8);
  ASSERT_TRUE(conv.Init(&info));
  Bytes ink(width, 0);
  ink[1] = ink[8] = ink[9] = 255;
  for (int r = 0; r < 5; ++r) EXPECT_EQ(Convert(conv, ink, width), (Bytes{0x40, 0xC0}));
  // After rows of full and no ink a middle ink still gives dots: neither added to the error.
  const Bytes half(width, 128);
  int dots = 0;
  const Bytes out = Diffuse(conv, half, width, 16);
  for (int i = 0; i < 16; ++i)
    for (int j = 0; j < width; ++j) dots += BitOf(Bytes{out[2 * i], out[2 * i + 1]}, j);
  EXPECT_GT(dots, 60);
  EXPECT_LT(dots, 100);
}

TEST(ErrorDiffusion, DeterministicAndStartsOver) {
  const int width = 37;
  Bytes ink(width);
  for (int j = 0; j < width; ++j) ink[j] = BYTE(j * 7);
  CErrorDiffusion a, b;
  ConvertDepthInfo info = Bilevel(width, 8);
  ASSERT_TRUE(a.Init(&info));
  info.threshold = 3;  // no effect
  ASSERT_TRUE(b.Init(&info));
  const Bytes first = Diffuse(a, ink, width, 40);
  EXPECT_EQ(Diffuse(b, ink, width, 40), first);
  EXPECT_EQ(first[(width + 7) / 8 - 1] & 0x07, 0) << "the last byte is left-aligned";
  ASSERT_TRUE(a.Init(&info));
  EXPECT_EQ(Diffuse(a, ink, width, 40), first);
}

// Pinned output of the error filter and the noise generator: the first rows of a ramp.
TEST(ErrorDiffusion, GoldenRows) {
  const int width = 16;
  Bytes ink(width);
  for (int j = 0; j < width; ++j) ink[j] = BYTE(16 * j + 8);
  CErrorDiffusion conv;
  ConvertDepthInfo info = Bilevel(width, 8);
  ASSERT_TRUE(conv.Init(&info));
  EXPECT_EQ(Diffuse(conv, ink, width, 4), (Bytes{0x25, 0x2F, 0x09, 0xBB, 0x12, 0x5F, 0x05, 0x6F}));

  // 24-bit rows of five pixels, one byte each.
  info = Bilevel(5, 24);
  ASSERT_TRUE(conv.Init(&info));
  Bytes bgr(15);
  for (int i = 0; i < 15; ++i) bgr[i] = BYTE(30 * i % 256);
  EXPECT_EQ(Diffuse(conv, bgr, 5, 6), (Bytes{0x98, 0xD0, 0xA8, 0x50, 0xD0, 0xA8}));
}

TEST(ErrorDiffusion, DepthsAndInkOfEachSource) {
  CErrorDiffusion conv;
  ConvertDepthInfo info = Bilevel(8, 1);
  EXPECT_FALSE(conv.Init(&info));
  Bytes dst(1, 0xEE);
  EXPECT_EQ(conv.ConvertLine(dst.data(), dst.data()), 0);
  // 24-bit: ink = 255 - ((5 x red + 9 x green + 2 x blue) >> 4); white is no ink, black full ink.
  info = Bilevel(2, 24);
  ASSERT_TRUE(conv.Init(&info));
  EXPECT_EQ(Convert(conv, Bytes{255, 255, 255, 0, 0, 0}, 2), (Bytes{0x40}));
  // With an ink table; values past the palette are no ink.
  const BYTE table[2] = {255, 0};
  info = Bilevel(3, 8);
  info.greyTable = table;
  info.paletteEntries = 2;
  ASSERT_TRUE(conv.Init(&info));
  for (int r = 0; r < 8; ++r) EXPECT_EQ(Convert(conv, Bytes{0, 1, 200}, 3), (Bytes{0x80}));
}

}  // namespace
}  // namespace imgops

namespace imgops {
namespace {

// A 16-entry palette image whose pixels reach 255: values past the palette read as white (no ink) in
// every bilevel converter, and nothing reads past the caller's table (the sanitizer run checks it).
TEST(Bilevel, PixelsPastTheTableAreWhite) {
  auto makeThreshold = [] { return std::unique_ptr<CConvertDepth>(new CManualThreshold); };
  auto makeDither = [] { return std::unique_ptr<CConvertDepth>(new CDither); };
  auto makeDiffusion = [] { return std::unique_ptr<CConvertDepth>(new CErrorDiffusion); };
  struct Case {
    const char* name;
    std::unique_ptr<CConvertDepth> (*make)();
    BYTE tableValue;  // grey for the first two, ink for error diffusion: all full ink
  };
  const Case cases[] = {{"threshold", +makeThreshold, 0}, {"dither", +makeDither, 0}, {"diffusion", +makeDiffusion, 255}};
  for (const Case& c : cases) {
    auto table = std::make_unique<BYTE[]>(16);
    for (int i = 0; i < 16; ++i) table[i] = c.tableValue;
    ConvertDepthInfo info = Bilevel(256, 8);
    info.greyTable = table.get();
    info.paletteEntries = 16;
    std::unique_ptr<CConvertDepth> conv = c.make();
    ASSERT_TRUE(conv->Init(&info)) << c.name;
    Bytes src(256);
    for (int i = 0; i < 256; ++i) src[i] = BYTE(i);
    Bytes expect(32, 0);
    expect[0] = expect[1] = 0xFF;
    for (int r = 0; r < 3; ++r) EXPECT_EQ(Convert(*conv, src, 256), expect) << c.name << " row " << r;
  }
}

}  // namespace
}  // namespace imgops
