// The TIFF reader through the dispatcher: files that libtiff's tiffcp makes in every layout the
// filter reads or refuses, and hand-made files for the page walk, the tags and broken chains.

#include <cstdio>
#include <cstring>
#include <optional>
#include <random>

#include <gtest/gtest.h>

#include "filters/ccitt/G4Encoder.h"
#include "filters/tiff/StripReader.h"
#include "filters/include/imgfilter.h"
#include "image/PackBits.h"
#include "tests/filters/FilterTestUtil.h"
#include "tests/filters/MiniTiff.h"
#include "tests/filters/TiffTestUtil.h"

namespace flt::test {
namespace {

// --- Hand-made files --------------------------------------------------------------------------

struct Field {
  uint16_t tag, type;
  std::vector<uint32_t> values;
};

struct Ifd {
  std::vector<Field> fields;
  std::vector<Bytes> strips;       // StripOffsets and StripByteCounts are added for them
  std::optional<std::vector<uint32_t>> counts;  // StripByteCounts as given (empty: none) instead
  std::optional<int> nextTo;       // the IFD the chain goes to (default: the next one; -1: none)
  std::optional<uint32_t> nextOffset;  // or this offset
  bool oddOffset = false;          // pointed to one byte early, at an odd offset
  bool backwards = false;          // the strips stored last first
};

class TiffMaker {
 public:
  explicit TiffMaker(bool msb) : msb_(msb) {}

  Bytes Build(std::vector<Ifd> ifds) {
    for (Ifd& ifd : ifds)
      if (!ifd.strips.empty()) {
        ifd.fields.push_back({273, 4, std::vector<uint32_t>(ifd.strips.size())});
        std::vector<uint32_t> counts;
        for (const Bytes& s : ifd.strips) counts.push_back(static_cast<uint32_t>(s.size()));
        if (ifd.counts) counts = *ifd.counts;
        if (!counts.empty()) ifd.fields.push_back({279, 4, counts});
      }
    std::vector<uint32_t> at(ifds.size());
    uint64_t off = 8;
    for (size_t i = 0; i < ifds.size(); ++i) {
      if (ifds[i].oddOffset) off += 2;
      at[i] = static_cast<uint32_t>(off);
      off += 2 + 12 * ifds[i].fields.size() + 4;
      off += off & 1;
    }
    out_.assign(off, 0);
    out_[0] = out_[1] = msb_ ? 'M' : 'I';
    Put(2, 2, 42);
    auto pointer = [&](size_t i) { return at[i] - (ifds[i].oddOffset ? 1 : 0); };
    Put(4, 4, ifds.empty() ? 0 : pointer(0));
    for (size_t i = 0; i < ifds.size(); ++i) {
      Ifd& ifd = ifds[i];
      // Strips first, so that StripOffsets can name them.
      for (Field& f : ifd.fields)
        if (f.tag == 273)
          for (size_t k = 0; k < ifd.strips.size(); ++k) {
            const size_t s = ifd.backwards ? ifd.strips.size() - 1 - k : k;
            f.values[s] = Append(ifd.strips[s]);
          }
      std::sort(ifd.fields.begin(), ifd.fields.end(), [](const Field& a, const Field& b) { return a.tag < b.tag; });
      uint64_t p = at[i];
      Put(p, 2, ifd.fields.size());
      for (const Field& f : ifd.fields) {
        Put(p + 2, 2, f.tag);
        Put(p + 4, 2, f.type);
        const int size = f.type == 3 ? 2 : f.type == 4 ? 4 : f.type == 5 ? 8 : 1;
        const uint32_t count = f.type == 5 ? static_cast<uint32_t>(f.values.size() / 2) : static_cast<uint32_t>(f.values.size());
        Put(p + 6, 4, count);
        Bytes v;
        for (uint32_t x : f.values) {
          const int n = f.type == 5 ? 4 : size;
          for (int k = 0; k < n; ++k) v.push_back(static_cast<uint8_t>(x >> (8 * (msb_ ? n - 1 - k : k))));
        }
        if (v.size() <= 4) std::copy(v.begin(), v.end(), out_.begin() + p + 10);
        else Put(p + 10, 4, Append(v));
        p += 12;
      }
      const int next = ifd.nextTo.value_or(static_cast<int>(i) + 1);
      Put(p + 2, 4, ifd.nextOffset ? *ifd.nextOffset : next >= 0 && next < static_cast<int>(at.size()) ? pointer(next) : 0);
    }
    return out_;
  }

