// The colour inspection: its layouts, the measurement on charts made here (a scaled layout keeps
// them small), the list and the file, and the window's presets, list and save.

#include <gtest/gtest.h>

#include <QListWidget>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/KeldaStrings.h"
#include "app/QUILLARNDoc.h"
#include "image/Dib24Bpp.h"
#include "maintenance/AdjustCheckDialogs.h"
#include "maintenance/AdjustColorDialog.h"
#include "maintenance/AdjustStrings.h"
#include "maintenance/ColorInspection.h"
#include "platform/core/Format.h"
#include "platform/ui/test/Harness.h"

namespace {

namespace fs = std::filesystem;

// A 24-bit image whose pixel (x, y) is colour(x, y) in the image's order.
std::unique_ptr<img::CDib24Bpp> MakeImage(int w, int h, const std::function<void(int, int, BYTE*)>& colour) {
  auto dib = std::make_unique<img::CDib24Bpp>();
  EXPECT_TRUE(dib->Create(w, h, nullptr, 0, 0, 0, 0, 0, 0));
  // The row takes its length from the image itself, so any padding at its end is present and stays
  // zero.
  std::vector<BYTE> line(static_cast<size_t>(dib->LineStrideFor(w)), 0);
  for (int y = 0; y < h; ++y) {
    // The buffer is reused from row to row. The callback has to write all three bytes of each
    // pixel, or the colour of the row above remains.
    for (int x = 0; x < w; ++x) colour(x, y, line.data() + 3 * x);
    EXPECT_EQ(dib->WriteLines(line.data(), 1), 1);
  }
  // Ends the writing, after which the image can be measured or handed to a document.
  EXPECT_TRUE(dib->EndAccess(1));
  return dib;
}

// The real layout of a model shrunk by ten (sample 12): the same patch order, a small image.
maint::InspectionLayout Scaled(int model) {
  maint::InspectionLayout l = maint::InspectionLayoutOf(model);
  // A tenth of the real 128, cut down, so the patches shrink in step with their distances.
  l.sample = 12;
  // Integer division: 21118 becomes 2111 and 4133 becomes 413. The offsets below are cut the same
  // way, so they stay in line with the extents.
  l.extentX /= 10;
  l.extentY /= 10;
  for (int& x : l.groupX) x /= 10;
  for (int& y : l.patchY) y /= 10;
  return l;
}

TEST(ColorInspection, LayoutsByModel) {
  // Models without an inspection get a layout of zeros, and zero groups is how that is recognised.
  // The others share the same height and sample size and differ in the number of groups and the
  // width.
  struct Case {
    int model, groups, extentX;
  } cases[] = {{18, 6, 14031}, {50, 6, 14031}, {39, 0, 0}, {20, 10, 21118}, {45, 10, 21118}, {65, 10, 21118},
               {36, 0, 0},     {43, 0, 0},     {53, 0, 0}};
  for (const Case& c : cases) {
    const maint::InspectionLayout l = maint::InspectionLayoutOf(c.model);
    EXPECT_EQ(l.groups, c.groups) << c.model;
    EXPECT_EQ(l.extentX, c.extentX) << c.model;
    EXPECT_EQ(l.extentY, c.groups ? 4133 : 0) << c.model;
    EXPECT_EQ(l.sample, c.groups ? 128 : 0) << c.model;
  }
}

TEST(ColorInspection, MeasuresTruncatedMeansPerGroupAndPatch) {
  // Each patch area holds its own colour; a stripe of +1 in every second column makes the mean
  // x.5, which truncates.
  const maint::InspectionLayout l = Scaled(45);
  // A start away from the corner, so a measurement that ignored the picked point would read the
  // wrong pixels.
  const int x0 = 7, y0 = 5;
  // Gives each group, patch and channel a value near but different from its neighbours. The
  // largest is 20 + 180 + 12 + 2 = 214, so the stripe's extra 1 still fits a byte.
  auto value = [](int g, int p, int ch) { return 20 + g * 20 + p * 3 + ch; };
  // The extents lead to the start of the last patch, so adding one sample makes the image exactly
  // large enough for this starting point.
  auto dib = MakeImage(x0 + l.extentX + l.sample, y0 + l.extentY + l.sample, [&](int x, int y, BYTE* out) {
    out[0] = out[1] = out[2] = 0;
    for (int g = 0; g < 10; ++g)
      for (int p = 0; p < 5; ++p)
        if (x >= x0 + l.groupX[g] && x < x0 + l.groupX[g] + l.sample && y >= y0 + l.patchY[p] &&
            y < y0 + l.patchY[p] + l.sample)
          for (int ch = 0; ch < 3; ++ch) out[ch] = static_cast<BYTE>(value(g, p, ch) + (x % 2));
  });
  maint::InspectionResults r = {};
  ASSERT_TRUE(maint::MeasureInspection(*dib, x0, y0, l, r));
  for (int g = 0; g < 10; ++g)
    for (int p = 0; p < 5; ++p)
      for (int ch = 0; ch < 3; ++ch) ASSERT_EQ(r[g][p][ch], value(g, p, ch)) << g << " " << p << " " << ch;
  // One pixel too far right or down: refused, the results kept.
  r[0][0][0] = 1;
  EXPECT_FALSE(maint::MeasureInspection(*dib, x0 + 1, y0, l, r));
  EXPECT_FALSE(maint::MeasureInspection(*dib, x0, y0 + 1, l, r));
  EXPECT_EQ(r[0][0][0], 1);
  // The real layout on this image: too small wherever the point lies.
  EXPECT_FALSE(maint::MeasureInspection(*dib, 0, 0, maint::InspectionLayoutOf(45), r));
}

TEST(ColorInspection, ListAndFileText) {
  maint::InspectionResults r = {};
  for (int g = 0; g < 10; ++g)
    for (int p = 0; p < 5; ++p) {
      // The steps are chosen to fit a byte: red, the highest, reaches 200 + 45 + 4 = 249.
      r[g][p][0] = static_cast<uint8_t>(g * 10 + p);        // blue
      r[g][p][1] = static_cast<uint8_t>(100 + g * 10 + p);  // green
      r[g][p][2] = static_cast<uint8_t>(200 + g * 5 + p);   // red
    }
  const std::vector<std::string> six = maint::InspectionListLines(r, 6, maint::AdjustText);
  // Two charts, each with a title and three colours, and each colour with a heading and one line
  // for each of its three groups: 26 lines. Ten groups put five on each chart and make 38.
  ASSERT_EQ(six.size(), 2u * (1 + 3 * (1 + 3)));
  EXPECT_EQ(six[0], "---------- チャート１ ----------");
  EXPECT_EQ(six[1], "赤");
  EXPECT_EQ(six[2], "  No.1:  200, 201, 202, 203, 204");
  // The first chart holds the even groups, so No.3 is group 4 and its red starts at 200 + 4 * 5 =
  // 220.
  EXPECT_EQ(six[4], "  No.3:  220, 221, 222, 223, 224");
  EXPECT_EQ(six[5], "緑");
  EXPECT_EQ(six[9], "青");
  // Numbers are padded to three places, so the columns line up in the list.
  EXPECT_EQ(six[10], "  No.1:    0,   1,   2,   3,   4");
  EXPECT_EQ(six[13], "---------- チャート２ ----------");
  EXPECT_EQ(six[15], "  No.1:  205, 206, 207, 208, 209");  // group 1
  EXPECT_EQ(maint::InspectionListLines(r, 10, maint::AdjustText).size(), 2u * (1 + 3 * (1 + 5)));

  // Builds the file's order by hand: the even groups and then the odd ones, within each the
  // colours red, green and blue, and one line for each group. Unlike the list, the file has no
  // headings or padding and takes no group count: it has 2 * 3 * 5 = 30 lines for any model.
  std::string want;
  for (int odd = 0; odd < 2; ++odd)
    for (int ch : {2, 1, 0})
      for (int g = odd; g < 10; g += 2) {
        for (int p = 0; p < 5; ++p) want += (p ? "," : "") + std::to_string(r[g][p][ch]);
        want += "\r\n";
      }
  const std::string file = maint::InspectionFileText(r);
  EXPECT_EQ(file, want);
  EXPECT_EQ(std::count(file.begin(), file.end(), '\n'), 30);
  EXPECT_EQ(file.substr(0, 21), "200,201,202,203,204\r\n");
}

// ---- the window ----

class Port : public maint::IAdjustViewPort {
 public:
  kelda::CQUILLARNDoc* AdjustDocument() override { return &doc; }
  void ClearChart() override {
    while (doc.GetPageCount() > 0) doc.DeletePage(0);
  }
  bool InZoomDrag() const override { return false; }
  POINT ScreenToViewClient(POINT screen) const override { return screen; }
  void PostViewMouse(uint32_t, uint32_t, POINT) override {}
  void TrackImagePoint(int, int) override {}
  // Keeps the presets as they were when the command arrived, because the dialogs take their
  // switches back once it returns.
  void SendViewCommand(uint32_t id) override {
    commands.push_back(id);
    atRequest = presets;
  }
  void CloseAdjustDialog() override {}
  void SetScanPresets(const maint::AdjustScanPresets& p) override { presets = p; }
  kelda::CQUILLARNDoc doc;
  std::vector<uint32_t> commands;
  maint::AdjustScanPresets presets, atRequest;
};

class Strings {
 public:
  Strings() { plat::RegisterProgramStrings(kelda::KeldaStrings()); }
};

// Fixture for the windows that need no emulated scanner: the colour and resolution windows work on
// the view and its document, and the sensor check gets stub calls instead.
class ColorDialogTest : public ::testing::Test {
 protected:
  std::unique_ptr<maint::CAdjustColorDialog> Open(int model) {
    auto dlg = std::make_unique<maint::CAdjustColorDialog>(nullptr);
    dlg->m_nModelCode = model;
    dlg->m_pView = &port_;
    EXPECT_TRUE(dlg->Create(nullptr));
    return dlg;
  }
  // Reads the list control line by line. A missing control gives an empty result and not a crash.
  std::vector<std::string> ListLines(maint::CAdjustColorDialog& dlg) {
    std::vector<std::string> out;
    auto* list = dlg.ItemAs<QListWidget>(maint::CAdjustColorDialog::kList);
    for (int i = 0; list && i < list->count(); ++i) out.push_back(list->item(i)->text().toStdString());
    return out;
  }
  std::string LastText() { return h_.Prompts().empty() ? "" : h_.Prompts().Last().text; }
  ui::test::Harness h_;
  Strings strings_;
  Port port_;
};

TEST_F(ColorDialogTest, ScanPresetsAsTheScanDialogReceivesThem) {
  struct Case {
    int model, resolution;
  } cases[] = {{45, 600}, {63, 1200}};
  for (const Case& c : cases) {
    auto dlg = Open(c.model);
    // The driver is a temporary: it is needed for this single click.
    ui::test::DialogDriver(*dlg).Click(maint::CAdjustColorDialog::kScan);
    ASSERT_FALSE(port_.commands.empty());
    EXPECT_EQ(port_.commands.back(), 33500u);
    EXPECT_EQ(port_.atRequest.resolution, c.resolution);
    EXPECT_EQ(port_.atRequest.imageType, 5);
    EXPECT_EQ(port_.atRequest.width, 0);
    // Switches 1 and 3 are on just while the command runs. The live presets in the next line must
    // be back at zero.
    EXPECT_EQ(std::vector<int>(port_.atRequest.switches, port_.atRequest.switches + 4), (std::vector<int>{0, 1, 0, 1}));
    EXPECT_EQ(std::vector<int>(port_.presets.switches, port_.presets.switches + 4), (std::vector<int>{0, 0, 0, 0}));
  }
}

TEST_F(ColorDialogTest, UniformChartListsItsColoursAndSaves) {
  // A six-group model on a chart of uniform red 200, green 100, blue 50.
  const maint::InspectionLayout real = maint::InspectionLayoutOf(18);
  auto dlg = Open(18);
  ui::test::DialogDriver d(*dlg);
  // Saving stays off until a measurement has succeeded.
  EXPECT_FALSE(d.Enabled(ui::IDOK));
  // Has to be replaced before the point is picked, or the full-size layout would not fit on this
  // page.
  dlg->m_layout = Scaled(18);
  // The page becomes 1443 by 453 pixels. From the point (3, 3) the layout needs 3 + 1403 + 12 =
  // 1418 columns, which fits.
  auto page = MakeImage(real.extentX / 10 + 40, real.extentY / 10 + 40, [](int, int, BYTE* o) {
    o[0] = 50;
    o[1] = 100;
    o[2] = 200;
  });
  ASSERT_TRUE(port_.doc.InsertPage(0, std::move(page), 0, 600));
  // Groups 6..9 keep what an earlier measurement left.
  dlg->m_results[9][4][2] = 77;
  d.Click(maint::CAdjustColorDialog::kGet);
  // Step 132 waits for the corner of the chart; a finished pick brings it back to 0.
  EXPECT_EQ(dlg->m_nPromptStep, 132);
  dlg->OnPickPoint(3, 3);
  EXPECT_EQ(dlg->m_nPromptStep, 0);
  EXPECT_TRUE(d.Enabled(ui::IDOK));
  const std::vector<std::string> lines = ListLines(*dlg);
  ASSERT_EQ(lines.size(), 26u);
  EXPECT_EQ(lines[2], "  No.1:  200, 200, 200, 200, 200");
  EXPECT_EQ(lines[4], "  No.3:  200, 200, 200, 200, 200");
  EXPECT_EQ(lines[6], "  No.1:  100, 100, 100, 100, 100");
  EXPECT_EQ(lines[11], "  No.2:   50,  50,  50,  50,  50");

  const fs::path folder = fs::path(::testing::TempDir()) / "inspection";
  // Removes what an interrupted run may have left, so the checks see just the files made here.
  fs::remove_all(folder);
  fs::create_directories(folder);
  dlg->m_strFolder = folder.string();
  std::string offeredFolder, offeredName, offeredExt;
  // Takes the place of the file window: it notes what the dialog suggests, supplies the path and
  // returns true for a confirmed choice.
  h_.chooseFile = [&](ui::FileRequest& r) {
    offeredFolder = r.folder;
    offeredName = r.fileName;
    offeredExt = r.defaultExtension;
    EXPECT_TRUE(r.save);
    EXPECT_EQ(r.filters.size(), 2u);
    r.paths = {(folder / "ADJUST.CSV").string()};
    return true;
  };
  d.Click(ui::IDOK);
  EXPECT_EQ(offeredFolder, folder.string());
  EXPECT_EQ(offeredName, "ADJUST.CSV");
  EXPECT_EQ(offeredExt, ".CSV");
  EXPECT_EQ(LastText(), "ファイル ADJUST.CSV に保存しました。");
  // Opened in binary so that the line ends are compared exactly as they were written.
  std::ifstream in(folder / "ADJUST.CSV", std::ios::binary);
  std::stringstream got;
  got << in.rdbuf();
  std::string want;
  for (int odd = 0; odd < 2; ++odd)
    for (int value : {200, 100, 50})
      for (int g = odd; g < 10; g += 2) {
        // The file has all ten groups even for a model with six. Groups 6 to 9 keep what the
        // results held before, which is zero apart from the mark of 77.
        if (g < 6) want += plat::Format("%d,%d,%d,%d,%d\r\n", value, value, value, value, value);
        else if (g == 9 && value == 200) want += "0,0,0,0,77\r\n";
        else want += "0,0,0,0,0\r\n";
      }
  EXPECT_EQ(got.str(), want);

  // A file that cannot be made: 1129, nothing left behind.
  h_.chooseFile = [&](ui::FileRequest& r) {
    // The folder in this path does not exist, so the file cannot be opened, and the dialog must
    // not create the folder either.
    r.paths = {(folder / "missing" / "ADJUST.CSV").string()};
    return true;
  };
  d.Click(ui::IDOK);
  EXPECT_EQ(LastText(), "ファイルが作成できません。");
  EXPECT_FALSE(fs::exists(folder / "missing"));

  // A point that leaves no room: 1251, save off, the list empty.
  d.Click(maint::CAdjustColorDialog::kGet);
  // From x = 200 the layout would need 200 + 1403 + 12 = 1615 columns, more than the 1443 of the
  // page. The failure also discards the list of the earlier measurement.
  dlg->OnPickPoint(200, 3);
  EXPECT_EQ(LastText(), "色の値が取得できません。");
  EXPECT_FALSE(d.Enabled(ui::IDOK));
  EXPECT_TRUE(ListLines(*dlg).empty());
  fs::remove_all(folder);
}

}  // namespace

