// The filter page of the scan dialog, headless by control id: alone over the settings of a
// colour and a monochrome model, and on the dialog over the emulated RKQ847-75 for the enabling
// during a prescan.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "frame/CommandImages.h"
#include "platform/ui/ControlItems.h"
#include "platform/ui/test/Harness.h"
#include "scan/ScanSettings.h"
#include "scan/ScanStrings.h"
#include "scan/pages/ScanFilterDialog.h"
#include "scan/pages/ScanImageDialog.h"
#include "tests/scan/DialogFixture.h"

namespace scantest {
namespace {

using scan::CScanFilterDialog;
using F = CScanFilterDialog;

// Looks a message up in the program's own string table, so the expectations hold the id and not
// the wording. Ids 944 and 1118 are used below as printf formats.
std::string Text(int id) { return std::string(scan::ScanStrings().Get(static_cast<uint32_t>(id))); }

// The first model whose settings satisfy `want`.
int FindModel(const std::function<bool(const scan::CScanSettings&)>& want) {
  // Each number gets a fresh settings object, so nothing carries over from one model to the next.
  // Numbers that SetModel refuses are skipped. The result is -1 when no model fits, which is why
  // callers assert it is not negative before building a page.
  for (int m = 18; m <= 65; ++m) {
    scan::CScanSettings s;
    if (s.SetModel(m, TRUE) && want(s)) return m;
  }
  return -1;
}

// GetItemText gives the text of the selected row, so each row is selected in turn to be read.
std::vector<std::string> Rows(ui::Dialog& d, uint32_t id) {
  std::vector<std::string> rows;
  const int keep = d.GetItemSel(id);
  for (int i = 0; i < d.GetItemCount(id); ++i) {
    d.SetItemSel(id, i);
    rows.push_back(d.GetItemText(id));
  }
  // Puts the selection back; otherwise the list would be left on its last row.
  d.SetItemSel(id, keep);
  return rows;
}

// Asks for all four abilities at once, so one model can serve the bilevel, grey and colour cases
// alike.
bool Colour(const scan::CScanSettings& s) {
  return s.m_bHasColorAdjust && s.m_bHasGrayAdjust && s.m_bHasLevels && s.m_bHasHalftoneType;
}

// Owns the settings that a page under test works on. The page keeps only a raw pointer to them, so
// a page must be gone, or at least no longer used, before the next MakePage replaces them. The
// tests see to this by giving each page its own block or loop pass.
class FilterPageTest : public DialogFixture {
 protected:
  // Builds a page without the dialog around it, in a fixed order: model, then `prepare`, then the
  // controls. Failures are reported with EXPECT because the fatal ASSERT macros cannot be used in
  // a function that returns a value.
  std::unique_ptr<F> MakePage(int model, const std::function<void(scan::CScanSettings&)>& prepare = {}) {
    settings_ = std::make_unique<scan::CScanSettings>();
    EXPECT_TRUE(settings_->SetModel(model, TRUE));
    // Runs after SetModel, because some callers derive their values from the model's ranges, and
    // before CreateChild, so that the page finds the prepared values when it sets itself up.
    if (prepare) prepare(*settings_);
    auto page = std::make_unique<F>();
    page->m_nModel = model;
    page->m_pSettings = settings_.get();
    EXPECT_TRUE(page->CreateChild(nullptr));
    return page;
  }
  // Gives an empty text when nothing was prompted, so Last is not asked of an empty list.
  std::string LastPrompt() const { return h_->Prompts().empty() ? std::string() : h_->Prompts().Last().text; }
  std::unique_ptr<scan::CScanSettings> settings_;
};

// Which group each output shows, on a colour model and on one without colour adjustment.
TEST_F(FilterPageTest, GroupsShownPerOutput) {
  const int colour = FindModel(Colour);
  const int mono = FindModel([](const scan::CScanSettings& s) { return !s.m_bHasColorAdjust && s.m_bHasLevels; });
  ASSERT_GE(colour, 0);
  ASSERT_GE(mono, 0);
  // One id of each group: levels, halftone, grey gamma, colour channel, colour speck removal.
  const uint32_t ids[] = {F::IDC_WHITE_SLIDER, F::IDC_HALFTONE, F::IDC_GRAY_GAMMA, F::IDC_CHANNEL_RGB,
                          F::IDC_AUTO_DESPECKLE};
  // What each output would show if the model could do everything; the loop below narrows this by
  // the model's abilities. For the monochrome model the rows for outputs 3 to 6 thus end up with
  // none of the five groups.
  struct Row {
    int output;
    bool shown[5];
  } rows[] = {
      {0, {true, false, false, false, true}},  {1, {true, true, false, false, true}},
      {2, {false, false, true, false, false}}, {3, {false, false, false, true, false}},
      {4, {false, false, false, true, false}}, {5, {false, false, false, true, false}},
      {6, {false, false, false, true, false}},
  };
  for (int model : {colour, mono}) {
    for (const Row& r : rows) {
      auto page = MakePage(model, [&](scan::CScanSettings& s) { s.m_nOutput = r.output; });
      // Bound after MakePage, since every call replaces the object behind settings_.
      const scan::CScanSettings& s = *settings_;
      for (int i = 0; i < 5; ++i) {
        bool want = r.shown[i];
        // Halftone, grey gamma and colour channel also need the model's ability. Levels need no
        // such line, because both models were picked for having them.
        if (ids[i] == F::IDC_HALFTONE) want = want && s.m_bHasHalftoneType;
        if (ids[i] == F::IDC_GRAY_GAMMA) want = want && s.m_bHasGrayAdjust;
        if (ids[i] == F::IDC_CHANNEL_RGB) want = want && s.m_bHasColorAdjust;
        EXPECT_EQ(page->IsItemVisible(ids[i]), want) << "model " << model << " output " << r.output << " id " << ids[i];
      }
      // The bilevel-only entries never show for grey or colour.
      if (r.output >= 2) {
        EXPECT_FALSE(page->IsItemVisible(F::IDC_THRESHOLD_SLIDER));
      }
      // Colour reduction only for the 8-bit colour outputs that reduce.
      EXPECT_EQ(page->IsItemVisible(F::IDC_METHOD), s.m_bHasColorAdjust && (r.output == 3 || r.output == 4));
      // The colour count belongs to output 4 alone; output 3 reduces as well but offers no count.
      EXPECT_EQ(page->IsItemVisible(F::IDC_COLORS), s.m_bHasColorAdjust && r.output == 4);
      EXPECT_EQ(page->IsItemVisible(F::IDC_PALETTE), s.m_bHasColorAdjust && r.output == 6);
    }
  }
}

// The slider being moved is the one that gives way. White sent to 10 while black is 20 stops at
// 21, one above black; black sent to 200 while white is 150 stops at 149, one below white. The
// other level keeps its value in both cases.
TEST_F(FilterPageTest, SlidersKeepWhiteAboveBlackAndTakeTheirSteps) {
  const int model = FindModel(Colour);
  ASSERT_GE(model, 0);
  auto page = MakePage(model, [](scan::CScanSettings& s) {
    s.m_nOutput = 0;
    s.m_nWhiteLevel = 150;
    s.m_nBlackLevel = 20;
  });
  scan::CScanSettings& s = *settings_;
  ui::test::DialogDriver p(*page);
  EXPECT_EQ(ui::GetSliderPageSize(*page, F::IDC_WHITE_SLIDER), 1);
  EXPECT_EQ(ui::GetSliderTickFrequency(*page, F::IDC_WHITE_SLIDER), 1);
  ASSERT_TRUE(p.SetPos(F::IDC_WHITE_SLIDER, 10));
  EXPECT_EQ(s.m_nWhiteLevel, 21);
  // The corrected value has to reach the setting, the slider and the text beside it, not just the
  // setting.
  EXPECT_EQ(page->GetItemPos(F::IDC_WHITE_SLIDER), 21);
  EXPECT_EQ(p.Text(F::IDC_WHITE), "21");
  // White goes back up first, to give black room to move and a limit of 149 to run into.
  ASSERT_TRUE(p.SetPos(F::IDC_WHITE_SLIDER, 150));
  ASSERT_TRUE(p.SetPos(F::IDC_BLACK_SLIDER, 200));
  EXPECT_EQ(s.m_nBlackLevel, 149);
  EXPECT_EQ(s.m_nWhiteLevel, 150);
}

// Channel 0 stands for all three colours together. Choosing it changes no values: the slider stays
// on the channel seen last, and only the next move writes one value to red, green and blue.
TEST_F(FilterPageTest, RgbKeepsTheLastChannelShownAndWritesAllThree) {
  const int model = FindModel(Colour);
  ASSERT_GE(model, 0);
  auto page = MakePage(model, [](scan::CScanSettings& s) {
    s.m_nOutput = 5;
    // Three different values, so the slider position tells which channel is being shown.
    s.m_anColorBrightness[0] = s.m_rangeColorBrightness.m_nMin;
    s.m_anColorBrightness[1] = s.m_rangeColorBrightness.m_nMin + 1;
    s.m_anColorBrightness[2] = s.m_rangeColorBrightness.m_nMin + 2;
  });
  scan::CScanSettings& s = *settings_;
  const int lo = s.m_rangeColorBrightness.m_nMin;
  ui::test::DialogDriver p(*page);
  EXPECT_EQ(page->m_nColorChannel, 0);
  EXPECT_EQ(page->GetItemPos(F::IDC_COLOR_BRIGHTNESS_SLIDER), lo);
  ASSERT_TRUE(p.Click(F::IDC_CHANNEL_GREEN));
  EXPECT_EQ(page->GetItemPos(F::IDC_COLOR_BRIGHTNESS_SLIDER), lo + 1);
  ASSERT_TRUE(p.Click(F::IDC_CHANNEL_RGB));
  EXPECT_EQ(page->m_nColorChannel, 0);
  // Still green's lo + 1 and not red's lo, although the channel is 0 again.
  EXPECT_EQ(page->GetItemPos(F::IDC_COLOR_BRIGHTNESS_SLIDER), lo + 1);
  EXPECT_EQ(p.Text(F::IDC_COLOR_BRIGHTNESS), std::to_string(lo + 1));
  // Cleared so that the 1 expected below can only come from the slider move.
  s.m_bAdjustChanged = 0;
  ASSERT_TRUE(p.SetPos(F::IDC_COLOR_BRIGHTNESS_SLIDER, lo + 5));
  for (int i = 0; i < 3; ++i) EXPECT_EQ(s.m_anColorBrightness[i], lo + 5) << i;
  EXPECT_EQ(s.m_bAdjustChanged, 1);
  char want[64];
  // String 944 is a format taking the three channel values in turn.
  std::snprintf(want, sizeof want, Text(944).c_str(), lo + 5, lo + 5, lo + 5);
  EXPECT_EQ(p.Text(F::IDC_COLOR_BRIGHTNESS_TEXT), want);
}

TEST_F(FilterPageTest, PickingTakesTheRedByteOrAllThreeAndReleasesTheButton) {
  const int model = FindModel(Colour);
  ASSERT_GE(model, 0);
  // A COLORREF holds red in its lowest byte, then green, then blue: here 200, 180 and 230. With
  // three different values, a mix-up of channels would show.
  const COLORREF picked = 200 | (180 << 8) | (230 << 16);
  {
    auto page = MakePage(model, [](scan::CScanSettings& s) { s.m_nOutput = 2; });
    ui::test::DialogDriver p(*page);
    ASSERT_TRUE(p.Click(F::IDC_GRAY_WHITE_SELECT));
    EXPECT_TRUE(page->m_btnGrayWhite.IsPressed());
    ASSERT_TRUE(p.Click(F::IDC_GRAY_BLACK_SELECT));  // the other of the pair goes off
    EXPECT_FALSE(page->m_btnGrayWhite.IsPressed());
    EXPECT_TRUE(page->m_btnGrayBlack.IsPressed());
    // White is latched again so that the picked colour goes to the white level; black was the
    // active one of the pair until now.
    ASSERT_TRUE(p.Click(F::IDC_GRAY_WHITE_SELECT));
    page->SetPickedLevel(picked);
    // A grey level takes the red byte only, so 200 is stored and the 180 and 230 are dropped.
    EXPECT_EQ(settings_->m_nGrayWhiteLevel, 200);
    EXPECT_EQ(page->GetItemPos(F::IDC_GRAY_WHITE_SLIDER), 200);
    EXPECT_FALSE(page->m_btnGrayWhite.IsPressed());
    EXPECT_EQ(page->m_bPickGrayWhite, 0);
  }
  {
    auto page = MakePage(model, [](scan::CScanSettings& s) { s.m_nOutput = 5; });
    ui::test::DialogDriver p(*page);
    // Green is on show, which settles only what the text displays (180). The pick still writes the
    // white point of all three channels.
    ASSERT_TRUE(p.Click(F::IDC_CHANNEL_GREEN));
    ASSERT_TRUE(p.Click(F::IDC_WHITE_POINT_SELECT));
    page->SetPickedLevel(picked);
    const scan::CScanSettings& s = *settings_;
    EXPECT_EQ(s.m_anWhitePoint[0], 200);
    EXPECT_EQ(s.m_anWhitePoint[1], 180);
    EXPECT_EQ(s.m_anWhitePoint[2], 230);
    EXPECT_EQ(p.Text(F::IDC_WHITE_POINT), "180");
    EXPECT_FALSE(page->m_btnWhitePoint.IsPressed());
  }
}

// The pick buttons show the dropper faces named by their caption: up, latched down, disabled.
TEST_F(FilterPageTest, PickButtonsShowTheirFacesByCaption) {
  const int model = FindModel(Colour);
  ASSERT_GE(model, 0);
  auto page = MakePage(model, [](scan::CScanSettings& s) { s.m_nOutput = 2; });
  ui::test::DialogDriver p(*page);
  // The button's pixels over the picture equal the named bitmap's.
  auto shows = [](kelda::CImageButton& button, const char* name) {
    plat::UniqueBitmap want = kelda::LoadBitmapResource(name);
    plat::UniqueBitmap got = button.Render();
    if (!want || !got) return false;
    // Compares only the area both pictures share, as the drawn button need not have the bitmap's
    // exact size.
    const int w = std::min(want->Width(), got->Width()), h = std::min(want->Height(), got->Height());
    // Without a minimum size, an empty or tiny overlap would count as a match.
    if (w < 16 || h < 15) return false;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
        if (want->GetValue(x, y) != got->GetValue(x, y)) return false;
    return true;
  };
  EXPECT_TRUE(shows(page->m_btnGrayWhite, "SELECTU"));
  ASSERT_TRUE(p.Click(F::IDC_GRAY_WHITE_SELECT));
  EXPECT_TRUE(shows(page->m_btnGrayWhite, "SELECTD"));
  EXPECT_TRUE(shows(page->m_btnGrayBlack, "SELECTU"));
  page->EnableItem(F::IDC_GRAY_BLACK_SELECT, false);
  EXPECT_TRUE(shows(page->m_btnGrayBlack, "SELECTX"));
  // Three different faces, and nothing under other names.
  plat::UniqueBitmap up = kelda::LoadBitmapResource("SELECTU"), down = kelda::LoadBitmapResource("SELECTD"),
                     off = kelda::LoadBitmapResource("SELECTX");
  ASSERT_TRUE(up && down && off);
  // The comparisons above prove something only if the faces really differ, so the pixels that
  // differ are counted, and more than 20 are required for each pair.
  int differUpDown = 0, differUpOff = 0;
  for (int y = 0; y < up->Height(); ++y)
    for (int x = 0; x < up->Width(); ++x) {
      differUpDown += up->GetValue(x, y) != down->GetValue(x, y);
      differUpOff += up->GetValue(x, y) != off->GetValue(x, y);
    }
  EXPECT_GT(differUpDown, 20);
  EXPECT_GT(differUpOff, 20);
  EXPECT_FALSE(kelda::LoadBitmapResource("SELECTF"));
  EXPECT_FALSE(kelda::CImageButton().AutoLoad("NOSUCH"));
}

// Three ways of treating bad values: the grey gamma entry prompts, takes the focus back and leaves
// the setting alone; the colour brightness entry raises no prompt for a letter; an unknown
// halftone type is replaced when the page is created.
TEST_F(FilterPageTest, TypedEntries) {
  const int model = FindModel(Colour);
  ASSERT_GE(model, 0);
  {
    auto page = MakePage(model, [](scan::CScanSettings& s) { s.m_nOutput = 2; });
    ui::test::DialogDriver p(*page);
    // Read from the settings before typing, as the model decides the starting value.
    const int gamma = settings_->m_nGrayGamma;
    h_->Prompts().Clear();
    p.SetText(F::IDC_GRAY_GAMMA, "1x");
    EXPECT_EQ(LastPrompt(), Text(1119));
    EXPECT_EQ(p.Focused(), F::IDC_GRAY_GAMMA);
    EXPECT_EQ(settings_->m_nGrayGamma, gamma);
    // The top of the range is still accepted, and a valid entry moves the slider along with the
    // setting.
    const int inRange = settings_->m_rangeGrayGamma.m_nMax;
    p.SetText(F::IDC_GRAY_GAMMA, std::to_string(inRange));
    EXPECT_EQ(settings_->m_nGrayGamma, inRange);
    EXPECT_EQ(page->GetItemPos(F::IDC_GRAY_GAMMA_SLIDER), inRange);
  }
  {
    auto page = MakePage(model, [](scan::CScanSettings& s) { s.m_nOutput = 5; });
    ui::test::DialogDriver p(*page);
    h_->Prompts().Clear();
    p.SetText(F::IDC_COLOR_BRIGHTNESS, "a");
    EXPECT_TRUE(h_->Prompts().empty());
  }
  {
    auto page = MakePage(model, [](scan::CScanSettings& s) {
      s.m_nOutput = 1;
      s.m_nHalftoneType = 9;
    });
    // Type 9 became 4 without any user action. The stored type is not the row number: type 4 is
    // shown in row 0.
    EXPECT_EQ(settings_->m_nHalftoneType, 4);
    EXPECT_EQ(page->GetItemSel(F::IDC_HALFTONE), 0);
    EXPECT_EQ(page->GetItemText(F::IDC_HALFTONE), Text(256));
  }
}

// The size runs from 1 to 30. A typed 0 stays in the entry while the setting keeps its 5, so
// ValidateSettings has to judge the entry; going by the setting it would pass.
TEST_F(FilterPageTest, SpeckSizeZeroIsNotStoredAndStopsTheCheck) {
  const int model = FindModel(Colour);
  ASSERT_GE(model, 0);
  auto page = MakePage(model, [](scan::CScanSettings& s) {
    s.m_nOutput = 0;
    s.m_bAutoDespeckle = 1;
    s.m_nAutoDespeckleSize = 5;
    // The levels are set as far apart as their ranges allow, so the check on their order cannot be
    // what stops ValidateSettings.
    s.m_nWhiteLevel = s.m_rangeWhiteLevel.m_nMax;
    s.m_nBlackLevel = s.m_rangeBlackLevel.m_nMin;
  });
  ui::test::DialogDriver p(*page);
  EXPECT_TRUE(p.Enabled(F::IDC_SPECK_SIZE));
  EXPECT_EQ(p.Text(F::IDC_SPECK_SIZE), "5");
  p.SetText(F::IDC_SPECK_SIZE, "0");
  EXPECT_EQ(settings_->m_nAutoDespeckleSize, 5);
  h_->Prompts().Clear();
  EXPECT_FALSE(page->ValidateSettings());
  char want[128];
  // String 1118 is a format taking the lowest and highest size allowed.
  std::snprintf(want, sizeof want, Text(1118).c_str(), 1, 30);
  EXPECT_EQ(LastPrompt(), want);
  EXPECT_EQ(p.Focused(), F::IDC_SPECK_SIZE);
  p.SetText(F::IDC_SPECK_SIZE, "30");
  EXPECT_EQ(settings_->m_nAutoDespeckleSize, 30);
  EXPECT_TRUE(page->ValidateSettings());
  // Off: size 1, the entry disabled.
  ASSERT_TRUE(p.Click(F::IDC_AUTO_DESPECKLE));
  EXPECT_EQ(settings_->m_nAutoDespeckleSize, 1);
  EXPECT_FALSE(p.Enabled(F::IDC_SPECK_SIZE));
}

// Black 200 above white 150 is treated according to the output. Output 0 shows the levels, so the
// user is told and sent to the black entry. Output 2 hides them, so the page restores both
// defaults without a prompt and passes.
TEST_F(FilterPageTest, LevelsInTheWrongOrderStopOrReturnToTheDefaults) {
  const int model = FindModel(Colour);
  ASSERT_GE(model, 0);
  auto wrong = [](int output) {
    // `output` is captured by value, because the returned lambda is still used after this call has
    // ended.
    return [output](scan::CScanSettings& s) {
      s.m_nOutput = output;
      s.m_nWhiteLevel = 150;
      s.m_nBlackLevel = 200;
    };
  };
  {
    auto page = MakePage(model, wrong(0));
    ui::test::DialogDriver p(*page);
    h_->Prompts().Clear();
    EXPECT_FALSE(page->ValidateSettings());
    EXPECT_EQ(LastPrompt(), Text(1234));
    EXPECT_EQ(p.Focused(), F::IDC_BLACK);
  }
  {
    auto page = MakePage(model, wrong(2));
    h_->Prompts().Clear();
    EXPECT_TRUE(page->ValidateSettings());
    EXPECT_TRUE(h_->Prompts().empty());
    EXPECT_EQ(settings_->m_nWhiteLevel, settings_->m_rangeWhiteLevel.m_nDefault);
    EXPECT_EQ(settings_->m_nBlackLevel, settings_->m_rangeBlackLevel.m_nDefault);
  }
}

TEST_F(FilterPageTest, ColourOptionsFollowMethodMoireAndResolution) {
  // All four abilities are needed; on a lesser model, options could be hidden for lack of the
  // ability and not because of the reduction method.
  const int model = FindModel([](const scan::CScanSettings& s) {
    return s.m_bHasColorAdjust && s.m_bHasMoireReduction && s.m_bHasExpress && s.m_bHasFoldReduce;
  });
  ASSERT_GE(model, 0);
  {
    auto page = MakePage(model, [](scan::CScanSettings& s) {
      s.m_nOutput = 3;
      s.m_nReductionMethod = 0;
      s.m_bExpress = 1;
      s.m_nResolution = 200;
    });
    for (uint32_t id : {F::IDC_EXPRESS, F::IDC_COLOR_EDGE, F::IDC_MOIRE, F::IDC_MOIRE_RADIUS_SLIDER,
                        F::IDC_FOLD_THRESHOLD_SLIDER})
      EXPECT_FALSE(page->IsItemVisible(id)) << id;
    // It was set to 1 before the page was created: hiding the option also clears its setting.
    EXPECT_EQ(settings_->m_bExpress, 0);
    // Error diffusion offers them again.
    ui::test::DialogDriver p(*page);
    // Row 1 is stored as method 1 for output 3, but as method 2 for output 4 further down. The row
    // number must not be taken for the method.
    ASSERT_TRUE(p.Select(F::IDC_METHOD, 1));
    EXPECT_EQ(settings_->m_nReductionMethod, 1);
    EXPECT_TRUE(p.Visible(F::IDC_EXPRESS));
    EXPECT_TRUE(p.Visible(F::IDC_FOLD_STRENGTH_SLIDER));
    // Moire on clears rapid and draft scan.
    settings_->m_bRapidScanMode = 1;  // as the document page left them
    settings_->m_bScanDraft = 1;
    ASSERT_TRUE(p.Click(F::IDC_MOIRE));
    EXPECT_EQ(settings_->m_bColorMoireReduction, 1);
    EXPECT_EQ(settings_->m_bRapidScanMode, 0);
    EXPECT_EQ(settings_->m_bScanDraft, 0);
    // 600 dpi: cleared and disabled.
    settings_->m_nResolution = 600;
    // The resolution was written straight into the settings, so the page learns of it only through
    // this call.
    page->UpdateControls();
    EXPECT_EQ(settings_->m_bColorMoireReduction, 0);
    EXPECT_EQ(p.Checked(F::IDC_MOIRE), 0);
    EXPECT_FALSE(p.Enabled(F::IDC_MOIRE));
  }
  {
    auto page = MakePage(model, [](scan::CScanSettings& s) {
      s.m_nOutput = 4;
      s.m_nReductionMethod = 0;
    });
    ui::test::DialogDriver p(*page);
    EXPECT_EQ(page->GetItemCount(F::IDC_COLORS), 254);
    // Set behind the page's back to a count that is too high; choosing the method then brings it
    // down to 256.
    settings_->m_nColorNumber = 300;
    ASSERT_EQ(Rows(*page, F::IDC_METHOD).at(1), Text(827));
    ASSERT_TRUE(p.Select(F::IDC_METHOD, 1));
    EXPECT_EQ(settings_->m_nReductionMethod, 2);
    EXPECT_EQ(settings_->m_nColorNumber, 256);
    h_->Prompts().Clear();
    p.SetText(F::IDC_COLORS, "2a");
    EXPECT_EQ(LastPrompt(), Text(1119));
    p.SetText(F::IDC_COLORS, "17");
    EXPECT_EQ(settings_->m_nColorNumber, 17);
  }
}

// Ticking the save option enables the name entry, and the typed name becomes a full path in the
// fixture's Palettes folder. ValidateSettings then checks the name and the folder, with a prompt
// of its own for each.
TEST_F(FilterPageTest, PaletteSaveNeedsANameAndAFolder) {
  const int model = FindModel(Colour);
  ASSERT_GE(model, 0);
  auto page = MakePage(model, [](scan::CScanSettings& s) {
    s.m_nOutput = 4;
    s.m_nColorNumber = 16;
    s.m_bPaletteSave = 0;
  });
  ui::test::DialogDriver p(*page);
  EXPECT_FALSE(p.Enabled(F::IDC_SAVE_NAME));
  ASSERT_TRUE(p.Click(F::IDC_PALETTE_SAVE));
  EXPECT_EQ(settings_->m_bPaletteSave, 1);
  EXPECT_TRUE(p.Enabled(F::IDC_SAVE_NAME));
  p.SetText(F::IDC_SAVE_NAME, "");
  h_->Prompts().Clear();
  EXPECT_FALSE(page->ValidateSettings());
  EXPECT_EQ(LastPrompt(), Text(1267));
  EXPECT_EQ(p.Focused(), F::IDC_SAVE_NAME);
  p.SetText(F::IDC_SAVE_NAME, "mine");
  const std::filesystem::path folder = folder_.path() / "data" / "Palettes";
  EXPECT_EQ(std::filesystem::path(settings_->m_strSavePaletteFile).parent_path(), folder);
  // Compares the stem only, leaving the file's extension open.
  EXPECT_EQ(std::filesystem::path(settings_->m_strSavePaletteFile).stem(), "mine");
  // A missing folder is made; a file in its place is refused.
  std::filesystem::remove_all(folder);
  EXPECT_TRUE(page->ValidateSettings());
  EXPECT_TRUE(std::filesystem::is_directory(folder));
  // The folder has to go before a file can take its name. The stream on the next line is a
  // temporary, so the file is closed and on disk before the check runs.
  std::filesystem::remove_all(folder);
  std::ofstream(folder.string()) << "x";
  h_->Prompts().Clear();
  EXPECT_FALSE(page->ValidateSettings());
  EXPECT_EQ(LastPrompt(), Text(1263));
}

TEST_F(FilterPageTest, PaletteListAndTheEditorEndingAsCancel) {
  const int model = FindModel(Colour);
  ASSERT_GE(model, 0);
  const std::filesystem::path folder = folder_.path() / "pal";
  std::filesystem::create_directories(folder);
  // Only the names matter to the list. The mixed case shows that the extension is matched without
  // regard to case, and c.txt that other extensions are left out.
  for (const char* name : {"b.pal", "A.PAL", "c.txt"}) std::ofstream((folder / name).string()) << "";
  auto page = MakePage(model, [&](scan::CScanSettings& s) {
    s.m_nOutput = 6;
    s.m_strPaletteFolder = folder.string() + "/";
    s.m_strColorPaletteFile = (folder / "B.PAL").string();  // another case of b.pal
  });
  ui::test::DialogDriver p(*page);
  ASSERT_EQ(page->GetItemCount(F::IDC_PALETTE), 2);
  // The list is sorted without the folder's help, A.PAL before b.pal, so the stored B.PAL is found
  // in row 1 despite its case.
  EXPECT_EQ(page->GetItemSel(F::IDC_PALETTE), 1);
  ASSERT_TRUE(p.Select(F::IDC_PALETTE, 0));
  // A copy, so that a change made through the editor would be noticed.
  const std::string chosen = settings_->m_strColorPaletteFile;
  EXPECT_EQ(std::filesystem::path(chosen).filename(), "A.PAL");
  ASSERT_TRUE(p.Click(F::IDC_PALETTE_EDIT));
  // Leaving the editor by cancel keeps the chosen palette, and the busy flag must be down again
  // afterwards.
  EXPECT_EQ(settings_->m_strColorPaletteFile, chosen);
  EXPECT_EQ(settings_->m_bBusy, 0);
}

// The boundary slider moved between two blocks of a prescan: the next threshold sent carries it.
TEST_F(FilterPageTest, BoundaryMovedDuringAPrescanIsSentAtTheNextBlock) {
  auto engine = MakeEngine();
  // The page is given the engine's own settings and no copy, which is how a slider move reaches a
  // prescan already under way.
  scan::CScanSettings& s = engine->m_settings;
  ASSERT_TRUE(s.m_bHasBoundaryAdjust);
  auto page = std::make_unique<F>();
  page->m_nModel = model_;
  page->m_pSettings = &s;
  ASSERT_TRUE(page->CreateChild(nullptr));
  ui::test::DialogDriver p(*page);
  ASSERT_TRUE(p.Visible(F::IDC_THRESHOLD_SLIDER));
  // Must differ from the present threshold and stay in range: one higher as a rule, or 7 lower
  // when the threshold is already at its maximum.
  const int moved = s.m_nThreshold == s.m_rangeThreshold.m_nMax ? s.m_nThreshold - 7 : s.m_nThreshold + 1;
  int pumps = 0;
  // Called while Prescan is running. The slider moves at the third call, and the stop at the
  // eighth leaves several calls in between for the new value to be sent.
  host_.onPump = [&]() {
    ++pumps;
    if (pumps == 3) {
      EXPECT_TRUE(p.SetPos(F::IDC_THRESHOLD_SLIDER, moved));
    }
    if (pumps == 8) engine->RequestStop();
  };
  // False because the run ends through the requested stop.
  EXPECT_FALSE(engine->Prescan());
  EXPECT_EQ(s.m_nThreshold, moved);
  const std::vector<Call> sent = recorder_.Named("NKSetThreshold");
  // Exactly one call: the threshold goes out once for the change and is not repeated with every
  // block.
  ASSERT_EQ(sent.size(), 1u) << Trace();
  EXPECT_EQ(sent[0].args[0], moved);
}

// On the dialog: the tone controls stay usable during a prescan, the rocker check is offered once
// and cleared at the end.
TEST_F(FilterPageTest, PrescanKeepsToneControlsAndEndsRockerMode) {
  auto dlg = std::make_unique<scan::CScanImageDialog>(model_, nullptr, RecordingExports());
  ApplyFixtureSettings(dlg->m_settings);
  dlg->m_settings.m_nOutput = 5;
  // The handler has to be registered before DoModal, which runs it once the dialog is open. It
  // uses dlg by reference, so dlg must live until DoModal returns.
  h_->OnModal(scan::CScanImageDialog::IDD, [&](ui::test::DialogDriver& d) {
    // Brings the filter page forward before its controls are examined.
    d.Select(scan::CScanImageDialog::IDC_TABS, 1);
    auto* page = dynamic_cast<F*>(dlg->m_pFilterPage.get());
    ASSERT_NE(page, nullptr);
    ui::test::DialogDriver p(*page);
    const scan::CScanSettings& s = dlg->m_settings;
    ASSERT_TRUE(s.m_bHasColorAdjust);
    EXPECT_TRUE(p.Visible(F::IDC_GAMMA_SLIDER));
    // No prescan really runs here. EnableControls(FALSE) looks at this flag to tell a prescan from
    // a scan, so the flag has to be set before the call.
    dlg->m_engine.m_bPrescan = 1;
    page->EnableControls(FALSE);
    EXPECT_TRUE(p.Enabled(F::IDC_GAMMA_SLIDER));
    EXPECT_TRUE(p.Enabled(F::IDC_CHANNEL_RED));
    // Picking a white point and deskewing are locked even though the tone sliders stay free.
    EXPECT_FALSE(p.Enabled(F::IDC_WHITE_POINT_SELECT));
    EXPECT_FALSE(p.Enabled(F::IDC_COLOR_AUTO_DESKEW));
    dlg->EnableRockerMode();
    EXPECT_TRUE(p.Enabled(F::IDC_ROCKER));
    EXPECT_EQ(page->m_bRockerEnabled, 1);
    // Changing the setting alone does not move the check; SyncRockerCheck carries the value over.
    dlg->m_settings.m_bRockerMode = 1;
    page->SyncRockerCheck();
    EXPECT_EQ(p.Checked(F::IDC_ROCKER), 1);
    // Same order as above: the flag drops first, then EnableControls(TRUE) clears the rocker
    // setting, its check and the permission to use it.
    dlg->m_engine.m_bPrescan = 0;
    page->EnableControls(TRUE);
    EXPECT_EQ(s.m_bRockerMode, 0);
    EXPECT_EQ(p.Checked(F::IDC_ROCKER), 0);
    EXPECT_FALSE(p.Enabled(F::IDC_ROCKER));
    EXPECT_EQ(page->m_bRockerEnabled, 0);
    // A scan that is no prescan disables everything.
    page->EnableControls(FALSE);
    EXPECT_FALSE(p.Enabled(F::IDC_GAMMA_SLIDER));
    page->EnableControls(TRUE);
    // Closes the dialog so that DoModal below can return.
    d.Click(ui::IDCANCEL);
  });
  dlg->DoModal();
}

}  // namespace
}  // namespace scantest
