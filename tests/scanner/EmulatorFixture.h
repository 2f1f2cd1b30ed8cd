#pragma once
// Tests with emulated scanners behind the Still Image stand-in and a private folder for the device
// file; EmulatorFixture adds a manual clock, so that the library's waits cost nothing.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "emulator/EmulatorBackend.h"
#include "platform/core/Clock.h"
#include "scanner/transport/ScsiGenericDevices.h"
#include "tests/scanner/EmulatedDevices.h"

class EmulatedScanners : public ::testing::Test {
 protected:
  void SetUp() override {
    backend_ = emu::InstallEmulatorBackend();
    backend_->Reset();
    // The SCSI transports see no device of the machine, only this test's empty folders.
    nk::SetScsiGenericRoots(devices_.Dir() / "dev", devices_.Dir() / "sys");
  }
  void TearDown() override { nk::SetScsiGenericRoots("/dev", "/sys"); }
  std::shared_ptr<emu::CEmulatedScanner> Emulated(size_t index = 0) {
    return backend_->ScannerByName("emulated-" + std::to_string(index));
  }
  static bool Contains(const std::vector<BYTE>& opcodes, BYTE opcode) {
    return std::find(opcodes.begin(), opcodes.end(), opcode) != opcodes.end();
  }
  // One scanner of a model as the only device; its emulated scanner exists before the library
  // looks at it, so that a test can script it first.
  std::shared_ptr<emu::CEmulatedScanner> Attach(const std::string& model, const std::string& bus = "usb") {
    const std::string entry = EmulatedDevices::Scanner(model, bus, 0, StillImageVendor(model));
    devices_.Write(entry);
    return backend_->ScannerFor(plat::ParseStillImageDeviceFile(entry)[0]);
  }
  // The Still Image vendor description under which each brand lists its scanners.
  static std::string StillImageVendor(const std::string& model) {
    if (model.rfind("H4", 0) == 0) return "HUX";
    if (model.rfind("JK", 0) == 0) return "Ubo";
    return "Veltrane";
  }

  EmulatedDevices devices_;
  std::shared_ptr<emu::CEmulatorBackend> backend_;
};

class EmulatorFixture : public EmulatedScanners {
 protected:
  plat::ManualClock clock_;
  plat::ScopedClock useClock_{clock_};
};
