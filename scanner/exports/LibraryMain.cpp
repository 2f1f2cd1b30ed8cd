// Unloading of the library.

#include "scanner/include/norvik32.h"

namespace {

__attribute__((destructor)) void LibraryDetach() { NKClose(); }

}  // namespace
