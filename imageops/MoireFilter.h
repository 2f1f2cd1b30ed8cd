#pragma once
// Descreening of 24-bit scans: in flat areas a pixel becomes the mean of a large square window,
// near detail the mean of its 3 x 3 neighbourhood. Lines stream in and come out delayed.

#include <cstdint>
#include <vector>

#include "platform/core/Types.h"

namespace imgops {

class CMoireFilter {
 public:
  CMoireFilter() = default;
  CMoireFilter(const CMoireFilter&) = delete;
  CMoireFilter& operator=(const CMoireFilter&) = delete;
  virtual ~CMoireFilter() = default;

  BOOL Init(int width, int height, int stride, int radius, int threshold);
  // Takes count lines from rows (stride apart) and writes the finished lines to out; rows null
  // drains the lines still held. Returns the lines written.
  int Process(const BYTE* rows, BYTE* out, int count);

  int GetRowsOut() const { return rowsOut_; }

 private:
  const BYTE* Line(int imageRow) const {
    return buffer_.data() + static_cast<int64_t>(imageRow % bufferLines_) * stride_;
  }
  void AddRow(int imageRow, int sign, bool big);
  void Produce(int k, int rowsInImage, BYTE* dst);

  int width_ = 0;
  int height_ = 0;
  int stride_ = 0;
  int radius_ = 0;
  int64_t thresholdSquared_ = 0;
  int bigSize_ = 0;
  int rowsOut_ = 0;
  int rowsBuffered_ = 0;
  int bufferLines_ = 0;
  std::vector<BYTE> buffer_;
  std::vector<int64_t> squares_;
  // Per-column sums of the rows in each window: blue, green, red and (big window) the squares.
  std::vector<int32_t> bigColumns_;
  std::vector<int64_t> bigSquares_;
  std::vector<int32_t> smallColumns_;
  std::vector<double> bigInverse_;
  int bigFirst_ = 0;
  int bigLast_ = -1;
  int smallFirst_ = 0;
  int smallLast_ = -1;
};

}  // namespace imgops
