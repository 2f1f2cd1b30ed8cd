// The measuring base and result dialogs driven headless.
#include <string>
#include <vector>

#include "app/FrameOptions.h"
#include "imagecmd/MeasureDialog.h"
#include "tests/imagecmd/ValueDialogTestSupport.h"

namespace {

using namespace kelda;
using namespace kelda::measure;
using valuetest::DialogDriver;

class MeasureDialogTest : public valuetest::ValueDialogTest {};

// The distance of (10, 10)-(13, 14) is 5 pixels; at 254 dpi that is 0.5 mm.
TEST_F(MeasureDialogTest, BaseProposesTheLengthAndTakesTheTypedOne) {
  CMeasureDialog base;
  base.m_nStartX = 10, base.m_nStartY = 10, base.m_nEndX = 13, base.m_nEndY = 14;
  base.m_nResolution = 254;
  // The entries run in one open dialog: first what it proposes, then the refusals, then an
  // accepted value that closes it.
  EXPECT_EQ(Run(base, [&](DialogDriver& d) {
              EXPECT_EQ(d.Text(kPixels), "5");
              EXPECT_EQ(d.Text(kLength), "0.50");
              EXPECT_EQ(d.Selected(kLength), "0.50");
              EXPECT_EQ(d.Focused(), kLength);
              EXPECT_EQ(d.Text(kSetTo), "mmに設定");
              // Zero, a negative number, letters, nothing and an exponent are each refused with
              // message 1160. The dialog stays open with the focus back on the length.
              for (const char* bad : {"0", "-1", "abc", "", "1e3"}) {
                SCOPED_TRACE(bad);
                d.SetText(kLength, bad);
                d.Click(ui::IDOK);
                EXPECT_TRUE(d.IsOpen());
                EXPECT_EQ(Shown(), std::vector<std::string>{Text(1160)});
                EXPECT_EQ(d.Focused(), kLength);
              }
              d.SetText(kLength, "1");
              d.Click(ui::IDOK);
            }),
            ui::IDOK);
  // The scale is the measured pixels divided by the typed length: 5 / 1 = 5 pixels to the unit.
  EXPECT_DOUBLE_EQ(base.m_dScale, 5.0);

  // With that scale the result dialog reads the same distance as 1.00.
  CMeasureViewDialog result;
  result.m_nStartX = 10, result.m_nStartY = 10, result.m_nEndX = 13, result.m_nEndY = 14;
  result.m_nResolution = 254;
  result.m_dScale = base.m_dScale;
  Run(result, [&](DialogDriver& d) {
    EXPECT_EQ(d.Text(kXPixels), "3");
    EXPECT_EQ(d.Text(kYPixels), "4");
    EXPECT_EQ(d.Text(kDistancePixels), "5");
    EXPECT_EQ(d.Text(kDistanceUnit), "1.00");
    // The X part is 3 pixels, and 3 / 5 = 0.60. The resolution no longer plays a part once a
    // measuring scale is set.
    EXPECT_EQ(d.Text(kXUnit), "0.60");
    EXPECT_EQ(d.Text(kUnitLabel), "mm");
    d.Click(ui::IDOK);
  });
}

TEST_F(MeasureDialogTest, UnitsWithTheDrawingScale) {
  GetFrameOptions().scale = 1;
  GetFrameOptions().scaleBase = 100;
  struct Case {
    int unit;
    const char* shown;
  };
  // 254 pixels at 254 dpi are one inch, and the 1:100 drawing scale multiplies that by 100: 2540
  // mm, 254 cm, 2.54 m, or 100 inches. In kilometres it is 0.00254, which two decimals show as
  // 0.00. Unit 0 is pixels and takes no drawing scale.
  for (const Case c : {Case{0, "254"}, Case{1, "2540.00"}, Case{2, "254.00"}, Case{3, "2.54"}, Case{4, "0.00"},
                       Case{5, "100.00"}}) {
    SCOPED_TRACE(c.unit);
    GetFrameOptions().unit = c.unit;
    CMeasureViewDialog result;
    // The line runs along X from 0, so the distance equals the X part and the Y part stays zero.
    result.m_nEndX = 254;
    result.m_nResolution = 254;
    Run(result, [&](DialogDriver& d) {
      EXPECT_EQ(d.Text(kXUnit), c.shown);
      EXPECT_EQ(d.Text(kDistanceUnit), c.shown);
      EXPECT_EQ(d.Text(kYUnit), c.unit == 0 ? "0" : "0.00");
      d.Click(ui::IDOK);
    });
  }
  // In pixels the proposal is a whole number; a measuring scale leaves pixels alone.
  EXPECT_EQ(Show(ToUnit(7.9, 0, 254, 100, 2.0), 0), "7");
  // With a measuring scale the value is 10 / 2.0 = 5, whatever the resolution and the drawing
  // scale of 100 would give. The case above truncates 7.9 to 7 and does not round it to 8.
  EXPECT_DOUBLE_EQ(ToUnit(10, 5, 254, 100, 2.0), 5.0);
}

}  // namespace
