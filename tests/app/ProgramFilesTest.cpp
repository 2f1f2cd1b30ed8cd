// The program's file commands with the real application object, main frame, child frames and
// views in this process, offscreen through the window framework's harness: Open (57601) through
// the image file dialog, Save (57603) and Save As (57604) routed from the frame, files dropped on
// the frame, "View Maximize", and what the frame does while pages are read. The peer check opens
// a three-page file made by ImageMagick and tiffcp and saves it as the little-endian multi-page
// Group 4 type.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QApplication>
#include <QKeyEvent>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMouseEvent>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/AppProfile.h"
#include "app/ChildFrame.h"
#include "app/FilterApi.h"
#include "app/FrameOptions.h"
#include "app/ImageDocument.h"
#include "app/KeldaStrings.h"
#include "app/QUILLARNApp.h"
#include "app/QUILLARNView.h"
#include "frame/MainFrame.h"
#include "image/DataFolder.h"
#include "platform/core/Profile.h"
#include "platform/core/StringTable.h"
#include "platform/ui/Bars.h"
#include "platform/ui/Pump.h"
#include "platform/ui/test/Harness.h"
#include "tests/app/FileTestSupport.h"
#include "tests/platform/TestFolder.h"

namespace fs = std::filesystem;
using namespace kelda;
using apptest::MonoPage;
using flt::test::RunTool;
using flt::test::ToolInstalled;

namespace {

// What the frame looks like while the rows of a page are read: the status bar's label, the mouse
// capture and whether it takes dropped files. Seen from the filter table, between the blocks.
struct ReadingWatch {
  struct Seen {
    std::string label;
    bool frameCaptures = false;
    bool acceptsDrops = true;
  };
  ReadingWatch() {
    active = this;
    SetFilterApi(&api);
  }
  ~ReadingWatch() {
    SetFilterApi(nullptr);
    active = nullptr;
  }
  static int Read(FLTHANDLE h, uint8_t* rows, unsigned count, unsigned* done) {
    if (ui::FrameWindow* frame = ui::MainFrame()) {
      Seen s;
      if (frame->GetStatusBar()) s.label = frame->GetStatusBar()->GetPaneText(0);
      s.frameCaptures = ui::Window::GetCapture() == frame;
      s.acceptsDrops = frame->Widget()->acceptDrops();
      active->seen.push_back(s);
    }
    return DispatcherApi().readFile(h, rows, count, done);
  }
  static inline ReadingWatch* active = nullptr;
  std::vector<Seen> seen;
  FilterApi api{DispatcherApi().getFileInfo, DispatcherApi().openFile, Read, DispatcherApi().writeFile,
                DispatcherApi().newPage, DispatcherApi().closeFile};
};

// The program in this process, with private folders and profile.
class ProgramFiles : public ::testing::Test {
 protected:
  ProgramFiles()
      : runtime_("XDG_RUNTIME_DIR", Path("runtime").c_str()),
        config_("XDG_CONFIG_HOME", Path("config").c_str()),
        data_("XDG_DATA_HOME", Path("data").c_str()),
        home_("HOME", Path("home").c_str()),
        profile_(Path("profile.ini")) {
    fs::create_directories(Path("runtime"));
    ::chmod(Path("runtime").c_str(), 0700);
    SetAppProfile(&profile_);
  }
  ~ProgramFiles() override {
    if (app_) app_->ExitInstance();
    app_.reset();
    SetAppProfile(nullptr);
    GetFrameOptions() = FrameOptions{};
    img::SetDataFolderPath("");
    img::SetDefaultDocumentFolderPath("");
  }
  void SetUp() override {
    app_ = std::make_unique<CQUILLARNApp>(std::vector<std::string>{}, "kelda-files");
    ASSERT_TRUE(app_->InitInstance());
    frame_ = dynamic_cast<CMainFrame*>(app_->GetMainFrame());
    ASSERT_NE(frame_, nullptr);
  }

