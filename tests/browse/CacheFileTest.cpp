// The thumbnail cache file: its bytes as laid out, the validity rules, damaged files, matching,
// and the pixel helpers it relies on (the row stretch and the fitting into a square).

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "browse/BmpThumbnail.h"
#include "browse/CacheBytes.h"
#include "browse/Thumbnail.h"
#include "browse/ThumbnailCache.h"
#include "image/Dib256Color.h"
#include "image/Dib8Bpp.h"
#include "image/PackBits.h"
#include "platform/shell/FolderListing.h"
#include "tests/filters/FilterTestUtil.h"
#include "tests/filters/MiniTiff.h"

namespace browse {
namespace {

using flt::test::Bytes;

// Little-endian appenders for the expected bytes, written from the file's tables.
void U16(std::string& s, uint16_t v) { s.append(reinterpret_cast<const char*>(&v), 2); }
// Each number goes in exactly as it lies in memory, so the expected bytes are little-endian only
// on a little-endian host.
void U32(std::string& s, uint32_t v) { s.append(reinterpret_cast<const char*>(&v), 4); }
void I64(std::string& s, int64_t v) { s.append(reinterpret_cast<const char*>(&v), 8); }

struct Picture {
  int width, height;
  std::vector<COLORREF> pixels;  // top row first
};

// Of every seven pixels four are white and three are random. In a 24-bit row that is 12 equal
// bytes followed by up to 9 mixed ones, so the packing has to produce both repeats and literals.
Picture Pattern(int width, int height, uint32_t seed) {
  Picture p{width, height, {}};
  std::mt19937 rng(seed);
  for (int i = 0; i < width * height; ++i)
    p.pixels.push_back(i % 7 < 4 ? RGB(255, 255, 255) : RGB(rng() & 0xFF, rng() & 0xFF, rng() & 0xFF));
  return p;
}

// Bottom-up rows of blue, green, red, padded to 4 bytes.
std::string Dib24(const Picture& p) {
  std::string out;
  const int64_t stride = Stride24(p.width);
  for (int y = p.height - 1; y >= 0; --y) {
    // The row starts as zeros, so the padding after the last pixel is zero in the expected file
    // too. A width of 53 gives 159 colour bytes and one padding byte, a stride of 160.
    std::string row(static_cast<size_t>(stride), '\0');
    for (int x = 0; x < p.width; ++x) {
      const COLORREF c = p.pixels[static_cast<size_t>(y * p.width + x)];
      row[x * 3] = static_cast<char>(GetBValue(c));
      row[x * 3 + 1] = static_cast<char>(GetGValue(c));
      row[x * 3 + 2] = static_cast<char>(GetRValue(c));
    }
    out += row;
  }
  return out;
}

// Builds a complete entry for an image of the given size. The picture must have just the size that
// FitToSquare gives that image in a cell of 160, such as 160 x 120 for 400 x 300; the two
// expectations report a caller that passes another one. The fixed size 1234 and time 1700000000
// are the values the matching test looks up.
CThumbnail MakeThumbnail(const std::string& path, int imageWidth, int imageHeight, const Picture& p) {
  CThumbnail t;
  t.SetPath(path);
  t.m_nWidth = imageWidth;
  t.m_nHeight = imageHeight;
  t.m_nResolution = 300;
  t.m_nFileSize = 1234;
  t.m_nTimeStamp = 1700000000;
  t.m_rcCell = CThumbnail::FitToSquare(imageWidth, imageHeight, 160);
  EXPECT_EQ(t.m_rcCell.right - t.m_rcCell.left, p.width);
  EXPECT_EQ(t.m_rcCell.bottom - t.m_rcCell.top, p.height);
  plat::UniqueBitmap bitmap(plat::CreateBitmap(p.width, p.height, 1, 32, nullptr));
  for (int y = 0; y < p.height; ++y)
    for (int x = 0; x < p.width; ++x) bitmap->SetPixel(x, y, p.pixels[static_cast<size_t>(y * p.width + x)]);
  t.SetBitmaps(std::move(bitmap), nullptr);
  return t;
}

// The header is 384 bytes: 16 for the signature with its zero, four numbers at 16, 20, 24 and 28
// (version, count, side, emphasis), 92 zeros, and the folder in a field of 260 from offset 124.
// The validity test damages the file at these offsets, so a change of layout has to be made in
// both places.
std::string ExpectedHeader(const std::string& folder, int32_t count, int32_t emphasis) {
  std::string s("VELTRANE BROWSE", 15);
  s.push_back('\0');
  U32(s, 2);
  U32(s, static_cast<uint32_t>(count));
  U32(s, 160);
  U32(s, static_cast<uint32_t>(emphasis));
  s.append(92, '\0');
  std::string field = folder;
  field.resize(260, '\0');
  return s + field;
}

// Builds an entry from the thumbnail's fields and the picture, without asking the thumbnail to
// write itself, so a mistake in the code under test cannot slip into the expected bytes. Before
// the packed bits come 86 bytes plus the name: 2 for its length, 40 for the numbers and the
// rectangle, 40 for the bitmap header and 4 for the packed length.
std::string ExpectedEntry(const CThumbnail& t, const Picture& p) {
  std::string s;
  const std::string name = t.GetFileName();
  U16(s, static_cast<uint16_t>(name.size()));
  s += name;
  U32(s, t.m_nFileSize);
  I64(s, t.m_nTimeStamp);
  U32(s, static_cast<uint32_t>(t.m_nWidth));
  U32(s, static_cast<uint32_t>(t.m_nHeight));
  U32(s, static_cast<uint32_t>(t.m_nResolution));
  for (LONG v : {t.m_rcCell.left, t.m_rcCell.top, t.m_rcCell.right, t.m_rcCell.bottom}) U32(s, static_cast<uint32_t>(v));
  const std::string pixels = Dib24(p);
  // From here on this is a BITMAPINFOHEADER: its own size of 40, a positive height because the
  // rows run bottom-up, one plane, 24 bits, no compression, the unpacked image size, and zeros for
  // the last four fields.
  U32(s, 40);
  U32(s, static_cast<uint32_t>(p.width));
  U32(s, static_cast<uint32_t>(p.height));
  U16(s, 1);
  U16(s, 24);
  U32(s, 0);
  U32(s, static_cast<uint32_t>(pixels.size()));
  s.append(16, '\0');
  // The buffer is sized for the worst case first, because the packed length is known only after
  // Encode has run. The second resize cuts it to the bytes really used, and that count goes in
  // front of the bits.
  std::vector<BYTE> packed(packbits::MaxEncodedSize(pixels.size()));
  packed.resize(packbits::Encode(packed.data(), reinterpret_cast<const BYTE*>(pixels.data()), pixels.size()));
  U32(s, static_cast<uint32_t>(packed.size()));
  s.append(reinterpret_cast<const char*>(packed.data()), packed.size());
  return s;
}

// Members are initialised in the order they are declared, so the folder and the pictures must stay
// above the thumbnails that are built from them. The three shapes are wide, tall and square, and
// only the tall one, 53 pixels across, has padded rows.
struct ThreeFiles {
  std::string folder = "/data/scans/Job 7";
  std::vector<Picture> pictures{Pattern(160, 120, 1), Pattern(53, 160, 2), Pattern(160, 160, 3)};
  std::vector<CThumbnail> thumbnails{MakeThumbnail(folder + "/a.tif", 400, 300, pictures[0]),
                                     MakeThumbnail(folder + "/b.bmp", 100, 300, pictures[1]),
                                     MakeThumbnail(folder + "/c.jpg", 77, 77, pictures[2])};
  std::string Expected(int emphasis) {
    std::string s = ExpectedHeader(folder, 3, emphasis);
    for (size_t i = 0; i < 3; ++i) s += ExpectedEntry(thumbnails[i], pictures[i]);
    return s;
  }
  std::string Written(int emphasis) {
    std::string bytes;
    EXPECT_TRUE(CThumbnailCache::Format(folder, emphasis, thumbnails, bytes));
    return bytes;
  }
};

std::shared_ptr<const std::string> Share(std::string s) { return std::make_shared<const std::string>(std::move(s)); }

TEST(CacheFile, ThreeFilesAsTheTablesLayThemOut) {
  ThreeFiles files;
  const std::string written = files.Written(2);
  const std::string expected = files.Expected(2);
  EXPECT_EQ(written.size(), expected.size());
  EXPECT_TRUE(written == expected);
}

// The packed bits are handed to an independent decoder: they become the single strip of a PackBits
// TIFF, tiffcp rewrites it uncompressed, and the result must equal the unpacked rows. This catches
// an encoder and decoder that agree with each other but not with the format.
TEST(CacheFile, PackedBitsAreStandardPackBits) {
  if (!flt::test::ToolInstalled("tiffcp")) GTEST_SKIP() << "tiffcp missing";
  ThreeFiles files;
  const std::string pixels = Dib24(files.pictures[1]);
  const std::string entry = ExpectedEntry(files.thumbnails[1], files.pictures[1]);
  const std::string written = files.Written(0);
  // Looking for the whole expected entry also proves that the written file holds it byte for byte,
  // so the offsets worked out below can be applied to the written bytes.
  const size_t at = written.find(entry);
  ASSERT_NE(at, std::string::npos);
  // The packed bits are the entry's tail after the 86 + N bytes of fields.
  const size_t fields = 86 + files.thumbnails[1].GetFileName().size();
  const Bytes packed(written.begin() + static_cast<std::ptrdiff_t>(at + fields),
                     written.begin() + static_cast<std::ptrdiff_t>(at + entry.size()));
  // The stride is 160 bytes and the picture has 160 rows, so the TIFF becomes one row of 160 * 8 *
  // 160 = 204800 one-bit pixels, or 25600 bytes.
  const int64_t stride = Stride24(files.pictures[1].width);
  flt::test::ScratchDir dir;
  // One row of the whole string: the runs cross the rows of the picture, which a reader that
  // decodes row by row would cut.
  flt::test::WriteAll(dir.File("in.tif"),
                      flt::test::MakeTiff(static_cast<uint32_t>(stride * 8 * 160), 1, 32773, packed));
  ASSERT_TRUE(flt::test::RunTool({"tiffcp", "-c", "none", "-r", "1000", dir.File("in.tif"), dir.File("out.tif")}));
  flt::test::TiffStrip strip;
  ASSERT_TRUE(flt::test::ReadTiffStrip(flt::test::ReadAll(dir.File("out.tif")), &strip));
  EXPECT_EQ(strip.compression, 1);
  EXPECT_TRUE(std::string(strip.data.begin(), strip.data.end()) == pixels);
}

TEST(CacheFile, ReadsBackWhatWasWrittenAndWritesItBackUnchanged) {
  ThreeFiles files;
  const std::string bytes = files.Written(3);
  CThumbnailCache cache;
  // The emphasis must be the 3 the file was written with, or the file is refused. The last
  // argument is the side to display at; 160 equals the stored cell.
  ASSERT_TRUE(cache.ReadBytes(Share(bytes), files.folder, 3, 160));
  ASSERT_EQ(cache.Entries().size(), 3u);
  const CThumbnail& b = cache.Entries()[1];
  EXPECT_EQ(b.GetPath(), "b.bmp");  // the caller makes it a full path
  EXPECT_EQ(b.m_nWidth, 100);
  EXPECT_EQ(b.m_nHeight, 300);
  EXPECT_EQ(b.m_nResolution, 300);
  EXPECT_FALSE(b.m_bSelected);
  // Undrawn entries go back from their stored bytes; drawn ones from their bitmaps: the same file.
  for (CThumbnail& t : cache.Entries()) t.SetPath(files.folder + "/" + t.GetPath());
  std::string again;
  ASSERT_TRUE(CThumbnailCache::Format(files.folder, 3, cache.Entries(), again));
  EXPECT_TRUE(again == bytes);
  // Asking for the cell bitmap moves every entry from the undrawn to the drawn state, so this loop
  // has to stay after the first Format and before the second. Otherwise only one of the two ways
  // of writing would be tested.
  for (CThumbnail& t : cache.Entries()) ASSERT_NE(t.GetCellBitmap(), nullptr);
  plat::HBITMAP cell = cache.Entries()[0].GetCellBitmap();
  EXPECT_EQ(cell->GetPixel(5, 7), files.pictures[0].pixels[7 * 160 + 5]);
  std::string drawn;
  ASSERT_TRUE(CThumbnailCache::Format(files.folder, 3, cache.Entries(), drawn));
  EXPECT_TRUE(drawn == bytes);
}

TEST(CacheFile, SmallerDisplaySidesAreDerivedFromTheStoredCell) {
  ThreeFiles files;
  CThumbnailCache cache;
  // The file stores cells of 160 whatever the display side is. Asking for 80 leaves m_rcCell as
  // stored and changes only m_rcDisplay: 160 x 120 becomes 80 x 60, centred with (80 - 60) / 2 =
  // 10 free rows above it.
  ASSERT_TRUE(cache.ReadBytes(Share(files.Written(0)), files.folder, 0, 80));
  CThumbnail& a = cache.Entries()[0];  // 160 x 120 stored
  EXPECT_EQ(a.m_rcCell.bottom - a.m_rcCell.top, 120);
  EXPECT_EQ(a.m_rcDisplay.left, 0);
  EXPECT_EQ(a.m_rcDisplay.top, 10);
  EXPECT_EQ(a.m_rcDisplay.right, 80);
  EXPECT_EQ(a.m_rcDisplay.bottom, 70);
  plat::HBITMAP display = a.GetDisplayBitmap();
  ASSERT_NE(display, nullptr);
  EXPECT_EQ(display->Width(), 80);
  EXPECT_EQ(display->Height(), 60);
  // The last display row is the last stored row; the first is stored row 2 of the bottom-up rows.
  const Picture& p = files.pictures[0];
  // Turns a bottom-up row number into the picture's top-first order: row 119 is the top row 0 and
  // row 2 is row 117. Column 1 is used because halving the width takes the middle of each pair of
  // columns: for x = 0 the stretch gives (131072 - 65536) / 65536 = 1.
  auto stored = [&](int bottomUpRow, int x) { return p.pixels[static_cast<size_t>((119 - bottomUpRow) * 160 + x)]; };
  EXPECT_EQ(display->GetPixel(0, 0), stored(119, 1));
  EXPECT_EQ(display->GetPixel(0, 59), stored(2, 1));
  EXPECT_EQ(cache.Entries()[2].GetDisplayBitmap()->Width(), 80);
}

// One case a row: each makes the whole file unusable.
TEST(CacheFile, ValidityRefusesTheWholeFile) {
  ThreeFiles files;
  const std::string good = files.Written(1);
  const size_t firstEntry = 384;
  struct Case {
    const char* what;
    std::function<void(std::string&)> damage;
  };
  // The one-byte changes work because the numbers are little-endian and small, so the low byte at
  // the field's offset holds the whole value. The cut at 10 bytes into the first entry falls
  // inside its file size: 2 for the name length, 5 for the name, 3 of the next 4. The last two
  // cases show that the entries must end exactly where the file does and be as many as the header
  // says.
  const std::vector<Case> cases = {
      {"short header", [](std::string& s) { s.resize(383); }},
      {"signature", [](std::string& s) { s[0] = 'v'; }},
      {"version", [](std::string& s) { s[16] = 3; }},
      {"folder", [](std::string& s) { s[124 + 3] = 'X'; }},
      {"side", [](std::string& s) { s[24] = 80; }},
      {"emphasis", [](std::string& s) { s[28] = 2; }},
      {"entry cannot be skipped", [&](std::string& s) { s.resize(firstEntry + 10); }},
      {"negative packed length",
       [&](std::string& s) {
         // The packed length follows 82 bytes of fields and the 5 letters of the name. Setting its
         // top byte to 0x80 sets the sign bit, so a reader that skipped by this length without
         // checking it would step backwards.
         const size_t m = firstEntry + 82 + 5;  // "a.tif"
         s[m + 3] = static_cast<char>(0x80);
       }},
      {"a trailing byte", [](std::string& s) { s.push_back('\0'); }},
      {"a count one too high", [](std::string& s) { s[20] = 4; }},
  };
  for (const Case& c : cases) {
    std::string bytes = good;
    c.damage(bytes);
    CThumbnailCache cache;
    EXPECT_FALSE(cache.ReadBytes(Share(bytes), files.folder, 1, 160)) << c.what;
    // A refused file must leave no entries behind, so a caller that ignores the result still finds
    // nothing to show.
    EXPECT_TRUE(cache.Entries().empty()) << c.what;
  }
  CThumbnailCache cache;
  EXPECT_TRUE(cache.ReadBytes(Share(good), "/DATA/Scans/job 7/", 1, 160)) << "case and a trailing separator";
  std::string withSeparator = good;
  // The folder has 17 characters, so this is the first zero of the field's filling; the zeros
  // after it still end the string.
  withSeparator[124 + files.folder.size()] = '/';
  EXPECT_TRUE(cache.ReadBytes(Share(withSeparator), files.folder, 1, 160)) << "stored with a trailing separator";
  EXPECT_TRUE(cache.ReadBytes(Share(ExpectedHeader(files.folder, 0, 1)), files.folder, 1, 160)) << "no entries";
  // The same object held three entries from the reads above. An empty result shows that each read
  // starts afresh instead of adding to the earlier entries.
  EXPECT_TRUE(cache.Entries().empty());
}

// The fuzz target's seeds were written apart from this code, from the file's tables.
TEST(CacheFile, TheFuzzSeedsAreValidCaches) {
  const std::string corpus = std::string(KELDA_TEST_DATA) + "/../../fuzz/corpus/fuzz_thumbnail_cache/";
  const std::pair<const char*, size_t> seeds[] = {{"empty.db", 0}, {"one.db", 1}, {"three.db", 3}};
  for (const auto& [name, count] : seeds) {
    CThumbnailCache cache;
    ASSERT_TRUE(cache.Read(corpus + name, "/seed", 0, 120)) << name;
    EXPECT_EQ(cache.Entries().size(), count) << name;
    for (CThumbnail& t : cache.Entries()) EXPECT_NE(t.GetDisplayBitmap(), nullptr) << name;
  }
}

// A header that disagrees with its rectangle or bits ends the reading there.
TEST(CacheFile, EntriesWithBadBitmapHeadersEndTheReading) {
  ThreeFiles files;
  const std::string good = files.Written(0);
  const size_t second = 384 + ExpectedEntry(files.thumbnails[0], files.pictures[0]).size();
  // The bitmap header comes after the name length, the name and 40 bytes of fields. The rectangle
  // is the last 16 of those 40, so its left side is at 24 and its right side at 32; 0 on the left
  // widens it beyond the 53 pixels of the bitmap, and 161 on the right leaves the cell of 160.
  const size_t header = second + 2 + 5 + 40;  // "b.bmp"
  struct Case {
    const char* what;
    size_t offset;
    uint32_t value;
  };
  const std::vector<Case> cases = {
      {"header size", header, 44},
      {"width", header + 4, 54},
      {"height", header + 8, 159},
      {"planes", header + 12, 2},
      {"image size", header + 20, 100},
      {"rectangle wider than the bitmap", second + 2 + 5 + 24, 0},
      {"rectangle past the cell", second + 2 + 5 + 32, 161},
  };
  for (const Case& c : cases) {
    std::string bytes = good;
    // The planes field has 16 bits. Writing four bytes would also overwrite the bit count behind
    // it, and the entry would then be rejected for another reason than the one named.
    if (std::string(c.what) == "planes")
      std::memcpy(bytes.data() + c.offset, &c.value, 2);
    else
      std::memcpy(bytes.data() + c.offset, &c.value, 4);
    CThumbnailCache cache;
    EXPECT_TRUE(cache.ReadBytes(Share(bytes), files.folder, 0, 80)) << c.what;
    EXPECT_EQ(cache.Entries().size(), 1u) << c.what;
  }
  // Packed bits that unpack to nothing (all no-operation codes), with the lengths still adding up.
  std::string bytes = good;
  const size_t m = header + 40;
  int32_t packed = 0;
  std::memcpy(&packed, bytes.data() + m, 4);
  // In PackBits the code 0x80 is skipped without output. The length in front stays as it was, so
  // the fault shows only when the bits are unpacked, and reading must notice it even then.
  std::memset(bytes.data() + m + 4, 0x80, static_cast<size_t>(packed));
  CThumbnailCache cache;
  EXPECT_TRUE(cache.ReadBytes(Share(bytes), files.folder, 0, 160));
  EXPECT_EQ(cache.Entries().size(), 1u);
}

// Fills the caller's vector with fifty thumbnails of images from 1 to 600 pixels a side and
// returns the file made from them. FitToSquare is called first because Pattern has to deliver a
// picture of exactly that size. The seeds are fixed, so the sizes are the same in every run.
std::string FiftyEntries(std::vector<CThumbnail>& thumbnails) {
  std::mt19937 rng(50);
  for (int i = 0; i < 50; ++i) {
    const int w = 1 + static_cast<int>(rng() % 600);
    const int h = 1 + static_cast<int>(rng() % 600);
    const RECT r = CThumbnail::FitToSquare(w, h, 160);
    thumbnails.push_back(MakeThumbnail("/f/" + std::to_string(i) + ".tif", w, h,
                                       Pattern(r.right - r.left, r.bottom - r.top, static_cast<uint32_t>(i))));
  }
  std::string bytes;
  EXPECT_TRUE(CThumbnailCache::Format("/f", 0, thumbnails, bytes));
  return bytes;
}

// Decodes, scales and writes each entry that was accepted. The results are not looked at, since
// damaged bits have no right answer; what counts is that these calls stay within their buffers.
void UseEverything(CThumbnailCache& cache) {
  for (CThumbnail& t : cache.Entries()) {
    t.GetCellBitmap();
    t.GetDisplayBitmap();
    plat::VectorSink sink;
    t.WriteRecord(sink);
  }
}

TEST(CacheFile, TruncatedAndBitFlippedCachesNeverOverrun) {
  std::vector<CThumbnail> thumbnails;
  const std::string good = FiftyEntries(thumbnails);
  // The step grows with the length: every length up to 16 is tried, then 18, 20 and so on in steps
  // of about a sixteenth. That covers the header densely and still gets through a large file
  // quickly. Each shortened file must be refused, even one cut exactly between two entries,
  // because the count no longer fits.
  for (size_t length = 0; length < good.size(); length += 1 + length / 16) {
    CThumbnailCache cache;
    EXPECT_FALSE(cache.ReadBytes(Share(good.substr(0, length)), "/f", 0, 120));
  }
  std::mt19937 rng(7);
  int read = 0;
  for (int round = 0; round < 150; ++round) {
    std::string bytes = good;
    // One to three random bits are flipped per round. Many flips land in pixel data and leave the
    // structure valid, so the result of ReadBytes may be either; odd rounds ask for a smaller
    // display side to run the scaling as well.
    for (int k = 0; k < 1 + round % 3; ++k) bytes[rng() % bytes.size()] ^= static_cast<char>(1 << (rng() % 8));
    CThumbnailCache cache;
    if (cache.ReadBytes(Share(bytes), "/f", 0, round % 2 ? 120 : 160)) ++read;
    UseEverything(cache);
  }
  // Without this the test would also pass if every damaged file were refused and UseEverything had
  // never seen an entry.
  EXPECT_GT(read, 0);
}

// Find returns an entry's index, or -1, and marks the entry as taken, so the order of the calls
// below matters. The entries differ in the case of the name (1) or in the time (2). The picture is
// 160 x 160 because a 10 x 10 image is enlarged to fill the cell.
TEST(CacheFile, MatchingTakesTheFirstUntakenEntryOfNameSizeAndTime) {
  std::vector<CThumbnail> thumbnails;
  const Picture p = Pattern(160, 160, 9);
  for (const char* name : {"x.tif", "X.tif", "x.tif"}) thumbnails.push_back(MakeThumbnail(name, 10, 10, p));
  thumbnails[2].m_nTimeStamp += 1;
  std::string bytes;
  ASSERT_TRUE(CThumbnailCache::Format("/f", 0, thumbnails, bytes));
  CThumbnailCache cache;
  ASSERT_TRUE(cache.ReadBytes(Share(bytes), "/f", 0, 160));
  plat::FindData entry;
  entry.name = "x.tif";
  entry.size = 1234;
  entry.lastWrite = 1700000000;
  EXPECT_EQ(cache.Find(entry), 0);
  EXPECT_EQ(cache.Find(entry), -1) << "taken";
  entry.lastWrite += 1;
  EXPECT_EQ(cache.Find(entry), 2);
  entry.name = "X.tif";
  entry.lastWrite -= 1;
  // The cache keeps 32 bits of the size, so 4294968530 has to match the stored 1234.
  entry.size = (uint64_t{1} << 32) + 1234;  // the low 32 bits
  EXPECT_EQ(cache.Find(entry), 1);
  entry.name = "x.TIF";
  EXPECT_EQ(cache.Find(entry), -1);
}

TEST(CacheFile, ASparseFileOverFourGigabytesListsItsFullSize) {
  flt::test::ScratchDir dir;
  const std::string path = dir.File("huge.tif");
  { std::ofstream(path).put('x'); }
  const uint64_t size = (uint64_t{1} << 32) + 1234;
  // Here truncate lengthens the file: the one byte written stays in front and the rest reads as
  // zeros, normally without using disk space.
  if (::truncate(path.c_str(), static_cast<off_t>(size)) != 0) GTEST_SKIP() << "no sparse files here";
  std::vector<plat::FindData> entries;
  ASSERT_TRUE(plat::ListFolder(dir.Path().string(), entries));
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].size, size);
  EXPECT_EQ(entries[0].SizeLow(), 1234u);
}

