// The scan engine on an emulated RKQ847-75 through the scanner library's exports: the dialog's
// opening, pages into documents and straight into files, the sheet's end, the eject, batch runs,
// the start's questions and limits, prescan live values and the kept preview.

#include <atomic>
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <tuple>
#include <vector>

#include "app/QUILLARNDoc.h"
#include "image/Dib.h"
#include "image/DibMono.h"
#include "platform/ui/Prompter.h"
#include "scan/ScanRules.h"
#include "tests/filters/FilterTestUtil.h"
#include "tests/scan/EngineTestSupport.h"

namespace scantest {
namespace {

namespace fs = std::filesystem;
// The page MakeEngine's settings give at 100 dpi. The window is 9921 units of 1/1200 inch wide;
// 9921 / 12 leaves 826 whole pixels, and 824 is the next width below that fills whole bytes, so a
// bilevel line takes 824 / 8 = 103 bytes. The three values belong together: changing one alone
// breaks the size checks and the line offsets in ShortSheet.
constexpr int kWidth = 824, kLines = 1169, kLineBytes = 103;

using ScanEngineTest = EngineFixture;

TEST_F(ScanEngineTest, OpeningCorrectsTheSettingsAndSendsTheStageModes) {
  auto engine = MakeEngine(false);
  engine->m_settings.m_nAutoEject = 3;
  ASSERT_TRUE(engine->OpenForDialog());
  std::vector<int64_t> modes;
  for (const Call& c : recorder_.Named("NKSetStageMode")) modes.push_back(c.args[0]);
  // Comparing whole vectors checks the order and the number of calls as well as the values: a
  // third stage mode, or the two swapped, fails here.
  EXPECT_EQ(modes, (std::vector<int64_t>{30, -2}));
  // Opening for the dialog doesn't keep the scanner: the one close has already been recorded when
  // OpenForDialog returns.
  EXPECT_EQ(recorder_.Count("NKClose"), 1u);
  EXPECT_EQ(engine->m_strModel, "RKQ847-75");
  EXPECT_NE(engine->m_strTitle.find("RKQ847-75"), std::string::npos);
  EXPECT_EQ(engine->m_settings.m_bHasFrontEdgeDetect, 1);
}

// The expected image comes from a second scan that goes to the library with the engine's own
// parameters and bypasses the engine. This works because the emulated scanner delivers the same
// page for the same parameters, so any differing byte was changed on the way into the document.
TEST_F(ScanEngineTest, PageIntoADocumentEqualsADirectScan) {
  auto engine = MakeEngine();
  ASSERT_TRUE(engine->Scan()) << Trace();
  EXPECT_TRUE(host_.prompts.empty());
  ASSERT_EQ(host_.documents_.size(), 1u);
  kelda::CQUILLARNDoc& doc = *host_.documents_[0];
  ASSERT_EQ(doc.GetPageCount(), 1);
  img::CDib& dib = *doc.GetPage(0).m_pDib;
  EXPECT_EQ(dib.GetWidth(), kWidth);
  EXPECT_EQ(dib.GetHeight(), kLines);
  EXPECT_EQ(doc.m_strModel, "RKQ847-75");
  const NKScanParams params = engine->m_params;
  // The unary plus hands the macro a promoted copy of the value, so that no reference is bound to
  // the member of the parameter struct.
  EXPECT_EQ(+params.width, 9921);
  const std::vector<uint8_t> direct = DirectScan(params, kLineBytes, kLines);
  ASSERT_EQ(direct.size(), static_cast<size_t>(kLineBytes) * kLines);
  // EXPECT_TRUE on the comparison, not EXPECT_EQ, keeps a mismatch from printing two vectors of
  // 103 * 1169 = 120407 bytes.
  EXPECT_TRUE(ImageLines(dib, kLineBytes) == direct);
  EXPECT_EQ(engine->m_settings.m_nPagesDone, 1);
}

TEST_F(ScanEngineTest, StraightToFileWritesGroup4PagesWithAutomaticNames) {
  auto engine = MakeEngine();
  scan::CScanSettings& s = engine->m_settings;
  s.m_bDirectFileSave = 1;
  s.m_bAutoFileName = 1;
  s.m_nFileType = FLT_TYPE_TIFF_G4_MSB;
  bool imageDuringScan = false;
  // m_pImage has to be looked at while the lines come in, since its state after Scan says nothing
  // about the scan itself. The |= keeps a single sighting in either of the two scans.
  host_.onDraw = [&](const unsigned char*, int, int, int) { imageDuringScan |= engine->m_pImage != nullptr; };
  ASSERT_TRUE(engine->Scan()) << Trace();
  ASSERT_TRUE(engine->Scan()) << Trace();
  EXPECT_FALSE(imageDuringScan);
  EXPECT_TRUE(host_.documents_.empty());
  EXPECT_TRUE(fs::exists(Folder() + "/SCAN0001.TIF"));
  EXPECT_TRUE(fs::exists(Folder() + "/SCAN0002.TIF"));
  // The setting holds the name for the next page: two saved files have moved it on from 0001 to
  // 0003.
  EXPECT_EQ(s.m_strFileName, "SCAN0003.TIF");
  // GTEST_SKIP leaves the test at this point, so the checks that need no outside tool stand above
  // it and have already run.
  if (!flt::test::ToolInstalled("tiffinfo")) GTEST_SKIP() << "tiffinfo missing";
  const std::string info = Shell("tiffinfo '" + Folder() + "/SCAN0001.TIF' 2>&1");
  EXPECT_NE(info.find("Image Width: 824 Image Length: 1169"), std::string::npos) << info;
  EXPECT_NE(info.find("Resolution: 100, 100"), std::string::npos) << info;
  EXPECT_NE(info.find("CCITT Group 4"), std::string::npos) << info;
  EXPECT_NE(info.find("min-is-white"), std::string::npos) << info;
  EXPECT_NE(info.find("Make: VELTRANE"), std::string::npos) << info;
  EXPECT_NE(info.find("Model: RKQ847-75"), std::string::npos) << info;
  if (!flt::test::ToolInstalled("tiffcp") || !flt::test::ToolInstalled("tifftopnm")) GTEST_SKIP();
  // m_params is left from the second scan while the file read back is the first one. The settings
  // didn't change in between, so both describe the same page.
  const std::vector<uint8_t> direct = DirectScan(engine->m_params, kLineBytes, kLines);
  const std::vector<uint8_t> peer = PeerBilevelRows(Folder() + "/SCAN0001.TIF", kLineBytes, kLines);
  ASSERT_EQ(peer.size(), direct.size());
  // Walking to the first differing byte gives the failure message an offset and both values. The
  // streamed operands are evaluated only when the check fails, so peer[first] isn't read when
  // first has reached the end.
  size_t first = 0;
  while (first < peer.size() && peer[first] == direct[first]) ++first;
  EXPECT_EQ(first, peer.size()) << int(peer[first]) << " vs " << int(direct[first]);
}

}  // namespace
}  // namespace scantest

