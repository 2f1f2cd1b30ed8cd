#pragma once
// Line-shear correction: a document edge that should run straight along the feed arrives shifted
// by a few lines from one side of the sensor to the other. Each vertical band of a corrected line
// is taken from a different raw line. Works on raw bytes; knows only the line width.

#include <cstdint>
#include <vector>

#include "platform/core/Types.h"

namespace nk {

class CTilt {
 public:
  // Most lines one Process call may hand over.
  static constexpr int32_t kMaxLinesPerCall = 255;

  CTilt() = default;
  virtual ~CTilt() = default;
  CTilt(const CTilt&) = delete;
  CTilt& operator=(const CTilt&) = delete;

  // slopeLines lines of shift over slopeWidth pixels, for lines of `pixels` pixels; 0, or 10 when
  // the store cannot be had.
  int32_t Setup(int32_t slopeWidth, int32_t slopeLines, int32_t pixels, int32_t bitsPerPixel);
  // Corrects lines in place: *lineCount raw lines in (at most kMaxLinesPerCall), corrected lines
  // out. Band count - 1 lines stay behind, waiting for the later lines their right bands need.
  int32_t Process(BYTE* lines, int32_t* lineCount);

  int32_t Shift() const { return shift_; }
  int32_t BandCount() const { return bandCount_; }
  int32_t LineBytes() const { return lineBytes_; }
  int32_t BufferedLines() const { return bufferedLines_; }
  const std::vector<int32_t>& BandEdges() const { return bandEdges_; }

 private:
  int32_t bufferedLines_ = 0;
  int32_t shift_ = 0;
  int32_t bandCount_ = 0;
  int32_t lineBytes_ = 0;
  std::vector<BYTE> store_;
  std::vector<int32_t> bandEdges_;
};

}  // namespace nk
