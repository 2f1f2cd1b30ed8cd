#pragma once
// Fixtures of the view tests: an image document that is also a framework document, a block chart
// whose reductions are exact, a view shown headless at a known size, and the picture a view must
// show, computed from the image's pixels with the view's rounding.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/KeldaStrings.h"
#include "app/QUILLARNDoc.h"
#include "app/QUILLARNView.h"
#include "app/ViewHost.h"
#include "edit/VEdit.h"
#include "image/Dib8Bpp.h"
#include "platform/raster/Gdi.h"
#include "platform/ui/Document.h"
#include "platform/ui/test/Harness.h"

namespace viewtest {

class ImageDoc : public ui::Document, public kelda::CQUILLARNDoc {};

// Grey value of the chart at an image pixel: uniform 16 x 16 blocks, so that every reduction the
// view uses (1/16 and up) keeps each block's value.
inline int ChartValue(int x, int y) {
  const int v = ((x / 16) * 37 + (y / 16) * 91 + 11) % 251;
  return v == 0xAB ? v + 1 : v;  // never the workspace grey
}

// A grey image of class Dib (a test's double of the 8-bit image, say).
template <class Dib = img::CDib8Bpp>
std::unique_ptr<Dib> GreyImageOf(int w, int h, const std::function<int(int, int)>& f) {
  auto dib = std::make_unique<Dib>();
  std::vector<RGBQUAD> ramp(256);
  for (int i = 0; i < 256; ++i) ramp[i] = RGBQUAD{BYTE(i), BYTE(i), BYTE(i), 0};
  EXPECT_EQ(dib->Create(w, h, ramp.data(), 0, 0, 0, 0, 0, 0), 1);
  std::vector<BYTE> row(size_t(dib->GetLineStride()), 0);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) row[x] = BYTE(f(x, y));
    EXPECT_EQ(dib->WriteLines(row.data(), 1), 1);
  }
  dib->EndAccess(1);
  return dib;
}

inline std::unique_ptr<img::CDib> GreyImage(int w, int h, const std::function<int(int, int)>& f) {
  return GreyImageOf(w, h, f);
}
// An operation that does nothing of its own; tests override what they watch.
class StubEdit : public kelda::CVEdit {
 public:
  explicit StubEdit(kelda::CQUILLARNView* v = nullptr) : CVEdit(v) {}
  kelda::CVEdit* CreateNext(kelda::CQUILLARNView*) override { return nullptr; }
  BOOL RenderStrip(BYTE*, img::CDib*, RECT) override { return TRUE; }
  BOOL RenderImage(img::CDib*, const RECT*) override { return TRUE; }
  void Draw(plat::HDC, const RECT*, kelda::CQUILLARNView*, BOOL) override {}
  BOOL OnLButtonUp(unsigned, int, int) override { return FALSE; }
  BOOL OnMouseMove(unsigned, int, int) override { return FALSE; }
  BOOL OnLButtonDown(unsigned, int, int) override { return FALSE; }
  BOOL OnLButtonDblClk(unsigned, int, int) override { return FALSE; }
  // The tests choose the drawing colours themselves.
  void UpdateDrawColors(BOOL) override {}
};

class RecordingHost : public kelda::IViewHost {
 public:
  RecordingHost() { kelda::SetViewHost(this); }
  ~RecordingHost() override { kelda::SetViewHost(nullptr); }
  void SetPageNumberText(std::string_view text) override { pageTexts.emplace_back(text); }
  std::vector<std::string> pageTexts;
};

inline std::vector<uint8_t> Bytes(const plat::CBitmap& bm) {
  std::vector<uint8_t> b;
  for (int y = 0; y < bm.Height(); ++y) b.insert(b.end(), bm.Row(y), bm.Row(y) + bm.Width() * 4);
  return b;
}

// The view's picture: the image's zoomed rectangle placed by the scroll origin (or centred), each
// client pixel showing the image pixel trunc(zoomed / zoom), the workspace colour elsewhere. An
// image with pixels covers at least one zoomed pixel on each axis.
inline COLORREF Expected(const kelda::CZoomView& view, const std::function<int(int, int)>& f, int w, int h, int x,
                         int y) {
  const RECT c = view.GetClientRect();
  const double z = view.GetZoom();
  const SIZE ext = view.GetScaledExtent();
  const POINT o = view.GetScrollOrigin();
  const int offX = ext.cx < c.right ? (c.right - ext.cx) / 2 : -o.x;
  const int offY = ext.cy < c.bottom ? (c.bottom - ext.cy) / 2 : -o.y;
  const int zx = x - offX, zy = y - offY;
  const int zw = std::max(1, int(std::trunc(w * z))), zh = std::max(1, int(std::trunc(h * z)));
  if (zx < 0 || zy < 0 || zx >= zw || zy >= zh) return plat::GetSysColor(plat::COLOR_APPWORKSPACE);
  const int ix = std::min(w - 1, int(zx / z)), iy = std::min(h - 1, int(zy / z));
  const int v = f(ix, iy);
  return RGB(v, v, v);
}

// Pixels of the store that differ from the expected picture (and the first of them).
struct Mismatch {
  int count = 0;
  POINT first{-1, -1};
};
inline Mismatch Compare(const kelda::CZoomView& view, const std::function<int(int, int)>& f, int w, int h,
                        const std::function<COLORREF(int, int, COLORREF)>& overlay = {}) {
  Mismatch m;
  const plat::CBitmap& store = view.BackingStore();
  const RECT c = view.GetClientRect();
  for (int y = 0; y < c.bottom; ++y)
    for (int x = 0; x < c.right; ++x) {
      COLORREF want = Expected(view, f, w, h, x, y);
      if (overlay) want = overlay(x, y, want);
      if (store.GetPixel(x, y) != want) {
        if (!m.count) m.first = POINT{x, y};
        ++m.count;
      }
    }
  return m;
}

// A document with the chart (or no page) and its main view, shown at a client size of its own.
class ViewFixture : public ::testing::Test {
 protected:
  static constexpr int kW = 640, kH = 480;

  ViewFixture() { kelda::RegisterKeldaStrings(); }

  void AddPage(std::unique_ptr<img::CDib> dib) { ASSERT_TRUE(doc.InsertPage(doc.GetPageCount(), std::move(dib), 0, 200)); }

  void Show(int width, int height) {
    view = std::make_unique<kelda::CQUILLARNView>();
    view->SetImageDocument(&doc);
    view->SetDocument(&doc);
    ASSERT_TRUE(view->Create(nullptr, RECT{0, 0, width, height}));
    view->ShowWindow(ui::SW_SHOW);
    h.Pump();
    view->OnInitialUpdate();
    view->UpdateWindow();
  }
  void Resize(int width, int height) {
    view->MoveWindow(RECT{0, 0, width, height});
    h.Pump();
    view->UpdateWindow();
  }

  ui::test::Harness h;
  RecordingHost host;
  ImageDoc doc;
  std::unique_ptr<kelda::CQUILLARNView> view;
};

}  // namespace viewtest
