// The search window headless: Ctrl+F's window with its three panes, the condition form's checks
// and their messages, a walk from the form into the result list (order, the 256 limit, Escape,
// Stop, a close during the walk), the view buttons, and the frame's panes and saved layout.

#include <gtest/gtest.h>

#include <QMdiSubWindow>
#include <QTimer>

#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "app/FrameOptions.h"
#include "app/KeldaStrings.h"
#include "browse/BrowseFrame.h"
#include "browse/BrowseIds.h"
#include "browse/BrowseListView.h"
#include "browse/BrowsePreView.h"
#include "browse/ReferenceDoc.h"
#include "browse/ReferenceFrame.h"
#include "browse/ReferenceSettingView.h"
#include "browse/ReferenceWindow.h"
#include "frame/FrameServices.h"
#include "platform/core/Profile.h"
#include "platform/ui/Frame.h"
#include "platform/ui/Pump.h"
#include "platform/ui/test/Harness.h"
#include "tests/app/FileTestSupport.h"
#include "tests/platform/TestFolder.h"

namespace browse {
namespace {

namespace fs = std::filesystem;
using V = CReferenceSettingView;

// Drives the search window as a user would: a test opens it in a real main frame, fills the
// condition form through a DialogDriver and clicks Start. The walk runs inside that click, and the
// test then compares the document's hits and display order, the rows of the list, and the prompts
// the harness recorded. Closing windows and some later effects need the harness to pump events
// first. The frame options and the profile pointer are global, so the fixture sets them before
// each test and resets them after it.
class ReferenceWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    kelda::RegisterKeldaStrings();
    kelda::GetFrameOptions() = kelda::FrameOptions{};
    CBrowseFrame::SetProfile(&profile);
    frame.CreateFrame("Search");
    frame.MoveWindow(RECT{0, 0, 1600, 1400});
    frame.ShowWindow(ui::SW_SHOW);
    h.Pump();
  }
  void TearDown() override {
    // The windows are closed and pumped away while the profile is still set, and only then is the
    // pointer cleared, before the profile itself is destroyed.
    frame.CloseAllChildren();
    h.Pump();
    CBrowseFrame::SetProfile(nullptr);
    kelda::GetFrameOptions() = kelda::FrameOptions{};
  }

  void Bmp(const std::string& rel) {
    fs::create_directories(fs::path(File(rel)).parent_path());
    apptest::WriteImageFile(File(rel), FLT_TYPE_BMP, {apptest::MonoPage(40, 30, [](uint32_t, uint32_t) { return true; })});
  }
  // As the main frame opens it: the folder given to the new window.
  CReferenceFrame* Open(const std::string& folder = {}) {
    // Made on the first call and kept, so a test that opens a second window reuses it.
    if (!type) type = MakeSearchDocumentType();
    kelda::FrameServices& services = kelda::TheFrameServices();
    InstallSearchServices(type.get());
    ui::Document* doc = type->OpenDocumentFile(frame);
    // The window just opened is the active child. The result is null if no document came up or the
    // child is of another type, so the tests assert on it.
    auto* search = doc ? dynamic_cast<CReferenceFrame*>(frame.MDIGetActive()) : nullptr;
    if (search) services.setSearchFolder(*search, folder);
    // The services are global and would otherwise keep a pointer to this fixture's document type.
    services.searchTemplate = nullptr;
    services.setSearchFolder = nullptr;
    h.Pump();
    return search;
  }
  // The hits' paths below the scratch folder.
  std::vector<std::string> Hits(const CReferenceDoc& doc) const {
    std::vector<std::string> out;
    const std::string root = dir.path().string() + "/";
    // Relies on each hit's path starting with the scratch folder and a slash.
    for (const REFERENCE_PATH& hit : doc.m_aHits) out.push_back(hit.path.substr(root.size()));
    return out;
  }

  std::string File(const std::string& rel) const { return (dir.path() / rel).string(); }

  // Members are built in this order and destroyed in reverse: the harness outlives the frame, and
  // the scratch folder exists before the profile that takes its path.
  ui::test::Harness h;
  TestFolder dir;
  plat::Profile profile{dir.path() / "kelda.ini"};
  ui::MdiFrame frame;
  std::unique_ptr<ui::DocumentType> type;
};

