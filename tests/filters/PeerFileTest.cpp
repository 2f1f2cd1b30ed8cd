// Files made by other programs, read through the dispatcher and written again: every picture must
// be the one those programs show. Damaged files: a row counted as delivered is a row written.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <sstream>

#include "filters/ccitt/G4Encoder.h"
#include "tests/filters/FilterTestUtil.h"
#include "tests/filters/MiniTiff.h"
#include "tests/filters/TiffTestUtil.h"

namespace flt::test {
namespace {

constexpr uint32_t kWidth = 61, kHeight = 23;

#define SKIP_WITHOUT(...)                                              \
  for (const char* tool : {__VA_ARGS__})                               \
    if (!ToolInstalled(tool)) GTEST_SKIP() << tool << " is not installed"

// The record and rows of a file read through the dispatcher; `type` picks the filter library.
struct Read {
  FltFileInfo info{};
  Bytes rows;
  int result = 0;
};

Read ReadFile(const std::string& path, int type) {
  Read r;
  r.info = MakeInfo(path, type);
  r.rows = ReadRows(&r.info);
  return r;
}

int LibraryType(const std::string& path) {
  const std::string ext = path.substr(path.rfind('.') + 1);
  if (ext == "bmp") return FLT_TYPE_BMP;
  if (ext == "cal") return FLT_TYPE_CALS;
  if (ext == "jpg") return FLT_TYPE_JPEG;
  return FLT_TYPE_TIFF_LSB;
}

double MeanDifference(const RgbImage& a, const RgbImage& b) {
  if (a.rgb.size() != b.rgb.size() || a.rgb.empty()) return 256;
  double sum = 0;
  for (size_t i = 0; i < a.rgb.size(); ++i) sum += std::abs(int{a.rgb[i]} - int{b.rgb[i]});
  return sum / static_cast<double>(a.rgb.size());
}

class PeerFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    const Bytes bilevel = TestRows(kWidth, kHeight, 1);
    const std::string pbm = MakePbm(kWidth, kHeight, bilevel);
    WriteAll(dir_.File("in.pbm"), Bytes(pbm.begin(), pbm.end()));
    RgbImage colour{kWidth, kHeight, {}};
    for (uint32_t y = 0; y < kHeight; ++y)
      for (uint32_t x = 0; x < kWidth; ++x) {
        // Smooth enough for JPEG, coloured enough to show a wrong transform.
        colour.rgb.push_back(static_cast<uint8_t>(40 + 3 * x));
        colour.rgb.push_back(static_cast<uint8_t>(220 - 7 * y));
        colour.rgb.push_back(static_cast<uint8_t>(60 + 2 * x + 4 * y));
      }
    const std::string ppm = MakePnm(colour, false);
    WriteAll(dir_.File("in.ppm"), Bytes(ppm.begin(), ppm.end()));
  }
  std::string File(const std::string& name) const { return dir_.File(name); }

  ScratchDir dir_;
};

// Min-is-white and min-is-black pages, uncompressed, PackBits and in every CCITT code libtiff
// writes, in both fill orders and both byte orders: the same pixels as ImageMagick shows.
TEST_F(PeerFiles, BilevelTiffsReadAsImageMagickShowsThem) {
  SKIP_WITHOUT("convert", "tiffcp");
  const char* codes[] = {"none", "packbits", "g3", "g3:1d:fill", "g4"};
  for (const char* polarity : {"min-is-white", "min-is-black"}) {
    const std::string base = File(std::string(polarity) + ".tif");
    ASSERT_TRUE(RunTool({"convert", File("in.pbm"), "-define", std::string("quantum:polarity=") + polarity, "-compress",
                         "None", base}));
    const RgbImage shown = MagickPixels(base);
    ASSERT_EQ(shown.width, kWidth);
    // Each fill order with each byte order once.
    const char* layouts[][2] = {{"msb2lsb", "-B"}, {"lsb2msb", "-L"}};
    for (const char* code : codes)
      for (const auto& [fill, order] : layouts) {
        const std::string name = std::string(polarity) + "-" + code + "-" + fill + order + ".tif";
        ASSERT_TRUE(RunTool({"tiffcp", "-c", code, "-f", fill, order, base, File(name)})) << name;
        const Read r = ReadFile(File(name), FLT_TYPE_TIFF_LSB);
        EXPECT_EQ(r.info.whiteIsZero, polarity[7] == 'w' ? 1u : 0u) << name;
        EXPECT_EQ(MaxDifference(RowsToRgb(r.info, r.rows), shown), 0) << name;
      }
  }
}

