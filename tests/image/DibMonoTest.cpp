/*
 * Checks 1-bit images: which pixel value counts as foreground under each palette and polarity, how
 * packed rows are resampled, and what copies and palette changes keep. The resampling tests create
 * an image only to call its row kernels, feeding them rows packed by Bits and comparing the
 * results as strings made by Text. Tests that need stored pixels go through Create, WriteLines and
 * EndAccess(1), and read back between BeginAccess and another EndAccess.
 */
#include "image/DibMono.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using img::CDib;
using img::CDibMono;
using img::CDibMonoColor;

namespace {

const RGBQUAD kWhiteBlack[2] = {{255, 255, 255, 0}, {0, 0, 0, 0}};
const RGBQUAD kBlackWhite[2] = {{0, 0, 0, 0}, {255, 255, 255, 0}};

// "0000 0001" -> the row's bytes.
std::vector<BYTE> Bits(const std::string& text) {
  // Longer than any pattern used here, so a kernel that fetches whole words past the text still
  // reads zeros inside the buffer.
  std::vector<BYTE> row(64, 0);
  int x = 0;
  for (char c : text) {
    if (c == ' ') continue;
    // The leftmost pixel is the top bit: x = 0 sets 0x80 and x = 7 sets 0x01. Spaces are skipped
    // without advancing x.
    if (c == '1') row[x / 8] |= static_cast<BYTE>(0x80 >> (x % 8));
    ++x;
  }
  return row;
}

std::string Text(const BYTE* row, int width) {
  std::string s;
  for (int x = 0; x < width; ++x) s += (row[x / 8] >> (7 - x % 8)) & 1 ? '1' : '0';
  return s;
}

}  // namespace

TEST(DibMono, CreationChoosesForegroundAndStretchMode) {
  struct Case {
    const RGBQUAD* palette;
    int reductionMode;
    int negative;
    int fore;
    int stretch;
  };
  // The stretch mode follows the colour of the stored foreground: 1 when that palette entry is
  // black, 2 when it is white. With kBlackWhite and mode 2 the foreground is value 1, which is
  // white there, hence 2. Reduction mode 1 gives 3, and mode 0 behaves like mode 2.
  const Case cases[] = {
      {kWhiteBlack, 2, 0, 1, 1}, {kWhiteBlack, 3, 0, 0, 2}, {kWhiteBlack, 1, 0, 1, 3},
      {kBlackWhite, 2, 0, 1, 2}, {kBlackWhite, 3, 0, 0, 1}, {kWhiteBlack, 0, 0, 1, 1},
      // Created negative: GetForeValue reports the value asked for, the stored one is its inverse.
      {kWhiteBlack, 2, 1, 1, 2}, {kWhiteBlack, 3, 1, 0, 1},
  };
  for (const Case& c : cases) {
    CDibMono dib;
    ASSERT_EQ(dib.Create(40, 30, c.palette, 0, c.negative, 0, c.reductionMode, 0, 0), 1);
    EXPECT_EQ(dib.GetForeValue(), c.fore) << c.reductionMode << " " << c.negative;
    EXPECT_EQ(dib.GetBackValue(), 1 - c.fore);
    EXPECT_EQ(dib.GetStretchMode(), c.stretch) << c.reductionMode << " " << c.negative;
    EXPECT_EQ(dib.GetKindCode(), 0);
    EXPECT_EQ(dib.GetCapabilities(0), 0x547Fu);
    EXPECT_EQ(dib.GetCapabilities(1), 0x3FFFu);
    EXPECT_EQ(dib.IsLargeImage(), 0);
  }
  CDibMono none;
  // A null palette makes Create return 0, and the image that was never created then refuses even
  // the valid value 1.
  EXPECT_EQ(none.Create(40, 30, nullptr, 0, 0, 0, 2, 0, 0), 0);
  EXPECT_EQ(none.SetForeValue(1), -1);
}

TEST(DibMono, ForegroundAndBackgroundThroughTheInversion) {
  CDibMono dib;
  ASSERT_EQ(dib.Create(16, 16, kWhiteBlack, 0, 0, 0, 2, 0, 0), 1);
  EXPECT_EQ(dib.GetForeColor(), 0x000000u);
  EXPECT_EQ(dib.GetBackColor(), 0xFFFFFFu);
  dib.ToggleNegative();
  EXPECT_EQ(dib.GetForeValue(), 0);
  EXPECT_EQ(dib.GetBackValue(), 1);
  // Failure is -1, so only the sign of a successful result is checked.
  EXPECT_GE(dib.SetForeValue(1), 0);
  EXPECT_EQ(dib.GetForeValue(), 1);
  EXPECT_EQ(dib.SetForeValue(2), -1);
  EXPECT_EQ(dib.SetBackValue(-1), -1);
  // Black is palette entry 1, and that value is reported as background even though the image is
  // negative at this point.
  EXPECT_GE(dib.SetBackColor(0x000000), 0);
  EXPECT_EQ(dib.GetBackValue(), 1);
  // As a COLORREF this is pure red, which matches neither palette entry, so there is no value to
  // select.
  EXPECT_EQ(dib.SetBackColor(0x0000FF), -1);
}

