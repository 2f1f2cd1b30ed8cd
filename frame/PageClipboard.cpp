/*
 * Keeps cut or copied pages and one editing operation, releasing them when emptied or destroyed.
 */
#include "frame/PageClipboard.h"

#include "edit/VEdit.h"

namespace kelda {

CPageClipboard::~CPageClipboard() { Empty(); }

void CPageClipboard::Empty() {
  for (CPageInfo& page : pages_) page.Reset();
  pages_.clear();
}

void CPageClipboard::Add(CPageInfo&& record) { pages_.push_back(std::move(record)); }

CEditClipboard::~CEditClipboard() { delete edit_; }

void CEditClipboard::SetClipboardEdit(CVEdit* edit) {
  // Without this test, passing the held pointer again would delete it and then keep it dangling.
  if (edit == edit_) return;
  delete edit_;
  edit_ = edit;
}

}  // namespace kelda
