/*
 * Gives a test its own temporary folder, points three environment variables at it and deletes it
 * at the end. Tests join entries from Scanner() and pass them to Write(), which replaces the whole
 * device file. The variables belong to the process, so of two objects alive at once the later one
 * decides the folder for both.
 */
#pragma once
// A private folder for one test: the Still Image device file, the runtime folder (library lock
// and trace log) and the configuration folder all point into it.

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>

class EmulatedDevices {
 public:
  EmulatedDevices() {
    std::string pattern = (std::filesystem::temp_directory_path() / "nkdevXXXXXX").string();
    // mkdtemp() replaces the X letters inside pattern itself, so pattern holds the real path
    // afterwards.
    if (mkdtemp(pattern.data())) dir_ = pattern;
    setenv("XDG_RUNTIME_DIR", dir_.c_str(), 1);
    setenv("XDG_CONFIG_HOME", dir_.c_str(), 1);
    setenv("KELDA_STILL_IMAGE_DEVICES", DeviceFile().c_str(), 1);
  }
  ~EmulatedDevices() {
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }
  // A copy would delete the folder while the other object still uses it.
  EmulatedDevices(const EmulatedDevices&) = delete;
  EmulatedDevices& operator=(const EmulatedDevices&) = delete;

  const std::filesystem::path& Dir() const { return dir_; }
  std::filesystem::path DeviceFile() const { return dir_ / "devices.conf"; }
  std::filesystem::path TraceLog() const { return dir_ / "NORVIK32.LOG"; }

  void Write(const std::string& text) const { std::ofstream(DeviceFile(), std::ios::binary) << text; }

  // One "[scanner]" entry.
  static std::string Scanner(const std::string& model, const std::string& bus = "usb", int target = 0,
                             const std::string& vendor = "Veltrane") {
    return "[scanner]\nbackend = emulator\nmodel = " + model + "\nbus = " + bus + "\ntarget = " + std::to_string(target) +
           "\nvendor = " + vendor + "\n";
  }

  std::string ReadTraceLog() const {
    std::ifstream in(TraceLog(), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

 private:
  std::filesystem::path dir_;
};