TEST(FolderListing, ListsInUpperCaseOrderAndFollowsLinks) {
  flt::test::ScratchDir dir;
  for (const char* name : {"b.tif", "A.tif", "a_.tif", "C", "_z.tif"}) std::ofstream(dir.File(name)).put('x');
  // Links are listed under their own names. The one with a target gets the target's attributes, a
  // normal file, while the dangling one is still listed, with attributes 0.
  ASSERT_EQ(::symlink(dir.File("b.tif").c_str(), dir.File("link.tif").c_str()), 0);
  ASSERT_EQ(::symlink(dir.File("gone").c_str(), dir.File("dangling.tif").c_str()), 0);
  std::vector<plat::FindData> entries;
  ASSERT_TRUE(plat::ListFolder(dir.Path().string(), entries));
  std::vector<std::string> names;
  for (const auto& e : entries) names.push_back(e.name);
  // Upper case: '_' (0x5F) sorts after the letters.
  EXPECT_EQ(names, (std::vector<std::string>{"A.tif", "a_.tif", "b.tif", "C", "dangling.tif", "link.tif", "_z.tif"}));
  EXPECT_EQ(entries[5].attributes, plat::FindData::kNormal);
  EXPECT_EQ(entries[4].attributes, 0u);
}

// The row stretch against its closed form.
TEST(StretchRow24, WiderAndNarrowerAgainstAReference) {
  std::mt19937 rng(3);
  for (int oldWidth : {1, 2, 3, 7, 160, 333}) {
    for (int newWidth : {1, 2, 5, 80, 120, 160, 1000}) {
      std::vector<BYTE> src(static_cast<size_t>(oldWidth) * 3);
      for (BYTE& b : src) b = static_cast<BYTE>(rng());
      // The filling of 0xEE makes untouched bytes visible: the padding must come back as zeros, so
      // StretchRow24 has to write it. Of the new widths only 1, 2 and 5 have padding.
      std::vector<BYTE> dst(static_cast<size_t>(Stride24(newWidth)), 0xEE);
      CThumbnail::StretchRow24(dst.data(), src.data(), newWidth, oldWidth);
      const int64_t step = int64_t{oldWidth} * 65536 / newWidth;
      for (int x = 0; x < newWidth; ++x) {
        const int64_t s = std::min<int64_t>(
            step <= 65536 ? (32768 + x * step) / 65536 : ((x + 1) * step - step / 2) / 65536, oldWidth - 1);
        ASSERT_LT(s, oldWidth);
        for (int c = 0; c < 3; ++c)
          ASSERT_EQ(dst[static_cast<size_t>(x * 3 + c)], src[static_cast<size_t>(s * 3 + c)])
              << oldWidth << " -> " << newWidth << " at " << x;
      }
      for (int64_t i = int64_t{newWidth} * 3; i < Stride24(newWidth); ++i) EXPECT_EQ(dst[static_cast<size_t>(i)], 0);
    }
  }
}

