// Reading image files into documents through the filters.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "app/FrameOptions.h"
#include "platform/core/Clock.h"
#include "image/Dib256Color.h"
#include "platform/ui/Document.h"
#include "platform/ui/Pump.h"
#include "tests/app/FileTestSupport.h"

using namespace apptest;
using flt::test::RunTool;
using flt::test::ScratchDir;
using flt::test::ToolInstalled;

namespace {

// Gives each test its own scratch directory, recording status bar and document. Tests that loop
// over several files declare a local PumpDoc instead, so that pages and flags from one file cannot
// reach the next.
class ReadPagesTest : public AppTest {
 protected:
  std::string File(const std::string& name) const { return dir_.File(name); }
  // Texts of the boxes shown so far.
  std::vector<std::string> Shown() const {
    // Copies just the texts, so a test can compare the whole list at once and thereby check the
    // number and order of the boxes too.
    std::vector<std::string> out;
    for (const auto& s : prompter_.shown) out.push_back(s.text);
    return out;
  }
  std::string Text(uint32_t id) const { return std::string(plat::LoadText(id)); }

  ScratchDir dir_;
  RecordingStatusBar status_;
  PumpDoc doc_;
};

// Every pixel of a 1-bit page as the document shows it (1 black).
bool BlackAt(img::CDib& dib, int x, int y) { return (Rows(dib)[size_t(y)][size_t(x / 8)] >> (7 - x % 8)) & 1; }

TEST_F(ReadPagesTest, FileKindsBecomeTheirImageClasses) {
  const auto stripes = [](uint32_t x, uint32_t y) { return (x + y) % 3 == 0; };
  FilePage blackFirst = MonoPage(21, 9, stripes);
  blackFirst.palette = {FltRgbQuad{0, 0, 0, 0}, FltRgbQuad{255, 255, 255, 0}};
  std::vector<FltRgbQuad> colours = Ramp(false);
  // One entry off the ramp is enough: the same pixels with the plain ramp are expected as a grey
  // image, and with this table as a palette-colour one.
  colours[7] = FltRgbQuad{0, 0, 255, 0};
  struct Case {
    const char* name;
    int type;
    FilePage page;
    int bits;
    bool palette;  // a palette-colour image
    // The page built with 0 as its last argument is expected to come out at 400, the others at
    // 300.
    int resolution;
  } cases[] = {
      {"blackfirst.bmp", 0, blackFirst, 1, false, 300},
      {"inverted.bmp", 0, BytePage(10, 6, Ramp(true)), 8, false, 300},
      {"grey.tif", 4, BytePage(10, 6, Ramp(false)), 8, false, 300},
      {"colours.bmp", 0, BytePage(10, 6, colours), 8, true, 300},
      {"nodpi.bmp", 0, BytePage(10, 6, Ramp(false), 0), 8, false, 400},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    WriteImageFile(File(c.name), c.type, {c.page});
    PumpDoc doc;
    ASSERT_TRUE(doc.OnOpenDocument(File(c.name)));
    ASSERT_EQ(doc.GetPageCount(), 1);
    img::CDib& dib = *doc.GetPage(0).m_pDib;
    EXPECT_EQ(dib.GetBitCount(), c.bits);
    // The class itself is checked, since a grey and a palette-colour page both have 8 bits and
    // cannot be told apart by GetBitCount.
    EXPECT_EQ(dynamic_cast<img::CDib256Color*>(&dib) != nullptr, c.palette);
    EXPECT_EQ(doc.GetPage(0).m_nResolution, c.resolution);
    EXPECT_FALSE(doc.IsModified());
    EXPECT_EQ(doc.GetPathName(), File(c.name));
    RGBQUAD palette[256];
    ASSERT_TRUE(dib.GetPalette(palette));
    if (c.bits == 1) {
      // White 0, black 1 whatever the file's table; the picture stays as it was.
      EXPECT_EQ(palette[0].rgbRed, 255);
      EXPECT_EQ(palette[1].rgbRed, 0);
      for (int y = 0; y < 9; ++y)
        for (int x = 0; x < 21; ++x) ASSERT_EQ(BlackAt(dib, x, y), stripes(x, y)) << x << "," << y;
    } else {
      const auto rows = Rows(dib);
      // These are the values BytePage writes, so pixel (9, 5) holds 9 + 15 = 24. They are the same
      // for the inverted ramp: the pixel indices stay as they are in the file.
      for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 10; ++x) ASSERT_EQ(rows[size_t(y)][size_t(x)], (x + 3 * y) & 0xFF);
      // Unlike a 1-bit page, an 8-bit page keeps the table of its file, so the inverted ramp is
      // not turned round.
      EXPECT_EQ(palette[0].rgbRed, c.page.palette[0].red);
    }
  }
  EXPECT_TRUE(prompter_.shown.empty());
}

