// Writing documents and pages through the filters: Save, Save As, the save of one page.

#include <gtest/gtest.h>

#include "app/FrameOptions.h"
#include "tests/app/FileTestSupport.h"

using namespace apptest;
using flt::test::ScratchDir;

namespace {

// Drives one document through Save, Save As and the save of a single page, and judges each run by
// what the recorder saw of the filter calls, what the prompter showed and what lies in the scratch
// folder. A test first adds small images with AddPage, giving each page its file type, and then
// saves. The type of a page is not always the type written: pages of type 6 come out as 13 and
// pages of type 15 as 17 when several share a file.
class SavePagesTest : public AppTest {
 protected:
  std::string File(const std::string& name) const { return dir_.File(name); }
  std::string Text(uint32_t id) const { return std::string(plat::LoadText(id)); }
  // Appends, since the index is the current page count. A failed assertion leaves only this
  // helper, so the test itself goes on with a page less.
  void AddPage(std::unique_ptr<img::CDib> dib, int type) {
    ASSERT_TRUE(doc_.InsertPage(doc_.GetPageCount(), std::move(dib), type, 400));
  }
  // The type passed in is replaced by the one found in the file: callers ask with 3 and compare
  // the answer with 13 or 17.
  FltFileInfo InfoOf(const std::string& path, int type) {
    FltFileInfo info = flt::test::MakeInfo(path, type);
    EXPECT_EQ(FltGetFileInfo(&info), 0) << path;
    return info;
  }

  // Declared before the document, so the folder outlives it.
  ScratchDir dir_;
  PumpDoc doc_;
};

TEST_F(SavePagesTest, ThreeGroup4PagesBecomeOneMultiPageFile) {
  for (int i = 0; i < 3; ++i) AddPage(Mono(40, 10 + i, BYTE(0x0F)), 6);
  FilterRecorder recorder;
  ASSERT_TRUE(doc_.OnSaveDocument(File("doc.tif")));
  ASSERT_EQ(recorder.records.size(), 3u);
  for (int i = 0; i < 3; ++i) {
    // The unary plus passes a promoted copy, so a narrow field prints as a number and no reference
    // into the record is taken.
    EXPECT_EQ(+recorder.records[i].type, 13);
    // Page numbers in the records start at 1, the loop at 0.
    EXPECT_EQ(+recorder.records[i].page, i + 1);
    EXPECT_EQ(+recorder.records[i].flags, FLT_WRITE);
    EXPECT_EQ(+recorder.records[i].jpegQuality, 75);
    EXPECT_EQ(+recorder.records[i].whiteIsZero, 1u);
  }
  EXPECT_EQ(+recorder.records[0].pageCount, 3);
  // The empty texts are written as the program's own and kept by the document.
  EXPECT_STREQ(recorder.records[0].maker, "VELTRANE");
  EXPECT_STREQ(recorder.records[0].software, "Orvanta Pro Color Version 8.70");
  EXPECT_EQ(doc_.m_strMake, "VELTRANE");
  // One close for all three pages, with 1 for success; a failed save closes with 0.
  EXPECT_EQ(recorder.closes, std::vector<int>{1});
  const FltFileInfo info = InfoOf(File("doc.tif"), 3);
  EXPECT_EQ(+info.type, 13);
  EXPECT_FALSE(doc_.IsModified());
  EXPECT_EQ(doc_.m_nFileSize, kelda::CQUILLARNDoc::GetFileSize64(File("doc.tif")));
  EXPECT_GT(doc_.m_nFileSize, 0u);
}

// One page 70000 pixels wide, more than 16 bits can hold, goes through three types. Only type 6
// takes it; the other two must show the limit message and leave no file.
TEST_F(SavePagesTest, SizeLimitsOfTheFormats) {
  struct Case {
    int type;
    bool written;
  } cases[] = {{9, false}, {6, true}, {1, false}};
  AddPage(Mono(70000, 2), 6);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    // The prompter gathers messages over the whole test, so each case starts with an empty list.
    prompter_.shown.clear();
    const std::string path = File("wide" + std::to_string(c.type));
    EXPECT_EQ(doc_.SavePage(c.type, path), c.written ? TRUE : FALSE);
    EXPECT_EQ(std::filesystem::exists(path), c.written);
    if (!c.written) {
      ASSERT_EQ(prompter_.shown.size(), 1u);
      EXPECT_EQ(prompter_.shown[0].text, Text(kelda::kIdsLimitExceeded));
    } else {
      EXPECT_TRUE(prompter_.shown.empty());
      EXPECT_EQ(+InfoOf(path, 3).width, 70000u);
    }
  }
  // The page's own save leaves the document's texts as they were.
  EXPECT_TRUE(doc_.m_strMake.empty());
}

