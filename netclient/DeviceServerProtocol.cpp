/*
 * Builds the request bytes of both exchange forms and turns reply datagrams into chunks and
 * results, without touching a socket. A query request is a fixed record, while an execution
 * request is a 510-byte array whose payload may cover the later fields. ParseReplyChunk checks a
 * datagram first; its chunk then goes to QueryAnswer, which appends strictly in order, or to
 * ExecuteAnswer, which places data by offset and may overwrite earlier bytes.
 */
#include "netclient/DeviceServerProtocol.h"

#include <cstring>

#include "platform/core/ByteOrder.h"

namespace movnet {

// The position is the command's index, which the kScanner... constants rely on (entry 16 is the
// scanner connect), so inserting or reordering entries changes what those constants send.
const std::array<std::string_view, kCommandCount> DeviceServerCommandNames = {
    "GET CONTEXT",
    "GET MENU_DATA",
    "GET ENUM_DATA",
    "GET EEP_DATA",
    "GET PORT_NAME",
    "GET STATUS:",
    "POLLING",
    "CHK PASSWORD",
    "SET DEFAULT_DATA",
    "SAVE EEP_DATA",
    "SET IP_ADDR:",
    "EXEC REBOOT SYSTEM:",
    "EXEC REBOOT LOADER:",
    "EXEC PRINT DIAGNOSTIC:",
    "EXEC PRINT CONFIGDATA:",
    "EXEC CLEAR EEP_DATA:",
    "EXEC SCANNER CONNECT:",
    "EXEC SCANNER DISCONNECT:",
    "GET SCANNER PORT_NAME",
    "GET SCANNER_STATUS:",
    "GET PRINTER_LIST",
    "EXEC CONFIG WIRELESS_DATA:",
    "EXEC RESTART WIRELESS:",
    "GET PORT_NAME_EX",
    "GET USB_DEVICE_LIST",
    "GETP CONTEXT",
    "GETP MENU_DATA",
    "GETP ENUM_DATA",
    "GETP EEP_DATA",
    "SETP DEFAULT_DATA",
    "SAVEP EEP_DATA",
    "SSL GET_CONTEXT",
    "SSL GET_MENU_DATA",
    "SSL GET_ENUM_DATA",
    "SSL GET_EEP_DATA",
    "SSL GET_CSR_DATA",
    "SSL SAVE_EEP_DATA",
    "SSL SAVE_CA_DATA",
    "GET SSL_STATUS:",
    "EXEC SSL REQUEST:",
    "GET STORAGE PORT_NAME",
    "GET STORAGE_STATUS:",
    "GET ALL PORT_NAME",
    "SET LABEL NAME",
    "GET LABEL NAME",
    "GET USB_PORT_NAME",
    "WPA SAVE_CERT_DATA",
    "EXEC WPA REQUEST:",
    "WPA GET_CERT_DATA",
    "GET WPA_STATUS",
};

namespace {

void PutInitialFields(std::span<uint8_t> request) {
  PutRequestOp(request, kOpFirst);
  plat::WriteBE16(request.data() + offsetof(DeviceServerRequest, one), 1);
  PutRequestOffset(request, 0);
  plat::WriteBE16(request.data() + offsetof(DeviceServerRequest, largestChunk), kLargestChunk);
}

}  // namespace

void PutRequestOp(std::span<uint8_t> request, uint16_t op) {
  plat::WriteBE16(request.data() + offsetof(DeviceServerRequest, op), op);
}

// In an execution request this may overwrite payload: behind a 21-character name the payload
// starts at byte 25, so its bytes from the 60th on lie at 84 and beyond. The full request must
// therefore have gone out before the offset is rewritten.
void PutRequestOffset(std::span<uint8_t> request, uint16_t offset) {
  plat::WriteBE16(request.data() + offsetof(DeviceServerRequest, offset), offset);
}

std::span<uint8_t> RequestBytes(DeviceServerRequest& request) {
  return {reinterpret_cast<uint8_t*>(&request), sizeof request};
}

std::optional<DeviceServerRequest> MakeQueryRequest(std::string_view command) {
  // With at most 79 characters copied into a zeroed 80-byte field, the last byte stays zero and
  // ends the text.
  if (command.size() > kCommandTextLimit) return std::nullopt;
  DeviceServerRequest request{};
  PutInitialFields(RequestBytes(request));
  std::memcpy(request.command, command.data(), command.size());
  return request;
}

std::optional<std::array<uint8_t, kFirstExecuteRequestSize>> MakeExecuteRequest(std::string_view name,
                                                                                std::span<const uint8_t> payload) {
  constexpr size_t at = offsetof(DeviceServerRequest, command);
  // The name is tested first, so the subtraction cannot wrap below zero. A 21-character name
  // leaves 510 - 4 - 21 = 485 payload bytes.
  if (name.size() > kCommandTextLimit || payload.size() > kFirstExecuteRequestSize - at - name.size()) {
    return std::nullopt;
  }
  std::array<uint8_t, kFirstExecuteRequestSize> request{};
  PutInitialFields(request);
  std::memcpy(request.data() + at, name.data(), name.size());
  // The servers read the payload right behind the name, over the offset and chunk fields when it
  // is long; later requests rewrite only op and offset.
  if (!payload.empty()) std::memcpy(request.data() + at + name.size(), payload.data(), payload.size());
  return request;
}

std::optional<ReplyChunk> ParseReplyChunk(std::span<const uint8_t> datagram) {
  if (datagram.size() < kReplyHeaderSize) return std::nullopt;
  ReplyChunk chunk;
  const uint8_t* p = datagram.data();
  chunk.op = plat::ReadBE16(p + offsetof(DeviceServerReplyHeader, op));
  chunk.more = plat::ReadBE16(p + offsetof(DeviceServerReplyHeader, more));
  chunk.offset = plat::ReadBE16(p + offsetof(DeviceServerReplyHeader, offset));
  chunk.length = plat::ReadBE16(p + offsetof(DeviceServerReplyHeader, length));
  // The size check above keeps this subtraction from wrapping. A 20-byte datagram can back a
  // length of at most 12.
  chunk.whole = chunk.length <= datagram.size() - kReplyHeaderSize;
  // This is a view into the caller's datagram, so it must be used before that buffer receives
  // again.
  if (chunk.whole) chunk.data = datagram.subspan(kReplyHeaderSize, chunk.length);
  return chunk;
}

QueryAnswer::Step QueryAnswer::Take(const ReplyChunk& chunk, uint16_t op) {
  // After 512 bytes only a chunk at offset 512 is taken, so a repeated first chunk is rejected
  // rather than appended twice. The offset is compared in 16 bits, as the wire carries it.
  if (!chunk.whole || chunk.op != op || chunk.offset != WireOffset()) return Step::Rejected;
  if (total_ + chunk.length > capacity_) return Step::Overflow;
  if (chunk.length > 0) std::memcpy(buffer_ + total_, chunk.data.data(), chunk.length);
  total_ += chunk.length;
  return chunk.more != 0 ? Step::More : Step::Last;
}

bool ExecuteAnswer::Place(uint16_t offset, std::span<const uint8_t> data) {
  // The sum is made in size_t, so a large wire offset cannot wrap around and pass the check.
  if (size_t{offset} + data.size() > kCapacity) return false;
  if (!data.empty()) std::memcpy(data_.data() + offset, data.data(), data.size());
  for (size_t i = 0; i < data.size(); ++i) received_.set(offset + i);
  // The total is set, not added up, so it can fall: 256 bytes at 256 make it 512, then 100 bytes
  // at 0 make it 100. The received_ marks stay set.
  total_ = static_cast<uint32_t>(offset + data.size());
  return true;
}

int32_t ExecuteAnswer::Verdict() const {
  // data_ starts zeroed, so without this test an empty reply would read as accepted.
  if (!received_[0] || !received_[1]) return -1;
  const auto lower = [](uint8_t c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c); };
  const char first = lower(data_[0]);
  const char second = lower(data_[1]);
  return ((first == 'e' && second == 'r') || (first == 'n' && second == 'g')) ? 1 : 0;
}

}  // namespace movnet
