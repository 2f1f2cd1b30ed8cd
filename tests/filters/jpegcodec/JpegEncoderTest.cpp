// The encoder's stream: header layout, tables, component choice, limits and failures, and what
// the peer decoder makes of it.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "filters/jpegcodec/JpegEncoder.h"
#include "filters/jpegcodec/JpegTables.h"
#include "tests/filters/jpegcodec/JpegTestUtil.h"

namespace jpeg::test {
namespace {

int Word(const Bytes& b, size_t at) { return (b[at] << 8) | b[at + 1]; }

TEST(JpegEncoder, QualityScale) {
  const int cases[][2] = {{-5, 5000}, {0, 5000}, {1, 5000}, {25, 200}, {49, 102}, {50, 100}, {75, 50}, {100, 0}, {130, 0}};
  for (const auto& c : cases) EXPECT_EQ(JpegQualityScale(c[0]), c[1]) << c[0];
}

TEST(JpegEncoder, HeaderLayoutGreyAndColour) {
  struct Case {
    uint16_t bitCount;
    size_t size, sof, sos;
    std::vector<size_t> dhtCounts;
  };
  const Case cases[] = {{8, 428, 405, 418, {194, 227}}, {24, 723, 690, 709, {263, 296, 329, 512}}};
  for (const Case& c : cases) {
    FltFileInfo info = ImageInfo(37, 20, c.bitCount);
    std::strcpy(info.maker, "ABCDEFGHIJKLMNO");
    std::strcpy(info.model, "M");
    std::strcpy(info.software, "S");
    Encoded e = Encode(info, TestRows(info));
    ASSERT_EQ(e.setup, 0);
    ASSERT_EQ(e.rows, 0);
    ASSERT_EQ(e.finish, 0);
    const Bytes& f = e.file;
    ASSERT_GT(f.size(), c.size);
    EXPECT_EQ(Word(f, 0), 0xFFD8);
    EXPECT_EQ(std::memcmp(&f[6], "JFIF\0\1\2\1", 8), 0);
    EXPECT_EQ(Word(f, 14), 300);
    EXPECT_EQ(Word(f, 16), 300);
    EXPECT_EQ(Word(f, 20), 0xFFFE);
    EXPECT_EQ(Word(f, 22), 98);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&f[24])), "ABCDEFGHIJKLMNO");
    EXPECT_EQ(f[40], 'M');
    EXPECT_EQ(f[56], 'S');
    for (size_t at : c.dhtCounts) EXPECT_EQ(Word(f, at - 5), 0xFFC4) << at;
    EXPECT_EQ(Word(f, c.sof), 0xFFC0);
    EXPECT_EQ(Word(f, c.sof + 5), 20);  // rows
    EXPECT_EQ(Word(f, c.sof + 7), 37);
    EXPECT_EQ(f[c.sof + 11], c.bitCount == 24 ? 0x22 : 0x11);
    EXPECT_EQ(Word(f, c.sos), 0xFFDA);
    EXPECT_EQ(Word(f, f.size() - 2), 0xFFD9);
    // Entropy-coded data: every 0xFF is stuffed.
    for (size_t i = c.size; i + 2 < f.size(); ++i) {
      if (f[i] == 0xFF) {
        ASSERT_EQ(f[i + 1], 0x00) << i;
      }
    }
  }
}

TEST(JpegEncoder, HeaderLayoutPointsAtTablesTextsAndScan) {
  for (uint16_t bitCount : {8, 24}) {
    FltFileInfo info = ImageInfo(24, 16, bitCount);
    std::strcpy(info.maker, "Mk");
    std::strcpy(info.model, "Md");
    std::strcpy(info.software, "Sw");
    JpegEncoder enc;
    plat::VectorSink sink;
    ASSERT_EQ(JpegSetupEncoder(enc, info, sink, 60), 0);
    Bytes h = BuildJpegHeader(enc);
    JpegHeaderOffsets at = JpegHeaderLayout(enc.components);
    int tables = enc.components == 3 ? 2 : 1;
    const HuffmanSpec* dc[2] = {&kDcLuminance, &kDcChrominance};
    const HuffmanSpec* ac[2] = {&kAcLuminance, &kAcChrominance};
    for (int t = 0; t < tables; ++t) {
      for (int k = 0; k < 64; ++k) EXPECT_EQ(h[at.quantTable[t] + k], enc.quant[t][kZigzag[k]]);
      EXPECT_EQ(std::memcmp(&h[at.dcTable[t]], dc[t]->counts.data(), 16), 0) << t;
      EXPECT_EQ(std::memcmp(&h[at.acTable[t]], ac[t]->counts.data(), 16), 0) << t;
      EXPECT_EQ(h[at.dcTable[t] - 1], t);
      EXPECT_EQ(h[at.acTable[t] - 1], 0x10 + t);
    }
    EXPECT_EQ(Word(h, at.scan), 0xFFDA);
    EXPECT_EQ(at.scan + 6 + 2 * enc.components + 2, enc.headerSize);
    EXPECT_STREQ(reinterpret_cast<const char*>(&h[at.maker]), "Mk");
    EXPECT_STREQ(reinterpret_cast<const char*>(&h[at.model]), "Md");
    EXPECT_STREQ(reinterpret_cast<const char*>(&h[at.software]), "Sw");
  }
}

