// The JPEG filter through the dispatcher: grey and colour files written and read back, files
// exchanged with djpeg, cjpeg and ImageMagick, resolution from JFIF or Exif, other JPEG processes,
// damaged files, and the checks on records and calls.

#include <dlfcn.h>
#include <signal.h>
#include <sys/resource.h>

#include <cstring>
#include <filesystem>
#include <random>

#include <gtest/gtest.h>

#include "filters/include/imgfilter.h"
#include "tests/filters/FilterTestUtil.h"
#include "tests/filters/jpegcodec/JpegTestUtil.h"

namespace flt::test {
namespace {

using jpeg::test::MaxDifference;

// A record for writing: grey ramp palette for 8 bits, 300 dpi, quality 75, the three texts.
FltFileInfo JpegInfo(const std::string& path, uint32_t width, uint32_t height, uint16_t bits) {
  // An empty path is fine when the record only describes rows and is not opened.
  FltFileInfo info = jpeg::test::ImageInfo(width, height, bits);
  std::snprintf(info.path, sizeof info.path, "%s", path.c_str());
  info.page = 1;
  std::strcpy(info.maker, "Veltrane");
  std::strcpy(info.model, "VX-36");
  std::strcpy(info.software, "Scan 2.1");
  return info;
}

// Counts whatever the folder holds under any name, so a temporary file left behind shows up as
// well as the target.
size_t Entries(const ScratchDir& dir) {
  return static_cast<size_t>(std::distance(std::filesystem::directory_iterator(dir.Path()), {}));
}

// Our file, read back through the dispatcher, as RGB; `read` receives the record.
RgbImage ReadBack(const std::string& path, FltFileInfo* read) {
  *read = MakeInfo(path, FLT_TYPE_JPEG);
  EXPECT_EQ(FltGetFileInfo(read), 0) << path;
  return RowsToRgb(*read, ReadRows(read));
}

// Decodes with the outside decoder, giving a reference that owes nothing to the filter under test.
RgbImage PeerImage(const std::string& path) {
  RgbImage peer;
  EXPECT_TRUE(jpeg::test::PeerDecode(ReadAll(path), &peer)) << path;
  return peer;
}

// Works on its own copy: drops `remove` bytes at `at`, then puts `insert` in their place. The
// range must lie inside the file. With remove 0 it only inserts, and with an empty insert it only
// cuts.
Bytes Splice(Bytes f, size_t at, size_t remove, const Bytes& insert) {
  f.erase(f.begin() + at, f.begin() + at + remove);
  f.insert(f.begin() + at, insert.begin(), insert.end());
  return f;
}

struct RoundTrip {
  uint32_t width, height;
  uint16_t bits;
  bool colouredPalette;  // an unused palette entry is not grey: the image is coded in colour
  uint16_t bitsRead;
  // Bytes from the start of the file to the end of the scan header, where the coded data begin.
  int headerSize;
};

TEST(JpegFilterTest, GreyAndColourFilesComeBackWithinTolerance) {
  // Most sizes are no multiple of 8 or 16, so blocks at the right and bottom edges are partly
  // filled; 64 x 32 is the even case and 1 x 1 the smallest. The 8-bit image with a coloured
  // palette must come back with 24 bits.
  const RoundTrip cases[] = {
      {37, 23, 24, false, 24, 723}, {17, 20, 24, false, 24, 723}, {64, 32, 8, false, 8, 428},
      {33, 9, 8, false, 8, 428},    {21, 18, 8, true, 24, 723},   {1, 1, 24, false, 24, 723},
  };
  ScratchDir dir;
  for (const RoundTrip& c : cases) {
    SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << " bits " << c.bits);
    FltFileInfo w = JpegInfo(dir.File("r.jpg"), c.width, c.height, c.bits);
    w.jpegQuality = 95;
    if (c.colouredPalette) jpeg::test::SetPalette(w, 0);
    const Bytes rows = jpeg::test::TestRows(w);
    ASSERT_EQ(WriteRows(w, rows), 0);

    const Bytes file = ReadAll(w.path);
    ASSERT_GT(file.size(), static_cast<size_t>(c.headerSize) + 2);
    EXPECT_EQ(file[0], 0xFF);
    EXPECT_EQ(file[1], 0xD8);
    // The scan header closes the fixed-size header; the coded data end with EOI.
    const int components = c.headerSize == 428 ? 1 : 3;
    // A scan header takes 8 bytes and 2 more per component. With three components that is 14, so
    // the marker stands at 723 - 14 = 709; with one it is 10, and the marker stands at 418.
    const size_t scan = static_cast<size_t>(c.headerSize - (8 + 2 * components));
    EXPECT_EQ(file[scan], 0xFF);
    EXPECT_EQ(file[scan + 1], 0xDA);
    EXPECT_EQ(file[file.size() - 2], 0xFF);
    EXPECT_EQ(file[file.size() - 1], 0xD9);
    // The texts sit at fixed offsets 16 bytes apart. Building a string from a pointer stops at the
    // first zero, so each check also needs the text to be terminated within its field.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&file[24])), "Veltrane");
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&file[40])), "VX-36");
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&file[56])), "Scan 2.1");

    FltFileInfo r;
    const RgbImage back = ReadBack(w.path, &r);
    EXPECT_EQ(r.type, FLT_TYPE_JPEG);
    EXPECT_EQ(r.size, FLT_INFO_SIZE);
    EXPECT_EQ(r.width, c.width);
    EXPECT_EQ(r.height, c.height);
    EXPECT_EQ(r.bitCount, c.bitsRead);
    EXPECT_EQ(r.dpi, 300);
    EXPECT_EQ(r.page, 1);
    EXPECT_EQ(r.pageCount, 1);
    EXPECT_EQ(r.maker[0], 0) << "texts are not read back";
    // Only 8-bit results carry a palette to check: entry i must be the grey level i, which lets a
    // pixel byte serve directly as its brightness.
    if (c.bitsRead == 8) {
      for (int i : {0, 77, 255}) {
        EXPECT_EQ(r.palette[i].red, i);
        EXPECT_EQ(r.palette[i].blue, i);
      }
    }
    // Chroma is point-sampled over 2 x 2 squares, so colour gets a wider margin than grey.
    EXPECT_LE(MaxDifference(back, RowsToRgb(w, rows)), c.bits == 24 ? 40 : 8);
  }
}

