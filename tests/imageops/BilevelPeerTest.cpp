// The bilevel converters beside ImageMagick on a grey photograph and a scanned drawing.

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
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

// The image through ImageMagick, back as one grey per pixel (black 0, white 255). One operation a
// run: each test runs in a process of its own and needs one result.
std::vector<BYTE> ThroughConvert(const Grey& image, const std::vector<std::string>& operation) {
  flt::test::ScratchDir dir;
  flt::test::RgbImage in;
  in.width = in.height = kSize;
  for (BYTE v : image.px) in.rgb.insert(in.rgb.end(), {v, v, v});
  const std::string pgm = flt::test::MakePnm(in, true);
  flt::test::WriteAll(dir.File("in.pgm"), flt::test::Bytes(pgm.begin(), pgm.end()));
  std::vector<std::string> argv = {"convert", dir.File("in.pgm")};
  argv.insert(argv.end(), operation.begin(), operation.end());
  argv.push_back("pbm:-");
  std::string data;
  if (!flt::test::RunTool(argv, &data)) return {};
  flt::test::RgbImage out;
  if (!flt::test::ParsePnm(data, &out) || out.width != unsigned(kSize) || out.height != unsigned(kSize)) {
    ADD_FAILURE() << "ImageMagick gave no " << kSize << " x " << kSize << " bilevel image";
    return {};
  }
  std::vector<BYTE> grey;
  for (size_t i = 0; i < out.rgb.size(); i += 3) grey.push_back(out.rgb[i]);
  return grey;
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
  static Grey Image() { return GetParam() == 0 ? Photograph() : Drawing(); }
};

TEST_P(BilevelPeer, ThresholdEqualsImageMagickPixelForPixel) {
  const Grey image = Image();
  CManualThreshold conv;
  const std::vector<BYTE> ours = ThroughConverter(conv, image, false);
  const std::vector<BYTE> peer = ThroughConvert(image, {"-threshold", "50%"});
  ASSERT_EQ(peer.size(), ours.size());
  int differ = 0;
  for (size_t i = 0; i < ours.size(); ++i) differ += ours[i] != peer[i];
  EXPECT_EQ(differ, 0) << image.name;
  // Both sides of the threshold occur, so the comparison means something.
  EXPECT_NE(std::count(ours.begin(), ours.end(), 0), 0);
  EXPECT_NE(std::count(ours.begin(), ours.end(), 255), 0);
}

TEST_P(BilevelPeer, OrderedDitherKeepsTheBlockMeans) {
  const Grey image = Image();
  CDither conv;
  const double ours = WorstBlockMeanDifference(ThroughConverter(conv, image, false), image.px);
  const std::vector<BYTE> peer = ThroughConvert(image, {"-ordered-dither", "o8x8"});
  ASSERT_EQ(peer.size(), image.px.size());
  const double theirs = WorstBlockMeanDifference(peer, image.px);
  EXPECT_LE(ours, 8.0) << image.name << ": ImageMagick's o8x8 is off by " << theirs;
  RecordProperty("worst_block_mean_difference", std::to_string(ours) + " (ImageMagick " + std::to_string(theirs) + ")");
}

TEST_P(BilevelPeer, ErrorDiffusionKeepsTheBlockMeans) {
  const Grey image = Image();
  CErrorDiffusion conv;
  const double ours = WorstBlockMeanDifference(ThroughConverter(conv, image, true), image.px);
  const std::vector<BYTE> peer = ThroughConvert(image, {"-dither", "FloydSteinberg", "-monochrome"});
  ASSERT_EQ(peer.size(), image.px.size());
  const double theirs = WorstBlockMeanDifference(peer, image.px);
  EXPECT_LE(ours, 8.0) << image.name << ": ImageMagick's Floyd-Steinberg is off by " << theirs;
  RecordProperty("worst_block_mean_difference", std::to_string(ours) + " (ImageMagick " + std::to_string(theirs) + ")");
}

INSTANTIATE_TEST_SUITE_P(Images, BilevelPeer, ::testing::Values(0, 1),
                         [](const ::testing::TestParamInfo<int>& p) { return p.param == 0 ? "Photograph" : "Drawing"; });

}  // namespace
}  // namespace imgops