// A 1-bit image that delivers its rows with every bit past the width set.
class PaddedMono : public img::CDibMono {
 public:
  // With a width of 13 a row takes two bytes, and the low three bits of the second lie past the
  // width. 0x07 sets just those, so this works only for that width.
  int ReadLines(BYTE* buffer, int count) override {
    const int read = CDibMono::ReadLines(buffer, count);
    // Rows in the buffer lie a whole stride apart, which may be more than the two bytes in use.
    const int64_t stride = GetLineStride();
    for (int i = 0; i < read; ++i) buffer[i * stride + 1] |= 0x07;
    return read;
  }
};

TEST_F(SavePagesTest, BitsPastTheWidthAreCleared) {
  static const RGBQUAD kWhiteBlack[2] = {{255, 255, 255, 0}, {0, 0, 0, 0}};
  auto dib = std::make_unique<PaddedMono>();
  ASSERT_EQ(dib->Create(13, 2, kWhiteBlack, 0, 0, 0, 0, 0, 0), 1);
  std::vector<BYTE> row(size_t(dib->GetLineStride()), 0xFF);
  for (int y = 0; y < 2; ++y) ASSERT_EQ(dib->WriteLines(row.data(), 1), 1);
  dib->EndAccess(1);
  AddPage(std::move(dib), 6);
  FilterRecorder recorder;
  ASSERT_TRUE(doc_.SavePage(6, File("narrow.tif")));
  ASSERT_EQ(recorder.written.size(), 2u);
  // Thirteen set bits are 0xFF and 0xF8: the three bits forced on by ReadLines are gone, and the
  // row has exactly two bytes whatever the stride.
  EXPECT_EQ(recorder.written[0], (Bytes{0xFF, 0xF8}));
}

TEST_F(SavePagesTest, RowsGoOutInTheFileOrderAcrossBlocks) {
  // 300 rows, each holding its number: more than one block of rows leaves the image.
  static const RGBQUAD kWhiteBlack[2] = {{255, 255, 255, 0}, {0, 0, 0, 0}};
  auto dib = std::make_unique<img::CDibMono>();
  // Sixteen pixels are two bytes, just enough for the row number: row 299 is stored as 1 and 43.
  ASSERT_EQ(dib->Create(16, 300, kWhiteBlack, 0, 0, 0, 2, 0, 0), 1);
  std::vector<BYTE> row(size_t(dib->GetLineStride()), 0);
  for (int y = 0; y < 300; ++y) {
    row[0] = BYTE(y >> 8);
    row[1] = BYTE(y);
    ASSERT_EQ(dib->WriteLines(row.data(), 1), 1);
  }
  dib->EndAccess(1);
  AddPage(std::move(dib), FLT_TYPE_TIFF_G4_LSB);
  // Group 4 TIFF is written top row first, the bitmap bottom row first.
  for (int type : {FLT_TYPE_TIFF_G4_LSB, FLT_TYPE_BMP}) {
    SCOPED_TRACE(type);
    // A new recorder for each type, so its rows count from zero again.
    FilterRecorder recorder;
    ASSERT_TRUE(doc_.SavePage(type, File("rows" + std::to_string(type))));
    ASSERT_EQ(recorder.written.size(), 300u);
    for (int i = 0; i < 300; ++i) {
      // For the bitmap the first row written, i = 0, must be image row 299.
      const int y = type == FLT_TYPE_BMP ? 299 - i : i;
      ASSERT_EQ(recorder.written[size_t(i)], (Bytes{BYTE(y >> 8), BYTE(y)})) << "row " << i;
    }
  }
}

