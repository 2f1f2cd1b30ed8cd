#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "image/ImageSettings.h"
#include "image/Tile24Bpp.h"
#include "image/Tile8Bpp.h"
#include "image/TileBufferPool.h"
#include "image/TileMono.h"

using namespace img;

namespace fs = std::filesystem;

namespace {

// A tile's pixels as values: 0/1, a byte, or 0x00RRGGBB.
struct Picture {
  int bits, width, height;
  std::vector<uint32_t> px;
  uint32_t At(int x, int y) const { return px[static_cast<size_t>(y) * width + x]; }
};

Picture Random(int bits, int width, int height, unsigned seed) {
  std::mt19937 rng(seed);
  Picture p{bits, width, height, std::vector<uint32_t>(static_cast<size_t>(width) * height)};
  const uint32_t mask = bits == 1 ? 1 : bits == 8 ? 0xFF : 0xFFFFFF;
  for (auto& v : p.px) v = rng() & mask;
  return p;
}

std::unique_ptr<CTile> NewTileOf(int bits) {
  if (bits == 1) return std::make_unique<CTileMono>();
  if (bits == 8) return std::make_unique<CTile8Bpp>();
  return std::make_unique<CTile24Bpp>();
}

int Stride(int bits, int width) { return (width * bits + 31) / 32 * 4; }

void SetPixel(std::vector<uint8_t>& row, int bits, int x, uint32_t v) {
  if (bits == 1) {
    if (v) row[x / 8] |= 0x80 >> (x % 8);
  } else if (bits == 8) {
    row[x] = static_cast<uint8_t>(v);
  } else {
    row[3 * x] = static_cast<uint8_t>(v);
    row[3 * x + 1] = static_cast<uint8_t>(v >> 8);
    row[3 * x + 2] = static_cast<uint8_t>(v >> 16);
  }
}

uint32_t GetPixel(const uint8_t* row, int bits, int x) {
  if (bits == 1) return (row[x / 8] >> (7 - x % 8)) & 1;
  if (bits == 8) return row[x];
  return row[3 * x] | row[3 * x + 1] << 8 | row[3 * x + 2] << 16;
}

std::vector<uint8_t> Row(const Picture& p, int y) {
  std::vector<uint8_t> row(Stride(p.bits, p.width), 0);
  for (int x = 0; x < p.width; ++x) SetPixel(row, p.bits, x, p.At(x, y));
  return row;
}

// Writes the picture top row first with fill order 0.
std::unique_ptr<CTile> MakeTile(const Picture& p, int codec, int left = 0, int top = 0) {
  auto tile = NewTileOf(p.bits);
  tile->BeginWrite(RECT{left, top, left + p.width, top + p.height}, codec, CTile::kBackward);
  for (int y = 0; y < p.height; ++y) EXPECT_EQ(tile->WriteLines(Row(p, y).data(), 1), 1);
  EXPECT_EQ(tile->EndAccess(1), 1);
  return tile;
}

// Reads every line with the rotation (fill order 0: lines as shown, top first). RLE8 gives the padding
// of an unturned row as copies of its last pixel; everything else keeps it 0.
Picture ReadBack(CTile& tile, int bits, unsigned rotation, bool everRle8 = false) {
  const bool paddingIsZero = rotation != 0 || ((tile.GetCodecId() & 0xFF) != kCodecRle8 && !everRle8);
  tile.BeginRead(rotation, CTile::kBackward);
  const int lines = tile.GetReadLineCount(), stride = tile.GetReadStride();
  const int width = rotation == 90 || rotation == 270 ? tile.GetRows() : tile.GetWidth();
  Picture out{bits, width, lines, std::vector<uint32_t>(static_cast<size_t>(width) * lines)};
  std::vector<uint8_t> buf(stride);
  for (int y = 0; y < lines; ++y) {
    EXPECT_EQ(tile.ReadLines(buf.data(), 1), 1);
    for (int x = 0; x < width; ++x) out.px[static_cast<size_t>(y) * width + x] = GetPixel(buf.data(), bits, x);
    // Padding after the pixels stays 0.
    const int used = (width * bits + 7) / 8;
    for (int i = used; paddingIsZero && i < Stride(bits, width); ++i) EXPECT_EQ(buf[i], 0) << "padding";
    if (bits == 1 && width % 8) {
      EXPECT_EQ(buf[used - 1] & (0xFF >> (width % 8)), 0) << "bits after the width";
    }
  }
  EXPECT_EQ(tile.ReadLines(buf.data(), 1), 0);
  tile.EndAccess(1);
  return out;
}

// The picture turned as a rotated read shows it (counter-clockwise).
Picture Turned(const Picture& p, unsigned rotation) {
  const bool quarter = rotation == 90 || rotation == 270;
  Picture r{p.bits, quarter ? p.height : p.width, quarter ? p.width : p.height, {}};
  r.px.resize(p.px.size());
  for (int y = 0; y < r.height; ++y)
    for (int x = 0; x < r.width; ++x) {
      uint32_t v = 0;
      if (rotation == 0) v = p.At(x, y);
      if (rotation == 90) v = p.At(p.width - 1 - y, x);
      if (rotation == 180) v = p.At(p.width - 1 - x, p.height - 1 - y);
      if (rotation == 270) v = p.At(y, p.height - 1 - x);
      r.px[static_cast<size_t>(y) * r.width + x] = v;
    }
  return r;
}

class WorkFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string templ = (fs::temp_directory_path() / "tiletestXXXXXX").string();
    ASSERT_NE(mkdtemp(templ.data()), nullptr);
    dir_ = templ;
    CImageSettings::SetWorkFileLocation(dir_.c_str(), nullptr);
  }
  void TearDown() override {
    CImageSettings::SetWorkFileLocation("", nullptr);
    EXPECT_TRUE(fs::is_empty(dir_)) << "a work file was left behind";
    fs::remove_all(dir_);
  }
  std::string dir_;
};

