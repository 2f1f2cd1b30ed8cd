// The document and file pages of the scan dialog, headless by control id: on the dialog over an
// emulated RKQ847-75 (model 61) or RKQ model 62, and alone over the settings of other models.

#include <gtest/gtest.h>

#include <algorithm>
#include <clocale>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/AppProfile.h"
#include "app/FrameOptions.h"
#include "app/ImageFilter.h"
#include "app/KeldaStrings.h"
#include "app/PageInfo.h"
#include "app/QUILLARNDoc.h"
#include "image/DataFolder.h"
#include "image/DibMono.h"
#include "platform/core/Profile.h"
#include "platform/ui/ControlItems.h"
#include "platform/ui/test/Harness.h"
#include "scan/ModelCapabilities.h"
#include "scan/OutputPaperTable.h"
#include "scan/PaperTable.h"
#include "scan/ScanRules.h"
#include "scan/ScanStrings.h"
#include "scan/pages/ScanDocumentDialog.h"
#include "scan/pages/ScanFileDialog.h"
#include "scan/pages/ScanImageDialog.h"
#include "tests/scan/DialogFixture.h"

namespace scantest {
namespace {

using scan::CScanDocumentDialog;
using scan::CScanFileDialog;
using scan::CScanImageDialog;
using Doc = CScanDocumentDialog;
using File = CScanFileDialog;

// Expected messages are looked up by id in the program's own string table, so a change of wording
// does not break the tests.
std::string Text(int id) { return std::string(scan::ScanStrings().Get(static_cast<uint32_t>(id))); }

// GetItemText gives the text of the selected row, so each row is selected in turn and the old
// selection put back at the end. That is why the const is cast away: the dialog ends as it began.
std::vector<std::string> Rows(const ui::Dialog& d, uint32_t id) {
  std::vector<std::string> rows;
  auto& dlg = const_cast<ui::Dialog&>(d);
  const int keep = dlg.GetItemSel(id);
  for (int i = 0; i < dlg.GetItemCount(id); ++i) {
    dlg.SetItemSel(id, i);
    rows.push_back(dlg.GetItemText(id));
  }
  dlg.SetItemSel(id, keep);
  return rows;
}

std::vector<intptr_t> RowData(const ui::Dialog& d, uint32_t id) {
  std::vector<intptr_t> data;
  for (int i = 0; i < d.GetItemCount(id); ++i) data.push_back(d.GetItemData(id, i));
  return data;
}

// The output paper sizes: the spot rows by name and size.
TEST(OutputPaperTable, RowsByNameAndSize) {
  struct Row {
    int row;
    const char* name;
    double width, length;
  } rows[] = {
      {0, "元のサイズ", 0, 0},          {1, "A0キャリアシート縦", 896, 1250}, {5, "JIS A0縦", 841, 1189},
      {6, "JIS A0横", 1189, 841},       {21, "JIS B3縦", 364, 515},           {33, "ANSI A縦", 215.9, 279.4},
      {55, "DIN A4縦", 240, 330},       {56, "DIN A4横", 330, 240},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.row);
    // Sizes are in millimetres, and the landscape rows have the two sides exchanged, as rows 5 and
    // 6 show with 841 x 1189 and 1189 x 841.
    const scan::OutputPaperInfo* info = scan::GetOutputPaperInfo(r.row);
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(scan::GetOutputPaperName(r.row), r.name);
    EXPECT_DOUBLE_EQ(info->dWidth, r.width);
    EXPECT_DOUBLE_EQ(info->dLength, r.length);
  }
  // Row 56 exists and 57 does not, so the table ends there. Both a row past the end and a negative
  // one give null rather than a neighbouring entry.
  EXPECT_EQ(scan::GetOutputPaperInfo(57), nullptr);
  EXPECT_EQ(scan::GetOutputPaperInfo(-1), nullptr);
  // Every row has its own name.
  for (int row = 0; row < scan::kOutputPaperCount; ++row) EXPECT_FALSE(scan::GetOutputPaperName(row).empty()) << row;
}

// Runs a page inside the real scan dialog: a test makes the dialog, adjusts its settings, and
// hands a script to OnDocument() or OnFile(), which drives the controls from within DoModal(). The
// settings belong to the dialog and are shared with the page, so after changing them directly a
// script calls UpdateControls() to make the page follow.
class PagesTest : public DialogFixture {
 protected:
  void SetUp() override {
    DialogFixture::SetUp();
    // The file types' descriptions are the program's strings.
    kelda::RegisterKeldaStrings();
    // The paper unit is a process-wide option that several tests change. It is kept here and
    // restored in TearDown(), which runs even when a test fails half way, so later tests do not
    // inherit inches.
    oldUnit_ = kelda::GetFrameOptions().paperUnit;
  }
  void TearDown() override {
    kelda::GetFrameOptions().paperUnit = oldUnit_;
    DialogFixture::TearDown();
  }
  std::unique_ptr<CScanImageDialog> MakeDialog() {
    auto dlg = std::make_unique<CScanImageDialog>(model_, nullptr, RecordingExports());
    ApplyFixtureSettings(dlg->m_settings);
    return dlg;
  }
  // Runs `script` on the dialog's page of tab `tab`, then closes the dialog.
  template <typename Page>
  void OnPage(CScanImageDialog& dlg, int tab, std::function<void(ui::test::DialogDriver&, Page&)> script) {
    // The handler has to be registered before DoModal(), which runs it once the dialog is up. A
    // failed ASSERT within the script leaves just the script, so the Cancel click below still
    // closes the dialog.
    h_->OnModal(CScanImageDialog::IDD, [&](ui::test::DialogDriver& d) {
      d.Select(CScanImageDialog::IDC_TABS, tab);
      // Tab 0 is the document page and any other tab is taken as the file page. The cast gives
      // null when Page does not fit the tab, which the next line reports.
      auto* page = dynamic_cast<Page*>(tab == 0 ? dlg.m_pDocumentPage.get() : dlg.m_pFilePage.get());
      ASSERT_NE(page, nullptr);
      ui::test::DialogDriver p(*page);
      script(p, *page);
      d.Click(ui::IDCANCEL);
    });
    dlg.DoModal();
  }
  void OnDocument(CScanImageDialog& dlg, std::function<void(ui::test::DialogDriver&, Doc&)> script) {
    OnPage<Doc>(dlg, 0, std::move(script));
  }
  void OnFile(CScanImageDialog& dlg, std::function<void(ui::test::DialogDriver&, File&)> script) {
    OnPage<File>(dlg, 2, std::move(script));
  }
  // Gives the first row with exactly this text, or -1 when there is none. Callers use it because
  // the position of the user-defined paper depends on the model's list.
  static int RowOf(const ui::Dialog& d, uint32_t id, const std::string& text) {
    const std::vector<std::string> rows = Rows(d, id);
    for (size_t i = 0; i < rows.size(); ++i)
      if (rows[i] == text) return static_cast<int>(i);
    return -1;
  }
  // An empty string when nothing was prompted, so a missing message fails a comparison instead of
  // reading past the list.
  std::string LastPrompt() const { return h_->Prompts().empty() ? std::string() : h_->Prompts().Last().text; }

