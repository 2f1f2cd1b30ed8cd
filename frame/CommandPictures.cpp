/*
 * Paints small pictures in code, from motifs written as characters and from simple strokes, and
 * builds button faces and the program icon with the same inks. DrawCommandPicture passes a command
 * to Draw, which paints on a Canvas in memory and reports whether it knows the command; only then
 * are the pixels copied to the caller's bitmap. The button functions also paint on a Canvas, which
 * DrawButtonFace lays over a bevelled face. Within a picture later strokes cover earlier ones, so
 * the order of the calls is part of the drawing. The motifs and the icon are checked at compile
 * time.
 */
#include "frame/CommandPictures.h"

#include <array>
#include <cmath>
#include <string>
#include <string_view>
#include <utility>

#include "app/CommandIds.h"
#include "platform/raster/Gdi.h"

namespace kelda {

namespace {

// The size of every canvas. It has to agree with kCommandImageWidth and kCommandImageHeight in
// frame/CommandImages.h: if the canvas were larger than the bitmap MakeCommandBitmap creates,
// DrawCommandPicture would refuse that bitmap.
constexpr int kW = 16;
constexpr int kH = 15;

// One character a pixel. '.' leaves the pixel as it is (empty on a fresh picture); '#' is the ink
// the caller gives, so that one motif serves in several colours.
uint32_t ColourOf(char c) {
  // The values are 0xRRGGBB. A new letter needs a case here as well as a place in kInks: a letter
  // in kInks alone passes the compile-time check and then paints the transparent value.
  switch (c) {
    case 'k': return 0x000000u;  // outline
    case 'd': return 0x404040u;
    case 'g': return 0x808080u;
    case 'l': return 0xE0E0E0u;
    case 'w': return 0xFFFFFFu;
    case 'r': return 0xE01010u;
    case 'R': return 0x800000u;
    case 'o': return 0xFF8C00u;
    case 'y': return 0xFFE040u;
    case 'Y': return 0xC09000u;
    case 'G': return 0x10A010u;
    case 'e': return 0x006000u;
    case 'c': return 0x00C0E0u;
    case 'b': return 0x1050F0u;
    case 'B': return 0x000080u;
    case 'm': return 0xC020C0u;
    case 'p': return 0xFF90B0u;
    case 'n': return 0x8B4513u;
    case 'h': return 0xB0E0FFu;  // glass
    default: return kPictureTransparent;
  }
}

// The characters a motif may use: the palette above, '.' and '#'.
constexpr char kInks[] = "kdglwrRoyYGecbBmpnh.#";

// A motif: rows of equal width, at most a whole picture; the first empty row ends it.
struct Art {
  // Rows that are not given stay empty, so a short motif needs no padding at its end. A sixteenth
  // row does not compile.
  std::array<std::string_view, kH> rows;
  constexpr int Width() const { return static_cast<int>(rows[0].size()); }
  constexpr int Height() const {
    int h = 0;
    while (h < kH && !rows[static_cast<size_t>(h)].empty()) ++h;
    return h;
  }
  // Row 0 sets the width the other rows must match, so a motif whose first row is empty has width
  // 0 and fails. Rows after the first empty one are neither checked nor drawn.
  constexpr bool Valid() const {
    if (Width() < 1 || Width() > kW) return false;
    for (int y = 0; y < Height(); ++y) {
      if (static_cast<int>(rows[static_cast<size_t>(y)].size()) != Width()) return false;
      for (char c : rows[static_cast<size_t>(y)])
        if (std::string_view(kInks).find(c) == std::string_view::npos) return false;
    }
    return true;
  }
};

// 3 x 5 glyphs for the labels, one row per byte (bits 2..0 from left to right).
struct Glyph {
  char c;
  uint8_t rows[5];
};
// 'A' is {2, 5, 7, 5, 5}: 2 is 010, the tip, 5 is 101, the two legs, and 7 is 111, the bar. A
// character missing from this table paints nothing, yet Text still moves on by four pixels, so a
// new label letter needs a glyph here.
constexpr Glyph kGlyphs[] = {
    {'0', {7, 5, 5, 5, 7}}, {'1', {2, 6, 2, 2, 7}}, {'2', {7, 1, 7, 4, 7}}, {'3', {7, 1, 7, 1, 7}},
    {'4', {5, 5, 7, 1, 1}}, {'5', {7, 4, 7, 1, 7}}, {'6', {7, 4, 7, 5, 7}}, {'7', {7, 1, 1, 1, 1}},
    {'8', {7, 5, 7, 5, 7}}, {'9', {7, 5, 7, 1, 7}}, {'A', {2, 5, 7, 5, 5}}, {'B', {6, 5, 6, 5, 6}},
    {'C', {3, 4, 4, 4, 3}}, {'D', {6, 5, 5, 5, 6}}, {'E', {7, 4, 6, 4, 7}}, {'U', {5, 5, 5, 5, 7}},
    {':', {0, 2, 0, 2, 0}}, {'i', {2, 0, 2, 2, 2}},
};

// One picture in memory, stored row by row from the top left. The drawing calls paint through Set,
// which drops pixels outside the picture, so a motif or stroke may overhang an edge. The corners
// given to Fill, Frame, Box and Dashed are inclusive.
class Canvas {
 public:
  Canvas() { px_.fill(kPictureTransparent); }

  void Set(int x, int y, uint32_t v) {
    if (x >= 0 && y >= 0 && x < kW && y < kH) px_[static_cast<size_t>(y * kW + x)] = v;
  }
  // The type of the last argument selects the overload: a character is looked up in the palette, a
  // uint32_t is stored as it is. A plain int would be ambiguous between the two.
  void Set(int x, int y, char c) { Set(x, y, ColourOf(c)); }
  // Unlike Set this does not check its coordinates: x must be 0 to 15 and y 0 to 14.
  uint32_t Get(int x, int y) const { return px_[static_cast<size_t>(y * kW + x)]; }

