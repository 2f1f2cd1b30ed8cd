// The edit tool pane and the view's parameter handlers together: what typing into the pane's
// edits gives, the check boxes and modes, what an idle update shows for each kind of operation
// and each blocked state, the leader type change, and the pane's own set-up.

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/CommandIds.h"
#include "app/FrameOptions.h"
#include "app/KeldaStrings.h"
#include "app/QUILLARNDoc.h"
#include "app/QUILLARNView.h"
#include "app/ViewHost.h"
#include "frame/CommandImages.h"
#include "frame/EditPanes.h"
#include "image/Dib24Bpp.h"
#include "platform/ui/Command.h"
#include "platform/ui/test/Harness.h"
#include "tests/app/ViewTestSupport.h"

// The panes' edits make the window system load its font database, and the font library keeps
// the configuration it parses for the life of the process: the leak checker of the sanitizer
// build is told so, for this program only.
extern "C" __attribute__((visibility("default"), used)) const char* __lsan_default_suppressions() {
  // The text after "leak:" is matched against the frames of a leak's allocation stack, so leaks
  // allocated elsewhere are still reported.
  return "leak:libfontconfig.so\n";
}

namespace {

using kelda::CQUILLARNView;
using namespace kelda;  // the command ids

// The kind given to SetCurrentEdit beside the operation. The view goes by this number and by the
// operation's capability bits when it decides which controls apply.
constexpr int kBrush = 6, kLine = 7, kLeader = 12, kFill = 13;

// The pane, counting the edit changes its controls report.
class CountingPane : public kelda::CEditToolDialogBar {
 public:
  // The change is counted first and then handed to the base class, whose answer is returned, so
  // counting does not alter how the pane behaves.
  bool OnCommand(uint32_t id, uint32_t code) override {
    if (code == ui::EN_CHANGE) ++changes[id];
    return CEditToolDialogBar::OnCommand(id, code);
  }
  std::map<uint32_t, int> changes;
};

// The host registers itself for as long as it lives. In the fixture it is declared before the view
// and the pane, so it is there before both and goes after both.
struct Host : kelda::IViewHost {
  Host() { kelda::SetViewHost(this); }
  ~Host() override { kelda::SetViewHost(nullptr); }
  void SetPageNumberText(std::string_view) override {}
  bool IsMainWindowIconic() const override { return iconic; }
  // Null is given both before the fixture sets the pane and for an id the pane does not have.
  ui::Dialog* GetPaneDialog(uint32_t id) override { return pane && pane->HasItem(id) ? pane : nullptr; }
  bool IsPaletteToolShown() const override { return true; }
  void RefreshPaletteTool(CQUILLARNView*) override { ++paletteRefreshes; }
  ui::Dialog* pane = nullptr;
  bool iconic = false;
  int paletteRefreshes = 0;
};

// An operation of given capabilities and shape state.
class Op : public viewtest::StubEdit {
 public:
  Op(int caps, bool started = false, bool complete = false) : started_(started), complete_(complete) {
    capabilities = caps;
  }
  // A complete operation counts as started too. Started but not complete is the state of a shape
  // still being drawn, which BlockedStatesDisableTheControls uses.
  BOOL IsStarted() const override { return started_ || complete_; }
  BOOL HasShape() const override { return complete_; }
  void SetLineWidth(int width) override { widths.push_back(width); }