TEST(JpegEncoder, CommentTextsAreCutAt15Characters) {
  FltFileInfo info = ImageInfo(8, 8, 24);
  std::memcpy(info.maker, "0123456789ABCDEFGHIJ", 16);  // no terminator inside the field
  Encoded e = Encode(info, TestRows(info));
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&e.file[24]), 16), std::string("0123456789ABCDE\0", 16));
}

TEST(JpegEncoder, QuantisationTablesFollowQuality) {
  FltFileInfo info = ImageInfo(8, 8, 24);
  for (int quality : {1, 50, 100}) {
    Encoded e = Encode(info, TestRows(info), quality);
    for (int k = 0; k < 64; ++k) {
      int natural = kZigzag[k];
      auto expect = [&](int base) {
        if (quality == 50) return base;
        if (quality == 100) return 1;
        return std::min(255, (base * 5000 + 50) / 100);
      };
      EXPECT_EQ(e.file[125 + k], expect(kBaseLuminanceQuant[natural])) << quality << " " << k;
      EXPECT_EQ(e.file[194 + k], expect(kBaseChrominanceQuant[natural])) << quality << " " << k;
    }
  }
}

TEST(JpegEncoder, ComponentsFollowThePaletteInUse) {
  struct Case {
    int coloured;
    uint32_t colorCount;
    int components;
  };
  const Case cases[] = {{-1, 0, 1}, {7, 0, 3}, {7, 8, 3}, {7, 7, 1}};
  for (const Case& c : cases) {
    FltFileInfo info = ImageInfo(16, 16, 8);
    SetPalette(info, c.coloured);
    info.colorCount = c.colorCount;
    JpegEncoder enc;
    plat::VectorSink sink;
    ASSERT_EQ(JpegSetupEncoder(enc, info, sink, 75), 0);
    EXPECT_EQ(enc.components, c.components) << c.coloured << " " << c.colorCount;
    EXPECT_EQ(enc.headerSize, c.components == 3 ? 723 : 428);
  }
}

TEST(JpegEncoder, RefusesBadSetUp) {
  struct Case {
    uint32_t width;
    uint16_t bitCount;
    int rc;
  };
  const Case cases[] = {{0, 24, FLT_ERR_PARAM}, {10, 1, FLT_ERR_PARAM}, {10, 16, FLT_ERR_PARAM},
                        {65536, 24, FLT_ERR_TOO_LARGE}, {65535, 8, 0}};
  for (const Case& c : cases) {
    JpegEncoder enc;
    plat::VectorSink sink;
    EXPECT_EQ(JpegSetupEncoder(enc, ImageInfo(c.width, 1, c.bitCount), sink, 75), c.rc) << c.width;
  }
}

// Past 65535 rows the frame header could not carry the count: the rows are refused.
TEST(JpegEncoder, RefusesRowsBeyondSixteenBits) {
  FltFileInfo info = ImageInfo(8, 1, 8);
  JpegEncoder enc;
  plat::VectorSink sink;
  ASSERT_EQ(JpegSetupEncoder(enc, info, sink, 75), 0);
  Bytes rows(8 * 65535, 100);
  unsigned done = 0;
  ASSERT_EQ(JpegEncodeRows(enc, rows.data(), 65534, &done), 0);
  EXPECT_EQ(JpegEncodeRows(enc, rows.data(), 2, &done), FLT_ERR_TOO_LARGE);
  EXPECT_EQ(done, 0u);
  EXPECT_EQ(JpegEncodeRows(enc, rows.data(), 1, &done), 0);
  EXPECT_EQ(done, 1u);
  EXPECT_EQ(JpegEncodeRows(enc, nullptr, 0, &done), 0);
  Bytes header = BuildJpegHeader(enc);
  EXPECT_EQ(Word(header, 405 + 5), 65535);
}

