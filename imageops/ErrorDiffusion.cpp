/*
 * Turns ink rows into 1-bit rows: each pixel adds its ink to the errors of its neighbours, is
 * compared with a partly random threshold and passes on what is left. Init sets up size, table and
 * generator before it runs warm-up rows through ConvertLine, which needs all three. An empty
 * errorRow means that Init has not succeeded, and ConvertLine then writes nothing.
 */
#include "imageops/ErrorDiffusion.h"

#include <algorithm>
#include <new>

#include "imageops/BitRow.h"
#include "imageops/GreyTable.h"

namespace imgops {
namespace {

constexpr int kWarmUpRows = 60;
constexpr int kWarmUpInk = 4;

int64_t RoundUp16(int64_t n) { return (n + 15) / 16 * 16; }

}  // namespace

BOOL CErrorDiffusion::Init(const ConvertDepthInfo* info) {
  errorRow.clear();
  if (!CopyGreyTable(greyTable, *info, 0)) return FALSE;
  TakeSize(*info);
  threshold = static_cast<BYTE>(info->threshold);
  if (bitsPerPixel != 8 && bitsPerPixel != 24) return FALSE;
  try {
    const int64_t w = std::max(width, 0);
    errorRow.assign(static_cast<size_t>(8 * ((w + 7) / 8) + 16), 0);
    seed = 1;
    seedCounter = 1;
    NextNoise();
    NextNoise();
    Prime();
  } catch (const std::bad_alloc&) {
    greyTable.clear();
    errorRow.clear();
    return FALSE;
  }
  return TRUE;
}

void CErrorDiffusion::Prime() {
  BYTE w = kWarmUpInk;
  if (!greyTable.empty()) {
    // With a table the warm-up pixel has to be an index whose ink is kWarmUpInk; index 0 serves
    // when no entry has it.
    const auto it = std::find(greyTable.begin(), greyTable.end(), BYTE(kWarmUpInk));
    w = it == greyTable.end() ? 0 : static_cast<BYTE>(it - greyTable.begin());
  }
  const int64_t pixelBytes = bitsPerPixel == 24 ? 3 : 1;
  const std::vector<BYTE> warmUp(static_cast<size_t>(RoundUp16(pixelBytes * std::max(width, 0))), w);
  std::vector<BYTE> scratch(static_cast<size_t>(BitRowBytes(width)) + 1);
  for (int i = 0; i < kWarmUpRows; ++i) ConvertLine(scratch.data(), warmUp.data());
}

int CErrorDiffusion::NextNoise() {
  // The counter wraps as a 32-bit counter; 2^31 is a multiple of 512, so the pattern runs on unbroken
  // through the wrap of a very long document.
  const uint32_t c = static_cast<uint32_t>(seedCounter);
  seedCounter = static_cast<int>(c + 1u);
  if ((c & 511u) == 0) seed += 2777;
  seed = (seed * 173 + 5531) & 0x7FFF;
  return seed;
}

template <class Ink>
int CErrorDiffusion::Diffuse(BYTE* dst, Ink ink) {
  int16_t* E = errorRow.data();
  int64_t p = 0;
  int carried = E[0];
  unsigned a = 0;
  BYTE* out = dst;
  for (; p < width; ++p) {
    a <<= 1;
    // E[p + 1] is the error of the pixel above, and the next three belong to the pixels on its
    // right. In sixteenths, the left neighbour weighs 8, the one above 5 and the other three 1
    // each.
    int e = (((((E[p + 1] + E[p + 2] + E[p + 3] + E[p + 4]) >> 2) + E[p + 1]) >> 1) + carried) >> 1;
    const int v = ink(p);
    // Full ink and no ink ignore the error, so solid and blank areas get no stray dots; they draw
    // no noise either.
    if (v == 255) {
      a += 1;
    } else if (v != 0) {
      e += 32 * v;
      const int s = NextNoise();
      // Errors count 32 per ink step, so a dot takes away 32 * 255 = 8160. Ink 64 without earlier
      // error gives e = 2048 against a threshold between 1024 and 3071.
      if (e > (s >> 4) + 16 * v) {
        a += 1;
        e -= 8160;
      }
    }
    E[p] = static_cast<int16_t>(carried);
    carried = e;
    if ((p + 1) % 8 == 0) *out++ = static_cast<BYTE>(a);
  }
  E[p] = static_cast<int16_t>(carried);
  // The first pixel's error becomes the left error that starts the next row, and the last one is
  // repeated for reads past the right edge.
  E[0] = E[1];
  E[p + 1] = E[p];
  const int m = static_cast<int>(p % 8);
  if (m != 0) *out++ = static_cast<BYTE>(a << (8 - m));
  for (int i = 0; i < 3; ++i) NextNoise();
  return static_cast<int>(out - dst);
}

int CErrorDiffusion::ConvertLine(BYTE* dst, const BYTE* src) {
  if (errorRow.empty()) return 0;
  if (bitsPerPixel == 24)
    return Diffuse(dst, [src](int64_t i) {
      const BYTE* px = src + 3 * i;
      return 255 - ((5 * px[2] + 9 * px[1] + 2 * px[0]) >> 4);
    });
  if (bitsPerPixel != 8) return 0;
  if (greyTable.empty()) return Diffuse(dst, [src](int64_t i) { return int(src[i]); });
  const BYTE* table = greyTable.data();
  return Diffuse(dst, [src, table](int64_t i) { return int(table[src[i]]); });
}

}  // namespace imgops
