#pragma once
// The per-user folders of the XDG base-directory layout, and the folders the program and its
// libraries were loaded from. Each function answers an empty path when the folder cannot be found.

#include <filesystem>
#include <system_error>

namespace plat {

// $HOME when it is absolute, else the home folder of the password database.
std::filesystem::path HomeFolder();

// $XDG_DATA_HOME, else ~/.local/share.
std::filesystem::path AppDataFolder();
// XDG_DOCUMENTS_DIR of $XDG_CONFIG_HOME/user-dirs.dirs, else ~/Documents.
std::filesystem::path DocumentsFolder();
// $XDG_CONFIG_HOME, else ~/.config.
std::filesystem::path ConfigFolder();
// $XDG_CACHE_HOME, else ~/.cache.
std::filesystem::path CacheFolder();
// $XDG_RUNTIME_DIR when it is a folder that only we can reach, else a private folder of ours
// under TempFolder(), made with mode 0700 when missing. Empty when neither can be trusted.
std::filesystem::path RuntimeFolder();

// Makes the folder and its missing parents (new ones with mode 0700). True when it exists as a
// folder afterwards.
bool MakeFolders(const std::filesystem::path& folder, std::error_code& ec);
bool MakeFolders(const std::filesystem::path& folder);

// The running program's file (/proc/self/exe) and the folder holding it.
std::filesystem::path ProgramPath();
std::filesystem::path ProgramFolder();
// The folder of the shared object (or program) whose image holds the address: a library passes
// the address of one of its own functions to find the folder it was loaded from.
std::filesystem::path ModuleFolder(const void* addressInside);

}  // namespace plat
