// Whole files through the filter exports against the peer tools on the same files, in one run:
//   - a 25,800 x 100,000 Group 4 page: written by us (one strip), copied by tiffcp into its 2-row
//     strips (tiffcp -r 2), then read back whole and written again by us (one strip) and by
//     tiffcp -c g4 (its 2-row strips again); and tiffcp's copy (2 rows are also the strips it
//     picks itself for this width) read whole and written out uncompressed by us and by tiffcp -c none;
//   - a 13,000 x 18,700 page of lettering coded by tiffcp -c g4 in 5-row strips, 1-row strips and
//     one strip, min-is-white and min-is-black, in both fill orders, and a 6,500 x 9,350 halftone
//     in 5-row strips, each written out uncompressed the same two ways, the halftone also as
//     Group 4 again (ours one strip, tiffcp its 5-row strips);
//   - a 600 dpi A3 colour page (7,000 x 9,920): coded by us from rows in memory and by cjpeg from
//     a PPM file, decoded by us and by djpeg into /dev/null, both at quality 75 with 2 x 2 chroma.
// Besides the wall time, cpu_s gives the processor time of each side (ours in this process, the
// tool's as it waited for), the figure to compare on a loaded machine.
// Our commit ends with an fsync that the tools do not make; it is timed apart (commit_s) and left
// out of the main figure. Files go to the temporary folder; a missing tool skips its case.
//   build/bin/whole_file_bench --benchmark_counters_tabular=true

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "bench/filters/Halftone.h"
#include "filters/include/imgfilter.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

constexpr uint32_t kG4Width = 25800, kG4Height = 100000, kBand = 256;
constexpr uint64_t kG4LineBytes = (kG4Width + 7) / 8;
constexpr uint32_t kJpegWidth = 7000, kJpegHeight = 9920;

double Seconds(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double>(b - a).count(); }

double CpuSeconds(const rusage& u) {
  return u.ru_utime.tv_sec + u.ru_stime.tv_sec + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// Processor time of this process so far: on a loaded machine it tells the work apart from the
// waiting, and it compares with a tool's own.
double ProcessCpu() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return CpuSeconds(u);
}

// The run's folder, removed with everything in it when the program ends.
struct ScratchFolder {
  fs::path path = fs::temp_directory_path() / ("whole_file_bench_" + std::to_string(getpid()));
  ScratchFolder() { fs::create_directories(path); }
  ~ScratchFolder() {
    std::error_code ec;
    fs::remove_all(path, ec);
  }
};

const fs::path& Dir() {
  static const ScratchFolder folder;
  return folder.path;
}

// Runs a tool with its arguments (no shell); false when it cannot start or fails. *cpu gets the
// processor time the tool took (user and system), as it waited for.
bool Run(const std::vector<std::string>& args, double* cpu = nullptr) {
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  pid_t pid;
  const int rc = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) return false;
  int status = 0;
  rusage usage{};
  if (wait4(pid, &status, 0, &usage) != pid) return false;
  if (cpu) *cpu = CpuSeconds(usage);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

bool HaveTool(const char* name) {
  const char* path = std::getenv("PATH");
  std::string p = path ? path : "";
  size_t start = 0;
  while (start <= p.size()) {
    size_t end = p.find(':', start);
    if (end == std::string::npos) end = p.size();
    if (access((p.substr(start, end - start) + "/" + name).c_str(), X_OK) == 0) return true;
    start = end + 1;
  }
  return false;
}

FltFileInfo Record(const fs::path& path, int16_t type, uint32_t flags) {
  FltFileInfo info{};
  info.size = FLT_INFO_SIZE;
  info.flags = flags;
  std::snprintf(info.path, sizeof info.path, "%s", path.c_str());
  info.type = type;
  info.dpi = 600;
  info.page = 1;
  info.jpegQuality = 75;
  return info;
}