TEST(JpegEncoder, RefusedBytesGive129) {
  FltFileInfo info = ImageInfo(40, 32, 24);
  Bytes rows = TestRows(info);
  JpegEncoder enc;
  flt::test::FailingSink sink(0);
  ASSERT_EQ(JpegSetupEncoder(enc, info, sink, 75), 0);
  unsigned done = 0;
  EXPECT_EQ(JpegEncodeRows(enc, rows.data(), 32, &done), FLT_ERR_DATA_WRITE);
  EXPECT_EQ(JpegEncodeRows(enc, nullptr, 0, &done), FLT_ERR_DATA_WRITE);
  EXPECT_FALSE(WriteJpegHeader(enc));
}

// The peer decoder reads our streams; its box upsampling sees what our decoder sees.
TEST(JpegEncoder, PeerDecodesOurStreams) {
  struct Case {
    uint32_t width, height;
    uint16_t bitCount;
    int coloured;
  };
  const Case cases[] = {{17, 20, 24, -1}, {37, 23, 24, -1}, {16, 16, 24, -1}, {8, 8, 8, -1},
                        {33, 9, 8, -1},   {21, 18, 8, 200},  {1, 1, 24, -1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << " bits " << c.bitCount);
    FltFileInfo info = ImageInfo(c.width, c.height, c.bitCount);
    if (c.bitCount == 8) SetPalette(info, c.coloured);
    Bytes rows = TestRows(info);
    Encoded e = Encode(info, rows);
    ASSERT_EQ(e.rows, 0);
    Decoded ours = Decode(e.file);
    ASSERT_TRUE(ours.header);
    ASSERT_EQ(ours.error, 0);
    EXPECT_EQ(ours.info.width, c.width);
    EXPECT_EQ(ours.info.height, c.height);
    EXPECT_EQ(ours.info.bitCount, c.coloured >= 0 || c.bitCount == 24 ? 24 : 8);
    flt::test::RgbImage peer;
    ASSERT_TRUE(PeerDecode(e.file, &peer));
    flt::test::RgbImage mine = RowsAsRgb(c.width, c.height, ours.info.bitCount, ours.rows);
    EXPECT_LE(MaxDifference(peer, mine), 2);
    // And the image is still the image: grey stays close; colour suffers point-sampled chroma.
    if (c.bitCount == 8 && c.coloured < 0) {
      EXPECT_LE(MaxDifference(RowsAsRgb(c.width, c.height, 8, rows), mine), 24);
    }
  }
}

// Largest difference of two images of one size over their last row and (unless told not to)
// their last column.
int EdgeDifference(const flt::test::RgbImage& a, const flt::test::RgbImage& b, bool lastColumn = true) {
  if (a.width != b.width || a.height != b.height || a.rgb.size() != b.rgb.size()) return 256;
  int worst = 0;
  for (uint32_t y = 0; y < a.height; ++y)
    for (uint32_t x = 0; x < a.width; ++x) {
      if (y + 1 != a.height && (!lastColumn || x + 1 != a.width)) continue;
      for (int c = 0; c < 3; ++c) {
        size_t i = 3 * (size_t{y} * a.width + x) + c;
        worst = std::max(worst, std::abs(a.rgb[i] - b.rgb[i]));
      }
    }
  return worst;
}

