#pragma once
// The per-folder thumbnail cache file "KLBROWSE.DB": a 384-byte header (signature, version 2,
// entry count, cell side 160, the emphasis in force, the folder path) followed by the entries
// back to back, each as CThumbnail writes it. A file that is not valid throughout (a short header,
// another signature, version, folder, side or emphasis, an entry that cannot be skipped, a
// length that does not add up) is refused whole; an entry that cannot be read after that ends the
// reading with the entries before it kept.

#include <cstddef>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "browse/Thumbnail.h"
#include "platform/core/Types.h"
#include "platform/shell/FolderListing.h"

namespace browse {

class CThumbnailCache {
 public:
  static constexpr const char* kFileName = "KLBROWSE.DB";
  static constexpr char kSignature[16] = "VELTRANE BROWSE";
  static constexpr int32_t kVersion = 2;
  static constexpr size_t kHeaderSize = 384;
  static constexpr size_t kFolderOffset = 124;
  static constexpr size_t kFolderField = 260;

  // Whether the header can hold the folder path with its terminating zero.
  static bool FolderFits(const std::string& folder) { return folder.size() < kFolderField; }
  // The folder, a separator unless it ends with one, and the file name.
  static std::string PathFor(const std::string& folder);
  // Folder paths as the cache compares them: ignoring case and one trailing separator.
  static bool SameFolder(const std::string& a, const std::string& b);

  // The cache file at the path, for the folder, the current emphasis and the display side.
  BOOL Read(const std::string& cachePath, const std::string& folder, int emphasis, int displaySide);
  // The same over the file's bytes.
  BOOL ReadBytes(std::shared_ptr<const std::string> bytes, const std::string& folder, int emphasis,
                 int displaySide);

  // The whole file for these thumbnails; false when one of them cannot be written.
  static bool Format(const std::string& folder, int emphasis, std::vector<CThumbnail>& thumbnails,
                     std::string& bytes);
  // Writes beside the old file and renames over it: any failure keeps the old one.
  static BOOL Write(const std::string& cachePath, const std::string& folder, int emphasis,
                    std::vector<CThumbnail>& thumbnails);

  // The first untaken entry in stored order with the listing's name (case-sensitive), low 32 bits
  // of the size and time stamp, marked taken (its selected flag); -1 when none.
  int Find(const plat::FindData& entry);

  std::vector<CThumbnail>& Entries() { return entries_; }
  // Deletes the bitmaps of the entries nobody took and empties the cache.
  void Clear();

 private:
  std::vector<CThumbnail> entries_;
  // Entries by name, size and time, in stored order; made at the first look-up.
  std::unordered_map<std::string, std::vector<int>> index_;
  bool indexed_ = false;
};

}  // namespace browse
