// The mail program against a loopback SMTP receiver: the account check and its refusals, and a
// file sent as an attachment that arrives byte for byte, once, to its recipient.

#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "platform/core/KnownFolders.h"
#include "platform/core/Process.h"
#include "platform/core/Profile.h"
#include "tests/platform/TestFolder.h"

namespace {

namespace fs = std::filesystem;

// Gives an empty string for a file that cannot be opened, which SetUp relies on to notice a
// missing port file. Binary mode keeps line ends as they are.
std::string Read(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Every test talks to a receiver process of its own, which leaves its port file and the messages
// it takes in dir_.
class MrpostTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const fs::path script = fs::path(KELDA_TEST_DATA).parent_path() / "mail" / "smtp_receiver.py";
    plat::SpawnOptions o;
    // Without this Spawn would wait for the receiver, which keeps running for the whole test.
    o.wait = false;
    // The group gets the receiver's pid as its id, so kill with the negated pid reaches the
    // receiver and whatever it started.
    o.newProcessGroup = true;
    const plat::SpawnResult r = plat::Spawn(
        {"python3", script.string(), (dir_.path() / "port").string(), dir_.path().string(), "desk", "pass word"}, o);
    ASSERT_TRUE(r.started);
    receiver_ = r.pid;
    // The receiver writes its port file whole (by a rename) once it listens; a loaded machine may
    // take a while to start Python.
    for (int i = 0; i < 1200 && !fs::exists(dir_.path() / "port"); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    // The wait ends after at most 1200 times 50 ms, one minute. If the file never came, the text
    // is empty and the next assertion stops the test.
    port_ = Read(dir_.path() / "port");
    ASSERT_FALSE(port_.empty());
  }
  void TearDown() override {
    // The check matters because receiver_ is -1 when nothing runs, and negating that would send
    // the signal to process 1.
    if (receiver_ > 0) ::kill(-receiver_, SIGKILL);
  }
  // Runs mrpost to its end with the given input and returns its exit code, or -1 if it did not
  // exit normally, which matches none of the expected codes.
  int Run(std::vector<std::string> args, const std::string& input) {
    args.insert(args.begin(), (plat::ProgramFolder() / "mrpost").string());
    plat::SpawnOptions o;
    o.input = input;
    const plat::SpawnResult r = plat::Spawn(args, o);
    EXPECT_TRUE(r.started);
    return r.exited ? r.exitCode : -1;
  }
  // Arguments for an account check only, with no file or recipient. The password is given as "-"
  // and its text goes in through the input of Run.
  std::vector<std::string> Check(const std::string& account, const std::string& port) {
    return {"-name", "Desk", "-login", account, "-password", "-", "-from", "desk@example.test", "-interval", "0",
            "-timeout", "10", "-pop3", "", "-pop3port", "0", "-smtp", "127.0.0.1", "-smtpport", port, "-quiet"};
  }

  TestFolder dir_;
  pid_t receiver_ = -1;
  std::string port_;
};

TEST_F(MrpostTest, AccountCheckAndItsRefusals) {
  EXPECT_EQ(Run(Check("desk", port_), "pass word\n"), 0);
  // The exit code tells the refusals apart: 26 for a wrong password, 25 for an unknown account,
  // and 7 below when no server answers.
  EXPECT_EQ(Run(Check("desk", port_), "wrong\n"), 26);
  EXPECT_EQ(Run(Check("nobody", port_), "pass word\n"), 25);
  // Nothing listens there once the receiver has gone.
  ::kill(-receiver_, SIGKILL);
  // Keeps TearDown from signalling a group that is already gone and whose number may be in use
  // again.
  receiver_ = -1;
  // The kill returns before the process has ended, so its port may stay open a moment longer.
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_EQ(Run(Check("desk", port_), "pass word\n"), 7);
}

TEST_F(MrpostTest, TheFileArrivesWholeAsAnAttachment) {
  std::string bytes(70000, '\0');
  // The fixed seed gives the same bytes on every run.
  std::mt19937 random(5);
  for (char& c : bytes) c = static_cast<char>(random());
  // A line holding a single dot ends the message in SMTP, so an attachment sent without encoding
  // would be cut off here.
  bytes.replace(100, 5, "\r\n.\r\n");
  const fs::path file = dir_.path() / "scan \"one\" 1.tif";
  std::ofstream(file, std::ios::binary) << bytes;
  const fs::path profile = dir_.path() / "profile.ini";
  {
    // The block ends the Profile object before mrpost is started on the same file.
    plat::Profile p(profile);
    p.WriteString("Option", "Mail Name", "Desk");
    p.WriteString("Option", "Mail Account", "desk");
    p.WriteString("Option", "Mail Address", "desk@example.test");
    p.WriteString("Option", "Mail SMTP Server", "127.0.0.1");
    p.WriteInt("Option", "Mail SMTP Port", std::stoi(port_));
    p.WriteInt("Option", "Mail Time Out", 10);
  }
  EXPECT_EQ(Run({"-File", file.string(), "-To", "to@example.test", "-ToMirsol", "0", "-Profile", profile.string(),
                 "-password", "-"},
                "pass word\n"),
            0);
  ASSERT_TRUE(fs::exists(dir_.path() / "message-1.eml"));
  EXPECT_FALSE(fs::exists(dir_.path() / "message-2.eml"));
  // The envelope holds the sender from the profile and then the one recipient.
  EXPECT_EQ(Read(dir_.path() / "message-1.env"), "desk@example.test\nto@example.test\n");
  // The attachment as a mail reader takes it apart.
  const fs::path out = dir_.path() / "attachment";
  // Python's mail parser does the decoding, so an error in the encoder cannot be hidden by a
  // matching one in a decoder of our own. The file name is printed, which adds the line end
  // expected below.
  const std::string extract =
      "python3 -c \"import email,sys; m=email.message_from_binary_file(open(sys.argv[1],'rb')); "
      "a=[p for p in m.walk() if p.get_filename()]; open(sys.argv[2],'wb').write(a[0].get_payload(decode=True)); "
      "print(a[0].get_filename())\" '" + (dir_.path() / "message-1.eml").string() + "' '" + out.string() + "' > '" +
      (dir_.path() / "name").string() + "'";
  ASSERT_EQ(std::system(extract.c_str()), 0);
  // Compared as a bool so that a failure does not print 70000 binary bytes.
  EXPECT_TRUE(Read(out) == bytes);
  EXPECT_EQ(Read(dir_.path() / "name"), "scan \"one\" 1.tif\n");

  // A refused login sends nothing.
  EXPECT_EQ(Run({"-File", file.string(), "-To", "to@example.test", "-Divide", "512", "-Profile", profile.string(),
                 "-password", "-"},
                "wrong\n"),
            26);
  EXPECT_FALSE(fs::exists(dir_.path() / "message-2.eml"));
  // Header lines cannot be smuggled in through an address.
  EXPECT_EQ(Run({"-File", file.string(), "-To", "to@example.test\r\nBcc: x@y", "-ToMirsol", "0", "-Profile",
                 profile.string(), "-password", "-"},
                "pass word\n"),
            2);
}

}  // namespace