using TileReadWrite = WorkFiles;

const int kBits[] = {1, 8, 24};

std::vector<int> CodecsOf(int bits) {
  if (bits == 1) return {1, 0, 257, 256};
  if (bits == 8) return {2, 0, 258, 256};
  return {0, 4, 260, 256};
}

}  // namespace

TEST_F(TileReadWrite, RotatedReadsOfEveryKindAndCodec) {
  for (int bits : kBits)
    for (int codec : CodecsOf(bits))
      for (auto [w, h] : {std::pair{3, 2}, {1, 1}, {13, 29}, {64, 9}, {100, 100}}) {
        const Picture p = Random(bits, w, h, w * 31 + h);
        auto tile = MakeTile(p, codec, 512, 1024);
        for (unsigned rotation : {0u, 90u, 180u, 270u}) {
          SCOPED_TRACE(testing::Message() << bits << "-bit codec " << codec << " " << w << "x" << h << " rot "
                                          << rotation);
          const Picture got = ReadBack(*tile, bits, rotation);
          const Picture want = Turned(p, rotation);
          ASSERT_EQ(got.width, want.width);
          ASSERT_EQ(got.height, want.height);
          ASSERT_EQ(got.px, want.px);
        }
      }
}

// Moving a tile changes only its place: its packed block (in memory or a work file) is not rewritten.
TEST_F(TileReadWrite, MoveKeepsPixelsAndPackedBlock) {
  for (int bits : kBits)
    for (int codec : {CodecsOf(bits)[0], 256}) {
      SCOPED_TRACE(testing::Message() << bits << "-bit codec " << codec);
      const Picture p = Random(bits, 13, 7, bits + codec);
      auto tile = MakeTile(p, codec, 512, 1024);
      const CDibComp* block = tile->GetBlock();
      const BYTE* packed = block->GetData();
      tile->MoveTo(POINT{3, 4});
      EXPECT_EQ(tile->GetRect().left, 3);
      EXPECT_EQ(tile->GetRect().top, 4);
      EXPECT_EQ(tile->GetRect().right, 16);
      EXPECT_EQ(tile->GetRect().bottom, 11);
      EXPECT_EQ(tile->GetBlock(), block);
      EXPECT_EQ(tile->GetBlock()->GetData(), packed);
      EXPECT_EQ(ReadBack(*tile, bits, 0).px, p.px);
    }
}

