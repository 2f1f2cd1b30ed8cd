/*
 * Keeps one temporary SANE configuration folder for the whole process and fetches scanimage's
 * picture of the settings in it. Constructing a SaneFolder rewrites the files in that shared
 * folder, so the latest settings hold for every instance. ScanimagePicture then runs the tool on
 * them and takes the PNM output apart.
 */
#include "tests/scan/SaneTestSupport.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <fstream>
#include <iterator>

namespace twaintest {

namespace fs = std::filesystem;

namespace {

const fs::path& Dir() {
  static const fs::path dir = [] {
    char pattern[] = "/tmp/twain-sane-XXXXXX";
    fs::path made = mkdtemp(pattern);
    setenv("SANE_CONFIG_DIR", made.c_str(), 1);
    std::atexit([] {
      std::error_code ec;
      fs::remove_all(Dir(), ec);
    });
    return made;
  }();
  return dir;
}

}  // namespace

SaneFolder::SaneFolder(const std::string& settings) {
  std::ofstream(Dir() / "dll.conf") << "test\n";
  std::ofstream(Dir() / "test.conf") << settings;
}

const fs::path& SaneFolder::dir() const { return Dir(); }

Picture ScanimagePicture(const SaneFolder& folder) {
  Picture p;
  const fs::path out = folder.dir() / "peer.pnm";
  const std::string command = "SANE_CONFIG_DIR='" + folder.dir().string() +
                              "' scanimage -d test:0 --format=pnm > '" + out.string() + "' 2>/dev/null";
  // A failed run returns the empty picture, whose kind is still 0.
  if (std::system(command.c_str()) != 0) return p;
  std::ifstream in(out, std::ios::binary);
  std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  size_t pos = 0;
  auto token = [&]() {
    std::string t;
    while (pos < all.size()) {
      if (all[pos] == '#') {
        while (pos < all.size() && all[pos] != '\n') ++pos;
      } else if (std::isspace(static_cast<unsigned char>(all[pos]))) {
        if (!t.empty()) break;
        ++pos;
      } else {
        t += all[pos++];
      }
    }
    return t;
  };
  const std::string magic = token();
  if (magic.size() != 2) return p;
  p.kind = magic[1];
  p.width = std::stoi(token());
  p.height = std::stoi(token());
  // Grey and colour headers carry a maximum value after the height; a bitmap's has none.
  if (p.kind != '4') token();
  ++pos;  // the single white space before the data
  // Bitmap rows are padded to whole bytes: a width of 10 gives (10 + 7) / 8 = 2.
  p.rowBytes = p.kind == '4' ? (p.width + 7) / 8 : p.kind == '5' ? p.width : p.width * 3;
  p.data.assign(all.begin() + static_cast<long>(pos), all.end());
  // Short data falls back to the row's own length.
  p.stride = p.height > 0 ? std::max(p.rowBytes, p.data.size() / static_cast<size_t>(p.height)) : p.rowBytes;
  return p;
}

}  // namespace twaintest
