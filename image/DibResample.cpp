// Resizing by streaming: each output row is made from one, two or four source rows, whatever the
// image's size, and written at once into the new image.

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "image/Dib.h"
#include "image/NotSupportedException.h"
#include "image/ResampleKernels.h"
#include "image/Tile.h"

namespace img {

namespace {

// Scales an image row by row, reading the source once from top to bottom. Resize stretches it to
// the full target; ResizeFitted keeps the aspect, fills the margins with the background and takes
// its rows from a CResizeRows. That object gets one Start after the source is opened, then one
// Next per scaled row, and holds the one, two or four source rows its method needs. Integer
// accumulators decide when to read on, so no rounding error builds up down the image. Unusable
// sizes give null, failed reads or writes throw.
struct Fit {
  int w = 1, h = 1, x0 = 0, y0 = 0;
};

// The picture's size inside the target with the aspect kept, and where it goes.
Fit FitInto(SIZE size, int width, int height, int centre) {
  // The tighter side decides: 200 x 100 into 100 x 100 gives 0.5, so the picture is 100 x 50 and,
  // centred, starts at row 25.
  const long double s = std::min(static_cast<long double>(size.cy) / height, static_cast<long double>(size.cx) / width);
  Fit f;
  // The lower bound keeps thin pictures visible: 1000 x 1 into 100 x 100 would round to a height
  // of 0.
  f.w = static_cast<int>(std::clamp<long double>(std::floor(s * width + 0.5L), 1, size.cx));
  f.h = static_cast<int>(std::clamp<long double>(std::floor(s * height + 0.5L), 1, size.cy));
  if (centre) {
    f.x0 = (size.cx - f.w) / 2;
    f.y0 = (size.cy - f.h) / 2;
  }
  return f;
}

// Ends the source's read however the operation leaves.
struct ReadGuard {
  CDib& image;
  ~ReadGuard() { image.EndAccess(1); }
};

void ReadLine(CDib& source, BYTE* line) {
  if (source.ReadLines(line, 1) != 1) throw CNotSupportedException("short read of the source image");
}

void WriteLine(CDib& result, const BYTE* line) {
  if (result.WriteLines(line, 1) != 1) throw CNotSupportedException("the resized image refused a line");
}

std::vector<BYTE> NewLine(int64_t stride) { return std::vector<BYTE>(static_cast<size_t>(stride) + 4, 0); }

}  // namespace

// Makes the scaled rows of a fitted resize one after another.
class CResizeRows {
 public:
  virtual ~CResizeRows() = default;
  // Called once the source is open for reading; w x h is the scaled picture.
  virtual void Start(CDib& source, int w, int h) = 0;
  virtual void Next(BYTE* scaled) = 0;
};

namespace {

// Each output row adds the source height to acc_, each row read takes the scaled height off. From
// 4 rows to 2, acc_ goes 4, 2 (row 0 shown), 6, 4, 2 (row 2 shown); from 2 to 4, the rows shown
// are 0, 0, 1, 1.
class CNearestRows : public CResizeRows {
 public:
  void Start(CDib& source, int w, int h) override {
    source_ = &source;
    w_ = w;
    h_ = h;
    line_ = NewLine(source.GetLineStride());
    acc_ = source.GetHeight();
    // When not shrinking, acc_ starts no larger than h_, so the first Next reads nothing and needs
    // row 0 here.
    if (h >= source.GetHeight()) ReadLine(source, line_.data());
  }
  void Next(BYTE* scaled) override {
    while (acc_ > h_) {
      ReadLine(*source_, line_.data());
      acc_ -= h_;
    }
    source_->ResampleLineNearest(scaled, line_.data(), w_, source_->GetWidth());
    acc_ += source_->GetHeight();
  }

