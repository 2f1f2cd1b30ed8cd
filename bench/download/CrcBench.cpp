// The firmware file's CRC as the download dialog shows it: a 16 MB file read and summed (the goal
// is under 50 ms), and the sum alone over the same bytes in memory.

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "download/DownloadSteps.h"

namespace {

constexpr size_t kBytes = size_t{16} << 20;

std::vector<uint8_t> Bytes() {
  std::vector<uint8_t> bytes(kBytes);
  uint32_t x = 85;
  for (auto& b : bytes) {
    x = x * 1664525u + 1013904223u;
    b = static_cast<uint8_t>(x >> 24);
  }
  return bytes;
}

void BM_FileCrc16MB(benchmark::State& state) {
  const auto path = std::filesystem::temp_directory_path() / ("crc-bench-" + std::to_string(::getpid()) + ".x");
  {
    const auto bytes = Bytes();
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), kBytes);
  }
  for (auto _ : state) benchmark::DoNotOptimize(dl::FileCrc(path));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kBytes));
  std::filesystem::remove(path);
}
BENCHMARK(BM_FileCrc16MB)->Unit(benchmark::kMillisecond);

void BM_Crc16InMemory(benchmark::State& state) {
  const auto bytes = Bytes();
  for (auto _ : state) benchmark::DoNotOptimize(dl::Crc16(bytes));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kBytes));
}
BENCHMARK(BM_Crc16InMemory)->Unit(benchmark::kMillisecond);

}  // namespace
