#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Raster.h"
#include "TestDib.h"
#include "image/Tile.h"

using namespace img;

namespace {

enum Transform { kPlain, kMirror, kNegative };
enum Trim { kFull, kOneShort, kHalf };

constexpr int kHeight = 530;  // two tile rows, the second 18 rows high

struct Depth {
  int bits, width;
};

std::string DepthName(const testing::TestParamInfo<Depth>& i) {
  return std::to_string(i.param.bits) + "bit_w" + std::to_string(i.param.width);
}

class WriteTable : public testing::TestWithParam<Depth> {};

// One write, read back plainly and compared pixel for pixel with the lines written, turned,
// mirrored and inverted as the write asked, and cut to what was written.
void CheckWrite(const Raster& src, int order, int rotation, Transform transform, Trim trim) {
  const int bits = src.bits, width = src.w;
  const int written = trim == kFull ? kHeight : trim == kOneShort ? kHeight - 1 : 300;
  static const int chunks[] = {1, 37, 512, 700};
  const int chunk = chunks[(rotation / 90 + order + transform + trim) % 4];

  CTestDib dib(bits);
  ASSERT_EQ(dib.Create(width, kHeight, nullptr, rotation, transform == kNegative, transform == kMirror, 0, 0, order), 1);
  WriteRaster(dib, src, order, chunk, written);
  if (testing::Test::HasFatalFailure()) return;
  EXPECT_EQ(dib.EndAccess(1), 1);

  Raster want = Rows(src, order == 0 ? 0 : kHeight - written, written);
  if (transform == kMirror) want = Mirrored(want);
  if (transform == kNegative) want = Inverted(want);
  want = Rotated(want, rotation);
  EXPECT_EQ(dib.GetWidth(), want.w);
  EXPECT_EQ(dib.GetHeight(), want.h);
  EXPECT_EQ(dib.IsMirrored(), transform == kMirror ? 1 : 0);
  EXPECT_EQ(dib.IsNegative(), transform == kNegative ? 1 : 0);
  EXPECT_TRUE(TilesCoverImage(dib));
  EXPECT_TRUE(SameRaster(want, ReadRaster(dib, bits, 0, 0, 64)));
}

}  // namespace

// Every write order, rotation, mirror or inversion and short-write trim.
TEST_P(WriteTable, ReadsBackWhatWasWritten) {
  static const char* transforms[] = {"plain", "mirror", "negative"};
  static const char* trims[] = {"full", "one short", "half"};
  const Raster src = Pattern(GetParam().width, kHeight, GetParam().bits, 17);
  for (int order : {0, 1})
    for (int rotation : {0, 90, 180, 270})
      for (Transform t : {kPlain, kMirror, kNegative})
        for (Trim trim : {kFull, kOneShort, kHalf}) {
          SCOPED_TRACE(testing::Message() << "order " << order << ", rotation " << rotation << ", " << transforms[t]
                                          << ", " << trims[trim]);
          CheckWrite(src, order, rotation, t, trim);
          if (HasFailure()) return;
        }
}

INSTANTIATE_TEST_SUITE_P(Dib, WriteTable,
                         testing::Values(Depth{1, 1024}, Depth{1, 530}, Depth{8, 1024}, Depth{8, 530},
                                         Depth{24, 1024}, Depth{24, 530}),
                         DepthName);

class ReadTable : public testing::TestWithParam<int> {};

// Turned reads of an image whose bands are irregular (written bottom-up, so the short band is at
// the top and 1-bit columns meet at positions that are not byte boundaries).
TEST_P(ReadTable, DeliversTheTurnedImage) {
  const int bits = GetParam();
  const Raster src = Pattern(601, 530, bits, 3);
  CTestDib dib(bits);
  ASSERT_EQ(dib.Create(src.w, src.h, 1), 1);
  WriteRaster(dib, src, 1, 256, src.h);
  dib.EndAccess(1);
  for (int rotation : {0, 90, 180, 270})
    for (int order : {0, 1})
      for (int chunk : {1, 100}) {
        SCOPED_TRACE(testing::Message() << "rotation " << rotation << ", order " << order << ", chunk " << chunk);
        EXPECT_TRUE(SameRaster(Rotated(src, rotation), ReadRaster(dib, bits, rotation, order, chunk)));
        // Pending mirror and invert act on each delivered line, after turning.
        dib.ToggleMirror();
        dib.ToggleNegative();
        EXPECT_TRUE(
            SameRaster(Inverted(Mirrored(Rotated(src, rotation))), ReadRaster(dib, bits, rotation, order, chunk)));
        dib.ToggleMirror();
        dib.ToggleNegative();
      }
}