void Span(uint8_t* row, uint32_t from, uint32_t to) {
  for (uint32_t x = from; x < to && x < kG4Width; ++x) row[x / 8] |= static_cast<uint8_t>(0x80 >> (x % 8));
}

// A line drawing: frame, grid, diagonals and lettering-like marks.
void DrawRow(uint32_t y, uint8_t* row) {
  std::memset(row, 0, kG4LineBytes);
  if (y < 60 || y >= kG4Height - 60) Span(row, 0, kG4Width);
  Span(row, 0, 60);
  Span(row, kG4Width - 60, kG4Width);
  if (y % 1100 < 3) Span(row, 200, kG4Width - 200);
  for (uint32_t x = 200; x < kG4Width - 200; x += 1300) Span(row, x, x + 3);
  const uint32_t d = (y * 7 / 40) % kG4Width;
  Span(row, d, d + 2);
  Span(row, kG4Width - d - 2, kG4Width - d);
  if ((y / 60) % 9 == 4 && y % 60 < 40)
    for (uint32_t x = 600; x < 20000; x += 36)
      if (((x * 13) ^ (y * 7)) % 11 < 6) Span(row, x, x + 4 + (x ^ y) % 9);
}

// Our file: written once, one strip; the bands are made before the clock runs.
const std::vector<uint8_t>& G4Bands() {
  static const std::vector<uint8_t> bands = [] {
    std::vector<uint8_t> b(kG4LineBytes * kBand * 4);
    for (uint32_t y = 0; y < kBand * 4; ++y) DrawRow(y * 97, &b[y * kG4LineBytes]);
    return b;
  }();
  return bands;
}

// Writes the page from the prepared bands; seconds before the commit and of the commit.
bool WriteG4(const fs::path& path, double* write, double* commit) {
  const std::vector<uint8_t>& bands = G4Bands();
  FltFileInfo info = Record(path, FLT_TYPE_TIFF_G4_LSB, FLT_WRITE);
  info.whiteIsZero = 1;
  info.width = kG4Width;
  info.height = kG4Height;
  info.bitCount = 1;
  const auto t0 = Clock::now();
  FLTHANDLE h = FltOpenFile(&info);
  if (!h) return false;
  for (uint32_t y = 0; y < kG4Height; y += kBand) {
    const unsigned n = std::min(kBand, kG4Height - y);
    unsigned done = 0;
    const uint8_t* band = &bands[(y / kBand % 4) * kBand * kG4LineBytes];
    if (FltWriteFile(h, band, n, &done) || done != n) return false;
  }
  const auto t1 = Clock::now();
  const bool ok = FltCloseFile(h, 1) == 0;
  const auto t2 = Clock::now();
  *write = Seconds(t0, t1);
  *commit = Seconds(t1, t2);
  return ok;
}

// The peer's copy in its own strips (2 rows of this width), made once.
const fs::path& PeerG4() {
  static const fs::path peer = [] {
    const fs::path ours = Dir() / "ours_g4.tif", peerFile = Dir() / "peer_g4.tif";
    double w, c;
    if (!WriteG4(ours, &w, &c)) {
      std::fprintf(stderr, "writing %s failed\n", ours.c_str());
      return fs::path();
    }
    if (!Run({"tiffcp", "-m", "0", "-c", "g4", "-r", "2", ours.string(), peerFile.string()})) {
      std::fprintf(stderr, "tiffcp of %s failed\n", ours.c_str());
      return fs::path();
    }
    return peerFile;
  }();
  return peer;
}

// Lettering as scanned at 600 dpi: a 13,000 x 18,700 page of 32 x 48-pixel character cells whose
// strokes are 4-pixel blocks: most of its codes are vertical and horizontal ones, as in a scanned
// letter. And a photo as a bilevel scan renders it, a 6,500 x 9,350 halftone by error diffusion of a
// smooth picture: short runs of both colours, the hardest content for the run codes. Each is written
// plain by us (min-is-white, or min-is-black: the same picture with its samples turned) and coded
// by tiffcp -c g4 in the layout's strips and fill order, made once each.
constexpr uint32_t kTextWidth = 13000, kTextHeight = 18700;
constexpr uint32_t kHalftoneWidth = 6500, kHalftoneHeight = 9350;