TEST_F(ReferenceWindowTest, AWalkFromTheFormFillsTheListDepthFirst) {
  // Even note.txt gets image content, so it is the extension that keeps it out of the hits.
  for (const char* f : {"tree/b.bmp", "tree/a.BMP", "tree/sub/c.bmp", "tree/sub/deeper/d.bmp", "tree/z/e.bmp",
                        "tree/note.txt"})
    Bmp(f);
  CReferenceFrame* search = Open();
  ASSERT_NE(search, nullptr);
  ASSERT_NE(search->Form(), nullptr);
  ASSERT_NE(search->List(), nullptr);
  auto* doc = dynamic_cast<CReferenceDoc*>(search->GetDocument());
  ASSERT_NE(doc, nullptr);
  EXPECT_EQ(doc->GetTitle(), "検索");
  ui::test::DialogDriver d(search->Form()->Form());
  EXPECT_FALSE(d.Visible(V::IDC_COUNT));
  d.SetText(V::IDC_FOLDER, File("tree"));
  d.SetText(V::IDC_NAME, "");
  // The sub folders are off at first, so one click turns them on.
  d.Click(V::IDC_SUB_FOLDERS);
  EXPECT_TRUE(d.Click(V::IDC_START));
  h.Pump();
  EXPECT_EQ(Hits(*doc), (std::vector<std::string>{"tree/a.BMP", "tree/b.bmp", "tree/sub/c.bmp",
                                                   "tree/sub/deeper/d.bmp", "tree/z/e.bmp"}));
  // The folder was typed without a slash at its end and is remembered with one.
  EXPECT_EQ(kelda::GetFrameOptions().referenceFolder, File("tree") + "/");
  EXPECT_EQ(search->List()->GetItemCount(), 5);
  EXPECT_EQ(doc->m_nShownCount, 5);
  EXPECT_EQ(d.Text(V::IDC_COUNT), "5 個のファイルが検索されました。 ");
  EXPECT_TRUE(d.Visible(V::IDC_COUNT));
  EXPECT_FALSE(d.Visible(V::IDC_STATUS));
  // After a search the list is the active view instead of the form.
  EXPECT_EQ(search->GetActiveView(), search->List());
}

// Runs a search of the folder from the form; the list is filled afterwards.
void SearchFrom(ui::test::Harness& h, CReferenceFrame& search, const std::string& folder) {
  ui::test::DialogDriver d(search.Form()->Form());
  // The other conditions stay as the form has them, so sub folders are searched only if a test has
  // ticked them.
  d.SetText(V::IDC_FOLDER, folder);
  d.Click(V::IDC_START);
  h.Pump();
}

TEST_F(ReferenceWindowTest, ADeleteToTheTrashDropsTheRowsAndKeepsTheEntries) {
  for (const char* f : {"tree/a.bmp", "tree/b.bmp", "tree/c.bmp"}) Bmp(f);
  // Files in the trash go below the user's data folder, so it is pointed at the scratch folder to
  // keep the real trash out of the test.
  ScopedEnv data("XDG_DATA_HOME", File("data").c_str());
  CReferenceFrame* search = Open();
  ASSERT_NE(search, nullptr);
  auto* doc = dynamic_cast<CReferenceDoc*>(search->GetDocument());
  CBrowseListView& list = *search->List();
  SearchFrom(h, *search, File("tree"));
  ASSERT_EQ(list.GetItemCount(), 3);
  // Nothing runs while the thumbnails are made; rename and the tools want one selection.
  EXPECT_EQ(doc->m_nSelected, 1);
  ui::CommandState rename(kIdRename), print(kIdPrint);
  list.OnUpdateRename(rename);
  // The fallback is the opposite of what is expected, so a handler that never set the state fails
  // the check as well.
  EXPECT_TRUE(rename.enabled_.value_or(false));
  // Set by hand to stand for thumbnails being made. The print handler still enables its command,
  // while the rename handler disables its own.
  doc->m_bBusy = TRUE;
  list.OnUpdateNeedsEntries(print);
  list.OnUpdateRename(rename);
  EXPECT_TRUE(print.enabled_.value_or(false));
  EXPECT_FALSE(rename.enabled_.value_or(true));
  doc->m_bBusy = FALSE;

  // The search left one entry selected, which would otherwise be deleted along with the chosen
  // ones.
  doc->ClearSelection();
  doc->SelectThumbnail(0, TRUE);
  doc->SelectThumbnail(2, TRUE);
  // The question is asked inside the delete, so the answer has to be ready before the call.
  h.Answer(ui::IDYES);
  list.OnFileDelete();
  EXPECT_FALSE(fs::exists(File("tree/a.bmp")));
  EXPECT_FALSE(fs::exists(File("tree/c.bmp")));
  ASSERT_EQ(list.GetItemCount(), 1);
  EXPECT_EQ(list.GetItemText(0, 0), "b.bmp");
  // Deleting takes rows out of the display order only. Thumbnails and hits keep all three entries,
  // so index 1 still means b.bmp although it is now row 0.
  EXPECT_EQ(doc->m_aDisplayOrder, std::vector<int>{1});
  EXPECT_EQ(doc->m_aThumbnails.size(), 3u);
  EXPECT_EQ(doc->m_aHits.size(), 3u);
  // The current index counts entries and not rows, so it is 1 with a single row left.
  EXPECT_EQ(doc->m_nCurrent, 1);
  EXPECT_EQ(doc->m_nSelected, 1);
  EXPECT_EQ(doc->m_nShownCount, 1);

  // Refused at the question: nothing changes.
  h.Answer(ui::IDNO);
  list.OnFileDelete();
  EXPECT_EQ(list.GetItemCount(), 1);
  EXPECT_TRUE(fs::exists(File("tree/b.bmp")));
}

