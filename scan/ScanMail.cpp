// The mail program of a scan straight to a file: the account check before the first line is
// read, and the hand-off of each committed single-page file. The program gets an argument vector
// (no shell) in a process group of its own; the password goes to its standard input only.

#include <algorithm>
#include <chrono>
#include <fstream>
#include <thread>

#include "platform/core/Clock.h"
#include "platform/core/KnownFolders.h"
#include "platform/core/Process.h"
#include "platform/ui/Prompter.h"
#include "scan/ScanEngine.h"
#include "scan/ScanStrings.h"

namespace scan {
namespace {

constexpr unsigned kExclamation = ui::MB_ICONEXCLAMATION;
constexpr int kAccountRejected = 25;
constexpr int kPasswordRejected = 26;
// The check may take the program's own time-out and this much more before it counts as hung.
constexpr uint64_t kCheckMarginMs = 10000;
constexpr uint64_t kPollMs = 100;

}  // namespace

std::string CScanEngine::MailProgram() const {
  if (!m_strMailProgram.empty()) return m_strMailProgram;
  return (plat::ProgramFolder() / "mrpost").string();
}

BOOL CScanEngine::CheckMailAccount() {
  const CScanSettings& s = m_settings;
  const std::vector<std::string> argv = {
      MailProgram(),
      "-name", s.m_strMailName,
      "-login", s.m_strMailAccount,
      "-password", "-",
      "-from", s.m_strMailFrom,
      "-interval", std::to_string(s.m_nMailIntervalTime),
      "-timeout", std::to_string(s.m_nMailTimeOut),
      "-pop3", s.m_strMailPopServer,
      "-pop3port", std::to_string(s.m_nMailPopPort),
      "-smtp", s.m_strMailSmtpServer,
      "-smtpport", std::to_string(s.m_nMailSmtpPort),
      "-quiet",
  };
  plat::SpawnOptions options;
  options.input = s.m_strMailPassword + "\n";
  options.newProcessGroup = true;
  plat::Clock& clock = plat::CurrentClock();
  const uint64_t limit = clock.TickMs() + static_cast<uint64_t>(std::max(0, s.m_nMailTimeOut)) * 1000 + kCheckMarginMs;
  stopRequested_ = false;
  options.keepWaiting = [&] {
    // Only Cancel acts meanwhile: the dialog's other controls are disabled.
    host_.PumpMessages();
    if (stopRequested_ || clock.TickMs() >= limit) return false;
    clock.SleepMs(kPollMs);
    // A test clock passes at once: the program still gets a moment of real time per poll.
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    return true;
  };
  const plat::SpawnResult r = plat::Spawn(argv, options);
  int id = 0;
  if (!r.started) id = 1291;
  else if (r.timedOut && stopRequested_) id = -1;
  else if (!r.exited) id = 1295;
  else if (r.exitCode == 0) return TRUE;
  else if (r.exitCode == kAccountRejected) id = 1293;
  else if (r.exitCode == kPasswordRejected) id = 1294;
  else id = 1295;
  if (id > 0) Message(id, ui::MB_OK | kExclamation);
  nk_.NKScanStop();
  FinishScan(0);
  return FALSE;
}

void CScanEngine::HandOffMail(const std::string& path) {
  const CScanSettings& s = m_settings;
  // Only a file that is there and readable is handed on.
  if (!std::ifstream(path, std::ios::binary)) {
    Message(1124, ui::MB_OK | kExclamation);
    return;
  }
  std::vector<std::string> argv = {MailProgram(), "-File", path, "-To", s.m_strMailAddress};
  if (s.m_bMailNotifyComplete) {
    argv.push_back("-ReportTo");
    argv.push_back(s.m_strMailNotifyAddress);
  }
  if (s.m_nDivideSize != 0) {
    argv.push_back("-Divide");
    argv.push_back(std::to_string(s.m_nDivideSize));
  } else {
    argv.push_back("-ToMirsol");
    argv.push_back("0");
  }
  plat::SpawnOptions options;
  options.wait = false;
  options.newProcessGroup = true;
  if (!plat::Spawn(argv, options).started) Message(1291, ui::MB_OK | kExclamation);
}

}  // namespace scan
