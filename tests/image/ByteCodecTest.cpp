/*
 * Checks the RLE8 and PackBits coders against worked hex strings, against a simple reference coder
 * and by round trips. The helpers size their output with the codec's own bound, encode, and return
 * the result as spaced hex, so expectations can be read byte by byte. Tests of bad streams give
 * the decoders exact sizes, some with guard bytes behind the row, to see that they stop in time.
 * The random tests use fixed seeds, so a reported trial or round can be repeated.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "image/PackBits.h"
#include "image/PackBitsComp.h"
#include "image/Rle8Comp.h"
#include "platform/core/Rle8Row.h"
#include "tests/image/Hex.h"

using namespace img;

using testhex::Bytes;
using testhex::Hex;

namespace {

// The width counts the pixels that are really coded, and lineBytes is the row length. Bytes
// between the two are coded as copies of the last pixel, whatever the input holds there.
std::string Rle8(const std::vector<uint8_t>& rows, int lines, int width, int lineBytes) {
  CRle8Comp codec;
  std::vector<uint8_t> out(codec.GetMaxSize(lines, lineBytes));
  return Hex(out.data(), codec.Compress(out.data(), rows.data(), lines, width, lineBytes));
}

std::string PackBits(const std::string& text) {
  std::vector<uint8_t> out(packbits::MaxEncodedSize(text.size()));
  return Hex(out.data(), CPackBitsComp::Encode(out.data(), reinterpret_cast<const uint8_t*>(text.data()), text.size()));
}

std::string PackBitsRow(const std::vector<uint8_t>& row) {
  std::vector<uint8_t> out(packbits::MaxEncodedSize(row.size()));
  return Hex(out.data(), packbits::EncodeRow(out.data(), row.data(), row.size()));
}

}  // namespace

TEST(Rle8Codec, WorkedExamples) {
  // A zero followed by a count of three or more opens an absolute run, here four bytes. The
  // closing 00 01 marks the last row.
  EXPECT_EQ(Rle8(Bytes("01 02 03 04"), 1, 4, 4), "00 04 01 02 03 04 00 01");
  // The pad byte after width 3 codes as a copy of the last pixel.
  EXPECT_EQ(Rle8(Bytes("01 02 03 77"), 1, 3, 4), "00 04 01 02 03 03 00 01");
  // Three equal bytes go into an absolute run, four become an encoded run.
  EXPECT_EQ(Rle8(Bytes("01 05 05 05 02 03 07 08"), 1, 8, 8), "00 08 01 05 05 05 02 03 07 08 00 01");
  // Only two pixels wait before the run of four, too few for an absolute run, so each is written
  // as a run of one. The same happens to the two pixels after it.
  EXPECT_EQ(Rle8(Bytes("01 02 05 05 05 05 07 08"), 1, 8, 8), "01 01 01 02 04 05 01 07 01 08 00 01");
  // 300 equal bytes: FF value, 2D value; an odd absolute run gets its pad byte; rows end with 00 00.
  EXPECT_EQ(Rle8(std::vector<uint8_t>(300, 9), 1, 300, 300), "FF 09 2D 09 00 01");
  // The absolute run of three gets a zero byte to reach an even length before the encoded run 05
  // 04 follows.
  EXPECT_EQ(Rle8(Bytes("01 02 03 04 04 04 04 04"), 1, 8, 8), "00 03 01 02 03 00 05 04 00 01");
  EXPECT_EQ(Rle8(Bytes("01 02 03 04 05 06 07 08"), 2, 4, 4), "00 04 01 02 03 04 00 00 00 04 05 06 07 08 00 01");
}

TEST(Rle8Codec, LongAbsoluteRunsSplitAt255) {
  std::vector<uint8_t> row(600);
  // Neighbouring values differ by 7 or 8, so no run ever forms and the 600 bytes must split into
  // absolute runs of 255, 255 and 90.
  for (size_t i = 0; i < row.size(); ++i) row[i] = static_cast<uint8_t>(i * 7 + i / 3);
  CRle8Comp codec;
  std::vector<uint8_t> packed(codec.GetMaxSize(1, 600));
  packed.resize(codec.Compress(packed.data(), row.data(), 1, 600, 600));
  EXPECT_EQ(Hex(packed.data(), 2), "00 FF");
  EXPECT_EQ(packed[2 + 255], 0x00) << "pad after an odd absolute run";
  std::vector<uint8_t> back(600);
  EXPECT_EQ(codec.Decompress(back.data(), packed.data(), 1, 600, 600, packed.size()), 1);
  EXPECT_EQ(back, row);
}

namespace {

// A pixel-at-a-time coder of the same code: runs of four or more, other pixels as waiting singles
// that become an absolute run from the third on.
std::vector<uint8_t> Rle8Reference(const uint8_t* row, uint64_t width, uint64_t lineBytes, bool last) {
  std::vector<uint8_t> out;
  std::vector<uint8_t> pending;
  auto flush = [&] {
    // After a zero byte the counts 0, 1 and 2 are escape codes in RLE8, so an absolute run needs
    // at least three pixels. One or two waiting pixels become runs of one instead.
    if (pending.size() >= 3) {
      out.push_back(0);
      out.push_back(static_cast<uint8_t>(pending.size()));
      out.insert(out.end(), pending.begin(), pending.end());
      if (pending.size() & 1) out.push_back(0);
    } else {
      for (uint8_t v : pending) out.insert(out.end(), {1, v});
    }
    pending.clear();
  };
  // Positions past the width read the last pixel, so padding can lengthen a run. The width must be
  // at least 1.
  auto pixel = [&](uint64_t i) { return row[i < width ? i : width - 1]; };
  for (uint64_t i = 0; i < lineBytes;) {
    const uint8_t v = pixel(i);
    uint64_t n = 1;
    while (n < 255 && i + n < lineBytes && pixel(i + n) == v) ++n;
    // Waiting pixels are written before the run to keep the order of the row. Runs of up to three
    // join the waiting pixels instead.
    if (n > 3) {
      flush();
      out.insert(out.end(), {static_cast<uint8_t>(n), v});
    } else {
      for (uint64_t k = 0; k < n; ++k) {
        pending.push_back(v);
        // The count of an absolute run is one byte, so the waiting pixels are written out as soon
        // as there are 255.
        if (pending.size() == 255) flush();
      }
    }
    i += n;
  }
  flush();
  out.insert(out.end(), {0, static_cast<uint8_t>(last ? 1 : 0)});
  return out;
}

}  // namespace

// Rows of few values (long and short runs, runs that reach the padding), wide rows (literal runs
// split at 255) and widths past, at and short of the line.
TEST(Rle8Codec, RowsMatchThePixelAtATimeCoder) {
  std::mt19937 random(22);
  for (int trial = 0; trial < 2000; ++trial) {
    // The first 1000 trials use lines of up to 40 bytes; later ones reach 1200, enough for
    // absolute runs to split.
    const uint64_t lineBytes = 1 + random() % (trial < 1000 ? 40 : 1200);
    const uint64_t width = 1 + random() % (lineBytes + 8);
    const int values = 1 + static_cast<int>(random() % (trial % 4 == 0 ? 256 : 3));
    // The width may exceed the line by up to eight pixels, so the row is made long enough for the
    // larger of the two.
    std::vector<uint8_t> row(std::max(width, lineBytes));
    for (size_t i = 0; i < row.size(); ++i) {
      // The chance of repeating the previous byte rises from none to seven eighths with the trial
      // number, which varies the run lengths.
      const bool repeat = i > 0 && random() % 8 < static_cast<unsigned>(trial % 8);
      row[i] = repeat ? row[i - 1] : static_cast<uint8_t>(random() % values);
    }
    const bool last = trial & 1;
    std::vector<uint8_t> out(2 * lineBytes + 8);
    out.resize(rle8::EncodeRow(row.data(), width, lineBytes, last, out.data()));
    ASSERT_EQ(Hex(out), Hex(Rle8Reference(row.data(), width, lineBytes, last)))
        << "trial " << trial << " width " << width << " line " << lineBytes;
  }
  // Distinct pixels ending in a few equal ones that the padding may lengthen into a run.
  for (uint64_t distinct = 0; distinct < 40; ++distinct)
    for (uint64_t tail = 1; tail <= 3; ++tail)
      for (uint64_t pad = 0; pad <= 3; ++pad) {
        std::vector<uint8_t> row;
        for (uint64_t i = 0; i < distinct; ++i) row.push_back(static_cast<uint8_t>(i * 37 + 1));
        row.insert(row.end(), tail, 200);
        // The width leaves the padding out. With three equal pixels, one padding byte makes a run
        // of four, coded 04 C8, while without padding they stay literal.
        const uint64_t width = row.size();
        std::vector<uint8_t> out(2 * (width + pad) + 8);
        out.resize(rle8::EncodeRow(row.data(), width, width + pad, true, out.data()));
        ASSERT_EQ(Hex(out), Hex(Rle8Reference(row.data(), width, width + pad, true)))
            << distinct << " distinct, " << tail << " equal, " << pad << " padding";
      }
}

TEST(Rle8Codec, DecoderRefusesBadStreams) {
  const struct {
    const char* name;
    const char* hex;
  } cases[] = {
      {"delta escape", "00 02 01 01 00 01"},
      {"encoded run past the row", "05 01 00 01"},
      {"absolute run past the row", "00 05 01 02 03 04 05 00 00 01"},
      {"absolute run past the data", "00 04 01 02"},
      {"row without its end", "04 01"},
      {"count without its value", "02"},
  };
  CRle8Comp codec;
  for (const auto& c : cases) {
    const auto packed = Bytes(c.hex);
    // The row takes four bytes and the other eight are guards. A refused stream may leave part of
    // a row behind, but must not write beyond it.
    std::vector<uint8_t> dst(4 + 8, 0xEE);
    EXPECT_EQ(codec.Decompress(dst.data(), packed.data(), 1, 4, 4, packed.size()), 0) << c.name;
    for (size_t i = 4; i < dst.size(); ++i) EXPECT_EQ(dst[i], 0xEE) << c.name;
  }
  // 00 01 ends a row without ending the block early.
  const auto two = Bytes("02 07 00 01 02 08 00 01");
  std::vector<uint8_t> dst(4);
  EXPECT_EQ(codec.Decompress(dst.data(), two.data(), 2, 2, 2, two.size()), 1);
  EXPECT_EQ(Hex(dst), "07 07 08 08");
}

// The row decoder over bytes in memory (the work files' read path) against the byte-wise one (the
// bitmap reader's): the same answer, pixels, bytes written and bytes taken for every cut of coded
// rows with runs, odd and even literals and a row end, and for the same rows with one byte changed.
TEST(Rle8Codec, MemoryRowDecoderMatchesTheByteWiseOne) {
  std::mt19937 random(5);
  constexpr int kWidth = 300;
  for (int round = 0; round < 40; ++round) {
    std::vector<uint8_t> row(kWidth);
    for (int x = 0; x < kWidth;) {
      const int length = 1 + static_cast<int>(random() % (round % 2 ? 6 : 40));
      const uint8_t value = static_cast<uint8_t>(random());
      // Every third round draws a new random byte for each pixel, which gives long literals. The
      // other rounds repeat one value per stretch, up to 6 or up to 40 pixels long.
      for (int i = 0; i < length && x < kWidth; ++i, ++x) row[x] = round % 3 ? value : static_cast<uint8_t>(random());
    }
    std::vector<uint8_t> coded(2 * kWidth + 8);
    coded.resize(rle8::EncodeRow(row.data(), kWidth, kWidth, round % 2 == 0, coded.data()));
    std::vector<std::vector<uint8_t>> streams = {coded};
    for (int k = 0; k < 3; ++k) {
      streams.push_back(coded);
      // The changed byte may leave a stream that still decodes. That is fine, since only agreement
      // between the two decoders is tested here.
      streams.back()[random() % coded.size()] = static_cast<uint8_t>(random());
    }
    for (const auto& stream : streams) {
      for (size_t cut = 0; cut <= stream.size(); ++cut) {
        std::vector<uint8_t> byteWise(kWidth + 16, 0xEE), inMemory(kWidth + 16, 0xEE);
        size_t at = 0;
        // Hands out one byte at a time and fails at the cut, so its position counts the bytes the
        // decoder has taken.
        auto next = [&](uint8_t* b) {
          if (at == cut) return false;
          *b = stream[at++];
          return true;
        };
        // The two start values differ, so the comparison fails if the decoders leave the produced
        // count unset.
        uint64_t producedByteWise = 7, producedInMemory = 9;
        const bool a = rle8::DecodeRow(next, byteWise.data(), kWidth, &producedByteWise);
        const uint8_t* in = stream.data();
        // The decoder advances the input pointer itself. Its distance from the start is compared
        // with the byte-wise position only after success; after a refusal the two may stop at
        // different places.
        const bool b = rle8::DecodeRow(in, stream.data() + cut, inMemory.data(), kWidth, &producedInMemory);
        ASSERT_EQ(a, b) << "round " << round << " cut " << cut;
        ASSERT_EQ(producedByteWise, producedInMemory) << "round " << round << " cut " << cut;
        // The comparison includes the 16 guard bytes behind each row.
        ASSERT_EQ(byteWise, inMemory) << "round " << round << " cut " << cut;
        if (a) {
          ASSERT_EQ(static_cast<size_t>(in - stream.data()), at) << "round " << round << " cut " << cut;
        }
      }
    }
    std::vector<uint8_t> back(kWidth);
    const uint8_t* in = coded.data();
    uint64_t produced = 0;
    ASSERT_TRUE(rle8::DecodeRow(in, coded.data() + coded.size(), back.data(), kWidth, &produced));
    EXPECT_EQ(produced, static_cast<uint64_t>(kWidth));
    EXPECT_EQ(back, row);
  }
}

TEST(PackBitsCodec, BlockExamples) {
  // A count byte above 0x80 repeats the next byte 257 minus count times, so FE means three. A
  // count below 0x80 announces count plus one literal bytes, so 00 means one.
  EXPECT_EQ(PackBits("AAAB"), "FE 41 00 42");
  EXPECT_EQ(PackBits("ABBB"), "00 41 FE 42");
  // The leading pair becomes a run, but the pair after B stays in the literal, where it costs no
  // extra count byte.
  EXPECT_EQ(PackBits("AABCC"), "FF 41 02 42 43 43");
  EXPECT_EQ(PackBits("AA"), "01 41 41");
  // A run holds at most 128 bytes, written as 81. The 129th A joins the B in a literal of two.
  EXPECT_EQ(PackBits(std::string(129, 'A') + "B"), "81 41 01 41 42");
  EXPECT_EQ(PackBits(""), "");
}

TEST(PackBitsCodec, RowExamples) {
  EXPECT_EQ(PackBitsRow(std::vector<uint8_t>(128, 7)), "81 07");
  EXPECT_EQ(PackBitsRow(std::vector<uint8_t>(129, 7)), "81 07 00 07");
  EXPECT_EQ(PackBitsRow({7, 7, 1, 2}), "FF 07 01 01 02");
  EXPECT_EQ(PackBitsRow({1, 2, 2, 3}), "03 01 02 02 03");
  // Three equal bytes break the literal, whereas the pair in the line above stays inside it:
  // splitting there would take six bytes instead of five.
  EXPECT_EQ(PackBitsRow({1, 2, 2, 2, 3}), "00 01 FE 02 00 03");
  EXPECT_EQ(PackBitsRow({5, 5}), "01 05 05");
}

TEST(PackBitsCodec, BlockDecodeIsBoundedByBothSizes) {
  uint8_t dst[8];
  const auto ok = Bytes("FE 41 80 01 42 43");
  EXPECT_EQ(CPackBitsComp::Decode(dst, sizeof dst, ok.data(), ok.size()), 5);  // 0x80 does nothing
  EXPECT_EQ(Hex(dst, 5), "41 41 41 42 43");
  // F9 repeats eight times. The first pair fills the buffer exactly and the second would overrun
  // it, so the whole decode returns -1.
  const auto repeat = Bytes("F9 41 F9 41");
  EXPECT_EQ(CPackBitsComp::Decode(dst, sizeof dst, repeat.data(), repeat.size()), -1);
  // The count 08 announces nine literals, one more than the buffer holds, although all nine are
  // present in the input.
  const auto literal = Bytes("08 01 02 03 04 05 06 07 08 09");
  EXPECT_EQ(CPackBitsComp::Decode(dst, sizeof dst, literal.data(), literal.size()), -1);
  const auto shortLiteral = Bytes("03 01 02");
  EXPECT_EQ(CPackBitsComp::Decode(dst, sizeof dst, shortLiteral.data(), shortLiteral.size()), -1);
  const auto shortRepeat = Bytes("FE");
  EXPECT_EQ(CPackBitsComp::Decode(dst, sizeof dst, shortRepeat.data(), shortRepeat.size()), -1);
}

TEST(PackBitsCodec, RowDecodeCutsAtTheRowEnd) {
  // 0x80 skipped; the literal of three is cut after two bytes but consumed whole.
  const auto data = Bytes("80 FD 09 02 01 02 03 00 05");
  plat::MemorySource source(data.data(), data.size());
  uint8_t row[6];
  ASSERT_TRUE(packbits::DecodeRow(source, row, sizeof row));
  EXPECT_EQ(Hex(row, 6), "09 09 09 09 01 02");
  // The seven bytes are the skipped 80, the pair FD 09 and the literal's count with its three
  // values. The next row therefore starts cleanly at 00 05.
  EXPECT_EQ(source.Consumed(), 7u);
  uint8_t next[1];
  ASSERT_TRUE(packbits::DecodeRow(source, next, 1));
  EXPECT_EQ(next[0], 5);
  EXPECT_FALSE(packbits::DecodeRow(source, next, 1)) << "the data has ended";
  const auto cut = Bytes("03 01 02");
  plat::MemorySource shortSource(cut.data(), cut.size());
  EXPECT_FALSE(packbits::DecodeRow(shortSource, row, 4));
}

TEST(PackBitsCodec, RandomRoundTripsStayInTheirBound) {
  std::vector<uint8_t> in, out, back;
  unsigned state = 12345;
  for (int trial = 0; trial < 300; ++trial) {
    // Sizes begin at 0, so empty input is covered, and grow in steps of three up to 699 before
    // wrapping.
    in.resize(trial * 3 % 700);
    for (auto& b : in) {
      state = state * 1103515245 + 12345;
      // Every third trial draws from all 256 values and hardly compresses. The others use three
      // values, which produces many short runs.
      b = static_cast<uint8_t>((state >> 16) % (trial % 3 ? 3 : 256));
    }
    // One byte beyond the bound is set aside as a guard and checked after encoding.
    out.assign(packbits::MaxEncodedSize(in.size()) + 1, 0xEE);
    const size_t n = packbits::Encode(out.data(), in.data(), in.size());
    ASSERT_LE(n, packbits::MaxEncodedSize(in.size()));
    ASSERT_EQ(out[packbits::MaxEncodedSize(in.size())], 0xEE);
    // Walks from count byte to count byte: a literal takes its count plus two bytes in all, a run
    // takes two. The value 0x80 does nothing when decoded, so the encoder must not emit it as a
    // count.
    for (size_t i = 0; i < n; i += out[i] < 0x80 ? out[i] + 2 : 2) ASSERT_NE(out[i], 0x80) << "count byte";
    back.assign(in.size(), 0);
    ASSERT_EQ(packbits::Decode(back.data(), back.size(), out.data(), n), static_cast<int64_t>(in.size()));
    ASSERT_EQ(back, in);
  }
}
