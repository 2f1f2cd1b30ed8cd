/*
 * Tests print jobs written to a plain file, to the fake print system and to CUPS. A job is
 * started, takes one or more writes and ends with Finish, Cancel or its mere destruction; the
 * tests check the outcome of each ending. The CUPS tests build a PrintScheduler before they use
 * CupsPrintSystem, so that the lookups find its two queues instead of the machine's own printers.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/print/CupsPrintSystem.h"
#include "platform/print/test/FakePrintSystem.h"
#include "tests/platform/TestFolder.h"
#include "tests/platform/print/PrintScheduler.h"

namespace plat {
namespace {

using kelda::test::PrintScheduler;

TEST(RawPrintFile, BytesBecomeTheFileAtTheEndAndACancelLeavesNone) {
  TestFolder folder;
  auto path = folder.path() / "out.prn";
  {
    auto job = StartRawFile(path);
    ASSERT_TRUE(job);
    EXPECT_EQ(job->Write("abc", 3), 3u);
    // The target name must not appear before Finish, so nobody can read half a file.
    EXPECT_FALSE(std::filesystem::exists(path));
    EXPECT_TRUE(job->Finish());
  }
  EXPECT_EQ(PrintScheduler::Read(path), "abc");
  {
    // This job targets the file that already exists. Cancelling it must keep the old content,
    // "abc".
    auto job = StartRawFile(path);
    ASSERT_TRUE(job);
    job->Write("xyz!", 4);
    job->Cancel();
  }
  {
    auto job = StartRawFile(folder.path() / "gone.prn");
    job->Write("xyz!", 4);
  }  // destroyed without Finish
  EXPECT_EQ(PrintScheduler::Read(path), "abc");
  EXPECT_FALSE(std::filesystem::exists(folder.path() / "gone.prn"));
  // Any work file left behind by the three jobs would be counted here; only out.prn may remain.
  size_t entries = 0;
  for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(folder.path()))
    ++entries;
  EXPECT_EQ(entries, 1u);
  EXPECT_FALSE(StartRawFile(folder.path() / "no/such/folder.prn"));
}

TEST(FakePrintSystem, InstallsItselfAndTakesShortWritesOnRequest) {
  {
    // The fake takes the place of ThePrintSystem() while it lives. After this scope the CUPS
    // system must be back, which the last check of the test looks at.
    test::FakePrintSystem fake;
    EXPECT_EQ(&ThePrintSystem(), &fake);
    fake.destinations = {test::FakePrintSystem::Make("a", false),
                         test::FakePrintSystem::Make("b", true)};
    ASSERT_TRUE(fake.Default());
    EXPECT_EQ(fake.Default()->Name(), "b");
    EXPECT_FALSE(fake.Find("c"));
    EXPECT_FALSE(fake.StartRawJob("c", "t"));
    // The limit counts over the whole job: the first write takes 4 bytes, the second only 1 of its
    // 4, which leaves "12345".
    fake.shortWriteAt = 5;
    auto job = fake.StartRawJob("a", "title");
    EXPECT_EQ(job->Write("1234", 4), 4u);
    EXPECT_EQ(job->Write("5678", 4), 1u);
    // Destroying the job without Finish has to be recorded as a cancel.
    job.reset();
    EXPECT_EQ(fake.jobs[0].bytes, "12345");
    EXPECT_TRUE(fake.jobs[0].cancelled);
  }
  EXPECT_NE(dynamic_cast<CupsPrintSystem*>(&ThePrintSystem()), nullptr);
}

TEST(CupsPrintSystem, DestinationsOfThePrivateScheduler) {
  PrintScheduler scheduler;
  ASSERT_TRUE(scheduler.Ok()) << scheduler.Log();
  CupsPrintSystem cups;
  std::vector<PrintDestination> all = cups.Destinations();
  ASSERT_EQ(all.size(), 2u);
  std::optional<PrintDestination> pages = cups.Find("pages");
  std::optional<PrintDestination> plotter = cups.Find("plotter");
  ASSERT_TRUE(pages && plotter);
  EXPECT_FALSE(cups.Find("nothing"));
  ASSERT_TRUE(cups.Default());
  EXPECT_EQ(cups.Default()->Name(), "pages");
  EXPECT_TRUE(pages->names.isDefault);
  EXPECT_FALSE(plotter->names.isDefault);
  EXPECT_EQ(pages->names.driver, "Test Pages");
  EXPECT_EQ(pages->names.port, "tofile:" + scheduler.PagesOut().string());
  EXPECT_EQ(plotter->names.port, "tofile:" + scheduler.RawOut().string());

  ASSERT_EQ(pages->resolutions, std::vector<int>{576});
  EXPECT_EQ(pages->ResolutionFor(pages->defaultMode), 576);
  const PrintPaper* a4 = pages->PaperFor(pages->defaultMode);
  ASSERT_TRUE(a4);
  EXPECT_EQ(a4->code, DMPAPER_A4);
  // Sizes are in tenths of a millimetre: 595 * 254 / 72 is 2099.03, and 842 * 254 / 72 is 2970.4.
  EXPECT_EQ(a4->width, 2099);  // 595 pt
  EXPECT_EQ(a4->length, 2970);
  // The page description's printable area: 18 pt left and right, 36 pt top and bottom.
  EXPECT_EQ(a4->left, 64);
  // The right margin is 595 - 577 = 18 pt, or 63.5 tenths of a millimetre, expected as 64. The top
  // one is 842 - 806 = 36 pt, exactly 127.
  EXPECT_EQ(a4->right, 64);
  EXPECT_EQ(a4->top, 127);
  EXPECT_EQ(a4->bottom, 127);
  bool letter = false;
  for (const PrintPaper& p : pages->papers) letter |= p.code == DMPAPER_LETTER;
  EXPECT_TRUE(letter);
  const PrintMode& m = pages->defaultMode;
  EXPECT_EQ(m.deviceName, "pages");
  EXPECT_EQ(m.paperSize, DMPAPER_A4);
  EXPECT_EQ(m.printQuality, 576);
  EXPECT_FALSE(m.Landscape());
}

TEST(CupsPrintSystem, RawJobsArriveByteForByteAndACancelPrintsNothing) {
  PrintScheduler scheduler;
  ASSERT_TRUE(scheduler.Ok()) << scheduler.Log();
  CupsPrintSystem cups;
  std::string error;
  EXPECT_FALSE(cups.StartRawJob("nothing", "t", &error));
  EXPECT_FALSE(error.empty());

  // Every byte value, and a write larger than any buffer on the way.
  std::string bytes;
  // 7 and 256 have no common factor, so i * 7 % 256 passes through all 256 values before it
  // repeats.
  for (int i = 0; i < 300000; ++i) bytes.push_back(static_cast<char>(i * 7 % 256));
  {
    // Started before the real job, so if it were printed after all, its file would turn up beside
    // the other one.
    auto cancelled = cups.StartRawJob("plotter", "cancelled");
    ASSERT_TRUE(cancelled);
    EXPECT_EQ(cancelled->Write("\33E", 2), 2u);
    cancelled->Cancel();
  }
  auto job = cups.StartRawJob("plotter", "ジョブ");
  ASSERT_TRUE(job);
  EXPECT_EQ(job->Write(bytes.data(), 1000), 1000u);
  EXPECT_EQ(job->Write(bytes.data() + 1000, bytes.size() - 1000), bytes.size() - 1000);
  EXPECT_TRUE(job->Finish());
  std::vector<std::string> out = PrintScheduler::WaitForJobs(scheduler.RawOut(), 1);
  ASSERT_EQ(out.size(), 1u) << scheduler.Log();
  // Comparing inside EXPECT_TRUE keeps a failure from printing 300000 bytes.
  EXPECT_TRUE(out[0] == bytes);
  // WaitForJobs returns as soon as one file is there, so the queue has to be empty before a second
  // look can rule out another.
  ASSERT_TRUE(scheduler.WaitIdle());
  // Only the finished job reached the backend.
  EXPECT_EQ(PrintScheduler::WaitForJobs(scheduler.RawOut(), 1).size(), 1u);
}

}  // namespace
}  // namespace plat
