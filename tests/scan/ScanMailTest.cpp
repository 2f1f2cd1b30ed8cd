// The mail program of a scan straight to a file, through a recording stand-in: the arguments of
// the account check and of the hand-off, the password on standard input only, the exit codes and
// their messages, a program that hangs, and the runs that send nothing.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/ui/Prompter.h"
#include "scan/ScanStrings.h"
#include "tests/scan/EngineTestSupport.h"

namespace scantest {
namespace {

namespace fs = std::filesystem;
using Args = std::vector<std::string>;

class ScanMailTest : public EngineFixture {
 protected:
  // A stand-in that records each call's arguments and (for the account check) its input, then
  // exits with `checkExit`; with `hang` the check never ends.
  void WriteStandIn(int checkExit, bool hang = false) {
    // The path holds a space, so starting the program through a command line split at spaces would
    // not find it.
    program_ = Folder() + "/mail stand-in";
    std::ofstream out(program_);
    // Each argument ends with the byte 036 and each call with a newline, so empty arguments and
    // arguments with spaces or quotes survive. A first argument of -name marks the account check;
    // other calls exit 0 at once, whatever checkExit is.
    out << "#!/bin/sh\n"
        << "log='" << Folder() << "/calls'\n"
        << "for a in \"$@\"; do printf '%s\\036' \"$a\"; done >> \"$log\"\n"
        << "printf '\\n' >> \"$log\"\n"
        << "if [ \"$1\" = -name ]; then\n"
        << "  cat >> '" << Folder() << "/input'\n"
        << (hang ? "  exec sleep 60\n" : "")
        << "  exit " << checkExit << "\n"
        << "fi\n"
        << "exit 0\n";
    // Closed before it is run: the script must be complete on disk, and Linux refuses to execute a
    // file still open for writing.
    out.close();
    fs::permissions(program_, fs::perms::owner_all);
  }
  std::unique_ptr<scan::CScanEngine> MailEngine() {
    auto engine = MakeEngine();
    scan::CScanSettings& s = engine->m_settings;
    s.m_bDirectFileSave = 1;
    s.m_nFileType = FLT_TYPE_TIFF_G4_MSB;
    s.m_strFileName = "page \"one\" 1.tif";
    s.m_bSendMail = 1;
    s.m_strMailAddress = "to@example.test";
    s.m_strMailName = "Scan \"Desk\" 2";
    s.m_strMailAccount = "desk";
    // A space and both kinds of quote, so quoting or trimming on the way to the program would show
    // in Input().
    s.m_strMailPassword = "se cret\"'";
    s.m_strMailFrom = "desk@example.test";
    s.m_nMailTimeOut = 30;
    s.m_strMailSmtpServer = "127.0.0.1";
    s.m_nMailSmtpPort = 2525;
    engine->m_strMailProgram = program_;
    // The hand-off test scans twice to the same file name, so the second run finds the first one's
    // file.
    engine->m_bNoOverwritePrompt = 1;
    return engine;
  }
  // The calls recorded so far; waits up to 10 s for `count` of them (the hand-off is not waited
  // for).
  std::vector<Args> Calls(size_t count = 0) {
    std::vector<Args> calls;
    // 200 rounds of 50 ms make the 10 s. With count 0 the first round returns whatever is there;
    // after the last round the list may be shorter than count, so callers assert its size.
    for (int i = 0; i < 200; ++i) {
      calls.clear();
      std::ifstream in(Folder() + "/calls");
      std::string line;
      while (std::getline(in, line)) {
        Args a;
        std::stringstream parts(line);
        std::string part;
        while (std::getline(parts, part, '\036')) a.push_back(part);
        calls.push_back(a);
      }
      if (calls.size() >= count) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return calls;
  }
  std::string Input() {
    std::ifstream in(Folder() + "/input");
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  std::string Message(int id) const { return std::string(scan::ScanStrings().Get(static_cast<uint32_t>(id))); }

  std::string program_;
};

TEST_F(ScanMailTest, CheckThenHandOffWithEachArgumentWhole) {
  WriteStandIn(0);
  const std::string file = Folder() + "/page \"one\" 1.tif";
  struct Case {
    int divide;
    bool notify;
    Args tail;
  } cases[] = {
      {0, false, {"-ToMirsol", "0"}},
      {512, true, {"-ReportTo", "me@example.test", "-Divide", "512"}},
  };
  // The record is not cleared between the cases, so the total grows to 2 and then 4; the last two
  // entries are this run's check and hand-off.
  size_t calls = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.divide);
    auto engine = MailEngine();
    engine->m_settings.m_nDivideSize = c.divide;
    engine->m_settings.m_bMailNotifyComplete = c.notify;
    engine->m_settings.m_strMailNotifyAddress = "me@example.test";
    ASSERT_TRUE(engine->Scan()) << Trace();
    EXPECT_TRUE(host_.prompts.empty()) << Trace();
    calls += 2;
    const std::vector<Args> all = Calls(calls);
    ASSERT_EQ(all.size(), calls);
    const Args& check = all[calls - 2];
    // The unset POP3 server must arrive as an empty argument of its own, or the values after it
    // would shift onto the wrong options.
    EXPECT_EQ(check, (Args{"-name", "Scan \"Desk\" 2", "-login", "desk", "-password", "-", "-from",
                           "desk@example.test", "-interval", "0", "-timeout", "30", "-pop3", "", "-pop3port", "0",
                           "-smtp", "127.0.0.1", "-smtpport", "2525", "-quiet"}));
    // The notify address is set in both cases but is expected in the hand-off only where notify is
    // true.
    Args handOff{"-File", file, "-To", "to@example.test"};
    handOff.insert(handOff.end(), c.tail.begin(), c.tail.end());
    EXPECT_EQ(all[calls - 1], handOff);
    EXPECT_TRUE(fs::exists(file));
  }
  // Two runs, so the password line appears twice.
  EXPECT_EQ(Input(), "se cret\"'\nse cret\"'\n") << "the password goes only to standard input";
  for (const Args& a : Calls())
    for (const std::string& part : a) EXPECT_EQ(part.find("se cret"), std::string::npos);
}

TEST_F(ScanMailTest, RefusedChecksStopBeforeAnyLine) {
  struct Case {
    int exit;
    bool missing;
    int message;
  } cases[] = {{25, false, 1293}, {26, false, 1294}, {7, false, 1295}, {0, true, 1291}};
  // Exit codes 25 and 26 have messages of their own, 7 stands for other failures, and the last
  // case points the engine at a program that does not exist.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    WriteStandIn(c.exit);
    auto engine = MailEngine();
    if (c.missing) engine->m_strMailProgram = Folder() + "/no such program";
    recorder_.calls.clear();
    host_.prompts.clear();
    EXPECT_FALSE(engine->Scan());
    EXPECT_EQ(host_.prompts, (std::vector<int>{c.message}));
    // The refusal still stops the scanner once, but no line is read and no image file is opened.
    EXPECT_EQ(recorder_.Count("NKScanStop"), 1u);
    EXPECT_EQ(recorder_.Count("NKGetImage"), 0u);
    EXPECT_EQ(recorder_.Count("FltOpenFile"), 0u);
    // The next case starts with an empty record; removing a file that was never written does no
    // harm.
    fs::remove(Folder() + "/calls");
  }
}

TEST_F(ScanMailTest, AHungCheckEndsOnTheClock) {
  WriteStandIn(0, true);
  auto engine = MailEngine();
  engine->m_settings.m_nMailTimeOut = 1;
  EXPECT_FALSE(engine->Scan());
  EXPECT_EQ(host_.prompts, (std::vector<int>{1295}));
  EXPECT_EQ(recorder_.Count("NKGetImage"), 0u);
}

TEST_F(ScanMailTest, ACancelledPageSendsNothing) {
  WriteStandIn(0);
  auto engine = MailEngine();
  // The stop is requested once the first line has been fetched, when the account check has already
  // passed.
  host_.onPump = [&] {
    if (recorder_.Count("NKGetImage") > 0) engine->RequestStop();
  };
  engine->Scan();
  // The hand-off is not waited for, so a wrongly sent one gets 300 ms to reach the record before
  // it is read.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  const std::vector<Args> calls = Calls();
  ASSERT_EQ(calls.size(), 1u) << "only the account check";
  EXPECT_EQ(calls[0][0], "-name");
  EXPECT_FALSE(fs::exists(Folder() + "/page \"one\" 1.tif"));
}

}  // namespace
}  // namespace scantest
