// The encoder's bytes and the decoder's samples pinned by checksum: the codec's loops are tuned for
// speed, and any change to what they compute must show up here, not only as a size or error change.

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>

#include "filters/jpegcodec/JpegEncoder.h"
#include "tests/filters/jpegcodec/JpegTestUtil.h"

namespace jpeg::test {
namespace {

uint64_t Fnv1a(const Bytes& bytes) {
  uint64_t h = 14695981039346656037ull;
  for (uint8_t b : bytes) h = (h ^ b) * 1099511628211ull;
  return h;
}

// Noise over the smooth rows: large coefficients, long and short zero runs, many 0xFF bytes.
Bytes NoisyRows(const FltFileInfo& info) {
  Bytes rows = TestRows(info);
  uint32_t seed = 2463534242u;
  for (size_t i = 0; i < rows.size(); ++i) {
    seed ^= seed << 13;
    seed ^= seed >> 17;
    seed ^= seed << 5;
    if ((i / 97) % 3 == 0) rows[i] = static_cast<uint8_t>(seed);
  }
  return rows;
}

struct Case {
  const char* name;
  uint32_t width, height;
  uint16_t bitCount;
  bool palette, noisy;
  int quality;
  uint64_t file, pixels;
};

TEST(JpegPinned, EncodedBytesAndDecodedSamplesStay) {
  const Case cases[] = {
      {"colour", 1003, 517, 24, false, false, 75, 0xc23c2d558acb9866ull, 0x8d94920a4a417e00ull},
      {"colour noisy q100", 333, 77, 24, false, true, 100, 0x2b1eba4cc062369bull, 0x91ae9f7f0780d172ull},
      {"colour noisy q10", 61, 45, 24, false, true, 10, 0x688c3915fd3e2037ull, 0xcf06756148967de4ull},
      {"grey", 517, 203, 8, false, false, 75, 0x573bce1121ea9016ull, 0xc9f78945387ea670ull},
      {"grey noisy q95", 129, 33, 8, false, true, 95, 0xee08b2e38cdae537ull, 0xebee67a7a65dcbb0ull},
      {"palette", 61, 45, 8, true, true, 50, 0xdff86ea4fd41f887ull, 0xaaf371ac2cc128b0ull},
      {"one pixel", 1, 1, 24, false, false, 75, 0xa3c34d072129e4abull, 0x7bffdc1b0c3669efull},
      // Several input blocks of coded data, every strip noisy.
      {"colour noisy large", 1500, 400, 24, false, true, 92, 0x4e0d2da8303f62dbull, 0x602725182fe60d03ull},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FltFileInfo info = ImageInfo(c.width, c.height, c.bitCount);
    if (c.palette) SetPalette(info, 7);
    Encoded e = Encode(info, c.noisy ? NoisyRows(info) : TestRows(info), c.quality);
    ASSERT_EQ(e.setup, 0);
    ASSERT_EQ(e.rows, 0);
    ASSERT_EQ(e.finish, 0);
    Decoded d = Decode(e.file);
    ASSERT_TRUE(d.header);
    ASSERT_EQ(d.error, 0);
    EXPECT_EQ(Fnv1a(e.file), c.file);
    EXPECT_EQ(Fnv1a(d.rows), c.pixels);
  }
}

Bytes ReadFixture(const std::string& name) {
  std::ifstream in(std::string(KELDA_TEST_DATA) + "/jpegcodec/" + name, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Streams of another encoder, with what ours never writes: other sampling factors, restart
// intervals, optimised tables with long codes, red-green-blue components.
TEST(JpegPinned, PeerStreamsDecodeToTheSameSamples) {
  const struct {
    const char* file;
    uint64_t pixels;
  } cases[] = {
      {"s444-q90.jpg", 0x0fe94d11706b695full},
      {"s422-q75.jpg", 0x9bf371370abe06c3ull},
      {"s440-q80.jpg", 0x81036fe95922cf56ull},
      {"s420-restart2.jpg", 0x707fbb9866af1f23ull},
      {"s420-optimized-q97.jpg", 0x7cff7bbe5a6d5800ull},
      {"grey-q100-restart.jpg", 0xfed8e088974681b9ull},
      {"rgb-q100.jpg", 0x6de4a57fb654e6c8ull},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    Bytes file = ReadFixture(c.file);
    ASSERT_FALSE(file.empty());
    Decoded d = Decode(file);
    ASSERT_TRUE(d.header);
    ASSERT_EQ(d.error, 0);
    ASSERT_EQ(d.rowsDecoded, d.info.height);
    EXPECT_EQ(Fnv1a(d.rows), c.pixels);
  }
}

}  // namespace
}  // namespace jpeg::test
