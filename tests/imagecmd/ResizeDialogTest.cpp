// The resize dialog driven headless: the four ways, the paper table, typing with the aspect
// fixed, the refusals while typing and at OK, and sizes whose products pass 32 bits.
#include <string>
#include <vector>

#include "app/FrameOptions.h"
#include "imagecmd/ResizeDialog.h"
#include "tests/imagecmd/ValueDialogTestSupport.h"

namespace {

using namespace kelda;
using namespace kelda::resize;
using valuetest::DialogDriver;

// Gives the tests a page to resize. The dialog reads its member fields when it opens, so
// everything is set before Run.
class ResizeDialogTest : public valuetest::ValueDialogTest {
 protected:
  // New and current size start out equal, so a refused entry leaves the page's own size in the
  // fields.
  static void Page(CResizeDialog& dlg, int w, int h, int dpi) {
    dlg.m_nCurrentWidth = dlg.m_nNewWidth = w;
    dlg.m_nCurrentHeight = dlg.m_nNewHeight = h;
    dlg.m_nResolution = dpi;
  }
};

// One page, one way, one value typed: what the fields show, what is refused, what OK gives.
TEST_F(ResizeDialogTest, WaysAndTypedValues) {
  struct Case {
    const char* name;
    int w, h, dpi, way, paper, fix, inch;
    uint32_t field;     // 0: nothing typed
    const char* typed;  //
    const char* widthText;
    const char* heightText;
    int pixelWidth, pixelHeight;
    uint32_t message;  // shown while typing (0 none)
    // -1 is not a dialog result: it marks rows where OK is refused as too small and the dialog
    // stays open until it is cancelled.
    int result;        // of OK
  };
  // The limits follow from the numbers. At 400 dpi, 251968 pixels are just under 16000 mm and
  // 251969 just over. 101 * 300 / 200 = 151.5 is cut to 151. 60000 * 36000 = 2,160,000,000 is
  // already more than a signed 32-bit int holds. 251968 * 240000 / 16 is about 3.8 billion, so
  // even the quotient is too large and the entry is refused; so is 20000000 * 1600 / 10.
  const Case cases[] = {
      {"ratio, aspect fixed", 4000, 3000, 400, kRatio, 8, 1, 0, kNewWidth, "50", "50", "50", 2000, 1500, 0, ui::IDOK},
      {"ratio, aspect free", 4000, 3000, 400, kRatio, 8, 0, 0, kNewWidth, "50", "50", "100", 2000, 3000, 0, ui::IDOK},
      {"resolution", 4000, 3000, 400, kResolution, 8, 0, 0, kNewWidth, "200", "200", "200", 2000, 1500, 0, ui::IDOK},
      {"ANSI D portrait in mm", 4000, 3000, 400, kPaperSize, 23, 1, 0, 0, "", "558.7", "863.6", 8799, 13600, 0,
       ui::IDOK},
      {"ANSI A portrait in inches", 4000, 3000, 400, kPaperSize, 29, 1, 1, 0, "", "8.50", "11.00", 3400, 4399, 0,
       ui::IDOK},
      {"unknown paper: the first row", 4000, 3000, 400, kPaperSize, 99, 1, 0, 0, "", "896.0", "1250.0", 14110, 19685,
       0, ui::IDOK},
      {"pixels above 16 m", 4000, 3000, 400, kPixels, 8, 1, 0, kNewWidth, "251969", "4000", "3000", 4000, 3000,
       kTooLarge, ui::IDOK},
      {"pixels at 16 m", 4000, 3000, 400, kPixels, 8, 0, 0, kNewWidth, "251968", "251968", "3000", 251968, 3000, 0,
       ui::IDOK},
      {"letters", 4000, 3000, 400, kPixels, 8, 1, 0, kNewWidth, "abc", "4000", "3000", 4000, 3000, kInvalid, ui::IDOK},
      {"blanks and a trailing text", 4000, 3000, 400, kPixels, 8, 1, 0, kNewWidth, " \t2000px", "2000", "1500", 2000,
       1500, 0, ui::IDOK},
      {"a negative value", 4000, 3000, 400, kPixels, 8, 1, 0, kNewWidth, "-50", "4000", "3000", 4000, 3000, kInvalid,
       ui::IDOK},
      {"zero, refused at OK", 4000, 3000, 400, kPixels, 8, 1, 0, kNewWidth, "0", "0", "0", 0, 0, 0, -1},
      {"height from a typed height, cut off", 300, 200, 400, kPixels, 8, 1, 0, kNewHeight, "101", "151", "101", 151,
       101, 0, ui::IDOK},
      // The products pass 32 bits: 36,000 x 60,000, and current pixels x resolution.
      {"long page, aspect fixed", 25800, 36000, 400, kPixels, 8, 1, 0, kNewWidth, "60000", "60000", "83721", 60000,
       83721, 0, ui::IDOK},
      {"aspect past int", 16, 240000, 400, kPixels, 8, 1, 0, kNewWidth, "251968", "16", "240000", 16, 240000,
       kTooLarge, -1},
      {"resolution past int", 20000000, 100, 10, kResolution, 8, 1, 0, kNewWidth, "1600", "10", "10", 20000000, 100,
       kTooLarge, ui::IDOK},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // This option is shared by the whole program, so each row sets it, the millimetre rows too.
    GetFrameOptions().paperUnit = c.inch;
    CResizeDialog dlg;
    Page(dlg, c.w, c.h, c.dpi);
    dlg.m_nWay = c.way;
    dlg.m_nPaperId = c.paper;
    dlg.m_bFixAspect = c.fix;
    const int result = Run(dlg, [&](DialogDriver& d) {
      EXPECT_EQ(d.Focused(), kNewWidth);
      if (c.field) d.SetText(c.field, c.typed);
      // Shown gives the messages since its last call. The row "aspect past int" relies on that: it
      // gets kTooLarge here and then expects kTooSmall alone after OK.
      EXPECT_EQ(Shown(), c.message ? std::vector<std::string>{resize::Text(c.message)} : std::vector<std::string>{});
      // The field typed into is not compared. After a refusal it may still hold the typed text,
      // such as "abc", while the table lists the value that remains in force.
      if (c.field != kNewWidth) EXPECT_EQ(d.Text(kNewWidth), c.widthText);
      if (c.field != kNewHeight) EXPECT_EQ(d.Text(kNewHeight), c.heightText);
      EXPECT_EQ(d.Text(kNewWidthPixels), std::to_string(c.pixelWidth));
      EXPECT_EQ(d.Text(kNewHeightPixels), std::to_string(c.pixelHeight));
      if (c.message) {
        EXPECT_EQ(d.Focused(), c.field);
        // OK then works with the last accepted value, which is why the row "letters" still ends
        // with 4000 x 3000.
        d.SetText(c.field, "");  // an empty field keeps its value
      }
      d.Click(ui::IDOK);
      if (c.result == -1) {
        EXPECT_TRUE(d.IsOpen());
        EXPECT_EQ(Shown(), std::vector<std::string>{resize::Text(kTooSmall)});
        d.Click(ui::IDCANCEL);
      }
    });
    EXPECT_EQ(result, c.result == -1 ? ui::IDCANCEL : c.result);
    // The new size is compared only after OK, since a cancelled dialog gives the caller no size to
    // use.
    if (result == ui::IDOK) {
      EXPECT_EQ(dlg.m_nNewWidth, c.pixelWidth);
      EXPECT_EQ(dlg.m_nNewHeight, c.pixelHeight);
    }
  }
}

TEST_F(ResizeDialogTest, FieldsFollowTheWayAndThePaper) {
  CResizeDialog dlg;
  Page(dlg, 4000, 3000, 400);
  dlg.m_nPaperId = 8;
  Run(dlg, [&](DialogDriver& d) {
    EXPECT_EQ(d.Text(kUnitHeader), "ピクセル");
    EXPECT_EQ(d.Text(kCurrentWidthUnit), "4000");
    EXPECT_EQ(d.Selected(kNewWidth), "4000");
    EXPECT_FALSE(d.Visible(kMethod));
    EXPECT_FALSE(d.Enabled(kPaper));
    // The paper list stays empty until the paper way is chosen; it is filled at that moment.
    EXPECT_EQ(dlg.GetItemCount(kPaper), 0);

    ASSERT_TRUE(d.Select(kWay, kPaperSize));
    EXPECT_EQ(d.Text(kUnitHeader), "mm");
    EXPECT_EQ(dlg.GetItemCount(kPaper), 57);
    EXPECT_EQ(dlg.GetItemData(kPaper, 0), 53);
    EXPECT_EQ(dlg.GetItemData(kPaper, 56), kUserPaper);
    EXPECT_EQ(dlg.GetItemSel(kPaper), 12);  // JIS A4 portrait
    // 4000 pixels / 400 dpi * 25.4 = 254.0 mm. In the other direction, 210 mm come to 3307.09
    // pixels, cut to 3307.
    EXPECT_EQ(d.Text(kCurrentWidthUnit), "254.0");
    EXPECT_EQ(d.Text(kNewWidth), "210.0");
    EXPECT_EQ(d.Text(kNewWidthPixels), "3307");
    // A listed paper has a fixed size, so the width cannot be typed; only the user-defined row
    // opens the field.
    EXPECT_FALSE(d.Enabled(kNewWidth));
    EXPECT_TRUE(d.Enabled(kFixAspect));

    // The user-defined paper without a stored size: the page's own size, each side taken up to
    // the next hundredth of a millimetre.
    ASSERT_TRUE(d.Select(kPaper, 56));
    EXPECT_TRUE(d.Enabled(kNewWidth));
    // Kept in hundredths of a millimetre: 254.00 mm and 190.50 mm. With the aspect fixed, typing
    // 100 mm gives 10000 * 19050 / 25400 = 7500, and the width of 1574.8 pixels is cut to 1574.
    EXPECT_EQ(dlg.m_nNewWidthValue, 25400);
    EXPECT_EQ(dlg.m_nNewHeightValue, 19050);
    d.SetText(kNewWidth, "100");  // aspect fixed
    EXPECT_EQ(dlg.m_nNewHeightValue, 7500);
    EXPECT_EQ(d.Text(kNewHeight), "75.0");
    EXPECT_EQ(d.Text(kNewWidthPixels), "1574");

    ASSERT_TRUE(d.Select(kWay, kRatio));
    EXPECT_EQ(d.Text(kCurrentWidthUnit), "");
    // Changing the way starts again at the page's own size, here 100 percent; the 100 mm just
    // typed does not carry over.
    EXPECT_EQ(d.Text(kNewWidth), "100");
    ASSERT_TRUE(d.Click(kFixAspect));  // free
    d.SetText(kNewHeight, "25");
    EXPECT_EQ(d.Text(kNewWidth), "100");
    // The width leads when the aspect is fixed again: the height typed as 25 is replaced although
    // it was entered last.
    ASSERT_TRUE(d.Click(kFixAspect));  // fixed again: the height follows the width
    EXPECT_EQ(d.Text(kNewHeight), "100");

    ASSERT_TRUE(d.Select(kWay, kResolution));
    // One resolution holds for both directions, so the box is forced on and locked.
    EXPECT_EQ(d.Checked(kFixAspect), 1);
    EXPECT_FALSE(d.Enabled(kFixAspect));
    EXPECT_EQ(d.Text(kCurrentWidthUnit), "400");

    ASSERT_TRUE(d.Select(kWay, kPaperSize));
    ASSERT_TRUE(d.Select(kPaper, 56));
    d.SetText(kNewWidth, "100");
    d.Click(ui::IDOK);
  });
  EXPECT_EQ(dlg.Result(), ui::IDOK);
  // OK stores the typed user paper.
  EXPECT_EQ(dlg.m_nUserPaperWidth, 10000);
  EXPECT_EQ(dlg.m_nUserPaperHeight, 7500);
  EXPECT_EQ(dlg.m_nWay, kPaperSize);
  EXPECT_EQ(dlg.m_nPaperId, kUserPaper);
}

TEST_F(ResizeDialogTest, StoredUserPaperAndHelp) {
  GetFrameOptions().paperUnit = 1;
  CResizeDialog dlg;
  Page(dlg, 4000, 3000, 400);
  dlg.m_nWay = kPaperSize;
  dlg.m_nPaperId = kUserPaper;
  // Stored in hundredths of a millimetre whatever unit is shown: 12700 is 127 mm or 5.00 inches.
  // The height of 10.00 inches at 400 dpi gives the 4000 pixels checked below.
  dlg.m_nUserPaperWidth = 12700;  // 5 inches
  dlg.m_nUserPaperHeight = 25400;
  dlg.m_nResizeMethod = 2;
  Run(dlg, [&](DialogDriver& d) {
    EXPECT_EQ(d.Text(kUnitHeader), "inch");
    EXPECT_EQ(d.Text(kCurrentWidthUnit), "10.00");
    EXPECT_EQ(d.Text(kNewWidth), "5.00");
    EXPECT_EQ(d.Text(kNewHeight), "10.00");
    EXPECT_EQ(d.Text(kNewHeightPixels), "4000");
    for (uint32_t id : {uint32_t(ui::IDOK), uint32_t(ui::IDCANCEL), kNewWidth}) EXPECT_TRUE(d.Dlg().OnHelpInfo(id));
    // 0.05 inch * 400 dpi = 20 pixels. The entry is accepted while typing and refused only at OK.
    d.SetText(kNewHeight, "0.05");  // 20 pixels
    EXPECT_EQ(d.Text(kNewHeightPixels), "20");
    d.Click(ui::IDOK);
    EXPECT_EQ(Shown(), std::vector<std::string>{resize::Text(kTooSmall)});
    d.Click(ui::IDCANCEL);
  });
  // OK and Cancel have help topics of their own, while a field passes on its own id. The list is
  // in the order of the calls.
  EXPECT_EQ(h.helpTopics, (std::vector<uint32_t>{99539, 99639, kNewWidth}));
  EXPECT_EQ(dlg.m_nResizeMethod, 2);
  // The typed height does not reach the stored paper, because the dialog was cancelled.
  EXPECT_EQ(dlg.m_nUserPaperWidth, 12700);
}

}  // namespace
