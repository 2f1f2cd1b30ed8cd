// The main view's print command over the page selection and copies, the printer named on the
// command line, and a burn-in that fails before printing.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "app/PrintOptions.h"
#include "platform/core/ByteOrder.h"
#include "platform/print/test/FakePrintSystem.h"
#include "tests/app/AppTestSupport.h"
#include "tests/app/PrintTestSupport.h"
#include "tests/app/ViewTestSupport.h"
#include "tests/platform/print/PrintScheduler.h"

namespace {

using plat::test::FakePrintSystem;

// Answers the print dialog through h.printDialog, prints into a fake print system that keeps the
// bytes of its jobs, and reads the page order back from them. The pages differ in height, so the
// list of heights shows which went out, how often and in what order. The destructor clears the
// command line's printer because the options are shared by the whole program and a name left there
// would reach the next test. The last test prints through a scheduler instead and compares
// rendered sheets.
class PrintSelection : public viewtest::ViewFixture {
 protected:
  PrintSelection() { fake.destinations = {FakePrintSystem::Make("plotter", true)}; }
  ~PrintSelection() override { kelda::ThePrintOptions().m_strCommandLinePrinter.clear(); }
  // The page heights of a raw job in the maker's protocol, in the order they went out.
  static std::vector<int> Heights(const std::string& bytes) {
    std::vector<int> heights;
    // The search goes on 8 bytes further, past the marker just found, or it would find the same
    // one for ever. The height stands 10 bytes after the marker's start, high byte first: 0x00
    // 0x1E gives 30.
    for (size_t at = bytes.find("VELTRANE"); at != std::string::npos; at = bytes.find("VELTRANE", at + 8))
      heights.push_back(plat::ReadBE16(reinterpret_cast<const uint8_t*>(bytes.data()) + at + 10));
    return heights;
  }
  FakePrintSystem fake;
};

TEST_F(PrintSelection, SelectedPagesTwiceCollatedOrPageByPage) {
  // Direct printing is on, which gives the raw job that Heights can take apart.
  apptest::ScopedPrintOptions options(0, 100, TRUE, FALSE, 1);
  AddPage(apptest::Mono(64, 10, 0xFF));
  AddPage(apptest::Mono(64, 20, 0xFF));
  AddPage(apptest::Mono(64, 30, 0xFF));
  doc.SetPageSelected(0, TRUE);
  doc.SetPageSelected(1, FALSE);
  doc.SetPageSelected(2, TRUE);
  Show(kW, kH);
  struct Case {
    bool collate;
    std::vector<int> heights;
  };
  // Collated, the set 10, 30 goes out twice; otherwise each page is repeated before the next. A 20
  // would mean that the selection was ignored.
  for (const Case& c : {Case{true, {10, 30, 10, 30}}, Case{false, {10, 10, 30, 30}}}) {
    h.printDialog = [&](ui::PrintDialogData& pd) {
      EXPECT_TRUE(pd.selectionEnabled);
      pd.range = ui::PrintDialogData::Range::Selection;
      pd.copies = 2;
      pd.collate = c.collate;
      pd.names = std::make_unique<plat::PrintNames>(fake.destinations[0].names);
      pd.mode = std::make_unique<plat::PrintMode>(fake.destinations[0].defaultMode);
      return ui::IDOK;
    };
    fake.jobs.clear();
    view->OnFilePrint();
    // Both copies belong to one job, not to two.
    ASSERT_EQ(fake.jobs.size(), 1u);
    EXPECT_EQ(Heights(fake.jobs[0].bytes), c.heights) << c.collate;
    EXPECT_TRUE(kelda::ThePrintOptions().m_bLastPrintDone);
  }
}

TEST_F(PrintSelection, AnUnknownCommandLinePrinterPrintsNothing) {
  apptest::ScopedPrintOptions options(0, 100, TRUE, FALSE, 1);
  AddPage(apptest::Mono(64, 10, 0xFF));
  Show(kW, kH);
  kelda::ThePrintOptions().m_strCommandLinePrinter = "nosuch";
  view->OnFilePrintDirect();
  EXPECT_EQ(h.Prompts().Last().text, "印刷ジョブを開始できませんでした。");
  EXPECT_TRUE(fake.jobs.empty());
  EXPECT_FALSE(kelda::ThePrintOptions().m_bLastPrintDone);
  // A known one is taken for the job.
  kelda::ThePrintOptions().m_strCommandLinePrinter = "plotter";
  view->OnFilePrintDirect();
  // The list was not cleared in between, so one job also shows that the refused attempt added
  // none.
  ASSERT_EQ(fake.jobs.size(), 1u);
  EXPECT_TRUE(kelda::ThePrintOptions().m_bLastPrintDone);
}

class FailingBurnDoc : public viewtest::ImageDoc {
 public:
  // Refuses for every page, which is how the burn-in before printing is made to fail.
  BOOL CommitEdits(int, BOOL) override { return FALSE; }
};

TEST_F(PrintSelection, AFailingBurnInStopsWith1169) {
  apptest::ScopedPrintOptions options(0, 100, TRUE, FALSE, 1);
  FailingBurnDoc failing;
  ASSERT_TRUE(failing.InsertPage(0, apptest::Mono(64, 10, 0xFF), 0, 200));
  kelda::CQUILLARNView v;
  v.SetImageDocument(&failing);
  v.SetDocument(&failing);
  ASSERT_TRUE(v.Create(nullptr, RECT{0, 0, 200, 200}));
  // The edits are committed before the dialog is asked for, so reaching this handler is itself the
  // failure.
  h.printDialog = [&](ui::PrintDialogData&) {
    ADD_FAILURE() << "no dialog after a failed burn-in";
    return ui::IDCANCEL;
  };
  v.OnFilePrint();
  EXPECT_EQ(h.Prompts().Last().text, "イメージの更新に失敗しました。印刷できません。");
  EXPECT_TRUE(fake.jobs.empty());
  EXPECT_FALSE(kelda::ThePrintOptions().m_bLastPrintDone);
}

// The share of black in the middle row of a rendered page (binary PGM).
double BlackShare(const std::filesystem::path& pgm) {
  std::ifstream in(pgm, std::ios::binary);
  std::string magic;
  int w = 0, h = 0, max = 0;
  in >> magic >> w >> h >> max;
  // Extraction stops right after the maximum; the one whitespace byte that follows must be
  // skipped, or every pixel would be read one place off.
  in.get();
  // A file that could not be opened leaves magic empty and ends here too; the caller counts -1 as
  // page 0, which matches no expected page.
  if (magic != "P5" || w <= 0 || h <= 0) return -1;
  std::vector<char> pixels(size_t(w) * h);
  in.read(pixels.data(), std::streamsize(pixels.size()));
  int black = 0;
  // char may be signed, so without the cast a white 255 would read as -1 and count as black.
  for (int x = 0; x < w; ++x) black += static_cast<unsigned char>(pixels[size_t(h / 2) * w + x]) < 128;
  return double(black) / w;
}

// Pages 1 and 3 of three, two copies, through the private scheduler: each sheet told apart by
// the width of its bar (page n: the left n quarters black), rendered by pdftoppm.
TEST(PrintSelectionScheduler, CollatedAndPageByPageSheets) {
  kelda::test::PrintScheduler scheduler;
  ASSERT_TRUE(scheduler.Ok()) << scheduler.Log();
  viewtest::ImageDoc doc;
  ui::test::Harness h;
  kelda::RegisterKeldaStrings();
  // Not direct this time, so the job comes out as a PDF; centring puts the bar across the middle
  // row that BlackShare reads.
  apptest::ScopedPrintOptions options(0, 100, FALSE, TRUE, 0);
  for (int n = 1; n <= 3; ++n)
    ASSERT_TRUE(doc.InsertPage(n - 1, apptest::MonoWhere(400, 400, [n](int x, int) { return x < 100 * n; }), 0, 200));
  doc.SetPageSelected(0, TRUE);
  doc.SetPageSelected(1, FALSE);
  doc.SetPageSelected(2, TRUE);
  kelda::CQUILLARNView view;
  view.SetImageDocument(&doc);
  view.SetDocument(&doc);
  ASSERT_TRUE(view.Create(nullptr, RECT{0, 0, 200, 200}));
  TestFolder folder;
  // Counts jobs over both rounds: the first one stays in the output, so the second round waits for
  // two and takes the last.
  size_t done = 0;
  struct Case {
    bool collate;
    std::vector<int> pages;
  };
  for (const Case& c : {Case{true, {1, 3, 1, 3}}, Case{false, {1, 1, 3, 3}}}) {
    h.printDialog = [&](ui::PrintDialogData& pd) {
      std::optional<plat::PrintDestination> d = plat::ThePrintSystem().Find("pages");
      if (!d) return ui::IDCANCEL;
      pd.names = std::make_unique<plat::PrintNames>(d->names);
      pd.mode = std::make_unique<plat::PrintMode>(d->defaultMode);
      pd.range = ui::PrintDialogData::Range::Selection;
      pd.copies = 2;
      pd.collate = c.collate;
      return ui::IDOK;
    };
    view.OnFilePrint();
    ASSERT_TRUE(kelda::ThePrintOptions().m_bLastPrintDone);
    std::vector<std::string> jobs = kelda::test::PrintScheduler::WaitForJobs(scheduler.PagesOut(), ++done);
    ASSERT_EQ(jobs.size(), done) << scheduler.Log();
    const auto pdf = folder.path() / (std::to_string(done) + ".pdf");
    // The temporary stream closes at the end of this statement, so the file is complete before
    // pdftoppm reads it.
    std::ofstream(pdf, std::ios::binary) << jobs.back();
    const auto prefix = folder.path() / ("sheet" + std::to_string(done));
    ASSERT_TRUE(kelda::test::PrintScheduler::Run({"pdftoppm", "-r", "20", "-gray", pdf.string(), prefix.string()}));
    std::vector<int> pages;
    for (int sheet = 1; sheet <= 4; ++sheet) {
      // White margins lower the share a little: with 95% of the sheet's width printable, pages 1
      // to 3 give about 0.24, 0.48 and 0.71, each clear of the limits 0.4 and 0.6.
      const double share = BlackShare(prefix.string() + "-" + std::to_string(sheet) + ".pgm");
      // The bar covers n quarters of the image, which is fitted across the printable width.
      pages.push_back(share < 0 ? 0 : share < 0.4 ? 1 : share < 0.6 ? 2 : 3);
    }
    EXPECT_EQ(pages, c.pages) << c.collate;
  }
}

}  // namespace
