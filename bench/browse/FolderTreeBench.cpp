// The browser's folder tree over folders of 2,000 sub-folders: expanding one, and driving the tree
// to a path six such folders deep, each against listing the same folders through the shell's
// listing alone. Both sides run alternately in one run; the counters give the ratios (goal: at
// most 3).

#include <stdlib.h>

#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "browse/BrowseTreeView.h"
#include "platform/core/TempFile.h"
#include "platform/shell/FolderListing.h"
#include "platform/ui/test/Harness.h"

namespace {

namespace fs = std::filesystem;

constexpr int kChildren = 2000;
constexpr int kDepth = 6;

ui::test::Harness& App() {
  static ui::test::Harness harness;
  return harness;
}

// Removes the scratch tree when the run ends.
struct Scratch {
  fs::path root;
  ~Scratch() {
    std::error_code ec;
    if (!root.empty()) fs::remove_all(root, ec);
  }
};

// home/f0..., each level holding kChildren folders; the path goes through the last of each.
const fs::path& Home() {
  static Scratch scratch;
  static const fs::path home = [] {
    std::string pattern = (plat::TempFolder() / "kelda-tree-bench-XXXXXX").string();
    fs::path root = mkdtemp(pattern.data());
    fs::path at = root;
    for (int level = 0; level < kDepth; ++level) {
      for (int i = 0; i < kChildren; ++i) fs::create_directory(at / ("f" + std::to_string(i)));
      at /= "f" + std::to_string(kChildren - 1);
    }
    setenv("HOME", root.c_str(), 1);
    scratch.root = root;
    return root;
  }();
  return home;
}

std::string DeepPath() {
  fs::path at = Home();
  for (int level = 0; level < kDepth; ++level) at /= "f" + std::to_string(kChildren - 1);
  return at.string();
}

double Seconds(const std::function<void()>& f) {
  const auto start = std::chrono::steady_clock::now();
  f();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void ListAlone(const std::vector<std::string>& folders) {
  for (const std::string& folder : folders) {
    std::vector<plat::FindData> entries;
    plat::ListFolder(folder, entries);
    benchmark::DoNotOptimize(entries.data());
  }
}

void BM_ExpandAgainstListing(benchmark::State& state) {
  App();
  const std::string home = Home().string();
  double tree = 0, alone = 0;
  for (auto _ : state) {
    browse::CBrowseTreeView view;
    view.Create(nullptr, RECT{0, 0, 300, 600}, 1);
    view.OnInitialUpdate();
    tree += Seconds([&] { view.Expand(view.GetRootItem()); });
    alone += Seconds([&] { ListAlone({home}); });
  }
  state.counters["expand_s"] = tree / double(state.iterations());
  state.counters["list_alone_s"] = alone / double(state.iterations());
  state.counters["time_ratio"] = tree / alone;  // goal: at most 3
}
BENCHMARK(BM_ExpandAgainstListing)->Iterations(3)->Unit(benchmark::kMillisecond);

void BM_DriveToADeepPathAgainstListing(benchmark::State& state) {
  App();
  std::vector<std::string> folders;
  fs::path at = Home();
  for (int level = 0; level < kDepth; ++level) {
    folders.push_back(at.string());
    at /= "f" + std::to_string(kChildren - 1);
  }
  const std::string deep = DeepPath();
  double tree = 0, alone = 0;
  for (auto _ : state) {
    browse::CBrowseTreeView view;
    view.Create(nullptr, RECT{0, 0, 300, 600}, 1);
    view.OnInitialUpdate();
    tree += Seconds([&] { view.SelectFolderPath(deep); });
    alone += Seconds([&] { ListAlone(folders); });
  }
  state.counters["drive_s"] = tree / double(state.iterations());
  state.counters["list_alone_s"] = alone / double(state.iterations());
  state.counters["time_ratio"] = tree / alone;  // goal: at most 3
}
BENCHMARK(BM_DriveToADeepPathAgainstListing)->Iterations(2)->Unit(benchmark::kMillisecond);

}  // namespace
