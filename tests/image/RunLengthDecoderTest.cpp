// The run-length block decoder against the one-nibble-at-a-time decoder it replaced: every stream,
// whole, cut short or with a byte changed, must give the same answer, and the same rows when it is
// accepted.

#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "image/VelComp.h"
#include "tests/image/RunLengthReference.h"

using namespace img;

namespace {

class Nibbles {
 public:
  void Put(int n) {
    if (half_) {
      bytes_.back() = static_cast<uint8_t>(bytes_.back() | n);
    } else {
      bytes_.push_back(static_cast<uint8_t>(n << 4));
    }
    half_ = !half_;
  }
  void Byte(int b) {
    Put(b >> 4 & 15);
    Put(b & 15);
  }
  void Align() { half_ = false; }
  std::vector<uint8_t> Take() { return std::move(bytes_); }
  void Header(int rows, int bits) {
    bytes_ = {static_cast<uint8_t>(rows >> 8), static_cast<uint8_t>(rows), static_cast<uint8_t>(bits >> 8),
              static_cast<uint8_t>(bits)};
  }

 private:
  std::vector<uint8_t> bytes_;
  bool half_ = false;
};

// One run in the code form of its length, chosen at random where two forms can hold it.
void PutRun(Nibbles& w, int run, std::mt19937& rng) {
  if (run == 0) return w.Byte(0x07);
  if (run <= 8 && rng() % 4) return w.Put(run + 7);
  if (run >= 9 && run <= 64) return w.Byte(run - 1);
  if (run >= 65 && run <= 320) return w.Put(4), w.Byte(run - 65);
  if (run >= 321 && run <= 576) return w.Put(5), w.Byte(run - 321);
  if (run >= 577 && run <= 4672) return w.Put(6), w.Byte((run - 577) / 16), w.Put((run - 577) % 16);
  w.Put(7), w.Byte(run >> 8), w.Byte(run & 0xFF);
}

// A block of rows in every form the decoder knows, now and then breaking a rule.
std::vector<uint8_t> RandomBlock(std::mt19937& rng, int rows, int rowBits) {
  Nibbles w;
  w.Header(rows, rowBits);
  const int kinds = 12;
  for (int row = 0; row < rows + 1; ++row) {
    w.Align();
    int pos = 0;
    const int form = static_cast<int>(rng() % kinds);
    if (form == 0) {  // literal row
      const int length = static_cast<int>(rng() % (rowBits / 8 + 1));
      w.Byte(0x05), w.Byte(length);
      for (int i = 0; i < length; ++i) w.Byte(static_cast<int>(rng() & 0xFF));
      w.Byte(0x00);
      continue;
    }
    if (form == 1) {  // repeats
      if (rng() % 2) {
        w.Byte(0x04);
      } else {
        w.Byte(0x03), w.Byte(static_cast<int>(rng() % 4));
      }
      continue;
    }
    if (form == 2 && rng() % 3 == 0) {
      w.Byte(0x02);
      break;
    }
    // Runs, with the odd literal, repeat or long run inside, closed by one of the ends of row.
    const int runs = static_cast<int>(rng() % 40);
    for (int r = 0; r < runs && pos < rowBits; ++r) {
      const int pick = static_cast<int>(rng() % 100);
      int run;
      if (pick < 45) run = static_cast<int>(rng() % 9);
      else if (pick < 75) run = 9 + static_cast<int>(rng() % 56);
      else if (pick < 93) run = 65 + static_cast<int>(rng() % 512);
      else run = static_cast<int>(rng() % 6000);
      if (rng() % 50 != 0) run = std::min(run, rowBits - pos);
      PutRun(w, run, rng);
      pos += run;
      if (rng() % 200 == 0) w.Byte(0x04);
      if (rng() % 200 == 0) {
        const int length = static_cast<int>(rng() % 4);
        w.Byte(0x05), w.Byte(length);
        for (int i = 0; i < length; ++i) w.Byte(static_cast<int>(rng() & 0xFF));
        pos = rowBits;  // what follows is a new row's business
      }
    }
    const int end = static_cast<int>(rng() % 40);
    w.Byte(end == 0 ? 0x02 : end == 1 ? 0x06 : end < 8 ? 0x01 : 0x00);
  }
  w.Byte(0x02);
  return w.Take();
}

// A page of 1-bit rows the encoder itself packs: strokes, dither, noise, repeats and white rows.
std::vector<uint8_t> EncodedBlock(std::mt19937& rng, int rows, int lineBytes) {
  std::vector<uint8_t> pixels(static_cast<size_t>(rows) * lineBytes, 0);
  for (int y = 0; y < rows; ++y) {
    uint8_t* row = pixels.data() + static_cast<size_t>(y) * lineBytes;
    const int kind = static_cast<int>(rng() % 6);
    if (kind == 0 && y > 0) {
      std::memcpy(row, row - lineBytes, lineBytes);
    } else if (kind == 1) {
      for (int x = 0; x < lineBytes * 8; ++x)
        if ((x + y * 7) % 97 < 1 + static_cast<int>(rng() % 3)) row[x / 8] |= static_cast<uint8_t>(0x80 >> (x % 8));
    } else if (kind == 2) {
      for (int i = 0; i < lineBytes; ++i) row[i] = static_cast<uint8_t>(rng());
    } else if (kind == 3) {
      for (int i = 0; i < lineBytes; ++i) row[i] = static_cast<uint8_t>((y & 1 ? 0xAA : 0x55) & (rng() | rng()));
    } else if (kind == 4) {
      std::memset(row, 0xFF, lineBytes);
    }
  }
  CVelComp codec;
  std::vector<uint8_t> out(static_cast<size_t>(codec.GetMaxSize(rows, lineBytes)));
  out.resize(static_cast<size_t>(codec.Compress(out.data(), pixels.data(), rows, lineBytes * 8, lineBytes)));
  return out;
}

// Both decoders on one stream into destinations of lines x lineBytes with a guard after them.
void ExpectSameAnswer(const std::vector<uint8_t>& packed, int64_t length, int lines, int lineBytes,
                      const char* what, size_t index) {
  const size_t size = static_cast<size_t>(lines) * lineBytes;
  std::vector<uint8_t> want(size + 16, 0xEE), got(size + 16, 0xEE);
  const int64_t wantResult = velref::Decompress(want.data(), packed.data(), lines, lineBytes, length);
  CVelComp codec;
  const int64_t gotResult = codec.Decompress(got.data(), packed.data(), lines, lineBytes * 8, lineBytes, length);
  ASSERT_EQ(gotResult, wantResult) << what << " " << index << " length " << length;
  for (size_t i = size; i < got.size(); ++i) ASSERT_EQ(got[i], 0xEE) << what << " " << index << ": write past the block";
  if (gotResult) {
    const int64_t rows = packed[0] << 8 | packed[1];
    const int64_t rowLen = ((packed[2] << 8 | packed[3]) + 31) / 32 * 4;
    ASSERT_TRUE(std::equal(want.begin(), want.begin() + rows * rowLen, got.begin()))
        << what << " " << index << " length " << length;
  }
}

// The stream whole, cut at every length (or at random lengths when long) and with single bytes changed.
void CheckVariants(std::vector<uint8_t> packed, int lines, int lineBytes, std::mt19937& rng, const char* what,
                   size_t index) {
  const int64_t n = static_cast<int64_t>(packed.size());
  ExpectSameAnswer(packed, n, lines, lineBytes, what, index);
  const int cuts = n <= 200 ? static_cast<int>(n) : 60;
  for (int c = 0; c < cuts; ++c) {
    const int64_t length = n <= 200 ? c : static_cast<int64_t>(rng() % n);
    std::vector<uint8_t> cut(packed.begin(), packed.begin() + length);
    ExpectSameAnswer(cut, length, lines, lineBytes, what, index);
  }
  for (int k = 0; k < 20 && n > 4; ++k) {
    std::vector<uint8_t> bad = packed;
    const size_t at = 4 + rng() % (n - 4);
    bad[at] = static_cast<uint8_t>(k % 3 == 0 ? bad[at] ^ (1u << (rng() % 8)) : rng());
    ExpectSameAnswer(bad, n, lines, lineBytes, what, index);
  }
}

}  // namespace

