#include "frame/PanePictures.h"

#include <cmath>
#include <cstdlib>
#include <functional>

#include "frame/CommandImages.h"
#include "platform/raster/Bitmap.h"

namespace kelda {
namespace {

constexpr int kFigureSide = 20;
constexpr int kMarkSide = 13;

enum class Look { Normal, Hot, Selected, Disabled };

struct Colors {
  COLORREF face;
  COLORREF line;
  COLORREF inside;
};

Colors ColorsOf(Look look) {
  switch (look) {
    case Look::Hot: return {RGB(0xF0, 0xF0, 0xF0), RGB(0x33, 0x66, 0xCC), RGB(0xFF, 0xFF, 0xFF)};
    case Look::Selected: return {RGB(0x33, 0x66, 0xCC), RGB(0xFF, 0xFF, 0xFF), RGB(0x99, 0xBB, 0xEE)};
    case Look::Disabled: return {RGB(0xF0, 0xF0, 0xF0), RGB(0xA0, 0xA0, 0xA0), RGB(0xE0, 0xE0, 0xE0)};
    default: return {RGB(0xF0, 0xF0, 0xF0), RGB(0x40, 0x40, 0x40), RGB(0xFF, 0xFF, 0xFF)};
  }
}

// A picture of side x side from a rule that says, per pixel, line (2), inside (1) or face (0).
plat::UniqueBitmap Paint(int side, Look look, const std::function<int(int, int)>& rule) {
  plat::UniqueBitmap b(new plat::CBitmap(side, side, 32));
  const Colors c = ColorsOf(look);
  for (int y = 0; y < side; ++y)
    for (int x = 0; x < side; ++x) {
      const int what = rule(x, y);
      b->SetPixel(x, y, what == 2 ? c.line : what == 1 ? c.inside : c.face);
    }
  return b;
}

// Inside an ellipse of half-axes a, b around the picture's centre: 2 on its edge, 1 within.
int EllipseAt(int x, int y, int side, double a, double b) {
  const double cx = (side - 1) / 2.0, cy = (side - 1) / 2.0;
  const double d = std::hypot((x - cx) / a, (y - cy) / b);
  const double edge = 1.0 / std::min(a, b);
  if (d <= 1.0 - edge) return 1;
  return d <= 1.0 + edge / 2 ? 2 : 0;
}

// The figures in 20 x 20: 0 rectangle, 1 circle, 2 ellipse, 3 polygon (a pentagon-like outline).
int FigureAt(int figure, int x, int y) {
  switch (figure) {
    case 0:
      if (x < 3 || x > 16 || y < 5 || y > 14) return 0;
      return (x == 3 || x == 16 || y == 5 || y == 14) ? 2 : 1;
    case 1: return EllipseAt(x, y, kFigureSide, 7.5, 7.5);
    case 2: return EllipseAt(x, y, kFigureSide, 8.5, 5.0);
    default: {
      // A house-shaped polygon: a roof from (10, 3) to the sides at row 9, walls down to row 16.
      if (y < 3 || y > 16 || x < 3 || x > 16) return 0;
      const int half = y < 9 ? (y - 3) * 7 / 6 : 7;
      const int left = 10 - half, right = 9 + half;
      if (x < left || x > right) return 0;
      return (x == left || x == right || y == 16 || y == 3) ? 2 : 1;
    }
  }
}

// A check box (square) or a radio button (round) in 13 x 13, with its mark when checked.
int MarkAt(bool round, bool checked, int x, int y) {
  int at = round ? EllipseAt(x, y, kMarkSide, 6.0, 6.0)
                 : ((x == 0 || x == kMarkSide - 1 || y == 0 || y == kMarkSide - 1) ? 2 : 1);
  if (!checked || at != 1) return at;
  if (round) return EllipseAt(x, y, kMarkSide, 2.6, 2.6) ? 2 : 1;
  // The tick: down from (3, 6) to (5, 8), then up to (9, 4), two pixels thick.
  const bool tick = (x >= 3 && x <= 5 && (y == x + 3 || y == x + 4)) || (x >= 5 && x <= 9 && (y == 13 - x || y == 14 - x));
  return tick ? 2 : 1;
}

}  // namespace

void RegisterPanePictures() {
  static const bool registered = [] {
    for (int figure = 0; figure < 4; ++figure) {
      const Look looks[] = {Look::Normal, Look::Selected, Look::Disabled};
      for (int i = 0; i < 3; ++i)
        RegisterBitmapResource(IDB_SHAPE_FIRST + static_cast<uint32_t>(figure * 3 + i), [figure, look = looks[i]] {
          return Paint(kFigureSide, look, [figure](int x, int y) { return FigureAt(figure, x, y); });
        });
    }
    const Look marks[] = {Look::Normal, Look::Hot, Look::Disabled};
    for (int kind = 0; kind < 4; ++kind) {
      const bool round = kind >= 2, checked = kind % 2 == 1;
      for (int i = 0; i < 3; ++i)
        RegisterBitmapResource(IDB_CHECK_BOX + static_cast<uint32_t>(kind * 3 + i), [round, checked, look = marks[i]] {
          return Paint(kMarkSide, look, [round, checked](int x, int y) { return MarkAt(round, checked, x, y); });
        });
    }
    return true;
  }();
  (void)registered;
}

}  // namespace kelda
