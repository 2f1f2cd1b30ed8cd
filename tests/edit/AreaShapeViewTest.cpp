// The area figures drawn with the mouse on a real main view in the window harness, as a new user
// would: a rectangle, an ellipse and a polygon by a test operation in fill mode 2 with a reversed
// gradient and a frame on a colour page; each picture saved as PNG for a look, the painted
// figure inside its box and the page unchanged beyond its tracker.

#include <QImage>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "edit/tools/VEditToolEllipse.h"
#include "edit/tools/VEditToolPolygon.h"
#include "edit/tools/VEditToolRect.h"
#include "image/Dib24Bpp.h"
#include "tests/edit/ShapeTestSupport.h"

namespace {

using kelda::CVEditTool;

class FillEdit : public viewtest::StubEdit {
 public:
  using viewtest::StubEdit::StubEdit;
  BOOL IsGradient() const override { return TRUE; }
  BOOL IsGradientReversed() const override { return TRUE; }
  BOOL HasFrame() const override { return TRUE; }
};

class AreaView : public viewtest::ViewFixture {
 protected:
  QImage Grab() const {
    const plat::CBitmap& store = view->BackingStore();
    QImage image(store.Width(), store.Height(), QImage::Format_RGB32);
    for (int y = 0; y < store.Height(); ++y)
      for (int x = 0; x < store.Width(); ++x) {
        const COLORREF c = store.GetPixel(x, y);
        image.setPixel(x, y, qRgb(GetRValue(c), GetGValue(c), GetBValue(c)));
      }
    return image;
  }
  // A colour page: a soft diagonal wash of three colours.
  void ColourPage() {
    auto dib = std::make_unique<img::CDib24Bpp>();
    ASSERT_EQ(dib->Create(600, 400, nullptr, 0, 0, 0, 0, 0, 0), 1);
    std::vector<BYTE> row(size_t(dib->GetLineStride()), 0);
    for (int y = 0; y < 400; ++y) {
      for (int x = 0; x < 600; ++x) {
        row[x * 3] = BYTE(120 + y / 4);
        row[x * 3 + 1] = BYTE(200 - x / 5);
        row[x * 3 + 2] = BYTE(90 + (x + y) / 8);
      }
      ASSERT_EQ(dib->WriteLines(row.data(), 1), 1);
    }
    dib->EndAccess(1);
    AddPage(std::move(dib));
  }
  void Setup(FillEdit& edit) {
    edit.capabilities = 0x200;
    edit.transparent = 1;
    edit.fillMode = 2;
    edit.transparencyValue = 30;
    edit.gradientWidth = 12;
    edit.gradientFlatWidth = 2;
    edit.foreColor = RGB(230, 30, 40);
    edit.frameColor = RGB(20, 20, 160);
  }
  // Pixels changed from `before`, and how many lie outside `where` (client pixels).
  static int Changed(const QImage& now, const QImage& before, const RECT& where, int* outside) {
    int n = 0;
    *outside = 0;
    for (int y = 0; y < now.height(); ++y)
      for (int x = 0; x < now.width(); ++x) {
        if (now.pixel(x, y) == before.pixel(x, y)) continue;
        ++n;
        *outside += x < where.left || x >= where.right || y < where.top || y >= where.bottom;
      }
    return n;
  }
  void Check(CVEditTool& shape, const QImage& before, const std::string& name) {
    const QImage shown = Grab();
    const std::string file = ::testing::TempDir() + "area_" + name + ".png";
    EXPECT_TRUE(shown.save(QString::fromStdString(file)));
    const RECT b = shape.GetBoundRect();
    const POINT a = view->ImageToClient(POINT{b.left, b.top});
    const POINT c = view->ImageToClient(POINT{b.right, b.bottom});
    int outside = 0;
    // The painted figure fills most of its box; beyond it only the tracker's handles.
    const int area = (c.x - a.x) * (c.y - a.y);
    EXPECT_GT(Changed(shown, before, RECT{a.x - 5, a.y - 5, c.x + 5, c.y + 5}, &outside), area / 3) << file;
    EXPECT_EQ(outside, 0) << file;
  }
};

TEST_F(AreaView, RectangleEllipseAndPolygonDrawnWithTheMouse) {
  ColourPage();
  Show(kW, kH);
  view->SetZoom(nullptr, 1.0);
  view->UpdateWindow();
  const QImage before = Grab();
  {
    FillEdit edit(view.get());
    Setup(edit);
    auto* rect = new kelda::CVEditToolRect(&edit);
    edit.shape = rect;
    const POINT a = view->ImageToClient(POINT{40, 30}), b = view->ImageToClient(POINT{160, 110});
    rect->OnLButtonDown(0, a.x, a.y);
    rect->OnMouseMove(0, (a.x + b.x) / 2, (a.y + b.y) / 2);
    rect->OnMouseMove(0, b.x, b.y);
    rect->OnLButtonDown(0, b.x, b.y);
    ASSERT_TRUE(rect->IsComplete());
    EXPECT_EQ(rect->GetBoundRect().right, 160);
    Check(*rect, before, "rectangle");
    // A click away commits; erasing the tracker and repainting brings the page back.
    EXPECT_TRUE(rect->OnLButtonDown(0, kW - 3, kH - 3));
  }
  view->InvalidateRect(nullptr);
  view->UpdateWindow();
  EXPECT_TRUE(Grab() == before);
  {
    FillEdit edit(view.get());
    Setup(edit);
    auto* ellipse = new kelda::CVEditToolEllipse(&edit);
    edit.shape = ellipse;
    const POINT centre = view->ImageToClient(POINT{120, 100}), corner = view->ImageToClient(POINT{200, 150});
    ellipse->OnLButtonDown(0, centre.x, centre.y);
    ellipse->OnMouseMove(0, corner.x, corner.y);
    ellipse->OnLButtonDown(0, corner.x, corner.y);
    ASSERT_TRUE(ellipse->IsComplete());
    EXPECT_EQ(ellipse->GetBoundRect().left, 40);
    EXPECT_EQ(ellipse->GetBoundRect().bottom, 150);
    Check(*ellipse, before, "ellipse");
  }
  view->InvalidateRect(nullptr);
  view->UpdateWindow();
  {
    FillEdit edit(view.get());
    Setup(edit);
    auto* polygon = new kelda::CVEditToolPolygon(&edit);
    edit.shape = polygon;
    const POINT v[] = {view->ImageToClient(POINT{60, 40}), view->ImageToClient(POINT{220, 70}),
                       view->ImageToClient(POINT{180, 170}), view->ImageToClient(POINT{70, 140})};
    for (const POINT& p : v) {
      polygon->OnMouseMove(0, p.x, p.y);
      polygon->OnLButtonDown(0, p.x, p.y);
    }
    polygon->OnLButtonDblClk(0, v[3].x, v[3].y);
    ASSERT_TRUE(polygon->IsComplete());
    EXPECT_EQ(polygon->GetPoints().size(), 5u);
    Check(*polygon, before, "polygon");
  }
}

}  // namespace
