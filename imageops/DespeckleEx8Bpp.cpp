/*
 * Removes specks from 8-bit lines, or 24-bit ones when channels_ is 3, by judging each pixel
 * against the median of the square around it. ProcessLines copies input into a ring of medianSize_
 * lines; once that is full, PushLine takes its centre line, works out the medians and enters the
 * coded pixels in the speck window. When that window is full too, EmitLine gives back its top
 * line. Output lags input by medianRadius_ + maxSpeck_ lines, so a flush must end each image.
 */
#include "imageops/DespeckleEx8Bpp.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace imgops {

BOOL CDespeckleEx8Bpp::Init(int width, int bytesPerLine, int maxSpeck, int foreground,
                            BOOL lightPass) {
  foreground_ = foreground;
  const int64_t minBytes = int64_t{width} * channels_;
  if (minBytes > bytesPerLine) return 0;
  if (!AllocateWindow(width, bytesPerLine, static_cast<int>(minBytes), maxSpeck, lightPass, true)) {
    return 0;
  }
  // The size is odd so that there is a centre line: maxSpeck 4 and 5 both give size 5 and radius
  // 2.
  medianSize_ = (maxSpeck / 2) * 2 + 1;
  medianRadius_ = medianSize_ / 2;
  contrast_ = 8;
  try {
    medianWindow_.assign(static_cast<size_t>(medianSize_),
                         std::vector<BYTE>(static_cast<size_t>(bytesPerLine)));
    medianOrder_.resize(static_cast<size_t>(medianSize_));
    histogram_.assign(256, 0);
    medianLines_.resize(static_cast<size_t>(medianSize_));
  } catch (const std::bad_alloc&) {
    FreeBuffers();
    return 0;
  }
  for (int i = 0; i < medianSize_; ++i) medianOrder_[i] = i;
  medianFilled_ = 0;
  medianPending_ = 0;
  return 1;
}

void CDespeckleEx8Bpp::FreeBuffers() {
  CDespeckleEx::FreeBuffers();
  medianWindow_.clear();
  medianOrder_.clear();
  histogram_.clear();
  medianFilled_ = 0;
  medianPending_ = 0;
}

void CDespeckleEx8Bpp::PushMedianLine(const BYTE* line) {
  const size_t bytes = static_cast<size_t>(bytesPerLine_);
  // A count of 0 marks the start of an image. With size 5 the first line goes to all five slots
  // but counts as three, so two more lines fill the window and leave the first one at the centre,
  // slot 2.
  if (medianFilled_ == 0) {
    // The first line of the image stands in for the lines above it.
    for (int i = 0; i < medianSize_; ++i) std::memcpy(MedianWindowLine(i), line, bytes);
    medianFilled_ = medianRadius_ + 1;
  } else {
    std::memcpy(MedianWindowLine(medianFilled_), line, bytes);
    ++medianFilled_;
  }
}

void CDespeckleEx8Bpp::RotateMedianLines() {
  // Only slot numbers move; the oldest line's buffer becomes the last slot, which the next
  // PushMedianLine overwrites.
  std::rotate(medianOrder_.begin(), medianOrder_.begin() + 1, medianOrder_.end());
  --medianFilled_;
}

