#pragma once
// File operations the programs ask of the shell, without a window system.

#include <string>

namespace plat {

// Renames a file or folder, never replacing an existing target: false (with errno's text in
// *error when given) when the target exists or the rename fails; nothing then changes.
bool RenameNoReplace(const std::string& from, const std::string& to, std::string* error = nullptr);

}  // namespace plat