 private:
  uint32_t Append(const Bytes& b) {
    if (out_.size() & 1) out_.push_back(0);
    const uint32_t at = static_cast<uint32_t>(out_.size());
    out_.insert(out_.end(), b.begin(), b.end());
    return at;
  }
  void Put(uint64_t at, int n, uint64_t v) {
    for (int k = 0; k < n; ++k) out_[at + k] = static_cast<uint8_t>(v >> (8 * (msb_ ? n - 1 - k : k)));
  }
  bool msb_;
  Bytes out_;
};

// A bilevel page of `rows` (uncompressed unless other fields say so).
Ifd Page(uint32_t width, uint32_t height, const Bytes& rows, std::vector<Field> extra = {}) {
  Ifd ifd;
  ifd.fields = {{256, 4, {width}}, {257, 4, {height}}, {258, 3, {1}}, {259, 3, {1}}, {262, 3, {0}}};
  for (const Field& f : extra) {
    auto it = std::find_if(ifd.fields.begin(), ifd.fields.end(), [&](const Field& g) { return g.tag == f.tag; });
    if (it != ifd.fields.end()) *it = f;
    else ifd.fields.push_back(f);
  }
  ifd.strips = {rows};
  return ifd;
}

int Info(const std::string& path, int page, FltFileInfo* out = nullptr) {
  FltFileInfo info = MakeInfo(path, FLT_TYPE_TIFF_MSB);
  info.page = static_cast<int16_t>(page);
  const int r = FltGetFileInfo(&info);
  EXPECT_EQ(r, info.error);
  if (out) *out = info;
  return r;
}

TEST(TiffReadTest, PageWalk) {
  ScratchDir dir;
  const std::string path = dir.File("w.tif");
  const Bytes row(2, 0xA5);
  TiffMaker lsb(false);
  // The second of three IFDs is a reduced-resolution image.
  Ifd reduced = Page(16, 1, row, {{254, 4, {1}}});
  WriteAll(path, lsb.Build({Page(16, 1, row), reduced, Page(16, 1, row, {{256, 4, {8}}})}));
  FltFileInfo info;
  ASSERT_EQ(Info(path, 2, &info), 0);
  EXPECT_EQ(info.pageCount, 2);
  EXPECT_EQ(info.width, 8u);
  EXPECT_EQ(info.type, FLT_TYPE_TIFF_MULTI_LSB);
  EXPECT_EQ(info.size, FLT_INFO_SIZE);
  EXPECT_EQ(Info(path, 3), FLT_ERR_PARAM);
  EXPECT_EQ(Info(path, 0), FLT_ERR_PARAM);

  // Alone, a reduced-resolution image is the page.
  WriteAll(path, TiffMaker(true).Build({reduced}));
  ASSERT_EQ(Info(path, 1, &info), 0);
  EXPECT_EQ(info.pageCount, 1);
  EXPECT_EQ(info.type, FLT_TYPE_TIFF_MSB);

  // PageNumber must agree with the place in the chain; then it chooses the page.
  WriteAll(path, lsb.Build({Page(16, 1, row), Page(16, 1, row, {{297, 3, {0, 3}}}), Page(16, 1, row)}));
  EXPECT_EQ(Info(path, 1), FLT_ERR_HEADER);
  WriteAll(path, lsb.Build({Page(16, 1, row, {{297, 3, {1, 2}}, {256, 4, {9}}}),
                            Page(16, 1, row, {{297, 3, {0, 2}}, {256, 4, {10}}})}));
  EXPECT_EQ(Info(path, 1), FLT_ERR_HEADER);
  WriteAll(path, lsb.Build({Page(16, 1, row, {{297, 3, {0, 2}}, {256, 4, {9}}}),
                            Page(16, 1, row, {{297, 3, {1, 2}}, {256, 4, {10}}})}));
  ASSERT_EQ(Info(path, 2, &info), 0);
  EXPECT_EQ(info.width, 10u);

  // An IFD one byte after the odd offset that points to it is found (big-endian: the count's
  // high byte 0 is read behind a zero byte).
  Ifd odd = Page(16, 1, row);
  odd.oddOffset = true;
  WriteAll(path, TiffMaker(true).Build({Page(16, 1, row), odd}));
  ASSERT_EQ(Info(path, 2, &info), 0);
  EXPECT_EQ(info.pageCount, 2);

  // A chain into nowhere ends there.
  Ifd lost = Page(16, 1, row);
  lost.nextOffset = 0x7FFFFFF0;
  WriteAll(path, lsb.Build({lost}));
  ASSERT_EQ(Info(path, 1, &info), 0);
  EXPECT_EQ(info.pageCount, 1);
}

TEST(TiffReadTest, BrokenChainsEndWithAHeaderError) {
  ScratchDir dir;
  const std::string path = dir.File("c.tif");
  const Bytes row(2, 0xA5);
  TiffMaker lsb(false);
  // A chain that comes back to itself, at once or after a page.
  Ifd self = Page(16, 1, row);
  self.nextTo = 0;
  WriteAll(path, lsb.Build({self}));
  EXPECT_EQ(Info(path, 1), FLT_ERR_HEADER);
  Ifd back = Page(16, 1, row);
  back.nextTo = 0;
  WriteAll(path, lsb.Build({Page(16, 1, row), back}));
  EXPECT_EQ(Info(path, 2), FLT_ERR_HEADER);
  // The same, through reduced-resolution images only, which the second pass walks.
  Ifd r1 = Page(16, 1, row, {{254, 4, {1}}}), r2 = r1;
  r2.nextTo = 0;
  WriteAll(path, lsb.Build({r1, r2}));
  EXPECT_EQ(Info(path, 1), FLT_ERR_HEADER);

  // Page counts are 16-bit: 32,767 pages are read, one more is refused.
  for (int pages : {32767, 32768}) {
    std::vector<Ifd> chain(pages);
    chain[0] = Page(16, 1, row);
    WriteAll(path, lsb.Build(chain));
    FltFileInfo info;
    if (pages == 32767) {
      ASSERT_EQ(Info(path, 1, &info), 0);
      EXPECT_EQ(info.pageCount, 32767);
    } else {
      EXPECT_EQ(Info(path, 1), FLT_ERR_HEADER);
    }
  }

  // A truncated IFD, a bad signature.
  Bytes file = lsb.Build({Page(16, 1, row)});
  WriteAll(path, Bytes(file.begin(), file.begin() + 30));
  EXPECT_EQ(Info(path, 1), FLT_ERR_HEADER);
  file[1] = 'M';
  WriteAll(path, file);
  EXPECT_EQ(Info(path, 1), FLT_ERR_HEADER);
  file[0] = file[1] = 'I';
  file[2] = 43;
  WriteAll(path, file);
  EXPECT_EQ(Info(path, 1), FLT_ERR_HEADER);
  EXPECT_EQ(Info(dir.File("missing.tif"), 1), FLT_ERR_OPEN);
}

TEST(TiffReadTest, TagsAndTheirRefusals) {
  ScratchDir dir;
  const std::string path = dir.File("t.tif");
  const Bytes rows = {0xF0, 0x0F, 0x3C, 0xC3};
  TiffMaker msb(true);
  struct Refused {
    Field field;
    int code;
  } refused[] = {
      {{259, 3, {5}}, FLT_ERR_LZW},           {{259, 3, {7}}, FLT_ERR_HEADER},
      {{259, 3, {6}}, FLT_ERR_HEADER},        {{322, 4, {16}}, FLT_ERR_TILED},
      {{292, 4, {1}}, FLT_ERR_CCITT2D},       {{284, 3, {2}}, FLT_ERR_UNSUPPORTED},
      {{258, 3, {4}}, FLT_ERR_UNSUPPORTED},   {{258, 3, {8, 8}}, FLT_ERR_UNSUPPORTED},
      {{258, 3, {16, 16, 16}}, FLT_ERR_UNSUPPORTED}, {{258, 3, {8, 8, 8, 8}}, FLT_ERR_UNSUPPORTED},
      {{262, 3, {4}}, FLT_ERR_UNSUPPORTED},   {{266, 3, {3}}, FLT_ERR_HEADER},
      {{256, 4, {0}}, FLT_ERR_HEADER},        {{257, 4, {0}}, FLT_ERR_HEADER},
      {{512, 3, {14}}, FLT_ERR_UNSUPPORTED},
  };
  for (const Refused& r : refused) {
    WriteAll(path, msb.Build({Page(16, 2, rows, {r.field})}));
    EXPECT_EQ(Info(path, 1), r.code) << "tag " << r.field.tag;
  }
  // Eight-bit CCITT pages and colour maps of the wrong size.
  WriteAll(path, msb.Build({Page(2, 2, rows, {{258, 3, {8}}, {259, 3, {4}}})}));
  EXPECT_EQ(Info(path, 1), FLT_ERR_HEADER);
  WriteAll(path, msb.Build({Page(2, 2, rows, {{258, 3, {8}}, {320, 3, std::vector<uint32_t>(771)}})}));
  EXPECT_EQ(Info(path, 1), FLT_ERR_UNSUPPORTED);
  WriteAll(path, msb.Build({Page(2, 2, rows, {{258, 3, {8}}, {320, 3, std::vector<uint32_t>(20)}})}));
  EXPECT_EQ(Info(path, 1), FLT_ERR_HEADER);

  // Resolution in centimetres, texts cut to their fields.
  std::vector<uint32_t> longText(80, 'x');
  longText.back() = 0;
  WriteAll(path, msb.Build({Page(16, 2, rows, {{282, 5, {300, 1}}, {296, 3, {3}}, {271, 2, {'A', 'b', 0}},
                                                {305, 2, longText}, {272, 2, longText}})}));
  FltFileInfo info;
  ASSERT_EQ(Info(path, 1, &info), 0);
  EXPECT_EQ(info.dpi, 762);
  EXPECT_STREQ(info.maker, "Ab");
  EXPECT_EQ(std::string(info.software), std::string(63, 'x'));
  EXPECT_EQ(std::string(info.model), std::string(15, 'x'));
  WriteAll(path, msb.Build({Page(16, 2, rows, {{282, 5, {300, 0}}})}));
  ASSERT_EQ(Info(path, 1, &info), 0);
  EXPECT_EQ(info.dpi, 0);
}

// BlackIsZero rows are turned a whole call at a time, 16 bytes a step and the rest byte by byte:
// rows of many lengths read turned (bits past the width left 0), and written back as BlackIsZero
// they come back the same.
TEST(TiffReadTest, BlackIsZeroRowsOfManyWidthsTurnBothWays) {
  ScratchDir dir;
  TiffMaker lsb(false);
  for (uint32_t width : {8u, 120u, 128u, 136u, 1000u, 2999u}) {
    const uint64_t lineBytes = (uint64_t{width} + 7) / 8;
    Bytes rows = PatternRows(width, 5, 1, width);
    Bytes inverted(rows.size());
    for (size_t i = 0; i < rows.size(); ++i) inverted[i] = static_cast<uint8_t>(~rows[i]);
    ClearPadding(inverted, width);
    WriteAll(dir.File("b.tif"), lsb.Build({Page(width, 5, rows, {{262, 3, {1}}})}));
    FltFileInfo info = MakeInfo(dir.File("b.tif"), FLT_TYPE_TIFF_LSB);
    const Bytes read = ReadRows(&info);
    ASSERT_EQ(read, inverted) << width;
    ASSERT_EQ(info.whiteIsZero, 0u);
    FltFileInfo w = info;
    w.flags = FLT_WRITE;
    std::snprintf(w.path, sizeof w.path, "%s", dir.File("c.tif").c_str());
    ASSERT_EQ(WriteRows(w, read), 0) << width;
    FltFileInfo back = MakeInfo(w.path, FLT_TYPE_TIFF_LSB);
    EXPECT_EQ(ReadRows(&back), read) << width;
    EXPECT_EQ(back.whiteIsZero, 0u);
    EXPECT_EQ(read.size(), lineBytes * 5);
  }
}

// Bits past the width read 0 whatever the file holds there and whichever photometric turns its
// samples: odd widths in every bilevel code, files coded by tiffcp from ours, by ImageMagick from a
// PBM and by our writer, and a hand-made file whose padding bits are all set. Our writer's
// min-is-black rows store 0 there too, as the others' do.
TEST(TiffReadTest, PaddingBitsReadAsZeroInEveryCode) {
  ScratchDir dir;
  struct Code {
    const char* tiffcp;
    int ours;
  };
  const Code codes[] = {{"none", FLT_TYPE_TIFF_LSB},
                        {"packbits", FLT_TYPE_TIFF_PACKBITS_MSB},
                        {"g3:1d", FLT_TYPE_TIFF_G3_LSB},
                        {"g3:1d:fill", FLT_TYPE_TIFF_MH_LSB},
                        {"g4", FLT_TYPE_TIFF_G4_MSB}};
  const uint32_t height = 11;
  TiffMaker lsb(false);
  for (uint32_t width : {1u, 7u, 9u, 33u, 1001u}) {
    const uint64_t lineBytes = (uint64_t{width} + 7) / 8;
    const uint8_t padding = static_cast<uint8_t>(0xFF >> (width % 8 ? width % 8 : 8));
    const Bytes rows = PatternRows(width, height, 1, width);
    const std::string pbm = MakePbm(width, height, rows);
    WriteAll(dir.File("in.pbm"), Bytes(pbm.begin(), pbm.end()));
    for (bool minIsBlack : {false, true}) {
      const std::string what = std::to_string(width) + (minIsBlack ? " min-is-black " : " min-is-white ");
      auto expectRows = [&](const std::string& name) {
        FltFileInfo r = MakeInfo(dir.File(name), FLT_TYPE_TIFF_LSB);
        EXPECT_EQ(ReadRows(&r), rows) << what << name;
        EXPECT_EQ(r.whiteIsZero, minIsBlack ? 0u : 1u) << what << name;
      };
      FltFileInfo w = TiffWriteInfo(dir.File("plain.tif"), FLT_TYPE_TIFF_LSB, width, height, 1);
      w.whiteIsZero = minIsBlack ? 0 : 1;
      ASSERT_EQ(WriteRows(w, rows), 0);
      const Bytes plain = ReadAll(w.path);
      for (uint32_t y = 0; y < height; ++y) ASSERT_EQ(plain.at(354 + (y + 1) * lineBytes - 1) & padding, 0) << what << y;
      for (const Code& c : codes) {
        const std::string copy = std::string("tiffcp-") + c.tiffcp + ".tif", ours = std::string("ours-") + c.tiffcp + ".tif";
        ASSERT_TRUE(RunTool({"tiffcp", "-c", c.tiffcp, w.path, dir.File(copy)}));
        expectRows(copy);
        FltFileInfo o = TiffWriteInfo(dir.File(ours), c.ours, width, height, 1);
        o.whiteIsZero = w.whiteIsZero;
        ASSERT_EQ(WriteRows(o, rows), 0);
        expectRows(ours);
      }
      const std::string polarity = std::string("quantum:polarity=") + (minIsBlack ? "min-is-black" : "min-is-white");
      for (const char* compress : {"None", "Group4"}) {
        const std::string name = std::string("magick-") + compress + ".tif";
        ASSERT_TRUE(RunTool({"convert", dir.File("in.pbm"), "-define", polarity, "-compress", compress, dir.File(name)}));
        expectRows(name);
      }
      // Every padding bit set in the file: turned with the samples, or so stored.
      Bytes stored = rows;
      for (uint8_t& b : stored) b = static_cast<uint8_t>(minIsBlack ? ~b : b);
      for (uint64_t at = lineBytes - 1; at < stored.size(); at += lineBytes) stored[at] |= padding;
      WriteAll(dir.File("set.tif"), lsb.Build({Page(width, height, stored, {{262, 3, {minIsBlack ? 1u : 0u}}})}));
      expectRows("set.tif");
    }
  }
}

TEST(TiffReadTest, PhotometricAndPalettes) {
  ScratchDir dir;
  const std::string path = dir.File("p.tif");
  const Bytes rows = {0xF0, 0x0F, 0x3C, 0xC3};
  const Bytes inverted = {0x0F, 0xF0, 0xC3, 0x3C};
  TiffMaker lsb(false);
  for (int photometric : {0, 1}) {
    WriteAll(path, lsb.Build({Page(16, 2, rows, {{262, 3, {uint32_t(photometric)}}})}));
    FltFileInfo info = MakeInfo(path, FLT_TYPE_TIFF_LSB);
    EXPECT_EQ(ReadRows(&info), photometric ? inverted : rows);
    EXPECT_EQ(info.whiteIsZero, photometric ? 0u : 1u);
    // Decoded Group 4 rows are sample values like uncompressed ones: BlackIsZero turns them.
    G4Encoder enc(16);
    VectorSink g4;
    for (int y = 0; y < 2; ++y) enc.EncodeRow(&rows[2 * y], g4);
    enc.End(g4, false);
    WriteAll(path, lsb.Build({Page(16, 2, g4.bytes, {{259, 3, {4}}, {262, 3, {uint32_t(photometric)}}})}));
    info = MakeInfo(path, FLT_TYPE_TIFF_LSB);
    EXPECT_EQ(ReadRows(&info), photometric ? inverted : rows);
  }
  // Eight bits: a grey ramp from the photometric, or the colour map's high bytes.
  const Bytes grey = {0, 1, 2, 255};
  for (int photometric : {0, 1}) {
    WriteAll(path, lsb.Build({Page(2, 2, grey, {{258, 3, {8}}, {262, 3, {uint32_t(photometric)}}})}));
    FltFileInfo info = MakeInfo(path, FLT_TYPE_TIFF_LSB);
    EXPECT_EQ(ReadRows(&info), grey);
    EXPECT_EQ(info.bitCount, 8);
    EXPECT_EQ(info.palette[0].red, photometric ? 0 : 255);
    EXPECT_EQ(info.palette[254].green, photometric ? 254 : 1);
  }
  std::vector<uint32_t> map(768);
  for (int i = 0; i < 256; ++i) map[i] = i * 257, map[256 + i] = 0x1234, map[512 + i] = (255 - i) << 8 | 0xFF;
  WriteAll(path, lsb.Build({Page(2, 2, grey, {{258, 3, {8}}, {262, 3, {3}}, {320, 3, map}})}));
  FltFileInfo info;
  ASSERT_EQ(Info(path, 1, &info), 0);
  EXPECT_EQ(info.palette[7].red, 7);
  EXPECT_EQ(info.palette[7].green, 0x12);
  EXPECT_EQ(info.palette[7].blue, 248);
}

// Reads rows into *back in pieces of the given sizes, which cross the strips; *total counts them.
void ReadInPieces(FLTHANDLE h, uint64_t lineBytes, const std::vector<unsigned>& pieces, Bytes* back, unsigned* total) {
  unsigned done = 0;
  for (unsigned n : pieces) {
    ASSERT_EQ(FltReadFile(h, back->data() + *total * lineBytes, n, &done), 0);
    *total += done;
  }
}

TEST(TiffReadTest, StripsAndTheirFaults) {
  ScratchDir dir;
  const std::string path = dir.File("s.tif");
  const uint32_t width = 16, height = 100;
  const Bytes rows = TestRows(width, height, 1);
  TiffMaker lsb(false);
  // RowsPerStrip 16: seven strips; 0xFFFFFFFF and 0: one.
  Ifd seven = Page(width, height, {}, {{278, 4, {16}}});
  seven.strips.clear();
  for (uint32_t y = 0; y < height; y += 16)
    seven.strips.emplace_back(rows.begin() + y * 2, rows.begin() + std::min(height, y + 16) * 2);
  for (const Ifd& ifd : {seven, Page(width, height, rows, {{278, 4, {0xFFFFFFFF}}}), Page(width, height, rows, {{278, 4, {0}}})}) {
    WriteAll(path, lsb.Build({ifd}));
    FltFileInfo info = MakeInfo(path, FLT_TYPE_TIFF_LSB);
    FLTHANDLE h = FltOpenFile(&info);
    ASSERT_NE(h, nullptr);
    Bytes back(rows.size());
    unsigned done = 0, total = 0;
    ASSERT_NO_FATAL_FAILURE(ReadInPieces(h, 2, {5, 30, 1, 60, 9}, &back, &total));
    EXPECT_EQ(total, height);
    EXPECT_EQ(FltReadFile(h, back.data(), 1, &done), FLT_ERR_READ);
    EXPECT_EQ(FltCloseFile(h, 1), 0);
    EXPECT_EQ(back, rows);
  }

  // Rows past the strips that StripOffsets lists: the rows before them come, then 103.
  seven.strips.resize(3);
  WriteAll(path, lsb.Build({seven}));
  FltFileInfo info = MakeInfo(path, FLT_TYPE_TIFF_LSB);
  FLTHANDLE h = FltOpenFile(&info);
  ASSERT_NE(h, nullptr);
  Bytes back(rows.size());
  unsigned done = 0;
  EXPECT_EQ(FltReadFile(h, back.data(), height, &done), FLT_ERR_HEADER);
  EXPECT_EQ(done, 48u);
  EXPECT_EQ(FltCloseFile(h, 1), 0);

  // No StripOffsets at all, a strip beyond the end of the file.
  Ifd none = Page(width, height, {});
  none.strips.clear();
  WriteAll(path, lsb.Build({none}));
  info = MakeInfo(path, FLT_TYPE_TIFF_LSB);
  h = FltOpenFile(&info);
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(FltReadFile(h, back.data(), 1, &done), FLT_ERR_HEADER);
  EXPECT_EQ(FltCloseFile(h, 1), 0);
  Bytes shortFile = lsb.Build({Page(width, height, rows)});
  shortFile.resize(shortFile.size() - 3);
  WriteAll(path, shortFile);
  info = MakeInfo(path, FLT_TYPE_TIFF_LSB);
  h = FltOpenFile(&info);
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(FltReadFile(h, back.data(), height, &done), FLT_ERR_READ);
  EXPECT_EQ(FltCloseFile(h, 1), 0);
}

// Coded strips of `rowsPerStrip` rows each: Group 4 (each strip a stream of its own) or PackBits.
std::vector<Bytes> CodedStrips(const Bytes& rows, uint32_t width, uint32_t height, uint32_t rowsPerStrip, bool g4) {
  const size_t lineBytes = (width + 7) / 8;
  std::vector<Bytes> strips;
  for (uint32_t y = 0; y < height; y += rowsPerStrip) {
    const uint32_t n = std::min(rowsPerStrip, height - y);
    VectorSink sink;
    if (g4) {
      G4Encoder enc(width);
      for (uint32_t i = 0; i < n; ++i) enc.EncodeRow(&rows[(y + i) * lineBytes], sink);
      enc.End(sink, false);
    } else {
      Bytes coded(packbits::MaxEncodedSize(lineBytes));
      for (uint32_t i = 0; i < n; ++i)
        sink.Write(coded.data(), packbits::EncodeRow(coded.data(), &rows[(y + i) * lineBytes], lineBytes));
    }
    strips.push_back(sink.bytes);
  }
  return strips;
}

// Strips of one row, a few rows and the whole page, read in pieces that cross them, whatever
// StripByteCounts says: the true counts, none, counts far past the end of the file, counts too small;
// stored one after the other (a read brings the next strips too) or last first. And strips larger
// than a read: a strip that begins inside what the read before brought takes the rest of it and
// reads on from there.
TEST(TiffReadTest, CodedStripsWhateverTheirCounts) {
  ScratchDir dir;
  const std::string path = dir.File("c.tif");
  Bytes noise(8000 / 8 * 100);
  std::mt19937 rng(11);
  for (uint8_t& b : noise) b = static_cast<uint8_t>(rng());
  const struct {
    uint32_t width, height;
    Bytes rows;
    std::vector<uint32_t> rowsPerStrip;
    std::vector<unsigned> pieces;
    std::vector<int> counts;  // as below; the large page's reads are the point, not every count
  } pages[] = {{203, 61, TestRows(203, 61, 1, 7), {1, 2, 7, 61}, {3, 1, 20, 37}, {0, 1, 2, 3, 4, 5, 6, 7}},
               {8000, 100, noise, {70}, {69, 2, 29}, {0, 3, 4, 7}}};
  TiffMaker lsb(false);
  for (const auto& page : pages) {
    const uint32_t width = page.width, height = page.height;
    const Bytes& rows = page.rows;
    const size_t lineBytes = (width + 7) / 8;
    for (bool g4 : {true, false}) {
      for (uint32_t rowsPerStrip : page.rowsPerStrip) {
        for (int counts : page.counts) {
          SCOPED_TRACE(testing::Message() << width << " wide, " << (g4 ? "G4" : "PackBits") << ", " << rowsPerStrip
                                          << " rows, counts " << counts);
          Ifd ifd = Page(width, height, {}, {{259, 3, {g4 ? 4u : 32773u}}, {278, 4, {rowsPerStrip}}});
          ifd.strips = CodedStrips(rows, width, height, rowsPerStrip, g4);
          if (width == 8000) {
            ASSERT_GT(ifd.strips[0].size(), StripReader::kBlock);
          }
          ifd.backwards = counts >= 4;
          const size_t strips = ifd.strips.size();
          if (counts % 4 == 1) ifd.counts = std::vector<uint32_t>{};
          if (counts % 4 == 2) ifd.counts = std::vector<uint32_t>(strips, 0xFFFFFFF0u);
          if (counts % 4 == 3) ifd.counts = std::vector<uint32_t>(strips, 1u);
          WriteAll(path, lsb.Build({ifd}));
          FltFileInfo info = MakeInfo(path, FLT_TYPE_TIFF_LSB);
          FLTHANDLE h = FltOpenFile(&info);
          ASSERT_NE(h, nullptr);
          Bytes back(rows.size());
          unsigned total = 0;
          ASSERT_NO_FATAL_FAILURE(ReadInPieces(h, lineBytes, page.pieces, &back, &total));
          EXPECT_EQ(total, height);
          EXPECT_EQ(FltCloseFile(h, 1), 0);
          EXPECT_EQ(back, rows);
        }
      }
    }
  }
}

TEST(TiffReadTest, CallsThatAreRefused) {
  ScratchDir dir;
  const std::string path = dir.File("x.tif");
  WriteAll(path, TiffMaker(false).Build({Page(16, 2, Bytes(4, 0x55)), Page(16, 2, Bytes(4, 0x55))}));
  FltFileInfo info = MakeInfo(path, FLT_TYPE_TIFF_LSB);
  info.size = FLT_INFO_MIN_SIZE;
  FLTHANDLE h = FltOpenFile(&info);
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(info.size, FLT_INFO_SIZE);
  uint8_t rows[4];
  EXPECT_EQ(FltReadFile(h, rows, 1, nullptr), FLT_ERR_PARAM);
  unsigned done = 9;
  EXPECT_EQ(FltReadFile(h, nullptr, 1, &done), FLT_ERR_PARAM);
  EXPECT_EQ(done, 0u);
  EXPECT_EQ(FltWriteFile(h, rows, 1, &done), FLT_ERR_PARAM);
  EXPECT_EQ(FltReadFile(h, rows, 0, &done), 0);
  FltFileInfo next = info;
  next.flags = FLT_BOTTOM_UP;
  EXPECT_EQ(FltNewPage(h, &next), FLT_ERR_PARAM);
  next.flags = 0;
  ASSERT_EQ(FltNewPage(h, &next), 0);
  EXPECT_EQ(next.page, 2);
  EXPECT_EQ(FltNewPage(h, &next), FLT_ERR_PARAM);  // there is no page 3
  EXPECT_EQ(next.error, FLT_ERR_PARAM);
  EXPECT_EQ(FltReadFile(h, rows, 1, &done), FLT_ERR_READ);
  EXPECT_EQ(FltCloseFile(h, 1), 0);
}

// Old-style JPEG pages of our writer, with their stream changed.
TEST(TiffReadTest, JpegStreamMarkersAndTablesFromTheTags) {
  ScratchDir dir;
  const std::string path = dir.File("j.tif");
  FltFileInfo w = TiffWriteInfo(path, FLT_TYPE_TIFF_JPEG_LSB, 64, 33, 8);
  ASSERT_EQ(WriteRows(w, TestRows(64, 33, 8)), 0);
  FltFileInfo r = MakeInfo(path, FLT_TYPE_TIFF_LSB);
  const Bytes expected = ReadRows(&r);
  const Bytes file = ReadAll(path);
  // The grey stream header starts at 354: APP0 at 2, DQT at 120, DHT at 189 (DC) and 222 (AC).
  constexpr size_t kHeader = 354;
  ASSERT_EQ(file[kHeader + 3], 0xE0);
  ASSERT_EQ(file[kHeader + 121], 0xDB);
  ASSERT_EQ(file[kHeader + 190], 0xC4);
  ASSERT_EQ(file[kHeader + 223], 0xC4);
  struct Patch {
    std::vector<std::pair<size_t, uint8_t>> bytes;
    int code;
  } patches[] = {
      {{{3, 0xE1}}, FLT_ERR_UNSUPPORTED},  // APP1
      {{{3, 0xC2}}, FLT_ERR_UNSUPPORTED},  // progressive
      {{{3, 0xD0}}, FLT_ERR_HEADER},       // RST0 where a segment should be
      {{{3, 0xD9}}, FLT_ERR_HEADER},       // EOI before the scan
      {{{2, 0x00}}, FLT_ERR_HEADER},       // no marker
      // Tables hidden in comments: the tags' offsets still give them.
      {{{121, 0xFE}}, 0},
      {{{190, 0xFE}, {223, 0xFE}}, 0},
  };
  for (const Patch& p : patches) {
    Bytes changed = file;
    for (auto [at, v] : p.bytes) changed[kHeader + at] = v;
    WriteAll(path, changed);
    FltFileInfo info = MakeInfo(path, FLT_TYPE_TIFF_LSB);
    if (p.code) {
      EXPECT_EQ(FltGetFileInfo(&info), p.code) << p.bytes[0].first;
      continue;
    }
    EXPECT_EQ(ReadRows(&info), expected);
  }
}

// --- Files made by libtiff ------------------------------------------------------------------

struct Copy {
  std::vector<std::string> options;
  int bitCount;
  int type;  // what the reader reports, or 0 when refused
  int code;
};

class TiffcpMatrix : public testing::TestWithParam<Copy> {};

TEST_P(TiffcpMatrix, GivesThePixelsOrTheCode) {
  const Copy c = GetParam();
  ScratchDir dir;
  const uint32_t width = 203, height = 57;
  FltFileInfo w = TiffWriteInfo(dir.File("src.tif"), FLT_TYPE_TIFF_LSB, width, height, c.bitCount);
  Bytes rows = TestRows(width, height, c.bitCount, 5);
  ASSERT_EQ(WriteRows(w, rows), 0);
  std::vector<std::string> argv = {"tiffcp"};
  argv.insert(argv.end(), c.options.begin(), c.options.end());
  argv.push_back(w.path);
  argv.push_back(dir.File("copy.tif"));
  ASSERT_TRUE(RunTool(argv));
  FltFileInfo r = MakeInfo(dir.File("copy.tif"), FLT_TYPE_TIFF_LSB);
  if (c.code) {
    EXPECT_EQ(FltGetFileInfo(&r), c.code);
    EXPECT_EQ(FltOpenFile(&r), nullptr);
    EXPECT_EQ(r.error, c.code);
    return;
  }
  Bytes back = ReadRows(&r);
  EXPECT_EQ(r.type, c.type);
  EXPECT_EQ(r.width, width);
  EXPECT_EQ(r.height, height);
  EXPECT_EQ(r.dpi, 300);
  if (c.bitCount == 1) ClearPadding(back, width), ClearPadding(rows, width);
  EXPECT_TRUE(RowsToRgb(r, back).rgb == RowsToRgb(w, rows).rgb);
}

using S = std::vector<std::string>;
INSTANTIATE_TEST_SUITE_P(
    Layouts, TiffcpMatrix,
    testing::Values(Copy{S{"-c", "none"}, 1, FLT_TYPE_TIFF_LSB, 0}, Copy{S{"-c", "packbits"}, 1, FLT_TYPE_TIFF_PACKBITS_LSB, 0},
                    Copy{S{"-c", "g3:1d"}, 1, FLT_TYPE_TIFF_G3_LSB, 0}, Copy{S{"-c", "g3:1d:fill"}, 1, FLT_TYPE_TIFF_G3_LSB, 0},
                    Copy{S{"-c", "g4"}, 1, FLT_TYPE_TIFF_G4_LSB, 0},
                    Copy{S{"-B", "-c", "g4"}, 1, FLT_TYPE_TIFF_G4_MSB, 0}, Copy{S{"-B", "-c", "none"}, 1, FLT_TYPE_TIFF_MSB, 0},
                    Copy{S{"-B", "-c", "g3:1d"}, 1, FLT_TYPE_TIFF_G3_MSB, 0},
                    Copy{S{"-L", "-c", "packbits"}, 1, FLT_TYPE_TIFF_PACKBITS_LSB, 0},
                    Copy{S{"-r", "8", "-c", "g4"}, 1, FLT_TYPE_TIFF_G4_LSB, 0},
                    Copy{S{"-r", "5", "-c", "g3:1d:fill"}, 1, FLT_TYPE_TIFF_G3_LSB, 0},
                    Copy{S{"-r", "7", "-c", "packbits"}, 1, FLT_TYPE_TIFF_PACKBITS_LSB, 0},
                    Copy{S{"-r", "1", "-c", "none"}, 1, FLT_TYPE_TIFF_LSB, 0},
                    Copy{S{"-f", "lsb2msb", "-c", "g4"}, 1, FLT_TYPE_TIFF_G4_LSB, 0},
                    Copy{S{"-f", "lsb2msb", "-c", "g3:1d"}, 1, FLT_TYPE_TIFF_G3_LSB, 0},
                    Copy{S{"-f", "lsb2msb", "-c", "none"}, 1, FLT_TYPE_TIFF_LSB, 0},
                    Copy{S{"-f", "lsb2msb", "-c", "packbits"}, 1, FLT_TYPE_TIFF_PACKBITS_LSB, 0},
                    Copy{S{"-c", "none"}, 8, FLT_TYPE_TIFF_LSB, 0}, Copy{S{"-c", "packbits"}, 8, FLT_TYPE_TIFF_PACKBITS_LSB, 0},
                    Copy{S{"-B", "-r", "9", "-c", "packbits"}, 8, FLT_TYPE_TIFF_PACKBITS_MSB, 0},
                    Copy{S{"-c", "none"}, 24, FLT_TYPE_TIFF_LSB, 0}, Copy{S{"-B", "-c", "packbits"}, 24, FLT_TYPE_TIFF_PACKBITS_MSB, 0},
                    Copy{S{"-r", "4", "-c", "none"}, 24, FLT_TYPE_TIFF_LSB, 0},
                    Copy{S{"-r", "16", "-c", "jpeg"}, 8, 0, FLT_ERR_HEADER}, Copy{S{"-r", "16", "-c", "jpeg"}, 24, 0, FLT_ERR_HEADER},
                    Copy{S{"-t"}, 1, 0, FLT_ERR_TILED}, Copy{S{"-c", "g3:2d"}, 1, 0, FLT_ERR_CCITT2D},
                    Copy{S{"-c", "lzw"}, 1, 0, FLT_ERR_LZW}, Copy{S{"-c", "lzw"}, 24, 0, FLT_ERR_LZW}));

// Group 4 pages as tiffcp codes them, in every strip layout, both fill orders and both
// photometrics: bands of lettering whose rows repeat four times (strings of V0 codes, rows copied
// from the row above, within a strip and across strips), and a halftone of short runs of both
// colours (rows written from many changes at once).
TEST(TiffcpGroup4, LetteringAndHalftonesInEveryLayout) {
  ScratchDir dir;
  const uint32_t width = 1999, height = 96;
  const uint64_t lineBytes = (width + 7) / 8;
  Bytes rows(lineBytes * height, 0);
  uint32_t seed = 7;
  for (uint32_t y = 0; y < height; ++y) {
    uint8_t* row = &rows[y * lineBytes];
    auto set = [&](uint32_t x) { row[x / 8] |= static_cast<uint8_t>(0x80 >> (x % 8)); };
    if (y < 48) {
      for (uint32_t x = 8; x + 24 < width; x += 24) {
        const uint32_t strokes = ((x / 24) * 2654435761u ^ (y / 4) * 40503u) >> 7;
        for (uint32_t c = 0; c < 6; ++c)
          if (strokes >> c & 1)
            for (uint32_t px = x + 4 * c; px < x + 4 * c + 4; ++px) set(px);
      }
    } else {
      for (uint32_t x = 0; x < width; ++x) {
        seed = seed * 1103515245u + 12345u;
        if ((seed >> 16) % 1000 < 300 + 400 * x / width) set(x);
      }
    }
  }
  for (bool minIsBlack : {false, true}) {
    FltFileInfo w = TiffWriteInfo(dir.File("plain.tif"), FLT_TYPE_TIFF_LSB, width, height, 1);
    w.whiteIsZero = minIsBlack ? 0 : 1;
    ASSERT_EQ(WriteRows(w, rows), 0);
    for (const char* strip : {"1", "5", "96"})
      for (bool lsbFirst : {false, true}) {
        std::vector<std::string> argv = {"tiffcp", "-c", "g4", "-r", strip};
        if (lsbFirst) argv.insert(argv.end(), {"-f", "lsb2msb"});
        argv.insert(argv.end(), {dir.File("plain.tif"), dir.File("g4.tif")});
        ASSERT_TRUE(RunTool(argv));
        FltFileInfo r = MakeInfo(dir.File("g4.tif"), FLT_TYPE_TIFF_LSB);
        Bytes back = ReadRows(&r);
        EXPECT_EQ(r.type, FLT_TYPE_TIFF_G4_LSB);
        EXPECT_EQ(r.whiteIsZero, minIsBlack ? 0u : 1u);
        EXPECT_TRUE(back == rows) << "strips of " << strip << " lsb first " << lsbFirst << " min-is-black " << minIsBlack;
      }
  }
}

TEST(TiffcpMultiPage, PagesOfSeveralFilesInOne) {
  ScratchDir dir;
  struct Src {
    int type, bitCount;
    uint32_t width, height;
  } srcs[] = {{FLT_TYPE_TIFF_G4_LSB, 1, 333, 41}, {FLT_TYPE_TIFF_LSB, 8, 20, 10}, {FLT_TYPE_TIFF_PACKBITS_LSB, 24, 17, 9}};
  std::vector<std::string> argv = {"tiffcp", "-B"};
  std::vector<Bytes> rows;
  for (int i = 0; i < 3; ++i) {
    FltFileInfo w = TiffWriteInfo(dir.File("p" + std::to_string(i) + ".tif"), srcs[i].type, srcs[i].width,
                                  srcs[i].height, srcs[i].bitCount);
    rows.push_back(TestRows(srcs[i].width, srcs[i].height, srcs[i].bitCount, i + 2));
    ASSERT_EQ(WriteRows(w, rows.back()), 0);
    argv.push_back(w.path);
  }
  argv.push_back(dir.File("all.tif"));
  ASSERT_TRUE(RunTool(argv));
  std::vector<FltFileInfo> infos;
  auto pages = ReadAllPages(dir.File("all.tif"), &infos);
  ASSERT_EQ(pages.size(), 3u);
  const int types[] = {FLT_TYPE_TIFF_G4_MULTI_MSB, FLT_TYPE_TIFF_MULTI_MSB, FLT_TYPE_TIFF_PACKBITS_MULTI_MSB};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(infos[i].type, types[i]);
    EXPECT_EQ(infos[i].pageCount, 3);
    EXPECT_EQ(infos[i].page, i + 1);
    if (i == 0) ClearPadding(pages[i], srcs[i].width), ClearPadding(rows[i], srcs[i].width);
    EXPECT_TRUE(pages[i] == rows[i]) << "page " << i + 1;
  }
}

}  // namespace
}  // namespace flt::test
