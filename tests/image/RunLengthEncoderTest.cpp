// The run-length encoder against the byte-at-a-time encoder it replaced: every row and every block
// must come out byte for byte the same.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "image/VelComp.h"
#include "tests/image/Hex.h"
#include "tests/image/RunLengthReference.h"

using namespace img;

namespace {

// The encoder as it was: the changes of colour of a row collected byte by byte, then one code per
// run written a nibble at a time.
namespace velencref {

using velref::kEndOfBlock;
using velref::kEndOfRow;
using velref::kLiteral;
using velref::kRepeat;
using velref::kRepeatOnce;
using velref::kZeroRun;
// The largest length the 16-bit form behind nibble 7 can hold; EncodeLine splits longer runs.
constexpr int kMaxRunCode = 65535;

// Packs nibbles into bytes, high half first. An odd nibble waits in high_ until its partner comes,
// so it reaches the output only through the next Put or through Finish.
class NibbleWriter {
 public:
  explicit NibbleWriter(uint8_t* out) : start_(out), out_(out) {}
  void Put(int nibble) {
    if (half_) {
      *out_++ = static_cast<uint8_t>(high_ | nibble);
      half_ = false;
    } else {
      high_ = nibble << 4;
      half_ = true;
    }
  }
  void PutByte(int b) {
    Put(b >> 4);
    Put(b & 0x0F);
  }
  // Pads an odd last nibble with a zero low half, so the next row starts on a byte boundary, and
  // returns the bytes written.
  int Finish() {
    if (half_) *out_++ = static_cast<uint8_t>(high_);
    half_ = false;
    return static_cast<int>(out_ - start_);
  }

