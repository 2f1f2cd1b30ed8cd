#pragma once
// The Still Image transport that can read a scan on a second thread. In parallel mode the scan
// starts the reader thread around a transport of its own on the same device; the caller's READ
// and GET DATA BUFFER STATUS are answered from its ring and every command of either transport
// holds the one command lock. Otherwise it is the plain Still Image transport.

#include <memory>
#include <mutex>

#include "scanner/parallel/ProcessDivider.h"
#include "scanner/transport/StillImageToolKit.h"

namespace nk {

class CStillImageToolKitEx : public CStillImageToolKit {
 public:
  static constexpr int64_t kRingBytes = 0x400000;

  explicit CStillImageToolKitEx(int32_t interfaceNumber) : CStillImageToolKit(interfaceNumber), interface_(interfaceNumber) {}
  ~CStillImageToolKitEx() override;

  void EnableParallelRead(BOOL on) override { parallel_ = on != 0; }
  void SetReaderLineBytes(int32_t bytesPerLine) override { lineBytes_ = bytesPerLine; }
  int32_t Scan() override;
  int32_t Read(int32_t dataType, BYTE* buf, int32_t bufLen, int32_t requestLen) override;
  int32_t Send(int32_t subCode, BYTE* data, int32_t len, BOOL readBack) override;
  int32_t GetDataBufferStatus(BYTE* buf, int32_t len) override;
  int32_t RequestSense(BYTE* buf, int32_t len) override;
  int32_t ExecuteCommand(int32_t cdbLen, const BYTE* cdb, int32_t inLen, BYTE* inBuf, int32_t outLen,
                         const BYTE* outBuf) override;

  // The reader thread's transport takes over the source's device and command lock; it reads
  // from the device itself.
  virtual int32_t CloneForReaderThread(const CStillImageToolKitEx& source);

  bool ParallelRead() const { return parallel_; }
  int32_t InterfaceNumber() const { return interface_; }
  const CProcessDivider& Reader() const { return reader_; }

 private:
  int32_t interface_;
  bool parallel_ = false;
  int32_t lineBytes_ = 0;
  std::shared_ptr<std::mutex> commandLock_;
  CProcessDivider reader_;
};

}  // namespace nk