// Plain YCbCr, grey, and RGB (Adobe's "no transform", and components named R, G, B without the
// Adobe segment): within 2 levels of djpeg without fancy upsampling.
TEST_F(PeerFiles, JpegColourModelsReadAsDjpegShowsThem) {
  SKIP_WITHOUT("cjpeg", "djpeg");
  ASSERT_TRUE(RunTool({"cjpeg", "-quality", "90", "-outfile", File("ycc.jpg"), File("in.ppm")}));
  ASSERT_TRUE(RunTool({"cjpeg", "-grayscale", "-outfile", File("grey.jpg"), File("in.ppm")}));
  ASSERT_TRUE(RunTool({"cjpeg", "-rgb", "-outfile", File("rgb.jpg"), File("in.ppm")}));
  Bytes rgb = ReadAll(File("rgb.jpg"));
  size_t app14 = 0;
  for (size_t i = 2; i + 3 < rgb.size() && !app14; ++i)
    if (rgb[i] == 0xFF && rgb[i + 1] == 0xEE) app14 = i;
  ASSERT_NE(app14, 0u) << "cjpeg -rgb marks its data with an Adobe segment";
  const size_t length = size_t{rgb[app14 + 2]} << 8 | rgb[app14 + 3];
  rgb.erase(rgb.begin() + app14, rgb.begin() + app14 + 2 + length);
  WriteAll(File("rgb-named.jpg"), rgb);
  for (const char* name : {"ycc.jpg", "grey.jpg", "rgb.jpg", "rgb-named.jpg"}) {
    std::string pnm;
    ASSERT_TRUE(RunTool({"djpeg", "-nosmooth", "-pnm", File(name)}, &pnm));
    RgbImage shown;
    ASSERT_TRUE(ParsePnm(pnm, &shown));
    const Read r = ReadFile(File(name), FLT_TYPE_JPEG);
    EXPECT_LE(MaxDifference(RowsToRgb(r.info, r.rows), shown), 2) << name;
  }
}

// Resolutions as identify reports them, in dots per inch, rounded: JFIF units 0 (aspect ratio
// only), 1 and 2, TIFF units inch and centimetre.
TEST_F(PeerFiles, ResolutionsReadAsIdentifyReportsThem) {
  SKIP_WITHOUT("convert", "identify", "cjpeg");
  ASSERT_TRUE(RunTool({"cjpeg", "-outfile", File("unit0.jpg"), File("in.ppm")}));
  ASSERT_TRUE(RunTool({"convert", File("in.ppm"), "-units", "PixelsPerInch", "-density", "300", "-write",
                       File("unit1.jpg"), "-write", File("inch.tif"), "-units", "PixelsPerCentimeter", "-density",
                       "118.11", "-write", File("unit2.jpg"), "-density", "157.48", File("cm.tif")}));
  const std::vector<std::string> names = {"unit0.jpg", "unit1.jpg", "unit2.jpg", "inch.tif", "cm.tif"};
  std::vector<std::string> argv = {"identify", "-format", "%x %U\\n"};
  for (const std::string& n : names) argv.push_back(File(n));
  std::string report;
  ASSERT_TRUE(RunTool(argv, &report));
  std::istringstream lines(report);
  for (const std::string& name : names) {
    double x = 0;
    std::string unit;
    ASSERT_TRUE(lines >> x >> unit) << name;
    // A JPEG without a resolution reports 1, a TIFF 0.
    const long expected = unit == "PixelsPerCentimeter" ? std::lround(x * 2.54)
                          : unit == "PixelsPerInch"     ? std::lround(x)
                                                        : (name.ends_with(".jpg") ? 1 : 0);
    FltFileInfo info = MakeInfo(File(name), LibraryType(name));
    ASSERT_EQ(FltGetFileInfo(&info), 0) << name;
    EXPECT_EQ(info.dpi, expected) << name << ": identify says " << x << " " << unit;
  }
}

struct Target {
  const char* name;
  int type;
  int bits;  // depths the type is written with: 1, 8, 24 as bits 1, 8, 24 of the mask
};

constexpr uint32_t kBits1 = 1u << 1, kBits8 = 1u << 8, kBits24 = 1u << 24;
// Mean difference of a JPEG-coded picture from its source: the palette image's sharp edges lose
// about 8 levels, a picture in wrong colours or negative differs by 50 and more.
constexpr double kJpegLoss = 12.0;

