#pragma once
// The command trace log: a plain-text record of every command block a transport executes, for
// service staff. It grows across runs and is never truncated.

#include <cstdint>
#include <filesystem>
#include <string>

#include "platform/core/Types.h"

namespace nk {

class CTraceLog {
 public:
  CTraceLog() = default;
  ~CTraceLog();
  CTraceLog(const CTraceLog&) = delete;
  CTraceLog& operator=(const CTraceLog&) = delete;

  // The log's place: NORVIK32.LOG in the per-user runtime folder (else the cache folder); empty
  // when neither exists. The shared temporary folder is avoided because another user could plant
  // a link or a file of theirs there.
  static std::filesystem::path DefaultPath();

  // Opens (creating with mode 0600, never following a link) and appends. False when it cannot.
  bool Open(const std::filesystem::path& path);
  bool Open() { return Open(DefaultPath()); }
  bool IsOpen() const { return fd_ >= 0; }
  void Close();

  // One record told by its four-character tag ("SE: ", "CM: ", "DO: ", "DI: ", "ST: "); flushed.
  void WriteRecord(const char* tag, const BYTE* data, int32_t value);
  // A free line, appended as formatted (at most 1024 characters).
  void WriteLine(const char* format, ...) __attribute__((format(printf, 2, 3)));

  // The text of one record, as WriteRecord writes it.
  static std::string FormatRecord(const char* tag, const BYTE* data, int32_t value);
  static const char* CommandName(BYTE opcode);
  static const char* StatusText(int32_t value, char* unknownBuffer, size_t bufferBytes);

 private:
  void Append(const std::string& text);

  int fd_ = -1;
};

}  // namespace nk