  int oldUnit_ = 0;
};

// ---- The document page alone over the settings of a model ----

class DocumentPageAlone : public PagesTest {
 protected:
  // A page over the defaults of `model`, made without the scan dialog.
  // A page of a model the settings know no capabilities of takes those of model 61.
  std::unique_ptr<Doc> MakePage(int model, std::function<void(scan::CScanSettings&)> prepare = {}) {
    // The page holds a plain pointer to these settings, so the fixture owns them. A further
    // MakePage() replaces them, so the earlier page must be gone by then; the tests keep one page
    // alive at a time.
    settings_ = std::make_unique<scan::CScanSettings>();
    // The page still gets the number asked for: for model 10 the settings are those of 61 while
    // m_nModel is 10, and the page's own rules for model 10 apply.
    EXPECT_TRUE(settings_->SetModel(model >= 18 ? model : 61, TRUE));
    // Runs after the model's defaults are loaded and before CreateChild(), so the page is built
    // from the changed values and needs no update.
    if (prepare) prepare(*settings_);
    auto page = std::make_unique<Doc>();
    page->m_nModel = model;
    page->m_pSettings = settings_.get();
    EXPECT_TRUE(page->CreateChild(nullptr));
    return page;
  }
  std::unique_ptr<scan::CScanSettings> settings_;
};

// A stored paper name that matches no entry must still leave a valid selection: JIS A4 if the list
// has it, otherwise entry 0.
TEST_F(DocumentPageAlone, PaperListFallsBackToJisA4ThenTheFirst) {
  {
    auto page = MakePage(61, [](scan::CScanSettings& s) { s.m_strPaperSizeName = "Gone"; });
    EXPECT_EQ(page->GetItemText(Doc::IDC_PAPER), "JIS A4");
  }
  // The stored list of the model lacks JIS A4.
  std::ofstream(folder_.path() / "data" / "list.CFG")
      << "[PaperSize." << scan::GetModelName(33) << "]\nBig=500.00,700.00,1,0,1\nSmall=200.00,250.00,1,0,1\n";
  // Model 36 takes the list of model 33.
  auto page = MakePage(36, [&](scan::CScanSettings& s) {
    // The configuration is named before the page is created, since the paper list is filled at
    // that point. The section is written for model 33 while the page is of model 36, so finding
    // Big proves the shared list.
    s.m_strProgramCfg = (folder_.path() / "data" / "list.CFG").string();
    s.m_strPaperSizeName = "Gone";
  });
  ui::test::DialogDriver p(*page);
  const std::vector<std::string> rows = Rows(*page, Doc::IDC_PAPER);
  ASSERT_GE(rows.size(), 2u);
  EXPECT_EQ(rows[rows.size() - 2], "Big");
  EXPECT_EQ(page->GetItemSel(Doc::IDC_PAPER), 0);
  EXPECT_EQ(page->m_nPaperIndex, 0);
}

TEST_F(DocumentPageAlone, AutomaticPaperEmptiesOrientationAndClearsOffsets) {
  for (int model : {61, 62}) {
    SCOPED_TRACE(model);
    auto page = MakePage(model, [](scan::CScanSettings& s) {
      // Both offsets start switched on with sizes other than 0, so clearing them can be told from
      // never having had them.
      s.m_bOffsetLeft = s.m_bOffsetTop = 1;
      s.m_dOffsetLeftSize = 5;
      s.m_dOffsetTopSize = 7;
    });
    scan::CScanSettings& s = *settings_;
    ui::test::DialogDriver p(*page);
    // The loop ends at the first automatic entry and leaves -1 when there is none, which is the
    // expected result for model 61.
    int automatic = -1;
    for (int i = 0; i < page->m_nPaperCount && automatic < 0; ++i)
      if (page->m_pPaperList[i].bAutomatic) automatic = i;
    if (model == 61) {
      // No size sensors: no automatic entries, the orientation stays.
      EXPECT_EQ(automatic, -1);
      EXPECT_TRUE(p.Visible(Doc::IDC_ORIENTATION));
      EXPECT_EQ(page->GetItemCount(Doc::IDC_ORIENTATION), 2);
      continue;
    }
    ASSERT_GE(automatic, 0);
    ASSERT_TRUE(s.m_bHasScanPaperEnd);
    ASSERT_TRUE(p.Select(Doc::IDC_PAPER, automatic));
    EXPECT_EQ(s.m_strPaperSizeName, page->m_pPaperList[automatic].strName);
    EXPECT_TRUE(s.m_bAutoPaperSelected);
    EXPECT_EQ(page->GetItemCount(Doc::IDC_ORIENTATION), 0);
    EXPECT_FALSE(p.Enabled(Doc::IDC_ORIENTATION));
    // The flags are 0 or 1, so a sum of 0 means both are off.
    EXPECT_EQ(s.m_bOffsetLeft + s.m_bOffsetTop, 0);
    EXPECT_EQ(s.m_dOffsetLeftSize + s.m_dOffsetTopSize, 0);
    // The scan-to-paper-end check in place of the orientation, no end-of-medium choice.
    EXPECT_FALSE(p.Visible(Doc::IDC_ORIENTATION_LABEL));
    EXPECT_FALSE(p.Visible(Doc::IDC_ORIENTATION));
    EXPECT_TRUE(p.Visible(Doc::IDC_SCAN_PAPER_END));
    EXPECT_FALSE(p.Visible(Doc::IDC_END_OF_MEDIUM));
    EXPECT_FALSE(p.Enabled(Doc::IDC_WIDTH));
  }
}

TEST_F(DocumentPageAlone, TooNarrowPaperIsFedLandscape) {
  auto page = MakePage(45);
  scan::CScanSettings& s = *settings_;
  int narrow = -1;
  // A portrait-only entry is passed over, because it could not be turned to fit.
  for (int i = 0; i < page->m_nPaperCount && narrow < 0; ++i)
    if (page->m_pPaperList[i].bTooNarrow && !page->m_pPaperList[i].bPortraitOnly) narrow = i;
  ASSERT_GE(narrow, 0);
  // A copy, so the expected length stays what it was before the selection, whatever that does to
  // the list entry.
  const scan::PaperSizeData paper = page->m_pPaperList[narrow];
  s.m_nOrientation = 0;
  ui::test::DialogDriver p(*page);
  ASSERT_TRUE(p.Select(Doc::IDC_PAPER, narrow));
  EXPECT_EQ(s.m_nOrientation, 1);
  // One entry is left, at row 0 but with data 1. Row number and orientation differ here, so code
  // that stored the row would go back to portrait.
  EXPECT_EQ(RowData(*page, Doc::IDC_ORIENTATION), std::vector<intptr_t>{1});
  // Fed landscape, the sheet's length lies across the feed, so it becomes the width of the page.
  EXPECT_EQ(page->m_dPaperWidth, paper.dLength);
  EXPECT_EQ(p.Text(Doc::IDC_WIDTH), page->FormatLength(paper.dLength));
  // Picking the one entry keeps it landscape.
  ASSERT_TRUE(p.Select(Doc::IDC_ORIENTATION, 0));
  EXPECT_EQ(s.m_nOrientation, 1);
}

TEST_F(DocumentPageAlone, OffsetRangesFollowTheModel) {
  struct Row {
    int model;
    const char* typed;
    double stored;  // -1: not stored
  } rows[] = {
      {10, "5", -1}, {10, "0", 0}, {10, "-1", -1}, {58, "16000", -2}, {58, "16000.01", -1}, {61, "-10", -2},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(std::to_string(r.model) + " " + r.typed);
    auto page = MakePage(r.model, [](scan::CScanSettings& s) {
      s.m_bHasOffset = 1;
      s.m_bOffsetLeft = s.m_bOffsetTop = 1;
      // The old value 3 is typed in no row, so a refused entry can be told from one that was
      // stored.
      s.m_dOffsetLeftSize = s.m_dOffsetTopSize = 3;
    });
    scan::CScanSettings& s = *settings_;
    ui::test::DialogDriver p(*page);
    // Model 58 is tested on the Y offset and the others on X; the two ranges are separate.
    const bool x = r.model != 58;
    p.SetText(x ? Doc::IDC_OFFSET_X_SIZE : Doc::IDC_OFFSET_Y_SIZE, r.typed);
    const double got = x ? s.m_dOffsetLeftSize : s.m_dOffsetTopSize;
    if (r.stored == -1) EXPECT_EQ(got, 3);
    else if (r.stored == -2) EXPECT_EQ(got, std::stod(r.typed));
    else EXPECT_EQ(got, r.stored);
  }
  auto page = MakePage(61);
  // The X range comes from the width limits: from half the difference of narrowest and widest,
  // which is negative, up to half the widest. The upper Y limit is a fixed number.
  EXPECT_DOUBLE_EQ(page->m_dOffsetXMin, (settings_->m_dWidthMin - settings_->m_dWidthMax) / 2);
  EXPECT_DOUBLE_EQ(page->m_dOffsetXMax, settings_->m_dWidthMax / 2);
  EXPECT_DOUBLE_EQ(page->m_dOffsetYMax, 999999.99);
}

TEST_F(DocumentPageAlone, QualityModelClampsTheTypedResolution) {
  // A model whose resolution follows the quality, with optics below 1200 dpi.
  int model = -1;
  // The model is searched for by its capabilities instead of being named, so the test holds when
  // the tables change. Fresh settings for each candidate keep one model's values out of the next.
  for (int m = 18; m <= 65 && model < 0; ++m) {
    scan::CScanSettings s;
    if (m != 45 && s.SetModel(m, TRUE) && s.m_bHasQualityResolution && s.m_nOpticalResolution < 1200) model = m;
  }
  ASSERT_GE(model, 0);
  auto page = MakePage(model, [](scan::CScanSettings& s) {
    s.m_nScanQuality = 1;
    // 1200 dpi lies above the optics of the model found, so the page has to lower it while it is
    // being created; both the setting and the shown text must then say 400.
    s.m_nResolution = 1200;
    s.m_nOutput = 0;
  });
  ui::test::DialogDriver p(*page);
  EXPECT_TRUE(p.Visible(Doc::IDC_FREE_RESOLUTION));
  EXPECT_FALSE(p.Visible(Doc::IDC_RESOLUTION));
  EXPECT_EQ(settings_->m_nResolution, 400);
  EXPECT_EQ(p.Text(Doc::IDC_FREE_RESOLUTION), "400");
  // Quality 2 takes the fixed list.
  const std::vector<intptr_t> qualities = RowData(*page, Doc::IDC_QUALITY);
  // When quality 2 is not offered, find gives the end and q2 equals the list size, so the check
  // below is skipped.
  const int q2 = static_cast<int>(std::find(qualities.begin(), qualities.end(), 2) - qualities.begin());
  if (q2 < static_cast<int>(qualities.size())) {
    ASSERT_TRUE(p.Select(Doc::IDC_QUALITY, q2));
    EXPECT_TRUE(p.Visible(Doc::IDC_RESOLUTION));
    EXPECT_FALSE(p.Visible(Doc::IDC_FREE_RESOLUTION));
  }
}

TEST_F(DocumentPageAlone, RapidScanAndHighResolutionClearMoireReduction) {
  int model = -1;
  for (int m = 18; m <= 65 && model < 0; ++m) {
    scan::CScanSettings s;
    // Models whose resolution follows the quality are left out, so the resolution can be picked
    // freely whatever the quality.
    if (s.SetModel(m, TRUE) && s.m_bHasRapidScan && s.m_bHasMoireReduction && !s.m_bHasQualityResolution) model = m;
  }
  ASSERT_GE(model, 0);
  // Moire reduction at 200 dpi is the starting state in which rapid scan is blocked; the steps
  // below lift that block and depend on their order.
  auto pagePtr = MakePage(model, [](scan::CScanSettings& s) {
    s.m_nOutput = 2;
    s.m_nResolution = 200;
    s.m_bRapidScanMode = 0;
    s.m_bColorMoireReduction = 1;
  });
  Doc& page = *pagePtr;
  scan::CScanSettings& s = *settings_;
  ui::test::DialogDriver p(page);
  EXPECT_FALSE(p.Enabled(Doc::IDC_RAPID_SCAN));
  // 600 dpi or more: moire reduction off, rapid scan offered again.
  const uint32_t list = p.Visible(Doc::IDC_FREE_RESOLUTION) ? Doc::IDC_FREE_RESOLUTION : Doc::IDC_RESOLUTION;
  const std::vector<intptr_t> dpis = RowData(page, list);
  const auto at600 = std::find(dpis.begin(), dpis.end(), 600);
  ASSERT_NE(at600, dpis.end());
  ASSERT_TRUE(p.Select(list, static_cast<int>(at600 - dpis.begin())));
  EXPECT_EQ(s.m_nResolution, 600);
  EXPECT_EQ(s.m_bColorMoireReduction, 0);
  EXPECT_TRUE(p.Enabled(Doc::IDC_RAPID_SCAN));
  // Rapid scan on clears it too.
  s.m_bColorMoireReduction = 1;
  ASSERT_TRUE(p.Click(Doc::IDC_RAPID_SCAN));
  EXPECT_EQ(s.m_bRapidScanMode, 1);
  EXPECT_EQ(s.m_bColorMoireReduction, 0);
  // Halftone: 600 dpi leaves rapid scan off.
  s.m_nOutput = 1;
  s.m_bRapidScanMode = 0;
  s.m_bColorMoireReduction = 1;
  // The output was changed behind the page's back, so the list must be rebuilt before its rows are
  // read.
  page.UpdateResolutionList();
  const std::vector<intptr_t> fixed = RowData(page, Doc::IDC_RESOLUTION);
  const auto h600 = std::find(fixed.begin(), fixed.end(), 600);
  ASSERT_NE(h600, fixed.end());
  ASSERT_TRUE(p.Select(Doc::IDC_RESOLUTION, static_cast<int>(h600 - fixed.begin())));
  // Halftone at 600 dpi clears moire reduction just as the earlier output did, but here rapid scan
  // stays disabled.
  EXPECT_EQ(s.m_bColorMoireReduction, 0);
  EXPECT_FALSE(p.Enabled(Doc::IDC_RAPID_SCAN));
}

// ---- The document page on the dialog ----

TEST_F(PagesTest, EntryReadersTable) {
  // Quiet reading lets an empty entry or a lone minus pass without a message, as both occur while
  // typing, but still reports letters. Limits of 0 and 0 mean no range: 12 and -3 pass. A number
  // too large for an int gives 1118 when there is a range and 1119 when there is none.
  struct Row {
    const char* text;
    BOOL quiet;
    int min, max;
    BOOL ok;
    int value;
    int message;  // 0 none, 1119, 1118
  } rows[] = {
      {"", TRUE, 0, 0, FALSE, 0, 0},
      {"", FALSE, 0, 0, FALSE, 0, 1119},
      {" 12 ", TRUE, 0, 0, TRUE, 12, 0},
      {"\t12", FALSE, 10, 20, TRUE, 12, 0},
      {"12a", TRUE, 0, 0, FALSE, 0, 1119},
      {"abc", TRUE, 0, 0, FALSE, 0, 1119},
      {"-", TRUE, 0, 0, FALSE, 0, 0},
      {"-", FALSE, 0, 0, FALSE, 0, 1119},
      {"-3", TRUE, 0, 0, TRUE, -3, 0},
      {"-3", FALSE, 50, 1200, FALSE, 0, 1118},
      {"0", FALSE, 0, 0, TRUE, 0, 0},
      {"99999999999", TRUE, 0, 0, FALSE, 0, 1119},
      {"99999999999", FALSE, 50, 1200, FALSE, 0, 1118},
      {"1201", FALSE, 50, 1200, FALSE, 0, 1118},
  };
  auto dlg = MakeDialog();
  OnDocument(*dlg, [&](ui::test::DialogDriver& p, Doc& page) {
    // The start Y entry, read here as the readers of every entry read.
    dlg->m_settings.m_bHasOffset = 1;
    dlg->m_settings.m_bOffsetTop = 1;
    page.UpdateControls();
    for (const Row& r : rows) {
      SCOPED_TRACE(std::string("\"") + r.text + "\" quiet " + std::to_string(r.quiet));
      // The entry is typed with its page in front and read with page 1 in front, so the check for
      // page 0 below proves that the message brought it back.
      dlg->m_tabPages.SelectPage(0);
      p.SetText(Doc::IDC_OFFSET_Y_SIZE, r.text);
      // Typing may already have raised a message; clearing leaves those of the explicit read
      // below.
      h_->Prompts().Clear();
      dlg->m_tabPages.SelectPage(1);
      int value = 0;
      EXPECT_EQ(page.ParseIntegerEntry(Doc::IDC_OFFSET_Y_SIZE, 0, r.quiet, &value, r.min, r.max), r.ok);
      if (r.ok) EXPECT_EQ(value, r.value);
      if (r.message == 0) {
        EXPECT_TRUE(h_->Prompts().empty()) << LastPrompt();
        continue;
      }
      ASSERT_EQ(h_->Prompts().size(), 1u);
      EXPECT_EQ(LastPrompt(), r.message == 1118 ? scan::ScanStrings().Format(1118, r.min, r.max) : Text(1119));
      // The page in front, the entry focused with its text selected.
      EXPECT_EQ(dlg->m_tabPages.m_nCurPage, 0);
      EXPECT_EQ(p.Focused(), uint32_t(Doc::IDC_OFFSET_Y_SIZE));
      EXPECT_EQ(p.Selected(Doc::IDC_OFFSET_Y_SIZE), r.text);
    }
    // Lengths: the range message in inch; non-finite values are out of range.
    kelda::GetFrameOptions().paperUnit = 1;
    page.UpdateControls();
    struct LengthRow {
      const char* text;
      BOOL ok;
      double value;
      bool message;
    } lengths[] = {{"1", TRUE, 25.4, false}, {"2", FALSE, 0, true}, {"inf", FALSE, 0, true},
                   {"1e400", FALSE, 0, true}, {"nan", FALSE, 0, true}};
    for (const LengthRow& r : lengths) {
      SCOPED_TRACE(r.text);
      p.SetText(Doc::IDC_OFFSET_Y_SIZE, r.text);
      h_->Prompts().Clear();
      double value = 0;
      EXPECT_EQ(page.ParseLengthEntry(Doc::IDC_OFFSET_Y_SIZE, -1, FALSE, &value, 10, 50), r.ok);
      if (r.ok) EXPECT_DOUBLE_EQ(value, r.value);
      // The limits are shown in inches cut to two decimals, not rounded: 50 / 25.4 = 1.968 shows
      // as 1.96.
      if (r.message) EXPECT_EQ(LastPrompt(), scan::ScanStrings().Format(1297, 0.39, 1.96));
      else EXPECT_TRUE(h_->Prompts().empty());
    }
  });
}

TEST_F(PagesTest, InchUnitShowsAndTakesInches) {
  kelda::GetFrameOptions().paperUnit = 1;
  auto dlg = MakeDialog();
  scan::CScanSettings& s = dlg->m_settings;
  OnDocument(*dlg, [&](ui::test::DialogDriver& p, Doc& page) {
    // Lengths are kept in millimetres and converted for display, with the rest cut off: 210 / 25.4
    // = 8.267 shows as 8.26 and 297 / 25.4 = 11.692 as 11.69.
    EXPECT_EQ(p.Text(Doc::IDC_WIDTH), "8.26");
    EXPECT_EQ(p.Text(Doc::IDC_LENGTH), "11.69");
    EXPECT_EQ(p.Text(Doc::IDC_WIDTH_UNIT), "inch");
    const int user = RowOf(page, Doc::IDC_PAPER, scan::GetPaperRowName(scan::kUserDefinedPaper));
    ASSERT_GE(user, 0);
    ASSERT_TRUE(p.Select(Doc::IDC_PAPER, user));
    EXPECT_TRUE(p.Enabled(Doc::IDC_WIDTH));
    p.SetText(Doc::IDC_WIDTH, "1");
    // One typed inch is stored as 25.4 mm, both on the page and in the user-defined list entry.
    EXPECT_DOUBLE_EQ(page.m_dPaperWidth, 25.4);
    EXPECT_DOUBLE_EQ(page.m_pPaperList[user].dWidth, 25.4);
    // The width limits of the commit, in inches.
    EXPECT_FALSE(page.PrepareScanArea(FALSE, TRUE));
    // The expected limits are floored to hundredths of an inch, the same way lengths are
    // displayed.
    EXPECT_EQ(LastPrompt(), scan::ScanStrings().Format(1297, std::floor(s.m_dWidthMin * 100 / 25.4) / 100,
                                                      std::floor(s.m_dWidthMax * 100 / 25.4) / 100));
    EXPECT_EQ(p.Focused(), uint32_t(Doc::IDC_WIDTH));
  });
}

TEST_F(PagesTest, LengthsWithAPointInACommaLocale) {
  // The German locale writes decimals with a comma, so C number functions that follow the locale
  // would stop at the point and read 12.5 as 12. Without that locale installed there is nothing to
  // test.
  if (!std::setlocale(LC_ALL, "de_DE.UTF-8")) GTEST_SKIP() << "no de_DE.UTF-8 locale";
  auto dlg = MakeDialog();
  OnDocument(*dlg, [&](ui::test::DialogDriver& p, Doc& page) {
    kelda::GetFrameOptions().paperUnit = 0;
    const int user = RowOf(page, Doc::IDC_PAPER, scan::GetPaperRowName(scan::kUserDefinedPaper));
    ASSERT_TRUE(p.Select(Doc::IDC_PAPER, user));
    p.SetText(Doc::IDC_WIDTH, "12.5");
    EXPECT_DOUBLE_EQ(page.m_dPaperWidth, 12.5);
    kelda::GetFrameOptions().paperUnit = 1;
    // The unit option alone does not refresh the entries. After the update 12.5 mm shows as 0.49,
    // since 12.5 / 25.4 = 0.492.
    page.UpdateControls();
    EXPECT_EQ(page.FormatLength(210), "8.26");
    EXPECT_EQ(p.Text(Doc::IDC_WIDTH), "0.49");
  });
  // The locale belongs to the whole process, so it is put back for the tests that follow. An
  // ASSERT failing in the script returns from the script alone and still gets here.
  std::setlocale(LC_ALL, "C");
}

TEST_F(PagesTest, CommitRefusesABadWidthAndSwapsALandscapeUserPaper) {
  auto dlg = MakeDialog();
  scan::CScanSettings& s = dlg->m_settings;
  OnDocument(*dlg, [&](ui::test::DialogDriver& p, Doc& page) {
    // JIS A4 portrait, over scan stored: the area is the paper's.
    s.m_bOverScan = 1;
    s.m_dOverScanSize = 20;
    ASSERT_TRUE(page.PrepareScanArea(FALSE, FALSE)) << LastPrompt();
    // Scan units are 1/1200 inch, cut to whole numbers: 210 mm gives 210 / 25.4 * 1200 = 9921 and
    // 297 mm gives 14031. The stored over scan of 20 adds nothing and is switched off.
    EXPECT_EQ(s.m_nScanWidth, 9921);
    EXPECT_EQ(s.m_nScanLength, 14031);
    EXPECT_EQ(s.m_bOverScan, 0);

    const int user = RowOf(page, Doc::IDC_PAPER, scan::GetPaperRowName(scan::kUserDefinedPaper));
    ASSERT_TRUE(p.Select(Doc::IDC_PAPER, user));
    p.SetText(Doc::IDC_WIDTH, "300");
    p.SetText(Doc::IDC_LENGTH, "400");
    // Landscape exchanges the sides for display and scanning only. If the list entry were
    // exchanged too, another change of orientation would start from the wrong size.
    ASSERT_TRUE(p.Select(Doc::IDC_ORIENTATION, 1));
    EXPECT_EQ(p.Text(Doc::IDC_WIDTH), "400.00");
    // The entry keeps the portrait size.
    EXPECT_DOUBLE_EQ(page.m_pPaperList[user].dWidth, 300);
    EXPECT_DOUBLE_EQ(page.m_pPaperList[user].dLength, 400);
    ASSERT_TRUE(page.PrepareScanArea(FALSE, FALSE)) << LastPrompt();
    EXPECT_EQ(s.m_nOrientation, 1);
    EXPECT_EQ(s.m_nScanWidth, scan::MmToUnits(400));
    EXPECT_EQ(s.m_nScanLength, scan::MmToUnits(300));

    // A width the model cannot take: the page in front, the width focused and selected.
    p.SetText(Doc::IDC_WIDTH, "5");
    // Another page is put in front first, so ValidatePages() has to bring the document page back
    // to show the refused width.
    dlg->m_tabPages.SelectPage(2);
    h_->Prompts().Clear();
    EXPECT_FALSE(dlg->ValidatePages());
    EXPECT_EQ(LastPrompt(), scan::ScanStrings().Format(1297, s.m_dWidthMin, s.m_dWidthMax));
    EXPECT_EQ(dlg->m_tabPages.m_nCurPage, 0);
    EXPECT_EQ(p.Focused(), uint32_t(Doc::IDC_WIDTH));
    EXPECT_EQ(p.Selected(Doc::IDC_WIDTH), "5");
    // The edits take ten characters.
    p.SetText(Doc::IDC_WIDTH, "12345678901");
    EXPECT_EQ(p.Text(Doc::IDC_WIDTH), "1234567890");
  });
}

TEST_F(PagesTest, ThicknessOfTheScanStartIsShown) {
  auto dlg = MakeDialog();
  dlg->m_settings.m_bContinueScan = 1;
  Doc* shown = nullptr;
  std::string during;
  // Runs when the engine starts the scan and notes what the page shows at that moment. Returning
  // -1 makes the start fail, so the run ends without any lines; shown stays null until the script
  // has the page.
  recorder_.scanStart = [&](int32_t) {
    if (shown) during = shown->GetItemText(Doc::IDC_THICKNESS);
    return int32_t{-1};
  };
  OnDocument(*dlg, [&](ui::test::DialogDriver& p, Doc& page) {
    dlg->m_settings.m_bHasThicknessSense = 1;
    page.UpdateControls();
    EXPECT_TRUE(p.Visible(Doc::IDC_THICKNESS));
    EXPECT_EQ(p.Text(Doc::IDC_THICKNESS), Text(955));
    shown = &page;
    dlg->OnOK();
    EXPECT_EQ(recorder_.Count("NKGetPaperType"), 1u);
    // The pages enabled again after the run: unknown until the next scan asks.
    EXPECT_EQ(p.Text(Doc::IDC_THICKNESS), Text(955));
  });
  // Checked after the dialog has closed; it would still be empty if the scan start had never been
  // reached.
  EXPECT_EQ(during, Text(956));
}

// Model 62: the size sensors name the sheet.
class SensedPaperTest : public PagesTest {
 protected:
  // Set in the constructor, because GoogleTest runs SetUp() after it and the fixture must find the
  // model in place by then.
  SensedPaperTest() {
    model_ = 62;
    modelName_ = scan::GetModelName(62);
  }
};

TEST_F(SensedPaperTest, AutomaticPaperShowsTheNearestPaperSize) {
  auto dlg = MakeDialog();
  scan::CScanSettings& s = dlg->m_settings;
  s.m_strPaperSizeName = scan::GetPaperRowName(40);  // automatic, JIS A
  s.m_bScanPaperEnd = 0;
  s.m_bAutoDeskew = 1;
  // The sensor answers are scripted before the dialog opens, as PrepareScanArea() asks for them in
  // the course of the commit.
  ScriptSensorGeometry(1000);
  ScriptEdgeReading(200, 200, 200, 200, 1000);
  recorder_.docSize = [](int16_t, int16_t* code) {
    *code = 0x104;  // JIS A3
    return int32_t{NK_OK};
  };
  OnDocument(*dlg, [&](ui::test::DialogDriver& p, Doc& page) {
    EXPECT_TRUE(p.Visible(Doc::IDC_SCAN_PAPER_END));
    EXPECT_EQ(p.Text(Doc::IDC_PAPER), scan::GetPaperRowName(40));
    ASSERT_TRUE(page.PrepareScanArea(FALSE, FALSE)) << LastPrompt();
    EXPECT_EQ(recorder_.Count("NKGetMediumEdgeInfo"), 1u);
    // The sheet size comes from the reported code, A3 at 297 x 420 mm, while the paper list keeps
    // showing the automatic entry. In scan units of 1/1200 inch that is 14031 x 19842, with
    // 19842.5 cut down.
    EXPECT_EQ(p.Text(Doc::IDC_WIDTH), "297.00");
    EXPECT_EQ(p.Text(Doc::IDC_LENGTH), "420.00");
    EXPECT_EQ(s.m_nScanWidth, 14031);
    EXPECT_EQ(s.m_nScanLength, 19842);
  });
}

// ---- The file page ----

TEST_F(PagesTest, TypeNoLongerOfferedTakesTheNamesTypeOrTheDefault) {
  auto dlg = MakeDialog();
  scan::CScanSettings& s = dlg->m_settings;
  OnFile(*dlg, [&](ui::test::DialogDriver& p, File& page) {
    // Bilevel: TIFF G4 offered; grey offers no G4.
    s.m_nFileType = 6;
    s.m_strFileName = "PLAN.BMP";
    s.m_nOutput = 2;
    // The update finds type 6 missing from the list for this output and picks a new one from the
    // extension of the name. The name itself stays, and the selected row must carry the type that
    // was stored.
    page.UpdateControls();
    EXPECT_NE(s.m_nFileType, 6);
    const int bmp = s.m_nFileType;
    EXPECT_EQ(s.m_strFileName, "PLAN.BMP");
    EXPECT_EQ(page.GetItemData(File::IDC_FILE_TYPE, page.GetItemSel(File::IDC_FILE_TYPE)), bmp);
    // A name of no offered type: the default, with its extension.
    s.m_nFileType = 6;
    s.m_strFileName = "PLAN.XYZ";
    page.UpdateControls();
    EXPECT_EQ(s.m_nFileType, File::kDefaultColorType);
    EXPECT_EQ(s.m_strFileName, "PLAN.TIF");
    EXPECT_EQ(p.Text(File::IDC_FILE_NAME), "PLAN.TIF");
    EXPECT_EQ(page.GetItemData(File::IDC_FILE_TYPE, page.GetItemSel(File::IDC_FILE_TYPE)), File::kDefaultColorType);
    EXPECT_EQ(p.Text(File::IDC_FILE_TYPE), "TIFF PackBits(LSB) ファイル");
  });
}

TEST_F(PagesTest, FullColourOutputDisablesTheCheckButKeepsTheValue) {
  auto dlg = MakeDialog();
  scan::CScanSettings& s = dlg->m_settings;
  OnFile(*dlg, [&](ui::test::DialogDriver& p, File& page) {
    s.m_bSaveFullColor = 1;
    s.m_nOutput = 5;
    page.UpdateControls();
    EXPECT_EQ(p.Checked(File::IDC_FULL_COLOR), 0);
    EXPECT_FALSE(p.Enabled(File::IDC_FULL_COLOR));
    // The commit must not read the disabled, unchecked box back into the setting; otherwise the
    // user's choice would be lost on returning to an output that allows it.
    EXPECT_TRUE(page.CheckFileName());
    EXPECT_EQ(s.m_bSaveFullColor, 1);
  });
}

TEST_F(PagesTest, NameThatIsOnlyAnExtensionIsRefused) {
  auto dlg = MakeDialog();
  OnFile(*dlg, [&](ui::test::DialogDriver& p, File& page) {
    p.SetText(File::IDC_FILE_NAME, ".tif");
    // Another page is in front when the check runs, so finding page 2 there afterwards shows that
    // the check switched to it.
    dlg->m_tabPages.SelectPage(0);
    h_->Prompts().Clear();
    EXPECT_FALSE(page.CheckFileName());
    EXPECT_EQ(LastPrompt(), Text(1100));
    EXPECT_EQ(dlg->m_tabPages.m_nCurPage, 2);
    EXPECT_EQ(p.Focused(), uint32_t(File::IDC_FILE_NAME));
    EXPECT_EQ(p.Selected(File::IDC_FILE_NAME), ".tif");
    // Empty: the same message; a type picked without a name changes nothing.
    p.SetText(File::IDC_FILE_NAME, "");
    h_->Prompts().Clear();
    EXPECT_FALSE(page.CheckFileName());
    EXPECT_EQ(LastPrompt(), Text(1100));
    // The stored type is noted before a row is picked with an empty name; the pick must leave it
    // alone.
    const int type = dlg->m_settings.m_nFileType;
    ASSERT_TRUE(p.Select(File::IDC_FILE_TYPE, 0));
    EXPECT_EQ(dlg->m_settings.m_nFileType, type);
    // A name: its extension follows the type shown.
    ASSERT_TRUE(p.Select(File::IDC_FILE_TYPE, page.GetItemCount(File::IDC_FILE_TYPE) - 1));
    const int shown = static_cast<int>(page.GetItemData(File::IDC_FILE_TYPE, page.GetItemCount(File::IDC_FILE_TYPE) - 1));
    p.SetText(File::IDC_FILE_NAME, "PLAN");
    EXPECT_TRUE(page.CheckFileName());
    EXPECT_EQ(dlg->m_settings.m_nFileType, shown);
    // PLAN has no extension, so the check adds the one of the shown type and stores name and type
    // together; the last line makes sure that something was really added.
    EXPECT_EQ(dlg->m_settings.m_strFileName, kelda::CImageFilter::WithExtensionOf("PLAN", shown, 0));
    EXPECT_NE(dlg->m_settings.m_strFileName, "PLAN");
  });
}

TEST_F(PagesTest, BrowseKeepsALongFolderWhole) {
  auto dlg = MakeDialog();
  scan::CScanSettings& s = dlg->m_settings;
  // One slash, 299 letters and one slash make the 301 characters checked below, longer than the
  // 260 of a classic Windows path buffer.
  const std::string folder = "/" + std::string(299, 'f') + "/";
  ui::FileRequest asked;
  h_->chooseFile = [&](ui::FileRequest& r) {
    // The request is copied before the answer is filled in, so the checks after the dialog see
    // what the page asked for.
    asked = r;
    // The busy flag is up while the chooser is open and must be down again after the click
    // returns.
    EXPECT_TRUE(s.m_bBusy);
    r.paths = {folder + "MAP.TIF"};
    return true;
  };
  OnFile(*dlg, [&](ui::test::DialogDriver& p, File&) {
    ASSERT_TRUE(p.Click(File::IDC_BROWSE));
    // The chosen path is split at the last slash: the folder keeps its trailing slash and the name
    // goes to the entry.
    EXPECT_EQ(s.m_strFileName, "MAP.TIF");
    EXPECT_EQ(s.m_strDirectoryName, folder);
    EXPECT_EQ(s.m_strDirectoryName.size(), 301u);
    EXPECT_EQ(p.Text(File::IDC_FILE_NAME), "MAP.TIF");
    EXPECT_EQ(s.m_bBusy, 0);
  });
  EXPECT_TRUE(asked.save);
  EXPECT_TRUE(asked.overwritePrompt);
  EXPECT_EQ(asked.title, Text(1001));
  EXPECT_EQ(asked.fileName, "SCAN0001.TIF");
  EXPECT_EQ(asked.owner, nullptr);
}

TEST_F(PagesTest, TargetDocumentOffersOnlyItsByteOrder) {
  struct Row {
    int firstPageType;
    bool lsb;
  } rows[] = {{15, true}, {5, false}, {33, false}, {39, false}};  // TIFF LSB, TIFF MSB, JPEG, PDF
  for (const Row& r : rows) {
    SCOPED_TRACE(r.firstPageType);
    // Declared before the dialog and so destroyed after it; the engine holds a plain pointer to
    // the document.
    kelda::CQUILLARNDoc doc;
    const RGBQUAD ink[2] = {{0, 0, 0, 0}, {255, 255, 255, 0}};
    auto page = ImageFromRows<img::CDibMono>(8, 1, ink, std::vector<uint8_t>{0}, 1);
    ASSERT_TRUE(page);
    ASSERT_TRUE(doc.InsertPage(0, std::move(page), r.firstPageType, 100));
    // Makes sure the page really kept the type, since the first page's type decides which types
    // are offered.
    ASSERT_EQ(doc.GetPage(0).m_nFileType, r.firstPageType);
    auto dlg = MakeDialog();
    // Must be set before the dialog runs, because the file page fills its type list when it opens.
    dlg->m_engine.m_pTargetDoc = &doc;
    OnFile(*dlg, [&](ui::test::DialogDriver& p, File& page) {
      const std::vector<intptr_t> types = RowData(page, File::IDC_FILE_TYPE);
      ASSERT_FALSE(types.empty());
      for (intptr_t t : types) {
        // A scan into a document adds pages to it, so each offered type must hold several pages
        // and belong to the group of the first page and not to the other one. JPEG and PDF count
        // with the MSB group.
        EXPECT_TRUE(kelda::CImageFilter::IsMultiPageType(static_cast<int>(t))) << t;
        EXPECT_EQ(File::IsLsbGroupType(static_cast<int>(t)), r.lsb) << t;
        EXPECT_EQ(File::IsMsbGroupType(static_cast<int>(t)), !r.lsb) << t;
      }
      // The pages go to the document rather than to a file, so the name, browse and automatic
      // naming controls are off and direct saving is unchecked.
      EXPECT_FALSE(p.Enabled(File::IDC_FILE_NAME));
      EXPECT_FALSE(p.Enabled(File::IDC_BROWSE));
      EXPECT_FALSE(p.Enabled(File::IDC_AUTO_NAME));
      EXPECT_EQ(p.Checked(File::IDC_DIRECT_SAVE), 0);
    });
  }
}

}  // namespace
}  // namespace scantest
