#include "app/StaleFiles.h"

#include <chrono>
#include <system_error>

#include "image/DataFolder.h"
#include "platform/core/TempFile.h"

namespace kelda {
namespace {

constexpr std::chrono::hours kStaleAge{24};
// The filters' saves: VELXXXXXX.tmp beside the file saved.
constexpr const char* kSavePrefix = "VEL";
constexpr const char* kTempSuffix = ".tmp";

// The hidden ".<file>.XXXXXX.tmp" of an atomic replacement (profile, settings files).
void RemoveReplacements(const std::filesystem::path& folder) {
  plat::RemoveStaleTempFiles(folder, "", kTempSuffix, kStaleAge);
}

}  // namespace

void RemoveStaleFilesAtStart(const std::filesystem::path& profileFolder) {
  if (!profileFolder.empty()) RemoveReplacements(profileFolder);
  const std::filesystem::path data = img::DataFolderPath();
  if (!data.empty()) {
    RemoveReplacements(data);
    // One folder of settings sets per model.
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(data / "Scan Settings", ec))
      if (entry.is_directory(ec) && !entry.is_symlink(ec)) RemoveReplacements(entry.path());
  }
  const std::filesystem::path documents = img::DefaultDocumentFolderPath();
  if (!documents.empty()) plat::RemoveStaleTempFiles(documents, kSavePrefix, kTempSuffix, kStaleAge);
}

}  // namespace kelda
