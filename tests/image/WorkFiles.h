#pragma once
// Work files of the image model in tests: a folder of a test's own, and how many files it holds.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <system_error>

#include "image/Dib.h"
#include "image/ImageSettings.h"

inline int CountFiles(const std::filesystem::path& dir) {
  int n = 0;
  for (const auto& e : std::filesystem::directory_iterator(dir)) n += e.is_regular_file();
  return n;
}

// A fresh folder that the images keep their work files in (named "TST...") from Open on. When it
// goes, the work-file options are cleared, work files go back to their usual place and the folder
// goes with what is left in it.
class WorkFileFolder {
 public:
  WorkFileFolder() = default;
  WorkFileFolder(const WorkFileFolder&) = delete;
  WorkFileFolder& operator=(const WorkFileFolder&) = delete;
  ~WorkFileFolder() {
    if (path_.empty()) return;
    img::CImageSettings::SetOptions(0);
    img::CDib::SetWorkFileLocation("", "VEL");
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  // For a fixture's SetUp, under ASSERT_NO_FATAL_FAILURE.
  void Open() {
    char tmpl[] = "/tmp/kelda-workfiles-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    path_ = tmpl;
    ASSERT_EQ(img::CDib::SetWorkFileLocation(path_.c_str(), "TST"), 1);
  }
  const std::filesystem::path& Path() const { return path_; }

 private:
  std::filesystem::path path_;
};
