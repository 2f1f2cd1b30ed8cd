/*
 * Checks the PNG codec that packs image tiles: pixels go through Compress and Decompress and must
 * come back unchanged, damaged or unsuitable streams must give 0, and ImageMagick must read the
 * result as an ordinary PNG. PackTile and Unpack set up the codec and its buffers for the tests.
 * Pixels are blue, green, red, in rows padded to a multiple of four bytes. The last test needs the
 * identify and convert tools to be installed.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "image/PngComp.h"
#include "platform/core/TempFile.h"
#include "tests/image/TestImages.h"

using namespace img;

namespace {

using testimg::Kind;

struct Packed {
  std::vector<uint8_t> bytes;
  std::vector<uint8_t> pixels;
  int width, lines, lineBytes;
};

Packed PackTile(Kind kind, int width, int lines) {
  // A row is rounded up to four bytes: 13 pixels take 39 bytes and the row 40.
  Packed p{{}, {}, width, lines, (3 * width + 3) / 4 * 4};
  p.pixels = testimg::Make(kind, 24, width, lines, p.lineBytes);
  CPngComp codec(CPngComp::kColourRgb);
  // The buffer is first made as large as the codec may need, then cut to the size Compress
  // returns. A result of 0 leaves it empty, which the tests check for.
  p.bytes.resize(codec.GetMaxSize(lines, p.lineBytes));
  p.bytes.resize(codec.Compress(p.bytes.data(), p.pixels.data(), lines, width, p.lineBytes));
  return p;
}

// Returns the number of stream bytes used, or 0 when the stream is refused. The size of out
// follows from lines and lineBytes, so a test can offer a destination that is too small.
int64_t Unpack(const std::vector<uint8_t>& bytes, int lines, int lineBytes, std::vector<uint8_t>& out) {
  out.assign(static_cast<size_t>(lines) * lineBytes, 0);
  CPngComp codec(CPngComp::kColourRgb);
  return codec.Decompress(out.data(), bytes.data(), lines, 0, lineBytes, bytes.size());
}

// Output of a command line; the tool must be installed (CI installs it), so a missing one fails.
std::string RunTool(const std::string& command) {
  // Error text and a failing exit status go into the result too, so a failed comparison shows what
  // went wrong.
  std::string out;
  FILE* pipe = popen((command + " 2>&1").c_str(), "r");
  if (!pipe) return "popen failed";
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, pipe)) > 0) out.append(buf, n);
  const int status = pclose(pipe);
  if (status != 0) out += "\n[exit status " + std::to_string(status) + "]";
  return out;
}

}  // namespace

TEST(PngCodec, RoundTripsBlueGreenRedPixels) {
  for (Kind kind : {Kind::kWhite, Kind::kBlack, Kind::kNoise, Kind::kColour}) {
    // None of these widths gives a multiple of four bytes, so each size has padding at the end of
    // its rows.
    for (auto [w, h] : {std::pair{1, 1}, {13, 1}, {7, 9}, {509, 3}}) {
      const Packed p = PackTile(kind, w, h);
      ASSERT_GT(p.bytes.size(), 8u);
      EXPECT_EQ(std::string(p.bytes.begin() + 1, p.bytes.begin() + 4), "PNG");
      std::vector<uint8_t> out;
      EXPECT_EQ(Unpack(p.bytes, h, p.lineBytes, out), static_cast<int64_t>(p.bytes.size()));
      // Only the 3 * w pixel bytes of a row are compared; the padding is not part of the picture.
      for (int y = 0; y < h; ++y)
        ASSERT_TRUE(std::equal(out.begin() + y * p.lineBytes, out.begin() + y * p.lineBytes + 3 * w,
                               p.pixels.begin() + y * p.lineBytes))
            << "row " << y << " of " << w << "x" << h;
    }
  }
}

TEST(PngCodec, NoisyFullTileFitsItsBound) {
  const Packed p = PackTile(Kind::kNoise, 512, 512);
  ASSERT_GT(p.bytes.size(), 0u) << "an incompressible tile must still pack";
  EXPECT_GT(p.bytes.size(), 512u * 1536u) << "noise does not shrink";
  std::vector<uint8_t> out;
  EXPECT_GT(Unpack(p.bytes, 512, p.lineBytes, out), 0);
  // Here whole buffers can be compared, because 512 pixels take 1536 bytes and need no padding.
  EXPECT_EQ(out, p.pixels);
}

TEST(PngCodec, DecoderRefusesBadStreams) {
  const Packed p = PackTile(Kind::kColour, 40, 30);
  std::vector<uint8_t> out;
  EXPECT_EQ(Unpack(p.bytes, 29, p.lineBytes, out), 0) << "taller than the destination";
  EXPECT_EQ(Unpack(p.bytes, 30, p.lineBytes - 4, out), 0) << "wider than the destination";
  // Eight bytes are the PNG signature alone; 40 end just after the 33 bytes of signature and
  // header chunk. Taking off 13 removes the 12-byte end chunk and one byte of the chunk before it.
  for (size_t cut : {size_t{8}, size_t{40}, p.bytes.size() / 2, p.bytes.size() - 13}) {
    std::vector<uint8_t> truncated(p.bytes.begin(), p.bytes.begin() + cut);
    EXPECT_EQ(Unpack(truncated, 30, p.lineBytes, out), 0) << "cut at " << cut;
  }
  std::vector<uint8_t> flipped = p.bytes;
  // Changes one byte in the middle and keeps the length, so the size checks cannot catch it and
  // the chunk's checksum has to.
  flipped[flipped.size() / 2] ^= 0x55;
  EXPECT_EQ(Unpack(flipped, 30, p.lineBytes, out), 0) << "CRC mismatch";
  std::vector<uint8_t> garbage(300, 0x42);
  EXPECT_EQ(Unpack(garbage, 30, p.lineBytes, out), 0);
  // A grey stream is not what the colour codec wrote.
  CPngComp grey(0);
  std::vector<uint8_t> g(grey.GetMaxSize(4, 4)), px(16, 9);
  g.resize(grey.Compress(g.data(), px.data(), 4, 4, 4));
  ASSERT_GT(g.size(), 0u);
  // Four pixels of three bytes fill the 12-byte row, so the size fits and the colour type is what
  // gets the stream refused.
  EXPECT_EQ(Unpack(g, 4, 12, out), 0);
}

TEST(PngCodec, DumpedBlockIsAPngForImageMagick) {
  const int w = 37, h = 11;
  const Packed p = PackTile(Kind::kColour, w, h);
  plat::TempFile file;
  ASSERT_TRUE(file.Create({}, "pngblock", ".png"));
  ASSERT_EQ(::write(file.Fd(), p.bytes.data(), p.bytes.size()), static_cast<ssize_t>(p.bytes.size()));
  file.Close();
  const std::string path = file.Path().string();
  EXPECT_EQ(RunTool("identify -format '%m %w %h %z %[type]' '" + path + "'"), "PNG 37 11 8 TrueColor");
  // ImageMagick's red-green-blue bytes are the tile's blue-green-red pixels turned round.
  const std::string rgb = RunTool("convert '" + path + "' -depth 8 rgb:-");
  // A tool that fails gives a text of another length, and its first 200 characters go into the
  // message.
  ASSERT_EQ(rgb.size(), static_cast<size_t>(3 * w * h)) << rgb.substr(0, 200);
  // The tool's rows are packed, 111 bytes for 37 pixels, while the tile's rows are 112 bytes
  // apart, so the two sides need separate offsets.
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      for (int c = 0; c < 3; ++c)
        ASSERT_EQ(static_cast<uint8_t>(rgb[(y * w + x) * 3 + c]), p.pixels[y * p.lineBytes + x * 3 + (2 - c)])
            << x << "," << y;
}
