/*
 * Turns a text device file into a list of imaging devices and runs commands on them through
 * backends that the program registers or that are loaded as modules. StillImage reads the file
 * once, when it is created; listing and opening devices then find the backend by name, connect the
 * entry and go on only if its port is present. One process-wide registry holds the backends and a
 * lock state per device name, so device objects made by different StillImage objects still exclude
 * each other. Callers take LockDevice around their commands; the raw calls do not look at the
 * lock.
 */
#include "platform/devices/StillImage.h"

#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <mutex>

#include "platform/core/AtomicFile.h"
#include "platform/core/KnownFolders.h"
#include "platform/core/Profile.h"

namespace plat {

// Shared by the device objects of one internal name. `owner` is null while the device is free and
// is only compared with `this`, never followed; `mutex` guards it and `notifications`.
struct StiDeviceState {
  std::mutex mutex;
  std::condition_variable released;
  const StiDevice* owner = nullptr;
  bool notifications = true;
};

namespace {

// A longer file is cut after 1048576 bytes, and the part that was read is still parsed.
constexpr size_t kMaxDeviceFileBytes = 1 << 20;

constexpr size_t kMaxBackendName = 32;

constexpr const char* kLaunchSection = "Launch Applications";

struct Registry {
  std::mutex mutex;
  // Registered backends, and the modules tried: null where a module is missing or unusable.
  std::map<std::string, std::shared_ptr<StillImageBackend>> backends;
  // Entries are made on first use and stay, so a device's notification switch outlives its device
  // objects.
  std::map<std::string, std::shared_ptr<StiDeviceState>> devices;
};

// Never destroyed: device objects may still be released while the process exits.
Registry& TheRegistry() {
  static Registry* const registry = new Registry();
  return *registry;
}

// Backends come only from this library's folder, never from the loader's search path: a device
// file must not be able to make the process run code from elsewhere.
std::shared_ptr<StillImageBackend> LoadBackendModule(const std::string& name) {
  // Its address lies inside this library, which tells ModuleFolder whose folder is wanted.
  static const int anchor = 0;
  const std::filesystem::path path = StillImageBackendModulePath(ModuleFolder(&anchor), name);
  if (path.empty()) return nullptr;
  // RTLD_NOW makes a module with unresolved functions fail here rather than at a later call;
  // RTLD_LOCAL keeps its symbols from being used to resolve those of modules loaded afterwards.
  void* handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle) return nullptr;
  const auto entry = reinterpret_cast<StillImageBackendEntry>(::dlsym(handle, kStillImageBackendEntry));
  StillImageBackend* backend = entry ? entry() : nullptr;
  if (!backend) {
    ::dlclose(handle);
    return nullptr;
  }
  // The module stays loaded: the backend and the ports it hands out live in it.
  return std::shared_ptr<StillImageBackend>(backend, [](StillImageBackend*) {});
}

// The result is stored even when it is null, so a missing module is not looked for again until
// RegisterStillImageBackend replaces or erases the entry. The registry mutex is held across the
// load: a module's entry function that called RegisterStillImageBackend would wait for it forever.
std::shared_ptr<StillImageBackend> Backend(const std::string& name) {
  Registry& registry = TheRegistry();
  std::lock_guard lock(registry.mutex);
  if (auto found = registry.backends.find(name); found != registry.backends.end()) return found->second;
  auto backend = IsStillImageBackendName(name) ? LoadBackendModule(name) : nullptr;
  registry.backends[name] = backend;
  return backend;
}

std::shared_ptr<StiDeviceState> SharedState(const std::string& name) {
  Registry& registry = TheRegistry();
  std::lock_guard lock(registry.mutex);
  auto& slot = registry.devices[name];
  if (!slot) slot = std::make_shared<StiDeviceState>();
  return slot;
}

std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

// At most three digits keep the value below 1000, so it cannot overflow before the range check:
// "255" goes 2, 25, 255 and passes, "256" fails. `out` is written only on success.
bool ParseTarget(std::string_view text, BYTE* out) {
  if (text.empty() || text.size() > 3) return false;
  unsigned value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + static_cast<unsigned>(c - '0');
  }
  if (value > 255) return false;
  *out = static_cast<BYTE>(value);
  return true;
}

