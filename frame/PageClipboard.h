#pragma once
// The main frame's clipboards, which outlive every document: the pages that the page commands
// cut or copied, and the editing operation that the last cut or copy of an area left. Both are
// emptied when the frame closes.

#include <vector>

#include "app/PageInfo.h"

namespace kelda {

class CVEdit;

class CPageClipboard {
 public:
  CPageClipboard() = default;
  ~CPageClipboard();
  CPageClipboard(const CPageClipboard&) = delete;
  CPageClipboard& operator=(const CPageClipboard&) = delete;

  // Every record reset (its images deleted), then none left.
  void Empty();
  // The clipboard takes the record.
  void Add(CPageInfo&& record);
  int GetSize() const { return static_cast<int>(pages_.size()); }
  BOOL IsEmpty() const { return pages_.empty(); }
  const CPageInfo& GetAt(int index) const { return pages_.at(static_cast<size_t>(index)); }

 private:
  std::vector<CPageInfo> pages_;
};

// Owns its operation and deletes it through the operation's virtual destructor.
class CEditClipboard {
 public:
  CEditClipboard() = default;
  ~CEditClipboard();
  CEditClipboard(const CEditClipboard&) = delete;
  CEditClipboard& operator=(const CEditClipboard&) = delete;

  CVEdit* GetClipboardEdit() const { return edit_; }
  // Deletes the operation held before (unless it is the same one) and takes `edit`.
  void SetClipboardEdit(CVEdit* edit);
  void Empty() { SetClipboardEdit(nullptr); }

 private:
  CVEdit* edit_ = nullptr;
};

}  // namespace kelda