  void Draw(const Art& art, int x0 = 0, int y0 = 0, char ink = 'k') {
    for (int y = 0; y < art.Height(); ++y)
      for (int x = 0; x < art.Width(); ++x) {
        char c = art.rows[static_cast<size_t>(y)][static_cast<size_t>(x)];
        if (c == '.') continue;
        // '#' has to be replaced before Set, because ColourOf has no case for it and would return
        // the transparent value.
        if (c == '#') c = ink;
        Set(x0 + x, y0 + y, c);
      }
  }
  void Fill(int x0, int y0, int x1, int y1, char c) {
    for (int y = y0; y <= y1; ++y)
      for (int x = x0; x <= x1; ++x) Set(x, y, c);
  }
  void Frame(int x0, int y0, int x1, int y1, char c) {
    for (int x = x0; x <= x1; ++x) Set(x, y0, c), Set(x, y1, c);
    for (int y = y0; y <= y1; ++y) Set(x0, y, c), Set(x1, y, c);
  }
  // Filled with `inside` and outlined with `edge`.
  void Box(int x0, int y0, int x1, int y1, char edge, char inside) {
    // The fill covers the whole rectangle, so the frame has to come second or its edge would be
    // lost.
    Fill(x0, y0, x1, y1, inside);
    Frame(x0, y0, x1, y1, edge);
  }
  // A selection: every other pixel of the outline.
  void Dashed(int x0, int y0, int x1, int y1, char c) {
    // The dots are counted from the top left corner: Dashed(2, 2, 13, 12) sets x = 2, 4 .. 12 on
    // the top and bottom rows and y = 2, 4 .. 12 on both side columns.
    for (int x = x0; x <= x1; ++x)
      if ((x - x0) % 2 == 0) Set(x, y0, c), Set(x, y1, c);
    for (int y = y0; y <= y1; ++y)
      if ((y - y0) % 2 == 0) Set(x0, y, c), Set(x1, y, c);
  }
  void Line(int x0, int y0, int x1, int y1, char c) {
    // Bresenham's line, with dy kept negative so that one error term serves every direction. Both
    // end points are painted, and equal end points give a single pixel.
    const int dx = std::abs(x1 - x0), dy = -std::abs(y1 - y0);
    const int sx = x0 < x1 ? 1 : -1, sy = y0 < y1 ? 1 : -1;
    int err = dx + dy;
    for (;;) {
      Set(x0, y0, c);
      if (x0 == x1 && y0 == y1) break;
      // Both tests use the error from before the step, which is what allows a diagonal move. From
      // (2, 12) to (13, 2), dx is 11, dy is -10 and err starts at 1; e2 = 2 passes both tests, so
      // the next pixel is (3, 11).
      const int e2 = 2 * err;
      if (e2 >= dy) err += dy, x0 += sx;
      if (e2 <= dx) err += dx, y0 += sy;
    }
  }
  void Disc(double cx, double cy, double r, char c) {
    // Pixels count as points at whole coordinates, so a centre of 7.5 lies between two columns.
    // Disc(7.5, 7, 5.6) reaches from column 2 to column 13 on row 7.
    for (int y = 0; y < kH; ++y)
      for (int x = 0; x < kW; ++x)
        if ((x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r) Set(x, y, c);
  }
  // An arc of a circle, `width` pixels thick inward, between two angles in degrees
  // (0 = right, 90 = up, counter-clockwise).
  void Arc(double cx, double cy, double r, double from, double to, double width, char c) {
    const double pi = 3.14159265358979323846;
    for (int y = 0; y < kH; ++y)
      for (int x = 0; x < kW; ++x) {
        const double d = std::hypot(x - cx, y - cy);
        // The ring's outer edge is half a pixel beyond r and its thickness is taken inward: r =
        // 5.5 with width 2 keeps distances from 4 to 6.
        if (d > r + 0.5 || d < r + 0.5 - width) continue;
        // y grows downwards, so cy - y makes angles run counter-clockwise. atan2 gives -180 to
        // 180, and whole turns are added until the angle reaches `from`: for an arc from 300 to
        // 360, a pixel at -30 becomes 330 and is painted.
        double a = std::atan2(cy - y, x - cx) * 180.0 / pi;
        while (a < from) a += 360.0;
        if (a <= to) Set(x, y, c);
      }
  }
  // Labels in the 3 x 5 glyphs, one pixel apart.
  // The colon is one pixel wide (its glyph's middle column).
  void Text(int x, int y, std::string_view text, char c) {
    for (char ch : text) {
      // The colon's only lit column is the middle one, so it is moved one pixel left to land at x
      // itself, and Advance gives it two pixels instead of four.
      const int shift = ch == ':' ? -1 : 0;
      for (const Glyph& g : kGlyphs)
        if (g.c == ch)
          for (int row = 0; row < 5; ++row)
            for (int col = 0; col < 3; ++col)
              if (g.rows[row] & (4 >> col)) Set(x + col + shift, y + row, c);
      x += Advance(ch);
    }
  }
  static int TextWidth(std::string_view text) {
    int w = 0;
    for (char ch : text) w += Advance(ch);
    // The gap after the last character does not count: "1:1" is 4 + 2 + 4 - 1 = 9 pixels wide.
    // Empty text gives -1.
    return w - 1;
  }
  static int Advance(char ch) { return ch == ':' ? 2 : 4; }

  // Swaps column x with column 15 - x for the whole picture. Everything painted so far is
  // reversed, lettering too, so text that must stay readable has to be drawn afterwards.
  void MirrorX() {
    for (int y = 0; y < kH; ++y)
      for (int x = 0; x < kW / 2; ++x) std::swap(px_[static_cast<size_t>(y * kW + x)], px_[static_cast<size_t>(y * kW + kW - 1 - x)]);
  }
  // Untouched pixels are written as well, with the transparent value, so nothing the bitmap held
  // in this area remains.
  void CopyTo(plat::CBitmap& b) const {
    for (int y = 0; y < kH; ++y)
      for (int x = 0; x < kW; ++x) b.SetValue(x, y, Get(x, y));
  }

 private:
  std::array<uint32_t, kW * kH> px_{};
};

// ---- Motifs -------------------------------------------------------------------------------------

constexpr Art kFolder{{
    "................",
    "................",
    "................",
    ".kkkk...........",
    "kYYYYk..........",
    "kYYYYYkkkkkkk...",
    "kYYYYYYYYYYYYk..",
    "kYYYkkkkkkkkkkkk",
    "kYYkyyyyyyyyyyyk",
    "kYYkyyyyyyyyyyk.",
    "kYkyyyyyyyyyyyk.",
    "kYkyyyyyyyyyyk..",
    "kkyyyyyyyyyyyk..",
    "kkkkkkkkkkkkk...",
}};

constexpr Art kFloppy{{
    ".kkkkkkkkkkkkk..",
    ".kbkwwwwwwwkbbk.",
    ".kbkwwwwwwwkbbbk",
    ".kbkwwwwwwwkbbbk",
    ".kbkwwwwwwwkbbbk",
    ".kbbkkkkkkkbbbbk",
    ".kbbbbbbbbbbbbbk",
    ".kbbkkkkkkkkkbbk",
    ".kbbklldddllkbbk",
    ".kbbklldddllkbbk",
    ".kbbklldddllkbbk",
    ".kbbklllllllkbbk",
    ".kkkkkkkkkkkkkkk",
}};

constexpr Art kPrinter{{
    "................",
    "....kkkkkkkk....",
    "....kwwwwwwk....",
    "....kwkkkkwk....",
    "....kwwwwwwk....",
    "..kkkkkkkkkkkk..",
    ".kllllllllllllk.",
    ".klllllllllGGlk.",
    ".kllllllllllllk.",
    ".kggggggggggggk.",
    ".kgkkkkkkkkkkgk.",
    ".kkkwwwwwwwwkkk.",
    "...kwkkkkkkwk...",
    "...kwwwwwwwwk...",
    "...kkkkkkkkkk...",
}};

// A sheet with a folded corner, 9 x 12.
constexpr Art kPage{{
    "kkkkkk...",
    "kwwwwkk..",
    "kwwwwkwk.",
    "kwwwwkkkk",
    "kwwwwwwwk",
    "kwwwwwwwk",
    "kwwwwwwwk",
    "kwwwwwwwk",
    "kwwwwwwwk",
    "kwwwwwwwk",
    "kwwwwwwwk",
    "kkkkkkkkk",
}};

// A magnifying glass, its lens centred on (4, 4).
constexpr Art kLens{{
    "..kkkkk.......",
    ".khhhhhk......",
    "khhhhhhhk.....",
    "khhhhhhhk.....",
    "khhhhhhhk.....",
    "khhhhhhhk.....",
    "khhhhhhhk.....",
    ".khhhhhk......",
    "..kkkkkkk.....",
    ".......knk....",
    "........knk...",
    ".........knk..",
    "..........knk.",
    "...........kk.",
}};

constexpr Art kClipboard{{
    "....kkkk....",
    ".kkkwllwkkk.",
    "knnkkkkkknnk",
    "knnnnnnnnnnk",
    "knnnnnnnnnnk",
    "knnnnnnnnnnk",
    "knnnnnnnnnnk",
    "knnnnnnnnnnk",
    "knnnnnnnnnnk",
    "knnnnnnnnnnk",
    "knnnnnnnnnnk",
    "knnnnnnnnnnk",
    "kkkkkkkkkkkk",
}};

constexpr Art kScissors{{
    "...k.....k......",
    "...kk...kk......",
    "....k...k.......",
    "....kk.kk.......",
    ".....kkk........",
    "......k.........",
    ".....k.k........",
    "....rr.rr.......",
    "...r..r..r......",
    "..r...r...r.....",
    "..r...r...r.....",
    "...r.r.r.r......",
    "....r...r.......",
}};

// A pencil from top right to bottom left, its point at (1, 13).
constexpr Art kPencil{{
    "...........kk...",
    "..........kppk..",
    ".........kkpkk..",
    "........kyykk...",
    ".......kyyyk....",
    "......kyyyk.....",
    ".....kyyyk......",
    "....kyyyk.......",
    "...kyyyk........",
    "..kwyyk.........",
    "..kwwk..........",
    ".kkwk...........",
    ".kkk............",
    ".k..............",
}};

constexpr Art kEraser{{
    ".......kkkkk....",
    "......kpppppk...",
    ".....kpppppppk..",
    "....kpppppppk...",
    "...kwkppppppk...",
    "..kwwwkppppk....",
    ".kwwwwwkppk.....",
    "kwwwwwwwkk......",
    ".kwwwwwk........",
    "..kwwwk.........",
    "...kkk..........",
}};

// Shared by the colour picking command and the pick button's face, so a change here shows in both.
constexpr Art kDropper{{
    "...........kkk..",
    "..........kdddk.",
    ".........kkdddk.",
    "........kkkkdk..",
    ".......kwkkkk...",
    "......kwwwkk....",
    ".....kwwwk.k....",
    "....kwwwk.......",
    "...kcwwk........",
    "..kccck.........",
}};

// A wide-format scanner seen from the front, 16 x 7, with its glass lit.
constexpr Art kScanner{{
    "..kkkkkkkkkkkk..",
    ".kllllllllllllk.",
    "kkkkkkkkkkkkkkkk",
    "kgggggggggggggGk",
    "kgccccccccccccgk",
    "kggggggggggggggk",
    "kkkkkkkkkkkkkkkk",
}};

// The four heads are drawn in '#', so each takes the ink of its arrow. In the two sideways heads
// the tip is on the middle row, which is why the arrows below place them at y - 2.
constexpr Art kHeadLeft{{
    "..#",
    ".##",
    "###",
    ".##",
    "..#",
}};
constexpr Art kHeadRight{{
    "#..",
    "##.",
    "###",
    "##.",
    "#..",
}};
constexpr Art kHeadUp{{
    "..#..",
    ".###.",
    "#####",
}};
constexpr Art kHeadDown{{
    "#####",
    ".###.",
    "..#..",
}};

constexpr Art kHand{{
    "......kk........",
    "....kkwwkkk.....",
    "...kwwkwwkwk....",
    "...kwwkwwkwwk...",
    "....kwwkwwkwk.k.",
    "..kk.kwwwwwwkkwk",
    ".kwwkkwwwwwwkwwk",
    ".kwwwkwwwwwwwwk.",
    "..kwwwwwwwwwwwk.",
    "...kwwwwwwwwwk..",
    "....kwwwwwwwwk..",
    ".....kwwwwwwk...",
    "......kwwwwwk...",
    "......kkkkkkk...",
}};

// The blank rows at the top are written as dots. If they were left empty, the motif would have no
// height and would fail the compile-time check.
constexpr Art kRuler{{
    "................",
    "................",
    "................",
    "................",
    "kkkkkkkkkkkkkkkk",
    "kyyyyyyyyyyyyyyk",
    "kykykykykykykyyk",
    "kykyyykyyykyyyyk",
    "kykyyykyyykyyyyk",
    "kyyyyyyyyyyyyyyk",
    "kkkkkkkkkkkkkkkk",
}};

constexpr Art kText{{
    "................",
    "......kkkk......",
    "......kbbk......",
    ".....kbbbbk.....",
    ".....kbkkbk.....",
    "....kbbk.kbk....",
    "....kbk..kbk....",
    "...kbbkkkkbbk...",
    "...kbbbbbbbbk...",
    "..kbbkkkkkkbbk..",
    "..kbk......kbk..",
    ".kbbk......kbbk.",
    ".kkkk......kkkk.",
}};

constexpr Art kInfo{{
    "....kkkkkk......",
    "..kkbbbbbbkk....",
    ".kbbbbwwbbbbk...",
    ".kbbbbwwbbbbk...",
    "kbbbbbbbbbbbbk..",
    "kbbbbwwwbbbbbk..",
    "kbbbbbwwbbbbbk..",
    "kbbbbbwwbbbbbk..",
    "kbbbbbwwbbbbbk..",
    ".kbbbwwwwbbbk...",
    ".kbbbbbbbbbbk...",
    "..kkbbbbbbkk....",
    "....kkkkkk......",
}};

constexpr Art kPalette{{
    "....kkkkkk......",
    "..kkwwwwwwkk....",
    ".kwrrwwwGGwwk...",
    "kwwrrwwwGGwwwk..",
    "kwwwwwwwwwwbbk..",
    "kwyywwwwwwwbbk..",
    "kwyywwkkwwwwwk..",
    "kwwwwk..kwwmmk..",
    ".kwwwk..kwwmmk..",
    "..kwwwkkwwwwk...",
    "...kwwwwwwkk....",
    "....kkkkkk......",
}};

constexpr Art kBroom{{
    ".........kk",
    "........knk",
    ".......knk.",
    "......knk..",
    "....kkkkk..",
    "...kyyyyk..",
    "..kyyyyyk..",
    ".kyyyyyk...",
    "kyyyyykk...",
    "kkkkkk.....",
}};

constexpr Art kCursor{{
    "k......",
    "kk.....",
    "kwk....",
    "kwwk...",
    "kwwwk..",
    "kwwwwk.",
    "kwwkkkk",
    "kkwk...",
    "k.kwk..",
    "...kk..",
}};

constexpr Art kStar{{
    "..#..",
    "#.#.#",
    ".###.",
    "#.#.#",
    "..#..",
}};

// A window with a blue title bar, 16 x 14 (client 1..14 x 3..12).
void DrawWindow(Canvas& c) {
  // Rows 1 and 2 become the title bar, so pictures that use this start their content at row 3.
  c.Box(0, 0, 15, 13, 'k', 'w');
  c.Fill(1, 1, 14, 2, 'B');
}

void DrawPage(Canvas& c, int x, int y) { c.Draw(kPage, x, y); }

// A small sheet, for pictures that show several.
void DrawSheet(Canvas& c, int x0, int y0, int x1, int y1, char inside = 'w') { c.Box(x0, y0, x1, y1, 'k', inside); }

void ArrowRight(Canvas& c, int x0, int x1, int y, char ink) {
  // The shaft stops where the head begins. With x0 = 0, x1 = 15 and y = 2 the line runs to x = 13
  // and the head covers x 13 to 15 on rows 0 to 4, its tip at x1.
  c.Line(x0, y, x1 - 2, y, ink);
  c.Draw(kHeadRight, x1 - 2, y - 2, ink);
}
void ArrowLeft(Canvas& c, int x0, int x1, int y, char ink) {
  c.Line(x0 + 2, y, x1, y, ink);
  c.Draw(kHeadLeft, x0, y - 2, ink);
}

// The edit history arrow: an arc over the top ending in a head on the left.
void DrawUndoArrow(Canvas& c, char ink, int dy = 0) {
  // With dy = 0 the arc's right end is at angle 0, on row 9. The two short lines lengthen that leg
  // to row 12, and the head covers x 1 to 5 on rows 7 to 9 at the other end.
  c.Arc(8.5, 9.5 + dy, 5.5, 0, 150, 2, ink);
  c.Line(14, 10 + dy, 14, 12 + dy, ink);
  c.Line(13, 10 + dy, 13, 12 + dy, ink);
  c.Draw(kHeadDown, 1, 7 + dy, ink);
}

// A page turned a quarter: the sheet and an arc with its head, counter-clockwise.
void DrawRotateLeft(Canvas& c) {
  DrawSheet(c, 6, 4, 14, 14, 'w');
  c.Fill(8, 7, 12, 7, 'g');
  c.Fill(8, 9, 12, 9, 'g');
  c.Fill(8, 11, 11, 11, 'g');
  // The arc runs from the top, at 90 degrees, over the left side to 190, where the downward head
  // continues it. Rotating right is this picture mirrored, so a change here alters both.
  c.Arc(8.5, 8.5, 7.5, 90, 190, 2, 'b');
  c.Draw(kHeadDown, 0, 9, 'b');
}

// A figure for the paper crops: the sheet in its orientation, coloured by the paper family, with
// crop marks at its corners and its size written on it.
void DrawPaperCrop(Canvas& c, bool landscape, char family, std::string_view label) {
  // Landscape covers x 1 to 14 and y 3 to 11, portrait x 3 to 12 and y 1 to 13. Each leaves at
  // least one free pixel on every side, which the crop marks need: the outermost marks fall on
  // column 0 or 15, or on row 0 or 14.
  const int x0 = landscape ? 1 : 3, x1 = landscape ? 14 : 12;
  const int y0 = landscape ? 3 : 1, y1 = landscape ? 11 : 13;
  c.Box(x0, y0, x1, y1, family, 'w');
  // Crop marks: short strokes outside each corner, along the sheet's edges.
  for (int x : {x0 - 1, x1 + 1}) c.Set(x, y0, 'k'), c.Set(x, y1, 'k');
  for (int y : {y0 - 1, y1 + 1}) c.Set(x0, y, 'k'), c.Set(x1, y, 'k');
  const int w = Canvas::TextWidth(label);
  // Centres the label, whose glyphs are five rows high. "A0" is 7 wide, so on a landscape sheet it
  // starts at x = (1 + 14 + 1 - 7) / 2 = 4 and y = (3 + 11 + 1 - 5) / 2 = 5.
  c.Text((x0 + x1 + 1 - w) / 2, (y0 + y1 + 1 - 5) / 2, label, 'k');
}

// Works out orientation, colour and label from the command's offset in the paper range, and
// returns false for a command outside it. The groups are tested in ascending order and each
// subtracts its own start, so the order of the command ids in this range is fixed by this code.
bool DrawPaperCrop(Canvas& c, uint32_t command) {
  if (command < ID_CROP_PAPER_FIRST || command > ID_CROP_PAPER_LAST) return false;
  const int i = static_cast<int>(command - ID_CROP_PAPER_FIRST);
  static constexpr std::string_view kJis[] = {"A0", "A1", "A2", "A3", "A4"};
  static constexpr std::string_view kJisB[] = {"B0", "B1", "B2", "B3", "B4"};
  static constexpr std::string_view kAnsi[] = {"E", "D", "C", "B", "A"};
  static constexpr std::string_view kArch[] = {"E", "D", "C", "B", "A"};
  // Carrier sheets: magenta; JIS A and B: blue; ANSI: red; ARCH: orange; DIN: green.
  if (i < 4) {
    // In this group orientation alternates with every command: offsets 0 and 1 are A0 landscape
    // and portrait, 2 and 3 the same for A1.
    DrawPaperCrop(c, i % 2 == 0, 'm', i < 2 ? "A0" : "A1");
    return true;
  }
  if (i < 24) {
    const int k = i - 4;  // A0-A4 L, B0-B4 L, A0-A4 P, B0-B4 P
    const bool landscape = k < 10;
    // Offset 17 gives k = 13, which is portrait, and r = 3, which is A3. From r = 5 on, the B
    // sizes follow.
    const int r = k % 10;
    DrawPaperCrop(c, landscape, 'b', r < 5 ? kJis[r] : kJisB[r - 5]);
    return true;
  }
  if (i < 34) {
    // Five landscape sheets come before five portrait ones: offset 31 is portrait, and (31 - 24) %
    // 5 = 2 gives "C".
    DrawPaperCrop(c, i < 29, 'r', kAnsi[(i - 24) % 5]);
    return true;
  }
  if (i < 46) {
    const int k = i - 34;  // E1 L, E-A L, E1 P, E-A P
    const bool landscape = k < 6;
    // Groups of six here, because E1 comes before the five letters. Offset 42 gives k = 8,
    // portrait, and r = 2, so kArch[1], "D".
    const int r = k % 6;
    DrawPaperCrop(c, landscape, 'o', r == 0 ? std::string_view("E1") : kArch[r - 1]);
    return true;
  }
  // The rest of the range falls here: offsets 46 to 50 are landscape and those after them
  // portrait, and the remainder keeps the index inside the five labels.
  DrawPaperCrop(c, i < 51, 'G', kJis[(i - 46) % 5]);
  return true;
}

void DrawScanSlot(Canvas& c, int slot) {
  c.Draw(kScanner, 0, 0);
  const std::string label = std::to_string(slot);
  // The scanner takes rows 0 to 6 and the number rows 9 to 13. "10" is 7 pixels wide and so starts
  // at x = 4.
  c.Text((kW - Canvas::TextWidth(label)) / 2, 9, label, 'B');
}

// A swatch grid of colours, 3 x 3 cells of 3 pixels at (x, y).
void DrawSwatches(Canvas& c, int x, int y) {
  static constexpr char kCells[9] = {'r', 'G', 'b', 'y', 'c', 'm', 'o', 'n', 'B'};
  // Cells are placed 3 pixels apart but are 4 wide, so neighbours share an edge. The grid is
  // therefore 10 x 10 pixels, and each cell shows 2 x 2 pixels of its colour.
  for (int i = 0; i < 9; ++i) c.Box(x + (i % 3) * 3, y + (i / 3) * 3, x + (i % 3) * 3 + 3, y + (i / 3) * 3 + 3, 'k', kCells[i]);
}

// Paints the picture of one command on a fresh canvas, or returns false for a command it does not
// know. Ranges of commands, whose label is computed, are handled first, and the switch takes the
// single ones.
bool Draw(Canvas& c, uint32_t command) {
  if (DrawPaperCrop(c, command)) return true;
  if (command >= ID_SCAN_SLOT_FIRST && command <= ID_SCAN_SLOT_LAST) {
    DrawScanSlot(c, static_cast<int>(command - ID_SCAN_SLOT_FIRST) + 1);
    return true;
  }
  if (command >= ID_CROP_USER1 && command <= ID_CROP_USER4) {
    DrawPaperCrop(c, true, 'g', "U" + std::to_string(command - ID_CROP_USER1 + 1));
    return true;
  }
  switch (command) {
    case ID_FILE_OPEN: c.Draw(kFolder); break;
    case ID_FILE_SAVE: c.Draw(kFloppy, 0, 1); break;
    case ID_FILE_PRINT: c.Draw(kPrinter); break;
    case ID_FILE_PAGE_SETUP:
      DrawSheet(c, 0, 0, 9, 12);
      c.Dashed(2, 2, 7, 10, 'b');
      c.Box(8, 8, 15, 12, 'k', 'l');
      c.Box(10, 6, 13, 8, 'k', 'w');
      c.Set(13, 10, 'G');
      c.Box(10, 12, 13, 14, 'k', 'w');
      break;
    case ID_THUMBNAIL_WINDOW:
      DrawWindow(c);
      // Bit 0 of i picks the column and bit 1 the row: the boxes start at x 2 or 8 and y 4 or 9.
      // The lower ones end at row 12, the last row inside the window.
      for (int i = 0; i < 4; ++i) {
        const int x = 2 + (i % 2) * 6, y = 4 + (i / 2) * 5;
        c.Box(x, y, x + 4, y + 3, 'k', i == 0 ? 'c' : i == 1 ? 'G' : i == 2 ? 'y' : 'p');
      }
      break;
    case ID_FILE_FIND:
      c.Draw(kFolder, 0, 1);
      c.Draw(kLens, 2, 0);
      break;
    case ID_EDIT_UNDO: DrawUndoArrow(c, 'b'); break;
    case ID_EDIT_REDO:
      DrawUndoArrow(c, 'b');
      c.MirrorX();
      break;
    case ID_EDIT_CUT: c.Draw(kScissors, 2, 1); break;
    case ID_EDIT_COPY:
      DrawPage(c, 1, 0);
      DrawPage(c, 6, 3);
      break;
    case ID_EDIT_PASTE:
      c.Draw(kClipboard, 0, 1);
      DrawPage(c, 6, 3);
      break;
    case ID_EDIT_PASTE_NEW:
      c.Draw(kClipboard, 0, 1);
      DrawPage(c, 6, 3);
      c.Draw(kStar, 11, 0, 'o');
      break;
    case ID_EDIT_PASTE_TRANSPARENT:
      c.Draw(kClipboard, 0, 1);
      // The sheet covers x 6 to 14 and y 3 to 14. The checks below fill only its inside under the
      // folded corner, x and y from 7 to 13, so the outline and the fold stay.
      DrawPage(c, 6, 3);
      // The pasted sheet's background shows the checks of transparency.
      for (int y = 7; y <= 13; ++y)
        for (int x = 7; x <= 13; ++x) c.Set(x, y, (x + y) % 2 ? 'w' : 'l');
      break;
    case ID_EDIT_ERASE: c.Draw(kEraser, 1, 2); break;
    case ID_EDIT_ERASE_AREA:
      c.Dashed(0, 0, 14, 12, 'k');
      // Each stroke of the cross is two lines one pixel apart, as Line itself is a single pixel
      // thick.
      c.Line(3, 3, 11, 9, 'r');
      c.Line(4, 3, 12, 9, 'r');
      c.Line(11, 3, 3, 9, 'r');
      c.Line(12, 3, 4, 9, 'r');
      break;
    case ID_EDIT_CORRECT:
      // Pixels being touched up: a few dots and the pencil that sets them.
      for (int x = 8; x <= 14; x += 2) c.Set(x, 13, 'g');
      c.Set(11, 11, 'g'), c.Set(13, 11, 'g'), c.Set(15, 12, 'g');
      c.Draw(kPencil, 0, 0);
      break;
    case ID_EDIT_LINE:
      c.Line(2, 12, 13, 2, 'k');
      c.Line(3, 12, 14, 2, 'k');
      // The end boxes come after the line so that they cover its ends.
      c.Box(0, 11, 3, 14, 'k', 'r');
      c.Box(12, 0, 15, 3, 'k', 'r');
      break;
    case ID_EDIT_FILL:
      c.Box(0, 4, 9, 13, 'k', 'b');
      // The black disc is one pixel larger in radius than the red one painted over it, which
      // leaves a black rim.
      c.Disc(10.5, 5.5, 4.6, 'k');
      c.Disc(10.5, 5.5, 3.6, 'r');
      break;
    case ID_EDIT_TEXT: c.Draw(kText, 0, 1); break;
    case ID_EDIT_TEXT_ON_LINE:
      c.Line(0, 13, 15, 5, 'g');
      c.Text(1, 6, "A", 'b');
      c.Text(6, 3, "B", 'b');
      c.Text(11, 0, "C", 'b');
      break;
    case ID_EDIT_LEADER:
      c.Box(7, 0, 15, 6, 'k', 'w');
      c.Fill(9, 2, 13, 2, 'g');
      c.Fill(9, 4, 12, 4, 'g');
      c.Line(8, 7, 2, 13, 'k');
      c.Draw(kHeadDown, 0, 12, 'k');
      // Draw cannot erase, since '.' leaves pixels alone. The two ends of the head's top row are
      // therefore set back to transparent, cutting it from five pixels to three, and the fill
      // below makes the next row match.
      c.Set(0, 12, kPictureTransparent), c.Set(4, 12, kPictureTransparent);
      c.Fill(1, 12, 3, 13, 'k');
      break;
    case ID_EDIT_PICK_COLOR: c.Draw(kDropper, 1, 2); break;
    case ID_VIEW_FIT:
      DrawSheet(c, 4, 4, 11, 10, 'h');
      // Corner arrows pointing out.
      for (int s = 0; s < 4; ++s) {
        // s % 2 selects the right side and s / 2 the bottom, while dx and dy point inwards from
        // that corner. Three strokes from the corner form the arrow: at the top left the diagonal
        // ends at (3, 3), just outside the sheet that begins at (4, 4).
        const int x = s % 2 ? 15 : 0, y = s / 2 ? 14 : 0, dx = s % 2 ? -1 : 1, dy = s / 2 ? -1 : 1;
        c.Line(x, y, x + 3 * dx, y + 3 * dy, 'b');
        c.Line(x, y, x + 3 * dx, y, 'b');
        c.Line(x, y, x, y + 3 * dy, 'b');
      }
      break;
    case ID_VIEW_ONE_TO_ONE:
      c.Box(0, 2, 15, 12, 'k', 'w');
      c.Text(3, 5, "1:1", 'k');
      break;
    case ID_VIEW_ZOOM_IN:
      c.Draw(kLens, 1, 0);
      // The lens motif has its centre at (4, 4) and is drawn one pixel to the right, so the sign
      // is centred on (5, 4).
      c.Line(3, 4, 7, 4, 'k');
      c.Line(5, 2, 5, 6, 'k');
      break;
    case ID_VIEW_ZOOM_OUT:
      c.Draw(kLens, 1, 0);
      c.Line(3, 4, 7, 4, 'k');
      break;
    case ID_VIEW_LOUPE:
      c.Draw(kLens, 1, 0);
      c.Set(3, 2, 'w'), c.Set(4, 2, 'w'), c.Set(2, 3, 'w'), c.Set(2, 4, 'w');
      break;
    case ID_VIEW_BIRDS_EYE:
      DrawWindow(c);
      c.Fill(1, 9, 14, 12, 'G');
      c.Line(1, 9, 5, 5, 'e'), c.Line(5, 5, 9, 9, 'e'), c.Line(8, 8, 11, 6, 'e'), c.Line(11, 6, 14, 9, 'e');
      // The red frame lies on top of the landscape, so it has to be painted last.
      c.Frame(7, 4, 12, 10, 'r');
      break;
    case ID_VIEW_DETAIL:
      DrawWindow(c);
      // Checks of 3 x 3 pixels counted from the client's corner at (1, 3), which is grey. The last
      // column and row of checks are cut short at x = 14 and y = 12.
      for (int y = 3; y <= 12; ++y)
        for (int x = 1; x <= 14; ++x) c.Set(x, y, ((x - 1) / 3 + (y - 3) / 3) % 2 ? 'w' : 'g');
      break;
    case ID_VIEW_PAN: c.Draw(kHand, 0, 0); break;
    case ID_VIEW_IMAGE_INFO: c.Draw(kInfo, 1, 1); break;
    case ID_VIEW_MEASURE:
      c.Draw(kRuler, 0, 2);
      // Both arrows run along the same row over the full width, which makes one line with a head
      // at each end. They use rows 0 to 4, and the ruler's body begins at row 6.
      ArrowLeft(c, 0, 15, 2, 'r');
      ArrowRight(c, 0, 15, 2, 'r');
      break;
    case ID_SCAN:
      c.Box(3, 0, 12, 5, 'k', 'w');
      c.Fill(5, 2, 10, 2, 'g'), c.Fill(5, 4, 9, 4, 'g');
      c.Draw(kScanner, 0, 6);
      c.Draw(kHeadDown, 5, 12, 'G');
      c.Fill(7, 13, 7, 13, 'G');
      break;
    case ID_SCAN_AND_PRINT:
      c.Draw(kScanner, 0, 0);
      c.Box(9, 9, 15, 13, 'k', 'l');
      c.Box(10, 7, 14, 9, 'k', 'w');
      c.Box(10, 13, 14, 14, 'k', 'w');
      c.Line(2, 8, 2, 11, 'G');
      ArrowRight(c, 2, 8, 11, 'G');
      break;
    case ID_TOOL_UNDO:
      DrawSheet(c, 5, 5, 14, 14, 'w');
      c.Fill(7, 8, 12, 8, 'g'), c.Fill(7, 10, 12, 10, 'g'), c.Fill(7, 12, 10, 12, 'g');
      c.Arc(8.5, 6.5, 4.5, 0, 160, 2, 'r');
      c.Draw(kHeadDown, 2, 5, 'r');
      break;
    case ID_TOOL_DESPECKLE:
      DrawSheet(c, 0, 0, 10, 13, 'w');
      c.Set(2, 2, 'k'), c.Set(6, 3, 'k'), c.Set(3, 6, 'k'), c.Set(8, 7, 'k'), c.Set(2, 10, 'k'), c.Set(5, 9, 'k');
      c.Draw(kBroom, 5, 5);
      break;
    case ID_TOOL_DESKEW:
      c.Line(5, 0, 13, 3, 'k'), c.Line(13, 3, 10, 13, 'k'), c.Line(10, 13, 2, 10, 'k'), c.Line(2, 10, 5, 0, 'k');
      // Fills the tilted sheet by reading the canvas back: on each row the first and last black
      // pixel bound the span painted white. Other black drawn before this loop would widen the
      // spans. A row without black leaves both at -1 and paints nothing.
      for (int y = 2; y <= 11; ++y) {
        int first = -1, last = -1;
        for (int x = 0; x < kW; ++x)
          if (c.Get(x, y) == 0) first = first < 0 ? x : first, last = x;
        for (int x = first + 1; x < last; ++x) c.Set(x, y, 'w');
      }
      c.Arc(7.5, 7.5, 7.5, 300, 360, 1, 'b');
      c.Line(1, 14, 14, 14, 'r');
      break;
    case ID_TOOL_4POINT:
      c.Line(3, 2, 13, 1, 'g'), c.Line(13, 1, 14, 13, 'g'), c.Line(14, 13, 1, 12, 'g'), c.Line(1, 12, 3, 2, 'g');
      // The handles are centred on the same four points the lines join, so the two lists of
      // coordinates have to change together.
      for (auto [x, y] : {std::pair{3, 2}, std::pair{13, 1}, std::pair{14, 13}, std::pair{1, 12}}) c.Box(x - 1, y - 1, x + 1, y + 1, 'k', 'r');
      break;
    case ID_TOOL_2POINT:
      c.Line(1, 11, 14, 4, 'g');
      c.Line(0, 13, 15, 13, 'b');
      c.Box(0, 10, 2, 12, 'k', 'r');
      c.Box(13, 3, 15, 5, 'k', 'r');
      break;
    case ID_TOOL_JOIN:
      DrawSheet(c, 0, 3, 7, 11, 'h');
      DrawSheet(c, 8, 3, 15, 11, 'y');
      // The red seam replaces the touching edges of the two sheets, columns 7 and 8, so it comes
      // after them.
      c.Line(7, 0, 7, 14, 'r');
      c.Line(8, 0, 8, 14, 'r');
      break;
    case ID_TOOL_RESIZE:
      DrawSheet(c, 0, 6, 6, 14, 'w');
      c.Dashed(0, 0, 15, 14, 'g');
      c.Line(5, 9, 13, 1, 'b');
      c.Line(10, 1, 13, 1, 'b'), c.Line(13, 1, 13, 4, 'b');
      break;
    case ID_TOOL_SMOOTH:
      // A round figure whose stair-stepped rim has been softened with grey.
      c.Box(0, 0, 15, 14, 'k', 'w');
      // The grey disc has a radius one pixel larger than the black one that covers its middle,
      // which leaves only a soft rim.
      c.Disc(7.5, 7, 5.6, 'g');
      c.Disc(7.5, 7, 4.6, 'k');
      break;
    case ID_TOOL_EDGE:
      // The boundaries of a figure drawn out: a bold outline with a light halo.
      c.Box(0, 1, 15, 13, 'k', 'g');
      c.Frame(2, 3, 13, 11, 'w');
      c.Box(3, 4, 12, 10, 'k', 'l');
      c.Frame(4, 5, 11, 9, 'k');
      break;
    case ID_TOOL_ADJUST:
      for (int i = 0; i < 3; ++i) {
        // The sliders lie on rows 2, 7 and 12 and each knob reaches two rows up and down, so the
        // three knobs fill rows 0 to 14 without overlapping.
        const int y = 2 + i * 5, knob = i == 0 ? 4 : i == 1 ? 10 : 7;
        c.Line(1, y, 14, y, 'g');
        c.Box(knob - 1, y - 2, knob + 1, y + 2, 'k', i == 0 ? 'r' : i == 1 ? 'G' : 'b');
      }
      break;
    case ID_TOOL_GRAY:
      for (int i = 0; i < 4; ++i) {
        static constexpr char kSteps[4] = {'k', 'd', 'g', 'w'};
        // Each step is four columns wide, so the four fill the sixteen columns exactly.
        c.Fill(i * 4, 2, i * 4 + 3, 12, kSteps[i]);
      }
      c.Frame(0, 2, 15, 12, 'k');
      break;
    case ID_TOOL_BILEVEL:
      // Black and white only: each half holds a disc of the other.
      c.Box(0, 1, 15, 13, 'k', 'w');
      c.Fill(8, 1, 15, 13, 'k');
      c.Disc(3.5, 7, 2.5, 'k');
      c.Disc(11.5, 7, 2.5, 'w');
      break;
    case ID_TOOL_8BIT_COLOR:
      DrawSwatches(c, 0, 0);
      c.Text(11, 9, "8", 'k');
      break;
    case ID_TOOL_8BIT_COLOR_2: c.Draw(kPalette, 1, 1); c.Text(12, 9, "8", 'k'); break;
    case ID_TOOL_24BIT_COLOR:
      c.Disc(5, 5, 4.5, 'r');
      c.Disc(10, 5, 4.5, 'G');
      c.Disc(7.5, 9.5, 4.5, 'b');
      break;
    case ID_TOOL_PALETTE_EDIT:
      DrawSwatches(c, 0, 0);
      c.Draw(kPencil, 3, 1);
      break;
    case ID_TOOL_COLOR_DELETE:
      c.Box(0, 0, 9, 9, 'k', 'G');
      c.Line(6, 6, 14, 14, 'r'), c.Line(7, 6, 15, 14, 'r');
      c.Line(14, 6, 6, 14, 'r'), c.Line(15, 6, 7, 14, 'r');
      break;
    case ID_TOOL_COLOR_MODIFY:
      c.Box(0, 0, 6, 6, 'k', 'r');
      c.Box(9, 8, 15, 14, 'k', 'b');
      c.Arc(9, 7, 6, 0, 90, 1, 'k');
      c.Draw(kHeadDown, 13, 6, 'k');
      break;
    case ID_TOOL_COLOR_EXTRACT:
      DrawSwatches(c, 0, 5);
      c.Box(11, 0, 15, 4, 'k', 'm');
      // The grid starts at (0, 5), so its middle cell spans x 3 to 6 and y 8 to 11, and this fill
      // is the cell's inside. Moving the grid means moving this too.
      c.Fill(4, 9, 5, 10, 'l');  // the cell it came out of
      c.Line(6, 8, 11, 4, 'k');
      c.Line(6, 9, 12, 4, 'k');
      break;
    case ID_TOOL_SELECT_AREA:
      c.Dashed(0, 0, 12, 10, 'k');
      c.Draw(kCursor, 8, 5);
      break;
    case ID_TOOL_NEGATIVE:
      c.Box(0, 0, 15, 14, 'k', 'w');
      // Everything to the right of the diagonal turns black. The two discs then take the opposite
      // colour of the side they lie on.
      for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x)
          if (x > y) c.Set(x, y, 'k');
      c.Disc(4, 10, 2.3, 'k');
      c.Disc(11, 4, 2.3, 'w');
      break;
    case ID_TOOL_MIRROR:
      for (int y = 0; y < kH; y += 2) c.Set(7, y, 'g'), c.Set(8, y, 'g');
      // Two triangles built from columns: i = 0 draws columns 5 and 10 over rows 2 to 12, and i =
      // 5 only row 7 of columns 0 and 15. The outlines follow, because the columns would otherwise
      // cover them.
      for (int i = 0; i < 6; ++i) {
        c.Line(5 - i, 2 + i, 5 - i, 12 - i, 'b');
        c.Line(10 + i, 2 + i, 10 + i, 12 - i, 'h');
      }
      c.Line(0, 7, 5, 2, 'k'), c.Line(5, 2, 5, 12, 'k'), c.Line(5, 12, 0, 7, 'k');
      c.Line(15, 7, 10, 2, 'k'), c.Line(10, 2, 10, 12, 'k'), c.Line(10, 12, 15, 7, 'k');
      break;
    case ID_TOOL_ROTATE_LEFT: DrawRotateLeft(c); break;
    case ID_TOOL_ROTATE_RIGHT:
      DrawRotateLeft(c);
      c.MirrorX();
      break;
    case ID_TOOL_ROTATE_180:
      DrawSheet(c, 4, 4, 11, 10, 'w');
      c.Text(6, 5, "A", 'b');
      c.Arc(7.5, 7.5, 7.5, 0, 200, 2, 'b');
      // The head is five pixels wide and starts at x = 12, so its last column falls outside the
      // picture and is dropped by Set.
      c.Draw(kHeadDown, 12, 8, 'b');
      c.Set(14, 7, 'b'), c.Set(15, 7, 'b');
      break;
    case ID_CROP_FRAME:
      c.Dashed(2, 2, 13, 12, 'k');
      c.Box(0, 0, 4, 4, 'k', 'r');
      c.Box(11, 10, 15, 14, 'k', 'r');
      break;
    case ID_CROP_CURRENT:
      // An empty label paints no text; its width of -1 only affects a position that is never used.
      DrawPaperCrop(c, true, 'k', "");
      c.Dashed(3, 5, 12, 9, 'g');
      break;
    // MakeCommandBitmap passes 0 for a picture number that has no row in the command table.
    case 0:
      // The spare picture: an empty palette.
      c.Draw(kPalette, 1, 1);
      c.Fill(2, 3, 12, 9, 'w');
      break;
    // An unknown command ends here with the canvas untouched. DrawCommandPicture then returns
    // false, and MakeCommandBitmap gives null.
    default: return false;
  }
  return true;
}

// Only motifs listed here are checked by the static_assert below, so a new Art has to be added.
// Otherwise a row of the wrong length would compile, and Draw reads every row to the width of the
// first.
constexpr const Art* kArts[] = {&kFolder,  &kFloppy,  &kPrinter, &kPage,     &kLens,     &kClipboard, &kScissors,
                                &kPencil,  &kEraser,  &kDropper, &kScanner,  &kHeadLeft, &kHeadRight, &kHeadUp,
                                &kHeadDown, &kHand,   &kRuler,   &kText,     &kInfo,     &kPalette,   &kBroom,
                                &kCursor,  &kStar};
constexpr bool AllValid() {
  for (const Art* a : kArts)
    if (!a->Valid()) return false;
  return true;
}
static_assert(AllValid(), "every motif is a rectangle that fits a picture, in the palette's inks");

// The program icon at 16 x 16: a scanner reading a drawing (blue lines on a white sheet).
constexpr std::array<std::string_view, 16> kProgramIcon = {
    "...kkkkkkkkkk...",
    "...kwwwwwwwwk...",
    "...kwbbbbbbwk...",
    "...kwbwwwwbwk...",
    "...kwbwbbwbwk...",
    "...kwbwwwwbwk...",
    "...kwbbbbbbwk...",
    "..kkkkkkkkkkkk..",
    ".kllllllllllllk.",
    "kkkkkkkkkkkkkkkk",
    "kgggggggggggggGk",
    "kgccccccccccccgk",
    "kggggggggggggggk",
    "kkkkkkkkkkkkkkkk",
    ".kk..........kk.",
    ".kk..........kk.",
};

// The icon has sixteen rows, one more than an Art can hold, so it has a check of its own. '#' is
// refused because no ink is supplied when the icon is painted.
constexpr bool ProgramIconValid() {
  for (std::string_view row : kProgramIcon) {
    if (row.size() != 16) return false;
    for (char c : row)
      if (c == '#' || std::string_view(kInks).find(c) == std::string_view::npos) return false;
  }
  return true;
}
static_assert(ProgramIconValid());

}  // namespace

bool DrawCommandPicture(uint32_t command, plat::CBitmap& target) {
  // The bitmap is written only after the drawing has succeeded, so on false it is unchanged. A
  // larger bitmap is accepted, but only its top left 16 x 15 pixels are painted.
  if (target.Width() < kW || target.Height() < kH || target.BitsPixel() != 32) return false;
  Canvas c;
  if (!Draw(c, command)) return false;
  c.CopyTo(target);
  return true;
}

namespace {

// A raised (or, pressed, sunken) button over the whole bitmap with the picture in its middle, one
// pixel down and right while pressed; disabled, the picture's black embossed in grey over white.
void DrawButtonFace(plat::CBitmap& target, int state, const Canvas& c) {
  const int w = target.Width(), h = target.Height();
  // The bevel takes two pixels on each side, so a smaller bitmap has no room for it and is left as
  // it was.
  if (w < 4 || h < 4) return;
  const uint32_t face = kPictureTransparent, light = 0xFFFFFFu, shadow = 0x808080u, dark = 0x000000u;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) target.SetValue(x, y, face);
  // States follow the letters "UDX" in LoadBitmapResource: 0 is up, 1 down, 2 disabled. A disabled
  // button keeps the raised bevel.
  const bool down = state == 1;
  for (int x = 0; x < w; ++x) {
    // A raised button is light at the top and left and dark at the bottom and right, with a grey
    // line inside the dark edges. Pressed, the colours change places and the grey line moves
    // inside the top and left.
    target.SetValue(x, 0, down ? dark : light);
    target.SetValue(x, h - 1, down ? light : dark);
    if (x > 0 && x < w - 1) target.SetValue(x, down ? 1 : h - 2, shadow);
  }
  // The columns are painted after the rows, so they decide the corners they share: on a raised
  // button the top right corner is dark and the bottom left one light.
  for (int y = 0; y < h; ++y) {
    target.SetValue(0, y, down ? dark : light);
    target.SetValue(w - 1, y, down ? light : dark);
    if (y > 0 && y < h - 1) target.SetValue(down ? 1 : w - 2, y, shadow);
  }
  // On a 24 x 23 button the picture starts at (4, 4), or at (5, 5) while pressed. On a button
  // smaller than the picture the start can be negative.
  const int x0 = (w - kW) / 2 + (down ? 1 : 0), y0 = (h - kH) / 2 + (down ? 1 : 0);
  auto put = [&](int x, int y, uint32_t v) {
    // Keeps the picture off the two-pixel bevel and inside the bitmap, whatever the button's size.
    if (x >= 2 && y >= 2 && x < w - 2 && y < h - 2) target.SetValue(x, y, v);
  };
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) {
      const uint32_t v = c.Get(x, y);
      if (v == kPictureTransparent) continue;
      // Disabled, only the black pixels of the picture count and its other colours are dropped.
      // This pass lays their white copy one pixel down and to the right.
      if (state == 2) {
        if (v == 0x000000u) put(x0 + x + 1, y0 + y + 1, light);
      } else {
        put(x0 + x, y0 + y, v);
      }
    }
  // The grey copy goes on second, at the picture's own place, so it wins where the two overlap. In
  // the other order the white would cover parts of it.
  if (state == 2)
    for (int y = 0; y < kH; ++y)
      for (int x = 0; x < kW; ++x)
        if (c.Get(x, y) == 0x000000u) put(x0 + x, y0 + y, shadow);
}

}  // namespace

