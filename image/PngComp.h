#pragma once
// PNG codec of packed blocks: a block of blue-green-red rows as an in-memory PNG stream, through
// libpng's memory callbacks. libpng errors end the call with 0; they never unwind past libpng.

#include "image/DataComp.h"

namespace img {

class CPngComp : public CDataComp {
 public:
  static constexpr int kColourRgb = 2;

  // How the encoder spends its time: zlib's level and strategy, and libpng's row filters (the
  // PNG_FILTER_* bits). The default is what work-file tiles use; benchmarks try the others.
  struct Tuning {
    int level;
    int strategy;
    int filters;
  };
  static const Tuning kWorkFileTuning;

  explicit CPngComp(int colourType, const Tuning& tuning = kWorkFileTuning);

  // Large enough for an incompressible block: stored deflate blocks, the filter byte of every row
  // and the chunk framing.
  int64_t GetMaxSize(int lines, int lineBytes) override;
  // Lines and width come from the stream, which must fit in lines x lineBytes; the result is the
  // packed bytes consumed, or 0 on a bad stream.
  int64_t Decompress(BYTE* dst, const BYTE* packed, int lines, int width, int lineBytes,
                     int64_t packedLen) override;
  // The stream's length; 0 on failure (dst must hold GetMaxSize(lines, lineBytes) bytes).
  int64_t Compress(BYTE* dst, const BYTE* src, int lines, int width, int lineBytes) override;
  std::unique_ptr<CDataComp> NewSame() const override;

  int GetBitDepth() const { return bitDepth_; }
  int GetColourType() const { return colourType_; }

 private:
  int bitDepth_ = 8;
  int colourType_;
  Tuning tuning_;
};

}  // namespace img