// An unknown bus returns false before `info` is touched, so the entry keeps the bus it had. Only
// scsi sets the low 16 bits, which Escape tests: it gives 0x00010001, the other two 0x00010000.
bool ApplyBus(std::string_view bus, StiDeviceInfo& info) {
  if (bus == "usb") {
    info.hardwareConfiguration = kStiHwConfigUsb;
    info.deviceType = kStiDeviceTypeScanner << 16;
  } else if (bus == "scsi") {
    info.hardwareConfiguration = kStiHwConfigScsi;
    info.deviceType = (kStiDeviceTypeScanner << 16) | kStiSubTypeScsi;
  } else if (bus == "1394") {
    info.hardwareConfiguration = kStiHwConfig1394;
    info.deviceType = kStiDeviceTypeScanner << 16;
  } else {
    return false;
  }
  return true;
}

// Unknown keys and unusable bus or target values do not drop the entry; the field keeps its
// earlier value or its default.
void ApplyKey(std::string_view key, std::string_view value, StiDeviceEntry& entry) {
  if (key == "backend") {
    entry.backend = value;
  } else if (key == "model") {
    entry.model = value;
  } else if (key == "bus") {
    ApplyBus(value, entry.info);
  } else if (key == "target") {
    ParseTarget(value, &entry.targetId);
  } else if (key == "vendor") {
    entry.info.vendorDescription = value;
  } else if (key == "description") {
    entry.info.deviceDescription = value;
  } else if (key == "name") {
    entry.info.localName = value;
  }
}

// Fills the missing texts in an order where each builds on the one before: the description from
// vendor and model, then the local name from the description. An accepted `entry` is moved from,
// so the caller must replace it before filling it again.
void FinishEntry(StiDeviceEntry& entry, size_t index, std::vector<StiDeviceEntry>& out) {
  if (entry.model.empty() || !IsStillImageBackendName(entry.backend)) return;
  if (entry.info.vendorDescription.empty()) entry.info.vendorDescription = "Veltrane";
  if (entry.info.deviceDescription.empty())
    entry.info.deviceDescription = entry.info.vendorDescription + " " + entry.model;
  if (entry.info.localName.empty()) entry.info.localName = entry.info.deviceDescription;
  // The number is the position among accepted entries: if the second of three has no model, the
  // third becomes "emulated-1". Reordering the file therefore changes these names.
  entry.info.internalName = "emulated-" + std::to_string(index);
  out.push_back(std::move(entry));
}

StiDeviceEntry FreshEntry() {
  StiDeviceEntry entry;
  ApplyBus("usb", entry.info);
  return entry;
}

std::vector<StiDeviceEntry> ReadDeviceFile() {
  // A FIFO in the file's place would hold every device search up: only a regular file is read.
  const int fd = OpenRegularFile(StillImageDeviceFilePath(), O_RDONLY);
  if (fd < 0) return {};
  std::string text(kMaxDeviceFileBytes, '\0');
  size_t got = 0;
  // One read may return less than was asked for, so reading goes on until the end of the file, an
  // error or a full buffer. After an error the bytes already read are still used.
  while (got < text.size()) {
    const ssize_t n = ::read(fd, text.data() + got, text.size() - got);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    got += static_cast<size_t>(n);
  }
  ::close(fd);
  text.resize(got);
  return ParseStillImageDeviceFile(text);
}

}  // namespace

void RegisterStillImageBackend(const std::string& name, std::shared_ptr<StillImageBackend> backend) {
  Registry& registry = TheRegistry();
  std::lock_guard lock(registry.mutex);
  if (backend) {
    registry.backends[name] = std::move(backend);
  } else {
    registry.backends.erase(name);
  }
}

bool IsStillImageBackendName(std::string_view name) {
  if (name.empty() || name.size() > kMaxBackendName) return false;
  for (char c : name) {
    if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_')) return false;
  }
  return true;
}

std::filesystem::path StillImageBackendModulePath(const std::filesystem::path& folder, std::string_view name) {
  // A valid name has no slash or dot, so the result lies directly in `folder`. An empty folder
  // would leave a bare file name, which dlopen would look for along the loader's search path.
  if (folder.empty() || !IsStillImageBackendName(name)) return {};
  return folder / ("stidevice_" + std::string(name) + ".so");
}

std::filesystem::path StillImageDeviceFilePath() {
  if (const char* named = std::getenv("KELDA_STILL_IMAGE_DEVICES"); named && named[0]) return named;
  const std::filesystem::path config = ConfigFolder();
  if (config.empty()) return {};
  return config / "Veltrane" / "StillImageDevices.conf";
}

