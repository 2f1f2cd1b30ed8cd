#pragma once
// The full colour page of the image-command benchmarks: 14,032 x 20,000 pixels (A0 at 400 dpi,
// about 840 MB), each row filled by the caller; KELDA_BENCH_ROWS sets a shorter page.

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <memory>
#include <vector>

#include "image/Dib24Bpp.h"

namespace benchpage {

constexpr int kWidth = 14032;

inline int Rows() {
  const char* rows = std::getenv("KELDA_BENCH_ROWS");
  return rows ? std::max(1, std::atoi(rows)) : 20000;
}

// fill(y, row) writes the blue, green, red bytes of row y.
inline std::unique_ptr<img::CDib> MakePage(const std::function<void(int, BYTE*)>& fill) {
  auto dib = std::make_unique<img::CDib24Bpp>();
  dib->Create(kWidth, Rows(), nullptr, 0, 0, 0, 0, 0, 0);
  std::vector<BYTE> row(size_t(dib->GetLineStride()) + 4);
  for (int y = 0; y < dib->GetHeight(); ++y) {
    fill(y, row.data());
    dib->WriteLines(row.data(), 1);
  }
  dib->EndAccess(1);
  return dib;
}

}  // namespace benchpage