enum Content { kLettering, kHalftone };

struct PageLayout {
  const char* name;
  const char* rowsPerStrip;
  bool minIsBlack;
  bool lsbFirst;
  Content content = kLettering;
};
// 5-row strips as the issue met them, 1-row strips, one strip; min-is-black; the reversed fill
// order; the halftone in 5-row strips.
constexpr PageLayout kLayouts[] = {
    {"LetteringToUncompressed", "5", false, false}, {"Lettering1RowStrips", "1", false, false},
    {"LetteringOneStrip", "18700", false, false},   {"LetteringMinIsBlack", "5", true, false},
    {"LetteringLsbFirst", "5", false, true},         {"HalftoneToUncompressed", "5", false, false, kHalftone},
};

void LetteringRow(uint32_t y, uint8_t* row) {
  const uint32_t line = y / 48, cellRow = y % 48 / 4;
  for (uint32_t x = 64; cellRow < 10 && x + 32 < kTextWidth - 64; x += 32) {
    const uint32_t glyph = (x / 32 * 2654435761u) ^ (line * 40503u);
    if (glyph % 7 == 0) continue;  // a space
    const uint32_t strokes = (glyph >> (cellRow % 4 * 7)) * 0x9E37u >> 8;
    for (uint32_t c = 0; c < 6; ++c)
      if (strokes >> c & 1)
        for (uint32_t px = x + 4 * c; px < x + 4 * c + 4; ++px) row[px / 8] |= static_cast<uint8_t>(0x80 >> (px % 8));
  }
}

const fs::path& PlainPage(Content content, bool minIsBlack) {
  static fs::path made[2][2];
  fs::path& plain = made[content][minIsBlack];
  if (!plain.empty()) return plain;
  const fs::path path = Dir() / ("plain_" + std::to_string(content) + (minIsBlack ? "_mib.tif" : ".tif"));
  const uint32_t width = content == kLettering ? kTextWidth : kHalftoneWidth;
  const uint32_t height = content == kLettering ? kTextHeight : kHalftoneHeight;
  const uint64_t lineBytes = (width + 7) / 8;
  FltFileInfo info = Record(path, FLT_TYPE_TIFF_MSB, FLT_WRITE);
  info.whiteIsZero = minIsBlack ? 0 : 1;
  info.width = width;
  info.height = height;
  info.bitCount = 1;
  FLTHANDLE h = FltOpenFile(&info);
  std::vector<uint8_t> row(lineBytes);
  bench::Halftone halftone(width);
  bool ok = h != nullptr;
  for (uint32_t y = 0; ok && y < height; ++y) {
    std::fill(row.begin(), row.end(), 0);
    if (content == kLettering) LetteringRow(y, row.data());
    else halftone.Row(y, row.data());
    unsigned done = 0;
    ok = FltWriteFile(h, row.data(), 1, &done) == 0 && done == 1;
  }
  if (!h || FltCloseFile(h, 1) != 0 || !ok) {
    std::fprintf(stderr, "writing %s failed\n", path.c_str());
    return plain;
  }
  plain = path;
  return plain;
}

template <int kLayout>
const fs::path& PeerPage() {
  static const fs::path peer = [] {
    const PageLayout& layout = kLayouts[kLayout];
    const fs::path& plain = PlainPage(layout.content, layout.minIsBlack);
    if (plain.empty()) return fs::path();
    const fs::path peerFile = Dir() / ("page_g4_" + std::to_string(kLayout) + ".tif");
    std::vector<std::string> args = {"tiffcp", "-m", "0", "-c", "g4", "-r", layout.rowsPerStrip};
    if (layout.lsbFirst) args.insert(args.end(), {"-f", "lsb2msb"});
    args.insert(args.end(), {plain.string(), peerFile.string()});
    if (!Run(args)) {
      std::fprintf(stderr, "tiffcp of %s failed\n", plain.c_str());
      return fs::path();
    }
    return peerFile;
  }();
  return peer;
}