namespace scantest {
namespace {

// Lets a test shorten the emulated sheet. The hook sits between the engine and the real
// NKGetImage: it passes on real lines up to the chosen count and then makes up the end-of-sheet
// results, so the engine's handling of them is tested with true image data.
class SheetEndTest : public ScanEngineTest {
 protected:
  // The sheet ends after `lines` lines: the block that reaches its end reports 16, later reads 17.
  void ShortSheet(int lines) {
    // The counter lives on the heap because the hook runs long after ShortSheet has returned, and
    // a lambda that captures by value can't change its own copies. It counts over the life of the
    // hook, not per scan, so a new scan needs a new call of ShortSheet.
    auto delivered = std::make_shared<int>(0);
    recorder_.getImage = [=](uint8_t* buffer, int32_t max, int32_t* read, int32_t* pending) {
      *read = *pending = 0;
      // With a sheet of 0 lines this already answers the very first read, and the library isn't
      // asked at all.
      if (*delivered >= lines) return int32_t{NK_ERR_END_OF_IMAGE};
      // Whole blocks, however the library hands its lines over.
      const int32_t want = std::min(max, lines - *delivered);
      const int32_t lineBytes = kLineBytes;
      int32_t r = NK_OK;
      // Gathers lines until the wanted number is there or the library returns something other than
      // NK_OK. A partial hand-over by the library therefore doesn't reach the engine as a short
      // block.
      while (r == NK_OK && *read < want) {
        int32_t got = 0;
        // The offset takes 103 bytes a line, so the hook fits only the 824-pixel bilevel page.
        r = ::NKGetImage(buffer + static_cast<size_t>(*read) * lineBytes, want - *read, &got, pending);
        *read += got;
      }
      *delivered += *read;
      // The last block carries its lines and the end result together. For 600 lines and a max of
      // 256, the reads give 256, 256 and 88 lines; the third returns NK_ERR_NO_DATA_YET with its
      // 88 lines, and a fourth would return NK_ERR_END_OF_IMAGE with none. Another result from the
      // library is passed on unchanged.
      return r == NK_OK && *delivered >= lines ? int32_t{NK_ERR_NO_DATA_YET} : r;
    };
  }
  // Gives null unless the scan left exactly one document with exactly one page, so the callers'
  // null check covers both counts. The document in host_ keeps ownership of the image.
  img::CDib* Page() {
    if (host_.documents_.size() != 1 || host_.documents_[0]->GetPageCount() != 1) return nullptr;
    return host_.documents_[0]->GetPage(0).m_pDib.get();
  }
};

// With m_nEndOfMedium at 2 the engine asks nothing: 600 lines come from the sheet and the
// remaining 569 are filled in to reach 1169.
TEST_F(SheetEndTest, FillSettingPadsWhiteToTheFullLength) {
  auto engine = MakeEngine();
  engine->m_settings.m_nEndOfMedium = 2;
  ShortSheet(600);
  ASSERT_TRUE(engine->Scan()) << Trace();
  EXPECT_TRUE(host_.prompts.empty());
  img::CDib* dib = Page();
  ASSERT_NE(dib, nullptr);
  EXPECT_EQ(dib->GetHeight(), kLines);
  const std::vector<uint8_t> lines = ImageLines(*dib, kLineBytes);
  ASSERT_EQ(lines.size(), static_cast<size_t>(kLineBytes) * kLines);
  // White is a 0 bit in these bilevel pages, so a padded line consists of zero bytes.
  EXPECT_TRUE(std::all_of(lines.begin() + 600 * kLineBytes, lines.end(), [](uint8_t b) { return b == 0; }));
  // The scanned part must hold some ink. Without this check a page that was blank throughout would
  // pass.
  EXPECT_FALSE(std::all_of(lines.begin(), lines.begin() + 600 * kLineBytes, [](uint8_t b) { return b == 0; }));
}

// With m_nEndOfMedium at 0 the engine asks 1110. No cuts the page to the 600 lines received, and
// the scan still counts as a success.
TEST_F(SheetEndTest, AskSettingNoKeepsTheScannedLines) {
  auto engine = MakeEngine();
  engine->m_settings.m_nEndOfMedium = 0;
  host_.answers[1110] = {ui::IDNO};
  ShortSheet(600);
  ASSERT_TRUE(engine->Scan()) << Trace();
  EXPECT_EQ(host_.prompts, (std::vector<int>{1110}));
  img::CDib* dib = Page();
  ASSERT_NE(dib, nullptr);
  EXPECT_EQ(dib->GetHeight(), 600);
}

// Neither row gets as far as question 1110, although the setting is to ask. With 100 lines the
// first read already reports the sheet's end along with its data, which gives 1271; with 0 lines
// it brings only the end of the image, which gives 1111.
TEST_F(SheetEndTest, EndsBeforeAnyLineIsPassedOn) {
  struct Row {
    const char* what;
    int sheetLines;
    int message;
  } rows[] = {{"sheet ends inside the first block", 100, 1271}, {"image ends before any line", 0, 1111}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    host_.prompts.clear();
    host_.documents_.clear();
    auto engine = MakeEngine();
    engine->m_settings.m_nEndOfMedium = 0;
    // Called afresh for each row, which also starts the count of delivered lines at zero again.
    ShortSheet(r.sheetLines);
    EXPECT_FALSE(engine->Scan());
    EXPECT_EQ(host_.prompts, (std::vector<int>{r.message}));
    EXPECT_TRUE(host_.documents_.empty());
    // The recorder isn't cleared between the rows, so this compares the totals so far: a failed
    // scan has to close what it opened.
    EXPECT_EQ(recorder_.Count("NKClose"), recorder_.Count("NKOpen"));
  }
}

TEST_F(ScanEngineTest, EjectRetriesOnTheClock) {
  auto engine = MakeEngine();
  engine->m_settings.m_nAutoEject = 1;
  std::vector<uint64_t> ticks;
  // Success would come only with the tenth call. That the list ends at five shows the engine
  // giving up by itself, and Scan still returns true because the page is already in.
  recorder_.loadMedium = [&](int16_t) {
    ticks.push_back(clock_.TickMs());
    return int32_t{ticks.size() < 10 ? NK_ERR_NOT_READY : NK_OK};
  };
  const uint64_t start = clock_.TickMs();
  ASSERT_TRUE(engine->Scan()) << Trace();
  ASSERT_EQ(ticks.size(), 5u);
  // The start was taken before Scan, so the attempts fall at 1000, 2000, up to 5000 ms: there is a
  // pause before the first attempt too, and the scan itself adds nothing to the test clock.
  for (size_t i = 0; i < ticks.size(); ++i) EXPECT_EQ(ticks[i] - start, 1000 * (i + 1)) << i;
  for (const Call& c : recorder_.Named("NKSetLoadMedium")) EXPECT_EQ(c.args[0], 0);

  // One success ends the attempts; mode 0 pauses once and sends nothing.
  ticks.clear();
  recorder_.loadMedium = [&](int16_t) {
    ticks.push_back(clock_.TickMs());
    return int32_t{NK_OK};
  };
  auto second = MakeEngine();
  second->m_settings.m_nAutoEject = 1;
  ASSERT_TRUE(second->Scan());
  EXPECT_EQ(ticks.size(), 1u);
  ticks.clear();
  auto third = MakeEngine();
  third->m_settings.m_nAutoEject = 0;
  // SleptMs is a running total over all engines of this test, so only the difference belongs to
  // the third scan.
  const uint64_t before = clock_.SleptMs();
  ASSERT_TRUE(third->Scan());
  EXPECT_TRUE(ticks.empty());
  EXPECT_EQ(clock_.SleptMs() - before, 1000u);
}

}  // namespace
}  // namespace scantest

