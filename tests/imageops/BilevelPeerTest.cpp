// The bilevel converters beside ImageMagick on a grey photograph and a scanned drawing.

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "imageops/Dither.h"
#include "imageops/ErrorDiffusion.h"
#include "imageops/ManualThreshold.h"
#include "tests/filters/FilterTestUtil.h"
#include "tests/image/TestImages.h"

namespace imgops {
namespace {

constexpr int kSize = 256;
constexpr int kBlock = 32;

struct Grey {
  std::string name;
  std::vector<BYTE> px;  // kSize x kSize, top row first
};

Grey Photograph() {
  return {"photograph", testimg::Make(testimg::Kind::kPhoto, 8, kSize, kSize, kSize)};
}

// Line art softened as a scanner sees it: blurred strokes on grey paper with sensor noise.
Grey Drawing() {
  const std::vector<uint8_t> art = testimg::Make(testimg::Kind::kLineArt, 8, kSize, kSize, kSize);
  std::mt19937 rng(5);
  std::vector<BYTE> px(art.size());
  for (int y = 0; y < kSize; ++y)
    for (int x = 0; x < kSize; ++x) {
      int sum = 0, n = 0;
      for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) {
          const int yy = std::clamp(y + dy, 0, kSize - 1), xx = std::clamp(x + dx, 0, kSize - 1);
          sum += art[yy * kSize + xx], ++n;
        }
      const int v = 25 + sum / n * 205 / 255 + int(rng() % 25) - 12;
      px[y * kSize + x] = BYTE(std::clamp(v, 0, 255));
    }
  return {"drawing", px};
}

bool HaveConvert() {
  const char* path = std::getenv("PATH");
  std::string dirs = path ? path : "";
  for (size_t start = 0; start <= dirs.size();) {
    size_t end = dirs.find(':', start);
    if (end == std::string::npos) end = dirs.size();
    const std::string dir = dirs.substr(start, end - start);
    if (!dir.empty() && access((dir + "/convert").c_str(), X_OK) == 0) return true;
    start = end + 1;
  }
  return false;
}

// ImageMagick's three bilevel results of one image, from one run of convert (its start-up is most of
// the cost), each as one grey per pixel (black 0, white 255).
struct PeerResults {
  std::vector<BYTE> threshold, ordered, diffusion;
};

std::vector<BYTE> ReadGrey(const std::string& path) {
  const flt::test::Bytes data = flt::test::ReadAll(path);
  flt::test::RgbImage image;
  if (!flt::test::ParsePnm(std::string(data.begin(), data.end()), &image) || image.width != unsigned(kSize) ||
      image.height != unsigned(kSize)) {
    ADD_FAILURE() << "ImageMagick wrote no " << kSize << " x " << kSize << " image to " << path;
    return {};
  }
  std::vector<BYTE> grey;
  for (size_t i = 0; i < image.rgb.size(); i += 3) grey.push_back(image.rgb[i]);
  return grey;
}

PeerResults ThroughConvert(const Grey& image) {
  flt::test::ScratchDir dir;
  flt::test::RgbImage in;
  in.width = in.height = kSize;
  for (BYTE v : image.px) in.rgb.insert(in.rgb.end(), {v, v, v});
  const std::string pgm = flt::test::MakePnm(in, true);
  flt::test::WriteAll(dir.File("in.pgm"), flt::test::Bytes(pgm.begin(), pgm.end()));
  const std::vector<std::string> argv = {
      "convert", dir.File("in.pgm"),
      "(", "+clone", "-threshold", "50%", "-write", "pbm:" + dir.File("t.pbm"), "+delete", ")",
      "(", "+clone", "-ordered-dither", "o8x8", "-write", "pgm:" + dir.File("o.pgm"), "+delete", ")",
      "-dither", "FloydSteinberg", "-monochrome", "pgm:" + dir.File("f.pgm")};
  if (!flt::test::RunTool(argv)) return {};
  return {ReadGrey(dir.File("t.pbm")), ReadGrey(dir.File("o.pgm")), ReadGrey(dir.File("f.pgm"))};
}

// The image through one of our converters, as the binarisation command drives it: 8-bit rows with
// a grey table (255 minus the grey for error diffusion), top to bottom. Ink is black.
std::vector<BYTE> ThroughConverter(CConvertDepth& conv, const Grey& image, bool inkTable) {
  BYTE table[256];
  for (int i = 0; i < 256; ++i) table[i] = BYTE(inkTable ? 255 - i : i);
  ConvertDepthInfo info;
  info.height = kSize;
  info.width = kSize;
  info.bitsPerPixel = 8;
  info.greyTable = table;
  info.paletteEntries = 256;
  info.threshold = 128;
  EXPECT_TRUE(conv.Init(&info));
  std::vector<BYTE> out;
  std::vector<BYTE> row(kSize / 8);
  for (int y = 0; y < kSize; ++y) {
    conv.ConvertLine(row.data(), image.px.data() + y * kSize);
    for (int x = 0; x < kSize; ++x) out.push_back((row[x / 8] >> (7 - x % 8)) & 1 ? 0 : 255);
  }
  return out;
}

// The largest difference between the mean greys of any 32 x 32 block of two images.
double WorstBlockMeanDifference(const std::vector<BYTE>& a, const std::vector<BYTE>& b) {
  double worst = 0;
  for (int by = 0; by < kSize; by += kBlock)
    for (int bx = 0; bx < kSize; bx += kBlock) {
      long sa = 0, sb = 0;
      for (int y = by; y < by + kBlock; ++y)
        for (int x = bx; x < bx + kBlock; ++x) sa += a[y * kSize + x], sb += b[y * kSize + x];
      worst = std::max(worst, std::abs(double(sa - sb)) / (kBlock * kBlock));
    }
  return worst;
}

class BilevelPeer : public ::testing::TestWithParam<int> {
 protected:
  void SetUp() override {
    if (!HaveConvert()) GTEST_SKIP() << "ImageMagick's convert is not installed";
  }
  static void TearDownTestSuite() { cache_.clear(); }
  const Grey& Image() { return Cached().image; }
  const PeerResults& Peer() { return Cached().peer; }

