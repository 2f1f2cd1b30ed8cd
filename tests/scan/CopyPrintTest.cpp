// Copy mode: the scanned page printed as many times as asked on one job, the status of each
// copy, a cancel at a copy, and a printer that cannot be reached.

#include <gtest/gtest.h>

#include <QApplication>
#include <regex>
#include <string>

#include "platform/print/test/FakePrintSystem.h"
#include "platform/ui/Prompter.h"
#include "platform/ui/Pump.h"
#include "scan/ScanPrintLayout.h"
#include "scan/ScanPrinter.h"
#include "scan/ScanStrings.h"
#include "tests/scan/EngineTestSupport.h"

namespace scantest {
namespace {

// Page jobs draw through Qt: one application for the process, headless.
void EnsureApplication() {
  // Qt allows one application object per process, so later tests reuse the first.
  if (QCoreApplication::instance()) return;
  qputenv("QT_QPA_PLATFORM", "offscreen");
  // QApplication keeps references to argc and argv, so they are static and outlive this call. The
  // platform variable has to be set before the constructor, which picks the platform plugin.
  static int argc = 1;
  static char name[] = "scan_engine_test";
  static char* argv[] = {name, nullptr};
  new QApplication(argc, argv);
}

// Counts the page objects in the PDF text. The [^s] keeps the page tree's /Pages node from
// counting as one more sheet.
size_t PdfPages(const std::string& pdf) {
  static const std::regex page(R"(/Type\s*/Page[^s])");
  return static_cast<size_t>(std::distance(std::sregex_iterator(pdf.begin(), pdf.end(), page), std::sregex_iterator()));
}

class CopyPrintTest : public EngineFixture {
 protected:
  void SetUp() override {
    EnsureApplication();
    EngineFixture::SetUp();
    fake_.destinations = {plat::test::FakePrintSystem::Make("pages", true, 150)};
    // The abort flag is shared by the whole process. It is cleared here and in TearDown so that a
    // cancel in one test can't stop the scan of another.
    ui::SetUserAbort(false);
  }
  void TearDown() override {
    ui::SetUserAbort(false);
    EngineFixture::TearDown();
  }
  // An engine in copy mode on `printer`, its layout as the print page leaves it.
  std::unique_ptr<scan::CScanEngine> CopyEngine(int copies, const std::string& printer = "pages") {
    // The order matters: the device names and mode are set before the printer DC is made from
    // them, and the metrics read from that DC go into the settings before the layout is
    // calculated.
    auto engine = MakeEngine();
    scan::CScanSettings& s = engine->m_settings;
    s.m_bCopyMode = 1;
    s.m_nCopies = copies;
    s.m_bScaleFit = 1;
    s.m_bOffsetCenter = 1;
    s.m_strPrinter = printer;
    s.SetDevNames("Fake Printer", printer.c_str(), "fake:/pages");
    s.CreateDevMode(printer.c_str(), nullptr);
    scan::CScanPrinterDC dc;
    if (s.CreatePrinterDC(dc)) scan::ReadPrinterMetrics(s, dc);
    scan::CalcPrintLayout(s, 210, 297);
    return engine;
  }
  std::string StatusText(int i, int n) const { return scan::ScanStrings().Format(1587, i, n); }

  plat::test::FakePrintSystem fake_;
};

TEST_F(CopyPrintTest, ThreeCopiesGiveThreeSheetsOfOneJob) {
  auto engine = CopyEngine(3);
  ASSERT_GT(engine->m_settings.m_dPrintPixelScale, 0);
  ASSERT_TRUE(engine->Scan()) << Trace();
  EXPECT_TRUE(host_.prompts.empty()) << Trace();
  EXPECT_EQ(host_.printStatus, (std::vector<std::string>{StatusText(1, 3), StatusText(2, 3), StatusText(3, 3)}));
  // Each print status makes the window visible, so this holds only if the engine hid it after the
  // last copy.
  EXPECT_FALSE(host_.statusVisible);
  ASSERT_EQ(fake_.jobs.size(), 1u);
  EXPECT_TRUE(fake_.jobs[0].finished);
  EXPECT_EQ(fake_.jobs[0].format, "application/pdf");
  EXPECT_EQ(PdfPages(fake_.jobs[0].bytes), 3u);
  EXPECT_TRUE(host_.documents_.empty()) << "copies go to the printer only";
  EXPECT_FALSE(engine->m_bPrintStarted);
}

TEST_F(CopyPrintTest, CancelAtTheSecondCopyLeavesNoJob) {
  auto engine = CopyEngine(3);
  // The host stores the text before it calls this hook, so the cancelled second copy is still
  // among the two statuses expected below.
  host_.onPrintStatus = [&](const std::string& text) {
    if (text == StatusText(2, 3)) ui::SetUserAbort(true);
  };
  engine->Scan();
  EXPECT_EQ(host_.printStatus.size(), 2u);
  // Holds both when the job was removed and when it was left unfinished.
  for (const auto& job : fake_.jobs) EXPECT_FALSE(job.finished);
}

TEST_F(CopyPrintTest, APrinterThatIsGoneStopsBeforeAnyLine) {
  auto engine = CopyEngine(1);
  // The layout was made on the reachable printer. Only the device names are changed afterwards, to
  // a destination the fake system doesn't list.
  engine->m_settings.SetDevNames("Fake Printer", "gone", "fake:/gone");
  EXPECT_FALSE(engine->Scan());
  ASSERT_EQ(host_.prompts, (std::vector<int>{1306}));
  // MakeEngine emptied the recorder after opening, so these counts cover the calls of Scan alone.
  EXPECT_EQ(recorder_.Count("NKGetImage"), 0u);
  EXPECT_EQ(recorder_.Count("NKScanStop"), 1u);
  EXPECT_TRUE(fake_.jobs.empty());
}

TEST_F(CopyPrintTest, APrinterWithoutStretchingPrintsNothing) {
  auto engine = CopyEngine(2);
  // The hook runs at the status of the first copy and leaves the DC with plain bit copies as its
  // one raster capability.
  host_.onPrintStatus = [&](const std::string&) { engine->m_dcPrinter.OverrideRasterCaps(plat::RC_BITBLT); };
  engine->Scan();
  EXPECT_EQ(host_.printStatus.size(), 1u) << "the first copy fails, the job is dropped";
  for (const auto& job : fake_.jobs) EXPECT_FALSE(job.finished);
}

}  // namespace
}  // namespace scantest