 private:
  uint8_t* start_;
  uint8_t* out_;
  int high_ = 0;
  bool half_ = false;
};

// Picks the shortest form for d, which must be 0 to 65535. Each form up to 4672 stores d less an
// offset, so its range starts where the shorter form ends. Lengths 9 to 64 become bytes 0x08 to
// 0x3F, which leaves the bytes below 0x08 free for the control codes.
void PutRun(NibbleWriter& w, int d) {
  if (d == 0) {
    w.PutByte(kZeroRun);
  } else if (d <= 8) {
    w.Put(d + 7);
  } else if (d <= 64) {
    w.PutByte(d - 1);
  } else if (d <= 320) {
    w.Put(4);
    w.PutByte(d - 65);
  } else if (d <= 576) {
    w.Put(5);
    w.PutByte(d - 321);
  } else if (d <= 4672) {
    // Twelve bits after the 6: d = 1000 leaves 423 = 26 x 16 + 7, written as nibbles 6, 1, A, 7.
    w.Put(6);
    w.PutByte((d - 577) / 16);
    w.Put((d - 577) % 16);
  } else {
    w.Put(7);
    w.PutByte(d >> 8);
    w.PutByte(d & 0xFF);
  }
}

// Lists the pixel positions where the colour flips, counting from white: a row that starts black
// gives 0 first, an all-white row gives nothing.
std::vector<int> Changes(const uint8_t* row, int lineBytes) {
  std::vector<int> changes;
  uint8_t colour = 0x00;  // 0x00 white, 0xFF black
  int i = 0;
  for (;;) {
    // Eight bytes of the current colour are skipped at once. They are all equal, so the comparison
    // doesn't depend on byte order; the byte loop below then finds the exact byte, or finishes a
    // tail of under eight.
    const uint64_t fill = colour ? ~uint64_t{0} : 0;
    for (uint64_t word; i + 8 <= lineBytes; i += 8) {
      std::memcpy(&word, row + i, sizeof word);
      if (word != fill) break;
    }
    while (i < lineBytes && row[i] == colour) ++i;
    if (i >= lineBytes) break;
    const uint8_t b = row[i];
    unsigned mask = 0xFF;
    unsigned diff = (b ^ colour) & mask;
    // For 0x3C after white, diff is 0x3C and gives bit 2; with black and mask 0x1F, diff is 0x03
    // and gives bit 6; then nothing is left and the colour is white again.
    while (diff) {
      const int bit = __builtin_clz(diff) - 24;  // 0 = most significant
      changes.push_back(i * 8 + bit);
      colour = static_cast<uint8_t>(~colour);
      // Keeps only the bits after the change just found. After bit 7 the mask is 0, which ends the
      // loop.
      mask = 0xFFu >> (bit + 1);
      diff = (b ^ colour) & mask;
    }
    ++i;
  }
  // A black run that reaches the row's end needs a closing change to get a code; a white tail is
  // left out, since the end code implies it.
  if (colour) changes.push_back(lineBytes * 8);
  return changes;
}

// Codes the distances between changes as alternating white and black runs, white first, so a row
// that starts black opens with a zero run. Returns the length in bytes; an all-white row is the
// end code alone.
int EncodeLine(const uint8_t* row, uint8_t* out, int lineBytes, int endCode) {
  NibbleWriter w(out);
  int previous = 0;
  for (int change : Changes(row, lineBytes)) {
    int d = change - previous;
    previous = change;
    // The zero run of the other colour keeps the alternation right: 72,000 black pixels become
    // 65,535 black, 0 white and 6,465 black.
    while (d > kMaxRunCode) {
      PutRun(w, kMaxRunCode);
      PutRun(w, 0);
      d -= kMaxRunCode;
    }
    PutRun(w, d);
  }
  w.PutByte(endCode);
  return w.Finish();
}

int WriteRepeat(int count, uint8_t* out) {
  if (count == 1) {
    out[0] = kRepeatOnce;
    return 1;
  }
  out[0] = kRepeat;
  if (count < 256) {
    out[1] = static_cast<uint8_t>(count);
    return 2;
  }
  // A zero count byte announces a 16-bit count, high byte first: 300 repeats are 03 00 01 2C.
  out[1] = 0;
  out[2] = static_cast<uint8_t>(count >> 8);
  out[3] = static_cast<uint8_t>(count);
  return 4;
}

// Stores the row unpacked, at a cost of three bytes more than the row, or five from 256 bytes up,
// where the length takes the zero-escaped form.
int WriteLiteral(uint8_t* out, const uint8_t* row, int length) {
  uint8_t* p = out;
  *p++ = kLiteral;
  if (length < 256) {
    *p++ = static_cast<uint8_t>(length);
  } else {
    *p++ = 0;
    *p++ = static_cast<uint8_t>(length >> 8);
    *p++ = static_cast<uint8_t>(length);
  }
  std::memcpy(p, row, length);
  p += length;
  *p++ = kEndOfRow;
  return static_cast<int>(p - out);
}

std::vector<uint8_t> Compress(const uint8_t* src, int lines, int lineBytes) {
  const int bits = 8 * lineBytes;
  // The ten spare bytes per line cover even a single literal row: four of header, up to five
  // around the literal and one for the end of the block.
  std::vector<uint8_t> dst(static_cast<size_t>(lines) * (lineBytes + 10));
  std::vector<uint8_t> code(16 * static_cast<size_t>(lineBytes));
  uint8_t* out = dst.data();
  *out++ = static_cast<uint8_t>(lines >> 8);
  *out++ = static_cast<uint8_t>(lines);
  *out++ = static_cast<uint8_t>(bits >> 8);
  *out++ = static_cast<uint8_t>(bits);
  const uint8_t* previous = nullptr;
  bool previousWhite = false;
  int repeats = 0;
  for (int y = 0; y < lines; ++y) {
    const uint8_t* row = src + static_cast<int64_t>(y) * lineBytes;
    if (previous && std::memcmp(row, previous, lineBytes) == 0) {
      ++repeats;
      continue;
    }
    // Pending repeats refer to the last row written, so they must go out before the new row's
    // code.
    if (repeats) out += WriteRepeat(repeats, out);
    repeats = 0;
    const int length = EncodeLine(row, code.data(), lineBytes, kEndOfRow);
    // Run codes are kept only if they save more than two bytes over the bare row: for 64 bytes, 61
    // are kept and 62 turn into a literal.
    if (length + 2 < lineBytes) {
      std::memcpy(out, code.data(), length);
      out += length;
    } else {
      out += WriteLiteral(out, row, lineBytes);
    }
    previous = row;
    // Only an all-white row codes to one byte; a single run already makes it two.
    previousWhite = length == 1;
  }
  // Repeats of a white row at the block's end are dropped, because the decoder leaves the rows
  // after the end code white.
  if (repeats && !previousWhite) out += WriteRepeat(repeats, out);
  *out++ = kEndOfBlock;
  dst.resize(static_cast<size_t>(out - dst.data()));
  return dst;
}

}  // namespace velencref

// Blackens pixels from up to but not including to, clipped to the row, so callers may pass
// positions outside it. It only sets bits and never clears them.
void Span(std::vector<uint8_t>& row, int from, int to) {
  to = std::min(to, static_cast<int>(row.size()) * 8);
  for (int x = std::max(from, 0); x < to; ++x) row[x / 8] |= static_cast<uint8_t>(0x80 >> (x % 8));
}

// Rows of one length in the kinds the encoder has to get right.
std::vector<std::vector<uint8_t>> VariedRows(int lineBytes, std::mt19937& rng) {
  const int bits = lineBytes * 8;
  std::vector<std::vector<uint8_t>> rows;
  auto add = [&](auto fill) {
    std::vector<uint8_t> row(static_cast<size_t>(lineBytes), 0);
    fill(row);
    rows.push_back(std::move(row));
  };
  add([](auto&) {});                                                  // all white
  add([](auto& r) { std::fill(r.begin(), r.end(), 0xFF); });          // all black
  add([](auto& r) { std::fill(r.begin(), r.end(), 0xAA); });          // alternating, black first
  add([](auto& r) { std::fill(r.begin(), r.end(), 0x55); });          // alternating, white first
  add([&](auto& r) { for (auto& b : r) b = static_cast<uint8_t>(rng()); });  // noise
  add([&](auto& r) { for (auto& b : r) b = static_cast<uint8_t>(rng() & rng() & rng()); });  // sparse noise
  // A single black pixel, and a single white one, at the edges of words.
  for (int at : {0, 1, 7, 8, 31, 32, 62, 63, 64, 65, 127, 128, bits - 65, bits - 64, bits - 63, bits - 2, bits - 1}) {
    // Short rows make some of these positions negative or too large.
    if (at < 0 || at >= bits) continue;
    add([&](auto& r) { Span(r, at, at + 1); });
    add([&](auto& r) {
      Span(r, 0, at);
      Span(r, at + 1, bits);
    });
  }
  // Runs that start or end on either side of 64-pixel boundaries.
  for (int edge = 64; edge < bits; edge += 64)
    for (int d : {-1, 0, 1}) {
      add([&](auto& r) { Span(r, edge + d, bits); });
      add([&](auto& r) { Span(r, edge - 64 + d, edge + d); });
    }
  // Runs of random lengths, short and long, in every code form.
  for (int k = 0; k < 12; ++k) {
    // Longest runs of 16, 160 and 1,400 pixels, four rows of each.
    const int scale = k < 4 ? 8 : k < 8 ? 80 : 700;
    add([&](auto& r) {
      bool black = rng() & 1;
      for (int x = 0; x < bits;) {
        const int run = static_cast<int>(rng() % (2 * scale)) + 1;
        if (black) Span(r, x, x + run);
        black = !black;
        x += run;
      }
    });
  }
  return rows;
}

// The worst row, 0xAA throughout, needs 4 bytes per row byte plus 2: a zero run, one nibble for
// each further change and the end code. The 16 bytes of 0xEE behind that show an overrun.
std::string EncodeNew(const std::vector<uint8_t>& row, int endCode) {
  CVelComp codec;
  codec.AllocBuffers(static_cast<int>(row.size()));
  std::vector<uint8_t> out(4 * row.size() + 2 + 16, 0xEE);
  const int n = codec.EncodeLine(row.data(), out.data(), static_cast<int>(row.size()), endCode);
  for (size_t i = 4 * row.size() + 2; i < out.size(); ++i) EXPECT_EQ(out[i], 0xEE) << "write past the code buffer";
  return testhex::Hex(out.data(), static_cast<size_t>(n));
}

std::string EncodeOld(const std::vector<uint8_t>& row, int endCode) {
  std::vector<uint8_t> out(4 * row.size() + 2);
  const int n = velencref::EncodeLine(row.data(), out.data(), static_cast<int>(row.size()), endCode);
  return testhex::Hex(out.data(), static_cast<size_t>(n));
}

}  // namespace