std::vector<StiDeviceEntry> ParseStillImageDeviceFile(std::string_view text) {
  std::vector<StiDeviceEntry> out;
  StiDeviceEntry entry = FreshEntry();
  bool inEntry = false;
  while (!text.empty()) {
    const size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text = (end == std::string_view::npos) ? std::string_view{} : text.substr(end + 1);
    // Comments are cut before the line is split, so a value can contain neither '#' nor ';'.
    if (const size_t comment = line.find_first_of("#;"); comment != std::string_view::npos)
      line = line.substr(0, comment);
    line = Trim(line);
    if (line.empty()) continue;
    if (line == "[scanner]") {
      if (inEntry) FinishEntry(entry, out.size(), out);
      entry = FreshEntry();
      inEntry = true;
      continue;
    }
    const size_t equals = line.find('=');
    // Lines ahead of the first "[scanner]" belong to no entry. The split is at the first '=', so
    // "name = a=b" gives the value "a=b".
    if (!inEntry || equals == std::string_view::npos) continue;
    ApplyKey(Trim(line.substr(0, equals)), Trim(line.substr(equals + 1)), entry);
  }
  // No further header follows the last entry to finish it.
  if (inEntry) FinishEntry(entry, out.size(), out);
  return out;
}

HRESULT StillImage::Create(DWORD version, std::unique_ptr<StillImage>* out) {
  if (!out) return kStiErrBadParameter;
  // Emptied before the checks that can fail, so an error never leaves an older object in `out`.
  out->reset();
  if (version < 2) return kStiErrNotSupported;
  std::unique_ptr<StillImage> made(new StillImage());
  made->entries_ = ReadDeviceFile();
  *out = std::move(made);
  return kStiOk;
}

HRESULT StillImage::GetDeviceList(std::vector<StiDeviceInfo>* devices) {
  if (!devices) return kStiErrBadParameter;
  devices->clear();
  for (const StiDeviceEntry& entry : entries_) {
    // A missing backend only leaves its devices out of the list. Presence is asked again on each
    // call, while the entries stay those read at creation.
    const auto backend = Backend(entry.backend);
    if (!backend) continue;
    const auto port = backend->Connect(entry);
    if (port && port->Present()) devices->push_back(entry.info);
  }
  return kStiOk;
}

HRESULT StillImage::CreateDevice(const std::string& internalName, DWORD, std::unique_ptr<StiDevice>* out) {
  if (!out) return kStiErrBadParameter;
  out->reset();
  for (const StiDeviceEntry& entry : entries_) {
    if (entry.info.internalName != internalName) continue;
    const auto backend = Backend(entry.backend);
    auto port = backend ? backend->Connect(entry) : nullptr;
    // A missing backend, a missing port and an absent device give the caller the same answer as an
    // unknown name.
    if (!port || !port->Present()) return kStiErrDeviceGone;
    out->reset(new StiDevice(entry, std::move(port), SharedState(internalName)));
    return kStiOk;
  }
  return kStiErrDeviceGone;
}

HRESULT StillImage::EnableHwNotifications(const std::string& internalName, bool on) {
  const auto shared = SharedState(internalName);
  std::lock_guard lock(shared->mutex);
  shared->notifications = on;
  return kStiOk;
}

HRESULT StillImage::GetHwNotificationState(const std::string& internalName, bool* on) {
  if (!on) return kStiErrBadParameter;
  const auto shared = SharedState(internalName);
  std::lock_guard lock(shared->mutex);
  *on = shared->notifications;
  return kStiOk;
}

HRESULT StillImage::RegisterLaunchApplication(const std::string& appName, const std::string& commandLine) {
  if (appName.empty()) return kStiErrBadParameter;
  Profile profile("Veltrane", "StillImage");
  return profile.WriteString(kLaunchSection, appName, commandLine) ? kStiOk : kStiErrWriteFault;
}

HRESULT StillImage::UnregisterLaunchApplication(const std::string& appName) {
  Profile profile("Veltrane", "StillImage");
  // The names are read first to tell an unknown name from a write that failed.
  const std::vector<std::string> names = profile.ValueNames(kLaunchSection);
  if (appName.empty() || std::find(names.begin(), names.end(), appName) == names.end()) return kStiErrNotRegistered;
  return profile.DeleteValue(kLaunchSection, appName) ? kStiOk : kStiErrWriteFault;
}

HRESULT StillImage::LaunchApplications(std::vector<std::pair<std::string, std::string>>* out) const {
  if (!out) return kStiErrBadParameter;
  out->clear();
  const Profile profile("Veltrane", "StillImage");
  for (const std::string& name : profile.ValueNames(kLaunchSection))
    out->emplace_back(name, profile.GetString(kLaunchSection, name, ""));
  return kStiOk;
}

