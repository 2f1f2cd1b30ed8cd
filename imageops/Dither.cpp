/*
 * Turns grey or 24-bit rows into 1-bit rows by comparing each pixel with a cell of a fixed matrix
 * built at compile time. Init must come first, since it sets the size, the grey table and the row
 * count. ConvertLine advances that count on each call, so the pattern repeats every 16 rows.
 */
#include "imageops/Dither.h"

#include "imageops/BitRow.h"
#include "imageops/GreyTable.h"

namespace imgops {
namespace {

struct Matrix {
  BYTE m[16][16];
};

// Two 2 x 2 patterns interleaved over the four bits of the row and column numbers.
constexpr Matrix MakeMatrix() {
  constexpr int P[2][2] = {{3, 1}, {0, 2}};
  constexpr int Q[2][2] = {{2, 1}, {0, 3}};
  Matrix out{};
  for (int r = 0; r < 16; ++r)
    for (int c = 0; c < 16; ++c) {
      auto bit = [](int v, int k) { return (v >> k) & 1; };
      // The lowest bits weigh most, so neighbouring cells differ widely: cell (0, 0) is 64 * 3 +
      // 16 * 2 + 4 * 3 + 2 = 238, cell (0, 1) is 110.
      const int v = 64 * P[bit(r, 0)][bit(c, 0)] + 16 * Q[bit(r, 1)][bit(c, 1)] + 4 * P[bit(r, 2)][bit(c, 2)] +
                    Q[bit(r, 3)][bit(c, 3)];
      out.m[r][c] = static_cast<BYTE>(v);
    }
  // No grey lies below 0: the one empty cell would never print, so it holds 1.
  out.m[15][0] = 1;
  return out;
}

constexpr Matrix kDitherMatrix = MakeMatrix();

}  // namespace

BYTE CDither::Matrix(int row, int column) { return kDitherMatrix.m[row & 15][column & 15]; }

BOOL CDither::Init(const ConvertDepthInfo* info) {
  if (!CopyGreyTable(greyTable, *info, 255)) return FALSE;
  TakeSize(*info);
  threshold = info->threshold;
  rowCounter = 0;
  return TRUE;
}

int CDither::ConvertLine(BYTE* dst, const BYTE* src) {
  const int column = rowCounter % 16;
  ++rowCounter;
  // The comparisons below are strict and the cells hold 1..255, so grey 0 always sets its bit and
  // grey 255 never does.
  auto t = [column](int64_t j) { return unsigned(kDitherMatrix.m[j % 16][column]); };
  if (bitsPerPixel == 24)
    return static_cast<int>(PackBitRow(dst, width, [&](int64_t j) { return unsigned(ThresholdGrey(src + 3 * j)) < t(j); }));
  if (bitsPerPixel != 8) return 0;
  if (greyTable.empty()) return static_cast<int>(PackBitRow(dst, width, [&](int64_t j) { return src[j] < t(j); }));
  const BYTE* table = greyTable.data();
  return static_cast<int>(PackBitRow(dst, width, [&](int64_t j) { return table[src[j]] < t(j); }));
}

}  // namespace imgops
