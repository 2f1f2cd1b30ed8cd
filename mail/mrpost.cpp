// The mail program of the scan dialog. Two calls:
//   the account check  -name N -login A -password P -from F -interval S -timeout S -pop3 H
//                      -pop3port N -smtp H -smtpport N -quiet
//   the hand-off       -File PATH -To ADDRESS [-ReportTo ADDRESS] (-Divide N | -ToMirsol 0)
// A password of "-" is read from the first line of standard input. The hand-off takes the account
// from the program's mail settings (the profile, or the file of -Profile) and the password from
// the user's secret store; the file goes whole, as one attachment. Exit codes: 0 done, 25 the
// account name refused, 26 the password refused, 7 no (secure) connection, 8 the message
// refused, 3 the file unreadable, 2 bad arguments.

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <ctime>
#include <fstream>
#include <iostream>
#include <iterator>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "mail/SmtpClient.h"
#include "platform/core/Profile.h"
#include "platform/secrets/SecretStore.h"

namespace {

enum Exit { kDone = 0, kBadArguments = 2, kUnreadable = 3, kNoConnection = 7, kRefused = 8, kAccount = 25,
            kPassword = 26 };

// Run fills this by position for the account check, so the order of the fields must match the list
// there.
struct Account {
  std::string name, login, password, from, smtp;
  int smtpPort = 25;
  int timeout = 60;
};

// A CR or LF inside a value would end its header or SMTP command line and begin another one.
bool Clean(const std::string& s) { return s.find_first_of("\r\n") == std::string::npos; }

// Success maps to 0, which lets Run treat a nonzero result as the exit code to return.
int ExitFor(mail::SmtpStatus s) {
  switch (s) {
    case mail::SmtpStatus::kOk: return kDone;
    case mail::SmtpStatus::kAccountRejected: return kAccount;
    case mail::SmtpStatus::kPasswordRejected: return kPassword;
    case mail::SmtpStatus::kRefused: return kRefused;
    case mail::SmtpStatus::kConnectFailed: break;
  }
  return kNoConnection;
}

// Control characters, tab included, also make this false, so such text gets encoded; an empty
// string counts as plain.
bool Ascii(const std::string& s) {
  for (unsigned char c : s)
    if (c >= 0x80 || c < 0x20) return false;
  return true;
}

// A header word: as it is when plain, else encoded.
std::string Word(const std::string& s) { return Ascii(s) ? s : "=?UTF-8?B?" + mail::Base64(s) + "?="; }

std::string Quoted(const std::string& s) {
  std::string out = "\"";
  for (char c : s) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out + "\"";
}

// Works byte by byte, so a UTF-8 letter of two bytes becomes two escapes: "a b.pdf" gives
// a%20b.pdf, and é gives %C3%A9.
std::string PercentEncoded(const std::string& s) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : s) {
    if (std::isalnum(c) || c == '.' || c == '-' || c == '_') out += static_cast<char>(c);
    else out += {'%', kHex[c >> 4], kHex[c & 15]};
  }
  return out;
}

// The time is taken in UTC to agree with the fixed +0000.
std::string DateHeader() {
  char buffer[64];
  const std::time_t now = std::time(nullptr);
  std::tm tm{};
  gmtime_r(&now, &tm);
  std::strftime(buffer, sizeof buffer, "%a, %d %b %Y %H:%M:%S +0000", &tm);
  return buffer;
}

// Ends without the blank line that closes a header block, because the callers still append their
// content headers. A plain sender name is quoted; an encoded one stays bare, since an encoded word
// is not recognised inside quotes.
std::string Header(const Account& a, const std::string& to, const std::string& subject) {
  std::string h;
  h += "From: " + (a.name.empty() ? std::string() : (Ascii(a.name) ? Quoted(a.name) : Word(a.name)) + " ") + "<" + a.from + ">\r\n";
  h += "To: <" + to + ">\r\n";
  h += "Subject: " + Word(subject) + "\r\n";
  h += "Date: " + DateHeader() + "\r\n";
  h += "MIME-Version: 1.0\r\n";
  return h;
}

std::string MessageWithFile(const Account& a, const std::string& to, const std::string& name, const std::string& bytes) {
  std::random_device random;
  // Both bodies are Base64, whose alphabet has neither hyphen nor underscore, so the delimiter
  // line cannot occur inside them.
  const std::string boundary = "=_part_" + std::to_string(random()) + std::to_string(random());
  std::string m = Header(a, to, name);
  m += "Content-Type: multipart/mixed; boundary=\"" + boundary + "\"\r\n\r\n";
  m += "--" + boundary + "\r\nContent-Type: text/plain; charset=UTF-8\r\nContent-Transfer-Encoding: base64\r\n\r\n";
  m += mail::Base64(name, 76) + "\r\n";
  m += "--" + boundary + "\r\nContent-Type: application/octet-stream\r\n";
  // The filename* form carries its character set, so a name outside ASCII survives; it requires
  // percent encoding.
  m += "Content-Disposition: attachment; filename*=UTF-8''" + PercentEncoded(name) + "\r\n";
  m += "Content-Transfer-Encoding: base64\r\n\r\n";
  m += mail::Base64(bytes, 76) + "\r\n";
  m += "--" + boundary + "--\r\n";
  return m;
}

