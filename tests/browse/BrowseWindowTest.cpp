// The browser window headless: the tree's roots from a test home, the tree driven to folders and
// label paths (one folder change each), the frame's saved layout and its refusal to close while
// busy, and the preview fitted on the button face.

#include <gtest/gtest.h>

#include <QMdiArea>
#include <QMdiSubWindow>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "app/FrameOptions.h"
#include "app/KeldaStrings.h"
#include "browse/BrowseDoc.h"
#include "browse/BrowseFileView.h"
#include "browse/BrowseFrame.h"
#include "browse/BrowsePreView.h"
#include "browse/BrowseTreeView.h"
#include "browse/BrowseWindow.h"
#include "platform/core/Profile.h"
#include "platform/ui/Frame.h"
#include "platform/ui/test/Harness.h"
#include "tests/app/FileTestSupport.h"
#include "tests/platform/TestFolder.h"

namespace browse {
namespace {

namespace fs = std::filesystem;

// Counts the folder changes that reach the document's views.
class HintSpy : public ui::View {
 public:
  void OnDraw(plat::HDC) override {}
  // Counts just the folder hint; other updates pass through the document's views as well and would
  // spoil the "one change" checks.
  void OnUpdate(ui::View*, intptr_t hint, void*) override {
    if (hint == kHintSelectFolder) ++changes;
  }
  int changes = 0;
};

// Every pixel is set, so a drawn preview can be told from the button face.
void Bmp(const fs::path& path, uint32_t w, uint32_t h) {
  apptest::WriteImageFile(path.string(), FLT_TYPE_BMP, {apptest::MonoPage(w, h, [](uint32_t, uint32_t) { return true; })});
}

// Runs the browser against a home, a configuration and a profile of its own. The order of the
// members matters: the paths come before the environment entries that use them, and these are in
// force before SetUp runs. The configuration lies beside the home, so it does not turn up among
// the tree's folders.
class BrowseWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    kelda::RegisterKeldaStrings();
    kelda::GetFrameOptions() = kelda::FrameOptions{};
    // Each name serves a case: two that differ only in letter case, one that contains the label
    // separator, and one that is hidden.
    for (const char* d : {"scans/sub", "Case", "case", "a|b", ".hidden/inner", "Pictures"})
      fs::create_directories(home / d);
    std::ofstream(home / "file.txt") << "x";
    Bmp(home / "scans" / "one.bmp", 40, 30);
    Bmp(home / "scans" / "two.bmp", 40, 30);
    fs::create_directories(config);
    // One user folder that exists, one that does not, and a desktop that is the home itself; only
    // the first should become a root of its own.
    std::ofstream(config / "user-dirs.dirs") << "XDG_PICTURES_DIR=\"$HOME/Pictures\"\nXDG_MUSIC_DIR=\"$HOME/Music\"\n"
                                                "XDG_DESKTOP_DIR=\"$HOME/\"\n";
    CBrowseFrame::SetProfile(&profile);
    frame.CreateFrame("Browse");
    // Large enough for a child window of 900 by 800, yet far smaller than the right edge of 5000
    // used below.
    frame.MoveWindow(RECT{0, 0, 1600, 1400});
    frame.ShowWindow(ui::SW_SHOW);
    h.Pump();
  }
  void TearDown() override {
    // Closing a browser window saves its layout, so the children have to go while the profile is
    // still set.
    frame.CloseAllChildren();
    h.Pump();
    CBrowseFrame::SetProfile(nullptr);
    kelda::GetFrameOptions() = kelda::FrameOptions{};
  }

  // Opens a browser window and returns its frame, or null if the document did not open or another
  // kind of window is active. The document type is made once and serves later calls in the same
  // test.
  CBrowseFrame* Open() {
    if (!type) type = MakeBrowseDocumentType();
    ui::Document* doc = type->OpenDocumentFile(frame);
    h.Pump();
    return doc ? dynamic_cast<CBrowseFrame*>(frame.MDIGetActive()) : nullptr;
  }
  // The path behind the selected tree item, or an empty string if the item carries no folder.
  std::string Selected(CBrowseTreeView& tree) const {
    const auto* item = dynamic_cast<FolderItem*>(tree.GetItemData(tree.GetSelectedItem()));
    return item ? item->path : std::string();
  }

