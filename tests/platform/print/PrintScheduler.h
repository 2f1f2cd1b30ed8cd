/*
 * Runs a CUPS scheduler as a child process for the life of one object. The constructor builds the
 * folder tree, writes both configuration files, sets CUPS_SERVER, starts cupsd and polls lpstat
 * until it answers; then lpadmin creates the queues. A test checks Ok() before it goes further.
 * Programs are launched by Start(), and Run() and Output() also wait for them to end. Finished
 * jobs show up as files in the two output folders, where WaitForJobs() collects them, and the
 * destructor stops the scheduler.
 */
#pragma once
// A private print scheduler for the tests, started and stopped by the test itself: its own
// folder (spool, logs, socket, the jobs' output), a backend that writes each job into a file,
// and two queues: "plotter" (raw) and "pages" (PDF pages at 576 dpi, A4 and Letter), the
// system default. CUPS_SERVER points the process at it while it runs.

#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <pwd.h>
#include <grp.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/platform/TestFolder.h"

// POSIX leaves this declaration to the program. Start() passes environ to its children, which is
// how they get CUPS_SERVER.
extern char** environ;

namespace kelda::test {

// The page description of the "pages" queue: PDF passed straight to the backend.
inline constexpr const char* kPagesPpd = R"PPD(*PPD-Adobe: "4.3"
*FormatVersion: "4.3"
*FileVersion: "1.0"
*LanguageVersion: English
*LanguageEncoding: ISOLatin1
*PCFileName: "TEST.PPD"
*Manufacturer: "Test"
*Product: "(Test Pages)"
*ModelName: "Test Pages"
*ShortNickName: "Test Pages"
*NickName: "Test Pages"
*PSVersion: "(3010.000) 0"
*LanguageLevel: "3"
*ColorDevice: True
*DefaultColorSpace: RGB
*FileSystem: False
*Throughput: "1"
*LandscapeOrientation: Plus90
*TTRasterizer: Type42
*cupsFilter2: "application/pdf application/pdf 0 -"
*OpenUI *Resolution/Resolution: PickOne
*OrderDependency: 10 AnySetup *Resolution
*DefaultResolution: 576dpi
*Resolution 576dpi/576 dpi: "<</HWResolution[576 576]>>setpagedevice"
*CloseUI: *Resolution
*OpenUI *PageSize/Page Size: PickOne
*OrderDependency: 10 AnySetup *PageSize
*DefaultPageSize: A4
*PageSize Letter/Letter: "<</PageSize[612 792]>>setpagedevice"
*PageSize A4/A4: "<</PageSize[595 842]>>setpagedevice"
*CloseUI: *PageSize
*OpenUI *PageRegion: PickOne
*OrderDependency: 10 AnySetup *PageRegion
*DefaultPageRegion: A4
*PageRegion Letter/Letter: "<</PageSize[612 792]>>setpagedevice"
*PageRegion A4/A4: "<</PageSize[595 842]>>setpagedevice"
*CloseUI: *PageRegion
*DefaultImageableArea: A4
*ImageableArea Letter/Letter: "18 36 594 756"
*ImageableArea A4/A4: "18 36 577 806"
*DefaultPaperDimension: A4
*PaperDimension Letter/Letter: "612 792"
*PaperDimension A4/A4: "595 842"
)PPD";

// CUPS calls a backend without arguments to list its devices, and with the job number first and an
// optional file name sixth to print; without the file name the data comes on standard input. The
// job is written under a hidden name and renamed at the end, so a reader looking for the "job-"
// prefix finds only complete files. With the device tofile:/x/raw, job 3 becomes /x/raw/job-3.out.
inline constexpr const char* kToFileBackend = R"SH(#!/bin/sh
if [ $# -eq 0 ]; then
  echo 'file tofile "Unknown" "Jobs into files"'
  exit 0
fi
dir="${DEVICE_URI#tofile:}"
part="$dir/.job-$1.part"
if [ -n "$6" ]; then cat "$6" > "$part" || exit 1; else cat > "$part" || exit 1; fi
mv "$part" "$dir/job-$1.out"
)SH";

