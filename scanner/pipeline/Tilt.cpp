/*
 * Straightens a slanted scan by cutting each line into vertical bands and taking neighbouring
 * bands from neighbouring raw lines. Setup works out the number of bands and their edges; Process
 * buffers raw lines and writes the corrected ones back over its input. Lines held back stay in the
 * store for the next call.
 */
#include "scanner/pipeline/Tilt.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <stdexcept>

#include "scanner/include/norvik32.h"

namespace nk {
namespace {

// Nearest integer, a fraction of exactly one half rounding down.
int32_t RoundHalfDown(double value) { return static_cast<int32_t>(std::ceil(value - 0.5)); }

}  // namespace

int32_t CTilt::Setup(int32_t slopeWidth, int32_t slopeLines, int32_t pixels, int32_t bitsPerPixel) {
  bufferedLines_ = 0;
  // The slope scaled to the line's width: 5 lines over 1000 pixels make a shift of 10 for 2000
  // pixels. The sign gives the direction.
  const int64_t shift = slopeWidth == 0 ? 0 : static_cast<int64_t>(slopeLines) * pixels / slopeWidth;
  const int64_t bandCount = shift < 0 ? -shift : shift;
  const int64_t lineBytes = (static_cast<int64_t>(pixels) * bitsPerPixel + 7) / 8;
  constexpr int64_t kMaxInt = std::numeric_limits<int32_t>::max();
  // Keeps bandCount + kMaxLinesPerCall, the store's capacity in lines, within 32 bits.
  if (bandCount > kMaxInt - kMaxLinesPerCall || lineBytes < 0 || lineBytes > kMaxInt) return NK_ERR_MEMORY;
  try {
    store_.assign(static_cast<size_t>(lineBytes * (bandCount + kMaxLinesPerCall)), 0);
    bandEdges_.assign(static_cast<size_t>(bandCount + 1), 0);
  } catch (const std::exception&) {  // out of memory, or a size no vector can hold
    store_.clear();
    bandEdges_.clear();
    return NK_ERR_MEMORY;
  }
  shift_ = static_cast<int32_t>(shift);
  bandCount_ = static_cast<int32_t>(bandCount);
  lineBytes_ = static_cast<int32_t>(lineBytes);
  // Edges are byte offsets: 100 bytes in 3 bands give 0, 33, 67 and 100. Rounding each from the
  // exact product keeps errors from adding up.
  for (int32_t i = 1; i <= bandCount_; ++i)
    bandEdges_[i] = RoundHalfDown(static_cast<double>(lineBytes_) / bandCount_ * i);
  return NK_OK;
}

int32_t CTilt::Process(BYTE* lines, int32_t* lineCount) {
  const int32_t n = std::clamp(*lineCount, 0, kMaxLinesPerCall);
  *lineCount = 0;
  if (n == 0) return NK_OK;
  if (lineBytes_ == 0) {
    *lineCount = n;
    return NK_OK;
  }
  const size_t bytes = static_cast<size_t>(lineBytes_);
  // The input has to be stored before the loop below overwrites it.
  std::memcpy(store_.data() + bytes * bufferedLines_, lines, bytes * n);
  bufferedLines_ += n;

  // Each corrected line needs band count consecutive raw lines; whatever is ready goes out now,
  // so that at most band count - 1 lines are ever held back.
  const int32_t ready = std::min(n, bufferedLines_ - std::max(bandCount_ - 1, 0));
  // With 10 bands and 4 lines a call, the first two calls give nothing, the third gives 3 lines
  // and the later ones 4.
  if (ready <= 0) return NK_OK;
  for (int32_t i = 0; i < ready; ++i) {
    BYTE* out = lines + bytes * i;
    if (bandCount_ == 0) {
      std::memcpy(out, store_.data() + bytes * i, bytes);
      continue;
    }
    for (int32_t j = 0; j < bandCount_; ++j) {
      const int32_t source = shift_ > 0 ? i + j : i + bandCount_ - 1 - j;
      const size_t from = static_cast<size_t>(bandEdges_[j]);
      const size_t to = static_cast<size_t>(bandEdges_[j + 1]);
      std::memcpy(out + from, store_.data() + bytes * source + from, to - from);
    }
  }
  bufferedLines_ -= ready;
  // The remaining lines are still needed for the next corrected ones, so they move to the front.
  std::memmove(store_.data(), store_.data() + bytes * ready, bytes * bufferedLines_);
  *lineCount = ready;
  return NK_OK;
}

}  // namespace nk
