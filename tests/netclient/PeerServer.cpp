/*
 * Plays the device servers on one background thread, which polls a wake descriptor, the hub socket
 * and one socket per server. Each datagram received is logged and then answered from the server's
 * model: discovery with its identity, commands with a piece of the matching reply. Answers pass
 * through the fault script before they reach the socket. The log and the models are shared with
 * the test's thread under one mutex. Servers must be added before the thread starts, and the
 * destructor wakes and joins it before closing the sockets.
 */
#include "tests/netclient/PeerServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <stdexcept>

namespace movnet_test {

namespace {

// Writes high byte first, as all 16-bit fields here are sent. The buffer must already reach `at +
// 2` bytes.
void Put16(Bytes& bytes, size_t at, uint16_t value) {
  bytes[at] = static_cast<uint8_t>(value >> 8);
  bytes[at + 1] = static_cast<uint8_t>(value);
}

// Reads 0 when the field is cut off, so the handler can look at the op of a datagram of any length
// before it checks the size.
uint16_t Get16(const Bytes& bytes, size_t at) {
  if (bytes.size() < at + 2) return 0;
  return static_cast<uint16_t>(bytes[at] << 8 | bytes[at + 1]);
}

// Takes the address in network order but the port in host order; port 0 lets the system choose. A
// failed bind returns -1 rather than throwing, so that the caller can say which address was the
// trouble.
int BoundSocket(uint32_t address, uint16_t port) {
  const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (fd < 0) throw std::runtime_error("socket");
  sockaddr_in local{};
  local.sin_family = AF_INET;
  local.sin_addr.s_addr = address;
  local.sin_port = htons(port);
  if (bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

uint16_t BoundPort(int fd) {
  sockaddr_in local{};
  socklen_t size = sizeof local;
  getsockname(fd, reinterpret_cast<sockaddr*>(&local), &size);
  return ntohs(local.sin_port);
}

}  // namespace

uint32_t Loopback(uint8_t last) { return htonl(0x7F000000u | last); }

Bytes Text(const std::string& text) { return Bytes(text.begin(), text.end()); }

std::string TestName(const std::string& what) {
  std::string name = what;
  for (char& ch : name) {
    if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
  }
  return name;
}

// The header is four 16-bit fields: op, more, offset, length. A negative `lengthField` announces
// the true size; 401 with 400 data bytes makes a chunk that claims more than it carries.
Bytes Chunk(uint16_t op, uint16_t more, uint16_t offset, const Bytes& data, int lengthField) {
  Bytes datagram(8 + data.size());
  std::copy(data.begin(), data.end(), datagram.begin() + 8);
  Put16(datagram, 0, op);
  Put16(datagram, 2, more);
  Put16(datagram, 4, offset);
  Put16(datagram, 6, static_cast<uint16_t>(lengthField >= 0 ? lengthField : static_cast<int>(data.size())));
  return datagram;
}

Bytes DiscoveryAnswer(const std::string& name, const std::array<uint8_t, 6>& mac, uint32_t address, size_t size) {
  Bytes answer(std::max<size_t>(size, 4));
  // Bytes outside the known fields get a pattern instead of zeros, so that a client reading at a
  // wrong offset gets a wrong value.
  for (size_t i = 4; i < answer.size(); ++i) answer[i] = static_cast<uint8_t>(i * 7 + 1);
  Put16(answer, 0, 2);
  Put16(answer, 2, 0x9506);
  // Clips each field at the answer's end, so a short answer holds cut fields. The address ends at
  // byte 70, hence the smallest full size.
  auto put = [&](size_t at, const uint8_t* bytes, size_t n) {
    for (size_t i = 0; i < n && at + i < answer.size(); ++i) answer[at + i] = bytes[i];
  };
  // Shorter names are padded with zeros; a name of 16 characters fills the field and has no
  // terminator.
  uint8_t field[16] = {};
  std::copy_n(name.begin(), std::min<size_t>(name.size(), 16), field);
  put(36, field, 16);
  put(56, mac.data(), 6);
  put(66, reinterpret_cast<const uint8_t*>(&address), 4);
  return answer;
}

uint16_t SeenRequest::Op() const { return Get16(bytes, 0); }
uint16_t SeenRequest::Offset() const { return Get16(bytes, 84); }
std::string SeenRequest::Command() const {
  std::string text;
  for (size_t i = 4; i < bytes.size() && bytes[i] != 0; ++i) text.push_back(static_cast<char>(bytes[i]));
  return text;
}

struct PeerNetwork::Server {
  uint8_t last = 0;
  int fd = -1;
  ServerModel model;
  std::vector<std::pair<Bytes, Sender>> held;
};

PeerNetwork::PeerNetwork() {
  // The hub binds first to obtain a free port, which the servers then share on their own
  // addresses.
  hub_ = BoundSocket(Loopback(1), 0);
  if (hub_ < 0) throw std::runtime_error("no port on 127.0.0.1");
  port_ = BoundPort(hub_);
  foreign_ = BoundSocket(Loopback(9), 0);
  wake_ = eventfd(0, EFD_CLOEXEC);
  if (foreign_ < 0 || wake_ < 0) throw std::runtime_error("peer sockets");
}

PeerNetwork::~PeerNetwork() {
  // The flag must be set before the wake write, since the thread sleeps in poll without a timeout
  // and checks the flag only after waking. The join comes before the closes because the thread
  // uses those descriptors.
  stop_ = true;
  const uint64_t one = 1;
  if (write(wake_, &one, sizeof one) < 0) {
  }
  if (thread_.joinable()) thread_.join();
  for (auto& server : servers_) close(server->fd);
  close(hub_);
  close(foreign_);
  close(wake_);
}

void PeerNetwork::AddServer(uint8_t last, ServerModel model) {
  auto server = std::make_unique<Server>();
  server->last = last;
  server->fd = BoundSocket(Loopback(last), port_);
  if (server->fd < 0) throw std::runtime_error("port taken on a peer address");
  if (model.reportedAddress == 0) model.reportedAddress = Loopback(last);
  server->model = std::move(model);
  servers_.push_back(std::move(server));
}

void PeerNetwork::Start() {
  thread_ = std::thread([this] { Run(); });
}

void PeerNetwork::Script(uint8_t last, std::vector<Fault> faults) {
  std::lock_guard lock(mutex_);
  for (auto& server : servers_) {
    if (server->last == last) server->model.script.insert(server->model.script.end(), faults.begin(), faults.end());
  }
}

std::vector<SeenRequest> PeerNetwork::Requests() {
  std::lock_guard lock(mutex_);
  return seen_;
}

// Goes through the copying overload, which takes the lock itself. A broadcast is logged once for
// the hub (1) and once for each server.
std::vector<SeenRequest> PeerNetwork::Requests(uint8_t last) {
  std::vector<SeenRequest> mine;
  for (auto& request : Requests()) {
    if (request.server == last) mine.push_back(request);
  }
  return mine;
}

void PeerNetwork::Run() {
  std::vector<pollfd> fds;
  // The order fixes the indices used below: 0 wakes, 1 is the hub, and server n sits at n + 2. The
  // list is built once, so a server added later would not be polled.
  fds.push_back({wake_, POLLIN, 0});
  fds.push_back({hub_, POLLIN, 0});
  for (auto& server : servers_) fds.push_back({server->fd, POLLIN, 0});
  Bytes buffer(2048);
  while (!stop_) {
    if (poll(fds.data(), fds.size(), -1) <= 0) continue;
    for (size_t i = 1; i < fds.size(); ++i) {
      if (!(fds[i].revents & POLLIN)) continue;
      sockaddr_in from{};
      socklen_t size = sizeof from;
      const ssize_t got =
          recvfrom(fds[i].fd, buffer.data(), buffer.size(), MSG_DONTWAIT, reinterpret_cast<sockaddr*>(&from), &size);
      if (got < 0) continue;
      const Bytes request(buffer.begin(), buffer.begin() + got);
      const Sender sender{from.sin_addr.s_addr, from.sin_port};
      // Held while the request is handled, `onCommand` included, so that hook must not call Script
      // or Requests: the mutex is not recursive.
      std::lock_guard lock(mutex_);
      if (i == 1) {
        seen_.push_back({1, request});
        for (auto& server : servers_) Handle(*server, request, sender);
      } else {
        Handle(*servers_[i - 2], request, sender);
      }
    }
  }
}

void PeerNetwork::Handle(Server& server, const Bytes& request, const Sender& from) {
  seen_.push_back({server.last, request});
  // Held datagrams go straight to the socket, without using up a script entry, and go out even if
  // this request gets no answer.
  for (auto& [datagram, to] : server.held) SendRaw(server.fd, datagram, to);
  server.held.clear();
  ServerModel& model = server.model;
  if (Get16(request, 0) == 4 && Get16(request, 2) == 0x9506) {
    Send(server, DiscoveryAnswer(model.name, model.mac, model.reportedAddress, model.discoveryAnswerSize), from);
    return;
  }
  if (request.size() < 88) return;
  const std::string command = SeenRequest{server.last, request}.Command();
  // Runs before the reply is looked up, so changes to the replies already apply to this request.
  if (Get16(request, 0) == 1 && server.model.onCommand) server.model.onCommand(command, server.model);
  const Bytes* data = nullptr;
  size_t matched = 0;
  for (const auto& [text, reply] : model.replies) {
    // With "GET SCANNER" and "GET SCANNER PORT_NAME" both listed, the longer one wins whatever
    // their order; between equal texts the first stays.
    if (command.compare(0, text.size(), text) == 0 && (!data || text.size() > matched)) {
      data = &reply;
      matched = text.size();
    }
  }
  if (!data) return;
  const uint16_t op = Get16(request, 0);
  // A first request starts at 0 whatever bytes 84 and 85 hold, because a long execute payload runs
  // over the offset field.
  const uint16_t offset = op == 1 ? 0 : Get16(request, 84);
  if (op == 3) {
    if (model.closesExchange) Send(server, Chunk(3, 0, offset, {}), from);
    return;
  }
  // For 1000 bytes in chunks of 512, offset 0 gives 512 bytes with more set, and offset 512 gives
  // the last 488 with more clear. An offset past the end gives an empty last chunk.
  const size_t begin = std::min<size_t>(offset, data->size());
  const size_t length = std::min(model.chunkSize, data->size() - begin);
  const Bytes piece(data->begin() + begin, data->begin() + begin + length);
  Send(server, Chunk(op, begin + length < data->size() ? 1 : 0, offset, piece), from);
}

// Each call takes one script entry, discovery answers and op 3 answers included, so a script has
// to count those too.
void PeerNetwork::Send(Server& server, Bytes datagram, const Sender& to) {
  Fault fault;
  if (!server.model.script.empty()) {
    fault = server.model.script.front();
    server.model.script.pop_front();
  }
  switch (fault.kind) {
    case Fault::None:
      break;
    case Fault::Drop:
      return;
    case Fault::Hold:
      server.held.push_back({datagram, to});
      return;
    case Fault::Duplicate:
      // The second copy is the ordinary send after the switch.
      SendRaw(server.fd, datagram, to);
      break;
    case Fault::Truncate:
      datagram.resize(std::min(datagram.size(), fault.size));
      break;
    case Fault::Garble:
      for (size_t i = 0; i < datagram.size(); ++i) datagram[i] = static_cast<uint8_t>(i * 151 + 89);
      break;
    case Fault::Foreign: {
      Bytes forged = datagram;
      // The first 8 bytes stay, so header and length still look right and only the sender's
      // address gives the forgery away.
      for (size_t i = 8; i < forged.size(); ++i) forged[i] = (i % 2 == 0) ? 'N' : 'G';
      SendRaw(foreign_, forged, to);
      break;
    }
    case Fault::Replace:
      datagram = fault.bytes;
      break;
    case Fault::Prepend:
      SendRaw(server.fd, fault.bytes, to);
      break;
  }
  SendRaw(server.fd, datagram, to);
}

void PeerNetwork::SendRaw(int fd, const Bytes& datagram, const Sender& to) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = to.address;
  address.sin_port = to.port;
  sendto(fd, datagram.data(), datagram.size(), 0, reinterpret_cast<sockaddr*>(&address), sizeof address);
}

}  // namespace movnet_test