 private:
  CDib* source_ = nullptr;
  int w_ = 1, h_ = 1;
  int64_t acc_ = 0;
  std::vector<BYTE> line_;
};

class CBilinearRows : public CResizeRows {
 public:
  void Start(CDib& source, int w, int h) override {
    source_ = &source;
    w_ = w;
    h_ = h;
    for (auto& b : buffers_) b = NewLine(source.GetLineStride());
    ReadLine(source, buffers_[0].data());
    row0_ = row1_ = 0;
    if (source.GetHeight() > 1) {
      ReadLine(source, buffers_[1].data());
      row1_ = 1;
    }
  }
  void Next(BYTE* scaled) override {
    const int64_t H = source_->GetHeight();
    // acc_ stays below h_ between calls, so v runs from 0 to 255 and is the lower row's weight:
    // acc_ 2 of h_ 4 gives 128, an even mix.
    const int v = static_cast<int>(acc_ * 256 / h_);
    source_->ResampleLineBilinear(scaled, w_, buffers_[row0_].data(), buffers_[row1_].data(), source_->GetWidth(), v,
                                  256 - v);
    acc_ += H;
    while (acc_ >= h_) {
      ++advances_;
      // advances_ is the source index of the upper row, and the next read is wanted only if a row
      // lies below it. It goes into the buffer the old upper row leaves free. At the bottom both
      // indexes name the last row, which is then repeated.
      if (advances_ < H - 1) {
        const int free = 1 - row1_;
        ReadLine(*source_, buffers_[free].data());
        row0_ = row1_;
        row1_ = free;
      } else {
        row0_ = row1_;
      }
      acc_ -= h_;
    }
  }

 private:
  CDib* source_ = nullptr;
  int w_ = 1, h_ = 1;
  int64_t acc_ = 0, advances_ = 0;
  std::vector<BYTE> buffers_[2];
  int row0_ = 0, row1_ = 0;
};

// window_ names the buffers of rows -1, 0, +1 and +2 around the current position. At the top row 0
// also stands in for row -1, and at the bottom the last row is repeated. Sliding the window moves
// indexes, not pixels.
class CBicubicRows : public CResizeRows {
 public:
  void Start(CDib& source, int w, int h) override {
    source_ = &source;
    w_ = w;
    h_ = h;
    const int H = source.GetHeight();
    for (auto& b : buffers_) b = NewLine(source.GetLineStride());
    for (int i = 0; i < std::min(H, 4); ++i) ReadLine(source, buffers_[i].data());
    if (H >= 3)
      window_ = {0, 0, 1, 2};
    else if (H == 2)
      window_ = {0, 0, 1, 1};
    else
      window_ = {0, 0, 0, 0};
  }
  void Next(BYTE* scaled) override {
    const int64_t H = source_->GetHeight();
    const int i = static_cast<int>(acc_ * 256 / h_);
    const int distances[4] = {i + 256, i, 256 - i, 512 - i};
    const BYTE* rows[4];
    for (int k = 0; k < 4; ++k) rows[k] = buffers_[window_[k]].data();
    source_->ResampleLineBicubic(scaled, w_, rows, source_->GetWidth(), distances, source_->GetWidth() - 1);
    acc_ += H;
    while (acc_ >= h_) {
      ++advances_;
      window_ = {window_[1], window_[2], window_[3], window_[3]};
      if (advances_ < H - 2) {
        // Start has already put row 3 into buffer 3, so the first advance just links it. The
        // second reads row 4 into buffer 0, whose row 0 has by then left the window.
        if (advances_ > 1) ReadLine(*source_, buffers_[refill_].data());
        window_[3] = refill_;
      }
      refill_ = (refill_ + 1) % 4;
      acc_ -= h_;
    }
  }