namespace scantest {
namespace {

// Pages of a TIFF file, by the peer tool.
int TiffPages(const std::string& path) {
  const std::string info = Shell("tiffinfo '" + path + "' 2>/dev/null");
  int pages = 0;
  // tiffinfo prints one "TIFF Directory" heading for each page, and the search restarts one
  // character after each hit. Without the tool the output is empty and the result 0, which is why
  // callers ask ToolInstalled first.
  for (size_t at = info.find("TIFF Directory"); at != std::string::npos; at = info.find("TIFF Directory", at + 1))
    ++pages;
  return pages;
}

// Runs several pages through one engine and stops at a chosen one. The start hook counts pages and
// the read hook looks at that count, so a test can aim a result at a page without knowing how many
// reads a page takes. Tests set recorder_.status themselves after calling Batch.
class BatchTest : public ScanEngineTest {
 protected:
  // A batch run of Group 4 pages into one file: `status` answers the sheet-still-in query of
  // every page after the first; the image of `stopPage` (1-based) gets `stopResult` at its first read.
  std::unique_ptr<scan::CScanEngine> Batch(int stopPage, int32_t stopResult) {
    auto engine = MakeEngine();
    scan::CScanSettings& s = engine->m_settings;
    s.m_bBatchScan = 1;
    s.m_bDirectFileSave = 1;
    s.m_nFileType = FLT_TYPE_TIFF_G4_MULTI_MSB;
    recorder_.statusEx = [](uint32_t* detail) {
      *detail = 0;
      return int32_t{NK_OK};
    };
    auto page = std::make_shared<int>(0);
    // The count goes up with each scanner start, so during the first page it is 1. The result -1
    // overrides nothing: the real start goes ahead, and the forwarded reads depend on it.
    recorder_.scanStart = [page](int32_t) {
      ++*page;
      return int32_t{-1};
    };
    recorder_.getImage = [page, stopPage, stopResult](uint8_t* b, int32_t max, int32_t* read, int32_t* pending) {
      // Both hooks hold the same shared counter. On the chosen page the result comes with zero
      // lines, so nothing of that page reaches the file.
      if (*page == stopPage) {
        *read = *pending = 0;
        return stopResult;
      }
      return ::NKGetImage(b, max, read, pending);
    };
    return engine;
  }
  std::string File() const { return Folder() + "/SCAN0001.TIF"; }
};

TEST_F(BatchTest, NextSheetWaitsForTheLastOneToLeave) {
  auto engine = Batch(3, NK_ERR_STOP_BUTTON);
  int queries = 0;
  // NK_OK means the sheet is still in. Page 2 gets it three times and goes on at the fourth query;
  // page 3 goes on at its first, the fifth in all. That makes the count of 5 below and the single
  // showing of the wait message.
  recorder_.status = [&]() { return int32_t{++queries <= 3 ? NK_OK : NK_ERR_NOT_READY}; };
  const uint64_t start = clock_.SleptMs();
  EXPECT_FALSE(engine->Scan());
  // Page 2 waited while the sheet was in (three polls of 500 ms); page 3 did not.
  EXPECT_EQ(host_.statusShown, 1);
  EXPECT_FALSE(host_.statusVisible);
  // A lower bound, because the run may sleep for other reasons as well, such as the pause around
  // the eject.
  EXPECT_GE(clock_.SleptMs() - start, 1500u);
  EXPECT_EQ(recorder_.Count("NKGetScannerStatus"), 5u);
  // The stop button ended the batch quietly and the two pages make the file.
  EXPECT_TRUE(host_.prompts.empty()) << Trace();
  ASSERT_TRUE(fs::exists(File()));
  if (flt::test::ToolInstalled("tiffinfo")) {
    EXPECT_EQ(TiffPages(File()), 2);
  }
}

TEST_F(BatchTest, StopButtonInPageTwoKeepsPageOne) {
  auto engine = Batch(2, NK_ERR_STOP_BUTTON);
  recorder_.status = []() { return int32_t{NK_ERR_NOT_READY}; };
  // Scan reports false for the batch as a whole even though page 1 is kept, so the result alone
  // doesn't tell whether a file was written.
  EXPECT_FALSE(engine->Scan());
  EXPECT_TRUE(host_.prompts.empty()) << Trace();
  ASSERT_TRUE(fs::exists(File()));
  if (flt::test::ToolInstalled("tiffinfo")) {
    EXPECT_EQ(TiffPages(File()), 1);
  }
  // A committed file moves the automatic name on.
  EXPECT_EQ(engine->m_settings.m_strFileName, engine->m_settings.m_bAutoFileName ? "SCAN0002.TIF" : "SCAN0001.TIF");
}

// Unlike the stop button, a cancel throws away the whole file: in the second row page 1 is already
// complete and still goes with it.
TEST_F(BatchTest, CancelAbandonsTheFile) {
  struct Row {
    const char* what;
    int cancelPage;
  } rows[] = {{"single page", 1}, {"page 2 of a multi-page file", 2}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    // Page 99 is never reached, so the read hook only forwards here and the cancel is the one
    // thing that ends the scan.
    auto engine = Batch(99, NK_OK);
    if (r.cancelPage == 1) {
      engine->m_settings.m_bBatchScan = 0;
      engine->m_settings.m_nFileType = FLT_TYPE_TIFF_G4_MSB;
    }
    recorder_.status = []() { return int32_t{NK_ERR_NOT_READY}; };
    // Cancel once the page has shown some lines.
    host_.onDraw = [&](const unsigned char*, int first, int, int) {
      // m_nPageIndex counts from 0 and cancelPage from 1. Waiting for first > 0 puts the stop
      // after the page's first lines, when the file is already in progress.
      if (engine->m_settings.m_nPageIndex == r.cancelPage - 1 && first > 0) engine->RequestStop();
    };
    EXPECT_FALSE(engine->Scan());
    EXPECT_TRUE(host_.prompts.empty());
    EXPECT_FALSE(fs::exists(File()));
    EXPECT_TRUE(host_.documents_.empty());
    // The callback refers to the engine and the row of this pass, so it has to go before they do.
    host_.onDraw = nullptr;
  }
}

TEST_F(ScanEngineTest, StartQuestionsAndLimits) {
  // Missing folder.
  {
    auto engine = MakeEngine();
    engine->m_settings.m_bDirectFileSave = 1;
    engine->m_settings.m_strDirectoryName = Folder() + "/missing";
    EXPECT_FALSE(engine->Scan());
    EXPECT_EQ(host_.prompts, (std::vector<int>{1307}));
  }
  // An existing file asks, unless the switch "o" was given; No scans nothing.
  std::ofstream(Folder() + "/SCAN0001.TIF") << "old";
  // The loop value is also the expected result: with the switch off, the answer No makes Scan
  // return 0 with no scanner start; with it on, the scan runs and returns 1. The answer stays in
  // place both times, so the second pass shows that it isn't asked for.
  for (BOOL noPrompt : {0, 1}) {
    host_.prompts.clear();
    recorder_.calls.clear();
    host_.answers[1156] = {ui::IDNO};
    auto engine = MakeEngine();
    engine->m_settings.m_bDirectFileSave = 1;
    engine->m_settings.m_nFileType = FLT_TYPE_TIFF_G4_MSB;
    engine->m_bNoOverwritePrompt = noPrompt;
    EXPECT_EQ(engine->Scan(), noPrompt);
    EXPECT_EQ(host_.prompts, noPrompt ? std::vector<int>{} : std::vector<int>{1156});
    EXPECT_EQ(recorder_.Count("NKScanStart"), noPrompt ? 1u : 0u);
  }
  host_.answers.clear();
  // Not ready and warming up ask 1109; Yes tries again.
  {
    host_.prompts.clear();
    recorder_.calls.clear();
    int starts = 0;
    // The first start returns 9, the second 24, and the third goes ahead. With no answer entered
    // for 1109 the host says Yes, which makes two questions and three starts.
    recorder_.scanStart = [&](int32_t) { return int32_t{++starts == 1 ? 9 : starts == 2 ? 24 : -1}; };
    auto engine = MakeEngine();
    EXPECT_TRUE(engine->Scan());
    EXPECT_EQ(host_.prompts, (std::vector<int>{1109, 1109}));
    EXPECT_EQ(recorder_.Count("NKScanStart"), 3u);
    // Back at zero, so the first start returns 9 again and the No ends the scan after one
    // question.
    starts = 0;
    host_.prompts.clear();
    host_.answers[1109] = {ui::IDNO};
    auto refused = MakeEngine();
    EXPECT_FALSE(refused->Scan());
    EXPECT_EQ(host_.prompts, (std::vector<int>{1109}));
    // The hook refers to starts, which ends with this block.
    recorder_.scanStart = nullptr;
  }
}

TEST_F(ScanEngineTest, SizeQuestionAndFileLimits) {
  // 24-bit, quality 0, 1200 dpi, the widest window over 10 m: the question, No scans nothing.
  host_.answers[1400] = {ui::IDNO};
  auto engine = MakeEngine();
  scan::CScanSettings& s = engine->m_settings;
  s.m_nOutput = 5;
  s.m_nScanQuality = 0;
  s.m_nResolution = 1200;
  s.m_strPaperSizeName = "";
  s.m_nScanWidth = s.m_nScanWidthMax;
  // Lengths are in 1/1200 inch: 10000 mm * 1200 / 25.4 gives 472440 after truncation.
  s.m_nScanLength = static_cast<int>(10000.0 * 1200 / 25.4);
  EXPECT_FALSE(engine->Scan());
  EXPECT_EQ(host_.prompts, (std::vector<int>{1400}));
  EXPECT_EQ(recorder_.Count("NKScanStart"), 0u);

  // 65535 lines pass the limit of the size-limited types (the next check, an existing file, asks),
  // 65536 stop with 1172 before the scanner starts.
  std::ofstream(Folder() + "/SCAN0001.TIF") << "old";
  struct Row {
    int type, output;
  } rows[] = {{1, 0}, {9, 0}, {33, 2}, {35, 2}, {36, 2}, {37, 2}, {38, 2}, {39, 2}, {39, 5}};
  for (const Row& r : rows) {
    // Tests both sides of the limit. 65535 is the largest number that 16 bits hold, and 65536 is
    // the first beyond it.
    for (int lines : {65535, 65536}) {
      SCOPED_TRACE(std::to_string(r.type) + "/" + std::to_string(r.output) + " " + std::to_string(lines));
      host_.prompts.clear();
      host_.answers[1156] = {ui::IDNO};
      auto limited = MakeEngine();
      scan::CScanSettings& t = limited->m_settings;
      t.m_bDirectFileSave = 1;
      t.m_nFileType = r.type;
      t.m_nOutput = r.output;
      t.m_strPaperSizeName = "";
      t.m_nScanWidth = 9921;
      // A line at 100 dpi is 12 units of 1/1200 inch, so the two lengths are 786420 and 786432.
      t.m_nScanLength = lines * 12;
      EXPECT_FALSE(limited->Scan());
      // Question 1156 comes after the limit check, so seeing it proves that 65535 lines passed.
      // Its answer No then ends the scan, which spares the test from reading such a long page.
      EXPECT_EQ(host_.prompts, (std::vector<int>{lines == 65535 ? 1156 : 1172}));
    }
  }
}

// A document holding as many pages as it can.
void FillDocument(kelda::CQUILLARNDoc& doc) {
  const RGBQUAD palette[2] = {{255, 255, 255, 0}, {0, 0, 0, 0}};
  // Starts at the present page count, so a document that already has pages is filled up too. The
  // ASSERT macros return from this function only; the calling test runs on after a failure.
  for (int i = doc.GetPageCount(); i < kelda::CQUILLARNDoc::kMaxPages; ++i) {
    auto dib = std::make_unique<img::CDibMono>();
    ASSERT_TRUE(dib->Create(8, 8, palette, 0, 0, 0, 0, 0, 0));
    // Eight pixels need one byte, but the lines are handed over padded to four, hence 8 * 4 bytes
    // for eight lines.
    const BYTE lines[8 * 4] = {};
    ASSERT_EQ(dib->WriteLines(lines, 8), 8);
    ASSERT_TRUE(dib->EndAccess(1));
    ASSERT_TRUE(doc.InsertPage(i, std::move(dib), 5, 100));
  }
}

TEST_F(ScanEngineTest, TargetDocumentTakesAtMost256Pages) {
  kelda::CQUILLARNDoc doc;
  FillDocument(doc);
  auto engine = MakeEngine();
  // The engine gets a plain pointer. The document is declared before it and therefore outlives it.
  engine->m_pTargetDoc = &doc;
  // A full target isn't a failed scan: the result is true, although message 1182 was shown and the
  // scanner didn't start. The 257 in its text is the page that would have come after the 256
  // present.
  EXPECT_TRUE(engine->Scan());
  EXPECT_EQ(host_.prompts, (std::vector<int>{1182}));
  EXPECT_NE(host_.texts[0].find("257"), std::string::npos);
  EXPECT_EQ(recorder_.Count("NKScanStart"), 0u);
  EXPECT_EQ(doc.GetPageCount(), 256);
}

TEST_F(ScanEngineTest, RefusedPageIsDroppedAndReported) {
  // A new document that cannot take the page.
  host_.onNewDocument = [](kelda::CQUILLARNDoc& doc) { FillDocument(doc); };
  auto engine = MakeEngine();
  EXPECT_FALSE(engine->Scan());
  EXPECT_EQ(host_.prompts, (std::vector<int>{1106}));
  EXPECT_EQ(engine->m_pImage, nullptr);
  // The page can't be inserted, so the new document isn't left with the host either.
  EXPECT_TRUE(host_.documents_.empty());
}

TEST_F(ScanEngineTest, LongPathIsRefusedNotCut) {
  // Each round adds 41 characters, which ends between 250 and 290, and "/SCAN0001.TIF" adds 13
  // more. The long path is made of parts of 40 characters so that the file system accepts every
  // single name.
  std::string folder = Folder();
  while (folder.size() < 250) folder += "/" + std::string(40, 'd');
  fs::create_directories(folder);
  auto engine = MakeEngine();
  engine->m_settings.m_bDirectFileSave = 1;
  engine->m_settings.m_nFileType = FLT_TYPE_TIFF_G4_MSB;
  engine->m_settings.m_strDirectoryName = folder;
  EXPECT_FALSE(engine->Scan());
  EXPECT_EQ(host_.prompts, (std::vector<int>{1129}));
  EXPECT_EQ(recorder_.Count("FltOpenFile"), 0u);
  std::error_code ec;
  // Searches from the top folder, not the deep one: a path that had been cut short would leave its
  // file somewhere higher up.
  for (const auto& entry : fs::recursive_directory_iterator(Folder(), ec))
    EXPECT_FALSE(entry.is_regular_file()) << entry.path();
}

TEST_F(ScanEngineTest, DirectSaveThroughAnImageIsFinishedOnce) {
  auto engine = MakeEngine();
  scan::CScanSettings& s = engine->m_settings;
  s.m_bDirectFileSave = 1;
  s.m_nFileType = FLT_TYPE_TIFF_G4_MSB;
  s.m_bMirror = 1;  // needs the whole page before it can be written
  ASSERT_TRUE(engine->Scan()) << Trace();
  EXPECT_TRUE(engine->m_bScanToImage);
  EXPECT_TRUE(host_.prompts.empty());
  // One open and one write per line, 1169 in all. Saving the finished image a second time would
  // show as two opens or twice the writes.
  EXPECT_EQ(recorder_.Count("FltOpenFile"), 1u);
  EXPECT_EQ(recorder_.Count("FltWriteFile"), static_cast<size_t>(kLines));
  EXPECT_EQ(engine->m_pImage, nullptr);
  if (!flt::test::ToolInstalled("tiffinfo")) return;
  const std::string info = Shell("tiffinfo '" + Folder() + "/SCAN0001.TIF' 2>&1");
  EXPECT_NE(info.find("Image Width: 824 Image Length: 1169"), std::string::npos) << info;
}

TEST_F(ScanEngineTest, DegenerateKeystoneCorrectsNothing) {
  auto engine = MakeEngine();
  scan::CScanSettings& s = engine->m_settings;
  s.m_bDirectFileSave = 1;
  s.m_nFileType = FLT_TYPE_TIFF_G4_MSB;
  // At 100 dpi both sides truncate to 3 pixels and the width to 0.
  s.m_nTrapezoidLeftLength = 101;
  // The raw sides differ by one, so a comparison of the settings themselves would find a slope.
  // Only in pixels are they equal, and the decision must rest on those.
  s.m_nTrapezoidRightLength = 100;
  s.m_nTrapezoidWidth = 1;
  ASSERT_TRUE(engine->Scan()) << Trace();
  EXPECT_FALSE(engine->m_bKeystone);
  // With no correction to make, nothing needs the whole page, and the lines go straight to the
  // file.
  EXPECT_FALSE(engine->m_bScanToImage);
}

TEST_F(ScanEngineTest, PrescanSendsChangedThresholdsOnly) {
  auto engine = MakeEngine();
  scan::CScanSettings& s = engine->m_settings;
  const int start = s.m_nThreshold;
  int pumps = 0;
  // The pump callback plays the user: the changes lie three pumps apart so that each can be picked
  // up separately, and the last one goes down from +20 to +5 to show that a lower value is sent as
  // well. The prescan is ended by the stop at pump 14, which is why it returns false.
  host_.onPump = [&]() {
    ++pumps;
    if (pumps == 3) s.m_nThreshold = start + 10;
    if (pumps == 6) s.m_nThreshold = start + 20;
    if (pumps == 9) s.m_nThreshold = start + 5;
    if (pumps == 14) engine->RequestStop();
  };
  EXPECT_FALSE(engine->Prescan());
  EXPECT_TRUE(host_.prompts.empty()) << Trace();
  const std::vector<Call> sent = recorder_.Named("NKSetThreshold");
  // Fourteen pumps but three sends: the starting value isn't sent this way, nor is an unchanged
  // one repeated. The ASSERT also protects the indexing that follows.
  ASSERT_EQ(sent.size(), 3u) << Trace();
  EXPECT_EQ(sent[0].args[0], start + 10);
  EXPECT_EQ(sent[1].args[0], start + 20);
  EXPECT_EQ(sent[2].args[0], start + 5);
  ASSERT_EQ(recorder_.Count("NKScanStart"), 1u);
  EXPECT_EQ(recorder_.Named("NKScanStart")[0].args, (std::vector<int64_t>{1, 20}));
  EXPECT_EQ(engine->m_pImage, nullptr);
}

TEST_F(ScanEngineTest, SecondGreyPreviewReadsTheKeptImage) {
  auto engine = MakeEngine();
  engine->m_settings.m_nOutput = 2;
  ASSERT_TRUE(engine->Preview()) << Trace();
  ASSERT_NE(engine->m_pImage, nullptr);
  ASSERT_NE(engine->m_pPreviewImage, nullptr);
  // A grey pixel takes one byte, so the line length is the pixel width. The lines are copied out
  // because the next Preview may replace m_pImage.
  const std::vector<uint8_t> first = ImageLines(*engine->m_pImage, kWidth);
  ASSERT_EQ(first.size(), static_cast<size_t>(kWidth) * kLines);
  // Clearing the record makes the zero counts below speak for the second preview alone.
  recorder_.calls.clear();
  ASSERT_TRUE(engine->Preview()) << Trace();
  EXPECT_EQ(recorder_.Count("NKScanStart"), 0u);
  EXPECT_EQ(recorder_.Count("NKGetImage"), 0u);
  EXPECT_TRUE(ImageLines(*engine->m_pImage, kWidth) == first);
  // Another area scans again.
  engine->m_settings.m_strPaperSizeName = "JIS A3";
  recorder_.calls.clear();
  ASSERT_TRUE(engine->Preview()) << Trace();
  EXPECT_EQ(recorder_.Count("NKScanStart"), 1u);
}

// The scanner has no 180 dpi: it reads at 200 and the page is resampled to what was asked, both
// into a document and straight into a file.
TEST_F(ScanEngineTest, PageIsResampledToTheAskedResolution) {
  auto engine = MakeEngine();
  engine->m_settings.m_nResolution = 180;
  ASSERT_TRUE(engine->Scan()) << Trace();
  ASSERT_EQ(engine->m_nDeviceDpi, 200);
  ASSERT_EQ(host_.documents_.size(), 1u);
  img::CDib& page = *host_.documents_[0]->GetPage(0).m_pDib;
  const int width = engine->m_nWidthPixels, lines = engine->m_nLines;
  // m_nWidthPixels and m_nLines count what the scanner delivers at 200 dpi; the page has them
  // scaled with integer division. A width of 1648, for example, gives 180 * 1648 / 200 = 1483.
  EXPECT_EQ(page.GetWidth(), 180 * width / 200);
  EXPECT_EQ(page.GetHeight(), 180 * lines / 200);

  // The same lines read straight from the scanner and resampled on their own.
  const int lineBytes = (width + 7) / 8;
  const std::vector<uint8_t> direct = DirectScan(engine->m_params, lineBytes, lines);
  ASSERT_EQ(direct.size(), static_cast<size_t>(lineBytes) * lines);
  img::CDibMono source;
  const RGBQUAD ink[2] = {RGBQUAD{255, 255, 255, 0}, RGBQUAD{0, 0, 0, 0}};
  ASSERT_TRUE(source.Create(width, lines, ink, 0, 0, 0, 0, 0, 0));
  // The image's line stride can be longer than the packed scanner line, so each line is copied
  // into a buffer of the full stride whose tail stays zero.
  std::vector<uint8_t> line(static_cast<size_t>(source.LineStrideFor(width)));
  for (int y = 0; y < lines; ++y) {
    std::copy_n(&direct[static_cast<size_t>(y) * lineBytes], lineBytes, line.begin());
    ASSERT_EQ(source.WriteLines(line.data(), 1), 1);
  }
  // Writing is ended before the image is resized, as it is before a page is inserted in
  // FillDocument.
  ASSERT_TRUE(source.EndAccess(1));
  // The same resize routine makes the expected image, so the test covers what the engine feeds it
  // and what it does with the result, not the quality of the filter.
  auto expected = source.ResizeBilinear(SIZE{page.GetWidth(), page.GetHeight()}, 0, 0, nullptr);
  ASSERT_TRUE(expected);
  const int outBytes = (page.GetWidth() + 7) / 8;
  EXPECT_TRUE(ImageLines(page, outBytes) == ImageLines(*expected, outBytes));

  auto saving = MakeEngine();
  scan::CScanSettings& s = saving->m_settings;
  s.m_nResolution = 180;
  s.m_bDirectFileSave = 1;
  s.m_nFileType = FLT_TYPE_TIFF_G4_MSB;
  ASSERT_TRUE(saving->Scan()) << Trace();
  EXPECT_TRUE(saving->m_bScanToImage);
  // The first scan went into a document and wrote no file, so all the writes counted belong to
  // this one: one per line of the resampled page, not of the 200 dpi scan.
  EXPECT_EQ(recorder_.Count("FltWriteFile"), static_cast<size_t>(page.GetHeight()));
  if (!flt::test::ToolInstalled("tiffinfo")) return;
  const std::string info = Shell("tiffinfo '" + Folder() + "/SCAN0001.TIF' 2>&1");
  EXPECT_NE(info.find("Image Width: " + std::to_string(page.GetWidth()) +
                      " Image Length: " + std::to_string(page.GetHeight())),
            std::string::npos)
      << info;
  EXPECT_NE(info.find("Resolution: 180, 180"), std::string::npos) << info;
}

// The scanner goes away after a few reads of the page: the next read of the library gives the read
// error at once, and the engine stops with its message whatever the page was going to. (The
// printer as a destination comes with printing.)
// Both with the library's reader thread and with reads in the caller's thread.
enum class Destination { kDocument, kFile };
// The first parameter is where the page goes, the second whether the reads run in the caller's
// thread.
class VanishingScannerTest : public EngineFixture,
                             public ::testing::WithParamInterface<std::tuple<Destination, bool>> {};

TEST_P(VanishingScannerTest, EndsTheScanWithTheReadError) {
  recorder_.serialRead = std::get<1>(GetParam());
  auto engine = MakeEngine();
  scan::CScanSettings& s = engine->m_settings;
  s.m_bDirectFileSave = std::get<0>(GetParam()) == Destination::kFile;
  s.m_nFileType = FLT_TYPE_TIFF_G4_MSB;
  // The handler in place is kept and wrapped below, so the reads still deliver real data until the
  // device goes.
  const emu::CEmulatedScanner::Handler read = scanner_->HandlerFor(0x28);
  ASSERT_TRUE(read);
  // Both counters are atomic because the handler can run in the library's reader thread while the
  // test thread waits in Scan.
  std::atomic<int> reads = 0;
  std::atomic<size_t> callsAtVanish = 0;
  // A copy for the handler, which may then decide by it without touching the recorder from the
  // reader thread.
  const bool serial = recorder_.serialRead;
  scanner_->SetHandler(0x28, [&, serial](emu::CEmulatedScanner& device, const emu::Command& command) {
    const emu::Reply reply = read(device, command);
    // The reply is fetched before the device vanishes, so the third read still delivers its lines
    // and the failure begins with the one after it.
    if (++reads == 3) {
      device.Vanish();
      // Read in the caller's thread, the call of this read is still running: the recorder counts
      // it when it returns. The reader thread must not look at the recorder, which the caller's
      // thread is writing.
      callsAtVanish = serial ? recorder_.Count("NKGetImage") + 1 : 1;
    }
    return reply;
  });
  EXPECT_FALSE(engine->Scan());
  // A value of 0 would mean that the third read never came and the scan failed for some other
  // reason.
  ASSERT_GT(callsAtVanish, 0u) << Trace();
  const std::vector<Call> gets = recorder_.Named("NKGetImage");
  ASSERT_FALSE(gets.empty());
  // Read in the caller's thread, the next call fails; the reader thread's lines read before the
  // device went still come first, then the failure.
  if (recorder_.serialRead) EXPECT_EQ(gets.size(), callsAtVanish + 1) << Trace();
  EXPECT_EQ(gets.back().result, NK_ERR_READ);
  EXPECT_EQ(host_.prompts, (std::vector<int>{scan::ScanErrorStringId(NK_ERR_READ)}));
  // The host may or may not have been given a document by then; if it was, the broken page isn't
  // in it.
  for (const auto& doc : host_.documents_) EXPECT_EQ(doc->GetPageCount(), 0);
  EXPECT_FALSE(fs::exists(Folder() + "/SCAN0001.TIF"));
}

// Two destinations with both ways of reading make four runs.
INSTANTIATE_TEST_SUITE_P(Destinations, VanishingScannerTest,
                         ::testing::Combine(::testing::Values(Destination::kDocument, Destination::kFile),
                                            ::testing::Bool()));

}  // namespace
}  // namespace scantest
