#pragma once
// A small SMTP client: one connection with a time-out on every step, STARTTLS whenever the server
// offers it (the server's certificate and name checked), a login by AUTH PLAIN or LOGIN, and one
// message per call. A login over a connection that is not encrypted is made only to a loopback
// server: the password never crosses a network in clear.

#include <memory>
#include <string>
#include <vector>

namespace mail {

enum class SmtpStatus {
  kOk,
  kConnectFailed,     // no connection, a broken one, or no secure one for a login
  kAccountRejected,   // the server refused the account name
  kPasswordRejected,  // the server refused the login
  kRefused,           // the server refused the message or a recipient
};

class SmtpClient {
 public:
  SmtpClient();
  ~SmtpClient();
  SmtpClient(const SmtpClient&) = delete;
  SmtpClient& operator=(const SmtpClient&) = delete;

  SmtpStatus Connect(const std::string& host, int port, int timeoutSeconds);
  // An empty account skips the login.
  SmtpStatus Login(const std::string& account, const std::string& password);
  // `message` is the whole message with CRLF line ends; dots are stuffed here.
  SmtpStatus Send(const std::string& from, const std::vector<std::string>& to, const std::string& message);
  void Quit();

 private:
  struct Connection;
  bool WriteLine(const std::string& line);
  // The reply's code (0 when none came) and its lines' texts.
  int ReadReply(std::vector<std::string>* lines = nullptr);
  bool Hello(std::vector<std::string>* capabilities);
  std::unique_ptr<Connection> c_;
  std::string host_;
  bool loopback_ = false;
  std::vector<std::string> capabilities_;
};

std::string Base64(const std::string& bytes, size_t lineLength = 0);

}  // namespace mail
