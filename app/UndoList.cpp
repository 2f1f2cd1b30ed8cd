/*
 * Keeps a page's operations in one vector split by m_nPos, the index of the last applied one.
 * Adding cuts the tail behind that index before appending, and removing an applied operation
 * shifts it down. Drawing and bounds walk just the applied front, oldest first, so later
 * operations are drawn over earlier ones.
 */
#include "app/UndoList.h"

#include <algorithm>
#include <new>

#include "edit/VEdit.h"

namespace kelda {

namespace {

bool IsEmptyRect(const RECT& r) { return r.right <= r.left || r.bottom <= r.top; }

}  // namespace

// Defined here because destroying the unique_ptr elements needs the complete CVEdit, which the
// header only declares.
CUndoList::~CUndoList() = default;
CUndoList::CUndoList(CUndoList&&) noexcept = default;
CUndoList& CUndoList::operator=(CUndoList&&) noexcept = default;

BOOL CUndoList::AddEdit(CVEdit* edit) {
  TruncateRedo();
  try {
    // Growing first means the append below needs no allocation, so ownership is taken only once
    // nothing can fail.
    edits_.reserve(edits_.size() + 1);
  } catch (const std::bad_alloc&) {
    return FALSE;
  }
  edits_.emplace_back(edit);
  ++m_nPos;
  return TRUE;
}

// With four operations and position 1, the last two are deleted; the 64-bit sum cannot overflow.
void CUndoList::TruncateRedo() {
  while (static_cast<int64_t>(edits_.size()) > int64_t(m_nPos) + 1) edits_.pop_back();
}

BOOL CUndoList::RemoveEdit(CVEdit* edit) {
  const int index = Find(edit);
  if (index < 0) return FALSE;
  edits_.erase(edits_.begin() + index);
  // An applied operation taken out leaves one applied operation fewer; the position keeps
  // pointing at the last applied one, so that no undone operation becomes applied.
  if (index <= m_nPos) --m_nPos;
  return TRUE;
}

BOOL CUndoList::ReplaceEdit(CVEdit* old, CVEdit* edit) {
  const int index = Find(old);
  if (index < 0) return FALSE;
  edits_[index].reset(edit);
  return TRUE;
}

void CUndoList::DeleteAll() { edits_.clear(); }

void CUndoList::GetAppliedRect(RECT* rect) const {
  *rect = RECT{0, 0, 0, 0};
  // DeleteAll leaves the position unchanged, so the count caps it here.
  const int applied = std::min<int>(m_nPos + 1, GetCount());
  for (int i = 0; i < applied; ++i) {
    RECT r;
    edits_[i]->GetBoundingRect(&r);
    // Reversed bounds would otherwise count as empty and be skipped.
    if (r.left > r.right) std::swap(r.left, r.right);
    if (r.top > r.bottom) std::swap(r.top, r.bottom);
    if (IsEmptyRect(r)) continue;
    if (IsEmptyRect(*rect)) {
      *rect = r;
      continue;
    }
    rect->left = std::min(rect->left, r.left);
    rect->top = std::min(rect->top, r.top);
    rect->right = std::max(rect->right, r.right);
    rect->bottom = std::max(rect->bottom, r.bottom);
  }
}

void CUndoList::DrawEdits(plat::HDC dc, const RECT* rect, CQUILLARNView* view) const {
  const int applied = std::min<int>(m_nPos + 1, GetCount());
  for (int i = 0; i < applied; ++i) edits_[i]->Draw(dc, rect, view, TRUE);
}

CVEdit* CUndoList::GetAt(int index) const {
  return index >= 0 && index < GetCount() ? edits_[index].get() : nullptr;
}

int CUndoList::Find(const CVEdit* edit) const {
  for (int i = 0; i < GetCount(); ++i)
    if (edits_[i].get() == edit) return i;
  return -1;
}

}  // namespace kelda