// With check set, the account comes from the options and the run ends after the login. Otherwise
// it comes from the profile, and the file is sent too.
int Run(const std::map<std::string, std::string>& o, bool check) {
  auto get = [&](const char* k) {
    const auto i = o.find(k);
    return i == o.end() ? std::string() : i->second;
  };
  Account a;
  std::string password = get("-password");
  // Standard input keeps the password off the command line, where other processes could see it.
  if (password == "-") {
    std::getline(std::cin, password);
  }
  if (check) {
    // A missing number becomes 0 through atoi: port 0 makes Connect fail, while a time-out of 0 is
    // replaced by 60 below.
    a = {get("-name"), get("-login"), password, get("-from"), get("-smtp"), std::atoi(get("-smtpport").c_str()),
         std::atoi(get("-timeout").c_str())};
  } else {
    const std::string file = get("-Profile");
    const plat::Profile profile = file.empty() ? plat::Profile("Veltrane", "kelda") : plat::Profile(std::filesystem::path(file));
    a.name = profile.GetString("Option", "Mail Name", "");
    a.login = profile.GetString("Option", "Mail Account", "");
    a.from = profile.GetString("Option", "Mail Address", "");
    a.smtp = profile.GetString("Option", "Mail SMTP Server", "");
    a.smtpPort = profile.GetInt("Option", "Mail SMTP Port", 25);
    a.timeout = profile.GetInt("Option", "Mail Time Out", 60);
    // A password given as an option wins, even an empty one. The secret store is asked only when
    // there is a login name, under the path of the profile in use.
    if (o.count("-password")) a.password = password;
    else if (!a.login.empty())
      a.password = plat::CurrentSecretStore()
                       .Lookup({"kelda", profile.Path().string(), "Mail Password"})
                       .value_or("");
  }
  if (a.timeout <= 0) a.timeout = 60;
  // These values end up in header lines or SMTP commands, so they are checked before a connection
  // is opened.
  for (const std::string* s : {&a.name, &a.login, &a.from, &a.smtp})
    if (!Clean(*s)) return kBadArguments;

  std::string path, bytes, name;
  std::vector<std::string> to;
  if (!check) {
    path = get("-File");
    for (const char* k : {"-To", "-ReportTo"})
      if (!Clean(get(k))) return kBadArguments;
    if (path.empty() || get("-To").empty() || a.from.empty()) return kBadArguments;
    // The file is read into memory before connecting, so an unreadable one ends the run without
    // contacting the server.
    std::ifstream in(path, std::ios::binary);
    if (!in) return kUnreadable;
    bytes.assign(std::istreambuf_iterator<char>(in), {});
    if (in.bad()) return kUnreadable;
    name = std::filesystem::path(path).filename().string();
  }

  mail::SmtpClient smtp;
  // An early return here or below sends no QUIT; the client's destructor just closes the
  // connection.
  if (int r = ExitFor(smtp.Connect(a.smtp, a.smtpPort, a.timeout))) return r;
  if (int r = ExitFor(smtp.Login(a.login, a.password))) return r;
  if (!check) {
    if (int r = ExitFor(smtp.Send(a.from, {get("-To")}, MessageWithFile(a, get("-To"), name, bytes)))) return r;
    // The notice is a separate message over the same connection, sent once the server has accepted
    // the file. It names the file and its recipient.
    const std::string notify = get("-ReportTo");
    if (!notify.empty()) {
      std::string m = Header(a, notify, name);
      m += "Content-Type: text/plain; charset=UTF-8\r\nContent-Transfer-Encoding: base64\r\n\r\n";
      m += mail::Base64(name + " -> " + get("-To"), 76) + "\r\n";
      if (int r = ExitFor(smtp.Send(a.from, {notify}, m))) return r;
    }
  }
  smtp.Quit();
  return kDone;
}

}  // namespace

// Takes the arguments as pairs of key and value, -quiet alone having no value. The value is not
// examined, so "-" can follow -password; a repeated key keeps its last value, and a key without
// one is a bad argument.
int main(int argc, char** argv) {
  std::map<std::string, std::string> options;
  for (int i = 1; i < argc; ++i) {
    const std::string key = argv[i];
    if (key == "-quiet") continue;
    if (key.empty() || key[0] != '-' || i + 1 >= argc) return kBadArguments;
    options[key] = argv[++i];
  }
  // Either of these options selects the account check, even if -File is given too.
  const bool check = options.count("-login") || options.count("-smtp");
  if (!check && !options.count("-File")) return kBadArguments;
  return Run(options, check);
}