TEST_F(ReadPagesTest, BlocksFollowTheFileRowLength) {
  // A row of 70000 bytes is read by itself, while rows of 100 bytes go 128 at a time, with the
  // remainder last: 128 + 128 + 44 = 300.
  struct Case {
    uint32_t width, height;
    std::vector<unsigned> blocks;
  } cases[] = {
      {70000, 3, {1, 1, 1}},
      {100, 300, {128, 128, 44}},
  };
  // The queue is pumped by time: at once, then whenever 50 ms have passed (a pump that takes 50 ms
  // comes before every block; with a still clock only the first does).
  plat::ManualClock clock;
  plat::ScopedClock useClock(clock);
  for (auto& c : cases)
    for (const uint64_t pumpMs : {0, 50}) {
      SCOPED_TRACE(c.width);
      SCOPED_TRACE(pumpMs);
      const std::string path = File("rows.tif");
      WriteImageFile(path, 4, {BytePage(c.width, c.height, Ramp(false))});
      FilterRecorder recorder;
      PumpDoc doc;
      // Time moves only here, so the number of pumps is exact: with 0 the clock stands still after
      // the first one, with 50 each pump makes the next one due.
      doc.onPump = [&](PumpDoc&) { clock.Advance(pumpMs); };
      // The status bar belongs to the fixture and outlives the rounds, so the steps of the round
      // before have to go.
      status_.stepSizes.clear();
      ASSERT_TRUE(doc.ReadPages(0, path));
      EXPECT_EQ(recorder.readBlocks, c.blocks);
      const int blocks = int(c.blocks.size());
      // Both files are read in three blocks, so the expected count is 1 with the still clock and 3
      // with the moving one.
      EXPECT_EQ(doc.pumps, pumpMs == 0 ? 1 : blocks);
      // One page: the bar counts rows in steps of a block, the last one cut.
      ASSERT_FALSE(status_.stepSizes.empty());
      EXPECT_EQ(status_.stepSizes.back(), int(c.blocks.back()));
      const auto rows = Rows(*doc.GetPage(0).m_pDib);
      // Looks at the last row, which arrives with the last, shorter block. For 300 rows the value
      // is 5 + 3 * 299 = 902, and 902 & 0xFF = 134.
      EXPECT_EQ(rows[c.height - 1][5], (5 + 3 * (c.height - 1)) & 0xFF);
    }
}

TEST_F(ReadPagesTest, ThreePagesCountInTheLabelAndPageOneIsCurrent) {
  const std::string path = File("three.tif");
  // The black part grows from 10 to 20 to 30 columns, so column 25 is black on the third page
  // only. The checks below use it to show that the pages were kept in file order.
  WriteImageFile(path, 13, {MonoPage(40, 30, [](uint32_t x, uint32_t) { return x < 10; }),
                            MonoPage(40, 30, [](uint32_t x, uint32_t) { return x < 20; }),
                            MonoPage(40, 30, [](uint32_t x, uint32_t) { return x < 30; })});
  ASSERT_TRUE(doc_.OnOpenDocument(path));
  EXPECT_EQ(doc_.GetPageCount(), 3);
  EXPECT_EQ(doc_.GetCurrentPage(), 0);
  EXPECT_TRUE(doc_.IsPageSelected(0));
  EXPECT_FALSE(doc_.IsPageSelected(2));
  const std::string label = plat::FormatText(kelda::kIdsReading, "three.tif");
  for (int n = 1; n <= 3; ++n) {
    // Each label must turn up somewhere among the recorded texts; other texts between them and
    // their order do not matter.
    const std::string expected = label + " [ページ " + std::to_string(n) + " / 3]";
    EXPECT_NE(std::find(status_.texts.begin(), status_.texts.end(), expected), status_.texts.end()) << expected;
  }
  EXPECT_TRUE(BlackAt(*doc_.GetPage(2).m_pDib, 25, 3));
  EXPECT_FALSE(BlackAt(*doc_.GetPage(0).m_pDib, 25, 3));
  // The file was written as type 13, but the page read from it carries 6.
  EXPECT_EQ(doc_.GetPage(1).m_nFileType, 6);
}

