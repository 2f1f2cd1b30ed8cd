// The Tool-menu join and four-point correction on large pages, headless, beside peer programs in
// the same run. Run by hand in Release (the pages take about 1.2 GB):
//   build/bin/join_correct_bench --benchmark_counters_tabular=true
// - the plain join of two 25,800 x 36,000 1-bit pages side by side (the command, then its undo),
//   beside `pamcat -lr` and `convert +append` of the same pages as PBM files;
// - the four-point correction of a 14,032 x 19,866 24-bit page (the command from its last click),
//   beside `convert -distort BilinearForward` of the same page as a PPM file (Leptonica's
//   pixBilinearPta beside the engine alone is in image_operation_bench);
//   goal: at or below the peers;
// - one mouse move in the second pair's landing step over the two 1-bit pages (the markers erased
//   and drawn again with the engine's geometry), goal under 5 ms;
// - the combined display of the two 1-bit pages painted at fit, goal under 20 ms.
// Peers missing from the machine are skipped.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "app/CommandIds.h"
#include "app/JoinDialogs.h"
#include "app/QUILLARNDoc.h"
#include "app/QUILLARNView.h"
#include "bench/app/DrawingPage.h"
#include "image/Dib24Bpp.h"
#include "platform/ui/Document.h"
#include "platform/ui/test/Harness.h"

using namespace kelda;