TEST_F(ReferenceWindowTest, AMoveDropsItsRowsAndANewNameFollowsTheHit) {
  for (const char* f : {"tree/a.bmp", "tree/b.bmp"}) Bmp(f);
  fs::create_directories(File("elsewhere"));
  CReferenceFrame* search = Open();
  ASSERT_NE(search, nullptr);
  auto* doc = dynamic_cast<CReferenceDoc*>(search->GetDocument());
  CBrowseListView& list = *search->List();
  SearchFrom(h, *search, File("tree"));
  ASSERT_EQ(list.GetItemCount(), 2);
  // Cancelled picker: nothing moves.
  h.chooseFolder = [](ui::FolderRequest&) { return false; };
  list.OnFileMove();
  EXPECT_EQ(list.GetItemCount(), 2);
  // The picker now succeeds. It hands back its choice through the request and returns true.
  h.chooseFolder = [&](ui::FolderRequest& r) {
    r.folder = File("elsewhere");
    return true;
  };
  doc->ClearSelection();
  doc->SelectThumbnail(0, TRUE);
  list.OnFileMove();
  EXPECT_TRUE(fs::exists(File("elsewhere/a.bmp")));
  EXPECT_EQ(kelda::GetFrameOptions().moveFolder, File("elsewhere"));
  ASSERT_EQ(list.GetItemCount(), 1);
  // The moved entry was the selected one, and the entry left in the list becomes current.
  EXPECT_EQ(doc->m_nCurrent, 1);

  // Registered before the rename, which opens the dialog and waits until it is closed.
  h.OnModal(6300, [](ui::test::DialogDriver& d) {
    d.SetText(6302, "renamed.bmp");
    d.Click(ui::IDOK);
  });
  list.OnFileRename();
  EXPECT_TRUE(fs::exists(File("tree/renamed.bmp")));
  // The list is asked by row, here 0, and the document below by entry, here 1.
  EXPECT_EQ(list.GetItemText(0, 0), "renamed.bmp");
  std::string hit;
  ASSERT_TRUE(doc->GetHitPath(1, hit));
  EXPECT_EQ(hit, File("tree/renamed.bmp"));
  // Hit and thumbnail each keep a path, and both have to follow the new name.
  EXPECT_EQ(doc->m_aThumbnails[1].GetPath(), hit);
}

