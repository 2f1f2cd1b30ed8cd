#pragma once
// The text palette files (".PAL") of palette scans and palette reductions: a header line, a
// version line, "BEGIN", one "index red green blue" line per entry, "END". Every operation works
// on the caller's table of 256 RGBQUAD entries; the class keeps only the folder it looks in, by
// default "Palettes/" of the program's data folder.

#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Types.h"

namespace img {

class CPaletteFile {
 public:
  static constexpr int kEntries = 256;
  // Longer lines make a file unreadable.
  static constexpr size_t kMaxLineLength = 1023;

  struct FileName {
    std::string title;  // the file name without its extension
    std::string path;
  };

  CPaletteFile() = default;
  virtual ~CPaletteFile() = default;

  // 1 when the file was read into table (256 entries), 0 when it cannot be read or is not a
  // palette file. The table starts all white; entries no line names stay white, and after a 0 the
  // table may be partly filled.
  int Read(const std::string& path, RGBQUAD* table);
  // Read on the file's content.
  static int ReadText(std::string_view text, RGBQUAD* table);
  // 1 when the file now holds the first count entries. The old file stays as it was unless the
  // whole new one was written.
  BOOL Write(const std::string& path, const RGBQUAD* table, int count);
  // 1 when the first count entries agree in red, green and blue.
  static BOOL Compare(const RGBQUAD* a, const RGBQUAD* b, int count);

  void GetFolder(std::string& out);
  // The folder of `folder` (the palette folder when null; a given folder ends in '/') followed by
  // the file name of `name`, whose own folders are dropped.
  void MakePath(std::string& out, const std::string& name, const char* folder = nullptr);
  void GetDefaultPath(std::string& out);
  // The palette files (extension ".PAL" in any case, no folders) of the folder (the palette folder
  // when null), sorted by name; count is their number.
  std::vector<FileName> FindFiles(int& count, const char* folder = nullptr);

 private:
  std::string folder_;
};

}  // namespace img
