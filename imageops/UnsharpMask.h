#pragma once
// Scan-time 3 x 3 edge enhancement over a ring of three lines, for 8-bit grey and 24-bit scans.

#include <vector>

#include "platform/core/Types.h"

namespace imgops {

class CUnsharpMask {
 public:
  CUnsharpMask() = default;
  CUnsharpMask(const CUnsharpMask&) = delete;
  CUnsharpMask& operator=(const CUnsharpMask&) = delete;
  virtual ~CUnsharpMask() = default;

  virtual BOOL Init(int width, int height, int stride);
  // Pushes count lines (stride apart); the finished lines replace them from rows on.
  virtual int ProcessRows(BYTE* rows, int count) = 0;
  // ProcessRows, and once the whole image is in, the remaining lines as well, into the room of
  // capacity lines at rows.
  int Run(BYTE* rows, int count, int capacity);

  int GetRowsIn() const { return rowsIn_; }
  int GetRowsOut() const { return rowsOut_; }

 protected:
  // Returns true when a centre line is ready.
  bool Push(const BYTE* row);

  int height_ = 0;
  int width_ = 0;
  int stride_ = 0;
  int ringSize_ = 3;
  int rowsIn_ = 0;
  int rowsOut_ = 0;
  int topMissing_ = 3;
  int bottomRows_ = 3;
  std::vector<BYTE> ring_[3];
  int newest_ = 2;
};

class CUnsharpMask8BppCalc : public CUnsharpMask {
 public:
  int ProcessRows(BYTE* rows, int count) override;

 protected:
  // Bytes of one line's pixels: channels are filtered alike, each against its own neighbours.
  virtual int RowBytes() const { return width_; }
  virtual int Channels() const { return 1; }
  void FilterLine(BYTE* out) const;
  const BYTE* RingLine(int position) const { return ring_[(newest_ + 1 + position) % 3].data(); }

  int upper_ = 0;
  int centre_ = 1;
  int lower_ = 2;
};

class CUnsharpMask24BppCalc : public CUnsharpMask8BppCalc {
 public:
  BOOL Init(int width, int height, int stride) override;

 protected:
  int RowBytes() const override { return rowBytes_; }
  int Channels() const override { return 3; }

  int rowBytes_ = 0;
};

}  // namespace imgops
