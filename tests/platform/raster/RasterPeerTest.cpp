/*
 * Checks the 1-bit AND, OR and XOR blits against netpbm's pamarith. Two random bitmaps are saved
 * as PBM files and combined twice, by BitBlt between memory contexts and by the program, and both
 * results must be equal as PBM data, byte for byte. Where the tool is not found on the PATH the
 * test is skipped.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <random>
#include <string>

#include "platform/raster/Gdi.h"
#include "tests/filters/FilterTestUtil.h"

using namespace plat;

namespace {

bool HaveProgram(const std::string& name) {
  const char* path = std::getenv("PATH");
  const std::string dirs = path ? path : "";
  // The last entry ends at the end of the string, and start then moves one past it, which stops
  // the loop. "/bin:/usr/bin" has 13 characters: the entries start at 0 and 5, and the next start
  // is 14. Empty entries are passed over.
  for (size_t start = 0; start <= dirs.size();) {
    size_t end = dirs.find(':', start);
    if (end == std::string::npos) end = dirs.size();
    const std::string dir = dirs.substr(start, end - start);
    if (!dir.empty() && access((dir + "/" + name).c_str(), X_OK) == 0) return true;
    start = end + 1;
  }
  return false;
}

// PBM marks black with 1; our 1-bit bitmaps mark white.
std::string ToPbm(const CBitmap& bm) {
  // Rows are rounded up to whole bytes, so 77 pixels take 10. The leftmost pixel is the highest
  // bit: x = 10 sets 0x80 >> 2 = 0x20 in byte 1. Unused bits at the end stay 0.
  const int rowBytes = (bm.Width() + 7) / 8;
  flt::test::Bytes rows(static_cast<size_t>(rowBytes) * bm.Height(), 0);
  for (int y = 0; y < bm.Height(); ++y)
    for (int x = 0; x < bm.Width(); ++x)
      if (!bm.GetValue(x, y)) rows[y * rowBytes + x / 8] |= static_cast<uint8_t>(0x80 >> (x % 8));
  return flt::test::MakePbm(bm.Width(), bm.Height(), rows);
}

}  // namespace

// Odd sizes, so that the rows end inside a byte and a word.
TEST(RasterPeer, OneBitAndOrXorEqualPamarith) {
  if (!HaveProgram("pamarith")) GTEST_SKIP() << "netpbm's pamarith is not installed";
  constexpr int kWidth = 77, kHeight = 13;
  // A fixed seed gives the same two pictures on each run.
  std::mt19937 rng(21);
  UniqueBitmap a(CreateBitmap(kWidth, kHeight, 1, 1, nullptr)), b(CreateBitmap(kWidth, kHeight, 1, 1, nullptr));
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) {
      a->SetValue(x, y, rng() & 1 ? 0xFFFFFF : 0);
      b->SetValue(x, y, rng() % 3 ? 0xFFFFFF : 0);
    }
  flt::test::ScratchDir dir;
  const std::string pa = ToPbm(*a), pb = ToPbm(*b);
  flt::test::WriteAll(dir.File("a.pbm"), flt::test::Bytes(pa.begin(), pa.end()));
  flt::test::WriteAll(dir.File("b.pbm"), flt::test::Bytes(pb.begin(), pb.end()));
  // netpbm's programs see a PBM pixel as a sample with 1 for white, as in our bitmaps, so the
  // options pair directly with the raster codes.
  const struct {
    DWORD rop;
    const char* option;
  } cases[] = {{SRCAND, "-and"}, {SRCPAINT, "-or"}, {SRCINVERT, "-xor"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.option);
    UniqueBitmap result(CreateBitmap(kWidth, kHeight, 1, 1, nullptr));
    UniqueDC src(CreateCompatibleDC(nullptr)), dst(CreateCompatibleDC(nullptr));
    HBITMAP oldSrc = SelectObject(src.get(), a.get());
    HBITMAP oldDst = SelectObject(dst.get(), result.get());
    // The destination holds b; the source a is combined into it.
    HDC copy = CreateCompatibleDC(nullptr);
    HBITMAP oldCopy = SelectObject(copy, b.get());
    ASSERT_TRUE(BitBlt(dst.get(), 0, 0, kWidth, kHeight, copy, 0, 0, SRCCOPY));
    SelectObject(copy, oldCopy);
    DeleteDC(copy);
    ASSERT_TRUE(BitBlt(dst.get(), 0, 0, kWidth, kHeight, src.get(), 0, 0, c.rop));
    // The first bitmaps go back into the contexts so that `result` and `a` are no longer selected
    // when they are deleted.
    SelectObject(src.get(), oldSrc);
    SelectObject(dst.get(), oldDst);
    std::string peer;
    ASSERT_TRUE(flt::test::RunTool({"pamarith", c.option, dir.File("a.pbm"), dir.File("b.pbm")}, &peer));
    EXPECT_EQ(ToPbm(*result), peer);
  }
}