// `count` blocks of 1 to `maxRows` rows that `make` writes, in rows of 4 to 68 bytes, each checked
// with its variants.
template <class Make>
void CheckRandomBlocks(uint32_t seed, size_t count, int maxRows, Make make, const char* what) {
  std::mt19937 rng(seed);
  const int rowBytes[] = {4, 8, 12, 28, 64, 68};
  for (size_t i = 0; i < count; ++i) {
    const int lineBytes = rowBytes[i % 6];
    const int rows = 1 + static_cast<int>(rng() % maxRows);
    CheckVariants(make(rng, rows, lineBytes * 8), rows, lineBytes, rng, what, i);
    if (testing::Test::HasFatalFailure()) return;
  }
}

TEST(RunLengthDecoder, MatchesTheNibbleDecoderOnEveryKindOfStream) {
  CheckRandomBlocks(20261217, 800, 24, RandomBlock, "random");
}

TEST(RunLengthDecoder, MatchesTheNibbleDecoderOnEncodedPages) {
  std::mt19937 rng(7);
  const int rowBytes[] = {4, 28, 64, 3228};
  for (size_t i = 0; i < 120; ++i) {
    const int lineBytes = rowBytes[i % 4];
    const int rows = 1 + static_cast<int>(rng() % (lineBytes > 64 ? 8 : 80));
    CheckVariants(EncodedBlock(rng, rows, lineBytes), rows, lineBytes, rng, "encoded", i);
    if (HasFatalFailure()) return;
  }
}