// The page-setup preview draws a part of the image from the thumbnail at the destination's scale.
TEST(DrawScaled, DrawsThePartAtTheDestinationsScale) {
  const Picture p = Pattern(160, 120, 11);
  CThumbnail t = MakeThumbnail("/f/a.tif", 400, 300, p);
  plat::UniqueBitmap target(plat::CreateBitmap(200, 200, 1, 32, nullptr));
  const plat::UniqueDC dc = ScreenCompatibleDC();
  // Declared last, the selection ends before the context and the bitmap it refers to are
  // destroyed.
  plat::CSelectBitmap select(dc.get(), target.get());
  // The image of 400 x 300 is held as a cell of 160 x 120, so an image position times 0.4 is a
  // cell position: (200, 150) becomes (80, 60).
  auto cell = [&](int x, int y) { return p.pixels[static_cast<size_t>(y * 160 + x)]; };
  // The whole image into a destination of the cell's size: pixel for pixel.
  ASSERT_TRUE(t.DrawScaled(dc.get(), nullptr, RECT{0, 0, 400, 300}, RECT{10, 20, 170, 140}));
  EXPECT_EQ(target->GetPixel(10, 20), cell(0, 0));
  EXPECT_EQ(target->GetPixel(169, 139), cell(159, 119));
  EXPECT_EQ(target->GetPixel(77, 91), cell(67, 71));
  // The lower right quarter into 80 x 60: the same scale, from (80, 60) of the cell.
  ASSERT_TRUE(t.DrawScaled(dc.get(), nullptr, RECT{200, 150, 400, 300}, RECT{0, 0, 80, 60}));
  EXPECT_EQ(target->GetPixel(0, 0), cell(80, 60));
  EXPECT_EQ(target->GetPixel(79, 59), cell(159, 119));
  // Past the picture the light grey fill stays.
  ASSERT_TRUE(t.DrawScaled(dc.get(), nullptr, RECT{300, 0, 500, 300}, RECT{0, 0, 80, 120}));
  EXPECT_EQ(target->GetPixel(79, 5), RGB(192, 192, 192));
  CThumbnail empty;
  // A thumbnail without bitmaps reports failure but still fills the destination. The draw before
  // left a picture pixel at (5, 5), so the grey found there comes from this call.
  EXPECT_FALSE(empty.DrawScaled(dc.get(), nullptr, RECT{0, 0, 10, 10}, RECT{0, 0, 10, 10}));
  EXPECT_EQ(target->GetPixel(5, 5), RGB(192, 192, 192));
}