INSTANTIATE_TEST_SUITE_P(Dib, ReadTable, testing::Values(1, 8, 24),
                         [](const testing::TestParamInfo<int>& i) { return std::to_string(i.param) + "bit"; });

TEST(DibStream, OneLineAtATimeInBothOrders) {
  const Raster src = Pattern(77, 1000, 8, 1);
  CTestDib dib(8);
  ASSERT_EQ(dib.Create(77, 1000, 1), 1);
  WriteRaster(dib, src, 1, 1, 1000);
  dib.EndAccess(1);
  EXPECT_TRUE(SameRaster(src, ReadRaster(dib, 8, 0, 1, 1)));
  // Order 0 one line per call delivers row 0 first: the same image.
  ASSERT_EQ(dib.BeginAccess(0, 0), 1);
  std::vector<BYTE> line(80);
  ASSERT_EQ(dib.ReadLines(line.data(), 1), 1);
  EXPECT_EQ(line[5], src.at(5, 0));
  dib.EndAccess(1);
}

TEST(DibStream, BlockOfTwoLinesIsBottomUp) {
  CTestDib dib(8);
  ASSERT_EQ(dib.Create(4, 2, 0), 1);
  BYTE block[8] = {1, 1, 1, 1, 2, 2, 2, 2};  // buffer line 0 is the lower row
  ASSERT_EQ(dib.WriteLines(block, 2), 2);
  dib.EndAccess(1);
  ASSERT_EQ(dib.BeginAccess(0, 0), 1);
  BYTE row[4];
  ASSERT_EQ(dib.ReadLines(row, 1), 1);
  EXPECT_EQ(row[0], 2);
  BYTE three[12];
  EXPECT_EQ(dib.ReadLines(three, 2), 0) << "only one line is left";
  dib.EndAccess(1);
  ASSERT_EQ(dib.BeginAccess(0, 0), 1);
  EXPECT_EQ(dib.ReadLines(three, 3), 0);
  dib.EndAccess(1);
}

TEST(DibStream, RefusesWhatDoesNotFit) {
  CTestDib dib(24);
  std::vector<BYTE> buf(3 * 8 * 4);
  EXPECT_EQ(dib.BeginAccess(0, 0), 0) << "no grid yet";
  ASSERT_EQ(dib.Create(8, 3, 0), 1);
  EXPECT_EQ(dib.BeginAccess(0, 0), 0) << "open for writing";
  EXPECT_EQ(dib.WriteLines(buf.data(), 4), 0);
  EXPECT_EQ(dib.WriteLines(buf.data(), 3), 3);
  EXPECT_EQ(dib.WriteLines(buf.data(), 1), 0);
  dib.EndAccess(1);
  EXPECT_EQ(dib.WriteLines(buf.data(), 1), 0);
  EXPECT_EQ(dib.BeginAccess(45, 0), 0);
  EXPECT_EQ(dib.Create(8, 3, nullptr, 45, 0, 0, 0, 0, 0), 0);
}

TEST(DibStream, ShortWritesKeepOnlyTheBandsWritten) {
  CTestDib dib(1);
  const Raster src = Pattern(40, 1000, 1, 9);
  ASSERT_EQ(dib.Create(40, 1000, 0), 1);
  WriteRaster(dib, src, 0, 100, 999);
  dib.EndAccess(1);
  EXPECT_EQ(dib.GetHeight(), 999);
  EXPECT_EQ(dib.GetTileRows(), 2);

  ASSERT_EQ(dib.Create(40, 1000, 0), 1);
  WriteRaster(dib, src, 0, 100, 500);
  dib.EndAccess(1);
  EXPECT_EQ(dib.GetHeight(), 500);
  EXPECT_EQ(dib.GetTileRows(), 1);
  EXPECT_TRUE(SameRaster(Rotated(Rows(src, 0, 500), 90), ReadRaster(dib, 1, 90, 0, 7)));

  // One line short of 513: the second band never received a line and must not be kept.
  const Raster tall = Pattern(600, 513, 24, 4);
  CTestDib big(24);
  ASSERT_EQ(big.Create(600, 513, 0), 1);
  WriteRaster(big, tall, 0, 512, 512);
  big.EndAccess(1);
  EXPECT_EQ(big.GetTileRows(), 1);
  EXPECT_TRUE(SameRaster(Rotated(Rows(tall, 0, 512), 270), ReadRaster(big, 24, 270, 1, 33)));
}

