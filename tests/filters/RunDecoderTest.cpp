// The run-length row decoders of PCX and Sun raster against plain byte-at-a-time decoders written
// from the two codes: random, well-formed, cut and corrupted streams, read through small and large
// buffers, rows of every length around the 16-byte blocks. Rows are decoded one after the other
// into one buffer, as the filters do, so the blocks written ahead of a row must be overwritten by
// the rows after it, and nothing may land past the buffer.

#include <algorithm>
#include <random>
#include <string>

#include <gtest/gtest.h>

#include "filters/common/BufferedReader.h"
#include "filters/common/ByteOps.h"
#include "filters/common/File.h"
#include "filters/include/imgfilter.h"
#include "filters/pcx/PcxRuns.h"
#include "filters/sun/SunRuns.h"
#include "tests/filters/FilterTestUtil.h"

namespace flt::test {
namespace {

// A byte source over memory with the same end-of-data rule as the file reader.
struct Plain {
  const Bytes& data;
  size_t at = 0;
  bool Next(uint8_t* b) {
    if (at == data.size()) return false;
    *b = data[at++];
    return true;
  }
};

// What the decoders must produce: rows until the first failure, and the failing row's code.
struct Decoded {
  Bytes rows;
  size_t goodRows = 0;
  int code = FLT_OK;
};

Decoded PlainPcx(const Bytes& stream, size_t rowBytes, size_t rowCount) {
  Plain in{stream};
  Decoded d;
  d.rows.assign(rowBytes * rowCount, 0);
  for (; d.goodRows < rowCount; ++d.goodRows) {
    uint8_t* row = &d.rows[d.goodRows * rowBytes];
    for (size_t o = 0; o < rowBytes;) {
      uint8_t b, v;
      if (!in.Next(&b)) return d.code = FLT_ERR_READ, d;
      if (b < 0xC0) {
        row[o++] = b;
        continue;
      }
      if (!in.Next(&v)) return d.code = FLT_ERR_READ, d;
      for (size_t k = 0; k < (b & 63u) && o < rowBytes; ++k) row[o++] = v;
    }
  }
  return d;
}

Decoded PlainSun(const Bytes& stream, size_t rowBytes, size_t rowCount) {
  Plain in{stream};
  Decoded d;
  d.rows.assign(rowBytes * rowCount, 0);
  uint8_t value = 0;
  uint32_t pending = 0;
  for (; d.goodRows < rowCount; ++d.goodRows) {
    uint8_t* row = &d.rows[d.goodRows * rowBytes];
    for (size_t o = 0; o < rowBytes;) {
      if (pending) {
        row[o++] = value;
        --pending;
        continue;
      }
      uint8_t b, n;
      if (!in.Next(&b)) return d.code = FLT_ERR_READ, d;
      if (b != 0x80) {
        row[o++] = b;
        continue;
      }
      if (!in.Next(&n)) return d.code = FLT_ERR_READ, d;
      if (n == 0) {
        row[o++] = 0x80;
        continue;
      }
      if (!in.Next(&value)) return d.code = FLT_ERR_READ, d;
      pending = uint32_t{n} + 1;
    }
  }
  return d;
}

// Streams: random bytes with many codes, coded rows, and both cut and with bytes changed.
std::vector<Bytes> Streams(bool sun, size_t rowBytes, size_t rowCount, uint32_t seed) {
  std::mt19937 rng(seed);
  std::vector<Bytes> out;
  Bytes noise(rowBytes * rowCount * 2 + 7);
  for (auto& b : noise) {
    const uint32_t r = rng() % 8;
    b = r == 0 ? (sun ? 0x80 : static_cast<uint8_t>(0xC0 | rng() % 64)) : static_cast<uint8_t>(rng());
  }
  out.push_back(noise);
  // Half of the bytes codes: long stretches of them, of either length's parity.
  for (auto& b : noise) b = rng() % 2 ? static_cast<uint8_t>(sun ? 0x80 : 0xC0 | rng() % 64) : static_cast<uint8_t>(rng() % 3);
  out.push_back(noise);
  const Bytes rows = PatternRows(static_cast<uint32_t>(rowBytes), static_cast<uint32_t>(rowCount), 8, seed);
  Bytes coded;
  if (sun) {
    SunRunEncoder enc;
    enc.Add(rows.data(), rows.size(), &coded);
    enc.Flush(&coded);
  } else {
    for (size_t y = 0; y < rowCount; ++y) PcxEncode(&rows[y * rowBytes], rowBytes, &coded);
  }
  out.push_back(coded);
  for (int i = 0; i < 3; ++i) out.push_back(Bytes(coded.begin(), coded.begin() + rng() % (coded.size() + 1)));
  for (int i = 0; i < 3; ++i) {
    Bytes bad = coded;
    for (int k = 0; k < 5 && !bad.empty(); ++k) bad[rng() % bad.size()] = static_cast<uint8_t>(rng());
    out.push_back(bad);
  }
  return out;
}

class RunDecoders : public ::testing::TestWithParam<std::tuple<bool, size_t, uint32_t>> {};

TEST_P(RunDecoders, MatchThePlainDecoder) {
  const auto [sun, rowBytes, bufferSize] = GetParam();
  const size_t rowCount = 23;
  ScratchDir dir;
  int seed = 1;
  for (const Bytes& stream : Streams(sun, rowBytes, rowCount, static_cast<uint32_t>(rowBytes * 131 + bufferSize))) {
    SCOPED_TRACE("stream " + std::to_string(seed) + " of " + std::to_string(stream.size()) + " bytes");
    const std::string path = dir.File(std::to_string(seed++));
    WriteAll(path, stream);
    const Decoded want = sun ? PlainSun(stream, rowBytes, rowCount) : PlainPcx(stream, rowBytes, rowCount);

    File file;
    ASSERT_TRUE(file.OpenRead(path.c_str()));
    BufferedReader in(&file, bufferSize);
    // Exactly the rows' bytes, so that a store past them is caught by the sanitizers.
    Bytes got(rowBytes * rowCount);
    const uint8_t* limit = got.data() + got.size();
    SunRunDecoder sunDecoder;
    size_t good = 0;
    int code = FLT_OK;
    for (; good < rowCount; ++good) {
      uint8_t* row = &got[good * rowBytes];
      code = sun ? sunDecoder.Decode(in, row, rowBytes, limit) : PcxDecode(in, row, rowBytes, limit);
      if (code) break;
    }
    EXPECT_EQ(code, want.code);
    ASSERT_EQ(good, want.goodRows);
    EXPECT_TRUE(std::equal(got.begin(), got.begin() + good * rowBytes, want.rows.begin()));
  }
}

INSTANTIATE_TEST_SUITE_P(, RunDecoders,
                         ::testing::Combine(::testing::Bool(), ::testing::Values(1, 15, 16, 17, 63, 64, 65, 310),
                                            ::testing::Values(3u, 17u, 200u, 4096u)));

// Sun's runs go on across rows: a whole stretch of rows decoded at once, or in pieces of any size,
// gives the same bytes, and a failure tells how many bytes were decoded before it.
TEST(SunRunDecoder, StretchesOfAnySizeAgree) {
  ScratchDir dir;
  const size_t rowBytes = 50, rowCount = 40;
  int seed = 1;
  for (const Bytes& stream : Streams(true, rowBytes, rowCount, 7)) {
    const std::string path = dir.File(std::to_string(seed++));
    WriteAll(path, stream);
    const Decoded want = PlainSun(stream, 1, rowBytes * rowCount);
    File file;
    ASSERT_TRUE(file.OpenRead(path.c_str()));
    BufferedReader in(&file, 64);
    SunRunDecoder dec;
    Bytes got(rowBytes * rowCount);
    std::mt19937 rng(seed);
    size_t at = 0;
    int code = FLT_OK;
    while (at < got.size() && code == FLT_OK) {
      const size_t n = std::min<size_t>(1 + rng() % 700, got.size() - at);
      size_t produced = 0;
      code = dec.Decode(in, &got[at], n, got.data() + got.size(), &produced);
      EXPECT_TRUE(code ? produced < n : produced == n);
      at += produced;
    }
    EXPECT_EQ(code, want.code);
    ASSERT_EQ(at, want.goodRows);
    EXPECT_TRUE(std::equal(got.begin(), got.begin() + at, want.rows.begin()));
  }
}

// The block forms of the byte helpers against their plain meaning, at every length and offset.
TEST(ByteOps, BlockFormsAgreeWithPlainLoops) {
  std::mt19937 rng(3);
  for (size_t n = 0; n < 80; ++n) {
    Bytes a(n), b(n), c(n), woven(3 * n), plain(3 * n);
    for (size_t i = 0; i < n; ++i) a[i] = static_cast<uint8_t>(rng()), b[i] = static_cast<uint8_t>(rng()), c[i] = static_cast<uint8_t>(rng());
    InterleavePlanes(a.data(), b.data(), c.data(), woven.data(), n);
    for (size_t i = 0; i < n; ++i) plain[3 * i] = a[i], plain[3 * i + 1] = b[i], plain[3 * i + 2] = c[i];
    EXPECT_EQ(woven, plain) << n;
    Bytes inv(n);
    InvertBytes(a.data(), inv.data(), n);
    for (size_t i = 0; i < n; ++i) EXPECT_EQ(inv[i], static_cast<uint8_t>(~a[i]));
    Bytes fill(n + 3, 0x11);
    FillRun(fill.data(), n, 0x5A, fill.data() + fill.size());
    EXPECT_EQ(std::count(fill.begin(), fill.begin() + n, 0x5A), static_cast<long>(n));
    Bytes lit(n, 0);
    if (n > 0) a[rng() % n] = 0x80;
    const size_t copied = CopyLiterals<Code80>(a.data(), n, lit.data(), n, lit.data() + n);
    EXPECT_EQ(copied, static_cast<size_t>(std::find(a.begin(), a.end(), 0x80) - a.begin()));
    EXPECT_TRUE(std::equal(lit.begin(), lit.begin() + copied, a.begin()));
  }
}

}  // namespace
}  // namespace flt::test
