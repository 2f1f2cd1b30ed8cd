#pragma once
// The temporary files that killed runs of kelda left behind (a save's, a profile or settings
// writer's), removed at start once they are a day old.

#include <filesystem>

namespace kelda {

// The profile's folder, the data folder with its settings-set folders, and the document folder.
void RemoveStaleFilesAtStart(const std::filesystem::path& profileFolder);

}  // namespace kelda