TEST(JpegFilterTest, PeerDecoderReadsOurFiles) {
  ScratchDir dir;
  for (uint16_t bits : {uint16_t{8}, uint16_t{24}}) {
    FltFileInfo w = JpegInfo(dir.File("p.jpg"), 45, 31, bits);
    ASSERT_EQ(WriteRows(w, jpeg::test::TestRows(w)), 0);
    FltFileInfo r;
    // Both sides decode the same file, so the loss from encoding cancels out. What remains is the
    // difference between two decoders, hence a margin of 2 instead of the 8 or 40 of the round
    // trip.
    EXPECT_LE(MaxDifference(PeerImage(w.path), ReadBack(w.path, &r)), 2) << bits;
  }
}

TEST(JpegFilterTest, ReadsPeerFilesAsThePeerDoes) {
  // The sets vary chroma sampling and restart spacing. A plain restart number counts rows of
  // coding units, while the B suffix counts single units, so 5B puts restarts in the middle of a
  // row.
  const std::vector<std::string> cases[] = {
      {"-sample", "2x2,1x1,1x1", "-restart", "1"},
      {"-sample", "1x1", "-restart", "5B"},
      {"-sample", "2x1", "-quality", "90"},
      {"-grayscale", "-restart", "2"},
  };
  ScratchDir dir;
  // 53 x 38 divides by neither 8 nor 16, so every sampling layout ends in partly filled units on
  // both edges.
  const FltFileInfo shape = jpeg::test::ImageInfo(53, 38, 24);
  const RgbImage image = RowsToRgb(shape, jpeg::test::TestRows(shape));
  for (const auto& args : cases) {
    SCOPED_TRACE(args[0] + " " + args[1]);
    Bytes file;
    ASSERT_TRUE(jpeg::test::PeerEncode(image, args[0] == "-grayscale", args, &file));
    WriteAll(dir.File("c.jpg"), file);
    FltFileInfo r;
    const RgbImage ours = ReadBack(dir.File("c.jpg"), &r);
    EXPECT_EQ(r.bitCount, args[0] == "-grayscale" ? 8 : 24);
    EXPECT_LE(MaxDifference(PeerImage(dir.File("c.jpg")), ours), 2);
  }
}

