/*
 * Asks a device server for its scanner's state and sends it connect and disconnect commands. Both
 * paths first query the port name, because the status query appends it to its command text and the
 * connect command carries it beside the connect block. The reply parsers work on bytes alone,
 * apart from the exchanges. Nothing is kept between calls, so the name is asked for again each
 * time.
 */
#include "netclient/ScannerControl.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "netclient/DeviceServerExchange.h"
#include "netclient/DeviceServerProtocol.h"

namespace movnet {

std::string PortNameFromReply(std::span<const uint8_t> data) {
  if (data.size() < 2) return {};
  // Bytes 05 00 00 41 42 00 43 give "AB": byte 0 is passed over, then the leading zeros, and the
  // next zero ends the name. With zeros only, begin equals the end and the name is empty.
  const auto begin = std::find_if(data.begin() + 1, data.end(), [](uint8_t c) { return c != 0; });
  const auto end = std::find(begin, data.end(), uint8_t{0});
  const size_t length = std::min<size_t>(static_cast<size_t>(end - begin), kPortNameLimit);
  return std::string(begin, begin + static_cast<std::ptrdiff_t>(length));
}

std::optional<std::string> GetScannerPortName(uint32_t server, const NetSettings& settings) {
  std::vector<uint8_t> buffer(kQueryBufferSize);
  const int32_t got = QueryDeviceServer(server, DeviceServerCommandNames[kScannerPortNameCommand], buffer.data(),
                                        buffer.size(), settings.port, settings);
  if (got <= 0) return std::nullopt;
  return PortNameFromReply(std::span(buffer).first(static_cast<size_t>(got)));
}

int32_t StatusFromReply(std::span<const uint8_t> data, uint32_t localAddress) {
  uint8_t fields[6] = {};
  // A short answer leaves the remaining fields zero, so one of fewer than two bytes has no flags
  // and yields state 0.
  std::memcpy(fields, data.data(), std::min(data.size(), sizeof fields));
  const uint8_t flags = fields[1];
  uint32_t client;
  // Copied without a byte swap, the same way ConnectScanner writes the local address into its
  // block.
  std::memcpy(&client, fields + 2, sizeof client);
  // The order of the tests matters: the address counts only when both bits are set. Flags 0x80
  // give 4; flags 0x81 give 1, 2 or 3 by the address.
  if (!(flags & 0x80)) return 0;
  if (!(flags & 0x01)) return 4;
  if (client == 0) return 1;
  return client == localAddress ? 2 : 3;
}

int32_t GetScannerStatus(uint32_t server, const NetSettings& settings) {
  if (server == 0) return 0;
  const std::string port = GetScannerPortName(server, settings).value_or(std::string());
  // A port name too long for the command field gets no query: a cut name would ask about
  // another port.
  const std::string command = std::string(DeviceServerCommandNames[kScannerStatusCommand]) + port;
  if (command.size() > kCommandTextLimit) return -1;
  std::vector<uint8_t> buffer(kQueryBufferSize, 0);
  const int32_t got = QueryDeviceServer(server, command, buffer.data(), buffer.size(), settings.port, settings);
  if (got <= 0) return -1;
  return StatusFromReply(std::span(buffer).first(static_cast<size_t>(got)), GetLocalAddressToward(server, settings));
}

bool ConnectScanner(uint32_t server, const uint8_t* mac, bool connect, const NetSettings& settings) {
  if (server == 0 || !mac) return false;
  // A failed port-name query still sends the command, with an empty name: the server judges it.
  const std::string port = GetScannerPortName(server, settings).value_or(std::string());
  ScannerConnectBlock block{};
  block.one = 1;
  block.macLength = sizeof block.mac;
  std::memcpy(block.mac, mac, sizeof block.mac);
  const uint32_t local = GetLocalAddressToward(server, settings);
  std::memcpy(block.ipv4, &local, sizeof block.ipv4);
  const size_t index = connect ? kScannerConnectCommand : kScannerDisconnectCommand;
  // The length includes the terminating zero, so an empty name still sends one byte.
  return ExecuteDeviceServerCommand(server, index, &block, port.c_str(), static_cast<int64_t>(port.size() + 1),
                                    settings) == 0;
}

}  // namespace movnet