// uncompressed: the peer's file read whole and written out uncompressed (tiffcp -c none), the
// transcoding that a Group 4 read costs most of; otherwise written as Group 4 again.
void BM_G4Copy(benchmark::State& state, bool ours, bool uncompressed, const fs::path& (*input)()) {
  if (!HaveTool("tiffcp")) return state.SkipWithError("tiffcp is not installed");
  const fs::path& in = input();
  if (in.empty()) return state.SkipWithError("making the input failed");
  const fs::path out = Dir() / (ours ? "copy_ours.tif" : "copy_peer.tif");
  for (auto _ : state) {
    double commit = 0, read = 0, cpu = 0;
    const auto t0 = Clock::now();
    if (ours) {
      const double cpu0 = ProcessCpu();
      FltFileInfo rin = Record(in, FLT_TYPE_TIFF_G4_LSB, 0);
      FLTHANDLE r = FltOpenFile(&rin);
      FltFileInfo win = rin;
      win.size = FLT_INFO_SIZE;
      win.flags = FLT_WRITE;
      win.type = uncompressed ? FLT_TYPE_TIFF_MSB : FLT_TYPE_TIFF_G4_LSB;
      std::snprintf(win.path, sizeof win.path, "%s", out.c_str());
      FLTHANDLE w = r ? FltOpenFile(&win) : nullptr;
      if (!w) return state.SkipWithError("opening failed");
      std::vector<uint8_t> band(kG4LineBytes * kBand);
      for (uint32_t y = 0; y < rin.height; y += kBand) {
        unsigned got = 0, put = 0;
        const auto r0 = Clock::now();
        if (FltReadFile(r, band.data(), kBand, &got) || got == 0) return state.SkipWithError("reading failed");
        read += Seconds(r0, Clock::now());
        if (FltWriteFile(w, band.data(), got, &put) || put != got) return state.SkipWithError("writing failed");
      }
      FltCloseFile(r, 1);
      cpu = ProcessCpu() - cpu0;
      const auto c0 = Clock::now();
      if (FltCloseFile(w, 1)) return state.SkipWithError("commit failed");
      commit = Seconds(c0, Clock::now());
    } else if (!Run({"tiffcp", "-m", "0", "-c", uncompressed ? "none" : "g4", in.string(), out.string()}, &cpu)) {
      return state.SkipWithError("tiffcp failed");
    }
    const double total = Seconds(t0, Clock::now()) - commit;
    state.SetIterationTime(total);
    state.counters["read_s"] = read;
    state.counters["cpu_s"] = cpu;
    state.counters["commit_s"] = commit;
    state.counters["out_MB"] = fs::file_size(out) / 1e6;
  }
}

void BM_G4WriteOurs(benchmark::State& state) {
  const fs::path out = Dir() / "write_ours.tif";
  G4Bands();
  for (auto _ : state) {
    double write = 0, commit = 0;
    if (!WriteG4(out, &write, &commit)) return state.SkipWithError("writing failed");
    state.SetIterationTime(write);
    state.counters["commit_s"] = commit;
    state.counters["out_MB"] = fs::file_size(out) / 1e6;
  }
}

// --- JPEG -----------------------------------------------------------------------------------

