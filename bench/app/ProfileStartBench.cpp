// Start-up's reading of a 100 MB profile (the frame's settings, the scan settings and the frame's
// placement, as the program reads them in its one batch) and the listing of a 100 MB settings
// set, beside reading the same file's bytes alone. The goal: the profile part of start-up well
// under 5 s, the same order as reading the bytes.

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "frame/MainFrameSettings.h"
#include "platform/core/AtomicFile.h"
#include "platform/core/Profile.h"
#include "platform/secrets/SecretStore.h"
#include "scan/ScanSettings.h"

namespace {

namespace fs = std::filesystem;
constexpr size_t kFileBytes = 100u << 20;

class NoSecrets : public plat::SecretStore {
 public:
  std::optional<std::string> Lookup(const plat::SecretKey&) override { return std::nullopt; }
  bool Store(const plat::SecretKey&, std::string_view) override { return true; }
  bool Clear(const plat::SecretKey&) override { return true; }
};

const fs::path& Folder() {
  static const fs::path folder = [] {
    fs::path f = fs::temp_directory_path() / ("kelda-profile-bench-" + std::to_string(::getpid()));
    fs::create_directories(f);
    return f;
  }();
  return folder;
}

// A profile of the program's own values, then a section of many values of some other part that
// brings it to 100 MB (the filler comes first, so that a lookup that scans meets all of it).
const fs::path& BigProfile() {
  static const fs::path path = [] {
    const fs::path p = Folder() / "kelda.ini";
    {
      std::ofstream out(p, std::ios::binary);
      out << "[Browse\\History]\n";
      size_t written = 0;
      for (size_t i = 0; written < kFileBytes; ++i) {
        const std::string line = "Entry " + std::to_string(i) + "=str:/home/user/drawings/" + std::string(40, 'x') + "\n";
        out << line;
        written += line.size();
      }
    }
    plat::Profile profile(p);
    plat::Profile::Batch batch(profile);
    profile.WriteInt("Frame", "Left", 10);
    profile.WriteInt("Frame", "Top", 10);
    profile.WriteInt("Frame", "Right", 810);
    profile.WriteInt("Frame", "Bottom", 610);
    profile.WriteInt("Frame", "ShowCmd", 1);
    profile.WriteInt("Scan", "Scanner", 61);
    return p;
  }();
  return path;
}

void BM_ReadTheBytes(benchmark::State& state) {
  const fs::path& p = BigProfile();
  for (auto _ : state) {
    std::string bytes;
    benchmark::DoNotOptimize(plat::ReadFileContents(p, bytes));
  }
}

void BM_StartUpReadsOfTheProfile(benchmark::State& state) {
  const fs::path& p = BigProfile();
  NoSecrets secrets;
  for (auto _ : state) {
    plat::Profile profile(p);
    plat::Profile::Batch batch(profile);
    kelda::MainFrameSettings settings;
    scan::CScanSettings scanSettings;
    int model = 0;
    BOOL autoDetect = 0;
    kelda::LoadMainFrameSettings(profile, settings, {scanSettings, model, autoDetect},
                                 {Folder().string(), &secrets, false});
    kelda::WINDOWPLACEMENT placement;
    benchmark::DoNotOptimize(kelda::ReadFramePlacementOnArea(profile, RECT{0, 0, 1920, 1080}, &placement));
  }
}

BENCHMARK(BM_ReadTheBytes)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_StartUpReadsOfTheProfile)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
