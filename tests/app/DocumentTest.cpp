/*
 * Drives CQUILLARNDoc without a window. A subclass records the calls that would reach the frame,
 * such as saving and title updates, and a prompter gives scripted answers and keeps the messages
 * shown. The fixture fills one document with small grey images whose level names the page, so a
 * test can tell which picture ended up at which index. From there the tests go through page types,
 * inserting and selecting, the clipboard, undo of tools and of edit operations, burn-in and the
 * question on closing. Much of it is about state that has to agree: selection count, undo position
 * and modified flag.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "app/QUILLARNDoc.h"
#include "frame/PageClipboard.h"
#include "tests/app/AppTestSupport.h"

using apptest::FillRectEdit;
using apptest::Grey;
using apptest::GreyAt;
using apptest::Mono;
using kelda::CPageClipboard;
using kelda::CQUILLARNDoc;

namespace {

// A document whose window side is scripted: saving and Save As record their calls, and the
// burn-in can be made to fail.
class TestDoc : public CQUILLARNDoc {
 public:
  BOOL OnSaveDocument(const std::string& path) override {
    // Recorded before the result is decided, so a failed save shows up in the list too.
    saved.push_back(path);
    // A save that succeeds clears the flag; a scripted failure leaves the document modified, which
    // SaveModified must report as FALSE.
    if (saveResult) SetModifiedFlag(FALSE);
    return saveResult;
  }
  BOOL OnFileSaveAs() override {
    ++saveAsCalls;
    // Left at its default, this acts like a Save As the user cancelled: the document stays
    // modified.
    if (saveAsUnmodifies) SetModifiedFlag(FALSE);
    return saveAsUnmodifies;
  }
  BOOL CommitEdits(int page, BOOL clearList) override {
    // Refused commits count as well. Without failCommit the real burn-in runs, so pixel checks on
    // this class are meaningful.
    ++commits;
    return failCommit ? FALSE : CQUILLARNDoc::CommitEdits(page, clearList);
  }
  void EndViewEdits() override { ++endViewEdits; }
  void OnUpdateFrameTitle() override { ++titleUpdates; }

  std::vector<std::string> saved;
  BOOL saveResult = TRUE;
  int saveAsCalls = 0;
  BOOL saveAsUnmodifies = FALSE;
  int commits = 0;
  BOOL failCommit = FALSE;
  int endViewEdits = 0;
  int titleUpdates = 0;
};

// The base class supplies the prompter and the scratch folder that the tests use; each test gets a
// new document.
class DocumentTest : public apptest::AppTest {
 protected:
  // Pages as a read file leaves them: inserted without marking, the document clean.
  void OpenPages(const std::vector<int>& types) {
    // Page i is 8 x 6 and filled with grey 10 * (i + 1), so the first three pages read 10, 20 and
    // 30. Later checks name a page by that level.
    for (size_t i = 0; i < types.size(); ++i)
      ASSERT_TRUE(doc_.InsertPageInfo(int(i), Grey(8, 6, int(10 * (i + 1))), types[i], 400));
    // InsertPageInfo leaves the page count and the current page alone, so both are set by hand.
    doc_.m_nPageCount = int(types.size());
    doc_.m_nCurrentPage = 0;
    doc_.SetModifiedFlag(FALSE);
  }
  // Counts the flags in the pages themselves, to hold against the document's running
  // m_nSelectedCount.
  int Selected() const {
    int n = 0;
    for (const auto& p : doc_.m_pages) n += p.m_bSelected;
    return n;
  }

  TestDoc doc_;
};

// ---- page types ------------------------------------------------------------------------------------

TEST_F(DocumentTest, SinglePageTypeFollowsPageOne) {
  // Each row gives a type and what it becomes under the two byte orders of page 1. Type 12 becomes
  // 5 after a page of type 14 and 6 after one of type 6; types 0, 9 and 33 have no such pair and
  // come back unchanged.
  struct Case {
    int type, afterMsb, afterLsb;
  } cases[] = {
      {3, 3, 4},    {4, 3, 4},    {10, 3, 4},   {11, 3, 4},   {5, 5, 6},    {6, 5, 6},    {12, 5, 6},
      {13, 5, 6},   {14, 14, 15}, {15, 14, 15}, {16, 14, 15}, {17, 14, 15}, {18, 18, 19}, {21, 18, 19},
      {22, 22, 23}, {25, 22, 23}, {35, 35, 36}, {38, 35, 36}, {0, 0, 0},    {9, 9, 9},    {33, 33, 33},
  };
  // Type 14 stands for most significant byte first. Type 0 has no byte order of its own and counts
  // like type 6.
  for (int page1 : {14, 6, 0}) {
    TestDoc doc;
    ASSERT_TRUE(doc.InsertPage(0, nullptr, page1, 0));
    for (const Case& c : cases)
      EXPECT_EQ(doc.GetSinglePageType(c.type), page1 == 14 ? c.afterMsb : c.afterLsb) << page1 << " " << c.type;
  }
  // Without pages the argument's own byte order counts.
  TestDoc empty;
  EXPECT_EQ(empty.GetSinglePageType(10), 3);
  EXPECT_EQ(empty.GetSinglePageType(11), 4);
  EXPECT_EQ(empty.GetSinglePageType(0), 0);
}

TEST_F(DocumentTest, MultiPageTypeFollowsPageOne) {
  // Works like the single-page table except for types without a multi-page form: 0, 9 and 33 fall
  // back to 10 or 11 here instead of staying as they are.
  struct Case {
    int type, afterMsb, afterLsb;
  } cases[] = {
      {5, 12, 13},  {6, 12, 13},  {12, 12, 13}, {13, 12, 13}, {14, 16, 17}, {17, 16, 17}, {18, 20, 21},
      {21, 20, 21}, {22, 24, 25}, {25, 24, 25}, {35, 37, 38}, {38, 37, 38}, {3, 10, 11},  {4, 10, 11},
      {0, 10, 11},  {9, 10, 11},  {33, 10, 11},
  };
  for (int page1 : {5, 15, 0}) {
    TestDoc doc;
    ASSERT_TRUE(doc.InsertPage(0, nullptr, page1, 0));
    for (const Case& c : cases)
      EXPECT_EQ(doc.GetMultiPageType(c.type), page1 == 5 ? c.afterMsb : c.afterLsb) << page1 << " " << c.type;
  }
}

TEST_F(DocumentTest, ChangeAllPagesTypeAndCurrentPageType) {
  OpenPages({14, 6, 0});
  // The argument supplies the byte order while the TIFF pages keep their kind: 14 becomes 15 and 6
  // stays 6. The page of type 0 has no order to change and becomes 4, the single-page partner of
  // 11.
  doc_.ChangeAllPagesType(11);
  EXPECT_EQ(doc_.GetPage(0).m_nFileType, 15);
  EXPECT_EQ(doc_.GetPage(1).m_nFileType, 6);
  EXPECT_EQ(doc_.GetPage(2).m_nFileType, 4);
  doc_.ChangeAllPagesType(10);
  EXPECT_EQ(doc_.GetPage(0).m_nFileType, 14);
  EXPECT_EQ(doc_.GetPage(1).m_nFileType, 5);

  // The path takes the extension of the single-page type in page 1's byte order (now MSB).
  doc_.SetPathName("/data/plan.bmp", FALSE);
  doc_.SetCurrentPageType(11);
  EXPECT_EQ(doc_.GetPage(0).m_nFileType, 3);
  EXPECT_EQ(doc_.GetPathName(), "/data/plan.TIF");
  doc_.SetCurrentPageType(0);
  EXPECT_EQ(doc_.GetPathName(), "/data/plan.BMP");
  // This setter changes the type alone, so the path keeps its BMP extension, whereas
  // SetCurrentPageType above rewrote it.
  doc_.SetCurrentPageFileType(33);
  EXPECT_EQ(doc_.GetPage(0).m_nFileType, 33);
  EXPECT_EQ(doc_.GetPathName(), "/data/plan.BMP");
}

// ---- pages ---------------------------------------------------------------------------------------

TEST_F(DocumentTest, InsertDeleteAndSelection) {
  EXPECT_FALSE(doc_.IsModified());
  ASSERT_TRUE(doc_.InsertPage(0, Grey(4, 4, 1), 6, 300));
  EXPECT_TRUE(doc_.IsModified());
  ASSERT_TRUE(doc_.InsertPage(1, Grey(4, 4, 2), 6, 300));
  ASSERT_TRUE(doc_.InsertPage(0, Grey(4, 4, 3), 6, 300));
  EXPECT_EQ(doc_.GetPageCount(), 3);
  EXPECT_EQ(doc_.GetCurrentPage(), 0);
  // An inserted page becomes the current one and the whole selection, so three inserts still leave
  // a count of 1.
  EXPECT_EQ(doc_.m_nSelectedCount, 1);
  EXPECT_TRUE(doc_.IsPageSelected(0));
  doc_.SetPageSelected(2, TRUE);
  doc_.SetPageSelected(2, TRUE);  // already selected: counted once
  EXPECT_EQ(doc_.m_nSelectedCount, 2);
  EXPECT_EQ(Selected(), 2);

  ASSERT_TRUE(doc_.GoToPage(2));
  doc_.DeletePage(2);
  EXPECT_EQ(doc_.GetPageCount(), 2);
  // The current page was the last, so the index steps back to the new last page.
  EXPECT_EQ(doc_.GetCurrentPage(), 1);
  EXPECT_EQ(doc_.m_nSelectedCount, Selected());
  EXPECT_TRUE(doc_.m_bPagesChanged);
  doc_.DeletePage(0);
  doc_.DeletePage(0);
  // With no pages left the current index is -1, and a further delete is an error of the caller and
  // throws.
  EXPECT_EQ(doc_.GetCurrentPage(), -1);
  EXPECT_FALSE(doc_.HasCurrentDib());
  EXPECT_THROW(doc_.DeletePage(0), std::invalid_argument);
}

TEST_F(DocumentTest, PageMovesCommitAndSelect) {
  OpenPages({6, 6, 6});
  doc_.SetPageSelected(2, TRUE);
  EXPECT_FALSE(doc_.GoToPage(3));
  EXPECT_FALSE(doc_.GoToPage(-2));
  // The index is checked before the pending edits are burned in, so a refused move costs nothing.
  EXPECT_EQ(doc_.commits, 0);
  ASSERT_TRUE(doc_.GoToPage(1));
  EXPECT_EQ(doc_.commits, 1);
  EXPECT_EQ(doc_.m_nSelectedCount, 1);  // going to a page leaves the selection
  ASSERT_TRUE(doc_.NextPage());
  EXPECT_EQ(doc_.GetCurrentPage(), 2);
  ASSERT_TRUE(doc_.NextPage());  // at the end: only the selection changes
  EXPECT_EQ(doc_.GetCurrentPage(), 2);
  // The NextPage at the end did not leave the page, so it did not commit: the two commits are from
  // the moves to pages 1 and 2.
  EXPECT_EQ(doc_.commits, 2);
  EXPECT_TRUE(doc_.IsPageSelected(2));
  EXPECT_EQ(doc_.m_nSelectedCount, 1);

  // A page is left after its edits are burned in. If that fails, the move is refused, the current
  // page stays, and each attempt shows its own message.
  doc_.failCommit = TRUE;
  EXPECT_FALSE(doc_.PreviousPage());
  EXPECT_FALSE(doc_.GoToPage(0));
  EXPECT_EQ(doc_.GetCurrentPage(), 2);
  ASSERT_EQ(prompter_.shown.size(), 2u);
  EXPECT_EQ(prompter_.shown[0].text, "イメージの更新に失敗しました。");
  EXPECT_EQ(prompter_.shown[0].style, ui::MB_ICONEXCLAMATION);
}

TEST_F(DocumentTest, TheLimitOfPages) {
  // Null images keep 256 pages cheap; the limit is about the page records.
  for (int i = 0; i < CQUILLARNDoc::kMaxPages; ++i) ASSERT_TRUE(doc_.InsertPage(i, nullptr, 6, 0));
  EXPECT_FALSE(doc_.InsertPage(0, Grey(2, 2, 0), 6, 0));
  EXPECT_EQ(doc_.GetPageCount(), 256);
  EXPECT_EQ(doc_.m_pages.size(), 256u);
}

TEST_F(DocumentTest, PastingStopsAtTheLimitAndSucceeds) {
  CPageClipboard clipboard;
  doc_.SetPageClipboard(&clipboard);
  for (int i = 0; i < 3; ++i) {
    kelda::CPageInfo record;
    record.m_pDib = Grey(3, 3, 40 + i);
    record.m_nFileType = 15;
    record.m_nResolution = 200;
    clipboard.Add(std::move(record));
  }
  // With 255 pages there is room for one of the three clipboard pages. The first goes in at index
  // 10, the others are dropped with a single message, and the paste still counts as a success.
  for (int i = 0; i < 255; ++i) ASSERT_TRUE(doc_.InsertPage(i, nullptr, 6, 0));
  EXPECT_TRUE(doc_.PastePages(10));
  EXPECT_EQ(doc_.GetPageCount(), 256);
  EXPECT_EQ(GreyAt(*doc_.GetPage(10).m_pDib, 1, 1), 40);
  EXPECT_EQ(doc_.GetPage(10).m_nResolution, 200);
  ASSERT_EQ(prompter_.shown.size(), 1u);
  EXPECT_EQ(prompter_.shown[0].text, "257ページ以上のページは作成できません。");
  EXPECT_EQ(prompter_.shown[0].style, ui::MB_ICONEXCLAMATION);
  EXPECT_EQ(clipboard.GetSize(), 3);  // the clipboard keeps its pages
}

TEST_F(DocumentTest, CopiedPagesGetTiffTypes) {
  struct Case {
    int page1;
    bool mono;
    int expected;
  } cases[] = {{0, true, 6}, {0, false, 15}, {14, true, 5}, {14, false, 14}, {6, false, 15}};
  for (const Case& c : cases) {
    TestDoc doc;
    CPageClipboard clipboard;
    doc.SetPageClipboard(&clipboard);
    // The second insert makes the page of type 0 the current and selected one, so it alone is
    // copied; the first page just sets the byte order.
    ASSERT_TRUE(doc.InsertPage(0, Grey(2, 2, 0), c.page1, 0));
    ASSERT_TRUE(doc.InsertPage(1, c.mono ? Mono(9, 3) : Grey(5, 3, 77), 0, 150));  // a BMP page
    ASSERT_TRUE(doc.CopySelectedPages());
    ASSERT_EQ(clipboard.GetSize(), 1);
    // The type depends on the depth and on page 1: bilevel gives 5 or 6, grey 14 or 15, the lower
    // number when page 1 is of type 14.
    EXPECT_EQ(clipboard.GetAt(0).m_nFileType, c.expected) << c.page1 << " " << c.mono;
    EXPECT_EQ(clipboard.GetAt(0).m_nResolution, 150);
    // The clipboard needs its own image, as the document may change or delete the page later.
    EXPECT_NE(clipboard.GetAt(0).m_pDib.get(), doc.GetPage(1).m_pDib.get());
  }
  // A TIFF page keeps its type; copying again replaces the clipboard's pages.
  CPageClipboard clipboard;
  doc_.SetPageClipboard(&clipboard);
  OpenPages({13, 23});
  // OpenPages selects nothing, so both pages are picked here.
  doc_.SetPageSelected(0, TRUE);
  doc_.SetPageSelected(1, TRUE);
  ASSERT_TRUE(doc_.CopySelectedPages());
  ASSERT_TRUE(doc_.CopySelectedPages());
  ASSERT_EQ(clipboard.GetSize(), 2);
  EXPECT_EQ(clipboard.GetAt(0).m_nFileType, 13);
  EXPECT_EQ(clipboard.GetAt(1).m_nFileType, 23);
  EXPECT_EQ(GreyAt(*clipboard.GetAt(1).m_pDib, 0, 0), 20);
  // Without a clipboard both operations report failure instead of touching a null pointer.
  TestDoc noClipboard;
  EXPECT_FALSE(noClipboard.CopySelectedPages());
  EXPECT_FALSE(noClipboard.PastePages(0));
}

// ---- mirror, negative, rotation, tool undo -------------------------------------------------------

TEST_F(DocumentTest, MirrorNegativeAndRotation) {
  OpenPages({6});
  // Each pixel holds 10 * y + x, so its value tells where it came from. In a row 3 wide, mirroring
  // brings x = 2 to the left edge, and the pixel at 0, 0 reads 2.
  doc_.GetPage(0).m_pDib = Grey(3, 2, [](int x, int y) { return 10 * y + x; });
  doc_.SetMirror(TRUE);
  EXPECT_TRUE(doc_.GetPage(0).m_bMirror);
  EXPECT_TRUE(doc_.GetPage(0).m_pDib->IsMirrored());
  EXPECT_EQ(GreyAt(*doc_.GetPage(0).m_pDib, 0, 0), 2);
  doc_.SetMirror(FALSE);
  EXPECT_FALSE(doc_.GetPage(0).m_pDib->IsMirrored());
  doc_.SetNegativeFlag(TRUE);  // the flag alone
  EXPECT_FALSE(doc_.GetPage(0).m_pDib->IsNegative());
  EXPECT_EQ(doc_.GetPage(0).m_nEditCount, 2);
  EXPECT_TRUE(doc_.IsModified());

  doc_.ReplacePageDib(0, Grey(3, 2, 9), 14);
  ASSERT_TRUE(doc_.HasToolUndo());
  // Has to exist before the rotation, as it records the progress texts and ranges sent while it
  // runs.
  apptest::RecordingStatusBar statusBar;
  ASSERT_TRUE(doc_.RotateCurrentPage(90));
  ASSERT_FALSE(statusBar.texts.empty());
  EXPECT_EQ(statusBar.texts[0], "回転しています");
  ASSERT_FALSE(statusBar.ranges.empty());
  EXPECT_EQ(statusBar.ranges[0].upper, 2);  // the image's height
  // The image kept for undo belongs to the page before it was turned, so the rotation drops it.
  EXPECT_FALSE(doc_.HasToolUndo());
  EXPECT_EQ(doc_.GetPage(0).m_pDib->GetWidth(), 2);
  EXPECT_EQ(doc_.GetPage(0).m_pDib->GetHeight(), 3);
  // The replacement and the rotation add one each to the 2 from before.
  EXPECT_EQ(doc_.GetPage(0).m_nEditCount, 4);
}

TEST_F(DocumentTest, ToolUndoRestoresImageTypeAndCleanState) {
  // A real file of 5 bytes, so that setting the path finds a size to remember.
  std::ofstream(folder_ / "plan.tif") << "12345";
  OpenPages({4});
  doc_.SetPathName((folder_ / "plan.tif").string(), FALSE);
  doc_.SetModifiedFlag(FALSE);
  EXPECT_EQ(doc_.m_nFileSize, 5u);
  kelda::CPageInfo& page = doc_.GetPage(0);
  // Set before ReplacePageDib, which keeps the page's values along with its image; the 7 assigned
  // afterwards plays the tool's change and must be lost again.
  page.m_nForeValue = 3;
  // Stays valid while replaced, because the document keeps this very image for undo rather than a
  // copy; the checks below compare the address.
  img::CDib* original = page.m_pDib.get();
  doc_.ReplacePageDib(0, Grey(2, 2, 0), 4);
  page.m_nFileType = 33;  // a tool that changed the type, the path following
  page.m_nForeValue = 7;
  EXPECT_TRUE(doc_.IsModified());
  // Marking the document modified clears the remembered file size.
  EXPECT_EQ(doc_.m_nFileSize, 0u);
  doc_.UndoToolOperation();
  EXPECT_EQ(page.m_pDib.get(), original);
  EXPECT_EQ(page.m_nFileType, 4);
  EXPECT_EQ(page.m_nForeValue, 3);
  // The edit count is back at 0, and that lets the document become clean again.
  EXPECT_EQ(page.m_nEditCount, 0);
  EXPECT_FALSE(doc_.HasToolUndo());
  EXPECT_FALSE(doc_.IsModified());
  // The type's extension typed in another case stays: the path still names the file on disk.
  EXPECT_EQ(doc_.GetPathName(), (folder_ / "plan.tif").string());
  // Nothing kept: the page keeps its picture.
  doc_.UndoToolOperation();
  EXPECT_EQ(page.m_pDib.get(), original);
}

// ---- editing operations -----------------------------------------------------------------------

TEST_F(DocumentTest, UndoRedoAndTheRedoTail) {
  OpenPages({6});
  // The counter is static and shared between tests, so it starts from 0 here. The document owns
  // the operations added to it, and live shows when it deletes them.
  FillRectEdit::live = 0;
  auto* a = new FillRectEdit({0, 0, 2, 2}, 1);
  auto* b = new FillRectEdit({0, 0, 2, 2}, 2);
  auto* c = new FillRectEdit({0, 0, 2, 2}, 3);
  ASSERT_TRUE(doc_.AddEdit(a));
  ASSERT_TRUE(doc_.AddEdit(b));
  ASSERT_TRUE(doc_.AddEdit(c));
  EXPECT_EQ(doc_.GetCurrentEdit(), c);
  doc_.UndoEdit();
  doc_.UndoEdit();
  EXPECT_TRUE(doc_.CanRedo());
  // Undo moves the position and keeps the operations: b and c still sit behind a as the redo tail,
  // reachable by index.
  EXPECT_EQ(doc_.GetCurrentEdit(), a);
  EXPECT_EQ(doc_.GetEditAt(0, 2), c);
  EXPECT_EQ(doc_.GetEditAt(0, -1), nullptr);
  EXPECT_EQ(doc_.GetEditAt(0, 3), nullptr);

  // Finishing the first redo entry again only advances.
  doc_.SetModifiedFlag(FALSE);
  // b is already the next entry in the list. Adding it must not store it twice, which would delete
  // it twice later.
  ASSERT_TRUE(doc_.AddEdit(b));
  EXPECT_EQ(doc_.GetPage(0).m_undo.m_nPos, 1);
  EXPECT_EQ(doc_.GetPage(0).m_undo.GetCount(), 3);
  EXPECT_FALSE(doc_.IsModified());

  // A new operation drops the tail.
  auto* d = new FillRectEdit({0, 0, 2, 2}, 4);
  ASSERT_TRUE(doc_.AddEdit(d));
  // c was deleted with the tail, leaving a, b and d.
  EXPECT_EQ(FillRectEdit::live, 3);
  EXPECT_EQ(doc_.GetPage(0).m_undo.GetCount(), 3);
  EXPECT_EQ(doc_.GetEditAt(0, 2), d);
  EXPECT_FALSE(doc_.CanRedo());
  EXPECT_TRUE(doc_.IsModified());
  doc_.RedoEdit();  // nothing to redo
  EXPECT_EQ(doc_.GetPage(0).m_undo.m_nPos, 2);

  doc_.ClearUndoList(0);
  EXPECT_EQ(FillRectEdit::live, 0);
  EXPECT_FALSE(doc_.CanUndo(0));
}

// An operation may have been burned into the image by the time its list is cleared, so the list
// remembers that it once held something. IsAnyPageEdited reports this even after an undo; a list
// that was empty stays unmarked.
TEST_F(DocumentTest, ClearingMarksTheListDirtyOnlyWhenItHeldOperations) {
  OpenPages({6, 6});
  doc_.ClearUndoList(1);
  EXPECT_FALSE(doc_.GetPage(1).m_undo.m_bDirty);
  EXPECT_FALSE(doc_.IsAnyPageEdited());
  ASSERT_TRUE(doc_.AddEdit(new FillRectEdit({0, 0, 1, 1}, 1)));
  doc_.UndoEdit();  // a redo tail only
  doc_.ClearUndoList(0);
  EXPECT_TRUE(doc_.GetPage(0).m_undo.m_bDirty);
  EXPECT_EQ(doc_.GetPage(0).m_undo.m_nPos, -1);
  EXPECT_TRUE(doc_.IsAnyPageEdited());
}

TEST_F(DocumentTest, UndoingAFreshFileToTheStartMakesItCleanAgain) {
  std::ofstream(folder_ / "scan.tif") << "1234567";
  OpenPages({6, 6});
  doc_.SetPathName((folder_ / "scan.tif").string(), FALSE);
  ASSERT_TRUE(doc_.AddEdit(new FillRectEdit({0, 0, 1, 1}, 1)));
  ASSERT_TRUE(doc_.AddEdit(new FillRectEdit({0, 0, 1, 1}, 2)));
  EXPECT_TRUE(doc_.IsModified());
  // The title is refreshed when the modified state flips, not for the second edit: once on
  // becoming modified and once more on becoming clean.
  EXPECT_EQ(doc_.titleUpdates, 1);
  doc_.UndoEdit();
  EXPECT_TRUE(doc_.IsModified());
  doc_.UndoEdit();
  EXPECT_FALSE(doc_.IsModified());
  // Back in the clean state the size is that of the file on disk again.
  EXPECT_EQ(doc_.m_nFileSize, 7u);
  EXPECT_EQ(doc_.titleUpdates, 2);
  doc_.RedoEdit();
  EXPECT_TRUE(doc_.IsModified());

  // Once a page was deleted the document stays modified.
  doc_.UndoEdit();
  EXPECT_FALSE(doc_.IsModified());
  // Undoing edits cannot bring the page back, so an empty undo position no longer means the
  // document equals its file.
  doc_.DeletePage(1);
  doc_.RedoEdit();
  doc_.UndoEdit();
  EXPECT_TRUE(doc_.IsModified());

  // So it does after a paste, and with a change no list records.
  TestDoc pasted;
  CPageClipboard clipboard;
  kelda::CPageInfo record;
  record.m_pDib = Grey(2, 2, 1);
  clipboard.Add(std::move(record));
  pasted.SetPageClipboard(&clipboard);
  ASSERT_TRUE(pasted.InsertPageInfo(0, Grey(2, 2, 0), 6, 0));
  pasted.m_nPageCount = 1;
  pasted.m_nCurrentPage = 0;
  ASSERT_TRUE(pasted.PastePages(1));
  // Pasting moves off the first page, so the test goes back to it before editing.
  ASSERT_TRUE(pasted.GoToPage(0));
  ASSERT_TRUE(pasted.AddEdit(new FillRectEdit({0, 0, 1, 1}, 1)));
  pasted.UndoEdit();
  EXPECT_TRUE(pasted.IsModified());
  TestDoc scanned;
  ASSERT_TRUE(scanned.InsertPageInfo(0, Grey(2, 2, 0), 6, 0));
  scanned.m_nPageCount = 1;
  scanned.m_nCurrentPage = 0;
  // Stands for a change that no undo list knows of, which must block the return to the clean
  // state.
  scanned.m_bUnsavedChange = TRUE;
  ASSERT_TRUE(scanned.AddEdit(new FillRectEdit({0, 0, 1, 1}, 1)));
  scanned.UndoEdit();
  EXPECT_TRUE(scanned.IsModified());
}

// Each page's pending operations move with it when pages before it go.
TEST_F(DocumentTest, PendingEditsStayWithTheirPage) {
  OpenPages({6, 6, 6});
  ASSERT_TRUE(doc_.GoToPage(2));
  ASSERT_TRUE(doc_.AddEdit(new FillRectEdit({1, 1, 3, 3}, 200)));
  // The current page is the last one, so its index follows it down from 2 to 1 and then to 0.
  doc_.DeletePage(0);
  doc_.DeletePage(0);
  ASSERT_EQ(doc_.GetPageCount(), 1);
  EXPECT_EQ(doc_.GetCurrentPage(), 0);
  ASSERT_NE(doc_.GetEditAt(0, 0), nullptr);
  // The edit is still pending: the image keeps its 30 until CommitEdits burns the operation in.
  EXPECT_EQ(GreyAt(*doc_.GetPage(0).m_pDib, 0, 0), 30);
  ASSERT_TRUE(doc_.CommitEdits(0, TRUE));
  EXPECT_EQ(GreyAt(*doc_.GetPage(0).m_pDib, 1, 1), 200);
  EXPECT_EQ(GreyAt(*doc_.GetPage(0).m_pDib, 2, 2), 200);
  // The right and bottom edges of a rectangle are excluded, so 1, 1, 3, 3 covers pixels 1 and 2 in
  // both directions.
  EXPECT_EQ(GreyAt(*doc_.GetPage(0).m_pDib, 3, 3), 30);
  EXPECT_EQ(doc_.GetEditAt(0, 0), nullptr);
}

TEST_F(DocumentTest, WithMorePagesTheCurrentIndexLandsOnAnotherPage) {
  OpenPages({6, 6, 6, 6, 6});
  ASSERT_TRUE(doc_.GoToPage(2));
  ASSERT_TRUE(doc_.AddEdit(new FillRectEdit({0, 0, 2, 2}, 250)));
  // Two pages before the current one go, yet index 2 still exists, so the index stays and now
  // means another page. The edit moves with its own page to index 0, which is why the current page
  // has nothing to undo.
  doc_.DeletePage(0);
  doc_.DeletePage(0);
  ASSERT_EQ(doc_.GetPageCount(), 3);
  EXPECT_EQ(doc_.GetCurrentPage(), 2);
  EXPECT_EQ(GreyAt(*doc_.GetPage(2).m_pDib, 0, 0), 50);  // the former page 5
  EXPECT_FALSE(doc_.CanUndo(2));
  EXPECT_EQ(doc_.GetCurrentEdit(), nullptr);
  EXPECT_TRUE(doc_.CanUndo(0));

  // Saving burns each page's operations into that page alone.
  apptest::RecordingStatusBar statusBar;
  for (int i = 0; i < doc_.GetPageCount(); ++i) ASSERT_TRUE(doc_.CommitEdits(i, TRUE));
  ASSERT_EQ(statusBar.texts.size(), 1u);  // only page 1 had anything to burn
  // The number in the message counts from one.
  EXPECT_EQ(statusBar.texts[0], "イメージを更新中です [ページ 1 / 3]");
  EXPECT_EQ(GreyAt(*doc_.GetPage(0).m_pDib, 0, 0), 250);
  EXPECT_EQ(GreyAt(*doc_.GetPage(0).m_pDib, 2, 2), 30);
  EXPECT_EQ(GreyAt(*doc_.GetPage(1).m_pDib, 0, 0), 40);
  EXPECT_EQ(GreyAt(*doc_.GetPage(2).m_pDib, 0, 0), 50);
}

TEST_F(DocumentTest, BurnInOfARectangleAndOfTheWholePage) {
  OpenPages({6, 6});
  auto* edit = new FillRectEdit({2, 1, 5, 4}, 99);
  ASSERT_TRUE(doc_.AddEdit(edit));
  // The edit covers columns 2 to 4 and rows 1 to 3 of the page. The part starts at column 3, so
  // what remains is columns 0 and 1 and rows 1 and 2 of the 5 x 3 result.
  const RECT part{3, 0, 8, 3};
  auto image = doc_.RenderEditedImage(0, &part, nullptr);
  ASSERT_TRUE(image);
  EXPECT_EQ(image->GetWidth(), 5);
  EXPECT_EQ(image->GetHeight(), 3);
  const auto rows = apptest::Rows(*image);
  const std::vector<std::vector<int>> expected = {
      {10, 10, 10, 10, 10}, {99, 99, 10, 10, 10}, {99, 99, 10, 10, 10}};
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 5; ++x) EXPECT_EQ(rows[y][x], expected[y][x]) << x << "," << y;
  EXPECT_EQ(GreyAt(*doc_.GetPage(0).m_pDib, 2, 1), 10);  // the page is not changed
  // Shares no pixel with the edit, so the operation must not be asked to draw; the renders counter
  // shows whether it was.
  const RECT away{6, 4, 8, 6};
  const int renders = edit->renders;
  auto plain = doc_.RenderEditedImage(0, &away, nullptr);
  ASSERT_TRUE(plain);
  EXPECT_EQ(edit->renders, renders);

  // A redo tail alone is dropped without touching the image.
  doc_.UndoEdit();
  // The address is compared, as an undone operation leaves nothing to burn in and the image must
  // not be rebuilt.
  img::CDib* before = doc_.GetPage(0).m_pDib.get();
  ASSERT_TRUE(doc_.CommitEdits(0, TRUE));
  EXPECT_EQ(doc_.GetPage(0).m_pDib.get(), before);
  EXPECT_EQ(doc_.GetPage(0).m_undo.GetCount(), 0);
  EXPECT_GE(doc_.endViewEdits, 1);
}

// ---- modified state and closing ---------------------------------------------------------------

TEST_F(DocumentTest, SaveModifiedAnswersPerButton) {
  OpenPages({4});
  doc_.SetTitle("無題1");
  EXPECT_TRUE(doc_.SaveModified());
  EXPECT_TRUE(prompter_.shown.empty());

  doc_.SetModifiedFlag(TRUE);
  // Cancel has to keep the frame open and change nothing.
  prompter_.answers = {ui::IDCANCEL};
  EXPECT_FALSE(doc_.CanCloseFrame(CQUILLARNDoc::FrameKind::kImage));
  ASSERT_EQ(prompter_.shown.size(), 1u);
  // A document without a path is named by its title and the extension of its page type.
  EXPECT_EQ(prompter_.shown[0].text, "無題1.TIF への変更を保存しますか?");
  EXPECT_EQ(prompter_.shown[0].style, ui::MB_YESNOCANCEL);
  EXPECT_TRUE(doc_.IsModified());
  EXPECT_EQ(doc_.GetPageCount(), 1);

  prompter_.answers = {ui::IDNO};
  EXPECT_TRUE(doc_.SaveModified());
  EXPECT_TRUE(doc_.saved.empty());

  // Yes without a path: Save As, which here leaves the document modified.
  prompter_.answers = {ui::IDYES};
  // The answer depends on whether the document is still modified after Save As, so a cancelled
  // Save As also stops the closing.
  EXPECT_FALSE(doc_.SaveModified());
  EXPECT_EQ(doc_.saveAsCalls, 1);
  EXPECT_TRUE(doc_.GetPathName().empty());
  doc_.saveAsUnmodifies = TRUE;
  prompter_.answers = {ui::IDYES};
  EXPECT_TRUE(doc_.SaveModified());

  // Yes with a path: the view's edit ends, then the save under that path.
  doc_.SetPathName("/tmp/x/plan.tif", FALSE);
  doc_.SetModifiedFlag(TRUE);
  // Earlier steps may have ended view edits too, so just the increase is checked.
  const int ended = doc_.endViewEdits;
  prompter_.answers = {ui::IDYES};
  EXPECT_TRUE(doc_.SaveModified());
  ASSERT_EQ(doc_.saved.size(), 1u);
  EXPECT_EQ(doc_.saved[0], "/tmp/x/plan.tif");
  EXPECT_EQ(doc_.endViewEdits, ended + 1);
  EXPECT_EQ(prompter_.shown.back().text, "plan.tif への変更を保存しますか?");
  doc_.SetModifiedFlag(TRUE);
  // A save that fails must stop the closing, or the changes would be lost.
  doc_.saveResult = FALSE;
  prompter_.answers = {ui::IDYES};
  EXPECT_FALSE(doc_.SaveModified());

  // The bird's-eye frame closes without asking.
  const size_t asked = prompter_.shown.size();
  // The document is still modified here, so the missing question comes from the kind of frame and
  // not from a clean state.
  EXPECT_TRUE(doc_.CanCloseFrame(CQUILLARNDoc::FrameKind::kBirdsEye));
  EXPECT_EQ(prompter_.shown.size(), asked);
}

TEST_F(DocumentTest, FileDisplayName) {
  EXPECT_EQ(doc_.GetFileDisplayName(), "");
  doc_.SetTitle("無題2");
  ASSERT_TRUE(doc_.InsertPage(0, Grey(2, 2, 0), 33, 0));
  EXPECT_EQ(doc_.GetFileDisplayName(), "無題2.JPG");
  doc_.SetCurrentPageFileType(11);
  EXPECT_EQ(doc_.GetFileDisplayName(), "無題2.TIF");
  // The extension is added when the type fits the image's depth; otherwise the bare title is
  // shown.
  doc_.SetCurrentPageFileType(6);  // not a type of grey pages
  EXPECT_EQ(doc_.GetFileDisplayName(), "無題2");
  doc_.SetPathName("/a/b/scan.pcx", FALSE);
  // Once there is a path, its file name is used as it is, whatever the page type.
  EXPECT_EQ(doc_.GetFileDisplayName(), "scan.pcx");
  // A file that cannot be found has size 0, the same value a modified document holds.
  EXPECT_EQ(CQUILLARNDoc::GetFileSize64("/nonexistent/file"), 0u);
}

}  // namespace
