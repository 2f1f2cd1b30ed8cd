/*
 * Drives scanners through Still Image objects. CountDevices fills a table with the devices it can
 * open and lock, and SelectDevice turns a table position into a device object. ExecuteCommand then
 * locks the device, sends one command record either whole to the driver or step by step over the
 * scanner's command pipe, unlocks and maps the status. The shared record_ keeps the last status
 * and sense, from which RequestSense answers for USB scanners. A device must be selected before a
 * command can be sent.
 */
#include "scanner/transport/StillImageToolKit.h"

#include <strings.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "scanner/transport/LibraryClock.h"
#include "scanner/session/LibraryState.h"

namespace nk {
namespace {

using plat::HRESULT;

constexpr DWORD kStillImageVersion = 2;
constexpr DWORD kAccessMode = 1;
constexpr DWORD kLockTimeoutMs = 500;
constexpr uint32_t kRetryWaitMs = 50;
constexpr uint32_t kTransientCode = 6;
constexpr uint32_t kNotSupportedCode = 50;
// Ten rounds have nine waits of 300 ms between them, so a fruitless search waits 2.7 seconds
// besides its calls.
constexpr int kFindRounds = 10;
constexpr uint32_t kFindRoundWaitMs = 300;
constexpr DWORD kStatusBlockBytes = 4;
constexpr HRESULT kNoDeviceObject = static_cast<HRESULT>(0x80070015u);

constexpr BYTE kStatusCheckCondition = 2;
// Statuses of the non-USB connections; on USB the record carries a SCSI status instead, and
// MapStatus chooses between the two readings.
constexpr BYTE kDriverCompleted = 1;
constexpr BYTE kDriverError = 4;

bool IsScanner(const plat::StiDeviceInfo& info) { return (info.deviceType >> 16) == plat::kStiDeviceTypeScanner; }

bool StartsWithNoCase(const std::string& text, const char* prefix, size_t length) {
  return text.size() >= length && strncasecmp(text.c_str(), prefix, length) == 0;
}

bool IsSupportedVendor(const std::string& vendor) {
  return StartsWithNoCase(vendor, "Veltrane", 8) || StartsWithNoCase(vendor, "HUX", 3) ||
         StartsWithNoCase(vendor, "Ubo", 3);
}

bool IsTransient(HRESULT hr) { return !plat::StiSucceeded(hr) && plat::StiErrorCode(hr) == kTransientCode; }

void SetStatusBlock(plat::StiScsiCommand& record, BYTE status, BYTE key, BYTE asc, BYTE ascq) {
  record.status = status;
  record.senseKey = key;
  record.asc = asc;
  record.ascq = ascq;
}

uint16_t InterfaceOfConfiguration(DWORD configuration) {
  switch (configuration) {
    case plat::kStiHwConfigUsb:
      return 4;
    case plat::kStiHwConfig1394:
      return 5;
    case plat::kStiHwConfigScsi:
      return 3;
    default:
      return 0;
  }
}

// The size counts the closing zero and must be at least 1: a 32-byte field keeps up to 31
// characters.
void CopyDeviceText(char* out, size_t size, const std::string& text) {
  const size_t n = std::min(size - 1, text.size());
  std::memcpy(out, text.data(), n);
  out[n] = '\0';
}

}  // namespace

CStillImageToolKit::~CStillImageToolKit() { device_.reset(); }

bool CStillImageToolKit::EnsureStillImage() {
  if (stillImage_) return true;
  return plat::StiSucceeded(plat::StillImage::Create(kStillImageVersion, &stillImage_)) && stillImage_;
}

// The count starts at 0, so a failed listing leaves no adapter to select. A slot is taken only
// when its probe succeeds: if the second of three supported scanners cannot be locked, the first
// and third become adapters 0 and 1.
int32_t CStillImageToolKit::CountDevices() {
  adapterCount_ = 0;
  if (!EnsureStillImage()) return 0;
  std::vector<plat::StiDeviceInfo> devices;
  if (!plat::StiSucceeded(stillImage_->GetDeviceList(&devices))) return 0;
  int32_t count = 0;
  for (const plat::StiDeviceInfo& info : devices) {
    if (count >= kMaxDevices) break;
    if (!IsScanner(info) || !IsSupportedVendor(info.vendorDescription)) continue;
    if (ProbeDevice(info, &table_[count])) ++count;
  }
  adapterCount_ = count;
  return count;
}

// Opens a listed device briefly, under its lock, to learn its target id.
bool CStillImageToolKit::ProbeDevice(const plat::StiDeviceInfo& info, DeviceEntry* entry) {
  std::unique_ptr<plat::StiDevice> device;
  if (!plat::StiSucceeded(stillImage_->CreateDevice(info.internalName, kAccessMode, &device)) || !device) return false;
  if (!plat::StiSucceeded(device->LockDevice(kLockTimeoutMs))) {
    device->UnLockDevice();
    return false;
  }
  BYTE target = 0;
  // Only the SCSI subtype is asked for a target id; the others keep 0.
  if ((info.deviceType & 0xFFFF) == plat::kStiSubTypeScsi) {
    BYTE answer[plat::kStiDeviceInfoBytes] = {};
    const DWORD declared = plat::kStiDeviceInfoBytes;
    std::memcpy(answer, &declared, sizeof declared);
    DWORD used = 0;
    const HRESULT hr = device->Escape(plat::kStiEscapeDeviceInfo, nullptr, 0, answer, sizeof answer, &used);
    // A driver that does not support this query still counts; any other failure drops the device.
    if (!plat::StiSucceeded(hr) && plat::StiErrorCode(hr) != kNotSupportedCode) {
      device->UnLockDevice();
      return false;
    }
    target = answer[plat::kStiDeviceInfoTargetAt];
    if (target > kMaxTarget) target = 0;
  }
  if (!plat::StiSucceeded(device->UnLockDevice())) return false;
  // The entry is written last, so a failed probe leaves the slot as it was.
  entry->target = target;
  entry->name = info.internalName.substr(0, 64);
  entry->configuration = info.hardwareConfiguration;
  return true;
}

// Interface 3 needs the target id to match as well; 4, 5 and 6 look at the connection alone. A
// non-USB entry with target 5 is refused for target 4 on interface 3 but accepted on interface 5.
bool CStillImageToolKit::EntryFitsInterface(const DeviceEntry& entry, int32_t target) const {
  const bool usb = entry.configuration == plat::kStiHwConfigUsb;
  switch (interface_) {
    case 3:
      return entry.target == target && !usb;
    case 4:
    case 6:
      return usb;
    case 5:
      return !usb;
    default:
      return false;
  }
}

int32_t CStillImageToolKit::SelectDevice(int32_t adapter, int32_t target) {
  const int32_t common = CommonSelect(adapter, target);
  if (common != kTkOk) return common;
  // Devices are counted here only while no Still Image object exists. After that the table of the
  // last count is used, so adapter numbers keep their meaning until CountDevices runs again.
  if (!stillImage_ && CountDevices() < 1) {
    DeselectDevice();
    return kTkNotAvailable;
  }
  if (adapter < 0 || adapter >= adapterCount_) {
    DeselectDevice();
    return kTkOutOfRange;
  }
  const DeviceEntry& entry = table_[adapter];
  if (!EntryFitsInterface(entry, target)) {
    DeselectDevice();
    return kTkNoDevice;
  }
  std::unique_ptr<plat::StiDevice> device;
  if (!plat::StiSucceeded(stillImage_->CreateDevice(entry.name, kAccessMode, &device)) || !device) {
    DeselectDevice();
    return kTkNotAvailable;
  }
  device_ = std::move(device);
  selectedName_ = entry.name;
  selectedConfiguration_ = entry.configuration;
  return kTkOk;
}

// Both objects are made in locals first, so a failure leaves this transport as it was. The table
// and selection are copied, but the record starts empty: sense still waiting in the source is not
// answered here.
int32_t CStillImageToolKit::TakeOverDevice(const CStillImageToolKit& source) {
  std::unique_ptr<plat::StillImage> stillImage;
  if (!plat::StiSucceeded(plat::StillImage::Create(kStillImageVersion, &stillImage)) || !stillImage)
    return kTkFailure;
  std::unique_ptr<plat::StiDevice> device;
  if (!plat::StiSucceeded(stillImage->CreateDevice(source.selectedName_, kAccessMode, &device)) || !device)
    return kTkFailure;
  stillImage_ = std::move(stillImage);
  device_ = std::move(device);
  for (int32_t i = 0; i < kMaxDevices; ++i) table_[i] = source.table_[i];
  adapterCount_ = source.adapterCount_;
  selectedName_ = source.selectedName_;
  selectedConfiguration_ = source.selectedConfiguration_;
  record_ = plat::StiScsiCommand{};
  return kTkOk;
}

void CStillImageToolKit::DeselectDevice() {
  CommonDeselect();
  device_.reset();
  selectedName_.clear();
  selectedConfiguration_ = 0;
}

void CStillImageToolKit::EnableButtonEvents(BOOL on) {
  if (stillImage_ && device_) stillImage_->EnableHwNotifications(selectedName_, on != 0);
}

// Swaps the selected USB device for one found by name: the vendor is matched as a prefix without
// regard to case, the model as a case-sensitive part of the local name. Each round lists the
// devices afresh, so a scanner that appears during the waits can be found. Until a match opens,
// the present device stays selected.
int32_t CStillImageToolKit::OpenDeviceByName(const char* vendor, const char* model) {
  if ((interface_ != 4 && interface_ != 6) || !device_ || !SelectedIsUsb()) return kTkNotSupported;
  if (!vendor || !model) return kTkNotSupported;
  if (!stillImage_) return kTkNotAvailable;
  for (int round = 0; round < kFindRounds; ++round) {
    if (round > 0) WaitMilliseconds(kFindRoundWaitMs);
    std::vector<plat::StiDeviceInfo> devices;
    if (!plat::StiSucceeded(stillImage_->GetDeviceList(&devices))) return kTkNotIdentified;
    for (const plat::StiDeviceInfo& info : devices) {
      if (!IsScanner(info) || !StartsWithNoCase(info.vendorDescription, vendor, std::strlen(vendor))) continue;
      if (info.localName.find(model) == std::string::npos) continue;
      std::unique_ptr<plat::StiDevice> device;
      if (!plat::StiSucceeded(stillImage_->CreateDevice(info.internalName, kAccessMode, &device)) || !device)
        continue;
      device_ = std::move(device);
      selectedName_ = info.internalName.substr(0, 64);
      selectedConfiguration_ = info.hardwareConfiguration;
      return kTkOk;
    }
  }
  return kTkNotIdentified;
}

// Builds fixed-format sense from the last USB record. Byte 7 announces 6 further bytes, which
// makes 14 in all; with len 8 only bytes 0, 2 and 7 are filled in and the codes at 12 and 13 are
// left out.
int32_t CStillImageToolKit::RequestSense(BYTE* buf, int32_t len) {
  if (!SelectedIsUsb() || (record_.senseKey & 0x0F) == 0) return CToolKit::RequestSense(buf, len);
  if (buf && len > 0) {
    const size_t n = static_cast<size_t>(len);
    std::memset(buf, 0, n);
    const std::pair<size_t, BYTE> fields[] = {
        {0, 0x70}, {2, record_.senseKey}, {7, 6}, {12, record_.asc}, {13, record_.ascq}};
    for (const auto& [at, value] : fields) {
      if (at < n) buf[at] = value;
    }
  }
  // Clearing the key makes this answer good once; the next request goes to the base class.
  record_.senseKey = 0;
  TraceMadeUpRequestSense(buf, buf ? len : 0);
  return kTkOk;
}

int32_t CStillImageToolKit::ExecuteCommand(int32_t cdbLen, const BYTE* cdb, int32_t inLen, BYTE* inBuf, int32_t outLen,
                                           const BYTE* outBuf) {
  if (!device_) return kTkNotSelected;
  if (!cdb || cdbLen < 1 || cdbLen > static_cast<int32_t>(sizeof record_.cdb)) return kTkFailure;
  HRESULT lock = device_->LockDevice(kLockTimeoutMs);
  if (IsTransient(lock)) {
    WaitMilliseconds(kRetryWaitMs);
    lock = device_->LockDevice(kLockTimeoutMs);
  }
  if (!plat::StiSucceeded(lock)) return kTkFailure;

  const bool dataIn = inLen > 0 && inBuf;
  const bool dataOut = !dataIn && outLen > 0 && outBuf;
  // Starts from an empty record, so that status and sense of the previous command cannot pass for
  // this one's.
  record_ = plat::StiScsiCommand{};
  record_.cdbLength = static_cast<BYTE>(cdbLen);
  std::memcpy(record_.cdb, cdb, static_cast<size_t>(cdbLen));
  if (dataIn) {
    record_.inLength = static_cast<DWORD>(inLen);
    record_.inBuffer = inBuf;
  }
  if (dataOut) {
    record_.outLength = static_cast<DWORD>(outLen);
    record_.outBuffer = outBuf;
  }

  WriteRecord("SE: ", nullptr, adapterCount_ > 0 ? table_[0].target : 0);
  WriteRecord("CM: ", cdb, cdbLen);
  if (dataOut) WriteRecord("DO: ", outBuf, outLen);

  HRESULT exchange = Exchange(record_, dataIn);
  // The second try sends the same record, and the device stays locked through the wait.
  if (IsTransient(exchange)) {
    WaitMilliseconds(kRetryWaitMs);
    exchange = Exchange(record_, dataIn);
  }
  device_->UnLockDevice();

  if (plat::StiSucceeded(exchange) && dataIn) WriteRecord("DI: ", inBuf, inLen);
  WriteRecord("ST: ", nullptr, record_.status);
  return MapStatus(exchange);
}

// On the raw protocol the transport runs the command, data and status steps itself; otherwise the
// driver gets the whole record in one call.
plat::HRESULT CStillImageToolKit::Exchange(plat::StiScsiCommand& record, bool dataIn) {
  if (UseRawProtocol()) return dataIn ? ExecuteUsbCommandIn(record) : ExecuteUsbCommandOut(record);
  DWORD length = sizeof record;
  return dataIn ? device_->RawReadData(&record, &length) : device_->RawWriteData(&record, sizeof record);
}

int32_t CStillImageToolKit::MapStatus(HRESULT exchange) const {
  const bool failed = !plat::StiSucceeded(exchange);
  if (SelectedIsUsb()) {
    // Looked at before the call's own result, because WriteCdb reports a refused block as a failed
    // call together with a check condition, and the caller must learn that there is sense to
    // fetch.
    if (record_.status == kStatusCheckCondition) return kTkCheckCondition;
    if (failed) return kTkFailure;
    return record_.status == 0 ? kTkOk : kTkFailure;
  }
  if (record_.status == kDriverError) return kTkCheckCondition;
  if (failed) return kTkFailure;
  return record_.status == kDriverCompleted ? kTkOk : kTkFailure;
}

plat::HRESULT CStillImageToolKit::WriteCdb(plat::StiScsiCommand& record) {
  if (!device_) return kNoDeviceObject;
  const HRESULT hr = device_->RawWriteCommand(record.cdb, record.cdbLength);
  // A block that the command pipe refuses reads as ILLEGAL REQUEST, INVALID FIELD IN CDB.
  if (!plat::StiSucceeded(hr)) SetStatusBlock(record, kStatusCheckCondition, 0x05, 0x24, 0x00);
  return hr;
}

// The four bytes are status, sense key, additional code and qualifier: 02 05 24 00 is a check
// condition with key 05 and code 24. Only a complete block changes the record.
plat::HRESULT CStillImageToolKit::ReadStatusBlock(plat::StiScsiCommand& record) {
  if (!device_) return kNoDeviceObject;
  BYTE block[kStatusBlockBytes] = {};
  DWORD length = kStatusBlockBytes;
  const HRESULT hr = device_->RawReadCommand(block, &length);
  if (!plat::StiSucceeded(hr)) return hr;
  // A status block cut short is no answer at all.
  if (length != kStatusBlockBytes) return plat::kStiErrIoDevice;
  SetStatusBlock(record, block[0], block[1], block[2], block[3]);
  return hr;
}

plat::HRESULT CStillImageToolKit::ExecuteUsbCommandIn(plat::StiScsiCommand& record) {
  HRESULT hr = WriteCdb(record);
  if (!plat::StiSucceeded(hr)) return hr;
  hr = ReadStatusBlock(record);
  // A non-zero status ends the exchange before any data; the call itself still counts as
  // succeeded, and MapStatus judges the status.
  if (!plat::StiSucceeded(hr) || record.status != 0 || record.inLength == 0) return hr;
  DWORD delivered = record.inLength;
  hr = device_->RawReadCommand(record.inBuffer, &delivered);
  if (!plat::StiSucceeded(hr)) return hr;
  hr = ReadStatusBlock(record);
  // Must follow the second status read, which would overwrite it: 500 bytes for 512 asked become a
  // check condition with key 04, whatever that status said.
  if (delivered < record.inLength) SetStatusBlock(record, kStatusCheckCondition, 0x04, 0x00, 0x00);
  return hr;
}

// The status before the data says whether the scanner takes the command, the one after it how the
// command ended. With no data to send, the first is the final one.
plat::HRESULT CStillImageToolKit::ExecuteUsbCommandOut(plat::StiScsiCommand& record) {
  HRESULT hr = WriteCdb(record);
  if (!plat::StiSucceeded(hr)) return hr;
  hr = ReadStatusBlock(record);
  if (!plat::StiSucceeded(hr) || record.status != 0 || record.outLength == 0) return hr;
  hr = device_->RawWriteCommand(record.outBuffer, record.outLength);
  if (!plat::StiSucceeded(hr)) return hr;
  return ReadStatusBlock(record);
}

// Works on a Still Image object of its own, leaving the selection and the table untouched. The
// caller's list is cleared only after the devices have been read, so an earlier failure keeps its
// old contents.
int32_t CStillImageToolKit::EnumerateDevices(CDeviceList* list) {
  if (!list) return kTkOutOfRange;
  std::unique_ptr<plat::StillImage> stillImage;
  if (!plat::StiSucceeded(plat::StillImage::Create(kStillImageVersion, &stillImage)) || !stillImage)
    return kTkNotAvailable;
  std::vector<plat::StiDeviceInfo> devices;
  if (!plat::StiSucceeded(stillImage->GetDeviceList(&devices))) return kTkNotIdentified;
  list->Clear();
  for (const plat::StiDeviceInfo& info : devices) {
    if (!IsScanner(info)) continue;
    NKDeviceInfo record{};
    record.valid = 1;
    record.interfaceNumber = InterfaceOfConfiguration(info.hardwareConfiguration);
    CopyDeviceText(record.vendor, sizeof record.vendor, info.vendorDescription);
    CopyDeviceText(record.model, sizeof record.model, info.deviceDescription);
    CopyDeviceText(record.localName, sizeof record.localName, info.localName);
    list->Add(record);
  }
  return kTkOk;
}

}  // namespace nk
