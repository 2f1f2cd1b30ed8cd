#include "image/Tile8Bpp.h"

#include <algorithm>
#include <cstdint>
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
  bool loaded = false;
  PutBits(LineForWrite(line, loaded), x0, x1, src + srcOffset * PixelBytes());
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

// Destination pixel (i, j) (row i, pixel j) is the source pixel at from + i * colStep + j * rowStep
// bytes; rows of P-byte pixels. Turned in square blocks so that the rows read and the rows written
// both stay in the first-level cache. Every pixel is written, so only the padding is cleared.
// Three-byte pixels are moved four bytes at a time, the fourth landing where the next pixel goes;
// destination row `shortRow` reads its pixels three bytes at a time, as the fourth byte after a
// pixel there may lie past the source buffer.
template <int P>
void TurnPixels(BYTE* dst, int dstStride, const BYTE* from, int64_t colStep, int64_t rowStep, int dstRows,
                int dstWidth, int shortRow) {
  constexpr int kBlock = 32;
  for (int i0 = 0; i0 < dstRows; i0 += kBlock) {
    const int i1 = std::min(i0 + kBlock, dstRows);
    for (int j0 = 0; j0 < dstWidth; j0 += kBlock) {
      const int j1 = std::min(j0 + kBlock, dstWidth);
      for (int i = i0; i < i1; ++i) {
        BYTE* out = dst + static_cast<int64_t>(i) * dstStride + j0 * P;
        const BYTE* in = from + i * colStep + j0 * rowStep;
        int j = j0;
        if (P == 3 && i != shortRow) {
          for (; j < j1 - 1; ++j, in += rowStep, out += 3) {
            uint32_t v;
            std::memcpy(&v, in, 4);
            std::memcpy(out, &v, 4);
          }
        }
        for (; j < j1; ++j, in += rowStep, out += P) std::memcpy(out, in, P);
      }
    }
  }
  const int bytes = dstWidth * P;
  if (bytes < dstStride)
    for (int i = 0; i < dstRows; ++i) std::memset(dst + static_cast<int64_t>(i) * dstStride + bytes, 0, dstStride - bytes);
}

// A quarter turn of a width x height buffer: by 90 destination row i is source column i, its pixel
// j tile line j (buffer row height - 1 - j); by 270 row i is column width - 1 - i, pixel j buffer
// row j.
void Turn(int p, BYTE* dst, int dstStride, const BYTE* src, int srcStride, int width, int height, bool by90) {
  if (width <= 0 || height <= 0) return;
  const int x0 = by90 ? 0 : width - 1, r0 = by90 ? height - 1 : 0;
  const BYTE* from = src + static_cast<int64_t>(r0) * srcStride + static_cast<int64_t>(x0) * p;
  const int64_t colStep = by90 ? p : -p;
  const int64_t rowStep = by90 ? -static_cast<int64_t>(srcStride) : srcStride;
  // Only the last column's pixels can have no byte after them in the buffer, when rows have no padding.
  const int shortRow = width * p == srcStride ? (by90 ? width - 1 : 0) : -1;
  if (p == 1)
    TurnPixels<1>(dst, dstStride, from, colStep, rowStep, width, height, shortRow);
  else
    TurnPixels<3>(dst, dstStride, from, colStep, rowStep, width, height, shortRow);
}

}  // namespace

void CTile8Bpp::RotateCopy90(BYTE* dst, const BYTE* src, int width, int height) {
  Turn(PixelBytes(), dst, GetLineStride(height), src, GetLineStride(width), width, height, true);
}

void CTile8Bpp::RotateCopy270(BYTE* dst, const BYTE* src, int width, int height) {
  Turn(PixelBytes(), dst, GetLineStride(height), src, GetLineStride(width), width, height, false);
}

}  // namespace img
