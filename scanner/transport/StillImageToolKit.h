#pragma once
// The transport for scanners that Still Image knows: SCSI, USB and IEEE 1394 scanners, and USB
// scanners behind a network device server.

#include <memory>
#include <string>

#include "platform/devices/StillImage.h"
#include "scanner/exports/DeviceList.h"
#include "scanner/transport/ToolKit.h"

namespace nk {

class CStillImageToolKit : public CToolKit {
 public:
  static constexpr int32_t kMaxDevices = 16;

  explicit CStillImageToolKit(int32_t interfaceNumber) : interface_(interfaceNumber) {}
  ~CStillImageToolKit() override;

  int32_t CountDevices() override;
  int32_t SelectDevice(int32_t adapter, int32_t target) override;
  int32_t OpenDeviceByName(const char* vendor, const char* model) override;
  void DeselectDevice() override;
  BOOL IsTransportReady() override { return 1; }
  void ClearCachedSense() override { record_.senseKey = 0; }
  void EnableButtonEvents(BOOL on) override;
  int32_t RequestSense(BYTE* buf, int32_t len) override;
  int32_t ExecuteCommand(int32_t cdbLen, const BYTE* cdb, int32_t inLen, BYTE* inBuf, int32_t outLen,
                         const BYTE* outBuf) override;

  // The raw protocol: the transport talks to the scanner's command and status pipe itself.
  plat::HRESULT ExecuteUsbCommandIn(plat::StiScsiCommand& record);
  plat::HRESULT ExecuteUsbCommandOut(plat::StiScsiCommand& record);

  // Fills a device list with every Still Image scanner that names a supported model; opens none.
  int32_t EnumerateDevices(CDeviceList* list);

  // The last command record with its status block.
  const plat::StiScsiCommand& LastRecord() const { return record_; }
  DriverSense LastDriverSense() const override {
    return {selectedConfiguration_ == plat::kStiHwConfigUsb, record_.senseKey, record_.asc, record_.ascq};
  }
  DWORD SelectedConfiguration() const { return selectedConfiguration_; }

 protected:
  // Takes over the device that another transport has selected, with a Still Image object and a
  // device object of its own, so that a second thread can talk to the same scanner.
  int32_t TakeOverDevice(const CStillImageToolKit& source);

 private:
  struct DeviceEntry {
    BYTE target = 0;
    std::string name;
    DWORD configuration = 0;
  };

  bool EnsureStillImage();
  bool ProbeDevice(const plat::StiDeviceInfo& info, DeviceEntry* entry);
  bool EntryFitsInterface(const DeviceEntry& entry, int32_t target) const;
  plat::HRESULT Exchange(plat::StiScsiCommand& record, bool dataIn);
  plat::HRESULT WriteCdb(plat::StiScsiCommand& record);
  plat::HRESULT ReadStatusBlock(plat::StiScsiCommand& record);
  int32_t MapStatus(plat::HRESULT exchange) const;
  bool SelectedIsUsb() const { return selectedConfiguration_ == plat::kStiHwConfigUsb; }

  int32_t interface_;
  std::unique_ptr<plat::StillImage> stillImage_;
  std::unique_ptr<plat::StiDevice> device_;
  DeviceEntry table_[kMaxDevices];
  std::string selectedName_;
  DWORD selectedConfiguration_ = 0;
  plat::StiScsiCommand record_;
};

}  // namespace nk
