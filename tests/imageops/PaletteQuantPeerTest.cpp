// Our 256-colour reduction against the median cut of netpbm and ImageMagick's reduction on the same
// pixels: a broken split or mapping loses far more than the few dB the methods differ by.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>

#include "imageops/DecPaletteTree.h"
#include "imageops/FullColorTo256Color.h"
#include "tests/filters/FilterTestUtil.h"
#include "tests/imageops/PaletteTestUtil.h"
#include "tests/imageops/RowTestUtil.h"

using namespace imgops;
namespace ft = flt::test;

namespace {

// Splits PATH at its colons and tests each directory for an executable of that name. An unset PATH
// counts as empty and gives false; empty components are passed over.
bool OnPath(const std::string& tool) {
  const char* path = std::getenv("PATH");
  std::stringstream dirs(path != nullptr ? path : "");
  for (std::string dir; std::getline(dirs, dir, ':');)
    if (!dir.empty() && access((std::filesystem::path(dir) / tool).c_str(), X_OK) == 0) return true;
  return false;
}

// Swaps the first and third byte of each triple, since the PNM helpers want red first and the
// converters blue first. FromRgb is the inverse.
ft::RgbImage ToRgb(const test::BgrImage& img) {
  ft::RgbImage out{static_cast<uint32_t>(img.width), static_cast<uint32_t>(img.height), {}};
  for (size_t i = 0; i < img.pixels.size(); i += 3) out.rgb.insert(out.rgb.end(), {img.pixels[i + 2], img.pixels[i + 1], img.pixels[i]});
  return out;
}

test::BgrImage FromRgb(const ft::RgbImage& img) {
  test::BgrImage out{static_cast<int>(img.width), static_cast<int>(img.height), {}};
  for (size_t i = 0; i < img.rgb.size(); i += 3) out.pixels.insert(out.pixels.end(), {img.rgb[i + 2], img.rgb[i + 1], img.rgb[i]});
  return out;
}

// The image reduced to 256 colours the way the image model does it: builder, mapper, row converter.
test::BgrImage Reduce256(const test::BgrImage& img) {
  CDecPaletteTree builder;
  std::vector<RGBQUAD> palette = test::Reduce(builder, img, 256);
  // EXPECT rather than ASSERT, because gtest's ASSERT macros return without a value and cannot be
  // used in a function that returns an image.
  EXPECT_EQ(palette.size(), 256u);
  CFullColorTo256Color conv;
  conv.SetConvertIndex(builder.CreateConvertIndex());
  ConvertDepthInfo info = test::ScanNeutral(img.width);
  info.height = img.height;
  // The palette belongs to this function and stays unchanged until the last row is converted.
  info.palette = palette.data();
  info.paletteEntries = 256;
  EXPECT_TRUE(conv.Init(&info));
  test::BgrImage out = img;
  std::vector<BYTE> row(static_cast<size_t>(img.width));
  for (int y = 0; y < img.height; ++y) {
    conv.ConvertLine(row.data(), img.Row(y));
    test::PutIndexes(out, y, row.data(), palette);
  }
  return out;
}

// On a parse failure *img keeps its old content, so callers must check the result.
bool ReadPnm(const std::string& path, test::BgrImage* img) {
  const ft::Bytes data = ft::ReadAll(path);
  ft::RgbImage rgb;
  if (!ft::ParsePnm(std::string(data.begin(), data.end()), &rgb)) return false;
  *img = FromRgb(rgb);
  return true;
}

}  // namespace

class PaletteQuantPeers : public testing::TestWithParam<std::string> {};

TEST_P(PaletteQuantPeers, PsnrWithinThreeDecibelsOfNetpbmAndImageMagick) {
  // The comparison needs both peers, so a single missing tool skips the whole case.
  if (!OnPath("pnmquant") || !OnPath("convert")) GTEST_SKIP() << "netpbm or ImageMagick missing";
  ft::ScratchDir dir;
  const std::string name = GetParam();
  test::BgrImage img;
  if (name == "photo") img = test::Photo(240, 180);
  if (name == "map") img = test::Map(240, 180);
  if (name == "rose") {
    // ImageMagick's built-in photograph, enlarged so that it has enough colours to reduce.
    const std::string rose = dir.File("rose.ppm");
    ASSERT_TRUE(ft::RunTool({"convert", "rose:", "-scale", "300%", "ppm:" + rose}));
    ASSERT_TRUE(ReadPnm(rose, &img));
  }
  const std::string in = dir.File(name + ".ppm");
  const std::string s = ft::MakePnm(ToRgb(img), false);
  ft::WriteAll(in, ft::Bytes(s.begin(), s.end()));
  std::string quant;
  // pnmquant writes its image to standard output. It is captured and saved to a file so that both
  // peers are read back through ReadPnm.
  ASSERT_TRUE(ft::RunTool({"pnmquant", "256", in}, &quant));
  const std::string netpbm = dir.File(name + "-netpbm.ppm");
  ft::WriteAll(netpbm, ft::Bytes(quant.begin(), quant.end()));
  const std::string magick = dir.File(name + "-magick.ppm");
  // +dither turns dithering off: spreading the error would raise the per-pixel difference that
  // PSNR measures and make this peer look worse than its palette.
  ASSERT_TRUE(ft::RunTool({"convert", in, "+dither", "-colors", "256", "ppm:" + magick}));
  test::BgrImage theirs1, theirs2;
  ASSERT_TRUE(ReadPnm(netpbm, &theirs1));
  ASSERT_TRUE(ReadPnm(magick, &theirs2));
  // All three results are measured against the same source pixels. Psnr walks the source's bytes,
  // so the peers' images must have its dimensions.
  const double ours = test::Psnr(img, Reduce256(img));
  const double peer1 = test::Psnr(img, theirs1), peer2 = test::Psnr(img, theirs2);
  // 3 dB is about a factor of two in mean squared error: with a peer at 38 dB, ours must be above
  // 35.
  EXPECT_GT(ours, peer1 - 3) << "ours " << ours << " dB, pnmquant " << peer1 << " dB";
  EXPECT_GT(ours, peer2 - 3) << "ours " << ours << " dB, ImageMagick " << peer2 << " dB";
  std::cout << name << ": ours " << ours << " dB, pnmquant " << peer1 << " dB, ImageMagick " << peer2 << " dB\n";
}

// Each name must match a branch in the test body; another name would leave the image empty.
INSTANTIATE_TEST_SUITE_P(Images, PaletteQuantPeers, testing::Values("photo", "map", "rose"));
