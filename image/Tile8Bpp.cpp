#include "image/Tile8Bpp.h"

#include <algorithm>
#include <cstring>

namespace img {

int CTile8Bpp::GetLineBytes(int width) const { return width * PixelBytes(); }
int CTile8Bpp::GetLineStride(int width) const { return (width * PixelBytes() + 3) / 4 * 4; }
std::unique_ptr<CTile> CTile8Bpp::NewTile() const { return std::make_unique<CTile8Bpp>(); }

int CTile8Bpp::GetBits(BYTE* dst, const BYTE* row, int x0, int x1) {
  if (x1 > x0) std::memcpy(dst, row + x0 * PixelBytes(), static_cast<size_t>(x1 - x0) * PixelBytes());
  return 1;
}

int CTile8Bpp::PutBits(BYTE* row, int x0, int x1, const BYTE* src) {
  if (x0 == x1) return 1;
  const int lo = std::min(x0, x1), hi = std::max(x0, x1);
  std::memcpy(row + lo * PixelBytes(), src, static_cast<size_t>(hi - lo) * PixelBytes());
  return 1;
}

void CTile8Bpp::ShiftBits(BYTE* dst, const BYTE* src, int count, int shift) {
  if (count > 0) std::memcpy(dst, src + shift * PixelBytes(), static_cast<size_t>(count) * PixelBytes());
}

int CTile8Bpp::PutLinePart(const BYTE* src, int line, int x0, int x1, int srcOffset) {
  if (!LinePartInRange(line, x0, x1) || srcOffset < 0) return 0;
  const bool loaded = LoadForOperation();
  PutBits(LineAddress(line), x0, x1, src + srcOffset * PixelBytes());
  modified_ = 1;
  EndOperation(loaded);
  return 1;
}

int CTile8Bpp::MirrorLine(BYTE* row, int width) {
  const int p = PixelBytes();
  for (int i = 0, j = width - 1; i < j; ++i, --j)
    for (int c = 0; c < p; ++c) std::swap(row[i * p + c], row[j * p + c]);
  return 1;
}

void CTile8Bpp::FillLine(BYTE* row, int value, int width) { std::memset(row, value & 0xFF, width); }

int CTile8Bpp::CopyTransparent(BYTE* dst, const BYTE* src, int width, uint32_t key) {
  const BYTE k = static_cast<BYTE>(key);
  for (int i = 0; i < width; ++i)
    if (src[i] != k) dst[i] = src[i];
  return 1;
}

namespace {

// Destination row i, pixel j takes the source pixel that `from` names; rows of P-byte pixels.
template <int P, class From>
void TurnPixels(BYTE* dst, int dstStride, const BYTE* src, int srcStride, int dstRows, int dstWidth, From from) {
  for (int i = 0; i < dstRows; ++i) {
    BYTE* out = dst + static_cast<int64_t>(i) * dstStride;
    for (int j = 0; j < dstWidth; ++j) {
      const auto [x, r] = from(i, j);
      const BYTE* in = src + static_cast<int64_t>(r) * srcStride + x * P;
      for (int c = 0; c < P; ++c) out[j * P + c] = in[c];
    }
  }
}

template <class From>
void Turn(int p, BYTE* dst, int dstStride, const BYTE* src, int srcStride, int dstRows, int dstWidth, From from) {
  std::memset(dst, 0, static_cast<size_t>(dstStride) * dstRows);
  if (p == 1)
    TurnPixels<1>(dst, dstStride, src, srcStride, dstRows, dstWidth, from);
  else
    TurnPixels<3>(dst, dstStride, src, srcStride, dstRows, dstWidth, from);
}

struct PixelAt {
  int x, row;
};

}  // namespace

// Destination row i is source column i, pixel j its tile line j (buffer row height - 1 - j).
void CTile8Bpp::RotateCopy90(BYTE* dst, const BYTE* src, int width, int height) {
  Turn(PixelBytes(), dst, GetLineStride(height), src, GetLineStride(width), width, height,
       [height](int i, int j) { return PixelAt{i, height - 1 - j}; });
}

// Destination row i is source column width - 1 - i, pixel j its buffer row j.
void CTile8Bpp::RotateCopy270(BYTE* dst, const BYTE* src, int width, int height) {
  Turn(PixelBytes(), dst, GetLineStride(height), src, GetLineStride(width), width, height,
       [width](int i, int j) { return PixelAt{width - 1 - i, j}; });
}

}  // namespace img