TEST_F(ReadPagesTest, EscapeDuringPageTwoKeepsPageOneAndTheDocumentRefusesToClose) {
  const std::string path = File("three.tif");
  const auto page = MonoPage(16, 300, [](uint32_t x, uint32_t y) { return x == y % 16; });
  WriteImageFile(path, 13, {page, page, page});
  // This and the other flags start with the opposite of what is expected at the end, so the test
  // fails if the pump never runs while page two is being read.
  BOOL closeAllowed = TRUE;
  int beepsWhileBusy = 0;
  // The window side's document is under the framework's guard meanwhile.
  ui::Document window;
  doc_.SetWindowDocument(&window);
  bool windowBusy = false, windowCloses = true;
  doc_.onPump = [&](PumpDoc& doc) {
    // One page in the document means that the first is finished and the second is under way.
    // Earlier pumps are let through untouched.
    if (doc.GetPageCount() != 1) return;
    windowBusy = window.IsBusy() && ui::AnyDocumentBusy();
    windowCloses = window.CanCloseFrame(nullptr);
    // The user closes the window, saves, and then presses Escape.
    closeAllowed = doc.CanCloseFrame(kelda::CQUILLARNDoc::FrameKind::kImage);
    // Counted from here, so a beep from the refused close does not enter the number. The save and
    // the second ReadPages then give one beep each.
    const int before = prompter_.beeps;
    doc.OnFileSave();
    EXPECT_FALSE(doc.ReadPages(0, path));
    beepsWhileBusy = prompter_.beeps - before;
    // Set last, since the refusals above have to be tried while the document is still reading.
    doc.abort = true;
  };
  // A cancelled read reports failure although the finished first page stays in the document.
  EXPECT_FALSE(doc_.OnOpenDocument(path));
  EXPECT_EQ(doc_.GetPageCount(), 1);
  EXPECT_FALSE(closeAllowed);
  EXPECT_TRUE(windowBusy);
  EXPECT_FALSE(windowCloses);
  EXPECT_FALSE(window.IsBusy());
  EXPECT_EQ(beepsWhileBusy, 2);
  // Exactly one box in all: the refused close, save and nested read show none, only the
  // cancellation does.
  EXPECT_EQ(Shown(), std::vector<std::string>{Text(kelda::kIdsReadCancelled)});
  EXPECT_FALSE(doc_.IsBusy());
  EXPECT_FALSE(doc_.m_bReading);
}