// The samples past the picture's right and lower edges that the blocks take in repeat the last
// column and row, as the peer's encoder fills them: the edges come back as close to the source as
// the peer's own, whatever the previous strip held, for pictures narrower or shorter than a block.
TEST(JpegEncoder, EdgesComeBackAsThePeersDo) {
  if (!flt::test::ToolInstalled("cjpeg") || !flt::test::ToolInstalled("djpeg")) GTEST_SKIP() << "no cjpeg/djpeg";
  struct Size {
    uint32_t width, height;
  };
  const Size sizes[] = {{1, 1}, {2, 2}, {7, 64}, {8, 1}, {64, 7}, {64, 9}, {300, 3}, {1001, 16}};
  struct Picture {
    FltFileInfo info;
    Bytes rows;
    std::string name;
  };
  std::vector<Picture> pictures;
  // Detail in the luminance, one tint throughout: the point-sampled chroma (the peer averages)
  // then makes no difference anywhere, and what the edges hold shows.
  for (uint16_t bits : {8, 24})
    for (const Size& s : sizes) {
      FltFileInfo info = ImageInfo(s.width, s.height, bits);
      Bytes rows(uint64_t{s.width} * s.height * (bits / 8));
      for (uint32_t y = 0; y < s.height; ++y)
        for (uint32_t x = 0; x < s.width; ++x) {
          uint8_t* p = &rows[(uint64_t{y} * s.width + x) * (bits / 8)];
          const double detail = 128 + 70 * std::sin(x / 7.0) * std::cos(y / 5.0);
          p[0] = static_cast<uint8_t>(detail);
          if (bits == 8) continue;
          p[1] = static_cast<uint8_t>(detail + 25);
          p[2] = static_cast<uint8_t>(detail + 50);
        }
      pictures.push_back({info, rows, std::to_string(s.width) + "x" + std::to_string(s.height)});
    }
  // Eight rows of grey noise over one flat row of 90: the row fills a strip of its own (grey) or
  // the lower block row (colour).
  for (uint16_t bits : {8, 24}) {
    FltFileInfo info = ImageInfo(64, 9, bits);
    Bytes rows;
    uint32_t seed = 12345;
    for (uint32_t i = 0; i < 64 * 9; ++i) {
      seed = seed * 1103515245u + 12345u;
      rows.insert(rows.end(), bits / 8, i < 64 * 8 ? static_cast<uint8_t>(seed >> 24) : 90);
    }
    pictures.push_back({info, rows, "noise over a flat row"});
  }
  for (const Picture& p : pictures) {
    const bool grey = p.info.bitCount == 8;
    const flt::test::RgbImage source = RowsAsRgb(p.info.width, p.info.height, p.info.bitCount, p.rows);
    for (int quality : {50, 90}) {
      SCOPED_TRACE(testing::Message() << p.name << (grey ? " grey" : " colour") << " quality " << quality);
      Encoded e = Encode(p.info, p.rows, quality);
      ASSERT_EQ(e.rows, 0);
      ASSERT_EQ(e.finish, 0);
      flt::test::RgbImage ours, peers;
      ASSERT_TRUE(PeerDecode(e.file, &ours));
      Bytes peerFile;
      ASSERT_TRUE(PeerEncode(source, grey, {"-quality", std::to_string(quality)}, &peerFile));
      ASSERT_TRUE(PeerDecode(peerFile, &peers));
      EXPECT_LE(EdgeDifference(ours, source), EdgeDifference(peers, source) + 1)
          << "the peer's " << EdgeDifference(peers, source);
      EXPECT_LE(EdgeDifference(ours, source, false), EdgeDifference(peers, source, false) + 1)
          << "the peer's " << EdgeDifference(peers, source, false);
    }
  }
}

// The vector colour conversion against the plain one for every colour, in rows of every length
// near the vector step (the tails take the plain path).
TEST(JpegEncoder, ColourConversionMatchesThePlainOneForEveryColour) {
  constexpr uint32_t kRow = 65536;
  std::vector<uint8_t> bgr(3 * size_t{kRow});
  std::vector<uint8_t> y(kRow), y2(kRow), cb(kRow), cr(kRow), cb2(kRow), cr2(kRow);
  for (uint32_t first = 0; first < (1u << 24); first += kRow) {
    for (uint32_t i = 0; i < kRow; ++i) {
      uint32_t colour = first + i;
      bgr[3 * i] = static_cast<uint8_t>(colour);
      bgr[3 * i + 1] = static_cast<uint8_t>(colour >> 8);
      bgr[3 * i + 2] = static_cast<uint8_t>(colour >> 16);
    }
    LumaFromBgr(bgr.data(), kRow, y.data());
    LumaFromBgrPlain(bgr.data(), 0, kRow, y2.data());
    ASSERT_EQ(y, y2) << first;
    // Chroma takes even pixels: the row seen shifted by one pixel gives the odd ones.
    for (uint32_t shift : {0u, 1u}) {
      uint32_t count = (kRow - shift) / 2;
      ChromaFromBgr(bgr.data() + 3 * shift, count, cb.data(), cr.data());
      ChromaFromBgrPlain(bgr.data() + 3 * shift, 0, count, cb2.data(), cr2.data());
      ASSERT_TRUE(std::equal(cb.begin(), cb.begin() + count, cb2.begin())) << first;
      ASSERT_TRUE(std::equal(cr.begin(), cr.begin() + count, cr2.begin())) << first;
    }
  }
  // Short rows, each in a buffer of its exact size (the sanitizers see any read past it).
  for (uint32_t width = 1; width <= 140; ++width) {
    std::vector<uint8_t> row(3 * size_t{width});
    for (size_t i = 0; i < row.size(); ++i) row[i] = static_cast<uint8_t>(i * 97 + width);
    std::vector<uint8_t> a(width), b(width), c(width), d(width), e(width), f(width);
    LumaFromBgr(row.data(), width, a.data());
    LumaFromBgrPlain(row.data(), 0, width, b.data());
    EXPECT_EQ(a, b) << width;
    uint32_t even = (width + 1) / 2;
    ChromaFromBgr(row.data(), even, c.data(), d.data());
    ChromaFromBgrPlain(row.data(), 0, even, e.data(), f.data());
    EXPECT_EQ(c, e) << width;
    EXPECT_EQ(d, f) << width;
  }
}

