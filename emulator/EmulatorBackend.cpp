#include "emulator/EmulatorBackend.h"

namespace emu {
namespace {

// A device is told apart by its name and the model behind it, so that a device file that names
// another model under the same entry gets a new scanner.
std::string Key(const plat::StiDeviceEntry& entry) { return entry.info.internalName + "|" + entry.model; }

}  // namespace

std::shared_ptr<plat::StiDevicePort> CEmulatorBackend::Connect(const plat::StiDeviceEntry& entry) {
  std::lock_guard lock(mutex_);
  for (const auto& [name, port] : ports_) {
    if (name == Key(entry)) return port;
  }
  auto scanner = CEmulatedScanner::ForModel(entry.model);
  if (!scanner) return nullptr;
  auto port = std::make_shared<CRawPort>(std::shared_ptr<CEmulatedScanner>(std::move(scanner)));
  ports_.emplace_back(Key(entry), port);
  return port;
}

std::shared_ptr<CEmulatedScanner> CEmulatorBackend::ScannerFor(const plat::StiDeviceEntry& entry) {
  const auto port = std::static_pointer_cast<CRawPort>(Connect(entry));
  if (!port) return nullptr;
  return std::shared_ptr<CEmulatedScanner>(port, &port->Scanner());
}

std::shared_ptr<CEmulatedScanner> CEmulatorBackend::ScannerByName(const std::string& internalName) {
  std::lock_guard lock(mutex_);
  for (const auto& [name, port] : ports_) {
    if (name.compare(0, internalName.size() + 1, internalName + "|") == 0) return std::shared_ptr<CEmulatedScanner>(port, &port->Scanner());
  }
  return nullptr;
}

void CEmulatorBackend::Reset() {
  std::lock_guard lock(mutex_);
  ports_.clear();
}

}  // namespace emu
