/*
 * Turns an image with two shears while its blocks stream through. ShearRow moves each source line
 * sideways by whole pixels into a ring of rows; ComposeLine then cuts a result line out of the
 * ring in vertical bands, each band one ring row further on. Shearing changes lengths slightly,
 * which is made up by dropping pixels evenly along the rows and repeating rows evenly down the
 * image. Init must succeed before PutLines, and finished lines must be fetched before the next
 * PutLines, which starts the store over.
 */
#include "imageops/Deskew.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>

#include "imageops/DDegree.h"

namespace imgops {

namespace {

int64_t RoundUp(int64_t v, int64_t unit) { return (v + unit - 1) / unit * unit; }

// Copies the pixels [start, end) of a 1-bit row to the same place in another.
void CopyBits(uint8_t* dst, const uint8_t* src, int64_t start, int64_t end) {
  // Bits are merged singly up to a byte boundary, so pixels an earlier band wrote into the same
  // byte survive. For 3 to 21 that is pixels 3..7, then byte 1 whole, then 16..20; for 3 to 6 this
  // loop does it all.
  while (start < end && (start & 7) != 0) {
    const uint8_t bit = static_cast<uint8_t>(0x80 >> (start & 7));
    dst[start >> 3] = static_cast<uint8_t>((dst[start >> 3] & ~bit) | (src[start >> 3] & bit));
    ++start;
  }
  const int64_t wholeEnd = end & ~int64_t{7};
  if (start < wholeEnd) {
    std::memcpy(dst + (start >> 3), src + (start >> 3), static_cast<size_t>((wholeEnd - start) >> 3));
    start = wholeEnd;
  }
  for (; start < end; ++start) {
    const uint8_t bit = static_cast<uint8_t>(0x80 >> (start & 7));
    dst[start >> 3] = static_cast<uint8_t>((dst[start >> 3] & ~bit) | (src[start >> 3] & bit));
  }
}

}  // namespace

int64_t CDeskew::ShearOffset(int64_t t, int64_t steps, int64_t e, int64_t width) {
  int64_t s = (t - steps / 2) * e;
  // Division truncates toward zero, which would give 0 on both sides of it; lowering the value
  // avoids that once the caller divides. At width 100, -30 becomes -130 and gives -1, while 60
  // stays and gives 0.
  if (s - width / 2 < 0) s -= 2 * (width / 2);
  return s;
}

double CDeskew::CosineDeficit(int f, int width) {
  const double q = static_cast<double>(f) / width;
  // s approximates the angle whose tangent is q, and the return value is 1 - cos s by its series.
  // A slope of 0.1 gives about 0.005: one pixel in 200 is dropped, one row in 200 repeated.
  const double s = q * (1 - q * q * (q * q / 5 + 0.3333333333333333));
  return s * s / 2 * (1 - s * s / 12);
}

int CDeskew::Init(double angleDegrees, DeskewParam* param) {
  if (param == nullptr) return kBadCall;
  mode_ = param->mode;
  if (mode_ == 0) return InitShear(angleDegrees, param);
  if (mode_ == 1) return InitRotate(angleDegrees, param);
  return kNotSupported;
}

int CDeskew::PutLines(const uint8_t* lines, int count) {
  return mode_ == 1 ? PutLinesRotate(lines, count) : PutLinesShear(lines, count);
}

const uint8_t* CDeskew::GetOutputLines() const {
  if (store_.empty()) return nullptr;
  return store_.data() + static_cast<int64_t>(storeLines_ - waiting_) * lineStride_;
}

int64_t CDeskew::GetWorkBytes() const {
  int64_t bytes = static_cast<int64_t>(store_.size() + scratch_.size()) +
                  static_cast<int64_t>(bandEnds_.size() + fieldIndex_.size()) * 4;
  for (const std::vector<uint8_t>& row : ring_) bytes += static_cast<int64_t>(row.size());
  return bytes;
}

int CDeskew::InitRotate(double, DeskewParam*) { return kNotSupported; }

int CDeskew::PutLinesRotate(const uint8_t*, int) { return kNotSupported; }

void CDeskew::FreeWork() {
  ready_ = false;
  bandEnds_.clear();
  store_.clear();
  store_.shrink_to_fit();
  ring_.clear();
  ring_.shrink_to_fit();
  fieldIndex_.clear();
  scratch_.clear();
}

int CDeskew::SetUpGeometry(double angleDegrees, const DeskewParam* param) {
  // Earlier work goes first, so an Init that fails from here on leaves the engine not ready.
  FreeWork();
  if (param->width <= 0 || param->height <= 0 || param->alignment == 0 || param->linesPerBlock < 1) {
    return kBadCall;
  }
  width_ = param->width;
  height_ = param->height;
  const int64_t bytes = pixelBits_ == 1    ? (int64_t{width_} + 7) / 8
                        : pixelBits_ == 8 ? int64_t{width_}
                                          : 3 * int64_t{width_};
  const int64_t stride = RoundUp(bytes, param->alignment);
  if (stride > INT32_MAX / 2) return kBadCall;
  lineBytes_ = static_cast<int>(bytes);
  lineStride_ = static_cast<int>(stride);
  linesPerBlock_ = param->linesPerBlock;
  const uint32_t fill = static_cast<uint32_t>(param->fillValue);
  if (pixelBits_ == 1) {
    fill_[0] = fill_[1] = fill_[2] = fill != 0 ? 0xFF : 0x00;
  } else {
    fill_[0] = static_cast<uint8_t>(fill);
    fill_[1] = static_cast<uint8_t>(fill >> 8);
    fill_[2] = static_cast<uint8_t>(fill >> 16);
  }
  e_ = CDDegree().ShiftForAngle(angleDegrees, width_);
  f_ = std::abs(e_);
  // f_ / width_ is the slope, and one above 1/8 is refused. A zero f_ must not get past here
  // either, since InitShear divides by 2 * f_.
  if (8 * int64_t{f_} > width_) return kAngleTooLarge;
  if (f_ == 0) return kNoShift;
  c_ = CosineDeficit(f_, width_);
  return kOk;
}

bool CDeskew::AllocateWork(int64_t ringRows, int64_t ringRowBytes) {
  try {
    // One call can finish more lines than it is given, because of the tail after the last source
    // line, so the store holds a ring's worth beyond a block.
    storeLines_ = static_cast<int>(linesPerBlock_ + ringRows);
    store_.assign(static_cast<size_t>(storeLines_ * int64_t{lineStride_}), 0);
    ring_.assign(static_cast<size_t>(ringRows), std::vector<uint8_t>(static_cast<size_t>(ringRowBytes)));
  } catch (const std::bad_alloc&) {
    FreeWork();
    return false;
  }
  n_ = static_cast<int>(ringRows);
  rowBytes_ = ringRowBytes;
  ringHead_ = 0;
  taken_ = 0;
  verticalSum_ = 0;
  waiting_ = 0;
  linesOut_ = 0;
  // The first n_ steps load the ring and each later one finishes a line, which makes height_
  // lines. Callers set t_ themselves after this.
  steps_ = int64_t{height_} + n_;
  return true;
}

void CDeskew::FillPixels(uint8_t* dst, int64_t pixels) const {
  if (pixelBits_ != 24) {
    std::memset(dst, fill_[0], static_cast<size_t>(pixels));
    return;
  }
  for (int64_t i = 0; i < pixels; ++i) std::memcpy(dst + 3 * i, fill_, 3);
}

void CDeskew::FillWholeRow(uint8_t* row) {
  if (pixelBits_ != 24) {
    FillPixels(row, rowBytes_);
    return;
  }
  FillPixels(row, rowBytes_ / 3);
  std::memset(row + rowBytes_ / 3 * 3, 0, static_cast<size_t>(rowBytes_ % 3));
}

int CDeskew::InitShear(double angleDegrees, DeskewParam* param) {
  if (const int r = SetUpGeometry(angleDegrees, param); r != kOk) return r;
  const int64_t w = width_;
  const int64_t lastEnd = pixelBits_ == 1 ? int64_t{lineBytes_} * 8 : w;
  int64_t n = 1;
  try {
    for (int64_t k = 0;; ++k) {
      // Band ends lie w / f apart, rounded, with about half a band at either side. Width 800 and
      // f_ 10 give 40, 120, ... 760 and the closing 800, so n is 11.
      const int64_t b = (f_ + (2 * k + 1) * w) / (2 * int64_t{f_});
      if (pixelBits_ == 1 ? b / 8 >= lineBytes_ : b >= w) break;
      bandEnds_.push_back(static_cast<int32_t>(b));
      ++n;
    }
    bandEnds_.push_back(static_cast<int32_t>(lastEnd));
  } catch (const std::bad_alloc&) {
    FreeWork();
    return kNoMemory;
  }
  // o is the number of rows that repeats add over the height. Half of them come off the leading
  // fill rows, which keeps the picture centred; a ring with fewer leading rows than that cannot do
  // the shear.
  const int64_t o = static_cast<int64_t>(height_ * c_ + 0.5);
  if (n / 2 < o / 2) {
    FreeWork();
    return kNotSupported;
  }
  int64_t p = n / 2 - o / 2;
  if (n / 2 != o / 2 && e_ > 0) --p;
  drop_ = static_cast<int>(c_ * width_ + 0.5);
  const int64_t rowBytes = pixelBits_ == 1    ? (drop_ + 7) / 8 + int64_t{lineStride_} + 2
                           : pixelBits_ == 8 ? RoundUp(w + drop_, 4)
                                             : RoundUp(3 * w + 3 * int64_t{drop_}, 4);
  std::vector<int32_t> bands = std::move(bandEnds_);
  if (!AllocateWork(n, rowBytes)) return kNoMemory;
  bandEnds_ = std::move(bands);

  // Drop flags, evenly spread: kept as the field position of each result pixel (8/24-bit) or the
  // pixels dropped before each byte (1-bit).
  try {
    double sum = 0;
    if (pixelBits_ == 1) {
      fieldIndex_.assign(static_cast<size_t>(lineBytes_), 0);
      int32_t dropped = 0;
      for (int b = 0; b < lineBytes_; ++b) {
        fieldIndex_[b] = dropped;
        // c_ is added once per byte, so the limits are an eighth of the per-pixel 0.5 and 1.0
        // below. With c_ 0.003 the sum passes 0.0625 at byte 20, and byte 21 is the first to read
        // one pixel further on.
        sum += c_;
        if (sum > 0.0625) sum -= 0.125, ++dropped;
      }
      scratch_.assign(static_cast<size_t>(lineBytes_) + 4, fill_[0]);
    } else {
      fieldIndex_.assign(static_cast<size_t>(width_), 0);
      int32_t dropped = 0;
      for (int j = 0; j < width_; ++j) {
        sum += c_;
        if (sum > 0.5) sum -= 1.0, ++dropped;
        fieldIndex_[j] = j + dropped;
      }
    }
  } catch (const std::bad_alloc&) {
    FreeWork();
    return kNoMemory;
  }
  // These rows stand above the image; the first source line goes into ring row p.
  for (int64_t k = 0; k < p; ++k) FillWholeRow(RingRow(static_cast<int>(k)));
  t_ = p;
  ready_ = true;
  return kOk;
}

int CDeskew::CheckPut(const uint8_t* lines, int count) const {
  if (!ready_ || lines == nullptr || count < 1 || count > linesPerBlock_) return kBadCall;
  if (count > height_ - taken_) return kBadCall;
  if (linesOut_ >= height_) return kStoreFull;
  return kOk;
}

const uint8_t* CDeskew::NextSourceLine() {
  const uint8_t* line = block_ + static_cast<int64_t>(blockCount_ - 1 - blockTaken_) * lineStride_;
  ++blockTaken_;
  ++taken_;
  return line;
}

uint8_t* CDeskew::NextStoreLine() {
  if (waiting_ >= storeLines_ || linesOut_ >= height_) return nullptr;
  return store_.data() + static_cast<int64_t>(storeLines_ - 1 - waiting_) * lineStride_;
}

void CDeskew::ComposeLine(uint8_t* out) {
  int64_t start = 0;
  const int pixelBytes = pixelBits_ / 8;
  for (int k = 0; k < n_; ++k) {
    const int64_t end = bandEnds_[k];
    // Neighbouring bands read neighbouring ring rows, which is the vertical shear; the sign of e_
    // decides whether bands further right read later or earlier rows.
    const uint8_t* src = e_ > 0 ? RingRow(k) : RingRow(n_ - 1 - k);
    if (pixelBits_ == 1) {
      CopyBits(out, src, start, end);
    } else {
      std::memcpy(out + start * pixelBytes, src + start * pixelBytes,
                  static_cast<size_t>((end - start) * pixelBytes));
    }
    start = end;
  }
  if (pixelBits_ == 1 && (width_ & 7) != 0) {
    // Width 10 leaves 2 pixels in the last byte: 0xFF00 >> 2 ends in 0xC0, which keeps just those.
    out[lineBytes_ - 1] &= static_cast<uint8_t>(0xFF00 >> (width_ & 7));
  }
  std::memset(out + lineBytes_, 0, static_cast<size_t>(lineStride_ - lineBytes_));
}

void CDeskew::ShearRowBits(uint8_t* row, const uint8_t* src, int64_t h) {
  // The source between fill bytes, its padding bits fill as well, so that any eight pixels that
  // overlap the line can be read from it.
  std::memcpy(scratch_.data() + 2, src, static_cast<size_t>(lineBytes_));
  if ((width_ & 7) != 0) {
    const uint8_t keep = static_cast<uint8_t>(0xFF00 >> (width_ & 7));
    uint8_t& last = scratch_[static_cast<size_t>(lineBytes_) + 1];
    last = static_cast<uint8_t>((last & keep) | (fill_[0] & ~keep));
  }
  for (int b = 0; b < lineBytes_; ++b) {
    const int64_t start = 8 * int64_t{b} + (drop_ != 0 ? fieldIndex_[b] : 0) - h;
    if (start >= width_ || start <= -8) {
      row[b] = fill_[0];
      continue;
    }
    // The 16 skips the two fill bytes in front. For start 5, bit 21 lies in scratch byte 2 and the
    // pair is shifted right by 3, leaving source pixels 5..12.
    const int64_t bit = start + 16;
    const uint8_t* p = scratch_.data() + (bit >> 3);
    const unsigned pair = (static_cast<unsigned>(p[0]) << 8) | p[1];
    row[b] = static_cast<uint8_t>(pair >> (8 - (bit & 7)));
  }
}

namespace {

// Result pixel `to` of a sheared row takes source pixel `from`, or the fill outside the line.
template <int kPixelBytes>
void ShearPixels(uint8_t* row, const uint8_t* src, const uint8_t* fill, int64_t width, int64_t first,
                 int64_t count, const int32_t* fieldIndex, int64_t h) {
  for (int64_t j = 0; j < count; ++j) {
    const int64_t from = (fieldIndex ? fieldIndex[j] : j) - h;
    const uint8_t* p = from >= 0 && from < width ? src + from * kPixelBytes : fill;
    uint8_t* q = row + (first + j) * kPixelBytes;
    for (int c = 0; c < kPixelBytes; ++c) q[c] = p[c];
  }
}

}  // namespace

void CDeskew::ShearRow(uint8_t* row, const uint8_t* src, int64_t h) {
  if (pixelBits_ == 1) {
    ShearRowBits(row, src, h);
    return;
  }
  // Without drops result pixel j is source pixel j - h; with them the first result pixel is the
  // fill and pixel j + 1 takes field pixel fieldIndex[j].
  const int64_t w = width_;
  const int64_t first = drop_ == 0 ? 0 : 1;
  const int32_t* index = drop_ == 0 ? nullptr : fieldIndex_.data();
  if (pixelBits_ == 8) {
    if (first != 0) row[0] = fill_[0];
    ShearPixels<1>(row, src, fill_, w, first, w - first, index, h);
  } else {
    if (first != 0) std::memcpy(row, fill_, 3);
    ShearPixels<3>(row, src, fill_, w, first, w - first, index, h);
  }
}

int CDeskew::PutLinesShear(const uint8_t* lines, int count) {
  if (const int r = CheckPut(lines, count); r != kOk) return r;
  block_ = lines;
  blockCount_ = count;
  blockTaken_ = 0;
  waiting_ = 0;
  for (;;) {
    if (t_ >= steps_) return kOk;
    bool repeat = false;
    verticalSum_ += c_;
    if (verticalSum_ > 0.5) {
      verticalSum_ -= 1.0;
      repeat = true;
    }
    uint8_t* row = nullptr;
    const uint8_t* predecessor = nullptr;
    if (t_ < n_) {
      row = RingRow(static_cast<int>(t_));
      if (t_ > 0) predecessor = RingRow(static_cast<int>(t_ - 1));
    } else {
      uint8_t* out = NextStoreLine();
      if (out == nullptr) return kStoreFull;
      // The line is composed before the ring turns, because the turn hands the oldest row over to
      // be overwritten.
      ComposeLine(out);
      ++waiting_;
      ++linesOut_;
      RotateRing();
      row = RingRow(n_ - 1);
      predecessor = RingRow(n_ - 2);
    }
    if (taken_ >= height_) {
      FillWholeRow(row);
    } else if (repeat && predecessor != nullptr) {
      // A repeat takes no source line, so the block's next line waits for the following step.
      std::memcpy(row, predecessor, static_cast<size_t>(rowBytes_));
    } else {
      const uint8_t* src = NextSourceLine();
      // Half the dropped pixels are added to the shift, so the shortened row stays centred.
      ShearRow(row, src, ShearOffset(t_, steps_, e_, width_) / width_ + drop_ / 2);
      // The call ends when its block is used up, except after the image's last line: then the loop
      // runs on with fill rows until the remaining lines are out.
      if (blockTaken_ == blockCount_ && taken_ < height_) {
        ++t_;
        return kOk;
      }
    }
    ++t_;
  }
}

}  // namespace imgops
