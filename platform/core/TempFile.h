#pragma once
// Temporary and work files: made with exclusive creation under a unique name, and removed when
// their owner goes away unless it keeps them.

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <string_view>

namespace plat {

// $TMPDIR when it names a folder, else /tmp.
std::filesystem::path TempFolder();

// Removes what TempFile::Create(folder, prefix, suffix) left behind in `folder` when its owner was
// killed: regular files of this user named <prefix>XXXXXX<suffix> (the six letters and digits of
// a made name) and last changed more than `age` ago. An empty prefix takes any prefix ending in
// '.' (the hidden names of an atomic replacement, ".<target>.XXXXXX.tmp"). Returns how many went.
size_t RemoveStaleTempFiles(const std::filesystem::path& folder, std::string_view prefix, std::string_view suffix,
                            std::chrono::seconds age);

class TempFile {
 public:
  TempFile() = default;
  ~TempFile();
  TempFile(TempFile&& other) noexcept;
  TempFile& operator=(TempFile&& other) noexcept;
  TempFile(const TempFile&) = delete;
  TempFile& operator=(const TempFile&) = delete;

  // Makes <dir>/<prefix>XXXXXX<suffix> with O_EXCL and opens it for reading and writing.
  // An empty dir means TempFolder(). Any file this object held before is removed first.
  bool Create(const std::filesystem::path& dir, std::string_view prefix, std::string_view suffix = {});

  bool IsOpen() const { return fd_ >= 0; }
  int Fd() const { return fd_; }
  const std::filesystem::path& Path() const { return path_; }

  // Closes the descriptor; the file itself still goes when this object does.
  void Close();
  // The file outlives this object; returns its path.
  std::filesystem::path Keep();
  // Closes and deletes the file now.
  void Remove();

 private:
  int fd_ = -1;
  std::filesystem::path path_;
};

}  // namespace plat
