#pragma once
// The reader thread of a parallel scan: around a transport of its own that it is given, it polls
// the scanner, reads whole lines in large chunks into a ring and keeps the first error of each
// path for the caller's thread, which takes its image data, buffer status and sense from here
// instead of from the device.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include "platform/core/Types.h"
#include "scanner/parallel/RingBuffer.h"
#include "scanner/transport/ToolKit.h"

namespace nk {

class CProcessDivider {
 public:
  static constexpr int32_t kChunkBytes = 0x400000;
  static constexpr int32_t kSenseBytes = 16;
  // Which path an error came from: the data read or the buffer poll.
  enum Path : int { kReadPath = 0, kPollPath = 1 };

  CProcessDivider();
  ~CProcessDivider();
  CProcessDivider(const CProcessDivider&) = delete;
  CProcessDivider& operator=(const CProcessDivider&) = delete;

  // Prepares the thread (not yet running) for a scan through `reader`, a transport of the thread's
  // own that `attach` connects to the scanner on the thread before anything else: 0, or 1 on
  // failure.
  int32_t Start(std::unique_ptr<CToolKit> reader, std::function<int32_t(CToolKit&)> attach, int64_t ringBytes,
                int32_t lineBytes);
  // Starts the prepared thread: 0, or 5 when it cannot run.
  int32_t Resume();
  // Ends the thread (it sends STOP and CLEAR IMAGE itself) and waits for it.
  void Stop();
  // Stops a running thread, then frees everything Start made.
  void Release();
  void SetLineBytes(int32_t lineBytes);

  bool IsFlagSet(int path) const { return pending_[path].load() != 0; }
  bool IsRunning() const { return thread_.joinable(); }
  // The thread's result once it has ended.
  int32_t ExitCode() const { return exitCode_.load(); }

  // The caller's side.
  int32_t GetBufferStatus(BYTE* buf);
  int32_t ReadData(BYTE* buf, int32_t len);
  void GetSense(BYTE* buf, int32_t len);

 private:
  int32_t ThreadMain();
  int32_t PollScanner(uint32_t* available);
  int32_t ReadChunk(int32_t bytes);
  void SendStopAndClear();
  void SetError(int32_t code, int path);
  // The sense the caller's next REQUEST SENSE reads.
  void PutSense(BYTE key, BYTE asc, BYTE ascq);
  bool RecordSense(int32_t code, int path);
  void WaitFlagClear(int path);
  void SetPending(int path, int32_t code);
  void ClearSense();

  std::thread thread_;
  std::unique_ptr<CToolKit> reader_;
  std::function<int32_t(CToolKit&)> attach_;
  CRingBuffer ring_;
  std::unique_ptr<BYTE[]> chunk_;
  std::atomic<bool> stop_{false};
  std::atomic<int32_t> lineBytes_{0};
  std::atomic<int32_t> linesPerChunk_{0};
  std::atomic<int32_t> pending_[2] = {0, 0};
  std::atomic<bool> end_{false};
  std::atomic<bool> endSense_{false};
  std::atomic<int32_t> exitCode_{0};

  // Guards the sense bytes and lets the reader wait until the caller has fetched an error.
  mutable std::mutex mutex_;
  std::condition_variable cleared_;
  BYTE sense_[kSenseBytes] = {};
};

}  // namespace nk