TEST(RunLengthEncoder, RowsCodeAsBefore) {
  std::mt19937 rng(28);
  for (int lineBytes : {1, 2, 3, 4, 5, 7, 8, 9, 12, 15, 16, 17, 24, 31, 32, 33, 63, 64, 65, 68, 100, 323})
    for (const auto& row : VariedRows(lineBytes, rng))
      for (int endCode : {0x00, 0x01}) {
        ASSERT_EQ(EncodeNew(row, endCode), EncodeOld(row, endCode))
            << lineBytes << " bytes: " << testhex::Hex(row);
      }
}

TEST(RunLengthEncoder, RunsLongerThanOneCodeAreSplitAsBefore) {
  // 9,000 bytes are 72,000 pixels: one run is longer than the longest code.
  const int lineBytes = 9000, bits = lineBytes * 8;
  // Pairs of start and end of black. {65535, 65536} has a white run of exactly the longest code,
  // which must not be split; the last set has a white gap of 65,595, split into 65,535, 0 and 60.
  for (const auto& spans : std::vector<std::vector<int>>{{0, bits},
                                                        {70000, bits},
                                                        {1, bits - 1},
                                                        {65535, 65536},
                                                        {0, 65535, 65536, bits},
                                                        {3, 5, 65600, 71999}}) {
    std::vector<uint8_t> row(lineBytes, 0);
    for (size_t i = 0; i + 1 < spans.size(); i += 2) Span(row, spans[i], spans[i + 1]);
    EXPECT_EQ(EncodeNew(row, 0), EncodeOld(row, 0)) << "spans from " << spans[0];
  }
}

