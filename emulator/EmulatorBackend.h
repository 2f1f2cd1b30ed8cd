#pragma once
// The emulated scanners behind the Still Image stand-in.

#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "emulator/RawPort.h"
#include "platform/devices/StillImage.h"

namespace emu {

// Stands an emulated scanner behind every entry of the Still Image device file; the same entry
// keeps the same scanner for the life of the process.
class CEmulatorBackend : public plat::StillImageBackend {
 public:
  std::shared_ptr<plat::StiDevicePort> Connect(const plat::StiDeviceEntry& entry) override;
  // The scanner behind a device, created on first use; null for a model the table does not know.
  std::shared_ptr<CEmulatedScanner> ScannerFor(const plat::StiDeviceEntry& entry);
  std::shared_ptr<CEmulatedScanner> ScannerByName(const std::string& internalName);
  // Forgets every scanner: the next connection starts afresh.
  void Reset();

 private:
  std::mutex mutex_;
  std::vector<std::pair<std::string, std::shared_ptr<CRawPort>>> ports_;
};

// Registers one process-wide emulator backend in this process's Still Image stand-in, in place of
// the backend module, and returns it: tests reach the scanners behind the devices through it.
std::shared_ptr<CEmulatorBackend> InstallEmulatorBackend();

}  // namespace emu