// For 1 x 10000 the width would be 160 / 10000, which rounds to nothing, so it is raised to 1 and
// placed at 80. For 400 x 300 in 120 the height is 90, which leaves 15 above and below. The 77 x
// 77 image shows that small images are enlarged.
TEST(FitToSquare, CentresAndNeverLeavesAnEmptySide) {
  const RECT thin = CThumbnail::FitToSquare(1, 10000, 160);
  EXPECT_EQ(thin.left, 80);
  EXPECT_EQ(thin.top, 0);
  EXPECT_EQ(thin.right, 81);
  EXPECT_EQ(thin.bottom, 160);
  const RECT wide = CThumbnail::FitToSquare(400, 300, 120);
  EXPECT_EQ(wide.top, 15);
  EXPECT_EQ(wide.bottom, 105);
  const RECT square = CThumbnail::FitToSquare(77, 77, 80);
  EXPECT_EQ(square.right, 80);
  EXPECT_EQ(square.bottom, 80);
}

// A white page with one black row and one black column, reduced 10 to 1.
struct LinePage {
  int bits;
  int64_t rowBytes;
  std::vector<BYTE> rows;
  std::vector<RGBQUAD> palette;
};

// The lines lie at x = 203 and y = 207, so at 10 to 1 both fall into reduced column and row 20,
// where BlackAcross looks. Rows are packed without padding, 50, 400 or 1200 bytes long, which is
// why the caller passes rowBytes along with them.
LinePage MakeLinePage(int bits) {
  const int side = 400;
  LinePage page{bits, (int64_t{bits} * side + 7) / 8, {}, {}};
  page.rows.assign(static_cast<size_t>(page.rowBytes * side), 0);
  auto black = [](int x, int y) { return x == 203 || y == 207; };
  if (bits == 8) {
    // A palette colour image: white at 5, black at 9, others colourful.
    page.palette.resize(256);
    for (int i = 0; i < 256; ++i) page.palette[i] = RGBQUAD{BYTE(i * 7), BYTE(255 - i), BYTE(i * 3), 0};
    page.palette[5] = RGBQUAD{255, 255, 255, 0};
    page.palette[9] = RGBQUAD{0, 0, 0, 0};
  } else if (bits == 1) {
    page.palette = {RGBQUAD{255, 255, 255, 0}, RGBQUAD{0, 0, 0, 0}};
  }
  for (int y = 0; y < side; ++y)
    for (int x = 0; x < side; ++x) {
      BYTE* row = page.rows.data() + y * page.rowBytes;
      const bool b = black(x, y);
      // The leftmost pixel is the highest bit of its byte: x = 203 is byte 25, mask 0x80 >> 3 =
      // 0x10. Set bits mean black through the palette above, and the cleared rows are already
      // white.
      if (bits == 1 && b) row[x / 8] |= BYTE(0x80 >> (x % 8));
      if (bits == 8) row[x] = b ? 9 : 5;
      if (bits == 24) std::memset(row + x * 3, b ? 0 : 255, 3);
    }
  return page;
}

