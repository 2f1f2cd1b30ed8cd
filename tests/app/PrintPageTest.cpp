// Drawn pages: where DrawPage puts an image on the printable area, the device values of the
// page job at the destination's own resolution, the printable-area question, and the pages as
// mutool and pdftoppm render them.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "app/KeldaStrings.h"
#include "app/PrintLayout.h"
#include "platform/ui/Pump.h"
#include "platform/print/CupsPrintSystem.h"
#include "platform/print/test/FakePrintSystem.h"
#include "tests/app/AppTestSupport.h"
#include "tests/app/PrintTestSupport.h"
#include "tests/platform/TestFolder.h"
#include "tests/platform/print/PrintScheduler.h"

static bool SameRect(const RECT& a, const RECT& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

namespace {

using apptest::PrintOne;
using apptest::ScopedPrintOptions;
using kelda::PlaceOnPage;
using kelda::PrintLayoutInput;
using kelda::test::PrintScheduler;
using plat::test::FakePrintSystem;


TEST(PrintLayout, PlacementsOfTheScaleModes) {
  struct Case {
    const char* what;
    // The fields are the printable width and height, the device's two resolutions, the image's
    // width, height and resolution, the scale mode, the percentage and centring.
    PrintLayoutInput in;
    RECT source, dest;
  };
  // Fit takes the smaller ratio: 2000 x 1000 becomes 4472 x 2236, centred from (6160 - 2236) / 2 =
  // 1962, while 1000 x 4000 is bound by the height and becomes 1540 wide. Where an image passes
  // the paper the source is cut, not the scale: centred, 10000 pixels lose (10000 - 4472) / 2 =
  // 2764 on each side.
  const Case cases[] = {
      {"fit, centred", {4472, 6160, 576, 576, 2000, 1000, 200, 0, 100, TRUE}, {0, 0, 2000, 1000}, {0, 1962, 4472, 4198}},
      {"fit, top-left", {4472, 6160, 576, 576, 2000, 1000, 200, 0, 100, FALSE}, {0, 0, 2000, 1000}, {0, 0, 4472, 2236}},
      {"fit, tall", {4472, 6160, 576, 576, 1000, 4000, 200, 0, 100, TRUE}, {0, 0, 1000, 4000}, {1466, 0, 3006, 6160}},
      {"real size, centred", {4472, 6160, 576, 576, 2880, 1440, 576, 1, 100, TRUE}, {0, 0, 2880, 1440}, {796, 2360, 3676, 3800}},
      {"real size, top-left", {4472, 6160, 576, 576, 2880, 1440, 576, 1, 100, FALSE}, {0, 0, 2880, 1440}, {0, 0, 2880, 1440}},
      {"50 percent, centred", {4472, 6160, 576, 576, 2880, 1440, 576, 2, 50, TRUE}, {0, 0, 2880, 1440}, {1516, 2720, 2956, 3440}},
      // Wider than the paper: the middle of it.
      {"wide, centred", {4472, 6160, 576, 576, 10000, 100, 576, 1, 100, TRUE}, {2764, 0, 7236, 100}, {0, 3030, 4472, 3130}},
      {"wide, top-left", {4472, 6160, 576, 576, 10000, 100, 576, 1, 100, FALSE}, {0, 0, 4472, 100}, {0, 0, 4472, 100}},
      // An image file without a resolution prints at 400 dpi.
      {"no resolution", {4800, 6800, 600, 600, 400, 800, 0, 1, 100, FALSE}, {0, 0, 400, 800}, {0, 0, 600, 1200}},
      // Millions of rows: the products pass 32 bits.
      {"5 million rows", {4800, 6800, 600, 600, 100, 5000000, 1200, 1, 100, FALSE}, {0, 0, 100, 13600}, {0, 0, 50, 6800}},
  };
  for (const Case& c : cases) {
    const kelda::PrintPlacement p = PlaceOnPage(c.in);
    EXPECT_TRUE(SameRect(p.source, c.source)) << c.what << ": source " << p.source.left << ", " << p.source.top
                                              << ", " << p.source.right << ", " << p.source.bottom;
    EXPECT_TRUE(SameRect(p.dest, c.dest)) << c.what << ": dest " << p.dest.left << ", " << p.dest.top << ", "
                                          << p.dest.right << ", " << p.dest.bottom;
  }
  // 8000 pixels at 400 dpi are 12000 on a 600 dpi device, and half of that is 6000.
  EXPECT_EQ(kelda::ImagePixelsOnDevice(8000, 600, 400, 2, 50), 6000);
  // Resolution 0 counts as 400, so the factor is 3. The product 5000000 * 1200 is 6000000000,
  // beyond 32 bits although the result fits.
  EXPECT_EQ(kelda::ImagePixelsOnDevice(5000000, 1200, 0, 1, 100), 15000000);
}

// A fake destination whose printable area is 4800 x 6800 pixels at 600 dpi.
plat::PrintDestination Narrow() {
  plat::PrintDestination d = FakePrintSystem::Make("narrow", true, 600);
  // The paper has no margins, so the whole sheet is printable: 203.2 mm are 8 inches, or 4800
  // pixels, and 287.87 mm give 6800.
  d.papers = {{"custom_203x288mm", plat::DMPAPER_USER, 2032, 2879, 0, 0, 0, 0, 20320, 28787, 0, 0, 0, 0}};
  d.defaultMode.paperName = d.papers[0].name;
  return d;
}

TEST(PrintPage, RealSizeLargerThanThePrintableAreaAsksFirst) {
  ui::test::Harness h;
  kelda::RegisterKeldaStrings();
  FakePrintSystem fake;
  fake.destinations = {Narrow()};
  plat::PrinterGeometry g = ui::PageJob::GeometryFor(fake.destinations[0], fake.destinations[0].defaultMode);
  ASSERT_EQ(g.width, 4800);
  ASSERT_EQ(g.height, 6800);
  auto image = apptest::Mono(8000, 4000);
  {
    ScopedPrintOptions options(1, 100, FALSE, FALSE, 0);
    // The answer has to be queued before printing, because the question comes up inside PrintOne.
    h.Answer(ui::IDNO);
    EXPECT_FALSE(PrintOne(h, *image, 400, "narrow").printed);
    ASSERT_EQ(h.Prompts().size(), 1u);
    // 8000 x 4000 pixels at 400 dpi are 20 x 10 inches, hence 508.0 x 254.0 mm.
    EXPECT_NE(h.Prompts().Last().text.find("イメージサイズ = 508.0 x 254.0 mm  印刷可能範囲 = 203.2 x 287.9 mm"),
              std::string::npos)
        << h.Prompts().Last().text;
    EXPECT_EQ(h.Prompts().Last().style, ui::MB_YESNO | ui::MB_ICONEXCLAMATION);
    // Nothing was printed.
    EXPECT_TRUE(fake.jobs.empty());
  }
  {
    // Half size: 6000 x 3000 still passes 4800; a fourth fits.
    ScopedPrintOptions options(2, 50, FALSE, FALSE, 0);
    h.Prompts().Clear();
    h.Answer(ui::IDYES);
    EXPECT_TRUE(PrintOne(h, *image, 400, "narrow").printed);
    EXPECT_EQ(h.Prompts().size(), 1u);
    ScopedPrintOptions quarter(2, 25, FALSE, FALSE, 0);
    h.Prompts().Clear();
    EXPECT_TRUE(PrintOne(h, *image, 400, "narrow").printed);
    EXPECT_TRUE(h.Prompts().empty());
    // The refused print left no job, so the two here are the half and the quarter size.
    ASSERT_EQ(fake.jobs.size(), 2u);
    EXPECT_EQ(fake.jobs[1].format, "application/pdf");
    EXPECT_EQ(fake.jobs[1].bytes.substr(0, 5), "%PDF-");
  }
}

// The black pixels' bounds of a rendered grey page.
struct Bounds {
  // The starting values lose against the first black pixel found; on a page without black, right
  // and bottom stay -1. Right and bottom lie one past the last black pixel, as in a RECT.
  int left = INT32_MAX, top = INT32_MAX, right = -1, bottom = -1, width = 0, height = 0;
};

Bounds BlackBounds(const std::filesystem::path& pgm) {
  std::ifstream in(pgm, std::ios::binary);
  std::string magic;
  int w, h, max;
  in >> magic >> w >> h >> max;
  // A single whitespace byte parts the PGM header from the pixels. It must be skipped exactly
  // once, since a pixel may have the value of a whitespace character.
  in.get();
  std::vector<unsigned char> px(size_t(w) * size_t(h));
  in.read(reinterpret_cast<char*>(px.data()), std::streamsize(px.size()));
  Bounds b;
  b.width = w;
  b.height = h;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      if (px[size_t(y) * size_t(w) + size_t(x)] < 128) {
        b.left = std::min(b.left, x);
        b.right = std::max(b.right, x + 1);
        b.top = std::min(b.top, y);
        b.bottom = std::max(b.bottom, y + 1);
      }
  return b;
}

TEST(PrintPage, PagesOnThePrivateSchedulerRenderWhereTheRulesPutThem) {
  PrintScheduler scheduler;
  ASSERT_TRUE(scheduler.Ok()) << scheduler.Log();
  ui::test::Harness h;
  kelda::RegisterKeldaStrings();
  std::optional<plat::PrintDestination> pages = plat::ThePrintSystem().Find("pages");
  ASSERT_TRUE(pages);
  const plat::PrinterGeometry g = ui::PageJob::GeometryFor(*pages, pages->defaultMode);
  EXPECT_EQ(g.width, 4472);
  EXPECT_EQ(g.height, 6160);
  EXPECT_EQ(g.dpiX, 576);
  EXPECT_EQ(g.offsetX, 144);
  EXPECT_EQ(g.offsetY, 288);
  // The sheet is the printable area plus the offset on both sides: 4472 + 2 * 144 = 4760 and 6160
  // + 2 * 288 = 6736.
  EXPECT_EQ(g.physicalWidth, 4760);
  EXPECT_EQ(g.physicalHeight, 6736);

  struct Case {
    const char* what;
    int scale, percent;
    BOOL centre;
    // A function, so that each image is built when its case runs and released before the next.
    std::function<std::unique_ptr<img::CDib>()> image;
    int resolution;
    RECT dest;  // on the printable area
  };
  const Case cases[] = {
      {"fit, centred", 0, 100, TRUE, [] { return apptest::Mono(2000, 1000, 0xFF); }, 200, {0, 1962, 4472, 4198}},
      {"real size, centred", 1, 100, TRUE, [] { return apptest::Mono(2880, 1440, 0xFF); }, 576, {796, 2360, 3676, 3800}},
      {"50 percent, centred", 2, 50, TRUE, [] { return apptest::Mono(2880, 1440, 0xFF); }, 576, {1516, 2720, 2956, 3440}},
      // Black on its left half only: the middle shows black up to the image's centre.
      {"wide, centred", 1, 100, TRUE, [] { return apptest::MonoWhere(10000, 100, [](int x, int) { return x < 5000; }); }, 576,
       {0, 3030, 2236, 3130}},
  };
  TestFolder folder;
  size_t done = 0;
  for (const Case& c : cases) {
    ScopedPrintOptions options(c.scale, c.percent, FALSE, c.centre, 0);
    auto image = c.image();
    const bool wide = std::string(c.what) == "wide, centred";
    // 10000 pixels at the device's own resolution exceed the 4472 printable ones, so this case
    // alone brings up the question and needs an answer ready.
    if (wide) h.Answer(ui::IDYES);  // it passes the printable area
    ASSERT_TRUE(PrintOne(h, *image, c.resolution, "pages").printed) << c.what;
    EXPECT_EQ(h.Prompts().size(), wide ? 1u : 0u) << c.what;
    h.Prompts().Clear();
    ++done;
    // The output folder keeps the earlier jobs, so the wait is for the running total and the
    // newest job is taken from the end.
    std::vector<std::string> jobs = PrintScheduler::WaitForJobs(scheduler.PagesOut(), done);
    ASSERT_EQ(jobs.size(), done) << scheduler.Log();
    const auto pdf = folder.path() / (std::to_string(done) + ".pdf");
    std::ofstream(pdf, std::ios::binary) << jobs.back();
    const auto drawn = folder.path() / (std::to_string(done) + ".pgm");
    // Rendered at the destination's own 576 dpi, one pixel is one device unit, so the edges can be
    // compared exactly.
    ASSERT_TRUE(PrintScheduler::Run({"mutool", "draw", "-q", "-r", "576", "-c", "gray", "-o", drawn.string(), pdf.string()}));
    Bounds b = BlackBounds(drawn);
    EXPECT_EQ(b.width, 4760) << c.what;
    EXPECT_EQ(b.height, 6736) << c.what;
    // The expected rectangle counts from the printable area but the picture shows the whole sheet,
    // so the offsets are added: the first case has its top at 1962 + 288 = 2250.
    EXPECT_EQ(b.left, c.dest.left + 144) << c.what;
    EXPECT_EQ(b.top, c.dest.top + 288) << c.what;
    EXPECT_EQ(b.right, c.dest.right + 144) << c.what;
    EXPECT_EQ(b.bottom, c.dest.bottom + 288) << c.what;
    if (done > 1) continue;  // one page is enough to see that both renderers agree
    const auto poppler = folder.path() / (std::to_string(done) + "p");
    // With -singlefile, pdftoppm adds no page number to the given name, just the extension.
    ASSERT_TRUE(PrintScheduler::Run({"pdftoppm", "-r", "576", "-gray", "-singlefile", pdf.string(), poppler.string()}));
    Bounds p = BlackBounds(poppler.string() + ".pgm");
    // The two renderers may round an edge to different pixels, so one pixel of difference is
    // allowed.
    EXPECT_NEAR(p.left, b.left, 1) << c.what;
    EXPECT_NEAR(p.top, b.top, 1) << c.what;
    EXPECT_NEAR(p.right, b.right, 1) << c.what;
    EXPECT_NEAR(p.bottom, b.bottom, 1) << c.what;
  }
}

TEST(PrintPage, IntoAPdfFileAndACancelLeavesNone) {
  ui::test::Harness h;
  kelda::RegisterKeldaStrings();
  FakePrintSystem fake;
  fake.destinations = {FakePrintSystem::Make("office", true, 300)};
  // Fit and centred: the square image fills the printable width, so its left and right edges show
  // the paper's margins.
  ScopedPrintOptions options(0, 100, FALSE, TRUE, 0);
  TestFolder folder;
  auto image = apptest::Mono(300, 300, 0xFF);
  const std::string path = (folder.path() / "page.pdf").string();
  ASSERT_TRUE(PrintOne(h, *image, 300, "office", path).printed);
  EXPECT_EQ(PrintScheduler::Read(path).substr(0, 5), "%PDF-");
  EXPECT_TRUE(fake.jobs.empty());
  // A4 at 300 dpi with 5 mm edges all round.
  const auto drawn = folder.path() / "page.pgm";
  ASSERT_TRUE(PrintScheduler::Run({"mutool", "draw", "-q", "-r", "300", "-c", "gray", "-o", drawn.string(), path}));
  Bounds b = BlackBounds(drawn);
  // 210 mm at 300 dpi are 2480 pixels.
  EXPECT_EQ(b.width, 2480);
  // 5 mm is 59.06 pixels: the edge falls inside a pixel, which the renderer may darken.
  EXPECT_NEAR(b.left, 59, 1);
  EXPECT_NEAR(b.right, 2480 - 59, 1);

  const std::string gone = (folder.path() / "gone.pdf").string();
  // From here on the same page goes to a second file and is cancelled. The dialog asks for file
  // output, and the file chooser below supplies the path.
  h.printDialog = [&](ui::PrintDialogData& pd) {
    pd.names = std::make_unique<plat::PrintNames>(fake.destinations[0].names);
    pd.printToFile = true;
    return ui::IDOK;
  };
  h.chooseFile = [&](ui::FileRequest& r) {
    r.paths = {gone};
    return true;
  };
  ui::PrintInfo info;
  kelda::CPrintDib job(&info, 1);
  ASSERT_EQ(job.DoPrintDialog("/tmp/page.tif", "page", TRUE), 1);
  ASSERT_TRUE(job.StartPrinting(nullptr));
  // Raised between StartPrinting and PrintDib, so the job is already open when the cancel is
  // noticed. No ASSERT follows before the flag is cleared again, so an early return can't leave it
  // set for later tests.
  ui::SetUserAbort(true);
  EXPECT_FALSE(job.PrintDib(image.get(), 300, 1));
  // EndPrinting comes after a failed PrintDib too; the check for the file has to wait until the
  // job is closed.
  job.EndPrinting(FALSE);
  ui::SetUserAbort(false);
  EXPECT_FALSE(std::filesystem::exists(gone));
  size_t files = 0;
  for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(folder.path())) ++files;
  EXPECT_EQ(files, 2u);  // page.pdf and page.pgm
}

}  // namespace
