#pragma once
// The program's data folder, set once by start-up before any image operation runs. Until then it
// is the per-user data folder. The path always ends in '/'.

#include <string>

namespace img {

const std::string& DataFolderPath();
// An empty folder goes back to the default; a missing final '/' is added.
void SetDataFolderPath(const std::string& folder);

}  // namespace img
