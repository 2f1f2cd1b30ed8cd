// The page commands of the main view: moving between pages, jumping to a page, inserting scanned
// pages and the pages of files, cutting, copying and pasting pages through the frame's page
// clipboard, pasting them into a new window, deleting pages, saving the current page alone and
// changing the file type of one page or of all. Every command that changes the page list burns
// the current page's pending operations into its image first.

#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>

#include "app/CommandIds.h"
#include "app/FrameOptions.h"
#include "app/ImageFileDialog.h"
#include "app/ImageFilter.h"
#include "app/KeldaStrings.h"
#include "app/PageDialogs.h"
#include "app/PathNames.h"
#include "app/QUILLARNDoc.h"
#include "app/QUILLARNView.h"
#include "app/ViewHost.h"
#include "frame/PageClipboard.h"
#include "image/Dib.h"
#include "platform/core/StringTable.h"
#include "platform/ui/Cursor.h"
#include "platform/ui/Document.h"
#include "platform/ui/Frame.h"
#include "platform/ui/Prompter.h"

namespace kelda {

namespace {

// The types a page of an image kind may take when all pages change type together.
bool KindAllowsType(int kind, int type) {
  // Both ends of a range count. The lists differ by kind: type 5 is open to a bilevel page but to
  // no other kind, and type 33 to grey and colour pages but not to palette pages.
  auto in = [type](int lo, int hi) { return type >= lo && type <= hi; };
  switch (kind) {
    case CImageFilter::kBilevel:
      return in(0, 27) || type == 29 || type == 39;
    case CImageFilter::kGrey:
      return type == 0 || in(3, 4) || in(9, 11) || in(14, 17) || in(26, 27) || in(33, 39);
    case CImageFilter::kPalette:
      return type == 0 || in(3, 4) || in(9, 11) || in(14, 17) || in(26, 27) || type == 34 || type == 39;
    case CImageFilter::kColor:
      return type == 0 || in(3, 4) || in(9, 11) || in(14, 17) || type == 26 || type == 33 || in(35, 39);
    // An unlisted kind allows nothing, so OnPageConvert leaves such a page with the type it has.
    default:
      return false;
  }
}

// A page without an image counts as bilevel, so callers can ask for the kind of a page before
// checking its image.
int KindOf(const CPageInfo& page) { return page.m_pDib ? page.m_pDib->GetKindCode() : CImageFilter::kBilevel; }

// The page number typed into the page tool bar: one or more decimal digits, valued 1 to count;
// 0 otherwise. Digits are compared by value however many there are.
int ParsePageNumber(const std::string& text, int count) {
  if (text.empty()) return 0;
  for (char c : text)
    if (c < '0' || c > '9') return 0;
  // Leading zeros go first, so that the length test below compares real digits: "007" becomes "7".
  // A text of zeros alone has nothing left and gives 0.
  const size_t first = text.find_first_not_of('0');
  if (first == std::string::npos) return 0;
  const std::string digits = text.substr(first);
  // A number with more digits than the count must be larger than it. With 12 pages, "120" stops
  // here and "13" at the range test below. This also keeps long input away from std::stoi, which
  // throws when the value does not fit an int.
  if (digits.size() > std::to_string(count).size()) return 0;
  const int value = std::stoi(digits);
  return value >= 1 && value <= count ? value : 0;
}

void Beep() { ui::Beep(ui::MB_ICONEXCLAMATION); }

}  // namespace

// The map is built on the first call and then shared by the views, which works because its entries
// hold member pointers and no object. The handlers are listed one by one, but a single update
// handler serves the id range from ID_PAGE_PREV to ID_PAGE_CONVERT, so a new page command inside
// that range also needs a case in OnUpdatePageCommand or it stays disabled.
const ui::CommandMap& CQUILLARNView::PageCommands() const {
  using V = CQUILLARNView;
  static const ui::CommandMap map(
      DepthToolCommands(),
      {
          ui::On<V>(ID_PAGE_PREV, &V::OnPagePrev),
          ui::On<V>(ID_PAGE_NEXT, &V::OnPageNext),
          ui::On<V>(ID_PAGE_FIRST, &V::OnPageFirst),
          ui::On<V>(ID_PAGE_LAST, &V::OnPageLast),
          ui::On<V>(ID_PAGE_GOTO, &V::OnPageGoto),
          ui::On<V>(ID_PAGE_JUMP, &V::OnPageJump),
          ui::On<V>(ID_PAGE_CUT, &V::OnPageCut),
          ui::On<V>(ID_PAGE_COPY, &V::OnPageCopy),
          ui::On<V>(ID_PAGE_INSERT_SCAN, &V::OnPageInsertScan),
          ui::On<V>(ID_PAGE_INSERT_FILE, &V::OnPageInsertFile),
          ui::On<V>(ID_PAGE_APPEND_SCAN, &V::OnPageAppendScan),
          ui::On<V>(ID_PAGE_APPEND_FILE, &V::OnPageAppendFile),
          ui::On<V>(ID_PAGE_PASTE_BEFORE, &V::OnPagePasteBefore),
          ui::On<V>(ID_PAGE_PASTE_AFTER, &V::OnPagePasteAfter),
          ui::On<V>(ID_PAGE_PASTE_NEW, &V::OnPagePasteNew),
          ui::On<V>(ID_PAGE_DELETE, &V::OnPageDelete),
          ui::On<V>(ID_PAGE_SAVE, &V::OnPageSave),
          ui::On<V>(ID_PAGE_CONVERT, &V::OnPageConvert),
          ui::OnUpdateRange<V>(ID_PAGE_PREV, ID_PAGE_CONVERT, &V::OnUpdatePageCommand),
      });
  return map;
}

// Asked afresh each time: the frame's host goes before the frame's last windows do.
IViewHost* CQUILLARNView::Host() { return GetViewHost(); }

// ---- update handlers ----------------------------------------------------------------------------

void CQUILLARNView::OnUpdatePageCommand(ui::CommandState& s) {
  const CQUILLARNDoc* doc = GetDocument();
  if (!doc || IsFrameIconic()) return s.Enable(false);
  const int count = doc->GetPageCount(), current = doc->GetCurrentPage(), selected = doc->m_nSelectedCount;
  // The current index can lie outside the list, for example when there are no pages. This test
  // guards the GetPage call in the next expression.
  const bool hasCurrent = current >= 0 && current < count;
  // Scanned, read and pasted pages go only into a TIFF page list, and never past the last page.
  const bool grows = hasCurrent && CImageFilter::IsTiffType(doc->GetPage(current).m_nFileType) &&
                     count < CQUILLARNDoc::kMaxPages;
  const CPageClipboard* clipboard = doc->GetPageClipboard();
  const bool clipped = clipboard && !clipboard->IsEmpty();
  bool on = false;
  switch (s.id) {
    case ID_PAGE_PREV:
    case ID_PAGE_FIRST: on = count >= 2 && current > 0; break;
    // Needs no separate test for two pages: a valid index below count - 1 already implies them.
    case ID_PAGE_NEXT: on = hasCurrent && current < count - 1; break;
    case ID_PAGE_LAST: on = count >= 2 && current < count - 1; break;
    case ID_PAGE_GOTO:
    case ID_PAGE_JUMP: on = count >= 2; break;
    case ID_PAGE_CUT:
    // At least one page must remain afterwards. With 3 pages, 2 selected may go, but with all 3
    // selected the command is off.
    case ID_PAGE_DELETE: on = selected < count; break;
    case ID_PAGE_COPY: on = true; break;
    case ID_PAGE_INSERT_SCAN:
    case ID_PAGE_INSERT_FILE:
    case ID_PAGE_APPEND_SCAN:
    case ID_PAGE_APPEND_FILE: on = grows; break;
    case ID_PAGE_PASTE_BEFORE:
    case ID_PAGE_PASTE_AFTER: on = grows && clipped; break;
    case ID_PAGE_PASTE_NEW: on = clipped; break;
    case ID_PAGE_SAVE:
    case ID_PAGE_CONVERT: on = count >= 2 && selected == 1; break;
    default: break;
  }
  s.Enable(on);
}

// ---- shared steps -------------------------------------------------------------------------------

BOOL CQUILLARNView::PassBusyCheck() {
  // The edit call comes before the busy test, because the test has to see the state that this call
  // leaves. A FALSE result has already beeped, so callers just return.
  EndCompleteEdit();
  if (IsInteractionBusy()) {
    Beep();
    return FALSE;
  }
  return TRUE;
}

// Brings the window, the page number, the document's other views and the palette tool in line with
// the current page. The page size is taken before the window is updated, since the page may differ
// in size from the last one. The tool is detached and then attached to this view; FALSE leaves it
// alone for a caller that moves it later, as OnPagePasteNew does.
void CQUILLARNView::ShowNewPage(BOOL refreshPaletteTool) {
  TakePageSize();
  UpdateWindow();
  UpdatePageNumber();
  if (ui::Document* doc = ui::View::GetDocument()) doc->UpdateAllViews(this);
  IViewHost* host = Host();
  if (refreshPaletteTool && host && host->IsPaletteToolShown()) {
    host->DetachPaletteTool();
    host->UpdatePaletteTool(this, TRUE);
  }
}

// A jump ends with the target page as the whole selection. If GoToPage refuses the index, neither
// selection nor display changes. Callers check the document and end the current edit beforehand.
void CQUILLARNView::GoAndShow(int index) {
  CQUILLARNDoc* doc = GetDocument();
  if (doc->GoToPage(index)) ShowCurrentAlone();
}

BOOL CQUILLARNView::CommitCurrentPage(uint32_t failureMessage) {
  CQUILLARNDoc* doc = GetDocument();
  const int current = doc->GetCurrentPage();
  // With no current page there is nothing to commit, which counts as success so that the calling
  // command can go on.
  if (current < 0 || current >= doc->GetPageCount()) return TRUE;
  if (!doc->CommitEdits(current, TRUE)) {
    ui::ShowMessage(failureMessage, ui::MB_ICONEXCLAMATION);
    return FALSE;
  }
  doc->ReplacePageDib(current, nullptr, -1);
  return TRUE;
}

// Stops at the first page that fails, after showing the message. Pages committed before it stay
// committed: with pages 1, 3 and 5 selected and 3 failing, 1 is done and 5 is untouched. Callers
// must then give up their own work.
BOOL CQUILLARNView::CommitSelectedPages(uint32_t failureMessage) {
  CQUILLARNDoc* doc = GetDocument();
  for (int i = 0; i < doc->GetPageCount(); ++i) {
    if (!doc->IsPageSelected(i)) continue;
    if (!doc->CommitEdits(i, TRUE)) {
      ui::ShowMessage(failureMessage, ui::MB_ICONEXCLAMATION);
      return FALSE;
    }
    doc->ReplacePageDib(i, nullptr, -1);
  }
  return TRUE;
}

void CQUILLARNView::RepaintAfterCommit() {
  Invalidate(true);
  UpdateWindow();
  if (ui::Document* doc = ui::View::GetDocument()) doc->UpdateAllViews(this);
}

BOOL CQUILLARNView::CommitAndRepaint(uint32_t failureMessage) {
  if (!CommitCurrentPage(failureMessage)) return FALSE;
  RepaintAfterCommit();
  return TRUE;
}

// Used after a jump, a cut or a delete, when the old selection no longer fits. With no current
// page the selection stays empty, but the display is still refreshed.
void CQUILLARNView::ShowCurrentAlone() {
  CQUILLARNDoc* doc = GetDocument();
  doc->ClearSelection();
  if (doc->GetCurrentPage() >= 0) doc->SetPageSelected(doc->GetCurrentPage(), TRUE);
  ShowNewPage();
}

// ---- navigation ---------------------------------------------------------------------------------

void CQUILLARNView::OnPagePrev() {
  // Previous and next refuse to move while the view is busy, whereas the first, last and numbered
  // jumps end the current edit and go on. They also call ShowNewPage directly, so the selection is
  // not reset here.
  if (!GetDocument() || !PassBusyCheck()) return;
  if (GetDocument()->PreviousPage()) ShowNewPage();
}

void CQUILLARNView::OnPageNext() {
  if (!GetDocument() || !PassBusyCheck()) return;
  if (GetDocument()->NextPage()) ShowNewPage();
}

void CQUILLARNView::OnPageFirst() {
  if (!GetDocument() || GetDocument()->GetPageCount() == 0) return;
  EndCurrentEdit();
  GoAndShow(0);
}

void CQUILLARNView::OnPageLast() {
  // The empty list is turned away here because the index below would come out as -1.
  if (!GetDocument() || GetDocument()->GetPageCount() == 0) return;
  EndCurrentEdit();
  GoAndShow(GetDocument()->GetPageCount() - 1);
}

void CQUILLARNView::OnPageGoto() {
  CQUILLARNDoc* doc = GetDocument();
  if (!doc) return;
  CPageJumpDialog dialog(doc->GetCurrentPage() + 1, doc->GetPageCount());
  if (dialog.DoModal() != ui::IDOK) return;
  // The dialog counts pages from 1 and the document from 0, so an answer of 4 goes to index 3.
  // Choosing the page already shown returns before EndCurrentEdit, leaving a running edit as it
  // is.
  if (dialog.m_nPage == doc->GetCurrentPage() + 1 || dialog.m_nPage < 1 || dialog.m_nPage > doc->GetPageCount()) return;
  EndCurrentEdit();
  GoAndShow(dialog.m_nPage - 1);
}

void CQUILLARNView::OnPageJump() {
  CQUILLARNDoc* doc = GetDocument();
  IViewHost* host = Host();
  if (!doc) return;
  // Without a host the text is empty, which parses to 0 and ends in the beep like any other
  // invalid entry.
  const int page = ParsePageNumber(host ? host->GetPageNumberText() : std::string(), doc->GetPageCount());
  if (page == 0) return Beep();
  if (page == doc->GetCurrentPage() + 1) return;
  EndCurrentEdit();
  GoAndShow(page - 1);
}

// ---- scanning and files -------------------------------------------------------------------------

void CQUILLARNView::InsertScan(BOOL after) {
  CQUILLARNDoc* doc = GetDocument();
  IViewHost* host = Host();
  if (!doc || !CommitAndRepaint(kIdsUpdateFailed)) return;
  // The scan call's result is not used, so the page count before and after tells whether anything
  // arrived. If it is unchanged, the document is not marked as changed.
  const int before = doc->GetPageCount();
  const int at = doc->GetCurrentPage() + (after ? 1 : 0);
  if (host) host->ScanIntoDocument(doc, at);
  if (doc->GetPageCount() == before) return;
  ShowNewPage();
  doc->m_bPagesChanged = TRUE;
}

void CQUILLARNView::OnPageInsertScan() { InsertScan(FALSE); }
void CQUILLARNView::OnPageAppendScan() { InsertScan(TRUE); }

void CQUILLARNView::InsertFiles(BOOL after) {
  CQUILLARNDoc* doc = GetDocument();
  if (!doc) return;
  FrameOptions& options = GetFrameOptions();
  const int kind = doc->HasCurrentDib() ? KindOf(doc->GetPage(doc->GetCurrentPage())) : CImageFilter::kBilevel;
  CImageFileDialog dialog(TRUE, options.singlePageScanFileType, kind);
  dialog.SetTitle(std::string(plat::LoadText(kIdsOpenTitle)));
  dialog.SetInitialFolder(options.currentFolder);
  dialog.SetMultiple(true);
  if (dialog.DoModal() != ui::IDOK) return;
  // The commit waits until the dialog is confirmed, so cancelling leaves the pending operations
  // pending.
  if (!CommitCurrentPage(kIdsUpdateFailed)) return;
  const int before = doc->GetPageCount();
  bool first = true;
  for (const std::string& path : dialog.GetPathNames()) {
    // After each file the last page read from it is current.
    const int at = doc->GetCurrentPage() + (after ? 1 : 0);
    // A file that cannot be read ends the loop, but pages from earlier files stay. The count test
    // after the loop therefore decides on the refresh, not the success of the last read.
    if (!doc->ReadPages(at, path)) break;
    if (first) options.currentFolder = FolderOf(path);
    first = false;
  }
  if (doc->GetPageCount() == before) return;
  ShowNewPage();
  doc->m_bPagesChanged = TRUE;
}

void CQUILLARNView::OnPageInsertFile() { InsertFiles(FALSE); }
void CQUILLARNView::OnPageAppendFile() { InsertFiles(TRUE); }

// ---- clipboard ----------------------------------------------------------------------------------

void CQUILLARNView::OnPageCut() {
  CQUILLARNDoc* doc = GetDocument();
  if (!doc) return;
  // An edit shape of the view belongs to the current page: it goes in before the page may go.
  EndCurrentEdit();
  if (!CommitSelectedPages(kIdsCannotCutPages)) return;
  {
    ui::WaitCursor wait;
    // The pages are deleted only after the copy has succeeded, so a failed copy loses none of
    // them.
    if (!doc->CopySelectedPages()) {
      ui::ShowMessage(kIdsCannotCutPages, ui::MB_ICONEXCLAMATION);
      return;
    }
    doc->DeleteSelectedPages();
  }
  ShowCurrentAlone();
}

void CQUILLARNView::OnPageCopy() {
  CQUILLARNDoc* doc = GetDocument();
  if (!doc || !CommitSelectedPages(kIdsCannotCopyPages)) return;
  RepaintAfterCommit();
  ui::WaitCursor wait;
  if (!doc->CopySelectedPages()) ui::ShowMessage(kIdsCannotCutPages, ui::MB_ICONEXCLAMATION);
}

void CQUILLARNView::PastePagesAt(BOOL after) {
  CQUILLARNDoc* doc = GetDocument();
  if (!doc || !CommitCurrentPage(kIdsUpdateFailed)) return;
  const int before = doc->GetPageCount();
  {
    ui::WaitCursor wait;
    if (!doc->PastePages(doc->GetCurrentPage() + (after ? 1 : 0)))
      ui::ShowMessage(kIdsCannotPastePages, ui::MB_ICONEXCLAMATION);
  }
  // Tested by count even after the error message, so that any pages that did get in are shown.
  if (doc->GetPageCount() != before) ShowNewPage();
}

void CQUILLARNView::OnPagePasteBefore() { PastePagesAt(FALSE); }
void CQUILLARNView::OnPagePasteAfter() { PastePagesAt(TRUE); }

// Builds a second document of the same type, fills it from the page clipboard and only then gives
// it a frame. Until the frame exists, each failure removes the new document again, so no
// windowless document is left behind.
void CQUILLARNView::OnPagePasteNew() {
  CQUILLARNDoc* doc = GetDocument();
  ui::Document* mine = ui::View::GetDocument();
  if (!doc) return;
  EndCurrentEdit();
  ui::DocumentType* type = mine ? mine->GetDocType() : nullptr;
  ui::MdiFrame* mdi = GetParentFrame() ? GetParentFrame()->GetMdiFrame() : nullptr;
  if (!mdi) mdi = dynamic_cast<ui::MdiFrame*>(ui::MainFrame());
  ui::Document* created = nullptr;
  CQUILLARNDoc* pasted = nullptr;
  {
    ui::WaitCursor wait;
    created = type ? type->CreateNewDocument() : nullptr;
    pasted = dynamic_cast<CQUILLARNDoc*>(created);
    // The order matters: the paste is tried only once the document and the main frame are known to
    // exist. A missing type also ends here, because it leaves created null.
    if (!pasted || !mdi || !pasted->PastePages(0) || pasted->GetPageCount() == 0) {
      if (created) type->RemoveDocument(created);
      ui::ShowMessage(kIdsCannotPastePages, ui::MB_ICONEXCLAMATION);
      return;
    }
    IViewHost* host = Host();
    const std::string title = host ? host->GetNextUntitledName() : std::string();
    created->SetTitle(title);
    pasted->SetTitle(title);
    pasted->m_bUnsavedChange = TRUE;
    ui::MdiChild* child = type->CreateNewFrame(*mdi, *created);
    if (!child) {
      type->RemoveDocument(created);
      ui::ShowMessage(kIdsCannotPastePages, ui::MB_ICONEXCLAMATION);
      return;
    }
    if (GetFrameOptions().viewMaximize) mdi->MDIMaximize(*child);
    child->InitialUpdateFrame();
    pasted->GoToPage(0);
    pasted->ClearSelection();
    pasted->SetPageSelected(0, TRUE);
    for (ui::View* v : created->Views())
      if (auto* view = dynamic_cast<CQUILLARNView*>(v)) {
        // FALSE because the palette tool is moved to the new view further down, after the views of
        // the source document have been updated.
        view->ShowNewPage(FALSE);
        break;
      }
  }
  if (mine) mine->UpdateAllViews(nullptr);
  IViewHost* host = Host();
  if (host && host->IsPaletteToolShown())
    for (ui::View* v : created->Views())
      if (auto* view = dynamic_cast<CQUILLARNView*>(v)) {
        host->DetachPaletteTool();
        host->UpdatePaletteTool(view, TRUE);
        break;
      }
}

void CQUILLARNView::OnPageDelete() {
  CQUILLARNDoc* doc = GetDocument();
  if (!doc || !PassBusyCheck()) return;
  // The question is worded for one page or for several, and nothing is deleted before the answer
  // is yes.
  const uint32_t question = doc->m_nSelectedCount == 1 ? kIdsDeleteCurrentPage : kIdsDeleteSelectedPages;
  if (ui::ShowMessage(question, ui::MB_YESNO | ui::MB_ICONEXCLAMATION) != ui::IDYES) return;
  {
    ui::WaitCursor wait;
    doc->DeleteSelectedPages();
  }
  ShowCurrentAlone();
}

// ---- single page --------------------------------------------------------------------------------

void CQUILLARNView::OnPageSave() {
  CQUILLARNDoc* doc = GetDocument();
  if (!doc || !doc->HasCurrentDib()) return;
  if (!CommitAndRepaint(kIdsCannotSaveUpdate)) return;

  const int current = doc->GetCurrentPage();
  const CPageInfo& page = doc->GetPage(current);
  const int kind = KindOf(page);
  const std::string& base = doc->GetPathName().empty() ? doc->GetTitle() : doc->GetPathName();
  char name[64];
  const std::string stem = StemOf(base);
  std::string initial = stem;
  // The suggested name carries the page number counted from 1: stem "plan" with index 2 gives
  // "plan-3".
  std::snprintf(name, sizeof name, "-%d", current + 1);
  initial += name;
  CImageFileDialog dialog(FALSE, page.m_nFileType, kind, initial);
  dialog.SetTitle(std::string(plat::LoadText(kIdsSaveAsTitle)));
  dialog.SetInitialFolder(FolderOf(base));
  // The question is asked for the name really written, which takes the chosen type's extension.
  dialog.SetOverwritePrompt(false);
  if (dialog.DoModal() != ui::IDOK) return;
  const int type = dialog.GetCurrentType();
  CImageFilter list;
  int count = 0;
  // The list must be built for the page's kind before ChangeExtension is called on it. The
  // resulting name is used for the existence test, the question and the save alike.
  list.BuildList(0, &count, kind, FALSE, FALSE);
  std::string file = FileNameOf(dialog.GetPathName());
  list.ChangeExtension(file, type);
  const std::string folder = FolderOf(dialog.GetPathName());
  std::error_code ec;
  const std::filesystem::path target(folder + file);
  if (std::filesystem::exists(target, ec) &&
      ui::ShowMessage(kIdsAlreadyExists, ui::MB_YESNO | ui::MB_ICONEXCLAMATION, file) != ui::IDYES)
    return;
  // The folder is remembered only when the save succeeded.
  if (doc->SavePage(type, folder + file)) GetFrameOptions().currentFolder = folder;
}

void CQUILLARNView::OnPageConvert() {
  CQUILLARNDoc* doc = GetDocument();
  if (!doc || !doc->HasCurrentDib()) return;
  const CPageInfo& current = doc->GetPage(doc->GetCurrentPage());
  CPageConvertDialog dialog(doc->GetMultiPageType(current.m_nFileType), KindOf(current), FALSE);
  if (dialog.DoModal() != ui::IDOK) return;
  // The dialog works with the multi-page form of a type, while a page stores the single-page form,
  // so the choice is mapped back before it is stored.
  const int type = doc->GetSinglePageType(dialog.m_nFileType);
  if (!dialog.m_bAllPages) {
    doc->SetCurrentPageFileType(type);
  } else {
    for (int i = 0; i < doc->GetPageCount(); ++i) {
      CPageInfo& page = doc->GetPage(i);
      // Pages whose kind does not allow the type keep their own. Changing all pages to type 5
      // converts the bilevel ones and skips grey, palette and colour pages.
      if (KindAllowsType(KindOf(page), type)) page.m_nFileType = type;
    }
  }
  doc->SetModifiedFlag(TRUE);
  doc->m_bUnsavedChange = TRUE;
  if (IViewHost* host = Host(); host && host->IsPaletteToolShown()) host->UpdatePaletteTool(this, TRUE);
}

}  // namespace kelda