  std::string Path(const std::string& name) const { return (folder_.path() / name).string(); }
  const std::vector<std::unique_ptr<ui::Document>>& Documents() const { return app_->m_pDocTemplate->Documents(); }
  CImageDocument* Doc(size_t i) const { return dynamic_cast<CImageDocument*>(Documents().at(i).get()); }
  bool Enabled(uint32_t id) {
    h_.RunIdle();
    ui::CommandState s(id);
    ui::RouteUpdate(frame_->CommandRoute(), s);
    return s.enabled_.value_or(false);
  }
  // The Open command choosing these files.
  bool Open(const std::vector<std::string>& paths) {
    h_.chooseFile = [paths](ui::FileRequest& r) {
      ui::test::FileDialogDriver d(r);
      for (const std::string& p : paths) d.Select(p);
      return d.Accept(paths);
    };
    const bool routed = h_.Command(*frame_, ID_FILE_OPEN);
    h_.chooseFile = {};
    return routed;
  }

  TestFolder folder_;
  ScopedEnv runtime_, config_, data_, home_;
  ui::test::Harness h_;
  plat::Profile profile_;
  std::unique_ptr<CQUILLARNApp> app_;
  CMainFrame* frame_ = nullptr;
};

std::vector<apptest::FilePage> ThreePages() {
  std::vector<apptest::FilePage> pages;
  for (int n = 0; n < 3; ++n)
    pages.push_back(MonoPage(160, 120, [n](uint32_t x, uint32_t y) { return (x / 8 + y / 8 * (n + 1)) % 3 == 0; }));
  return pages;
}

TEST_F(ProgramFiles, FileCommandsFollowTheActiveDocument) {
  // No image window: nothing to save; Open is the application's.
  EXPECT_TRUE(Enabled(ID_FILE_OPEN));
  EXPECT_FALSE(Enabled(ID_FILE_SAVE));
  EXPECT_FALSE(Enabled(ID_FILE_SAVE_AS));

  const std::string path = Path("page.tif");
  apptest::WriteImageFile(path, 6, {ThreePages().front()});
  ASSERT_TRUE(Open({path}));
  ASSERT_EQ(Documents().size(), 1u);
  EXPECT_TRUE(Enabled(ID_FILE_SAVE));
  EXPECT_TRUE(Enabled(ID_FILE_SAVE_AS));
  EXPECT_EQ(GetFrameOptions().currentFolder, folder_.path().string() + "/");

  // A zoom rectangle dragged in the view: Open and Save refuse with a beep, no dialog opens.
  auto* child = dynamic_cast<CChildFrame*>(frame_->MDIGetActive());
  ASSERT_NE(child, nullptr);
  CQUILLARNView* view = child->GetMainView();
  view->SetZoomDragState(1);
  const int beeps = h_.Beeps();
  EXPECT_TRUE(h_.Command(*frame_, ID_FILE_OPEN));
  EXPECT_TRUE(h_.Command(*frame_, ID_FILE_SAVE_AS));
  EXPECT_EQ(h_.Beeps(), beeps + 2);
  view->SetZoomDragState(0);

  // Save writes under the document's path: the page comes back as it was.
  Doc(0)->SetModifiedFlag(TRUE);
  EXPECT_TRUE(h_.Command(*frame_, ID_FILE_SAVE));
  EXPECT_FALSE(Doc(0)->CQUILLARNDoc::IsModified());
  EXPECT_FALSE(Doc(0)->ui::Document::IsModified());
  FltFileInfo info = flt::test::MakeInfo(path, 6);
  EXPECT_EQ(flt::test::ReadRows(&info), ThreePages().front().rows);
  EXPECT_TRUE(h_.Prompts().empty()) << h_.Prompts().Last().text;
}

// Closing the window of a changed document, or the program, asks first: Cancel keeps the window
// and the changes, No closes without writing, Yes writes the file before the window goes.
TEST_F(ProgramFiles, ClosingAChangedDocumentAsksToSave) {
  const std::string path = Path("page.tif");
  apptest::WriteImageFile(path, 6, {ThreePages().front()});
  const std::string question = FormatString1(kIdsSaveChanges, "page.tif");

  ASSERT_TRUE(Open({path}));
  Doc(0)->SetModifiedFlag(TRUE);
  h_.Answer(ui::IDCANCEL);
  EXPECT_FALSE(frame_->CloseChild(*frame_->MDIGetActive()));
  ASSERT_EQ(h_.Prompts().size(), 1u);
  EXPECT_EQ(h_.Prompts().Last().text, question);
  ASSERT_EQ(Documents().size(), 1u);
  h_.Answer(ui::IDCANCEL);
  EXPECT_FALSE(frame_->OnClose());
  ASSERT_EQ(Documents().size(), 1u);
  EXPECT_TRUE(Doc(0)->CQUILLARNDoc::IsModified());

  // Yes: saved under its path, then closed. The file now holds what the document held.
  const auto written = fs::last_write_time(path);
  fs::last_write_time(path, written - std::chrono::hours(1));
  h_.Answer(ui::IDYES);
  EXPECT_TRUE(frame_->CloseChild(*frame_->MDIGetActive()));
  EXPECT_TRUE(Documents().empty());
  EXPECT_GT(fs::last_write_time(path), written - std::chrono::hours(1));
  FltFileInfo info = flt::test::MakeInfo(path, 6);
  EXPECT_EQ(flt::test::ReadRows(&info), ThreePages().front().rows);

  // No: closed, the file untouched.
  ASSERT_TRUE(Open({path}));
  Doc(0)->SetModifiedFlag(TRUE);
  const auto before = fs::last_write_time(path);
  h_.Answer(ui::IDNO);
  EXPECT_TRUE(frame_->CloseChild(*frame_->MDIGetActive()));
  EXPECT_TRUE(Documents().empty());
  EXPECT_EQ(fs::last_write_time(path), before);
  EXPECT_EQ(h_.Prompts().size(), 4u);
}

TEST_F(ProgramFiles, DroppedFilesOpenMaximisedWithViewMaximize) {
  const std::string a = Path("a.tif"), b = Path("b.tif");
  apptest::WriteImageFile(a, 6, {ThreePages()[0]});
  apptest::WriteImageFile(b, 13, {ThreePages()[1], ThreePages()[2]});
  GetFrameOptions().viewMaximize = 1;
  ReadingWatch watch;
  frame_->OnDropFiles({a, b}, POINT{10, 10});
  ASSERT_EQ(Documents().size(), 2u);
  EXPECT_EQ(Doc(0)->GetPageCount(), 1);
  EXPECT_EQ(Doc(1)->GetPageCount(), 2);
  ASSERT_EQ(frame_->Children().size(), 2u);
  // The workspace shows one child maximised at a time: the newest, which is active.
  ASSERT_NE(frame_->MDIGetActive(), nullptr);
  EXPECT_EQ(frame_->MDIGetActive(), frame_->Children().back().get());
  EXPECT_TRUE(frame_->MDIGetActive()->IsZoomed());
  EXPECT_EQ(Doc(1)->CQUILLARNDoc::GetTitle(), "b.tif");
  EXPECT_EQ(Doc(1)->ui::Document::GetTitle(), "b.tif");
  // While the rows were read the frame held the mouse and took no dropped files; afterwards both
  // come back.
  ASSERT_FALSE(watch.seen.empty());
  for (const ReadingWatch::Seen& s : watch.seen) {
    EXPECT_TRUE(s.frameCaptures);
    EXPECT_FALSE(s.acceptsDrops);
  }
  EXPECT_EQ(ui::Window::GetCapture(), nullptr);
  EXPECT_TRUE(frame_->Widget()->acceptDrops());

  // A drop of a file that does not open says so once and leaves no window.
  frame_->OnDropFiles({Path("missing.tif")}, POINT{10, 10});
  EXPECT_EQ(frame_->Children().size(), 2u);
  ASSERT_EQ(h_.Prompts().size(), 1u);
  EXPECT_EQ(h_.Prompts().Last().text, std::string(plat::LoadText(kIdsFileNotFound)));
}

// The check: ImageMagick and tiffcp make three pages; the program opens them with the page
// counter in the label, page 1 current, and Save As writes them as three little-endian Group 4
// pages that ImageMagick finds equal to the source.
TEST_F(ProgramFiles, PeerMadeThreePagesOpenAndSaveAsGroup4) {
  for (const char* tool : {"convert", "tiffcp"})
    if (!ToolInstalled(tool)) GTEST_SKIP() << tool << " is not installed";
  const std::vector<apptest::FilePage> pages = ThreePages();
  std::vector<std::string> pbms;
  for (int n = 0; n < 3; ++n) {
    pbms.push_back(Path("p" + std::to_string(n) + ".pbm"));
    std::ofstream(pbms.back(), std::ios::binary) << flt::test::MakePbm(160, 120, pages[n].rows);
  }
  ASSERT_TRUE(RunTool({"convert", pbms[0], pbms[1], pbms[2], "-compress", "none", Path("magick.tif")}));
  const std::string source = Path("pages.tif");
  ASSERT_TRUE(RunTool({"tiffcp", "-c", "g4", Path("magick.tif"), source}));

  ReadingWatch watch;
  h_.chooseFile = [&](ui::FileRequest& r) {
    EXPECT_FALSE(r.save);
    EXPECT_TRUE(r.multiple);
    EXPECT_EQ(r.title, "開く");
    ui::test::FileDialogDriver d(r);
    EXPECT_NE(d.Panel(), nullptr);
    d.Select(source);
    if (d.Panel()) {
      EXPECT_EQ(d.Panel()->GetItemText(2186), "幅: 160 高さ: 120");
    }
    return d.Accept({source});
  };
  ASSERT_TRUE(h_.Command(*frame_, ID_FILE_OPEN));
  ASSERT_EQ(Documents().size(), 1u);
  CImageDocument& doc = *Doc(0);
  ASSERT_EQ(doc.GetPageCount(), 3);
  EXPECT_EQ(doc.GetCurrentPage(), 0);
  EXPECT_FALSE(doc.CQUILLARNDoc::IsModified());
  for (int n = 0; n < 3; ++n) EXPECT_EQ(doc.GetPage(n).m_nFileType, FLT_TYPE_TIFF_G4_LSB) << "page " << n + 1;
  const std::string reading = plat::FormatText(kIdsReading, "pages.tif");
  for (int n = 1; n <= 3; ++n) {
    const std::string label = reading + " [ページ " + std::to_string(n) + " / 3]";
    EXPECT_TRUE(std::any_of(watch.seen.begin(), watch.seen.end(), [&](const auto& s) { return s.label == label; }))
        << label;
  }
  auto* child = dynamic_cast<CChildFrame*>(frame_->MDIGetActive());
  ASSERT_NE(child, nullptr);
  ASSERT_NE(child->GetMainView(), nullptr);
  ui::CommandState page(ID_INDICATOR_PAGE);
  ui::RouteUpdate(frame_->CommandRoute(), page);
  EXPECT_EQ(page.text_.value_or(""), "Page 1/3");

  // Save As: the two TIFF-only types, the little-endian one proposed; the name takes its extension.
  const std::string saved = Path("out.TIF");
  h_.chooseFile = [&](ui::FileRequest& r) {
    EXPECT_TRUE(r.save);
    EXPECT_EQ(r.title, "名前を付けて保存");
    ui::test::FileDialogDriver d(r);
    EXPECT_EQ(r.filters.size(), 2u);
    EXPECT_EQ(d.TypeIndex(), 1);
    d.SetName("out.bmp");
    d.SelectType(1);
    return d.Accept({Path("out.bmp")});
  };
  ASSERT_TRUE(h_.Command(*frame_, ID_FILE_SAVE_AS));
  EXPECT_EQ(doc.CQUILLARNDoc::GetPathName(), saved);
  EXPECT_EQ(doc.ui::Document::GetPathName(), saved);
  EXPECT_EQ(doc.ui::Document::GetTitle(), "out.TIF");
  EXPECT_TRUE(h_.Prompts().empty()) << h_.Prompts().Last().text;

  const flt::test::Bytes out = flt::test::ReadAll(saved);
  ASSERT_GE(out.size(), 4u);
  EXPECT_EQ(std::string(out.begin(), out.begin() + 2), "II");
  if (ToolInstalled("tiffinfo")) {
    std::string info;
    ASSERT_TRUE(RunTool({"tiffinfo", saved}, &info));
    size_t directories = 0, g4 = 0;
    for (size_t at = 0; (at = info.find("TIFF Directory", at)) != std::string::npos; ++at) ++directories;
    for (size_t at = 0; (at = info.find("CCITT Group 4", at)) != std::string::npos; ++at) ++g4;
    EXPECT_EQ(directories, 3u) << info;
    EXPECT_EQ(g4, 3u) << info;
  }
  if (ToolInstalled("compare")) {
    for (int n = 0; n < 3; ++n) {
      std::string diff;
      RunTool({"sh", "-c", "compare -metric AE '" + pbms[size_t(n)] + "' '" + saved + "[" + std::to_string(n) +
                               "]' null: 2>&1"},
              &diff);
      EXPECT_EQ(diff.substr(0, 1), "0") << "page " << n + 1 << ": " << diff;
    }
  }
}

// Every key of the frame's table reaches its command from wherever the focus is in the frame: a
// real key event sent to the view, and to the frame's own window (no view taking it first).
TEST_F(ProgramFiles, KeysOfTheMenusReachTheirCommands) {
  const std::string path = Path("page.tif");
  apptest::WriteImageFile(path, 6, {MonoPage(1600, 1200, [](uint32_t x, uint32_t y) { return (x ^ y) & 16; })});
  ASSERT_TRUE(Open({path}));
  auto* child = dynamic_cast<CChildFrame*>(frame_->MDIGetActive());
  ASSERT_NE(child, nullptr);
  CQUILLARNView* view = child->GetMainView();
  auto press = [](QWidget* w, int key, Qt::KeyboardModifiers mods) {
    QKeyEvent down(QEvent::KeyPress, key, mods);
    QApplication::sendEvent(w, &down);
    QKeyEvent up(QEvent::KeyRelease, key, mods);
    QApplication::sendEvent(w, &up);
  };
  for (QWidget* target : {view->Widget(), static_cast<QWidget*>(frame_->MainWindow())}) {
    SCOPED_TRACE(target == view->Widget() ? "view" : "frame");
    const struct Case {
      int key;
      Qt::KeyboardModifiers mods;
      double zoom;  // read back after the key; 0 where the key does not zoom
    } zooms[] = {
        {Qt::Key_1, Qt::ControlModifier, 1.0},
        {Qt::Key_Minus, Qt::KeypadModifier, 0.5},
        {Qt::Key_Plus, Qt::KeypadModifier, 1.0},
        {Qt::Key_F2, Qt::NoModifier, -1},  // the fit: below 1 for this page in the window
    };
    for (const Case& c : zooms) {
      SCOPED_TRACE(c.key);
      press(target, c.key, c.mods);
      if (c.zoom > 0)
        EXPECT_DOUBLE_EQ(view->GetZoom(), c.zoom);
      else
        EXPECT_LT(view->GetZoom(), 1.0);
    }
    // Ctrl+O opens the dialog (cancelled here); F1 the help's contents.
    int asked = 0;
    h_.chooseFile = [&](ui::FileRequest&) { return ++asked, false; };
    press(target, Qt::Key_O, Qt::ControlModifier);
    EXPECT_EQ(asked, 1);
    h_.chooseFile = {};
    // Ctrl+S saves the document under its path.
    Doc(0)->SetModifiedFlag(TRUE);
    press(target, Qt::Key_S, Qt::ControlModifier);
    EXPECT_FALSE(Doc(0)->CQUILLARNDoc::IsModified());
  }
  // Ctrl+W closes the document once the key is over, asking first when it was changed.
  Doc(0)->SetModifiedFlag(TRUE);
  h_.Answer(ui::IDNO);
  press(view->Widget(), Qt::Key_W, Qt::ControlModifier);
  h_.Pump();
  EXPECT_TRUE(Documents().empty());
  EXPECT_EQ(h_.Prompts().size(), 1u);
}

// Save As asks for the name it writes: the type's extension in another case is kept as typed (a
// file of the other case stays untouched), a name whose extension the type replaces is checked
// after the replacement, and No goes back to the dialog with that name.
TEST_F(ProgramFiles, SaveAsAsksForTheNameItWrites) {
  const std::string path = Path("page.tif");
  apptest::WriteImageFile(path, 6, {ThreePages().front()});
  ASSERT_TRUE(Open({path}));
  std::ofstream(Path("a.TIF")) << "theirs";
  std::vector<std::string> offered;
  std::vector<std::string> typed;
  h_.chooseFile = [&](ui::FileRequest& r) {
    EXPECT_FALSE(r.overwritePrompt) << "the dialog would ask about the typed name";
    offered.push_back(r.fileName);
    ui::test::FileDialogDriver d(r);
    const std::string name = typed.at(offered.size() - 1);
    d.SetName(name);
    return d.Accept({Path(name)});
  };
  // "a.tif" writes a.tif beside a.TIF: nothing to ask.
  typed = {"a.tif"};
  ASSERT_TRUE(h_.Command(*frame_, ID_FILE_SAVE_AS));
  EXPECT_TRUE(h_.Prompts().empty());
  EXPECT_EQ(Doc(0)->CQUILLARNDoc::GetPathName(), Path("a.tif"));
  EXPECT_TRUE(fs::exists(Path("a.tif")));
  std::ifstream theirs(Path("a.TIF"));
  std::string text;
  theirs >> text;
  EXPECT_EQ(text, "theirs");
  // "a.bmp" becomes a.TIF, which exists: asked for a.TIF; No goes back to the dialog with that
  // name, and Yes on the second round replaces it.
  offered.clear();
  typed = {"a.bmp", "a.TIF"};
  h_.Answer(ui::IDNO);
  h_.Answer(ui::IDYES);
  ASSERT_TRUE(h_.Command(*frame_, ID_FILE_SAVE_AS));
  ASSERT_EQ(h_.Prompts().size(), 2u);
  const std::string question = plat::FormatText(kIdsAlreadyExists, "a.TIF");
  EXPECT_EQ(h_.Prompts().All().at(0).text, question);
  EXPECT_EQ(h_.Prompts().All().at(1).text, question);
  ASSERT_EQ(offered.size(), 2u);
  EXPECT_EQ(offered[1], "a.TIF");
  EXPECT_EQ(Doc(0)->CQUILLARNDoc::GetPathName(), Path("a.TIF"));
  EXPECT_GT(fs::file_size(Path("a.TIF")), 6u);
  h_.chooseFile = {};
}

// Three files open as three children inside the workspace; Cascade and Tile leave each one a
// usable size; File > Close closes the active document.
TEST_F(ProgramFiles, ChildrenStayInsideTheWorkspace) {
  frame_->MainWindow()->resize(1000, 760);
  h_.Pump();
  std::vector<std::string> paths;
  for (const char* name : {"a.tif", "b.tif", "c.tif"}) {
    paths.push_back(Path(name));
    apptest::WriteImageFile(paths.back(), 6, {ThreePages().front()});
  }
  frame_->OnDropFiles(paths, POINT{10, 10});
  ASSERT_EQ(frame_->Children().size(), 3u);
  QMdiArea* area = frame_->MdiArea();
  const QRect space(QPoint(0, 0), area->viewport()->size());
  auto each = [&](const char* what, const QSize& least) {
    for (const auto& c : frame_->Children()) {
      const QRect g = c->SubWindow()->geometry();
      SCOPED_TRACE(what);
      EXPECT_TRUE(space.contains(g)) << g.x() << "," << g.y() << " " << g.width() << "x" << g.height();
      EXPECT_GE(g.width(), least.width());
      EXPECT_GE(g.height(), least.height());
    }
  };
  each("opened", space.size() * 3 / 4);
  // Each a step below the one before.
  EXPECT_LT(frame_->Children()[0]->SubWindow()->y(), frame_->Children()[1]->SubWindow()->y());
  EXPECT_LT(frame_->Children()[1]->SubWindow()->y(), frame_->Children()[2]->SubWindow()->y());
  EXPECT_TRUE(h_.Command(*frame_, ID_WINDOW_CASCADE));
  each("cascaded", QSize(200, 150));
  EXPECT_TRUE(h_.Command(*frame_, ID_WINDOW_TILE_HORZ));
  each("tiled", QSize(200, 150));

  // Close is enabled with a document and closes the active one.
  EXPECT_TRUE(Enabled(ID_FILE_CLOSE));
  ui::MdiChild* active = frame_->MDIGetActive();
  ASSERT_NE(active, nullptr);
  ui::Document* closing = active->GetDocument();
  EXPECT_TRUE(h_.Command(*frame_, ID_FILE_CLOSE));
  h_.Pump();
  EXPECT_EQ(frame_->Children().size(), 2u);
  EXPECT_EQ(Documents().size(), 2u);
  for (const auto& c : frame_->Children()) EXPECT_NE(c->GetDocument(), closing);
}

// While a page loads the panes show their values or nothing (never their width strings), Open
// beeps instead of reading a second file inside the first, and closing beeps and keeps the
// window. The pointer moving over the page with no button held updates the position indicator.
TEST_F(ProgramFiles, WhileAPageLoadsAndAfter) {
  const std::string path = Path("tall.tif");
  apptest::WriteImageFile(path, 6, {MonoPage(2000, 3000, [](uint32_t x, uint32_t y) { return (x + y) % 7 == 0; })});
  struct Seen {
    std::vector<std::string> panes;
    int beepsAfterOpen = 0, beepsAfterClose = 0;
    bool closed = false;
  };
  std::vector<Seen> seen;
  // Looks at the frame from inside the reader, between its blocks.
  static std::function<void()> look;
  look = [this, &seen] {
    if (seen.size() >= 3) return;
    Seen s;
    ui::StatusBar* bar = frame_->GetStatusBar();
    for (int i = 1; i < bar->PaneCount(); ++i) s.panes.push_back(bar->GetPaneText(i));
    const int before = h_.Beeps();
    h_.chooseFile = [](ui::FileRequest&) {
      ADD_FAILURE() << "a second read started inside the first";
      return false;
    };
    h_.Command(*frame_, ID_FILE_OPEN);
    h_.chooseFile = {};
    s.beepsAfterOpen = h_.Beeps() - before;
    s.closed = frame_->OnClose();
    s.beepsAfterClose = h_.Beeps() - before - s.beepsAfterOpen;
    seen.push_back(s);
  };
  struct Watch {
    static int Read(FLTHANDLE h, uint8_t* rows, unsigned count, unsigned* done) {
      look();
      return DispatcherApi().readFile(h, rows, count, done);
    }
  };
  FilterApi api{DispatcherApi().getFileInfo, DispatcherApi().openFile, Watch::Read, DispatcherApi().writeFile,
                DispatcherApi().newPage, DispatcherApi().closeFile};
  SetFilterApi(&api);
  frame_->OnDropFiles({path}, POINT{10, 10});
  SetFilterApi(nullptr);
  look = {};
  ASSERT_EQ(Documents().size(), 1u);
  ASSERT_FALSE(seen.empty());
  for (const Seen& s : seen) {
    for (const std::string& text : s.panes)
      for (const char* placeholder : {"ページ 256/256", "999999,999999", "10000.00%"}) EXPECT_NE(text, placeholder);
    EXPECT_EQ(s.beepsAfterOpen, 1);
    EXPECT_FALSE(s.closed);
    EXPECT_EQ(s.beepsAfterClose, 1);
  }

  // The view hears the pointer without a button held.
  auto* child = dynamic_cast<CChildFrame*>(frame_->MDIGetActive());
  ASSERT_NE(child, nullptr);
  CQUILLARNView* view = child->GetMainView();
  EXPECT_TRUE(view->Widget()->hasMouseTracking());
  h_.Command(*frame_, ID_VIEW_ONE_TO_ONE);
  const POINT under = view->ClientToImage(30, 40);
  QMouseEvent move(QEvent::MouseMove, QPointF(30, 40), QPointF(30, 40), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
  QApplication::sendEvent(view->Widget(), &move);
  h_.RunIdle();
  ui::CommandState position(ID_INDICATOR_POSITION);
  ui::RouteUpdate(frame_->CommandRoute(), position);
  EXPECT_EQ(position.text_.value_or(""), std::to_string(under.x) + "," + std::to_string(under.y));
  EXPECT_NE(position.text_.value_or(""), "0,0");
}

}  // namespace
