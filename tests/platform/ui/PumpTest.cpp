// Long work: Escape through the pump's filter ends an operation after its block; meanwhile its
// document's commands, a close and a second operation are refused. Waits pump on the clock.

#include <gtest/gtest.h>

#include <QWidget>
#include <functional>

#include "platform/ui/Cursor.h"
#include "platform/ui/Pump.h"
#include "platform/ui/test/Harness.h"
#include "tests/platform/ui/Sample.h"

using namespace sample;

namespace {

// An operation of the document: blocks of work with the pump between them.
struct Operation {
  ui::Document& doc;
  std::function<void(int block)> meanwhile;
  int blocks = 0;
  bool Run(int total) {
    ui::BusyGuard guard(doc);
    if (!guard.Held()) return false;
    ui::WaitCursor wait;
    ui::SetUserAbort(false);
    for (int i = 0; i < total; ++i) {
      ++blocks;
      ui::PumpPending(ui::AbortOnEscape);
      if (meanwhile) meanwhile(i);
      if (ui::UserAbort()) return false;
    }
    return true;
  }
};

TEST(PumpTest, EscapeEndsAnOperationAfterItsBlockAndItsDocumentIsRefusedMeanwhile) {
  ui::test::Harness h;
  Program p;
  SampleDoc* doc = p.Open();
  SampleDoc* other = p.Open();
  ASSERT_TRUE(doc && other);
  p.frame.MDIActivate(*p.Child(0));
  SampleView& view = *p.Child(0)->views[0];

  Operation op{*doc, {}};
  bool checked = false;
  op.meanwhile = [&](int block) {
    if (block != 0) return;
    checked = true;
    EXPECT_EQ(ui::WaitCursor::Depth(), 1);
    EXPECT_FALSE(h.Command(p.frame, ID_DOC_CMD));
    EXPECT_FALSE(h.Command(p.frame, ID_VIEW_CMD));
    EXPECT_EQ(doc->docCommands, 0);
    h.OpenMenu(p.frame, {"File"});
    EXPECT_FALSE(h.Action(ID_DOC_CMD).enabled);
    EXPECT_FALSE(h.Action(ID_VIEW_CMD).enabled);
    EXPECT_FALSE(p.frame.CloseChild(*p.Child(0)));
    EXPECT_FALSE(p.frame.Widget()->close()) << "the main frame stays";
    Operation second{*doc, {}};
    EXPECT_FALSE(second.Run(1));
    EXPECT_EQ(second.blocks, 0);
    // Another document's commands still run.
    p.frame.MDIActivate(*p.Child(1));
    EXPECT_TRUE(h.Command(p.frame, ID_DOC_CMD));
    EXPECT_EQ(other->docCommands, 1);
    p.frame.MDIActivate(*p.Child(0));
  };
  ui::Message esc;
  esc.message = ui::WM_KEYDOWN;
  esc.key = ui::VK_ESCAPE;
  h.Post(view, esc);
  EXPECT_FALSE(op.Run(50));
  EXPECT_TRUE(checked);
  EXPECT_EQ(op.blocks, 1);
  EXPECT_TRUE(view.keys.empty()) << "the filter took the Escape";
  EXPECT_EQ(ui::WaitCursor::Depth(), 0);

  // Afterwards the document is free again.
  EXPECT_TRUE(h.Command(p.frame, ID_DOC_CMD));
  EXPECT_EQ(doc->docCommands, 1);
  op.meanwhile = {};
  op.blocks = 0;
  EXPECT_TRUE(op.Run(3));
  EXPECT_EQ(op.blocks, 3);
}

TEST(PumpTest, WaitPumpingSleepsInSlicesOnTheClock) {
  ui::test::Harness h;
  int posted = 0;
  ui::Window w;
  w.Create(nullptr, RECT{0, 0, 10, 10}, 0, 1);
  QMetaObject::invokeMethod(w.Widget(), [&] { ++posted; }, Qt::QueuedConnection);
  const uint64_t start = h.Clock().TickMs();
  ui::WaitPumping(95, 10);
  EXPECT_EQ(h.Clock().TickMs() - start, 95u);
  EXPECT_EQ(posted, 1);
}

}  // namespace
