// The network client's readers of datagrams: reply chunks as the query and execute forms take
// them, discovery answers into the server list, port-name and status answers. The input is a
// series of datagrams, each behind a two-byte big-endian length.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "netclient/DeviceServerProtocol.h"
#include "netclient/Discovery.h"
#include "netclient/ScannerControl.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::span<const uint8_t> input(data, size);
  std::vector<uint8_t> buffer(4096);
  movnet::QueryAnswer query(buffer.data(), buffer.size());
  movnet::ExecuteAnswer execute;
  movnet::ServerList servers(4);
  uint16_t queryOp = movnet::kOpFirst;
  for (size_t at = 0; at + 2 <= input.size();) {
    const size_t length = std::min<size_t>(size_t{input[at]} << 8 | input[at + 1], input.size() - at - 2);
    const auto datagram = input.subspan(at + 2, length);
    at += 2 + length;
    if (const auto chunk = movnet::ParseReplyChunk(datagram)) {
      const auto step = query.Take(*chunk, queryOp);
      if (step == movnet::QueryAnswer::Step::More) queryOp = movnet::kOpNext;
      if (chunk->whole) execute.Place(chunk->offset, chunk->data);
    }
    if (const auto reply = movnet::ParseDiscoveryReply(datagram)) {
      servers.AddUniqueServer(*reply);
      static_cast<void>(movnet::ServerRecord(*reply));
    }
    static_cast<void>(movnet::PortNameFromReply(datagram));
    static_cast<void>(movnet::StatusFromReply(datagram, 0x0100007F));
  }
  static_cast<void>(execute.Verdict());
  return 0;
}
