#pragma once
// Which plug-in serves a file type code, and where it is loaded from: the folder that holds the
// dispatcher, never the system's library search path.

#include <string>

namespace flt {

// The plug-in's file name for a type code below FLT_TYPE_LIMIT.
const char* FilterLibraryName(int type);

// folder + name, or "" when the path would not fit in `limit` characters.
std::string FilterLibraryPath(const std::string& folder, int type, size_t limit);

// The folder (with its trailing '/') of the shared object that holds `address`, or "".
std::string ModuleFolder(const void* address);

}  // namespace flt