// Running median (a histogram that drops one column and takes one per pixel); the median is the
// value with rank c * c / 2 + 1, found by moving from the last one.
void CDespeckleEx8Bpp::MedianLine(BYTE* out) {
  const int c = medianSize_;
  const int r = medianRadius_;
  const int rank = c * c / 2;
  const int last = width_ - 1;
  const int step = channels_;
  for (int i = 0; i < c; ++i) medianLines_[i] = MedianWindowLine(i);
  const BYTE* const* lines = medianLines_.data();
  int* histogram = histogram_.data();
  for (int ch = 0; ch < channels_; ++ch) {
    std::fill(histogram_.begin(), histogram_.end(), 0);
    for (int x = -r; x <= r; ++x) {
      const int at = std::clamp(x, 0, last) * step + ch;
      for (int i = 0; i < c; ++i) ++histogram[lines[i][at]];
    }
    int median = 0;
    int below = 0;
    for (int x = 0; x <= last; ++x) {
      if (x > 0) {
        // Both columns are clamped as in the initial fill, so the column that leaves was counted
        // before and the histogram keeps c * c samples.
        const int gone = std::clamp(x - r - 1, 0, last) * step + ch;
        const int come = std::clamp(x + r, 0, last) * step + ch;
        for (int i = 0; i < c; ++i) {
          const int g = lines[i][gone];
          const int n = lines[i][come];
          --histogram[g];
          ++histogram[n];
          below += (n < median) - (g < median);
        }
      }
      while (below > rank) below -= histogram[--median];
      while (below + histogram[median] <= rank) below += histogram[median++];
      out[x * step + ch] = static_cast<BYTE>(median);
    }
  }
}

// The argument is ignored: the line comes from the centre of the median window, which must be full
// at this point.
void CDespeckleEx8Bpp::PushLine(const BYTE* line) {
  (void)line;
  const int at = NextLine();
  const BYTE* centre = MedianWindowLine(medianRadius_);
  BYTE* raw = Raw(at);
  BYTE* medians = Medians(at);
  std::memcpy(raw, centre, static_cast<size_t>(bytesPerLine_));
  MedianLine(medians);
  BYTE* codes = Codes(at);
  for (int x = 0; x < width_; ++x) {
    bool dark = false;
    bool light = false;
    for (int ch = 0; ch < channels_; ++ch) {
      const int v = raw[x * channels_ + ch];
      const int m = medians[x * channels_ + ch];
      dark = dark || m - v > contrast_;
      light = light || v - m > contrast_;
    }
    // The difference must exceed contrast_: with 8 and a median of 200, 191 is dark and 192 is
    // not. Dark wins when channels disagree.
    codes[x] = dark ? kDark : light ? kLight : kNeither;
  }
  ++linesInWindow_;
  ++realLines_;
}

void CDespeckleEx8Bpp::RemoveSpeckAt(int x) {
  points_.clear();
  overflow_ = false;
  Codes(1)[x] = kVisited;
  points_.push_back({x, 1});
  for (int d : {0, 7, 6, 5}) FillFrom(d, x, 1);
  FinishSpeck();
}

int CDespeckleEx8Bpp::ProcessLines(BYTE* lines, int count, BOOL flush) {
  if (!ready_ || lines == nullptr) return -1;
  if (count <= 0) return 0;
  int produced = 0;
  auto feed = [&](const BYTE* line) {
    PushMedianLine(line);
    if (!MedianWindowFull()) return;
    PushLine(MedianWindowLine(medianRadius_));
    --medianPending_;
    if (WindowFull()) {
      // Output overwrites the input buffer. produced never passes the index of the line being fed,
      // and that line is already copied, so no unread line is lost.
      EmitLine(lines + static_cast<int64_t>(produced) * bytesPerLine_);
      ++produced;
    }
    RotateMedianLines();
  };
  if (!flush) {
    for (int i = 0; i < count; ++i) {
      ++medianPending_;
      feed(lines + static_cast<int64_t>(i) * bytesPerLine_);
    }
    return produced;
  }
  // Below the image the median window repeats the last line, as it repeats the first above it.
  std::vector<BYTE> lastLine;
  while (produced < count && medianPending_ > 0) {
    if (lastLine.empty()) {
      const BYTE* from = MedianWindowLine(medianFilled_ - 1);
      lastLine.assign(from, from + bytesPerLine_);
    }
    feed(lastLine.data());
  }
  medianFilled_ = 0;
  medianPending_ = 0;
  return DrainWindow(lines, count, produced);
}

}  // namespace imgops
