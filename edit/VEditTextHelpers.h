#pragma once
// Small pieces both text operations use: rectangles met and ordered, the image area of a drawing,
// the document marked modified, a flag raised for a scope.

#include <algorithm>
#include <utility>

#include "app/QUILLARNDoc.h"
#include "edit/VEdit.h"

namespace kelda::textedit {

inline bool Meet(const RECT& a, const RECT& b, RECT* out) {
  const RECT m{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
               std::min(a.bottom, b.bottom)};
  if (m.left >= m.right || m.top >= m.bottom) return false;
  *out = m;
  return true;
}

inline RECT Ordered(RECT r) {
  if (r.left > r.right) std::swap(r.left, r.right);
  if (r.top > r.bottom) std::swap(r.top, r.bottom);
  return r;
}

// What `Draw` is given is an image area only for an applied operation, drawn into the view's
// picture of that area; the current one is given the paint's clip in client pixels, and draws at
// the view's own place.
inline const RECT* ImageAreaOf(const RECT* given, BOOL applied) { return applied ? given : nullptr; }

inline void MarkModified(CVEdit& edit) {
  IEditSite* site = edit.Site();
  CQUILLARNDoc* doc = site ? site->GetEditDocument() : nullptr;
  if (doc && !doc->IsModified()) doc->SetModifiedFlag(TRUE);
}

class Raised {
 public:
  explicit Raised(int& flag) : flag_(flag) { flag_ = 1; }
  ~Raised() { flag_ = 0; }
  Raised(const Raised&) = delete;
  Raised& operator=(const Raised&) = delete;

 private:
  int& flag_;
};

}  // namespace kelda::textedit