  bool started_, complete_;
  std::vector<int> widths;
};

// A leader line of a type: its three points, head sizes and whether it went.
class TestLeader : public Op {
 public:
  explicit TestLeader(int type, bool* gone = nullptr) : Op(0x10 | 0x20 | 0x40 | 0x80 | 0x100), type(type), gone(gone) {}
  ~TestLeader() override {
    // The view owns and deletes the operation, so the flag lives in the test and can be read after
    // the object has gone.
    if (gone) *gone = true;
  }
  void SetLeaderPoints(const POINT* p, int n) override { points.assign(p, p + n); }
  // At most n points are copied, but the full number held is returned, so the result can be larger
  // than what was written to p.
  int GetLeaderPoints(POINT* p, int n) const override {
    for (int i = 0; i < n && i < int(points.size()); ++i) p[i] = points[size_t(i)];
    return int(points.size());
  }
  // Each call is kept as it came. A -1 stands for the dimension that is to stay as it is: typing
  // only a width gives {1, -1}.
  void SetLeaderHeadSize(int w, int h) override { sizes.push_back({w, h}); }
  int type;
  bool* gone;
  std::vector<POINT> points;
  std::vector<std::pair<int, int>> sizes;
};

// The view makes test leaders of the frame's leader type.
class LeaderView : public CQUILLARNView {
 public:
  // The type is read at the moment of the call, so a type change has to store the new type in the
  // frame options before it asks for the new leader.
  kelda::CVEdit* CreateLeaderEdit() override { return new TestLeader(kelda::GetFrameOptions().leaderType); }
};

// A black page of 40 by 30 pixels. The row buffer is sized by the stride, which may include
// padding, and the 30 rows are written one after another before access is ended.
std::unique_ptr<img::CDib> ColourPage() {
  auto dib = std::make_unique<img::CDib24Bpp>();
  EXPECT_EQ(dib->Create(40, 30, nullptr, 0, 0, 0, 0, 0, 0), 1);
  std::vector<BYTE> row(size_t(dib->GetLineStride()), 0);
  for (int y = 0; y < 30; ++y) EXPECT_EQ(dib->WriteLines(row.data(), 1), 1);
  dib->EndAccess(1);
  return dib;
}

class EditParams : public ::testing::Test {
 protected:
  EditParams() {
    kelda::RegisterKeldaStrings();
    // The frame options are shared by the whole process, so they are reset here; a leader type or
    // size left by one test would otherwise show in the next.
    kelda::GetFrameOptions() = kelda::FrameOptions{};
    EXPECT_TRUE(doc.InsertPage(0, ColourPage(), 0, 200));
    view = std::make_unique<LeaderView>();
    view->SetImageDocument(&doc);
    view->SetDocument(&doc);
    EXPECT_TRUE(view->Create(nullptr, RECT{0, 0, 200, 150}));
    EXPECT_TRUE(pane.Create(nullptr));
    // The view finds the pane through the host, so this must be set before anything is typed or
    // clicked.
    host.pane = &pane;
    h.Pump();
  }
  ~EditParams() override {
    // The view goes first, while the pane it reaches through the host, the document and the host
    // itself are all still there.
    view.reset();
    pane.DestroyWindow();
  }

  // Gives the view a new operation and returns a bare pointer for looking at it. The view owns the
  // object, so the pointer is good only until the operation is replaced, as by the next Arm or a
  // leader type change.
  template <class E = Op, class... A>
  E* Arm(int kind, A... args) {
    auto edit = std::make_unique<E>(args...);
    E* raw = edit.get();
    view->SetCurrentEdit(std::move(edit), kind);
    return raw;
  }
  // Types into an edit of the pane (the pane enabled as the update leaves it).
  void Type(uint32_t id, const std::string& text) {
    // The view ignores a change from a disabled edit, so without this the typed text would have no
    // effect in a test that has not run an idle update.
    pane.EnableItem(id, true);
    pane.SetItemText(id, text);
    EXPECT_TRUE(view->OnCmdMsg(id, ui::EN_CHANGE));
  }
  void Click(uint32_t id, bool checked) {
    // The box is set before the command is sent, in the order a real click has: by the time the
    // view hears of it, the box already shows its new state.
    pane.CheckItem(id, checked ? 1 : 0);
    EXPECT_TRUE(view->OnCmdMsg(id, 0));
  }
  // Runs the pane's update with the view as the only target, so what the controls show afterwards
  // comes from the view's update handlers.
  void Idle() { pane.UpdateControls(ui::Route{view.get()}); }

