/*
 * Builds bitmap headers with CBmpHeader, from separate fields or from a raw info or core header,
 * and checks the normalised block: a 40-byte BITMAPINFOHEADER followed by four-byte palette
 * entries with a zero reserved byte. Other tests cover the brightness ranks of palette entries,
 * the negative clone and copying the block out with changed fields. The helpers put nonzero
 * reserved bytes and filler header values into their input, so that a value which should have been
 * cleared shows up in the result.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "image/BmpHeader.h"

using namespace img;

namespace {

// Entry i has the value i in all three channels, so index order is also brightness order. The
// reserved byte 0x55 must not survive Create.
std::vector<RGBQUAD> GreyRamp() {
  std::vector<RGBQUAD> pal(256);
  for (int i = 0; i < 256; ++i) pal[i] = RGBQUAD{BYTE(i), BYTE(i), BYTE(i), 0x55};
  return pal;
}

// A BITMAPINFOHEADER followed by `entries` palette entries of value i.
std::vector<BYTE> InfoSource(int bits, DWORD clrUsed, int entries) {
  // The declared colour count and the number of entries really present are separate arguments, so
  // a source can promise more colours than it holds.
  std::vector<BYTE> src(40 + entries * 4);
  BITMAPINFOHEADER h{};
  h.biSize = 40;
  h.biWidth = 17;
  h.biHeight = -9;
  h.biPlanes = 1;
  h.biBitCount = WORD(bits);
  h.biCompression = BI_RLE8;
  h.biSizeImage = 1234;
  h.biXPelsPerMeter = 11;
  h.biClrUsed = clrUsed;
  h.biClrImportant = 3;
  std::memcpy(src.data(), &h, 40);
  for (int i = 0; i < entries; ++i) {
    RGBQUAD q{BYTE(i), BYTE(255 - i), BYTE(i / 2), 0x77};
    std::memcpy(src.data() + 40 + i * 4, &q, 4);
  }
  return src;
}

}  // namespace

TEST(BmpHeader, CreateChecksDepthAndPalette) {
  CBmpHeader h;
  auto pal = GreyRamp();
  // An 8-bit header needs a palette and 12 bits is not an accepted depth, whereas 24 bits works
  // without a palette.
  EXPECT_EQ(h.Create(10, 10, nullptr, 8, BI_RGB), 0);
  EXPECT_EQ(h.Create(10, 10, pal.data(), 12, BI_RGB), 0);
  ASSERT_EQ(h.Create(10, 10, nullptr, 24, BI_RGB), 1);
  EXPECT_EQ(h.GetBlockSize(), 40);
  EXPECT_EQ(h.GetColorCount(), 0);
  EXPECT_EQ(h.GetPalette(), nullptr);
  EXPECT_EQ(h.NewInvertedPalette(), nullptr);

  ASSERT_EQ(h.Create(300, 200, pal.data(), 8, BI_RLE8), 1);
  const BITMAPINFOHEADER* ih = h.GetInfoHeader();
  EXPECT_EQ(ih->biSize, 40u);
  EXPECT_EQ(ih->biWidth, 300);
  EXPECT_EQ(ih->biHeight, 200);
  EXPECT_EQ(ih->biPlanes, 1);
  EXPECT_EQ(ih->biBitCount, 8);
  EXPECT_EQ(ih->biCompression, BI_RLE8);
  // Zero stands for the depth's full table, here 256 entries or 1024 bytes after the header.
  EXPECT_EQ(ih->biClrUsed, 0u);
  EXPECT_EQ(h.GetBlockSize(), 40 + 1024);
  EXPECT_EQ(h.GetPalette()[7].rgbReserved, 0);
  EXPECT_EQ(h.GetPalette()[7].rgbRed, 7);
}

TEST(BmpHeader, FromInfoHeaderKeepsDeclaredTable) {
  auto src = InfoSource(8, 16, 16);
  CBmpHeader h;
  ASSERT_EQ(h.CreateFromInfo(src.data(), src.size()), 1);
  EXPECT_EQ(h.GetColorCount(), 16);
  EXPECT_EQ(h.GetBlockSize(), 104);
  const BITMAPINFOHEADER* ih = h.GetInfoHeader();
  EXPECT_EQ(ih->biClrUsed, 16u);
  EXPECT_EQ(ih->biWidth, 17);
  EXPECT_EQ(ih->biHeight, -9);
  EXPECT_EQ(ih->biCompression, BI_RLE8);
  // The source carried 1234, 11 and 3 in the image size, resolution and important-colour fields.
  // These are reset, while the compression and the negative height are kept.
  EXPECT_EQ(ih->biSizeImage, 0u);
  EXPECT_EQ(ih->biXPelsPerMeter, 0);
  EXPECT_EQ(ih->biClrImportant, 0u);
  EXPECT_EQ(h.GetPalette()[15].rgbGreen, 240);
  EXPECT_EQ(h.GetPalette()[15].rgbReserved, 0);
}

TEST(BmpHeader, FromInfoHeaderBoundsForeignColourCount) {
  struct Case {
    int bits;
    DWORD clrUsed;
    int entriesInSource;
    int expectCount;
    DWORD expectClrUsed;
  } cases[] = {
      {8, 0, 256, 256, 0},           // the depth's full table
      {8, 100000, 256, 256, 256},    // more than the depth addresses
      {1, 300, 300, 2, 2},           // likewise for 1 bit
      {8, 200, 10, 10, 10},          // more than the source holds
      {8, 0, 3, 3, 3},               // an implied table cut short
      {24, 256, 256, 0, 0},          // no palette above 8 bits
  };
  // The kept count is the smallest of the declared count, the depth's limit and the entries
  // present, with a declared 0 standing for the full table. For 8 bits, 200 declared and 10
  // present, that is 10 entries and a block of 80 bytes.
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.bits << " bits, biClrUsed " << c.clrUsed);
    auto src = InfoSource(c.bits, c.clrUsed, c.entriesInSource);
    CBmpHeader h;
    ASSERT_EQ(h.CreateFromInfo(src.data(), src.size()), 1);
    EXPECT_EQ(h.GetColorCount(), c.expectCount);
    EXPECT_EQ(h.GetBlockSize(), 40 + 4 * c.expectCount);
    EXPECT_EQ(h.GetInfoHeader()->biClrUsed, c.expectClrUsed);
  }
}

TEST(BmpHeader, FromInfoRefusesTruncatedHeaders) {
  auto src = InfoSource(8, 0, 0);
  CBmpHeader h;
  // The source is exactly 40 bytes long, so 39 cuts the header by one byte, and 2 cannot even hold
  // the size field.
  EXPECT_EQ(h.CreateFromInfo(src.data(), 39), 0);
  EXPECT_EQ(h.CreateFromInfo(src.data(), 2), 0);
  EXPECT_EQ(h.CreateFromInfo(nullptr, 100), 0);
  DWORD bigger = 124;  // a larger header than the source holds
  std::memcpy(src.data(), &bigger, 4);
  EXPECT_EQ(h.CreateFromInfo(src.data(), src.size()), 0);
  // The size field announces a 12-byte core header, but only 8 bytes are there.
  BYTE core[8] = {12, 0, 0, 0, 1, 0, 1, 0};
  EXPECT_EQ(h.CreateFromInfo(core, sizeof core), 0);
}

TEST(BmpHeader, FromCoreHeaderWidensTriples) {
  // Core header fields are 16-bit little-endian: 20 01 is width 0x120, then come height 0x10, one
  // plane and one bit. The last six bytes are two blue, green, red triples.
  BYTE src[12 + 6] = {12, 0, 0, 0, 0x20, 0x01, 0x10, 0x00, 1, 0, 1, 0, 1, 2, 3, 4, 5, 6};
  CBmpHeader h;
  ASSERT_EQ(h.CreateFromInfo(src, sizeof src), 1);
  EXPECT_EQ(h.GetColorCount(), 2);
  const BITMAPINFOHEADER* ih = h.GetInfoHeader();
  EXPECT_EQ(ih->biSize, 40u);
  EXPECT_EQ(ih->biWidth, 0x120);
  EXPECT_EQ(ih->biHeight, 0x10);
  EXPECT_EQ(ih->biBitCount, 1);
  EXPECT_EQ(ih->biClrUsed, 2u);
  const RGBQUAD* p = h.GetPalette();
  EXPECT_EQ(p[1].rgbBlue, 4);
  EXPECT_EQ(p[1].rgbGreen, 5);
  EXPECT_EQ(p[1].rgbRed, 6);
  EXPECT_EQ(p[1].rgbReserved, 0);
  // A core table cut short keeps only the whole triples present.
  CBmpHeader shortOne;
  // One byte less leaves five palette bytes, which is one whole triple and a remainder that is
  // dropped.
  ASSERT_EQ(shortOne.CreateFromInfo(src, sizeof src - 1), 1);
  EXPECT_EQ(shortOne.GetColorCount(), 1);
}

TEST(BmpHeader, BrightnessOrderAndNegativeClone) {
  auto pal = GreyRamp();
  CBmpHeader h;
  ASSERT_EQ(h.Create(4, 4, pal.data(), 8, BI_RGB), 1);
  for (int i = 0; i < 256; ++i) ASSERT_EQ(h.GetBrightnessRank(i), i);
  // Darkness ranks count from the other end, so the darkest entry of 256 gets 255.
  EXPECT_EQ(h.GetDarknessRank(0), 255);

  auto neg = h.CloneNegative();
  ASSERT_TRUE(neg);
  EXPECT_EQ(neg->GetPalette()[10].rgbRed, 245);
  EXPECT_EQ(neg->GetPalette()[10].rgbReserved, 0);
  for (int i = 0; i < 256; ++i) {
    ASSERT_EQ(neg->GetBrightnessRank(i), 255 - i);
    // Order and rank are inverse tables: the order gives the palette index at a rank, and the rank
    // leads back from that index.
    ASSERT_EQ(neg->GetBrightnessRank(neg->GetBrightnessOrder()[i]), i);
  }
}

TEST(BmpHeader, EqualBrightnessOrdersByStoredValue) {
  std::vector<RGBQUAD> pal(4, RGBQUAD{0, 0, 0, 0});
  pal[0] = RGBQUAD{0, 0, 255, 0};  // pure red, 0x00FF0000
  pal[1] = RGBQUAD{255, 0, 0, 0};  // pure blue, 0x000000FF
  pal[2] = RGBQUAD{255, 255, 255, 0};
  pal[3] = RGBQUAD{0, 0, 0, 0};
  CBmpHeader h;
  // Mid-grey fills the remaining entries of the 16-colour table, which leaves black as the only
  // darkest entry and white as the only brightest.
  std::vector<RGBQUAD> pal16(16, RGBQUAD{128, 128, 128, 0});
  std::copy(pal.begin(), pal.end(), pal16.begin());
  ASSERT_EQ(h.Create(1, 1, pal16.data(), 4, BI_RGB), 1);
  EXPECT_EQ(h.GetBrightnessOrder()[0], 3);
  EXPECT_LT(h.GetBrightnessRank(1), h.GetBrightnessRank(0));
  EXPECT_EQ(h.GetBrightnessOrder()[15], 2);
  // The result is positive although the first argument, blue, ranks below red. Do not assume the
  // usual comparator sign here.
  EXPECT_GT(CBmpHeader::CompareBrightness(pal[1], pal[0]), 0);
}

TEST(BmpHeader, CopyInfoToReplacesOnlyTheGivenFields) {
  auto pal = GreyRamp();
  CBmpHeader h;
  ASSERT_EQ(h.Create(4, 4, pal.data(), 8, BI_RGB), 1);
  // The eight extra bytes of 0xEE reveal a write past the block size.
  std::vector<BYTE> out(h.GetBlockSize() + 8, 0xEE);
  ASSERT_EQ(h.CopyInfoTo(out.data(), 99, -7, BI_RLE8, 4321), 1);
  BITMAPINFOHEADER c;
  std::memcpy(&c, out.data(), 40);
  EXPECT_EQ(c.biSize, 40u);
  EXPECT_EQ(c.biWidth, 99);
  EXPECT_EQ(c.biHeight, -7);
  EXPECT_EQ(c.biCompression, BI_RLE8);
  EXPECT_EQ(c.biSizeImage, 4321u);
  EXPECT_EQ(c.biBitCount, 8);
  EXPECT_EQ(std::memcmp(out.data() + 40, h.GetPalette(), 1024), 0);
  EXPECT_EQ(out[h.GetBlockSize()], 0xEE);
}

TEST(BmpHeader, ReverseInts) {
  int v[] = {1, 2, 3, 4, 5};
  CBmpHeader::ReverseInts(v, 5);
  EXPECT_EQ(v[0], 5);
  EXPECT_EQ(v[2], 3);
  EXPECT_EQ(v[4], 1);
  // A null array with a nonzero count must return without touching memory.
  CBmpHeader::ReverseInts(nullptr, 3);
}