// A file read with its record as the reader filled it and written with that record again, to every
// type that takes its depth, shows the same picture in ImageMagick.
TEST_F(PeerFiles, SaveAsShowsTheSamePicture) {
  SKIP_WITHOUT("convert", "cjpeg", "djpeg", "tiffdump", "ppmtobmp", "pnmtotiff");
  const std::string pbm = File("in.pbm"), ppm = File("in.ppm");
  ASSERT_TRUE(RunTool({"convert", pbm, "-compress", "Group4", "-write", File("mw-g4.tif"), "-compress", "None",
                       "-write", "bmp3:" + File("im.bmp"), "-define", "quantum:polarity=min-is-black",
                       File("mb.tif")}));
  std::string bmp;
  ASSERT_TRUE(RunTool({"ppmtobmp", pbm}, &bmp));
  WriteAll(File("pbm.bmp"), Bytes(bmp.begin(), bmp.end()));
  ASSERT_TRUE(RunTool({"convert", ppm, "(", "+clone", "-colorspace", "Gray", "-depth", "8", "-write", File("grey.tif"),
                       "+delete", ")", "-colors", "40", "-type", "Palette", "bmp3:" + File("palette.bmp")}));
  std::string tiff;
  ASSERT_TRUE(RunTool({"pnmtotiff", ppm}, &tiff));
  WriteAll(File("rgb.tif"), Bytes(tiff.begin(), tiff.end()));
  ASSERT_TRUE(RunTool({"cjpeg", "-quality", "95", "-outfile", File("ycc.jpg"), ppm}));
  const Target targets[] = {
      {"bmp", FLT_TYPE_BMP, kBits1 | kBits8 | kBits24},
      {"rle8.bmp", FLT_TYPE_BMP_RLE8, kBits8},
      {"msb.tif", FLT_TYPE_TIFF_MSB, kBits1 | kBits8 | kBits24},
      {"lsb.tif", FLT_TYPE_TIFF_LSB, kBits1 | kBits8 | kBits24},
      {"pb.tif", FLT_TYPE_TIFF_PACKBITS_LSB, kBits1 | kBits8 | kBits24},
      {"g4.tif", FLT_TYPE_TIFF_G4_LSB, kBits1},
      {"g3.tif", FLT_TYPE_TIFF_G3_MSB, kBits1},
      {"mh.tif", FLT_TYPE_TIFF_MH_LSB, kBits1},
      {"cal", FLT_TYPE_CALS, kBits1},
      {"jpg", FLT_TYPE_JPEG, kBits8 | kBits24},
      {"ojpeg.tif", FLT_TYPE_TIFF_JPEG_LSB, kBits8 | kBits24},
  };
  struct Written {
    std::string path;
    RgbImage picture;
    bool lossy;
  };
  std::vector<Written> written;
  for (const char* source :
       {"mb.tif", "mw-g4.tif", "im.bmp", "pbm.bmp", "grey.tif", "palette.bmp", "rgb.tif", "ycc.jpg"}) {
    Read r = ReadFile(File(source), LibraryType(source));
    ASSERT_FALSE(r.rows.empty()) << source;
    const RgbImage picture = RowsToRgb(r.info, r.rows);
    // The source itself first: ImageMagick shows it as it was read (JPEG: with its own upsampling).
    written.push_back({File(source), picture, LibraryType(source) == FLT_TYPE_JPEG});
    for (const Target& t : targets) {
      if (!(kBits1 << (r.info.bitCount - 1) & t.bits)) continue;
      FltFileInfo w = r.info;
      w.flags = FLT_WRITE;
      w.type = static_cast<int16_t>(t.type);
      w.jpegQuality = 95;  // not part of the picture; keeps the JPEG loss well below what is checked
      const std::string out = File(std::string(source) + "." + t.name);
      std::snprintf(w.path, sizeof w.path, "%s", out.c_str());
      ASSERT_EQ(WriteRows(w, r.rows), 0) << out;
      if (t.type == FLT_TYPE_TIFF_JPEG_LSB) {
        // libtiff's reading of old-style JPEG is not to be trusted: djpeg reads the stream.
        const std::vector<DumpedIfd> ifds = TiffDump(out);
        ASSERT_EQ(ifds.size(), 1u) << out;
        EXPECT_LT(MeanDifference(DjpegPixels(out, ifds[0]), picture), kJpegLoss) << out;
        continue;
      }
      written.push_back({out, picture, t.type == FLT_TYPE_JPEG});
    }
  }
  // One ImageMagick run reads them all.
  std::vector<std::string> argv = {"convert"};
  for (const Written& w : written) argv.push_back(w.path);
  argv.insert(argv.end(), {"-depth", "8", "+adjoin", File("back-%d.ppm")});
  ASSERT_TRUE(RunTool(argv));
  for (size_t i = 0; i < written.size(); ++i) {
    const Bytes data = ReadAll(File("back-" + std::to_string(i) + ".ppm"));
    RgbImage back;
    ASSERT_TRUE(ParsePnm(std::string(data.begin(), data.end()), &back)) << written[i].path;
    if (written[i].lossy) {
      EXPECT_LT(MeanDifference(back, written[i].picture), kJpegLoss) << written[i].path;
    } else {
      EXPECT_EQ(MaxDifference(back, written[i].picture), 0) << written[i].path;
    }
  }
}

