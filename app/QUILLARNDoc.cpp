/*
 * Keeps the pages of an image document in step with a current page, a selection count and a
 * modified flag. Page records sit in one vector with their count held separately, and GetPage
 * throws for an index outside that count. Editing operations wait in each page's list, where
 * m_nPos is the last applied one and those after it can be redone. Moving to another page first
 * burns the applied operations into the image through CommitEdits, then drops the one-level tool
 * undo. Undoing clears the modified flag only when no page reports a change; closing goes through
 * SaveModified.
 */
#include "app/QUILLARNDoc.h"

#include <filesystem>
#include <new>
#include <stdexcept>
#include <system_error>

#include "app/ImageFilter.h"
#include "app/KeldaStrings.h"
#include "app/PathNames.h"
#include "edit/VEdit.h"
#include "frame/PageClipboard.h"
#include "image/Dib.h"
#include "platform/ui/Prompter.h"

namespace kelda {

namespace {

// The list is explicit because parity does not tell the byte order: 3 and 5 are MSB, but so are 10
// and 12.
bool IsMsbType(int type) {
  switch (type) {
    case 3: case 5: case 10: case 12: case 14: case 16: case 18: case 20: case 22: case 24: case 35: case 37:
      return true;
    default:
      return false;
  }
}

// The single-page TIFF types of a compression group, MSB and LSB; {-1, -1} outside the groups.
struct Twins {
  int msb, lsb;
};
// Multi-page types map back to their group's single-page pair: 13 gives {5, 6} and 10 gives {3,
// 4}. The msb of -1 tells GetSinglePageType to leave the type alone.
Twins SingleGroup(int type) {
  if (type == 3 || type == 4 || type == 10 || type == 11) return {3, 4};
  if ((type >= 5 && type <= 6) || (type >= 12 && type <= 13)) return {5, 6};
  if (type >= 14 && type <= 17) return {14, 15};
  if (type >= 18 && type <= 21) return {18, 19};
  if (type >= 22 && type <= 25) return {22, 23};
  if (type >= 35 && type <= 38) return {35, 36};
  return {-1, -1};
}

// There is no "outside" answer here: type 3, and a type in no group at all, both end at {10, 11}.
Twins MultiGroup(int type) {
  if ((type >= 5 && type <= 6) || (type >= 12 && type <= 13)) return {12, 13};
  if (type >= 14 && type <= 17) return {16, 17};
  if (type >= 18 && type <= 21) return {20, 21};
  if (type >= 22 && type <= 25) return {24, 25};
  if (type >= 35 && type <= 38) return {37, 38};
  return {10, 11};
}

}  // namespace

CQUILLARNDoc::CQUILLARNDoc() = default;

CQUILLARNDoc::~CQUILLARNDoc() {
  for (CPageInfo& page : m_pages) {
    page.Reset();
    page.m_undo.DeleteAll();
  }
}

// The reference points into m_pages, so inserting or erasing a page invalidates it. With no
// current page the index is -1, which makes CurrentPage and CurrentList throw as well.
CPageInfo& CQUILLARNDoc::GetPage(int index) {
  if (index < 0 || index >= m_nPageCount) throw std::invalid_argument("no page at that index");
  return m_pages[static_cast<size_t>(index)];
}

const CPageInfo& CQUILLARNDoc::GetPage(int index) const {
  if (index < 0 || index >= m_nPageCount) throw std::invalid_argument("no page at that index");
  return m_pages[static_cast<size_t>(index)];
}

CPageInfo& CQUILLARNDoc::CurrentPage() { return GetPage(m_nCurrentPage); }
const CPageInfo& CQUILLARNDoc::CurrentPage() const { return GetPage(m_nCurrentPage); }

// ---- pages ----------------------------------------------------------------------------------------

BOOL CQUILLARNDoc::InsertPageInfo(int index, std::unique_ptr<img::CDib> dib, int type, int resolution) {
  // The check is against the vector's size, since this routine does not touch m_nPageCount. A
  // caller must raise the count itself, as InsertPage does, before GetPage can reach the last
  // record.
  if (index < 0 || index > static_cast<int>(m_pages.size())) throw std::invalid_argument("no page position there");
  try {
    CPageInfo page;
    if (dib) {
      page.m_nForeValue = dib->GetForeValue();
      page.m_nBackValue = dib->GetBackValue();
    }
    page.m_pDib = std::move(dib);
    page.m_nFileType = type;
    page.m_nResolution = resolution;
    m_pages.insert(m_pages.begin() + index, std::move(page));
  } catch (const std::bad_alloc&) {
    return FALSE;
  }
  return TRUE;
}

BOOL CQUILLARNDoc::InsertPage(int index, std::unique_ptr<img::CDib> dib, int type, int resolution) {
  // Callers (scanning into a document among them) do not all count; a page more would break the
  // document's limit.
  if (m_nPageCount >= kMaxPages) return FALSE;
  if (!InsertPageInfo(index, std::move(dib), type, resolution)) return FALSE;
  ++m_nPageCount;
  m_nCurrentPage = index;
  // Clearing first resets the count to 0, so selecting the new page leaves it at exactly 1.
  ClearSelection();
  SetPageSelected(index, TRUE);
  SetModifiedFlag(TRUE);
  return TRUE;
}

void CQUILLARNDoc::DeletePage(int index) {
  CPageInfo& page = GetPage(index);
  page.m_pDib.reset();
  page.m_pUndoDib.reset();
  ClearUndoList(index);
  // Read before the erase, after which `page` no longer refers to this record.
  if (page.m_bSelected) --m_nSelectedCount;
  m_pages.erase(m_pages.begin() + index);
  --m_nPageCount;
  // Only an index that fell off the end moves: deleting page 2 of pages 0 to 2 while it is current
  // gives 1, and deleting the sole page gives -1, no current page.
  if (m_nCurrentPage >= m_nPageCount) m_nCurrentPage = m_nPageCount - 1;
  m_bPagesChanged = TRUE;
  SetModifiedFlag(TRUE);
}

void CQUILLARNDoc::DeleteContents() {
  // The lists are emptied while the records still exist; ClearUndoList goes through GetPage and
  // needs both the record and the old count.
  for (int i = 0; i < m_nPageCount; ++i) {
    CPageInfo& page = GetPage(i);
    page.m_pDib.reset();
    page.m_pUndoDib.reset();
    ClearUndoList(i);
  }
  m_pages.clear();
  m_nPageCount = 0;
  m_nCurrentPage = -1;
  m_nSelectedCount = 0;
  m_bPagesChanged = TRUE;
}

void CQUILLARNDoc::DeleteSelectedPages() {
  // Runs from the last page down, so an erase shifts only pages already looked at.
  for (int i = m_nPageCount - 1; i >= 0; --i) {
    if (!m_pages[static_cast<size_t>(i)].m_bSelected) continue;
    const bool before = i < m_nCurrentPage;
    DeletePage(i);
    if (before) --m_nCurrentPage;
  }
}

void CQUILLARNDoc::SetPageSelected(int index, BOOL selected) {
  CPageInfo& page = GetPage(index);
  // Normalised because the stored flag is compared for equality: a 2 passed for a selected page
  // would differ from TRUE and be counted twice.
  selected = selected ? TRUE : FALSE;
  if (page.m_bSelected == selected) return;
  page.m_bSelected = selected;
  m_nSelectedCount += selected ? 1 : -1;
}

void CQUILLARNDoc::ClearSelection() {
  for (CPageInfo& page : m_pages) page.m_bSelected = FALSE;
  m_nSelectedCount = 0;
}

BOOL CQUILLARNDoc::IsPageSelected(int index) const { return GetPage(index).m_bSelected; }

// Tests the range itself instead of calling GetPage, so an empty document answers FALSE and does
// not throw.
BOOL CQUILLARNDoc::HasCurrentDib() const {
  return m_nCurrentPage >= 0 && m_nCurrentPage < m_nPageCount && m_pages[m_nCurrentPage].m_pDib != nullptr;
}

BOOL CQUILLARNDoc::LeaveCurrentPage() {
  if (m_nCurrentPage < 0) return TRUE;
  if (!CommitEdits(m_nCurrentPage, TRUE)) {
    ui::ShowMessage(kIdsUpdateFailed, ui::MB_ICONEXCLAMATION);
    return FALSE;
  }
  // Comes after the burn-in has succeeded; on failure the page stays current with its operations
  // and its undo image.
  ReplacePageDib(m_nCurrentPage, nullptr, -1);
  return TRUE;
}

void CQUILLARNDoc::SelectCurrentOnly() {
  ClearSelection();
  if (m_nCurrentPage >= 0) SetPageSelected(m_nCurrentPage, TRUE);
}

BOOL CQUILLARNDoc::GoToPage(int index) {
  // Checked before leaving, so a refused index burns nothing in. With 3 pages, -1 to 2 are
  // accepted, and -1 leaves no page current. The selection is not touched, unlike in PreviousPage
  // and NextPage.
  if (index < -1 || index > m_nPageCount - 1) return FALSE;
  if (!LeaveCurrentPage()) return FALSE;
  m_nCurrentPage = index;
  return TRUE;
}

BOOL CQUILLARNDoc::PreviousPage() {
  // On the first page nothing is left, so its operations stay pending, but the selection still
  // shrinks to the current page.
  if (m_nCurrentPage > 0) {
    if (!LeaveCurrentPage()) return FALSE;
    --m_nCurrentPage;
  }
  SelectCurrentOnly();
  return TRUE;
}

BOOL CQUILLARNDoc::NextPage() {
  if (m_nCurrentPage >= 0 && m_nCurrentPage < m_nPageCount - 1) {
    if (!LeaveCurrentPage()) return FALSE;
    ++m_nCurrentPage;
  }
  SelectCurrentOnly();
  return TRUE;
}

BOOL CQUILLARNDoc::CopySelectedPages() {
  if (!pageClipboard_) return FALSE;
  CPageClipboard& clipboard = *pageClipboard_;
  clipboard.Empty();
  try {
    // Only the image, resolution and file type are copied. Pending operations are not burnt in
    // first, so the copy shows the page without them. A failure part way empties the clipboard,
    // leaving no partial set.
    for (const CPageInfo& page : m_pages) {
      if (!page.m_bSelected) continue;
      CPageInfo record;
      if (page.m_pDib) {
        record.m_pDib = page.m_pDib->Duplicate(nullptr);
        // A page without its picture would paste as an empty page.
        if (!record.m_pDib) throw std::bad_alloc();
      }
      record.m_nResolution = page.m_nResolution;
      record.m_nFileType = page.m_nFileType;
      // A page from another format gets a single-page TIFF type in the first page's byte order: 5
      // or 6 for a 1-bit image, 14 or 15 otherwise, also without an image.
      if (!CImageFilter::IsTiffType(record.m_nFileType))
        record.m_nFileType = GetSinglePageType(page.m_pDib && page.m_pDib->GetBitCount() == 1 ? 6 : 15);
      clipboard.Add(std::move(record));
    }
  } catch (const std::exception&) {
    clipboard.Empty();
    return FALSE;
  }
  return TRUE;
}

BOOL CQUILLARNDoc::PastePages(int index) {
  if (!pageClipboard_) return FALSE;
  const CPageClipboard& clipboard = *pageClipboard_;
  for (int i = 0; i < clipboard.GetSize(); ++i) {
    // Reaching the limit is reported here and still returns TRUE; pages pasted so far stay, as
    // they do when a later page fails with FALSE.
    if (m_nPageCount > kMaxPages - 1) {
      ui::ShowMessage(kIdsTooManyPages, ui::MB_ICONEXCLAMATION, kMaxPages + 1);
      return TRUE;
    }
    const CPageInfo& record = clipboard.GetAt(i);
    std::unique_ptr<img::CDib> copy;
    try {
      if (record.m_pDib) {
        copy = record.m_pDib->Duplicate(nullptr);
        if (!copy) return FALSE;
      }
    } catch (const std::exception&) {
      return FALSE;
    }
    // The growing offset keeps the clipboard's order: two records pasted at 3 become pages 3 and
    // 4.
    if (!InsertPage(index + i, std::move(copy), record.m_nFileType, record.m_nResolution)) return FALSE;
    m_bPagesChanged = TRUE;
  }
  return TRUE;
}

// ---- file types of pages ------------------------------------------------------------------------

BOOL CQUILLARNDoc::IsPage1Msb(int fallback) const {
  return IsMsbType(m_pages.empty() ? fallback : m_pages.front().m_nFileType);
}

// The first page decides the byte order. If it has type 14 (MSB), asking for 13 gives 5. In an
// empty document the type asked for decides, so 13 gives 6.
int CQUILLARNDoc::GetSinglePageType(int type) const {
  const Twins group = SingleGroup(type);
  if (group.msb < 0) return type;
  return IsPage1Msb(type) ? group.msb : group.lsb;
}

// Needs at least one page, as GetPage(0) throws otherwise. With a first page of type 4 (LSB), type
// 6 gives 13.
int CQUILLARNDoc::GetMultiPageType(int type) const {
  const Twins group = MultiGroup(type);
  return IsMsbType(GetPage(0).m_nFileType) ? group.msb : group.lsb;
}

void CQUILLARNDoc::ChangeAllPagesType(int type) {
  for (CPageInfo& page : m_pages) page.m_nFileType = CImageFilter::GetByteOrderVariant(type == 11, page.m_nFileType);
}

// Also gives the document's path the extension of the new type. Only the stored path changes, no
// file is renamed here, and the FALSE keeps it out of the recent files. SetCurrentPageFileType
// does neither this nor the mapping to a single-page type.
void CQUILLARNDoc::SetCurrentPageType(int type) {
  CPageInfo& page = CurrentPage();
  const int single = GetSinglePageType(type);
  if (!pathName_.empty()) {
    CImageFilter filter;
    int count = 0;
    filter.BuildList(0, &count, page.m_pDib ? page.m_pDib->GetKindCode() : CImageFilter::kBilevel, FALSE, FALSE);
    const std::string folder = FolderOf(pathName_);
    std::string name = FileNameOf(pathName_);
    filter.ChangeExtension(name, single);
    SetPathName(folder + name, FALSE);
  }
  page.m_nFileType = single;
}

void CQUILLARNDoc::SetCurrentPageFileType(int type) { CurrentPage().m_nFileType = type; }

// ---- mirror, negative, rotation, tool undo --------------------------------------------------------

void CQUILLARNDoc::SetMirrorFlag(BOOL mirror) { CurrentPage().SetMirrorFlag(mirror); }
void CQUILLARNDoc::SetNegativeFlag(BOOL negative) { CurrentPage().SetNegativeFlag(negative); }

// Unlike SetMirrorFlag, this marks the document modified.
void CQUILLARNDoc::SetMirror(BOOL mirror) {
  CurrentPage().SetMirror(mirror);
  SetModifiedFlag(TRUE);
}

void CQUILLARNDoc::SetNegative(BOOL negative) {
  CurrentPage().SetNegative(negative);
  SetModifiedFlag(TRUE);
}

BOOL CQUILLARNDoc::RotateCurrentPage(int angle) {
  if (!CurrentPage().Rotate(angle)) return FALSE;
  // The kept undo image shows the page before the turn, so it is dropped. Passing null does not
  // mark the document modified, hence the separate call below.
  ReplacePageDib(m_nCurrentPage, nullptr, -1);
  SetModifiedFlag(TRUE);
  return TRUE;
}

void CQUILLARNDoc::ReplacePageDib(int index, std::unique_ptr<img::CDib> newDib, int undoType) {
  CPageInfo& page = GetPage(index);
  // The values in force before the change are noted first, to go with the image kept for undo.
  page.m_nUndoForeValue = page.m_nForeValue;
  page.m_nUndoBackValue = page.m_nBackValue;
  page.m_nUndoFrameValue = page.m_nFrameValue;
  page.m_nUndoResolution = page.m_nResolution;
  const bool replaced = newDib != nullptr;
  page.SaveForToolUndo(std::move(newDib), undoType);
  if (replaced) SetModifiedFlag(TRUE);
}

void CQUILLARNDoc::ReplaceCurrentPageDib(std::unique_ptr<img::CDib> newDib, int undoType) {
  ReplacePageDib(m_nCurrentPage, std::move(newDib), undoType);
}

BOOL CQUILLARNDoc::HasToolUndo() const {
  return m_nCurrentPage >= 0 && m_nCurrentPage < m_nPageCount && m_pages[m_nCurrentPage].m_pUndoDib != nullptr;
}

void CQUILLARNDoc::UndoToolOperation() {
  CPageInfo& page = CurrentPage();
  const int before = page.m_nFileType;
  page.RestoreToolUndo();
  // The restored image may bring back another file type; this brings the path's extension back in
  // line with it.
  if (page.m_nFileType != before) SetCurrentPageType(page.m_nFileType);
  if (!IsAnyPageEdited() && !m_bUnsavedChange) SetModifiedFlag(FALSE);
}

int CQUILLARNDoc::GetCurrentPageResolution() const { return CurrentPage().m_nResolution; }

void CQUILLARNDoc::SetCurrentPageResolution(int resolution) { CurrentPage().m_nResolution = resolution; }

// ---- editing operations ---------------------------------------------------------------------------

BOOL CQUILLARNDoc::AddEdit(CVEdit* edit) {
  if (!edit) return FALSE;
  CUndoList& list = CurrentList();
  // An operation that was undone and is finished again is the first of the redo tail.
  if (list.GetAt(list.m_nPos + 1) == edit) {
    ++list.m_nPos;
    return TRUE;
  }
  const BOOL added = list.AddEdit(edit);
  SetModifiedFlag(TRUE);
  return added;
}

void CQUILLARNDoc::UndoEdit() {
  CUndoList& list = CurrentList();
  if (list.m_nPos < 0) return;
  // The operation stays in the list as the start of the redo tail. With three applied, m_nPos goes
  // from 2 to 1, and CanRedo finds 3 > 2.
  --list.m_nPos;
  // Looks at every page, so undoing the last operation here does not hide changes pending or burnt
  // in elsewhere.
  if (!IsAnyPageEdited() && !m_bUnsavedChange) SetModifiedFlag(FALSE);
}

void CQUILLARNDoc::RedoEdit() {
  if (!CanRedo()) return;
  ++CurrentList().m_nPos;
  SetModifiedFlag(TRUE);
}

BOOL CQUILLARNDoc::CanUndo(int page) const { return GetPage(page).m_undo.m_nPos >= 0; }

BOOL CQUILLARNDoc::CanRedo() const {
  // CurrentList throws without a current page; this lets RedoEdit do nothing in that case.
  if (m_nCurrentPage < 0) return FALSE;
  const CUndoList& list = CurrentList();
  return list.GetCount() > list.m_nPos + 1;
}

CVEdit* CQUILLARNDoc::GetEditAt(int page, int pos) const {
  if (pos < 0) return nullptr;
  return GetPage(page).m_undo.GetAt(pos);
}

CVEdit* CQUILLARNDoc::GetCurrentEdit() const {
  if (m_nCurrentPage < 0) return nullptr;
  return GetEditAt(m_nCurrentPage, CurrentList().m_nPos);
}

BOOL CQUILLARNDoc::ReplaceEdit(CVEdit* old, CVEdit* edit) { return CurrentList().ReplaceEdit(old, edit); }
BOOL CQUILLARNDoc::RemoveEdit(CVEdit* edit) { return CurrentList().RemoveEdit(edit); }
void CQUILLARNDoc::TruncateRedo() { CurrentList().TruncateRedo(); }

void CQUILLARNDoc::DrawEdits(plat::HDC dc, const RECT* rect, CQUILLARNView* view) const {
  CurrentList().DrawEdits(dc, rect, view);
}

void CQUILLARNDoc::ClearUndoList(int page) {
  CUndoList& list = GetPage(page).m_undo;
  // Each page turn comes through here by way of CommitEdits. Without this return, merely visiting
  // a page would mark it dirty.
  if (list.IsEmpty()) return;
  list.DeleteAll();
  list.m_nPos = -1;
  // Once the list is empty, m_nPos no longer shows that the page was edited; this flag keeps
  // IsAnyPageEdited answering TRUE.
  list.m_bDirty = TRUE;
}

// ---- modified state and closing -----------------------------------------------------------------

void CQUILLARNDoc::SetModifiedFlag(BOOL modified) {
  modified = modified ? TRUE : FALSE;
  const BOOL changed = modified != modified_;
  modified_ = modified;
  // The size is 0 while there are changes and is read again from disk when the document becomes
  // clean. A clean document without a path keeps the value it had.
  if (modified)
    m_nFileSize = 0;
  else if (!pathName_.empty())
    m_nFileSize = GetFileSize64(pathName_);
  if (changed) OnUpdateFrameTitle();
}

uint64_t CQUILLARNDoc::GetFileSize64(const std::string& path) {
  std::error_code error;
  const uintmax_t size = std::filesystem::file_size(path, error);
  // With an error code, file_size does not throw but returns the largest value, so 0 is
  // substituted.
  return error ? 0 : static_cast<uint64_t>(size);
}

BOOL CQUILLARNDoc::IsAnyPageEdited() const {
  if (m_bPagesChanged) return TRUE;
  for (const CPageInfo& page : m_pages)
    if (page.m_undo.m_nPos >= 0 || page.m_undo.m_bDirty || page.m_nEditCount > 0) return TRUE;
  return FALSE;
}

BOOL CQUILLARNDoc::CanCloseFrame(FrameKind frame) {
  // The reader or writer still works on the document from inside its row loop.
  if (IsBusy()) return FALSE;
  if (frame == FrameKind::kBirdsEye) return TRUE;
  return SaveModified();
}

// FALSE stops the close: the user cancelled or saving failed. Answering No returns TRUE and leaves
// the modified flag set.
BOOL CQUILLARNDoc::SaveModified() {
  if (!IsModified()) return TRUE;
  const std::string text = FormatString1(kIdsSaveChanges, GetFileDisplayName());
  switch (ui::MessageBox(text, ui::MB_YESNOCANCEL)) {
    case ui::IDCANCEL:
      return FALSE;
    case ui::IDYES:
      if (!pathName_.empty()) {
        // Ends an edit still in progress in a view before the pages are written.
        EndViewEdits();
        return DoSave(pathName_, TRUE);
      }
      OnFileSaveAs();
      // Success is judged by the modified flag, not by the return value of Save As. The path was
      // empty on entry and is emptied again on failure.
      if (IsModified()) {
        pathName_.clear();
        return FALSE;
      }
      return TRUE;
    default:
      return TRUE;
  }
}

std::string CQUILLARNDoc::GetFileDisplayName() const {
  if (!pathName_.empty()) return FileNameOf(pathName_);
  if (m_nCurrentPage < 0 || m_nCurrentPage >= m_nPageCount) return title_;
  const CPageInfo& page = m_pages[m_nCurrentPage];
  // An untitled document shows its title with the extension that suits the current page's type and
  // image kind.
  return CImageFilter::WithExtensionOf(title_, page.m_nFileType,
                                       page.m_pDib ? page.m_pDib->GetKindCode() : CImageFilter::kBilevel);
}

BOOL CQUILLARNDoc::DoSave(const std::string& path, BOOL replace) {
  // The path is taken only after the write succeeded, so a failed save keeps the old one.
  if (!OnSaveDocument(path)) return FALSE;
  if (replace) SetPathName(path, TRUE);
  return TRUE;
}

void CQUILLARNDoc::SetPathName(const std::string& path, BOOL) {
  pathName_ = path;
  title_ = FileNameOf(path);
}

}  // namespace kelda