// Reads that take their buffers from a pool give them back at the end of the access, a turned read
// its unpacked copy too, and the next read reuses them.
TEST_F(TileReadWrite, PooledReadsReuseBuffers) {
  for (int bits : kBits)
    for (int codec : CodecsOf(bits))
      for (unsigned rotation : {0u, 90u, 180u, 270u}) {
        SCOPED_TRACE(testing::Message() << bits << "-bit codec " << codec << " rot " << rotation);
        const Picture p = Random(bits, 21, 11, bits * 7 + codec);
        auto tile = MakeTile(p, codec);
        CTileBufferPool pool;
        tile->UseBufferPool(&pool);
        const Picture first = ReadBack(*tile, bits, rotation);
        EXPECT_EQ(first.px, Turned(p, rotation).px);
        const size_t kept = pool.FreeCount();
        EXPECT_GE(kept, 1u);
        tile->UseBufferPool(&pool);
        tile->BeginRead(rotation, CTile::kBackward);
        EXPECT_LT(pool.FreeCount(), kept);
        tile->EndAccess(1);
        EXPECT_EQ(pool.FreeCount(), kept);
        // Without the pool named again, the next access allocates and frees on its own.
        EXPECT_EQ(ReadBack(*tile, bits, rotation).px, first.px);
        EXPECT_EQ(pool.FreeCount(), kept);
      }
}

// Lines taken straight from a plain block come as a read access in that fill order gives them.
TEST_F(TileReadWrite, PlainLinesMatchAReadAccess) {
  for (int bits : kBits)
    for (int codec : {0, 256, CodecsOf(bits)[bits == 24 ? 1 : 0]}) {
      SCOPED_TRACE(testing::Message() << bits << "-bit codec " << codec);
      auto tile = MakeTile(Random(bits, 13, 7, bits + 5), codec);
      const bool plain = codec == kCodecCopy;
      EXPECT_EQ(tile->HasPlainRows(), plain);
      EXPECT_EQ(tile->PlainPixels() != nullptr, plain);
      const int stride = tile->GetStride();
      for (unsigned order : {CTile::kBackward, CTile::kForward}) {
        std::vector<BYTE> accessed(size_t(stride) * 7), straight(accessed.size(), 0xEE), block(accessed.size(), 0xEE);
        tile->BeginRead(0, order);
        EXPECT_FALSE(tile->HasPlainRows()) << "a loaded tile is read through its buffer";
        for (int j = 0; j < 7; ++j) EXPECT_EQ(tile->ReadLinesStrided(accessed.data() + j * stride, 1, 0, stride), 1);
        tile->EndAccess(1);
        for (int j = 0; j < 7; ++j)
          EXPECT_EQ(tile->ReadPlainLines(straight.data() + j * stride, j, 1, 0, order), plain ? 1 : 0);
        if (!plain) continue;
        EXPECT_EQ(straight, accessed);
        // A block of lines after the first two lands in buffer order, as ReadLinesStrided puts it.
        EXPECT_EQ(tile->ReadPlainLines(block.data(), 2, 9, stride, order), 5);
        for (int j = 0; j < 5; ++j) {
          const int line = order == CTile::kForward ? 2 + j : 6 - j;  // index of the accessed line
          EXPECT_EQ(0, std::memcmp(block.data() + j * stride, accessed.data() + line * stride, stride)) << j;
        }
      }
    }
}

// Tiles turned one after another through one spare, as an image turns its tiles: every turn gives
// the picture turned (sizes across the turning blocks, single rows and columns, rows with and
// without padding), and a plain tile hands its old pixels on and is turned into the memory the tile
// before it left when that is its size.
TEST_F(TileReadWrite, TurnsThroughASpare) {
  const std::pair<int, int> sizes[] = {{128, 128}, {128, 128}, {100, 67}, {67, 100}, {1, 64}, {64, 1},
                                       {31, 37}, {37, 31}, {4, 5}, {5, 4}};
  for (int bits : kBits)
    for (int codec : CodecsOf(bits)) {
      CTile::TurnSpare spare;
      for (auto [w, h] : sizes)
        for (unsigned angle : {90u, 180u, 270u}) {
          SCOPED_TRACE(testing::Message() << bits << "-bit codec " << codec << " " << w << "x" << h << " rot " << angle);
          const Picture p = Random(bits, w, h, w * 7 + h + angle);
          auto tile = MakeTile(p, codec, 512, 1024);
          const BYTE* old = tile->GetBlock()->GetData();
          const BYTE* offered = spare.data.get();
          const int64_t offeredSize = offered ? spare.size : 0;
          ASSERT_EQ(tile->Rotate(angle, POINT{7, 9}, &spare), 1);
          const Picture want = Turned(p, angle);
          EXPECT_EQ(tile->GetRect().left, 7);
          EXPECT_EQ(tile->GetRect().top, 9);
          EXPECT_EQ(tile->GetWidth(), want.width);
          EXPECT_EQ(tile->GetRows(), want.height);
          if (codec == kCodecCopy) {
            EXPECT_TRUE(tile->HasPlainRows());
            EXPECT_EQ(spare.data.get(), old);
            EXPECT_EQ(spare.size, int64_t{Stride(bits, w)} * h);
            if (offeredSize == int64_t{tile->GetStride()} * tile->GetRows()) {
              EXPECT_EQ(tile->GetBlock()->GetData(), offered);
            }
          }
          EXPECT_EQ(ReadBack(*tile, bits, 0).px, want.px);
        }
    }
}

