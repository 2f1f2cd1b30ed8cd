/*
 * Checks how CImageFilter turns image type numbers into file dialog entries, and a path back into
 * a type. Built without arguments, a filter holds the 18 single-page bilevel types; built with 1,
 * it holds a read list of 8 entries; BuildList refills it for a kind and page mode. Extensions
 * come from the profile when a list is built, so a test that overrides them stores them first and
 * builds afterwards. Format names, compression names and byte order variants are static lookups
 * that need no list.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "app/ImageFilter.h"
#include "tests/app/AppTestSupport.h"

using kelda::CImageFilter;

namespace {

class ImageFilterTest : public apptest::AppTest {
 protected:
  static std::vector<int> Types(const CImageFilter& f) {
    std::vector<int> types;
    for (const auto& e : f.Entries()) types.push_back(e.type);
    return types;
  }
  static std::vector<int> List(int kind, BOOL multi) {
    CImageFilter f;
    // Starts at -1 so that a BuildList which leaves the count unset fails, even for kinds 3 and 5,
    // whose lists are empty.
    int count = -1;
    f.BuildList(0, &count, kind, multi, FALSE);
    EXPECT_EQ(count, f.GetCount());
    return Types(f);
  }
};

TEST_F(ImageFilterTest, ListSizesPerKindAndPageMode) {
  struct Case {
    int kind;
    BOOL multi;
    size_t size;
  } cases[] = {{0, FALSE, 18}, {1, FALSE, 13}, {2, FALSE, 10}, {4, FALSE, 11},
               {0, TRUE, 10},  {1, TRUE, 6},   {2, TRUE, 4},   {4, TRUE, 6}, {3, FALSE, 0}, {5, TRUE, 0}};
  for (const Case& c : cases) EXPECT_EQ(List(c.kind, c.multi).size(), c.size) << c.kind << " " << c.multi;
}

TEST_F(ImageFilterTest, ListsKeepTableOrderAndPageMode) {
  EXPECT_EQ(List(2, TRUE), (std::vector<int>{10, 11, 16, 17}));
  // Order matters as well as membership: an extension shared by several types resolves to the
  // first one listed, so .tif means type 3 here.
  EXPECT_EQ(List(0, FALSE), (std::vector<int>{0, 1, 3, 4, 5, 6, 14, 15, 18, 19, 22, 23, 7, 9, 29, 26, 27, 39}));
  EXPECT_EQ(List(4, FALSE), (std::vector<int>{0, 3, 4, 14, 15, 35, 36, 9, 26, 33, 39}));
  const std::set<int> multiTypes{10, 11, 12, 13, 16, 17, 20, 21, 24, 25, 37, 38};
  for (int kind : {0, 1, 2, 4}) {
    for (int t : List(kind, TRUE)) EXPECT_TRUE(multiTypes.count(t)) << t;
    for (int t : List(kind, FALSE)) EXPECT_FALSE(multiTypes.count(t)) << t;
  }
}

TEST_F(ImageFilterTest, EntriesCarryTextsAndDottedExtensions) {
  CImageFilter f;
  ASSERT_EQ(f.GetCount(), 18);
  EXPECT_EQ(f.GetEntry(0).description, "ビットマップ ファイル");
  EXPECT_EQ(f.GetEntry(0).extension, ".BMP");
  const auto pairs = f.GetFilterPairs();
  ASSERT_EQ(pairs.size(), 18u);
  EXPECT_EQ(pairs[2].first, "TIFF非圧縮(MSB) ファイル");
  EXPECT_EQ(pairs[2].second, "*.TIF");
  CImageFilter read(1);
  ASSERT_EQ(read.GetCount(), 8);
  EXPECT_EQ(Types(read), (std::vector<int>{0, 1, 3, 7, 9, 29, 26, 33}));
  EXPECT_EQ(read.GetEntry(2).description, "TIFF ファイル");
  int count = 0;
  CImageFilter tiff;
  tiff.BuildList(1, &count, 4, TRUE, TRUE);  // TIFF-only wins over everything
  EXPECT_EQ(count, 2);
  EXPECT_EQ(Types(tiff), (std::vector<int>{10, 11}));
  EXPECT_EQ(tiff.GetEntry(1).description, "TIFF(LSB) ファイル");
}

TEST_F(ImageFilterTest, TypeFromPath) {
  CImageFilter bilevel;
  CImageFilter read(1);
  // The extension is what follows the last dot of the file name, in any case: "/a.b/plan" has its
  // dot in the folder and gives -1. Type 33 is absent from the bilevel list and type 39 from the
  // read list, hence the differing results.
  struct Case {
    const char* path;
    int bilevelType, readType;
  } cases[] = {
      {"/a/plan.tif", 3, 3}, {"plan.TiF", 3, 3}, {"/a/plan", -1, -1}, {"/a.b/plan", -1, -1},
      {"x.bmp", 0, 0},       {"x.jpg", -1, 33},  {"x.RAS", 26, 26},   {"x.pdf", 39, -1},
      {"x.", -1, -1},        {"", -1, -1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(bilevel.GetTypeFromPath(c.path), c.bilevelType) << c.path;
    EXPECT_EQ(read.GetTypeFromPath(c.path), c.readType) << c.path;
  }
  // This is a position counted from 0, not a type: the entry at 2 is type 3.
  EXPECT_EQ(bilevel.FindExtension("a.tif"), 2);  // after BMP and RLC
}

TEST_F(ImageFilterTest, ProfileExtensionsByFamily) {
  ASSERT_TRUE(profile_.WriteString(CImageFilter::kProfileSection, "3", "TIFF"));
  CImageFilter grey;
  int count = 0;
  grey.BuildList(0, &count, 1, FALSE, FALSE);
  for (const auto& e : grey.Entries()) {
    const bool jpegTiff = e.type >= 35 && e.type <= 38;
    // These types share the value under key 3, while 35 to 38 keep .TIF. So "a.tif" below finds 35
    // once type 3 has moved to .TIFF.
    if ((e.type >= 3 && e.type <= 6) || (e.type >= 10 && e.type <= 25)) {
      EXPECT_EQ(e.extension, ".TIFF") << e.type;
    } else if (jpegTiff) {
      EXPECT_EQ(e.extension, ".TIF") << e.type;
    }
  }
  EXPECT_EQ(grey.GetTypeFromPath("a.tiff"), 3);
  EXPECT_EQ(grey.GetTypeFromPath("a.tif"), 35);
}

TEST_F(ImageFilterTest, OverriddenFamilyHidesTheDefaultFromTheReadList) {
  CImageFilter read(1);
  read.SetExtension(read.FindExtension("x.tif"), ".TIG");
  read.SetExtension(99, ".NOPE");  // ignored
  // Saving stores every extension without its dot, including those left at their default, such as
  // BMP.
  ASSERT_TRUE(read.SaveExtensions());
  EXPECT_EQ(profile_.GetString(CImageFilter::kProfileSection, "3", ""), "TIG");
  EXPECT_EQ(profile_.GetString(CImageFilter::kProfileSection, "0", ""), "BMP");
  CImageFilter again(1);
  // The new filter takes TIG from the profile, and no other read entry has .TIF, so the default is
  // no longer recognised.
  EXPECT_EQ(again.GetTypeFromPath("/a/plan.tif"), -1);
  EXPECT_EQ(again.GetTypeFromPath("/a/plan.tig"), 3);
}

TEST_F(ImageFilterTest, ChangeExtension) {
  CImageFilter f;
  // The folder goes too: ChangeExtension reduces the path to a bare file name.
  std::string name = "/home/u/plan.tif";
  f.ChangeExtension(name, 9);
  EXPECT_EQ(name, "plan.PCX");
  name = "無題1";
  f.ChangeExtension(name, 6);
  EXPECT_EQ(name, "無題1.TIF");
  name = "keep.tif";
  f.ChangeExtension(name, 33);  // not in the bilevel list
  EXPECT_EQ(name, "keep.tif");
  // The type's own extension in another case is kept as typed: it names the file the user meant.
  for (const char* typed : {"a.tif", "a.Tif", "a.TIF"}) {
    name = std::string("/home/u/") + typed;
    f.ChangeExtension(name, 6);
    EXPECT_EQ(name, typed);
  }
  name = "a.tiff";
  f.ChangeExtension(name, 6);
  EXPECT_EQ(name, "a.TIF");
}

TEST_F(ImageFilterTest, FormatAndCompressionNames) {
  EXPECT_EQ(CImageFilter::GetFormatName(6), "Tagged Image File - LSB");
  EXPECT_EQ(CImageFilter::GetCompressionName(6), "Group 4");
  EXPECT_EQ(CImageFilter::GetFormatName(34), "Windows ビットマップ");
  EXPECT_EQ(CImageFilter::GetCompressionName(34), "ランレングス圧縮");
  EXPECT_EQ(CImageFilter::GetCompressionName(39), "PDF");
  // No list holds 2 or 8, and 40 and -1 lie outside the numbering; they give empty strings.
  for (int type : {2, 8, 40, -1}) {
    EXPECT_EQ(CImageFilter::GetFormatName(type), "") << type;
    EXPECT_EQ(CImageFilter::GetCompressionName(type), "") << type;
  }
}

TEST_F(ImageFilterTest, ByteOrderTwins) {
  const int pairs[][2] = {{3, 4},   {5, 6},   {10, 11}, {12, 13}, {14, 15}, {16, 17},
                          {18, 19}, {20, 21}, {22, 23}, {24, 25}, {35, 36}, {37, 38}};
  for (const auto& p : pairs) {
    // Each pair is MSB then LSB, and TRUE asks for LSB. A type already in that order comes back
    // unchanged: 3 and 4 both give 4.
    EXPECT_EQ(CImageFilter::GetByteOrderVariant(TRUE, p[0]), p[1]);
    EXPECT_EQ(CImageFilter::GetByteOrderVariant(TRUE, p[1]), p[1]);
    EXPECT_EQ(CImageFilter::GetByteOrderVariant(FALSE, p[1]), p[0]);
    EXPECT_EQ(CImageFilter::GetByteOrderVariant(FALSE, p[0]), p[0]);
  }
  // Types without a twin, 33 and 0, fall back to the pair 3 and 4, while 38 stays within its own
  // pair.
  EXPECT_EQ(CImageFilter::GetByteOrderVariant(TRUE, 33), 4);
  EXPECT_EQ(CImageFilter::GetByteOrderVariant(FALSE, 33), 3);
  EXPECT_EQ(CImageFilter::GetByteOrderVariant(FALSE, 38), 37);
  EXPECT_EQ(CImageFilter::GetByteOrderVariant(TRUE, 0), 4);
}

}  // namespace