TEST_F(ReferenceWindowTest, ConditionsRefuseWithTheirMessagesAndFocus) {
  Bmp("tree/a.bmp");
  CReferenceFrame* search = Open();
  ASSERT_NE(search, nullptr);
  auto* doc = dynamic_cast<CReferenceDoc*>(search->GetDocument());
  ui::test::DialogDriver d(search->Form()->Form());
  d.SetText(V::IDC_FOLDER, "");
  d.Click(V::IDC_START);
  EXPECT_EQ(h.Prompts().Last().text, "検索するフォルダを指定してください。");
  EXPECT_EQ(d.Focused(), static_cast<uint32_t>(V::IDC_FOLDER));

  d.SetText(V::IDC_FOLDER, File("tree"));
  // Turning the date condition on enables the fields of one choice only, at first the number of
  // days.
  d.Click(V::IDC_DATE);
  EXPECT_TRUE(d.Enabled(V::IDC_DAYS));
  EXPECT_FALSE(d.Enabled(V::IDC_MONTHS));
  EXPECT_FALSE(d.Enabled(V::IDC_FROM_PICKER));
  struct Case {
    uint32_t radio, edit;
    const char* text;
    const char* message;
  };
  const Case cases[] = {
      {V::IDC_PAST_DAYS, V::IDC_DAYS, "", "検索する日数を指定してください。"},
      {V::IDC_PAST_DAYS, V::IDC_DAYS, "1a", "検索する日数を指定してください。"},
      {V::IDC_PAST_MONTHS, V::IDC_MONTHS, "", "検索する月数を指定してください。"},
      {V::IDC_PAST_MONTHS, V::IDC_MONTHS, "-3", "検索する月数を指定してください。"},
  };
  for (const Case& c : cases) {
    d.Click(c.radio);
    EXPECT_TRUE(d.Enabled(c.edit));
    d.SetText(c.edit, c.text);
    // Cleared for each case, so that the size check below counts this case's message alone.
    h.Prompts().Clear();
    d.Click(V::IDC_START);
    ASSERT_EQ(h.Prompts().size(), 1u) << c.text;
    EXPECT_EQ(h.Prompts().Last().text, c.message);
    EXPECT_EQ(d.Focused(), c.edit);
    // A refused condition stops before the walk, so there are no hits.
    EXPECT_TRUE(doc->m_aHits.empty());
  }
  // A range picked later date first is swapped; today's file is inside it.
  d.Click(V::IDC_DATE_RANGE);
  EXPECT_TRUE(d.Enabled(V::IDC_FROM_PICKER));
  EXPECT_TRUE(d.Enabled(V::IDC_TO_PICKER));
  EXPECT_FALSE(d.Enabled(V::IDC_DAYS));
  // The file was written a moment ago, so the range has to contain the real present time. From
  // next January back to 2000 it does so on any day of the year.
  const std::time_t now = std::time(nullptr);
  std::tm today{};
  localtime_r(&now, &today);
  ASSERT_TRUE(d.Dlg().SetItemDate(V::IDC_FROM_PICKER, today.tm_year + 1900 + 1, 1, 1));
  ASSERT_TRUE(d.Dlg().SetItemDate(V::IDC_TO_PICKER, 2000, 1, 1));
  h.Prompts().Clear();
  d.Click(V::IDC_START);
  EXPECT_TRUE(h.Prompts().empty());
  EXPECT_EQ(Hits(*doc), std::vector<std::string>{"tree/a.bmp"});
  // The form keeps the two times already swapped, the earlier one first.
  EXPECT_LT(search->Form()->m_tFrom, search->Form()->m_tTo);
}

TEST_F(ReferenceWindowTest, TheWalkStopsAt256AndSaysSoOnTheNextEntry) {
  // Two files more than the limit, and the user is still told only once.
  for (int i = 0; i < 258; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "many/f%03d.bmp", i);
    Bmp(name);
  }
  CReferenceFrame* search = Open();
  ASSERT_NE(search, nullptr);
  auto* doc = dynamic_cast<CReferenceDoc*>(search->GetDocument());
  ui::test::DialogDriver d(search->Form()->Form());
  d.SetText(V::IDC_FOLDER, File("many"));
  d.Click(V::IDC_START);
  h.Pump();
  EXPECT_EQ(doc->m_aHits.size(), 256u);
  ASSERT_EQ(h.Prompts().size(), 1u);
  EXPECT_EQ(h.Prompts().Last().text, "検索件数が256を超えました。256まで表示します。");
  EXPECT_EQ(search->List()->GetItemCount(), 256);
}

