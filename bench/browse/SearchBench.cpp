// The file search. The walk: 100,000 files in 1,000 folders with a pattern that matches nothing,
// through the condition form's own pumping between entries, against `find` with the same pattern.
// The thumbnail pass: 256 hits in one folder of 10,000 images the browser cached, against
// reading that folder's cache once. Each pair runs alternately in one run; the counters give the
// ratios (goal: at most 2 for both).

#include <stdlib.h>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "app/FrameOptions.h"
#include "browse/BrowseDoc.h"
#include "browse/ReferenceDoc.h"
#include "browse/ReferenceSearch.h"
#include "browse/ReferenceSettingView.h"
#include "browse/ThumbnailCache.h"
#include "filters/include/imgfilter.h"
#include "platform/core/Process.h"
#include "platform/core/TempFile.h"
#include "platform/ui/Pump.h"
#include "platform/ui/test/Harness.h"

namespace {

namespace fs = std::filesystem;

// Both inputs are built once per process, on first use, under a scratch folder that is removed
// when the statics are destroyed: Tree() for the walk and Images() for the thumbnail pass. Each
// benchmark fetches its input before its loop, so building it stays out of the measurements.
// Inside the loop Seconds() times the two sides one after the other and adds to separate totals.
// The framework's own time per iteration covers both sides together, so the result to read is in
// the counters.
constexpr int kFolders = 1000;
constexpr int kFilesPerFolder = 100;
constexpr int kImages = 10000;
constexpr int kHits = 256;

ui::test::Harness& App() {
  static ui::test::Harness harness;
  return harness;
}

// mkdtemp overwrites the X's in place, so the pattern has to be a writable string. Removal takes
// an error code because a destructor must not throw.
struct Scratch {
  fs::path root;
  Scratch() {
    std::string pattern = (plat::TempFolder() / "kelda-search-bench-XXXXXX").string();
    root = mkdtemp(pattern.data());
  }
  ~Scratch() {
    std::error_code ec;
    fs::remove_all(root, ec);
  }
};

const fs::path& Root() {
  static Scratch scratch;
  return scratch.root;
}

const std::string& Tree() {
  static const std::string tree = [] {
    const fs::path top = Root() / "tree";
    for (int f = 0; f < kFolders; ++f) {
      // Ten leaf folders share a parent: folder 537 is d53/e537. That makes 100 parents above the
      // 1,000 folders holding files.
      const fs::path folder = top / ("d" + std::to_string(f / 10)) / ("e" + std::to_string(f));
      fs::create_directories(folder);
      // The temporary stream creates the file and closes it at once, leaving it empty, which is
      // enough for a search by name.
      for (int i = 0; i < kFilesPerFolder; ++i) std::ofstream(folder / ("scan" + std::to_string(i) + ".tif"));
    }
    return top.string() + "/";
  }();
  return tree;
}

const std::string& Images() {
  static const std::string folder = [] {
    const fs::path dir = Root() / "images";
    fs::create_directories(dir);
    constexpr uint32_t w = 64, h = 48;
    // Rows are padded to four bytes: 64 pixels at 1 bit take 8 bytes, so 48 rows need 384. Every
    // image is written from this one buffer.
    std::vector<uint8_t> rows(size_t((w + 31) / 32 * 4) * h, 0x5A);
    for (int i = 0; i < kImages; ++i) {
      FltFileInfo info{};
      info.size = FLT_INFO_SIZE;
      info.flags = FLT_WRITE | FLT_BOTTOM_UP;
      std::snprintf(info.path, sizeof info.path, "%s", (dir / ("img" + std::to_string(i) + ".bmp")).c_str());
      info.type = FLT_TYPE_BMP;
      info.page = 1;
      info.width = w;
      info.height = h;
      info.bitCount = 1;
      info.dpi = 300;
      info.pageCount = 1;
      info.colorCount = 2;
      info.palette[1] = FltRgbQuad{255, 255, 255, 0};
      FLTHANDLE handle = FltOpenFile(&info);
      unsigned done = 0;
      // A partly written folder would make the ratio meaningless, so a failed open, write or close
      // ends the run.
      if (!handle || FltWriteFile(handle, rows.data(), h, &done) != 0 || FltCloseFile(handle, 1) != 0) std::abort();
    }
    // Opening the folder and saving the document leaves the cache file that the benchmark reads,
    // before any timing starts.
    browse::CBrowseDoc browser;
    browser.OnOpenDocument(dir.string());
    browser.OnSaveDocument({});
    // The closing slash is needed because callers append the file name directly.
    return dir.string() + "/";
  }();
  return folder;
}

double Seconds(const std::function<void()>& f) {
  const auto start = std::chrono::steady_clock::now();
  f();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// What the condition form does between entries: pending input runs, Escape would stop.
class PumpingSink : public browse::SearchSink {
 public:
  Pump Dispatch() override { return browse::PumpWalkInput(calls) ? Pump::kAbort : Pump::kGoOn; }
  int HitCount() const override { return hits; }
  void AddHit(const std::string&) override { ++hits; }
  void LimitReached(int) override {}
  int hits = 0;
  unsigned calls = 0;
};

void BM_WalkAgainstFind(benchmark::State& state) {
  App();
  const std::string tree = Tree();
  double walk = 0, find = 0;
  for (auto _ : state) {
    browse::SearchQuery query;
    query.folder = tree;
    query.pattern = "*.nomatch";
    query.extensions = {".TIF"};
    query.subFolders = true;
    PumpingSink sink;
    walk += Seconds([&] { benchmark::DoNotOptimize(browse::WalkFolder(query, sink)); });
    plat::SpawnOptions options;
    // Without waiting, only the launch of find would be timed. The total therefore includes
    // starting the process.
    options.wait = true;
    find += Seconds([&] { plat::Spawn({"find", tree, "-type", "f", "-iname", "*.nomatch"}, options); });
  }
  state.counters["walk_s"] = walk / double(state.iterations());
  state.counters["find_s"] = find / double(state.iterations());
  state.counters["time_ratio"] = walk / find;  // goal: at most 2
}
BENCHMARK(BM_WalkAgainstFind)->Iterations(3)->Unit(benchmark::kMillisecond);

void BM_LoadHitsAgainstReadingTheCache(benchmark::State& state) {
  App();
  // Set before Images() builds the cache, and equal to the 80 passed to the read below, so both
  // sides work at one size.
  kelda::GetFrameOptions().thumbnailSize = 80;
  const std::string folder = Images();
  double load = 0, alone = 0;
  for (auto _ : state) {
    // A new document each time, so no iteration starts with thumbnails loaded by the one before.
    browse::CReferenceDoc doc;
    for (int i = 0; i < kHits; ++i) {
      // The hits are spread over the folder in steps of 10000 / 256 = 39: img0, img39 and so on up
      // to img9945, all different files.
      doc.AddHitPath(folder + "img" + std::to_string(i * (kImages / kHits)) + ".bmp");
      doc.m_aDisplayOrder.push_back(i);
    }
    load += Seconds([&] { doc.LoadHits(FALSE); });
    browse::CThumbnailCache cache;
    alone += Seconds([&] { cache.Read(browse::CThumbnailCache::PathFor(folder), folder, 0, 80); });
  }
  state.counters["load_hits_s"] = load / double(state.iterations());
  state.counters["read_cache_s"] = alone / double(state.iterations());
  state.counters["time_ratio"] = load / alone;  // goal: at most 2
}
BENCHMARK(BM_LoadHitsAgainstReadingTheCache)->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace
