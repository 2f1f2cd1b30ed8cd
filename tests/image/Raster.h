/*
 * Holds test images as one 32-bit value per pixel, top row first, and converts them to and from
 * the packed bottom-up rows that a CDib takes and gives. A test makes a source with Pattern,
 * streams it in with WriteRaster, reads it back with ReadRaster, and compares by SameRaster
 * against a Raster transformed here pixel by pixel. PackRow, UnpackRow, PaddingIsClear and both
 * streaming helpers share StrideFor, so they agree on where each row starts.
 */
#pragma once
// A plain pixel array as the reference against which images are checked, and the helpers that
// stream one into an image and back out.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "image/Dib.h"
#include "image/Tile.h"

using namespace img;

// Depths are 1, 8 or 24; a value stays within Mask(), since SameRaster compares whole 32-bit
// values.
struct Raster {
  int w = 0, h = 0, bits = 8;
  std::vector<uint32_t> px;  // row 0 at the top

  Raster() = default;
  Raster(int width, int height, int depth) : w(width), h(height), bits(depth), px(size_t(width) * height) {}
  uint32_t& at(int x, int y) { return px[size_t(y) * w + x]; }
  uint32_t at(int x, int y) const { return px[size_t(y) * w + x]; }
  uint32_t Mask() const { return bits == 1 ? 1u : bits == 8 ? 0xFFu : 0xFFFFFFu; }
};

// Bytes per row, rounded up to a multiple of 4: 33 pixels of 1 bit give (33 + 31) / 32 * 4 = 8.
// The product is 64-bit so that wide rows don't overflow.
inline int StrideFor(int bits, int width) { return int((int64_t(width) * bits + 31) / 32 * 4); }

inline Raster Pattern(int w, int h, int bits, uint32_t seed) {
  Raster r(w, h, bits);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      uint32_t v = uint32_t(x) * 2654435761u ^ (uint32_t(y) + seed) * 40503u;
      // Folds high bits into the low ones that the mask keeps. Both multipliers are odd, so
      // without this a 1-bit pattern would be a plain checkerboard.
      v ^= v >> 13;
      r.at(x, y) = v & r.Mask();
    }
  return r;
}

inline void PackRow(const Raster& r, int y, BYTE* dst) {
  // Clears the padding, and also the pixel bits, because the 1-bit branch only ORs in ones.
  std::memset(dst, 0, size_t(StrideFor(r.bits, r.w)));
  for (int x = 0; x < r.w; ++x) {
    const uint32_t v = r.at(x, y);
    if (r.bits == 1) {
      // Leftmost pixel in the highest bit: x = 10 sets 0x20 in byte 1.
      if (v) dst[x / 8] |= BYTE(0x80 >> (x % 8));
    } else if (r.bits == 8) {
      dst[x] = BYTE(v);
    } else {
      dst[3 * x] = BYTE(v), dst[3 * x + 1] = BYTE(v >> 8), dst[3 * x + 2] = BYTE(v >> 16);
    }
  }
}

inline void UnpackRow(Raster& r, int y, const BYTE* src) {
  for (int x = 0; x < r.w; ++x) {
    if (r.bits == 1)
      r.at(x, y) = (src[x / 8] >> (7 - x % 8)) & 1;
    else if (r.bits == 8)
      r.at(x, y) = src[x];
    else
      r.at(x, y) = uint32_t(src[3 * x]) | uint32_t(src[3 * x + 1]) << 8 | uint32_t(src[3 * x + 2]) << 16;
  }
}

// Padding bits and bytes past the width of a delivered row must be 0.
inline bool PaddingIsClear(const Raster& r, const BYTE* row) {
  // Counted in bits. A 1-bit row of 10 pixels has a 4-byte stride, so bits 10 to 31 are checked.
  const int used = r.bits == 1 ? r.w : r.w * (r.bits / 8) * 8;
  const int stride = StrideFor(r.bits, r.w);
  for (int bit = used; bit < stride * 8; ++bit)
    if ((row[bit / 8] >> (7 - bit % 8)) & 1) return false;
  return true;
}

inline Raster Mirrored(const Raster& s) {
  Raster r(s.w, s.h, s.bits);
  for (int y = 0; y < s.h; ++y)
    for (int x = 0; x < s.w; ++x) r.at(x, y) = s.at(s.w - 1 - x, y);
  return r;
}

inline Raster Inverted(const Raster& s) {
  Raster r = s;
  // The mask drops the upper bits that ~ sets: 0x10 at 8 bits becomes 0xEF.
  for (auto& v : r.px) v = ~v & s.Mask();
  return r;
}

// Counter-clockwise as shown.
inline Raster Rotated(const Raster& s, int angle) {
  if (angle == 0) return s;
  if (angle == 180) {
    Raster r(s.w, s.h, s.bits);
    for (int y = 0; y < s.h; ++y)
      for (int x = 0; x < s.w; ++x) r.at(x, y) = s.at(s.w - 1 - x, s.h - 1 - y);
    return r;
  }
  // Width and height swap. At 90 the source's right column becomes the top row; any other angle
  // left here is handled as 270, where the left column, read upwards, does.
  Raster r(s.h, s.w, s.bits);
  for (int y = 0; y < r.h; ++y)
    for (int x = 0; x < r.w; ++x) r.at(x, y) = angle == 90 ? s.at(s.w - 1 - y, x) : s.at(y, s.h - 1 - x);
  return r;
}

