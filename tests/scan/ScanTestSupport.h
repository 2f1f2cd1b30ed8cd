/*
 * A DataFolder points the data and document folders at its own TestFolder for as long as it lives,
 * and Slurp and Spit read and write whole files in binary mode, so text compares byte for byte.
 */
#pragma once
// A scratch data folder for the scan settings tests: the record's paths point into it.

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "image/DataFolder.h"
#include "scan/ScanSettings.h"
#include "tests/platform/TestFolder.h"

namespace scantest {

class DataFolder {
 public:
  DataFolder() {
    img::SetDataFolderPath(folder_.path().string());
    img::SetDefaultDocumentFolderPath((folder_.path() / "Documents").string());
  }
  ~DataFolder() {
    // The paths are let go before folder_, since members are destroyed after this body.
    img::SetDataFolderPath("");
    img::SetDefaultDocumentFolderPath("");
  }
  const std::filesystem::path& path() const { return folder_.path(); }

 private:
  TestFolder folder_;
};

// A file that cannot be opened reads as empty text.
inline std::string Slurp(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

inline void Spit(const std::filesystem::path& p, const std::string& text) {
  std::ofstream(p, std::ios::binary) << text;
}

}  // namespace scantest
