/*
 * Builds one document line from sensors that sit side by side in the raw line but see the document
 * at different times. Push stores the first span lines in a ring and gives nothing out; from then
 * on it takes each sensor's pixels from the raw line its offset calls for, settles the overlaps
 * between neighbours, and stores the new line over the oldest. Setup fixes the geometry and sizes
 * the ring, and Reset makes the ring fill again.
 */
#include "scanner/pipeline/SensorAssembly.h"

#include <algorithm>
#include <cstring>

#include "scanner/pipeline/LineBits.h"

namespace nk {
namespace {

// Widest blend, in pixels, unless the whole overlap is faded.
constexpr int32_t kCrossFade = 100;

// Works bit by bit because source and target may start at different places within a byte.
void CopyBits(BYTE* out, int64_t outBit, const BYTE* in, int64_t inBit, int64_t count) {
  for (int64_t i = 0; i < count; ++i) {
    if (BitAt(in, inBit + i)) {
      SetBit(out, outBit + i);
    } else {
      ClearBit(out, outBit + i);
    }
  }
}

}  // namespace

int64_t SensorGeometry::TotalWidth() const {
  int64_t total = 0;
  for (int32_t w : widths) total += w;
  return total;
}

int64_t SensorGeometry::TotalOverlap() const {
  int64_t total = 0;
  for (int32_t o : overlaps) total += o;
  return total;
}

int32_t SensorGeometry::LargestOffset() const { return *std::max_element(offsets, offsets + kSensors); }

// The result can exceed `skip`, since overlapping pixels are in the raw line twice. With widths of
// 1000, an overlap of 100 and a skip of 950, the first sensor goes whole and the second loses 50:
// 1050 raw pixels are dropped.
int64_t SensorGeometry::ApplyLeftSkip(int64_t skip) {
  int64_t dropped = 0;
  for (int k = 0; k < kSensors && skip > 0; ++k) {
    const int32_t overlap = k < kJoints ? overlaps[k] : 0;
    // Without its overlap, this is what the sensor alone adds to the document; the overlap is
    // still covered by the next sensor.
    if (skip >= widths[k] - overlap) {
      // The sensor goes with its overlap; the part of the overlap inside the skip leaves the next one.
      const int64_t intoOverlap = std::min<int64_t>(skip - (widths[k] - overlap), overlap);
      dropped += widths[k];
      skip -= widths[k] - overlap;
      widths[k] = 0;
      if (k < kJoints) {
        overlaps[k] = 0;
        const int64_t fromNext = std::min<int64_t>(intoOverlap, widths[k + 1]);
        widths[k + 1] -= static_cast<int32_t>(fromNext);
        dropped += fromNext;
        skip -= intoOverlap;
      }
      continue;
    }
    widths[k] -= static_cast<int32_t>(skip);
    dropped += skip;
    skip = 0;
  }
  return dropped;
}

void CSensorAssembly::Setup(const SensorGeometry& geometry, int32_t bitsPerPixel, bool cutJoints, bool centredJoints,
                            int64_t outputPixels, bool fadeWholeOverlap) {
  geometry_ = geometry;
  bits_ = bitsPerPixel;
  cut_ = cutJoints || bitsPerPixel == 1;
  centred_ = centredJoints;
  fadeWhole_ = fadeWholeOverlap;
  outputPixels_ = outputPixels;
  int64_t start = 0;
  for (int k = 0; k < kSensors; ++k) {
    // Where each sensor begins in the raw line, where overlaps are not yet removed.
    sensorStart_[k] = start;
    start += geometry_.widths[k];
  }
  inputBytes_ = (start * bits_ + 7) / 8;
  outputBytes_ = (outputPixels_ * bits_ + 7) / 8;
  ring_.assign(static_cast<size_t>(inputBytes_) * std::max(geometry_.span, 0), 0);
  Reset();
}

// The ring keeps its old bytes, but Push reads none of them before span new lines have replaced
// them.
void CSensorAssembly::Reset() {
  write_ = 0;
  filled_ = 0;
}

// The sensor with the largest offset reads the current line, the others an earlier one. With span
// 8, write_ 2 and a delay of 3 the slot is (2 + 8 - 3) % 8 = 7. A delay equal to span gives slot
// write_, the oldest line. With span 0 the delay is 0, so the modulo is not reached.
const BYTE* CSensorAssembly::SensorLine(int32_t sensor, const BYTE* current) const {
  const int32_t span = geometry_.span;
  const int32_t delay = std::clamp(geometry_.LargestOffset() - geometry_.offsets[sensor], 0, span);
  if (delay == 0) return current;
  return ring_.data() + static_cast<size_t>((write_ + span - delay) % span) * inputBytes_;
}

void CSensorAssembly::CopyPixels(BYTE* out, int64_t outPixel, const BYTE* line, int64_t fromPixel,
                                 int64_t count) const {
  // Pixels past the output width are dropped, and a count of zero or less copies nothing.
  count = std::min(count, outputPixels_ - outPixel);
  if (count <= 0) return;
  if (bits_ == 1) {
    CopyBits(out, outPixel, line, fromPixel, count);
    return;
  }
  const int64_t bytes = bits_ / 8;
  std::memcpy(out + outPixel * bytes, line + fromPixel * bytes, static_cast<size_t>(count * bytes));
}

// `left` at leftPixel and `right` at 0 show the same document pixel, so one index runs through
// both.
void CSensorAssembly::Joint(BYTE* out, int64_t outPixel, const BYTE* left, int64_t leftPixel, const BYTE* right,
                            int32_t overlap, bool cut) const {
  const int64_t rightPixel = 0;
  if (cut) {
    // An overlap of 50 is split 25 and 25 when centred; otherwise the left sensor supplies all of
    // it.
    const int32_t fromLeft = centred_ ? overlap / 2 : overlap;
    CopyPixels(out, outPixel, left, leftPixel, fromLeft);
    CopyPixels(out, outPixel + fromLeft, right, rightPixel + fromLeft, overlap - fromLeft);
    return;
  }
  const int64_t bytes = bits_ / 8;
  auto blend = [&](int64_t i, int32_t weightRight, int32_t total) {
    if (outPixel + i >= outputPixels_) return;
    for (int64_t c = 0; c < bytes; ++c) {
      const int32_t l = left[(leftPixel + i) * bytes + c];
      const int32_t r = right[(rightPixel + i) * bytes + c];
      out[(outPixel + i) * bytes + c] = static_cast<BYTE>((weightRight * r + (total - weightRight) * l) / total);
    }
  };
  if (overlap < kCrossFade || fadeWhole_) {
    // The right sensor's weight rises from 0: in an overlap of 50, pixel 0 is all left and pixel
    // 25 is half of each.
    for (int32_t i = 0; i < overlap; ++i) blend(i, i, overlap);
    return;
  }
  // An overlap of 160 gives 30 left pixels, 100 blended and 30 right when centred; otherwise 60
  // left pixels, then the blend up to the end.
  const int32_t before = centred_ ? (overlap - kCrossFade) / 2 : overlap - kCrossFade;
  CopyPixels(out, outPixel, left, leftPixel, before);
  for (int32_t i = 0; i < kCrossFade; ++i) blend(before + i, i, kCrossFade);
  const int32_t after = before + kCrossFade;
  CopyPixels(out, outPixel + after, right, rightPixel + after, overlap - after);
}

bool CSensorAssembly::Push(const BYTE* sorted, BYTE* out) {
  const int32_t span = geometry_.span;
  // `out` is left untouched while the ring fills. With span 0 the first line comes out at once.
  if (filled_ < span) {
    std::memcpy(ring_.data() + static_cast<size_t>(write_) * inputBytes_, sorted, static_cast<size_t>(inputBytes_));
    write_ = (write_ + 1) % span;
    ++filled_;
    return false;
  }
  // The sensors fill the line from its start without a gap; bytes of 8-bit and 24-bit lines past
  // them are made white below. Bits are set and cleared one by one in a cleared line.
  if (bits_ == 1) std::memset(out, 0x00, static_cast<size_t>(outputBytes_));
  int last = kSensors - 1;
  while (last > 0 && geometry_.widths[last] == 0) --last;
  int64_t outPixel = 0;
  int64_t startInSensor = 0;  // pixels of this sensor already given out by the joint before it
  for (int k = 0; k <= last; ++k) {
    const int32_t width = geometry_.widths[k];
    if (width == 0) continue;
    const BYTE* line = SensorLine(k, sorted);
    const int64_t base = sensorStart_[k];
    const int32_t overlap = k < last ? geometry_.overlaps[k] : 0;
    // The pixels between the joint before and the joint after: a width of 1000 with an overlap of
    // 100 on both sides leaves 800.
    const int64_t direct = width - overlap - startInSensor;
    CopyPixels(out, outPixel, line, base + startInSensor, direct);
    outPixel += std::max<int64_t>(direct, 0);
    startInSensor = 0;
    if (overlap == 0) continue;
    const bool nextEmpty = geometry_.widths[k + 1] == 0;
    const BYTE* next = SensorLine(k + 1, sorted);
    if (nextEmpty) {
      // The next sensor has no pixels to share, so this one supplies the whole overlap.
      CopyPixels(out, outPixel, line, base + width - overlap, overlap);
    } else if (bits_ == 1) {
      // Bits are never blended: the joint is cut.
      const int32_t fromLeft = centred_ ? overlap / 2 : overlap;
      CopyPixels(out, outPixel, line, base + width - overlap, fromLeft);
      CopyPixels(out, outPixel + fromLeft, next, sensorStart_[k + 1] + fromLeft, overlap - fromLeft);
    } else {
      // Only 8- and 24-bit lines get here, so the start falls on a whole byte.
      const BYTE* right = next + static_cast<size_t>(sensorStart_[k + 1] * bits_ / 8);
      Joint(out, outPixel, line, base + width - overlap, right, overlap, cut_);
    }
    outPixel += overlap;
    // The joint has used up the next sensor's first `overlap` pixels; giving them out again would
    // repeat part of the document.
    startInSensor = nextEmpty ? 0 : overlap;
  }
  if (bits_ != 1) {
    const int64_t filled = std::min(outPixel, outputPixels_) * (bits_ / 8);
    std::memset(out + filled, 0xFF, static_cast<size_t>(outputBytes_ - filled));
  }
  if (span > 0) {
    // Has to come last: slot write_ holds the oldest line, which a sensor with the full delay has
    // just read.
    std::memcpy(ring_.data() + static_cast<size_t>(write_) * inputBytes_, sorted, static_cast<size_t>(inputBytes_));
    write_ = (write_ + 1) % span;
  }
  return true;
}

}  // namespace nk
