/*
 * Checks the text a scanner trace log produces, first as plain strings, then as a file on disk,
 * and last as the transcript of a command sequence. The format tests call FormatRecord directly;
 * its tag decides whether the pointer, the number or both carry the content. The file tests work
 * in the folder of an EmulatedDevices object, which each of them creates before touching a log.
 * The last test drives the toolkit against an emulated scanner and compares the whole log, so a
 * changed record layout can fail there as well as in the format tests.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <numeric>
#include <vector>

#include "emulator/EmulatorBackend.h"
#include "scanner/session/LibraryState.h"
#include "scanner/transport/StillImageToolKit.h"
#include "scanner/transport/TraceLog.h"
#include "tests/scanner/EmulatedDevices.h"

using nk::CTraceLog;

namespace {

// Counts up from first and wraps after 255, so Bytes(300) holds 0 to 255 and then 0 to 43 again.
std::vector<BYTE> Bytes(size_t n, BYTE first = 0) {
  std::vector<BYTE> v(n);
  std::iota(v.begin(), v.end(), first);
  return v;
}

}  // namespace

TEST(TraceLogFormat, DumpLinesHaveTheFixedColumns) {
  // Exactly eight bytes still print the dash, because it follows the eighth byte and does not wait
  // for a ninth. The 7-byte dump below has none.
  const auto eight = Bytes(8, 0x41);
  EXPECT_EQ(CTraceLog::FormatRecord("DO: ", eight.data(), 8),
            "DO: 8 Bytes\r\n"
            "    41 42 43 44 45 46 47 48 -                          ABCDEFGH        \r\n");

  const auto seventeen = Bytes(17, 0x30);
  EXPECT_EQ(CTraceLog::FormatRecord("DI: ", seventeen.data(), 17),
            "DI: 17 Bytes\r\n"
            "    30 31 32 33 34 35 36 37 - 38 39 3A 3B 3C 3D 3E 3F  0123456789:;<=>?\r\n"
            "    40                                                 @               \r\n");

  // Both edges of the printable range are here: 0x20 and 0x7E appear as themselves, while 0x1F,
  // 0x7F and the bytes from 0x80 up become dots.
  const std::vector<BYTE> unprintable = {0x00, 0x1F, 0x7F, 0x80, 0xFF, 0x20, 0x7E};
  EXPECT_EQ(CTraceLog::FormatRecord("DI: ", unprintable.data(), 7),
            "DI: 7 Bytes\r\n"
            "    00 1F 7F 80 FF 20 7E                               ..... ~         \r\n");
}

TEST(TraceLogFormat, LongDataIsCountedWhollyButDumpedTo256Bytes) {
  const auto data = Bytes(300);
  const std::string text = CTraceLog::FormatRecord("DI: ", data.data(), 300);
  // Searching backwards from position 0 can match only at the start, so this tests the prefix.
  EXPECT_EQ(text.rfind("DI: 300 Bytes\r\n", 0), 0u);
  size_t lines = 0;
  for (size_t at = text.find("\r\n"); at != std::string::npos; at = text.find("\r\n", at + 2)) ++lines;
  // One heading plus 256 / 16 = 16 dump lines, each ended by CR LF.
  EXPECT_EQ(lines, 1u + 16u);
  EXPECT_NE(text.find("    F0 F1 F2 F3 F4 F5 F6 F7 - F8 F9 FA FB FC FD FE FF  "), std::string::npos);
  // The data wraps to 00 01 02 at offset 256, so a 17th line would begin with these bytes. The
  // search starts in the last expected line because the first line holds the same sequence.
  EXPECT_EQ(text.find(" 00 01 02", text.find("F8 F9")), std::string::npos);
}

TEST(TraceLogFormat, RecordsOfEachTag) {
  const BYTE sleepSet[6] = {0x40, 0x01, 0x00, 0x00, 0x00, 0x10};
  EXPECT_EQ(CTraceLog::FormatRecord("CM: ", sleepSet, 6), "CM: UNKNOWN\r\n    40 01 00 00 00 10\r\n");
  const BYTE read[10] = {0x28, 0, 0, 0, 0, 0, 0, 0x80, 0, 0};
  EXPECT_EQ(CTraceLog::FormatRecord("CM: ", read, 10), "CM: READ\r\n    28 00 00 00 00 00 00 80 00 00\r\n");
  // An SE record takes its ID from the number and needs no data, hence the null pointer.
  EXPECT_EQ(CTraceLog::FormatRecord("SE: ", nullptr, 3), "SE: ID=3,7\r\n");

  struct StatusCase {
    int32_t value;
    const char* text;
  };
  // The printed code is not always the value passed in: 1 and 0x12 print as 00, 4 as 02 and 8 as
  // 04, while 24 and 34 are simply 18 and 22 in hex. A value without a name keeps its own hex
  // code.
  const StatusCase statuses[] = {{0, "00  GOOD"},
                                 {1, "00  GOOD"},
                                 {0x12, "00  GOOD"},
                                 {2, "02  CHECK CONDITION"},
                                 {4, "02  CHECK CONDITION"},
                                 {8, "04  BUSY"},
                                 {24, "18  RESERVATION CONFLICT"},
                                 {34, "22  COMMAND TERMINATED"},
                                 {5, "05  UNKNOWN"},
                                 {0xC0, "C0  UNKNOWN"}};
  for (const auto& s : statuses) {
    EXPECT_EQ(CTraceLog::FormatRecord("ST: ", nullptr, s.value), std::string("ST: ") + s.text + "\r\n\r\n")
        << s.value;
  }
  const BYTE one[1] = {1};
  // The pointer is valid here, so the length alone makes the record empty, without even a heading.
  EXPECT_EQ(CTraceLog::FormatRecord("DO: ", one, 0), "");
  EXPECT_EQ(CTraceLog::FormatRecord("DI: ", one, -1), "");
}

TEST(TraceLogFile, AppendsPrivatelyAndNeverFollowsALink) {
  EmulatedDevices folder;
  const auto path = folder.Dir() / "NORVIK32.LOG";
  {
    CTraceLog log;
    ASSERT_TRUE(log.Open(path));
    log.WriteRecord("SE: ", nullptr, 1);
    log.WriteLine("TOOLKIT: HA = %d, ID = %d\r\n", 0, 1);
  }
  {
    CTraceLog log;
    // The first log object is gone by now. This Open must append, since the text expected below
    // still begins with the first object's records.
    ASSERT_TRUE(log.Open(path));
    log.WriteRecord("SE: ", nullptr, 2);
  }
  std::ifstream in(path, std::ios::binary);
  const std::string text((std::istreambuf_iterator<char>(in)), {});
  EXPECT_EQ(text, "SE: ID=1,7\r\nTOOLKIT: HA = 0, ID = 1\r\nSE: ID=2,7\r\n");
  struct stat st {};
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  // The mask drops the file type bits and leaves the permissions, which must be read and write for
  // the owner alone.
  EXPECT_EQ(st.st_mode & 0777, 0600u);

  // Someone plants a link where the log goes: it is not followed and the target stays as it was.
  const auto target = folder.Dir() / "victim";
  std::ofstream(target) << "precious";
  const auto planted = folder.Dir() / "planted.LOG";
  std::filesystem::create_symlink(target, planted);
  CTraceLog log;
  EXPECT_FALSE(log.Open(planted));
  // Writing after a refused Open must do no harm; the target's content is compared afterwards.
  log.WriteRecord("SE: ", nullptr, 1);
  std::ifstream victim(target);
  EXPECT_EQ(std::string((std::istreambuf_iterator<char>(victim)), {}), "precious");
}

// A FIFO where the log goes is refused at once; an older log readable by others is made private.
TEST(TraceLogFile, RefusesAFifoAndMakesAnOpenLogPrivate) {
  EmulatedDevices folder;
  const auto fifo = folder.Dir() / "fifo.LOG";
  // Nobody reads from this FIFO, so an ordinary blocking open for writing would hang the test
  // instead of failing it.
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  CTraceLog log;
  EXPECT_FALSE(log.Open(fifo));
  const auto old = folder.Dir() / "old.LOG";
  std::ofstream(old) << "SE: ID=1,7\r\n";
  // The mode is set explicitly because the one given at creation depends on the umask.
  ASSERT_EQ(::chmod(old.c_str(), 0644), 0);
  ASSERT_TRUE(log.Open(old));
  struct stat st {};
  ASSERT_EQ(::stat(old.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST(TraceLogFile, LivesInTheRuntimeFolder) {
  EmulatedDevices folder;
  EXPECT_EQ(CTraceLog::DefaultPath(), folder.Dir() / "NORVIK32.LOG");
}

// A short conversation with an emulated scanner, as it appears in the log.
TEST(TraceLogFile, GoldenTextOfACommandSequence) {
  EmulatedDevices folder;
  folder.Write(EmulatedDevices::Scanner("RK877-44"));
  emu::InstallEmulatorBackend()->Reset();
  nk::CStillImageToolKit transport(4);
  transport.SetLoggingMode(1);
  ASSERT_EQ(transport.CountDevices(), 1);
  // Counting and selecting leave no records of their own: the expected log begins with the first
  // command.
  ASSERT_EQ(transport.SelectDevice(0, 0), nk::kTkOk);

  EXPECT_EQ(transport.TestUnitReady(), nk::kTkOk);
  // The scanner refuses this SEND as an unknown command.
  emu::InstallEmulatorBackend()->ScannerByName("emulated-0")->QueueSense({0x05, 0x20, 0x00}, 0x2A);
  BYTE data[9] = {'A', 'B', 'C', 'D', 'E', 'F', 'G', 'H', 'I'};
  // In the logged command, 28 appears as 1C in the sixth byte and the length 9 as 00 00 09 in the
  // three bytes before the last.
  EXPECT_EQ(transport.Send(28, data, 9, 0), nk::kTkCheckCondition);
  BYTE sense[14] = {};
  // The queued sense returns in the dump: 05 in byte 2, 20 in byte 12 and 00 in byte 13. The
  // command itself asks for 0x18 = 24 bytes, yet the DI record counts the 14 of this buffer.
  EXPECT_EQ(transport.RequestSense(sense, 14), nk::kTkOk);
  transport.DeselectDevice();

  EXPECT_EQ(folder.ReadTraceLog(),
            "SE: ID=0,7\r\n"
            "CM: TEST UNIT READY\r\n"
            "    00 00 00 00 00 00\r\n"
            "ST: 00  GOOD\r\n"
            "\r\n"
            "SE: ID=0,7\r\n"
            "CM: SEND\r\n"
            "    2A 00 01 00 00 1C 00 00 09 00\r\n"
            "DO: 9 Bytes\r\n"
            "    41 42 43 44 45 46 47 48 - 49                       ABCDEFGHI       \r\n"
            "ST: 02  CHECK CONDITION\r\n"
            "\r\n"
            "SE: ID=0,7\r\n"
            "CM: REQUEST SENSE\r\n"
            "    03 00 00 00 18 00\r\n"
            "DI: 14 Bytes\r\n"
            "    70 00 05 00 00 00 00 06 - 00 00 00 00 20 00        p........... .  \r\n"
            "ST: 00  GOOD\r\n"
            "\r\n");
}
