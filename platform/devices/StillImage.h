#pragma once
// The Still Image stand-in: the list of attached imaging devices, device objects that are locked
// around each command, raw reads and writes of commands and data, and escapes to the driver.
// Its devices are named in a device file; each entry names the backend that stands behind it, a
// plug-in module loaded from this library's own folder (stidevice_<backend>.so).

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/core/Types.h"

namespace plat {

using HRESULT = int32_t;

constexpr HRESULT StiError(uint32_t code) { return static_cast<HRESULT>(0x80070000u | code); }
constexpr bool StiSucceeded(HRESULT hr) { return hr >= 0; }
constexpr uint32_t StiErrorCode(HRESULT hr) { return static_cast<uint32_t>(hr) & 0xFFFF; }

constexpr HRESULT kStiOk = 0;
constexpr HRESULT kStiErrTransient = StiError(6);        // try again shortly
constexpr HRESULT kStiErrNotReady = StiError(0x15);      // no device object
constexpr HRESULT kStiErrLocked = StiError(32);          // locked by another device object
constexpr HRESULT kStiErrNotSupported = StiError(50);    // escape function unknown
constexpr HRESULT kStiErrBadParameter = StiError(87);
constexpr HRESULT kStiErrIoDevice = StiError(1117);      // the device refused or failed the transfer
constexpr HRESULT kStiErrDeviceGone = StiError(1167);    // the device is no longer attached
constexpr HRESULT kStiErrNotRegistered = StiError(2);    // no launch application of that name
constexpr HRESULT kStiErrWriteFault = StiError(29);      // the registration could not be stored

constexpr DWORD kStiDeviceTypeScanner = 1;
constexpr DWORD kStiSubTypeScsi = 1;  // devices whose driver answers the target-id escape
constexpr DWORD kStiHwConfigScsi = 2;
constexpr DWORD kStiHwConfigUsb = 4;
constexpr DWORD kStiHwConfig1394 = 8;
constexpr DWORD kStiEscapeDeviceInfo = 0;
constexpr DWORD kStiDeviceInfoBytes = 144;
constexpr size_t kStiDeviceInfoTargetAt = 10;

// One device as the device list reports it.
struct StiDeviceInfo {
  DWORD deviceType = 0;  // high 16 bits the type, low 16 bits the sub-type
  std::string internalName;
  std::string vendorDescription;
  std::string deviceDescription;
  std::string localName;
  DWORD hardwareConfiguration = 0;
};

// One entry of the device file.
struct StiDeviceEntry {
  StiDeviceInfo info;
  std::string backend = "emulator";  // the device backend that answers for it
  std::string model;                 // what stands behind it: the model the backend emulates
  BYTE targetId = 0;  // answered by the device-information escape
};

// A command block with its data phase, executed whole by the driver. The buffer addresses are
// full pointers: the record never leaves the process.
struct StiScsiCommand {
  BYTE cdbLength = 0;
  BYTE cdb[16] = {};
  DWORD inLength = 0;
  BYTE* inBuffer = nullptr;
  DWORD outLength = 0;
  const BYTE* outBuffer = nullptr;
  BYTE status = 0;
  BYTE senseKey = 0;
  BYTE asc = 0;
  BYTE ascq = 0;
};

// The device end of one attached device: its command pipe and its driver.
class StiDevicePort {
 public:
  virtual ~StiDevicePort() = default;
  virtual bool Present() const = 0;
  // The raw protocol of the command and status pipe.
  virtual HRESULT WriteCommand(const BYTE* data, DWORD length) = 0;
  virtual HRESULT ReadCommand(BYTE* data, DWORD* length) = 0;
  // The driver runs a whole command record and fills its status bytes with the SCSI status.
  virtual HRESULT ExecuteRecord(StiScsiCommand& record) = 0;
};

// Connects device-file entries to what stands behind them.
class StillImageBackend {
 public:
  virtual ~StillImageBackend() = default;
  // The port of an entry; the same entry gives the same device. Null when nothing answers.
  virtual std::shared_ptr<StiDevicePort> Connect(const StiDeviceEntry& entry) = 0;
};

// A device backend module exports this C function; it returns the module's one backend, which
// lives as long as the process (the module is never unloaded), or null.
using StillImageBackendEntry = StillImageBackend* (*)();
constexpr const char* kStillImageBackendEntry = "KeldaStillImageBackend";

// Puts `backend` in place of the module of that name (a program or test that carries its own), or
// with null goes back to the module.
void RegisterStillImageBackend(const std::string& name, std::shared_ptr<StillImageBackend> backend);

// A backend name is 1 to 32 characters a-z, 0-9 and '_': it becomes part of a file name.
bool IsStillImageBackendName(std::string_view name);

// The module of a backend in `folder`: stidevice_<name>.so; empty for a name that is not one.
std::filesystem::path StillImageBackendModulePath(const std::filesystem::path& folder, std::string_view name);

// $KELDA_STILL_IMAGE_DEVICES when set, else StillImageDevices.conf in the user's configuration
// folder (Veltrane/ below $XDG_CONFIG_HOME, else ~/.config).
std::filesystem::path StillImageDeviceFilePath();

// Parses a device file: "[scanner]" starts an entry, "key = value" lines fill it (backend, model,
// bus = usb | scsi | 1394, target, vendor, description, name); '#' and ';' start comments. The
// backend is the emulator unless named. Entries without a model or with a backend name that is not
// one, and lines it does not understand, are left out.
std::vector<StiDeviceEntry> ParseStillImageDeviceFile(std::string_view text);

class StiDevice;
struct StiDeviceState;  // what the device objects of one device share

// The Still Image object.
class StillImage {
 public:
  static HRESULT Create(DWORD version, std::unique_ptr<StillImage>* out);