TEST(DibMono, RowResamplers) {
  CDibMono dib;
  ASSERT_EQ(dib.Create(16, 16, kWhiteBlack, 0, 0, 0, 2, 0, 0), 1);
  struct Case {
    const char* source;
    int oldWidth, newWidth, mode;
    const char* expected;
  };
  // In mode 2 a single 1 in a span sets the result, in mode 3 a single 0 clears it, and mode 1
  // samples one pixel. "1011 1111" in mode 3 has a 0 only in its first pair, giving "0111".
  const Case cases[] = {
      {"0000 0001", 8, 4, 2, "0001"},
      {"1111 1110", 8, 4, 3, "1110"},
      {"1010 0000", 8, 4, 1, "1100"},    // bits 0, 2, 4, 6
      {"0100 0000", 8, 4, 2, "1000"},
      {"1011 1111", 8, 4, 3, "0111"},
      {"0000 0000 0000 0000 0000 0000 0000 0000 0000 0001", 40, 3, 2, "001"},  // spans over words
      {"1111 1111 1111 1111 1111 1111 1111 1111 1110 1111", 40, 3, 3, "110"},
      {"10", 2, 6, 1, "111000"},
  };
  for (const Case& c : cases) {
    std::vector<BYTE> src = Bits(c.source);
    // The filler shows exactly which bytes are written: up to 32 pixels occupy one four-byte row,
    // so byte 4 must keep 0xEE.
    std::vector<BYTE> dst(16, 0xEE);
    dib.ResampleLine(dst.data(), src.data(), c.newWidth, c.oldWidth, c.mode);
    EXPECT_EQ(Text(dst.data(), c.newWidth), c.expected) << c.source << " mode " << c.mode;
    // Pixel bits past the width and the padding up to the stride are clear.
    EXPECT_EQ(Text(dst.data(), 32).substr(c.newWidth), std::string(32 - c.newWidth, '0')) << c.source;
    EXPECT_EQ(dst[4], 0xEE);
  }
  std::vector<BYTE> dst(16);
  std::vector<BYTE> src = Bits("0101 0011");
  // The pairs are 01, 01, 00 and 11, whose second pixels give "1101"; mode 1 above takes the first
  // pixel of each pair instead.
  dib.ResampleLineNearest(dst.data(), src.data(), 4, 8);  // the last pixel of each span
  EXPECT_EQ(Text(dst.data(), 4), "1101");
  // The temporary from Bits lives until the end of the full expression, so its pointer stays valid
  // during the call.
  dib.ResampleLineNearest(dst.data(), Bits("01").data(), 4, 2);
  EXPECT_EQ(Text(dst.data(), 4), "0011");
}

TEST(DibMono, BilinearAndBicubicKernelsThreshold) {
  CDibMono dib;
  ASSERT_EQ(dib.Create(16, 16, kWhiteBlack, 0, 0, 0, 2, 0, 0), 1);
  std::vector<BYTE> ones = Bits("1111 1111"), zeros = Bits("0000 0000"), half = Bits("1100 1100");
  std::vector<BYTE> dst(8);
  dib.ResampleLineBilinear(dst.data(), 8, ones.data(), zeros.data(), 8, 100, 156);
  EXPECT_EQ(Text(dst.data(), 8), "11111111");  // row0 weighs 156 of 256
  // With the weights swapped the row of ones counts only 100 of 256, below half, so each pixel
  // falls to 0.
  dib.ResampleLineBilinear(dst.data(), 8, ones.data(), zeros.data(), 8, 156, 100);
  EXPECT_EQ(Text(dst.data(), 8), "00000000");
  dib.ResampleLineBilinear(dst.data(), 4, half.data(), half.data(), 8, 128, 128);
  EXPECT_EQ(Text(dst.data(), 4), "1010");
  // Output pixel j samples source position j / 2. Pixel 3 lies at 1.5, halfway between a 1 and a
  // 0, and becomes 1; pixel 4 lies at 2 and is 0.
  dib.ResampleLineBilinear(dst.data(), 16, half.data(), half.data(), 8, 128, 128);
  EXPECT_EQ(Text(dst.data(), 16), "1111000111110000");  // halfway between 1 and 0 is above 0x7FFF

  const BYTE* constant[4] = {ones.data(), ones.data(), ones.data(), ones.data()};
  // Distances from the sample to the four rows, 256 per row: the sample sits exactly on the second
  // row.
  const int distances[4] = {256, 0, 256, 512};
  dib.ResampleLineBicubic(dst.data(), 8, constant, 8, distances, 7);
  EXPECT_EQ(Text(dst.data(), 8), "11111111");
  const BYTE* pattern[4] = {half.data(), half.data(), half.data(), half.data()};
  dib.ResampleLineBicubic(dst.data(), 8, pattern, 8, distances, 7);
  EXPECT_EQ(Text(dst.data(), 8), "11001100");
  const BYTE* blank[4] = {zeros.data(), zeros.data(), zeros.data(), zeros.data()};
  dib.ResampleLineBicubic(dst.data(), 5, blank, 8, distances, 7);
  EXPECT_EQ(Text(dst.data(), 5), "00000");
}