TEST(TileBufferPool, TakesTheSmallestBufferThatFits) {
  CTileBufferPool pool;
  int64_t size = 0;
  auto a = pool.Take(200, size);
  EXPECT_EQ(size, 200);
  auto b = pool.Take(150, size);
  const BYTE* smaller = b.get();
  pool.Give(std::move(a), 200);
  pool.Give(std::move(b), 150);
  auto c = pool.Take(100, size);
  EXPECT_EQ(c.get(), smaller);
  EXPECT_EQ(size, 150);
  auto d = pool.Take(300, size);
  EXPECT_EQ(size, 300);
  EXPECT_EQ(pool.FreeCount(), 1u);
  pool.Clear();
  EXPECT_EQ(pool.FreeCount(), 0u);
}

TEST(Tile, QuarterTurnOfThreeByTwo) {
  // 1 2 3 / 4 5 6: read turned by 90, the first line is the rightmost column from the top: 3 6.
  Picture p{8, 3, 2, {1, 2, 3, 4, 5, 6}};
  auto tile = MakeTile(p, 0);
  const Picture got = ReadBack(*tile, 8, 90);
  EXPECT_EQ(got.height, 3);
  EXPECT_EQ(got.width, 2);
  EXPECT_EQ(got.px, (std::vector<uint32_t>{3, 6, 2, 5, 1, 4}));
}

TEST(Tile, FillOrdersAndPartialWrites) {
  const Picture p = Random(8, 5, 6, 7);
  // Order 1 fills from the buffer start (the bottom row); missing rows read back as 0.
  CTile8Bpp forward;
  forward.BeginWrite(RECT{0, 10, 5, 16}, 2, CTile::kForward);
  for (int y = 5; y >= 3; --y) forward.WriteLines(Row(p, y).data(), 1);
  EXPECT_EQ(forward.GetLineCount(), 3);
  forward.EndAccess(1);
  EXPECT_EQ(forward.GetRows(), 6);
  const Picture f = ReadBack(forward, 8, 0);
  for (int y = 0; y < 6; ++y)
    for (int x = 0; x < 5; ++x) EXPECT_EQ(f.At(x, y), y < 3 ? 0u : p.At(x, y)) << x << "," << y;
  // Order 0 keeps its top and shrinks to the lines written; a batch keeps its own order.
  CTile8Bpp backward;
  backward.BeginWrite(RECT{0, 10, 5, 16}, 2, CTile::kBackward);
  std::vector<uint8_t> two = Row(p, 1);
  const auto r0 = Row(p, 0);
  two.insert(two.begin(), r0.begin(), r0.end());  // buffer order: lower line first
  EXPECT_EQ(backward.WriteLines(two.data(), 2), 2);
  EXPECT_EQ(backward.WriteLines(two.data(), 5), 0) << "does not fit";
  backward.EndAccess(1);
  EXPECT_EQ(backward.GetRect().top, 10);
  EXPECT_EQ(backward.GetRect().bottom, 12);
  const Picture b = ReadBack(backward, 8, 0);
  for (int x = 0; x < 5; ++x) {
    EXPECT_EQ(b.At(x, 0), p.At(x, 1));
    EXPECT_EQ(b.At(x, 1), p.At(x, 0));
  }
  // Abandoning a write leaves no packed block.
  CTileMono dropped;
  dropped.BeginWrite(RECT{0, 0, 8, 8}, 1, CTile::kBackward);
  dropped.EndAccess(0);
  EXPECT_EQ(dropped.GetBlock(), nullptr);
}