// An Exif segment as cameras write it: big-endian, XResolution `numerator`/1 and ResolutionUnit `unit`.
Bytes Exif(uint32_t numerator, uint16_t unit) {
  // The length 0x36 is 54 and counts itself but not the marker, so the segment has 56 bytes.
  // Offsets count from the 'M': 8 bytes of header, 2 for the count, two entries of 12 and 4 for
  // the link make 38, or 0x26, which is where the rational starts. Adding an entry would move it
  // and change both numbers.
  return {0xFF, 0xE1, 0x00, 0x36, 'E', 'x', 'i', 'f', 0, 0,
          'M', 'M', 0x00, 0x2A, 0x00, 0x00, 0x00, 0x08,                                       // TIFF header
          0x00, 0x02,                                                                         // two entries
          0x01, 0x1A, 0x00, 0x05, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x26,             // XResolution
          0x01, 0x28, 0x00, 0x03, 0x00, 0x00, 0x00, 0x01, static_cast<uint8_t>(unit >> 8),    // ResolutionUnit
          static_cast<uint8_t>(unit), 0x00, 0x00,                                             //
          0x00, 0x00, 0x00, 0x00,                                                             // no next directory
          static_cast<uint8_t>(numerator >> 24), static_cast<uint8_t>(numerator >> 16),       //
          static_cast<uint8_t>(numerator >> 8), static_cast<uint8_t>(numerator), 0, 0, 0, 1};  // the rational
}

TEST(JpegFilterTest, ResolutionComesFromJfifOrExif) {
  ScratchDir dir;
  const FltFileInfo shape = jpeg::test::ImageInfo(24, 16, 24);
  const std::string pnm = MakePnm(RowsToRgb(shape, jpeg::test::TestRows(shape)), false);
  // All the files below come from this one image, so only their resolution data set them apart for
  // this test.
  WriteAll(dir.File("in.ppm"), Bytes(pnm.begin(), pnm.end()));
  ASSERT_TRUE(RunTool({"convert", dir.File("in.ppm"), "-density", "200", "-units", "PixelsPerInch", dir.File("i.jpg")}));
  ASSERT_TRUE(RunTool({"convert", dir.File("in.ppm"), "-density", "80", "-units", "PixelsPerCentimeter", dir.File("m.jpg")}));
  ASSERT_TRUE(RunTool({"cjpeg", "-outfile", dir.File("plain.jpg"), dir.File("in.ppm")}));
  const Bytes plain = ReadAll(dir.File("plain.jpg"));
  ASSERT_GT(plain.size(), 20u);
  ASSERT_EQ(plain[3], 0xE0);  // cjpeg's JFIF segment: 18 bytes from offset 2
  // The first 20 bytes are the 2 of SOI and the 18 of the JFIF segment. Inserting at 20 keeps that
  // segment ahead of Exif; cutting 18 bytes at 2 removes it, with or without Exif in its place.
  WriteAll(dir.File("exif-after-jfif.jpg"), Splice(plain, 20, 0, Exif(300, 2)));
  WriteAll(dir.File("exif-only.jpg"), Splice(plain, 2, 18, Exif(118, 3)));
  WriteAll(dir.File("bare.jpg"), Splice(plain, 2, 18, {}));
  // Values per centimetre are multiplied by 2.54 and rounded to the nearest whole number: 80 gives
  // 203.2 and so 203, and Exif's 118 gives 299.72 and so 300. A file that states no resolution
  // reads as 1.
  const struct {
    const char* file;
    int dpi;
  } cases[] = {
      {"i.jpg", 200},
      {"m.jpg", 203},    // 80 dots per centimetre
      {"plain.jpg", 1},  // cjpeg's unit 0: an aspect ratio, no resolution
      {"exif-after-jfif.jpg", 300},
      {"exif-only.jpg", 300},
      {"bare.jpg", 1},
  };
  for (const auto& c : cases) {
    FltFileInfo r;
    const RgbImage image = ReadBack(dir.File(c.file), &r);
    EXPECT_EQ(r.dpi, c.dpi) << c.file;
    // The width shows that the image itself still decodes after segments were inserted or removed.
    EXPECT_EQ(image.width, 24u) << c.file;
  }
}

