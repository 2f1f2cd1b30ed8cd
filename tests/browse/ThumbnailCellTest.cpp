// The thumbnail pane's cell, pixel by pixel, against a reference drawn here: the grey cell, the
// raised frame, the selection border and the name band (white on navy when selected, cut with
// an ellipsis when too long).

#include <gtest/gtest.h>

#include <string>

#include "browse/Thumbnail.h"
#include "platform/raster/Bitmap.h"
#include "platform/raster/Gdi.h"
#include "platform/raster/Text.h"

namespace browse {
namespace {

constexpr COLORREF kBack = RGB(255, 0, 255);
constexpr int kSide = 80;
constexpr RECT kCell{20, 20, 20 + kSide + 28, 20 + kSide + 53};

plat::UniqueDC Screen() { return plat::UniqueDC(plat::GetDC(nullptr)); }

struct Canvas {
  Canvas(int w, int h) : bitmap(plat::CreateCompatibleBitmap(Screen().get(), w, h)), dc(ScreenCompatibleDC()) {
    plat::SelectObject(dc.get(), bitmap.get());
    const RECT all{0, 0, w, h};
    plat::FillRect(dc.get(), &all, kBack);
  }
  COLORREF at(int x, int y) const { return bitmap->GetPixel(x, y); }
  // The context goes first, so that the bitmap is no longer selected when it is deleted.
  plat::UniqueBitmap bitmap;
  plat::UniqueDC dc;
};

// The cell as it must look, without a picture.
void Reference(Canvas& c, const std::string& name, bool selected) {
  const RECT r{kCell.left + 4, kCell.top + 4, kCell.right - 4, kCell.bottom - 4};
  plat::FillRect(c.dc.get(), &r, RGB(192, 192, 192));
  RECT band{r.left, r.bottom - 20, r.right, r.bottom};
  const COLORREF bandBack = selected ? RGB(0, 0, 128) : RGB(192, 192, 192);
  plat::FillRect(c.dc.get(), &band, bandBack);
  const plat::UniqueFont font(plat::CreateFont(-12, 0, 0, 0, plat::FW_NORMAL, 0, 0, 0, plat::DEFAULT_CHARSET, 0, 0,
                                               plat::DEFAULT_QUALITY, 0, "Arial"));
  plat::HFONT old = plat::SelectObject(c.dc.get(), font.get());
  plat::SetTextColor(c.dc.get(), selected ? RGB(255, 255, 255) : RGB(0, 0, 0));
  plat::SetBkColor(c.dc.get(), bandBack);
  plat::DrawText(c.dc.get(), name.c_str(), static_cast<int>(name.size()), &band,
                 plat::DT_CENTER | plat::DT_END_ELLIPSIS | plat::DT_NOPREFIX | plat::DT_SINGLELINE);
  plat::SelectObject(c.dc.get(), old);
  // Pixel by pixel: the frames' corners belong to the bottom-right colour.
  auto frame = [&](int grow, COLORREF tl, COLORREF br) {
    const int l = r.left - grow, t = r.top - grow, rr = r.right + grow - 1, b = r.bottom + grow - 1;
    for (int x = l; x <= rr; ++x) {
      c.bitmap->SetPixel(x, t, x == rr ? br : tl);
      c.bitmap->SetPixel(x, b, br);
    }
    for (int y = t; y <= b; ++y) {
      c.bitmap->SetPixel(l, y, y == b ? br : tl);
      c.bitmap->SetPixel(rr, y, br);
    }
  };
  frame(0, RGB(255, 255, 255), RGB(0, 0, 0));
  frame(1, RGB(255, 255, 255), RGB(0, 0, 0));
  if (selected) {
    frame(3, RGB(0, 0, 128), RGB(0, 0, 128));
    frame(4, RGB(0, 0, 128), RGB(0, 0, 128));
  }
}

TEST(ThumbnailCell, PixelsAgainstReference) {
  struct Case {
    const char* name;
    bool selected;
  } cases[] = {
      {"a.tif", false},
      {"a.tif", true},
      {"a-very-long-file-name-that-cannot-fit-the-band.tif", false},
  };
  for (const Case& c : cases) {
    CThumbnail t;
    t.SetPath(std::string("/some/folder/") + c.name);
    t.m_bSelected = c.selected ? TRUE : FALSE;
    Canvas drawn(160, 200);
    Canvas expected(160, 200);
    t.DrawCell(drawn.dc.get(), nullptr, kCell);
    Reference(expected, c.name, c.selected);
    int differing = 0;
    for (int y = 0; y < 200; ++y)
      for (int x = 0; x < 160; ++x)
        if (drawn.at(x, y) != expected.at(x, y)) ++differing;
    EXPECT_EQ(differing, 0) << c.name << (c.selected ? " selected" : "");
    // The gap outside the border stays as it was.
    EXPECT_EQ(drawn.at(kCell.left - 1, kCell.top - 1), kBack);
    EXPECT_EQ(drawn.at(kCell.left + 4, kCell.top + 4), RGB(255, 255, 255));
    EXPECT_EQ(drawn.at(kCell.left + 1, kCell.top + 30), c.selected ? RGB(0, 0, 128) : kBack) << c.name << c.selected;
  }
}

}  // namespace
}  // namespace browse
