#pragma once
// The records of the device-server protocol and the pure parts of its exchanges: building
// requests, reading reply chunks, judging an execution's answer. Every 16-bit field on the wire is
// big-endian; every length and offset a reply carries is checked against the bytes received.

#include <array>
#include <bitset>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace movnet {

enum : uint16_t {
  kOpFirst = 1,  // first request of an exchange
  kOpNext = 2,   // the next chunk, acknowledging the one before
  kOpEnd = 3,    // end of the exchange
};

inline constexpr size_t kCommandFieldSize = 80;
// The field keeps a terminating zero byte in the query form.
inline constexpr size_t kCommandTextLimit = kCommandFieldSize - 1;
inline constexpr uint16_t kLargestChunk = 512;
// The first request of an execution goes out padded with zero bytes to this size.
inline constexpr size_t kFirstExecuteRequestSize = 510;

#pragma pack(push, 1)
struct DeviceServerRequest {
  uint8_t op[2];
  uint8_t one[2];  // always 1
  char command[kCommandFieldSize];
  uint8_t offset[2];        // reply data wanted next
  uint8_t largestChunk[2];  // kLargestChunk
};

struct DeviceServerReplyHeader {
  uint8_t op[2];  // echo of the request's op
  uint8_t more[2];
  uint8_t offset[2];
  uint8_t length[2];
};

// The head of the connect and disconnect payloads.
struct ScannerConnectBlock {
  uint8_t one;        // 1
  uint8_t macLength;  // 6
  uint8_t mac[6];
  uint8_t ipv4[4];  // this computer's address toward the server, first octet first
};
#pragma pack(pop)

static_assert(sizeof(DeviceServerRequest) == 88);
static_assert(offsetof(DeviceServerRequest, command) == 4);
static_assert(offsetof(DeviceServerRequest, offset) == 84);
static_assert(offsetof(DeviceServerRequest, largestChunk) == 86);
static_assert(sizeof(DeviceServerReplyHeader) == 8);
static_assert(sizeof(ScannerConnectBlock) == 12);

inline constexpr size_t kRequestSize = sizeof(DeviceServerRequest);
inline constexpr size_t kReplyHeaderSize = sizeof(DeviceServerReplyHeader);

// The command texts, by index.
inline constexpr size_t kCommandCount = 50;
extern const std::array<std::string_view, kCommandCount> DeviceServerCommandNames;
enum : size_t {
  kScannerConnectCommand = 16,
  kScannerDisconnectCommand = 17,
  kScannerPortNameCommand = 18,
  kScannerStatusCommand = 19,
};

// Request fields written in place, so that the execute form's payload may run past the command
// field and the later requests still change only op and offset.
void PutRequestOp(std::span<uint8_t> request, uint16_t op);
void PutRequestOffset(std::span<uint8_t> request, uint16_t offset);

// A first query request (op 1, offset 0); nothing when the text does not fit the field.
std::optional<DeviceServerRequest> MakeQueryRequest(std::string_view command);
std::span<uint8_t> RequestBytes(DeviceServerRequest& request);

// The first request of an execution: the command name with the payload directly behind it (in
// place of its terminating zero); nothing when the two do not fit the padded request.
std::optional<std::array<uint8_t, kFirstExecuteRequestSize>> MakeExecuteRequest(std::string_view name,
                                                                                std::span<const uint8_t> payload);

struct ReplyChunk {
  uint16_t op = 0;
  uint16_t more = 0;
  uint16_t offset = 0;
  uint16_t length = 0;
  // The datagram holds all `length` bytes its header announces; only then is `data` set.
  bool whole = false;
  std::span<const uint8_t> data;
};
// Nothing when the datagram is shorter than the header.
std::optional<ReplyChunk> ParseReplyChunk(std::span<const uint8_t> datagram);

// The reply data of a query as they arrive in the caller's buffer: a chunk counts only when it
// answers the request's op at the offset asked, and it must fit the buffer whole.
class QueryAnswer {
 public:
  enum class Step { Rejected, Overflow, More, Last };
  QueryAnswer(uint8_t* buffer, size_t capacity) : buffer_(buffer), capacity_(capacity) {}
  Step Take(const ReplyChunk& chunk, uint16_t op);
  size_t Total() const { return total_; }
  // The offset field of the next request.
  uint16_t WireOffset() const { return static_cast<uint16_t>(total_); }

 private:
  uint8_t* buffer_;
  size_t capacity_;
  size_t total_ = 0;
};

// The reply data of an execution, with a record of which bytes a chunk supplied: the verdict is
// read only from bytes that arrived.
class ExecuteAnswer {
 public:
  static constexpr size_t kCapacity = 512;
  // False, leaving everything as it was, when the chunk would end past the buffer.
  bool Place(uint16_t offset, std::span<const uint8_t> data);
  // The received total: the end of the last chunk placed.
  uint32_t Total() const { return total_; }
  // 1 when the data begin "er" or "ng" (any case), 0 otherwise, -1 when the first two bytes
  // never arrived.
  int32_t Verdict() const;

 private:
  std::array<uint8_t, kCapacity> data_{};
  std::bitset<kCapacity> received_;
  uint32_t total_ = 0;
};

}  // namespace movnet