StiDevice::StiDevice(StiDeviceEntry entry, std::shared_ptr<StiDevicePort> port, std::shared_ptr<StiDeviceState> shared)
    : entry_(std::move(entry)), port_(std::move(port)), shared_(std::move(shared)) {}

StiDevice::~StiDevice() {
  // Otherwise the shared state would go on naming a destroyed object as owner, and later device
  // objects would time out waiting for it.
  if (locked_) UnLockDevice();
}

// Waits until the device is free or already owned by this object. Locking again is not counted, so
// a single UnLockDevice frees it; a timeout of 0 tests without waiting.
HRESULT StiDevice::LockDevice(DWORD timeoutMs) {
  if (!port_->Present()) return kStiErrDeviceGone;
  std::unique_lock lock(shared_->mutex);
  const bool free = shared_->released.wait_for(lock, std::chrono::milliseconds(timeoutMs), [this] {
    return shared_->owner == nullptr || shared_->owner == this;
  });
  if (!free) return kStiErrLocked;
  shared_->owner = this;
  locked_ = true;
  return kStiOk;
}

HRESULT StiDevice::UnLockDevice() {
  std::lock_guard lock(shared_->mutex);
  // Also catches a second unlock. The owner is cleared before notify_all, so a woken waiter finds
  // its condition true.
  if (shared_->owner != this) return kStiErrBadParameter;
  shared_->owner = nullptr;
  locked_ = false;
  shared_->released.notify_all();
  return kStiOk;
}

// Both data calls end here. The command block must be 1 to 16 bytes long, and a failed transfer
// returns before the status is translated. On a bus other than USB, status 0 becomes 1 and any
// other status, such as 2, becomes 4; the sense bytes are left as the port set them.
HRESULT StiDevice::ExecuteThroughDriver(StiScsiCommand& record) {
  if (record.cdbLength == 0 || record.cdbLength > sizeof record.cdb) return kStiErrBadParameter;
  const HRESULT hr = port_->ExecuteRecord(record);
  if (!StiSucceeded(hr)) return hr;
  // Drivers of other buses report their own completion codes instead of the SCSI status.
  if (entry_.info.hardwareConfiguration != kStiHwConfigUsb) record.status = (record.status == 0) ? 1 : 4;
  return kStiOk;
}

HRESULT StiDevice::RawReadData(void* buffer, DWORD* length) {
  // The exact size is the only sign that the untyped buffer really holds a StiScsiCommand, so it
  // is tested before the cast.
  if (!buffer || !length || *length != sizeof(StiScsiCommand)) return kStiErrBadParameter;
  return ExecuteThroughDriver(*static_cast<StiScsiCommand*>(buffer));
}

HRESULT StiDevice::RawWriteData(void* buffer, DWORD length) {
  if (!buffer || length != sizeof(StiScsiCommand)) return kStiErrBadParameter;
  // The driver fills the status bytes of the record it was handed, as with a read.
  return ExecuteThroughDriver(*static_cast<StiScsiCommand*>(buffer));
}

HRESULT StiDevice::RawReadCommand(BYTE* buffer, DWORD* length) {
  if (!buffer || !length) return kStiErrBadParameter;
  return port_->ReadCommand(buffer, length);
}

HRESULT StiDevice::RawWriteCommand(const BYTE* buffer, DWORD length) {
  if (!buffer) return kStiErrBadParameter;
  return port_->WriteCommand(buffer, length);
}

HRESULT StiDevice::Escape(DWORD function, const void*, DWORD, void* out, DWORD outLength, DWORD* outUsed) {
  if (!port_->Present()) return kStiErrDeviceGone;
  if (function != kStiEscapeDeviceInfo || (entry_.info.deviceType & 0xFFFF) != kStiSubTypeScsi)
    return kStiErrNotSupported;
  if (!out || outLength < kStiDeviceInfoBytes) return kStiErrBadParameter;
  // The caller states the structure's size, 144, in the first four bytes of `out`. The answer
  // keeps that size, clears the other 140 bytes and puts the target id at byte 10.
  DWORD declared = 0;
  std::memcpy(&declared, out, sizeof declared);
  if (declared != kStiDeviceInfoBytes) return kStiErrBadParameter;
  BYTE* answer = static_cast<BYTE*>(out);
  std::memset(answer + sizeof declared, 0, kStiDeviceInfoBytes - sizeof declared);
  answer[kStiDeviceInfoTargetAt] = entry_.targetId;
  if (outUsed) *outUsed = kStiDeviceInfoBytes;
  return kStiOk;
}

}  // namespace plat
