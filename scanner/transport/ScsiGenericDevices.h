#pragma once
// The SCSI generic devices of the system (/dev/sg*), as sysfs places them on host adapters, and
// the one system call that carries a command block to them. Both roots and the system calls can
// be put elsewhere by tests.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include <scsi/sg.h>

namespace nk {

struct ScsiGenericNode {
  int32_t host = 0;
  int32_t channel = 0;
  int32_t target = 0;
  int32_t lun = 0;
  std::filesystem::path device;  // the node below the device root
};

// The device root (normally /dev) and the sysfs root (normally /sys).
void SetScsiGenericRoots(const std::filesystem::path& devRoot, const std::filesystem::path& sysRoot);

// Every node that sysfs lists under class/scsi_generic and whose device file exists, by host,
// channel, target and LUN.
std::vector<ScsiGenericNode> ListScsiGenericNodes();
// The distinct host numbers of those nodes, rising.
std::vector<int32_t> ScsiGenericHosts();
// The node of a host and target on channel 0, LUN 0; null when there is none.
const ScsiGenericNode* FindScsiGenericNode(const std::vector<ScsiGenericNode>& nodes, int32_t host, int32_t target);

// The system calls of the transports: open a node for reading and writing, SG_IO, close. Open
// answers a descriptor or -errno, Execute 0 or -errno.
class ScsiGenericSystem {
 public:
  virtual ~ScsiGenericSystem() = default;
  virtual int Open(const std::filesystem::path& node) = 0;
  virtual int Execute(int fd, sg_io_hdr_t& request) = 0;
  virtual void Close(int fd) = 0;
};

ScsiGenericSystem& CurrentScsiGenericSystem();
// Puts a system of a test's own in place (null restores the real one).
void SetScsiGenericSystem(ScsiGenericSystem* system);

// "H:C:T:L" as sysfs names a SCSI device; false for anything else.
bool ParseScsiAddress(const std::string& text, ScsiGenericNode* node);

}  // namespace nk
