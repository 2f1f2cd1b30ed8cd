/*
 * Packs small pixel blocks into memory and into work files, unpacks them again, and checks the
 * bytes as well as the moments at which the files behind the blocks appear and vanish. The fixture
 * points the process-wide work-file location at a folder of its own, so listing that folder counts
 * the work files alive at that moment. MakeBlock takes storage and codec as one number, the codec
 * plus kWorkFileCodec for a block on disk, while other tests build CDibComp or CDibCompFile
 * directly. Pack and ReadRows report failure as 0 and UnpackNew as a null pointer, but Clone
 * throws std::bad_alloc.
 */
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "image/DibComp.h"
#include "image/DibCompFile.h"
#include "image/ImageSettings.h"
#include "platform/core/TempFile.h"
#include "tests/image/TestImages.h"

using namespace img;

namespace fs = std::filesystem;
using testimg::Kind;

namespace {

// Rounds the row's bits up to whole 32-bit words and returns bytes. A 1-bit row of 33 pixels gives
// (33 + 31) / 32 = 2 words, so 8 bytes; a 24-bit row of 13 pixels has 312 bits and takes 40 bytes.
int Stride(int bits, int width) { return (width * bits + 31) / 32 * 4; }

// A fresh work-file folder per test; the settings go back to their defaults afterwards.
class WorkFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp overwrites the six X characters in place, so the template must be a writable string
    // that ends in them.
    std::string templ = (fs::temp_directory_path() / "blocktestXXXXXX").string();
    ASSERT_NE(mkdtemp(templ.data()), nullptr);
    dir_ = templ;
    ASSERT_EQ(CImageSettings::SetWorkFileLocation(dir_.c_str(), "VEL"), 1);
  }
  void TearDown() override {
    // The location is shared by the whole process. LimitsOfTheWorkFileLocation expects the prefix
    // VEL and an empty folder name at its start, so a leftover setting would break it.
    CImageSettings::SetWorkFileLocation("", "VEL");
    fs::remove_all(dir_);
  }
  // The order of a directory listing is unspecified, so index the result only after checking that
  // it holds a single file.
  std::vector<fs::path> Files() const {
    std::vector<fs::path> files;
    for (const auto& e : fs::directory_iterator(dir_)) files.push_back(e.path());
    return files;
  }
  std::string dir_;
};

using BlockRoundTrip = WorkFolder;

}  // namespace

TEST_F(BlockRoundTrip, EveryDepthAndCodecInBothStorages) {
  const struct {
    int bits;
    std::vector<int> codecs;
  } depths[] = {{1, {kCodecCopy, kCodecRunLength, kCodecPackBits}},
                {8, {kCodecCopy, kCodecRle8, kCodecPackBits}},
                {24, {kCodecCopy, kCodecPackBits, kCodecPng}}};
  const Kind kinds[] = {Kind::kWhite, Kind::kBlack, Kind::kNoise, Kind::kLineArt, Kind::kPhoto};
  for (const auto& d : depths) {
    for (int codec : d.codecs) {
      for (int storage : {0, kWorkFileCodec}) {
        // The sizes run from one pixel to 512 x 512. Width 512 needs no padding at these depths,
        // while width 13 at 8 bits leaves three padding bytes in a 16-byte row.
        for (auto [width, lines] : {std::pair{1, 1}, {13, 1}, {509, 7}, {33, 37}, {512, 512}}) {
          for (Kind kind : kinds) {
            const int stride = Stride(d.bits, width);
            const auto pixels = testimg::Make(kind, d.bits, width, lines, stride, width + lines);
            // The block is created inside the innermost loop, so it is destroyed on each pass. The
            // empty-folder check at the end relies on that.
            auto block = MakeBlock(storage + codec);
            SCOPED_TRACE(testing::Message() << d.bits << "-bit codec " << storage + codec << " " << width << "x"
                                            << lines << " kind " << static_cast<int>(kind));
            ASSERT_EQ(block->Pack(pixels.data(), lines, width, stride), 1);
            auto out = block->UnpackNew();
            ASSERT_TRUE(out);
            // RLE8 decodes the padding as copies of the row's last pixel; compare the pixels.
            const int used = codec == kCodecRle8 ? width : stride;
            for (int y = 0; y < lines; ++y)
              ASSERT_EQ(0, std::memcmp(out.get() + y * stride, pixels.data() + y * stride, used)) << "row " << y;
          }
        }
      }
    }
  }
  EXPECT_TRUE(Files().empty()) << "every work file goes with its block";
}

