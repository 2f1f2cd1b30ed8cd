// The search document over real files: placeholders, thumbnails taken from the caches the browser
// wrote without opening the files, changed files read again, Escape during the pass, the preview
// of a placeholder row building its cell thumbnail too, and caches never written.

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <utime.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/FrameOptions.h"
#include "browse/BrowseDoc.h"
#include "browse/ReferenceDoc.h"
#include "platform/ui/test/Harness.h"
#include "tests/app/FileTestSupport.h"
#include "tests/browse/CountingFilters.h"

namespace browse {
namespace {

namespace fs = std::filesystem;
using browsetest::CountingFilters;

// Prepares two folders of images, lets a CBrowseDoc open and save only the first, and keeps the
// bytes of the cache that it wrote. The tests then hand a CReferenceDoc its hits in a chosen
// order, load them, and use CountingFilters to see which files had to be opened. Since the
// browser's visit comes first, a hit can be served from the cache, from its file or not at all.
// The cache bytes are compared at the end of each test.
class ReferenceDocTest : public ::testing::Test {
 protected:
  void SetUp() override {
    kelda::GetFrameOptions().thumbnailSize = 80;
    kelda::GetFrameOptions().thumbnailPromote = 0;
    kelda::GetFrameOptions().thumbnailPreview = 0;
    fs::create_directory(dir.File("cached"));
    fs::create_directory(dir.File("plain"));
    for (const char* name : {"cached/a.bmp", "cached/b.bmp", "cached/c.bmp", "plain/d.bmp"})
      Write(name, 40, 30);
    // The extension says image but the content is text, so this hit can be listed and never
    // becomes a thumbnail.
    std::ofstream(dir.File("plain/junk.bmp")) << "not an image";
    // The browser visits one folder and leaves its cache behind.
    CBrowseDoc browser;
    ASSERT_TRUE(browser.OnOpenDocument(dir.File("cached")));
    ASSERT_TRUE(browser.OnSaveDocument({}));
    // Read after the save, as the state that later comparisons start from.
    cacheBytes = flt::test::ReadAll(dir.File("cached/KLBROWSE.DB"));
    ASSERT_FALSE(cacheBytes.empty());
  }
  // The options are global, so the defaults are put back for whatever test runs next.
  void TearDown() override { kelda::GetFrameOptions() = kelda::FrameOptions{}; }

  void Write(const std::string& rel, uint32_t w, uint32_t h) {
    apptest::WriteImageFile(dir.File(rel), FLT_TYPE_BMP, {apptest::BytePage(w, h, apptest::Ramp(false))});
  }
  // Hits in the order given, each listed once.
  void Search(CReferenceDoc& doc, const std::vector<std::string>& rels) {
    doc.ClearHits();
    for (const std::string& rel : rels) doc.AddHitPath(dir.File(rel));
    // Row i shows hit i, which lets the tests use the position in the given list as an index into
    // m_aThumbnails.
    for (size_t i = 0; i < rels.size(); ++i) doc.m_aDisplayOrder.push_back(static_cast<int>(i));
  }
  // One folder's cache must keep its exact bytes, and the folder the browser never visited must
  // not gain one.
  void ExpectNoCacheChanged() {
    EXPECT_EQ(flt::test::ReadAll(dir.File("cached/KLBROWSE.DB")), cacheBytes);
    EXPECT_FALSE(fs::exists(dir.File("plain/KLBROWSE.DB")));
  }

