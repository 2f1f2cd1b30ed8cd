// The folder document over real files written through the filters: listing, building, the cache
// kept across visits and what makes it stale, leaving folders, Escape, a failed save, the colour
// kinds, fitting, the preview and whole-page reads.

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <utime.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "app/FilterApi.h"
#include "app/FrameOptions.h"
#include "browse/BrowseDoc.h"
#include "browse/BrowseIds.h"
#include "platform/ui/Pump.h"
#include "image/Dib.h"
#include "platform/ui/test/Harness.h"
#include "tests/app/FileTestSupport.h"
#include "tests/browse/CountingFilters.h"

namespace browse {
namespace {

namespace fs = std::filesystem;
using apptest::FilePage;
using browsetest::CountingFilters;

FilePage Colour(uint32_t w, uint32_t h) {
  FilePage page{w, h, 24, flt::test::Bytes(size_t(w) * h * 3), {}, 200};
  // The product wraps at 256, which gives a varied pattern that is the same on each run.
  for (size_t i = 0; i < page.rows.size(); ++i) page.rows[i] = uint8_t(i * 7);
  return page;
}

void WriteBmp(const std::string& path, const FilePage& page) { apptest::WriteImageFile(path, FLT_TYPE_BMP, {page}); }

// Gives each test its own scratch folder and a known set of thumbnail options. The options are
// global to the program, so SetUp fixes the ones that shape the thumbnails and TearDown puts the
// defaults back, which keeps a changed size or preview setting from reaching the next test.
class BrowseDocTest : public ::testing::Test {
 protected:
  void SetUp() override {
    kelda::GetFrameOptions().thumbnailSize = 80;
    kelda::GetFrameOptions().thumbnailPromote = 0;
    kelda::GetFrameOptions().thumbnailPreview = 0;
  }
  void TearDown() override { kelda::GetFrameOptions() = kelda::FrameOptions{}; }

  std::string Folder() const { return dir.Path().string(); }
  std::string Cache() const { return dir.File("KLBROWSE.DB"); }
  // Four images, a text file and a folder with an image's name.
  void FourImages() {
    WriteBmp(dir.File("a.bmp"), apptest::MonoPage(300, 200, [](uint32_t x, uint32_t) { return x % 5 == 0; }));
    // The capital B checks the sort order: compared byte by byte it would come before a.bmp, but
    // the list has to ignore case.
    WriteBmp(dir.File("B.bmp"), apptest::BytePage(100, 100, apptest::Ramp(false)));
    WriteBmp(dir.File("c.bmp"), Colour(64, 48));
    WriteBmp(dir.File("d.bmp"), apptest::MonoPage(40, 90, [](uint32_t, uint32_t y) { return y % 3 == 0; }));
    std::ofstream(dir.File("notes.txt")) << "not an image";
    fs::create_directory(dir.File("sub.bmp"));
  }
  // Opens the folder in a fresh document; the opens and header reads it took.
  int OpenCounting(CBrowseDoc& doc, const std::string& folder) {
    // The counter lives only for this call, so the result covers this one open and nothing the
    // test did before.
    CountingFilters filters;
    EXPECT_TRUE(doc.OnOpenDocument(folder));
    return filters.opens;
  }
  std::vector<std::string> Names(const CBrowseDoc& doc) {
    std::vector<std::string> names;
    for (const CThumbnail& t : doc.m_aThumbnails) names.push_back(t.GetFileName());
    return names;
  }

