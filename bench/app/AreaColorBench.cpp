// The Tool menu's colour change and smoothing on a 14,032 x 19,866 24-bit page, headless, beside
// peers in the same run. Run by hand in Release (the page, its copies and the peers take about
// 4 GB; about two minutes):
//   build/bin/area_color_bench --benchmark_counters_tabular=true
// - colour change of one colour through the command (then its undo, untimed), beside
//   `convert -fill -opaque` of the same page as a PPM file, under a policy of the bench's own
//   (the machine's refuses pages past 16K pixels a side); goal: at or below the peer;
// - smoothing the whole page through the command, beside `CDib::Smooth (3)` alone (the two in
//   turn within each iteration, the counter "ratio" is command / class) and Leptonica's
//   pixBlockconv (half-width 1) of the page as 32-bit pixels; goal: the command within 1.05x
//   of the class operation;
// - smoothing a 1000 x 1000 area through the command (a rectangle selection whose paste puts the
//   area back), in turn with `CDib::Duplicate` of the page; goal: "ratio" within 1.2.
// Peers missing from the machine are skipped.

#include <benchmark/benchmark.h>
#include <leptonica/allheaders.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

#include "app/AreaDialogs.h"
#include "app/CommandIds.h"
#include "app/QUILLARNDoc.h"
#include "app/QUILLARNView.h"
#include "edit/VEdit.h"
#include "image/Dib24Bpp.h"
#include "platform/ui/Document.h"
#include "platform/ui/test/Harness.h"

using namespace kelda;

namespace {

constexpr int kWidth = 14032, kHeight = 19866;

class ImageDoc : public ui::Document, public CQUILLARNDoc {};

std::string TempPath(const char* name) {
  const char* dir = std::getenv("TMPDIR");
  return std::string(dir ? dir : "/tmp") + "/" + name;
}

bool Has(const char* program) { return std::system((std::string(program) + " >/dev/null 2>&1").c_str()) == 0; }

// The machine's ImageMagick policy refuses images past 16K pixels a side; the peer runs under a
// policy of its own in a fresh temporary folder, with limits the page fits in memory under.
std::string PeerPolicyFolder() {
  std::string pattern = TempPath("area_color_bench_XXXXXX");
  if (!mkdtemp(pattern.data())) return std::string();
  std::ofstream policy(pattern + "/policy.xml");
  policy << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<policymap>\n"
            "  <policy domain=\"resource\" name=\"width\" value=\"64KP\"/>\n"
            "  <policy domain=\"resource\" name=\"height\" value=\"64KP\"/>\n"
            "  <policy domain=\"resource\" name=\"area\" value=\"1GP\"/>\n"
            "  <policy domain=\"resource\" name=\"memory\" value=\"4GiB\"/>\n"
            "  <policy domain=\"resource\" name=\"map\" value=\"4GiB\"/>\n"
            "  <policy domain=\"resource\" name=\"disk\" value=\"8GiB\"/>\n"
            "</policymap>\n";
  return policy.good() ? pattern : std::string();
}

// Bands of pure red among graded colours, so that a change of red touches a part of the page.
std::unique_ptr<img::CDib> ColourPage() {
  auto dib = std::make_unique<img::CDib24Bpp>();
  if (!dib->Create(kWidth, kHeight, nullptr, 0, 0, 0, 0, 0, 0)) return nullptr;
  std::vector<BYTE> row(size_t(dib->GetLineStride()));
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      BYTE* p = row.data() + size_t(x) * 3;
      if ((x / 256 + y / 256) % 5 == 0) p[0] = 0, p[1] = 0, p[2] = 255;
      else p[0] = BYTE(x / 64 * 9 + y / 64), p[1] = BYTE((x ^ y) / 32), p[2] = BYTE(y / 80 * 5);
    }
    dib->WriteLines(row.data(), 1);
  }
  dib->EndAccess(1);
  return dib;
}