TEST(DibStream, UncommittedOrEmptyWritesLeaveNothingToRead) {
  CTestDib dib(8);
  std::vector<BYTE> line(8);
  ASSERT_EQ(dib.Create(8, 600, 0), 1);
  ASSERT_EQ(dib.WriteLines(line.data(), 1), 1);
  EXPECT_EQ(dib.EndAccess(0), 0);
  EXPECT_EQ(dib.BeginAccess(0, 0), 0);
  ASSERT_EQ(dib.Create(8, 600, 0), 1);
  EXPECT_EQ(dib.EndAccess(1), 0);
  EXPECT_EQ(dib.BeginAccess(0, 0), 0);
}

TEST(DibStream, TurnedWriteTopLeftIsLastPixelOfFirstLine) {
  CTestDib dib(8);
  const Raster src = Pattern(300, 200, 8, 2);
  ASSERT_EQ(dib.Create(300, 200, nullptr, 90, 0, 0, 0, 0, 0), 1);
  WriteRaster(dib, src, 0, 200, 200);
  dib.EndAccess(1);
  EXPECT_EQ(dib.GetWidth(), 200);
  EXPECT_EQ(dib.GetHeight(), 300);
  EXPECT_EQ(dib.GetLineStride(), 200);
  const Raster got = ReadRaster(dib, 8, 0, 0, 300);
  EXPECT_EQ(got.at(0, 0), src.at(299, 0));
}

TEST(DibStream, DuplicateIsIndependent) {
  const Raster src = Pattern(700, 600, 24, 5);
  CTestDib dib(24);
  ASSERT_EQ(dib.Create(700, 600, nullptr, 0, 0, 1, 0, 0, 0), 1);
  WriteRaster(dib, src, 0, 64, 600);
  dib.EndAccess(1);
  dib.ToggleNegative();
  auto copy = dib.Duplicate(nullptr);
  ASSERT_TRUE(copy);
  EXPECT_EQ(copy->IsNegative(), 1);
  EXPECT_EQ(copy->IsMirrored(), 1);
  EXPECT_EQ(copy->GetBitCount(), 24);
  const Raster want = Inverted(Mirrored(src));
  dib.Create(5, 5, 0);  // the original reused
  dib.EndAccess(0);
  EXPECT_TRUE(SameRaster(want, ReadRaster(*copy, 24, 0, 0, 100)));
}

// One-bit pages of runs (what a scan of line art packs into): runs that start and end anywhere in
// a word, cross words and tile edges, whole black and white rows and repeated rows, on widths that
// are not whole bytes or words and heights whose last tile row is short, read back in both orders
// a few lines and a whole band at a time.
TEST(DibStream, OneBitRunsReadBackAcrossTileEdges) {
  for (int width : {1, 7, 63, 64, 65, 200, 513, 1031, 3599}) {
    for (int height : {1, 530}) {
      Raster src(width, height, 1);
      for (int y = 0; y < height; ++y) {
        if (y % 11 == 3 && y > 0) {
          for (int x = 0; x < width; ++x) src.at(x, y) = src.at(x, y - 1);
          continue;
        }
        for (int x = 0; x < width; ++x) {
          const int phase = (x + y * 13) % 149;
          src.at(x, y) = y % 17 == 5 || phase < 1 + (y % 70) || (x >= 505 && x < 520) ? 1 : 0;
        }
      }
      for (int order : {0, 1}) {
        SCOPED_TRACE(testing::Message() << "width " << width << ", height " << height << ", order " << order);
        CTestDib dib(1);
        ASSERT_EQ(dib.Create(width, height, order), 1);
        WriteRaster(dib, src, order, 64, height);
        ASSERT_EQ(dib.EndAccess(1), 1);
        EXPECT_TRUE(SameRaster(src, ReadRaster(dib, 1, 0, order, 3)));
        EXPECT_TRUE(SameRaster(src, ReadRaster(dib, 1, 0, order, 512)));
      }
    }
  }
}
