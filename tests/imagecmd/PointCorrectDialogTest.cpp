// The decimal check and the point correction dialogs: what they show of a measured length in each
// unit and what they return, their refusals, and the scale.
#include <clocale>
#include <string>

#include "imagecmd/DecimalText.h"
#include "imagecmd/PointCorrectDialog.h"
#include "tests/imagecmd/ValueDialogTestSupport.h"

namespace {

using namespace kelda;
using namespace kelda::pointcorrect;
using valuetest::DialogDriver;

class PointCorrectDialogTest : public valuetest::ValueDialogTest {
 protected:
  // Types `text` as the new value of `edit` and presses OK: the dialog refuses it with 1160,
  // the entry selected and focused.
  void ExpectRefused(DialogDriver& d, uint32_t edit, const std::string& text) {
    SCOPED_TRACE(text);
    d.SetText(edit, text);
    d.Click(ui::IDOK);
    EXPECT_TRUE(d.IsOpen());
    // Expecting exactly one message relies on Shown() not repeating those of an earlier refusal.
    EXPECT_EQ(Shown(), std::vector<std::string>{Text(1160)});
    EXPECT_EQ(d.Focused(), edit);
    EXPECT_EQ(d.Selected(edit), text);
  }
};

// Blanks may lead but not follow, and one sign and one point are allowed. A point without digits
// counts as 0, while a sign alone is refused. Exponents, hexadecimal and a decimal comma are
// refused too.
void CheckDecimals() {
  struct Case {
    const char* text;
    int valid;
    double value;
  } cases[] = {
      {"  12.5", 1, 12.5}, {"\t-3", 1, -3}, {"-0", 1, 0}, {".", 1, 0}, {"+.5", 1, 0.5}, {"7.", 1, 7},
      {"+", 0, 0},         {"", 0, 0},      {"   ", 0, 0}, {"1 ", 0, 0}, {"1..2", 0, 0}, {"1.2.", 0, 0},
      {"1e3", 0, 0},       {"0x10", 0, 0},  {"--1", 0, 0}, {"1,5", 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    // The value -99 is in no case, so finding it afterwards shows that a refused text leaves the
    // output untouched.
    double v = -99;
    EXPECT_EQ(ParseDecimalText(c.text, &v), c.valid);
    EXPECT_DOUBLE_EQ(v, c.valid ? c.value : -99);
  }
}

TEST(DecimalTextTest, SignDigitsAndOnePointOnly) { CheckDecimals(); }

TEST(DecimalTextTest, TheSameUnderALocaleWithADecimalComma) {
  // The returned text may be overwritten by the next setlocale call, so it is copied before the
  // locale changes.
  const std::string old = std::setlocale(LC_ALL, nullptr);
  if (!std::setlocale(LC_ALL, "de_DE.UTF-8")) GTEST_SKIP() << "no German locale";
  CheckDecimals();
  // The locale holds for the whole process. CheckDecimals uses expectations that do not end the
  // test, so this line is reached even when a case fails.
  std::setlocale(LC_ALL, old.c_str());
}

TEST_F(PointCorrectDialogTest, TwoPointsShowTheUnitAndReturnPixels) {
  struct Case {
    int unit, scale, base, measured;
    const char* shown;
    // At 400 dpi a pixel is 0.0635 mm. 1001 pixels are 63.5635 mm, shown as 63.56, and 63.56 /
    // 0.0635 = 1000.9 gives 1000. In the 2:1 case 1000 pixels are 6.35 cm, halved and cut to 3.17,
    // and doubling that again gives 998 pixels.
    int result;  // OK without editing; -1 refused
  } cases[] = {
      {1, 1, 1, 1001, "63.56", 1000},  // two decimals, truncated on the way back
      {1, 1, 1, 1, "0.06", 0},         // above 0 as entered, 0 pixels on the way back
      {0, 1, 2, 1000, "1000", 500},    // pixels are shown unscaled but entries are scaled
      {5, 1, 1, 1000, "2.50", 1000},
      {2, 2, 1, 1000, "3.17", 998},    // 1/2 scale
      {4, 1, 1, 78740, "0.00", -1},     // under 5 m in km
      {1, 0, 0, 1000, "63.50", 1000},  // a scale of 0 counts as 1
      {9, 1, 1, 1000, "63.50", 1000},  // an unknown unit is mm
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.shown);
    GetFrameOptions().unit = c.unit;
    GetFrameOptions().scale = c.scale;
    GetFrameOptions().scaleBase = c.base;
    C2PointCorrectDialog dlg;
    dlg.m_nResolution = 400;
    dlg.m_nMeasuredLength = c.measured;
    const int result = Run(dlg, [&](DialogDriver& d) {
      EXPECT_EQ(d.Text(kLengthPixels), std::to_string(c.measured));
      EXPECT_EQ(d.Text(kLengthUnit), c.shown);
      EXPECT_EQ(d.Text(kNewLength), c.shown);
      // The unit names are strings 290 and up, in the order of the unit numbers. Unit 9 is unknown
      // and gets the mm label 291.
      EXPECT_EQ(d.Text(kUnitLabel), Text(290 + uint32_t(c.unit == 9 ? 1 : c.unit)));
      // The result holds the measured length as soon as the dialog is open, before OK.
      EXPECT_EQ(dlg.m_nResultLength, c.measured);
      if (c.result < 0) {
        // Nothing above 0 to return: refused.
        ExpectRefused(d, kNewLength, c.shown);
        d.Click(ui::IDCANCEL);
        return;
      }
      d.Click(ui::IDOK);
    });
    if (c.result < 0) {
      EXPECT_EQ(result, ui::IDCANCEL);
      continue;
    }
    EXPECT_EQ(result, ui::IDOK);
    EXPECT_EQ(dlg.m_nResultLength, c.result);
  }
}

TEST_F(PointCorrectDialogTest, TwoPointsRefuseWhatIsNoLengthAboveZero) {
  GetFrameOptions().twoPointCorrect = 1;
  C2PointCorrectDialog dlg;
  dlg.m_nResolution = 400;
  dlg.m_nMeasuredLength = 1001;
  const int result = Run(dlg, [&](DialogDriver& d) {
    EXPECT_EQ(d.Checked(kCorrectSkew), 1);
    EXPECT_EQ(d.Checked(kKeepSize), 0);
    // The last text is a valid decimal, but its length in pixels does not fit an int. "-0" and "."
    // parse as 0, which is no length.
    for (const char* text : {"-0", ".", "0", "-5", "1 ", "1..2", "1e3", "", "99999999999"}) ExpectRefused(d, kNewLength, text);
    EXPECT_EQ(dlg.m_nResultLength, 1001);
    // 25.4 mm are one inch, which is 400 pixels at this resolution.
    d.SetText(kNewLength, "25.4");
    d.Click(kKeepSize);
    d.Click(ui::IDOK);
  });
  EXPECT_EQ(result, ui::IDOK);
  EXPECT_EQ(dlg.m_nResultLength, 400);
  EXPECT_EQ(dlg.m_bCorrectSkew, 1);
  EXPECT_EQ(dlg.m_bKeepSize, 1);
  EXPECT_EQ(dlg.m_nMeasuredLength, 1001);
}

// The four-point dialog rounds up where the two-point one cuts off: 0.0635 mm shows as 0.07, and
// 1001 pixels as 63.57. An exact 63.50 stays as it is. The kilometre case is not raised: 78740
// pixels are just under 0.005 km and show as 0.00.
TEST_F(PointCorrectDialogTest, FourPointsRoundTheShownValuesUp) {
  struct Case {
    int unit;
    int pixels;
    const char* shown;
  } cases[] = {
      {1, 1, "0.07"}, {1, 1000, "63.50"}, {1, 1001, "63.57"}, {5, 1, "0.01"}, {5, 1000, "2.50"},
      {2, 1001, "6.36"}, {4, 78740, "0.00"}, {0, 1001, "1001"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.shown);
    EXPECT_EQ(C4PointCorrectDialog::ShowPixels(c.pixels, c.unit, 1.0, 400), c.shown);
  }
  // The scale applies after the rounding.
  EXPECT_EQ(C4PointCorrectDialog::ShowPixels(1, 1, 2.0, 400), "0.14");
}

TEST_F(PointCorrectDialogTest, FourPointsTakeZeroForTheCornerOnly) {
  GetFrameOptions().fourPointCrop = 1;
  C4PointCorrectDialog dlg;
  dlg.m_nResolution = 400;
  dlg.m_nFrameX = 1;
  dlg.m_nFrameY = 2;
  dlg.m_nFrameWidth = 1;
  dlg.m_nFrameLength = 1001;
  const int result = Run(dlg, [&](DialogDriver& d) {
    EXPECT_EQ(d.Checked(kCropOutside), 1);
    EXPECT_EQ(d.Text(kWidthPixels), "1");
    EXPECT_EQ(d.Text(kWidthUnit), "0.07");
    EXPECT_EQ(d.Text(kNewLength), "63.57");
    // The fields are checked in the order X, Y, width, length, and the focus goes to the first one
    // refused. Each field is therefore made valid before the next is tested.
    ExpectRefused(d, kNewX, "-1");
    d.SetText(kNewX, "-0");
    d.SetText(kNewY, ".");
    for (const char* text : {"-0", ".", "0", "1e3", "99999999999"}) ExpectRefused(d, kNewWidth, text);
    d.SetText(kNewWidth, "2.54");
    ExpectRefused(d, kNewLength, "");
    d.SetText(kNewLength, "25.4");
    // The results stay 0 until OK accepts all four fields, unlike the two-point dialog, which
    // starts with the measured length.
    EXPECT_EQ(dlg.m_nResultX, 0);
    EXPECT_EQ(dlg.m_nResultLength, 0);
    d.Click(ui::IDOK);
  });
  EXPECT_EQ(result, ui::IDOK);
  EXPECT_EQ(dlg.m_nResultX, 0);
  EXPECT_EQ(dlg.m_nResultY, 0);
  // 2.54 mm are a tenth of an inch, so 40 pixels.
  EXPECT_EQ(dlg.m_nResultWidth, 40);
  EXPECT_EQ(dlg.m_nResultLength, 400);
  EXPECT_EQ(dlg.m_bCropOutside, 1);
}

TEST_F(PointCorrectDialogTest, FourPointsInKilometresAndAUnitChangedWhileOpen) {
  GetFrameOptions().unit = 4;
  C4PointCorrectDialog km;
  km.m_nResolution = 400;
  km.m_nFrameX = 100;
  km.m_nFrameY = 100;
  km.m_nFrameWidth = 1000;
  km.m_nFrameLength = 1000;
  Run(km, [&](DialogDriver& d) {
    // 100 pixels are 6.35 mm, far below a hundredth of a kilometre, so the proposals all read
    // 0.00.
    EXPECT_EQ(d.Text(kNewX), "0.00");
    // X and Y pass as 0; the width does not.
    d.Click(ui::IDOK);
    EXPECT_EQ(Shown(), std::vector<std::string>{Text(1160)});
    EXPECT_EQ(d.Focused(), kNewWidth);
    d.Click(ui::IDCANCEL);
  });

  GetFrameOptions().unit = 1;
  GetFrameOptions().scale = 0;  // counts as 1
  C4PointCorrectDialog dlg;
  dlg.m_nResolution = 400;
  dlg.m_nFrameWidth = 1000;
  dlg.m_nFrameLength = 1000;
  const int result = Run(dlg, [&](DialogDriver& d) {
    EXPECT_EQ(d.Text(kNewWidth), "63.50");
    // The options change while the dialog is open: OK reads the new unit.
    GetFrameOptions().unit = 5;
    // The entries now count as inches, so 1 and 2 become 400 and 800 pixels. Read as mm they would
    // give about 15 and 31.
    d.SetText(kNewWidth, "1");
    d.SetText(kNewLength, "2");
    d.Click(ui::IDOK);
  });
  EXPECT_EQ(result, ui::IDOK);
  EXPECT_EQ(dlg.m_nResultWidth, 400);
  EXPECT_EQ(dlg.m_nResultLength, 800);
}

TEST_F(PointCorrectDialogTest, HelpContextsOfOkAndCancel) {
  C2PointCorrectDialog two;
  Run(two, [&](DialogDriver& d) {
    for (uint32_t id : {uint32_t(ui::IDOK), uint32_t(ui::IDCANCEL), kNewLength}) EXPECT_TRUE(d.Dlg().OnHelpInfo(id));
    d.Click(ui::IDCANCEL);
  });
  C4PointCorrectDialog four;
  Run(four, [&](DialogDriver& d) {
    for (uint32_t id : {uint32_t(ui::IDOK), uint32_t(ui::IDCANCEL), kNewX}) d.Dlg().OnHelpInfo(id);
    d.Click(ui::IDCANCEL);
  });
  // The topics of both dialogs collect in the one harness. OK and Cancel have their own pair in
  // each dialog, and an edit field reports its control id.
  EXPECT_EQ(h.helpTopics, (std::vector<uint32_t>{99558, 99658, kNewLength, 99544, 99644, kNewX}));
}

}  // namespace
