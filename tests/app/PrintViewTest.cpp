// The main view's print commands: every page of the document as one job, the page setup's
// print button printing at once.

#include <gtest/gtest.h>

#include "app/PrintSetupDialog.h"
#include "platform/print/test/FakePrintSystem.h"
#include "tests/app/AppTestSupport.h"
#include "tests/app/PrintTestSupport.h"
#include "tests/app/ViewTestSupport.h"

namespace {

using plat::test::FakePrintSystem;

class PrintView : public viewtest::ViewFixture {
 protected:
  PrintView() { fake.destinations = {FakePrintSystem::Make("plotter", true)}; }
  FakePrintSystem fake;
};

TEST_F(PrintView, EveryPageGoesOutInOneRawJobAndThePageSetupPrintsAtOnce) {
  apptest::ScopedPrintOptions options(0, 100, TRUE, FALSE, 1);
  AddPage(apptest::Mono(64, 10, 0xFF));
  AddPage(apptest::Mono(64, 20, 0x0F));
  Show(kW, kH);
  h.printDialog = [&](ui::PrintDialogData& pd) {
    EXPECT_EQ(pd.maxPage, 2);
    pd.names = std::make_unique<plat::PrintNames>(fake.destinations[0].names);
    pd.mode = std::make_unique<plat::PrintMode>(fake.destinations[0].defaultMode);
    return ui::IDOK;
  };
  view->OnFilePrint();
  ASSERT_EQ(fake.jobs.size(), 1u);
  EXPECT_TRUE(fake.jobs[0].finished);
  // Two pages: two headers and two trailers of the maker's protocol.
  const std::string& bytes = fake.jobs[0].bytes;
  EXPECT_EQ(bytes.find("VELTRANE"), 0u);
  EXPECT_NE(bytes.find("VELTRANE", 8), std::string::npos);
  EXPECT_EQ(bytes.substr(bytes.size() - 3), "F0,");

  h.OnModal(kelda::CPrintSetupDialog::IDD, [](ui::test::DialogDriver& d) {
    EXPECT_TRUE(d.Click(kelda::CPrintSetupDialog::kPrintNow));
  });
  view->OnFilePrintSetup();
  h.Pump();
  EXPECT_EQ(fake.jobs.size(), 2u);
}

}  // namespace
