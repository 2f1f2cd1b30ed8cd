#pragma once
// The 1-bit run-length line code: each row is coded as the lengths of its alternating white and black
// runs in 4-bit codes, rows equal to the one before as repeats, and rows that would not shrink
// literally. The same row code, without the block framing, is the raster row of the raw plotter
// output, which calls AllocBuffers and EncodeLine directly.
//
// Block: rows and bits per row as big-endian 16-bit values, then the rows, then the escape 0x02.

#include <vector>

#include "image/DataComp.h"

namespace img {

class CVelComp : public CDataComp {
 public:
  // lines x (lineBytes + 10).
  int64_t GetMaxSize(int lines, int lineBytes) override;
  // Only the packed stream is used: its header gives rows and row length, and dst receives
  // rows x row length bytes, which must fit in lines x lineBytes. 1, or 0 on a bad stream (escape
  // 0x06, runs, literals or repeats past a row or past the header's row count, codes past packedLen).
  int64_t Decompress(BYTE* dst, const BYTE* packed, int lines, int width, int lineBytes,
                     int64_t packedLen) override;
  // Bytes written, or 0 when lineBytes is not a multiple of 4 or the header cannot hold the size.
  int64_t Compress(BYTE* dst, const BYTE* src, int lines, int width, int lineBytes) override;
  std::unique_ptr<CDataComp> NewSame() const override;

  // Prepares the code buffer for rows of lineBytes; 1, or std::bad_alloc.
  int AllocBuffers(int lineBytes);
  // The row code of one row, closed by the escape endCode; out holds 4 x lineBytes + 2 bytes.
  // Returns the bytes written.
  int EncodeLine(const BYTE* row, BYTE* out, int lineBytes, int endCode);
  static int WriteRepeat(int count, BYTE* out);
  static int WriteLiteral(BYTE* out, const BYTE* row, int length);

 private:
  std::vector<BYTE> code_;
};

}  // namespace img
