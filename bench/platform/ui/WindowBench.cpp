// The window framework offscreen: a 1920 x 1080 backing store copied to its widget, and the idle
// update of a bar of 200 command buttons through the frame's route.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QWidget>
#include <cstdlib>
#include <vector>

#include "platform/ui/Bars.h"
#include "platform/ui/Frame.h"
#include "platform/ui/Pump.h"
#include "platform/ui/View.h"

namespace {

// Times two paths of the window layer under Qt: repainting a widget whose view has nothing left to
// draw, and idle processing over a tool bar. Both benchmarks call EnsureApplication first, because
// Qt widgets cannot exist without a QApplication. The view counts its paints so that a repaint
// that never reached it shows up as an error.
void EnsureApplication() {
  if (QCoreApplication::instance()) return;
  // The final 0 keeps a platform already set in the environment.
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  // QApplication holds on to argc and argv by reference, so they must live as long as it does.
  static int argc = 1;
  static char name[] = "ui-bench";
  static char* argv[] = {name, nullptr};
  static QApplication* app = new QApplication(argc, argv);
  (void)app;
}

class FilledView : public ui::View {
 public:
  void OnDraw(plat::HDC dc) override {
    const RECT r = ClipBox();
    plat::FillRect(dc, &r, RGB(0x20, 0x40, 0x80));
  }
  bool Paint(QEvent* e) override {
    ++paints;
    return View::Paint(e);
  }
  int64_t paints = 0;
};

void BM_BackingStoreToWidget(benchmark::State& state) {
  EnsureApplication();
  FilledView view;
  view.Create(nullptr, RECT{0, 0, 1920, 1080}, ui::WS_VISIBLE, 1);
  view.UpdateWindow();
  // The window is exposed once the loop has run.
  QCoreApplication::processEvents();
  // Drops the paints made while the window was created and exposed, so the count must equal the
  // iterations.
  view.paints = 0;
  for (auto _ : state) {
    // Nothing invalid: the paint only copies the store.
    view.Widget()->repaint();
  }
  if (view.paints != state.iterations()) state.SkipWithError("the widget did not paint");
  state.SetBytesProcessed(state.iterations() * int64_t{1920} * 1080 * 4);
}
BENCHMARK(BM_BackingStoreToWidget)->Unit(benchmark::kMillisecond);

class BusyFrame : public ui::FrameWindow {
 public:
  const ui::CommandMap& Commands() const override {
    static const ui::CommandMap map(FrameWindow::Commands(), {
        ui::OnRange(40000, 40199, &BusyFrame::OnCommandRange),
        ui::OnUpdateRange(40000, 40199, &BusyFrame::OnUpdateRange),
    });
    return map;
  }
  void OnCommandRange(uint32_t) {}
  // The id's two low bits give four states: 40000 enabled and unchecked, 40001 disabled and
  // unchecked, 40002 enabled and checked, 40003 disabled and checked.
  void OnUpdateRange(ui::CommandState& s) {
    s.Enable((s.id & 1) == 0);
    s.SetCheck((s.id & 2) ? 1 : 0);
  }
};

void BM_IdleUpdateOf200Commands(benchmark::State& state) {
  EnsureApplication();
  BusyFrame frame;
  frame.CreateFrame("Bench");
  std::vector<ui::ToolButton> buttons;
  for (uint32_t id = 40000; id < 40200; ++id) buttons.push_back({id, -1});
  frame.AddToolBar(std::make_unique<ui::ToolBar>(59392, "Bench", buttons));
  frame.ShowWindow(ui::SW_SHOW);
  for (auto _ : state) ui::RunIdle();
}
BENCHMARK(BM_IdleUpdateOf200Commands)->Unit(benchmark::kMicrosecond);

}  // namespace
