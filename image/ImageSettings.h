#pragma once
// Program-wide settings of the image model, set by the main program from its profile.

#include <filesystem>
#include <string>

namespace img {

class CImageSettings {
 public:
  // Bits of the image options word.
  static constexpr int kUseWorkFiles = 1;       // large images keep their packed tiles in work files
  static constexpr int kCompressWorkFiles = 2;  // those tiles are packed compressed

  static constexpr size_t kMaxFolderLength = 259;
  static constexpr size_t kMaxPrefixLength = 3;

  static int GetOptions();
  static void SetOptions(int options);

  // 1, or 0 when the folder is longer than 259 bytes or the prefix longer than 3; a null or too long
  // argument leaves its setting unchanged. An empty folder means the temporary folder.
  static int SetWorkFileLocation(const char* folder, const char* prefix);
  static const std::string& GetWorkFileFolder();
  static const std::string& GetWorkFilePrefix();
  // Where work files are made: the work-file folder, or the temporary folder when it is empty.
  static std::filesystem::path WorkFileDirectory();
};

}  // namespace img
