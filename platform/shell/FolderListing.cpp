#include "platform/shell/FolderListing.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cwctype>
#include <memory>

namespace plat {

namespace {

// The next code point of UTF-8 text; a byte that starts no valid sequence stands for itself.
char32_t NextCodePoint(const std::string& s, size_t& i) {
  const auto byte = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
  const unsigned char lead = byte(i);
  const int extra = lead >= 0xF0 && lead < 0xF8 ? 3 : lead >= 0xE0 ? 2 : lead >= 0xC0 ? 1 : 0;
  char32_t cp = lead & (0x3F >> extra);
  for (int k = 1; k <= extra; ++k) {
    if (i + k >= s.size() || (byte(i + k) & 0xC0) != 0x80) {
      ++i;
      return lead;
    }
    cp = (cp << 6) | (byte(i + k) & 0x3F);
  }
  i += static_cast<size_t>(extra) + 1;
  return extra == 0 ? lead : cp;
}

char32_t Upper(char32_t c) {
  if (c < 0x80) return c >= 'a' && c <= 'z' ? c - 32 : c;
  // The C library's table for the wide range; an unknown locale leaves the code point as it is.
  return static_cast<char32_t>(std::towupper(static_cast<wint_t>(c)));
}

// The record of a name in a folder (at: the folder's descriptor, or AT_FDCWD for a whole path).
FindData Examine(int at, const std::string& path, std::string name) {
  FindData data;
  data.name = std::move(name);
  struct stat st {};
  if (::fstatat(at, path.c_str(), &st, 0) != 0) return data;
  data.attributes = S_ISDIR(st.st_mode) ? FindData::kDirectory : FindData::kNormal;
  data.size = S_ISDIR(st.st_mode) ? 0 : static_cast<uint64_t>(st.st_size);
  data.lastWrite = static_cast<int64_t>(st.st_mtime);
  return data;
}

}  // namespace

bool ListingOrderLess(const std::string& a, const std::string& b) {
  size_t i = 0, j = 0;
  while (i < a.size() && j < b.size()) {
    const char32_t x = Upper(NextCodePoint(a, i));
    const char32_t y = Upper(NextCodePoint(b, j));
    if (x != y) return x < y;
  }
  if ((i < a.size()) != (j < b.size())) return j < b.size();
  // Names equal but for case keep a fixed order.
  return a < b;
}

bool ListFolder(const std::string& folder, std::vector<FindData>& entries) {
  entries.clear();
  std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(folder.empty() ? "." : folder.c_str()), ::closedir);
  if (!dir) return false;
  // Names looked up from the folder's descriptor: no walk down the whole path for each.
  const int at = ::dirfd(dir.get());
  while (const dirent* e = ::readdir(dir.get())) {
    const std::string name = e->d_name;
    if (name == "." || name == "..") continue;
    entries.push_back(Examine(at, name, name));
  }
  std::sort(entries.begin(), entries.end(),
            [](const FindData& a, const FindData& b) { return ListingOrderLess(a.name, b.name); });
  return true;
}

bool ListFolderNames(const std::string& folder, std::vector<FolderName>& names) {
  names.clear();
  std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(folder.empty() ? "." : folder.c_str()), ::closedir);
  if (!dir) return false;
  while (const dirent* e = ::readdir(dir.get())) {
    FolderName n;
    n.name = e->d_name;
    if (n.name == "." || n.name == "..") continue;
    n.kind = e->d_type == DT_DIR   ? FolderName::Kind::kDirectory
             : e->d_type == DT_REG ? FolderName::Kind::kOther
                                   : FolderName::Kind::kUnknown;
    names.push_back(std::move(n));
  }
  std::sort(names.begin(), names.end(),
            [](const FolderName& a, const FolderName& b) { return ListingOrderLess(a.name, b.name); });
  return true;
}

FindData FindPath(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  return Examine(AT_FDCWD, path, slash == std::string::npos ? path : path.substr(slash + 1));
}

}  // namespace plat
