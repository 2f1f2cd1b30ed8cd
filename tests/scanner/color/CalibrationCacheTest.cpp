// The parsers of the calibration page and of the cache file, on cheap fake builds: what is read
// back, and which files are refused and rebuilt.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/core/AtomicFile.h"
#include "platform/core/ByteOrder.h"
#include "scanner/color/CalibrationBlock.h"
#include "scanner/color/CalibrationCacheFile.h"
#include "scanner/color/ColorMatching.h"
#include "scanner/color/ColorMatching2.h"
#include "scanner/color/ColorMatching3.h"
#include "tests/platform/TestFolder.h"
#include "tests/scanner/color/ColorTestSupport.h"

namespace {

using colortest::Counting;
using colortest::IdentityPage;
using colortest::MakePage;

// Uses EXPECT because the ASSERT macros need a function returning void. After a failed read the
// caller goes on with whatever bytes holds, normally to fail its own comparison.
std::string ReadAll(const std::filesystem::path& path) {
  std::string bytes;
  EXPECT_EQ(plat::ReadFileContents(path, bytes), plat::ReadStatus::kOk);
  return bytes;
}

// A failed ASSERT leaves only this helper; the calling test carries on.
void WriteAll(const std::filesystem::path& path, const std::string& bytes) {
  ASSERT_TRUE(plat::ReplaceFileContents(path, bytes));
}

TEST(CalibrationPage, LengthFieldAndBlock) {
  std::vector<BYTE> page = IdentityPage();
  // 6480 is 5 segments of 1296 bytes, each with 6 x 6 x 6 patches of three 16-bit components. The
  // block follows a 6-byte header, so a whole page takes 6486 bytes.
  EXPECT_EQ(nk::CalibrationBlockLength(page), 6480);
  EXPECT_EQ(nk::CalibrationBlockOf(page).size(), 6480u);
  // Segment 2, patch (1, 2, 3): component k measured 816 times its level.
  const BYTE* block = nk::CalibrationBlockOf(page).data();
  EXPECT_EQ(nk::MeasuredValue(block, 2, 1, 2, 3, 0), 816);
  EXPECT_EQ(nk::MeasuredValue(block, 2, 1, 2, 3, 1), 1632);
  EXPECT_EQ(nk::MeasuredValue(block, 2, 1, 2, 3, 2), 2448);
  // Big-endian on the wire.
  EXPECT_EQ(page[6 + 2 * 1296 + ((1 * 6 + 2) * 6 + 3) * 6 + 4], 0x09);
  // 2448 is 0x0990. The offset skips the header, two segments and 51 patches of 6 bytes, since (1
  // * 6 + 2) * 6 + 3 = 51; 4 and 5 are then the two bytes of component 2.
  EXPECT_EQ(page[6 + 2 * 1296 + ((1 * 6 + 2) * 6 + 3) * 6 + 5], 0x90);

  // Bytes 4 and 5 are the big-endian length: 0x1951 is 6481, one more than a block has. The length
  // is still reported as it stands, but no block is handed out.
  page[4] = 0x19;
  page[5] = 0x51;
  EXPECT_EQ(nk::CalibrationBlockLength(page), 6481);
  EXPECT_TRUE(nk::CalibrationBlockOf(page).empty());
  // Too short to hold the length field, or the block it announces.
  EXPECT_EQ(nk::CalibrationBlockLength(std::span<const BYTE>(page.data(), 5)), -1);
  const std::vector<BYTE> good = IdentityPage();
  // 6485 bytes are one short of header plus block, and 6486 are just enough.
  EXPECT_TRUE(nk::CalibrationBlockOf(std::span<const BYTE>(good.data(), 6485)).empty());
  EXPECT_EQ(nk::CalibrationBlockOf(std::span<const BYTE>(good.data(), 6486)).size(), 6480u);
}

TEST(CalibrationPage, WrongLengthIsRefusedWithoutWork) {
  TestFolder folder;
  // The lengths announced are 6481, 0 and 65535. Everything else in the page is valid, so the
  // length field alone causes the refusal.
  for (auto bytes : {std::pair<BYTE, BYTE>{0x19, 0x51}, {0x00, 0x00}, {0xFF, 0xFF}}) {
    std::vector<BYTE> page = IdentityPage();
    page[4] = bytes.first;
    page[5] = bytes.second;
    Counting<nk::CColorMatching> matching(true);
    matching.SetCacheFilePath(folder.path() / "COLORCAL.DAT");
    EXPECT_EQ(matching.LoadCalibration(page), 0);
    // A zero sum shows that the page is checked before the cache is consulted or a table built.
    EXPECT_EQ(matching.reads + matching.builds + matching.writes, 0);
  }
  Counting<nk::CColorMatching2> matching(true);
  matching.SetCacheFilePath(folder.path() / "COLORCAL.DAT");
  EXPECT_EQ(matching.LoadCalibration(std::span<const BYTE>()), 0);
  // All the refused loads above were given this path, so none of them may have left a file.
  EXPECT_FALSE(std::filesystem::exists(folder.path() / "COLORCAL.DAT"));
}

TEST(CacheFile, DefaultPathIsInTheCacheFolder) {
  TestFolder folder;
  // Set before the object below is constructed, because that object is never given a path and has
  // to find the default by itself.
  ScopedEnv cache("XDG_CACHE_HOME", folder.path().c_str());
  EXPECT_EQ(nk::DefaultCacheFilePath(), folder.path() / "COLORCAL.DAT");
  nk::CColorMatching2 matching;
  EXPECT_EQ(matching.CacheFilePath(), folder.path() / "COLORCAL.DAT");
}

// The file's layout, byte by byte, for both formats.
TEST(CacheFile, LayoutOfBothFormats) {
  TestFolder folder;
  const std::vector<BYTE> page = IdentityPage();
  for (bool first : {true, false}) {
    const std::filesystem::path path = folder.path() / (first ? "one.dat" : "two.dat");
    std::unique_ptr<nk::CColorMatching> matching;
    if (first) matching = std::make_unique<Counting<nk::CColorMatching>>(true);
    else matching = std::make_unique<Counting<nk::CColorMatching2>>(true);
    matching->SetCacheFilePath(path);
    ASSERT_EQ(matching->LoadCalibration(page), 1);
    const std::string file = ReadAll(path);
    // The size is 65536 + 5 * (1536 + 65 * 65 * 390) = 8311966 with curves and 8304286 without.
    // Stopping here on a mismatch also keeps the reads below inside the string.
    ASSERT_EQ(file.size(), first ? 8311966u : 8304286u);
    EXPECT_TRUE(std::equal(page.begin(), page.end(), reinterpret_cast<const BYTE*>(file.data())));
    // The last byte of the 65536-byte header tells the formats apart. The cast is needed because a
    // plain char may be signed, and 0x81 would then compare as a negative number.
    EXPECT_EQ(static_cast<BYTE>(file[65535]), first ? 0x01 : 0x81);
    // Segment 3: curves (first format), then record (i0, i1) = (10, 20), node (10, 20, 30).
    const std::size_t segmentBytes = (first ? 1536 : 0) + 65 * 65 * 390;
    const std::size_t segmentStart = 65536 + 3 * segmentBytes;
    if (first) {
      const int32_t* curve = matching->CurveEntry(3, 200);
      // Entry 200 starts at 200 * 6, and 2 more bytes lead to component 1. Values are 32-bit in
      // memory but 16-bit big-endian in the file.
      const std::size_t at = segmentStart + 200 * 6 + 2;
      EXPECT_EQ(plat::ReadBE16(reinterpret_cast<const BYTE*>(&file[at])), curve[1]);
    }
    // Skips 10 * 65 + 20 = 670 records and 30 nodes; the final 4 selects component 2.
    const std::size_t at = segmentStart + (first ? 1536 : 0) + (10 * 65 + 20) * 390 + 30 * 6 + 4;
    EXPECT_EQ(plat::ReadBE16(reinterpret_cast<const BYTE*>(&file[at])), matching->Node(3, 10, 20, 30)[2]);
  }
}

// A second object reads the tables back instead of building them.
template <typename Matching>
void ExpectRoundTrip(bool withCurves) {
  TestFolder folder;
  // The folder "sub" does not exist yet, so the writer has to create it. Otherwise the reader
  // would find no file and would have to build.
  const std::filesystem::path path = folder.path() / "sub" / "COLORCAL.DAT";
  const std::vector<BYTE> page = IdentityPage();
  Counting<Matching> writer(true);
  writer.SetCacheFilePath(path);
  ASSERT_EQ(writer.LoadCalibration(page), 1);
  EXPECT_EQ(writer.builds, 1);
  EXPECT_EQ(writer.writes, 1);

  Counting<Matching> reader(true);
  reader.SetCacheFilePath(path);
  ASSERT_EQ(reader.LoadCalibration(page), 1);
  EXPECT_EQ(reader.reads, 1);
  EXPECT_EQ(reader.builds, 0);
  EXPECT_EQ(reader.writes, 0);
  for (int s = 0; s < nk::kSegmentCount; ++s) {
    // A segment's nodes lie contiguously, so one comparison from node (0, 0, 0) covers the whole
    // table.
    EXPECT_TRUE(std::equal(writer.Node(s, 0, 0, 0), writer.Node(s, 0, 0, 0) + nk::kNodesPerTable * 3,
                           reader.Node(s, 0, 0, 0)));
    if (withCurves) {
      // 768 values are 256 entries of three components.
      EXPECT_TRUE(std::equal(writer.CurveEntry(s, 0), writer.CurveEntry(s, 0) + 768, reader.CurveEntry(s, 0)));
    }
  }
  // A successful read leaves the built block as it was: the same page reads the file again.
  ASSERT_EQ(reader.LoadCalibration(page), 1);
  EXPECT_EQ(reader.reads, 2);
  EXPECT_EQ(reader.builds, 0);
}

TEST(CacheFile, IsReusedByTheNextObject) {
  ExpectRoundTrip<nk::CColorMatching>(true);
  // The second format stores no curves, so only the nodes are compared.
  ExpectRoundTrip<nk::CColorMatching2>(false);
}

// Every way a file can fail to belong to the page and generation: refused, rebuilt, rewritten.
TEST(CacheFile, MismatchedOrDamagedFilesAreRebuilt) {
  TestFolder folder;
  const std::filesystem::path path = folder.path() / "COLORCAL.DAT";
  const std::vector<BYTE> page = IdentityPage();
  std::string good;
  {
    Counting<nk::CColorMatching> writer(true);
    writer.SetCacheFilePath(path);
    ASSERT_EQ(writer.LoadCalibration(page), 1);
    // Kept as the reference: each case damages a copy of it, and the rebuilt file must equal it
    // byte for byte.
    good = ReadAll(path);
  }
  struct Case {
    const char* name;
    std::function<void(std::string&)> damage;
  };
  // The cases cover the format byte, the stored page, the exact file size and the range of the
  // curve values. In the last one, offset 1534 is component 2 of entry 255 in segment 0; it
  // becomes 65535, while 4095 is the highest coordinate the table takes.
  const Case cases[] = {
      {"second-generation format", [](std::string& f) { f[65535] = static_cast<char>(0x81); }},
      {"format bit 0 clear", [](std::string& f) { f[65535] = 0x02; }},
      {"other block", [](std::string& f) { f[6 + 4000] ^= 1; }},
      {"length field", [](std::string& f) { f[5] ^= 1; }},
      {"truncated", [](std::string& f) { f.resize(f.size() - 1); }},
      {"header only", [](std::string& f) { f.resize(65536); }},
      {"empty", [](std::string& f) { f.clear(); }},
      {"longer", [](std::string& f) { f.push_back('x'); }},
      {"curve beyond the table", [](std::string& f) { f[65536 + 1534] = f[65536 + 1535] = static_cast<char>(0xFF); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string bad = good;
    c.damage(bad);
    WriteAll(path, bad);
    // A new object each time, so no tables in memory can stand in for the damaged file.
    Counting<nk::CColorMatching> matching(true);
    matching.SetCacheFilePath(path);
    ASSERT_EQ(matching.LoadCalibration(page), 1);
    // The read is attempted and refused, and the same load then builds and writes once.
    EXPECT_EQ(matching.reads, 1);
    EXPECT_EQ(matching.builds, 1);
    EXPECT_EQ(matching.writes, 1);
    EXPECT_EQ(ReadAll(path), good);
  }
  // Not a regular file.
  std::filesystem::remove(path);
  // With a directory in its place the file can be neither read nor replaced, but the load must
  // still succeed with built tables.
  std::filesystem::create_directory(path);
  Counting<nk::CColorMatching> matching(true);
  matching.SetCacheFilePath(path);
  EXPECT_EQ(matching.LoadCalibration(page), 1);
  EXPECT_EQ(matching.builds, 1);
  // A line of no bytes succeeds and must not touch the null pointer.
  EXPECT_EQ(matching.ConvertLine(nullptr, 0), 1);
}

TEST(CacheFile, FirstGenerationFileIsRefusedBySecond) {
  TestFolder folder;
  const std::filesystem::path path = folder.path() / "COLORCAL.DAT";
  const std::vector<BYTE> page = IdentityPage();
  Counting<nk::CColorMatching> first(true);
  first.SetCacheFilePath(path);
  ASSERT_EQ(first.LoadCalibration(page), 1);
  Counting<nk::CColorMatching2> second(true);
  second.SetCacheFilePath(path);
  ASSERT_EQ(second.LoadCalibration(page), 1);
  EXPECT_EQ(second.builds, 1);
  // This is the size of the format without curves, so the second object has replaced the first
  // one's file.
  EXPECT_EQ(std::filesystem::file_size(path), 8304286u);
}

TEST(CacheFile, UnwritableCacheDoesNotStopTheScan) {
  TestFolder folder;
  WriteAll(folder.path() / "plain", "x");
  const std::filesystem::path path = folder.path() / "plain" / "COLORCAL.DAT";  // below a regular file
  const std::vector<BYTE> page = IdentityPage();
  Counting<nk::CColorMatching2> matching(true);
  matching.SetCacheFilePath(path);
  EXPECT_EQ(matching.LoadCalibration(page), 1);
  EXPECT_EQ(matching.builds, 1);
  // The write is attempted once, and its failure does not change the result of the load.
  EXPECT_EQ(matching.writes, 1);
  // The same page again: the tables in memory match, nothing is read or built.
  EXPECT_EQ(matching.LoadCalibration(page), 1);
  EXPECT_EQ(matching.reads, 1);
  EXPECT_EQ(matching.builds, 1);

  Counting<nk::CColorMatching2> nowhere(true);
  // An empty path leaves no place for a cache, and loading still works from built tables.
  nowhere.SetCacheFilePath({});
  EXPECT_EQ(nowhere.LoadCalibration(page), 1);
  EXPECT_EQ(nowhere.builds, 1);
}

// Tables read from the file for another page no longer stand for the block built earlier.
TEST(CacheFile, ReadTablesReplaceTheBuiltOnes) {
  TestFolder folder;
  const std::filesystem::path path = folder.path() / "COLORCAL.DAT";
  const std::vector<BYTE> x = IdentityPage();
  // Differs from the identity page, which measures 816 per level, so the two pages give different
  // blocks and neither can use the other's file.
  const std::vector<BYTE> y = MakePage([](int s, int k, int level) { return 800 * level + s + k; });
  {
    Counting<nk::CColorMatching2> writer(true);
    writer.SetCacheFilePath(path);
    ASSERT_EQ(writer.LoadCalibration(y), 1);
  }
  Counting<nk::CColorMatching2> matching(true);
  // A separate file for x, so the loads of x and y do not overwrite each other's cache.
  matching.SetCacheFilePath(folder.path() / "other.dat");
  ASSERT_EQ(matching.LoadCalibration(x), 1);  // built
  const int32_t builtValue = matching.Node(1, 5, 6, 7)[0];
  matching.SetCacheFilePath(path);
  ASSERT_EQ(matching.LoadCalibration(y), 1);  // read
  EXPECT_EQ(matching.builds, 1);
  matching.SetCacheFilePath(folder.path() / "other.dat");
  ASSERT_EQ(matching.LoadCalibration(x), 1);  // must not keep y's tables
  EXPECT_EQ(matching.Node(1, 5, 6, 7)[0], builtValue);
  // The first load of x looks for a file that is not there and builds; y and the second load of x
  // are then read from their files. That makes three reads and one build. If the object still took
  // x for its current block after reading y, the last load would skip its read and keep the wrong
  // tables.
  EXPECT_EQ(matching.reads, 3);
  EXPECT_EQ(matching.builds, 1);
}

// A start that failed after the preparation keeps its object; the next start must not convert
// the converted tables once more.
TEST(CacheFile, PreparedTablesAreLoadedAgain) {
  TestFolder folder;
  const std::vector<BYTE> page = IdentityPage();
  Counting<nk::CColorMatching2> matching(true);
  matching.SetCacheFilePath(folder.path() / "COLORCAL.DAT");
  ASSERT_EQ(matching.LoadCalibration(page), 1);
  const int32_t built = matching.Node(2, 3, 4, 5)[1];
  // Converts the nodes in place. The cache file was written before this, so it still holds the
  // unconverted values.
  ASSERT_EQ(matching.Prepare(18, 0x0001, 0, 1), 1);
  const int32_t prepared = matching.Node(2, 3, 4, 5)[1];
  ASSERT_EQ(matching.LoadCalibration(page), 1);
  // The first read found no file, the second finds the one written by the first load. Without the
  // preparation in between, loading the same page again would read nothing.
  EXPECT_EQ(matching.reads, 2);
  EXPECT_EQ(matching.builds, 1);
  EXPECT_EQ(matching.Node(2, 3, 4, 5)[1], built);
  ASSERT_EQ(matching.Prepare(18, 0x0001, 0, 1), 1);
  // Equal to the first prepared value only if the conversion started again from the built nodes;
  // converting prepared nodes a second time would generally give another value.
  EXPECT_EQ(matching.Node(2, 3, 4, 5)[1], prepared);
}

TEST(CacheFile, ThirdGenerationHasNone) {
  TestFolder folder;
  nk::CColorMatching3 matching;
  matching.SetCacheFilePath(folder.path() / "COLORCAL.DAT");
  const std::vector<BYTE> page = IdentityPage();
  EXPECT_EQ(matching.LoadCalibration(page), 1);
  // An empty page is accepted here, whereas the second generation answers 0 to it. This
  // generation's load does not depend on the calibration block.
  EXPECT_EQ(matching.LoadCalibration({}), 1);
  EXPECT_EQ(matching.ReadCacheFile(page), 1);
  // Reading and writing both report success although no file exists, before or after.
  EXPECT_EQ(matching.WriteCacheFile(page), 1);
  EXPECT_FALSE(std::filesystem::exists(folder.path() / "COLORCAL.DAT"));
  const nk::GridPoint p = matching.ComputeGridPoint(0, 1, 2, 3);
  // The OR is zero only if all three components are zero.
  EXPECT_EQ(p.value[0] | p.value[1] | p.value[2], 0);
}

}  // namespace
