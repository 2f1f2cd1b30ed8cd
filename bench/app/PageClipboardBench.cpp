// Copying every page of a document (33307) and pasting them into a new window (33314), headless,
// over ten 25,800 x 36,000 1-bit pages (A0 rolls at 600 dpi of line art). Run by hand in Release:
//   build/bin/page_clipboard_bench --benchmark_counters_tabular=true
// Counters: the document's own resident size, and the process's peak resident size over the
// start as a multiple of it; the goal is at most the three copies (document, clipboard, window).

#include <sys/resource.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "app/ChildFrame.h"
#include "app/CommandIds.h"
#include "app/ImageDocument.h"
#include "app/KeldaStrings.h"
#include "app/QUILLARNView.h"
#include "bench/PageContent.h"
#include "bench/ResidentMemory.h"
#include "frame/PageClipboard.h"
#include "image/DibMono.h"
#include "platform/ui/Application.h"
#include "platform/ui/Document.h"
#include "platform/ui/Frame.h"
#include "platform/ui/test/Harness.h"

using namespace kelda;

namespace {

// Measures the time and memory of copying a whole document and pasting it into a new window. Scene
// builds the application, main frame, clipboard and a ten-page document once, and notes the
// resident size before and after the pages go in. The benchmark sends the two commands to the
// document's view, checks the outcome and, with the clock stopped, puts the scene back for the
// next round. Peak memory is then set against the document's own size.
constexpr int kHeight = 36000, kPages = 10;
const RGBQUAD kWhiteBlack[2] = {{255, 255, 255, 0}, {0, 0, 0, 0}};

int64_t PeakResidentBytes() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return int64_t(usage.ru_maxrss) * 1024;
}

// One page of line art; sixteen distinct 64-row chunks repeat down the page.
std::unique_ptr<img::CDib> MakePage() {
  auto dib = std::make_unique<img::CDibMono>();
  if (!dib->Create(benchpage::kWidth, kHeight, kWhiteBlack, 0, 0, 0, 2, 0, 0)) return nullptr;
  const int64_t stride = dib->GetLineStride();
  // The chunks are drawn once, before any row is written, so building the page is mostly a matter
  // of writing the same buffers again.
  std::vector<std::vector<BYTE>> chunks(16, std::vector<BYTE>(size_t(stride) * benchpage::kChunk));
  for (int k = 0; k < 16; ++k) benchpage::FillChunk(chunks[size_t(k)], stride, 1, k * benchpage::kChunk, benchpage::kLineArt);
  for (int done = 0, k = 0; done < kHeight; done += benchpage::kChunk, ++k) {
    // With 64-row chunks, the 563rd and last holds 32 rows.
    const int n = std::min(benchpage::kChunk, kHeight - done);
    if (dib->WriteLines(chunks[size_t(k % 16)].data(), n) != n) return nullptr;
  }
  dib->EndAccess(1);
  return dib;
}

// A failure returns from the constructor with ok still false, so ok must be tested before doc or
// view is used.
struct Scene {
  ui::test::Harness harness;
  ui::Application app;
  ui::MdiFrame frame;
  CPageClipboard clipboard;
  ui::DocumentType* type = nullptr;
  CImageDocument* doc = nullptr;
  CQUILLARNView* view = nullptr;
  int64_t start = 0, documentBytes = 0;
  bool ok = false;

  Scene() {
    RegisterKeldaStrings();
    if (!frame.CreateFrame("kelda")) return;
    ui::SetMainFrame(&frame);
    type = &app.AddDocumentType(std::make_unique<ui::DocumentType>(
        [this] {
          auto d = std::make_unique<CImageDocument>();
          // Documents made through this type share the scene's one clipboard. The lambda keeps a
          // pointer to the Scene, which must therefore not be moved.
          d->SetPageClipboard(&clipboard);
          return d;
        },
        [](ui::Document&) { return std::make_unique<CChildFrame>(); }));
    // Taken once the main frame exists, so documentBytes covers the document and its pages but not
    // that window.
    start = ResidentBytes();
    doc = dynamic_cast<CImageDocument*>(type->CreateNewDocument());
    auto first = MakePage();
    if (!doc || !first) return;
    // The nine duplicates go in first because inserting the original moves it away; it then takes
    // index 0 and makes ten.
    for (int i = 1; i < kPages; ++i) {
      auto copy = first->Duplicate(nullptr);
      if (!copy || !doc->InsertPage(doc->GetPageCount(), std::move(copy), 3, 600)) return;
    }
    if (!doc->InsertPage(0, std::move(first), 3, 600)) return;
    documentBytes = ResidentBytes() - start;
    ui::MdiChild* child = type->CreateNewFrame(frame, *doc);
    if (!child) return;
    child->InitialUpdateFrame();
    harness.Pump();
    view = doc->MainViews().front();
    for (int i = 0; i < kPages; ++i) doc->SetPageSelected(i, TRUE);
    ok = true;
  }
};

Scene& TheScene() {
  // Allocated and not deleted, so no windows are torn down during static destruction at exit.
  static Scene* scene = new Scene;
  return *scene;
}

void BM_CopyAllThenPasteIntoNewWindow(benchmark::State& state) {
  Scene& s = TheScene();
  if (!s.ok) return state.SkipWithError("the document could not be made");
  for (auto _ : state) {
    s.view->OnCmdMsg(ID_PAGE_COPY, ui::kCommand);
    s.view->OnCmdMsg(ID_PAGE_PASTE_NEW, ui::kCommand);
    state.PauseTiming();
    // Two documents are expected, the scene's own and the pasted one, which is last in the list.
    if (s.type->Documents().size() != 2 || s.clipboard.GetSize() != kPages) {
      state.SkipWithError("copy or paste failed");
      break;
    }
    auto* pasted = dynamic_cast<CImageDocument*>(s.type->Documents().back().get());
    // The pasted document and the clipboard's pages go before the next round. A document left over
    // would make the count 3 and fail the check above.
    pasted->SetModifiedFlag(FALSE);
    s.frame.CloseDocument(*pasted);
    s.clipboard.Empty();
    state.ResumeTiming();
  }
  const double mb = 1024.0 * 1024.0;
  state.counters["document_MB"] = double(s.documentBytes) / mb;
  // Both sizes are taken over the same start: a peak of 3 GB over it for a 1 GB document gives 3.
  // The lower bound of 1 keeps the divisor positive.
  state.counters["peak_copies"] = double(PeakResidentBytes() - s.start) / double(std::max<int64_t>(s.documentBytes, 1));
}

}  // namespace

// Wall-clock time is used, so work on other threads and waiting are included.
BENCHMARK(BM_CopyAllThenPasteIntoNewWindow)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();
