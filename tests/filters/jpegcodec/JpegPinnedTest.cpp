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

struct Case {
  const char* name;
  uint32_t width, height;
  uint16_t bitCount;
  bool palette, noisy;
  int quality;
  uint64_t file, pixels;
};

TEST(JpegPinned, EncodedBytesAndDecodedSamplesStay) {
  // The pictures of a partial last strip were pinned anew when the samples past the lower and
  // right edges became copies of the last row and column: only their last strip changed.
  const Case cases[] = {
      {"colour", 1003, 517, 24, false, false, 75, 0xd3d725e2de86af4dull, 0x1aece16fbe025eceull},
      {"colour noisy q100", 333, 77, 24, false, true, 100, 0xdb6a16a5e813d278ull, 0x1d381fcec87db2aaull},
      {"colour noisy q10", 61, 45, 24, false, true, 10, 0x13b4c99a84716b01ull, 0xc5e25f7a0890e0d0ull},
      {"grey", 517, 203, 8, false, false, 75, 0xf666cdd0017c4b9bull, 0x95707458133d5260ull},
      {"grey noisy q95", 129, 33, 8, false, true, 95, 0xc0cbf9179cf1e8e4ull, 0x2bfa98715fe2557bull},
      {"palette", 61, 45, 8, true, true, 50, 0x332c1fe2abfccbadull, 0x37aab5f7bf0ba104ull},
      {"one pixel", 1, 1, 24, false, false, 75, 0x282f9578e575f7a9ull, 0x2e0a911ae00e8384ull},
      // Several input blocks of coded data, every strip noisy.
      {"colour noisy large", 1500, 400, 24, false, true, 92, 0x4e0d2da8303f62dbull, 0x602725182fe60d03ull},
      // Sizes of whole MCUs: no block reaches past the picture's edges, so these bytes stay
      // whatever the encoder puts there.
      {"colour 16", 1008, 512, 24, false, false, 75, 0x48869d1155d24769ull, 0xa95b29092fe246fcull},
      {"colour noisy q100 16", 336, 80, 24, false, true, 100, 0x0974a8f6c1fa7624ull, 0x0aadd0dffef09ccfull},
      {"grey 16", 512, 208, 8, false, false, 75, 0xbb56a474966c4960ull, 0x07907d7a11f0bef4ull},
      {"grey noisy q95 16", 128, 32, 8, false, true, 95, 0x904dbe5cf65d3c07ull, 0x97a1aa4d14120560ull},
      {"palette 16", 64, 48, 8, true, true, 50, 0x6887d346dca120c1ull, 0x30c604e39692875bull},
      {"colour noisy large 16", 1504, 400, 24, false, true, 92, 0x90373030775840bbull, 0x94eb831d95e0e453ull},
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
