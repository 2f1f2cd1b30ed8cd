// The Group 4 and one-dimensional coders: known codes, round trips, damaged streams, and data
// exchanged with libtiff.

#include <algorithm>
#include <random>

#include <gtest/gtest.h>

#include "filters/ccitt/BitReversal.h"
#include "filters/ccitt/BitWriter.h"
#include "filters/ccitt/CcittTables.h"
#include "filters/ccitt/G4Decoder.h"
#include "filters/ccitt/G4Encoder.h"
#include "filters/ccitt/MhDecoder.h"
#include "filters/ccitt/MhEncoder.h"
#include "tests/filters/FilterTestUtil.h"
#include "tests/filters/MiniTiff.h"

namespace flt::test {
namespace {

// Rows of a drawing: long runs, thin lines and some noise, with padding bits left dirty.
Bytes Drawing(uint32_t width, uint32_t height, unsigned seed) {
  const uint64_t lineBytes = (uint64_t{width} + 7) / 8;
  Bytes rows(lineBytes * height);
  std::mt19937 rng(seed);
  for (uint32_t y = 0; y < height; ++y) {
    uint8_t* row = &rows[y * lineBytes];
    auto set = [&](uint32_t x) { row[x / 8] |= static_cast<uint8_t>(0x80 >> (x % 8)); };
    const int kind = y % 7;
    for (uint32_t x = 0; x < width; ++x) {
      bool black = kind == 0 ? (x / 37 + y / 5) % 2 == 0       // wide bars
                   : kind == 1 ? x % 3 == 0                    // dense fine pattern
                   : kind == 2 ? rng() % 5 == 0                // noise
                   : kind == 3 ? x == y % width || x + 1 == width  // a diagonal and the last pixel
                   : kind == 4 ? x < 1 || x > width - 3       // edges
                               : (x + y) % 97 < 2;
      if (black) set(x);
    }
    if (width % 8) row[lineBytes - 1] |= static_cast<uint8_t>(0xFF >> (width % 8));
  }
  return rows;
}

Bytes EncodeG4(uint32_t width, const Bytes& rows) {
  G4Encoder enc(width);
  VectorSink sink;
  const uint64_t lineBytes = (uint64_t{width} + 7) / 8;
  for (uint64_t at = 0; at < rows.size(); at += lineBytes) EXPECT_EQ(enc.EncodeRow(&rows[at], sink), 0);
  EXPECT_EQ(enc.End(sink, false), 0);
  return sink.bytes;
}

int DecodeG4(uint32_t width, const Bytes& data, uint32_t height, Bytes* rows, uint32_t* decoded = nullptr) {
  MemorySource src(data.data(), data.size());
  G4Decoder dec(width, &src);
  rows->assign((uint64_t{width} + 7) / 8 * height, 0);
  return dec.DecodeRows(rows->data(), height, decoded);
}

// Codes one after the other, the last byte filled with 0 bits.
Bytes PackCodes(const std::vector<ccitt::Code>& codes) {
  Bytes data(codes.size() * 3 + 8, 0);
  BitWriter out;
  out.Begin(data.data());
  for (ccitt::Code c : codes) out.Put(c.bits, c.len);
  out.PadToByte();
  data.resize(static_cast<size_t>(out.FlushBytes() - data.data()));
  return data;
}

TEST(G4Test, KnownCodes) {
  // An all-white row is one V0, then EOFB: 1 000000000001 000000000001, filled with 0 bits.
  EXPECT_EQ(EncodeG4(100, Bytes(13, 0)), (Bytes{0x80, 0x08, 0x00, 0x80}));
  // A black row of 8 under the white row: a1 = 0 and b1 = 8 are too far apart for a vertical mode, so
  // horizontal mode 001, white 0 (00110101), black 8 (000101), then EOFB.
  Bytes black = EncodeG4(8, Bytes{0xFF});
  ASSERT_EQ(black.size(), 6u);
  EXPECT_EQ(black[0], 0x26);       // 001 00110
  EXPECT_EQ(black[1], 0xA2);       // 101 00010
  EXPECT_EQ(black[2] >> 5, 0x04);  // 1, then the first EOL
}

TEST(G4Test, RoundTripsOfManyWidths) {
  for (uint32_t width : {1u, 2u, 7u, 8u, 9u, 63u, 64u, 65u, 1728u, 2561u, 5000u}) {
    Bytes rows = Drawing(width, 40, width);
    Bytes coded = EncodeG4(width, rows);
    Bytes back;
    uint32_t decoded = 0;
    ASSERT_EQ(DecodeG4(width, coded, 40, &back, &decoded), 0) << width;
    EXPECT_EQ(decoded, 40u);
    ClearPadding(rows, width);
    EXPECT_EQ(back, rows) << width;
  }
}

// Every odd width up to 3,600, so that each row end meets the decoder's and the row writer's word
// steps at every bit.
TEST(G4Test, RoundTripsOfEveryOddWidth) {
  for (uint32_t width = 1; width < 3600; width += 2) {
    Bytes rows = Drawing(width, 7, width);
    Bytes coded = EncodeG4(width, rows);
    Bytes back;
    ASSERT_EQ(DecodeG4(width, coded, 7, &back), 0) << width;
    ClearPadding(rows, width);
    ASSERT_EQ(back, rows) << width;
  }
}

// One black run a row, of every length up to 70 at every bit offset, then a second one after it:
// short runs are written as words, longer ones and those near the row's end byte by byte.
TEST(G4Test, RunsOfEveryLengthAtEveryOffset) {
  for (uint32_t width : {61u, 64u, 67u, 133u}) {
    const uint64_t lineBytes = (uint64_t{width} + 7) / 8;
    Bytes rows;
    for (uint32_t start = 0; start < width; ++start)
      for (uint32_t length = 1; length <= 70 && start + length <= width; ++length) {
        Bytes row(lineBytes, 0);
        auto span = [&](uint32_t from, uint32_t to) {
          for (uint32_t x = from; x < to && x < width; ++x) row[x / 8] |= static_cast<uint8_t>(0x80 >> (x % 8));
        };
        span(start, start + length);
        span(start + length + 1 + length % 5, start + 2 * length + 3);
        rows.insert(rows.end(), row.begin(), row.end());
      }
    const uint32_t height = static_cast<uint32_t>(rows.size() / lineBytes);
    Bytes back;
    ASSERT_EQ(DecodeG4(width, EncodeG4(width, rows), height, &back), 0) << width;
    EXPECT_EQ(back, rows) << width;
  }
}

// Rows of short runs and gaps from every bit offset to the row's end, so many changes that rows are
// made word by word from them: runs that start, end and cross at every bit of a word.
TEST(G4Test, DenseRowsOfShortRunsAtEveryOffset) {
  for (uint32_t width : {61u, 64u, 67u, 133u, 1001u}) {
    const uint64_t lineBytes = (uint64_t{width} + 7) / 8;
    Bytes rows;
    for (uint32_t start = 0; start < 64 && start < width; ++start)
      for (uint32_t run = 1; run <= 5; ++run)
        for (uint32_t gap = 1; gap <= 4; ++gap) {
          Bytes row(lineBytes, 0);
          for (uint32_t x = start; x < width; x += run + gap)
            for (uint32_t px = x; px < x + run && px < width; ++px) row[px / 8] |= static_cast<uint8_t>(0x80 >> (px % 8));
          rows.insert(rows.end(), row.begin(), row.end());
        }
    const uint32_t height = static_cast<uint32_t>(rows.size() / lineBytes);
    Bytes back;
    ASSERT_EQ(DecodeG4(width, EncodeG4(width, rows), height, &back), 0) << width;
    EXPECT_EQ(back, rows) << width;
  }
}

TEST(G4Test, OneEndOfFacsimileBlockAndNothingAfterIt) {
  Bytes rows = Drawing(300, 10, 1);
  Bytes coded = EncodeG4(300, rows);
  MemorySource src(coded.data(), coded.size());
  G4Decoder dec(300, &src);
  Bytes back(38 * 11, 0xEE);
  uint32_t decoded = 0;
  EXPECT_EQ(dec.DecodeRows(back.data(), 11, &decoded), 0);
  EXPECT_EQ(decoded, 11u) << "the row after the end counts, white";
  EXPECT_TRUE(dec.Ended());
  EXPECT_TRUE(std::all_of(back.begin() + 38 * 10, back.end(), [](uint8_t b) { return b == 0; }));
  // The block is the last thing in the data: two EOL codes and fill bits.
  const size_t n = coded.size();
  const uint32_t tail = (uint32_t{coded[n - 4]} << 24) | (coded[n - 3] << 16) | (coded[n - 2] << 8) | coded[n - 1];
  EXPECT_NE(tail & 0x00FFFFFF, 0u);
}

TEST(G4Test, APageAbandonedAfterAFailingRowEndsAfterTheLastGoodRow) {
  Bytes rows = Drawing(500, 8, 2);
  for (int failAt : {0, 3, 5}) {
    G4Encoder enc(500);
    FailingSink sink(failAt);
    int result = 0, good = 0;
    for (int y = 0; y < 8 && result == 0; ++y) {
      result = enc.EncodeRow(&rows[y * 63], sink);
      if (result == 0) ++good;
    }
    EXPECT_EQ(result, 129);
    VectorSink tail;
    ASSERT_EQ(enc.End(tail, true), 0);
    sink.bytes.insert(sink.bytes.end(), tail.bytes.begin(), tail.bytes.end());
    Bytes back;
    uint32_t decoded = 0;
    EXPECT_EQ(DecodeG4(500, sink.bytes, 8, &back, &decoded), 0);
    EXPECT_EQ(decoded, 8u) << "the rows after the end of the data count, white";
    Bytes want(rows.begin(), rows.begin() + good * 63);
    want.resize(8 * 63, 0);
    ClearPadding(want, 500);
    EXPECT_EQ(back, want);
  }
}

TEST(G4Test, DamagedDataIsReportedNotOverrun) {
  Bytes rows = Drawing(777, 30, 3);
  Bytes coded = EncodeG4(777, rows);
  Bytes back;
  // Cut short: the data end before the rows do.
  Bytes cut(coded.begin(), coded.begin() + coded.size() / 2);
  EXPECT_EQ(DecodeG4(777, cut, 30, &back), 101);
  // Extension codes and garbage.
  EXPECT_EQ(DecodeG4(777, Bytes{0x02, 0x00, 0x00}, 1, &back), 106);
  EXPECT_EQ(DecodeG4(777, Bytes{}, 1, &back), 101);
  std::mt19937 rng(9);
  for (int i = 0; i < 200; ++i) {
    Bytes noise(64);
    for (auto& b : noise) b = static_cast<uint8_t>(rng());
    int r = DecodeG4(777, noise, 5, &back);
    EXPECT_TRUE(r == 0 || r == 101 || r == 106) << r;
  }
  // A wider image read as a narrower one runs past the row.
  EXPECT_EQ(DecodeG4(700, coded, 30, &back), 106);
  // Horizontal codes of empty runs add elements without moving on: more than a row of 16 pixels
  // can hold, alone or followed by vertical codes up to the row's end.
  using namespace ccitt;
  const Code h = kHorizontal, w0 = kTerminating[kWhite][0], b0 = kTerminating[kBlack][0];
  for (int empty : {1, 7, 8, 9, 30})
    for (bool vertical : {false, true}) {
      std::vector<Code> codes;
      for (int i = 0; i < empty; ++i) codes.insert(codes.end(), {h, w0, b0});
      if (vertical) codes.insert(codes.end(), {kVertical[0], kVertical[6], kVertical[3], kVertical[3]});
      codes.insert(codes.end(), {kEol, kEol});
      const int r = DecodeG4(16, PackCodes(codes), 1, &back);
      if (empty > 9) EXPECT_EQ(r, 106) << empty << " " << vertical;
      else EXPECT_TRUE(r == 0 || r == 101 || r == 106) << empty << " " << vertical;
    }
}

// Hands the data out in blocks of `block` bytes, in place, optionally with every byte's bits
// reversed: the decoder's block ends and its reversed path take other routes than one whole block.
class BlockSource final : public plat::ByteSource {
 public:
  BlockSource(const Bytes& data, size_t block, bool reversed) : data_(data), block_(block) {
    if (reversed)
      for (uint8_t& b : data_) b = kBitReversed[b];
  }
  int64_t Read(uint8_t* out, size_t n) override {
    n = std::min({n, block_, data_.size() - at_});
    std::copy_n(data_.data() + at_, n, out);
    at_ += n;
    return static_cast<int64_t>(n);
  }
  size_t Next(const uint8_t** data, uint8_t*, size_t) override {
    const size_t n = std::min(block_, data_.size() - at_);
    *data = data_.data() + at_;
    at_ += n;
    return n;
  }