  ui::test::Harness h;
  Host host;
  viewtest::ImageDoc doc;
  std::unique_ptr<LeaderView> view;
  CountingPane pane;
};

TEST_F(EditParams, TypedNumbersAreLimitedAndPassedOn) {
  auto& o = kelda::GetFrameOptions();
  // Each case names an edit, the transparency mode to type under, the texts with the values they
  // should give, and where to read the result. Opacity is typed under mode 2, the others under
  // mode 1. Text that is no number falls to the lower limit: "abc" gives a line width of 1.
  const struct Case {
    uint32_t edit;
    int mode;
    std::vector<std::pair<const char*, int>> typed;
    std::function<int()> read;
  } cases[] = {
      {ID_EDIT_LINE_WIDTH, 1, {{"0", 1}, {"600", 512}, {"abc", 1}, {"37", 37}}, [&] { return view->GetLineWidth(); }},
      {ID_EDIT_FRAME_WIDTH, 1, {{"0", 0}, {"999", 512}}, [&] { return view->GetFrameWidth(); }},
      {ID_EDIT_TOLERANCE, 1, {{"-5", 0}, {"300", 255}}, [&] { return view->GetTolerance(); }},
      {ID_EDIT_OPACITY, 2, {{"101", 100}, {"-1", 0}}, [&] { return view->GetTranslucency(); }},
      {ID_EDIT_LEADER_WIDTH, 1, {{"0", 1}, {"99", 50}}, [&] { return o.leaderWidth; }},
      {ID_EDIT_LEADER_HEIGHT, 1, {{"-3", 1}, {"77", 50}}, [&] { return o.leaderHeight; }},
  };
  // A leader is armed for all the cases, since it records both the head sizes and the widths it is
  // given.
  TestLeader* leader = Arm<TestLeader>(kLeader, 0);
  for (const Case& c : cases) {
    view->SetTransparentMode(TRUE, c.mode);
    for (const auto& [text, expected] : c.typed) {
      Type(c.edit, text);
      EXPECT_EQ(c.read(), expected) << c.edit << " typed " << text;
    }
  }
  // The leader's head sizes reached the operation, the other one left as it is.
  ASSERT_GE(leader->sizes.size(), 2u);
  // The first entry comes from the leader width typed as "0" and raised to 1, the last from the
  // height typed as "77" and cut to 50.
  EXPECT_EQ(leader->sizes[0], (std::pair<int, int>{1, -1}));
  EXPECT_EQ(leader->sizes.back(), (std::pair<int, int>{-1, 50}));
  // Six widths were typed but four arrive. The line's "0", which gives 1, and the frame's "0",
  // which gives 0, are missing from the list; 600, abc, 37 and the frame's 999 make up 512, 1, 37
  // and 512.
  EXPECT_EQ(leader->widths, (std::vector<int>{512, 1, 37, 512})) << "line and frame widths go to the operation";
  EXPECT_GE(host.paletteRefreshes, 4);

  // Nothing while the edit is disabled.
  pane.SetItemText(ID_EDIT_LINE_WIDTH, "9");
  pane.EnableItem(ID_EDIT_LINE_WIDTH, false);
  // The command still counts as handled though nothing is taken from it: the width stays at the 37
  // typed last, not 9.
  EXPECT_TRUE(view->OnCmdMsg(ID_EDIT_LINE_WIDTH, ui::EN_CHANGE));
  EXPECT_EQ(view->GetLineWidth(), 37);
}

TEST_F(EditParams, PaneLimitsTypingAndSpinsStopAtTheirRange) {
  ui::test::DialogDriver user(pane);
  // The edit is emptied first so that the limit is counted from nothing: three characters here,
  // two in the leader height.
  pane.SetItemText(ID_EDIT_LINE_WIDTH, "");
  user.Type(ID_EDIT_LINE_WIDTH, "1234");
  EXPECT_EQ(pane.GetItemText(ID_EDIT_LINE_WIDTH), "123") << "a fourth character is refused";
  pane.EnableItem(ID_EDIT_LEADER_HEIGHT, true);
  pane.SetItemText(ID_EDIT_LEADER_HEIGHT, "");
  user.Type(ID_EDIT_LEADER_HEIGHT, "123");
  EXPECT_EQ(pane.GetItemText(ID_EDIT_LEADER_HEIGHT), "12");
  pane.SetItemText(ID_EDIT_LEADER_HEIGHT, "   ");
  EXPECT_EQ(pane.GetItemText(ID_EDIT_LEADER_HEIGHT), "   ") << "the program's blank is not cut";
  // The spin's range is 1 to 50, so 0 is raised to 1, 99 is cut to 50 and 7 stays.
  for (const auto& [pos, want] : {std::pair{0, 1}, {99, 50}, {7, 7}}) {
    pane.SetItemPos(ID_EDIT_LEADER_HEIGHT_SPIN, pos);
    EXPECT_EQ(pane.GetItemPos(ID_EDIT_LEADER_HEIGHT_SPIN), want);
  }
  // A spin step writes its edit and the change is reported like typing.
  const int before = pane.changes[ID_EDIT_LEADER_HEIGHT];
  pane.OnVScrollItem(ID_EDIT_LEADER_HEIGHT_SPIN, 0, 7);
  EXPECT_EQ(pane.changes[ID_EDIT_LEADER_HEIGHT], before + 1);
}

TEST_F(EditParams, GradientWidthLowersTheConstantDensityWidthAndItsSpin) {
  // The constant-density width is taken only while the gradient applies, which needs an operation
  // with the gradient capabilities, mode 2 and the gradient switched on.
  Arm(kFill, 0x10 | 0x400 | 0x800);
  view->SetTransparentMode(TRUE, 2);
  view->SetGradient(TRUE, 50, FALSE);
  Type(ID_EDIT_FLAT_WIDTH, "40");
  EXPECT_EQ(view->GetGradientConstWidth(), 40);
  Type(ID_EDIT_GRADIENT_WIDTH, "10");
  EXPECT_EQ(view->GetGradientWidth(), 10);
  // The constant-density width may not exceed the gradient width, so narrowing the gradient from
  // 50 to 10 pulls the 40 down to 10 with it.
  EXPECT_EQ(view->GetGradientConstWidth(), 10);
  pane.SetItemPos(ID_EDIT_FLAT_WIDTH_SPIN, 200);
  EXPECT_EQ(pane.GetItemPos(ID_EDIT_FLAT_WIDTH_SPIN), 10) << "the spin's range follows the gradient width";
  Type(ID_EDIT_FLAT_WIDTH, "99");
  EXPECT_EQ(view->GetGradientConstWidth(), 10) << "at most the gradient width";

  // Where the gradient does not apply, a constant-density change is ignored.
  view->SetTransparentMode(TRUE, 1);
  Type(ID_EDIT_FLAT_WIDTH, "3");
  EXPECT_EQ(view->GetGradientConstWidth(), 10);
}

TEST_F(EditParams, TransparencyChecksAndModes) {
  Arm(kBrush, 0x10 | 0x20);
  Click(ID_EDIT_TRANSPARENT, true);
  EXPECT_TRUE(view->GetTransparentSwitch());
  EXPECT_EQ(view->GetTransparentFillMode(), 1);
  Click(ID_EDIT_TRANSPARENT_2, true);
  EXPECT_EQ(view->GetTransparentFillMode(), 2) << "translucent over transparent gives standard";
  Click(ID_EDIT_TRANSPARENT_2, false);
  EXPECT_FALSE(view->GetTransparentSwitch());
  EXPECT_EQ(view->GetTransparentFillMode(), 2) << "unchecking keeps the mode";
  // Only the box is set here and no command is sent for it, so the view's switch is still off from
  // the click before. The command of the next line then has to bring both the mode 3 and the
  // switch.
  pane.CheckItem(ID_EDIT_TRANSPARENT_2, 1);
  EXPECT_TRUE(view->OnCmdMsg(ID_EDIT_TRANSPARENT_4, 0));
  EXPECT_EQ(view->GetTransparentFillMode(), 3);
  EXPECT_TRUE(view->GetTransparentSwitch());
  Click(ID_EDIT_GRADIENT, true);
  EXPECT_TRUE(view->GetGradientSwitch());
  Click(ID_EDIT_REVERSE_GRADIENT, true);
  EXPECT_TRUE(view->GetGradientReversed());
}

// What an idle update shows: for each situation, each control's enabled, shown and checked
// state and text ('-' for no text check).
TEST_F(EditParams, IdleUpdateShowsWhatTheOperationUses) {
  struct Want {
    uint32_t id;
    bool enabled;
    bool shown;
    const char* text;  // null: not checked
  };
  struct Situation {
    const char* name;
    std::function<void()> set;
    std::vector<Want> want;
  };
  const char* blank = "   ";
  // The situations run in this order on one view and each builds on what the earlier ones left:
  // the line shows the width 12 that was set for the brush.
  const Situation situations[] = {
      {"no operation",
       [&] { view->SetCurrentEdit(nullptr, 0); },
       {{ID_EDIT_TRANSPARENT, false, true, nullptr},
        {ID_EDIT_LINE_WIDTH, false, true, blank},
        {ID_EDIT_FRAME_WIDTH, false, false, nullptr},
        {ID_EDIT_GRADIENT, false, true, nullptr},
        {ID_EDIT_GRADIENT_WIDTH, false, true, blank},
        {ID_EDIT_LEADER_TYPE, false, false, nullptr},
        {ID_EDIT_LEADER_HEIGHT, false, false, blank}}},
      {"brush",
       [&] {
         Arm(kBrush, 0x10 | 0x20);
         view->SetLineWidth(12);
       },
       {{ID_EDIT_TRANSPARENT, true, true, nullptr},
        {ID_EDIT_TRANSPARENT_2, true, true, nullptr},
        {ID_EDIT_LINE_WIDTH_LABEL, true, true, nullptr},
        {ID_EDIT_LINE_WIDTH, true, true, "12"},
        {ID_EDIT_LINE_WIDTH_SPIN, true, true, nullptr},
        {ID_EDIT_FRAME_WIDTH, false, false, nullptr},
        {ID_EDIT_FRAME_WIDTH_LABEL, false, false, nullptr},
        {ID_EDIT_GRADIENT, false, true, nullptr},
        {ID_EDIT_TOLERANCE, false, true, blank}}},
      {"line",
       [&] { Arm(kLine, 0x10 | 0x20); },
       {{ID_EDIT_TRANSPARENT, true, true, nullptr},
        {ID_EDIT_TRANSPARENT_2, false, true, nullptr},
        {ID_EDIT_LINE_WIDTH, true, true, "12"}}},
      {"fill, translucent with gradient",
       [&] {
         // For a fill the frame width takes the place of the line width, so one set of controls is
         // hidden while the other shows. Enabled and shown are separate states: the line width
         // label is hidden here yet still enabled.
         Arm(kFill, 0x10 | 0x20 | 0x400 | 0x800);
         view->SetFrameWidth(4);
         view->SetTransparentMode(TRUE, 2);
         // Only the gradient width is set. The 25 expected for the constant-density width is the
         // view's own value, which fits within 30.
         view->SetGradient(TRUE, 30, FALSE);
       },
       {{ID_EDIT_LINE_WIDTH, false, false, nullptr},
        {ID_EDIT_LINE_WIDTH_LABEL, true, false, nullptr},
        {ID_EDIT_LINE_WIDTH_SPIN, false, false, nullptr},
        {ID_EDIT_FRAME_WIDTH, true, true, "4"},
        {ID_EDIT_FRAME_WIDTH_LABEL, true, true, nullptr},
        {ID_EDIT_FRAME_WIDTH_SPIN, true, true, nullptr},
        {ID_EDIT_TRANSPARENT_3, true, true, nullptr},
        {ID_EDIT_OPACITY, true, true, "50"},
        {ID_EDIT_TOLERANCE_SPIN, false, true, nullptr},
        {ID_EDIT_GRADIENT, true, true, nullptr},
        {ID_EDIT_GRADIENT_WIDTH, true, true, "30"},
        {ID_EDIT_FLAT_WIDTH, true, true, "25"},
        {ID_EDIT_LEADER_WIDTH, false, false, nullptr}}},
      {"leader",
       [&] {
         // The switch left on by the fill is turned off first. For a leader the gradient controls
         // are hidden altogether, not just disabled, and the leader's own controls are shown.
         view->SetTransparentMode(FALSE, 1);
         Arm<TestLeader>(kLeader, 0);
         // Only the height is changed, so the 10 expected for the width is the default from the
         // options reset by the fixture.
         kelda::GetFrameOptions().leaderHeight = 14;
       },
       {{ID_EDIT_GRADIENT, false, false, nullptr},
        {ID_EDIT_GRADIENT_WIDTH, false, false, nullptr},
        {ID_EDIT_FLAT_WIDTH_LABEL, false, false, nullptr},
        {ID_EDIT_LEADER_TYPE_LABEL, true, true, nullptr},
        {ID_EDIT_LEADER_TYPE, true, true, nullptr},
        {ID_EDIT_LEADER_HEIGHT, true, true, "14"},
        {ID_EDIT_LEADER_WIDTH, true, true, "10"},
        {ID_EDIT_LEADER_WIDTH_SPIN, true, true, nullptr},
        {ID_EDIT_TRANSPARENT, true, true, nullptr}}},
  };
  for (const Situation& s : situations) {
    s.set();
    Idle();
    for (const Want& w : s.want) {
      EXPECT_EQ(pane.IsItemEnabled(w.id), w.enabled) << s.name << ": enabled " << w.id;
      EXPECT_EQ(pane.IsItemVisible(w.id), w.shown) << s.name << ": shown " << w.id;
      if (w.text) EXPECT_EQ(pane.GetItemText(w.id), w.text) << s.name << ": text " << w.id;
    }
  }
  // The checks of a translucent fill with a reversed gradient, and an unchanged text left alone.
  Arm(kFill, 0x10 | 0x20 | 0x400 | 0x800);
  view->SetTransparentMode(TRUE, 3);
  view->SetGradient(TRUE, 30, TRUE);
  Idle();
  // Mode 3 belongs to the second check box, so the first stays clear although the view's
  // transparent switch is on; the button of that mode is checked along with its box.
  EXPECT_EQ(pane.IsItemChecked(ID_EDIT_TRANSPARENT), 0);
  EXPECT_EQ(pane.IsItemChecked(ID_EDIT_TRANSPARENT_2), 1);
  EXPECT_EQ(pane.IsItemChecked(ID_EDIT_TRANSPARENT_4), 1);
  EXPECT_EQ(pane.IsItemChecked(ID_EDIT_GRADIENT), 1);
  EXPECT_EQ(pane.IsItemChecked(ID_EDIT_REVERSE_GRADIENT), 1);
  // Setting a text reports a change, so equal counts before and after a second update show that no
  // edit was written again. Rewriting them on each idle pass would disturb a user who is typing.
  const auto changes = pane.changes;
  Idle();
  EXPECT_EQ(pane.changes, changes) << "a text that did not change is not set again";
}

TEST_F(EditParams, BlockedStatesDisableTheControls) {
  // Each cause is switched on and off by its argument: a minimised main window, an operation
  // started but not complete, a tool state and a zoom drag. Each has to block the controls by
  // itself.
  const std::function<void(bool)> causes[] = {
      [&](bool on) { host.iconic = on; },
      [&](bool on) { Arm(kBrush, 0x10 | 0x20, on, false); },
      [&](bool on) { view->SetToolState(on ? 1 : 0); },
      [&](bool on) { view->SetZoomDragState(on ? 1 : 0); },
  };
  view->SetLineWidth(12);
  for (size_t i = 0; i < std::size(causes); ++i) {
    // A fresh brush each round keeps the causes apart; the second cause replaces it with one that
    // is already started.
    Arm(kBrush, 0x10 | 0x20);
    causes[i](true);
    Idle();
    EXPECT_FALSE(pane.IsItemEnabled(ID_EDIT_TRANSPARENT)) << "cause " << i;
    EXPECT_FALSE(pane.IsItemEnabled(ID_EDIT_LINE_WIDTH)) << "cause " << i;
    EXPECT_TRUE(pane.IsItemVisible(ID_EDIT_LINE_WIDTH)) << "cause " << i;
    EXPECT_EQ(pane.GetItemText(ID_EDIT_LINE_WIDTH), "   ") << "cause " << i;
    // The blank is written into the same edit that typing uses. Were it read as a number it would
    // give the lower limit, 1, and the 12 would be lost for the rounds that follow.
    EXPECT_EQ(view->GetLineWidth(), 12) << "the blank is no width typed: cause " << i;
    causes[i](false);
    Arm(kBrush, 0x10 | 0x20);
    Idle();
    EXPECT_TRUE(pane.IsItemEnabled(ID_EDIT_LINE_WIDTH)) << "cause " << i;
    EXPECT_EQ(pane.GetItemText(ID_EDIT_LINE_WIDTH), "12") << "cause " << i;
  }
}

TEST_F(EditParams, LeaderTypeChangeReplacesTheDrawnLeader) {
  bool gone = false;
  TestLeader* old = Arm<TestLeader>(kLeader, 0, &gone);
  // The leader has to count as drawn for its three points and its mirror state to have a meaning
  // for the one that replaces it.
  old->complete_ = true;
  old->points = {{1, 2}, {3, 4}, {5, 6}};
  old->mirrorState = 1;
  // The fifth row is type 4.
  pane.SetItemSel(ID_EDIT_LEADER_TYPE, 4);
  EXPECT_TRUE(view->OnCmdMsg(ID_EDIT_LEADER_TYPE, ui::CBN_SELCHANGE));
  EXPECT_EQ(kelda::GetFrameOptions().leaderType, 4);
  // From here old points to a deleted object, so the test looks only at the flag and asks the view
  // for the new leader.
  EXPECT_TRUE(gone);
  auto* next = dynamic_cast<TestLeader*>(view->GetCurrentEdit());
  ASSERT_NE(next, nullptr);
  EXPECT_EQ(next->type, 4);
  ASSERT_EQ(next->points.size(), 3u);
  EXPECT_EQ(next->points[2].x, 5);
  EXPECT_EQ(next->mirrorState, 1);

  // One re-opened from the page's list leaves the list (and is deleted once, there).
  auto* reopened = new TestLeader(4);
  reopened->complete_ = true;
  reopened->committed = 1;
  ASSERT_TRUE(doc.AddEdit(reopened));
  // The page's list and the view now hold the same object. Replacing it must take it out of the
  // list and delete it once; if both deleted it, the second would act on freed memory.
  view->SetCurrentEdit(std::unique_ptr<kelda::CVEdit>(reopened), kLeader);
  // Counted after the leader was added, so one less means that it left the list and its
  // replacement was not put there.
  const int count = doc.GetPage(0).m_undo.GetCount();
  view->ChangeLeaderType(2);
  EXPECT_EQ(doc.GetPage(0).m_undo.GetCount(), count - 1);
  EXPECT_EQ(dynamic_cast<TestLeader*>(view->GetCurrentEdit())->type, 2);

  // Only a leader operation changes.
  Arm(kBrush, 0x10);
  // With a brush armed the call leaves even the stored type alone: it stays at the 2 set just
  // before, not 5.
  view->ChangeLeaderType(5);
  EXPECT_EQ(kelda::GetFrameOptions().leaderType, 2);
}

TEST_F(EditParams, PaneStartsWithItsTableAndHiddenLeaderControls) {
  ASSERT_EQ(pane.GetItemCount(ID_EDIT_LEADER_TYPE), 9);
  // The type is kept as each row's data and equals the row number, which is why choosing row 4 in
  // the type change test gives type 4.
  for (int row = 0; row < 9; ++row) EXPECT_EQ(pane.GetItemData(ID_EDIT_LEADER_TYPE, row), row);
  EXPECT_EQ(pane.GetItemText(ID_EDIT_LEADER_TYPE), "塗り潰し矢印");
  // No idle update has run on the pane yet, so these states come from its own set-up and not from
  // the view.
  for (uint32_t id : {ID_EDIT_LEADER_TYPE_LABEL, ID_EDIT_LEADER_TYPE, ID_EDIT_LEADER_HEIGHT, ID_EDIT_LEADER_WIDTH_SPIN}) {
    EXPECT_FALSE(pane.IsItemVisible(id)) << id;
    EXPECT_FALSE(pane.IsItemEnabled(id)) << id;
  }
  EXPECT_EQ(pane.IsItemChecked(ID_EDIT_TRANSPARENT_3), 1);
  // Each button wears its own figure from the start, before any paint.
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(pane.m_btnShapes[size_t(i)].GetShape(), i);
    // The picture ids go up in steps of three: button 0 starts at 3700, button 1 at 3703, button 2
    // at 3706 and button 3 at 3709.
    EXPECT_EQ(pane.m_btnShapes[size_t(i)].Images()[0], 3700u + 3u * unsigned(i)) << i;
  }
  // Our pictures: the heads and the swap button.
  for (uint32_t id = 3002; id <= 3010; ++id) {
    plat::UniqueBitmap b = kelda::LoadBitmapResource(id);
    ASSERT_TRUE(b) << id;
    EXPECT_EQ(b->Width(), 35);
    EXPECT_EQ(b->Height(), 15);
  }
  plat::UniqueBitmap swap = kelda::LoadBitmapResource(3000);
  ASSERT_TRUE(swap);
  EXPECT_EQ(swap->Width(), 30);
}

}  // namespace