// A rectangle selection whose paste puts its image back at the rectangle.
class RectPaste : public CVEdit {
 public:
  RectPaste(POINT at, img::CDib* image) : at_(at), clip_(image) {}
  CVEdit* CreateNext(CQUILLARNView*) override { return nullptr; }
  void SetClipImage(std::unique_ptr<img::CDib> image) override { clip_ = std::move(image); }
  BOOL RenderStrip(BYTE*, img::CDib*, RECT) override { return TRUE; }
  BOOL RenderImage(img::CDib* image, const RECT*) override {
    return clip_ && image->Paste(at_, *clip_, nullptr, 0) ? TRUE : FALSE;
  }
  void Draw(plat::HDC, const RECT*, CQUILLARNView*, BOOL) override {}
  BOOL OnLButtonUp(unsigned, int, int) override { return FALSE; }
  BOOL OnMouseMove(unsigned, int, int) override { return FALSE; }
  BOOL OnLButtonDown(unsigned, int, int) override { return FALSE; }
  BOOL OnLButtonDblClk(unsigned, int, int) override { return FALSE; }

 private:
  POINT at_;
  std::unique_ptr<img::CDib> clip_;
};

class RectArea : public RectPaste {
 public:
  explicit RectArea(RECT rect) : RectPaste(POINT{rect.left, rect.top}, nullptr), rect_(rect) {}
  BOOL IsStarted() const override { return TRUE; }
  RECT* GetBoundingRect(RECT* r) const override { return *r = rect_, r; }
  CVEdit* CreatePaste(img::CDib* image) override { return new RectPaste(POINT{rect_.left, rect_.top}, image); }

 private:
  RECT rect_;
};

struct Scene {
  ui::test::Harness harness;
  ImageDoc doc;
  CQUILLARNView view;
  bool ok = false;
  Scene() {
    auto page = ColourPage();
    if (!page || !doc.InsertPage(0, std::move(page), 0, 300)) return;
    view.SetImageDocument(&doc);
    view.SetDocument(&doc);
    areadialogs::SetColorModifyDialog([](areadialogs::ColorModifyRequest& r) {
      r.list.RemoveAll();
      r.list.Add(imgops::ColorModifyData{RGB(255, 0, 0), RGB(0, 0, 255), 0});
      return TRUE;
    });
    ok = true;
  }
  img::CDib& Page() { return *doc.GetPage(0).m_pDib; }
};

Scene& TheScene() {
  static Scene* scene = new Scene;
  return *scene;
}

void WritePpm(img::CDib& dib, const std::string& path) {
  std::ofstream out(path, std::ios::binary);
  out << "P6\n" << dib.GetWidth() << " " << dib.GetHeight() << "\n255\n";
  std::vector<BYTE> row(size_t(dib.GetLineStride())), rgb(size_t(dib.GetWidth()) * 3);
  dib.BeginAccess(0, 0);
  for (int y = 0; y < dib.GetHeight(); ++y) {
    dib.ReadLines(row.data(), 1);
    for (size_t i = 0; i < rgb.size(); i += 3) rgb[i] = row[i + 2], rgb[i + 1] = row[i + 1], rgb[i + 2] = row[i];
    out.write(reinterpret_cast<const char*>(rgb.data()), std::streamsize(rgb.size()));
  }
  dib.EndAccess(1);
}

// A command timed, its undo (which frees the command's result) not; one untimed run first.
void TimeCommand(benchmark::State& state, Scene& s, unsigned id) {
  s.view.OnCmdMsg(id, ui::kCommand);
  s.view.OnCmdMsg(ID_TOOL_UNDO, ui::kCommand);
  for (auto _ : state) {
    s.view.OnCmdMsg(id, ui::kCommand);
    state.PauseTiming();
    s.view.OnCmdMsg(ID_TOOL_UNDO, ui::kCommand);
    state.ResumeTiming();
  }
}

double Seconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// A command and the image operation it is measured by, taken in turn in every iteration (the
// first of the two alternating), so that both find the heap alike: what a page-sized result
// costs swings with what was freed just before it. The frees (the command's undo, the
// operation's result) are not timed. The iteration time is the command's; the counters give
// both and their ratio.
template <class Operation>
void TimeCommandBeside(benchmark::State& state, Scene& s, unsigned id, Operation operation) {
  s.view.OnCmdMsg(id, ui::kCommand);
  s.view.OnCmdMsg(ID_TOOL_UNDO, ui::kCommand);
  operation().reset();
  double command = 0, peer = 0;
  bool commandFirst = true;
  for (auto _ : state) {
    double took = 0;
    auto runCommand = [&] {
      const auto at = std::chrono::steady_clock::now();
      s.view.OnCmdMsg(id, ui::kCommand);
      took = Seconds(at);
      s.view.OnCmdMsg(ID_TOOL_UNDO, ui::kCommand);
    };
    auto runOperation = [&] {
      const auto at = std::chrono::steady_clock::now();
      std::unique_ptr<img::CDib> result = operation();
      benchmark::DoNotOptimize(result.get());
      peer += Seconds(at);
    };
    if (commandFirst) runCommand(), runOperation();
    else runOperation(), runCommand();
    commandFirst = !commandFirst;
    command += took;
    state.SetIterationTime(took);
  }
  const double n = double(state.iterations());
  state.counters["command_ms"] = 1000 * command / n;
  state.counters["operation_ms"] = 1000 * peer / n;
  state.counters["ratio"] = peer > 0 ? command / peer : 0;
}