namespace {

// ---- resolution and width-sensor checks ----

TEST_F(ColorDialogTest, ResolutionPresets) {
  // The width follows the model, and just the last of these models asks for 1200 instead of 600.
  struct Case {
    int model, resolution;
    double width;
  } cases[] = {{18, 600, 635.0}, {22, 600, 1016.0}, {55, 600, 1066.8}, {45, 600, 932.2}, {63, 1200, 932.2}};
  for (const Case& c : cases) {
    maint::CAdjustResolutionDialog dlg(nullptr);
    dlg.m_nModelCode = c.model;
    dlg.m_pView = &port_;
    ASSERT_TRUE(dlg.Create(nullptr));
    ui::test::DialogDriver(dlg).Click(maint::CAdjustResolutionDialog::kScan);
    EXPECT_EQ(port_.commands.back(), 33500u);
    const maint::AdjustScanPresets& p = port_.atRequest;
    EXPECT_EQ(p.resolution, c.resolution) << c.model;
    EXPECT_DOUBLE_EQ(p.width, c.width) << c.model;
    EXPECT_EQ(p.imageType, 2);
    EXPECT_EQ(p.length, 200);
    EXPECT_EQ(std::vector<int>(p.levels, p.levels + 3), (std::vector<int>{100, 76, 50}));
    EXPECT_EQ(p.switches[3], 1);
    EXPECT_EQ(port_.presets.switches[3], 0);
  }
}

// The stubs are plain functions in the export table, so each case passes them its answers through
// these globals.
int32_t g_status = 0, g_detect = 0;
int16_t g_index = 0;
int g_detects = 0;
int32_t Status() { return g_status; }
// Checks what the dialog hands over as well as answering. The index must come in as FFFF, so an
// answer left over from an earlier call cannot pass for a new one.
int32_t Detect(int16_t set, int16_t* index) {
  ++g_detects;
  EXPECT_EQ(set, 1024);
  EXPECT_EQ(*index, static_cast<int16_t>(0xFFFF));
  *index = g_index;
  return g_detect;
}
// Selecting and opening succeed without a scanner, so the verdict depends on the status and the
// detection alone.
int32_t OpenStub(const char*, int32_t, NKScannerInfo*) { return 0; }
int32_t Select(int32_t, const NKSelectInterfaceRecord*, int32_t) { return 0; }
void Close() {}

TEST_F(ColorDialogTest, WidthSensorVerdicts) {
  // Starts from the library's table and replaces the five calls that the check uses.
  maint::AdjustExports e = maint::LibraryAdjustExports();
  e.NKSelectInterface = Select;
  e.NKOpen = OpenStub;
  e.NKClose = Close;
  e.NKGetScannerStatus = Status;
  e.NKAutoDetectDocSize = Detect;
  // Paper 0 is the largest size and 1 the smallest, and the index that counts as right depends on
  // both model and paper: 1026 is good for the smallest paper on model 42 but not on 61. With
  // status 9 or detection result 5 the index 1029 no longer matters. Models 45 and 57 send nothing
  // to the scanner.
  struct Case {
    int model, paper;
    int32_t status, detect;
    int16_t index;
    const char* text;  // empty: nothing asked of the scanner
  } cases[] = {
      {42, 1, 0, 0, 1026, "幅センサ確認結果：【OK】"},
      {42, 1, 0, 0, 1025, "幅センサ確認結果：【NG】"},
      {62, 0, 0, 0, 1029, "幅センサ確認結果：【OK】"},
      {61, 1, 0, 0, 1026, "幅センサ確認結果：【NG】"},
      {42, 0, 9, 0, 1029, "幅センサを確認する準備ができていません。"},
      {42, 0, 0, 5, 1029, "内部エラー（製造元にご連絡ください）"},
      {45, 0, 0, 0, 1029, ""},
      {57, 0, 0, 0, 1029, ""},
  };
  for (const Case& c : cases) {
    g_status = c.status;
    g_detect = c.detect;
    g_index = c.index;
    // Reset for each case, so a zero at the end proves that this very case asked nothing.
    g_detects = 0;
    const size_t asked = h_.Prompts().size();
    maint::CAdjustSensorCheckDialog dlg(nullptr, e);
    dlg.m_nModelCode = c.model;
    dlg.m_pView = &port_;
    ASSERT_TRUE(dlg.Create(nullptr));
    ui::test::DialogDriver d(dlg);
    d.Click(c.paper == 0 ? maint::CAdjustSensorCheckDialog::kLargest : maint::CAdjustSensorCheckDialog::kSmallest);
    EXPECT_EQ(dlg.m_nPaper, c.paper);
    d.Click(maint::CAdjustSensorCheckDialog::kCheck);
    // An empty text stands for a model without this check: no new prompt and no detection call.
    if (*c.text) {
      EXPECT_EQ(LastText(), c.text) << c.model << " " << c.index;
    } else {
      EXPECT_EQ(h_.Prompts().size(), asked) << c.model;
      EXPECT_EQ(g_detects, 0);
    }
  }
}

}  // namespace
