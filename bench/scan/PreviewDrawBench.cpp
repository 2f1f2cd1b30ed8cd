// The preview window's drawing of one block of scanned lines beside a memcpy of the same bytes:
// 255 colour rows of 14,032 pixels (10,734,480 bytes) shrunk into a display 600 pixels wide.

#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "platform/ui/test/Harness.h"
#include "scan/ScanSettings.h"
#include "scan/pages/ScanPreview.h"

namespace {

// Feeds the same synthetic block to the preview's DrawLines and to a plain memcpy. Both report
// bytes per second over the full source block, so the two rates compare directly. The block is
// built before the timed loops.
constexpr int kWidth = 14032;
constexpr int kBlock = 255;
constexpr int kLines = 20000;

// Rows are padded to 4 bytes: 24 * 14,032 bits give a stride of 42,096 bytes, here exactly three
// per pixel.
std::vector<BYTE> Block(int* stride) {
  *stride = ((24 * kWidth + 31) / 32) * 4;
  std::vector<BYTE> rows(static_cast<size_t>(*stride) * kBlock);
  for (size_t i = 0; i < rows.size(); ++i) rows[i] = static_cast<BYTE>(i * 7 + i / 4099);
  return rows;
}

void BM_PreviewDrawLines(benchmark::State& state) {
  ui::test::Harness harness;
  // Declared before the view, which keeps a pointer to it, so it is destroyed after the view.
  scan::CScanSettings settings;
  settings.m_nOutput = 5;
  settings.m_bForwardScan = 1;
  scan::CScanPreview view;
  view.Create(nullptr, RECT{0, 0, 600, 856}, ui::WS_VISIBLE, 1);
  view.m_pSettings = &settings;
  view.m_rcDisplay = RECT{0, 0, 600, 856};
  if (view.CreateImage(kWidth, kLines, 24, 0) != 0) {
    state.SkipWithError("no scan image");
    return;
  }
  int stride = 0;
  const std::vector<BYTE> rows = Block(&stride);
  int line = 0;
  for (auto _ : state) {
    view.DrawLines(line, kBlock, rows.data(), stride);
    // The modulus keeps line at 19,744 or below, so a block of 255 rows ends inside the
    // 20,000-line image.
    line = (line + kBlock) % (kLines - kBlock);
    if (line == 0) view.SetScanPosition(0);
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(rows.size()));
}
BENCHMARK(BM_PreviewDrawLines)->Unit(benchmark::kMillisecond);

void BM_MemcpyOfTheBlock(benchmark::State& state) {
  int stride = 0;
  const std::vector<BYTE> rows = Block(&stride);
  std::vector<BYTE> copy(rows.size());
  for (auto _ : state) {
    std::memcpy(copy.data(), rows.data(), rows.size());
    benchmark::DoNotOptimize(copy.data());
    // Makes the compiler treat the copied bytes as used, so it cannot drop the memcpy.
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(rows.size()));
}
BENCHMARK(BM_MemcpyOfTheBlock)->Unit(benchmark::kMillisecond);

}  // namespace


