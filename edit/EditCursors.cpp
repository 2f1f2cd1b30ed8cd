#include "edit/EditCursors.h"

#include <cstdint>
#include <algorithm>
#include <cstdlib>
#include <vector>

#include "edit/CursorPicture.h"
#include "platform/ui/Cursor.h"

namespace kelda {
namespace {

constexpr int kSize = CursorPicture::kSize;
using Picture = CursorPicture;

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
