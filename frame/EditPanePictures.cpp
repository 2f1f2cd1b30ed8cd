// Our own pictures of the editing panes: the swap button (30 x 30) and the leader heads
// (35 x 15, the head on the left of a short line), and the frame's makers of the panes.

#include <cmath>
#include <cstdlib>
#include <functional>
#include <optional>

#include "frame/CommandImages.h"
#include "frame/EditPanes.h"
#include "platform/raster/Bitmap.h"

namespace kelda {

namespace {

constexpr int kHeadWidth = 35, kHeadHeight = 15;
constexpr int kSwapSide = 30;
constexpr COLORREF kPaper = RGB(0xFF, 0xFF, 0xFF);
constexpr COLORREF kInk = RGB(0x00, 0x00, 0x00);

plat::UniqueBitmap Paint(int width, int height, const std::function<COLORREF(int, int)>& rule) {
  plat::UniqueBitmap b(new plat::CBitmap(width, height, 32));
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) b->SetPixel(x, y, rule(x, y));
  return b;
}

enum class Head { kFilledArrow, kNone, kOpenArrow, kRightOpen, kLeftOpen, kCircle, kFilledSquare, kSquare, kClosedArrow };

// Is (x, y) ink in the head's picture: the line from x 12 to 32 on row 7, the head at its left.
bool HeadInk(Head head, int x, int y) {
  const int cy = 7;
  const int dy = std::abs(y - cy);
  const bool line = y == cy && x >= 12 && x <= 32;
  switch (head) {
    case Head::kNone: return y == cy && x >= 2 && x <= 32;
    case Head::kFilledArrow: return line || (x >= 2 && x <= 12 && dy * 2 <= (x - 2));
    case Head::kClosedArrow:
      return line || (x >= 2 && x <= 12 && (dy * 2 == (x - 2) || dy * 2 == (x - 2) - 1 || (x == 12 && dy <= 5)));
    case Head::kOpenArrow:
      return (y == cy && x >= 2 && x <= 32) || (x >= 2 && x <= 12 && (dy * 2 == x - 2 || dy * 2 == x - 3));
    case Head::kRightOpen:
      return (y == cy && x >= 2 && x <= 32) || (y < cy && x >= 2 && x <= 12 && (dy * 2 == x - 2 || dy * 2 == x - 3));
    case Head::kLeftOpen:
      return (y == cy && x >= 2 && x <= 32) || (y > cy && x >= 2 && x <= 12 && (dy * 2 == x - 2 || dy * 2 == x - 3));
    case Head::kCircle: {
      const double d = std::hypot(x - 7.0, y - cy);
      return line || (d >= 3.6 && d <= 5.0);
    }
    case Head::kFilledSquare: return line || (std::abs(x - 7) + dy <= 5);
    case Head::kSquare: {
      const int m = std::abs(x - 7) + dy;
      return line || m == 5 || m == 4;
    }
  }
  return false;
}

// Two overlapping squares (the foreground over the background) and a bent arrow between them.
COLORREF SwapPixel(int x, int y) {
  auto square = [](int x, int y, int left, int top, int side, COLORREF fill) -> std::optional<COLORREF> {
    if (x < left || y < top || x >= left + side || y >= top + side) return std::nullopt;
    const bool edge = x == left || y == top || x == left + side - 1 || y == top + side - 1;
    return edge ? kInk : fill;
  };
  if (auto c = square(x, y, 2, 2, 14, kInk)) return *c;
  if (auto c = square(x, y, 14, 14, 14, kPaper)) return *c;
  // The arrow: across the top right and down the right, tips at both ends.
  const bool top = y == 6 && x >= 18 && x <= 24;
  const bool side = x == 24 && y >= 6 && y <= 11;
  const bool tipLeft = x >= 17 && x <= 19 && std::abs(y - 6) <= 19 - x;
  const bool tipDown = y >= 9 && y <= 11 && std::abs(x - 24) <= y - 9;
  if (top || side || tipLeft || tipDown) return kInk;
  return RGB(0xC0, 0xC0, 0xC0);
}

}  // namespace

void RegisterEditPanePictures() {
  static const bool registered = [] {
    RegisterBitmapResource(CEditColorDialogBar::IDB_SWAP, [] { return Paint(kSwapSide, kSwapSide, SwapPixel); });
    static constexpr Head kHeads[] = {Head::kFilledArrow, Head::kNone,   Head::kOpenArrow,
                                      Head::kRightOpen,  Head::kLeftOpen, Head::kCircle,
                                      Head::kFilledSquare, Head::kSquare, Head::kClosedArrow};
    for (uint32_t i = 0; i < 9; ++i)
      RegisterBitmapResource(3002 + i, [head = kHeads[i]] {
        return Paint(kHeadWidth, kHeadHeight, [head](int x, int y) { return HeadInk(head, x, y) ? kInk : kPaper; });
      });
    return true;
  }();
  (void)registered;
}

CMainFrame::Furniture WithEditPanes(CMainFrame::Furniture furniture) {
  furniture.colorPane = [] { return std::make_unique<CEditColorDialogBar>(); };
  furniture.editToolPane = [] { return std::make_unique<CEditToolDialogBar>(); };
  return furniture;
}

}  // namespace kelda
