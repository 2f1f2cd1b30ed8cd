#pragma once
// Emulated scanners for a benchmark's whole run: the Still Image device file with the given
// entries and the library's folders in a private folder, removed again at the end.

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "emulator/EmulatorBackend.h"
#include "platform/devices/StillImage.h"

class EmulatedBenchDevices {
 public:
  // `entries`: the device file's text ("[scanner]\nmodel = ...\n..." for each scanner).
  EmulatedBenchDevices(const std::string& entries, const std::string& prefix) {
    std::string pattern = (std::filesystem::temp_directory_path() / (prefix + "XXXXXX")).string();
    if (mkdtemp(pattern.data())) dir_ = pattern;
    setenv("XDG_RUNTIME_DIR", dir_.c_str(), 1);
    setenv("XDG_CONFIG_HOME", dir_.c_str(), 1);
    setenv("XDG_CACHE_HOME", dir_.c_str(), 1);
    const std::filesystem::path file = dir_ / "devices.conf";
    setenv("KELDA_STILL_IMAGE_DEVICES", file.c_str(), 1);
    std::ofstream(file, std::ios::binary) << entries;
    backend_ = emu::InstallEmulatorBackend();
    backend_->Reset();
    for (const auto& device : plat::ParseStillImageDeviceFile(entries)) backend_->ScannerFor(device);
  }
  ~EmulatedBenchDevices() {
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }
  EmulatedBenchDevices(const EmulatedBenchDevices&) = delete;
  EmulatedBenchDevices& operator=(const EmulatedBenchDevices&) = delete;
  const std::filesystem::path& Dir() const { return dir_; }

 private:
  std::filesystem::path dir_;
  std::shared_ptr<emu::CEmulatorBackend> backend_;
};
