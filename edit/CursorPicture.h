#pragma once
// A 32 x 32 cursor picture drawn in black strokes with a white rim, so that it shows on any page;
// the views and the editing operations draw their own cursors with it.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace kelda {

struct CursorPicture {
  static constexpr int kSize = 32;
  static constexpr uint32_t kBlack = 0xFF000000u, kWhite = 0xFFFFFFFFu;
  std::vector<uint32_t> argb = std::vector<uint32_t>(kSize * kSize, 0);

  void Set(int x, int y, uint32_t c) {
    if (x >= 0 && y >= 0 && x < kSize && y < kSize) argb[size_t(y) * kSize + size_t(x)] = c;
  }
  void Dot(int x, int y) {
    for (int dy = -1; dy <= 1; ++dy)
      for (int dx = -1; dx <= 1; ++dx)
        if (argb[size_t(std::clamp(y + dy, 0, kSize - 1)) * kSize + size_t(std::clamp(x + dx, 0, kSize - 1))] != kBlack)
          Set(x + dx, y + dy, kWhite);
    Set(x, y, kBlack);
  }
  void Line(int x0, int y0, int x1, int y1) {
    const int n = std::max(std::abs(x1 - x0), std::abs(y1 - y0));
    for (int i = 0; i <= n; ++i) Dot(x0 + (x1 - x0) * i / std::max(n, 1), y0 + (y1 - y0) * i / std::max(n, 1));
  }
  void Circle(int cx, int cy, int r) {
    for (int a = 0; a < 360; a += 3) {
      const double t = a * 3.14159265358979 / 180;
      Dot(cx + int(std::lround(r * std::cos(t))), cy + int(std::lround(r * std::sin(t))));
    }
  }
  void Cross(int c, int arm) {
    Line(c - arm, c, c + arm, c);
    Line(c, c - arm, c, c + arm);
  }
  void Box(int x0, int y0, int x1, int y1) {
    Line(x0, y0, x1, y0);
    Line(x1, y0, x1, y1);
    Line(x1, y1, x0, y1);
    Line(x0, y1, x0, y0);
  }
};

}  // namespace kelda
