// A folder of 10,000 images in the file browser. Warm: opening it with its cache against reading
// and unpacking the cache file alone, and the memory the open adds against the file's size plus
// one block of rows. Cold: building every thumbnail from the files against reading the same rows
// through the filters alone. Each pair is measured side by side, alternating, in one run; the
// counters give the ratios the goals are stated in.

#include <malloc.h>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "app/FrameOptions.h"
#include "app/PageImage.h"
#include "bench/ResidentMemory.h"
#include "browse/BrowseDoc.h"
#include "browse/ThumbnailCache.h"
#include "filters/include/imgfilter.h"
#include "platform/shell/FolderListing.h"
#include "platform/ui/test/Harness.h"

namespace {

namespace fs = std::filesystem;

// The benchmarks share one folder of generated bitmaps and the cache file belonging to it.
// Folder() writes the bitmaps on first use, and EnsureCache() has the browser produce the cache if
// it is absent. The cold benchmark deletes that file, so the two that read it call EnsureCache()
// before their loops. Times are summed by Seconds() around the chosen calls alone, while the
// framework's own figure covers the whole loop body.
constexpr int kFiles = 10000;
constexpr uint32_t kWidth = 320, kHeight = 240;

// Fills the fields that reading and writing have in common. A reader passes flags 0 and takes the
// dimensions from the record after the open; a writer sets them itself before it.
FltFileInfo Record(const std::string& path, uint32_t flags) {
  FltFileInfo info{};
  info.size = FLT_INFO_SIZE;
  info.flags = flags;
  std::snprintf(info.path, sizeof info.path, "%s", path.c_str());
  info.type = FLT_TYPE_BMP;
  info.page = 1;
  return info;
}

// A drawing: frame, a grid and a diagonal that moves with the file's number.
std::vector<uint8_t> Rows(int n) {
  // 320 pixels take 40 bytes, already a multiple of four, so the rows need no padding.
  const uint32_t line = (kWidth + 7) / 8;
  std::vector<uint8_t> rows(size_t(line) * kHeight, 0);
  // The leftmost pixel is the high bit of its byte: x = 10 sets 0x20 in byte 1 of the row.
  auto set = [&](uint32_t x, uint32_t y) { rows[y * line + x / 8] |= uint8_t(0x80 >> (x % 8)); };
  // The diagonal wraps at the width: for file 100, row 50 is set at x = 270, since 370 % 320 = 50.
  // Drawings therefore repeat every 320 files.
  for (uint32_t y = 0; y < kHeight; ++y)
    for (uint32_t x = 0; x < kWidth; ++x)
      if (y < 2 || y >= kHeight - 2 || x < 2 || x >= kWidth - 2 || x % 40 == 0 || y % 30 == 0 ||
          (x + uint32_t(n)) % kWidth == y)
        set(x, y);
  return rows;
}

const std::string& Folder() {
  static const std::string folder = [] {
    // The process number keeps runs at the same time in separate folders.
    const fs::path dir = fs::temp_directory_path() / ("kelda-browse-bench-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    for (int i = 0; i < kFiles; ++i) {
      FltFileInfo info = Record((dir / ("img" + std::to_string(i) + ".bmp")).string(), FLT_WRITE | FLT_BOTTOM_UP);
      info.width = kWidth;
      info.height = kHeight;
      info.bitCount = 1;
      info.dpi = 300;
      info.pageCount = 1;
      info.colorCount = 2;
      // Entry 0 stays black from the zeroed record, so the set bits are white lines on black.
      info.palette[1] = FltRgbQuad{255, 255, 255, 0};
      const std::vector<uint8_t> rows = Rows(i);
      FLTHANDLE h = FltOpenFile(&info);
      unsigned done = 0;
      if (!h || FltWriteFile(h, rows.data(), kHeight, &done) != 0 || FltCloseFile(h, 1) != 0) std::abort();
    }
    // atexit takes a plain function, so the lambda cannot capture dir and builds the path again.
    // The two expressions must stay the same or the folder is left behind.
    std::atexit([] { fs::remove_all(fs::temp_directory_path() / ("kelda-browse-bench-" + std::to_string(::getpid()))); });
    return dir.string();
  }();
  return folder;
}

ui::test::Harness& App() {
  static ui::test::Harness harness;
  return harness;
}

double Seconds(const std::function<void()>& f) {
  const auto start = std::chrono::steady_clock::now();
  f();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The first call also writes the 10,000 images, through Folder().
std::string CachePath() { return browse::CThumbnailCache::PathFor(Folder()); }

// An existing cache is kept as it is. Otherwise the folder is opened without one and the document
// saved to write it.
void EnsureCache() {
  if (fs::exists(CachePath())) return;
  browse::CBrowseDoc doc;
  doc.OnOpenDocument(Folder());
  doc.OnSaveDocument({});
}

void BM_WarmOpenAgainstReadingTheCache(benchmark::State& state) {
  App();
  // Must come before EnsureCache(), so that the browser makes the cache under the same size that
  // the read below asks for.
  kelda::GetFrameOptions().thumbnailSize = 80;
  EnsureCache();
  double open = 0, alone = 0;
  int64_t added = 0;
  for (auto _ : state) {
    alone += Seconds([] {
      // Local to the lambda, so its memory is released before the baseline for the open is taken.
      browse::CThumbnailCache cache;
      cache.Read(CachePath(), Folder(), 0, 80);
      benchmark::DoNotOptimize(cache.Entries().data());
    });
    // Hands freed heap pages back to the system. Otherwise the open could reuse pages that are
    // still resident and would seem to add less memory than it does.
    malloc_trim(0);
    const int64_t before = ResidentBytes();
    browse::CBrowseDoc doc;
    open += Seconds([&] { doc.OnOpenDocument(Folder()); });
    // Taken while the document is still alive, so its thumbnails count. The largest growth of the
    // iterations is kept, and a negative one counts as zero.
    added = std::max<int64_t>(added, ResidentBytes() - before);
    // An open that missed files would look fast, so its result is reported as an error.
    if (doc.m_aThumbnails.size() != size_t(kFiles)) state.SkipWithError("not every file listed");
  }
  const double cacheBytes = double(fs::file_size(CachePath()));
  state.counters["open_s"] = open / double(state.iterations());
  state.counters["cache_alone_s"] = alone / double(state.iterations());
  state.counters["time_ratio"] = open / alone;  // goal: at most 1.5
  state.counters["cache_MB"] = cacheBytes / 1e6;
  state.counters["added_MB"] = double(added) / 1e6;
  state.counters["memory_ratio"] = double(added) / (cacheBytes + 65536);  // goal: at most 1.5
}
BENCHMARK(BM_WarmOpenAgainstReadingTheCache)->Iterations(3)->Unit(benchmark::kMillisecond);

void BM_ColdBuildAgainstReadingTheRows(benchmark::State& state) {
  App();
  kelda::GetFrameOptions().thumbnailSize = 80;
  double build = 0, alone = 0;
  for (auto _ : state) {
    alone += Seconds([] {
      std::vector<uint8_t> rows;
      for (const auto& entry : fs::directory_iterator(Folder())) {
        if (entry.path().extension() != ".bmp") continue;
        FltFileInfo info = Record(entry.path().string(), 0);
        FLTHANDLE h = FltOpenFile(&info);
        if (!h) continue;
        // The open has filled in the record: 1 bit by 320 pixels gives 40 bytes a row.
        const int64_t rowBytes = (int64_t{info.bitCount} * info.width + 7) / 8;
        const int block = kelda::ReadBlockRows(rowBytes);
        rows.resize(size_t(block * rowBytes));
        for (uint32_t y = 0; y < info.height; y += uint32_t(block)) {
          // The last block may be short: with blocks of 100 rows, a height of 240 is read as 100,
          // 100 and 40.
          unsigned done = 0;
          FltReadFile(h, rows.data(), std::min<unsigned>(unsigned(block), info.height - y), &done);
        }
        FltCloseFile(h, 1);
        benchmark::DoNotOptimize(rows.data());
      }
    });
    // With the cache gone, the open has to build its thumbnails from the files. The removal itself
    // is not timed.
    fs::remove(CachePath());
    browse::CBrowseDoc doc;
    build += Seconds([&] { doc.OnOpenDocument(Folder()); });
    if (doc.m_aThumbnails.size() != size_t(kFiles)) state.SkipWithError("not every file listed");
  }
  state.counters["build_s"] = build / double(state.iterations());
  state.counters["rows_alone_s"] = alone / double(state.iterations());
  state.counters["time_ratio"] = build / alone;  // goal: at most 1.3
}
// One iteration already goes through all the files twice, once for each side.
BENCHMARK(BM_ColdBuildAgainstReadingTheRows)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
namespace {
// The warm open's parts on their own: the listing, the cache file, the matching.
void BM_WarmOpenParts(benchmark::State& state) {
  App();
  EnsureCache();
  double list = 0, read = 0, find = 0;
  for (auto _ : state) {
    std::vector<plat::FindData> entries;
    list += Seconds([&] { plat::ListFolder(Folder(), entries); });
    browse::CThumbnailCache cache;
    read += Seconds([&] { cache.Read(CachePath(), Folder(), 0, 80); });
    // Declared outside the timed call, so freeing the copies is not counted, while making them is.
    std::vector<browse::CThumbnail> out;
    find += Seconds([&] {
      for (const auto& e : entries) {
        // A negative index means the cache has no match for the listed entry, which is then left
        // out.
        const int i = cache.Find(e);
        if (i >= 0) out.push_back(cache.Entries()[size_t(i)]);
      }
    });
  }
  state.counters["list"] = list / double(state.iterations());
  state.counters["read"] = read / double(state.iterations());
  state.counters["find"] = find / double(state.iterations());
}
BENCHMARK(BM_WarmOpenParts)->Iterations(3)->Unit(benchmark::kMillisecond);
}  // namespace