TEST(RunLengthDecoder, LongStretchesOfLiteralRowsMatchTheNibbleDecoder) {
  // Noise rows are stored as they are, one after another, broken now and then by a row of runs,
  // a repeat or a white row, and running to the block's last row.
  std::mt19937 rng(42);
  for (int lineBytes : {4, 28, 64}) {
    for (int i = 0; i < 12; ++i) {
      const int rows = 20 + static_cast<int>(rng() % 60);
      std::vector<uint8_t> pixels(static_cast<size_t>(rows) * lineBytes);
      for (int y = 0; y < rows; ++y) {
        uint8_t* row = pixels.data() + static_cast<size_t>(y) * lineBytes;
        const int kind = static_cast<int>(rng() % 10);
        if (kind == 0 && y > 0) std::memcpy(row, row - lineBytes, lineBytes);
        else if (kind == 1) row[rng() % lineBytes] = 0x3C;
        else if (kind >= 2 || y == rows - 1)
          for (int k = 0; k < lineBytes; ++k) row[k] = static_cast<uint8_t>(rng());
      }
      CVelComp codec;
      std::vector<uint8_t> out(static_cast<size_t>(codec.GetMaxSize(rows, lineBytes)));
      out.resize(static_cast<size_t>(codec.Compress(out.data(), pixels.data(), rows, lineBytes * 8, lineBytes)));
      CheckVariants(out, rows, lineBytes, rng, "literal rows", static_cast<size_t>(i));
      if (HasFatalFailure()) return;
    }
  }
}

