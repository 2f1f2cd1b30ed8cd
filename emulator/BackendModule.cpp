// The device backend module stidevice_emulator.so: the Still Image stand-in loads it for device
// entries that name the emulator.

#include <new>

#include "emulator/EmulatorBackend.h"

extern "C" __attribute__((visibility("default"))) plat::StillImageBackend* KeldaStillImageBackend() noexcept {
  // Never destroyed: device objects of the library may be released while the process exits.
  static emu::CEmulatorBackend* const backend = new (std::nothrow) emu::CEmulatorBackend();
  return backend;
}
