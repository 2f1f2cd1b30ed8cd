// Runs on its own: it replaces the global allocator to make one chosen allocation fail.
#include <gtest/gtest.h>

#include <cstdlib>
#include <new>

#include "Raster.h"
#include "TestDib.h"

namespace {
std::size_t g_failSize = 0;  // the next allocation of exactly this many bytes fails
}

// Out of line, so that the compiler does not pair a new expression with the free below.
__attribute__((noinline)) void* operator new(std::size_t size) {
  if (g_failSize != 0 && size == g_failSize) {
    g_failSize = 0;
    throw std::bad_alloc();
  }
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}
__attribute__((noinline)) void operator delete(void* p) noexcept { std::free(p); }
__attribute__((noinline)) void operator delete(void* p, std::size_t) noexcept { std::free(p); }

// When the smaller grid of a short write cannot be made, the write fails as a whole: the image
// is not left with tile rows that never received a line.
TEST(DibTrim, FailedGridAllocationFailsTheWrite) {
  constexpr int kColumns = 5;
  const Raster src = Pattern(kColumns * 512, 1100, 24, 1);
  CTestDib dib(24);
  ASSERT_EQ(dib.Create(src.w, src.h, 0), 1);
  WriteRaster(dib, src, 0, 100, 300);
  g_failSize = kColumns * sizeof(void*);  // one kept tile row
  EXPECT_THROW(dib.EndAccess(1), std::bad_alloc);
  g_failSize = 0;
  EXPECT_EQ(dib.IsWriting(), 0);
  EXPECT_EQ(dib.BeginAccess(0, 0), 0);
  std::vector<BYTE> line(src.w * 3);
  EXPECT_EQ(dib.ReadLines(line.data(), 1), 0);

  // The object is usable again.
  ASSERT_EQ(dib.Create(src.w, src.h, 0), 1);
  WriteRaster(dib, src, 0, 100, 300);
  dib.EndAccess(1);
  EXPECT_TRUE(SameRaster(Rows(src, 0, 300), ReadRaster(dib, 24, 0, 0, 300)));
}

// A write whose tiles cannot be made fails, and its end leaves nothing to read.
TEST(DibTrim, FailedWriteCannotBeCommitted) {
  const Raster src = Pattern(600, 700, 8, 2);
  CTestDib dib(8);
  ASSERT_EQ(dib.Create(src.w, src.h, 0), 1);
  WriteRaster(dib, src, 0, 100, 500);
  std::vector<BYTE> buf(600 * 100);
  // The last band's first tile (its pixel buffer would come from those the first band gave back).
  g_failSize = sizeof(CTile8Bpp);
  EXPECT_THROW(dib.WriteLines(buf.data(), 100), std::bad_alloc);
  g_failSize = 0;
  EXPECT_EQ(dib.WriteLines(buf.data(), 100), 0);
  EXPECT_EQ(dib.EndAccess(1), 0);
  EXPECT_EQ(dib.BeginAccess(0, 0), 0);
}
