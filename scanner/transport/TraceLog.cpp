/*
 * Formats scanner commands as text records and appends them to a log file. WriteRecord has
 * FormatRecord turn tag, data and value into text, passes that to Append and syncs it to disk;
 * WriteLine takes printf-style text and skips the sync. The shared state is the descriptor fd_,
 * set by Open and put back to -1 by Close, and both writers do nothing while the log is not open.
 * The ST record comes last for a command, since it adds the blank line that ends the group.
 */
#include "scanner/transport/TraceLog.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "platform/core/AtomicFile.h"
#include "scanner/transport/LibraryFolders.h"

namespace nk {
namespace {

constexpr char kLogName[] = "NORVIK32.LOG";
constexpr int32_t kDumpLimit = 256;
// Width of a full line before its text: 3 spaces, 16 bytes of 3 characters and 2 for the dash make
// 53.
constexpr size_t kDumpColumn = 53;

struct CommandNameEntry {
  BYTE opcode;
  const char* name;
};

// Searched from the top by CommandName; an opcode without an entry is logged as UNKNOWN, and the
// CDB bytes below it still show its value.
constexpr CommandNameEntry kCommandNames[] = {
    {0x00, "TEST UNIT READY"},
    {0x03, "REQUEST SENSE"},
    {0x12, "INQUIRY"},
    {0x16, "RESERVE UNIT"},
    {0x17, "RELEASE UNIT"},
    {0x1B, "SCAN"},
    {0x1C, "RECEIVE DIAGNOSTIC"},
    {0x1D, "SEND DIAGNOSTIC"},
    {0x24, "SET WINDOW"},
    {0x25, "GET WINDOW"},
    {0x28, "READ"},
    {0x2A, "SEND"},
    {0x31, "OBJECT POSITION"},
    {0x34, "GET DATA BUFFER STATUS"},
    {0x38, "WRITE BUFFER"},
    {0xC2, "READ IMAGE SENSOR"},
    {0xC3, "WRITE SHADING DATA"},
    {0xC4, "SET SENSOR CONTROL"},
    {0xC5, "GET SENSOR CONTROL"},
    {0xC6, "SET VERTICAL PRECISION"},
    {0xC7, "GET VERTICAL PRECISION"},
    {0xC8, "LIGHT SOURCE"},
    {0xC9, "SENSOR Y OFFSET SWITCH"},
    {0xCA, "SET AUTO REWIND"},
    {0xCB, "SET CIS PARAMETER"},
    {0xCC, "GET CIS PARAMETER"},
    {0xCD, "READ SHADING DATA"},
    {0xCE, "SET USER MEMORY"},
    {0xCF, "GET USER MEMORY"},
    {0xD0, "GET PIXEL LENGTH"},
    {0xD2, "GET EDGE INFO"},
    {0xD3, "GET WIDTH SENSOR STATUS"},
    {0xD5, "GET BUTTON STATUS"},
    {0xD6, "GET PAPER TYPE"},
    {0xE0, "LOAD FIRMWARE"},
    {0xE1, "LOAD IMAGE CONTROL"},
    {0xE2, "GET PIXEL DATA"},
    {0xED, "SEND MONITOR COMMAND"},
};

void AppendHexByte(std::string& out, BYTE b) {
  char text[4];
  std::snprintf(text, sizeof text, " %02X", b);
  out += text;
}

char Printable(BYTE b) { return (b >= 0x20 && b < 0x7F) ? static_cast<char>(b) : '.'; }

// Dump lines: bytes with a " -" after the eighth, padded to a fixed column, then the bytes as text.
void AppendDump(std::string& out, const BYTE* data, int32_t count) {
  for (int32_t start = 0; start < count; start += 16) {
    const int32_t end = std::min(count, start + 16);
    std::string line = "   ";
    std::string column;
    for (int32_t i = start; i < end; ++i) {
      AppendHexByte(line, data[i]);
      if (i - start == 7) line += " -";
      column += Printable(data[i]);
    }
    // max keeps resize from cutting a line; one with 4 bytes has 15 characters and is filled to
    // 53, so the text columns line up.
    line.resize(std::max(line.size(), kDumpColumn), ' ');
    column.resize(16, ' ');
    out += line + "  " + column + "\r\n";
  }
}

void AppendCdb(std::string& out, const BYTE* cdb, int32_t count) {
  for (int32_t start = 0; start < count; start += 16) {
    out += "   ";
    for (int32_t i = start; i < std::min(count, start + 16); ++i) AppendHexByte(out, cdb[i]);
    out += "\r\n";
  }
}

}  // namespace

CTraceLog::~CTraceLog() { Close(); }

// Without a private folder there is no log: a shared current folder is as open to planted files
// as the shared temporary folder.
std::filesystem::path CTraceLog::DefaultPath() {
  const std::filesystem::path folder = PrivateLogFolder();
  return folder.empty() ? std::filesystem::path{} : folder / kLogName;
}

bool CTraceLog::Open(const std::filesystem::path& path) {
  // Closing first keeps a second Open from losing the earlier descriptor.
  Close();
  if (path.empty()) return false;
  // A FIFO in the log's place would hold the scan up until a reader came: only a regular file.
  fd_ = plat::OpenRegularFile(path, O_WRONLY | O_CREAT | O_APPEND | O_NOFOLLOW, 0600);
  if (fd_ < 0) return false;
  // The log shows the commands sent to the scanner: an older log left readable to others is
  // made private as well.
  struct stat st {};
  // Only the owner's bits are kept: 0644 becomes 0600. A log already private is left alone.
  if (::fstat(fd_, &st) == 0 && (st.st_mode & 077) != 0) ::fchmod(fd_, st.st_mode & 0700);
  return true;
}

void CTraceLog::Close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

const char* CTraceLog::CommandName(BYTE opcode) {
  for (const auto& entry : kCommandNames) {
    if (entry.opcode == opcode) return entry.name;
  }
  return "UNKNOWN";
}

const char* CTraceLog::StatusText(int32_t value, char* unknownBuffer, size_t bufferBytes) {
  switch (value) {
    case 0:
    case 1:
    case 18:
      return "00  GOOD";
    case 2:
    case 4:
      return "02  CHECK CONDITION";
    case 8:
      return "04  BUSY";
    case 24:
      return "18  RESERVATION CONFLICT";
    case 34:
      return "22  COMMAND TERMINATED";
    default:
      // A value of 5 gives "05  UNKNOWN". The returned pointer is then the caller's buffer, so the
      // text lasts only as long as that buffer.
      std::snprintf(unknownBuffer, bufferBytes, "%02X  UNKNOWN", static_cast<unsigned>(value));
      return unknownBuffer;
  }
}

// The tag decides how value and data are read; a tag not known here yields an empty string, which
// WriteRecord does not write.
std::string CTraceLog::FormatRecord(const char* tag, const BYTE* data, int32_t value) {
  std::string out;
  char text[64];
  if (std::strcmp(tag, "SE: ") == 0) {
    std::snprintf(text, sizeof text, "ID=%d,7", value);
    out = std::string(tag) + text + "\r\n";
  } else if (std::strcmp(tag, "CM: ") == 0) {
    out = std::string(tag) + CommandName(data ? data[0] : 0xFF) + "\r\n";
    if (value > 0 && data) AppendCdb(out, data, value);
  } else if (std::strcmp(tag, "DO: ") == 0 || std::strcmp(tag, "DI: ") == 0) {
    if (value <= 0 || !data) return out;
    std::snprintf(text, sizeof text, "%d Bytes", value);
    out = std::string(tag) + text + "\r\n";
    // The header line gives the full count though the dump stops at 256 bytes: 1000 bytes are
    // announced as 1000 and shown in 16 lines.
    AppendDump(out, data, std::min(value, kDumpLimit));
  } else if (std::strcmp(tag, "ST: ") == 0) {
    out = std::string(tag) + StatusText(value, text, sizeof text) + "\r\n\r\n";
  }
  return out;
}

void CTraceLog::WriteRecord(const char* tag, const BYTE* data, int32_t value) {
  if (!IsOpen()) return;
  const std::string text = FormatRecord(tag, data, value);
  if (text.empty()) return;
  Append(text);
  ::fdatasync(fd_);
}

void CTraceLog::WriteLine(const char* format, ...) {
  if (!IsOpen()) return;
  char text[1025];
  va_list args;
  va_start(args, format);
  const int n = std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  if (n <= 0) return;
  // vsnprintf returns the length the text would need, so a 2000-character result is cut to the
  // 1024 that fit before the terminator.
  Append(std::string(text, std::min<size_t>(static_cast<size_t>(n), sizeof text - 1)));
}

void CTraceLog::Append(const std::string& text) {
  // A log that cannot be written is ignored: the commands run as they would without it.
  size_t done = 0;
  while (done < text.size()) {
    // write may take only part of the text, so the loop goes on from the first byte not yet
    // written.
    const ssize_t n = ::write(fd_, text.data() + done, text.size() - done);
    if (n <= 0) return;
    done += static_cast<size_t>(n);
  }
}

}  // namespace nk
