// The options sheet's Edit page, run in the sheet with the harness's colour dialog: the check
// boxes enable their buttons and swatches, the colour dialogs' OK and Cancel, the custom colours
// carried from one dialog to the next, and the values the sheet gets back.

#include <gtest/gtest.h>

#include <QImage>
#include <functional>
#include <vector>

#include "app/KeldaStrings.h"
#include "frame/EditPanes.h"
#include "frame/MainFrame.h"
#include "frame/OptionPropSheet.h"
#include "platform/raster/Gdi.h"
#include "platform/ui/test/Harness.h"

namespace {

using kelda::CEditOptionPage;
using P = kelda::CEditOptionPage;
using ui::test::DialogDriver;

constexpr int kEditTab = 4;

// What a swatch shows: its middle pixel.
COLORREF Shown(DialogDriver& d, uint32_t id) {
  // A QRgb keeps red in its high colour byte and a COLORREF keeps it in the lowest, so the colour
  // is rebuilt channel by channel; the alpha is dropped, and results compare directly with RGB()
  // values.
  const QImage image = d.Grab(id);
  const QRgb c = image.pixel(image.width() / 2, image.height() / 2);
  return RGB(qRed(c), qGreen(c), qBlue(c));
}

class EditOptionPageTest : public ::testing::Test {
 protected:
  EditOptionPageTest() {
    kelda::RegisterKeldaStrings();
    kelda::InstallEditOptionPage();
  }
  // The page maker is set through a static call and would outlive the fixture, so it is emptied
  // here and the next test starts without it.
  ~EditOptionPageTest() override { kelda::COptionPropSheet::SetEditPageMaker({}); }

  // Runs the sheet on the Edit page; `ok` ends it with OK, else Cancel.
  void Run(kelda::EditOptionValues& values, const std::function<void(DialogDriver&)>& script, bool ok) {
    kelda::COptionPropSheet sheet;
    // The other pages with the frame's defaults, so that leaving them is allowed.
    kelda::PutOptionsIntoSheet(kelda::MainFrameSettings{}, sheet);
    sheet.m_editOptions = values;
    // DoModal does not return until the sheet is ended, so the script has to be registered before
    // it and ends the sheet itself with its last click.
    h.OnModal(kelda::COptionPropSheet::kCaptionId, [&](DialogDriver& d) {
      d.Select(ui::Sheet::kTabId, kEditTab);
      ASSERT_NE(dynamic_cast<CEditOptionPage*>(sheet.GetActivePage()), nullptr);
      // The script gets a driver on the page, because the swatches and check boxes are the page's
      // items, while the tab and the OK and Cancel buttons are reached through the sheet's driver.
      DialogDriver page(*sheet.GetActivePage());
      script(page);
      d.Click(ok ? ui::IDOK : ui::IDCANCEL);
    });
    sheet.DoModal();
    // The values are copied back after Cancel as well, so a caller can check that the sheet left
    // them alone.
    values = sheet.m_editOptions;
  }

