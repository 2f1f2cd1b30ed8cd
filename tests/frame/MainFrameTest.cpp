/*
 * Drives a real main frame through its life: creation, idle updates, input, activation and
 * closing, with doubles for the windows and views around it. The FrameTest fixture `h` feeds keys,
 * menus and dialogs in, and `app` counts the commands that arrive. TestFrame counts loads, saves
 * and placements and lets a test set values at load time through `onLoad`. Because creation is
 * what loads the settings and builds the bars, hooks, furniture and screen metrics have to be in
 * place before Create. Posted commands arrive after Pump, and button or status bar states change
 * after RunIdle.
 */
#include <cctype>
#include <map>

#include <QApplication>
#include <QIcon>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QImage>
#include <QMainWindow>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPixmap>
#include <QProgressBar>
#include <QStatusBar>

#include "app/CommandIds.h"
#include "frame/BitmapImage.h"
#include "frame/CommandImages.h"
#include "frame/CommandPictures.h"
#include "platform/core/StringTable.h"
#include "platform/ui/Document.h"
#include "platform/ui/Pump.h"
#include "platform/ui/View.h"
#include "tests/frame/FrameTestSupport.h"

namespace kelda {
namespace {

using test::FrameTest;
using test::TestFrame;

// Keeps the order of the bar and the zeros in it, so a comparison covers separators as well as
// commands.
std::vector<uint32_t> Ids(const std::vector<ui::ToolButton>& buttons) {
  std::vector<uint32_t> ids;
  for (const auto& b : buttons) ids.push_back(b.id);
  return ids;
}

// 28 entries in their order on the bar: 24 commands and 4 zeros, which mark the separators.
const std::vector<uint32_t> kDefaultBar = {57601, 57603, 57607, 0,     57635, 57634, 57637, 32900, 32901, 32902,
                                           32903, 32908, 32906, 0,     33000, 33009, 33001, 33002, 35013, 0,
                                           33101, 33103, 0,     33201, 33202, 33203, 33204, 33205};

QImage ImageOf(const plat::CBitmap& b) { return ImageOfBitmap(b); }
// A picture as the bars and menus show it: its empty background transparent.
QImage FaceOf(const plat::CBitmap& b) {
  // Both versions of FaceOf end in the same pixel format, because Qt does not treat images of
  // different formats as equal, even if they look the same.
  return ImageOfBitmap(b, kPictureTransparent).convertToFormat(QImage::Format_ARGB32_Premultiplied);
}
QImage FaceOf(const QIcon& icon, int width = 16, int height = 15) {
  return icon.pixmap(width, height).toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

// A menu key picks one item: the View and Page menus, whose texts are the program's own, give
// every item a key of its own (the Tool menu keeps the texts it was given).
TEST(MainMenuTest, ViewAndPageItemsHaveMnemonicsOfTheirOwn) {
  // The texts are searched as they stand in the menu, key letter included, so a renamed menu fails
  // at the check below instead of being skipped.
  for (const char* popup : {"表示(&V)", "ページ(&P)"}) {
    const auto menu = std::find_if(MainMenu().begin(), MainMenu().end(), [&](const ui::MenuItem& m) { return m.text == popup; });
    ASSERT_NE(menu, MainMenu().end()) << popup;
    std::map<char, std::string> keys;
    for (const ui::MenuItem& item : menu->items) {
      const size_t amp = item.text.find('&');
      // An item without '&', or with one as its last character, has no key and takes no part in
      // the comparison.
      if (amp == std::string::npos || amp + 1 >= item.text.size()) continue;
      // Upper and lower case are the same key, so "&p" and "&P" would clash. The cast to unsigned
      // char matters because toupper is undefined for negative values, which bytes of non-ASCII
      // text can be.
      const char key = static_cast<char>(std::toupper(static_cast<unsigned char>(item.text[amp + 1])));
      // If the key is taken, emplace leaves the first item in place and `at` points to it, so the
      // message can name both items that clash.
      const auto [at, fresh] = keys.emplace(key, item.text);
      EXPECT_TRUE(fresh) << popup << ": " << item.text << " and " << at->second;
    }
  }
}

TEST_F(FrameTest, StandardBarHoldsTheDefaultListAndAResetRestoresIt) {
  TestFrame frame;
  ASSERT_TRUE(frame.Create("kelda", MainMenu()));
  CCustomToolBar& bar = frame.GetStandardToolBar();
  EXPECT_TRUE(bar.IsLoaded());
  EXPECT_EQ(Ids(bar.Buttons()), kDefaultBar);
  EXPECT_EQ(std::count(kDefaultBar.begin(), kDefaultBar.end(), 0u), 4);
  // Each button's image is the image base plus its row in the command-image table.
  for (const auto& b : bar.Buttons()) {
    if (!b.id) continue;
    const auto table = CommandImageTable();
    const auto row = std::find_if(table.begin(), table.end(), [&](const CommandImage& c) { return c.command == b.id; });
    ASSERT_NE(row, table.end());
    // Images are numbered from where the bar's pictures start, so the first table row has exactly
    // the base number. A row added in the middle of the table shifts the image numbers of all rows
    // after it.
    EXPECT_EQ(b.image, bar.GetImageBase() + static_cast<int>(row - table.begin()));
  }

  // The user removes two buttons, then resets the bar in the customisation dialog.
  h.OnModal(0xE800, [](ui::test::DialogDriver& d) {
    // The commands the bar may take show their pictures there too.
    auto* available = d.Dlg().ItemAs<QListWidget>(102);
    ASSERT_NE(available, nullptr);
    // The count is checked before the loop, since `i` also serves as the row in the image table:
    // the dialog has to list the commands in table order.
    ASSERT_EQ(available->count(), 137);
    for (int i = 0; i < available->count(); ++i) {
      const auto expected = MakeCommandBitmap(CommandImageTable()[static_cast<size_t>(i)].bitmap);
      EXPECT_EQ(FaceOf(available->item(i)->icon()), FaceOf(*expected)) << i;
    }
    // Two entries are taken out, so 28 become 26. Position 3 is counted in the list as it stands
    // after the first removal. The reset button then has to bring back the full 28, not just the
    // last one removed.
    d.Select(101, 0);
    d.Click(104);
    d.Select(101, 3);
    d.Click(104);
    EXPECT_EQ(d.Dlg().GetItemCount(101), 26);
    d.Click(107);
    EXPECT_EQ(d.Dlg().GetItemCount(101), 28);
    d.Click(ui::IDOK);
  });
  // The handler above has to be registered first, because the dialog runs inside this call and the
  // handler is what closes it.
  bar.Customize(bar.AvailableButtons());
  EXPECT_EQ(Ids(bar.Buttons()), kDefaultBar);
  const auto after = Ids(bar.Buttons());
  // The placeholder id must not remain among the buttons once the reset has been applied.
  EXPECT_EQ(std::count(after.begin(), after.end(), ID_TEMPLATE_PLACEHOLDER), 0);
}

TEST_F(FrameTest, EveryCommandOfTheImageTableShowsItsPictureInTheMenus) {
  TestFrame frame;
  ASSERT_TRUE(frame.Create("kelda", MainMenu()));
  // The pictures are numbered from this base, so row i of the table belongs to number base + i.
  // The loop checks that number and the picture of the shared action, which menus take their icons
  // from.
  const int base = frame.GetStandardToolBar().GetImageBase();
  const auto table = CommandImageTable();
  for (size_t i = 0; i < table.size(); ++i) {
    SCOPED_TRACE(table[i].command);
    EXPECT_EQ(CToolBarImages::GetCommandImage(table[i].command), base + static_cast<int>(i));
    auto expected = MakeCommandBitmap(table[i].bitmap);
    ASSERT_TRUE(expected);
    const QIcon icon = ui::Action(table[i].command)->icon();
    ASSERT_FALSE(icon.isNull());
    EXPECT_EQ(FaceOf(icon), FaceOf(*expected));
  }
  // Pictures differ from one bitmap number to the next.
  EXPECT_NE(ImageOf(*MakeCommandBitmap(69)), ImageOf(*MakeCommandBitmap(70)));
  // A number without a picture gives an empty result and not some default picture; callers have to
  // test it before use.
  EXPECT_FALSE(MakeCommandBitmap(138));
  // The menu items carry them.
  QMenu* tool = h.OpenMenu(frame, {"ツール(&T)"});
  ASSERT_NE(tool, nullptr);
  bool found = false;
  // Menu actions carry their command id as data. `found` stays false both when the item is missing
  // and when it has no icon, so one check covers both.
  for (QAction* a : tool->actions())
    if (a->data().toUInt() == ID_TOOL_NEGATIVE) found = !a->icon().isNull();
  EXPECT_TRUE(found);
}

TEST_F(FrameTest, PicturesLetTheButtonFaceShowThroughTheirBackground) {
  TestFrame frame;
  ASSERT_TRUE(frame.Create("kelda", MainMenu()));
  const QImage open = FaceOf(ui::Action(ID_FILE_OPEN)->icon());
  // The comparison rests on the open command using bitmap number 0.
  const auto bitmap = MakeCommandBitmap(0);
  ASSERT_TRUE(bitmap);
  int clear = 0;
  for (int y = 0; y < kCommandImageHeight; ++y)
    for (int x = 0; x < kCommandImageWidth; ++x) {
      // A pixel is either fully clear or fully opaque, with nothing in between. The bitmap decides
      // which: its transparent colour must become alpha 0 and any other colour alpha 255.
      const bool empty = bitmap->GetValue(x, y) == kPictureTransparent;
      EXPECT_EQ(qAlpha(open.pixel(x, y)), empty ? 0 : 255) << x << "," << y;
      clear += empty;
    }
  // Without this the loop would also pass for a picture that has no background pixel at all, and
  // then nothing would have been shown about transparency.
  EXPECT_GT(clear, 0);
}

TEST_F(FrameTest, TheMainFrameAndItsImageWindowsShowTheProgramIcon) {
  TestFrame frame;
  ASSERT_TRUE(frame.Create("kelda", MainMenu()));
  const auto icon = MakeProgramIcon();
  ASSERT_TRUE(icon);
  const QImage expected = FaceOf(*icon);
  EXPECT_EQ(FaceOf(frame.MainWindow()->windowIcon(), 32, 32), expected);
  ui::Document doc;
  auto child = std::make_unique<ui::MdiChild>();
  ASSERT_TRUE(child->Create(frame, doc));
  // The frame takes over the child here, so from now on it is reached through the returned
  // reference.
  ui::MdiChild& added = frame.AddChild(std::move(child));
  ASSERT_NE(added.SubWindow(), nullptr);
  EXPECT_EQ(FaceOf(added.SubWindow()->windowIcon(), 32, 32), expected);
  // A window may still carry an icon of its own.
  QImage red(16, 16, QImage::Format_ARGB32_Premultiplied);
  red.fill(Qt::red);
  added.SetIcon(QIcon(QPixmap::fromImage(red)));
  EXPECT_EQ(FaceOf(added.SubWindow()->windowIcon(), 16, 16), red);
  // Giving the child its own icon must not change the one on the main window.
  EXPECT_EQ(FaceOf(frame.MainWindow()->windowIcon(), 32, 32), expected);
  // `doc` was declared after `frame` and is destroyed before it. The child was created for that
  // document, so it has to be closed while the document still exists.
  ASSERT_TRUE(frame.CloseChild(added));
}

TEST_F(FrameTest, WithoutAnImageWindowTheFallbackUpdatesHold) {
  TestFrame frame;
  ASSERT_TRUE(frame.Create("kelda", MainMenu()));
  frame.MainWindow()->show();
  // The page edit starts with "1". The idle run that follows finds no image window and empties it,
  // which the last check of this test confirms.
  EXPECT_EQ(frame.GetPageToolBar().GetPageText(), "1");
  h.RunIdle();
  const ui::Route route = frame.CommandRoute();
  auto state = [&](uint32_t id) {
    // Sends an update for one command along the frame's route, as the idle run does, and returns
    // the result. No image window is open, so the answers come from the frame's fallbacks.
    ui::CommandState s(id);
    ui::RouteUpdate(route, s);
    return s;
  };
  std::vector<uint32_t> disabledUnchecked = {ID_EDIT_CUT, ID_EDIT_COPY, ID_EDIT_PASTE, ID_VIEW_PAGE, ID_VIEW_THUMBNAILS,
                                             ID_VIEW_PAGE_AND_THUMBNAILS};
  // The range includes ID_EDIT_LAST. A command added between the two limits is therefore checked
  // without a change here.
  for (uint32_t id = ID_EDIT_FIRST; id <= ID_EDIT_LAST; ++id) disabledUnchecked.push_back(id);
  for (uint32_t id : disabledUnchecked) {
    SCOPED_TRACE(id);
    const auto s = state(id);
    EXPECT_EQ(s.enabled_, false);
    EXPECT_EQ(s.check_, 0);
  }
  EXPECT_EQ(state(ID_EDIT_SWAP_COLORS).enabled_, false);
  EXPECT_EQ(state(ID_PAGE_JUMP).enabled_, false);
  for (uint32_t id : {ID_THUMBNAIL_WINDOW, ID_FILE_FIND, ID_FRAME_ALWAYS_1, ID_FRAME_ALWAYS_2})
    EXPECT_EQ(state(id).enabled_, true) << id;
  // The bar buttons took the states on idle; the indicators and the page edit are empty.
  EXPECT_FALSE(h.Action(ID_EDIT_CUT).enabled);
  EXPECT_FALSE(h.Action(ID_EDIT_CUT).checked);
  ui::StatusBar* status = frame.GetMessageBar();
  ASSERT_NE(status, nullptr);
  // The frame's own indicators are panes 1 to 3. Pane 0 is counted but its text is not checked.
  EXPECT_EQ(status->PaneCount(), 4);
  EXPECT_EQ(status->GetItemID(1), ID_INDICATOR_PAGE);
  EXPECT_EQ(status->GetItemID(2), ID_INDICATOR_POSITION);
  EXPECT_EQ(status->GetItemID(3), ID_INDICATOR_ZOOM);
  for (int i = 1; i < 4; ++i) EXPECT_EQ(status->GetPaneText(i), "") << i;
  EXPECT_EQ(frame.GetPageToolBar().GetPageText(), "");
}

TEST_F(FrameTest, PageEditTakesEnterOnceAndSwallowsDelete) {
  TestFrame frame;
  ASSERT_TRUE(frame.Create("kelda", MainMenu()));
  CPageToolBar& bar = frame.GetPageToolBar();
  // The edit sits where button 1 was. Its entry stays in the list with id 0, so the positions of
  // the other buttons do not change.
  EXPECT_EQ(bar.Buttons()[1].id, 0u);  // the jump button became the edit's gap
  EXPECT_EQ(bar.PageEdit().GetDlgCtrlID(), ID_PAGE_JUMP);
  h.Key(bar.PageEdit(), ui::VK_RETURN);
  EXPECT_EQ(app.received[ID_PAGE_JUMP], 0);  // posted, not sent
  h.Pump();
  EXPECT_EQ(app.received[ID_PAGE_JUMP], 1);
  EXPECT_EQ(h.Beeps(), 0);

  // Enter elsewhere in the bar goes on.
  ui::Message enter;
  // The same key is now sent to the bar instead of its edit. The count stays at 1 after pumping,
  // so the jump belongs to Enter in the edit alone.
  enter.message = ui::WM_KEYDOWN;
  enter.key = ui::VK_RETURN;
  EXPECT_TRUE(ui::DeliverInput(bar, enter));
  h.Pump();
  EXPECT_EQ(app.received[ID_PAGE_JUMP], 1);

  // Delete does nothing to the text; other editing keys are the edit's own.
  bar.SetPageText("12");
  QLineEdit* edit = bar.PageEdit().Edit();
  // With the cursor in front of "12", a working Delete key would remove the 1. At the end of the
  // text it would have nothing to remove, and the check would prove nothing.
  edit->setCursorPosition(0);
  QKeyEvent del(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier);
  QApplication::sendEvent(edit, &del);
  EXPECT_EQ(bar.GetPageText(), "12");
  // Backspace from the end removes the 2 and leaves "1", the text that the reset further down has
  // to preserve.
  edit->setCursorPosition(2);
  QKeyEvent back(QEvent::KeyPress, Qt::Key_Backspace, Qt::NoModifier);
  QApplication::sendEvent(edit, &back);
  EXPECT_EQ(bar.GetPageText(), "1");
  // Goes through Qt's own event delivery, unlike the first Enter, and has to end in the same
  // posted command. That makes the second jump in total.
  QKeyEvent ret(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
  QApplication::sendEvent(edit, &ret);
  h.Pump();
  EXPECT_EQ(app.received[ID_PAGE_JUMP], 2);

  // A reset keeps the edit in its gap.
  bar.Reset();
  // The reset rebuilds the list, and the jump button must turn into the gap again. The text typed
  // before is still in the edit.
  EXPECT_EQ(bar.Buttons().size(), 15u);
  EXPECT_EQ(bar.Buttons()[1].id, 0u);
  EXPECT_EQ(bar.GetPageText(), "1");
}

TEST_F(FrameTest, PaneFaceIsTheMeanOfTheHalvedGradientChannels) {
  struct Case {
    // Each channel is halved first and then added, rounding down both times. 0xFF becomes 0x7F,
    // and twice that is 0xFE, not 0xFF; 0x01 becomes 0. In the third row 0x10 / 2 + 0x30 / 2 =
    // 0x08 + 0x18 = 0x20. Averaging the sum instead would fail the first and fourth rows.
    COLORREF dark, light, face;
  } cases[] = {
      {0xFFFFFF, 0xFFFFFF, 0xFEFEFE},
      {0x000000, 0x000000, 0x000000},
      {0x102030, 0x304050, 0x203040},
      {0x010101, 0x010101, 0x000000},
      {0xFF0000, 0x00FF00, 0x7F7F00},
  };
  for (const Case& c : cases) {
    CMainVisualManager vm;
    EXPECT_EQ(vm.m_clrPaneFace, 0xFFFFFFu);
    vm.SetBarGradient(c.dark, c.light);
    // Set to something other than 0 so that the check shows UpdatePaneColors resetting the text
    // colour.
    vm.m_clrPaneText = 0x123456;
    vm.UpdatePaneColors();
    EXPECT_EQ(vm.m_clrPaneFace, c.face) << std::hex << c.dark << " " << c.light;
    EXPECT_EQ(vm.m_clrPaneText, 0u);
  }
  TestFrame frame;
  ASSERT_TRUE(frame.Create("kelda", MainMenu()));
  // Creating a frame makes its own manager the current one, although others were constructed
  // before it.
  EXPECT_EQ(CMainVisualManager::GetInstance(), &frame.GetVisualManager());
}

TEST_F(FrameTest, FrameOperations) {
  TestFrame frame;
  ASSERT_TRUE(frame.Create("kelda", MainMenu()));
  EXPECT_EQ(frame.loads, 1);
  frame.MainWindow()->resize(100, 100);
  // The requested 100 by 100 is below the frame's minimum, so the window stays at 680 by 510 or
  // more.
  EXPECT_GE(frame.MainWindow()->width(), 680);
  EXPECT_GE(frame.MainWindow()->height(), 510);

  // Asking for a name uses it up: the number goes on even though no document was created with the
  // first one.
  EXPECT_EQ(frame.GetNextUntitledName(), "無題1");
  EXPECT_EQ(frame.GetNextUntitledName(), "無題2");

  frame.SetUserCropSize(2, 210.0, 297.0);
  // Valid indexes are 0 to 3. Setting index 4 has no effect, and reading index 4 or -1 gives 0 for
  // both sizes. The values -1 and then 210 and 297 beforehand show that the outputs are really
  // overwritten.
  frame.SetUserCropSize(4, 1.0, 1.0);
  double w = -1, hgt = -1;
  frame.GetUserCropSize(2, &w, &hgt);
  EXPECT_EQ(w, 210.0);
  EXPECT_EQ(hgt, 297.0);
  for (int index : {4, -1}) {
    frame.GetUserCropSize(index, &w, &hgt);
    EXPECT_EQ(w, 0.0);
    EXPECT_EQ(hgt, 0.0);
  }

  // 10 to 13 become the type 7 lower, and 16, 17, 20, 21, 24 and 25 the type 2 lower. The last
  // four rows have no single-page counterpart to change to and come back as they are.
  const int pairs[][2] = {{10, 3}, {11, 4}, {12, 5}, {13, 6}, {16, 14}, {17, 15}, {20, 18}, {21, 19}, {24, 22},
                          {25, 23}, {6, 6}, {0, 0}, {14, 14}, {26, 26}};
  for (const auto& p : pairs) {
    frame.m_nScanFileType = p[0];
    EXPECT_EQ(frame.GetSinglePageScanFileType(), p[1]) << p[0];
  }
  EXPECT_FALSE(frame.IsColorToolVisible());  // no colour pane here
  EXPECT_EQ(frame.GetScanPane(), nullptr);
  EXPECT_EQ(GetMainFrame(), &frame);
}

// Palette-tool window doubles.
struct FakeTool : CColorSetterWindow {
  FakeTool(int w, int h) : rect{0, 0, w, h} {}
  RECT GetWindowRect() const override { return rect; }
  void SetPosition(POINT p) override {
    // The new right and bottom are worked out from the old rectangle before it is replaced, so a
    // move keeps the size.
    rect = RECT{p.x, p.y, p.x + (rect.right - rect.left), p.y + (rect.bottom - rect.top)};
    ++moves;
  }
  bool IsWindowVisible() const override { return visible; }
  void ShowWindow(bool show) override { visible = show; }
  void SetCustomColors(const std::array<COLORREF, 16>& c) override { colors = c; }
  std::array<COLORREF, 16> GetCustomColors() const override { return colors; }
  void SetFullSize(bool f) override { full = f; }
  bool IsFullSize() const override { return full; }
  // Refuses whatever view it is given; these tests do not connect the tool to an image.
  bool SetView(CQUILLARNView*, bool) override { return false; }
  void SetMode(int m) override { mode = m; }
  int GetMode() const override { return mode; }
  void SetColor(COLORREF) override {}
  int mode = 0;
  RECT rect;
  bool visible = false;
  bool full = false;
  int moves = 0;
  std::array<COLORREF, 16> colors{};
};

TEST_F(FrameTest, PaletteToolPositionIsPulledBackOntoTheScreen) {
  // The screen size has to be set before the frame is created, since the saved position is
  // corrected during Create.
  ui::Metrics m;
  m.screenWidth = 1024;
  m.screenHeight = 768;
  ui::SetMetrics(m);
  struct Case {
    POINT saved;
    // Both windows share one position, so the larger width and the larger height count, even if
    // they come from different windows. In the first case that is 1024 - 300 = 724 across and 768
    // - 400 = 368 down.
    int pickerW, pickerH, setterW, setterH;
    POINT placed;
  } cases[] = {
      {{2000, 900}, 300, 200, 250, 400, {724, 368}},  // the wider and the taller window decide
      {{-50, -10}, 300, 200, 250, 400, {0, 0}},
      {{100, 100}, 300, 200, 250, 400, {100, 100}},
      {{500, 500}, 2000, 200, 250, 900, {0, 0}},      // larger than the screen: at 0
  };
  for (const Case& c : cases) {
    FakeTool* picker = nullptr;
    FakeTool* setter = nullptr;
    CMainFrame::Furniture f;
    f.selectColorTool = [&](CMainFrame&) {
      auto t = std::make_unique<FakeTool>(c.pickerW, c.pickerH);
      // The frame gets ownership of the window; the raw pointer is kept just for looking at it and
      // is valid as long as the frame is.
      picker = t.get();
      return t;
    };
    f.setColorTool = [&](CMainFrame&) {
      auto t = std::make_unique<FakeTool>(c.setterW, c.setterH);
      setter = t.get();
      return t;
    };
    TestFrame frame(f);
    // Stands in for a position read from the settings: it has to be there when the load happens,
    // before the windows are placed.
    frame.onLoad = [&](TestFrame& fr) { fr.m_ptPaletteTool = c.saved; };
    ASSERT_TRUE(frame.Create("kelda", MainMenu()));
    ASSERT_TRUE(picker && setter);
    EXPECT_EQ(frame.m_ptPaletteTool.x, c.placed.x);
    EXPECT_EQ(frame.m_ptPaletteTool.y, c.placed.y);
    for (FakeTool* t : {picker, setter}) {
      EXPECT_EQ(t->rect.left, c.placed.x);
      EXPECT_EQ(t->rect.top, c.placed.y);
    }
    EXPECT_EQ(picker->rect.right - picker->rect.left, c.pickerW);  // moved, not resized
  }
}

TEST_F(FrameTest, ClosingWithThePaletteToolShownKeepsItsPlaceColoursAndFlag) {
  FakeTool* picker = nullptr;
  FakeTool* setter = nullptr;
  CMainFrame::Furniture f;
  f.selectColorTool = [&](CMainFrame&) {
    auto t = std::make_unique<FakeTool>(200, 100);
    picker = t.get();
    return t;
  };
  f.setColorTool = [&](CMainFrame&) {
    auto t = std::make_unique<FakeTool>(200, 100);
    setter = t.get();
    return t;
  };
  TestFrame frame(f);
  // These values arrive with the load, and Create has to pass them on to the setter window, which
  // the first two checks look at.
  frame.onLoad = [](TestFrame& fr) {
    fr.m_customColors[3] = 0x123456;
    fr.m_bPaletteToolFullSize = TRUE;
  };
  ASSERT_TRUE(frame.Create("kelda", MainMenu()));
  EXPECT_EQ(setter->colors[3], 0x123456u);
  EXPECT_TRUE(setter->full);
  frame.m_bPaletteToolShown = TRUE;
  setter->visible = true;
  // From here on the setter differs from what the frame remembers in place, one colour and the
  // full-size flag. Closing has to take all three over from the window.
  setter->SetPosition(POINT{40, 60});
  setter->colors[0] = 0xABCDEF;
  setter->full = false;
  frame.MainWindow()->show();
  EXPECT_TRUE(frame.MainWindow()->close());
  EXPECT_EQ(frame.m_ptPaletteTool.x, 40);
  EXPECT_EQ(frame.m_ptPaletteTool.y, 60);
  // Closing hides both windows, but the flag still has to say that the tool was shown: the state
  // is noted before the hiding.
  EXPECT_TRUE(frame.m_bPaletteToolShown);
  EXPECT_FALSE(setter->visible);
  EXPECT_FALSE(picker->visible);
  EXPECT_EQ(frame.m_customColors[0], 0xABCDEFu);
  EXPECT_FALSE(frame.m_bPaletteToolFullSize);
}

TEST_F(FrameTest, BusyDocumentKeepsTheWindowOpenUntilItIsDone) {
  TestFrame frame;
  ASSERT_TRUE(frame.Create("kelda", MainMenu()));
  frame.MainWindow()->show();
  // Set here so that its later removal can be seen. It has to survive a refused close and be gone
  // after a successful one.
  frame.SetProp(CMainFrame::kInstanceProperty, 1);
  ui::Document doc;
  {
    ui::BusyGuard busy(doc);
    ASSERT_TRUE(busy.Held());
    // A refused close must stop before it has any lasting effect: nothing is saved, the window
    // stays, and the property is kept. The frame takes the mouse capture instead.
    EXPECT_FALSE(frame.MainWindow()->close());
    EXPECT_TRUE(frame.MainWindow()->isVisible());
    EXPECT_EQ(ui::Window::GetCapture(), &frame);
    EXPECT_EQ(frame.saves, 0);
    EXPECT_EQ(frame.placements, 0);
    EXPECT_EQ(frame.GetProp(CMainFrame::kInstanceProperty), 1);
  }
  // The refused close left the capture with the frame, so it is given back before the second
  // attempt. With the guard gone, the same call now saves once and closes.
  ui::Window::ReleaseCapture();
  EXPECT_TRUE(frame.MainWindow()->close());
  EXPECT_FALSE(frame.MainWindow()->isVisible());
  EXPECT_EQ(frame.saves, 1);
  EXPECT_EQ(frame.placements, 1);
  EXPECT_EQ(frame.GetProp(CMainFrame::kInstanceProperty), 0);
  EXPECT_TRUE(frame.m_pageClipboard.IsEmpty());
  EXPECT_EQ(frame.m_editClipboard.GetClipboardEdit(), nullptr);
}

// A main image view double: it records what the frame asks of it.
class FakeImageView : public ui::View, public IMainImageView {
 public:
  void OnDraw(plat::HDC) override {}
  bool IsToolBusy() const override { return toolBusy; }
  void CancelToolStep(bool all) override {
    // Adds 1 when all steps are cancelled and 100 otherwise. An expected count of 1 therefore
    // means a single call, made with `all` set.
    cancels += all ? 1 : 100;
    toolBusy = false;
  }
  bool IsEditInProgress() const override { return editStarted; }
  bool IsEditShapeComplete() const override { return shapeComplete; }
  void EndCurrentEdit() override {
    ++ends;
    editStarted = false;
  }
  bool toolBusy = false, editStarted = false, shapeComplete = false;
  int cancels = 0, ends = 0;
};

// A view that does not offer IMainImageView. It lets a test check that the frame looks for the
// image view and does not just take the document's first view.
class PlainView : public ui::View {
 public:
  void OnDraw(plat::HDC) override {}
};

TEST_F(FrameTest, ActivationBringsTheFocusBackToTheBusyDocument) {
  TestFrame frame;
  ASSERT_TRUE(frame.Create("kelda", MainMenu()));
  frame.MainWindow()->show();
  ui::DocumentType& type = app.AddDocumentType(std::make_unique<ui::DocumentType>(
      [] { return std::make_unique<ui::Document>(); }, [](ui::Document&) { return std::make_unique<ui::MdiChild>(); }));
  // The idle document is created first, so the frame has to go past it to find the busy one.
  ui::Document* idle = type.CreateNewDocument();
  ui::Document* doc = type.CreateNewDocument();
  ASSERT_TRUE(idle && doc);
  PlainView thumbs;
  FakeImageView view;
  ASSERT_TRUE(thumbs.Create(&frame, RECT{0, 0, 50, 50}, ui::WS_VISIBLE, 1));
  ASSERT_TRUE(view.Create(&frame, RECT{0, 60, 50, 110}, ui::WS_VISIBLE, 2));
  // The plain view comes first in the document and the image view second, so the focus goes to the
  // right one only if the frame tells them apart.
  doc->AddView(&thumbs);
  doc->AddView(&view);

  // Without a busy document activation changes nothing.
  frame.OnActivate(true);
  EXPECT_EQ(ui::Window::GetCapture(), nullptr);
  {
    ui::BusyGuard busy(*doc);
    ui::SetUserAbort(true);  // a print being cancelled: left alone
    frame.OnActivate(true);
    EXPECT_EQ(ui::Window::GetCapture(), nullptr);
    ui::SetUserAbort(false);
    frame.OnActivate(false);
    EXPECT_EQ(ui::Window::GetCapture(), nullptr);
    // Puts the focus on the wrong view first; otherwise its arrival on the image view could not be
    // told from its having been there before.
    thumbs.SetFocus();
    frame.OnActivate(true);
    EXPECT_EQ(ui::Window::GetCapture(), &frame);
    EXPECT_EQ(frame.MainWindow()->focusWidget(), view.Widget());
    ui::Window::ReleaseCapture();
  }
  // The views are locals of this test, while the document belongs to a type that `app` keeps. They
  // have to be taken out before they are destroyed, or the document would hold pointers to dead
  // views.
  doc->RemoveView(&thumbs);
  doc->RemoveView(&view);
}

TEST_F(FrameTest, BrowsingTheMenuEndsAHalfDoneInteraction) {
  TestFrame frame;
  ASSERT_TRUE(frame.Create("kelda", MainMenu()));
  frame.OnMenuSelect();  // no image window: nothing to do
  struct Case {
    // A busy tool is cancelled, and an edit is ended only while its shape is incomplete; a
    // complete shape is left alone. The two are independent, so the fourth case does both.
    bool toolBusy, editStarted, shapeComplete;
    int cancels, ends;
  } cases[] = {
      {true, false, false, 1, 0},
      {false, true, false, 0, 1},
      {false, true, true, 0, 0},
      {true, true, false, 1, 1},
      {false, false, false, 0, 0},
  };
  for (const Case& c : cases) {
    auto view = std::make_unique<FakeImageView>();
    ASSERT_TRUE(view->Create(&frame, RECT{0, 0, 10, 10}, ui::WS_VISIBLE, 1));
    view->toolBusy = c.toolBusy;
    view->editStarted = c.editStarted;
    view->shapeComplete = c.shapeComplete;
    ui::Document doc;
    auto child = std::make_unique<ui::MdiChild>();
    ASSERT_TRUE(child->Create(frame, doc));
    // The child takes over the view and returns it by its base type. The cast is valid because the
    // view was created as a FakeImageView a few lines above.
    FakeImageView& v = static_cast<FakeImageView&>(child->AddView(std::move(view)));
    ui::MdiChild& added = frame.AddChild(std::move(child));
    frame.OnMenuSelect();
    EXPECT_EQ(v.cancels, c.cancels);
    EXPECT_EQ(v.ends, c.ends);
    // Closes the window before its document goes out of scope, and leaves no image window for the
    // next case to find.
    ASSERT_TRUE(frame.CloseChild(added));
  }
}

}  // namespace
}  // namespace kelda
