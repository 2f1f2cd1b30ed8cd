#pragma once
// Replacing a file whole: the new contents go to a temporary file beside the target, which is
// synced and renamed over the target only when everything was written. A reader therefore sees
// either the old file or the new one, and any failure leaves the old file as it was.

#include <sys/types.h>

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

#include "platform/core/TempFile.h"

namespace plat {

class AtomicFile {
 public:
  AtomicFile() = default;
  // Abandons the new contents unless Commit succeeded.
  ~AtomicFile() = default;
  AtomicFile(AtomicFile&&) noexcept = default;
  AtomicFile& operator=(AtomicFile&&) noexcept = default;
  AtomicFile(const AtomicFile&) = delete;
  AtomicFile& operator=(const AtomicFile&) = delete;

  // Creates the temporary file in the target's folder (which must exist). A symbolic link as
  // target is followed, so the file it names is replaced and the link stays. The new file gets
  // the mode of the file it replaces, or `newMode` less the umask when there is none.
  bool Open(const std::filesystem::path& target, mode_t newMode = 0666);

  bool IsOpen() const { return temp_.IsOpen(); }
  // For writers that stream through the descriptor themselves.
  int Fd() const { return temp_.Fd(); }
  const std::filesystem::path& Target() const { return target_; }

  // Writes all of `size` bytes (retrying short writes); false on any error.
  bool Write(const void* data, std::size_t size);
  bool Write(std::string_view bytes) { return Write(bytes.data(), bytes.size()); }

  // Syncs the new contents and renames them over the target. On failure the temporary file is
  // removed and the target is untouched. Fails as well when a Write failed before.
  bool Commit();

  // Drops the new contents; the target is untouched.
  void Abandon();

 private:
  TempFile temp_;
  std::filesystem::path target_;
  bool failed_ = false;
};

// The file a symbolic link names (the path itself when it is no link), so that replacing it keeps
// the link.
std::filesystem::path ResolveLinkTarget(const std::filesystem::path& target);

// open(2) of a file that must be a regular one: never blocks on a FIFO or device in its place
// (the open is non-blocking, and O_NONBLOCK is cleared again once the file is known to be
// regular). -1 with errno set (EINVAL for a file of another type) when it cannot be.
int OpenRegularFile(const std::filesystem::path& path, int flags, mode_t mode = 0);

enum class ReadStatus { kOk, kMissing, kFailed };

// Reads the whole file. kMissing when nothing is there (also when a folder of the path is a
// file), kFailed when something is there that cannot be read as a regular file.
ReadStatus ReadFileContents(const std::filesystem::path& path, std::string& bytes);

// The whole file at `target` becomes `bytes`, or stays as it was and false is returned.
bool ReplaceFileContents(const std::filesystem::path& target, std::string_view bytes);

}  // namespace plat