TEST_F(ReferenceWindowTest, EscapeEndsTheWalkAndCloseWaitsForIt) {
  Bmp("tree/a.bmp");
  Bmp("tree/b.bmp");
  CReferenceFrame* search = Open();
  ASSERT_NE(search, nullptr);
  auto* doc = dynamic_cast<CReferenceDoc*>(search->GetDocument());
  ui::test::DialogDriver d(search->Form()->Form());
  d.SetText(V::IDC_FOLDER, File("tree"));
  ui::Message esc;
  esc.message = ui::WM_KEYDOWN;
  esc.key = ui::VK_ESCAPE;
  // Queued before the click, so the walk finds the key at its first look at the events and ends
  // with no hits.
  h.Post(*search->Form(), esc);
  d.Click(V::IDC_START);
  EXPECT_TRUE(doc->m_aHits.empty());
  EXPECT_EQ(search->GetActiveView(), search->List());

  // Closed while it walks: the walk ends, then the window goes.
  QTimer::singleShot(0, search->SubWindow(), [search] { search->SubWindow()->close(); });
  // The zero timer fires once the walk handles events, so the close arrives in the middle of this
  // click.
  d.Click(V::IDC_START);
  EXPECT_TRUE(doc->m_aHits.empty());
  // The window is still there when the click returns, so the code that was walking has not lost
  // its objects. It goes with the events pumped afterwards.
  ASSERT_EQ(frame.Children().size(), 1u);
  h.Pump();
  h.Pump();
  EXPECT_TRUE(frame.Children().empty());
}

TEST_F(ReferenceWindowTest, TheFormLooksInTheFolderGivenElseTheScanFolder) {
  kelda::GetFrameOptions().scanFolder = "/scans/out/";
  CReferenceFrame* search = Open(File("given") + "/");
  ASSERT_NE(search, nullptr);
  EXPECT_EQ(search->Form()->Form().GetItemText(V::IDC_FOLDER), File("given") + "/");
  // Closed first, so that the next window is the only one and starts from the options again.
  frame.CloseAllChildren();
  h.Pump();
  // No folder is given here, so the field shows the scan folder from the options.
  CReferenceFrame* plain = Open();
  ASSERT_NE(plain, nullptr);
  EXPECT_EQ(plain->Form()->Form().GetItemText(V::IDC_FOLDER), "/scans/out/");
}

TEST_F(ReferenceWindowTest, ViewButtonsSwitchTheListsMode) {
  CReferenceFrame* search = Open();
  ASSERT_NE(search, nullptr);
  auto* doc = dynamic_cast<CReferenceDoc*>(search->GetDocument());
  ui::test::DialogDriver d(search->Form()->Form());
  EXPECT_EQ(doc->m_nViewMode, 3);
  EXPECT_EQ(search->List()->GetViewType(), ui::ListView::kList);
  const struct {
    uint32_t button;
    int mode;
  } cases[] = {{V::IDC_VIEW_DETAILS, 1}, {V::IDC_VIEW_ICON, 0}, {V::IDC_VIEW_LIST, 3}};
  // The document and the list use the same numbers for a mode: 0 for icons, 1 for details and 3
  // for the plain list. The last case returns to the mode the window opened with.
  for (const auto& c : cases) {
    d.Click(c.button);
    EXPECT_EQ(doc->m_nViewMode, c.mode);
    EXPECT_EQ(search->List()->GetViewType(), c.mode);
    EXPECT_EQ(search->GetActiveView(), search->List());
  }
}

TEST_F(ReferenceWindowTest, TheFrameKeepsItsPlaceAndPanesInReferenceSections) {
  CReferenceFrame* search = Open();
  ASSERT_NE(search, nullptr);
  // The profile is still empty, so there is no position to restore.
  EXPECT_FALSE(search->PositionRestored());
  search->SubWindow()->setGeometry(20, 30, 900, 700);
  h.Pump();
  search->SaveLayout();
  EXPECT_EQ(profile.GetInt("Reference\\Frame", "Left", -9999), 20);
  // The edges are stored and not the size: 20 + 900 = 920. The default of -9999 would show a
  // missing key.
  EXPECT_EQ(profile.GetInt("Reference\\Frame", "Right", -9999), 920);
  for (const char* section : {"Reference\\Setting", "Reference\\PreView", "Reference\\View"})
    EXPECT_GT(profile.GetInt(section, "Width", -9999), 0) << section;
  RECT place{};
  const SIZE narrow{800, 800};
  // A window 900 wide does not fit into 800 by 800, so the saved place is refused. With no size
  // given, the same place is accepted.
  EXPECT_FALSE(CReferenceFrame::LoadFramePosition(profile, &narrow, place));
  EXPECT_TRUE(CReferenceFrame::LoadFramePosition(profile, nullptr, place));
  EXPECT_TRUE(h.Command(frame, 57670));  // help is swallowed
  frame.CloseAllChildren();
  h.Pump();
  CReferenceFrame* again = Open();
  ASSERT_NE(again, nullptr);
  EXPECT_TRUE(again->PositionRestored());
}