// ---- Damaged files -------------------------------------------------------------------------

struct Outcome {
  int result = 0;
  unsigned done = 0;
  Bytes rows;
};

Outcome ReadInto(const std::string& path, int type, uint8_t fill, uint32_t flags = 0) {
  Outcome o;
  FltFileInfo info = MakeInfo(path, type, flags);
  FLTHANDLE h = FltOpenFile(&info);
  EXPECT_NE(h, nullptr) << path << ": " << info.error;
  if (!h) return o;
  const uint64_t packed = (uint64_t{info.bitCount} * info.width + 7) / 8;
  o.rows.assign(packed * info.height, fill);
  o.result = FltReadFile(h, o.rows.data(), info.height, &o.done);
  o.rows.resize(packed * o.done);
  FltCloseFile(h, 1);
  return o;
}

Bytes Le16(uint32_t v) { return {uint8_t(v), uint8_t(v >> 8)}; }
Bytes Le32(uint32_t v) { return {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)}; }

// An 8-bit RLE8 bitmap of the given rows (file order, bottom row first) and grey palette.
Bytes Rle8Bitmap(uint32_t width, int32_t height, const Bytes& data) {
  Bytes f = {'B', 'M'};
  auto add = [&](const Bytes& b) { f.insert(f.end(), b.begin(), b.end()); };
  const uint32_t offset = 54 + 1024;
  add(Le32(offset + static_cast<uint32_t>(data.size())));
  add(Le32(0));
  add(Le32(offset));
  add(Le32(40));
  add(Le32(width));
  add(Le32(static_cast<uint32_t>(height)));
  add(Le16(1));
  add(Le16(8));
  add(Le32(1));
  add(Le32(static_cast<uint32_t>(data.size())));
  add(Le32(11811));
  add(Le32(11811));
  add(Le32(0));
  add(Le32(0));
  for (int i = 0; i < 256; ++i) add({uint8_t(i), uint8_t(i), uint8_t(i), 0});
  add(data);
  return f;
}

Bytes G4Data(uint32_t width, const Bytes& rows, uint32_t height) {
  G4Encoder enc(width);
  VectorSink sink;
  const uint64_t packed = (uint64_t{width} + 7) / 8;
  for (uint32_t y = 0; y < height; ++y) EXPECT_EQ(enc.EncodeRow(&rows[y * packed], sink), 0);
  EXPECT_EQ(enc.End(sink, false), 0);
  return sink.bytes;
}

