#pragma once
// One row of an A0 line drawing at 400 dpi (13,000 x 18,700): frames, grid, diagonals and
// lettering-like marks, made as it is needed; `page` moves the marks so that pages differ.

#include <cstdint>
#include <cstring>

namespace bench {

constexpr uint32_t kA0Width = 13000, kA0Height = 18700;
constexpr uint64_t kA0LineBytes = (kA0Width + 7) / 8;

inline void Span(uint8_t* row, uint32_t from, uint32_t to) {
  for (uint32_t x = from; x < to && x < kA0Width; ++x) row[x / 8] |= static_cast<uint8_t>(0x80 >> (x % 8));
}

inline void DrawA0Row(uint32_t page, uint32_t y, uint8_t* row) {
  std::memset(row, 0, kA0LineBytes);
  if (y < 40 || y >= kA0Height - 40) Span(row, 0, kA0Width);
  Span(row, 0, 40);
  Span(row, kA0Width - 40, kA0Width);
  if ((y + 37 * page) % 1100 < 3) Span(row, 200, kA0Width - 200);
  for (uint32_t x = 200 + page * 10; x < kA0Width - 200; x += 1300) Span(row, x, x + 3);
  const uint32_t d = (y * 7 / 10 + page * 100) % kA0Width;
  Span(row, d, d + 2);
  Span(row, kA0Width - d - 2, kA0Width - d);
  if ((y / 60) % 9 == 4 && y % 60 < 40)
    for (uint32_t x = 600; x < 6000; x += 36)
      if (((x * 13) ^ (y * 7) ^ page) % 11 < 6) Span(row, x, x + 4 + (x ^ y) % 9);
}

}  // namespace bench