// The caller keeps first + count within s.h; nothing checks it.
inline Raster Rows(const Raster& s, int first, int count) {
  Raster r(s.w, count, s.bits);
  std::copy(s.px.begin() + int64_t(first) * s.w, s.px.begin() + int64_t(first + count) * s.w, r.px.begin());
  return r;
}

// Streams `lines` lines of src into an open image in blocks of `chunk` (bottom-up buffers); with
// order 1 the blocks start at the bottom of src.
inline void WriteRaster(CDib& dib, const Raster& src, int order, int chunk, int lines) {
  const int stride = StrideFor(src.bits, src.w);
  std::vector<BYTE> buf(size_t(stride) * chunk);
  for (int done = 0; done < lines;) {
    const int n = std::min(chunk, lines - done);
    for (int j = 0; j < n; ++j) {
      // With 10 rows and chunk 4, the first block holds rows 3, 2, 1, 0 for order 0 and rows 9, 8,
      // 7, 6 for order 1.
      const int row = order == 0 ? done + n - 1 - j : src.h - 1 - done - j;
      PackRow(src, row, buf.data() + size_t(j) * stride);
    }
    // A failed ASSERT leaves only this function, so the caller goes on unless it checks for
    // failure.
    ASSERT_EQ(dib.WriteLines(buf.data(), n), n);
    done += n;
  }
}

// Reads the whole image turned by `rotation`, in blocks of `chunk`, and checks row padding.
inline Raster ReadRaster(CDib& dib, int bits, int rotation, int order, int chunk) {
  const bool turned = rotation == 90 || rotation == 270;
  Raster r(turned ? dib.GetHeight() : dib.GetWidth(), turned ? dib.GetWidth() : dib.GetHeight(), bits);
  const int stride = StrideFor(bits, r.w);
  // The extra last byte is a sentinel, checked after each block to catch a write past a full
  // chunk.
  std::vector<BYTE> buf(size_t(stride) * chunk + 1, 0xA5);
  EXPECT_EQ(dib.BeginAccess(rotation, order), 1);
  for (int done = 0; done < r.h;) {
    const int n = std::min(chunk, r.h - done);
    EXPECT_EQ(dib.ReadLines(buf.data(), n), n);
    // Stops on any failure so far in the test, including earlier ones; rows not yet read stay 0,
    // and EndAccess still runs.
    if (::testing::Test::HasFailure()) break;
    for (int j = 0; j < n; ++j) {
      // Buffer line 0 is the lowest line of the block.
      const int row = order == 0 ? done + n - 1 - j : r.h - 1 - done - j;
      UnpackRow(r, row, buf.data() + size_t(j) * stride);
      if (!PaddingIsClear(r, buf.data() + size_t(j) * stride)) ADD_FAILURE() << "padding set in row " << row;
    }
    EXPECT_EQ(buf.back(), 0xA5) << "read past the buffer";
    done += n;
  }
  dib.EndAccess(1);
  return r;
}

inline ::testing::AssertionResult SameRaster(const Raster& want, const Raster& got) {
  // Sizes must match before at() is used on both; the depth is not compared.
  if (want.w != got.w || want.h != got.h)
    return ::testing::AssertionFailure() << "size " << got.w << "x" << got.h << ", want " << want.w << "x" << want.h;
  for (int y = 0; y < want.h; ++y)
    for (int x = 0; x < want.w; ++x)
      if (want.at(x, y) != got.at(x, y))
        return ::testing::AssertionFailure() << "pixel (" << x << ", " << y << ") is " << got.at(x, y) << ", want "
                                             << want.at(x, y);
  return ::testing::AssertionSuccess();
}

// The tiles cover the image exactly, row by row and column by column, with no gap or overlap.
inline ::testing::AssertionResult TilesCoverImage(const CDib& dib) {
  int top = 0;
  for (int row = 0; row < dib.GetTileRows(); ++row) {
    // A bottom of -1 means not yet known: the row's first tile sets it and the others must match
    // it.
    int left = 0, bottom = -1;
    for (int col = 0; col < dib.GetTileColumns(); ++col) {
      const CTile* t = dib.GetTile(col, row);
      if (!t) return ::testing::AssertionFailure() << "no tile at " << col << ", " << row;
      const RECT& r = t->GetRect();
      if (bottom < 0) bottom = r.bottom;
      if (r.left != left || r.top != top || r.bottom != bottom)
        return ::testing::AssertionFailure() << "tile " << col << ", " << row << " at " << r.left << ", " << r.top
                                           << " - " << r.right << ", " << r.bottom << "; want left " << left
                                           << ", top " << top;
      // Right and bottom are exclusive, so each tile must start exactly where the previous one
      // ended.
      left = r.right;
    }
    if (left != dib.GetWidth()) return ::testing::AssertionFailure() << "row " << row << " ends at " << left;
    top = bottom;
  }
  if (top != dib.GetHeight()) return ::testing::AssertionFailure() << "tiles end at row " << top;
  return ::testing::AssertionSuccess();
}
