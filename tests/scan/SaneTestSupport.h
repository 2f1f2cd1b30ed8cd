#pragma once
// SANE's test backend for the tests: a configuration folder that holds only it, and scanimage's
// picture of the same settings as the peer.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace twaintest {

// A configuration folder holding only the test backend, with these settings in its test.conf.
// SANE keeps the configuration folder it found first for the whole process, so every case
// shares one folder and rewrites the settings before the manager opens.
class SaneFolder {
 public:
  explicit SaneFolder(const std::string& settings);
  const std::filesystem::path& dir() const;
};

struct Picture {
  char kind = 0;  // '4' bitmap, '5' grey, '6' colour
  int width = 0;
  int height = 0;
  size_t rowBytes = 0;
  size_t stride = 0;  // scanimage writes the device's lines as they come, longer than the row
  std::vector<uint8_t> data;
};

// scanimage's picture of the first test device with the folder's settings (kind 0: none).
Picture ScanimagePicture(const SaneFolder& folder);

}  // namespace twaintest