TEST(Block, CopyCodecKeepsItsBoundSizedBuffer) {
  std::vector<uint8_t> px(4 * 8, 3);
  CDibComp block(kCodecCopy);
  ASSERT_EQ(block.Pack(px.data(), 4, 8, 8), 1);
  EXPECT_EQ(block.GetPackedSize(), 32);
  EXPECT_EQ(block.GetCapacity(), 32);
  EXPECT_EQ(block.IsPacked(), 1);
  // A second pack replaces the data; a shorter packed size gets an exact-sized copy.
  CDibComp rle(kCodecRle8);
  ASSERT_EQ(rle.Pack(px.data(), 4, 8, 8), 1);
  // Each row of eight equal bytes packs into a two-byte run, 08 03, and a two-byte row end, which
  // makes 4 bytes for each of the 4 rows.
  EXPECT_EQ(rle.GetPackedSize(), 4 * 4);
  EXPECT_GT(rle.GetCapacity(), rle.GetPackedSize());
  auto copy = rle.Clone();
  EXPECT_EQ(copy->GetPackedSize(), rle.GetPackedSize());
  EXPECT_NE(copy->GetData(), rle.GetData());
  EXPECT_EQ(0, std::memcmp(copy->GetData(), rle.GetData(), rle.GetPackedSize()));
}

TEST(Block, UnknownCodecFailsCleanly) {
  std::vector<uint8_t> px(16, 1);
  // Construction accepts the unknown number; the error first shows in Pack, which returns 0. The
  // work-file variant below must answer the same way.
  CDibComp block(9);
  EXPECT_EQ(block.Pack(px.data(), 2, 8, 8), 0);
  EXPECT_EQ(block.UnpackNew(), nullptr);
  auto copy = MakeBlock(kWorkFileCodec + 9);
  EXPECT_EQ(copy->Pack(px.data(), 2, 8, 8), 0);
}

using WorkFileBlock = WorkFolder;

TEST_F(WorkFileBlock, DataIsThePathAndRepackingReplacesTheFile) {
  std::vector<uint8_t> px(64 * 16, 0x5A);
  CDibCompFile block(kWorkFileCodec + kCodecRle8);
  ASSERT_EQ(block.Pack(px.data(), 16, 64, 64), 1);
  // The path is copied into a string because the second Pack replaces the block's data, and the
  // old name is still needed to check that its file is gone.
  const std::string first = reinterpret_cast<const char*>(block.GetData());
  // The packed size counts the stored path with its terminating null, not the coded pixels in the
  // file.
  EXPECT_EQ(block.GetPackedSize(), static_cast<int64_t>(first.size()) + 1);
  EXPECT_EQ(fs::path(first).parent_path(), fs::path(dir_));
  const std::string name = fs::path(first).filename().string();
  EXPECT_EQ(name.substr(0, 3), "VEL");
  EXPECT_EQ(fs::path(first).extension(), ".TMP");
  ASSERT_EQ(block.Pack(px.data(), 16, 64, 64), 1);
  EXPECT_FALSE(fs::exists(first));
  EXPECT_EQ(Files().size(), 1u);
  block.FreeData();
  EXPECT_TRUE(Files().empty());
  EXPECT_EQ(block.IsPacked(), 1) << "freeing the data keeps the packed flag";
}

