/*
 * Makes uniquely named files whose removal is tied to an object, and sweeps up those whose owner
 * died before it could remove them. A TempFile holds a descriptor and a path as separate states:
 * Close gives up only the descriptor, Keep gives up both, and Remove closes before it unlinks.
 * RemoveStaleTempFiles knows leftovers by the name shape that Create builds, so the two must
 * change together.
 */
#include "platform/core/TempFile.h"

#include <fcntl.h>
#include <sys/stat.h>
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

namespace {

constexpr size_t kMadeLetters = 6;  // the XXXXXX of a made name

bool IsMadeLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); }

bool IsStaleName(std::string_view name, std::string_view prefix, std::string_view suffix) {
  if (name.size() < prefix.size() + kMadeLetters + suffix.size() || !name.ends_with(suffix)) return false;
  // The made letters are counted back from the suffix, so a prefix of any length fits: in
  // ".a.txt.Ab12Cd.tmp" with suffix ".tmp" they are "Ab12Cd" and the rest is ".a.txt.".
  const std::string_view made = name.substr(name.size() - suffix.size() - kMadeLetters, kMadeLetters);
  for (char c : made)
    if (!IsMadeLetter(c)) return false;
  const std::string_view before = name.substr(0, name.size() - suffix.size() - kMadeLetters);
  if (!prefix.empty()) return before == prefix;
  // ".<target>.": hidden, and a target name of its own.
  return before.size() >= 3 && before.front() == '.' && before.back() == '.';
}

}  // namespace

size_t RemoveStaleTempFiles(const std::filesystem::path& folder, std::string_view prefix, std::string_view suffix,
                            std::chrono::seconds age) {
  std::error_code ec;
  std::filesystem::directory_iterator it(folder, ec);
  if (ec) return 0;
  const auto now = std::chrono::system_clock::now();
  size_t removed = 0;
  for (const std::filesystem::directory_entry& entry : it) {
    const std::string name = entry.path().filename().string();
    if (!IsStaleName(name, prefix, suffix)) continue;
    struct stat st {};
    // Never through a link, never a file of another user or of another type.
    if (::lstat(entry.path().c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid()) continue;
    const auto changed = std::chrono::system_clock::from_time_t(st.st_mtime);
    if (now - changed < age) continue;
    if (::unlink(entry.path().c_str()) == 0) ++removed;
  }
  return removed;
}

TempFile::~TempFile() { Remove(); }

// The source is left with -1 and an empty path, so its destructor neither closes nor unlinks.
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
  // The suffix length tells mkostemps where the X's end. It writes the chosen letters into `name`,
  // so path_ is taken from it only afterwards.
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
  // With the path emptied, a later Remove or the destructor finds nothing to unlink.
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