 private:
  Bytes data_;
  size_t block_;
  size_t at_ = 0;
};

// Whole streams and every cut of them read alike whatever the blocks and the bit order: rows,
// the result and the count of rows decoded.
TEST(G4Test, BlocksAndBitOrderDoNotChangeWhatIsDecoded) {
  for (uint32_t width : {5u, 67u, 1999u, 5000u}) {
    const uint32_t height = 21;
    Bytes rows = Drawing(width, height, width);
    ClearPadding(rows, width);
    const Bytes data = EncodeG4(width, rows);
    const size_t step = std::max<size_t>(1, data.size() / 150);
    for (size_t cut = data.size(); cut > 0; cut = cut > step ? cut - step : 0) {
      const Bytes part(data.begin(), data.begin() + static_cast<std::ptrdiff_t>(cut));
      Bytes whole;
      uint32_t wholeRows = 0;
      const int wholeResult = DecodeG4(width, part, height, &whole, &wholeRows);
      if (cut == data.size()) {
        ASSERT_EQ(wholeResult, 0) << width;
        ASSERT_EQ(whole, rows) << width;
      }
      for (size_t block : {size_t{1}, size_t{3}, size_t{8}, size_t{9}, size_t{61}})
        for (bool reversed : {false, true}) {
          BlockSource src(part, block, reversed);
          G4Decoder dec(width, &src, reversed);
          Bytes got((uint64_t{width} + 7) / 8 * height, 0);
          uint32_t gotRows = 0;
          const int result = dec.DecodeRows(got.data(), height, &gotRows);
          ASSERT_EQ(result, wholeResult) << width << " cut " << cut << " block " << block << " reversed " << reversed;
          ASSERT_EQ(gotRows, wholeRows) << width << " cut " << cut << " block " << block;
          ASSERT_EQ(got, whole) << width << " cut " << cut << " block " << block;
        }
    }
  }
}

// Rows that repeat the row above are strings of V0 codes, taken at once, and are copies of the row
// written before them; a reference row with empty runs (a horizontal code of two 0 runs) makes the
// string fall back to the search for b1, and a row whose elements begin the row above's is no copy
// of it. Codes written by hand, 16 pixels a row:
//   H W0 B0, H W3 B2, V0       elements 0 0 3 5         black 3-4
//   V0 V0 V0                   0 5 (b1 skips the empty run at 0)    black 0-4
//   V0 V0 V0                   the same row again
//   VR1 V0 V0                  1 5                       black 1-4
//   H W3 B2, H W3 B2, V0       3 5 8 10                  black 3-4, 8-9
//   V0 V0 P P                  3 5 (passes to the end)   black 3-4
//   V0 V0 V0, 41 times         3 5, then the same row again
// The rows after the first few put the padding after the data out of the bit buffer's view, so
// that the loop that keeps the buffer in registers takes these codes.
TEST(G4Test, StringsOfVerticalCodesOverRepeatedRowsAndEmptyRuns) {
  using namespace ccitt;
  constexpr uint32_t kRepeats = 41, kHeight = 6 + kRepeats;
  const Code v0 = kVertical[3], vr1 = kVertical[4], h = kHorizontal;
  const Code w0 = kTerminating[kWhite][0], b0 = kTerminating[kBlack][0], w3 = kTerminating[kWhite][3], b2 = kTerminating[kBlack][2];
  std::vector<Code> codes = {h, w0, b0, h, w3, b2, v0, v0, v0, v0, v0, v0, v0, vr1, v0, v0, h, w3, b2, h, w3, b2, v0,
                             v0, v0, kPass, kPass};
  for (uint32_t i = 0; i < 3 * kRepeats; ++i) codes.push_back(v0);
  codes.insert(codes.end(), {kEol, kEol});
  const Bytes data = PackCodes(codes);
  Bytes want = {0x18, 0x00, 0xF8, 0x00, 0xF8, 0x00, 0x78, 0x00, 0x18, 0xC0, 0x18, 0x00};
  for (uint32_t i = 0; i < kRepeats; ++i) want.insert(want.end(), {0x18, 0x00});
  Bytes whole;
  ASSERT_EQ(DecodeG4(16, data, kHeight, &whole), 0);
  EXPECT_EQ(whole, want);
  // Row by row, so that no call holds the row above; and in blocks of both bit orders.
  for (size_t block : {size_t{1}, size_t{9}, data.size()})
    for (bool reversed : {false, true}) {
      BlockSource src(data, block, reversed);
      G4Decoder dec(16, &src, reversed);
      Bytes got(2 * kHeight, 0xEE);
      for (uint32_t y = 0; y < kHeight; ++y) ASSERT_EQ(dec.DecodeRows(&got[2 * y], 1), 0) << y;
      EXPECT_EQ(got, want) << block << " " << reversed;
    }
}

TEST(G4Test, LibtiffDecodesOurRowsAndWeDecodeTheirs) {
  ScratchDir dir;
  const uint32_t width = 1999, height = 61;
  Bytes rows = Drawing(width, height, 4);
  ClearPadding(rows, width);
  WriteAll(dir.File("ours.tif"), MakeTiff(width, height, 4, EncodeG4(width, rows)));
  Bytes theirs;
  ASSERT_TRUE(DecodeWithLibtiff(dir.File("ours.tif"), width, height, &theirs));
  EXPECT_EQ(theirs, rows);
  ASSERT_TRUE(RunTool({"tiffcp", "-c", "none", "-r", std::to_string(height), dir.File("ours.tif"), dir.File("copy.tif")}));
  TiffStrip copy;
  ASSERT_TRUE(ReadTiffStrip(ReadAll(dir.File("copy.tif")), &copy));
  ASSERT_EQ(copy.compression, 1);
  ClearPadding(copy.data, width);
  EXPECT_EQ(copy.data, rows);

  WriteAll(dir.File("plain.tif"), MakeTiff(width, height, 1, rows));
  ASSERT_TRUE(RunTool({"tiffcp", "-c", "g4", "-r", std::to_string(height), dir.File("plain.tif"), dir.File("g4.tif")}));
  TiffStrip strip;
  ASSERT_TRUE(ReadTiffStrip(ReadAll(dir.File("g4.tif")), &strip));
  ASSERT_EQ(strip.compression, 4);
  Bytes back;
  ASSERT_EQ(DecodeG4(width, strip.data, height, &back), 0);
  EXPECT_EQ(back, rows);
}

// --- one-dimensional coding ---

Bytes EncodeMh(uint32_t width, const Bytes& rows, EolKind eol) {
  MhEncoder enc(width);
  VectorSink sink;
  const uint64_t lineBytes = (uint64_t{width} + 7) / 8;
  for (uint64_t at = 0; at < rows.size(); at += lineBytes) EXPECT_EQ(enc.EncodeRow(&rows[at], eol, sink), 0);
  EXPECT_EQ(enc.End(eol, sink), 0);
  return sink.bytes;
}

int DecodeMh(uint32_t width, const Bytes& data, uint32_t height, bool align, bool eol, Bytes* rows) {
  MemorySource src(data.data(), data.size());
  MhDecoder dec(width, &src);
  rows->assign((uint64_t{width} + 7) / 8 * height, 0xEE);
  return dec.DecodeRows(rows->data(), height, align, eol);
}

TEST(MhTest, KnownCodes) {
  // White 100 = make-up 64 (11011) + 36 (00010101), filled to the byte.
  EXPECT_EQ(EncodeMh(100, Bytes(13, 0), EolKind::kNone), (Bytes{0xD8, 0xA8}));
  // A row that starts black begins with a white run of 0: 00110101, black 1: 010, white 7: 1111.
  EXPECT_EQ(EncodeMh(8, Bytes{0x80}, EolKind::kNone), (Bytes{0x35, 0x5E}));
  // 3000 white: make-up 2560, make-up 384, terminating 56.
  EXPECT_EQ(EncodeMh(3000, Bytes(375, 0), EolKind::kNone), (Bytes{0x01, 0xF3, 0x75, 0x90}));
}

TEST(MhTest, RoundTripsWithAndWithoutEol) {
  for (uint32_t width : {1u, 9u, 64u, 1728u, 3001u}) {
    Bytes rows = Drawing(width, 20, width + 1);
    Bytes want = rows;
    ClearPadding(want, width);
    Bytes back;
    EXPECT_EQ(DecodeMh(width, EncodeMh(width, rows, EolKind::kNone), 20, true, false, &back), 0) << width;
    EXPECT_EQ(back, want) << width;
    EXPECT_EQ(DecodeMh(width, EncodeMh(width, rows, EolKind::kEol), 20, false, true, &back), 0) << width;
    EXPECT_EQ(back, want) << width;
  }
}

TEST(MhTest, RtcEndsThePageWithWhiteRows) {
  Bytes rows = Drawing(50, 4, 5);
  Bytes back;
  EXPECT_EQ(DecodeMh(50, EncodeMh(50, rows, EolKind::kEol), 7, false, true, &back), 0);
  Bytes want = rows;
  ClearPadding(want, 50);
  want.resize(7 * 7, 0);
  EXPECT_EQ(back, want);
}

TEST(MhTest, DamagedData) {
  Bytes back;
  EXPECT_EQ(DecodeMh(100, Bytes{0xD8}, 1, true, false, &back), 101);
  // A white run of 64 + 64 + ... past the width.
  EXPECT_EQ(DecodeMh(100, Bytes{0xDB, 0x6D, 0xB6}, 1, true, false, &back), 106);
  // An EOL inside a row.
  EXPECT_EQ(DecodeMh(100, Bytes{0xD8, 0x00, 0x10}, 1, true, false, &back), 106);
}

TEST(MhTest, LibtiffAgreesOnOneDimensionalData) {
  ScratchDir dir;
  const uint32_t width = 1001, height = 33;
  Bytes rows = Drawing(width, height, 6);
  ClearPadding(rows, width);
  struct Case {
    int compression;
    EolKind eol;
  } cases[] = {{2, EolKind::kNone}, {3, EolKind::kEol}};
  for (const auto& c : cases) {
    const std::string path = dir.File("mh" + std::to_string(c.compression) + ".tif");
    WriteAll(path, MakeTiff(width, height, c.compression, EncodeMh(width, rows, c.eol)));
    Bytes theirs;
    ASSERT_TRUE(DecodeWithLibtiff(path, width, height, &theirs)) << c.compression;
    EXPECT_EQ(theirs, rows) << c.compression;
  }
  WriteAll(dir.File("plain.tif"), MakeTiff(width, height, 1, rows));
  for (const char* options : {"g3:1d", "g3:1d:fill"}) {
    ASSERT_TRUE(RunTool({"tiffcp", "-c", options, "-r", std::to_string(height), dir.File("plain.tif"),
                         dir.File("g3.tif")}));
    TiffStrip strip;
    ASSERT_TRUE(ReadTiffStrip(ReadAll(dir.File("g3.tif")), &strip));
    ASSERT_EQ(strip.compression, 3);
    Bytes back;
    ASSERT_EQ(DecodeMh(width, strip.data, height, (strip.t4Options & 4) != 0, true, &back), 0) << options;
    EXPECT_EQ(back, rows) << options;
  }
}

}  // namespace
}  // namespace flt::test