  ui::test::Harness h;
  flt::test::ScratchDir dir;
  flt::test::Bytes cacheBytes;
};

TEST_F(ReferenceDocTest, CachedHitsAreTakenUnopenedAndChangedOnesRead) {
  // The width goes from 40 to 41, so the thumbnail itself later shows whether it came from the
  // file or from the stale cache entry.
  Write("cached/b.bmp", 41, 30);  // changed since the browser's visit
  {
    // The inner block destroys the document before the caches are compared, so a write on its way
    // out would be noticed too.
    CReferenceDoc doc;
    Search(doc, {"cached/a.bmp", "plain/d.bmp", "cached/b.bmp", "plain/junk.bmp", "cached/c.bmp"});
    std::string path;
    EXPECT_TRUE(doc.GetHitPath(4, path));
    EXPECT_EQ(path, dir.File("cached/c.bmp"));
    EXPECT_FALSE(doc.GetHitPath(5, path));
    CReferenceDoc::GetHitName(path, dir.File("plain/d.bmp"), FALSE);
    EXPECT_EQ(path, "d.bmp");

    CountingFilters filters;
    // TRUE stops at placeholders; the FALSE load further down builds the real thumbnails.
    ASSERT_TRUE(doc.LoadHits(TRUE));
    ASSERT_EQ(doc.m_aThumbnails.size(), 5u);
    EXPECT_EQ(filters.opens, 0) << "placeholders take the header only";
    for (int i : {0, 1, 2, 4}) EXPECT_TRUE(doc.m_aThumbnails[i].m_bPlaceholder && !doc.m_aThumbnails[i].m_bFinal) << i;
    // The junk file is final at once, and the second load does not open it again.
    EXPECT_TRUE(doc.m_aThumbnails[3].m_bPlaceholder && doc.m_aThumbnails[3].m_bFinal) << "unsupported";
    EXPECT_EQ(doc.m_nSelected, 1);
    EXPECT_TRUE(doc.IsSelected(0));

    // The hits outlive DeleteContents, as the next load fills the rows without a new search.
    doc.DeleteContents();
    ASSERT_TRUE(doc.LoadHits(FALSE));
    // Only two need opening: d.bmp has no cache and b.bmp no longer matches its entry. The order
    // is that of the hits.
    EXPECT_EQ(filters.opened, (std::vector<std::string>{"d.bmp", "b.bmp"}));
    for (int i : {0, 1, 2, 4}) EXPECT_TRUE(!doc.m_aThumbnails[i].m_bPlaceholder && doc.m_aThumbnails[i].m_bFinal) << i;
    EXPECT_EQ(doc.m_aThumbnails[2].m_nWidth, 41);
    EXPECT_EQ(doc.m_aThumbnails[0].GetPath(), dir.File("cached/a.bmp"));
    EXPECT_NE(doc.m_aThumbnails[4].GetDisplayBitmap(), nullptr);
    EXPECT_EQ(doc.m_nSelected, 1) << "rebuilding kept the selection";
    EXPECT_TRUE(doc.IsSelected(0));
    EXPECT_TRUE(doc.OnSaveDocument({}));
  }
  ExpectNoCacheChanged();
}

TEST_F(ReferenceDocTest, EscapeDuringThePassLeavesPlaceholders) {
  CReferenceDoc doc;
  Search(doc, {"plain/d.bmp", "cached/a.bmp", "cached/b.bmp"});
  CountingFilters filters;
  // The abort is raised while the first file is being read, so that file is opened and the pass
  // stops before the second.
  filters.onRead = [] { ui::SetUserAbort(true); };
  ASSERT_TRUE(doc.LoadHits(FALSE));
  EXPECT_EQ(filters.opened, std::vector<std::string>{"d.bmp"});
  // This one could have come from the cache without being opened, but an ended pass leaves it
  // alone as well.
  EXPECT_TRUE(doc.m_aThumbnails[1].m_bPlaceholder);
  EXPECT_TRUE(doc.m_aThumbnails[2].m_bPlaceholder);
  ExpectNoCacheChanged();
}

TEST_F(ReferenceDocTest, PreviewOfAPlaceholderRowBuildsItsCellInTheSamePass) {
  kelda::GetFrameOptions().thumbnailPreview = 1;
  CReferenceDoc doc;
  // The preview needs a size as well as the option, and no window is there to set it.
  doc.m_nPreviewWidth = doc.m_nPreviewHeight = 200;
  Search(doc, {"cached/a.bmp", "plain/d.bmp"});
  ASSERT_TRUE(doc.LoadHits(TRUE));
  EXPECT_TRUE(doc.m_bPreviewReady);  // the first row, a placeholder, previewed and built
  EXPECT_FALSE(doc.m_aThumbnails[0].m_bPlaceholder);
  // Created after the first load, so that only the work for the second row is counted.
  CountingFilters filters;
  doc.SelectThumbnail(0, FALSE);
  doc.SelectThumbnail(1, TRUE);
  // Selection and current row are separate, and the preview follows the current one.
  doc.m_nCurrent = 1;
  doc.UpdatePreview();
  EXPECT_EQ(filters.opens, 1) << "one pass for preview and cell";
  EXPECT_TRUE(doc.m_bPreviewReady);
  EXPECT_EQ(doc.m_nPreviewIndex, 1);
  const CThumbnail& d = doc.m_aThumbnails[1];
  EXPECT_TRUE(!d.m_bPlaceholder && d.m_bFinal);
  EXPECT_NE(const_cast<CThumbnail&>(d).GetDisplayBitmap(), nullptr);
  EXPECT_EQ(doc.m_nSelected, 1);
  EXPECT_TRUE(doc.IsSelected(1));
  ExpectNoCacheChanged();
}

}  // namespace
}  // namespace browse