TEST(Tile, OneBitRowPrimitives) {
  CTileMono t;
  // Mirroring twice restores every byte value, for widths that are not a multiple of 8 too.
  for (int width : {1, 3, 8, 13, 16, 21}) {
    for (int v = 0; v < 256; ++v) {
      uint8_t row[4] = {static_cast<uint8_t>(v), static_cast<uint8_t>(255 - v), static_cast<uint8_t>(v * 7), 0};
      const int used = (width + 7) / 8;
      for (int i = used; i < 4; ++i) row[i] = 0;
      if (width % 8) row[used - 1] &= static_cast<uint8_t>(0xFF << (8 - width % 8));
      uint8_t before[4];
      std::memcpy(before, row, 4);
      t.MirrorLine(row, width);
      if (width > 1) {
        EXPECT_EQ((row[0] >> 7) & 1, (before[(width - 1) / 8] >> (7 - (width - 1) % 8)) & 1);
      }
      t.MirrorLine(row, width);
      ASSERT_EQ(0, std::memcmp(row, before, 4)) << "width " << width << " value " << v;
    }
  }
  // A combine on a row of width 10 keeps the 6 low bits of the second byte 0.
  uint8_t d[2] = {0x00, 0x00}, s[2] = {0xFF, 0xFF};
  t.OrLine(d, s, 10);
  EXPECT_EQ(d[1], 0xC0);
  t.XnorLine(d, s, 10);
  EXPECT_EQ(d[0], 0xFF);
  EXPECT_EQ(d[1], 0xC0);
  // PutBits: equal ends change nothing, reversed ends write the same range, other bits are kept.
  uint8_t row[3] = {0xAA, 0xAA, 0xAA}, src[2] = {0xFF, 0xFF};
  t.PutBits(row, 5, 5, src);
  EXPECT_EQ(row[0], 0xAA);
  uint8_t a[3] = {0, 0, 0}, b[3] = {0, 0, 0};
  t.PutBits(a, 3, 14, src);
  t.PutBits(b, 14, 3, src);
  EXPECT_EQ(0, std::memcmp(a, b, 3));
  EXPECT_EQ(a[0], 0x1F);
  EXPECT_EQ(a[1], 0xFC);
  EXPECT_EQ(a[2], 0x00);
  // GetBits at an odd position and ConcatBits join bit-exactly.
  const uint8_t bitsRow[3] = {0b10110011, 0b01011100, 0b11110000};
  uint8_t got[3] = {0, 0, 0};
  t.GetBits(got, bitsRow, 3, 14);
  EXPECT_EQ(got[0], 0b10011010);
  EXPECT_EQ(got[1], 0b11100000);
  uint8_t joined[3] = {0xFF, 0xFF, 0xFF};
  const uint8_t left[1] = {0b10100000}, right[1] = {0b11000000};
  EXPECT_EQ(t.ConcatBits(joined, left, 3, right, 2), 1);
  EXPECT_EQ(joined[0], 0b10111000);
  EXPECT_EQ(t.ConcatBits(joined, nullptr, 3, right, 2), 0);
  // ReverseBytes mirrors each byte and their order.
  uint8_t rev[3] = {0x01, 0x02, 0x80};
  t.ReverseBytes(rev, nullptr, 3);
  EXPECT_EQ(rev[0], 0x01);
  EXPECT_EQ(rev[1], 0x40);
  EXPECT_EQ(rev[2], 0x80);
}

