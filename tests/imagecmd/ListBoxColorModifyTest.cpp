// The rows of the colour-change lists: their text, and their pixels against a reference drawn
// here for every combination of source or new colour, tolerance shown or not, selected or not.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "imagecmd/ImageCmdStrings.h"
#include "imagecmd/ListBoxColorModify.h"
#include "platform/raster/Gdi.h"
#include "platform/raster/Lines.h"
#include "platform/raster/StockText.h"

namespace {

using kelda::CListBoxColorModify;

// RowText pads each component to three characters, so 48 becomes " 48", and the columns line up
// between rows. SetShowBefore picks the first colour of the entry over the second, and
// SetShowRange appends the tolerance after "±".
TEST(ListBoxColorModify, RowTextAlignsTheComponentsAndAddsTheTolerance) {
  imgops::CColorModifyDataArray list;
  list.Add({RGB(48, 32, 16), RGB(255, 0, 7), 12});
  CListBoxColorModify box;
  box.SetList(&list);
  box.SetShowBefore(TRUE);
  box.SetShowRange(TRUE);
  EXPECT_EQ(box.RowText(0), " 48,  32,  16, ±12");
  box.SetShowBefore(FALSE);
  box.SetShowRange(FALSE);
  EXPECT_EQ(box.RowText(0), "255,   0,   7");
  // The list holds one entry, so row 1 is past its end and gives an empty text.
  EXPECT_EQ(box.RowText(1), "");
}

TEST(ListBoxColorModify, RowPixelsMatchTheReference) {
  ASSERT_NE(plat::GetStockFixedFont(), nullptr);
  imgops::CColorModifyDataArray list;
  list.Add({RGB(10, 20, 30), RGB(200, 100, 50), 5});
  // Row 1 is the row drawn below. Its colours and tolerance differ from those of row 0, so drawing
  // the wrong entry changes pixels.
  list.Add({RGB(48, 32, 16), RGB(0, 0, 255), 12});
  constexpr int kRowW = 120, kRowH = 16;
  constexpr COLORREF kBack = RGB(220, 221, 222);
  for (bool before : {true, false})
    for (bool range : {true, false})
      for (bool selected : {true, false}) {
        // The trace reads as three digits: "101" means source colour, no tolerance, selected.
        SCOPED_TRACE(std::to_string(before) + std::to_string(range) + std::to_string(selected));
        CListBoxColorModify box;
        box.SetList(&list);
        box.SetShowBefore(before);
        box.SetShowRange(range);
        const RECT row{0, 0, kRowW, kRowH};
        // Both passes start from the same kind of bitmap and the same context colours, so a
        // differing pixel comes from the drawing alone. The flag chooses between DrawItem and the
        // reference drawn by hand.
        auto draw = [&](bool reference) {
          plat::UniqueBitmap bm(plat::CreateBitmap(kRowW, kRowH, 1, 32, nullptr));
          plat::UniqueDC dc(plat::CreateCompatibleDC(nullptr));
          {
            // The selection lives in this inner block, so it has ended before the focus frame is
            // put straight into bm and before bm is returned.
            plat::CSelectBitmap hold(dc.get(), bm.get());
            plat::SetBkColor(dc.get(), kBack);
            plat::SetTextColor(dc.get(), RGB(1, 2, 3));
            if (!reference) {
              box.DrawItem(dc.get(), row, 1, selected);
              // The context's colours are given back.
              EXPECT_EQ(plat::SetBkColor(dc.get(), 0), kBack);
              EXPECT_EQ(plat::SetTextColor(dc.get(), 0), RGB(1, 2, 3));
            } else {
              const COLORREF fill = selected ? plat::GetSysColor(plat::COLOR_HIGHLIGHT) : kBack;
              plat::FillRect(dc.get(), &row, fill);
              // The swatch takes a fifth of the width less 2 when the tolerance needs room,
              // otherwise a quarter: 118 / 5 = 23 or 118 / 4 = 29. Its right edge is then 25 or
              // 31, and the text starts at 35 or 41.
              const int swatch = (kRowW - 2) / (range ? 5 : 4);
              const RECT sw{2, 2, 2 + swatch, kRowH - 2};
              plat::FillRect(dc.get(), &sw, before ? RGB(48, 32, 16) : RGB(0, 0, 255));
              plat::FrameRectangle(dc.get(), sw, 0, plat::R2_COPYPEN);
              const std::string text = range ? (before ? " 48,  32,  16, ±12" : "  0,   0, 255, ±12")
                                             : (before ? " 48,  32,  16" : "  0,   0, 255");
              plat::SelectObject(dc.get(), plat::GetStockFixedFont());
              plat::SetBkColor(dc.get(), fill);
              plat::SetTextColor(dc.get(), selected ? 0xFFFFFF : 0);
              SIZE ext{};
              plat::GetTextExtentPoint32(dc.get(), text.data(), int(text.size()), &ext);
              plat::TextOut(dc.get(), sw.right + 10, (kRowH - ext.cy) / 2, text.data(), int(text.size()));
              plat::SelectObject(dc.get(), plat::HFONT(nullptr));
            }
          }
          if (reference && selected) {
            // The focus frame: every other pixel of the outline inverted, from each corner run.
            auto invert = [&](int x, int y) { bm->SetValue(x, y, ~bm->GetValue(x, y) & 0xFFFFFF); };
            for (int x = 0; x < kRowW; x += 2) invert(x, 0), invert(x, kRowH - 1);
            // The side runs leave out the top and bottom rows. A corner inverted by both runs
            // would get its old colour back.
            for (int y = 1; y < kRowH - 1; y += 2) invert(0, y), invert(kRowW - 1, y);
          }
          return bm;
        };
        auto ours = draw(false);
        auto want = draw(true);
        int differ = 0, inked = 0;
        for (int y = 0; y < kRowH; ++y)
          for (int x = 0; x < kRowW; ++x) {
            differ += ours->GetValue(x, y) != want->GetValue(x, y);
            // Counts pixels in the text colour right of x = 60, well clear of the swatch and its
            // frame. Without it, two images that both lack their text would still compare equal.
            inked += x > kRowW / 2 && ours->GetPixel(x, y) == (selected ? 0xFFFFFFu : 0u);
          }
        EXPECT_EQ(differ, 0);
        EXPECT_GT(inked, 10);
      }
}

}  // namespace