// Counts black pixels of the reduced picture drawn 1:1 in row 20 and in column 20.
std::pair<int, int> BlackAcross(CBmpThumbnail& reducer) {
  plat::UniqueBitmap bitmap(plat::CreateBitmap(40, 40, 1, 32, nullptr));
  const plat::UniqueDC dc = ScreenCompatibleDC();
  plat::CSelectBitmap select(dc.get(), bitmap.get());
  reducer.Draw(dc.get(), RECT{0, 0, 40, 40});
  int rows = 0, columns = 0;
  for (int i = 0; i < 40; ++i) {
    rows += bitmap->GetPixel(i, 20) == RGB(0, 0, 0);
    columns += bitmap->GetPixel(20, i) == RGB(0, 0, 0);
  }
  return {rows, columns};
}

// A line one pixel wide is a tenth of each reduced pixel and would fade to light grey in a plain
// average; dark emphasis has to keep it fully black. The 400 rows go in as blocks of 128, 128, 128
// and 16, so reduced rows that straddle a block border are covered too.
TEST(BmpThumbnail, AThinBlackLineSurvivesDarkEmphasisAtEveryDepth) {
  for (int bits : {1, 8, 24}) {
    const LinePage page = MakeLinePage(bits);
    CBmpThumbnail reducer;
    ASSERT_TRUE(reducer.Init(400, 400, 40, 40, page.palette.empty() ? nullptr : page.palette.data(), bits,
                             kEmphasisDark));
    // In blocks as the builder feeds them, the last one short.
    for (int row = 0; row < 400; row += 128)
      ASSERT_TRUE(reducer.AddLines(page.rows.data() + row * page.rowBytes, std::min(128, 400 - row), page.rowBytes));
    EXPECT_FALSE(reducer.AddLines(page.rows.data(), 1, page.rowBytes)) << "more rows than the source has";
    ASSERT_TRUE(reducer.Finish());
    EXPECT_EQ(reducer.GetImage()->GetHeight(), 40) << "every reduced row is written";
    const auto [row, column] = BlackAcross(reducer);
    EXPECT_EQ(row, 40) << bits << " bits: the black row";
    EXPECT_GE(column, 39) << bits << " bits: the black column";
  }
}

