#pragma once
// A file being written in place of a target: it is made beside the target under a temporary name and
// renamed over it only on commit, so an abandoned or failed write leaves the old file as it was.

#include <string>

#include "filters/common/File.h"
#include "platform/core/TempFile.h"

namespace flt {

class OutputFile {
 public:
  // False when the target cannot be written (an existing one that cannot be opened for writing, a
  // folder) or nothing can be created beside it.
  bool Create(const char* target);
  File& Out() { return file_; }
  bool IsOpen() const { return file_.IsOpen(); }
  // Flushes the data and puts the file in the target's place.
  bool Commit();
  // Removes the file; the target stays as it was.
  void Abandon();

 private:
  std::string target_;
  plat::TempFile temp_;
  File file_;
};

}  // namespace flt
