#pragma once
// Device servers for the tests, on loopback addresses: each answers discovery requests with its
// identity and command requests with its reply data in chunks, and a script makes it drop, hold
// back, duplicate, truncate, garble or forge the datagrams it sends. A hub socket on 127.0.0.1
// hands every datagram to all servers, as a broadcast reaches every server of a network.
//
// Written from the wire format alone, with none of the client's code.

#include <array>
#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace movnet_test {

using Bytes = std::vector<uint8_t>;

// 127.0.0.<last>, network order.
uint32_t Loopback(uint8_t last);
Bytes Text(const std::string& text);
// A description as a test name: letters and digits, '_' for the rest.
std::string TestName(const std::string& what);

// A reply datagram; `lengthField` overrides the length the header announces.
Bytes Chunk(uint16_t op, uint16_t more, uint16_t offset, const Bytes& data, int lengthField = -1);
// A discovery answer of `size` bytes (at least 70).
Bytes DiscoveryAnswer(const std::string& name, const std::array<uint8_t, 6>& mac, uint32_t address, size_t size = 100);

struct Fault {
  enum Kind {
    None,
    Drop,       // never sent
    Hold,       // sent just before the answer to the next request this server receives
    Duplicate,  // sent twice
    Truncate,   // only the first `size` bytes
    Garble,     // every byte replaced, size kept
    Foreign,    // a forged copy (data bytes "NGNG...") goes first from 127.0.0.9
    Replace,    // `bytes` sent instead
    Prepend,    // `bytes` sent first, then the datagram
  } kind = None;
  size_t size = 0;
  Bytes bytes;
};

struct ServerModel {
  std::string name = "SERVER";
  std::array<uint8_t, 6> mac = {0x00, 0x80, 0x92, 0x01, 0x02, 0x03};
  uint32_t reportedAddress = 0;  // 0: the address the server is bound to
  size_t discoveryAnswerSize = 100;
  // Reply data by command text; the longest text that begins the request's command field wins.
  // Requests for other commands get no answer.
  std::vector<std::pair<std::string, Bytes>> replies;
  bool closesExchange = true;  // answers op 3 with op 3
  size_t chunkSize = 512;
  std::deque<Fault> script;  // for the datagrams the server sends, in order
  // Called (on the network's thread) with the command of each exchange's first request before it
  // is answered; it may change the model, e.g. the replies a later request gets.
  std::function<void(const std::string& command, ServerModel& model)> onCommand;
};

struct SeenRequest {
  uint8_t server = 0;  // last octet of the server that took it (1: the hub)
  Bytes bytes;
  uint16_t Op() const;
  uint16_t Offset() const;
  // The command field's text up to its first zero byte.
  std::string Command() const;
};

class PeerNetwork {
 public:
  // Reserves a free port on 127.0.0.1 (the hub) that every server also uses.
  PeerNetwork();
  ~PeerNetwork();
  PeerNetwork(const PeerNetwork&) = delete;
  PeerNetwork& operator=(const PeerNetwork&) = delete;

  uint16_t Port() const { return port_; }
  // A server on 127.0.0.<last> (2 and up, not 9). Add every server before Start.
  void AddServer(uint8_t last, ServerModel model);
  void Start();
  // Appends to a running server's script.
  void Script(uint8_t last, std::vector<Fault> faults);

  std::vector<SeenRequest> Requests();
  std::vector<SeenRequest> Requests(uint8_t last);

 private:
  struct Server;
  struct Sender {
    uint32_t address = 0;  // network order
    uint16_t port = 0;     // network order
  };
  void Run();
  void Handle(Server& server, const Bytes& request, const Sender& from);
  void Send(Server& server, Bytes datagram, const Sender& to);
  void SendRaw(int fd, const Bytes& datagram, const Sender& to);

  int hub_ = -1;
  int foreign_ = -1;
  int wake_ = -1;
  uint16_t port_ = 0;
  std::vector<std::unique_ptr<Server>> servers_;
  std::mutex mutex_;
  std::vector<SeenRequest> seen_;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

}  // namespace movnet_test
