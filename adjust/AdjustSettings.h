// The calibration program's connection settings: the "Scan" section of its profile, read once at
// the view's first update and written back only by the model set-up's OK.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace plat {
class Profile;
}

namespace adjust {

inline constexpr const char* kProfileKey = "Veltrane";
inline constexpr const char* kProfileProgram = "Scanner Adjustment";
inline constexpr const char* kScanSection = "Scan";
inline constexpr const char* kWorkspaceSection = "MFCBase";
// The computer name used when the host's name cannot be had in the 15 characters allowed.
inline constexpr const char* kFallbackComputerName = "VELTRANE";

struct ScanSettings {
  int model = -1;
  bool autoModelDetect = false;
  int scsiId = -1;
  bool autoScsiDetect = false;
  int interfaceNo = 0;
  std::string ipAddress;
  std::string scannerName;
  std::string computerName;
  bool networkConnect = false;
  uint32_t address = 0;
  std::array<uint8_t, 6> mac{};
};

// The interface a model code can use: USB models keep 4 or 5, models behind a device server get
// 6, every other code 0.
int NormaliseInterface(int model, int interfaceNo);

// Reads the "Scan" values with their defaults: the id -1 when the search is on, model 36 as 22,
// the interface normalised for the model. The computer name is left alone.
ScanSettings LoadScanSettings(const plat::Profile& profile);

// Writes every "Scan" value; false when a write did not reach the profile.
bool WriteScanSettings(plat::Profile& profile, const ScanSettings& settings);

// The computer name from a host name: the fallback when empty or longer than 15 characters.
std::string ComputerNameFromHost(std::string_view host);
// The computer name of this machine.
std::string LocalComputerName();

}  // namespace adjust