TEST_F(ReadPagesTest, BadFilesShowOneMessageAndKeepThePagesBefore) {
  const std::string source = File("source.tif");
  WriteImageFile(source, 3, {MonoPage(64, 40, [](uint32_t x, uint32_t y) { return (x ^ y) & 4; })});
  const std::string g4 = File("g4.tif");
  WriteImageFile(g4, 5, {MonoPage(640, 200, [](uint32_t x, uint32_t y) { return ((x / 7) ^ (y / 5)) & 1; })});
  {
    // Keeps the first half of the Group 4 file. The reader may fail on the structure or on the
    // compressed data, which is why the table accepts either of two messages for it.
    flt::test::Bytes bytes = flt::test::ReadAll(g4);
    bytes.resize(bytes.size() / 2);
    flt::test::WriteAll(File("cut.tif"), bytes);
  }
  // Neither missing.tif nor notes.txt is ever written. The different messages expected for them
  // show that an unknown extension is refused before the file is looked for.
  struct Case {
    std::string name;
    std::vector<std::string> tiffcp;  // options; empty: the file as it is
    std::vector<uint32_t> messages;   // either of them
  } cases[] = {
      {"lzw.tif", {"-c", "lzw"}, {kelda::kIdsLzw}},
      {"tiled.tif", {"-t", "-w", "16", "-l", "16"}, {kelda::kIdsTiled}},
      {"g32d.tif", {"-c", "g3:2d"}, {kelda::kIdsCcitt2d}},
      {"cut.tif", {}, {kelda::kIdsBadCompression, kelda::kIdsCannotRead}},
      {"missing.tif", {}, {kelda::kIdsFileNotFound}},
      {"notes.txt", {}, {kelda::kIdsTypeNotSupported}},
      {std::string(300, 'n') + ".tif", {}, {kelda::kIdsFileNotFound}},
  };
  const bool tiffcp = ToolInstalled("tiffcp");
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (!c.tiffcp.empty()) {
      // Only the three files made by tiffcp are left out without the tool; the other four cases
      // still run.
      if (!tiffcp) continue;
      std::vector<std::string> argv{"tiffcp"};
      argv.insert(argv.end(), c.tiffcp.begin(), c.tiffcp.end());
      argv.push_back(source);
      argv.push_back(File(c.name));
      ASSERT_TRUE(RunTool(argv));
    }
    PumpDoc doc;
    // A good page goes in first, so that the failing read at position 1 has something it could
    // damage. The boxes are cleared after it to count only those of the failure.
    ASSERT_TRUE(doc.ReadPages(0, source));
    prompter_.shown.clear();
    // The long name has 304 characters, over the usual limit of 255 for one file name, so no such
    // file can exist there.
    const std::string path = c.name.size() > 200 ? "/tmp/" + c.name : File(c.name);
    EXPECT_FALSE(doc.ReadPages(1, path));
    EXPECT_EQ(doc.GetPageCount(), 1);
    // An assertion, because shown[0] is read right below and would not exist if no box had
    // appeared.
    ASSERT_EQ(prompter_.shown.size(), 1u);
    bool expected = false;
    for (uint32_t id : c.messages) expected = expected || prompter_.shown[0].text == Text(id);
    EXPECT_TRUE(expected) << prompter_.shown[0].text;
    EXPECT_FALSE(doc.IsBusy());
  }
  // Skipping comes last, so the cases that need no tool have been checked by then and the report
  // still tells that some were left out.
  if (!tiffcp) GTEST_SKIP() << "tiffcp is not installed";
}

TEST_F(ReadPagesTest, InsertedBitmapTakesTheByteOrderOfPageOne) {
  const std::string msb = File("msb.tif");
  WriteImageFile(msb, 5, {MonoPage(16, 8, [](uint32_t, uint32_t) { return false; })});
  const std::string mono = File("mono.bmp"), grey = File("grey.bmp");
  WriteImageFile(mono, 0, {MonoPage(16, 8, [](uint32_t, uint32_t) { return true; })});
  WriteImageFile(grey, 0, {BytePage(8, 4, Ramp(false))});
  // The type 5 file has to be read first, since the bitmaps take their types from page one: the
  // 1-bit one becomes 5 as well, the grey one 14.
  ASSERT_TRUE(doc_.ReadPages(0, msb));
  ASSERT_TRUE(doc_.ReadPages(1, mono));
  ASSERT_TRUE(doc_.ReadPages(2, grey));
  EXPECT_EQ(doc_.GetPage(1).m_nFileType, 5);
  EXPECT_EQ(doc_.GetPage(2).m_nFileType, 14);
}