  ui::test::Harness h;
  TestFolder dir;
  fs::path home = dir.path() / "home";
  fs::path config = dir.path() / "config";
  ScopedEnv homeEnv{"HOME", home.c_str()};
  ScopedEnv configEnv{"XDG_CONFIG_HOME", config.c_str()};
  plat::Profile profile{dir.path() / "kelda.ini"};
  ui::MdiFrame frame;
  std::unique_ptr<ui::DocumentType> type;
};

TEST_F(BrowseWindowTest, RootsAreHomeTheUserFoldersRootAndVolumes) {
  const std::vector<FolderRoot> roots = FolderRoots();
  // Volumes depend on the machine, so the first three roots are fixed and the rest are checked
  // only for being folders other than "/".
  ASSERT_GE(roots.size(), 3u);
  EXPECT_EQ(roots[0].path, home.string());
  EXPECT_EQ(roots[0].label, "home");
  EXPECT_EQ(roots[1].path, (home / "Pictures").string());  // Music is missing, the desktop is home
  EXPECT_EQ(roots[2].path, "/");
  EXPECT_EQ(roots[2].label, "/");
  for (size_t i = 3; i < roots.size(); ++i) {
    EXPECT_NE(roots[i].path, "/");
    EXPECT_TRUE(fs::is_directory(roots[i].path)) << roots[i].path;
  }
}

TEST_F(BrowseWindowTest, TreeDrivesTheThumbnailsOnceAndRemembersLabels) {
  CBrowseFrame* browser = Open();
  ASSERT_NE(browser, nullptr);
  CBrowseTreeView& tree = *browser->Tree();
  auto* doc = dynamic_cast<CBrowseDoc*>(browser->GetDocument());
  ASSERT_NE(doc, nullptr);
  HintSpy spy;
  // The spy joins the document's views, so it hears the same hints as the thumbnail pane.
  doc->AddView(&spy);
  EXPECT_FALSE(tree.IsTreeShown());

  // Before the tree was driven, a selection changes nothing.
  tree.SelectItem(tree.GetRootItem());
  EXPECT_EQ(spy.changes, 0);
  EXPECT_TRUE(doc->m_aThumbnails.empty());

  // Dot folders and files never appear; children are filled when the item is first selected.
  std::vector<std::string> children;
  for (ui::HTREEITEM c = tree.GetChildItem(tree.GetRootItem()); c; c = tree.GetNextSiblingItem(c))
    children.push_back(tree.GetItemText(c));
  // Sorted without regard to letter case, so Case and case stand side by side between a|b and
  // Pictures.
  EXPECT_EQ(children, (std::vector<std::string>{"a|b", "Case", "case", "Pictures", "scans"}));

  struct Case {
    std::string path;
    std::string selects;
  };
  const std::string h0 = home.string();
  // In turn: a trailing slash is ignored, a missing folder falls back to the nearest one that
  // exists, an exact name wins over one in other letters, and without an exact match letter case
  // is ignored.
  for (const Case& c : {Case{h0 + "/scans/", h0 + "/scans"}, Case{h0 + "/scans/missing/deeper", h0 + "/scans"},
                        Case{h0 + "/Case", h0 + "/Case"}, Case{h0 + "/case", h0 + "/case"},
                        Case{h0 + "/SCANS/SUB", h0 + "/scans/sub"}, Case{h0, h0}}) {
    spy.changes = 0;
    EXPECT_TRUE(browser->SelectFolder(c.path));
    EXPECT_EQ(Selected(tree), c.selects) << c.path;
    // One change whatever the depth of the path, so the folders passed on the way are not loaded.
    // The second case selects the same folder as the first and still reports one.
    EXPECT_EQ(spy.changes, 1) << c.path;
    // Compared by its beginning only, so anything after the folder's path is tolerated.
    EXPECT_EQ(doc->m_strFolder.substr(0, c.selects.size()), c.selects);
  }
  EXPECT_TRUE(tree.IsTreeShown());
  EXPECT_EQ(browser->GetCurrentFolder(), h0);

  browser->SelectFolder(h0 + "/scans");
  EXPECT_EQ(doc->m_aThumbnails.size(), 2u);
  EXPECT_EQ(doc->GetTitle(), "サムネイル表示 - " + h0 + "/scans");
  EXPECT_EQ(kelda::GetFrameOptions().browseFolder, h0 + "/scans");
  EXPECT_EQ(kelda::GetFrameOptions().browseTree, "home|scans");

  // A saved label path brings the same folder back.
  browser->SelectFolder(h0 + "/scans/sub");
  const std::string labels = kelda::GetFrameOptions().browseTree;
  EXPECT_EQ(labels, "home|scans|sub");
  // Moves away first, so that the label path has to walk down from another root.
  browser->SelectFolder("/");
  spy.changes = 0;
  EXPECT_TRUE(browser->SelectTreePath(labels));
  EXPECT_EQ(Selected(tree), h0 + "/scans/sub");
  EXPECT_EQ(spy.changes, 1);

  // A label with the separator is not stored: the next window goes by the folder.
  browser->SelectFolder(h0 + "/a|b");
  // Stored as "home|a|b" it would read as three levels, so the label path is left empty.
  EXPECT_EQ(kelda::GetFrameOptions().browseTree, "");
  EXPECT_EQ(kelda::GetFrameOptions().browseFolder, h0 + "/a|b");
  // The spy is a local, while the document lives until TearDown closes the window; it has to leave
  // the views before it goes out of scope.
  doc->RemoveView(&spy);
}