TEST(JpegFilterTest, OtherProcessesAreRefusedWith134) {
  ScratchDir dir;
  const FltFileInfo shape = jpeg::test::ImageInfo(20, 20, 24);
  const RgbImage image = RowsToRgb(shape, jpeg::test::TestRows(shape));
  for (const char* option : {"-progressive", "-arithmetic"}) {
    Bytes file;
    ASSERT_TRUE(jpeg::test::PeerEncode(image, false, {option}, &file));
    WriteAll(dir.File("x.jpg"), file);
    FltFileInfo info = MakeInfo(dir.File("x.jpg"), FLT_TYPE_JPEG);
    EXPECT_EQ(FltGetFileInfo(&info), FLT_ERR_UNSUPPORTED) << option;
    EXPECT_EQ(info.error, FLT_ERR_UNSUPPORTED) << option;
    // Cleared so that the next check sees the code set by the open, not the one left by
    // FltGetFileInfo.
    info.error = 0;
    EXPECT_EQ(FltOpenFile(&info), nullptr) << option;
    EXPECT_EQ(info.error, FLT_ERR_UNSUPPORTED) << option;
    EXPECT_EQ(ReadAll(dir.File("x.jpg")), file) << "a refused file stays as it was";
  }
}

TEST(JpegFilterTest, DamagedFilesGiveAClearCode) {
  ScratchDir dir;
  FltFileInfo w = JpegInfo(dir.File("whole.jpg"), 64, 48, 24);
  ASSERT_EQ(WriteRows(w, jpeg::test::TestRows(w)), 0);
  const Bytes whole = ReadAll(w.path);

  // Each of these ends or goes wrong before a complete header. The cut at 300 falls inside the 723
  // bytes that a colour file needs before its coded data.
  const struct {
    const char* what;
    Bytes file;
  } headers[] = {
      {"empty", {}},
      {"inside the header", Bytes(whole.begin(), whole.begin() + 300)},
      {"no JPEG at all", Bytes(500, 'x')},
      {"SOI only", {0xFF, 0xD8}},
  };
  for (const auto& c : headers) {
    WriteAll(dir.File("h.jpg"), c.file);
    FltFileInfo info = MakeInfo(dir.File("h.jpg"), FLT_TYPE_JPEG);
    EXPECT_EQ(FltGetFileInfo(&info), FLT_ERR_HEADER) << c.what;
    EXPECT_EQ(FltOpenFile(&info), nullptr) << c.what;
    EXPECT_EQ(info.error, FLT_ERR_HEADER) << c.what;
  }

  // Cut inside the coded data: the header reads, the rows run out with a code, never past a buffer.
  for (size_t keep : {size_t{730}, (723 + whole.size()) / 2, whole.size() - 40}) {
    // The header ends at 723, so the first cut leaves 7 bytes of coded data, the second about half
    // of them, and the third lacks only the last 40 bytes of the file.
    WriteAll(dir.File("d.jpg"), Bytes(whole.begin(), whole.begin() + static_cast<ptrdiff_t>(keep)));
    FltFileInfo info = MakeInfo(dir.File("d.jpg"), FLT_TYPE_JPEG);
    FLTHANDLE h = FltOpenFile(&info);
    ASSERT_NE(h, nullptr) << keep;
    Bytes rows(64 * 3 * 48);
    // 99 is more than the 48 rows asked for, so the check below fails if the call leaves the count
    // unset.
    unsigned done = 99;
    const int r = FltReadFile(h, rows.data(), 48, &done);
    EXPECT_TRUE(r == FLT_ERR_READ || r == FLT_ERR_DATA) << keep << ": " << r;
    EXPECT_LT(done, 48u) << keep;
    // Asking again after the fault runs into the end of the data again.
    const unsigned rest = 48 - done;
    EXPECT_NE(FltReadFile(h, rows.data(), rest, &done), 0) << keep;
    // A failed read does not carry over into the close, which still returns 0.
    EXPECT_EQ(FltCloseFile(h, 1), 0);
  }
}