TEST(DibMono, CreateCompatibleAndDuplicate) {
  CDibMono dib;
  ASSERT_EQ(dib.Create(20, 10, kWhiteBlack, 0, 1, 0, 2, 0, 0), 1);
  std::vector<BYTE> lines(10 * 4, 0x5A);
  ASSERT_EQ(dib.WriteLines(lines.data(), 10), 10);
  dib.EndAccess(1);
  ASSERT_EQ(dib.IsNegative(), 1);
  // The fourth argument chooses the polarity. The plain relative of this negative image gets mode
  // 3 and the negative one mode 2, while both report the same foreground value as the source.
  auto plain = dib.CreateCompatible(8, 8, 0, 0, 0, 0);
  ASSERT_TRUE(plain);
  EXPECT_EQ(plain->GetReductionMode(), 3);
  EXPECT_EQ(plain->GetForeValue(), dib.GetForeValue());
  auto negative = dib.CreateCompatible(8, 8, 0, 1, 0, 0);
  EXPECT_EQ(negative->GetReductionMode(), 2);
  EXPECT_EQ(negative->GetForeValue(), dib.GetForeValue());

  auto copy = dib.Duplicate(nullptr);
  ASSERT_TRUE(copy);
  EXPECT_EQ(copy->GetKindCode(), 0);
  ASSERT_EQ(copy->BeginAccess(0, 0), 1);
  std::vector<BYTE> out(10 * 4);
  ASSERT_EQ(copy->ReadLines(out.data(), 10), 10);
  copy->EndAccess(1);
  // The write stored the inversion in the pixels.
  std::vector<BYTE> inverted(lines);
  for (BYTE& b : inverted) b = static_cast<BYTE>(~b);
  // Only the first row's 20 pixels are compared, leaving out the 12 padding bits. 0x5A was
  // written, so 0xA5 is expected.
  EXPECT_EQ(Text(out.data(), 20), Text(inverted.data(), 20));
  CDibMono writing;
  writing.Create(8, 8, kWhiteBlack, 0, 0, 0, 2, 0, 0);
  // Duplicate refuses an image that is still open for writing, since no EndAccess followed Create.
  EXPECT_FALSE(writing.Duplicate(nullptr));
}

TEST(DibMono, OnlyTheColourVariantTakesAPalette) {
  // RGBQUAD stores blue first, so these entries are red and blue; ValueToColor returns COLORREFs,
  // with red in the low byte.
  const RGBQUAD redBlue[2] = {{0, 0, 255, 0}, {255, 0, 0, 0}};
  CDibMonoColor color;
  ASSERT_EQ(color.Create(9, 2, kWhiteBlack, 0, 0, 0, 2, 0, 0), 1);
  // Nine pixels need two bytes and each row is padded to four. The padding is zero, so the whole
  // buffers can be compared after reading back.
  std::vector<BYTE> lines = {0xA5, 0x80, 0, 0, 0x0F, 0x00, 0, 0};
  ASSERT_EQ(color.WriteLines(lines.data(), 2), 2);
  color.EndAccess(1);
  EXPECT_EQ(color.SetPalette(nullptr), 0);
  EXPECT_EQ(color.SetPalette(kWhiteBlack), 1);
  ASSERT_EQ(color.SetPalette(redBlue), 1);
  EXPECT_EQ(color.ValueToColor(0), 0x0000FFu);
  EXPECT_EQ(color.ValueToColor(1), 0xFF0000u);
  std::vector<BYTE> out(8);
  ASSERT_EQ(color.BeginAccess(0, 0), 1);
  ASSERT_EQ(color.ReadLines(out.data(), 2), 2);
  color.EndAccess(1);
  // Setting the palette changes what the values mean, not the stored bits.
  EXPECT_EQ(out, lines);
  CDibMono mono;
  ASSERT_EQ(mono.Create(9, 2, kWhiteBlack, 0, 0, 0, 2, 0, 0), 1);
  EXPECT_EQ(mono.SetPalette(redBlue), 0);
  EXPECT_EQ(mono.ValueToColor(0), 0xFFFFFFu);
  // Its copies are plain 1-bit images.
  auto copy = color.NewSameKind();
  EXPECT_EQ(dynamic_cast<CDibMonoColor*>(copy.get()), nullptr);
}
