/*
 * Looks up per-user folders in the environment first, then falls back to places under the home or
 * temp folder; the program's own folders come from /proc and the dynamic loader. XdgFolder serves
 * the data, config and cache folders, and UserDir reads user-dirs.dirs in the config folder for
 * the documents folder. Nothing is cached, so each call sees the environment of that moment. An
 * empty path means failure and is tested before a join, because an empty home joined with
 * "Documents" would become a relative path.
 */
#include "platform/core/KnownFolders.h"

#include <dlfcn.h>
#include <link.h>
#include <errno.h>
#include <pwd.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/TempFile.h"

namespace fs = std::filesystem;

namespace plat {
namespace {

// The XDG variables count only when they hold an absolute path; a relative one is treated as unset.
std::optional<fs::path> AbsoluteEnv(const char* name) {
  const char* value = getenv(name);
  if (!value || value[0] != '/') return std::nullopt;
  return fs::path(value);
}

fs::path XdgFolder(const char* variable, const char* underHome) {
  if (auto value = AbsoluteEnv(variable)) return *value;
  fs::path home = HomeFolder();
  if (home.empty()) return {};
  return home / underHome;
}

std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

// A value of user-dirs.dirs: "$HOME/relative" or "/absolute", in double quotes, with shell
// backslash escapes. Anything else is not a usable folder.
std::optional<fs::path> UserDirValue(std::string_view quoted, const fs::path& home) {
  if (quoted.size() < 2 || quoted.front() != '"' || quoted.back() != '"') return std::nullopt;
  std::string value;
  std::string_view inner = quoted.substr(1, quoted.size() - 2);
  for (size_t i = 0; i < inner.size(); ++i) {
    // The backslash is dropped and the next character taken as it is, so a\"b gives a"b; a
    // backslash at the very end escapes nothing and is kept.
    if (inner[i] == '\\' && i + 1 < inner.size()) ++i;
    value += inner[i];
  }
  constexpr std::string_view kHome = "$HOME";
  if (value.compare(0, kHome.size(), kHome) == 0) {
    std::string_view rest = std::string_view(value).substr(kHome.size());
    // With home /home/u, $HOME/Docs gives /home/u/Docs and $HOME/ gives /home/u, while $HOMEX/Docs
    // is refused here. The leading slashes must go before the join, since joining home with /Docs
    // would discard home.
    if (!rest.empty() && rest.front() != '/') return std::nullopt;
    if (home.empty()) return std::nullopt;
    while (!rest.empty() && rest.front() == '/') rest.remove_prefix(1);
    return rest.empty() ? home : home / rest;
  }
  if (!value.empty() && value.front() == '/') return fs::path(value);
  return std::nullopt;
}

std::optional<fs::path> UserDir(std::string_view key) {
  fs::path config = ConfigFolder();
  if (config.empty()) return std::nullopt;
  std::ifstream in(config / "user-dirs.dirs");
  if (!in) return std::nullopt;
  fs::path home = HomeFolder();
  // A later line with an unusable value leaves an earlier usable one in place.
  std::optional<fs::path> found;
  std::string line;
  while (std::getline(in, line)) {
    std::string_view l = Trim(line);
    if (l.empty() || l.front() == '#') continue;
    size_t eq = l.find('=');
    if (eq == std::string_view::npos || Trim(l.substr(0, eq)) != key) continue;
    // Like the shell that sources the file, the last assignment wins.
    if (auto value = UserDirValue(Trim(l.substr(eq + 1)), home)) found = value;
  }
  return found;
}

// A folder that is ours alone: a real folder (not a link), owned by us, closed to group and others.
bool IsPrivateFolder(const fs::path& folder) {
  struct stat st;
  if (::lstat(folder.c_str(), &st) != 0) return false;
  // Mode 0700 passes; 0750 leaves 050 under the mask and fails.
  return S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() && (st.st_mode & 077) == 0;
}

fs::path PrivateRuntimeFolder() {
  fs::path folder = TempFolder() / ("kelda-runtime-" + std::to_string(::geteuid()));
  // EEXIST is not yet a yes: the name is predictable and the temp folder may be shared, so the
  // check below decides whether the folder is ours.
  if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return {};
  return IsPrivateFolder(folder) ? folder : fs::path();
}

}  // namespace

fs::path HomeFolder() {
  if (auto home = AbsoluteEnv("HOME")) return *home;
  std::vector<char> buffer(16384);
  struct passwd pw;
  struct passwd* result = nullptr;
  // A user without an entry gives 0 and a null result, so both are tested. The strings of pw lie
  // in buffer, so the path is copied out before returning.
  if (getpwuid_r(::geteuid(), &pw, buffer.data(), buffer.size(), &result) != 0 || !result) return {};
  if (!pw.pw_dir || pw.pw_dir[0] != '/') return {};
  return fs::path(pw.pw_dir);
}

fs::path AppDataFolder() { return XdgFolder("XDG_DATA_HOME", ".local/share"); }
fs::path ConfigFolder() { return XdgFolder("XDG_CONFIG_HOME", ".config"); }
fs::path CacheFolder() { return XdgFolder("XDG_CACHE_HOME", ".cache"); }

fs::path DocumentsFolder() {
  if (auto documents = UserDir("XDG_DOCUMENTS_DIR")) return *documents;
  fs::path home = HomeFolder();
  if (home.empty()) return {};
  return home / "Documents";
}

fs::path RuntimeFolder() {
  if (auto runtime = AbsoluteEnv("XDG_RUNTIME_DIR"); runtime && IsPrivateFolder(*runtime)) return *runtime;
  return PrivateRuntimeFolder();
}

bool MakeFolders(const fs::path& folder, std::error_code& ec) {
  ec.clear();
  if (folder.empty()) {
    ec = std::make_error_code(std::errc::invalid_argument);
    return false;
  }
  fs::path partial;
  // For /a/b this makes /, /a and /a/b in turn. EEXIST also covers a plain file of that name: then
  // the next mkdir fails with ENOTDIR, or the folder test after the loop catches it.
  for (const fs::path& part : folder) {
    partial /= part;
    if (::mkdir(partial.c_str(), 0700) == 0 || errno == EEXIST) continue;
    ec.assign(errno, std::generic_category());
    return false;
  }
  if (!fs::is_directory(folder, ec)) {
    // A plain file makes is_directory answer false without an error, so one is supplied for the
    // caller.
    if (!ec) ec = std::make_error_code(std::errc::not_a_directory);
    return false;
  }
  return true;
}

bool MakeFolders(const fs::path& folder) {
  std::error_code ec;
  return MakeFolders(folder, ec);
}

fs::path ProgramPath() {
  std::error_code ec;
  fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  return ec ? fs::path() : exe;
}

fs::path ProgramFolder() { return ProgramPath().parent_path(); }

fs::path ModuleFolder(const void* addressInside) {
  Dl_info info{};
  struct link_map* map = nullptr;
  if (!addressInside || ::dladdr1(addressInside, &info, reinterpret_cast<void**>(&map), RTLD_DL_LINKMAP) == 0 ||
      !map) {
    return {};
  }
  // The main program heads the link map and carries no usable name there; /proc knows its file.
  if (!map->l_prev || !map->l_name || map->l_name[0] == '\0') return ProgramFolder();
  std::error_code ec;
  // Links are resolved, so a library loaded through a symbolic link answers the folder of the real
  // file.
  fs::path file = fs::canonical(map->l_name, ec);
  return ec ? fs::path() : file.parent_path();
}

}  // namespace plat