TEST_F(WorkFileBlock, PlainWorkFileHoldsTheRawBytes) {
  std::vector<uint8_t> px(12 * 5);
  for (size_t i = 0; i < px.size(); ++i) px[i] = static_cast<uint8_t>(i);
  CDibCompFile block(kWorkFileCodec);
  ASSERT_EQ(block.Pack(px.data(), 5, 12, 12), 1);
  // The copy codec adds no header or trailer: 5 rows of 12 bytes make a file of exactly 60 bytes.
  EXPECT_EQ(fs::file_size(block.GetPath()), px.size());
  std::vector<uint8_t> out(px.size());
  EXPECT_EQ(block.Unpack(out.data()), static_cast<int64_t>(px.size()));
  EXPECT_EQ(out, px);
  // A work file cut short is refused, not read as a whole tile.
  fs::resize_file(block.GetPath(), px.size() - 1);
  EXPECT_EQ(block.Unpack(out.data()), 0);
  EXPECT_EQ(block.UnpackNew(), nullptr);
}

// A plain block in memory gives rows straight into lines of another stride; other codecs, work
// files and rows outside the block are refused.
TEST_F(WorkFileBlock, PlainRowsGoStraightToTheirLines) {
  std::vector<uint8_t> px(12 * 5);
  // Multiplying by 7 keeps all 60 byte values distinct modulo 256, so a row copied from a wrong
  // offset cannot compare equal.
  for (size_t i = 0; i < px.size(); ++i) px[i] = static_cast<uint8_t>(i * 7 + 1);
  CDibComp block(kCodecCopy);
  ASSERT_EQ(block.Pack(px.data(), 5, 12, 12), 1);
  ASSERT_TRUE(block.HasPlainRows());
  std::vector<uint8_t> lines(3 * 20, 0xEE);
  ASSERT_EQ(block.ReadRows(lines.data(), 20, 1, 3), 1);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(0, std::memcmp(lines.data() + i * 20, px.data() + (1 + i) * 12, 12)) << i;
    EXPECT_EQ(lines[i * 20 + 12], 0xEE) << "only the row's bytes are written";
  }
  // Rows 3 to 5 are requested, but the last row is 4. The whole request is refused instead of
  // being shortened.
  EXPECT_EQ(block.ReadRows(lines.data(), 20, 3, 3), 0);
  EXPECT_EQ(block.ReadRows(lines.data(), 20, -1, 1), 0);
  for (int codec : {int(kCodecPackBits), kWorkFileCodec}) {
    auto other = MakeBlock(codec);
    ASSERT_EQ(other->Pack(px.data(), 5, 12, 12), 1);
    EXPECT_FALSE(other->HasPlainRows()) << codec;
    EXPECT_EQ(other->ReadRows(lines.data(), 12, 0, 1), 0) << codec;
  }
}

TEST_F(WorkFileBlock, EmptyFolderMeansTheTemporaryFolder) {
  ASSERT_EQ(CImageSettings::SetWorkFileLocation("", "QX"), 1);
  const char* old = getenv("TMPDIR");
  // setenv may invalidate the pointer from getenv, so the value is copied first. Afterwards the
  // old pointer serves only to tell whether the variable was set at all.
  const std::string saved = old ? old : "";
  setenv("TMPDIR", dir_.c_str(), 1);
  std::vector<uint8_t> px(32, 1);
  {
    CDibCompFile block(kWorkFileCodec + kCodecPackBits);
    ASSERT_EQ(block.Pack(px.data(), 2, 16, 16), 1);
    ASSERT_EQ(Files().size(), 1u);
    EXPECT_EQ(Files()[0].filename().string().substr(0, 2), "QX");
  }
  EXPECT_TRUE(Files().empty());
  if (old)
    setenv("TMPDIR", saved.c_str(), 1);
  else
    unsetenv("TMPDIR");
}

