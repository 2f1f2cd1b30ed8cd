/*
 * Moves the scanner connection settings between the profile and a ScanSettings value, and derives
 * a short computer name from the host's name. Loading reads raw values first and then corrects
 * them: the SCSI id, then the model, then the interface, which depends on the model. Writing
 * stores the values as they stand.
 */
#include "adjust/AdjustSettings.h"

#include <unistd.h>

#include "platform/core/Profile.h"

namespace adjust {

namespace {

bool KeepsUsb(int m) {
  return (m >= 18 && m <= 34 && m % 2 == 0) || (m >= 41 && m <= 47) || m == 57 || m == 58 ||
         (m >= 61 && m <= 63);
}

bool BehindDeviceServer(int m) {
  return (m >= 19 && m <= 33 && m % 2 == 1) || (m >= 35 && m <= 40) || (m >= 48 && m <= 56);
}

std::string NodeName(int i) { return "Node Address " + std::to_string(i); }

}  // namespace

// Code 22 with interface 0 gives 4 and with 5 keeps 5; code 19 gives 6 whatever was stored; code
// 60 is in neither group and gives 0.
int NormaliseInterface(int model, int interfaceNo) {
  if (KeepsUsb(model)) return interfaceNo == 4 || interfaceNo == 5 ? interfaceNo : 4;
  if (BehindDeviceServer(model)) return 6;
  return 0;
}

ScanSettings LoadScanSettings(const plat::Profile& p) {
  ScanSettings s;
  s.model = p.GetInt(kScanSection, "Scanner", 61);
  s.autoModelDetect = p.GetInt(kScanSection, "Auto Model Detect", 1) != 0;
  s.networkConnect = p.GetInt(kScanSection, "Network Connect", 0) != 0;
  s.interfaceNo = p.GetInt(kScanSection, "Interface", 0);
  s.scsiId = p.GetInt(kScanSection, "SCSI ID", 5);
  s.autoScsiDetect = p.GetInt(kScanSection, "Auto SCSI Detect", 1) != 0;
  s.ipAddress = p.GetString(kScanSection, "IP Address", "");
  s.scannerName = p.GetString(kScanSection, "Scanner Name", "");
  // The address is stored as an int, so one with its top bit set is negative there; the cast
  // brings back the unsigned value.
  s.address = static_cast<uint32_t>(p.GetInt(kScanSection, "Address", 0));
  for (int i = 0; i < 6; ++i) s.mac[i] = static_cast<uint8_t>(p.GetInt(kScanSection, NodeName(i), 0));
  if (s.autoScsiDetect) s.scsiId = -1;
  // This must come before the interface is chosen: 36 alone would get 6, but as 22 it gets 4 or 5.
  if (s.model == 36) s.model = 22;
  s.interfaceNo = NormaliseInterface(s.model, s.interfaceNo);
  return s;
}

bool WriteScanSettings(plat::Profile& p, const ScanSettings& s) {
  p.BeginBatch();
  p.WriteInt(kScanSection, "Scanner", s.model);
  p.WriteInt(kScanSection, "Auto Model Detect", s.autoModelDetect ? 1 : 0);
  p.WriteInt(kScanSection, "Network Connect", s.networkConnect ? 1 : 0);
  p.WriteInt(kScanSection, "Interface", s.interfaceNo);
  p.WriteInt(kScanSection, "SCSI ID", s.scsiId);
  p.WriteInt(kScanSection, "Auto SCSI Detect", s.autoScsiDetect ? 1 : 0);
  p.WriteString(kScanSection, "IP Address", s.ipAddress);
  p.WriteString(kScanSection, "Scanner Name", s.scannerName);
  p.WriteInt(kScanSection, "Address", static_cast<int>(s.address));
  for (int i = 0; i < 6; ++i) p.WriteInt(kScanSection, NodeName(i), s.mac[i]);
  return p.EndBatch();
}

std::string ComputerNameFromHost(std::string_view host) {
  // A name of 16 characters is replaced as a whole, not cut to 15.
  if (host.empty() || host.size() > 15) return kFallbackComputerName;
  return std::string(host);
}

std::string LocalComputerName() {
  char buf[256] = {};
  // One byte less than the zeroed buffer is offered, so the name is terminated in any case.
  if (gethostname(buf, sizeof buf - 1) != 0) return kFallbackComputerName;
  return ComputerNameFromHost(buf);
}

}  // namespace adjust