// Read twice, into buffers of 0x00 and of 0xAA: the rows counted are the same both times.
TEST(DamagedFiles, EveryRowCountedIsWritten) {
  ScratchDir dir;
  struct Case {
    std::string name;
    int type;
    uint32_t flags;
    int result;          // of the read
    unsigned done;       // rows counted
  };
  std::vector<Case> cases;
  // RLE8 rows that end early: the rest of each is index 0. Rows 0 and 2 (from the bottom) stop
  // after 3 pixels of 9.
  const Bytes rle = {3, 7, 0, 0, 9, 5, 0, 0, 0, 3, 1, 2, 3, 0, 0, 1};
  WriteAll(dir.File("short-rows.bmp"), Rle8Bitmap(9, 3, rle));
  WriteAll(dir.File("short-rows-top-down.bmp"), Rle8Bitmap(9, -3, rle));
  cases.push_back({"short-rows.bmp", FLT_TYPE_BMP, 0, 0, 3});
  cases.push_back({"short-rows-top-down.bmp", FLT_TYPE_BMP, 0, 0, 3});
  cases.push_back({"short-rows.bmp", FLT_TYPE_BMP, FLT_BOTTOM_UP, 0, 3});
  // A Group 4 strip whose data end (EOFB) 10 rows into a 16-row strip: the rest is white.
  const Bytes rows = TestRows(kWidth, 16, 1);
  const Bytes g4 = G4Data(kWidth, rows, 10);
  WriteAll(dir.File("short-strip.tif"), MakeTiff(kWidth, 16, 4, g4));
  cases.push_back({"short-strip.tif", FLT_TYPE_TIFF_LSB, 0, 0, 16});
  // The same data cut short: the file ends inside them.
  WriteAll(dir.File("cut-strip.tif"), MakeTiff(kWidth, 16, 4, Bytes(g4.begin(), g4.begin() + g4.size() / 2)));
  cases.push_back({"cut-strip.tif", FLT_TYPE_TIFF_LSB, 0, FLT_ERR_READ, 0});
  // CALS data that end before the rows the header declares.
  FltFileInfo cals = TiffWriteInfo(dir.File("short.cal"), FLT_TYPE_CALS, kWidth, 10, 1);
  ASSERT_EQ(WriteRows(cals, rows), 0);
  Bytes file = ReadAll(dir.File("short.cal"));
  const char* declared = "rpelcnt: 000061,000016";
  std::copy(declared, declared + std::strlen(declared), file.begin() + 1024);
  WriteAll(dir.File("short.cal"), file);
  cases.push_back({"short.cal", FLT_TYPE_CALS, 0, 0, 16});
  file.resize(2048 + (file.size() - 2048) / 2);
  WriteAll(dir.File("cut.cal"), file);
  cases.push_back({"cut.cal", FLT_TYPE_CALS, 0, FLT_ERR_READ, 0});
  for (const Case& c : cases) {
    const std::string what = c.name + (c.flags ? " bottom-up" : "");
    const Outcome zero = ReadInto(dir.File(c.name), c.type, 0x00, c.flags);
    const Outcome aa = ReadInto(dir.File(c.name), c.type, 0xAA, c.flags);
    EXPECT_EQ(zero.result, c.result) << what;
    if (c.result == 0) {
      EXPECT_EQ(zero.done, c.done) << what;
    }
    EXPECT_EQ(zero.done, aa.done) << what;
    EXPECT_EQ(zero.rows, aa.rows) << what;
  }
  // What the short rows and the short strip hold.
  const Outcome bmp = ReadInto(dir.File("short-rows.bmp"), FLT_TYPE_BMP, 0xAA);
  EXPECT_EQ(bmp.rows, (Bytes{1, 2, 3, 0, 0, 0, 0, 0, 0, 5, 5, 5, 5, 5, 5, 5, 5, 5, 7, 7, 7, 0, 0, 0, 0, 0, 0}));
  const Outcome strip = ReadInto(dir.File("short-strip.tif"), FLT_TYPE_TIFF_LSB, 0xAA);
  const uint64_t packed = (kWidth + 7) / 8;
  Bytes expected(rows.begin(), rows.begin() + 10 * packed);
  expected.resize(16 * packed, 0);
  ClearPadding(expected, kWidth);
  Bytes got = strip.rows;
  ClearPadding(got, kWidth);
  EXPECT_EQ(got, expected);
}

// A header that claims a row wider than the whole file holds is refused before anything is
// allocated for it; an RLE8 file of such a width costs no more than its data.
TEST(DamagedFiles, BitmapRowBufferIsBoundedByTheFile) {
  ScratchDir dir;
  Bytes huge = Rle8Bitmap(0x20000000, 1, {0, 0, 0, 1});
  huge[30] = 0;  // BI_RGB
  huge[28] = 24;
  WriteAll(dir.File("wide.bmp"), huge);
  FltFileInfo info = MakeInfo(dir.File("wide.bmp"), FLT_TYPE_BMP);
  EXPECT_EQ(FltOpenFile(&info), nullptr);
  EXPECT_EQ(info.error, FLT_ERR_READ);
  WriteAll(dir.File("wide-rle.bmp"), Rle8Bitmap(0x7FFFFFF0, 1, {0, 0, 0, 1}));
  info = MakeInfo(dir.File("wide-rle.bmp"), FLT_TYPE_BMP);
  FLTHANDLE h = FltOpenFile(&info);
  ASSERT_NE(h, nullptr) << info.error;
  EXPECT_EQ(FltCloseFile(h, 1), 0);
}

}  // namespace
}  // namespace flt::test
