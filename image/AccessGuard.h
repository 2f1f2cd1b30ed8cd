#pragma once
// Ends an image's line access however a whole-image operation leaves. A result being written is
// committed by the operation itself once it is whole; on the way out of a failure its guard, made
// with commit 0, drops it.

#include "image/Dib.h"

namespace img {

class CAccessGuard {
 public:
  CAccessGuard(CDib& image, int commit) : image_(image), commit_(commit) {}
  ~CAccessGuard() { image_.EndAccess(commit_); }
  CAccessGuard(const CAccessGuard&) = delete;
  CAccessGuard& operator=(const CAccessGuard&) = delete;

 private:
  CDib& image_;
  int commit_;
};

}  // namespace img
