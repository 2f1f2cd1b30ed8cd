#pragma once
// The parts of a path as the documents and file dialogs take them apart: '/' separates folders.

#include <string>

namespace kelda {

// The last component.
inline std::string FileNameOf(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Everything before the last component, with its separator; empty without a folder.
inline std::string FolderOf(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// The file name without its extension (a leading dot is part of the name).
inline std::string StemOf(const std::string& path) {
  std::string name = FileNameOf(path);
  const size_t dot = name.find_last_of('.');
  if (dot != std::string::npos && dot > 0) name.resize(dot);
  return name;
}

}  // namespace kelda