TEST(RunLengthDecoder, RowsOfRunsAndTheirEndsDecode) {
  // Two runs in one table window, a run that ends on the row's last bit, a run of 0 first (the row
  // starts black), an XOR row, and a row that takes the general decoder (a literal inside).
  const struct {
    const char* name;
    std::vector<uint8_t> packed;
    std::vector<uint8_t> rows;  // 3 rows of 8 bytes
  } cases[] = {
      {"white 30 black 1 twice",
       {0, 3, 0, 64, 0x1D, 0x81, 0xD8, 0x00, 0x00, 0x00, 0x02, 0, 0, 0, 0, 0, 0, 0},
       {0, 0, 0, 0x02, 0, 0, 0, 0x04, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
      {"black from the start to the end, then an XOR row",
       {0, 3, 0, 64, 0x07, 0x3F, 0x00, 0x83, 0xE0, 0x10, 0x00, 0x02, 0, 0, 0, 0, 0, 0, 0, 0},
       {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x80, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
      {"literal after runs",
       {0, 3, 0, 64, 0x8F, 0x05, 0x01, 0xAA, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x02},
       {0x7F, 0x80, 0xAA, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
  };
  for (const auto& c : cases) {
    std::vector<uint8_t> rows(24, 0xEE);
    CVelComp codec;
    EXPECT_EQ(codec.Decompress(rows.data(), c.packed.data(), 3, 64, 8, static_cast<int64_t>(c.packed.size())), 1)
        << c.name;
    EXPECT_EQ(rows, c.rows) << c.name;
    std::vector<uint8_t> want(24, 0xEE);
    velref::Decompress(want.data(), c.packed.data(), 3, 8, static_cast<int64_t>(c.packed.size()));
    EXPECT_EQ(rows, want) << c.name;
  }
}

TEST(RunLengthDecoder, RunsAtEveryBitOffsetAndLengthGiveTheirRows) {
  // Black runs from every bit of a 64-bit word on, of lengths up to and across word and row ends
  // (25 and 57 are the longest that the decoder ORs into the 4 and the 8 bytes from its first),
  // in rows of whole and half 64-bit words, blocks that end in a half word, with repeated and
  // white rows between them.
  const int lengths[] = {1, 2, 7, 8, 9, 24, 25, 26, 31, 32, 33, 56, 57, 58, 63, 64, 65, 127, 128, 129, 200, 600, 5000};
  for (int lineBytes : {4, 12, 28, 60, 64, 68, 700}) {
    const int rowBits = lineBytes * 8;
    std::vector<std::vector<uint8_t>> rows;
    for (int offset = 0; offset < 64; ++offset)
      for (int length : lengths) {
        std::vector<uint8_t> row(static_cast<size_t>(lineBytes), 0);
        // The run, and a second one from the next word on where the row holds it.
        for (int from : {offset, offset + 64 + length}) {
          for (int x = from; x < std::min(rowBits, from + length); ++x)
            row[static_cast<size_t>(x / 8)] |= static_cast<uint8_t>(0x80 >> (x % 8));
        }
        rows.push_back(row);
        if (rows.size() % 5 == 0) rows.push_back(row);
        if (rows.size() % 7 == 0) rows.emplace_back(static_cast<size_t>(lineBytes), 0);
      }
    CVelComp codec;
    for (int count : {1, 2, 3, 255, static_cast<int>(rows.size())}) {
      count = std::min(count, static_cast<int>(rows.size()));
      std::vector<uint8_t> pixels;
      for (int r = 0; r < count; ++r) pixels.insert(pixels.end(), rows[r].begin(), rows[r].end());
      std::vector<uint8_t> packed(static_cast<size_t>(codec.GetMaxSize(count, lineBytes)));
      packed.resize(static_cast<size_t>(codec.Compress(packed.data(), pixels.data(), count, rowBits, lineBytes)));
      ASSERT_GT(packed.size(), 0u);
      std::vector<uint8_t> got(pixels.size() + 8, 0xEE);
      ASSERT_EQ(codec.Decompress(got.data(), packed.data(), count, rowBits, lineBytes, static_cast<int64_t>(packed.size())), 1)
          << lineBytes << " bytes, " << count << " rows";
      for (size_t i = pixels.size(); i < got.size(); ++i) ASSERT_EQ(got[i], 0xEE) << "write past the block";
      got.resize(pixels.size());
      for (int r = 0; r < count; ++r)
        ASSERT_TRUE(std::equal(pixels.begin() + r * lineBytes, pixels.begin() + (r + 1) * lineBytes, got.begin() + r * lineBytes))
            << lineBytes << " bytes, " << count << " rows: row " << r;
      std::mt19937 rng(static_cast<uint32_t>(lineBytes * 1000 + count));
      CheckVariants(packed, count, lineBytes, rng, "offsets", static_cast<size_t>(lineBytes));
      if (HasFatalFailure()) return;
    }
  }
}

namespace {

// Rows mostly of the two pairs that the decoder takes whole, a 12-bit white run with a black run of
// 1 to 8 and two 8-bit codes with a black run of 9 to 25, in random runs of them, with the other
// forms, ends of row, XOR rows, repeats and runs past the row's end among them.
std::vector<uint8_t> PairBlock(std::mt19937& rng, int rows, int rowBits) {
  Nibbles w;
  w.Header(rows, rowBits);
  for (int row = 0; row < rows + 1; ++row) {
    w.Align();
    if (rng() % 16 == 0) {
      w.Byte(rng() % 2 ? 0x04 : 0x03), w.Byte(static_cast<int>(rng() % 3));
      continue;
    }
    int pos = 0;
    const int pairs = static_cast<int>(rng() % 12);
    for (int p = 0; p < pairs; ++p) {
      const int pick = static_cast<int>(rng() % 10);
      int white, black;
      if (pick < 4) white = 65 + static_cast<int>(rng() % 512), black = 1 + static_cast<int>(rng() % 8);
      else if (pick < 8) white = 9 + static_cast<int>(rng() % 56), black = 9 + static_cast<int>(rng() % 17);
      else white = static_cast<int>(rng() % 600), black = static_cast<int>(rng() % 70);
      // Mostly kept inside the row, now and then reaching its end or past it.
      if (rng() % 40 != 0) {
        white = std::min(white, rowBits - pos);
        black = std::min(black, rowBits - pos - white);
      }
      PutRun(w, white, rng);
      PutRun(w, black, rng);
      pos += white + black;
    }
    const int end = static_cast<int>(rng() % 30);
    w.Byte(end == 0 ? 0x02 : end == 1 ? 0x01 : end == 2 ? 0x05 : 0x00);
  }
  w.Byte(0x02);
  return w.Take();
}

// Bytes that end where an unreadable page begins, so that any access past them faults, even one
// that would leave them as they are.
class PageEndBuffer {
 public:
  explicit PageEndBuffer(size_t size) {
    const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    span_ = (size + page - 1) / page * page + page;
    base_ = static_cast<uint8_t*>(mmap(nullptr, span_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
    if (base_ == MAP_FAILED) throw std::bad_alloc();
    mprotect(base_ + span_ - page, page, PROT_NONE);
    data_ = base_ + span_ - page - size;
  }
  ~PageEndBuffer() { munmap(base_, span_); }
  PageEndBuffer(const PageEndBuffer&) = delete;
  PageEndBuffer& operator=(const PageEndBuffer&) = delete;
  uint8_t* data() const { return data_; }

 private:
  uint8_t* base_;
  uint8_t* data_;
  size_t span_;
};

}  // namespace

TEST(RunLengthDecoder, PairStreamsMatchTheNibbleDecoder) { CheckRandomBlocks(4242, 600, 40, PairBlock, "pairs"); }

TEST(RunLengthDecoder, PairsFromEveryOffsetOnEveryOddWidthGiveTheirRows) {
  // Black runs of 1 to 25 after white gaps of 9 to 576, from every bit offset of a 64-bit word,
  // up to and onto each row's last pixel, in blocks whose last row ends in their last bytes, decoded
  // into a destination with no byte to spare.
  CVelComp codec;
  std::mt19937 rng(3600);
  for (int width = 1; width < 3600; width += 2) {
    const int lineBytes = (width + 31) / 32 * 4, rows = 64;
    std::vector<uint8_t> pixels(static_cast<size_t>(rows) * lineBytes, 0);
    for (int y = 0; y < rows; ++y) {
      uint8_t* row = pixels.data() + static_cast<size_t>(y) * lineBytes;
      const auto black = [row](int from, int to) {
        for (int i = from; i < to; ++i) row[i / 8] |= static_cast<uint8_t>(0x80 >> (i % 8));
      };
      // The row's last run ends on its last pixel, after a gap of the form that pairs with it.
      const int last = 1 + (y + width / 2) % 25;
      const int gap = last <= 8 ? 65 + (y * 7) % 500 : 9 + y % 56;
      const int end = width - last - gap;
      int x = y;
      for (int k = 0; x < end; ++k) {
        const int run = 1 + (k * 7 + y) % 25;
        black(x, std::min(end, x + run));
        x += run + (k % 2 ? 9 + (k * 13 + y) % 56 : 65 + (k * 37 + y * 5) % 512);
      }
      if (end > 0) black(end - 1, end);
      black(std::max(0, width - last), width);
    }
    std::vector<uint8_t> packed(static_cast<size_t>(codec.GetMaxSize(rows, lineBytes)));
    packed.resize(static_cast<size_t>(codec.Compress(packed.data(), pixels.data(), rows, width, lineBytes)));
    ASSERT_GT(packed.size(), 0u) << "width " << width;
    // Bytes after the block's end, as a longer buffer holds them, keep the fast loop going to its
    // last row.
    packed.insert(packed.end(), 16, 0x02);
    PageEndBuffer got(pixels.size());
    ASSERT_EQ(codec.Decompress(got.data(), packed.data(), rows, width, lineBytes, static_cast<int64_t>(packed.size())), 1)
        << "width " << width;
    ASSERT_TRUE(std::equal(pixels.begin(), pixels.end(), got.data())) << "width " << width;
    if (width % 199 == 1) CheckVariants(packed, rows, lineBytes, rng, "odd width", static_cast<size_t>(width));
    if (HasFatalFailure()) return;
  }
}
