// Tiles packed on worker threads: the packer on its own, and 24-bit scans written into compressed
// work files through it. CI runs these under ThreadSanitizer.
#include <gtest/gtest.h>
#include <png.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "Raster.h"
#include "TestDib.h"
#include "WorkFiles.h"
#include "image/Dib24Bpp.h"
#include "image/DibCompFile.h"
#include "image/ImageSettings.h"
#include "image/TilePacker.h"

using namespace img;

namespace fs = std::filesystem;

namespace {

enum class Content { kLineArt, kGreyScan, kPhoto };

// Blue-green-red pixels as a scanner gives them: strokes on white paper; paper and text-like marks
// with sensor noise, the three channels nearly alike; smooth colour with noise and detail.
Raster MakeContent(Content content, int w, int h) {
  Raster r(w, h, 24);
  uint32_t seed = 12345;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      seed = seed * 1103515245u + 12345u;
      const int noise = static_cast<int>((seed >> 16) & 7) - 4;
      int b = 0, g = 0, red = 0;
      if (content == Content::kLineArt) {
        const bool ink = x % 97 == 0 || y % 89 < 2 || (x + y) % 1031 < 2;
        b = g = red = ink ? 16 : 240;
      } else if (content == Content::kGreyScan) {
        const bool mark = y % 40 < 24 && (x / 3 + y / 2) % 17 < 3;
        g = (mark ? 60 : 232) + noise;
        b = g + 2, red = g - 3;
      } else {
        b = 128 + static_cast<int>(90 * std::sin(x / 150.0) * std::cos(y / 110.0)) + 3 * noise;
        g = 120 + static_cast<int>(70 * std::sin((x + y) / 90.0)) + 3 * noise;
        red = 110 + static_cast<int>(60 * std::cos(x / 60.0 - y / 170.0)) + ((x ^ y) & 15) + 3 * noise;
      }
      auto clamp = [](int v) { return static_cast<uint32_t>(std::clamp(v, 0, 255)); };
      r.at(x, y) = clamp(b) | clamp(g) << 8 | clamp(red) << 16;
    }
  return r;
}

// The work file of a tile, read by libpng as blue-green-red rows: PNG row 0 is the tile's bottom line.
Raster ReadTileFile(const CTile& tile) {
  const auto* block = dynamic_cast<const CDibCompFile*>(tile.GetBlock());
  if (!block || !block->GetPath()) {
    ADD_FAILURE() << "the tile is not in a work file";
    return {};
  }
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, block->GetPath())) {
    ADD_FAILURE() << block->GetPath() << ": " << image.message;
    return {};
  }
  EXPECT_EQ(image.format & PNG_FORMAT_FLAG_COLOR, PNG_FORMAT_FLAG_COLOR);
  image.format = PNG_FORMAT_BGR;
  std::vector<BYTE> bytes(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, bytes.data(), 0, nullptr)) {
    ADD_FAILURE() << block->GetPath() << ": " << image.message;
    return {};
  }
  Raster r(static_cast<int>(image.width), static_cast<int>(image.height), 24);
  for (int y = 0; y < r.h; ++y) UnpackRow(r, r.h - 1 - y, bytes.data() + static_cast<size_t>(y) * 3 * r.w);
  return r;
}

Raster Crop(const Raster& s, const RECT& rect) {
  Raster r(rect.right - rect.left, rect.bottom - rect.top, s.bits);
  for (int y = 0; y < r.h; ++y)
    for (int x = 0; x < r.w; ++x) r.at(x, y) = s.at(rect.left + x, rect.top + y);
  return r;
}

class PackedWorkFiles : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(folder_.Open());
    dir_ = folder_.Path();
    CImageSettings::SetOptions(CImageSettings::kUseWorkFiles | CImageSettings::kCompressWorkFiles);
  }
  // A 24-bit image that keeps its tiles in compressed work files whatever its size.
  static std::unique_ptr<CTestDib> NewLargeImage(int w, int h) {
    auto dib = std::make_unique<CTestDib>(24);
    dib->SetLargeImageThreshold(0);
    EXPECT_EQ(dib->Create(w, h, 0), 1);
    EXPECT_EQ(dib->IsLargeImage(), 1);
    return dib;
  }
  WorkFileFolder folder_;
  fs::path dir_;
};