  ui::test::Harness h;
};

TEST_F(EditOptionPageTest, ChecksEnableTheirColours) {
  kelda::EditOptionValues values;
  values.crDrawColor = RGB(10, 20, 30);
  values.crEraseColor = RGB(200, 100, 50);
  values.crRubberBandColor = RGB(0, 128, 0);
  const COLORREF face = plat::GetSysColor(plat::COLOR_BTNFACE);
  Run(values, [&](DialogDriver& d) {
    EXPECT_FALSE(d.Enabled(P::IDC_DRAW_COLOR_BUTTON));
    EXPECT_FALSE(d.Enabled(P::IDC_ERASE_COLOR_BUTTON));
    EXPECT_EQ(Shown(d, P::IDC_DRAW_COLOR), face);
    EXPECT_EQ(Shown(d, P::IDC_ERASE_COLOR), face);
    // The rubber band colour has no check box in its way: its swatch shows the stored colour at
    // once, where the other two show the button face until checked.
    EXPECT_EQ(Shown(d, P::IDC_RUBBER_BAND_COLOR), RGB(0, 128, 0));
    d.Click(P::IDC_CHANGE_DRAW_COLOR);
    EXPECT_TRUE(d.Enabled(P::IDC_DRAW_COLOR_BUTTON));
    EXPECT_EQ(Shown(d, P::IDC_DRAW_COLOR), RGB(10, 20, 30));
    d.Click(P::IDC_CHANGE_ERASE_COLOR);
    EXPECT_EQ(Shown(d, P::IDC_ERASE_COLOR), RGB(200, 100, 50));
    d.Click(P::IDC_CHANGE_ERASE_COLOR);
    EXPECT_FALSE(d.Enabled(P::IDC_ERASE_COLOR_BUTTON));
    EXPECT_EQ(Shown(d, P::IDC_ERASE_COLOR), face);
  }, true);
  // The draw box was clicked once and ends checked; the erase box was clicked twice and ends as it
  // began.
  EXPECT_TRUE(values.bChangeDrawColor);
  EXPECT_FALSE(values.bChangeEraseColor);
}

TEST_F(EditOptionPageTest, ColourDialogsKeepCustomColoursAndCancelChangesNothing) {
  kelda::EditOptionValues values;
  values.bChangeDrawColor = TRUE;
  values.bChangeEraseColor = TRUE;
  values.aCustomColors[0] = RGB(1, 1, 1);
  std::vector<ui::ColorRequest> seen;
  std::vector<bool> answers = {true, false, true};
  h.chooseColor = [&](ui::ColorRequest& r) {
    // The request is copied before it is changed, so seen holds what each dialog was opened with,
    // not what it answered. The size is then 1, 2 or 3, and the answer's index is one less.
    seen.push_back(r);
    const bool ok = answers[seen.size() - 1];
    if (ok) {
      // The call number lands in the lowest byte, which is red: the first dialog gives 9 + 1 = 10
      // and the third 9 + 3 = 12. The custom slot has the same number, so each accepted call
      // leaves its own mark.
      r.color = RGB(9, 8, 7) + static_cast<COLORREF>(seen.size());
      r.custom[seen.size()] = RGB(5, 5, 5);
    } else {
      // The cancelled call still overwrites the whole request, so that anything the page took from
      // it would show up as magenta in the later checks.
      r.color = RGB(255, 0, 255);
      r.custom.fill(RGB(255, 0, 255));
    }
    return ok;
  };
  Run(values, [&](DialogDriver& d) {
    d.Click(P::IDC_DRAW_COLOR_BUTTON);
    EXPECT_EQ(Shown(d, P::IDC_DRAW_COLOR), RGB(10, 8, 7));
    d.Click(P::IDC_ERASE_COLOR_BUTTON);  // cancelled
    EXPECT_EQ(Shown(d, P::IDC_ERASE_COLOR), 0xFFFFFFu);
    d.Click(P::IDC_RUBBER_BAND_BUTTON);
    EXPECT_EQ(Shown(d, P::IDC_RUBBER_BAND_COLOR), RGB(12, 8, 7));
  }, true);
  ASSERT_EQ(seen.size(), 3u);
  EXPECT_EQ(seen[0].color, 0x000000u);
  EXPECT_EQ(seen[1].color, 0xFFFFFFu);
  // A COLORREF of 0x0000FF is pure red, the colour the rubber band starts with.
  EXPECT_EQ(seen[2].color, 0x0000FFu);
  EXPECT_EQ(seen[1].custom[1], RGB(5, 5, 5)) << "the first dialog's custom colours reach the next";
  EXPECT_EQ(seen[2].custom[0], RGB(1, 1, 1)) << "a cancelled dialog's custom colours are dropped";
  EXPECT_EQ(seen[2].custom[2], 0u);
  EXPECT_EQ(values.crDrawColor, RGB(10, 8, 7));
  EXPECT_EQ(values.crEraseColor, 0xFFFFFFu);
  EXPECT_EQ(values.crRubberBandColor, RGB(12, 8, 7));
  EXPECT_EQ(values.aCustomColors[3], RGB(5, 5, 5));

  // The sheet's Cancel takes nothing back.
  const kelda::EditOptionValues before = values;
  answers = {true};
  // The chooser takes its answer by the length of seen, so the list must be emptied along with the
  // new one-entry answers; otherwise the next call would index past the end.
  seen.clear();
  Run(values, [&](DialogDriver& d) { d.Click(P::IDC_DRAW_COLOR_BUTTON); }, false);
  EXPECT_TRUE(values == before);
}

}  // namespace
