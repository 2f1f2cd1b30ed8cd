#pragma once
// Assembly of the lines of staggered sensors: each sensor sees a document line some lines after
// the others, so its pixels are taken from an earlier raw line held in a delay store; neighbouring
// sensors overlap and their joints are cut or blended.

#include <cstdint>
#include <vector>

#include "platform/core/Types.h"

namespace nk {

constexpr int kSensors = 5;
constexpr int kJoints = 4;

// What the scanner reports of its sensors, at the scan resolution.
struct SensorGeometry {
  int32_t widths[kSensors] = {};
  int32_t overlaps[kJoints] = {};
  int32_t offsets[kSensors] = {};  // line offsets, scaled to the scan
  int32_t baseLine = 0;
  int32_t span = 0;

  int64_t TotalWidth() const;
  int64_t TotalOverlap() const;
  int32_t LargestOffset() const;
  // Removes the first `skip` document pixels from the sensors; the raw pixels to drop at the start
  // of a line.
  int64_t ApplyLeftSkip(int64_t skip);
};

class CSensorAssembly {
 public:
  // bitsPerPixel 1, 8 or 24 (sorted lines); the output line holds outputPixels pixels.
  // `fadeWholeOverlap`: a blended joint fades linearly across its whole overlap, however wide (the
  // older colour model), rather than over at most 100 pixels.
  void Setup(const SensorGeometry& geometry, int32_t bitsPerPixel, bool cutJoints, bool centredJoints,
             int64_t outputPixels, bool fadeWholeOverlap = false);
  // One sorted raw line in; true when an assembled line was written to `out`.
  bool Push(const BYTE* sorted, BYTE* out);
  // A new pass: the delay store fills again before lines come out.
  void Reset();

  int64_t InputBytes() const { return inputBytes_; }
  int64_t OutputBytes() const { return outputBytes_; }

 private:
  const BYTE* SensorLine(int32_t sensor, const BYTE* current) const;
  void CopyPixels(BYTE* out, int64_t outPixel, const BYTE* line, int64_t fromPixel, int64_t count) const;
  void Joint(BYTE* out, int64_t outPixel, const BYTE* left, int64_t leftPixel, const BYTE* right, int32_t overlap,
             bool cut) const;

  SensorGeometry geometry_;
  int32_t bits_ = 8;
  bool cut_ = false;
  bool centred_ = false;
  bool fadeWhole_ = false;
  int64_t outputPixels_ = 0;
  int64_t inputBytes_ = 0;
  int64_t outputBytes_ = 0;
  int64_t sensorStart_[kSensors] = {};
  std::vector<BYTE> ring_;
  int32_t write_ = 0;
  int32_t filled_ = 0;
};

}  // namespace nk
