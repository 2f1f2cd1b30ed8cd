#include "imagecmd/SetColorDialog.h"

#include <gtest/gtest.h>

#include <cmath>

#include "platform/raster/DeviceContext.h"
#include "platform/ui/test/Harness.h"

namespace kelda {
namespace {

using namespace setcolor;
using ui::test::DialogDriver;

int R(double x) { return static_cast<int>(std::floor(x + 0.5)); }
// The smallest v in [0, n) with f(v) == s.
template <class F>
int Smallest(int n, int s, F f) {
  for (int v = 0; v < n; ++v)
    if (f(v) == s) return v;
  return -1;
}
int S(int v) { return R(v * 240.0 / 255.0); }
int B(int s) { return Smallest(256, s, S); }
int H(int d) { return R(d * 239.0 / 359.0); }
int G(int h) { return h == 239 ? 359 : Smallest(360, h, H); }

TEST(SetColorTablesTest, ScalesAndFieldTablesFollowTheFormulas) {
  Tables t;
  ASSERT_TRUE(t.Build(236, 224));
  EXPECT_EQ(t.hueToDegrees[0], 0);
  EXPECT_EQ(t.hueToDegrees[120], 180);
  EXPECT_EQ(t.hueToDegrees[239], 359);
  EXPECT_EQ(t.scaleToByte[240], 255);
  EXPECT_EQ(t.scaleToByte[120], 127);
  for (int s = 0; s <= 240; ++s) EXPECT_EQ(t.scaleToByte[s], B(s)) << s;
  for (int h = 0; h < 240; ++h) EXPECT_EQ(t.hueToDegrees[h], G(h)) << h;

  // Every column and row has a step, and the steps rise; also for a field wider than the steps.
  for (auto [w, h] : {std::pair{236, 224}, std::pair{300, 300}}) {
    ASSERT_TRUE(t.Build(w, h));
    ASSERT_EQ(int(t.columnToHue.size()), w);
    ASSERT_EQ(int(t.rowToSaturation.size()), h);
    for (int x = 1; x < w; ++x) EXPECT_GE(t.columnToHue[x], t.columnToHue[x - 1]) << w << " column " << x;
    for (int y = 1; y < h; ++y) EXPECT_GE(t.rowToSaturation[y], t.rowToSaturation[y - 1]) << h << " row " << y;
    EXPECT_EQ(t.columnToHue.back(), 239);
    EXPECT_EQ(t.rowToSaturation.back(), 240);
    // Where a step exists the column holds the smallest one.
    for (int x = 0; x + 1 < w; ++x) {
      const int j = Smallest(240, x, [&](int k) { return R(double(w) * k / 239.0); });
      if (j >= 0) EXPECT_EQ(t.columnToHue[x], j) << w << " column " << x;
    }
  }
  EXPECT_FALSE(t.Build(0, 10));
}

TEST(SetColorTablesTest, ColoursToAndFromTheDialogValues) {
  Tables t;
  ASSERT_TRUE(t.Build(236, 224));
  imgops::CHLSColorSpace hls;
  struct Case {
    COLORREF color;
    int hue, saturation, lightness;
  } cases[] = {{RGB(255, 0, 0), 0, 240, 120}, {RGB(0, 0, 0), 0, 0, 0}, {RGB(255, 255, 255), 0, 0, 240}};
  for (const Case& c : cases) {
    int h = -1, s = -1, l = -1;
    ValuesOf(t, hls, c.color, &h, &s, &l);
    EXPECT_EQ(h, c.hue) << c.color;
    EXPECT_EQ(s, c.saturation) << c.color;
    EXPECT_EQ(l, c.lightness) << c.color;
  }
  // Back through b(240) = 255 and b(120) = 127: red at the ramp's lightness.
  EXPECT_EQ(MakeColor(t, hls, 0, 240, 120), RGB(254, 0, 0));
  EXPECT_EQ(kBasicColors[8], RGB(255, 0, 0));
  EXPECT_EQ(kBasicColors[38], kBasicColors[46]);  // the table's double
}

class SetColorDialogTest : public ::testing::Test {
 protected:
  static COLORREF Pixel(ui::Dialog& dlg, uint32_t id, POINT p) {
    const RECT f = dlg.ItemRect(id);
    return dlg.ItemDC(id)->Surface().GetPixel(p.x - f.left, p.y - f.top) & 0xFFFFFF;
  }
  static POINT Centre(const RECT& r) { return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2}; }
  ui::test::Harness h;
};

TEST_F(SetColorDialogTest, EditsParseClampAndRestore) {
  CSetColorDialog dlg;
  dlg.m_crColor = RGB(255, 0, 0);
  h.OnModal(kTemplate, [&](DialogDriver& d) {
    d.Click(kMakeColor);
    EXPECT_EQ(d.Text(kHue), "0");
    EXPECT_EQ(d.Text(kSaturation), "240");
    EXPECT_EQ(d.Text(kLightness), "120");
    EXPECT_EQ(d.Text(kMakeColor), "色の作成を非表示");
    d.SetText(kHue, "250");
    EXPECT_EQ(d.Text(kHue), "239");
    EXPECT_EQ(dlg.m_nHue, 239);
    d.SetText(kHue, "1x");
    EXPECT_EQ(d.Text(kHue), "239");
    d.SetText(kRed, "0");
    d.SetText(kGreen, "0");
    d.SetText(kBlue, "255");
    EXPECT_EQ(dlg.m_crColor, RGB(0, 0, 255));
    EXPECT_EQ(d.Text(kHue), std::to_string(dlg.m_nHue));
    EXPECT_EQ(dlg.m_nSaturation, 240);
    d.Click(ui::IDOK);
  });
  ASSERT_EQ(dlg.DoModal(), ui::IDOK);
  EXPECT_EQ(dlg.m_crColor, RGB(0, 0, 255));
}

TEST_F(SetColorDialogTest, BasicClickWhileCollapsedAndTheSeventeenthCustomColour) {
  CSetColorDialog dlg;
  std::array<COLORREF, 16> stored{};
  int stores = 0;
  dlg.m_storeCustomColors = [&](const std::array<COLORREF, 16>& c) { stored = c, ++stores; };
  h.OnModal(kTemplate, [&](DialogDriver& d) {
    EXPECT_FALSE(d.Visible(kField));
    EXPECT_EQ(d.Text(kMakeColor), "色の作成");
    const CellGrid& basic = dlg.BasicGrid();
    h.Mouse(dlg, ui::WM_LBUTTONDOWN, Centre(basic.ColorRect(9)), ui::MK_LBUTTON);
    EXPECT_EQ(dlg.m_crColor, RGB(255, 255, 0));
    EXPECT_EQ(dlg.m_nBasic, 9);
    EXPECT_EQ(d.Text(kHue), "") << "the edits wait for the right half";
    // The selected cell is framed two pixels outside its colour, the old one no more.
    const RECT f9 = basic.FrameRect(9), f0 = basic.FrameRect(0);
    EXPECT_EQ(Pixel(dlg, kBasic, POINT{f9.left, f9.top + 5}), RGB(0, 0, 0));
    EXPECT_NE(Pixel(dlg, kBasic, POINT{f0.left, f0.top + 5}), RGB(0, 0, 0));
    EXPECT_EQ(Pixel(dlg, kBasic, Centre(basic.ColorRect(9))), RGB(255, 255, 0));
    d.Click(kMakeColor);
    EXPECT_EQ(d.Text(kRed), "255");
    for (int i = 0; i < 17; ++i) {
      dlg.m_crColor = RGB(i, 0, 0);
      d.Click(kAddColor);
    }
    EXPECT_EQ(dlg.m_crCustomColors[0], RGB(16, 0, 0));
    EXPECT_EQ(dlg.m_crCustomColors[15], RGB(15, 0, 0));
    EXPECT_EQ(stored, dlg.m_crCustomColors);
    EXPECT_EQ(stores, 17);
    // A custom cell picks its colour and is where the next one goes.
    h.Mouse(dlg, ui::WM_LBUTTONDOWN, Centre(dlg.CustomGrid().ColorRect(12)), ui::MK_LBUTTON);
    EXPECT_EQ(dlg.m_crColor, RGB(12, 0, 0));
    EXPECT_EQ(dlg.m_nNextCustom, 12);
    EXPECT_EQ(dlg.m_nBasic, -1);
    d.Click(ui::IDCANCEL);
  });
  dlg.DoModal();
}

TEST_F(SetColorDialogTest, FieldBarAndMarkerPixelsMatchTheFormulas) {
  CSetColorDialog dlg;
  dlg.m_crColor = RGB(255, 0, 0);  // Hd 0, Sd 240: the marker in the top left corner
  h.OnModal(kTemplate, [&](DialogDriver& d) {
    d.Click(kMakeColor);
    ASSERT_TRUE(dlg.HasField());
    const Tables& t = dlg.GetTables();
    const RECT field = dlg.FieldRect();
    const int w = field.right - field.left, hgt = field.bottom - field.top;
    imgops::CHLSColorSpace hls;
    const auto fieldColour = [&](int x, int y) {
      hls.hue = G(t.columnToHue[x]);
      hls.saturation = BYTE(B(t.rowToSaturation[hgt - 1 - y]));
      hls.lightness = BYTE(B(120));
      return hls.ToColorRef();
    };
    // Away from the marker the field is the ramp.
    for (POINT p : {POINT{w / 2, hgt / 2}, POINT{w - 3, hgt - 3}, POINT{w / 3, 40}, POINT{20, hgt - 20}})
      EXPECT_EQ(Pixel(dlg, kField, POINT{field.left + p.x, field.top + p.y}), fieldColour(p.x, p.y) & 0xFFFFFF)
          << p.x << "," << p.y;
    // The marker at (left + 0, top + r(0)) = the corner: only the right and lower arms remain.
    EXPECT_EQ(Pixel(dlg, kField, POINT{field.left + 6, field.top + 1}), RGB(0, 0, 0));  // right arm
    EXPECT_EQ(Pixel(dlg, kField, POINT{field.left + 1, field.top + 6}), RGB(0, 0, 0));  // lower arm
    EXPECT_EQ(Pixel(dlg, kField, POINT{field.left + 3, field.top + 3}), fieldColour(3, 3) & 0xFFFFFF);
    EXPECT_EQ(Pixel(dlg, kField, POINT{field.left + 11, field.top + 1}), fieldColour(11, 1) & 0xFFFFFF);
    // The bar: the hue and saturation of the colour, lightness by row, white at the top.
    const RECT bar = dlg.BarRect();
    for (int i : {0, hgt / 4, hgt / 2, hgt - 1}) {
      hls.hue = G(0), hls.saturation = BYTE(B(240)), hls.lightness = BYTE(B(t.rowToSaturation[hgt - 1 - i]));
      EXPECT_EQ(Pixel(dlg, kBar, POINT{(bar.left + bar.right) / 2, bar.top + i}), hls.ToColorRef() & 0xFFFFFF) << i;
    }

    // A drag across the field: press takes the colour under it, the release the final one.
    const POINT a{field.left + 50, field.top + 100}, b{field.left + 120, field.top + 30};
    h.Mouse(dlg, ui::WM_LBUTTONDOWN, a, ui::MK_LBUTTON);
    EXPECT_TRUE(dlg.m_bDragging);
    EXPECT_EQ(dlg.m_nHue, t.columnToHue[50]);
    EXPECT_EQ(dlg.m_nSaturation, t.rowToSaturation[hgt - 1 - 100]);
    RECT clip;
    EXPECT_TRUE(ui::GetClipCursor(&clip));
    h.Mouse(dlg, ui::WM_MOUSEMOVE, b, ui::MK_LBUTTON);
    h.Mouse(dlg, ui::WM_LBUTTONUP, b, 0);
    EXPECT_FALSE(dlg.m_bDragging);
    EXPECT_FALSE(ui::GetClipCursor(&clip));
    EXPECT_EQ(dlg.m_nHue, t.columnToHue[120]);
    EXPECT_EQ(d.Text(kHue), std::to_string(t.columnToHue[120]));
    // The lightness bar sets the lightness of that hue and saturation.
    h.Mouse(dlg, ui::WM_LBUTTONDOWN, POINT{(bar.left + bar.right) / 2, bar.top + 2}, ui::MK_LBUTTON);
    EXPECT_GT(dlg.m_nLightness, 200);
    EXPECT_EQ(dlg.GetItemPos(kSlider), 240 - dlg.m_nLightness);
    d.Click(ui::IDCANCEL);
  });
  dlg.DoModal();
}

}  // namespace
}  // namespace kelda
