// The shape base on a real main view in the window harness: an image-sized figure placed, hovered,
// dragged and dropped by a test operation at 1/4 and at 2, its red tracker on the backing store
// and nothing left of it once erased; and the colour picker reading pages of every depth and a
// pending edit through the rendered page.

#include <QImage>

#include <algorithm>
#include <memory>
#include <string>

#include "app/QUILLARNDoc.h"
#include "edit/tools/DrawFrame.h"
#include "edit/tools/VEditToolSelectColor.h"
#include "image/Dib24Bpp.h"
#include "tests/app/AppTestSupport.h"
#include "tests/edit/ShapeTestSupport.h"

namespace {

using kelda::CDrawFrame;
using kelda::CVEditTool;

// The minimal placed figure: its outline is the tracker frame, or the bounding rectangle while it
// is still carried by the mouse.
class PlacedFigure : public CVEditTool {
 public:
  using CVEditTool::CVEditTool;
  void CreateDrawFrame() override {
    auto frame = std::make_unique<kelda::CDrawPasteFrame>(GetOwner()->view);
    const RECT r = GetBoundRect();
    frame->SetRect(r.left, r.top, r.right, r.bottom);
    SetTracker(std::move(frame));
  }
  void DrawShapeOutline(plat::HDC dc, const RECT* area, const double* zoom, BOOL, BOOL) override {
    if (!dc) return;
    if (GetTracker()) {
      GetTracker()->Draw(dc, area, zoom, 0, FALSE);
      return;
    }
    CDrawFrame outline(GetOwner()->view);
    const RECT r = GetBoundRect();
    outline.SetRect(r.left, r.top, r.right, r.bottom);
    outline.Draw(dc, area, zoom, 0, FALSE);
  }
};

class ShapeView : public viewtest::ViewFixture {
 protected:
  QImage Grab() const { return shapetest::Grab(*view); }
  // Pixels that differ from `before`, and how many of them lie outside `where`.
  static int Changed(const QImage& image, const QImage& before, const RECT& where, int* outside) {
    int n = 0;
    *outside = 0;
    for (int y = 0; y < image.height(); ++y)
      for (int x = 0; x < image.width(); ++x) {
        if (image.pixel(x, y) == before.pixel(x, y)) continue;
        ++n;
        *outside += x < where.left || x >= where.right || y < where.top || y >= where.bottom;
      }
    return n;
  }
};

TEST_F(ShapeView, PlaceDragAndDropAnImageSizedFigure) {
  AddPage(viewtest::GreyImage(800, 600, [](int x, int y) { return viewtest::ChartValue(x, y); }));
  Show(kW, kH);
  for (double zoom : {0.25, 2.0}) {
    view->SetZoom(nullptr, zoom);
    view->UpdateWindow();
    const QImage before = Grab();
    viewtest::StubEdit edit(view.get());
    auto* figure = new PlacedFigure(&edit);
    edit.shape = figure;
    const SIZE size{100, 60};
    // Carried by the mouse, then dropped: active with its tracker and one undo step.
    EXPECT_FALSE(figure->OnLButtonDownPlace(0, 40, 40, size));
    EXPECT_TRUE(figure->IsDrawing());
    EXPECT_TRUE(view->IsCursorClipped());
    EXPECT_FALSE(figure->OnMouseMovePlace(0, 60, 50, size));
    EXPECT_FALSE(figure->OnLButtonUpPlace(0, 60, 50, size));
    ASSERT_TRUE(figure->IsComplete());
    EXPECT_FALSE(view->IsCursorClipped());
    EXPECT_EQ(figure->GetUndoCount(), 1);
    const RECT placed = figure->GetBoundRect();
    const POINT at = view->ClientToImage(60, 50);
    EXPECT_EQ(placed.left, at.x);
    EXPECT_EQ(placed.right - placed.left, 100);
    // Hovered over the body, grabbed, dragged by 40 client pixels and dropped.
    const POINT inside = view->ImageToClient(POINT{placed.left + 50, placed.top + 30});
    figure->OnMouseMovePlace(0, inside.x, inside.y, size);
    EXPECT_EQ(figure->GetHitCode(), 1);
    EXPECT_EQ(figure->GetCursorId(), 4002);
    EXPECT_FALSE(figure->OnLButtonDownPlace(0, inside.x, inside.y, size));
    EXPECT_TRUE(figure->IsMoving());
    figure->OnMouseMovePlace(0, inside.x + 40, inside.y, size);
    figure->OnLButtonUpPlace(0, inside.x + 40, inside.y, size);
    EXPECT_FALSE(figure->IsMoving());
    EXPECT_EQ(figure->GetBoundRect().left, placed.left + static_cast<int>(40 / zoom));
    EXPECT_EQ(figure->GetUndoCount(), 2);
    const QImage shown = Grab();
    const std::string file = ::testing::TempDir() + "placed_figure_" + std::to_string(int(zoom * 4)) + ".png";
    EXPECT_TRUE(shown.save(QString::fromStdString(file)));
    // The frame is where the figure now lies, handles included, and nowhere else.
    const RECT now = figure->GetBoundRect();
    const POINT a = view->ImageToClient(POINT{now.left, now.top});
    const POINT b = view->ImageToClient(POINT{now.right, now.bottom});
    const int handle = 4 * static_cast<int>(std::max(zoom, 1.0));
    int outside = 0;
    EXPECT_GT(Changed(shown, before, RECT{a.x - handle, a.y - handle, b.x + handle, b.y + handle}, &outside), 60)
        << file;
    EXPECT_EQ(outside, 0) << file;
    // Hovered beside the figure, a click commits; erasing leaves the picture as it was.
    figure->OnMouseMovePlace(0, kW - 5, kH - 5, size);
    EXPECT_EQ(figure->GetHitCode(), 0);
    EXPECT_TRUE(figure->OnLButtonDownPlace(0, kW - 5, kH - 5, size));
    figure->DeactivateAndErase();
    EXPECT_TRUE(figure->IsDrawn());
    EXPECT_TRUE(Grab() == before) << zoom;
  }
}

// The minimal free figure: the rectangle of its two points while it is drawn, its tracker after.
class FreeFigure : public CVEditTool {
 public:
  using CVEditTool::CVEditTool;
  void DrawShapeOutline(plat::HDC dc, const RECT* area, const double* zoom, BOOL, BOOL) override {
    if (!dc) return;
    if (GetTracker()) {
      if (IsComplete()) GetTracker()->Draw(dc, area, zoom, 0, FALSE);
      return;
    }
    if (GetPoints().size() < 2) return;
    CDrawFrame outline(GetOwner()->view);
    outline.SetRect(GetPoints()[0].x, GetPoints()[0].y, GetPoints()[1].x, GetPoints()[1].y);
    outline.Draw(dc, area, zoom, 0, FALSE);
  }
};

TEST_F(ShapeView, FreeFigureDrawnGrabbedAndCommitted) {
  AddPage(viewtest::GreyImage(800, 600, [](int x, int y) { return viewtest::ChartValue(x, y); }));
  Show(kW, kH);
  view->SetZoom(nullptr, 1.0);
  view->UpdateWindow();
  const QImage before = Grab();
  viewtest::StubEdit edit(view.get());
  auto* figure = new FreeFigure(&edit);
  edit.shape = figure;
  const POINT a = view->ImageToClient(POINT{100, 100});
  const POINT b = view->ImageToClient(POINT{200, 160});
  EXPECT_FALSE(figure->OnLButtonDown(0, a.x, a.y));
  EXPECT_TRUE(figure->IsDrawing());
  figure->OnMouseMove(0, b.x, b.y);
  EXPECT_FALSE(figure->OnLButtonDown(0, b.x, b.y));
  ASSERT_TRUE(figure->IsComplete());
  EXPECT_FALSE(figure->IsDrawing());
  EXPECT_EQ(figure->GetBoundRect().right, 200);
  EXPECT_EQ(figure->GetUndoCount(), 1);
  // Hovering the bottom-right corner, grabbing and releasing records a step.
  figure->OnMouseMove(0, b.x + 3, b.y + 3);
  EXPECT_EQ(figure->GetHitCode(), 5);
  EXPECT_EQ(figure->GetCursorId(), 4040);
  EXPECT_FALSE(figure->OnLButtonDown(0x10, b.x + 3, b.y + 3));
  EXPECT_TRUE(figure->IsMoving());
  EXPECT_EQ(figure->GetHitCode(), 17);
  EXPECT_FALSE(figure->OnLButtonUp(0, b.x + 3, b.y + 3));
  EXPECT_FALSE(figure->IsMoving());
  EXPECT_EQ(figure->GetUndoCount(), 2);
  // Ctrl (0x08) keeps the history as it is.
  EXPECT_FALSE(figure->OnLButtonDown(0x10, b.x + 3, b.y + 3));
  figure->OnLButtonUp(0x08, b.x + 3, b.y + 3);
  EXPECT_EQ(figure->GetUndoCount(), 2);
  // A click away from the figure commits; the tracker is gone with the erase.
  figure->OnMouseMove(0, kW - 5, kH - 5);
  EXPECT_TRUE(figure->OnLButtonDown(0, kW - 5, kH - 5));
  EXPECT_TRUE(figure->IsComplete());
  figure->DeactivateAndErase();
  EXPECT_FALSE(figure->IsComplete());
  EXPECT_TRUE(figure->IsDrawn());
  EXPECT_TRUE(Grab() == before);
}

class Picker : public viewtest::ViewFixture {
 protected:
  // Picks the image pixel (x, y), or the client point (x, y) with `client`.
  int Pick(int x, int y, bool client = false) {
    if (!client) {
      const POINT p = view->ImageToClient(POINT{x, y});
      x = p.x, y = p.y;
    }
    viewtest::StubEdit edit(view.get());
    auto* picker = new kelda::CVEditToolSelectColor(&edit);
    edit.shape = picker;
    EXPECT_EQ(picker->GetDefaultCursorId(), 4001);
    EXPECT_FALSE(picker->OnLButtonDown(0, x, y));
    return doc.GetForegroundValue();
  }
};

TEST_F(Picker, ValuesOfEveryDepthAndOfAPendingEdit) {
  // 1 bit: the pixel's bit.
  AddPage(apptest::Mono(64, 32, 0x0F));
  Show(kW, kH);
  view->SetZoom(nullptr, 1.0);
  doc.SetForegroundValue(9);
  EXPECT_EQ(Pick(2, 2), 0);
  EXPECT_EQ(Pick(6, 2), 1);
  // Beside the image nothing changes.
  doc.SetForegroundValue(9);
  EXPECT_EQ(Pick(64, 2), 9);
  EXPECT_EQ(Pick(-1, 2), 9);
  EXPECT_EQ(Pick(kW - 1, kH - 1, true), 9);

  // 8 bits: the byte; an edit still in the page's list gives its colour.
  AddPage(viewtest::GreyImage(64, 32, [](int x, int) { return x * 3; }));
  view->SetZoom(nullptr, 1.0);
  EXPECT_EQ(Pick(10, 5), 30);
  ASSERT_TRUE(doc.AddEdit(new apptest::FillRectEdit(RECT{8, 0, 20, 32}, 77)));
  EXPECT_EQ(Pick(10, 5), 77);
  EXPECT_EQ(Pick(30, 5), 90);

  // 24 bits: blue, green, red as 0x00RRGGBB.
  auto dib = std::make_unique<img::CDib24Bpp>();
  ASSERT_EQ(dib->Create(16, 8, nullptr, 0, 0, 0, 0, 0, 0), 1);
  std::vector<BYTE> row(size_t(dib->GetLineStride()), 0);
  for (int x = 0; x < 16; ++x) row[x * 3] = 0x33, row[x * 3 + 1] = 0x22, row[x * 3 + 2] = 0x11;
  for (int y = 0; y < 8; ++y) ASSERT_EQ(dib->WriteLines(row.data(), 1), 1);
  dib->EndAccess(1);
  AddPage(std::move(dib));
  view->SetZoom(nullptr, 1.0);
  EXPECT_EQ(Pick(3, 3), 0x112233);
}

}  // namespace
