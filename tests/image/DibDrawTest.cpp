/*
 * Checks how CDib draws itself: the reduced display bitmap, plain and mirrored zooming, the cached
 * thumbnail and the walk over image tiles. CBareDib stubs the pixel-format methods and overrides
 * the two low-level drawing calls, so a test sees either painted halves and a call count or a list
 * of tile rectangles. Tests draw into a memory bitmap and read pixels back, or compare the
 * recorded rectangles. Screen size and cache margin outlive a single image, so tests that depend
 * on them hold a ScreenSize object while they run.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "image/Dib.h"
#include "imageops/Deskew.h"
#include "image/TileMono.h"

using namespace img;
using namespace plat;

namespace {

// The base class alone: sizes set directly, no tiles; depth drawing counted.
class CBareDib : public CDib {
 public:
  CBareDib(int width, int height) {
    width_ = width;
    height_ = height;
  }
  COLORREF GetBackColor() override { return 0; }
  int SetBackColor(COLORREF) override { return 0; }
  int GetBackValue() override { return 0; }
  int SetBackValue(int) override { return 0; }
  std::unique_ptr<CDib> Duplicate(CProgressBar*) override { return nullptr; }
  std::unique_ptr<CDib> CreateCompatible(int, int, int, int, int, int) override { return nullptr; }
  std::unique_ptr<CDib> NewSameKind() override { return nullptr; }
  int WriteCodecId() const override { return 0; }
  int Paste(POINT, CDib&, CProgressBar*, int) override { return 0; }
  int PutRect(RECT, const BYTE*, CProgressBar*, int) override { return 0; }
  int Rotate(int, CProgressBar*) override { return 0; }
  std::unique_ptr<imgops::CDeskew> CreateDeskewEngine() override { return nullptr; }
  void ResampleLine(BYTE*, const BYTE*, int, int, int) override {}
  void ResampleLineNearest(BYTE*, const BYTE*, int, int) override {}
  // Paints the destination's left half black and its right half white.
  int DrawToScreen(HDC dc, const RECT&, const RECT& dest, DWORD, int, int) override {
    // With an odd width the division rounds down, so the white half is the wider one.
    const LONG middle = (dest.left + dest.right) / 2;
    const RECT left{dest.left, dest.top, middle, dest.bottom}, right{middle, dest.top, dest.right, dest.bottom};
    FillRect(dc, &left, RGB(0, 0, 0));
    FillRect(dc, &right, RGB(255, 255, 255));
    // The increment comes before the return, so even the first call gives a non-zero result, and
    // the tests can tell a fresh rendering from a reused one by the count.
    return ++screenCalls;
  }
  int DrawTile(HDC, CTile*, const RECT& dest, const RECT& src, DWORD) override {
    // Parts are kept in call order, because the tile walk test compares them by index.
    parts.push_back({dest, src});
    return ++tileCalls;
  }
  // A grid of blank 1-bit tiles, so that the tile walk has rectangles to walk.
  void MakeGrid() {
    // Rounds up so that a partial tile at the edge is counted: with 512-pixel tiles a width of
    // 1200 gives (1200 + 511) / 512 = 3 columns.
    tileColumns_ = (width_ + kTileSize - 1) / kTileSize;
    tileRows_ = (height_ + kTileSize - 1) / kTileSize;
    // Emptied first so that a second call replaces the grid; the tiles are then appended row by
    // row, left to right.
    grid_.clear();
    for (int row = 0; row < tileRows_; ++row)
      for (int column = 0; column < tileColumns_; ++column) {
        // Edge tiles are clipped to the image: at width 1200 the third column spans 1024 to 1200
        // and is 176 wide.
        const RECT r{column * kTileSize, row * kTileSize, std::min(width_, (column + 1) * kTileSize),
                     std::min(height_, (row + 1) * kTileSize)};
        auto tile = std::make_unique<CTileMono>();
        tile->BeginWrite(r, 0, CTile::kBackward);
        // The stride is asked of the tile after BeginWrite and depends on the clipped width, so
        // edge tiles get a shorter line.
        const std::vector<BYTE> line(static_cast<size_t>(tile->GetLineStride(r.right - r.left)), 0);
        // The same zero line is written once per row, which fills the tile to its clipped height
        // before access ends.
        for (int y = r.top; y < r.bottom; ++y) tile->WriteLines(line.data(), 1);
        tile->EndAccess(1);
        grid_.push_back(std::move(tile));
      }
  }
  struct Part {
    RECT dest, src;
  };
  std::vector<Part> parts;
  // Puts the image into the state of an open or closed write without going through a real write. A
  // rotation of 90 stands for a page that will be turned when finished.
  void SetWriting(int writing, int rotation) {
    writing_ = writing;
    writeRotation_ = rotation;
  }
  int screenCalls = 0;
  int tileCalls = 0;
};

// Sets the screen size for one scope. The destructor puts back 1920 x 1080 and a zero margin, also
// when an ASSERT leaves the test early, so later tests don't inherit the values. It has to be a
// named local: a temporary would restore them at once.
struct ScreenSize {
  ScreenSize(int w, int h) { SetScreenSize(w, h); }
  ~ScreenSize() {
    SetScreenSize(1920, 1080);
    CDib::SetDisplayCacheMargin(0);
  }
};

}  // namespace

// The expected scale is the smaller of the two screen-to-image ratios, at most 1 and at least
// 1/16, then reduced if a side would still exceed 8192. For 200000 x 1000 the width ratio is
// raised to 1/16, giving 12500 pixels, so the scale drops to 8192 / 200000.
TEST(DibDraw, CacheScaleAndDisplayBitmapSizes) {
  const ScreenSize screen(1920, 1080);
  struct Case {
    int width, height, margin;
    double scale;
    int bitmapWidth, bitmapHeight;
  } cases[] = {
      {20000, 100000, 0, 1.0 / 16, 1250, 6250},  // the height sets the scale, clamped to 1/16
      {1000, 500, 0, 1.0, 1000, 500},             // small images are cached whole
      {3840, 2160, 0, 0.5, 1920, 1080},           // equal ratios: the width decides
      {3840, 2160, 1920, 1.0, 3840, 2160},        // the margin widens the screen
      {200000, 1000, 0, 8192.0 / 200000, 8192, 40},  // a fitted side over 8192 is cut to 8192
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.width << " x " << c.height);
    // The margin is shared by the class, so it is set for each case before the rebuild reads it.
    // The last case leaves it at 0 for the turned image below.
    CDib::SetDisplayCacheMargin(c.margin);
    CBareDib dib(c.width, c.height);
    ASSERT_EQ(dib.RebuildDisplayBitmap(nullptr), 1);
    EXPECT_DOUBLE_EQ(dib.GetCacheScale(), c.scale);
    EXPECT_EQ(dib.GetDisplayBitmap()->Width(), c.bitmapWidth);
    // Sizes are cut, not rounded: 1000 * 0.04096 = 40.96 gives a height of 40.
    EXPECT_EQ(dib.GetDisplayBitmap()->Height(), c.bitmapHeight);
  }
  // An open write turned by a quarter keeps its bitmap in the final orientation, filled white.
  CBareDib turned(600, 300);
  turned.SetWriting(1, 90);
  ASSERT_EQ(turned.RebuildDisplayBitmap(nullptr), 1);
  EXPECT_EQ(turned.GetDisplayBitmap()->Width(), 300);
  EXPECT_EQ(turned.GetDisplayBitmap()->Height(), 600);
  // This is the last pixel of a 300 x 600 bitmap and would lie outside an unturned 600 x 300 one.
  EXPECT_EQ(turned.GetDisplayBitmap()->GetPixel(299, 599), RGB(255, 255, 255));
}

TEST(DibDraw, EmptyRectanglesAndThumbnailSide) {
  CBareDib dib(100, 100);
  UniqueDC screen(GetDC(nullptr));
  // A rectangle without width, whether the first or the second, must give 0 before DrawToScreen is
  // reached, which the zero count confirms.
  EXPECT_EQ(dib.Draw(screen.get(), RECT{0, 0, 0, 10}, RECT{0, 0, 10, 10}, SRCCOPY, 0), 0);
  EXPECT_EQ(dib.Draw(screen.get(), RECT{0, 0, 10, 10}, RECT{5, 5, 5, 9}, SRCCOPY, 0), 0);
  EXPECT_EQ(dib.screenCalls, 0);
  EXPECT_EQ(dib.DrawAll(screen.get()), 1);
  EXPECT_EQ(dib.screenCalls, 1);
  EXPECT_EQ(dib.GetThumbnailSize(), 100);
  // A side of 9 is refused and the former 100 stays; 64 is accepted and leaves the thumbnail
  // stale.
  dib.SetThumbnailSize(9);
  EXPECT_EQ(dib.GetThumbnailSize(), 100);
  dib.SetThumbnailSize(64);
  EXPECT_EQ(dib.GetThumbnailSize(), 64);
  EXPECT_EQ(dib.IsThumbnailStale(), 1);
}

TEST(DibDraw, ZoomedDrawingTakesTheDisplayBitmapUpToItsScale) {
  const ScreenSize screen(100, 100);
  CBareDib dib(400, 200);  // s = 1/4: display bitmap 100 x 50
  UniqueDC dc(CreateCompatibleDC(nullptr));
  UniqueBitmap target(CreateBitmap(100, 50, 1, 32, nullptr));
  // The former bitmap is kept so that it can be selected again at the end: target is destroyed
  // before dc and must not still be selected then.
  HBITMAP previous = SelectObject(dc.get(), target.get());
  const RECT all{0, 0, 400, 200}, dest{0, 0, 100, 50};
  // No display bitmap while a write is open: nothing is drawn.
  dib.SetWriting(1, 0);
  EXPECT_EQ(dib.DrawZoomed(dc.get(), all, dest, SRCCOPY, 0.25, 0.25, COLORONCOLOR, 0), 1);
  // The call reported 1, yet the target is still black, so the result alone doesn't show that
  // pixels were drawn.
  EXPECT_EQ(target->GetPixel(10, 10), RGB(0, 0, 0));
  EXPECT_EQ(dib.tileCalls, 0);
  dib.SetWriting(0, 0);
  ASSERT_EQ(dib.RebuildDisplayBitmap(nullptr), 1);
  EXPECT_DOUBLE_EQ(dib.GetCacheScale(), 0.25);
  EXPECT_EQ(dib.DrawZoomed(dc.get(), all, dest, SRCCOPY, 0.25, 0.25, COLORONCOLOR, 0), 1);
  EXPECT_EQ(target->GetPixel(10, 10), RGB(255, 255, 255)) << "from the white display bitmap";
  // The far corner shows that the bitmap fills the whole destination, not just its start.
  EXPECT_EQ(target->GetPixel(99, 49), RGB(255, 255, 255));
  // The no-cache flag sends an 8-bit or colour image to its tiles (there are none here).
  const RECT part{0, 0, 10, 10};
  // Blackens a patch that the previous call left white; a copy from the display bitmap would turn
  // it white again.
  FillRect(dc.get(), &part, RGB(0, 0, 0));
  dib.DrawZoomed(dc.get(), all, dest, SRCCOPY, 0.25, 0.25, COLORONCOLOR, 1);
  EXPECT_EQ(target->GetPixel(5, 5), RGB(0, 0, 0));
  SelectObject(dc.get(), previous);
}

TEST(DibDraw, MirroredDrawingFlipsTheDisplayBitmap) {
  const ScreenSize screen(100, 100);
  CBareDib dib(400, 200);
  ASSERT_EQ(dib.RebuildDisplayBitmap(nullptr), 1);
  // Two coloured marks on the white bitmap make the flip visible: column x must land at 99 - x, so
  // 0 goes to 99 and 10 to 89.
  dib.GetDisplayBitmap()->SetPixel(0, 0, RGB(255, 0, 0));
  dib.GetDisplayBitmap()->SetPixel(10, 5, RGB(0, 0, 255));
  UniqueDC dc(CreateCompatibleDC(nullptr));
  UniqueBitmap target(CreateBitmap(100, 50, 1, 32, nullptr));
  HBITMAP previous = SelectObject(dc.get(), target.get());
  EXPECT_EQ(dib.DrawZoomedMirrored(dc.get(), RECT{0, 0, 400, 200}, RECT{0, 0, 100, 50}, SRCCOPY, 0.25, 0.25,
                                   COLORONCOLOR, 0),
            1);
  EXPECT_EQ(target->GetPixel(99, 0), RGB(255, 0, 0));
  EXPECT_EQ(target->GetPixel(89, 5), RGB(0, 0, 255));
  EXPECT_EQ(target->GetPixel(0, 0), RGB(255, 255, 255));
  // Part of the image: the source is mirrored against the whole width.
  EXPECT_EQ(dib.DrawZoomedMirrored(dc.get(), RECT{320, 0, 400, 40}, RECT{0, 0, 20, 10}, SRCCOPY, 0.25, 0.25,
                                   COLORONCOLOR, 0),
            1);
  // Columns 320 to 400 mirrored in a width of 400 are 0 to 80, which is 0 to 20 in the
  // quarter-size bitmap. Flipped into 20 columns, the red mark from column 0 lands at 19.
  EXPECT_EQ(target->GetPixel(19, 0), RGB(255, 0, 0));
  SelectObject(dc.get(), previous);
}

TEST(DibDraw, ThumbnailIsBuiltOnceAndFollowsNegativeAndMirror) {
  CBareDib dib(200, 100);
  UniqueDC dc(CreateCompatibleDC(nullptr));
  UniqueBitmap target(CreateBitmap(120, 120, 1, 32, nullptr));
  HBITMAP previous = SelectObject(dc.get(), target.get());
  const RECT all{0, 0, 120, 120};
  // Blue is neither half's colour, so a pixel the thumbnail doesn't cover can be recognised.
  FillRect(dc.get(), &all, RGB(0, 0, 255));
  // Side 100, f = 1/2: the picture is 100 x 50 at (0, 25) of the square.
  EXPECT_EQ(dib.DrawThumbnail(dc.get(), POINT{10, 10}), 1);
  EXPECT_EQ(dib.screenCalls, 1);
  // The origin (10, 10) plus the offset (0, 25) puts the picture at columns 10 to 109 and rows 35
  // to 84.
  EXPECT_EQ(target->GetPixel(10, 35), RGB(0, 0, 0));
  EXPECT_EQ(target->GetPixel(109, 84), RGB(255, 255, 255));
  EXPECT_EQ(target->GetPixel(10, 34), RGB(0, 0, 255)) << "above the picture: untouched";
  EXPECT_EQ(target->GetPixel(10, 85), RGB(0, 0, 255));
  // The inversion is applied while copying, so the stored thumbnail stays valid and the count must
  // stay at 1.
  dib.ToggleNegative();
  FillRect(dc.get(), &all, RGB(0, 0, 255));
  dib.DrawThumbnail(dc.get(), POINT{10, 10});
  EXPECT_EQ(dib.screenCalls, 1) << "not rebuilt";
  EXPECT_EQ(target->GetPixel(10, 35), RGB(255, 255, 255)) << "NOTSRCCOPY";
  // Negative is switched off first, so the swapped halves below come from the mirror alone.
  dib.ToggleNegative();
  dib.ToggleMirror();
  dib.DrawThumbnail(dc.get(), POINT{10, 10});
  EXPECT_EQ(dib.screenCalls, 1);
  EXPECT_EQ(target->GetPixel(10, 35), RGB(255, 255, 255)) << "mirrored";
  EXPECT_EQ(target->GetPixel(109, 35), RGB(0, 0, 0));
  dib.SetThumbnailSize(50);
  dib.DrawThumbnail(dc.get(), POINT{0, 0});
  EXPECT_EQ(dib.screenCalls, 2) << "a new side rebuilds";
  SelectObject(dc.get(), previous);
}

namespace {

// Turns a rectangle into text, so one EXPECT_EQ compares four edges and a failure prints them.
std::string Str(const RECT& r) {
  return "{" + std::to_string(r.left) + ", " + std::to_string(r.top) + ", " + std::to_string(r.right) + ", " +
         std::to_string(r.bottom) + "}";
}

}  // namespace

// Destination edges are running sums of the scaled tile parts. Columns 100 to 512 give 412 * 0.5 =
// 206, the next 512 add 256 to reach 462, and the last 76 add 38 to end at 500. Source rectangles
// are relative to their own tile.
TEST(DibDraw, TileWalkAccumulatesEdgesAndEndsExactly) {
  CBareDib dib(1200, 700);  // tiles 512, 512, 176 wide; 512, 188 high
  dib.MakeGrid();
  UniqueDC dc(CreateCompatibleDC(nullptr));
  EXPECT_EQ(dib.DrawZoomed(dc.get(), RECT{100, 50, 1100, 650}, RECT{0, 0, 500, 300}, SRCCOPY, 0.5, 0.5, 3, 0), 1);
  const std::vector<std::pair<RECT, RECT>> expected{
      {{0, 0, 206, 231}, {100, 50, 512, 512}},   {{206, 0, 462, 231}, {0, 50, 512, 512}},
      {{462, 0, 500, 231}, {0, 50, 76, 512}},    {{0, 231, 206, 300}, {100, 0, 512, 138}},
      {{206, 231, 462, 300}, {0, 0, 512, 138}},  {{462, 231, 500, 300}, {0, 0, 76, 138}},
  };
  // Stops here on a wrong count, since the loop indexes parts by the expected size.
  ASSERT_EQ(dib.parts.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(Str(dib.parts[i].dest), Str(expected[i].first)) << i;
    EXPECT_EQ(Str(dib.parts[i].src), Str(expected[i].second)) << i;
  }
  // Mirrored: the source columns are mirrored and the destination runs from its right edge left.
  dib.parts.clear();
  dib.DrawZoomedMirrored(dc.get(), RECT{0, 0, 600, 512}, RECT{0, 0, 600, 512}, SRCCOPY, 1, 1, 3, 0);
  ASSERT_EQ(dib.parts.size(), 2u);
  // Source columns 0 to 600 become 600 to 1200, so the walk starts 88 pixels into the second tile.
  // Its 424 columns run from 599 down to 175, and the 176 of the third tile end at -1, the
  // exclusive edge beyond column 0. A right edge below the left one marks the flip.
  EXPECT_EQ(Str(dib.parts[0].dest), Str(RECT{599, 0, 175, 512}));
  EXPECT_EQ(Str(dib.parts[0].src), Str(RECT{88, 0, 512, 512}));
  EXPECT_EQ(Str(dib.parts[1].dest), Str(RECT{175, 0, -1, 512}));
  EXPECT_EQ(Str(dib.parts[1].src), Str(RECT{0, 0, 176, 512}));
  // A source below the image's last band draws nothing.
  dib.parts.clear();
  dib.DrawZoomed(dc.get(), RECT{0, 700, 100, 800}, RECT{0, 0, 100, 100}, SRCCOPY, 1, 1, 3, 0);
  EXPECT_TRUE(dib.parts.empty());
}
