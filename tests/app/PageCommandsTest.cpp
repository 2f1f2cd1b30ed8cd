// The page commands of the main view on a document in an image window, headless: their update
// states on a three-page document, the busy check, the page number typed into the page tool bar,
// deleting, cutting and pasting pages (into the document and into a new window), inserting the
// pages of files and scanned pages, saving one page and changing page types.

#include <gtest/gtest.h>

#include <QMainWindow>
#include <QMdiSubWindow>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/ChildFrame.h"
#include "app/CommandIds.h"
#include "app/FrameOptions.h"
#include "app/ImageDocument.h"
#include "app/KeldaStrings.h"
#include "app/PageDialogs.h"
#include "app/QUILLARNView.h"
#include "app/ViewHost.h"
#include "frame/PageClipboard.h"
#include "image/Dib256Color.h"
#include "platform/core/StringTable.h"
#include "platform/ui/Application.h"
#include "platform/ui/Document.h"
#include "platform/ui/Frame.h"
#include "platform/ui/test/Harness.h"
#include "tests/app/FileTestSupport.h"

namespace {

using namespace kelda;
using apptest::FillRectEdit;
using apptest::Grey;
using apptest::Mono;

// Page types as InsertPage takes them and m_nFileType holds them. In the tests a TIFF page lets
// others be inserted beside it, while a JPEG page refuses them.
constexpr int kTiff = 3;
constexpr int kJpeg = 33;

// A 24-bit page of one flat colour. The row buffer is as long as the line stride rather than w *
// 3, because WriteLines takes whole lines. The same row is written h times before EndAccess ends
// the writing.
std::unique_ptr<img::CDib> Color24(int w, int h) {
  auto dib = std::make_unique<img::CDib24Bpp>();
  EXPECT_EQ(dib->Create(w, h, nullptr, 0, 0, 0, 0, 0, 0), 1);
  std::vector<BYTE> row(size_t(dib->GetLineStride()), 0x40);
  for (int y = 0; y < h; ++y) EXPECT_EQ(dib->WriteLines(row.data(), 1), 1);
  dib->EndAccess(1);
  return dib;
}

// An 8-bit page whose palette is truly coloured: entry 3, which fills the page, is blue 3, green
// 252, red 1. With a grey ramp here the page could pass for a grey one, and the conversion test
// needs the two kinds apart.
std::unique_ptr<img::CDib> Palette8(int w, int h) {
  std::vector<RGBQUAD> palette(256);
  for (int i = 0; i < 256; ++i) palette[size_t(i)] = RGBQUAD{BYTE(i), BYTE(255 - i), BYTE(i / 2), 0};
  auto dib = std::make_unique<img::CDib256Color>();
  EXPECT_EQ(dib->Create(w, h, palette.data(), 0, 0, 0, 0, 0, 0), 1);
  std::vector<BYTE> row(size_t(dib->GetLineStride()), 3);
  for (int y = 0; y < h; ++y) EXPECT_EQ(dib->WriteLines(row.data(), 1), 1);
  dib->EndAccess(1);
  return dib;
}

// The main frame as the views see it, recording what they ask.
class HostDouble : public IViewHost {
 public:
  // The double is the registered view host for just as long as it lives, so only one may exist at
  // a time. As a fixture member it is registered before the test body opens any view.
  HostDouble() { SetViewHost(this); }
  ~HostDouble() override { SetViewHost(nullptr); }
  void SetPageNumberText(std::string_view text) override { shown = std::string(text); }
  std::string GetPageNumberText() const override { return typed; }
  CPageClipboard* GetPageClipboard() override { return &clipboard; }
  // Records the position the view asked for, then inserts at it, so a test can check both the
  // index passed and the resulting page order. The result of InsertPage goes back as the outcome
  // of the scan.
  BOOL ScanIntoDocument(CQUILLARNDoc* doc, int index) override {
    scans.push_back(index);
    // The scan dialog double: one page of 7 x 7 at the position asked.
    return doc->InsertPage(index, Grey(7, 7, 9), kTiff, 200);
  }
  void UpdatePaletteTool(CQUILLARNView* view, BOOL attach) override { palette.push_back({view, attach != FALSE}); }
  bool IsPaletteToolShown() const override { return paletteShown; }
  void DetachPaletteTool() override { ++detaches; }
  // The counter is raised before use, so the first name asked for in a test ends in 1.
  std::string GetNextUntitledName() override { return "無題" + std::to_string(++untitled); }