// Page-like colour rows (blue, green, red): paper, text-like strokes, a photo region.
const std::vector<uint8_t>& JpegRows() {
  static const std::vector<uint8_t> rows = [] {
    std::vector<uint8_t> b(size_t{kJpegWidth} * 3 * kJpegHeight);
    uint32_t seed = 12345;
    for (uint32_t y = 0; y < kJpegHeight; ++y) {
      for (uint32_t x = 0; x < kJpegWidth; ++x) {
        seed = seed * 1103515245u + 12345u;
        const int noise = static_cast<int>((seed >> 16) & 7) - 4;
        int r = 245, g = 243, bl = 238;
        if (x > 4500) {
          r = static_cast<int>((x * 7 + y * 3) % 256);
          g = static_cast<int>((x / 3 + y * 5) % 256);
          bl = static_cast<int>((x + y) / 4 % 256);
        } else if (y % 64 < 2 || (x % 97 < 3 && y % 64 < 40) || ((x / 5 + y / 3) % 41 == 0)) {
          r = g = bl = 30;
        }
        uint8_t* p = &b[(size_t{y} * kJpegWidth + x) * 3];
        p[0] = static_cast<uint8_t>(std::clamp(bl + noise, 0, 255));
        p[1] = static_cast<uint8_t>(std::clamp(g + noise, 0, 255));
        p[2] = static_cast<uint8_t>(std::clamp(r + noise, 0, 255));
      }
    }
    return b;
  }();
  return rows;
}

// The same rows as a PPM file for cjpeg (red, green, blue), made once.
const fs::path& Ppm() {
  static const fs::path path = [] {
    const fs::path p = Dir() / "page.ppm";
    const std::vector<uint8_t>& rows = JpegRows();
    std::ofstream f(p, std::ios::binary);
    f << "P6\n" << kJpegWidth << " " << kJpegHeight << "\n255\n";
    std::vector<uint8_t> rgb(rows.size());
    for (size_t i = 0; i < rows.size(); i += 3) rgb[i] = rows[i + 2], rgb[i + 1] = rows[i + 1], rgb[i + 2] = rows[i];
    f.write(reinterpret_cast<const char*>(rgb.data()), static_cast<std::streamsize>(rgb.size()));
    return p;
  }();
  return path;
}

bool WriteJpeg(const fs::path& path, double* commit) {
  const std::vector<uint8_t>& rows = JpegRows();
  FltFileInfo info = Record(path, FLT_TYPE_JPEG, FLT_WRITE);
  info.width = kJpegWidth;
  info.height = kJpegHeight;
  info.bitCount = 24;
  FLTHANDLE h = FltOpenFile(&info);
  if (!h) return false;
  const uint64_t lineBytes = uint64_t{kJpegWidth} * 3;
  for (uint32_t y = 0; y < kJpegHeight; y += kBand) {
    const unsigned n = std::min(kBand, kJpegHeight - y);
    unsigned done = 0;
    if (FltWriteFile(h, &rows[y * lineBytes], n, &done) || done != n) return false;
  }
  const auto c0 = Clock::now();
  const bool ok = FltCloseFile(h, 1) == 0;
  *commit = Seconds(c0, Clock::now());
  return ok;
}

void BM_JpegEncode(benchmark::State& state, bool ours) {
  if (!ours && !HaveTool("cjpeg")) return state.SkipWithError("cjpeg is not installed");
  JpegRows();
  const fs::path ppm = Ppm();
  const fs::path out = Dir() / (ours ? "ours.jpg" : "peer.jpg");
  for (auto _ : state) {
    double commit = 0;
    const auto t0 = Clock::now();
    if (ours ? !WriteJpeg(out, &commit)
             : !Run({"cjpeg", "-quality", "75", "-dct", "int", "-sample", "2x2", "-outfile", out.string(), ppm.string()}))
      return state.SkipWithError("encoding failed");
    state.SetIterationTime(Seconds(t0, Clock::now()) - commit);
    state.counters["commit_s"] = commit;
    state.counters["out_MB"] = fs::file_size(out) / 1e6;
  }
}