TEST(JpegFilterTest, ReadingDeliversTheRowsOfThePageOnly) {
  ScratchDir dir;
  FltFileInfo w = JpegInfo(dir.File("g.jpg"), 3, 3, 8);
  ASSERT_EQ(WriteRows(w, Bytes{10, 20, 30, 40, 50, 60, 70, 80, 90}), 0);

  FltFileInfo info = MakeInfo(w.path, FLT_TYPE_JPEG);
  // The smallest accepted record size and a page that does not exist: the open must write back the
  // full size and page 1.
  info.size = FLT_INFO_MIN_SIZE;
  info.page = 4;
  FLTHANDLE h = FltOpenFile(&info);
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(info.size, FLT_INFO_SIZE);
  EXPECT_EQ(info.page, 1);
  EXPECT_EQ(info.width, 3u);
  Bytes rows(30);
  unsigned done = 0;
  // Refused calls and a request for 0 rows must not use up any rows; the request for 10 rows
  // further down still has to deliver all 3.
  EXPECT_EQ(FltReadFile(h, nullptr, 1, &done), FLT_ERR_PARAM);
  EXPECT_EQ(FltReadFile(h, rows.data(), 1, nullptr), FLT_ERR_PARAM);
  EXPECT_EQ(FltWriteFile(h, rows.data(), 1, &done), FLT_ERR_PARAM);
  EXPECT_EQ(FltReadFile(h, rows.data(), 0, &done), 0);
  // The buffer has room for 10 rows of 3 bytes, but the page has 3 rows. A request that runs over
  // the end succeeds with the smaller count; only one that starts at the end gives an error.
  EXPECT_EQ(FltReadFile(h, rows.data(), 10, &done), 0);
  EXPECT_EQ(done, 3u);
  EXPECT_EQ(FltReadFile(h, rows.data(), 1, &done), FLT_ERR_READ);
  EXPECT_EQ(done, 0u);
  EXPECT_EQ(FltNewPage(h, nullptr), FLT_ERR_PARAM);
  // On a file open for reading, a new page is accepted given a record and refused given null.
  EXPECT_EQ(FltNewPage(h, &info), 0);
  EXPECT_EQ(FltCloseFile(h, 1), 0);

  FltFileInfo missing = MakeInfo(dir.File("none.jpg"), FLT_TYPE_JPEG);
  EXPECT_EQ(FltGetFileInfo(&missing), FLT_ERR_OPEN);
  EXPECT_EQ(missing.error, FLT_ERR_OPEN);
  EXPECT_EQ(FltOpenFile(&missing), nullptr);
  EXPECT_EQ(missing.error, FLT_ERR_OPEN);
}

