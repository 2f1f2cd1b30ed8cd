/*
 * Creates a uniquely named folder for a test, deletes it with its contents when the Folder object
 * goes, and reads or writes whole files in binary mode so that line ends stay as they are.
 */
#pragma once
// A scratch folder per test and whole-file helpers for the profile tests.

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/core/TempFile.h"

namespace profiletest {

class Folder {
 public:
  Folder() {
    std::string tmpl = (plat::TempFolder() / "profileXXXXXX").string();
    path_ = mkdtemp(tmpl.data());
  }
  ~Folder() {
    // With an error code remove_all does not throw for file system errors, which would end the
    // program from a destructor.
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(const char* name) const { return path_ / name; }
  // Counts direct children, without "." and "..".
  std::size_t Entries() const {
    return static_cast<std::size_t>(std::distance(std::filesystem::directory_iterator(path_), {}));
  }

 private:
  std::filesystem::path path_;
};

inline std::string Slurp(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

inline void Spit(const std::filesystem::path& p, const std::string& text) {
  std::ofstream(p, std::ios::binary) << text;
}

}  // namespace profiletest