namespace {

constexpr int kScreenWidth = 1920, kScreenHeight = 1080;
constexpr int kColourWidth = 14032, kColourHeight = 19866;

class ImageDoc : public ui::Document, public CQUILLARNDoc {};

std::string TempPath(const char* name) {
  const char* dir = std::getenv("TMPDIR");
  return std::string(dir ? dir : "/tmp") + "/" + name;
}

bool Has(const char* program) { return std::system((std::string(program) + " >/dev/null 2>&1").c_str()) == 0; }

void WritePbm(img::CDib& dib, const std::string& path) {
  std::ofstream out(path, std::ios::binary);
  out << "P4\n" << dib.GetWidth() << " " << dib.GetHeight() << "\n";
  std::vector<BYTE> row(size_t(dib.GetLineStride()));
  dib.BeginAccess(0, 0);
  for (int y = 0; y < dib.GetHeight(); ++y) {
    dib.ReadLines(row.data(), 1);
    out.write(reinterpret_cast<const char*>(row.data()), (dib.GetWidth() + 7) / 8);
  }
  dib.EndAccess(1);
}

std::unique_ptr<img::CDib> ColourPage() {
  auto dib = std::make_unique<img::CDib24Bpp>();
  if (!dib->Create(kColourWidth, kColourHeight, nullptr, 0, 0, 0, 0, 0, 0)) return nullptr;
  std::vector<BYTE> row(size_t(dib->GetLineStride()));
  for (int y = 0; y < kColourHeight; ++y) {
    for (int x = 0; x < kColourWidth; ++x) {
      BYTE* p = row.data() + size_t(x) * 3;
      p[0] = BYTE(x / 64 * 9 + y / 64), p[1] = BYTE((x ^ y) / 32), p[2] = BYTE(y / 80 * 5);
    }
    dib->WriteLines(row.data(), 1);
  }
  dib->EndAccess(1);
  return dib;
}

// Two documents of the drawing page and a view of the first, in a document type so that the
// join finds its partner.
struct Scene {
  ui::test::Harness harness;
  ui::DocumentType type{[] { return std::make_unique<ImageDoc>(); }, [](ui::Document&) { return nullptr; }};
  ImageDoc* a = nullptr;
  ImageDoc* b = nullptr;
  CQUILLARNView view;
  bool ok = false;
  Scene() {
    a = dynamic_cast<ImageDoc*>(type.CreateNewDocument());
    b = dynamic_cast<ImageDoc*>(type.CreateNewDocument());
    if (!a || !b) return;
    auto pa = benchpage::MakeDrawingPage(), pb = benchpage::MakeDrawingPage();
    if (!pa || !pb || !a->InsertPage(0, std::move(pa), 0, 600) || !b->InsertPage(0, std::move(pb), 0, 600)) return;
    view.SetImageDocument(a);
    view.SetDocument(a);
    if (!view.Create(nullptr, RECT{0, 0, kScreenWidth, kScreenHeight})) return;
    view.ShowWindow(ui::SW_SHOW);
    harness.Pump();
    view.OnInitialUpdate();
    view.UpdateWindow();
    ok = true;
  }
  void Dialog(BOOL points) {
    joindialogs::SetJoinDialog([points](CQUILLARNDoc*, joindialogs::JoinChoice* c) {
      c->direction = 1;
      c->setPoint = points;
      c->useSecond = points;
      c->matchSize = points;
      return TRUE;
    });
  }
};

Scene& TheScene() {
  static Scene* scene = new Scene;
  return *scene;
}

void BM_PlainJoinMono(benchmark::State& state) {
  Scene& s = TheScene();
  if (!s.ok) return state.SkipWithError("no pages");
  s.Dialog(FALSE);
  for (auto _ : state) {
    s.view.OnCmdMsg(ID_TOOL_JOIN, ui::kCommand);
    state.PauseTiming();
    s.view.OnCmdMsg(ID_TOOL_UNDO, ui::kCommand);
    state.ResumeTiming();
  }
}
BENCHMARK(BM_PlainJoinMono)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_PeerAppendMono(benchmark::State& state) {
  Scene& s = TheScene();
  const bool pamcat = state.range(0) == 0;
  if (!s.ok || !Has(pamcat ? "pamcat -version" : "convert -version")) return state.SkipWithError("no peer");
  const std::string in = TempPath("join_bench.pbm"), out = TempPath("join_bench_out.pbm");
  WritePbm(*s.a->GetPage(0).m_pDib, in);
  const std::string command = pamcat ? "pamcat -lr " + in + " " + in + " > " + out
                                     : "convert " + in + " " + in + " +append pbm:" + out;
  for (auto _ : state)
    if (std::system(command.c_str()) != 0) return state.SkipWithError("peer failed");
  std::remove(in.c_str());
  std::remove(out.c_str());
}
BENCHMARK(BM_PeerAppendMono)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_JoinMouseMoveSecondPair(benchmark::State& state) {
  Scene& s = TheScene();
  if (!s.ok) return state.SkipWithError("no pages");
  s.Dialog(TRUE);
  s.view.OnCmdMsg(ID_TOOL_JOIN, ui::kCommand);
  const int gap = benchpage::kDrawingWidth + 100;
  s.view.SetToolPoint(0, POINT{gap + 2000, 3000});
  s.view.SetToolPoint(1, POINT{20000, 3000});
  s.view.SetToolPoint(2, POINT{gap + 2000, 30000});
  s.view.SetToolState(21);
  plat::HDC dc = s.view.WindowDC();
  int step = 0;
  for (auto _ : state) {
    s.view.DrawJoinMarkers(dc, nullptr, nullptr, nullptr);
    s.view.SetToolPoint(3, POINT{20000 + (step++ % 50) * 10, 30000});
    s.view.DrawJoinMarkers(dc, nullptr, nullptr, nullptr);
  }
  s.view.CancelToolStep(TRUE);
}
BENCHMARK(BM_JoinMouseMoveSecondPair)->Unit(benchmark::kMillisecond);

void BM_MergePreviewAtFit(benchmark::State& state) {
  Scene& s = TheScene();
  if (!s.ok) return state.SkipWithError("no pages");
  s.Dialog(TRUE);
  s.view.OnCmdMsg(ID_TOOL_JOIN, ui::kCommand);
  for (auto _ : state) {
    s.view.Invalidate(false);
    s.view.UpdateWindow();
  }
  s.view.CancelToolStep(TRUE);
}
BENCHMARK(BM_MergePreviewAtFit)->Unit(benchmark::kMillisecond);

// The colour page in a document of its own: the four clicks of a keystone, the frame the whole page.
void BM_FourPointColour(benchmark::State& state) {
  ui::test::Harness& harness = TheScene().harness;
  (void)harness;
  ImageDoc doc;
  auto page = ColourPage();
  if (!page || !doc.InsertPage(0, std::move(page), 0, 300)) return state.SkipWithError("no page");
  CQUILLARNView view;
  view.SetImageDocument(&doc);
  view.SetDocument(&doc);
  joindialogs::SetPointCorrectDialogs(
      [](int, joindialogs::FourPointFrame* f) {
        *f = joindialogs::FourPointFrame{0, 0, kColourWidth, kColourHeight, FALSE};
        return TRUE;
      },
      {});
  const POINT corners[4] = {{0, kColourHeight - 1}, {kColourWidth - 1, kColourHeight - 1}, {kColourWidth - 400, 300},
                            {400, 300}};
  for (auto _ : state) {
    view.OnToolFourPointCorrect();
    for (const POINT& p : corners) view.ToolOnLButtonDown(0, p);
    state.PauseTiming();
    view.OnToolUndo();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_FourPointColour)->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_PeerDistortColour(benchmark::State& state) {
  if (!Has("convert -version")) return state.SkipWithError("no peer");
  const std::string in = TempPath("four_point_bench.ppm"), out = TempPath("four_point_bench_out.ppm");
  {
    auto page = ColourPage();
    if (!page) return state.SkipWithError("no page");
    std::ofstream file(in, std::ios::binary);
    file << "P6\n" << kColourWidth << " " << kColourHeight << "\n255\n";
    std::vector<BYTE> row(size_t(page->GetLineStride())), rgb(size_t(kColourWidth) * 3);
    page->BeginAccess(0, 0);
    for (int y = 0; y < kColourHeight; ++y) {
      page->ReadLines(row.data(), 1);
      for (int x = 0; x < kColourWidth; ++x)
        rgb[size_t(x) * 3] = row[size_t(x) * 3 + 2], rgb[size_t(x) * 3 + 1] = row[size_t(x) * 3 + 1],
                      rgb[size_t(x) * 3 + 2] = row[size_t(x) * 3];
      file.write(reinterpret_cast<const char*>(rgb.data()), std::streamsize(rgb.size()));
    }
    page->EndAccess(1);
  }
  const std::string w = std::to_string(kColourWidth), h = std::to_string(kColourHeight);
  const std::string command = "convert " + in + " -distort BilinearForward '400,300 0,0 " + std::to_string(kColourWidth - 400) +
                              ",300 " + w + ",0 " + w + "," + h + " " + w + "," + h + " 0," + h + " 0," + h +
                              "' ppm:" + out;
  for (auto _ : state)
    if (std::system(command.c_str()) != 0) return state.SkipWithError("peer failed");
  std::remove(in.c_str());
  std::remove(out.c_str());
}
BENCHMARK(BM_PeerDistortColour)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace
