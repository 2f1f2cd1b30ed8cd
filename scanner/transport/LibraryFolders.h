#pragma once
// The per-user folders the library writes into.

#include <filesystem>

namespace nk {

// The per-user runtime folder, else the per-user cache folder; empty when neither can be had.
std::filesystem::path PrivateLogFolder();

}  // namespace nk
