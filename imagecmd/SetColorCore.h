#pragma once
// The colour setter's arithmetic without a window: the scales of its values (hue 0 to 239,
// saturation and lightness 0 to 240) against the converter's (degrees 0 to 359, 0 to 255), the
// columns and rows of the hue and saturation field, colours to and from the dialog values, the
// 48 basic colours, the cell grids of the basic and custom colours and the marker's rectangles.

#include <array>
#include <vector>

#include "imageops/HLSColorSpace.h"
#include "platform/core/Types.h"

namespace kelda {
namespace setcolor {

inline constexpr int kHueSteps = 240, kScaleSteps = 241;
extern const std::array<COLORREF, 48> kBasicColors;

// Every value is floor(x + 0.5) of a non-negative x.
struct Tables {
  std::array<int, 256> byteToScale{};
  std::array<int, kScaleSteps> scaleToByte{};
  std::array<int, 360> degreesToHue{};
  std::array<int, kHueSteps> hueToDegrees{};
  std::array<int, kHueSteps> hueToColumn{};
  std::array<int, kScaleSteps> saturationToRow{};
  // One entry per pixel column and row of the field. A column or row that no step maps to takes
  // the step of the one before it, so every entry is set and the entries rise.
  std::vector<int> columnToHue, rowToSaturation;
  int width = 0, height = 0;

  // False for a field without pixels or when the tables cannot be made.
  bool Build(int fieldWidth, int fieldHeight);
};

// A colour of the dialog values, through the converter at hue g(h), saturation b(s), lightness
// b(l).
COLORREF MakeColor(const Tables& t, imgops::CHLSColorSpace& hls, int hue, int saturation, int lightness);
// The dialog values of a colour.
void ValuesOf(const Tables& t, imgops::CHLSColorSpace& hls, COLORREF color, int* hue, int* saturation,
              int* lightness);
// The lightness of a row of the bar (and of the field's saturation): b(rowToSaturation[H-1-row]).
int RowScale(const Tables& t, int row);

// Cells of 8 to a row in an area: the colour from (+4, +4) to the cell's far edges, framed 2
// pixels outside it.
struct CellGrid {
  RECT area{0, 0, 0, 0};
  int cx = 0, cy = 0, count = 0;
  void Set(const RECT& r, int rows, int heightLoss, int cells);
  RECT ColorRect(int n) const;
  RECT FrameRect(int n) const;
  // The cell under the point, -1 for none.
  int HitTest(POINT p) const;
};

// The marker's four rectangles around (field left + c(h), field top + r(240 - s)), each clipped
// to the field; empty ones stay in the list as empty rectangles.
std::array<RECT, 4> MarkerRects(const Tables& t, const RECT& field, int hue, int saturation);

// The field's pixels, row by row from the top, at lightness b(120).
std::vector<COLORREF> FieldPixels(const Tables& t, imgops::CHLSColorSpace& hls);

}  // namespace setcolor
}  // namespace kelda