 private:
  CDib* source_ = nullptr;
  int w_ = 1, h_ = 1;
  int64_t acc_ = 0, advances_ = 0;
  std::vector<BYTE> buffers_[4];
  std::array<int, 4> window_{};
  int refill_ = 3;
};

}  // namespace

std::unique_ptr<CDib> CDib::Resize(SIZE size, plat::CProgressBar* progress) {
  if (size.cx < 1 || size.cy < 1 || writing_ || grid_.empty()) return nullptr;
  std::unique_ptr<CDib> result = MakeResult(size.cx, size.cy);
  std::vector<BYTE> out = NewLine(result->GetLineStride());
  std::vector<BYTE> line = NewLine(lineStride_);
  if (!BeginAccess(0, 0)) throw CNotSupportedException("the source image cannot be read");
  // Created after BeginAccess has succeeded, so EndAccess is not called for a read that never
  // began.
  ReadGuard guard{*this};
  int64_t acc = height_;
  if (size.cy >= height_) ReadLine(*this, line.data());
  for (int y = 0; y < size.cy; ++y) {
    while (acc > size.cy) {
      ReadLine(*this, line.data());
      acc -= size.cy;
    }
    ResampleLineNearest(out.data(), line.data(), size.cx, width_);
    WriteLine(*result, out.data());
    acc += height_;
    if (progress) progress->OffsetPos(1);
  }
  result->EndAccess(1);
  return result;
}

std::unique_ptr<CDib> CDib::ResizeFitted(SIZE size, int background, int centre, plat::CProgressBar* progress,
                                         CResizeRows& rows) {
  if (size.cx < 1 || size.cy < 1 || writing_ || grid_.empty()) return nullptr;
  const Fit fit = FitInto(size, width_, height_, centre);
  std::unique_ptr<CDib> result = MakeResult(size.cx, size.cy);
  std::vector<BYTE> out = NewLine(result->GetLineStride());
  std::vector<BYTE> scaled = NewLine(LineStrideFor(fit.w));
  // PutBits replaces just the picture's columns, so this one fill serves the top margin and the
  // sides of all picture rows.
  prototype_->FillLine(out.data(), background, size.cx);
  auto advance = [progress] {
    if (progress) progress->OffsetPos(1);
  };
  if (!BeginAccess(0, 0)) throw CNotSupportedException("the source image cannot be read");
  {
    ReadGuard guard{*this};
    for (int y = 0; y < fit.y0; ++y, advance()) WriteLine(*result, out.data());
    rows.Start(*this, fit.w, fit.h);
    for (int y = 0; y < fit.h; ++y, advance()) {
      rows.Next(scaled.data());
      prototype_->PutBits(out.data(), fit.x0, fit.x0 + fit.w, scaled.data());
      WriteLine(*result, out.data());
    }
  }
  // The line still holds the last picture row, which would otherwise be repeated through the
  // bottom margin.
  prototype_->FillLine(out.data(), background, size.cx);
  for (int y = fit.y0 + fit.h; y < size.cy; ++y, advance()) WriteLine(*result, out.data());
  result->EndAccess(1);
  return result;
}

// The row maker carries its position and buffers, so a new one is made for each resize.
std::unique_ptr<CDib> CDib::ResizeNearest(SIZE size, int background, int centre, plat::CProgressBar* progress) {
  CNearestRows rows;
  return ResizeFitted(size, background, centre, progress, rows);
}

std::unique_ptr<CDib> CDib::ResizeBilinear(SIZE size, int background, int centre, plat::CProgressBar* progress) {
  CBilinearRows rows;
  return ResizeFitted(size, background, centre, progress, rows);
}

std::unique_ptr<CDib> CDib::ResizeBicubic(SIZE size, int background, int centre, plat::CProgressBar* progress) {
  CBicubicRows rows;
  return ResizeFitted(size, background, centre, progress, rows);
}

// For rows of one byte per pixel; a is the weight of r1 and b that of r0. CDibMono replaces it for
// packed bits.
void CDib::ResampleLineBilinear(BYTE* dst, int n, const BYTE* r0, const BYTE* r1, int m, int a, int b) {
  const BYTE* rows[2] = {r0, r1};
  kernels::BilinearRow<1>(n, m, a, b, [&](int r, int i, int) { return rows[r][i]; },
                          [&](int j, const int* v) { dst[j] = static_cast<BYTE>(v[0]); });
}

void CDib::ResampleLineBicubic(BYTE* dst, int n, const BYTE* const rows[4], int m, const int distances[4], int last) {
  kernels::BicubicRow<1>(n, m, GetBicubicWeights(), distances, last, [&](int r, int i, int) { return rows[r][i]; },
                         [&](int j, const int* v) { dst[j] = static_cast<BYTE>(v[0]); });
}

}  // namespace img