// A tile in the state a write stream leaves it in: lines written, write finished, not yet packed.
std::unique_ptr<CTile> FinishedTile(const Raster& src, int codecId) {
  auto tile = std::make_unique<CTile24Bpp>();
  tile->BeginWrite(RECT{0, 0, src.w, src.h}, codecId, CTile::kForward);
  std::vector<BYTE> row(static_cast<size_t>(StrideFor(24, src.w)));
  for (int y = src.h - 1; y >= 0; --y) {
    PackRow(src, y, row.data());
    tile->WriteLines(row.data(), 1);
  }
  tile->FinishWrite();
  return tile;
}

Raster ReadTile(CTile& tile) {
  Raster r(tile.GetWidth(), tile.GetRows(), 24);
  tile.BeginRead(0, CTile::kForward);
  std::vector<BYTE> row(static_cast<size_t>(tile.GetStride()));
  for (int y = r.h - 1; y >= 0; --y) {
    tile.ReadLines(row.data(), 1);
    UnpackRow(r, y, row.data());
  }
  tile.EndAccess(1);
  return r;
}

}  // namespace

// Every tile comes back in the order it went in, packed, and the packer never holds more than its limit.
TEST(TilePacker, KeepsOrderAndItsLimit) {
  constexpr int kTiles = 12, kLimit = 3;
  std::vector<Raster> sources;
  for (int i = 0; i < kTiles; ++i) sources.push_back(Pattern(40 + i, 30, 24, i));
  CTilePacker packer(2, kLimit);
  std::vector<CTilePacker::Packed> back;
  for (int i = 0; i < kTiles; ++i) {
    for (auto& p : packer.Add(FinishedTile(sources[i], kCodecPng), 100 + i)) back.push_back(std::move(p));
    EXPECT_LE(i + 1 - static_cast<int>(back.size()), kLimit) << "tiles held after adding tile " << i;
  }
  for (auto& p : packer.Finish()) back.push_back(std::move(p));
  ASSERT_EQ(back.size(), static_cast<size_t>(kTiles));
  for (int i = 0; i < kTiles; ++i) {
    EXPECT_EQ(back[i].index, 100 + i);
    ASSERT_TRUE(back[i].tile->GetBlock());
    EXPECT_EQ(back[i].tile->GetBlock()->GetCodecId(), kCodecPng);
    ASSERT_EQ(back[i].tile->EndAccess(1), 1);
    EXPECT_TRUE(SameRaster(sources[i], ReadTile(*back[i].tile))) << "tile " << i;
  }
  EXPECT_TRUE(packer.Finish().empty());
}

// A tile whose codec cannot pack it raises its error on the writer's side, however far behind
// the workers are; the packer can be dropped with tiles still in it.
TEST(TilePacker, FailedPackingIsRaised) {
  constexpr int kNoSuchCodec = 99;
  const Raster src = Pattern(64, 64, 24, 7);
  {
    CTilePacker packer(2, 4);
    packer.Add(FinishedTile(src, kCodecPng), 0);
    packer.Add(FinishedTile(src, kNoSuchCodec), 1);
    // The failure comes out of whichever call first finds it done: the next Add or Finish.
    bool raised = false;
    try {
      packer.Add(FinishedTile(src, kCodecPng), 2);
    } catch (const std::bad_alloc&) {
      raised = true;
    }
    if (!raised) EXPECT_THROW(packer.Finish(), std::bad_alloc);
  }
  {
    CTilePacker packer(1, 1);
    packer.Add(FinishedTile(src, kNoSuchCodec), 0);
    EXPECT_THROW(packer.Add(FinishedTile(src, kCodecPng), 1), std::bad_alloc) << "the full packer waits for the failed tile";
  }
  CTilePacker dropped(1, 8);
  for (int i = 0; i < 8; ++i) dropped.Add(FinishedTile(src, kCodecPng), i);
}

class PackedContent : public PackedWorkFiles, public testing::WithParamInterface<Content> {};