class PrintScheduler {
 public:
  // A failed chown, a scheduler that does not start or answer, and a refused queue end the setup
  // with ok_ still false; the file system calls here throw instead.
  PrintScheduler() {
    namespace fs = std::filesystem;
    root_ = folder_.path();
    for (const char* sub : {"spool/tmp", "log", "run", "out/raw", "out/pages", "bin/backend",
                            "cache", "state"})
      fs::create_directories(root_ / sub);
    // ServerBin points at our own bin folder, so the helper programs cupsd expects under daemon
    // have to be reachable from there too.
    fs::create_directory_symlink("/usr/lib/cups/daemon", root_ / "bin/daemon");
    Write(root_ / "bin/backend/tofile", kToFileBackend);
    // The stream creates the script without execute permission. CUPS runs a backend that others
    // may read and execute as an unprivileged user, and one closed to them as root.
    chmod((root_ / "bin/backend/tofile").c_str(), 0755);
    Write(root_ / "test.ppd", kPagesPpd);
    const std::string T = root_.string();
    std::ostringstream conf;
    // CUPS_SERVER names the socket of the first line. The empty Limit section asks for no
    // authentication, so lpadmin can run without a password.
    conf << "Listen " << T << "/run/cups.sock\n"
         << "Listen 127.0.0.1:" << FreePort() << "\n"
         << "Browsing No\n"
         << "DefaultPaperSize A4\n"
         << "<Location />\n  Allow all\n</Location>\n"
         << "<Policy default>\n  <Limit All>\n  </Limit>\n</Policy>\n";
    Write(root_ / "cupsd.conf", conf.str());
    std::ostringstream files;
    files << "ServerRoot " << T << "\nServerBin " << T << "/bin\nRequestRoot " << T
          << "/spool\nTempDir " << T << "/spool/tmp\nCacheDir " << T << "/cache\nStateDir " << T
          << "/state\nAccessLog " << T << "/log/access_log\nErrorLog " << T
          << "/log/error_log\nPageLog " << T << "/log/page_log\nPrintcap " << T << "/printcap\n";
    // A scheduler without root rights cannot change users, so its jobs run under the test's own
    // account, whose group becomes the administrators' group.
    if (geteuid() != 0) {
      std::string user = getpwuid(geteuid())->pw_name;
      std::string group = getgrgid(getegid())->gr_name;
      files << "User " << user << "\nGroup " << group << "\nSystemGroup " << group << "\n";
    } else {
      // The scheduler will not run jobs as root: its backends then run as its default user,
      // who must be able to write the output folders.
      files << "SystemGroup root\n";
      if (passwd* lp = getpwnam("lp"))
        for (const char* sub : {"out", "out/raw", "out/pages"})
          if (chown((root_ / sub).c_str(), lp->pw_uid, lp->pw_gid) != 0) return;
    }
    Write(root_ / "cups-files.conf", files.str());

    server_ = T + "/run/cups.sock";
    // This must come before Start(), since a child gets the environment as it is at its launch.
    // server_ is declared before env_ and so outlives the object that was given its pointer.
    env_.emplace("CUPS_SERVER", server_.c_str());
    // With -f cupsd stays in the foreground, so pid_ is the scheduler itself and the destructor
    // can signal it and wait for it.
    pid_ = Start({"cupsd", "-f", "-c", T + "/cupsd.conf", "-s", T + "/cups-files.conf"});
    if (pid_ <= 0) return;
    // Up to 500 tries with pauses of 10 ms, about five seconds plus the run time of lpstat. The
    // answer "is not running" does not contain the text searched for.
    for (int i = 0; i < 500 && !running_; ++i) {
      running_ = Output({"lpstat", "-r"}).find("is running") != std::string::npos;
      if (!running_) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (!running_) return;
    // The chain stops at the first command that fails. An -E after -p enables the queue and lets
    // it accept jobs, and "pages" must exist before it can become the default.
    ok_ = Run({"lpadmin", "-p", "plotter", "-E", "-v", "tofile:" + T + "/out/raw", "-m", "raw"}) &&
          Run({"lpadmin", "-p", "pages", "-E", "-v", "tofile:" + T + "/out/pages", "-P",
               T + "/test.ppd"}) &&
          Run({"lpadmin", "-d", "pages"});
  }

  // The body runs before the members are destroyed, so the scheduler has ended by the time its
  // folder and the environment setting go.
  ~PrintScheduler() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      int status;
      waitpid(pid_, &status, 0);
    }
  }
  PrintScheduler(const PrintScheduler&) = delete;
  PrintScheduler& operator=(const PrintScheduler&) = delete;

  bool Ok() const { return ok_; }
  const std::filesystem::path& Root() const { return root_; }
  std::filesystem::path RawOut() const { return root_ / "out/raw"; }
  std::filesystem::path PagesOut() const { return root_ / "out/pages"; }
  std::string Log() const { return Read(root_ / "log/error_log"); }

  // Runs a program with the scheduler's environment: true when it exits with 0.
  static bool Run(const std::vector<std::string>& argv) {
    // A program that could not be started, or was ended by a signal, counts as a failure too.
    pid_t pid = Start(argv, "/dev/null");
    int status = 0;
    return pid > 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status) &&
           WEXITSTATUS(status) == 0;
  }
  // The standard output of a program.
  std::string Output(const std::vector<std::string>& argv) const {
    // Each call reuses and truncates this one file, so calls on the same scheduler must not
    // overlap. The exit code is not looked at.
    std::filesystem::path out = root_ / "run/output";
    pid_t pid = Start(argv, out.string());
    int status = 0;
    if (pid <= 0 || waitpid(pid, &status, 0) != pid) return {};
    return Read(out);
  }

  // Waits (up to ten seconds) until the folder holds `count` finished job files; their
  // contents in job order.
  static std::vector<std::string> WaitForJobs(const std::filesystem::path& folder, size_t count) {
    for (int i = 0; i < 1000; ++i) {
      std::vector<std::filesystem::path> files;
      // Files still being written are called .job-N.part and fail the prefix test.
      for (const auto& e : std::filesystem::directory_iterator(folder))
        if (e.path().filename().string().rfind("job-", 0) == 0) files.push_back(e.path());
      // More files than asked for are all returned, so a caller can notice an extra job by the
      // size. A timeout gives an empty list.
      if (files.size() >= count) {
        // Sorted by number, because as text job-10.out would come before job-9.out. stoi stops at
        // the dot, so "10.out" gives 10.
        std::sort(files.begin(), files.end(), [](const auto& a, const auto& b) {
          return std::stoi(a.filename().string().substr(4)) <
                 std::stoi(b.filename().string().substr(4));
        });
        std::vector<std::string> out;
        for (const auto& f : files) out.push_back(Read(f));
        return out;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return {};
  }

  // Waits until the scheduler holds no job that is not finished (up to ten seconds).
  bool WaitIdle() const {
    for (int i = 0; i < 1000; ++i) {
      if (Output({"lpstat", "-o"}).empty()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
  }

  // A file that cannot be opened reads as an empty string.
  static std::string Read(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
  }

 private:
  // The temporary stream is closed at the end of the statement, so the text is on file before the
  // next step.
  static void Write(const std::filesystem::path& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
  }

  // Binding to port 0 lets the system choose an unused port, which getsockname then reports. The
  // result is 0 when either call fails.
  static int FreePort() {
    int s = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    int port = 0;
    if (bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
        getsockname(s, reinterpret_cast<sockaddr*>(&a), &len) == 0)
      port = ntohs(a.sin_port);
    close(s);
    return port;
  }

  // Looks the program up in PATH and returns without waiting; the caller has to reap the process.
  // Standard output is inherited unless `out` names a file.
  static pid_t Start(const std::vector<std::string>& argv, const std::string& out = {}) {
    std::vector<char*> args;
    // The pointers borrow the strings of argv, which outlive the call, and the list must end with
    // a null pointer.
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    if (!out.empty())
      posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                       0600);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    if (posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ) != 0) pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    return pid;
  }

  // Declared first, so it is destroyed last, after everything that refers to the folder.
  TestFolder folder_;
  std::filesystem::path root_;
  std::string server_;
  std::optional<ScopedEnv> env_;
  // Stays -1 until cupsd has started. The destructor tests for a positive value because kill()
  // with -1 signals every process it may reach.
  pid_t pid_ = -1;
  bool running_ = false;
  bool ok_ = false;
};

}  // namespace kelda::test
