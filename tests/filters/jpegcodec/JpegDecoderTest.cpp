// The decoder against the peer encoder and decoder, and its answers to files it must refuse.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "filters/jpegcodec/JpegDct.h"
#include "filters/jpegcodec/JpegDecoder.h"
#include "filters/jpegcodec/JpegEncoder.h"
#include "tests/filters/jpegcodec/JpegTestUtil.h"

namespace jpeg::test {
namespace {

using flt::test::RgbImage;

// Goes through 24-bit rows, so the peer encoder gets the same pixels as our encoder does for a
// record of this size.
RgbImage TestImage(uint32_t width, uint32_t height) {
  FltFileInfo info = ImageInfo(width, height, 24);
  return RowsAsRgb(width, height, 24, TestRows(info));
}

// 37 by 23 is no multiple of 8 or 16, so the right and bottom blocks are partly filled. Tests
// below patch this file at fixed offsets: the Huffman tables from 258, SOF0 at 690, SOS at 709 and
// the scan data at 723. A change in the encoder's header layout means changing those numbers.
Bytes OurColourFile() {
  FltFileInfo info = ImageInfo(37, 23, 24);
  return Encode(info, TestRows(info)).file;
}

// The same size with one component. Its fixed offsets are APP0 at 2, the quantisation table at
// 120, the Huffman tables at 189 and 222, SOF0 at 405 and SOS at 418.
Bytes OurGreyFile() {
  FltFileInfo info = ImageInfo(37, 23, 8);
  return Encode(info, TestRows(info)).file;
}

// Offset of the first marker `code` at or after `from`.
size_t FindMarker(const Bytes& f, uint8_t code, size_t from = 0) {
  // A plain search for the two bytes that does not step over segments. In scan data a 0xFF value
  // is followed by a stuffed 0, so a hit there is a real marker.
  for (size_t i = from; i + 1 < f.size(); ++i)
    if (f[i] == 0xFF && f[i + 1] == code) return i;
  // The file size stands for "not found"; a caller must check it before using it as an offset.
  return f.size();
}

// Removes first, then inserts at the same place: a `remove` of 0 only inserts, and an empty
// `insert` only deletes. `at + remove` must not pass the end of the file.
Bytes Splice(Bytes f, size_t at, size_t remove, const Bytes& insert) {
  f.erase(f.begin() + at, f.begin() + at + remove);
  f.insert(f.begin() + at, insert.begin(), insert.end());
  return f;
}

// Works on a copy, so calls can be nested to change several bytes and the base file stays intact
// for the next case.
Bytes WithByte(Bytes f, size_t at, uint8_t value) {
  f[at] = value;
  return f;
}

// A failed ASSERT leaves only this helper; the calling test carries on with its next statement.
void ExpectSameAsPeer(const Bytes& file, uint32_t width, uint32_t height) {
  Decoded ours = Decode(file);
  ASSERT_TRUE(ours.header) << ours.error;
  ASSERT_EQ(ours.error, 0);
  ASSERT_EQ(ours.info.width, width);
  ASSERT_EQ(ours.info.height, height);
  RgbImage peer;
  ASSERT_TRUE(PeerDecode(file, &peer));
  // Both sides are compared as RGB, so grey files go the same way. A difference of up to 2 per
  // sample is allowed because the two decoders need not round alike.
  EXPECT_LE(MaxDifference(peer, RowsAsRgb(width, height, ours.info.bitCount, ours.rows)), 2);
}

// The inverse transform's output mapping is the 1408-byte range-limit table read from entry 384.
TEST(JpegDecoder, SamplesFollowTheRangeLimitTable) {
  // From entry 384 the table gives 128 for 0, 255 for 127 to 511, and 0 from 512 on. Masking with
  // 1023 sends negative values to the end: -1 reads entry 1407, which is 127, and -128 reads entry
  // 1280, which is 0. The loop runs far past 1023 on both sides to check that the mapping wraps.
  std::vector<uint8_t> table(256, 0);
  for (int i = 0; i < 256; ++i) table.push_back(static_cast<uint8_t>(i));
  table.insert(table.end(), 384, 255);
  table.insert(table.end(), 384, 0);
  for (int i = 0; i < 128; ++i) table.push_back(static_cast<uint8_t>(i));
  ASSERT_EQ(table.size(), 1408u);
  for (int32_t s = -5000; s <= 5000; ++s) ASSERT_EQ(SampleFromDescaled(s), table[384 + (s & 1023)]) << s;
}

// The vector colour conversion against the plain one, in rows of every length near the vector
// steps, each in buffers of their exact sizes; the terms reach past what luminance can offset.
TEST(JpegDecoder, ChromaTermsAddAsThePlainFormDoes) {
  for (uint32_t width = 1; width <= 200; ++width) {
    // One set of chroma terms serves two pixels, and an odd width needs one more for its last
    // pixel: width 5 takes 3.
    uint32_t pairs = (width + 1) / 2;
    std::vector<uint8_t> y(width);
    std::vector<int32_t> blue(pairs), green(pairs), red(pairs);
    for (uint32_t x = 0; x < width; ++x) y[x] = static_cast<uint8_t>(x * 37 + width);
    for (uint32_t i = 0; i < pairs; ++i) {
      // Blue and red run from -300 to 299 and green from -200 to 199, so sums fall below 0 and
      // above 255 and the clamping is exercised. The width is mixed in to give each row length
      // other values.
      blue[i] = static_cast<int32_t>((i * 53 + width) % 600) - 300;
      green[i] = static_cast<int32_t>((i * 71 + 3 * width) % 400) - 200;
      red[i] = static_cast<int32_t>((i * 29 + 7 * width) % 600) - 300;
    }
    std::vector<uint8_t> fast(3 * size_t{width}), plain(3 * size_t{width});
    AddChromaTerms(width, y.data(), blue.data(), green.data(), red.data(), fast.data());
    AddChromaTermsPlain(0, width, y.data(), blue.data(), green.data(), red.data(), plain.data());
    ASSERT_EQ(fast, plain) << width;
  }
}

TEST(JpegDecoder, ReadsPeerStreamsAsThePeerDoes) {
  struct Case {
    uint32_t width, height;
    bool grey;
    std::vector<std::string> args;
  };
  // Most sizes are no multiple of the MCU. At 33 by 17 with 2x2 sampling the last MCU column and
  // row hold one pixel each. A restart count with B is in MCUs, without it in MCU rows, so "3B"
  // ends an interval after each row of three MCUs.
  const Case cases[] = {
      {45, 31, false, {"-sample", "2x2"}},
      {45, 31, false, {"-sample", "1x1"}},
      {45, 31, false, {"-sample", "2x1"}},
      {45, 31, true, {"-grayscale"}},
      {29, 21, true, {"-grayscale", "-sample", "2x2"}},  // one component: one block per MCU whatever its factors
      {64, 48, false, {"-sample", "2x2", "-restart", "1"}},
      {33, 17, false, {"-sample", "2x2", "-restart", "3B"}},
      {29, 40, true, {"-restart", "1"}},
      {50, 20, false, {"-optimize", "-quality", "95"}},
      {7, 5, false, {"-quality", "100"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << " " << c.args[0] << " " << c.args.back());
    Bytes file;
    ASSERT_TRUE(PeerEncode(TestImage(c.width, c.height), c.grey, c.args, &file));
    ExpectSameAsPeer(file, c.width, c.height);
  }
}

TEST(JpegDecoder, RestartIntervalsDecodeAsWithout) {
  RgbImage image = TestImage(64, 48);
  Bytes plain, restarts;
  ASSERT_TRUE(PeerEncode(image, false, {}, &plain));
  // 64 pixels are four MCUs of 16, so "4B" puts a marker after each strip of 16 rows.
  ASSERT_TRUE(PeerEncode(image, false, {"-restart", "4B"}, &restarts));
  Decoded a = Decode(plain), b = Decode(restarts);
  ASSERT_EQ(a.error, 0);
  ASSERT_EQ(b.error, 0);
  EXPECT_EQ(a.rows, b.rows);

  // A lost RST marker (one interval is one strip here): the next interval is passed over up to the
  // following marker; the rows before are intact, and the data run out only for the last strip.
  size_t rst = FindMarker(restarts, 0xD0, FindMarker(restarts, 0xDA));
  // Without a marker, `rst` would be the file size and the splice below would erase past the end.
  ASSERT_LT(rst, restarts.size());
  Decoded lost = Decode(Splice(restarts, rst, 2, {}));
  // The 48 rows are three strips. With the first marker gone, two strips still decode and the
  // third finds no data, which leaves 32 rows.
  EXPECT_EQ(lost.rowsDecoded, 32u);
  EXPECT_TRUE(lost.error == FLT_ERR_READ || lost.error == FLT_ERR_DATA) << lost.error;
  // Only the first 16 rows are compared, as the strip after the lost marker is no longer built
  // from its own interval.
  EXPECT_TRUE(std::equal(b.rows.begin(), b.rows.begin() + 16 * 64 * 3, lost.rows.begin()));
}

// Far from a marker, blocks are read without checking the bytes left, near one with checks: both
// give the same rows, and the same error at the same row where the data are damaged or cut short.
TEST(JpegDecoder, CheckedAndUncheckedBitsDecodeAlike) {
  std::vector<std::pair<std::string, Bytes>> files;
  // Noisy rows at high quality make long scan data, so much of it lies far from any marker and the
  // unchecked path gets real use.
  for (uint16_t bits : {8, 24}) {
    FltFileInfo info = ImageInfo(613, 203, bits);
    files.emplace_back(bits == 8 ? "grey q92" : "colour q92", Encode(info, NoisyRows(info), 92).file);
  }
  {
    FltFileInfo info = ImageInfo(301, 157, 24);
    RgbImage noisy = RowsAsRgb(301, 157, 24, NoisyRows(info));
    Bytes peer;  // long codes, and sampling our encoder never writes
    ASSERT_TRUE(PeerEncode(noisy, false, {"-optimize", "-quality", "97", "-sample", "2x1"}, &peer));
    files.emplace_back("peer optimised", peer);
  }
  // The undamaged files come first in the list; the count is kept so that the last loop can find
  // them again.
  const size_t count = files.size();
  uint32_t seed = 88172645u;
  auto next = [&] { return NextRandom(seed); };
  for (size_t f = 0; f < count; ++f) {
    // This must be a copy: the emplace_back calls below can move the vector's elements, and a
    // reference would then dangle.
    const Bytes file = files[f].second;
    // 14 is the whole SOS segment for three components: 2 marker bytes and a length of 12. The
    // grey one has 10, so there the damage starts 4 bytes into the data. The header stays intact
    // either way.
    size_t scan = FindMarker(file, 0xDA) + 14;
    for (int i = 0; i < 12; ++i) {
      Bytes damaged = file;
      // Overwrites one to three bytes with random values. Some hits do no harm, as the new byte
      // can equal the old one or still decode.
      for (int n = 0; n < 1 + i % 3; ++n) damaged[scan + next() % (file.size() - scan)] = static_cast<uint8_t>(next());
      files.emplace_back(files[f].first + " damaged " + std::to_string(i), damaged);
      // `keep` is never below `scan`, so even the shortest cut leaves a readable header.
      size_t keep = scan + next() % (file.size() - scan);
      files.emplace_back(files[f].first + " cut at " + std::to_string(keep), Bytes(file.begin(), file.begin() + keep));
    }
  }
  int failures = 0;
  for (const auto& [what, file] : files) {
    SCOPED_TRACE(what);
    Decoded fast = Decode(file), checked = Decode(file, true);
    ASSERT_TRUE(fast.header);
    EXPECT_EQ(fast.error, checked.error);
    EXPECT_EQ(fast.rowsDecoded, checked.rowsDecoded);
    // The rows must agree for damaged files as well, including whatever was decoded before the
    // error.
    EXPECT_EQ(fast.rows, checked.rows);
    if (fast.error != 0) ++failures;
  }
  // The damage is seen in most files, the undamaged ones decode whole.
  EXPECT_GT(failures, 30);
  for (size_t f = 0; f < count; ++f) EXPECT_EQ(Decode(files[f].second).error, 0) << files[f].first;
}

// A grey stream of random coefficients under an AC table of mostly long codes: `elevenBit` of 11
// bits (160: more first ten bits than the second look-ups have room for) and sixteen zeros at 16.
Bytes LongCodeFile(uint32_t width, uint32_t height, int elevenBit) {
  // All 64 quantisation steps are 1, so the coefficients reach the transform just as they are
  // coded.
  Bytes f = {0xFF, 0xD8, 0xFF, 0xDB, 0x00, 0x43, 0x00};
  f.insert(f.end(), 64, 1);
  const uint8_t w1 = static_cast<uint8_t>(width >> 8), w0 = static_cast<uint8_t>(width);
  const uint8_t h1 = static_cast<uint8_t>(height >> 8), h0 = static_cast<uint8_t>(height);
  f.insert(f.end(), {0xFF, 0xC0, 0x00, 0x0B, 0x08, h1, h0, w1, w0, 0x01, 0x01, 0x11, 0x00});
  // DC: category 0 alone, code "0".
  f.insert(f.end(), {0xFF, 0xC4, 0x00, 0x14, 0x00, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x00});
  // The order of the symbols is the order of the codes: end of block first with the 2-bit code,
  // then the 11-bit ones, then 0xF0 with the 16-bit code.
  std::vector<uint8_t> symbols = {0x00};
  // The high half is the run of zeros, i / 10, and the low half the size, i % 10 + 1. For i = 23
  // that is run 2 and size 4, symbol 0x24. With 160 symbols the runs reach 15 and the sizes 10.
  for (int i = 0; i < elevenBit; ++i) symbols.push_back(static_cast<uint8_t>((i / 10) << 4 | (i % 10 + 1)));
  symbols.push_back(0xF0);
  // Two length bytes, one for class and number, 16 counts and the symbols: 31 for `elevenBit` 10
  // and 181 for 160.
  const uint16_t length = static_cast<uint16_t>(3 + 16 + symbols.size());
  f.insert(f.end(), {0xFF, 0xC4, static_cast<uint8_t>(length >> 8), static_cast<uint8_t>(length), 0x10,
                     0, 1, 0, 0, 0, 0, 0, 0, 0, 0, static_cast<uint8_t>(elevenBit), 0, 0, 0, 0, 1});
  f.insert(f.end(), symbols.begin(), symbols.end());
  f.insert(f.end(), {0xFF, 0xDA, 0x00, 0x08, 0x01, 0x01, 0x00, 0x00, 0x3F, 0x00});
  // Canonical codes: EOB 00, the others from 512 in 11 bits, ZRL after them in 16.
  const uint32_t zrl = (512u + static_cast<uint32_t>(elevenBit)) << 5;
  uint64_t acc = 0;
  int held = 0;
  // Appends the low `n` bits of `bits`, highest first; `bits` must have nothing set above them.
  // Fewer than 8 bits stay held between calls, and older ones simply shift out of the top of
  // `acc`.
  auto put = [&](uint32_t bits, int n) {
    acc = (acc << n) | bits;
    held += n;
    while (held >= 8) {
      held -= 8;
      uint8_t byte = static_cast<uint8_t>(acc >> held);
      f.push_back(byte);
      // A 0xFF in the scan data needs a 0 after it, or a decoder would take it for the start of a
      // marker.
      if (byte == 0xFF) f.push_back(0);
    }
  };
  uint32_t seed = 521288629u;
  auto next = [&] { return NextRandom(seed); };
  const uint32_t blocks = ((width + 7) / 8) * ((height + 7) / 8);
  for (uint32_t b = 0; b < blocks; ++b) {
    // Category 0 means no change in DC, so the DC value stays 0 in each block.
    put(0, 1);
    int p = 1;
    for (int n = next() % 12; n > 0 && p < 64; --n) {
      // Sixteen zeros are written only if at least one coefficient is left after them, so `p`
      // stays below 64.
      if (next() % 9 == 0 && p + 16 < 64) {
        put(zrl, 16);
        p += 16;
        continue;
      }
      // Sizes of 1-4 only: samples stay inside their range, where every decoder agrees.
      uint32_t i = next() % static_cast<uint32_t>(elevenBit) / 10 * 10 + next() % 4;
      // A run that would place the coefficient past 63 is dropped to 0 and the size kept. As `p`
      // is at most 63 here, the result always fits.
      if (p + static_cast<int>(i / 10) > 63) i %= 10;
      int run = static_cast<int>(i / 10), size = static_cast<int>(i % 10) + 1;
      put(512 + i, 11);
      // Each bit pattern is valid for its size; one that starts with 0 stands for a negative
      // value.
      put(next() & ((1u << size) - 1), size);
      p += run + 1;
    }
    // A block filled up to coefficient 63 has no end-of-block code; writing one would be read as
    // the start of the next block.
    if (p < 64) put(0, 2);
  }
  // Fills the last byte with ones: 3 held bits get 5 more, the value 31. With none held the count
  // is 0 and nothing is written.
  put((1u << ((8 - held) % 8)) - 1, (8 - held) % 8);
  f.insert(f.end(), {0xFF, 0xD9});
  return f;
}

TEST(JpegDecoder, LongCodesDecodeAsThePeerDoes) {
  for (int elevenBit : {10, 160}) {
    SCOPED_TRACE(elevenBit);
    const Bytes file = LongCodeFile(256, 96, elevenBit);
    ExpectSameAsPeer(file, 256, 96);
    Decoded fast = Decode(file), checked = Decode(file, true);
    // Only the checked result needs this test, as ExpectSameAsPeer has already required error 0
    // from the other path.
    EXPECT_EQ(checked.error, 0);
    EXPECT_EQ(fast.rows, checked.rows);
  }
}

TEST(JpegDecoder, OurStandardTablesMatchThePeers) {
  Bytes peer, ours = OurColourFile();
  ASSERT_TRUE(PeerEncode(TestImage(16, 16), false, {}, &peer));
  // The four Huffman table segments of our colour file: two DC tables of 33 bytes and two AC
  // tables of 183, which end at SOF0 at 690.
  for (size_t at : {258u, 291u, 324u, 507u}) {
    size_t length = 2 + ((ours[at + 2] << 8) | ours[at + 3]);
    // The whole segment is looked for anywhere in the peer's file, so the order of its tables does
    // not matter.
    auto found = std::search(peer.begin(), peer.end(), ours.begin() + at, ours.begin() + at + length);
    EXPECT_NE(found, peer.end()) << at;
  }
}

// Progressive and arithmetic files are well formed, so they are refused as unsupported, not as bad
// headers, and before any row is decoded.
TEST(JpegDecoder, OtherProcessesAre134) {
  for (const char* option : {"-progressive", "-arithmetic"}) {
    Bytes file;
    ASSERT_TRUE(PeerEncode(TestImage(20, 20), false, {option}, &file));
    Decoded d = Decode(file);
    EXPECT_FALSE(d.header) << option;
    EXPECT_EQ(d.error, FLT_ERR_UNSUPPORTED) << option;
  }
}

// Files the decoder refuses: never an overrun, a header code instead.
TEST(JpegDecoder, RefusesBadHeaders) {
  const Bytes grey = OurGreyFile(), colour = OurColourFile();
  // Grey: SOF0 at 405, SOS at 418. Colour: SOF0 at 690, SOS at 709.
  Bytes hugeDht = {0xFF, 0xC4, 0x01, 0x15, 0x10};  // 2 + 1 + 16 + 257 bytes
  // 14 empty lengths, then 2 codes of 15 bits and 255 of 16 bits make 257 symbols, one more than a
  // byte can tell apart.
  for (int i = 0; i < 14; ++i) hugeDht.push_back(0);
  hugeDht.push_back(2);
  hugeDht.push_back(255);
  hugeDht.resize(hugeDht.size() + 257, 0x01);
  // The counts add up to 12 symbols, but the length of 22 leaves room for 3 after the 19 fixed
  // bytes.
  const Bytes shortDht = {0xFF, 0xC4, 0x00, 0x16, 0x00, 0, 1, 5, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 1, 2};
  // Three codes of one bit, where only 0 and 1 exist. The segment length itself is right, so only
  // the check on the codes can catch it.
  const Bytes wideDht = {0xFF, 0xC4, 0x00, 0x16, 0x00, 3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 2};
  // A valid scan header for one component. In the three-component file it asks for separate scans,
  // which is unsupported rather than malformed.
  const Bytes singleScan = {0xFF, 0xDA, 0x00, 0x08, 0x01, 0x00, 0x00, 0x00, 0x3F, 0x00};
  // The segment ends after the unit byte, before the densities.
  const Bytes shortJfif = {0xFF, 0xE0, 0x00, 0x0A, 'J', 'F', 'I', 'F', 0, 1, 2, 1};
  struct Case {
    const char* what;
    Bytes file;
    int error;
  };
  const Case cases[] = {
      {"12-bit precision", WithByte(grey, 409, 12), FLT_ERR_HEADER},
      {"four components", WithByte(grey, 414, 4), FLT_ERR_HEADER},
      {"sampling factor 0", WithByte(colour, 701, 0x02), FLT_ERR_HEADER},
      {"sampling factor 3", WithByte(colour, 701, 0x32), FLT_ERR_HEADER},
      {"vertical factor 0", WithByte(colour, 704, 0x10), FLT_ERR_HEADER},
      {"quantisation table 4", WithByte(colour, 702, 4), FLT_ERR_HEADER},
      {"undefined quantisation table", WithByte(grey, 416, 2), FLT_ERR_HEADER},
      {"four scan components", WithByte(colour, 713, 4), FLT_ERR_HEADER},
      {"no scan components", WithByte(colour, 713, 0), FLT_ERR_HEADER},
      {"undefined Huffman table", WithByte(grey, 424, 0x11), FLT_ERR_HEADER},
      {"Huffman table number 3", WithByte(grey, 424, 0x33), FLT_ERR_HEADER},
      {"more than 256 symbols", Splice(grey, 405, 0, hugeDht), FLT_ERR_HEADER},
      {"DHT ends inside its symbols", Splice(grey, 405, 0, shortDht), FLT_ERR_HEADER},
      {"codes overflow their length", Splice(grey, 405, 0, wideDht), FLT_ERR_HEADER},
      {"SOF0 shorter than its components", WithByte(grey, 408, 8), FLT_ERR_HEADER},
      {"JFIF segment too short", Splice(grey, 2, 18, shortJfif), FLT_ERR_HEADER},
      {"no SOF0", Splice(grey, 405, 13, {}), FLT_ERR_HEADER},
      {"EOI before SOS", Splice(grey, 418, 0, {0xFF, 0xD9}), FLT_ERR_HEADER},
      {"zero width", WithByte(WithByte(grey, 412, 0), 413, 0), FLT_ERR_HEADER},
      {"truncated header", Bytes(grey.begin(), grey.begin() + 300), FLT_ERR_HEADER},
      {"one scan of three components", Splice(colour, 709, 14, singleScan), FLT_ERR_UNSUPPORTED},
  };
  for (const Case& c : cases) {
    Decoded d = Decode(c.file);
    // The header itself must fail, so a refused file never gets as far as decoding rows.
    EXPECT_FALSE(d.header) << c.what;
    EXPECT_EQ(d.error, c.error) << c.what;
  }
}

TEST(JpegDecoder, TruncatedDataFailsCleanly) {
  Bytes colour = OurColourFile();
  // The colour header ends at 723, so the shortest cut keeps 7 bytes of scan data and the header
  // still reads.
  for (size_t keep : {730u, 800u, static_cast<unsigned>(colour.size() - 40)}) {
    Decoded d = Decode(Bytes(colour.begin(), colour.begin() + keep));
    EXPECT_TRUE(d.header);
    // Either code will do: the data can simply run out, or the last bits can fail to form a valid
    // code.
    EXPECT_TRUE(d.error == FLT_ERR_READ || d.error == FLT_ERR_DATA) << keep << " " << d.error;
  }
}

TEST(JpegDecoder, TableVariantsDecodeAlike) {
  const Bytes grey = OurGreyFile();
  Decoded base = Decode(grey);
  ASSERT_EQ(base.error, 0);
  // DHT DC0 at 189, AC0 at 222; the scan's selector byte at 424.
  Bytes acOne = WithByte(WithByte(grey, 226, 0x11), 424, 0x01);
  // Byte 193 is the class and number of the DC table, and byte 424 names DC in its high half and
  // AC in its low half. Both must change together, or the scan would refer to a table that is not
  // defined.
  Bytes dcOne = WithByte(WithByte(grey, 193, 0x01), 424, 0x10);
  // The DQT table (at 120) as 64 big-endian 16-bit values.
  Bytes wide = {0xFF, 0xDB, 0x00, 0x83, 0x10};
  for (int k = 0; k < 64; ++k) {
    // The values fit in a byte, so the high byte is 0. They start at 125, after the marker, the
    // length and the table number.
    wide.push_back(0);
    wide.push_back(grey[125 + k]);
  }
  // The 8-bit segment is 69 bytes: marker 2, length 2, number 1 and 64 values.
  Bytes wideDqt = Splice(grey, 120, 69, wide);
  for (const Bytes* f : {&acOne, &dcOne, &wideDqt}) {
    Decoded d = Decode(*f);
    ASSERT_TRUE(d.header);
    EXPECT_EQ(d.error, 0);
    // Only the way the tables are stored differs, so the rows must be identical and not just
    // close.
    EXPECT_EQ(d.rows, base.rows);
  }
}

// Builds an APP1 segment with a small TIFF directory of two entries in either byte order. Offsets
// inside it count from the byte order mark, which is byte 10 of the segment.
Bytes ExifSegment(bool bigEndian, bool withResolution) {
  auto u16 = [&](Bytes& b, uint32_t v) {
    if (bigEndian) {
      b.push_back(static_cast<uint8_t>(v >> 8));
      b.push_back(static_cast<uint8_t>(v));
    } else {
      b.push_back(static_cast<uint8_t>(v));
      b.push_back(static_cast<uint8_t>(v >> 8));
    }
  };
  auto u32 = [&](Bytes& b, uint32_t v) {
    if (bigEndian) {
      u16(b, v >> 16);
      u16(b, v & 0xFFFF);
    } else {
      u16(b, v & 0xFFFF);
      u16(b, v >> 16);
    }
  };
  Bytes tiff;
  tiff.push_back(bigEndian ? 'M' : 'I');
  tiff.push_back(bigEndian ? 'M' : 'I');
  u16(tiff, 42);
  u32(tiff, 8);
  u16(tiff, 2);
  // 282 is XResolution and 283 YResolution, so the variant without still holds a resolution, but
  // not the one the decoder reads.
  u16(tiff, withResolution ? 282 : 283);
  u16(tiff, 5);
  u32(tiff, 1);
  // The rational follows the directory: 8 bytes of header, 2 for the count, two entries of 12 and
  // 4 for the next offset make 38.
  u32(tiff, 38);
  u16(tiff, 296);
  u16(tiff, 3);
  u32(tiff, 1);
  // Unit 3 is the centimetre. A short fills half of the 4-byte value field, and the 0 after it
  // fills the rest.
  u16(tiff, 3);
  u16(tiff, 0);
  u32(tiff, 0);  // next directory
  // 118 per centimetre is 299.72 per inch, which the tests expect as 300.
  u32(tiff, 118);
  u32(tiff, 1);
  Bytes seg = {0xFF, 0xE1, 0, 0, 'E', 'x', 'i', 'f', 0, 0};
  seg.resize(10 + tiff.size());
  std::copy(tiff.begin(), tiff.end(), seg.begin() + 10);
  // The length counts itself but not the two marker bytes, and is big-endian whatever the order
  // inside the TIFF part.
  seg[2] = static_cast<uint8_t>((seg.size() - 2) >> 8);
  seg[3] = static_cast<uint8_t>(seg.size() - 2);
  return seg;
}

TEST(JpegDecoder, RefusesBadExif) {
  const Bytes grey = OurGreyFile();
  Bytes mixedOrder = ExifSegment(false, true);
  // Byte 11 is the second half of the byte order mark, so the mark reads "IM".
  mixedOrder[11] = 'M';
  Bytes farDirectory = ExifSegment(false, true);
  farDirectory[14] = 0x40;  // first directory 64 bytes on, past the segment
  Bytes farRational = ExifSegment(false, true);
  // Byte 28 is the low byte of the value field in the first entry: 10 for the segment start plus
  // 18 in the TIFF part. The offset becomes 144, while that part has only 46 bytes.
  farRational[28] = 0x90;  // XResolution's rational past the segment
  for (const Bytes* exif : {&mixedOrder, &farDirectory, &farRational}) {
    Decoded d = Decode(Splice(grey, 20, 0, *exif));
    EXPECT_FALSE(d.header);
    EXPECT_EQ(d.error, FLT_ERR_HEADER);
  }
}

// What a reader of strips does (old-style JPEG in TIFF): the entropy-coded data started afresh.
TEST(JpegDecoder, RestartAtTheScanDataDecodesAgain) {
  const Bytes file = OurColourFile();
  JpegDecoder dec;
  plat::MemorySource source(file.data(), file.size());
  FltFileInfo info{};
  ASSERT_TRUE(JpegReadHeader(&info, dec, source));
  ASSERT_EQ(JpegSetupDecoder(dec), 0);
  Bytes first(dec.lineBytes * 16), again(dec.lineBytes * 16);
  for (int y = 0; y < 16; ++y) ASSERT_EQ(JpegDecodeRow(dec, &first[y * dec.lineBytes]), 0);
  // Goes back to the first byte of scan data without reading the header again. State left from the
  // first pass, such as DC predictions or unread bits, would make the second set of rows differ.
  ASSERT_TRUE(JpegRestartAt(dec, kHeaderSizeColour));
  for (int y = 0; y < 16; ++y) ASSERT_EQ(JpegDecodeRow(dec, &again[y * dec.lineBytes]), 0);
  EXPECT_EQ(first, again);
  JpegFreeDecoder(dec);
}

TEST(JpegDecoder, ResolutionFromJfifOrExif) {
  const Bytes grey = OurGreyFile();  // JFIF APP0 at 2..19, dpi 300
  Bytes jfif118 = WithByte(WithByte(WithByte(grey, 13, 2), 15, 118), 17, 118);
  // The file holds 300 as 0x012C. Without clearing the high bytes the density would read as 256 +
  // 118 = 374.
  jfif118[14] = jfif118[16] = 0;
  // The payload holds the byte pairs of EOI and SOF2. A decoder that searched for markers instead
  // of skipping by the segment length would stop or refuse here.
  Bytes xmp = {0xFF, 0xE1, 0x00, 0x0C, 'h', 't', 't', 'p', 0, 0xFF, 0xD9, 0xFF, 0xC2, 0};
  Bytes jfxx = {0xFF, 0xE0, 0x00, 0x0B, 'J', 'F', 'X', 'X', 0, 0x10, 0xFF, 0xD8, 0xFF};
  struct Case {
    const char* what;
    Bytes file;
    int dpi;
  };
  // Exif, when present, wins over JFIF even if it lacks XResolution: the result is then 0, not the
  // 300 from JFIF. With no density in real units the result is 1.
  const Case cases[] = {
      {"JFIF density per centimetre, rounded once", jfif118, 300},
      {"JFIF aspect ratio only", WithByte(grey, 13, 0), 1},
      {"Exif after JFIF, centimetres, little-endian", Splice(grey, 20, 0, ExifSegment(false, true)), 300},
      {"Exif, big-endian", Splice(grey, 20, 0, ExifSegment(true, true)), 300},
      {"Exif without XResolution", Splice(grey, 20, 0, ExifSegment(false, false)), 0},
      {"neither", Splice(grey, 2, 18, {}), 1},
      {"other APP1 with marker-like bytes", Splice(grey, 20, 0, xmp), 300},
      {"JFXX thumbnail", Splice(grey, 20, 0, jfxx), 300},
  };
  Decoded base = Decode(grey);
  for (const Case& c : cases) {
    Decoded d = Decode(c.file);
    ASSERT_TRUE(d.header) << c.what << " " << d.error;
    EXPECT_EQ(d.info.dpi, c.dpi) << c.what;
    EXPECT_EQ(d.error, 0) << c.what;
    // Segments that carry only resolution or a thumbnail must leave the picture as it was.
    EXPECT_EQ(d.rows, base.rows) << c.what;
  }
}

TEST(JpegDecoder, FillsTheRecord) {
  Decoded grey = Decode(OurGreyFile()), colour = Decode(OurColourFile());
  EXPECT_EQ(grey.info.type, FLT_TYPE_JPEG);
  EXPECT_EQ(grey.info.bitCount, 8);
  EXPECT_EQ(grey.info.pageCount, 1);
  // A grey file comes with a palette in which the checked entry 200 maps to the grey level 200.
  EXPECT_EQ(grey.info.palette[200].red, 200);
  EXPECT_EQ(grey.info.palette[200].blue, 200);
  EXPECT_EQ(colour.info.bitCount, 24);
  EXPECT_EQ(colour.info.dpi, 300);
}

}  // namespace
}  // namespace jpeg::test