// Multiplying by the odd number 37 modulo 256 yields every grey once but out of order (entry 1 is
// 37, entry 7 is 3), so an index cannot be used as a brightness. A single red value that differs
// from its green and blue is enough to switch the reducer to the colour image class.
TEST(BmpThumbnail, GreyOnlyPalettesOutOfOrderReduceAsGrey) {
  std::vector<RGBQUAD> palette(256);
  for (int i = 0; i < 256; ++i) {
    const BYTE v = BYTE((i * 37) & 0xFF);
    palette[i] = RGBQUAD{v, v, v, 0};
  }
  CBmpThumbnail grey;
  ASSERT_TRUE(grey.Init(10, 10, 5, 5, palette.data(), 8, 0));
  EXPECT_EQ(dynamic_cast<img::CDib256Color*>(grey.GetImage()), nullptr);
  EXPECT_NE(dynamic_cast<img::CDib8Bpp*>(grey.GetImage()), nullptr);
  palette[3].rgbRed = 1;
  CBmpThumbnail colour;
  ASSERT_TRUE(colour.Init(10, 10, 5, 5, palette.data(), 8, 0));
  EXPECT_NE(dynamic_cast<img::CDib256Color*>(colour.GetImage()), nullptr);
  CBmpThumbnail none;
  EXPECT_FALSE(none.Init(0, 10, 5, 5, palette.data(), 8, 0)) << "no columns";
  EXPECT_FALSE(none.Init(10, 10, 5, 5, nullptr, 4, 0)) << "4 bits";
}

// Two source rows have to fill five target rows. Each source row is 6 bytes of colour padded to 8,
// hence the offset of 8 for the white row and the row length of 8 given to AddLines.
TEST(BmpThumbnail, EnlargingRepeatsRows) {
  const int bits = 24;
  std::vector<BYTE> rows(2 * 8, 0);
  std::memset(rows.data() + 8, 255, 6);  // row 1 white, row 0 black
  CBmpThumbnail reducer;
  ASSERT_TRUE(reducer.Init(2, 2, 2, 5, nullptr, bits, kEmphasisNone));
  ASSERT_TRUE(reducer.AddLines(rows.data(), 2, 8));
  ASSERT_TRUE(reducer.Finish());
  EXPECT_EQ(reducer.GetImage()->GetHeight(), 5);
}

}  // namespace
}  // namespace browse