TEST_F(BrowseWindowTest, LayoutIsSavedAndAnOutsidePlaceIsNotRestored) {
  // A window that lay partly right of the client area: defaults.
  profile.WriteInt("Browse\\Frame", "Left", 10);
  profile.WriteInt("Browse\\Frame", "Top", 10);
  profile.WriteInt("Browse\\Frame", "Right", 5000);
  profile.WriteInt("Browse\\Frame", "Bottom", 600);
  for (const char* s : {"Browse\\Tree", "Browse\\PreView", "Browse\\View"}) {
    profile.WriteInt(s, "Width", 300);
    profile.WriteInt(s, "Height", 300);
  }
  CBrowseFrame* browser = Open();
  ASSERT_NE(browser, nullptr);
  EXPECT_FALSE(browser->PositionRestored());
  // The saved 300 by 300 is dropped along with the position, so the pane gets its default of 240
  // by 500.
  EXPECT_EQ(browser->Tree()->GetWindowRect().right - browser->Tree()->GetWindowRect().left, 240);
  EXPECT_EQ(browser->Tree()->GetWindowRect().bottom - browser->Tree()->GetWindowRect().top, 500);

  // Busy: the close is refused and nothing is written.
  auto* doc = dynamic_cast<CBrowseDoc*>(browser->GetDocument());
  doc->m_bBusy = TRUE;
  EXPECT_FALSE(browser->OnClose());
  h.Pump();
  EXPECT_EQ(frame.Children().size(), 1u);
  // Still the value written above, so the refused close saved nothing.
  EXPECT_EQ(profile.GetInt("Browse\\Frame", "Right", 0), 5000);
  doc->m_bBusy = FALSE;

  browser->SubWindow()->setGeometry(20, 30, 900, 800);
  h.Pump();
  // Measured before the close, because the pane is gone afterwards.
  const RECT tree = browser->Tree()->GetWindowRect();
  browser->OnClose();  // the frame closes it once the event is over
  h.Pump();
  EXPECT_TRUE(frame.Children().empty());
  EXPECT_EQ(profile.GetInt("Browse\\Frame", "Left", 0), 20);
  // The right edge is saved, not the width: 20 + 900 = 920.
  EXPECT_EQ(profile.GetInt("Browse\\Frame", "Right", 0), 920);
  EXPECT_EQ(profile.GetInt("Browse\\Tree", "Width", 0), tree.right - tree.left);

  CBrowseFrame* again = Open();
  ASSERT_NE(again, nullptr);
  EXPECT_TRUE(again->PositionRestored());
  // The edges turn back into the same rectangle: 920 - 20 = 900 wide.
  EXPECT_EQ(again->SubWindow()->geometry(), QRect(20, 30, 900, 800));
  const RECT tree2 = again->Tree()->GetWindowRect();
  EXPECT_EQ(tree2.right - tree2.left, tree.right - tree.left);
  EXPECT_EQ(tree2.bottom - tree2.top, tree.bottom - tree.top);
}