// Each tile's work file is a PNG that libpng reads back to the pixels written, and the image reads
// back whole; three tile columns, the last narrow, and a short last tile row.
TEST_P(PackedContent, WorkFilesHoldThePixels) {
  const Raster src = MakeContent(GetParam(), 1100, 1200);
  auto dib = NewLargeImage(src.w, src.h);
  WriteRaster(*dib, src, 0, 64, src.h);
  dib->EndAccess(1);
  ASSERT_EQ(CountFiles(dir_), 3 * 3);
  for (int row = 0; row < dib->GetTileRows(); ++row)
    for (int col = 0; col < dib->GetTileColumns(); ++col) {
      const CTile* tile = dib->GetTile(col, row);
      ASSERT_TRUE(tile);
      EXPECT_TRUE(SameRaster(Crop(src, tile->GetRect()), ReadTileFile(*tile))) << "tile " << col << ", " << row;
    }
  EXPECT_TRUE(SameRaster(src, ReadRaster(*dib, 24, 0, 0, 100)));
}

std::string ContentName(const testing::TestParamInfo<Content>& info) {
  const char* const names[] = {"LineArt", "GreyScan", "Photo"};
  return names[static_cast<int>(info.param)];
}
INSTANTIATE_TEST_SUITE_P(Dib, PackedContent, testing::Values(Content::kLineArt, Content::kGreyScan, Content::kPhoto),
                         ContentName);

// Work files that cannot be written fail the write, whether the writer is still sending lines or
// already ending it: the image is left with nothing to read, takes its files with it, and writes
// again once the folder is back.
TEST_F(PackedWorkFiles, FailedWorkFileFailsTheWrite) {
  const Raster src = MakeContent(Content::kPhoto, 1100, 1200);
  for (int cut : {600, 1150}) {
    auto dib = NewLargeImage(src.w, src.h);
    WriteRaster(*dib, src, 0, 50, cut);
    // A worker may be creating a tile's file meanwhile: removing then finds the folder not empty.
    while (fs::exists(dir_)) {
      std::error_code error;
      fs::remove_all(dir_, error);
    }
    const int stride = StrideFor(24, src.w);
    std::vector<BYTE> rest(static_cast<size_t>(stride) * (src.h - cut));
    for (int j = 0; j < src.h - cut; ++j) PackRow(src, src.h - 1 - j, rest.data() + static_cast<size_t>(j) * stride);
    bool failed = false;
    try {
      dib->WriteLines(rest.data(), src.h - cut);
      dib->EndAccess(1);
    } catch (const std::bad_alloc&) {
      failed = true;
    }
    EXPECT_TRUE(failed) << "cut at " << cut;
    dib->EndAccess(1);
    EXPECT_EQ(dib->IsWriting(), 0);
    EXPECT_EQ(dib->BeginAccess(0, 0), 0) << "cut at " << cut;

    fs::create_directories(dir_);
    ASSERT_EQ(dib->Create(src.w, src.h, 0), 1);
    WriteRaster(*dib, src, 0, 100, src.h);
    dib->EndAccess(1);
    EXPECT_EQ(CountFiles(dir_), 3 * 3);
    EXPECT_TRUE(SameRaster(src, ReadRaster(*dib, 24, 0, 0, 200)));
    dib.reset();
    EXPECT_EQ(CountFiles(dir_), 0);
  }
}

// A drawing while the last tiles are still being packed does not lose them: they are drawn into the
// display bitmap once they are back.
TEST_F(PackedWorkFiles, TilesAwayDuringADrawingAreShownLater) {
  struct LargeColourImage : CDib24Bpp {
    LargeColourImage() { largeImageThreshold_ = 0; }
  };
  plat::SetScreenSize(64, 64);
  Raster src(1024, 1024, 24);
  std::fill(src.px.begin(), src.px.end(), 0xC81E5Au);  // red C8, green 1E, blue 5A
  for (int attempt = 0; attempt < 2; ++attempt) {
    LargeColourImage dib;
    ASSERT_EQ(dib.Create(src.w, src.h, nullptr, 0, 0, 0, 0, 0, 0), 1);
    ASSERT_EQ(dib.IsLargeImage(), 1);
    WriteRaster(dib, src, 0, 128, src.h);
    ASSERT_NE(dib.GetDisplayBitmap(), nullptr);
    dib.EndAccess(1);
    plat::HBITMAP shown = dib.GetDisplayBitmap();
    ASSERT_NE(shown, nullptr);
    for (POINT at : {POINT{2, 2}, POINT{60, 2}, POINT{2, 60}, POINT{60, 60}})
      EXPECT_EQ(shown->GetPixel(at.x, at.y), RGB(0xC8, 0x1E, 0x5A)) << at.x << ", " << at.y;
  }
  plat::SetScreenSize(1920, 1080);
}