  ui::test::Harness h;
  flt::test::ScratchDir dir;
};

TEST_F(BrowseDocTest, ListsImagesInOrderAndKeepsTheirThumbnailsInTheCache) {
  FourImages();
  CBrowseDoc doc;
  // One open per image: neither the text file nor the folder named sub.bmp reaches a filter.
  EXPECT_EQ(OpenCounting(doc, Folder()), 4);
  EXPECT_EQ(Names(doc), (std::vector<std::string>{"a.bmp", "B.bmp", "c.bmp", "d.bmp"}));
  EXPECT_EQ(doc.m_nCurrent, 0);
  EXPECT_EQ(doc.m_nSelected, 1);
  EXPECT_TRUE(doc.IsSelected(0));
  EXPECT_EQ(doc.m_nCellWidth, 10 + 80 + 28);
  EXPECT_EQ(doc.m_nCellHeight, 10 + 80 + 53);
  const CThumbnail& a = doc.m_aThumbnails[0];
  EXPECT_EQ(a.m_nWidth, 300);
  EXPECT_EQ(a.m_nResolution, 300);
  EXPECT_TRUE(a.m_bFinal);
  // The picture is centred in its 160 box, so (160 - 106) / 2 = 27 rows stay free above it. The
  // display copy is fitted into 80 instead: 200 * 80 / 300 = 53.
  EXPECT_EQ(a.m_rcCell.top, 27);  // 300 x 200 in 160: 106 high
  EXPECT_EQ(a.m_rcDisplay.bottom - a.m_rcDisplay.top, 53);
  ASSERT_TRUE(doc.OnSaveDocument({}));
  ASSERT_TRUE(fs::is_regular_file(Cache()));

  CBrowseDoc again;
  {
    CountingFilters filters;
    ASSERT_TRUE(again.OnOpenDocument(Folder()));
    EXPECT_EQ(filters.opens, 0) << "every thumbnail from the cache";
    EXPECT_EQ(filters.infos, 0) << "depth and kind wait until asked";
    ASSERT_EQ(again.m_aThumbnails.size(), 4u);
    CThumbnail& b = again.m_aThumbnails[1];
    EXPECT_EQ(b.GetPath(), Folder() + "/B.bmp");
    EXPECT_TRUE(b.m_bFinal);
    // The first question about depth or kind reads the header and the second uses what was read,
    // so the count below is one and not two.
    EXPECT_EQ(b.GetBitDepth(), 8);
    EXPECT_EQ(b.GetColorKind(), kKindGrey);
    EXPECT_EQ(filters.infos, 1);
  }
  // The cached pictures are the built ones.
  plat::HBITMAP built = doc.m_aThumbnails[2].GetDisplayBitmap();
  plat::HBITMAP cached = again.m_aThumbnails[2].GetDisplayBitmap();
  ASSERT_NE(built, nullptr);
  ASSERT_NE(cached, nullptr);
  EXPECT_EQ(cached->Width(), built->Width());
  EXPECT_EQ(cached->GetPixel(3, 4), built->GetPixel(3, 4));
}

TEST_F(BrowseDocTest, RenamedResizedOrTouchedFilesGetFreshThumbnails) {
  FourImages();
  {
    CBrowseDoc doc;
    doc.OnOpenDocument(Folder());
    ASSERT_TRUE(doc.OnSaveDocument({}));
  }
  // Renaming changes neither size nor time, so the name alone has to make the entry stale.
  fs::rename(dir.File("a.bmp"), dir.File("a2.bmp"));
  // One more column makes the file itself larger, so the change shows even when both writes fall
  // into the same second.
  WriteBmp(dir.File("B.bmp"), apptest::BytePage(101, 100, apptest::Ramp(false)));
  struct stat st {};
  ASSERT_EQ(::stat(dir.File("c.bmp").c_str(), &st), 0);
  // Content and size of c.bmp stay the same; only the modification time moves, by ten seconds.
  const utimbuf times{st.st_atime, st.st_mtime + 10};
  ASSERT_EQ(::utime(dir.File("c.bmp").c_str(), &times), 0);
  CBrowseDoc doc;
  CountingFilters filters;
  ASSERT_TRUE(doc.OnOpenDocument(Folder()));
  EXPECT_EQ(filters.opened, (std::vector<std::string>{"a2.bmp", "B.bmp", "c.bmp"})) << "d.bmp kept its thumbnail";
  // The entry for the old name a.bmp is dropped; otherwise there would be five.
  EXPECT_EQ(doc.m_aThumbnails.size(), 4u);
  EXPECT_EQ(doc.m_aThumbnails[1].m_nWidth, 101);
}

// Each damage makes every thumbnail be built again.
TEST_F(BrowseDocTest, AnInvalidCacheRebuildsEveryThumbnailAndTheFolderStillLists) {
  FourImages();
  {
    CBrowseDoc doc;
    doc.OnOpenDocument(Folder());
    ASSERT_TRUE(doc.OnSaveDocument({}));
  }
  const flt::test::Bytes good = flt::test::ReadAll(Cache());
  // Each entry changes a copy of a good cache in one place. The extra byte at the end matters as
  // much as a missing one: the file has to have exactly the length its contents call for.
  const std::vector<std::pair<const char*, std::function<void(flt::test::Bytes&)>>> damages = {
      {"signature", [](flt::test::Bytes& b) { b[3] = 'x'; }},
      {"trailing byte", [](flt::test::Bytes& b) { b.push_back(0); }},
      {"count one too high", [](flt::test::Bytes& b) { b[20] += 1; }},
      {"truncated", [](flt::test::Bytes& b) { b.resize(b.size() - 100); }},
      {"packed length past the end", [](flt::test::Bytes& b) { b[384 + 82 + 5 + 2] = 0x7F; }},
  };
  for (const auto& [what, damage] : damages) {
    flt::test::Bytes bytes = good;
    damage(bytes);
    flt::test::WriteAll(Cache(), bytes);
    CBrowseDoc doc;
    EXPECT_EQ(OpenCounting(doc, Folder()), 4) << what;
    EXPECT_EQ(doc.m_aThumbnails.size(), 4u) << what;
  }
  // The good cache goes back first, so the changed promote setting is the only thing left that can
  // make it stale.
  flt::test::WriteAll(Cache(), good);
  kelda::GetFrameOptions().thumbnailPromote = 2;
  CBrowseDoc other;
  EXPECT_EQ(OpenCounting(other, Folder()), 4) << "written with another emphasis";
}

TEST_F(BrowseDocTest, CaseAndTrailingSeparatorsOfTheFolderAreAccepted) {
  FourImages();
  {
    CBrowseDoc doc;
    doc.OnOpenDocument(Folder());
    ASSERT_TRUE(doc.OnSaveDocument({}));
  }
  CBrowseDoc doc;
  EXPECT_EQ(OpenCounting(doc, Folder() + "/"), 0);
  EXPECT_EQ(doc.m_strFolder, Folder() + "/") << "kept as opened";
  // The stored folder in other letter case.
  flt::test::Bytes bytes = flt::test::ReadAll(Cache());
  // The stored folder starts at byte 124, ends at a zero byte and never runs past byte 383. Only
  // its letter case changes, so every length in the file still fits.
  for (size_t i = 124; i < 384 && bytes[i]; ++i) bytes[i] = uint8_t(std::toupper(bytes[i]));
  flt::test::WriteAll(Cache(), bytes);
  CBrowseDoc upper;
  EXPECT_EQ(OpenCounting(upper, Folder()), 0);
}

TEST_F(BrowseDocTest, ACacheWrittenAtOneSizeServesAnother) {
  FourImages();
  {
    CBrowseDoc doc;
    doc.OnOpenDocument(Folder());
    ASSERT_TRUE(doc.OnSaveDocument({}));
  }
  kelda::GetFrameOptions().thumbnailSize = 160;
  CBrowseDoc doc;
  // The cached pictures are fitted into 160 even when the display size is 80, so the larger
  // setting needs no file opened.
  EXPECT_EQ(OpenCounting(doc, Folder()), 0);
  CThumbnail& a = doc.m_aThumbnails[0];
  // At 160 the display size equals the size of the stored picture. No smaller copy is made, and
  // GetShownBitmap hands out the stored one, 106 rows high.
  EXPECT_EQ(a.m_rcDisplay.top, a.m_rcCell.top);
  EXPECT_EQ(a.GetDisplayBitmap(), nullptr);
  ASSERT_NE(a.GetShownBitmap(), nullptr);
  EXPECT_EQ(a.GetShownBitmap()->Height(), 106);
}

TEST_F(BrowseDocTest, LeavingAFolderWithoutImagesDeletesItsCache) {
  std::ofstream(Cache()) << "old";
  std::ofstream(dir.File("readme.txt")) << "text";
  CBrowseDoc doc;
  ASSERT_TRUE(doc.OnOpenDocument(Folder()));
  EXPECT_TRUE(doc.m_aThumbnails.empty());
  // The current index is 0 even with an empty list, so it must not be used without checking the
  // size first.
  EXPECT_EQ(doc.m_nCurrent, 0);
  EXPECT_FALSE(doc.m_bPreviewReady);
  // With no thumbnails, saving removes the old cache file instead of writing an empty one, and
  // still reports success.
  EXPECT_TRUE(doc.OnSaveDocument({}));
  EXPECT_FALSE(fs::exists(Cache()));
  // Nothing open: nothing written or deleted.
  CBrowseDoc none;
  EXPECT_TRUE(none.OnOpenDocument({}));
  EXPECT_TRUE(none.OnSaveDocument({}));
  EXPECT_TRUE(none.Refresh());
  // A missing folder also returns true; the empty m_strFolder is what shows that nothing was
  // opened.
  EXPECT_TRUE(none.OnOpenDocument(dir.File("missing")));
  EXPECT_TRUE(none.m_strFolder.empty());
}

TEST_F(BrowseDocTest, EscapeWhileListingKeepsWhatWasListed) {
  FourImages();
  CBrowseDoc doc;
  CountingFilters filters;
  // Escape arrives while the second file is read; each file here is read in one block.
  filters.onRead = [&] {
    if (filters.opens == 2) ui::SetUserAbort(true);
  };
  ASSERT_TRUE(doc.OnOpenDocument(Folder()));
  // The file being read when Escape arrives is finished and listed; the listing stops before the
  // next one.
  EXPECT_EQ(Names(doc), (std::vector<std::string>{"a.bmp", "B.bmp"}));
  ASSERT_TRUE(doc.OnSaveDocument({}));
  CBrowseDoc again;
  // The hook and the abort flag outlast the first listing, and either would cut the second one
  // short as well.
  filters.onRead = nullptr;
  ui::SetUserAbort(false);
  filters.opened.clear();
  ASSERT_TRUE(again.OnOpenDocument(Folder()));
  // The cache saved from the partial list is valid for the files it holds, so only the two that
  // were never reached are built.
  EXPECT_EQ(filters.opened, (std::vector<std::string>{"c.bmp", "d.bmp"}));
}

TEST_F(BrowseDocTest, AFailedSaveKeepsTheOldCacheAndRefreshListsNothing) {
  FourImages();
  CBrowseDoc doc;
  ASSERT_TRUE(doc.OnOpenDocument(Folder()));
  ASSERT_TRUE(doc.OnSaveDocument({}));
  const flt::test::Bytes old = flt::test::ReadAll(Cache());
  // A thumbnail that cannot be written fails the save (a folder that cannot be written does the
  // same; the tests may run with the rights to write anywhere).
  doc.m_aThumbnails[2].DeleteBitmaps();
  CountingFilters filters;
  EXPECT_FALSE(doc.OnSaveDocument({}));
  // Refresh saves before it lists. When the save fails it stops there, so the thumbnails in memory
  // stay and no file is opened.
  EXPECT_FALSE(doc.Refresh());
  EXPECT_EQ(filters.opens, 0) << "not listed again";
  EXPECT_EQ(doc.m_aThumbnails.size(), 4u);
  // The old cache has to survive byte for byte, so a failed save must not leave a half-written
  // file in its place.
  EXPECT_TRUE(flt::test::ReadAll(Cache()) == old);
  EXPECT_TRUE(fs::is_regular_file(Cache()));
  // Root may write despite the permissions, so the read-only folder proves something only for
  // other users.
  if (::geteuid() != 0) {
    CBrowseDoc fresh;
    ASSERT_TRUE(fresh.OnOpenDocument(Folder()));
    fs::permissions(dir.Path(), fs::perms::owner_read | fs::perms::owner_exec);
    EXPECT_FALSE(fresh.Refresh());
    // The rights come back before the cache is compared, and the scratch folder needs them to be
    // removed afterwards.
    fs::permissions(dir.Path(), fs::perms::owner_all);
    EXPECT_TRUE(flt::test::ReadAll(Cache()) == old);
  }
}

TEST_F(BrowseDocTest, ColourKindsFollowDepthAndPalette) {
  std::vector<FltRgbQuad> shuffled(256);
  for (int i = 0; i < 256; ++i) {
    // 37 is odd, so the 256 products taken modulo 256 hit each grey level exactly once, but out of
    // order: entry 1 is 37 and entry 7 is 3. Grey entries alone therefore do not make an image
    // count as grey.
    const uint8_t v = uint8_t((i * 37) & 0xFF);
    shuffled[i] = FltRgbQuad{v, v, v, 0};
  }
  WriteBmp(dir.File("1.bmp"), apptest::MonoPage(20, 20, [](uint32_t x, uint32_t) { return x < 3; }));
  WriteBmp(dir.File("2.bmp"), apptest::BytePage(20, 20, apptest::Ramp(true)));
  WriteBmp(dir.File("3.bmp"), apptest::BytePage(20, 20, shuffled));
  WriteBmp(dir.File("4.bmp"), Colour(20, 20));
  CBrowseDoc doc;
  ASSERT_TRUE(doc.OnOpenDocument(Folder()));
  ASSERT_EQ(doc.m_aThumbnails.size(), 4u);
  // The file names sort as 1 to 4, so list index and table index match. Depth alone does not
  // settle the kind: both 8-bit files differ only in their palettes.
  const int kinds[4] = {kKindMono, kKindGrey, kKindPalette, kKindColor};
  const int depths[4] = {1, 8, 8, 24};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(doc.m_aThumbnails[i].GetColorKind(), kinds[i]) << i;
    EXPECT_EQ(doc.m_aThumbnails[i].GetBitDepth(), depths[i]) << i;
  }
}

TEST_F(BrowseDocTest, AThinImageFitsAsOneColumn) {
  WriteBmp(dir.File("thin.bmp"), apptest::MonoPage(1, 10000, [](uint32_t, uint32_t y) { return y % 2; }));
  CThumbnail t;
  ASSERT_TRUE(t.Create(dir.File("thin.bmp"), 80, 0, kIdsMakingThumbnail));
  // Scaled to 160 rows, the width would be 160 / 10000 and vanish, so it is raised to one column.
  // That column sits at 80, not at the 79 that (160 - 1) / 2 would give.
  EXPECT_EQ(t.m_rcCell.left, 80);
  EXPECT_EQ(t.m_rcCell.top, 0);
  EXPECT_EQ(t.m_rcCell.right, 81);
  EXPECT_EQ(t.m_rcCell.bottom, 160);
  EXPECT_EQ(t.GetCellBitmap()->Height(), 160);
  t.DeleteBitmaps();
}

TEST_F(BrowseDocTest, AHeaderWithoutRowsOrColumnsGivesNoThumbnailAndTheUnreadableBox) {
  WriteBmp(dir.File("z.bmp"), Colour(20, 20));
  CountingFilters filters;
  // The file on disk is sound; the hook clears the width in the header information as it is read,
  // to imitate a header without columns.
  filters.onInfo = [](FltFileInfo* info) { info->width = 0; };
  CThumbnail t;
  EXPECT_FALSE(t.Create(dir.File("z.bmp"), 80, 0, kIdsMakingThumbnail));
  EXPECT_EQ(t.GetCellBitmap(), nullptr);
  ASSERT_TRUE(t.CreatePlaceholder(dir.File("z.bmp"), 120));
  EXPECT_TRUE(t.m_bPlaceholder);
  EXPECT_TRUE(t.m_bFinal);
  EXPECT_EQ(t.m_nWidth, 160);
  EXPECT_EQ(t.m_nBitDepth, 1);
  ASSERT_NE(t.GetCellBitmap(), nullptr);
  // The two diagonals of the 160 box meet at (80, 80), while (80, 10) lies off both and shows the
  // background.
  EXPECT_EQ(t.GetCellBitmap()->GetPixel(80, 80), RGB(0, 0, 0)) << "crossed";
  EXPECT_EQ(t.GetCellBitmap()->GetPixel(80, 10), plat::GetSysColor(plat::COLOR_APPWORKSPACE));
  ASSERT_NE(t.GetDisplayBitmap(), nullptr);
  // The hook is still active, so the document sees the same zero width. It leaves the file out and
  // does not put a placeholder in the list.
  CBrowseDoc doc;
  ASSERT_TRUE(doc.OnOpenDocument(Folder()));
  EXPECT_TRUE(doc.m_aThumbnails.empty()) << "not listed";
  t.DeleteBitmaps();
}

TEST_F(BrowseDocTest, ThePreviewFollowsTheSettingAndTheCurrentFile) {
  FourImages();
  CBrowseDoc doc;
  ASSERT_TRUE(doc.OnOpenDocument(Folder()));
  // No view is attached to set the preview area, so the test gives it a size. That way the first
  // update can fail only because the setting is off.
  doc.m_nPreviewWidth = doc.m_nPreviewHeight = 300;
  doc.UpdatePreview();
  EXPECT_FALSE(doc.m_bPreviewReady) << "preview off";
  kelda::GetFrameOptions().thumbnailPreview = 1;
  doc.m_nCurrent = 2;
  doc.UpdatePreview();
  ASSERT_TRUE(doc.m_bPreviewReady);
  EXPECT_EQ(doc.m_nPreviewIndex, 2);
  CThumbnail preview;
  ASSERT_TRUE(doc.GetPreviewThumbnail(preview));
  // The preview is fitted into a box of 1000 whatever the 300 of the preview area, and small
  // images are enlarged: 48 * 1000 / 64 = 750.
  EXPECT_EQ(preview.m_rcCell.right - preview.m_rcCell.left, 1000);  // 64 x 48 fitted into 1000
  EXPECT_EQ(preview.m_rcCell.bottom - preview.m_rcCell.top, 750);
  EXPECT_EQ(preview.GetCellBitmap()->Width(), 1000);
  EXPECT_FALSE(doc.m_bBusy);
}

TEST_F(BrowseDocTest, ReadImageReadsTheWholeFirstPage) {
  FourImages();
  CBrowseDoc doc;
  ASSERT_TRUE(doc.OnOpenDocument(Folder()));
  FltFileInfo info = flt::test::MakeInfo(dir.File("a.bmp"), FLT_TYPE_BMP, FLT_BOTTOM_UP);
  FLTHANDLE handle = kelda::Filters().openFile(&info);
  ASSERT_NE(handle, nullptr);
  std::unique_ptr<img::CDib> image;
  EXPECT_TRUE(doc.ReadImage(info, handle, 0, image));
  // ReadImage leaves the handle open, so whoever opened it has to close it.
  kelda::Filters().closeFile(handle, 1);
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(image->GetWidth(), 300);
  EXPECT_EQ(image->GetHeight(), 200);
  EXPECT_EQ(image->GetBitCount(), 1);
  // Without a handle the call still returns true but clears the image left from the first read.
  // Callers have to check the pointer as well as the result.
  EXPECT_TRUE(doc.ReadImage(info, nullptr, 9, image));
  EXPECT_EQ(image, nullptr);
}

TEST_F(BrowseDocTest, TheCloseCommandReachesTheDocument) {
  CBrowseDoc doc;
  // The command is accepted even though no folder has been opened.
  EXPECT_TRUE(doc.OnCmdMsg(kIdThumbnailClose, 0));
}

}  // namespace
}  // namespace browse