TEST(JpegFilterTest, BadRecordsForWritingCreateNothing) {
  ScratchDir dir;
  // Each case breaks one rule and leaves the other fields valid, so the code can be traced to that
  // field. 65536 is the first size that does not fit the 16-bit dimensions of a JPEG header.
  const struct {
    uint32_t width, height;
    uint16_t bits;
    int quality;
    uint32_t size;
    int code;
  } cases[] = {
      {0, 8, 24, 75, FLT_INFO_SIZE, FLT_ERR_PARAM},          {8, 0, 24, 75, FLT_INFO_SIZE, FLT_ERR_PARAM},
      {8, 8, 1, 75, FLT_INFO_SIZE, FLT_ERR_PARAM},           {8, 8, 4, 75, FLT_INFO_SIZE, FLT_ERR_PARAM},
      {8, 8, 32, 75, FLT_INFO_SIZE, FLT_ERR_PARAM},          {8, 8, 24, 0, FLT_INFO_SIZE, FLT_ERR_PARAM},
      {8, 8, 24, 101, FLT_INFO_SIZE, FLT_ERR_PARAM},         {8, 8, 24, 75, FLT_INFO_MIN_SIZE - 1, FLT_ERR_PARAM},
      {65536, 8, 24, 75, FLT_INFO_SIZE, FLT_ERR_TOO_LARGE},  {8, 65536, 8, 75, FLT_INFO_SIZE, FLT_ERR_TOO_LARGE},
  };
  for (const auto& c : cases) {
    FltFileInfo w = JpegInfo(dir.File("n.jpg"), c.width, c.height, c.bits);
    w.jpegQuality = c.quality;
    w.size = c.size;
    EXPECT_EQ(FltOpenFile(&w), nullptr);
    EXPECT_EQ(w.error, c.code) << c.width << "x" << c.height << " bits " << c.bits << " quality " << c.quality;
  }
  // Checked after all the cases: a refused open may not leave even a temporary file.
  EXPECT_EQ(Entries(dir), 0u);

  // The largest sizes are accepted.
  for (auto [width, height] : {std::pair{65535u, 8u}, std::pair{8u, 65535u}}) {
    FltFileInfo w = JpegInfo(dir.File("big.jpg"), width, height, 24);
    FLTHANDLE h = FltOpenFile(&w);
    ASSERT_NE(h, nullptr) << width;
    // Closing with 0 abandons the file, so the sizes are tested without writing a single row.
    EXPECT_EQ(FltCloseFile(h, 0), 0);
  }
  EXPECT_EQ(Entries(dir), 0u) << "an abandoned file is removed";

  // A place that cannot be written: a path below a regular file.
  WriteAll(dir.File("plain"), Bytes{1});
  FltFileInfo w = JpegInfo(dir.File("plain") + "/x.jpg", 8, 8, 24);
  EXPECT_EQ(FltOpenFile(&w), nullptr);
  EXPECT_EQ(w.error, FLT_ERR_OPEN);
}

