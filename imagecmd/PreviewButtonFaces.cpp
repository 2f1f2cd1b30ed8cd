/*
 * Paints a button picture pixel by pixel into a new 32-bit bitmap. Motif only tells whether a
 * point of a small grid belongs to the symbol; MakePreviewFace chooses the colours by state and
 * maps the bitmap's pixels to that grid.
 */
#include "imagecmd/PreviewButtonFaces.h"

namespace kelda {

namespace {

constexpr int kW = 26, kH = 30;

// The motif's pixels on a 13 x 13 grid, centred.
bool Motif(PreviewFace face, int x, int y) {
  switch (face) {
    case PreviewFace::kUpdate: {
      // A circular arrow: a ring open at the top right, and its head.
      const int dx = x - 6, dy = y - 6, d = dx * dx + dy * dy;
      // d is the squared distance from the centre (6, 6), so the ring lies between radii of about
      // 3.5 and 5.
      const bool ring = d >= 12 && d <= 25 && !(dx > 0 && dy < 0);
      // A triangle growing downwards: one pixel in row 1, five in row 5.
      const bool head = y >= 1 && y <= 5 && x >= 8 && x <= 12 && (x - 8) <= (y - 1);
      return ring || head;
    }
    case PreviewFace::kFit: {
      // Four corners of a frame.
      const bool cx = x <= 2 || x >= 10, cy = y <= 2 || y >= 10;
      const bool edge = x == 0 || x == 12 || y == 0 || y == 12;
      return cx && cy && edge;
    }
    case PreviewFace::kNormal:
      // "1:1": two bars with a colon between them.
      return ((x == 2 || x == 10) && y >= 2 && y <= 10) || (x == 6 && (y == 4 || y == 8));
    case PreviewFace::kZoomIn: return (y == 6 && x >= 1 && x <= 11) || (x == 6 && y >= 1 && y <= 11);
    case PreviewFace::kZoomOut: return y == 6 && x >= 1 && x <= 11;
  }
  return false;
}

}  // namespace

plat::UniqueBitmap MakePreviewFace(PreviewFace face, PreviewFaceState state) {
  plat::UniqueBitmap b(plat::CreateBitmap(kW, kH, 1, 32, nullptr));
  // A failed creation goes to the caller as an empty handle.
  if (!b) return b;
  const bool down = state == PreviewFaceState::kDown;
  const COLORREF fill = down ? 0xC8C8C8 : 0xE0E0E0;
  const COLORREF ink = state == PreviewFaceState::kDisabled ? 0xA0A0A0 : face == PreviewFace::kUpdate ? 0x008000 : 0x603000;
  // The motif starts at (6, 8), and at (7, 9) when down, so it moves with the press.
  const int ox = (kW - 13) / 2 + (down ? 1 : 0), oy = (kH - 13) / 2 + (down ? 1 : 0);
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) {
      COLORREF c = fill;
      if (x == 0 || y == 0) c = down ? 0x404040 : 0xFFFFFF;
      else if (x == kW - 1 || y == kH - 1) c = down ? 0xFFFFFF : 0x404040;
      else if (x - ox >= 0 && x - ox < 13 && y - oy >= 0 && y - oy < 13 && Motif(face, x - ox, y - oy)) c = ink;
      b->SetPixel(x, y, c);
    }
  return b;
}

}  // namespace kelda