TEST_F(SavePagesTest, SaveAsOfTwoPagesOffersTheByteOrdersAndTurnsThePages) {
  AddPage(Grey(8, 4, 10), 14);
  AddPage(Grey(8, 4, 20), 14);
  ScriptedChooser chooser;
  chooser.answer = [&](ui::FileRequest& choice) {
    choice.filterIndex = 1;  // TIFF(LSB)
    // The extension does not fit the chosen filter on purpose: the saved path must end in .TIF
    // instead of .pcx.
    choice.paths = {File("two.pcx")};
    return true;
  };
  ASSERT_TRUE(doc_.OnFileSaveAs());
  ASSERT_EQ(chooser.offered.filters.size(), 2u);
  EXPECT_EQ(chooser.offered.filters[0].description, "TIFF(MSB) ファイル");
  EXPECT_EQ(chooser.offered.filterIndex, 0);  // type 10 proposed
  EXPECT_TRUE(chooser.offered.save);
  EXPECT_EQ(chooser.offered.title, "名前を付けて保存");
  EXPECT_EQ(doc_.GetPage(0).m_nFileType, 15);
  // The chosen filter turns every page from 14 to 15, not just the first.
  EXPECT_EQ(doc_.GetPage(1).m_nFileType, 15);
  EXPECT_EQ(doc_.GetPathName(), File("two.TIF"));
  EXPECT_EQ(+InfoOf(File("two.TIF"), 3).type, 17);
  EXPECT_EQ(kelda::GetFrameOptions().currentFolder, dir_.Path().string() + "/");
  // The frame options are shared by the whole process, so the folder must not reach the next test.
  kelda::GetFrameOptions().currentFolder.clear();
}

// The chosen filter would turn the pages to 15, as in the test above. As the folder does not exist
// the file cannot be created, and both pages must be back at 14.
TEST_F(SavePagesTest, FailingSaveAsRestoresTheTypes) {
  AddPage(Grey(8, 4, 10), 14);
  AddPage(Grey(8, 4, 20), 14);
  ScriptedChooser chooser;
  chooser.answer = [&](ui::FileRequest& choice) {
    choice.filterIndex = 1;
    choice.paths = {File("no/such/folder/two.tif")};
    return true;
  };
  EXPECT_FALSE(doc_.OnFileSaveAs());
  EXPECT_EQ(doc_.GetPage(0).m_nFileType, 14);
  EXPECT_EQ(doc_.GetPage(1).m_nFileType, 14);
  ASSERT_EQ(prompter_.shown.size(), 1u);
  EXPECT_EQ(prompter_.shown[0].text, Text(kelda::kIdsCannotCreate));
  EXPECT_TRUE(doc_.GetPathName().empty());
}

// Both failures come at page 2, when page 1 has already gone through the filter. The old file must
// still hold its three bytes, and the document must stay modified and without a path.
TEST_F(SavePagesTest, FailedSaveLeavesTheOldFile) {
  const std::string path = File("old.tif");
  flt::test::WriteAll(path, Bytes{'o', 'l', 'd'});
  struct Case {
    const char* what;
    int page2Width;
    // Pages count from 1, so 0 lets every write succeed.
    int failWritesOfPage;
    uint32_t message;
  } cases[] = {
      {"limit at page 2", 70000, 0, kelda::kIdsLimitExceeded},
      {"write error at page 2", 8, 2, kelda::kIdsCannotWrite},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PumpDoc doc;
    ASSERT_TRUE(doc.InsertPage(0, Grey(8, 4, 10), 35, 400));
    ASSERT_TRUE(doc.InsertPage(1, Grey(c.page2Width, 1, 20), 35, 400));
    prompter_.shown.clear();
    FilterRecorder recorder;
    recorder.failWritesOfPage = c.failWritesOfPage;
    EXPECT_FALSE(doc.DoSave(path, TRUE));
    // The file is closed once even after a failure, with 0.
    EXPECT_EQ(recorder.closes, std::vector<int>{0});
    ASSERT_EQ(prompter_.shown.size(), 1u);
    EXPECT_EQ(prompter_.shown[0].text, Text(c.message));
    EXPECT_EQ(flt::test::ReadAll(path), (Bytes{'o', 'l', 'd'}));
    EXPECT_TRUE(doc.IsModified());
    EXPECT_TRUE(doc.GetPathName().empty());
    // Nothing was left beside the target.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir_.Path()), {}), 1);
  }
}

