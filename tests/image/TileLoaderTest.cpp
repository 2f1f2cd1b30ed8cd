// Reads whose tiles are unpacked ahead on worker threads: the lines they give, a tile that cannot be
// unpacked, the image used beside an open read and reads left part-way. CI runs these under
// ThreadSanitizer.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "Raster.h"
#include "TestDib.h"
#include "WorkFiles.h"
#include "image/DibCompFile.h"
#include "image/ImageSettings.h"

using namespace img;

namespace fs = std::filesystem;

namespace {

// 600 x 1,100 pixels: three bands of tiles, the last band and column cut short.
constexpr int kWidth = 600, kHeight = 1100;

class ReadAhead : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(folder_.Open());
    dir_ = folder_.Path();
  }
  // An image of src, its tiles in memory (storage 0), in plain work files (1) or in compressed ones
  // (3); 1-bit tiles stay in memory.
  static std::unique_ptr<CTestDib> Make(const Raster& src, int storage) {
    CImageSettings::SetOptions(storage);
    auto dib = std::make_unique<CTestDib>(src.bits);
    CImageSettings::SetOptions(0);
    dib->SetLargeImageThreshold(storage ? 0 : CDib::kLargeImageThreshold);
    EXPECT_EQ(dib->Create(src.w, src.h, 0), 1);
    WriteRaster(*dib, src, 0, 200, src.h);
    dib->EndAccess(1);
    dib->SetReadAheadThreads(3);
    return dib;
  }
  WorkFileFolder folder_;
  fs::path dir_;
};

}  // namespace

// Every depth and storage, every turn and both orders, in blocks of lines that cross the bands: the
// lines of the workers' tiles are those of the reader's own.
TEST_F(ReadAhead, GivesTheLinesOfEveryTurnAndOrder) {
  const struct {
    int rotation, order;
  } reads[] = {{0, 0}, {0, 1}, {90, 0}, {90, 1}, {180, 1}, {270, 0}};
  for (int bits : {1, 8, 24}) {
    const Raster src = Pattern(kWidth, kHeight, bits, 31);
    for (int storage : {0, 1, 3}) {
      // 1-bit tiles stay in memory; the 24-bit plain work files read as the 8-bit ones do.
      if ((bits == 1 && storage) || (bits == 24 && storage == 1)) continue;
      auto dib = Make(src, storage);
      for (const auto& read : reads)
        EXPECT_TRUE(SameRaster(Rotated(src, read.rotation), ReadRaster(*dib, bits, read.rotation, read.order, 300)))
            << bits << "-bit, storage " << storage << ", turned " << read.rotation << ", order " << read.order;
    }
  }
}

// A tile of the second band whose work file lost its end fails the read that reaches it, and every
// read after it, with no lines made up; the first band was given whole, and a new read of the image
// gives it again.
TEST_F(ReadAhead, TileThatCannotBeUnpackedFailsItsRead) {
  const Raster src = Pattern(kWidth, kHeight, 8, 32);
  auto image = Make(src, 3);
  CTestDib& dib = *image;
  const auto* block = dynamic_cast<const CDibCompFile*>(dib.GetTile(1, 1)->GetBlock());
  ASSERT_TRUE(block && block->GetPath());
  fs::resize_file(block->GetPath(), fs::file_size(block->GetPath()) / 2);
  const int stride = dib.GetLineStride();
  std::vector<BYTE> lines(size_t(stride) * 512);
  for (int round = 0; round < 2; ++round) {
    ASSERT_EQ(dib.BeginAccess(0, 0), 1);
    ASSERT_EQ(dib.ReadLines(lines.data(), 512), 512);
    // Order 0 fills the buffer from its last line down: its first line is the block's last.
    Raster got(kWidth, 512, 8);
    for (int j = 0; j < 512; ++j) UnpackRow(got, 511 - j, lines.data() + size_t(j) * stride);
    EXPECT_TRUE(SameRaster(Rows(src, 0, 512), got)) << "round " << round;
    EXPECT_THROW(dib.ReadLines(lines.data(), 100), std::bad_alloc);
    EXPECT_THROW(dib.ReadLines(lines.data(), 1), std::bad_alloc);
    dib.EndAccess(1);
  }
}

// Copies of the image made while a read is open and its workers unpack the next band: the copies
// read the packed tiles beside the workers and come out whole.
TEST_F(ReadAhead, ImageCopiedBetweenTheLinesOfARead) {
  for (int storage : {0, 3}) {
    const Raster src = Pattern(kWidth, kHeight, 8, 33);
    auto image = Make(src, storage);
    CTestDib& dib = *image;
    std::vector<BYTE> lines(size_t(dib.GetLineStride()) * 100);
    ASSERT_EQ(dib.BeginAccess(0, 0), 1);
    std::vector<std::unique_ptr<CDib>> copies;
    for (int done = 0; done < kHeight; done += 100) {
      ASSERT_EQ(dib.ReadLines(lines.data(), std::min(100, kHeight - done)), std::min(100, kHeight - done));
      if (done % 500 == 0) copies.push_back(dib.Duplicate(nullptr));
    }
    dib.EndAccess(1);
    for (auto& copy : copies) {
      ASSERT_TRUE(copy);
      EXPECT_TRUE(SameRaster(src, ReadRaster(*copy, 8, 0, 0, 512))) << "storage " << storage;
    }
  }
}

// A read left part-way, with the workers on the next band, by a new read, a new image in its place
// and the image's end: each waits for the workers, and the work files go with the image.
TEST_F(ReadAhead, ReadLeftPartWay) {
  const Raster src = Pattern(kWidth, kHeight, 8, 34);
  auto dib = Make(src, 3);
  std::vector<BYTE> lines(size_t(dib->GetLineStride()) * 100);
  auto readSome = [&] {
    ASSERT_EQ(dib->BeginAccess(0, 0), 1);
    ASSERT_EQ(dib->ReadLines(lines.data(), 100), 100);
  };
  readSome();
  EXPECT_TRUE(SameRaster(Rotated(src, 90), ReadRaster(*dib, 8, 90, 1, 300)));
  readSome();
  const Raster other = Pattern(kWidth, kHeight, 8, 35);
  ASSERT_EQ(dib->Create(kWidth, kHeight, 0), 1);
  WriteRaster(*dib, other, 0, 200, kHeight);
  dib->EndAccess(1);
  EXPECT_TRUE(SameRaster(other, ReadRaster(*dib, 8, 0, 1, 300)));
  readSome();
  dib.reset();
  EXPECT_EQ(CountFiles(dir_), 0);
}
