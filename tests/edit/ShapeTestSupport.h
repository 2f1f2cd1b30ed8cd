#pragma once
// A page in a document with its main view (no window), for an operation's shape to convert,
// mirror and record undo steps against; and a memory surface to draw the frames on.

#include <gtest/gtest.h>

#include <QImage>

#include <memory>
#include <vector>

#include "app/QUILLARNView.h"
#include "edit/VEdit.h"
#include "edit/VEditTool.h"
#include "platform/raster/Gdi.h"
#include "platform/raster/Pens.h"
#include "platform/ui/test/Harness.h"
#include "tests/app/ViewTestSupport.h"

namespace shapetest {

using TestEdit = viewtest::StubEdit;

// The view's backing store as a picture.
inline QImage Grab(const kelda::CQUILLARNView& view) {
  const plat::CBitmap& store = view.BackingStore();
  QImage image(store.Width(), store.Height(), QImage::Format_RGB32);
  for (int y = 0; y < store.Height(); ++y)
    for (int x = 0; x < store.Width(); ++x) {
      const COLORREF c = store.GetPixel(x, y);
      image.setPixel(x, y, qRgb(GetRValue(c), GetGValue(c), GetBValue(c)));
    }
  return image;
}

// A white 32-bit memory surface.
struct Surface {
  Surface(int w, int h) : bitmap(plat::CreateBitmap(w, h, 1, 32, nullptr)), dc(plat::CreateCompatibleDC(nullptr)) {
    plat::SelectObject(dc.get(), bitmap.get());
    RECT all{0, 0, w, h};
    plat::FillRect(dc.get(), &all, RGB(255, 255, 255));
  }
  COLORREF At(int x, int y) const { return bitmap->GetPixel(x, y); }
  std::vector<uint8_t> Bytes() const {
    std::vector<uint8_t> b;
    for (int y = 0; y < bitmap->Height(); ++y) b.insert(b.end(), bitmap->Row(y), bitmap->Row(y) + bitmap->Stride());
    return b;
  }
  plat::UniqueBitmap bitmap;
  plat::UniqueDC dc;
};

class ShapeFixture : public ::testing::Test {
 protected:
  ShapeFixture() {
    EXPECT_TRUE(doc.InsertPage(0, viewtest::GreyImage(kPageW, kPageH, [](int, int) { return 200; }), 0, 400));
    view.SetImageDocument(&doc);
  }
  static constexpr int kPageW = 400, kPageH = 300;
  ui::test::Harness h;
  viewtest::ImageDoc doc;
  kelda::CQUILLARNView view;
};

}  // namespace shapetest