TEST_F(SavePagesTest, DocumentsWithoutPagesBeepAndWriteNothing) {
  ScriptedChooser chooser;
  doc_.SetTitle("SCAN1");
  doc_.OnFileSave();
  EXPECT_FALSE(doc_.OnFileSaveAs());
  EXPECT_FALSE(doc_.OnSaveDocument(File("empty.tif")));
  // One beep for each of the three calls. The chooser is not opened, so the check for pages comes
  // before the question for a name.
  EXPECT_EQ(prompter_.beeps, 3);
  EXPECT_EQ(chooser.calls, 0);
  EXPECT_TRUE(prompter_.shown.empty());
  EXPECT_FALSE(std::filesystem::exists(File("empty.tif")));
}

TEST_F(SavePagesTest, PathsLongerThanTheRecordFieldAreRefused) {
  AddPage(Mono(16, 4), 6);
  // 5 + 300 + 4 = 309 characters; the refusal is reported like a file that cannot be created.
  const std::string path = "/tmp/" + std::string(300, 'x') + ".tif";
  EXPECT_FALSE(doc_.OnSaveDocument(path));
  ASSERT_EQ(prompter_.shown.size(), 1u);
  EXPECT_EQ(prompter_.shown[0].text, Text(kelda::kIdsCannotCreate));
}

TEST_F(SavePagesTest, SaveWithoutPathAsksWithTheTitleInTheCurrentFolder) {
  AddPage(Mono(16, 4), 6);
  doc_.SetTitle("SCAN1");
  kelda::GetFrameOptions().currentFolder = dir_.Path().string() + "/";
  // Without an answer the chooser counts as cancelled, yet it still keeps what it was offered.
  ScriptedChooser chooser;
  doc_.OnFileSave();  // cancelled
  EXPECT_EQ(chooser.offered.fileName, "SCAN1");
  EXPECT_EQ(chooser.offered.folder, dir_.Path().string() + "/");
  EXPECT_TRUE(doc_.GetPathName().empty());
  EXPECT_EQ(doc_.GetTitle(), "SCAN1");
  chooser.answer = [&](ui::FileRequest& choice) {
    choice.paths = {File("SCAN1.TIF")};
    return true;
  };
  doc_.OnFileSave();
  EXPECT_EQ(doc_.GetPathName(), File("SCAN1.TIF"));
  EXPECT_FALSE(doc_.IsModified());
  kelda::GetFrameOptions().currentFolder.clear();
}

TEST_F(SavePagesTest, SavedDocumentIsCleanAndReadsBack) {
  // The pixel values run up to 8 * 20 + 4 = 164, so a 200 read back can only come from the edit.
  AddPage(Grey(9, 5, [](int x, int y) { return x * 20 + y; }), 4);
  doc_.m_strMake = "MAKER";
  ASSERT_TRUE(doc_.AddEdit(new FillRectEdit(RECT{1, 1, 3, 3}, 200)));
  ASSERT_TRUE(doc_.DoSave(File("page.tif"), TRUE));
  EXPECT_FALSE(doc_.IsAnyPageEdited());
  PumpDoc back;
  ASSERT_TRUE(back.OnOpenDocument(File("page.tif")));
  // The rectangle covers columns and rows 1 and 2, so this pixel is painted; the next one lies
  // outside and keeps 4 * 20 + 3 = 83.
  EXPECT_EQ(GreyAt(*back.GetPage(0).m_pDib, 2, 2), 200);
  EXPECT_EQ(GreyAt(*back.GetPage(0).m_pDib, 4, 3), 83);
  EXPECT_EQ(back.m_strMake, "MAKER");
}

}  // namespace
