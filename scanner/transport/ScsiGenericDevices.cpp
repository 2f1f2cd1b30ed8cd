/*
 * Finds SCSI generic nodes by walking sysfs and carries the open, SG_IO and close calls to them.
 * ListScsiGenericNodes reads each entry's address, keeps those with a device file and sorts them;
 * the host list rests on that order. The two roots and the system in use sit in one shared record
 * behind a mutex.
 */
#include "scanner/transport/ScsiGenericDevices.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <mutex>
#include <tuple>

namespace nk {
namespace {

namespace fs = std::filesystem;

class RealSystem final : public ScsiGenericSystem {
 public:
  int Open(const fs::path& node) override {
    const int fd = ::open(node.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    return fd >= 0 ? fd : -errno;
  }
  // A result of 0 says only that the request went through; the device's own verdict is in the
  // request's status fields.
  int Execute(int fd, sg_io_hdr_t& request) override { return ::ioctl(fd, SG_IO, &request) == 0 ? 0 : -errno; }
  void Close(int fd) override { ::close(fd); }
};

struct Roots {
  std::mutex mutex;
  fs::path dev = "/dev";
  fs::path sys = "/sys";
  ScsiGenericSystem* system = nullptr;
};

// Allocated once and never freed, so the record still stands while static objects are destroyed at
// exit.
Roots& TheRoots() {
  static Roots* const roots = new Roots();
  return *roots;
}

// The whole text must be one number: "5x" stops before the end and "-1" is below zero, so both
// fail.
bool ParseField(std::string_view text, int32_t* out) {
  if (text.empty()) return false;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), *out);
  return ec == std::errc{} && end == text.data() + text.size() && *out >= 0;
}

}  // namespace

void SetScsiGenericRoots(const fs::path& devRoot, const fs::path& sysRoot) {
  std::lock_guard lock(TheRoots().mutex);
  TheRoots().dev = devRoot;
  TheRoots().sys = sysRoot;
}

ScsiGenericSystem& CurrentScsiGenericSystem() {
  static RealSystem real;
  std::lock_guard lock(TheRoots().mutex);
  return TheRoots().system ? *TheRoots().system : real;
}

void SetScsiGenericSystem(ScsiGenericSystem* system) {
  std::lock_guard lock(TheRoots().mutex);
  TheRoots().system = system;
}

bool ParseScsiAddress(const std::string& text, ScsiGenericNode* node) {
  int32_t fields[4] = {};
  std::string_view rest = text;
  for (int i = 0; i < 4; ++i) {
    const size_t colon = rest.find(':');
    // The first three fields need a colon after them and the fourth must have none: "2:0:5" and
    // "2:0:5:0:1" both fail.
    if ((i < 3) != (colon != std::string_view::npos)) return false;
    if (!ParseField(rest.substr(0, colon), &fields[i])) return false;
    rest = i < 3 ? rest.substr(colon + 1) : std::string_view{};
  }
  node->host = fields[0];
  node->channel = fields[1];
  node->target = fields[2];
  node->lun = fields[3];
  return true;
}

std::vector<ScsiGenericNode> ListScsiGenericNodes() {
  fs::path dev, sys;
  {
    // The roots are copied under the lock so that the directory walk runs without it.
    std::lock_guard lock(TheRoots().mutex);
    dev = TheRoots().dev;
    sys = TheRoots().sys;
  }
  std::vector<ScsiGenericNode> nodes;
  std::error_code ec;
  for (fs::directory_iterator it(sys / "class" / "scsi_generic", ec), end; !ec && it != end; it.increment(ec)) {
    // Each entry's "device" link ends in the SCSI address of the device behind the node.
    const fs::path link = fs::read_symlink(it->path() / "device", ec);
    if (ec) {
      ec.clear();
      continue;
    }
    ScsiGenericNode node;
    if (!ParseScsiAddress(link.filename().string(), &node)) continue;
    node.device = dev / it->path().filename();
    if (!fs::exists(node.device, ec)) {
      ec.clear();
      continue;
    }
    nodes.push_back(node);
  }
  std::sort(nodes.begin(), nodes.end(), [](const ScsiGenericNode& a, const ScsiGenericNode& b) {
    return std::tie(a.host, a.channel, a.target, a.lun) < std::tie(b.host, b.channel, b.target, b.lun);
  });
  return nodes;
}

std::vector<int32_t> ScsiGenericHosts() {
  std::vector<int32_t> hosts;
  for (const ScsiGenericNode& node : ListScsiGenericNodes()) {
    // The nodes come sorted by host, so comparing with the last entry is enough: hosts 2, 2, 5
    // give 2, 5.
    if (hosts.empty() || hosts.back() != node.host) hosts.push_back(node.host);
  }
  return hosts;
}

// The answer points into the caller's vector and is good only while that vector lives unchanged.
const ScsiGenericNode* FindScsiGenericNode(const std::vector<ScsiGenericNode>& nodes, int32_t host, int32_t target) {
  for (const ScsiGenericNode& node : nodes) {
    if (node.host == host && node.channel == 0 && node.target == target && node.lun == 0) return &node;
  }
  return nullptr;
}

}  // namespace nk