TEST(Tile, BytePixelPrimitives) {
  CTile24Bpp t;
  uint8_t row[9];
  t.FillLine(row, 0x00332211, 3);
  EXPECT_EQ(row[0], 0x11);
  EXPECT_EQ(row[2], 0x33);
  const uint8_t src[9] = {1, 2, 3, 9, 9, 9, 4, 5, 6};
  // The key is blue << 16 | green << 8 | red.
  t.CopyTransparent(row, src, 3, 0x090909);
  EXPECT_EQ(row[0], 1);
  EXPECT_EQ(row[3], 0x11) << "keyed pixel not copied";
  EXPECT_EQ(row[6], 4);
  uint8_t m[9] = {1, 2, 3, 4, 5, 6, 7, 8, 9};
  t.MirrorLine(m, 3);
  EXPECT_EQ(m[0], 7);
  EXPECT_EQ(m[2], 9);
  EXPECT_EQ(m[6], 1);
  CTile8Bpp g;
  uint8_t d[5] = {0, 0, 0, 0, 0};
  const uint8_t s[5] = {5, 1, 5, 2, 5};
  g.CopyTransparent(d, s, 5, 5);
  EXPECT_EQ(d[1], 1);
  EXPECT_EQ(d[0], 0);
  uint8_t c[5] = {0, 0, 0, 0, 0};
  g.ConcatBits(c, s, 2, s + 3, 2);
  EXPECT_EQ(c[2], 2);
  EXPECT_EQ(c[3], 5);
}

TEST_F(TileReadWrite, WholeTileOperations) {
  for (int bits : kBits) {
    const int codec = CodecsOf(bits)[0];
    SCOPED_TRACE(bits);
    const Picture p = Random(bits, 21, 11, bits);
    // Rotate turns the stored pixels and moves the tile.
    for (unsigned angle : {90u, 180u, 270u}) {
      auto tile = MakeTile(p, codec);
      EXPECT_EQ(tile->Rotate(angle, POINT{7, 9}), 1);
      EXPECT_EQ(tile->GetRect().left, 7);
      EXPECT_EQ(tile->GetRect().top, 9);
      EXPECT_EQ(ReadBack(*tile, bits, 0).px, Turned(p, angle).px) << angle;
    }
    auto tile = MakeTile(p, codec);
    EXPECT_EQ(tile->Rotate(45, POINT{0, 0}), 0);
    EXPECT_EQ(ReadBack(*tile, bits, 0).px, p.px);
    // Mirroring twice restores; inverting twice restores, and padding stays 0 (checked on reading).
    tile->MirrorAndMove(POINT{3, 4});
    EXPECT_EQ(tile->GetRect().right, 24);
    const Picture mirrored = ReadBack(*tile, bits, 0);
    EXPECT_EQ(mirrored.At(0, 0), p.At(20, 0));
    tile->MirrorAndMove(POINT{0, 0});
    tile->Invert();
    const Picture inverted = ReadBack(*tile, bits, 0);
    const uint32_t mask = bits == 1 ? 1 : bits == 8 ? 0xFF : 0xFFFFFF;
    EXPECT_EQ(inverted.At(5, 6), ~p.At(5, 6) & mask);
    tile->Invert();
    EXPECT_EQ(ReadBack(*tile, bits, 0).px, p.px);
    // Copying a rectangle out, duplicating and appending.
    auto part = tile->CopyRect(RECT{3, 2, 12, 7});
    ASSERT_TRUE(part);
    EXPECT_EQ(part->GetCodecId(), 0);
    const Picture cut = ReadBack(*part, bits, 0);
    ASSERT_EQ(cut.width, 9);
    EXPECT_EQ(cut.At(0, 0), p.At(3, 2));
    EXPECT_EQ(cut.At(8, 4), p.At(11, 6));
    EXPECT_EQ(tile->CopyRect(RECT{3, 2, 22, 7}), nullptr);
    auto copy = tile->Duplicate();
    EXPECT_EQ(ReadBack(*copy, bits, 0).px, p.px);
    auto other = MakeTile(Random(bits, 6, 11, 99), codec);
    auto joined = tile->AppendRight(*other);
    ASSERT_TRUE(joined);
    const Picture j = ReadBack(*joined, bits, 0);
    ASSERT_EQ(j.width, 27);
    EXPECT_EQ(j.At(20, 3), p.At(20, 3));
    EXPECT_EQ(j.At(21, 3), ReadBack(*other, bits, 0).At(0, 3));
    EXPECT_EQ(tile->AppendRight(*part), nullptr);
    // Changing the codec keeps the pixels, in memory and in a work file.
    EXPECT_EQ(tile->ChangeCompression(256 + codec), 1);
    EXPECT_EQ(tile->GetCodecId(), 256 + codec);
    EXPECT_EQ(ReadBack(*tile, bits, 0).px, p.px);
    EXPECT_EQ(tile->Uncompress(), 1);
    EXPECT_EQ(ReadBack(*tile, bits, 0, codec == kCodecRle8).px, p.px);
  }
}

