// The vector transforms against the plain ones, one block and two side by side: the same samples
// for every input the decoder can hand them, including the blocks at and past the largest inputs
// the vector form takes, and the same coefficients for every sample pattern.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "filters/jpegcodec/JpegDct.h"
#include "filters/jpegcodec/JpegTarget.h"

namespace jpeg::test {
namespace {

using Block = std::array<int32_t, 64>;

bool AllZero(const Block& b) {
  return std::all_of(b.begin(), b.end(), [](int32_t c) { return c == 0; });
}

// The block alone, in a pair with the block checked before it (dense, sparse, of the DC alone or
// beyond the vector form's limit), in either place and with strides of its own, and in four.
void ExpectSameSamples(const Block& block, const char* what, int index) {
  static Block previous{};
  uint8_t plain[8 * 11], previousPlain[8 * 13];
  std::memset(plain, 0xA5, sizeof(plain));
  std::memset(previousPlain, 0xA5, sizeof(previousPlain));
  // Strides wider than the block: nothing between the rows may be touched.
  InverseDctPlain(block.data(), plain, 11);
  InverseDctPlain(previous.data(), previousPlain, 13);
  uint8_t fast[8 * 11];
  std::memset(fast, 0xA5, sizeof(fast));
  Block copy = block;
  InverseDct(copy.data(), fast, 11);
  ASSERT_TRUE(AllZero(copy)) << what << " " << index;
  ASSERT_EQ(std::memcmp(fast, plain, sizeof(fast)), 0) << what << " " << index;
  for (bool first : {true, false}) {
    uint8_t other[8 * 13];
    std::memset(fast, 0xA5, sizeof(fast));
    std::memset(other, 0xA5, sizeof(other));
    Block a = block, b = previous;
    if (first) {
      InverseDctPair(a.data(), fast, 11, b.data(), other, 13);
    } else {
      InverseDctPair(b.data(), other, 13, a.data(), fast, 11);
    }
    ASSERT_TRUE(AllZero(a) && AllZero(b)) << what << " " << index;
    ASSERT_EQ(std::memcmp(fast, plain, sizeof(fast)), 0) << what << " pair " << first << " " << index;
    ASSERT_EQ(std::memcmp(other, previousPlain, sizeof(other)), 0) << what << " pair " << first << " " << index;
  }
  // Four at once: this block and the three before it, this one in each place, each with a stride of its own.
  static std::array<Block, 3> earlier{};
  for (int place = 0; place < 4; ++place) {
    Block blocks[4];
    uint8_t got[4][8 * 16], want[4][8 * 16];
    uint8_t* out[4];
    ptrdiff_t strides[4];
    int32_t* each[4];
    for (int i = 0, e = 0; i < 4; ++i) {
      blocks[i] = i == place ? block : earlier[e++];
      strides[i] = 9 + 2 * i;
      std::memset(got[i], 0xA5, sizeof(got[i]));
      std::memset(want[i], 0xA5, sizeof(want[i]));
      InverseDctPlain(blocks[i].data(), want[i], strides[i]);
      out[i] = got[i];
      each[i] = blocks[i].data();
    }
    InverseDctQuad(each, out, strides);
    for (int i = 0; i < 4; ++i) {
      ASSERT_TRUE(AllZero(blocks[i])) << what << " quad " << place << " " << index;
      ASSERT_EQ(std::memcmp(got[i], want[i], sizeof(got[i])), 0) << what << " quad " << place << " " << i << " " << index;
    }
  }
  earlier[2] = earlier[1];
  earlier[1] = earlier[0];
  earlier[0] = block;
  previous = block;
}

uint32_t Next(uint32_t& seed) {
  seed ^= seed << 13;
  seed ^= seed >> 17;
  seed ^= seed << 5;
  return seed;
}

TEST(JpegDct, InverseMatchesThePlainTransform) {
  uint32_t seed = 88172645u;
  // Dense blocks over the whole input range, and over the range the vector form takes.
  for (int magnitude : {kMaxDequantised, 1096, 1097, 300, 40}) {
    for (int i = 0; i < 20000; ++i) {
      Block b;
      for (int32_t& c : b) c = static_cast<int32_t>(Next(seed) % (2 * magnitude + 1)) - magnitude;
      ExpectSameSamples(b, "dense", magnitude);
    }
  }
  // Sparse blocks as real streams give them: a few low-frequency values.
  for (int i = 0; i < 50000; ++i) {
    Block b{};
    int count = 1 + static_cast<int>(Next(seed) % 6);
    for (int k = 0; k < count; ++k)
      b[Next(seed) % 20] = static_cast<int32_t>(Next(seed) % (2 * kMaxDequantised + 1)) - kMaxDequantised;
    ExpectSameSamples(b, "sparse", i);
  }
  // Every sign pattern of one column at the extremes (where the first pass peaks), the other
  // columns random, at the vector form's limit and just past it.
  for (int32_t extreme : {1096, 1097, kMaxDequantised}) {
    for (int pattern = 0; pattern < 256; ++pattern) {
      Block b;
      for (int32_t& c : b) c = static_cast<int32_t>(Next(seed) % 2193) - 1096;
      int column = pattern % 8;
      for (int r = 0; r < 8; ++r) b[8 * r + column] = (pattern >> r & 1) ? extreme : -extreme;
      ExpectSameSamples(b, "extreme column", pattern);
      Block all;
      for (int k = 0; k < 64; ++k) all[k] = ((pattern >> (k % 8)) ^ (k / 8)) & 1 ? extreme : -extreme;
      ExpectSameSamples(all, "extreme block", pattern);
    }
  }
}

// A block of the DC alone skips the transform: the shortcut must be what the transform gives, for
// every DC value the clamp lets through.
TEST(JpegDct, DcOnlyBlocksGiveTheTransformsSample) {
  for (int32_t dc = -kMaxDequantised; dc <= kMaxDequantised; ++dc) {
    Block b{};
    b[0] = dc;
    uint8_t plain[64];
    InverseDctPlain(b.data(), plain, 8);
    for (uint8_t v : plain) ASSERT_EQ(v, DcOnlySample(4 * dc)) << dc;
    ExpectSameSamples(b, "dc only", dc);
  }
}

// The decoder hands over plain products of value and table entry: the transform clamps them.
TEST(JpegDct, InputsBeyondTheLimitAreClamped) {
  uint32_t seed = 1234567u;
  const int32_t wild[] = {INT32_MIN, -70000, -32769, -32768, -1173, 1173, 32767, 32768, 2000000, INT32_MAX};
  for (int i = 0; i < 5000; ++i) {
    Block b, clamped;
    for (int k = 0; k < 64; ++k) {
      uint32_t pick = Next(seed);
      b[k] = pick % 4 == 0 ? wild[pick / 4 % 10] : static_cast<int32_t>(pick % 2345) - 1172;
      if (i % 7 == 0 && k > 0) b[k] = 0;
      clamped[k] = std::clamp(b[k], -kMaxDequantised, kMaxDequantised);
    }
    uint8_t got[64], want[64], pairFirst[64], pairSecond[64];
    Block first = b, second = b;
    InverseDctPair(first.data(), pairFirst, 8, second.data(), pairSecond, 8);
    ASSERT_TRUE(AllZero(first) && AllZero(second)) << i;
    InverseDct(b.data(), got, 8);
    ASSERT_TRUE(AllZero(b)) << i;
    bool acZero = std::all_of(clamped.begin() + 1, clamped.end(), [](int32_t c) { return c == 0; });
    if (acZero) {
      std::memset(want, DcOnlySample(4 * clamped[0]), sizeof(want));
    } else {
      InverseDctPlain(clamped.data(), want, 8);
    }
    ASSERT_EQ(std::memcmp(got, want, sizeof(got)), 0) << i;
    ASSERT_EQ(std::memcmp(pairFirst, want, sizeof(want)), 0) << i;
    ASSERT_EQ(std::memcmp(pairSecond, want, sizeof(want)), 0) << i;
  }
}

// The block alone, in a pair with the block checked before it, and in four with the three before.
void ExpectSameCoefficients(const Block& columns, const char* what, int index) {
  static std::array<int16_t, 64> previous{};
  static Block previousPlain{};
  Block plain;
  std::array<int16_t, 64> narrow, fast, other;
  std::copy(columns.begin(), columns.end(), narrow.begin());
  ForwardDct(narrow.data(), fast.data());
  ForwardDctPlain(columns.data(), plain.data());
  ASSERT_TRUE(std::equal(fast.begin(), fast.end(), plain.begin())) << what << " " << index;
  for (bool first : {true, false}) {
    std::array<int16_t, 128> pair;
    ForwardDctPair(first ? narrow.data() : previous.data(), first ? previous.data() : narrow.data(), pair.data());
    for (int v = 0; v < 8; ++v) {
      for (int u = 0; u < 8; ++u) {
        fast[8 * v + u] = pair[16 * v + (first ? 0 : 8) + u];
        other[8 * v + u] = pair[16 * v + (first ? 8 : 0) + u];
      }
    }
    ASSERT_TRUE(std::equal(fast.begin(), fast.end(), plain.begin())) << what << " pair " << index;
    ASSERT_TRUE(std::equal(other.begin(), other.end(), previousPlain.begin())) << what << " pair " << index;
  }
  // From the samples, this block and the one before at offsets 0-16 in their rows, in either place.
  uint8_t samples[2][8][24];
  const uint8_t* rows[2][8];
  const uint32_t at[2] = {static_cast<uint32_t>(index) % 17, static_cast<uint32_t>(index) * 7 % 17};
  for (int b = 0; b < 2; ++b) {
    std::memset(samples[b], 0xA5, sizeof(samples[b]));
    for (int r = 0; r < 8; ++r) {
      rows[b][r] = samples[b][r];
      for (int c = 0; c < 8; ++c)
        samples[b][r][at[b] + c] = static_cast<uint8_t>((b == 0 ? narrow : previous)[8 * c + r] + 128);
    }
  }
  std::array<int16_t, 64> loaded;
  LoadSampleColumns(rows[0], at[0], loaded.data());
  ASSERT_EQ(loaded, narrow) << what << " samples " << index;
  ForwardDctOfSamples(rows[0], at[0], fast.data());
  ASSERT_TRUE(std::equal(fast.begin(), fast.end(), plain.begin())) << what << " samples " << index;
  for (int first : {0, 1}) {
    std::array<int16_t, 128> pair;
    ForwardDctPairOfSamples(rows[first], at[first], rows[1 - first], at[1 - first], pair.data());
    for (int k = 0; k < 64; ++k) {
      const int v = k / 8, u = k % 8;
      ASSERT_EQ(pair[16 * v + 8 * first + u], plain[k]) << what << " samples " << index;
      ASSERT_EQ(pair[16 * v + 8 * (1 - first) + u], previousPlain[k]) << what << " samples " << index;
    }
  }
  // Four at once: this block and the three before it, this one in each place.
  static std::array<std::array<int16_t, 64>, 3> earlier{};
  static std::array<Block, 3> earlierPlain{};
  for (int place = 0; place < 4; ++place) {
    const int16_t* columnsOf[4];
    const Block* want[4];
    for (int i = 0, e = 0; i < 4; ++i) {
      columnsOf[i] = i == place ? narrow.data() : earlier[e].data();
      want[i] = i == place ? &plain : &earlierPlain[e++];
    }
    std::array<int16_t, 256> quad;
    ForwardDctQuad(columnsOf, quad.data());
    for (int i = 0; i < 4; ++i)
      for (int k = 0; k < 64; ++k)
        ASSERT_EQ(quad[32 * (k / 8) + 8 * i + k % 8], (*want[i])[k]) << what << " quad " << place << " " << index;
  }
  earlier[2] = earlier[1];
  earlier[1] = earlier[0];
  earlier[0] = narrow;
  earlierPlain[2] = earlierPlain[1];
  earlierPlain[1] = earlierPlain[0];
  earlierPlain[0] = plain;
  previous = narrow;
  previousPlain = plain;
}

// Level-shifted samples: random ones, and every row (and column) at the corners of the sample range,
// where each pass reaches its largest values.
TEST(JpegDct, ForwardMatchesThePlainTransform) {
  uint32_t seed = 2463534242u;
  for (int i = 0; i < 100000; ++i) {
    Block b;
    int spread = i % 3 == 0 ? 256 : i % 3 == 1 ? 16 : 3;
    int base = static_cast<int>(Next(seed) % (257 - spread)) - 128;
    for (int32_t& c : b) c = base + static_cast<int32_t>(Next(seed) % spread);
    ExpectSameCoefficients(b, "random", i);
  }
  for (int pattern = 0; pattern < 256; ++pattern) {
    for (int variant = 0; variant < 4; ++variant) {
      Block rows, columns, all;
      for (int c = 0; c < 8; ++c) {
        for (int r = 0; r < 8; ++r) {
          bool high = (pattern >> c & 1) != 0;
          int32_t corner = high ? 127 : -128;
          // columns[8c + r] is row r, column c: the same sign pattern along every row, then down
          // every column, then the whole block from one pattern per row.
          rows[8 * c + r] = variant == 0 ? corner : (variant == 1 ? (high ^ (r & 1) ? 127 : -128) : corner);
          columns[8 * c + r] = (pattern >> r & 1) ? 127 : -128;
          all[8 * c + r] = ((pattern * (r + 1) * 37 + variant) >> c & 1) ? 127 : -128;
        }
      }
      ExpectSameCoefficients(rows, "rows", pattern);
      ExpectSameCoefficients(columns, "columns", pattern);
      ExpectSameCoefficients(all, "corners", pattern);
    }
  }
}

}  // namespace
}  // namespace jpeg::test

#if defined(__x86_64__)
// The suite also runs with the vector paths lowered (KELDA_JPEG_VECTORS); there the wider paths
// must stay off, or those runs would check the widest path again.
TEST(JpegVectorCap, LowersTheWidestPath) {
  const char* v = std::getenv("KELDA_JPEG_VECTORS");
  const std::string cap = v != nullptr ? v : "";
  if (cap == "sse2") {
    EXPECT_FALSE(jpeg::JpegHasAvx2());
    EXPECT_FALSE(jpeg::JpegHasAvx512());
  } else if (cap == "avx2") {
    EXPECT_EQ(jpeg::JpegHasAvx2(), __builtin_cpu_supports("avx2") != 0);
    EXPECT_FALSE(jpeg::JpegHasAvx512());
  } else {
    EXPECT_EQ(jpeg::JpegHasAvx512(), __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw"));
  }
}
#endif
