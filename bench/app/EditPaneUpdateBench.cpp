// One idle update pass of the colour pane and the edit tool pane over a main view whose brush
// stroke is under way (the pass runs between mouse moves). Run by hand in Release:
//   build/bin/edit_pane_update_bench
// Goal: under 1 ms a pass.

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "app/KeldaStrings.h"
#include "app/QUILLARNDoc.h"
#include "app/QUILLARNView.h"
#include "app/ViewHost.h"
#include "edit/VEdit.h"
#include "frame/EditPanes.h"
#include "image/Dib24Bpp.h"
#include "platform/ui/Document.h"
#include "platform/ui/test/Harness.h"
#include "tests/app/ViewTestSupport.h"

namespace {

// A brush stroke being drawn: started, not complete.
class Stroke : public viewtest::StubEdit {
 public:
  Stroke() { capabilities = 0x10 | 0x20; }
  BOOL IsStarted() const override { return TRUE; }
  BOOL HasShape() const override { return FALSE; }
};

struct Host : kelda::IViewHost {
  void SetPageNumberText(std::string_view) override {}
  ui::Dialog* GetPaneDialog(uint32_t id) override {
    for (ui::Dialog* p : panes)
      if (p->HasItem(id)) return p;
    return nullptr;
  }
  std::vector<ui::Dialog*> panes;
};

void BM_IdleUpdateDuringStroke(benchmark::State& state) {
  ui::test::Harness harness;
  kelda::RegisterKeldaStrings();
  Host host;
  kelda::SetViewHost(&host);
  viewtest::ImageDoc doc;
  auto dib = std::make_unique<img::CDib24Bpp>();
  dib->Create(2000, 1500, nullptr, 0, 0, 0, 0, 0, 0);
  std::vector<BYTE> row(size_t(dib->GetLineStride()), 0xC0);
  for (int y = 0; y < 1500; ++y) dib->WriteLines(row.data(), 1);
  dib->EndAccess(1);
  doc.InsertPage(0, std::move(dib), 0, 200);
  {
    kelda::CQUILLARNView view;
    view.SetImageDocument(&doc);
    view.SetDocument(&doc);
    view.Create(nullptr, RECT{0, 0, 800, 600});
    kelda::CEditToolDialogBar tool;
    kelda::CEditColorDialogBar colors;
    tool.Create(nullptr);
    colors.Create(nullptr);
    host.panes = {&tool, &colors};
    view.SetCurrentEdit(std::make_unique<Stroke>(), 6);
    const ui::Route route{&view};
    for (auto _ : state) {
      tool.UpdateControls(route);
      colors.UpdateControls(route);
    }
    host.panes.clear();
    tool.DestroyWindow();
    colors.DestroyWindow();
  }
  kelda::SetViewHost(nullptr);
}
BENCHMARK(BM_IdleUpdateDuringStroke)->Unit(benchmark::kMicrosecond);

}  // namespace
