#pragma once
// Image data for the tests of the read paths: a known byte sequence behind SCAN, GET DATA BUFFER
// STATUS, READ and SEND (STOP, CLEAR IMAGE). Each status poll lets the scanner produce a step more
// data, up to the size of its buffer, so the pace of the device is fixed by the test, not by time.

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>

#include "emulator/EmulatedScanner.h"

namespace emu {

class CImageFeed {
 public:
  struct Settings {
    uint64_t totalBytes = 0;
    uint32_t bytesPerPoll = 0;
    uint32_t bufferBytes = 8u << 20;  // what the scanner holds before the host reads
  };

  // Installs the feed's commands on a scanner; the scanner keeps the feed alive.
  static std::shared_ptr<CImageFeed> Install(CEmulatedScanner& scanner, const Settings& settings);
  // The byte at a position of the image.
  static BYTE PatternByte(uint64_t position);

  // A READ that reaches past `position` fails with this sense, and the image ends there.
  void EndWithSenseAt(uint64_t position, Sense sense);

  uint64_t Delivered() const;
  int Stops() const;
  int Clears() const;
  bool Scanning() const;

 private:
  explicit CImageFeed(const Settings& settings) : settings_(settings) {}
  Reply Scan();
  Reply Status(const Command& command);
  Reply Read(const Command& command);
  Reply Send(const Command& command);

  mutable std::mutex mutex_;
  Settings settings_;
  bool scanning_ = false;
  uint64_t produced_ = 0;
  uint64_t delivered_ = 0;
  std::optional<std::pair<uint64_t, Sense>> endAt_;
  int stops_ = 0;
  int clears_ = 0;
};

}  // namespace emu
