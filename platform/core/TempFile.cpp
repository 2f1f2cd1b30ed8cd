#include "platform/core/TempFile.h"

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <string>
#include <system_error>
#include <utility>

namespace plat {

std::filesystem::path TempFolder() {
  const char* env = getenv("TMPDIR");
  if (env && *env) {
    std::error_code ec;
    if (std::filesystem::is_directory(env, ec)) return env;
  }
  return "/tmp";
}

TempFile::~TempFile() { Remove(); }

TempFile::TempFile(TempFile&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), path_(std::exchange(other.path_, {})) {}

TempFile& TempFile::operator=(TempFile&& other) noexcept {
  if (this != &other) {
    Remove();
    fd_ = std::exchange(other.fd_, -1);
    path_ = std::exchange(other.path_, {});
  }
  return *this;
}

bool TempFile::Create(const std::filesystem::path& dir, std::string_view prefix, std::string_view suffix) {
  Remove();
  std::filesystem::path folder = dir.empty() ? TempFolder() : dir;
  std::string name = (folder / std::string(prefix)).string();
  name += "XXXXXX";
  name += suffix;
  int fd = mkostemps(name.data(), static_cast<int>(suffix.size()), O_CLOEXEC);
  if (fd < 0) return false;
  fd_ = fd;
  path_ = name;
  return true;
}

void TempFile::Close() {
  if (fd_ >= 0) {
    ::close(fd_);
    fd_ = -1;
  }
}

std::filesystem::path TempFile::Keep() {
  Close();
  return std::exchange(path_, {});
}

void TempFile::Remove() {
  Close();
  if (!path_.empty()) {
    ::unlink(path_.c_str());
    path_.clear();
  }
}

}  // namespace plat