// The check with the peers: a three-page file made by ImageMagick and tiffcp opens as three
// pages; saved as the little-endian multi-page Group 4 type it holds the same pages.
TEST_F(ReadPagesTest, PeerMadeThreePagesSaveAsGroup4) {
  for (const char* tool : {"convert", "tiffcp", "tiffinfo"})
    if (!ToolInstalled(tool)) GTEST_SKIP() << tool << " is not installed";
  std::vector<std::string> pbms;
  std::vector<FilePage> pages;
  for (int n = 0; n < 3; ++n) {
    // The slope of the stripes depends on the page number, so swapped or repeated pages are
    // noticed: pixel (3, 1) gives 3 + 1 = 4 on the first page and is white, 3 + 2 = 5 on the
    // second and is black.
    pages.push_back(MonoPage(48, 20, [n](uint32_t x, uint32_t y) { return (x + y * (n + 1)) % 5 == 0; }));
    pbms.push_back(File("p" + std::to_string(n) + ".pbm"));
    // The stream is a temporary and is closed at the end of the statement, so the file is complete
    // on disk before convert reads it.
    std::ofstream(pbms.back(), std::ios::binary) << flt::test::MakePbm(48, 20, pages.back().rows);
  }
  ASSERT_TRUE(RunTool({"convert", pbms[0], pbms[1], pbms[2], "-compress", "none", File("magick.tif")}));
  ASSERT_TRUE(RunTool({"tiffcp", "-c", "none", File("magick.tif"), File("pages.tif")}));
  ASSERT_TRUE(doc_.OnOpenDocument(File("pages.tif")));
  ASSERT_EQ(doc_.GetPageCount(), 3);
  for (int n = 1; n <= 3; ++n) {
    const std::string expected =
        plat::FormatText(kelda::kIdsReading, "pages.tif") + " [ページ " + std::to_string(n) + " / 3]";
    EXPECT_NE(std::find(status_.texts.begin(), status_.texts.end(), expected), status_.texts.end());
  }
  EXPECT_EQ(doc_.GetCurrentPage(), 0);
  // 1-bit pages of an uncompressed file are kept as Group 4 pages of its byte order.
  for (int n = 0; n < 3; ++n) doc_.GetPage(n).m_nFileType = 5;
  ScriptedChooser chooser;
  // Stands in for the user's answer to the save dialog; returning true accepts it.
  chooser.answer = [&](ui::FileRequest& choice) {
    choice.filterIndex = 1;  // TIFF(LSB)
    choice.paths = {File("out.bmp")};
    return true;
  };
  ASSERT_TRUE(doc_.OnFileSaveAs());
  // The pages were set to 5 just before saving, so the 6 can only come from the chosen file type.
  EXPECT_EQ(doc_.GetPage(0).m_nFileType, 6);
  // The name takes the chosen type's extension.
  EXPECT_EQ(doc_.GetPathName(), File("out.TIF"));
  const flt::test::Bytes out = flt::test::ReadAll(File("out.TIF"));
  ASSERT_GE(out.size(), 2u);
  // A TIFF file starts with "II" when it is little-endian and with "MM" when it is big-endian.
  EXPECT_EQ(out[0], 'I');
  EXPECT_EQ(out[1], 'I');
  std::string info;
  ASSERT_TRUE(RunTool({"tiffinfo", File("out.TIF")}, &info));
  size_t directories = 0, g4 = 0;
  // Counts the occurrences in the tool's output. Moving on by one after each hit keeps find from
  // returning the same place for ever.
  for (size_t at = 0; (at = info.find("TIFF Directory", at)) != std::string::npos; ++at) ++directories;
  for (size_t at = 0; (at = info.find("CCITT Group 4", at)) != std::string::npos; ++at) ++g4;
  EXPECT_EQ(directories, 3u);
  EXPECT_EQ(g4, 3u);
  // The %d is filled with the page index from 0, which gives back-0.pbm to back-2.pbm for the loop
  // below.
  ASSERT_TRUE(RunTool({"convert", File("out.TIF"), File("back-%d.pbm")}));
  for (int n = 0; n < 3; ++n) {
    flt::test::RgbImage back, source;
    ASSERT_TRUE(flt::test::ParsePnm(
        [&] { auto b = flt::test::ReadAll(File("back-" + std::to_string(n) + ".pbm")); return std::string(b.begin(), b.end()); }(),
        &back));
    ASSERT_TRUE(flt::test::ParsePnm(flt::test::MakePbm(48, 20, pages[n].rows), &source));
    // Both sides are decoded to RGB before comparing, so differences in the header or in the
    // padding bits of the PBM rows do not count.
    EXPECT_EQ(back.rgb, source.rgb) << "page " << n + 1;
  }
}

}  // namespace
