#pragma once
// The editing operations of one page in the order they were made. Operations up to the position
// are applied (drawn over the page and burnt in); those after it are the redo tail. The list owns
// its operations.

#include <memory>
#include <vector>

#include "platform/core/Types.h"
#include "platform/raster/Gdi.h"

namespace kelda {

class CVEdit;
class CQUILLARNView;

class CUndoList {
 public:
  CUndoList() = default;
  ~CUndoList();
  CUndoList(CUndoList&&) noexcept;
  CUndoList& operator=(CUndoList&&) noexcept;

  // Drops the redo tail, appends the operation (the list takes it) and advances the position;
  // FALSE, the operation still the caller's, when memory runs out.
  BOOL AddEdit(CVEdit* edit);
  void TruncateRedo();
  // Deletes the operation; FALSE when it is not in the list.
  BOOL RemoveEdit(CVEdit* edit);
  // Deletes `old` and puts `edit` (the list takes it) in its place; FALSE when `old` is not there.
  BOOL ReplaceEdit(CVEdit* old, CVEdit* edit);
  // Deletes every operation; the position is the caller's.
  void DeleteAll();
  // The union of the applied operations' bounds; empty when none is applied.
  void GetAppliedRect(RECT* rect) const;
  void DrawEdits(plat::HDC dc, const RECT* rect, CQUILLARNView* view) const;

  int GetCount() const { return static_cast<int>(edits_.size()); }
  BOOL IsEmpty() const { return edits_.empty(); }
  // The operation at index, null outside the list.
  CVEdit* GetAt(int index) const;
  // Index of the operation, -1 when it is not in the list.
  int Find(const CVEdit* edit) const;

  int m_nPos = -1;
  BOOL m_bDirty = FALSE;

 private:
  std::vector<std::unique_ptr<CVEdit>> edits_;
};

}  // namespace kelda
