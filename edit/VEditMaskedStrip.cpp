// The area rasteriser: the spans of a figure painted row by row into a strip, with the frame band
// along the outline and the gradient band inside it, and the whole-area form through a copy.

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "edit/VEdit.h"
#include "edit/VEditTool.h"
#include "image/Dib.h"
#include "image/Tile.h"

namespace kelda {

namespace {

// The tolerance is inclusive on both sides: key 100 with tolerance 10 accepts 90 to 110. The
// arithmetic is in int, so keys near 0 or 255 don't wrap.
bool Near(int pixel, int key, int tolerance) { return key - tolerance - 1 < pixel && pixel < key + tolerance + 1; }

// Compares the colours behind the two indices, not the indices, so different entries with similar
// colours match. All three channels have to be within the tolerance.
bool PaletteMatch(const RGBQUAD* palette, int pixel, int key, int tolerance) {
  const RGBQUAD& p = palette[pixel & 0xFF];
  const RGBQUAD& k = palette[key & 0xFF];
  return Near(p.rgbRed, k.rgbRed, tolerance) && Near(p.rgbGreen, k.rgbGreen, tolerance) &&
         Near(p.rgbBlue, k.rgbBlue, tolerance);
}

// The blue, green and red bytes of a 24-bit raster value, as a pixel holds them.
struct Bytes3 {
  BYTE b[3];
  // The highest of the three bytes goes first: 0x102030 becomes 0x10, 0x20, 0x30 in memory order.
  explicit Bytes3(int value) : b{BYTE((value >> 16) & 0xFF), BYTE((value >> 8) & 0xFF), BYTE(value & 0xFF)} {}
  void Invert() {
    for (BYTE& c : b) c = static_cast<BYTE>(255 - c);
  }
};

// Frees the figure's distance tables on every way out.
struct EdgeTables {
  // Stays null until PrepareDistanceTest has succeeded, so the destructor frees nothing when the
  // preparation itself fails.
  CVEditTool* figure = nullptr;
  ~EdgeTables() {
    if (figure) figure->FreeEdgeTables();
  }
};

}  // namespace

// transparencyValue is a percentage of transparency: 30 gives 0.7, and 100 or more gives 0.
float CVEdit::Opacity() const {
  return transparencyValue >= 100 ? 0.0f : 1.0f - static_cast<float>(transparencyValue) / 100.0f;
}

// Builds opacities indexed by whole-pixel depth from the outline, with -1 marking frame pixels.
// Frame 2, width 5, flat 1 and value 20 give a step of 80 / 4 = 20 and the entries -1, -1, 0.8,
// 0.8, 0.6, 0.4, 0.2. Reversed, the last five are 0, 0, 0.2, 0.4, 0.6.
std::vector<float> CVEdit::GradientTable(int frame, int width, int flat, int value, bool reversed) {
  frame = std::max(frame, 0), width = std::max(width, 0);
  std::vector<float> table(static_cast<size_t>(frame + width), 0.0f);
  const float a = value >= 100 ? 0.0f : 1.0f - static_cast<float>(value) / 100.0f;
  for (int i = 0; i < frame; ++i) table[static_cast<size_t>(i)] = -1.0f;
  const int q = width - flat;
  // The flat part fills the whole band, so there is no ramp, and the division by q below is
  // avoided.
  if (q <= 0) {
    for (int i = frame; i < frame + width; ++i) table[static_cast<size_t>(i)] = a;
    return table;
  }
  const float s = static_cast<float>(100 - value) / static_cast<float>(q);
  for (int i = frame; i < frame + width; ++i) {
    float v;
    if (i < frame + flat) {
      v = reversed ? 0.0f : a;
    } else if (value >= 100) {
      v = 0.0f;
    } else {
      const float k = static_cast<float>(i - flat - frame);
      const float product = reversed ? k * s : k * s + static_cast<float>(value);
      v = reversed ? product / 100.0f : 1.0f - product / 100.0f;
    }
    table[static_cast<size_t>(i)] = v;
  }
  return table;
}

// Paints the figure into rows, a bottom-up buffer holding the page area strip. The top and bottom
// of range count from strip.top and select the rows to paint. The colours are pixel values, not
// COLORREFs. TRUE also comes back when there is nothing to paint; failed distance tables are
// reported by std::bad_alloc.
BOOL CVEdit::RenderMaskedStrip(BYTE* rows, void* reserved, RECT strip, RECT range, int fore, int back, int frame,
                               int frameWidth, const RGBQUAD* palette, int reserved2, CVEditTool* figure) {
  (void)reserved, (void)reserved2;
  if (!figure) figure = shape;
  if (!rows || !figure) return TRUE;
  // Fill mode 1 replaces pixels close to the key colour; the other transparent modes blend with an
  // opacity.
  const bool blendMode = transparent && fillMode != 1;
  if (frameWidth == 0 && gradientWidth == 0 && gradient && blendMode) return TRUE;
  // Without a frame the band has no width, and the fill reaches the outline itself.
  if (!HasFrame()) frameWidth = 0;
  PageState page;
  if (!ReadPage(&page)) return TRUE;
  const int bits = page.bitCount;
  const int stripWidth = strip.right - strip.left;
  if (stripWidth <= 0) return TRUE;
  // The stride follows from the strip's width, so the caller's buffer must be laid out with
  // GetRowBytes of that same width, as RenderViaCopy does.
  const size_t rowBytes = static_cast<size_t>(GetRowBytes(stripWidth));
  // The pattern rows the opaque runs of 1-bit and 8-bit rows are copied from.
  std::vector<BYTE> foreRow(rowBytes, static_cast<BYTE>(fore & 0xFF));
  std::unique_ptr<img::CTile> tile = figure->CreateTile();

  // When the page's negative state differs from the one stored in the operation, the blend colour
  // is inverted and the negative blend functions are chosen with it; the two belong together.
  // Opaque and keyed writes use the values as passed in.
  const bool negativeDiffers = (page.negative ? 1 : 0) != (negativeState ? 1 : 0);
  Bytes3 color(fore);
  if (negativeDiffers) color.Invert();
  const Bytes3 plain(fore), frameBytes(frame), key(back);
  const float a = blendMode ? Opacity() : 0.0f;
  void (CVEditTool::*blend)(BYTE*, const BYTE*, float) const =
      fillMode == 2 ? (negativeDiffers ? &CVEditTool::BlendPixelNegative : &CVEditTool::BlendPixel)
                    : (negativeDiffers ? &CVEditTool::DarkenPixelNegative : &CVEditTool::DarkenPixel);
  auto blendAt = [&](BYTE* p, float amount) { (figure->*blend)(p, color.b, amount); };

  // Pixels [x0, x1) of a 1-bit or 8-bit row from a pattern row.
  auto putRun = [&](BYTE* row, int x0, int x1, const std::vector<BYTE>& pattern) {
    if (x0 >= x1) return;
    if (tile) {
      tile->PutBits(row, x0, x1, pattern.data());
    } else if (bits == 8) {
      std::memset(row + x0, pattern[0], static_cast<size_t>(x1 - x0));
    } else if (bits == 1) {
      for (int x = x0; x < x1; ++x) {
        // The leftmost pixel is the highest bit: x = 10 lies in byte 1 with mask 0x20.
        const BYTE mask = static_cast<BYTE>(0x80 >> (x & 7));
        row[x >> 3] = static_cast<BYTE>(pattern[0] ? (row[x >> 3] | mask) : (row[x >> 3] & ~mask));
      }
    }
  };

  // The runs of each selected row, in strip coordinates, handed to `paint` (row, y, x0, x1).
  auto eachRun = [&](auto&& paint) {
    for (int r = 0; r < range.bottom - range.top; ++r) {
      const int y = strip.top + range.top + r;
      if (y < strip.top || y >= strip.bottom) continue;
      // The last row of the strip comes first in the buffer. For a strip from 100 to 110, y = 109
      // is buffer row 0 and y = 100 is row 9.
      BYTE* row = rows + static_cast<size_t>(strip.bottom - y - 1) * rowBytes;
      std::unique_ptr<std::vector<int>> spans = figure->GetSpans(y, strip.left, strip.right);
      if (!spans) continue;
      // Spans are pairs of start and end, so an odd last value is left out.
      const size_t count = spans->size() & ~size_t{1};
      for (size_t i = 0; i < count; i += 2) {
        // Shifts page coordinates to the strip and clips them. With strip.left 100 and width 10, a
        // span from 95 to 120 becomes 0 to 10, the end excluded.
        const int x0 = std::max((*spans)[i] - static_cast<int>(strip.left), 0);
        const int x1 = std::min((*spans)[i + 1] - static_cast<int>(strip.left), stripWidth);
        if (x0 < x1) paint(row, y, x0, x1);
      }
    }
  };

  if (transparent && gradient && fillMode != 1) {
    // The gradient band: frame entries first, then the opacities by depth.
    const std::vector<float> table = GradientTable(frameWidth, gradientWidth, gradientFlatWidth, transparencyValue,
                                                   gradientReversed != 0);
    EdgeTables tables;
    // The test reaches as deep as the table is long, so depths found near the outline index into
    // it.
    if (!figure->PrepareDistanceTest(frameWidth + gradientWidth, nullptr, nullptr)) throw std::bad_alloc();
    tables.figure = figure;
    if (bits != 24) return TRUE;
    eachRun([&](BYTE* row, int y, int x0, int x1) {
      for (int x = x0; x < x1; ++x) {
        BYTE* p = row + 3 * static_cast<size_t>(x);
        double d2 = 0;
        if (figure->IsNearOutline(x + strip.left, y, &d2)) {
          // d2 is a squared distance. The root is cut to a whole pixel: 8 gives 2.83 and so entry
          // 2.
          const size_t depth = static_cast<size_t>(std::sqrt(std::max(d2, 0.0)));
          // A depth past the table takes the value the ramp runs towards: the full opacity when
          // reversed, otherwise 0.
          const float entry = depth < table.size() ? table[depth] : (gradientReversed ? a : 0.0f);
          if (entry < 0) std::memcpy(p, frameBytes.b, 3);
          else blendAt(p, entry);
        } else if (gradientReversed) {
          // Inside the band's inner edge, a reversed gradient keeps the full opacity, while a
          // normal one has faded out and leaves the pixels as they are.
          blendAt(p, a);
        }
      }
    });
    return TRUE;
  }

  if (frameWidth > 0) {
    EdgeTables tables;
    if (!figure->PrepareDistanceTest(frameWidth, nullptr, nullptr)) throw std::bad_alloc();
    tables.figure = figure;
    const std::vector<BYTE> frameRow(rowBytes, static_cast<BYTE>(frame & 0xFF));
    // In fill mode 1 the transparency value is the colour tolerance, not an opacity.
    const int tolerance = transparencyValue;
    eachRun([&](BYTE* row, int y, int x0, int x1) {
      // Runs arrive in strip coordinates while the distance test takes page coordinates, so
      // strip.left is added back.
      auto inBand = [&](int x) { return figure->IsNearOutline(x + strip.left, y, nullptr) != FALSE; };
      // The frame is painted whatever lies under it; the key test applies only to pixels further
      // in.
      if (bits > 1 && transparent && fillMode == 1) {
        if (bits == 8) {
          if (!palette) return;
          for (int x = x0; x < x1; ++x) {
            if (inBand(x)) row[x] = static_cast<BYTE>(frame & 0xFF);
            else if (PaletteMatch(palette, row[x], back, tolerance)) row[x] = static_cast<BYTE>(fore & 0xFF);
          }
        } else if (bits == 24) {
          for (int x = x0; x < x1; ++x) {
            BYTE* p = row + 3 * static_cast<size_t>(x);
            if (inBand(x)) std::memcpy(p, frameBytes.b, 3);
            else if (Near(p[0], key.b[0], tolerance) && Near(p[1], key.b[1], tolerance) && Near(p[2], key.b[2], tolerance))
              std::memcpy(p, plain.b, 3);
          }
        }
      } else if (bits > 1 && transparent) {
        if (bits != 24) return;
        for (int x = x0; x < x1; ++x) {
          BYTE* p = row + 3 * static_cast<size_t>(x);
          if (inBand(x)) std::memcpy(p, frameBytes.b, 3);
          else blendAt(p, a);
        }
      } else if (bits == 24) {
        for (int x = x0; x < x1; ++x) std::memcpy(row + 3 * static_cast<size_t>(x), inBand(x) ? frameBytes.b : plain.b, 3);
      } else {
        // Maximal runs in and out of the band, each copied whole from its pattern row.
        int start = x0;
        bool band = inBand(x0);
        for (int x = x0 + 1; x <= x1; ++x) {
          // The bound is checked before inBand, so the pixel at x1 isn't tested. At x = x1 the
          // loop doesn't skip, which flushes the last run. With the band at pixels 0, 1, 8 and 9
          // of a run from 0 to 10, the pieces are [0, 2) frame, [2, 8) fill and [8, 10) frame.
          const bool next = x < x1 && inBand(x);
          if (x < x1 && next == band) continue;
          putRun(row, start, x, band ? frameRow : foreRow);
          start = x, band = next;
        }
      }
    });
    return TRUE;
  }

  // With no gradient and no frame, no distance test is needed, and whole runs can be filled.
  const int tolerance = transparencyValue;
  eachRun([&](BYTE* row, int, int x0, int x1) {
    if (transparent && fillMode == 1) {
      if (bits == 8 && palette) {
        for (int x = x0; x < x1; ++x)
          if (PaletteMatch(palette, row[x], back, tolerance)) row[x] = static_cast<BYTE>(fore & 0xFF);
      } else if (bits == 24) {
        for (int x = x0; x < x1; ++x) {
          BYTE* p = row + 3 * static_cast<size_t>(x);
          if (Near(p[0], key.b[0], tolerance) && Near(p[1], key.b[1], tolerance) && Near(p[2], key.b[2], tolerance))
            std::memcpy(p, plain.b, 3);
        }
      }
    } else if (transparent) {
      // The translucent modes exist on 24-bit pages only; other rows are too short for them.
      if (bits != 24) return;
      for (int x = x0; x < x1; ++x) blendAt(row + 3 * static_cast<size_t>(x), a);
    } else if (bits == 24) {
      for (int x = x0; x < x1; ++x) std::memcpy(row + 3 * static_cast<size_t>(x), plain.b, 3);
    } else {
      putRun(row, x0, x1, foreRow);
    }
  });
  return TRUE;
}

// Paints the figure straight into an image. The area is in image coordinates, and origin is added
// to get the page coordinates in which the figure is defined.
BOOL CVEdit::RenderViaCopy(img::CDib* image, POINT origin, RECT area, COLORREF fore, COLORREF back, COLORREF frame,
                           int frameWidth, const RGBQUAD* palette, CVEditTool* figure) {
  if (!image) return TRUE;
  const int foreValue = ColorToPixelValue(image, fore);
  const int backValue = ColorToPixelValue(image, back);
  const int frameValue = ColorToPixelValue(image, frame);
  if (!figure) figure = shape;
  if (!HasFrame()) frameWidth = 0;
  // Reversed corners are swapped before clamping; clamped first, such an area could come out
  // empty.
  if (area.left > area.right) std::swap(area.left, area.right);
  if (area.top > area.bottom) std::swap(area.top, area.bottom);
  area.left = std::max(static_cast<int>(area.left), 0), area.top = std::max(static_cast<int>(area.top), 0);
  area.right = std::min(static_cast<int>(area.right), image->GetWidth());
  area.bottom = std::min(static_cast<int>(area.bottom), image->GetHeight());
  const int width = area.right - area.left, height = area.bottom - area.top;
  if (width <= 0 || height <= 0) return TRUE;
  // The area's rows go out into a buffer of at most 65,535 bytes (one row when a row is longer)
  // and back strip by strip, through the image's rectangle access.
  const int64_t rowBytes = GetRowBytes(width);
  int rows = rowBytes > 0 ? static_cast<int>(65535 / rowBytes) : 1;
  // With 3,000-byte rows 21 fit, so a height of 100 goes in strips of 21, 21, 21, 21 and 16. A row
  // longer than the buffer limit gives 0 here, which is raised to 1 so that the loop advances.
  rows = std::max(1, std::min(rows, height));
  std::vector<BYTE> buffer(static_cast<size_t>(rows * rowBytes));
  for (int top = 0; top < height; top += rows) {
    const int count = std::min(rows, height - top);
    const RECT local{area.left, area.top + top, area.right, area.top + top + count};
    // The current pixels are fetched first, because the rasteriser writes only what it paints and
    // PutRect returns the whole rectangle. Without this, pixels outside the figure would be
    // overwritten with buffer contents.
    if (!image->GetShownRect(local, buffer.data(), nullptr)) throw std::bad_alloc();
    const RECT strip{local.left + origin.x, local.top + origin.y, local.right + origin.x, local.bottom + origin.y};
    RenderMaskedStrip(buffer.data(), nullptr, strip, RECT{0, 0, width, count}, foreValue, backValue, frameValue,
                      frameWidth, palette, 0, figure);
    // Strips already written stay in the image if a later one throws, so a caller that catches it
    // has a partly painted area.
    if (!image->PutRect(local, buffer.data(), nullptr, 0)) throw std::bad_alloc();
  }
  return TRUE;
}

}  // namespace kelda