void BM_ColorChangeCommand(benchmark::State& state) {
  Scene& s = TheScene();
  if (!s.ok) return state.SkipWithError("no page");
  TimeCommand(state, s, ID_TOOL_COLOR_MODIFY);
}
BENCHMARK(BM_ColorChangeCommand)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_PeerOpaqueFill(benchmark::State& state) {
  Scene& s = TheScene();
  if (!s.ok || !Has("convert -version")) return state.SkipWithError("no peer");
  const std::string folder = PeerPolicyFolder();
  if (folder.empty()) return state.SkipWithError("no folder for the peer's policy");
  const std::string in = folder + "/page.ppm", out = folder + "/out.ppm";
  WritePpm(s.Page(), in);
  const std::string command = "MAGICK_CONFIGURE_PATH='" + folder + "' convert '" + in +
                              "' -fill '#0000ff' -opaque '#ff0000' 'ppm:" + out + "'";
  bool failed = false;
  for (auto _ : state)
    if (std::system(command.c_str()) != 0) {
      failed = true;
      break;
    }
  std::remove(in.c_str());
  std::remove(out.c_str());
  std::remove((folder + "/policy.xml").c_str());
  rmdir(folder.c_str());
  if (failed) state.SkipWithError("peer failed");
}
BENCHMARK(BM_PeerOpaqueFill)->Unit(benchmark::kMillisecond)->Iterations(3);

// The whole page through the command beside `CDib::Smooth` (3) alone.
void BM_SmoothCommandBesideClass(benchmark::State& state) {
  Scene& s = TheScene();
  if (!s.ok) return state.SkipWithError("no page");
  TimeCommandBeside(state, s, ID_TOOL_SMOOTH, [&] { return s.Page().Smooth(3, nullptr); });
}
BENCHMARK(BM_SmoothCommandBesideClass)->Unit(benchmark::kMillisecond)->Iterations(4)->UseManualTime();

void BM_LeptonicaBlockconv(benchmark::State& state) {
  Scene& s = TheScene();
  if (!s.ok) return state.SkipWithError("no page");
  img::CDib& dib = s.Page();
  PIX* pix = pixCreate(dib.GetWidth(), dib.GetHeight(), 32);
  std::vector<BYTE> row(size_t(dib.GetLineStride()));
  dib.BeginAccess(0, 0);
  for (int y = 0; y < dib.GetHeight(); ++y) {
    dib.ReadLines(row.data(), 1);
    l_uint32* line = pixGetData(pix) + int64_t(y) * pixGetWpl(pix);
    for (int x = 0; x < dib.GetWidth(); ++x)
      composeRGBPixel(row[size_t(x) * 3 + 2], row[size_t(x) * 3 + 1], row[size_t(x) * 3], line + x);
  }
  dib.EndAccess(1);
  for (auto _ : state) {
    PIX* out = pixBlockconv(pix, 1, 1);
    pixDestroy(&out);
  }
  pixDestroy(&pix);
}
BENCHMARK(BM_LeptonicaBlockconv)->Unit(benchmark::kMillisecond)->Iterations(3);

// A 1000 x 1000 area through the command beside `CDib::Duplicate` of the page.
void BM_AreaSmoothBesideDuplicate(benchmark::State& state) {
  Scene& s = TheScene();
  if (!s.ok) return state.SkipWithError("no page");
  s.view.SetCurrentEdit(std::make_unique<RectArea>(RECT{5000, 8000, 6000, 9000}), 15);
  TimeCommandBeside(state, s, ID_TOOL_SMOOTH, [&] { return s.Page().Duplicate(nullptr); });
  s.view.SetCurrentEdit(nullptr, 0);
}
BENCHMARK(BM_AreaSmoothBesideDuplicate)->Unit(benchmark::kMillisecond)->Iterations(4)->UseManualTime();

}  // namespace
