#include "edit/EditCursors.h"

#include <cstdint>
#include <algorithm>
#include <cstdlib>
#include <vector>

#include "platform/ui/Cursor.h"

namespace kelda {
namespace {

constexpr int kSize = 32;
constexpr uint32_t kBlack = 0xFF000000u, kWhite = 0xFFFFFFFFu;

struct Picture {
  std::vector<uint32_t> argb = std::vector<uint32_t>(kSize * kSize, 0);
  void Set(int x, int y, uint32_t c) {
    if (x >= 0 && y >= 0 && x < kSize && y < kSize) argb[size_t(y) * kSize + size_t(x)] = c;
  }
  // A black pixel with a white rim, so that it shows on any page.
  void Dot(int x, int y) {
    for (int dy = -1; dy <= 1; ++dy)
      for (int dx = -1; dx <= 1; ++dx) {
        const int px = x + dx, py = y + dy;
        if (px >= 0 && py >= 0 && px < kSize && py < kSize && argb[size_t(py) * kSize + size_t(px)] != kBlack)
          Set(px, py, kWhite);
      }
    Set(x, y, kBlack);
  }
  void Line(int x0, int y0, int x1, int y1) {
    const int n = std::max(std::abs(x1 - x0), std::abs(y1 - y0));
    for (int i = 0; i <= n; ++i) Dot(x0 + (x1 - x0) * i / std::max(n, 1), y0 + (y1 - y0) * i / std::max(n, 1));
  }
  void Box(int x0, int y0, int x1, int y1) {
    Line(x0, y0, x1, y0);
    Line(x1, y0, x1, y1);
    Line(x1, y1, x0, y1);
    Line(x0, y1, x0, y0);
  }
};

}  // namespace

void RegisterEditCursors() {
  static bool done = false;
  if (done) return;
  done = true;
  std::vector<int> ids{4001, 4002, 4005, 4036};
  for (int id = 4009; id <= 4021; ++id) ids.push_back(id);
  for (int id : ids) {
    // A cross hair at the hot spot with a mark of the tool beside it: a small box whose size
    // and place tell the ids apart.
    Picture p;
    p.Line(3, 10, 17, 10);
    p.Line(10, 3, 10, 17);
    const int k = id % 8;
    p.Box(18, 18, 22 + k, 22 + (id / 8) % 4);
    if (id == 4002 || id == 4036) p.Line(18, 28, 30, 28);
    ui::RegisterCursor(static_cast<uint32_t>(id), p.argb.data(), kSize, kSize, 10, 10);
  }
}

}  // namespace kelda
