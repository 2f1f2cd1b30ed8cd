/*
 * Changes the resolution of a stream of lines in one of four ways that Setup picks: copying,
 * repeating and dropping, interpolating, or reducing square blocks. Push appends whatever output
 * lines an input line completes, which may be none or several. The accumulator, the line counters,
 * the previous line and the block sums carry over from one Push to the next, so lines have to
 * arrive in order and a new image needs a new Setup.
 */
#include "scanner/pipeline/Resampler.h"

#include <algorithm>
#include <cstring>

#include "scanner/pipeline/LineBits.h"

namespace nk {
namespace {


}  // namespace

void CResampler::Setup(Family family, int32_t output, int32_t scanX, int32_t scanY, int32_t bitsPerPixel,
                       int64_t inputPixels, int64_t outputPixels, bool reversed) {
  output_ = output;
  reversed_ = reversed;
  scanX_ = scanX;
  scanY_ = scanY;
  bits_ = bitsPerPixel;
  inputPixels_ = inputPixels;
  outputPixels_ = outputPixels;
  inputBytes_ = (inputPixels * bits_ + 7) / 8;
  outputBytes_ = (outputPixels * bits_ + 7) / 8;
  accumulator_ = scanY;
  linesIn_ = linesOut_ = 0;
  previous_.assign(static_cast<size_t>(inputBytes_), 0);
  passThrough_ = output == scanX && output == scanY;
  if (passThrough_) {
    mode_ = Mode::kCopy;
  } else if (family == Family::kOlder && scanX == scanY && (scanX == 4 * output || scanX == 2 * output)) {
    mode_ = Mode::kBlocks;
    factor_ = scanX / output;
    // One sum per colour component; a 1-bit pixel takes one too, where bits_ / 8 would give 0.
    sums_.assign(static_cast<size_t>(outputPixels_ * std::max(bits_ / 8, 1)), 0);
  } else if (family == Family::kCurrent && scanY <= output && bits_ != 1) {
    // Only the line direction decides here; a reduction across is left to Bilinear, which then
    // picks single pixels. Bits cannot be averaged, so 1-bit lines repeat and drop instead.
    mode_ = Mode::kInterpolate;
  } else {
    mode_ = Mode::kAccumulate;
  }
}

// The pointer holds only until the next append, as resize may move the storage. 1-bit lines start
// cleared because Nearest and PushBlocks set bits but never clear them.
BYTE* CResampler::AppendLine(std::vector<BYTE>& out) const {
  out.resize(out.size() + static_cast<size_t>(outputBytes_), bits_ == 1 ? 0x00 : 0xFF);
  BYTE* line = out.data() + out.size() - outputBytes_;
  if (bits_ == 1) std::memset(line, 0, static_cast<size_t>(outputBytes_));
  return line;
}

// Source pixel of output pixel i: i x X / O, the last source pixel repeated past the end.
void CResampler::Nearest(const BYTE* in, BYTE* out) const {
  const int64_t bytes = bits_ / 8;
  for (int64_t i = 0; i < outputPixels_; ++i) {
    // From 300 to 200, output pixels 0, 1, 2 and 3 read source pixels 0, 1, 3 and 4.
    const int64_t source = std::min(i * scanX_ / output_, inputPixels_ - 1);
    if (bits_ == 1) {
      if (BitAt(in, source)) SetBit(out, i);
      continue;
    }
    std::memcpy(out + i * bytes, in + source * bytes, static_cast<size_t>(bytes));
  }
}

// Weights from the pixel position i x X / O and the line weight (0 to O) towards `current`.
void CResampler::Bilinear(const BYTE* previous, const BYTE* current, int64_t rowWeight, BYTE* out) const {
  const int64_t bytes = bits_ / 8;
  const int64_t o = output_;
  const bool interpolateX = scanX_ < output_;
  for (int64_t i = 0; i < outputPixels_; ++i) {
    const int64_t position = i * scanX_;
    int64_t a = std::min(position / o, inputPixels_ - 1);
    const int64_t b = std::min(a + 1, inputPixels_ - 1);
    // Without enlargement across, the weight of 0 takes pixel a alone.
    const int64_t w = interpolateX ? position % o : 0;
    for (int64_t c = 0; c < bytes; ++c) {
      const int64_t p0 = previous[a * bytes + c], p1 = previous[b * bytes + c];
      const int64_t c0 = current[a * bytes + c], c1 = current[b * bytes + c];
      const int64_t top = p0 * (o - w) + p1 * w;
      const int64_t bottom = c0 * (o - w) + c1 * w;
      // Both pairs of weights add up to o, hence the division by o x o. At an output of 4800 the
      // sum can pass 32 bits, so the arithmetic is 64-bit.
      out[i * bytes + c] = static_cast<BYTE>((top * (o - rowWeight) + bottom * rowWeight) / (o * o));
    }
  }
}

// Gathers f input lines in sums_ and gives one line out on the last of them; an incomplete block
// at the end of the image gives none.
int32_t CResampler::PushBlocks(const BYTE* in, std::vector<BYTE>& out) {
  const int32_t f = factor_;
  const int64_t row = linesIn_ % f;
  for (int64_t i = 0; i < outputPixels_; ++i) {
    for (int32_t dx = 0; dx < f; ++dx) {
      const int64_t source = std::min<int64_t>(i * f + dx, inputPixels_ - 1);
      if (bits_ == 1) {
        sums_[i] += BitAt(in, source) != reversed_ ? 1 : 0;  // black pixels
      } else if (bits_ == 24) {
        for (int c = 0; c < 3; ++c) sums_[i * 3 + c] += in[source * 3 + c];
      } else if (row == 0 && dx == 0) {
        sums_[i] = in[source];
      }
    }
  }
  ++linesIn_;
  if (linesIn_ % f != 0) return 0;
  BYTE* line = AppendLine(out);
  // A block has f x f pixels, so the average is a shift: 16 pixels by 4, 4 pixels by 2.
  const int shift = f == 4 ? 4 : 2;
  for (int64_t i = 0; i < outputPixels_; ++i) {
    if (bits_ == 1) {
      // A quarter of the pixels is enough for black at f = 4 (4 of 16), a half at f = 2 (2 of 4),
      // so thin lines tend to survive. For reversed lines the bit is set when the block is white.
      if ((sums_[i] >= f) != reversed_) SetBit(line, i);
    } else if (bits_ == 24) {
      for (int c = 0; c < 3; ++c) line[i * 3 + c] = static_cast<BYTE>(sums_[i * 3 + c] >> shift);
    } else {
      line[i] = static_cast<BYTE>(sums_[i]);
    }
  }
  std::fill(sums_.begin(), sums_.end(), 0);
  return 1;
}

int32_t CResampler::Push(const BYTE* in, std::vector<BYTE>& out) {
  switch (mode_) {
    case Mode::kCopy: {
      BYTE* line = AppendLine(out);
      std::memcpy(line, in, static_cast<size_t>(std::min(inputBytes_, outputBytes_)));
      return 1;
    }
    case Mode::kBlocks:
      return PushBlocks(in, out);
    case Mode::kAccumulate: {
      int32_t emitted = 0;
      // Each output line costs scanY_ and each input line brings output_. From 200 to 300 the
      // accumulator starts at 200: the first line comes out once, the second twice.
      while (accumulator_ <= output_) {
        Nearest(in, AppendLine(out));
        accumulator_ += scanY_;
        ++emitted;
      }
      accumulator_ -= output_;
      return emitted;
    }
    case Mode::kInterpolate:
      break;
  }
  // Output line k sits at k x Y / O input lines: between the previous and this line.
  const int64_t n = linesIn_++;
  int32_t emitted = 0;
  while (linesOut_ * scanY_ <= n * output_) {
    const int64_t position = linesOut_ * scanY_;
    const int64_t weight = position - (n - 1) * output_;  // towards this line, 0 to O
    if (n == 0 || weight >= output_) {
      Bilinear(in, in, 0, AppendLine(out));
    } else {
      Bilinear(previous_.data(), in, weight, AppendLine(out));
    }
    ++linesOut_;
    ++emitted;
  }
  // Saved only after the loop, which still reads the line before.
  std::memcpy(previous_.data(), in, static_cast<size_t>(inputBytes_));
  return emitted;
}

}  // namespace nk
