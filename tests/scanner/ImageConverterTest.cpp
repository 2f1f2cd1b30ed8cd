#include <gtest/gtest.h>

#include <vector>

#include "scanner/pipeline/ImageConverter.h"
#include "scanner/pipeline/Resampler.h"

using nk::CImageConverter;

namespace {

int Blacks(const std::vector<BYTE>& line, int64_t pixels) {
  int n = 0;
  for (int64_t i = 0; i < pixels; ++i) n += (line[i / 8] >> (7 - i % 8)) & 1;
  return n;
}

}  // namespace

TEST(ImageConverterTest, PaletteCube) {
  const BYTE black[3] = {0, 0, 0}, white[3] = {255, 255, 255}, mixed[3] = {25, 26, 76};
  EXPECT_EQ(CImageConverter::PaletteIndex(black), 0);
  EXPECT_EQ(CImageConverter::PaletteIndex(white), 215);
  EXPECT_EQ(CImageConverter::PaletteIndex(mixed), 42);
}

TEST(ImageConverterTest, StaticThresholdAndLevels) {
  CImageConverter c;
  c.Setup(CImageConverter::Kind::kBilevel, 8, 200, 10, 128, 0, 0, 0);
  const BYTE in[8] = {0, 9, 10, 126, 127, 199, 201, 255};
  std::vector<BYTE> out(1);
  c.Convert(in, out.data(), 0);
  // Below 127 is black; 201 clips to white, 9 to black.
  EXPECT_EQ(out[0], 0xF0);
}

// The first line of a dynamic-threshold image comes out binarised like every other line.
TEST(ImageConverterTest, DynamicThresholdDeliversTheFirstLine) {
  CImageConverter c;
  c.Setup(CImageConverter::Kind::kBilevel, 64, 255, 0, 128, 128, 128, 0);
  std::vector<BYTE> dark(64, 20);
  std::vector<BYTE> out(8, 0xAA);
  c.Convert(dark.data(), out.data(), 0);
  // The block thresholds start at 127 and move halfway to the average of 20, 255, 255.
  EXPECT_EQ(Blacks(out, 64), 64);
  std::vector<BYTE> light(64, 250);
  c.Convert(light.data(), out.data(), 1);
  EXPECT_EQ(Blacks(out, 64), 0);
}

TEST(ImageConverterTest, ErrorDiffusionKeepsTheGreyLevel) {
  for (int grey : {30, 128, 220}) {
    CImageConverter c;
    c.Setup(CImageConverter::Kind::kErrorDiffusion, 256, 255, 0, 115, 0, 0, 0);
    std::vector<BYTE> in(256, static_cast<BYTE>(grey));
    std::vector<BYTE> out(32);
    int blacks = 0;
    for (int line = 0; line < 64; ++line) {
      c.Convert(in.data(), out.data(), line);
      blacks += Blacks(out, 256);
    }
    const double white = 1.0 - blacks / (256.0 * 64);
    EXPECT_NEAR(white, grey / 255.0, 0.03) << grey;
  }
}

TEST(ImageConverterTest, ReversedBilevelReducesWithBlackCounted) {
  nk::CResampler r;
  r.Setup(nk::CResampler::Family::kOlder, 100, 200, 200, 1, 16, 8, true);
  // Set bits are white: a line pair with one black pixel in a block stays white, two make it black.
  const BYTE first[2] = {0x7F, 0xFF};
  const BYTE second[2] = {0x7F, 0xFF};
  std::vector<BYTE> out;
  EXPECT_EQ(r.Push(first, out), 0);
  EXPECT_EQ(r.Push(second, out), 1);
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(out[0], 0x7F);
}