 private:
  struct Entry {
    Grey image;
    PeerResults peer;
  };
  // Each test usually runs in a process of its own, so an image goes through convert once, when a
  // test first asks for it.
  Entry& Cached() {
    auto it = cache_.find(GetParam());
    if (it == cache_.end()) {
      Grey image = GetParam() == 0 ? Photograph() : Drawing();
      PeerResults peer = ThroughConvert(image);
      it = cache_.emplace(GetParam(), Entry{std::move(image), std::move(peer)}).first;
    }
    return it->second;
  }
  static std::map<int, Entry> cache_;
};
std::map<int, BilevelPeer::Entry> BilevelPeer::cache_;

TEST_P(BilevelPeer, ThresholdEqualsImageMagickPixelForPixel) {
  const Grey& image = Image();
  CManualThreshold conv;
  const std::vector<BYTE> ours = ThroughConverter(conv, image, false);
  const std::vector<BYTE>& peer = Peer().threshold;
  ASSERT_EQ(peer.size(), ours.size());
  int differ = 0;
  for (size_t i = 0; i < ours.size(); ++i) differ += ours[i] != peer[i];
  EXPECT_EQ(differ, 0) << image.name;
  // Both sides of the threshold occur, so the comparison means something.
  EXPECT_NE(std::count(ours.begin(), ours.end(), 0), 0);
  EXPECT_NE(std::count(ours.begin(), ours.end(), 255), 0);
}

TEST_P(BilevelPeer, OrderedDitherKeepsTheBlockMeans) {
  const Grey& image = Image();
  CDither conv;
  const double ours = WorstBlockMeanDifference(ThroughConverter(conv, image, false), image.px);
  const std::vector<BYTE>& peer = Peer().ordered;
  ASSERT_EQ(peer.size(), image.px.size());
  const double theirs = WorstBlockMeanDifference(peer, image.px);
  EXPECT_LE(ours, 8.0) << image.name << ": ImageMagick's o8x8 is off by " << theirs;
  RecordProperty("worst_block_mean_difference", std::to_string(ours) + " (ImageMagick " + std::to_string(theirs) + ")");
}

TEST_P(BilevelPeer, ErrorDiffusionKeepsTheBlockMeans) {
  const Grey& image = Image();
  CErrorDiffusion conv;
  const double ours = WorstBlockMeanDifference(ThroughConverter(conv, image, true), image.px);
  const std::vector<BYTE>& peer = Peer().diffusion;
  ASSERT_EQ(peer.size(), image.px.size());
  const double theirs = WorstBlockMeanDifference(peer, image.px);
  EXPECT_LE(ours, 8.0) << image.name << ": ImageMagick's Floyd-Steinberg is off by " << theirs;
  RecordProperty("worst_block_mean_difference", std::to_string(ours) + " (ImageMagick " + std::to_string(theirs) + ")");
}

INSTANTIATE_TEST_SUITE_P(Images, BilevelPeer, ::testing::Values(0, 1),
                         [](const ::testing::TestParamInfo<int>& p) { return p.param == 0 ? "Photograph" : "Drawing"; });

}  // namespace
}  // namespace imgops