  HRESULT GetDeviceList(std::vector<StiDeviceInfo>* devices);
  HRESULT CreateDevice(const std::string& internalName, DWORD mode, std::unique_ptr<StiDevice>* out);
  // Scanner-button notifications of one device.
  HRESULT EnableHwNotifications(const std::string& internalName, bool on);
  HRESULT GetHwNotificationState(const std::string& internalName, bool* on);

  // The programs started when a scanner's button is pressed: a name and its command line, kept
  // byte for byte in the stand-in's profile ("Veltrane"/"StillImage", section "Launch
  // Applications"). Nothing here starts them; whoever does splits the command line into
  // arguments and never hands it to a shell.
  HRESULT RegisterLaunchApplication(const std::string& appName, const std::string& commandLine);
  // kStiErrNotRegistered for a name that is not registered.
  HRESULT UnregisterLaunchApplication(const std::string& appName);
  // Name and command line of each registered program, in the order they were registered.
  HRESULT LaunchApplications(std::vector<std::pair<std::string, std::string>>* out) const;

 private:
  StillImage() = default;
  std::vector<StiDeviceEntry> entries_;
};

// One device object; its lock keeps other device objects of the same device out.
class StiDevice {
 public:
  ~StiDevice();
  StiDevice(const StiDevice&) = delete;
  StiDevice& operator=(const StiDevice&) = delete;

  HRESULT LockDevice(DWORD timeoutMs);
  HRESULT UnLockDevice();
  // The driver path: the buffer is a StiScsiCommand and `length` must be its size.
  HRESULT RawReadData(void* buffer, DWORD* length);
  HRESULT RawWriteData(void* buffer, DWORD length);
  // The raw command and status pipe.
  HRESULT RawReadCommand(BYTE* buffer, DWORD* length);
  HRESULT RawWriteCommand(const BYTE* buffer, DWORD length);
  HRESULT Escape(DWORD function, const void* in, DWORD inLength, void* out, DWORD outLength, DWORD* outUsed);

 private:
  friend class StillImage;
  StiDevice(StiDeviceEntry entry, std::shared_ptr<StiDevicePort> port, std::shared_ptr<StiDeviceState> shared);
  HRESULT ExecuteThroughDriver(StiScsiCommand& record);

  StiDeviceEntry entry_;
  std::shared_ptr<StiDevicePort> port_;
  std::shared_ptr<StiDeviceState> shared_;
  bool locked_ = false;
};

}  // namespace plat
