#pragma once
// How many work files an image has left in a folder.

#include <filesystem>

inline int CountFiles(const std::filesystem::path& dir) {
  int n = 0;
  for (const auto& e : std::filesystem::directory_iterator(dir)) n += e.is_regular_file();
  return n;
}
