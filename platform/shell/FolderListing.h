#pragma once
// A folder's entries as the programs list them: one record per entry with its attributes, size
// and modification time, in the order of the file system the programs were written for (names
// compared in upper case), not in whatever order this file system hands them out. A symbolic link
// is listed as what it points to; a dangling one has no attributes.

#include <cstdint>
#include <string>
#include <vector>

namespace plat {

struct FindData {
  static constexpr uint32_t kDirectory = 0x10;
  static constexpr uint32_t kNormal = 0x80;

  std::string name;        // UTF-8, no folder
  uint32_t attributes = 0;  // kDirectory or kNormal; 0 when the entry cannot be examined
  uint64_t size = 0;        // bytes
  int64_t lastWrite = 0;    // modification time in whole seconds since 1970-01-01 00:00 UTC

  bool IsDirectory() const { return (attributes & kDirectory) != 0; }
  uint32_t SizeLow() const { return static_cast<uint32_t>(size); }
};

// Orders two names as the listing does: by their upper-case forms, code point by code point.
bool ListingOrderLess(const std::string& a, const std::string& b);

// The entries of the folder without "." and ".."; false when the folder cannot be read.
bool ListFolder(const std::string& folder, std::vector<FindData>& entries);

// A folder's entry as the folder itself tells of it, without looking the entry up: what a walk
// that wants only some names needs. A link, or an entry of a file system that does not say,
// is of unknown kind (FindPath tells).
struct FolderName {
  enum class Kind { kUnknown, kDirectory, kOther };
  std::string name;
  Kind kind = Kind::kUnknown;
};
// The names in listing order, without "." and ".."; false when the folder cannot be read.
bool ListFolderNames(const std::string& folder, std::vector<FolderName>& names);

// The record of one path (attributes 0 when it cannot be examined).
FindData FindPath(const std::string& path);

}  // namespace plat