TEST(JpegFilterTest, TypeCodesOfOtherFormatsAreRefusedByThePlugIn) {
  // The tests call the dispatcher under the same function names, so the plug-in's own function is
  // fetched with dlsym. That way a record with a foreign type reaches the plug-in itself.
  void* plugin = dlopen(JPEG_PLUGIN_PATH, RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(plugin, nullptr) << dlerror();
  auto open = reinterpret_cast<FLTHANDLE (*)(FltFileInfo*)>(dlsym(plugin, "FltOpenFile"));
  ASSERT_NE(open, nullptr);
  ScratchDir dir;
  FltFileInfo w = JpegInfo(dir.File("t.jpg"), 8, 8, 24);
  w.type = FLT_TYPE_BMP;
  EXPECT_EQ(open(&w), nullptr);
  EXPECT_EQ(w.error, FLT_ERR_PARAM);
  EXPECT_EQ(Entries(dir), 0u);
  dlclose(plugin);
}

TEST(JpegFilterTest, QualityComesFromTheRecordOr75) {
  ScratchDir dir;
  // Everything but record size and quality stays the same between calls, so any difference in the
  // bytes comes from those two.
  auto write = [&](const std::string& name, uint32_t size, int quality) {
    FltFileInfo w = JpegInfo(dir.File(name), 40, 24, 24);
    w.size = size;
    w.jpegQuality = quality;
    EXPECT_EQ(WriteRows(w, jpeg::test::TestRows(w)), 0) << name;
    return ReadAll(dir.File(name));
  };
  // A record of the smallest size has its quality ignored: the 3 given here must yield the very
  // bytes that quality 75 yields. The equality also requires that nothing in the file depends on
  // its name or the time of writing.
  const Bytes shortRecord = write("s.jpg", FLT_INFO_MIN_SIZE, 3);
  EXPECT_EQ(shortRecord, write("q75.jpg", FLT_INFO_SIZE, 75));
  EXPECT_GT(write("q100.jpg", FLT_INFO_SIZE, 100).size(), shortRecord.size());
  EXPECT_LT(write("q1.jpg", FLT_INFO_SIZE, 1).size(), shortRecord.size());
}

TEST(JpegFilterTest, TheHeaderDeclaresTheRowsReceived) {
  ScratchDir dir;
  FltFileInfo w = JpegInfo(dir.File("h.jpg"), 16, 10, 24);
  // Made for 12 rows although the record says 10, because the second case writes 7 + 5 rows and
  // needs data for all of them.
  const Bytes rows = jpeg::test::TestRows(JpegInfo("", 16, 12, 24));
  const struct {
    std::vector<unsigned> calls;
    uint32_t height;
  } cases[] = {
      {{5}, 5},      // committed early
      {{7, 5}, 12},  // the second call starts below the height and writes all of its rows
      {{3, 4, 3}, 10},
  };
  for (const auto& c : cases) {
    FLTHANDLE h = FltOpenFile(&w);
    ASSERT_NE(h, nullptr);
    unsigned at = 0, done = 0;
    for (unsigned n : c.calls) {
      // A row is 16 pixels of 3 bytes, hence 48. In the second case the second call starts at byte
      // 7 * 48 = 336.
      EXPECT_EQ(FltWriteFile(h, rows.data() + at * 48, n, &done), 0);
      EXPECT_EQ(done, n);
      at += n;
    }
    // Once the declared height is reached, a call that starts there is refused. The case with 5
    // rows skips this, since its page still has room.
    if (at >= w.height) {
      EXPECT_EQ(FltWriteFile(h, rows.data(), 1, &done), FLT_ERR_WRITE);
      EXPECT_EQ(done, 0u);
    }
    unsigned untouched = 0;
    // The refused calls and the new page sit between the last row and the commit. The comparison
    // of whole files below proves that they add nothing to the output.
    EXPECT_EQ(FltWriteFile(h, nullptr, 1, &untouched), FLT_ERR_PARAM);
    EXPECT_EQ(FltWriteFile(h, rows.data(), 1, nullptr), FLT_ERR_PARAM);
    EXPECT_EQ(FltReadFile(h, Bytes(48).data(), 1, &done), FLT_ERR_PARAM);
    EXPECT_EQ(FltNewPage(h, &w), 0);
    EXPECT_EQ(FltCloseFile(h, 1), 0);
    // The same file as one made of exactly those rows in one call.
    FltFileInfo once = JpegInfo(dir.File("once.jpg"), 16, c.height, 24);
    // The height of this record matches the rows received, so equal files mean that the header was
    // corrected from the declared 10 to 5 or 12 where needed.
    ASSERT_EQ(WriteRows(once, rows), 0);
    EXPECT_EQ(ReadAll(w.path), ReadAll(once.path)) << c.height;
    FltFileInfo r = MakeInfo(w.path, FLT_TYPE_JPEG);
    ASSERT_EQ(FltGetFileInfo(&r), 0);
    EXPECT_EQ(r.height, c.height);
  }
}

TEST(JpegFilterTest, SavingOverAFileReplacesItOnlyOnCommit) {
  ScratchDir dir;
  const std::string target = dir.File("old.jpg");
  // Old content that is no JPEG and has a known pattern: the byte comparison shows whether the
  // abandoned write touched it, and a readable header later shows that the commit replaced it.
  const Bytes old(100000, 0x5A);
  WriteAll(target, old);
  FltFileInfo w = JpegInfo(target, 32, 16, 8);
  const Bytes rows = jpeg::test::TestRows(w);
  FLTHANDLE h = FltOpenFile(&w);
  ASSERT_NE(h, nullptr);
  unsigned done = 0;
  EXPECT_EQ(FltWriteFile(h, rows.data(), 16, &done), 0);
  EXPECT_EQ(FltCloseFile(h, 0), 0);
  EXPECT_EQ(ReadAll(target), old) << "abandoned";
  // One entry means that the target is there and no temporary file is left beside it.
  EXPECT_EQ(Entries(dir), 1u);
  EXPECT_EQ(WriteRows(w, rows), 0);
  FltFileInfo r = MakeInfo(target, FLT_TYPE_JPEG);
  EXPECT_EQ(FltGetFileInfo(&r), 0);
  EXPECT_EQ(r.width, 32u);
  EXPECT_EQ(Entries(dir), 1u);
}

// The encoder's own codes reach the caller unchanged.
TEST(JpegFilterTest, RowsPastSixteenBitsGive135) {
  ScratchDir dir;
  FltFileInfo w = JpegInfo(dir.File("tall.jpg"), 8, 65535, 8);
  const Bytes rows(8 * 65535, 0x80);
  FLTHANDLE h = FltOpenFile(&w);
  ASSERT_NE(h, nullptr);
  unsigned done = 0;
  // Stopping at 65530 keeps the next call below the declared height, so it meets the 16-bit limit
  // and not the refusal for a full page.
  ASSERT_EQ(FltWriteFile(h, rows.data(), 65530, &done), 0);
  // 65530 + 10 = 65540 exceeds 65535, and the call is refused as a whole: no row counts as
  // written. The encoder stays usable, so the 5 rows that still fit bring the page to exactly
  // 65535.
  EXPECT_EQ(FltWriteFile(h, rows.data(), 10, &done), FLT_ERR_TOO_LARGE);
  EXPECT_EQ(done, 0u);
  EXPECT_EQ(FltWriteFile(h, rows.data(), 5, &done), 0);
  EXPECT_EQ(FltCloseFile(h, 1), 0);
  FltFileInfo r = MakeInfo(w.path, FLT_TYPE_JPEG);
  ASSERT_EQ(FltGetFileInfo(&r), 0);
  EXPECT_EQ(r.height, 65535u);
}

// A file size limit makes writes fail, which even root cannot get around; the old limit comes back
// with the end of the scope.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    // By default this signal ends the process when a write crosses the limit. Ignored, it lets the
    // write fail with an error that the filter can report.
    signal(SIGXFSZ, SIG_IGN);
    ok_ = getrlimit(RLIMIT_FSIZE, &saved_) == 0;
    // Only the soft limit goes down. The hard limit keeps its value, because an unprivileged
    // process could not raise it again when restoring.
    rlimit limit{bytes, saved_.rlim_max};
    ok_ = ok_ && setrlimit(RLIMIT_FSIZE, &limit) == 0;
  }
  ~FileSizeLimit() {
    // Restores only after both calls in the constructor succeeded; otherwise there is no changed
    // limit to undo.
    if (ok_) setrlimit(RLIMIT_FSIZE, &saved_);
  }
  bool Ok() const { return ok_; }

 private:
  rlimit saved_{};
  bool ok_ = false;
};

