#pragma once
// Second-generation colour matching: tables built from the raw 12-bit measurements with a sampling
// density that follows each chart cell's size, tetrahedral interpolation per pixel, and the
// conversion of every node to standard RGB when the scan asks for it.

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "scanner/color/ColorMatching.h"

namespace nk {

class CColorMatching2 : public CColorMatching {
 public:
  CColorMatching2() = default;

  int ConvertLine(BYTE* pixels, std::size_t bytes) override;
  int ConvertPlanes(const std::array<const BYTE*, 3>& planes, BYTE* out, std::size_t pixels) override;
  void ReadyLineConversion() override;
  // Models 16 and 17 through their Lab table; the device-colour models through their polynomial
  // or matrix (`option` as its mode), those without calibration data from the node positions.
  int Prepare(int modelIndex, int firmwareVersion, int variant, int option) override;
  int ReadCacheFile(std::span<const BYTE> page) override;
  int WriteCacheFile(std::span<const BYTE> page) override;
  void BuildTables(const BYTE* block) override;
  GridPoint ComputeGridPoint(int segment, int a, int b, int c) override;

 protected:
  explicit CColorMatching2(WithoutSegmentTables tag) : CColorMatching(tag) {}

 private:
  void BuildSegment(const BYTE* block, int segment);
  // The segments' nodes packed for the line conversion, remade after the nodes changed; false when
  // a node does not fit a 16-bit lane, where the packed sum would not be exact.
  bool PackSegments();

  std::vector<uint64_t> segmentsPacked_;
  uint64_t packedVersion_ = ~uint64_t{0};
  bool packedUsable_ = false;
};

// The tetrahedron of a cell for each of the 64 fraction triples (f0, f1, f2), 0-3 each: the offsets
// of its two inner corners from c000 and the fractions by falling size. Looked up per pixel, it
// spares the ordering of the fractions in the colour loops.
struct Tetrahedron {
  std::ptrdiff_t offsetA, offsetB;
  int fa, fb, fc;
};

constexpr std::array<Tetrahedron, 64> MakeTetrahedra() {
  constexpr std::ptrdiff_t kStride[3] = {kTableNodes * kTableNodes * 3, kTableNodes * 3, 3};
  std::array<Tetrahedron, 64> t{};
  for (int code = 0; code < 64; ++code) {
    const int f[3] = {code >> 4, (code >> 2) & 3, code & 3};
    // Equal fractions give the same result in either order.
    int order[3] = {0, 1, 2};
    auto swap = [&order](int a, int b) {
      const int keep = order[a];
      order[a] = order[b];
      order[b] = keep;
    };
    if (f[order[0]] < f[order[1]]) swap(0, 1);
    if (f[order[1]] < f[order[2]]) swap(1, 2);
    if (f[order[0]] < f[order[1]]) swap(0, 1);
    t[code].offsetA = kStride[order[0]];
    t[code].offsetB = kStride[order[0]] + kStride[order[1]];
    t[code].fa = f[order[0]];
    t[code].fb = f[order[1]];
    t[code].fc = f[order[2]];
  }
  return t;
}

inline constexpr std::array<Tetrahedron, 64> kTetrahedra = MakeTetrahedra();

// The corners of each fraction triple's tetrahedron in nodes, with the weights of c000, cA, cB and
// c111: c000 + (fa·(cA − c000) + fb·(cB − cA) + fc·(c111 − cB)) >> 2 is the same as
// ((4 − fa)·c000 + (fa − fb)·cA + (fb − fc)·cB + fc·c111) >> 2, whose terms are never negative for
// nodes that are not: the three components of a node packed side by side, in fields wide enough for
// four times the largest node, interpolate in one integer sum.
struct PackedCorners {
  uint32_t offsetA, offsetB;
  uint32_t w000, wA, wB, w111;
};

constexpr std::array<PackedCorners, 64> MakePackedCorners() {
  std::array<PackedCorners, 64> c{};
  for (std::size_t code = 0; code < 64; ++code) {
    const Tetrahedron& t = kTetrahedra[code];
    c[code] = {static_cast<uint32_t>(t.offsetA / 3), static_cast<uint32_t>(t.offsetB / 3),
               static_cast<uint32_t>(4 - t.fa), static_cast<uint32_t>(t.fa - t.fb), static_cast<uint32_t>(t.fb - t.fc),
               static_cast<uint32_t>(t.fc)};
  }
  return c;
}

inline constexpr std::array<PackedCorners, 64> kPackedCorners = MakePackedCorners();

// Per axis and byte: the node offset of the byte's cell above bit 6, its fraction in the bits of
// the axis in the fraction code of kPackedCorners. The sum over a pixel's three axes gives
// its cell's node index and its code at once.
struct AxisCells {
  uint32_t step[3][256];
};

constexpr AxisCells MakeAxisCells() {
  constexpr uint32_t kStride[3] = {kTableNodes * kTableNodes, kTableNodes, 1};
  AxisCells t{};
  for (int k = 0; k < 3; ++k)
    for (uint32_t b = 0; b < 256; ++b) t.step[k][b] = (b >> 2) * kStride[k] << 6 | (b & 3) << (4 - 2 * k);
  return t;
}

inline constexpr AxisCells kAxisCells = MakeAxisCells();

// Tetrahedral interpolation in a 65-node table at node (i0, i1, i2) with fractions 0-3: the result
// per component before scaling, c000 + ((fa·(cA − c000) + fb·(cB − cA) + fc·(c111 − cB)) >> 2).
template <typename T>
inline void InterpolateTetrahedral(const T* table, int i0, int i1, int i2, int f0, int f1, int f2, int32_t out[3]) {
  constexpr std::ptrdiff_t kCorner111 = (kTableNodes * kTableNodes + kTableNodes + 1) * 3;
  const Tetrahedron& t = kTetrahedra[(f0 << 4) | (f1 << 2) | f2];
  const T* c000 = table + NodeIndex(i0, i1, i2) * 3;
  const T* cA = c000 + t.offsetA;
  const T* cB = c000 + t.offsetB;
  const T* c111 = c000 + kCorner111;
  for (int k = 0; k < 3; ++k) {
    const int32_t sum = t.fa * (int32_t{cA[k]} - int32_t{c000[k]}) + t.fb * (int32_t{cB[k]} - int32_t{cA[k]}) +
                        t.fc * (int32_t{c111[k]} - int32_t{cB[k]});
    out[k] = int32_t{c000[k]} + (sum >> 2);
  }
}

}  // namespace nk