TEST(BrowsePreviewFit, WideTallAndSquare) {
  struct Case {
    int w, h, cw, ch;
    RECT r;
  };
  // The longer side fills the pane and the other is scaled and centred with integer division: 200
  // by 50 in 100 by 100 gives a height of 25 and a top of (100 - 25) / 2 = 37. For 10000 by 1 the
  // height would round down to 0 but is kept at 1, from 49 to 50.
  for (const Case& c : {Case{200, 50, 100, 100, {0, 37, 100, 62}}, Case{50, 200, 100, 100, {37, 0, 62, 100}},
                        Case{100, 100, 60, 60, {0, 0, 60, 60}}, Case{10000, 1, 100, 100, {0, 49, 100, 50}}}) {
    const RECT r = FitPreview(c.w, c.h, c.cw, c.ch);
    EXPECT_EQ(r.left, c.r.left);
    EXPECT_EQ(r.top, c.r.top);
    EXPECT_EQ(r.right, c.r.right);
    EXPECT_EQ(r.bottom, c.r.bottom);
  }
}

TEST_F(BrowseWindowTest, PreviewIsCentredOnTheButtonFace) {
  Bmp(home / "Pictures" / "wide.bmp", 200, 50);
  kelda::GetFrameOptions().thumbnailPreview = TRUE;
  CBrowseDoc doc;
  CBrowsePreView view;
  view.SetDocument(&doc);
  ASSERT_TRUE(view.Create(nullptr, RECT{0, 0, 100, 100}, ui::WS_VISIBLE, 1));
  view.ShowWindow(ui::SW_SHOW);
  h.Pump();
  view.OnInitialUpdate();
  // The document learns the pane's size from the view, and has to know it before a preview is
  // built.
  ASSERT_EQ(doc.m_nPreviewWidth, view.GetClientRect().right);
  doc.OnOpenDocument((home / "Pictures").string());
  ASSERT_EQ(doc.m_aThumbnails.size(), 1u);
  // The preview is built during an update that finds this flag set, so it is set again before each
  // later update.
  doc.m_bSelectionChanged = TRUE;
  doc.UpdateAllViews(nullptr);
  EXPECT_TRUE(doc.m_bPreviewReady);
  view.UpdateWindow();
  const COLORREF face = plat::GetSysColor(plat::COLOR_BTNFACE);
  const RECT c = view.GetClientRect();
  // Taken from the real client area, so the probes below hold even if it is not exactly 100 by
  // 100.
  const RECT fit = FitPreview(200, 50, c.right, c.bottom);
  // Three probes down the middle column: halfway into the band above the picture, in the picture,
  // and halfway into the band below.
  EXPECT_EQ(view.BackingStore().GetPixel(c.right / 2, fit.top / 2), face);
  EXPECT_NE(view.BackingStore().GetPixel(c.right / 2, (fit.top + fit.bottom) / 2), face);
  EXPECT_EQ(view.BackingStore().GetPixel(c.right / 2, (fit.bottom + c.bottom) / 2), face);

  // Without the option there is no preview; a pane under 10 pixels builds none.
  kelda::GetFrameOptions().thumbnailPreview = FALSE;
  doc.m_bSelectionChanged = TRUE;
  doc.UpdateAllViews(nullptr);
  EXPECT_FALSE(doc.m_bPreviewReady);
  view.UpdateWindow();
  // The same spot that showed the picture is plain again, so the old preview is not left standing.
  EXPECT_EQ(view.BackingStore().GetPixel(c.right / 2, (fit.top + fit.bottom) / 2), face);
  kelda::GetFrameOptions().thumbnailPreview = TRUE;
  view.MoveWindow(RECT{0, 0, 8, 8});
  // Lets the new size of 8 by 8 reach the view before the next update asks for a preview.
  h.Pump();
  doc.m_bSelectionChanged = TRUE;
  doc.UpdateAllViews(nullptr);
  EXPECT_FALSE(doc.m_bPreviewReady);
}

}  // namespace
}  // namespace browse