  // shown holds the last page number the view sent to the tool bar; typed is what the view reads
  // back as the user's entry. They are kept apart, so an update of the display never changes what
  // a test has typed.
  std::string shown, typed;
  CPageClipboard clipboard;
  std::vector<int> scans;
  std::vector<std::pair<CQUILLARNView*, bool>> palette;
  BOOL paletteShown = FALSE;
  int detaches = 0, untitled = 0;
};

class PageCommands : public ::testing::Test {
 protected:
  PageCommands() { RegisterKeldaStrings(); }
  // The dialog runners and the frame options outlive a test. A runner may hold references to
  // locals of the test body, such as the counter in the jump test, so it must not stay set after
  // the test, and a folder stored by a file command must not reach the next one.
  ~PageCommands() override {
    CPageJumpDialog::SetRunner({});
    CPageConvertDialog::SetRunner({});
    GetFrameOptions() = FrameOptions{};
  }

  void SetUp() override {
    ASSERT_TRUE(frame.CreateFrame("kelda"));
    ui::SetMainFrame(&frame);
    frame.MainWindow()->resize(800, 600);
    frame.MainWindow()->show();
    // The application takes over the document type, and the fixture keeps only a plain pointer to
    // it for creating and listing documents.
    type = &app.AddDocumentType(std::make_unique<ui::DocumentType>(
        [this] {
          auto d = std::make_unique<CImageDocument>();
          // Documents share the clipboard that the host hands to the views. With separate ones, a
          // page cut through one side would not be found by a paste through the other.
          d->SetPageClipboard(&host.clipboard);
          return d;
        },
        [](ui::Document&) { return std::make_unique<CChildFrame>(); }));
  }
  // The modified flags are cleared before the windows close, since most tests leave changed
  // documents behind. The main frame is unregistered last, after its children have been closed.
  void TearDown() override {
    for (const auto& d : type->Documents())
      if (auto* image = dynamic_cast<CImageDocument*>(d.get())) image->SetModifiedFlag(FALSE);
    frame.CloseAllChildren();
    ui::SetMainFrame(nullptr);
  }

  // A document of the image template in its window, with pages of these widths (grey, TIFF),
  // the last one current and alone selected.
  CImageDocument& Open(const std::vector<int>& widths) {
    auto* doc = dynamic_cast<CImageDocument*>(type->CreateNewDocument());
    EXPECT_NE(doc, nullptr);
    // The current page count used as the index means append, so the pages stand in the order of
    // the widths given.
    for (int w : widths) EXPECT_TRUE(doc->InsertPage(doc->GetPageCount(), Grey(w, 10, 100), kTiff, 200));
    ui::MdiChild* child = type->CreateNewFrame(frame, *doc);
    EXPECT_NE(child, nullptr);
    // The pages are in place before the window gets its initial update, and the pending events are
    // then handled, so a test starts with a view that has already seen its document.
    child->InitialUpdateFrame();
    h.Pump();
    return *doc;
  }
  // The document must already have its window: front() on an empty list of views is undefined.
  static CQUILLARNView& ViewOf(CImageDocument& doc) { return *doc.MainViews().front(); }
  // The tests give pages different widths so that this list serves as their order: {10, 30} after
  // a cut from {10, 20, 30} shows that the middle page went.
  static std::vector<int> Widths(const CQUILLARNDoc& doc) {
    std::vector<int> w;
    for (int i = 0; i < doc.GetPageCount(); ++i) w.push_back(doc.GetPage(i).m_pDib->GetWidth());
    return w;
  }
  // Sets the state directly instead of through a page command, so nothing is asked and no busy
  // check applies. The current page is not added to the selection by itself: Select(doc, 2, {0,
  // 1}) leaves it outside.
  static void Select(CQUILLARNDoc& doc, int current, std::initializer_list<int> selected) {
    doc.m_nCurrentPage = current;
    doc.ClearSelection();
    for (int i : selected) doc.SetPageSelected(i, TRUE);
  }
  // Sends an update request along the route that starts at the view. An id for which no handler
  // sets a state counts as disabled, so an expected false does not tell a disabled command from an
  // unanswered one.
  static bool Enabled(CQUILLARNView& view, uint32_t id) {
    ui::CommandState s(id);
    ui::RouteUpdate(ui::Route{&view}, s);
    return s.enabled_.value_or(false);
  }

