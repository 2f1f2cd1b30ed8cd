/*
 * Holds an SMTP conversation over one non-blocking socket, owned by Connection and wrapped in an
 * OpenSSL session once STARTTLS has succeeded. Connect has to come first: it reads the greeting,
 * sends EHLO and switches to TLS if the server offers it. Login, Send and Quit then talk over the
 * same connection through WriteLine and ReadReply, one command and one reply at a time. Connect
 * also leaves behind the capability list and the loopback flag, from which Login decides whether
 * and how to send the password.
 */
#include "mail/SmtpClient.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>

namespace mail {

// Owns the socket and both OpenSSL objects. SSL_set_fd leaves the descriptor with its caller, so
// the destructor closes it itself, after the session that uses it is gone.
struct SmtpClient::Connection {
  int fd = -1;
  SSL_CTX* ctx = nullptr;
  SSL* ssl = nullptr;
  int timeoutMs = 30000;
  // Bytes received but not yet returned as lines; one read can bring several lines or only part of
  // one.
  std::string pending;
  ~Connection() {
    if (ssl) SSL_free(ssl);
    if (ctx) SSL_CTX_free(ctx);
    if (fd >= 0) ::close(fd);
  }
  // The time-out applies to each wait, not to a whole command. An error or hang-up on the socket
  // also returns true, and the next socket call then reports it.
  bool Wait(short events) {
    pollfd p{fd, events, 0};
    int r;
    do {
      r = ::poll(&p, 1, timeoutMs);
    } while (r < 0 && errno == EINTR);
    return r > 0;
  }
  bool Write(const std::string& data) {
    size_t done = 0;
    while (done < data.size()) {
      if (ssl) {
        // SSL_write takes an int length, so a piece is at most 1 MiB. After a wait, done is
        // unchanged and the same pointer and length are passed again, as OpenSSL requires of a
        // retry.
        const int n = SSL_write(ssl, data.data() + done, static_cast<int>(std::min<size_t>(data.size() - done, 1 << 20)));
        if (n > 0) {
          done += static_cast<size_t>(n);
          continue;
        }
        const int e = SSL_get_error(ssl, n);
        // TLS may have to read in order to write, so the direction to wait for comes from the
        // error code.
        if ((e != SSL_ERROR_WANT_READ && e != SSL_ERROR_WANT_WRITE) || !Wait(e == SSL_ERROR_WANT_READ ? POLLIN : POLLOUT))
          return false;
        continue;
      }
      if (!Wait(POLLOUT)) return false;
      // MSG_NOSIGNAL turns a write to a closed peer into an error return; otherwise SIGPIPE would
      // end the process.
      const ssize_t n = ::send(fd, data.data() + done, data.size() - done, MSG_NOSIGNAL);
      if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
      if (n <= 0) return false;
      done += static_cast<size_t>(n);
    }
    return true;
  }
  // One line without its CRLF; false at the end or on a time-out.
  bool ReadLine(std::string* line) {
    for (;;) {
      const size_t end = pending.find("\r\n");
      if (end != std::string::npos) {
        *line = pending.substr(0, end);
        pending.erase(0, end + 2);
        return true;
      }
      // Bounds the memory a peer can fill by sending no line end.
      if (pending.size() > 65536) return false;
      char buffer[4096];
      if (ssl) {
        // Reads before waiting, because OpenSSL may already hold decrypted bytes while the socket
        // itself has nothing to poll for.
        const int n = SSL_read(ssl, buffer, sizeof buffer);
        if (n > 0) {
          pending.append(buffer, static_cast<size_t>(n));
          continue;
        }
        const int e = SSL_get_error(ssl, n);
        if ((e != SSL_ERROR_WANT_READ && e != SSL_ERROR_WANT_WRITE) || !Wait(e == SSL_ERROR_WANT_READ ? POLLIN : POLLOUT))
          return false;
        continue;
      }
      if (!Wait(POLLIN)) return false;
      const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
      if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
      if (n <= 0) return false;
      pending.append(buffer, static_cast<size_t>(n));
    }
  }
};

namespace {

bool IsLoopback(const sockaddr* a) {
  if (a->sa_family == AF_INET)
    return (ntohl(reinterpret_cast<const sockaddr_in*>(a)->sin_addr.s_addr) >> 24) == 127;
  if (a->sa_family == AF_INET6) return IN6_IS_ADDR_LOOPBACK(&reinterpret_cast<const sockaddr_in6*>(a)->sin6_addr);
  return false;
}

std::string Upper(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

}  // namespace

// Turns each three bytes into four characters and pads a short last group: the single byte M
// (0x4D) gives the indexes 19 and 16, so TQ==. A lineLength of 0 keeps the output on one line.
std::string Base64(const std::string& bytes, size_t lineLength) {
  static const char kTable[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  size_t column = 0;
  for (size_t i = 0; i < bytes.size(); i += 3) {
    const uint32_t b0 = static_cast<unsigned char>(bytes[i]);
    const uint32_t b1 = i + 1 < bytes.size() ? static_cast<unsigned char>(bytes[i + 1]) : 0;
    const uint32_t b2 = i + 2 < bytes.size() ? static_cast<unsigned char>(bytes[i + 2]) : 0;
    const uint32_t v = (b0 << 16) | (b1 << 8) | b2;
    out += kTable[(v >> 18) & 63];
    out += kTable[(v >> 12) & 63];
    out += i + 1 < bytes.size() ? kTable[(v >> 6) & 63] : '=';
    out += i + 2 < bytes.size() ? kTable[v & 63] : '=';
    column += 4;
    // Breaks only when more input follows, so the output does not end in CRLF. At 76 columns, 57
    // bytes fill one line and the 58th starts the next.
    if (lineLength && column >= lineLength && i + 3 < bytes.size()) {
      out += "\r\n";
      column = 0;
    }
  }
  return out;
}

// Defined here because the unique_ptr needs the complete Connection type, which the header only
// declares.
SmtpClient::SmtpClient() = default;
SmtpClient::~SmtpClient() = default;

bool SmtpClient::WriteLine(const std::string& line) { return c_ && c_->Write(line + "\r\n"); }

// Reads lines until one has a space, or nothing, after its three digits; a hyphen there announces
// another line. For 250-SIZE 100 followed by 250 STARTTLS it returns 250 and the texts SIZE 100
// and STARTTLS.
int SmtpClient::ReadReply(std::vector<std::string>* lines) {
  if (lines) lines->clear();
  std::string line;
  for (;;) {
    if (!c_ || !c_->ReadLine(&line) || line.size() < 3) return 0;
    if (lines) lines->push_back(line.size() > 4 ? line.substr(4) : std::string());
    if (line.size() == 3 || line[3] == ' ') break;
  }
  return std::atoi(line.substr(0, 3).c_str());
}

bool SmtpClient::Hello(std::vector<std::string>* capabilities) {
  if (!WriteLine("EHLO localhost")) return false;
  return ReadReply(capabilities) == 250;
}

SmtpStatus SmtpClient::Connect(const std::string& host, int port, int timeoutSeconds) {
  c_ = std::make_unique<Connection>();
  c_->timeoutMs = std::clamp(timeoutSeconds, 1, 600) * 1000;
  host_ = host;
  addrinfo hints{};
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  const std::string service = std::to_string(port);
  if (host.empty() || port <= 0 || port > 65535 || getaddrinfo(host.c_str(), service.c_str(), &hints, &found) != 0)
    return SmtpStatus::kConnectFailed;
  bool connected = false;
  for (addrinfo* a = found; a && !connected; a = a->ai_next) {
    const int fd = ::socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC | SOCK_NONBLOCK, a->ai_protocol);
    if (fd < 0) continue;
    c_->fd = fd;
    // A non-blocking connect usually reports EINPROGRESS. The socket becomes writable on failure
    // as well as on success, so SO_ERROR has to tell which it was.
    if (::connect(fd, a->ai_addr, a->ai_addrlen) == 0 || (errno == EINPROGRESS && c_->Wait(POLLOUT))) {
      int error = 0;
      socklen_t size = sizeof error;
      if (getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size) == 0 && error == 0) {
        connected = true;
        loopback_ = IsLoopback(a->ai_addr);
        break;
      }
    }
    ::close(fd);
    // The descriptor is already closed; left in c_, it would be closed a second time by the
    // destructor.
    c_->fd = -1;
  }
  freeaddrinfo(found);
  if (!connected || ReadReply() != 220 || !Hello(&capabilities_)) return SmtpStatus::kConnectFailed;
  const bool offersTls = std::any_of(capabilities_.begin(), capabilities_.end(),
                                     [](const std::string& c) { return Upper(c) == "STARTTLS"; });
  if (!offersTls) return SmtpStatus::kOk;
  if (!WriteLine("STARTTLS") || ReadReply() != 220) return SmtpStatus::kConnectFailed;
  c_->ctx = SSL_CTX_new(TLS_client_method());
  if (!c_->ctx) return SmtpStatus::kConnectFailed;
  SSL_CTX_set_min_proto_version(c_->ctx, TLS1_2_VERSION);
  SSL_CTX_set_default_verify_paths(c_->ctx);
  SSL_CTX_set_verify(c_->ctx, SSL_VERIFY_PEER, nullptr);
  c_->ssl = SSL_new(c_->ctx);
  if (!c_->ssl) return SmtpStatus::kConnectFailed;
  SSL_set_fd(c_->ssl, c_->fd);
  // The first call names the host for the server to choose its certificate by; the second makes
  // verification compare that certificate with the name.
  SSL_set_tlsext_host_name(c_->ssl, host.c_str());
  SSL_set1_host(c_->ssl, host.c_str());
  for (;;) {
    const int r = SSL_connect(c_->ssl);
    if (r == 1) break;
    const int e = SSL_get_error(c_->ssl, r);
    if ((e != SSL_ERROR_WANT_READ && e != SSL_ERROR_WANT_WRITE) || !c_->Wait(e == SSL_ERROR_WANT_READ ? POLLIN : POLLOUT))
      return SmtpStatus::kConnectFailed;
  }
  // Drops anything that arrived in clear behind the STARTTLS reply, so that it is not taken for an
  // answer given under TLS.
  c_->pending.clear();
  // Asks again because a server may announce other capabilities under TLS, often AUTH among them;
  // the new list replaces the old.
  return Hello(&capabilities_) ? SmtpStatus::kOk : SmtpStatus::kConnectFailed;
}

SmtpStatus SmtpClient::Login(const std::string& account, const std::string& password) {
  if (account.empty()) return SmtpStatus::kOk;
  if (!c_->ssl && !loopback_) return SmtpStatus::kConnectFailed;
  std::string methods;
  // The added spaces let a method be matched as a whole word, even the last: AUTH LOGIN PLAIN
  // contains " PLAIN " only with the trailing one.
  for (const std::string& c : capabilities_)
    if (Upper(c).rfind("AUTH", 0) == 0) methods += " " + Upper(c).substr(4) + " ";
  if (methods.find(" PLAIN ") != std::string::npos) {
    // PLAIN sends an empty authorization identity, the account and the password, separated by NUL
    // bytes, in one step. A refusal therefore cannot tell which of them was wrong.
    if (!WriteLine("AUTH PLAIN " + Base64(std::string(1, '\0') + account + std::string(1, '\0') + password)))
      return SmtpStatus::kConnectFailed;
    const int r = ReadReply();
    if (r == 235) return SmtpStatus::kOk;
    return r == 0 ? SmtpStatus::kConnectFailed : SmtpStatus::kPasswordRejected;
  }
  // LOGIN is the fallback even when it was not announced. It prompts for the name and the password
  // separately, which is what makes kAccountRejected possible.
  if (!WriteLine("AUTH LOGIN") || ReadReply() != 334) return SmtpStatus::kConnectFailed;
  if (!WriteLine(Base64(account))) return SmtpStatus::kConnectFailed;
  int r = ReadReply();
  if (r != 334) return r == 0 ? SmtpStatus::kConnectFailed : SmtpStatus::kAccountRejected;
  if (!WriteLine(Base64(password))) return SmtpStatus::kConnectFailed;
  r = ReadReply();
  if (r == 235) return SmtpStatus::kOk;
  return r == 0 ? SmtpStatus::kConnectFailed : SmtpStatus::kPasswordRejected;
}

SmtpStatus SmtpClient::Send(const std::string& from, const std::vector<std::string>& to, const std::string& message) {
  if (!WriteLine("MAIL FROM:<" + from + ">")) return SmtpStatus::kConnectFailed;
  int r = ReadReply();
  if (r != 250) return r == 0 ? SmtpStatus::kConnectFailed : SmtpStatus::kRefused;
  // One refused recipient ends the call before DATA, so the message then goes to nobody. 251 also
  // accepts: the server will forward.
  for (const std::string& t : to) {
    if (!WriteLine("RCPT TO:<" + t + ">")) return SmtpStatus::kConnectFailed;
    r = ReadReply();
    if (r != 250 && r != 251) return r == 0 ? SmtpStatus::kConnectFailed : SmtpStatus::kRefused;
  }
  if (!WriteLine("DATA")) return SmtpStatus::kConnectFailed;
  r = ReadReply();
  if (r != 354) return r == 0 ? SmtpStatus::kConnectFailed : SmtpStatus::kRefused;
  std::string body;
  body.reserve(message.size() + 64);
  bool lineStart = true;
  for (char ch : message) {
    // A line holding a single dot ends the message, so a dot at a line start is doubled and the
    // receiver removes it: .x travels as ..x.
    if (lineStart && ch == '.') body += '.';
    body += ch;
    lineStart = ch == '\n';
  }
  // The closing dot must stand on its own line, so a missing final line end is added.
  if (!lineStart) body += "\r\n";
  body += ".\r\n";
  if (!c_->Write(body)) return SmtpStatus::kConnectFailed;
  r = ReadReply();
  if (r != 250) return r == 0 ? SmtpStatus::kConnectFailed : SmtpStatus::kRefused;
  return SmtpStatus::kOk;
}

void SmtpClient::Quit() {
  if (!c_) return;
  if (WriteLine("QUIT")) ReadReply();
  if (c_->ssl) SSL_shutdown(c_->ssl);
  c_.reset();
}

}  // namespace mail
