#pragma once
// Four-point correction: a quadrilateral of the source becomes a rectangle of the result, which
// has the source's size. Each result row is a straight walk through the source between two points
// on the quadrilateral's left and right edges, so only the rows one walk spans (a small ring of
// recent source lines) are held, never the whole source.
//   whole image:  set the fields, Prepare (SetUp), Correct or Run
//   streaming:    set the fields, SetUp, ProcessLines ... until every result row is out

#include <memory>
#include <vector>

#include "platform/core/ProgressBar.h"
#include "platform/core/Types.h"

namespace img {
class CDib;
}

namespace imgops {

class CFullColorTo256Color;

class C4PCorrect {
 public:
  C4PCorrect() = default;
  virtual ~C4PCorrect();
  C4PCorrect(const C4PCorrect&) = delete;
  C4PCorrect& operator=(const C4PCorrect&) = delete;

  // Settings, written before SetUp.
  POINT corners[4]{};       // source pixels, in order around the quadrilateral (either direction)
  RECT targetRect{};        // result pixels; each pair in either order
  int interpolate = 0;      // 0 nearest, else interpolated
  int fillValue = 0;        // 1-bit 0/1, grey value, palette index, COLORREF
  const RGBQUAD* palette = nullptr;
  int paletteEntries = 0;
  int maxRowsPerCall = 1;   // streaming: result rows per call at most
  int destStride = 0;       // streaming: bytes between result rows in the caller's buffer
  int srcRowBytes = 0;      // streaming: bytes of one source row in the caller's input

  // A row into `row`, or into the engine's own output row when null -> 1.
  virtual int ResampleRowNearest(BYTE* row);
  virtual int ResampleRowInterpolated(BYTE* row);
  virtual void FillRow(BYTE* row, int bytes);
  virtual int RowBytes(int width);
  // -> 1, or 0 when the corners or the rectangle cannot be mapped (or memory runs out).
  virtual int SetUp(int height, int width);

  int Prepare(img::CDib* source);
  // A new image of the source's size and kind, or null when the source cannot be read.
  std::unique_ptr<img::CDib> Correct(img::CDib* source, plat::CProgressBar* progress);
  int Run(img::CDib* source, img::CDib* result, plat::CProgressBar* progress);
  // -> result rows written (destStride apart), or -1 when sampling fails. *outputFull is 1 when the
  // call stopped at maxRowsPerCall rows; the caller then passes the rest of its rows again.
  int ProcessLines(const BYTE* sourceRows, BYTE* resultRows, int rowCount, int* outputFull, BOOL lastCall);

  // Source rows the last ProcessLines call took from its input.
  int RowsConsumed() const { return consumed_; }
  int Width() const { return width_; }
  int Height() const { return height_; }
  int RingLines() const { return ringLines_; }

 struct Point2 {
    double x = 0, y = 0;
  };

 protected:

  // The source row of line y, or null when it is not in the ring (or outside the image).
  const BYTE* RingLine(int64_t y) const;
  BYTE* OutputRow(BYTE* row) { return row ? row : output_.data(); }
  // The row's source end points.
  void RowPoints(int r, Point2& left, Point2& right) const;

  // The byte-depth samplers: the row's pixels as runs along source lines, nearest or bilinear, at
  // most the width. `channels` bytes a pixel come out; with `colours` the source holds indices into
  // it (3 bytes an entry), else the samples themselves. `fill` gives the channels of the fill.
  void SampleRuns(BYTE* out, int channels, const BYTE* fill, double offset, bool interpolated,
                  const BYTE* colours) const;

  int width_ = 0;
  int height_ = 0;
  int rowBytes_ = 0;
  Point2 s00_, s0h_, swh_, sw0_;
  int ringLines_ = 0;
  std::vector<BYTE> ringStore_;
  std::vector<BYTE*> ring_;  // ring_[0] holds source line ringFirst_
  int64_t linesRead_ = 0;
  int64_t ringFirst_ = 0;
  std::vector<BYTE> output_;
  Point2 left_, right_;  // the current row's points
  int rowsDone_ = 0;
  int consumed_ = 0;

 private:
  // Moves the ring on by one line and returns the row that becomes the newest.
  BYTE* AdvanceRing();
  void TakeLine(const BYTE* line);
  BYTE* SampleRow(BYTE* row);
};

class C4PCorrect8Bpp : public C4PCorrect {
 public:
  C4PCorrect8Bpp() { fillValue = 255; }
  int ResampleRowNearest(BYTE* row) override;
  int ResampleRowInterpolated(BYTE* row) override;
  int RowBytes(int width) override;

};

class C4PCorrect8BppPal : public C4PCorrect8Bpp {
 public:
  C4PCorrect8BppPal();
  ~C4PCorrect8BppPal() override;
  int ResampleRowInterpolated(BYTE* row) override;
  int SetUp(int height, int width) override;

 private:
  BYTE colours_[256 * 3]{};  // blue, green, red per entry
  std::vector<BYTE> colourRow_;
  std::unique_ptr<CFullColorTo256Color> converter_;
};

class C4PCorrect24Bpp : public C4PCorrect {
 public:
  // White: a fill of 255 would be red as a colour.
  C4PCorrect24Bpp() { fillValue = 0xFFFFFF; }
  int ResampleRowNearest(BYTE* row) override;
  int ResampleRowInterpolated(BYTE* row) override;
  void FillRow(BYTE* row, int bytes) override;
  int RowBytes(int width) override;

 private:
  void FillPixel(BYTE* pixel) const;
};

}  // namespace imgops
