#pragma once
// Resolution conversion of the read path: from the scan resolutions across (X) and along (Y) the
// document to the output resolution, line by line, on sorted lines of 1, 8 or 24 bits per pixel.

#include <cstdint>
#include <vector>

#include "platform/core/Types.h"

namespace nk {

class CResampler {
 public:
  // `current` selects the interpolating conversions of the current models (24 and up); the models
  // 18-23 repeat and drop; the older models also reduce 4:1 and 2:1 by blocks.
  enum class Family { kOlder, kFirstCurrent, kCurrent };

  // `reversed`: 1-bit lines whose set bits are white.
  void Setup(Family family, int32_t output, int32_t scanX, int32_t scanY, int32_t bitsPerPixel, int64_t inputPixels,
             int64_t outputPixels, bool reversed = false);
  // One input line in; the output lines it completes are appended to `out` (outputBytes each).
  // Returns how many.
  int32_t Push(const BYTE* in, std::vector<BYTE>& out);

  bool PassThrough() const { return passThrough_; }
  // Every input line comes out as it is, its first OutputBytes: Push would only copy it.
  bool CopiesLines() const { return mode_ == Mode::kCopy && inputBytes_ >= outputBytes_; }
  int64_t OutputBytes() const { return outputBytes_; }

 private:
  enum class Mode { kCopy, kAccumulate, kInterpolate, kBlocks };
  void Nearest(const BYTE* in, BYTE* out) const;
  void Bilinear(const BYTE* previous, const BYTE* current, int64_t rowWeight, BYTE* out) const;
  int32_t PushBlocks(const BYTE* in, std::vector<BYTE>& out);
  BYTE* AppendLine(std::vector<BYTE>& out) const;

  Mode mode_ = Mode::kCopy;
  bool passThrough_ = true;
  int32_t output_ = 0;
  int32_t scanX_ = 0;
  int32_t scanY_ = 0;
  int32_t bits_ = 8;
  bool reversed_ = false;
  int64_t inputPixels_ = 0;
  int64_t outputPixels_ = 0;
  int64_t inputBytes_ = 0;
  int64_t outputBytes_ = 0;
  int64_t accumulator_ = 0;
  int64_t linesIn_ = 0;
  int64_t linesOut_ = 0;
  int32_t factor_ = 1;
  std::vector<BYTE> previous_;
  std::vector<int32_t> sums_;
};

}  // namespace nk
