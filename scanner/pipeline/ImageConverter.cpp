/*
 * Converts scan lines, one per call, into palette indexes or packed one-bit pixels, where a set
 * bit marks a dark pixel. Setup fixes the method and sizes the working buffers, and must come
 * before the first Convert. Dynamic thresholding and error diffusion carry state from line to
 * line, so lines must arrive in order; plain bilevel, dither and palette output depend on the
 * current line alone.
 */
#include "scanner/pipeline/ImageConverter.h"

#include <algorithm>
#include <cstring>

#include "scanner/pipeline/LineBits.h"

namespace nk {
namespace {

constexpr int kBlockPixels = 32;

constexpr BYTE kMatrixA[8][8] = {
    {191, 79, 111, 159, 191, 79, 111, 159}, {207, 15, 47, 239, 207, 15, 47, 239},
    {127, 143, 175, 95, 127, 143, 175, 95}, {63, 255, 223, 31, 63, 255, 223, 31},
    {191, 79, 111, 159, 191, 79, 111, 159}, {207, 15, 47, 239, 207, 15, 47, 239},
    {127, 143, 175, 95, 127, 143, 175, 95}, {63, 255, 223, 31, 63, 255, 223, 31},
};

constexpr BYTE kMatrixB[8][8] = {
    {47, 175, 19, 147, 27, 155, 39, 167},   {239, 111, 211, 83, 219, 91, 231, 103},
    {51, 179, 3, 131, 15, 143, 59, 187},    {243, 115, 195, 67, 207, 79, 251, 123},
    {31, 159, 35, 163, 43, 171, 23, 151},   {223, 95, 227, 99, 235, 107, 215, 87},
    {11, 139, 63, 191, 55, 183, 7, 135},    {203, 75, 255, 127, 247, 119, 199, 71},
};


// Rounds 0 to 255 to the nearest of six levels 51 apart: 25 gives 0, 26 gives 1 and 255 gives 5.
int32_t Cube(int32_t v) { return (v + 25) / 51; }

}  // namespace

void CImageConverter::Setup(Kind kind, int64_t pixels, int32_t whiteLevel, int32_t blackLevel, int32_t brightness,
                            int32_t contrast, int32_t threshold, int32_t matrix) {
  kind_ = kind;
  pixels_ = pixels;
  white_ = whiteLevel;
  black_ = blackLevel;
  brightness_ = brightness;
  threshold_ = threshold;
  matrix_ = matrix;
  // Room for two input lines, one after the other.
  history_.assign(static_cast<size_t>(pixels) * 2, 255);
  SetContrast(contrast);
  // The two extra cells let the diffusion read a left and a right neighbour at both line ends
  // without a test.
  for (auto& row : errors_) row.assign(static_cast<size_t>(pixels) + 2, 0);
}

void CImageConverter::SetContrast(int32_t contrast) {
  contrast_ = contrast;
  // One running threshold per 32 pixels, rounded up, so 100 pixels need 4. Changing the contrast
  // also discards what the thresholds had adapted to.
  blocks_.assign(static_cast<size_t>((pixels_ + kBlockPixels - 1) / kBlockPixels),
                 static_cast<BYTE>(255 - brightness_));
}

int64_t CImageConverter::OutputBytes() const { return kind_ == Kind::kPalette ? pixels_ : (pixels_ + 7) / 8; }

int32_t CImageConverter::Clip(int32_t value) const {
  if (value > white_) return 255;
  if (value < black_) return 0;
  return value;
}

BYTE CImageConverter::PaletteIndex(const BYTE* pixel) {
  // The largest index is 5 + 30 + 180 = 215.
  return static_cast<BYTE>(Cube(pixel[0]) + 6 * Cube(pixel[1]) + 36 * Cube(pixel[2]));
}

void CImageConverter::Convert(const BYTE* in, BYTE* out, int64_t lineNumber) {
  switch (kind_) {
    case Kind::kNone:
      return;
    case Kind::kPalette:
      for (int64_t i = 0; i < pixels_; ++i) out[i] = PaletteIndex(in + 3 * i);
      return;
    case Kind::kBilevel:
      // The conversions only ever set bits, so the line must start cleared.
      std::memset(out, 0, static_cast<size_t>(OutputBytes()));
      if (contrast_ > 1) {
        DynamicThreshold(in, out, lineNumber);
      } else {
        Bilevel(in, out);
      }
      return;
    case Kind::kDither:
      std::memset(out, 0, static_cast<size_t>(OutputBytes()));
      Dither(in, out, lineNumber);
      return;
    case Kind::kErrorDiffusion:
      std::memset(out, 0, static_cast<size_t>(OutputBytes()));
      ErrorDiffusion(in, out);
      return;
  }
}

void CImageConverter::Bilevel(const BYTE* in, BYTE* out) {
  const int32_t limit = 255 - brightness_;
  for (int64_t i = 0; i < pixels_; ++i)
    if (Clip(in[i]) < limit) SetBit(out, i);
}

// Every line, the first included, is binarised: the history starts white.
void CImageConverter::DynamicThreshold(const BYTE* in, BYTE* out, int64_t lineNumber) {
  const BYTE c = static_cast<BYTE>(contrast_);
  // Even and odd lines take turns, so the slot replaced is that of the line two back. The extra
  // addition keeps it 0 or 1 for negative line numbers.
  const size_t slot = static_cast<size_t>(((lineNumber % 2) + 2) % 2);
  const BYTE* older[2] = {history_.data(), history_.data() + pixels_};
  const bool periodic = ((lineNumber % 32) + 32) % 32 == 31;
  for (size_t b = 0; b < blocks_.size(); ++b) {
    const int64_t first = static_cast<int64_t>(b) * kBlockPixels;
    const int64_t last = std::min<int64_t>(first + kBlockPixels, pixels_);
    int64_t sum = 0;
    for (int64_t i = first; i < last; ++i) sum += Clip(in[i]) + Clip(older[0][i]) + Clip(older[1][i]);
    // The last block may be narrower than 32 pixels, so the divisor uses its real width, times
    // three lines.
    const int32_t average = static_cast<int32_t>(sum / (3 * (last - first)));
    int32_t& t = blocks_[b];
    // The contrast is the weight of the new average in 256ths: with 64, a threshold of 200 and an
    // average of 100 give 175. On every 32nd line the average is first lowered by the threshold
    // setting; with 20 the result is 170.
    t = periodic ? ((average - threshold_) * c + (256 - c) * t) / 256 : ((256 - c) * t + c * average) / 256;
    t = std::clamp(t, 0, 255);
    for (int64_t i = first; i < last; ++i)
      if (Clip(in[i]) < t) SetBit(out, i);
  }
  // Stored only now, because the loop still needed the older line in this slot.
  std::memcpy(history_.data() + slot * pixels_, in, static_cast<size_t>(pixels_));
}

void CImageConverter::Dither(const BYTE* in, BYTE* out, int64_t lineNumber) const {
  const auto& matrix = matrix_ == 2 ? kMatrixB : kMatrixA;
  const int64_t row = ((lineNumber % 8) + 8) % 8;
  // A brightness of 115 leaves the pixel value unchanged; a higher one sets fewer bits.
  for (int64_t i = 0; i < pixels_; ++i)
    if (Clip(in[i]) + brightness_ - 115 < matrix[row][i % 8]) SetBit(out, i);
}

void CImageConverter::ErrorDiffusion(const BYTE* in, BYTE* out) {
  std::vector<int32_t>& e = errors_[0];
  const std::vector<int32_t>& p = errors_[1];
  e[0] = 0;
  for (int64_t i = 0; i < pixels_; ++i) {
    const size_t k = static_cast<size_t>(i) + 1;
    // The weights add up to 16: the left neighbour's error from this line, the other three from
    // the line before.
    const int32_t v = (7 * e[k - 1] + 3 * p[k + 1] + 5 * p[k] + 1 * p[k - 1]) / 16 +
                      std::min(Clip(in[i]) + brightness_ - 115, 255);
    if (v >= 256) {
      // From zero errors, a value of 200 sets its bit and carries 200; the next 200 becomes 87 +
      // 200 = 287, stays unset and carries 32.
      e[k] = v - 255;
    } else {
      e[k] = v;
      SetBit(out, i);
    }
  }
  // This line's errors become the previous line's; the other row is overwritten as the next line
  // proceeds.
  std::swap(errors_[0], errors_[1]);
}

}  // namespace nk