TEST_F(ReferenceWindowTest, AllThreePanesShowInsideTheWindowAtDefaultAndMaximisedSizes) {
  // A main window lower than the default panes (500 + 350 on the left, 850 on the right).
  frame.MoveWindow(RECT{0, 0, 1024, 560});
  h.Pump();
  CReferenceFrame* search = Open();
  ASSERT_NE(search, nullptr);
  // The same window is measured twice, so the second round also shows that the panes grow along
  // with it.
  for (const bool maximised : {false, true}) {
    SCOPED_TRACE(maximised ? "maximised" : "default size");
    if (maximised) frame.MDIMaximize(*search);
    h.Pump();
    const RECT client = search->GetWindowRect();
    const int width = client.right - client.left, height = client.bottom - client.top;
    const RECT form = search->Form()->GetWindowRect(), preview = search->Preview()->GetWindowRect(),
               list = search->List()->GetWindowRect();
    for (const RECT& r : {form, preview, list}) {
      EXPECT_GE(r.left, client.left);
      EXPECT_GE(r.top, client.top);
      EXPECT_LE(r.right, client.right);
      EXPECT_LE(r.bottom, client.bottom);
    }
    // Each pane keeps a share of the window near its default's, none is squeezed to a sliver.
    EXPECT_GE(preview.bottom - preview.top, height / 4);
    EXPECT_GE(form.bottom - form.top, height / 4);
    EXPECT_GE(form.right - form.left, width / 4);
    EXPECT_GE(list.right - list.left, width / 2);
    // Taking 1 off allows panes that touch, while an overlap still fails.
    EXPECT_GT(preview.top, form.bottom - 1);
    EXPECT_GT(list.left, form.right - 1);
  }
  EXPECT_TRUE(search->IsZoomed());
}

TEST_F(ReferenceWindowTest, StopDuringTheWalkListsTheHitsFoundSoFar) {
  // The names from 1000 to 1069 all have the same length, so name order is number order.
  for (int i = 0; i < 70; ++i) Bmp("tree/" + std::to_string(1000 + i) + ".bmp");
  CReferenceFrame* search = Open();
  ASSERT_NE(search, nullptr);
  auto* doc = dynamic_cast<CReferenceDoc*>(search->GetDocument());
  ui::test::DialogDriver d(search->Form()->Form());
  d.SetText(V::IDC_FOLDER, File("tree"));
  // The user presses Stop once the first hits are in.
  QTimer stop;
  // With no interval the timer fires whenever events are handled, which during the click means
  // from inside the walk.
  stop.setInterval(0);
  QObject::connect(&stop, &QTimer::timeout, [&] {
    if (doc->m_aHits.empty()) return;
    // Stopped before the click, so it cannot fire again during this search or the next one.
    stop.stop();
    d.Click(V::IDC_STOP);
  });
  // Started before Start is clicked, because that click does not return until the walk has ended.
  stop.start();
  d.Click(V::IDC_START);
  const size_t found = doc->m_aHits.size();
  EXPECT_GT(found, 0u);
  // Fewer than 70 hits prove that Stop took effect during the walk and not after it.
  EXPECT_LT(found, 70u);
  EXPECT_EQ(doc->m_nShownCount, static_cast<int>(found));
  EXPECT_EQ(search->List()->GetItemCount(), static_cast<int>(found));
  // The message is built from the same format text, as the number found depends on timing.
  EXPECT_EQ(search->Form()->Form().GetItemText(V::IDC_COUNT), plat::FormatText(V::kIdsFound, static_cast<int>(found)));
  EXPECT_EQ(search->GetActiveView(), search->List());
  // The window goes on: the next search walks to the end.
  d.Click(V::IDC_START);
  // Exactly 70 means that the earlier hits were replaced, not added to, and that the old Stop does
  // not end the new walk.
  EXPECT_EQ(doc->m_aHits.size(), 70u);
}

}  // namespace
}  // namespace browse