void DrawPickButtonFace(plat::CBitmap& target, int state) {
  Canvas c;
  c.Draw(kDropper, 1, 2);
  DrawButtonFace(target, state, c);
}

void DrawListModeButtonFace(plat::CBitmap& target, int mode, int state) {
  Canvas c;
  // Mode is the face's place among VIEWLIST, VIEWICON and VIEWDETAILS, and any value other than 0
  // and 1 draws the details. Each variant has its shape in black, since the disabled face keeps
  // nothing else.
  switch (mode) {
    case 0:  // a plain list: small marks with lines beside them, in two columns
      for (int row = 0; row < 4; ++row)
        for (int col = 0; col < 2; ++col) {
          // The marks start at x 2 and 9 and the lines cover x 5 to 7 and 12 to 14. The lowest
          // mark ends at row 13, inside the canvas.
          const int x = 2 + col * 7, y = 3 + row * 3;
          c.Fill(x, y, x + 1, y + 1, 'k');
          c.Line(x + 3, y + 1, x + 5, y + 1, 'k');
        }
      break;
    case 1:  // thumbnails: four framed pictures
      for (int row = 0; row < 2; ++row)
        for (int col = 0; col < 2; ++col) {
          // The frames are 6 x 5 pixels and start at x 2 or 9 and y 2 or 8, which leaves one free
          // column and one free row between them.
          const int x = 2 + col * 7, y = 2 + row * 6;
          c.Box(x, y, x + 5, y + 4, 'k', 'w');
        }
      break;
    default:  // details: rows of a table with its heading
      c.Fill(2, 2, 13, 3, 'k');
      for (int row = 0; row < 4; ++row) {
        const int y = 6 + row * 2;
        c.Line(2, y, 5, y, 'k');
        c.Line(7, y, 13, y, 'k');
      }
      break;
  }
  DrawButtonFace(target, state, c);
}

plat::UniqueBitmap MakeProgramIcon() {
  // Each character becomes a 2 x 2 block, so the result is 32 x 32. Pixel (5, 9) reads column 2 of
  // row 4.
  constexpr int kScale = 2;
  plat::UniqueBitmap bmp(plat::CreateBitmap(16 * kScale, 16 * kScale, 1, 32, nullptr));
  if (!bmp) return nullptr;
  for (int y = 0; y < 16 * kScale; ++y)
    for (int x = 0; x < 16 * kScale; ++x) {
      const char c = kProgramIcon[static_cast<size_t>(y / kScale)][static_cast<size_t>(x / kScale)];
      bmp->SetValue(x, y, c == '.' ? kPictureTransparent : ColourOf(c));
    }
  return bmp;
}

}  // namespace kelda