// Both decode our file.
void BM_JpegDecode(benchmark::State& state, bool ours) {
  if (!ours && !HaveTool("djpeg")) return state.SkipWithError("djpeg is not installed");
  const fs::path in = Dir() / "decode_input.jpg";
  double commit;
  if (!fs::exists(in) && !WriteJpeg(in, &commit)) return state.SkipWithError("making the input failed");
  std::vector<uint8_t> band(size_t{kJpegWidth} * 3 * kBand);
  for (auto _ : state) {
    const auto t0 = Clock::now();
    if (ours) {
      FltFileInfo info = Record(in, FLT_TYPE_JPEG, 0);
      FLTHANDLE h = FltOpenFile(&info);
      if (!h) return state.SkipWithError("opening failed");
      for (uint32_t y = 0; y < info.height; y += kBand) {
        unsigned done = 0;
        if (FltReadFile(h, band.data(), kBand, &done) || done == 0) return state.SkipWithError("reading failed");
      }
      FltCloseFile(h, 1);
    } else if (!Run({"djpeg", "-dct", "int", "-nosmooth", "-outfile", "/dev/null", in.string()})) {
      return state.SkipWithError("djpeg failed");
    }
    state.SetIterationTime(Seconds(t0, Clock::now()));
    state.counters["in_MB"] = fs::file_size(in) / 1e6;
  }
}

// Each page of kLayouts read out uncompressed, ours then the peer's.
template <typename Once, size_t... kLayout>
void RegisterPages(Once once, std::index_sequence<kLayout...>) {
  auto page = [&](const char* name, const fs::path& (*input)()) {
    once(benchmark::RegisterBenchmark((std::string(name) + "/ours").c_str(), BM_G4Copy, true, true, input));
    once(benchmark::RegisterBenchmark((std::string(name) + "/tiffcp").c_str(), BM_G4Copy, false, true, input));
  };
  (page(kLayouts[kLayout].name, &PeerPage<kLayout>), ...);
}

// Ours then the peer's, twice, so that a busy machine slows both alike.
const int kRegistered = [] {
  for (int round = 0; round < 2; ++round) {
    auto once = [](benchmark::internal::Benchmark* b) { b->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond); };
    once(benchmark::RegisterBenchmark("G4Write/ours", BM_G4WriteOurs));
    once(benchmark::RegisterBenchmark("G4Copy/ours", BM_G4Copy, true, false, PeerG4));
    once(benchmark::RegisterBenchmark("G4Copy/tiffcp", BM_G4Copy, false, false, PeerG4));
    once(benchmark::RegisterBenchmark("G4ToUncompressed/ours", BM_G4Copy, true, true, PeerG4));
    once(benchmark::RegisterBenchmark("G4ToUncompressed/tiffcp", BM_G4Copy, false, true, PeerG4));
    RegisterPages(once, std::make_index_sequence<std::size(kLayouts)>());
    // The halftone coded again: its many short runs through our encoder and tiffcp's.
    constexpr size_t kHalftoneLayout = std::size(kLayouts) - 1;
    static_assert(kLayouts[kHalftoneLayout].content == kHalftone);
    once(benchmark::RegisterBenchmark("HalftoneToG4/ours", BM_G4Copy, true, false, &PeerPage<kHalftoneLayout>));
    once(benchmark::RegisterBenchmark("HalftoneToG4/tiffcp", BM_G4Copy, false, false, &PeerPage<kHalftoneLayout>));
    once(benchmark::RegisterBenchmark("JpegEncode/ours", BM_JpegEncode, true));
    once(benchmark::RegisterBenchmark("JpegEncode/cjpeg", BM_JpegEncode, false));
    once(benchmark::RegisterBenchmark("JpegDecode/ours", BM_JpegDecode, true));
    once(benchmark::RegisterBenchmark("JpegDecode/djpeg", BM_JpegDecode, false));
  }
  return 0;
}();

}  // namespace