TEST(RunLengthEncoder, BlocksCodeAsBefore) {
  std::mt19937 rng(2028);
  for (int lineBytes : {4, 8, 12, 20, 64, 68, 132, 1000}) {
    auto kinds = VariedRows(lineBytes, rng);
    for (int trial = 0; trial < 8; ++trial) {
      // Rows picked at random, with runs of equal rows, white tails and long repeats.
      const int lines = trial == 7 ? 600 : 1 + static_cast<int>(rng() % 40);
      std::vector<uint8_t> block;
      while (block.size() < static_cast<size_t>(lines) * lineBytes) {
        const auto& row = kinds[rng() % kinds.size()];
        // The last trial repeats each pick 300 times, so its counts pass 255 and need the 16-bit
        // form.
        const int copies = trial == 7 ? 300 : rng() % 3 ? 1 : 1 + static_cast<int>(rng() % 5);
        for (int c = 0; c < copies && block.size() < static_cast<size_t>(lines) * lineBytes; ++c)
          block.insert(block.end(), row.begin(), row.end());
      }
      // Whitens the last three rows, or the whole block if it is shorter, to reach the dropped
      // white repeats.
      if (trial == 3) std::fill(block.end() - std::min<size_t>(block.size(), 3 * lineBytes), block.end(), 0);
      const auto want = velencref::Compress(block.data(), lines, lineBytes);
      CVelComp codec;
      std::vector<uint8_t> got(static_cast<size_t>(codec.GetMaxSize(lines, lineBytes)) + 16, 0xEE);
      const int64_t n = codec.Compress(got.data(), block.data(), lines, lineBytes * 8, lineBytes);
      for (size_t i = got.size() - 16; i < got.size(); ++i) ASSERT_EQ(got[i], 0xEE) << "write past the block";
      // Cuts off the guard bytes, so it has to follow their check.
      got.resize(static_cast<size_t>(n));
      ASSERT_EQ(testhex::Hex(got), testhex::Hex(want)) << lineBytes << " bytes, " << lines << " lines";
    }
  }
}
