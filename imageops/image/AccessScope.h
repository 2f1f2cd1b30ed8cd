#pragma once
// Ends a line stream of an image however an operation leaves it: a read it begins itself, or a
// stream that was already open when the scope took it over (a new image's write).

#include "image/Dib.h"

namespace imgops {

class AccessScope {
 public:
  // open: the image's stream is already open and this scope ends it.
  explicit AccessScope(img::CDib* dib, bool open = false) : dib_(dib), open_(open) {}
  ~AccessScope() { End(); }
  AccessScope(const AccessScope&) = delete;
  AccessScope& operator=(const AccessScope&) = delete;

  // (Re)starts a top-down read; false when the image cannot be read.
  bool Begin() {
    End();
    open_ = dib_->BeginAccess(0, 0) != 0;
    return open_;
  }
  void End() {
    if (open_) dib_->EndAccess(commit_);
    open_ = false;
  }
  // 0: the stream ends without committing.
  void SetCommit(int commit) { commit_ = commit; }

 private:
  img::CDib* dib_;
  bool open_ = false;
  int commit_ = 1;
};

}  // namespace imgops
