#include "app/ViewCursors.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "platform/ui/Cursor.h"

namespace kelda {
namespace {

constexpr int kSize = 32;
constexpr uint32_t kBlack = 0xFF000000u, kWhite = 0xFFFFFFFFu;

struct Picture {
  std::vector<uint32_t> argb = std::vector<uint32_t>(kSize * kSize, 0);
  void Set(int x, int y, uint32_t c) {
    if (x >= 0 && y >= 0 && x < kSize && y < kSize) argb[size_t(y) * kSize + x] = c;
  }
  // A black stroke with a white rim, so that it shows on any page.
  void Dot(int x, int y) {
    for (int dy = -1; dy <= 1; ++dy)
      for (int dx = -1; dx <= 1; ++dx)
        if (argb[size_t(std::clamp(y + dy, 0, kSize - 1)) * kSize + std::clamp(x + dx, 0, kSize - 1)] != kBlack)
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
};

}  // namespace

void RegisterViewCursors() {
  static bool done = false;
  if (done) return;
  done = true;
  Picture loupe;  // a lens with its handle; the hot spot in the lens's centre
  loupe.Circle(11, 11, 8);
  loupe.Line(17, 17, 28, 28);
  loupe.Line(18, 17, 29, 28);
  ui::RegisterCursor(kCursorLoupe, loupe.argb.data(), kSize, kSize, 11, 11);
  Picture point;  // a cross with a small square
  point.Cross(15, 10);
  for (int i = 12; i <= 18; ++i) {
    point.Dot(i, 12);
    point.Dot(i, 18);
    point.Dot(12, i);
    point.Dot(18, i);
  }
  ui::RegisterCursor(kCursorPoint, point.argb.data(), kSize, kSize, 15, 15);
  Picture tool;  // a thin cross
  tool.Cross(15, 12);
  ui::RegisterCursor(kCursorTool, tool.argb.data(), kSize, kSize, 15, 15);
  Picture placed = tool;  // the cross with a ring: a point is placed
  placed.Circle(15, 15, 5);
  ui::RegisterCursor(kCursorToolPlaced, placed.argb.data(), kSize, kSize, 15, 15);
  Picture pan;  // four arrows
  pan.Cross(15, 13);
  for (int i = 1; i <= 4; ++i) {
    pan.Line(15 - i, 2 + i, 15 + i, 2 + i);
    pan.Line(15 - i, 28 - i, 15 + i, 28 - i);
    pan.Line(2 + i, 15 - i, 2 + i, 15 + i);
    pan.Line(28 - i, 15 - i, 28 - i, 15 + i);
  }
  ui::RegisterCursor(kCursorPan, pan.argb.data(), kSize, kSize, 15, 15);
}

}  // namespace kelda