  // Members are destroyed in reverse order: the frame and the application go before the host, so
  // the host is still registered while they are taken down.
  ui::test::Harness h;
  HostDouble host;
  ui::Application app;
  ui::MdiFrame frame;
  ui::DocumentType* type = nullptr;
};

TEST_F(PageCommands, UpdateStatesOnAThreePageDocument) {
  CImageDocument& doc = Open({10, 20, 30});
  CQUILLARNView& view = ViewOf(doc);
  struct Case {
    const char* what;
    std::function<void()> setup;
    std::map<uint32_t, bool> expect;
  };
  // The cases run in this order on one document and build on each other. The record put into the
  // clipboard by the fourth stays for the later ones, so there a disabled paste is due to the page
  // type or the page count and not to an empty clipboard.
  const Case cases[] = {
      {"page 1",
       [&] { Select(doc, 0, {0}); },
       {{ID_PAGE_PREV, false}, {ID_PAGE_FIRST, false}, {ID_PAGE_NEXT, true}, {ID_PAGE_LAST, true},
        {ID_PAGE_GOTO, true}, {ID_PAGE_JUMP, true}, {ID_PAGE_CUT, true}, {ID_PAGE_COPY, true},
        {ID_PAGE_INSERT_SCAN, true}, {ID_PAGE_INSERT_FILE, true}, {ID_PAGE_APPEND_SCAN, true},
        {ID_PAGE_APPEND_FILE, true}, {ID_PAGE_PASTE_BEFORE, false}, {ID_PAGE_PASTE_AFTER, false},
        {ID_PAGE_PASTE_NEW, false}, {ID_PAGE_DELETE, true}, {ID_PAGE_SAVE, true}, {ID_PAGE_CONVERT, true}}},
      {"page 3", [&] { Select(doc, 2, {2}); },
       {{ID_PAGE_PREV, true}, {ID_PAGE_FIRST, true}, {ID_PAGE_NEXT, false}, {ID_PAGE_LAST, false}}},
      {"all selected", [&] { Select(doc, 1, {0, 1, 2}); },
       {{ID_PAGE_CUT, false}, {ID_PAGE_DELETE, false}, {ID_PAGE_COPY, true}, {ID_PAGE_SAVE, false},
        {ID_PAGE_CONVERT, false}}},
      {"pages in the clipboard",
       [&] {
         Select(doc, 1, {1});
         CPageInfo record;
         record.m_pDib = Grey(5, 5, 1);
         host.clipboard.Add(std::move(record));
       },
       {{ID_PAGE_PASTE_BEFORE, true}, {ID_PAGE_PASTE_AFTER, true}, {ID_PAGE_PASTE_NEW, true}}},
      {"a JPEG page", [&] { doc.GetPage(1).m_nFileType = kJpeg; },
       {{ID_PAGE_INSERT_SCAN, false}, {ID_PAGE_INSERT_FILE, false}, {ID_PAGE_APPEND_SCAN, false},
        {ID_PAGE_APPEND_FILE, false}, {ID_PAGE_PASTE_BEFORE, false}, {ID_PAGE_PASTE_AFTER, false},
        {ID_PAGE_PASTE_NEW, true}}},
      {"256 pages",
       [&] {
         // Back to TIFF, so that only the page count can disable inserting in this case. The
         // filler pages are 1 x 1 to keep the long loop cheap.
         doc.GetPage(1).m_nFileType = kTiff;
         while (doc.GetPageCount() < CQUILLARNDoc::kMaxPages)
           ASSERT_TRUE(doc.InsertPage(doc.GetPageCount(), Grey(1, 1, 0), kTiff, 200));
         Select(doc, 1, {1});
       },
       {{ID_PAGE_INSERT_SCAN, false}, {ID_PAGE_INSERT_FILE, false}, {ID_PAGE_APPEND_SCAN, false},
        {ID_PAGE_APPEND_FILE, false}, {ID_PAGE_PASTE_BEFORE, false}, {ID_PAGE_PASTE_AFTER, false},
        {ID_PAGE_COPY, true}}},
  };
  for (const Case& c : cases) {
    c.setup();
    for (const auto& [id, on] : c.expect) EXPECT_EQ(Enabled(view, id), on) << c.what << " " << id;
  }
  // A minimised image window offers none of them.
  view.GetParentFrame()->SubWindow()->showMinimized();
  // The window state is taken over only once the events have been handled; the assertion below
  // makes sure that the loop really tests a minimised window.
  h.Pump();
  ASSERT_TRUE(view.GetParentFrame()->IsIconic());
  // Relies on the page command ids forming one run from ID_PAGE_PREV to ID_PAGE_CONVERT; a page
  // command numbered outside it would not be checked here.
  for (uint32_t id = ID_PAGE_PREV; id <= ID_PAGE_CONVERT; ++id) EXPECT_FALSE(Enabled(view, id)) << id;
}

TEST_F(PageCommands, PreviousAndNextWaitForAnInteractionFirstAndLastDoNot) {
  CImageDocument& doc = Open({10, 20, 30});
  CQUILLARNView& view = ViewOf(doc);
  Select(doc, 1, {1});
  view.SetZoomDragState(1);  // a zoom rectangle is being dragged
  for (uint32_t id : {ID_PAGE_PREV, ID_PAGE_NEXT}) {
    // The harness counts beeps over the whole test, so each step compares against the count taken
    // just before it.
    const int beeps = h.Beeps();
    view.OnCmdMsg(id, ui::kCommand);
    EXPECT_EQ(h.Beeps(), beeps + 1) << id;
    EXPECT_EQ(doc.GetCurrentPage(), 1) << id;
  }
  // The drag state is still 1 here: the first and last page commands must go through although
  // previous and next have just been refused.
  view.OnCmdMsg(ID_PAGE_FIRST, ui::kCommand);
  EXPECT_EQ(doc.GetCurrentPage(), 0);
  view.OnCmdMsg(ID_PAGE_LAST, ui::kCommand);
  EXPECT_EQ(doc.GetCurrentPage(), 2);
  // The tool bar counts from 1 while GetCurrentPage counts from 0, so index 2 is shown as 3.
  EXPECT_EQ(host.shown, "3");
  view.SetZoomDragState(0);
  view.OnCmdMsg(ID_PAGE_PREV, ui::kCommand);
  EXPECT_EQ(doc.GetCurrentPage(), 1);
  EXPECT_TRUE(doc.IsPageSelected(1));
  EXPECT_EQ(doc.m_nSelectedCount, 1);
  // The view shows the new page: its size is the page's.
  EXPECT_EQ(view.GetImageSize().cx, 20);
  EXPECT_EQ(host.shown, "2");

  // The jump dialog: another page goes there; the current one does nothing.
  int asked = 0;
  // The dialog also works with numbers from 1: index 1 is offered as page 2, and answering 3 leads
  // to index 2.
  CPageJumpDialog::SetRunner([&](CPageJumpDialog& d) {
    ++asked;
    EXPECT_EQ(d.m_nPage, 2);
    EXPECT_EQ(d.m_nPageCount, 3);
    d.m_nPage = 3;
    return ui::IDOK;
  });
  view.OnCmdMsg(ID_PAGE_GOTO, ui::kCommand);
  EXPECT_EQ(asked, 1);
  EXPECT_EQ(doc.GetCurrentPage(), 2);
}

TEST_F(PageCommands, TypedPageNumberIsCheckedByValue) {
  CImageDocument& doc = Open({10, 20, 30});
  CQUILLARNView& view = ViewOf(doc);
  // The cases share one document, so page also depends on the cases before: "1" moves to index 0,
  // and the refused "-1" must then stay there. The row of nines exceeds even 64 bits and must be
  // refused, not wrapped to some valid page, while the long row of zeros before the 2 is accepted
  // because its value counts, not its length.
  struct Case {
    std::string typed;
    bool beep;
    int page;  // current afterwards, 0-based
  } cases[] = {
      {"3a", true, 1},  {"0", true, 1},   {"99999999999999999999", true, 1}, {"", true, 1},
      {"4", true, 1},   {"2", false, 1},  {"003", false, 2},                 {"1", false, 0},
      {"-1", true, 0},  {"00000000000000000000002", false, 1},
  };
  Select(doc, 1, {1});
  for (const Case& c : cases) {
    host.typed = c.typed;
    const int beeps = h.Beeps();
    view.OnCmdMsg(ID_PAGE_JUMP, ui::kCommand);
    EXPECT_EQ(h.Beeps() - beeps, c.beep ? 1 : 0) << c.typed;
    EXPECT_EQ(doc.GetCurrentPage(), c.page) << c.typed;
  }
}

TEST_F(PageCommands, DeleteAsksAccordingToTheSelectionAndKeepsTheEditsWithTheirPage) {
  CImageDocument& doc = Open({10, 20, 30});
  CQUILLARNView& view = ViewOf(doc);
  Select(doc, 1, {1});
  // The answer is set before the command, which asks while it runs. With No the page count must
  // stay at 3.
  h.Answer(ui::IDNO);
  view.OnCmdMsg(ID_PAGE_DELETE, ui::kCommand);
  ASSERT_FALSE(h.Prompts().empty());
  EXPECT_EQ(h.Prompts().Last().text, plat::LoadText(kIdsDeleteCurrentPage));
  EXPECT_EQ(doc.GetPageCount(), 3);

  // Pages 1 and 2 go while page 3, with an edit not yet burnt in, stays current.
  Select(doc, 2, {0, 1});
  ASSERT_TRUE(doc.AddEdit(new FillRectEdit({0, 0, 2, 2}, 7)));
  h.Answer(ui::IDYES);
  view.OnCmdMsg(ID_PAGE_DELETE, ui::kCommand);
  EXPECT_EQ(h.Prompts().Last().text, plat::LoadText(kIdsDeleteSelectedPages));
  EXPECT_EQ(Widths(doc), std::vector<int>{30});
  EXPECT_EQ(doc.GetCurrentPage(), 0);
  // The edit was made at index 2 and must now be found at index 0. Had the edits stayed at their
  // old index, the undo would be lost with the two deleted pages in front.
  EXPECT_TRUE(doc.CanUndo(0));
  EXPECT_TRUE(doc.IsPageSelected(0));
  EXPECT_EQ(view.GetImageSize().cx, 30);
}

TEST_F(PageCommands, CutPasteAndPasteIntoANewWindow) {
  CImageDocument& doc = Open({10, 20, 30});
  CQUILLARNView& view = ViewOf(doc);
  Select(doc, 1, {1});
  ASSERT_TRUE(doc.AddEdit(new FillRectEdit({0, 0, 2, 2}, 7)));
  view.OnCmdMsg(ID_PAGE_CUT, ui::kCommand);
  EXPECT_EQ(Widths(doc), (std::vector<int>{10, 30}));
  ASSERT_EQ(host.clipboard.GetSize(), 1);
  // The pending edit went into the cut page.
  EXPECT_EQ(apptest::GreyAt(*host.clipboard.GetAt(0).m_pDib, 0, 0), 7);
  // Index 1 stays current and now means the page 30 wide, which has moved up into the gap.
  EXPECT_EQ(doc.GetCurrentPage(), 1);
  EXPECT_EQ(doc.m_nSelectedCount, 1);

  // Before and after the current page (the last pasted becomes current).
  view.OnCmdMsg(ID_PAGE_PASTE_BEFORE, ui::kCommand);
  EXPECT_EQ(Widths(doc), (std::vector<int>{10, 20, 30}));
  // This order depends on the paste before having made its page current. Had the 30 wide page
  // stayed current, the result would be 10, 20, 30, 20.
  view.OnCmdMsg(ID_PAGE_PASTE_AFTER, ui::kCommand);
  EXPECT_EQ(Widths(doc), (std::vector<int>{10, 20, 20, 30}));

  // Copy all pages, then paste them into a window of their own.
  Select(doc, 0, {0, 1, 2, 3});
  view.OnCmdMsg(ID_PAGE_COPY, ui::kCommand);
  // Four, not five: a copy replaces the page left from the cut instead of adding to it.
  EXPECT_EQ(host.clipboard.GetSize(), 4);
  view.OnCmdMsg(ID_PAGE_PASTE_NEW, ui::kCommand);
  ASSERT_EQ(type->Documents().size(), 2u);
  auto* pasted = dynamic_cast<CImageDocument*>(type->Documents().back().get());
  ASSERT_NE(pasted, nullptr);
  EXPECT_EQ(Widths(*pasted), (std::vector<int>{10, 20, 20, 30}));
  // The qualified name picks the member of that base class; both ui::Document and CQUILLARNDoc are
  // addressed this way in these tests. The title is the first name the host gave out.
  EXPECT_EQ(pasted->ui::Document::GetTitle(), "無題1");
  EXPECT_TRUE(pasted->ui::Document::IsModified());
  EXPECT_TRUE(pasted->m_bUnsavedChange);
  EXPECT_EQ(pasted->GetCurrentPage(), 0);
  EXPECT_EQ(pasted->m_nSelectedCount, 1);
  ASSERT_EQ(pasted->MainViews().size(), 1u);
  EXPECT_EQ(pasted->MainViews().front()->GetImageSize().cx, 10);
}

TEST_F(PageCommands, ScannedPagesGoBeforeOrAfterTheCurrentPage) {
  CImageDocument& doc = Open({10, 20, 30});
  CQUILLARNView& view = ViewOf(doc);
  Select(doc, 2, {2});
  view.OnCmdMsg(ID_PAGE_INSERT_SCAN, ui::kCommand);
  EXPECT_EQ(Widths(doc), (std::vector<int>{10, 20, 7, 30}));
  EXPECT_TRUE(doc.m_bPagesChanged);
  EXPECT_EQ(view.GetImageSize().cx, 7);
  Select(doc, 3, {3});
  // Cleared so that the second command has to set the flag itself.
  doc.m_bPagesChanged = FALSE;
  view.OnCmdMsg(ID_PAGE_APPEND_SCAN, ui::kCommand);
  // Inserting passes the current index, 2, and appending passes the one after it, 3 + 1 = 4.
  EXPECT_EQ(host.scans, (std::vector<int>{2, 4}));
  EXPECT_EQ(Widths(doc), (std::vector<int>{10, 20, 7, 30, 7}));
  EXPECT_TRUE(doc.m_bPagesChanged);
}

TEST_F(PageCommands, FilesInsertedBeforeGoInReverseAndAddedAfterInOrder) {
  flt::test::ScratchDir dir;
  const std::string a = dir.File("A.tif"), b = dir.File("B.tif");
  for (const auto& [path, width] : {std::pair{a, 41}, std::pair{b, 42}}) {
    apptest::FilePage page;
    page.width = uint32_t(width);
    page.height = 4;
    // Rows of one bit per pixel, rounded up to whole bytes: 41 and 42 pixels both need 6 bytes, so
    // 24 for the 4 rows.
    page.rows.assign(size_t((width + 7) / 8) * 4, 0);
    apptest::WriteImageFile(path, kTiff, {page});
  }
  for (bool after : {false, true}) {
    CImageDocument& doc = Open({10, 20, 30});
    CQUILLARNView& view = ViewOf(doc);
    Select(doc, 2, {2});
    // Set again in each pass, because the first one leaves the folder of the chosen files here.
    // The odd value shows that the dialog gets the stored folder.
    GetFrameOptions().currentFolder = "/nowhere/";
    h.chooseFile = [&](ui::FileRequest& r) {
      EXPECT_FALSE(r.save);
      EXPECT_TRUE(r.multiple);
      EXPECT_EQ(r.folder, "/nowhere/");
      r.paths = {a, b};
      return true;
    };
    view.OnCmdMsg(after ? ID_PAGE_APPEND_FILE : ID_PAGE_INSERT_FILE, ui::kCommand);
    // Before the current page, A goes in at index 2 and B then in front of it, giving 42, 41;
    // after it, they keep the order chosen.
    EXPECT_EQ(Widths(doc), after ? (std::vector<int>{10, 20, 30, 41, 42}) : (std::vector<int>{10, 20, 42, 41, 30}));
    EXPECT_TRUE(doc.m_bPagesChanged);
    EXPECT_EQ(GetFrameOptions().currentFolder, dir.Path().string() + "/");
  }
}

TEST_F(PageCommands, SavePageProposesTheDocumentNameWithThePageNumber) {
  flt::test::ScratchDir dir;
  CImageDocument& doc = Open({10, 20, 30});
  CQUILLARNView& view = ViewOf(doc);
  doc.CQUILLARNDoc::SetPathName(dir.File("plan.tif"), FALSE);
  Select(doc, 2, {2});
  ui::FileRequest offered;
  h.chooseFile = [&](ui::FileRequest& r) {
    // Copied before the answer is filled in, so the checks below see what the command proposed.
    offered = r;
    r.paths = {dir.File("page3")};
    return true;
  };
  view.OnCmdMsg(ID_PAGE_SAVE, ui::kCommand);
  EXPECT_TRUE(offered.save);
  // The document's file name without its extension, then the page number from 1: index 2 gives 3.
  EXPECT_EQ(offered.fileName, "plan-3");
  EXPECT_EQ(offered.folder, dir.Path().string() + "/");
  EXPECT_EQ(offered.title, plat::LoadText(kIdsSaveAsTitle));
  // Written as a file of its own with the type's extension; the document keeps its path.
  EXPECT_TRUE(std::filesystem::exists(dir.File("page3.TIF")));
  EXPECT_EQ(doc.CQUILLARNDoc::GetPathName(), dir.File("plan.tif"));
  EXPECT_EQ(GetFrameOptions().currentFolder, dir.Path().string() + "/");
}

TEST_F(PageCommands, ConvertingAllPagesChangesOnlyThoseWhoseKindAllowsTheType) {
  // Built by hand because Open makes grey pages only: index 0 is black and white, 1 grey, 2 with a
  // colour palette, 3 in 24-bit colour.
  auto* doc = dynamic_cast<CImageDocument*>(type->CreateNewDocument());
  ASSERT_NE(doc, nullptr);
  ASSERT_TRUE(doc->InsertPage(0, Mono(16, 4), kTiff, 200));
  ASSERT_TRUE(doc->InsertPage(1, Grey(16, 4, 50), kTiff, 200));
  ASSERT_TRUE(doc->InsertPage(2, Palette8(16, 4), kTiff, 200));
  ASSERT_TRUE(doc->InsertPage(3, Color24(16, 4), kTiff, 200));
  ui::MdiChild* child = type->CreateNewFrame(frame, *doc);
  ASSERT_NE(child, nullptr);
  child->InitialUpdateFrame();
  CQUILLARNView& view = ViewOf(*doc);
  const std::string path = "/somewhere/mixed.tif";
  doc->CQUILLARNDoc::SetPathName(path, FALSE);
  // Cleared after the pages and the path are set, so the modified state checked below comes from
  // the conversion.
  doc->SetModifiedFlag(FALSE);
  Select(*doc, 1, {1});
  CPageConvertDialog::SetRunner([](CPageConvertDialog& d) {
    EXPECT_EQ(d.m_nImageKind, 1);
    EXPECT_FALSE(d.m_bAllPages);
    d.m_nFileType = kJpeg;
    d.m_bAllPages = TRUE;
    return ui::IDOK;
  });
  view.OnCmdMsg(ID_PAGE_CONVERT, ui::kCommand);
  std::vector<int> types;
  for (int i = 0; i < doc->GetPageCount(); ++i) types.push_back(doc->GetPage(i).m_nFileType);
  // The grey and the 24-bit page take JPEG; the black and white and the palette page are passed
  // over and keep TIFF, without stopping the run.
  EXPECT_EQ(types, (std::vector<int>{kTiff, kJpeg, kTiff, kJpeg}));
  EXPECT_TRUE(doc->CQUILLARNDoc::IsModified());
  EXPECT_TRUE(doc->m_bUnsavedChange);
  EXPECT_EQ(doc->CQUILLARNDoc::GetPathName(), path);

  // Without the switch only the current page changes.
  CPageConvertDialog::SetRunner([](CPageConvertDialog& d) {
    d.m_nFileType = 0;
    return ui::IDOK;
  });
  Select(*doc, 0, {0});
  view.OnCmdMsg(ID_PAGE_CONVERT, ui::kCommand);
  EXPECT_EQ(doc->GetPage(0).m_nFileType, 0);
  EXPECT_EQ(doc->GetPage(2).m_nFileType, kTiff);
}

TEST_F(PageCommands, NewPageRefillsAShownPaletteToolForThisView) {
  CImageDocument& doc = Open({10, 20, 30});
  CQUILLARNView& view = ViewOf(doc);
  Select(doc, 1, {1});
  // Drops whatever was recorded while the window opened, so the list holds only what the page
  // changes cause.
  host.palette.clear();
  view.OnCmdMsg(ID_PAGE_NEXT, ui::kCommand);
  EXPECT_TRUE(host.palette.empty());
  host.paletteShown = TRUE;
  view.OnCmdMsg(ID_PAGE_PREV, ui::kCommand);
  // The count was not reset, so exactly one also shows that the move made with the tool hidden
  // detached nothing.
  EXPECT_EQ(host.detaches, 1);
  ASSERT_EQ(host.palette.size(), 1u);
  EXPECT_EQ(host.palette[0].first, &view);
  EXPECT_TRUE(host.palette[0].second);
}

}  // namespace