TEST_F(WorkFileBlock, ClonesHaveTheirOwnFiles) {
  std::vector<uint8_t> px(16 * 4, 0x33);
  auto a = std::make_unique<CDibCompFile>(kWorkFileCodec + kCodecRle8);
  ASSERT_EQ(a->Pack(px.data(), 4, 16, 16), 1);
  auto b = a->Clone();
  const std::string pa = reinterpret_cast<const char*>(a->GetData());
  const std::string pb = reinterpret_cast<const char*>(b->GetData());
  EXPECT_NE(pa, pb);
  EXPECT_EQ(b->GetPackedSize(), static_cast<int64_t>(pb.size()) + 1);
  // The original goes first, so the unpacking below can succeed only if the clone reads a file of
  // its own.
  a.reset();
  EXPECT_FALSE(fs::exists(pa));
  EXPECT_TRUE(fs::exists(pb));
  auto out = b->UnpackNew();
  ASSERT_TRUE(out);
  EXPECT_EQ(0, std::memcmp(out.get(), px.data(), px.size()));
  b.reset();
  EXPECT_TRUE(Files().empty());
}

TEST_F(WorkFileBlock, FailuresLeaveNoFileBehind) {
  std::vector<uint8_t> px(16 * 4, 0x33);
  CDibCompFile block(kWorkFileCodec + kCodecRle8);
  ASSERT_EQ(block.Pack(px.data(), 4, 16, 16), 1);
  const std::string path = block.GetPath();

  // A folder below a regular file cannot hold work files: packing and cloning fail.
  const std::string blocked = path + "/sub";
  // Setting a location does not test whether the folder can be used, so this returns 1 and the
  // failure appears in Pack and Clone.
  ASSERT_EQ(CImageSettings::SetWorkFileLocation(blocked.c_str(), nullptr), 1);
  CDibCompFile other(kWorkFileCodec + kCodecRle8);
  EXPECT_EQ(other.Pack(px.data(), 4, 16, 16), 0);
  EXPECT_THROW(block.Clone(), std::bad_alloc);

  // The source file vanished: the copy fails and its new file goes too.
  ASSERT_EQ(CImageSettings::SetWorkFileLocation(dir_.c_str(), nullptr), 1);
  const std::string aside = path + ".aside";
  fs::rename(path, aside);
  EXPECT_THROW(block.Clone(), std::bad_alloc);
  // The one remaining file is the renamed source, which still lies in the same folder.
  EXPECT_EQ(Files().size(), 1u);
  EXPECT_EQ(block.UnpackNew(), nullptr);
  // With its file back under the old name the block unpacks again, so the failed clone and unpack
  // have not damaged its state.
  fs::rename(aside, path);
  EXPECT_TRUE(block.UnpackNew());
}

TEST(ImageSettings, LimitsOfTheWorkFileLocation) {
  EXPECT_EQ(CImageSettings::GetWorkFilePrefix(), "VEL");
  // A refused call must change neither value, even though it passes both a folder and a prefix.
  // The next valid call shows that 259 characters are still accepted.
  EXPECT_EQ(CImageSettings::SetWorkFileLocation(std::string(260, 'a').c_str(), "ABCD"), 0);
  EXPECT_EQ(CImageSettings::GetWorkFileFolder(), "");
  EXPECT_EQ(CImageSettings::GetWorkFilePrefix(), "VEL");
  EXPECT_EQ(CImageSettings::SetWorkFileLocation(std::string(259, 'a').c_str(), nullptr), 1);
  EXPECT_EQ(CImageSettings::GetWorkFileFolder().size(), 259u);
  EXPECT_EQ(CImageSettings::SetWorkFileLocation("", "AB"), 1);
  EXPECT_EQ(CImageSettings::WorkFileDirectory(), plat::TempFolder());
  CImageSettings::SetWorkFileLocation("", "VEL");
  CImageSettings::SetOptions(CImageSettings::kUseWorkFiles | CImageSettings::kCompressWorkFiles);
  EXPECT_EQ(CImageSettings::GetOptions(), 3);
  // Options are process-wide as well, so they are cleared for the tests that follow.
  CImageSettings::SetOptions(0);
}
