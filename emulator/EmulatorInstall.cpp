// Apart from the backend itself, so that the backend module does not carry a Still Image stand-in
// of its own.

#include "emulator/EmulatorBackend.h"

namespace emu {

std::shared_ptr<CEmulatorBackend> InstallEmulatorBackend() {
  static const auto backend = std::make_shared<CEmulatorBackend>();
  plat::RegisterStillImageBackend("emulator", backend);
  return backend;
}

}  // namespace emu
