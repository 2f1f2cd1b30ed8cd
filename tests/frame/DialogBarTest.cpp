// The panes' common base: colours from the visual manager, tool tips from the table with their
// status-bar prompts, and the two button classes.

#include <QDockWidget>
#include <QImage>
#include <QWidget>

#include "frame/CommandImages.h"
#include "frame/CopyToolDlgBar.h"
#include "frame/DialogBarButton.h"
#include "frame/DialogBarShape.h"
#include "frame/MainDialogBar.h"
#include "platform/core/StringTable.h"
#include "platform/ui/Bars.h"
#include "tests/frame/FrameTestSupport.h"

namespace kelda {
namespace {

using test::FrameTest;
using test::TestFrame;

// Built on the first call and kept for the life of the program, so the pane can go on referring to
// it. The control ids matter beyond this table: 32929 and 32917 are the two the tests expect to
// have tool tips, and 32932, 950 and 951 must match the ids bound in DoDataExchange.
const ui::DialogTemplate& ColorPaneTemplate() {
  static const ui::DialogTemplate tpl{900,
                                      "",
                                      120,
                                      60,
                                      {
                                          {901, ui::ControlKind::Static, "MMMMMMMM", {2, 2, 60, 10}},
                                          {32929, ui::ControlKind::Push, "swap", {2, 14, 30, 14}},
                                          {32917, ui::ControlKind::Edit, "MMMM", {40, 14, 40, 14}},
                                          {32932, ui::ControlKind::Push, "", {2, 30, 20, 20}},
                                          {950, ui::ControlKind::Check, "check", {30, 30, 40, 10}},
                                          {951, ui::ControlKind::Radio, "radio", {30, 42, 40, 10}},
                                      }};
  return tpl;
}

class ColorPane : public CMainDialogBar {
 public:
  ColorPane() : CMainDialogBar(ColorPaneTemplate(), 900, Dock::Right) {}
  // The base's exchange runs first, then the three members are tied to their controls. The push,
  // check and radio controls have to exist in the template under these ids.
  void DoDataExchange(ui::DataExchange& dx) override {
    CMainDialogBar::DoDataExchange(dx);
    Bind(32932, shape);
    Bind(950, check);
    Bind(951, radio);
  }
  CDialogBarShape shape;
  CDialogBarButton check;
  CDialogBarButton radio;
};

class DialogBarTest : public FrameTest {
 protected:
  // Each test calls this before it touches pane or frame. An ASSERT in a helper ends only the
  // helper, not the calling test.
  void Make() {
    CMainFrame::Furniture f;
    // The raw pointer is taken before ownership passes out with the return value. It is valid only
    // while the frame keeps the pane, so nothing may use it after frame is reset.
    f.colorPane = [this] {
      auto p = std::make_unique<ColorPane>();
      pane = p.get();
      return p;
    };
    f.copyPane = MakeCopyPane;
    f.scanPane = [] {
      static const ui::DialogTemplate tpl{15200, "", 100, 20, {{15206, ui::ControlKind::Edit, "", {2, 2, 60, 14}}}};
      return std::make_unique<CMainDialogBar>(tpl, 15200);
    };
    frame = std::make_unique<TestFrame>(f);
    ASSERT_TRUE(frame->Create("kelda", MainMenu()));
  }
  std::string StatusText() { return frame->GetMessageBar()->GetPaneText(0); }
  ColorPane* pane = nullptr;
  // A member of the derived fixture, so the frame is destroyed before the harness and the
  // application in the base.
  std::unique_ptr<TestFrame> frame;
};

// The text is cut at the first newline only, so "a\nb\nc" gives "b\nc". The string is used whole
// when either side of that newline is empty, and the newline then stays in the tip.
TEST(ToolTipTextTest, TextAfterTheFirstNewlineOrTheWholeString) {
  const std::pair<const char*, const char*> cases[] = {
      {"前景色と背景色を交換\n色の交換", "色の交換"},
      {"前景色\n", "前景色\n"},  // nothing after its only newline: used whole
      {"前景色", "前景色"},
      {"\n前景色", "\n前景色"},
      {"a\nb\nc", "b\nc"},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(ToolTipText(in), out) << in;
  EXPECT_EQ(PaneToolTipTable().size(), 51u);
  EXPECT_EQ(PaneToolTipTable()[13].controlId, 32925u);
  EXPECT_EQ(PaneToolTipTable()[14].paneId, 986u);
}

TEST_F(DialogBarTest, ToolTipsShowTheirDescriptionInTheStatusBar) {
  Make();
  ASSERT_NE(pane, nullptr);
  EXPECT_TRUE(pane->IsToolTipActive());
  // Compared as a vector, so the order counts too. The other four controls of the template must
  // not appear.
  EXPECT_EQ(pane->ToolIds(), (std::vector<uint32_t>{32929, 32917}));
  EXPECT_EQ(pane->Item(32929)->toolTip().toStdString(), "色の交換");
  EXPECT_EQ(pane->Item(32917)->toolTip().toStdString(), "現在色の赤");

  // Showing a tip puts the part before the newline into the first status pane, and hiding it
  // brings the idle text back.
  EXPECT_TRUE(pane->OnCommand(32929, ui::TTN_SHOW));
  EXPECT_EQ(StatusText(), "前景色と背景色を交換");
  EXPECT_TRUE(pane->OnCommand(32929, ui::TTN_POP));
  EXPECT_EQ(StatusText(), "ヘルプを表示するには [F1] を押してください。");

  // Panes without rows: an active tool-tip control and no tools.
  auto* scan = dynamic_cast<CMainDialogBar*>(frame->GetScanPane());
  auto* copy = dynamic_cast<CMainDialogBar*>(frame->GetCopyPane());
  ASSERT_TRUE(scan && copy);
  EXPECT_TRUE(scan->IsToolTipActive() && copy->IsToolTipActive());
  EXPECT_TRUE(scan->ToolIds().empty());
  EXPECT_TRUE(copy->ToolIds().empty());
  EXPECT_TRUE(copy->Item(1799)->toolTip().isEmpty());
}

TEST_F(DialogBarTest, AStringWithoutANewlineServesToolTipAndStatusBar) {
  static const plat::StringEntry strings[] = {{32929, "交換"}, {32917, "赤\n"}, {57345, "待機"}};
  // The strings are registered before Make because the tool tips are already set when it returns.
  // Entry 57345 is the idle text that comes back after TTN_POP.
  plat::RegisterProgramStrings(strings);
  Make();
  EXPECT_EQ(pane->Item(32929)->toolTip().toStdString(), "交換");
  EXPECT_EQ(pane->Item(32917)->toolTip().toStdString(), "赤\n");
  pane->OnCommand(32929, ui::TTN_SHOW);
  EXPECT_EQ(StatusText(), "交換");
  // The two texts differ here: the tool tip keeps the trailing newline, while the status bar stops
  // before it.
  pane->OnCommand(32917, ui::TTN_SHOW);
  EXPECT_EQ(StatusText(), "赤");
  pane->OnCommand(32917, ui::TTN_POP);
  EXPECT_EQ(StatusText(), "待機");
  // The frame goes first, while the strings it was built with are still registered. The program's
  // own strings are then put back for later tests.
  frame.reset();
  RegisterKeldaStrings();
}

// How many pixels of a widget's picture, `margin` pixels inside its edges, have that colour.
int Count(QWidget* w, COLORREF c, int margin = 0) {
  const QImage image = w->grab().toImage();
  // COLORREF keeps red in the low byte and QRgb keeps it in the third, so the channels are taken
  // apart and reassembled. RGB(0xC0, 0x10, 0x10) is 0x1010C0 as a COLORREF and 0xC01010 once the
  // comparison has masked the alpha off.
  const QRgb want = qRgb(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
  int n = 0;
  for (int y = margin; y < image.height() - margin; ++y)
    for (int x = margin; x < image.width() - margin; ++x) n += (image.pixel(x, y) & 0xFFFFFF) == (want & 0xFFFFFF);
  return n;
}

TEST_F(DialogBarTest, StaticTextTakesThePaneColoursAndEditsKeepTheSystems) {
  Make();
  // Before the colours: white face, black text.
  EXPECT_EQ(pane->GetFaceColor(), frame->GetVisualManager().m_clrPaneFace);
  const COLORREF text = RGB(0xC0, 0x10, 0x10), face = RGB(0x10, 0x20, 0x90);
  frame->GetVisualManager().m_clrPaneText = text;
  frame->GetVisualManager().m_clrPaneFace = face;
  pane->UpdateColors();
  EXPECT_EQ(pane->GetTextColor(), text);
  QWidget* label = pane->Item(901);
  const int all = label->width() * label->height();
  // The strokes cover the smaller part of the label, so the face must fill more than half. For the
  // text a single exact pixel is enough, since smoothed edges may blend the two colours.
  EXPECT_GT(Count(label, face), all / 2) << "the face behind the text";
  EXPECT_GT(Count(label, text), 0) << "the text in the pane's text colour";
  // Its rounded frame lets the pane show through at the corners; inside it is the system's.
  EXPECT_EQ(Count(pane->Item(32917), face, 3), 0) << "an edit keeps the system's colours";
  EXPECT_GT(Count(pane->Widget(), face), 0) << "the pane's own face";
}

TEST_F(DialogBarTest, ShapesAndMarksTakeTheirPictures) {
  Make();
  CDialogBarShape& shape = pane->shape;
  // Figure n has its pictures from 3700 + 3n: the normal one, the selected one, then the one for
  // the third slot. Figure 2 starts at 3706, so selected it gives 3707, 3707, 3708, and unselected
  // its first slot returns to 3706.
  EXPECT_EQ(shape.Images(), (std::array<uint32_t, 3>{3700, 3700, 3702}));
  shape.SetShape(2);
  shape.SetSelected(TRUE);
  shape.UpdateImages();
  EXPECT_EQ(shape.Images(), (std::array<uint32_t, 3>{3707, 3707, 3708}));
  shape.SetSelected(FALSE);
  shape.UpdateImages();
  EXPECT_EQ(shape.Images()[0], 3706u);
  // Figures run from 0 to 3. By the same sum 4 would give 3712, which is already the check
  // button's first picture.
  shape.SetShape(4);
  shape.UpdateImages();
  EXPECT_EQ(shape.Images()[0], 3706u) << "a figure out of range keeps the images";
  shape.ClearTextAndShow();
  EXPECT_EQ(shape.GetWindowText(), "");
  for (uint32_t id = 3700; id <= 3723; ++id) EXPECT_TRUE(LoadBitmapResource(id)) << id;

  pane->check.ApplyVisualStyle();
  pane->radio.ApplyVisualStyle();
  // Both buttons are of one class, and the kind of control in the template decides the set:
  // unchecked pictures first, checked ones three ids later, with the radio set six above the check
  // set.
  EXPECT_EQ(pane->check.Images(), (std::array<uint32_t, 3>{3712, 3713, 3714}));
  EXPECT_EQ(pane->check.CheckedImages(), (std::array<uint32_t, 3>{3715, 3716, 3717}));
  EXPECT_EQ(pane->radio.Images(), (std::array<uint32_t, 3>{3718, 3719, 3720}));
  EXPECT_EQ(pane->radio.CheckedImages(), (std::array<uint32_t, 3>{3721, 3722, 3723}));

  auto* copy = dynamic_cast<CCopyToolDlgBar*>(frame->GetCopyPane());
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->m_btnScan.Images(), (std::array<uint32_t, 3>{3525, 0, 0}));
  EXPECT_EQ(copy->m_btnCopy.Images(), (std::array<uint32_t, 3>{3630, 0, 0}));
  EXPECT_EQ(copy->m_btnScan.GetTextColor(), frame->GetVisualManager().m_clrPaneText);
  EXPECT_EQ(copy->m_btnCopy.GetFaceColor(), frame->GetVisualManager().m_clrPaneFace);
  // Docked as its template is large, without a caption.
  ASSERT_NE(copy->DockWidget(), nullptr);
  // Qt draws its own caption unless a title bar widget is set, so a widget here means that the
  // caption has been replaced.
  EXPECT_NE(copy->DockWidget()->titleBarWidget(), nullptr);
  EXPECT_EQ(copy->Widget()->minimumSize(), copy->Widget()->size());
  EXPECT_GT(copy->Widget()->minimumHeight(), 20);
}

}  // namespace
}  // namespace kelda