TEST(JpegFilterTest, RefusedBytesGive129AndLeaveNoFile) {
  ScratchDir dir;
  FltFileInfo w = JpegInfo(dir.File("full.jpg"), 256, 64, 24);
  w.jpegQuality = 100;
  // Random bytes at quality 100 hardly compress, so the 49152 bytes of rows code to far more than
  // the 2048 the limit allows. The fixed seed makes each run the same.
  Bytes rows(256 * 3 * 64);
  std::mt19937 rng(7);
  for (auto& b : rows) b = static_cast<uint8_t>(rng());
  // The file is opened before the limit applies, so the failure falls on the writing of data and
  // not on the open.
  FLTHANDLE h = FltOpenFile(&w);
  ASSERT_NE(h, nullptr);
  // Both results are kept and compared after the scope, when messages about a mismatch are no
  // longer subject to the limit themselves.
  int written = 0, closed = 0;
  {
    FileSizeLimit limit(2048);
    ASSERT_TRUE(limit.Ok());
    unsigned done = 0;
    written = FltWriteFile(h, rows.data(), 64, &done);
    // Asks for a commit, yet after the failed write the close must report the same code and remove
    // the partial file.
    closed = FltCloseFile(h, 1);
  }
  EXPECT_EQ(written, FLT_ERR_DATA_WRITE);
  EXPECT_EQ(closed, FLT_ERR_DATA_WRITE);
  EXPECT_EQ(Entries(dir), 0u);
}

}  // namespace
}  // namespace flt::test
