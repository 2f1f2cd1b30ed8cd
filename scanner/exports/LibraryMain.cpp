// Loading and unloading of the library.

#include "emulator/EmulatorBackend.h"
#include "scanner/include/norvik32.h"

namespace {

// The Still Image stand-in reaches its devices through the emulated scanners.
__attribute__((constructor)) void LibraryAttach() { emu::InstallEmulatorBackend(); }

__attribute__((destructor)) void LibraryDetach() { NKClose(); }

}  // namespace