TEST(Tile, PasteAndLineParts) {
  const Picture p = Random(1, 40, 8, 3);
  auto dst = MakeTile(p, 1);
  const Picture q = Random(1, 13, 3, 4);
  auto src = MakeTile(q, 1, 100, 100);
  // The source moved by the offset must lie inside; otherwise nothing changes.
  EXPECT_EQ(dst->PasteTile(POINT{-100 + 30, -100 + 2}, *src, 0), 0);
  EXPECT_EQ(ReadBack(*dst, 1, 0).px, p.px);
  EXPECT_EQ(dst->PasteTile(POINT{-100 + 5, -100 + 2}, *src, 0), 1);
  Picture want = p;
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 13; ++x) want.px[(y + 2) * 40 + x + 5] = q.At(x, y);
  EXPECT_EQ(ReadBack(*dst, 1, 0).px, want.px);
  // Mode 3 (exclusive or) with the same source undoes the copy's bits into zeros.
  EXPECT_EQ(dst->PasteTile(POINT{-100 + 5, -100 + 2}, *src, 3), 1);
  const Picture x = ReadBack(*dst, 1, 0);
  for (int y = 0; y < 3; ++y)
    for (int i = 0; i < 13; ++i) EXPECT_EQ(x.At(i + 5, y + 2), 0u);
  // Line parts: out of range gives 0; an odd source offset is shifted in.
  uint8_t line[8] = {};
  EXPECT_EQ(dst->GetLinePart(line, 8, 0, 4), 0);
  EXPECT_EQ(dst->GetLinePart(line, 0, 4, 4), 0);
  EXPECT_EQ(dst->GetLinePart(line, 0, 0, 41), 0);
  const uint8_t ones[4] = {0x0F, 0xFF, 0xF0, 0x00};
  EXPECT_EQ(dst->PutLinePart(ones, 7, 10, 22, 4), 1);
  uint8_t back[4] = {};
  EXPECT_EQ(dst->GetLinePart(back, 7, 10, 22), 1);
  EXPECT_EQ(back[0], 0xFF);
  EXPECT_EQ(back[1], 0xF0);
}

TEST(Tile, StridedWritesAndCodecChanges) {
  // Rows taken from a wider image row: only the tile's pixels are copied, the padding stays 0.
  const Picture p = Random(24, 5, 4, 11);
  std::vector<uint8_t> image(4 * 40, 0xEE);
  for (int y = 0; y < 4; ++y) {
    const auto row = Row(p, y);
    std::memcpy(image.data() + y * 40, row.data(), 15);
  }
  CTile24Bpp tile;
  tile.BeginWrite(RECT{0, 0, 5, 4}, 0, CTile::kBackward);
  EXPECT_EQ(tile.WriteLinesStrided(image.data(), 3, 40), 3);
  EXPECT_EQ(tile.WriteLinesStrided(image.data(), 2, 40), 0) << "does not fit";
  EXPECT_EQ(tile.ChangeCompression(3), 0) << "refused while writing";
  EXPECT_EQ(tile.WriteLinesStrided(image.data() + 3 * 40, 1, 40), 1);
  EXPECT_EQ(tile.GetLineCount(), 4);
  tile.EndAccess(1);
  EXPECT_EQ(tile.GetLineCount(), 0);
  // A batch keeps its order in the buffer (bottom-up), and batches stack downward from the top.
  const Picture got = ReadBack(tile, 24, 0);
  for (int x = 0; x < 5; ++x) {
    EXPECT_EQ(got.At(x, 0), p.At(x, 2));
    EXPECT_EQ(got.At(x, 1), p.At(x, 1));
    EXPECT_EQ(got.At(x, 2), p.At(x, 0));
    EXPECT_EQ(got.At(x, 3), p.At(x, 3)) << "the last batch stacks below";
  }
  // Compress packs with the run-length code in every kind.
  EXPECT_EQ(tile.Compress(), 1);
  EXPECT_EQ(tile.GetCodecId(), kCodecRunLength);
  EXPECT_EQ(ReadBack(tile, 24, 0).px, got.px);
  CTileMono empty;
  EXPECT_EQ(empty.ChangeCompression(0), 0) << "no packed block";
}
