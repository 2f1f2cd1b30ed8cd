#pragma once
// The program's data folder and its default document folder, each set once by start-up before
// any image operation or scan settings record needs it. Until then they are the per-user data and
// documents folders. Both paths always end in '/'.

#include <string>

namespace img {

const std::string& DataFolderPath();
// An empty folder goes back to the default; a missing final '/' is added.
void SetDataFolderPath(const std::string& folder);

const std::string& DefaultDocumentFolderPath();
// An empty folder goes back to the default; a missing final '/' is added.
void SetDefaultDocumentFolderPath(const std::string& folder);

}  // namespace img