// The reciprocal quantiser against the division, for every table value and every output the
// forward transform can give (|c| <= 8192), each table position in turn; alone (also with the mask of
// what is not zero), and two blocks at once in zigzag order.
TEST(JpegEncoder, QuantiserMatchesTheDivisionEverywhere) {
  for (int value = 1; value <= 255; ++value) {
    std::array<uint8_t, 64> quant;
    quant.fill(static_cast<uint8_t>(value));
    std::array<uint32_t, 64> divisors;
    divisors.fill(8u * value);
    JpegReciprocals r = JpegMakeReciprocals(quant);
    int16_t c[64], fast[64], plain[64], previous[64] = {}, previousPlain[64] = {};
    for (int32_t first = -8192; first <= 8192; first += 64) {
      for (int i = 0; i < 64; ++i) c[i] = static_cast<int16_t>(std::min(first + i, 8192));
      JpegQuantise(c, r, divisors.data(), fast);
      JpegQuantisePlain(c, divisors.data(), plain);
      ASSERT_EQ(std::memcmp(fast, plain, sizeof(fast)), 0) << value << " " << first;
      // In natural order with the mask in zigzag order.
      int16_t single[64];
      uint64_t mask = JpegQuantiseNatural(c, r, divisors.data(), single);
      ASSERT_EQ(std::memcmp(single, plain, sizeof(single)), 0) << value << " " << first;
      for (int k = 0; k < 64; ++k) ASSERT_EQ(mask >> k & 1, uint64_t{plain[kZigzag[k]] != 0}) << value << " " << first << " " << k;
      // Beside the block before, in zigzag order, with the masks of what is not zero.
      // Rows of the pair 16 words apart (a pair's transform) or 32 (half of four blocks').
      int16_t pairs[256], zz[2][64];
      uint64_t nonZero[2];
      for (int test = 0; test < 6; ++test) {
        JpegVectors widest = test % 3 == 0 ? JpegVectors::kBaseline : test % 3 == 1 ? JpegVectors::kAvx2 : JpegVectors::kAvx512;
        size_t stride = test < 3 ? 16 : 32;
        std::fill(std::begin(pairs), std::end(pairs), int16_t{0x5555});
        for (int v = 0; v < 8; ++v) {
          std::memcpy(pairs + stride * v, c + 8 * v, 16);
          std::memcpy(pairs + stride * v + 8, previous + 8 * v, 16);
        }
        JpegQuantiseZigzagPair(pairs, stride, r, divisors.data(), zz, nonZero, widest);
        for (int k = 0; k < 64; ++k) {
          const int16_t* want[2] = {plain, previousPlain};
          for (int i = 0; i < 2; ++i) {
            ASSERT_EQ(zz[i][k], want[i][kZigzag[k]]) << value << " " << first << " " << k;
            ASSERT_EQ(nonZero[i] >> k & 1, uint64_t{zz[i][k] != 0}) << value << " " << first << " " << k;
          }
        }
        // Left in natural order, the mask still in zigzag order.
        if (widest == JpegVectors::kAvx512) continue;
        int16_t natural[2][64];
        JpegQuantisePairNatural(pairs, stride, r, divisors.data(), natural, nonZero, widest);
        for (int i = 0; i < 2; ++i) {
          const int16_t* want = i == 0 ? plain : previousPlain;
          ASSERT_EQ(std::memcmp(natural[i], want, sizeof(natural[i])), 0) << value << " " << first << " " << i;
          for (int k = 0; k < 64; ++k)
            ASSERT_EQ(nonZero[i] >> k & 1, uint64_t{want[kZigzag[k]] != 0}) << value << " " << first << " " << k;
        }
      }
      std::memcpy(previous, c, sizeof(c));
      std::memcpy(previousPlain, plain, sizeof(plain));
    }
  }
}

}  // namespace
}  // namespace jpeg::test
