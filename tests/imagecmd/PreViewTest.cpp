/*
 * Checks the preview pane's zoom, scroll and coordinate rules, its drawn pixels, its colour
 * operations and the colour button, all without a window. The first tests set an image size by
 * hand and read the pane's fields, since those rules need no pixels. Later ones give the pane a
 * small generated image whose colour at a point follows from a formula, and compare the pane's
 * surface or its m_pResultImage with that formula or with an engine run separately. The order is
 * the same throughout: create the surface, set the image, then zoom or apply an operation. Zoom is
 * held as an integer where 10000 means 1:1.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "imagecmd/ColorButton.h"
#include "imagecmd/ImagePreView.h"
#include "imageops/image/ColorOperate.h"
#include "frame/ImageControls.h"
#include "tests/imagecmd/ImageCmdTestSupport.h"

namespace {

using namespace kelda;
using imagecmdtest::Full;
using imagecmdtest::Indexed;
using imagecmdtest::Pixels;

constexpr COLORREF kA = RGB(200, 10, 10), kB = RGB(10, 200, 10), kC = RGB(10, 10, 200);
constexpr COLORREF kX = RGB(1, 2, 3), kWhite = 0xFFFFFF;

// The surface is created in the constructor because fitting, centring and drawing all measure
// against it. The default 300 x 300 gives round numbers in the zoom tests.
struct Pane : CImagePreView {
  explicit Pane(int w = 300, int h = 300) { CreateSurface(w, h); }
};

// A pane of an image size without pixels (the coordinate rules need only the size).
void Sized(CImagePreView& pane, int w, int h) {
  // Both sizes are set alike, which fits a zoom of 10000. m_nZoom itself is left alone, so a test
  // that reuses a pane has to set the zoom again by SetZoom or ZoomToFit.
  pane.m_sizeImage = SIZE{w, h};
  pane.m_sizeZoomed = pane.m_sizeImage;
}

TEST(PreviewPane, ZoomSteppingStopsAtItsLimits) {
  Pane pane;
  Sized(pane, 100, 100);
  // From 10000, two doublings give 20000 and 40000. The third would pass the upper limit, so it
  // returns FALSE.
  EXPECT_TRUE(pane.ZoomIn(nullptr, 2));
  EXPECT_TRUE(pane.ZoomIn(nullptr, 2));
  EXPECT_EQ(pane.m_nZoom, 40000);
  EXPECT_FALSE(pane.ZoomIn(nullptr, 2));
  pane.SetZoom(nullptr, 10000);
  // Four halvings lead through 5000, 2500 and 1250 to 625, the lower limit. The zoomed width is
  // then 100 * 625 / 10000 = 6.25, cut to 6.
  for (int i = 0; i < 4; ++i) EXPECT_TRUE(pane.ZoomOut(nullptr, 2)) << i;
  EXPECT_EQ(pane.m_nZoom, 625);
  EXPECT_FALSE(pane.ZoomOut(nullptr, 2));
  EXPECT_EQ(pane.m_sizeZoomed.cx, 6);

  Sized(pane, 3000, 3000);
  // 300 / 3000 gives 1000. Stepping out from there would give 500, below the limit, yet the call
  // still returns TRUE because the zoom does change, to 625.
  pane.ZoomToFit();
  EXPECT_EQ(pane.m_nZoom, 1000);  // not clamped
  EXPECT_TRUE(pane.ZoomOut(nullptr, 2));
  EXPECT_EQ(pane.m_nZoom, 625);  // raised to 1/16, not 500
}

TEST(PreviewPane, FittingExtremeImagesKeepsAUsableZoom) {
  Pane pane;
  // A 1000 m long page in a 300-pixel pane: the fitted zoom is below 625 but never 0.
  Sized(pane, 25800, 15748031);
  // 300 / 15748031 * 10000 is about 0.19, which would become 0 as an integer. The zoom is a
  // divisor when points are converted back to the image, so it must stay at 1 or more.
  pane.ZoomToFit();
  EXPECT_GE(pane.m_nZoom, 1);
  EXPECT_LT(pane.m_nZoom, 625);
  POINT p{150, 150};
  pane.ClientToZoomed(p);
  pane.ZoomedToImage(&p, 1);
  // Only a range is checked: at so small a zoom one pane pixel can stand for thousands of image
  // rows, so an exact row would say little.
  EXPECT_GE(p.x, 0);
  EXPECT_GT(p.y, 0);
  EXPECT_LT(p.y, 15748031 * 2);
  // A tiny image fits above 4 times.
  Sized(pane, 2, 2);
  // Two pixels across 300 come to about 150 times. Fitting therefore goes past the 40000 at which
  // ZoomIn stops, just as it goes below 625 for large images.
  pane.ZoomToFit();
  EXPECT_GT(pane.m_nZoom, 40000);
}

TEST(PreviewPane, SmallerImagesAreCentredAndDoNotPan) {
  Pane pane;
  Sized(pane, 100, 50);
  pane.CenterIfSmaller(TRUE);
  // (100 - 300) / 2 = -100 and (50 - 300) / 2 = -125. A negative origin means that the image
  // begins that many pixels inside the pane.
  EXPECT_EQ(pane.m_ptScroll.x, -100);
  EXPECT_EQ(pane.m_ptScroll.y, -125);
  EXPECT_EQ(pane.GetScrollOrigin().x, -100);
  SIZE d{10, 10};
  // The image is smaller than the pane both ways, so there is nothing to pan to. Moving the origin
  // here would undo the centring.
  EXPECT_FALSE(pane.ScrollBy(d));
  EXPECT_EQ(pane.m_ptScroll.x, -100);
}

TEST(PreviewPane, RoundingAndSnapping) {
  Pane pane;
  Sized(pane, 1000, 1000);
  pane.m_nZoom = 20000;
  // At 2 times, -1 is -0.5 and -3 is -1.5, which round down to -1 and -2. Cutting toward zero
  // would turn -1 into 0 and make a point left of the image count as its first column.
  struct Case {
    int zoomed, image;
  } cases[] = {{-1, -1}, {0, 0}, {1, 0}, {3, 1}, {-3, -2}};
  for (const Case& c : cases) EXPECT_EQ(pane.ZoomedToImage(c.zoomed), c.image) << c.zoomed;
  pane.m_nZoom = 5000;
  EXPECT_EQ(pane.ImageToZoomed(-1), -1);  // -0.5 - 0.99, truncated
  EXPECT_EQ(pane.ImageToZoomed(0), 0);
  EXPECT_EQ(pane.ImageToZoomed(5), 2);
}

TEST(PreviewPane, ZoomToRectAndScrollByRefuseLessThanAPixel) {
  Pane pane;
  Sized(pane, 1000, 1000);
  pane.SetZoom(nullptr, 40000);
  const int zoom = pane.m_nZoom;
  const POINT origin = pane.GetScrollOrigin();
  // Both edges in one image column.
  const int left = ((origin.x + 3) / 4 + 1) * 4 - origin.x;
  EXPECT_FALSE(pane.ZoomToRect(RECT{left, 10, left + 2, 200}));
  EXPECT_EQ(pane.m_nZoom, zoom);
  // At 4 times, one image pixel is 4 zoomed pixels. ScrollBy cuts the distance to whole image
  // pixels and writes it back: 3 and -3 become 0 and are refused, while 9 becomes 8, two image
  // pixels.
  SIZE d{3, -3};
  EXPECT_FALSE(pane.ScrollBy(d));
  EXPECT_EQ(d.cx, 0);
  EXPECT_EQ(d.cy, 0);
  SIZE e{9, 0};
  EXPECT_TRUE(pane.ScrollBy(e));
  EXPECT_EQ(e.cx, 8);
  // A band over 200 client pixels at 1:1: 200 columns fill the pane; at 4 times the cap holds.
  pane.SetZoom(nullptr, 10000);
  EXPECT_TRUE(pane.ZoomToRect(RECT{0, 0, 200, 200}));
  EXPECT_EQ(pane.m_nZoom, int(301.0 / 200 * 10000));
  // The zoom is now about 1.5, so 20 client pixels cover some 13 columns. Filling the pane with
  // those would need over 20 times, and the cap of 40000 takes effect.
  EXPECT_TRUE(pane.ZoomToRect(RECT{0, 0, 20, 20}));
  EXPECT_EQ(pane.m_nZoom, 40000);
}

TEST(PreviewPane, ColourUnderAPoint) {
  auto image = Full(4, 3, [](int x, int) { return x == 3 ? kB : kA; });
  Pane pane(40, 40);
  pane.SetImage(image.get(), TRUE);
  COLORREF c = 0;
  // With TRUE the point is taken in image pixels: column 3 is the one column of kB, and column 4
  // is just outside the image.
  EXPECT_TRUE(pane.GetColorAt(POINT{3, 1}, &c, TRUE));
  EXPECT_EQ(c, kB);
  EXPECT_FALSE(pane.GetColorAt(POINT{4, 1}, &c, TRUE));
  EXPECT_FALSE(pane.GetColorAt(POINT{1, 1}, nullptr, TRUE));
  // A bilevel image is refused even for a point inside it, while an indexed one is looked up in
  // its palette: column 1 holds index 1, which is kC.
  auto mono = imagecmdtest::Mono(8, 8);
  pane.SetImage(mono.get(), TRUE);
  EXPECT_FALSE(pane.GetColorAt(POINT{1, 1}, &c, TRUE));
  auto indexed = Indexed(4, 4, {kA, kC}, [](int x, int) { return x & 1; });
  pane.SetImage(indexed.get(), TRUE);
  EXPECT_TRUE(pane.GetColorAt(POINT{1, 0}, &c, TRUE));
  EXPECT_EQ(c, kC);
}

TEST(PreviewPane, ClipLineCases) {
  // The right and bottom edges count as visible: lines are cut at 20, not at 19.
  const RECT r{10, 10, 20, 20};
  struct Case {
    int x1, y1, x2, y2;
    BOOL visible;
    int cx1, cy1, cx2, cy2;
  } cases[] = {
      {12, 12, 18, 18, TRUE, 12, 12, 18, 18},   // inside
      {0, 0, 5, 30, FALSE, 0, 0, 5, 30},        // left of it
      {0, 15, 30, 15, TRUE, 10, 15, 20, 15},    // across
      {15, 0, 15, 30, TRUE, 15, 10, 15, 20},    // down through
      {0, 0, 30, 30, TRUE, 10, 10, 20, 20},     // the diagonal
      {25, 5, 25, 25, FALSE, 25, 5, 25, 25},    // right of it
  };
  for (const Case& c : cases) {
    int x1 = c.x1, y1 = c.y1, x2 = c.x2, y2 = c.y2;
    EXPECT_EQ(ClipLine(r, x1, y1, x2, y2), c.visible) << c.x1 << "," << c.y1;
    // ClipLine changes the coordinates in place. For a hidden line only the return value is
    // checked, so the last four numbers of those rows are not compared.
    if (c.visible) {
      EXPECT_EQ(x1, c.cx1);
      EXPECT_EQ(y1, c.cy1);
      EXPECT_EQ(x2, c.cx2);
      EXPECT_EQ(y2, c.cy2);
    }
  }
}

// The pane's pixels against the fixture's, through the conversion rules: 4 x 4 blocks of colours.
COLORREF BlockColour(int x, int y) { return RGB(40 * (x / 4) + 20, 50 * (y / 4) + 10, 90); }

TEST(PreviewPane, DrawnPaneEqualsTheImageAtEachZoom) {
  auto image = Full(16, 16, BlockColour);
  // The 16 x 16 image becomes 4 x 4, 16 x 16 and 48 x 48 in a 40 x 30 pane, so both white margins
  // and an image larger than the pane occur. At a quarter each 4 x 4 block shrinks to one pixel,
  // and whichever of its pixels is sampled has the same colour.
  for (int zoom : {2500, 10000, 30000}) {
    Pane pane(40, 30);
    pane.SetImage(image.get(), TRUE);
    pane.SetZoom(nullptr, zoom);
    const double z = zoom / 10000.0;
    // Read after SetZoom, because the origin depends on the zoomed size.
    const POINT o = pane.GetScrollOrigin();
    const plat::CBitmap& surface = *pane.SurfaceDC()->Selected();
    int drawn = 0;
    for (int y = 0; y < 30; ++y)
      for (int x = 0; x < 40; ++x) {
        // x + o.x is the zoomed coordinate. At 3 times, 47 gives column 15, the last one inside,
        // and 48 gives 16, which must be white.
        const int ix = int(std::floor((x + o.x) / z)), iy = int(std::floor((y + o.y) / z));
        const bool inside = x + o.x >= 0 && y + o.y >= 0 && ix < 16 && iy < 16;
        const COLORREF want = inside ? BlockColour(ix, iy) : kWhite;
        ASSERT_EQ(surface.GetPixel(x, y), want) << zoom << " at " << x << "," << y;
        drawn += inside;
      }
    // Without this a pane that had scrolled wholly off the image would pass, all of it white as
    // expected.
    EXPECT_GT(drawn, 0);
  }
}

// The engine run alone over every row, as colours.
std::vector<COLORREF> EngineAlone(img::CDib& image, imgops::CColorOperate& engine) {
  std::vector<COLORREF> out;
  std::vector<BYTE> row(size_t(image.GetLineStride()) + 4, 0);
  // The engine must have been set up by the caller. The palette is used only for 8-bit images; for
  // 24-bit ones the colour comes from the row itself.
  RGBQUAD* pal = engine.GetNewPalette();
  image.BeginAccess(0, 0);
  // ReadLines takes the next row at each call, so the rows must be read in order between
  // BeginAccess and EndAccess. ProcessRow then changes the buffer in place.
  for (int y = 0; y < image.GetHeight(); ++y) {
    image.ReadLines(row.data(), 1);
    engine.ProcessRow(row.data(), 0);
    for (int x = 0; x < image.GetWidth(); ++x) {
      // A 24-bit pixel is stored as blue, green, red, hence the offsets 2, 1, 0.
      if (image.GetBitCount() == 24) out.push_back(RGB(row[size_t(x) * 3 + 2], row[size_t(x) * 3 + 1], row[size_t(x) * 3]));
      else out.push_back(RGB(pal[row[size_t(x)]].rgbRed, pal[row[size_t(x)]].rgbGreen, pal[row[size_t(x)]].rgbBlue));
    }
  }
  image.EndAccess(0);
  return out;
}

TEST(PreviewPane, OperationsEqualTheEnginesRunDirectly) {
  imgops::CColorModifyDataArray list;
  list.Add({kA, kX, 0});
  list.Add({kB, kB, 20});
  // kC is in neither list entry, so the pattern also covers pixels that match nothing. The indexed
  // image has the same pattern, which runs both engine families on equal colours.
  auto full = Full(6, 4, [](int x, int y) { return (x + y) % 3 == 0 ? kA : (x + y) % 3 == 1 ? kB : kC; });
  auto indexed = Indexed(6, 4, {kA, kB, kC}, [](int x, int y) { return (x + y) % 3; });
  for (img::CDib* image : {full.get(), indexed.get()}) {
    const bool f = image->GetBitCount() == 24;
    // 0 is a change, 1 a deletion and 2 an extraction. Each round uses a new pane and a new
    // engine, so no result carries over.
    for (int kind = 0; kind < 3; ++kind) {
      Pane pane(20, 20);
      pane.SetImage(image, TRUE);
      std::unique_ptr<imgops::CColorOperate> engine;
      if (kind == 0) {
        engine = f ? std::unique_ptr<imgops::CColorOperate>(new imgops::CColorOperate24BppModify)
                   : std::unique_ptr<imgops::CColorOperate>(new imgops::CColorOperate8BppModify);
        engine->Setup(list, image, 255);
        ASSERT_TRUE(pane.ApplyColorChange(list));
      } else if (kind == 1) {
        engine = f ? std::unique_ptr<imgops::CColorOperate>(new imgops::CColorOperate24BppDelete)
                   : std::unique_ptr<imgops::CColorOperate>(new imgops::CColorOperate8BppDelete);
        engine->SetupWithColor(list, image, kWhite);
        ASSERT_TRUE(pane.ApplyColorDelete(list, kWhite));
      } else {
        if (f) {
          // useDestination is set through the concrete type, before the pointer is moved into the
          // base class pointer that the rest of the loop uses.
          auto e = std::make_unique<imgops::CColorOperate24BppExtract>();
          e->useDestination = TRUE;
          engine = std::move(e);
        } else {
          auto e = std::make_unique<imgops::CColorOperate8BppExtract>();
          e->useDestination = TRUE;
          engine = std::move(e);
        }
        engine->SetupWithColor(list, image, kWhite);
        ASSERT_TRUE(pane.ApplyColorExtract(list, kWhite));
      }
      ASSERT_NE(pane.m_pResultImage, nullptr);
      EXPECT_EQ(Pixels(*pane.m_pResultImage), EngineAlone(*image, *engine)) << f << " kind " << kind;
    }
  }
  // An empty list: FALSE, and the page is shown unchanged.
  Pane pane(20, 20);
  pane.SetImage(full.get(), TRUE);
  // A change is applied first so that there is a result image for the empty list to drop.
  ASSERT_TRUE(pane.ApplyColorChange(list));
  EXPECT_FALSE(pane.ApplyColorChange(imgops::CColorModifyDataArray()));
  EXPECT_EQ(pane.m_pResultImage, nullptr);
}

TEST(PreviewPane, ExtractionInAnAreaFillsOutsideOnlyWhenAsked) {
  auto page = Full(8, 8, [](int x, int y) { return (x + y) % 2 ? kA : kB; });
  imagecmdtest::RectArea area(RECT{2, 2, 6, 6});
  // The same rectangle as the area: the pane takes the area's pixels from this crop, so the two
  // have to agree.
  auto cut = page->Crop(RECT{2, 2, 6, 6}, nullptr);
  imgops::CColorModifyDataArray list;
  list.Add({kA, kA, 0});
  const COLORREF back = RGB(9, 9, 9);
  for (BOOL fill : {TRUE, FALSE}) {
    list.m_bModifyOutOfArea = fill;
    CImagePreViewEx pane;
    pane.CreateSurface(30, 30);
    pane.SetImage(page.get(), TRUE);
    pane.m_pArea = &area;
    // The pane is handed plain pointers. The area and the crop belong to the test and serve both
    // rounds.
    pane.m_pAreaImage = cut.get();
    ASSERT_TRUE(pane.ApplyColorExtract(list, back));
    const std::vector<COLORREF> got = Pixels(*pane.m_pResultImage);
    for (int y = 0; y < 8; ++y)
      for (int x = 0; x < 8; ++x) {
        const bool inside = x >= 2 && x < 6 && y >= 2 && y < 6;
        const COLORREF original = (x + y) % 2 ? kA : kB;
        // kA is mapped to itself and stays; kB inside the area becomes the background. Outside,
        // (0,0) is kB and turns into the background only when filling is on.
        const COLORREF want = inside ? (original == kA ? kA : back) : (fill ? back : original);
        EXPECT_EQ(got[size_t(y * 8 + x)], want) << fill << " " << x << "," << y;
      }
  }
  // A deletion whose rendering fails is FALSE, as a change is.
  area.failRender = true;
  CImagePreViewEx pane;
  pane.CreateSurface(30, 30);
  pane.SetImage(page.get(), TRUE);
  pane.m_pArea = &area;
  pane.m_pAreaImage = cut.get();
  EXPECT_FALSE(pane.ApplyColorDelete(list, back));
  EXPECT_FALSE(pane.ApplyColorChange(list));
}

TEST(PreviewPane, PolygonOutlineOfTwoPointsIsOneLine) {
  // Counts the lines and passes each on, so the drawing itself still takes place.
  struct Counting : CImagePreViewEx {
    void DrawImageLine(int x1, int y1, int x2, int y2, int rop2, const PreviewPen* pen) override {
      ++lines;
      CImagePreViewEx::DrawImageLine(x1, y1, x2, y2, rop2, pen);
    }
    int lines = 0;
  };
  auto page = Full(20, 20, [](int, int) { return kWhite; });
  // Three points make a closed outline of three lines. Closing an outline of two would draw the
  // same line back again, and a raster operation that inverts would erase it.
  for (auto [count, lines] : {std::pair{2, 1}, std::pair{3, 3}}) {
    imagecmdtest::RectArea area(RECT{0, 0, 10, 10}, 3);
    std::vector<POINT> pts{{1, 1}, {15, 3}, {5, 15}};
    pts.resize(size_t(count));
    area.shape->SetPoints(pts);
    Counting pane;
    pane.CreateSurface(40, 40);
    pane.SetImage(page.get(), TRUE);
    pane.m_pArea = &area;
    pane.Invalidate();
    // Read straight after Invalidate with no message loop between, so the painting has to happen
    // inside that call.
    EXPECT_EQ(pane.lines, lines);
  }
}

TEST(ColorSwatch, SameColourDoesNotRepaintAndOnlyDrawEntirePaints) {
  CColorButton button;
  button.SetColor(0);
  EXPECT_EQ(button.InvalidationCount(), 0);  // black already
  button.SetColor(kA);
  button.SetColor(kA);
  EXPECT_EQ(button.InvalidationCount(), 1);
  plat::UniqueBitmap bm(plat::CreateBitmap(10, 8, 1, 32, nullptr));
  plat::UniqueDC dc(plat::CreateCompatibleDC(nullptr));
  plat::CSelectBitmap hold(dc.get(), bm.get());
  const RECT all{0, 0, 10, 8};
  // White is neither the button's colour nor its frame, so whatever DrawItem leaves alone stays
  // recognisable.
  plat::FillRect(dc.get(), &all, kWhite);
  button.DrawItem(dc.get(), all, ODA_SELECT | ODA_FOCUS);
  EXPECT_EQ(bm->GetPixel(5, 4), kWhite);
  // The whole item is painted: the colour in the middle and a black frame, checked at the first
  // and the last pixel of the 10 x 8 area.
  button.DrawItem(dc.get(), all, ODA_DRAWENTIRE);
  EXPECT_EQ(bm->GetPixel(5, 4), kA);
  EXPECT_EQ(bm->GetPixel(0, 0), 0u);
  EXPECT_EQ(bm->GetPixel(9, 7), 0u);
}

}  // namespace
