#include "app/ViewCursors.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "edit/CursorPicture.h"
#include "platform/ui/Cursor.h"

namespace kelda {
namespace {

constexpr int kSize = CursorPicture::kSize;
using Picture = CursorPicture;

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
