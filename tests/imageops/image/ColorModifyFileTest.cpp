// The colour-change file: layout, round trip, refused and damaged files, and the folder listing.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "image/DataFolder.h"
#include "imageops/image/ColorModifyData.h"
#include "imageops/image/ColorModifyFile.h"
#include "platform/core/ByteOrder.h"
#include "tests/platform/TestFolder.h"

namespace fs = std::filesystem;
using imgops::CColorModifyDataArray;

namespace {

// A file that cannot be opened reads as an empty vector, the same as an empty file, so callers
// compare sizes or contents.
std::vector<uint8_t> Slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// Opening truncates what was there, and the temporary stream closes at the end of the statement,
// so the bytes are on file before the next line runs.
void Spit(const fs::path& p, const std::vector<uint8_t>& bytes) {
  std::ofstream(p, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// COLORREF keeps red in its low byte, so the first entry goes from red to blue. The entries use
// the ranges 0 and 255 as well as a middle one.
CColorModifyDataArray ThreeEntries() {
  CColorModifyDataArray list;
  list.Add({0x000000FF, 0x00FF0000, 10});
  list.Add({0x0000FF00, 0x00FF0000, 0});
  list.Add({0x00123456, 0x00ABCDEF, 255});
  list.m_bModifyOtherColor = 1;
  list.m_crOtherColor = 0x0000FF;
  list.m_bModifyOutOfArea = 0;
  list.m_bColorRangeAll = 1;
  return list;
}

// A header of version 1 with `count` entries, followed by `entries` 12-byte entries.
std::vector<uint8_t> File(uint32_t version, int32_t count, size_t entries) {
  // The real number of entries is independent of the count in the header, which lets a caller
  // build a header that promises more or less than follows.
  std::vector<uint8_t> bytes(256 + 12 * entries, 0);
  plat::WriteLE32(&bytes[0], version);
  plat::WriteLE32(&bytes[4], uint32_t(count));
  for (size_t i = 0; i < entries; ++i) plat::WriteLE32(&bytes[256 + 12 * i], uint32_t(i + 1));
  return bytes;
}

}  // namespace

TEST(ColorModifyFile, ThreeEntriesRoundTripInTheirLayout) {
  TestFolder dir;
  const std::string path = (dir.path() / "a.QCM").string();
  const CColorModifyDataArray list = ThreeEntries();
  ASSERT_EQ(list.SaveFile(path), 3);

  const std::vector<uint8_t> bytes = Slurp(path);
  // 256 bytes of header and 3 * 12 of entries.
  ASSERT_EQ(bytes.size(), 292u);
  EXPECT_EQ(plat::ReadLE32(&bytes[0]), 1u);
  EXPECT_EQ(plat::ReadLE32(&bytes[4]), 3u);
  EXPECT_EQ(plat::ReadLE32(&bytes[8]), 1u);
  EXPECT_EQ(plat::ReadLE32(&bytes[12]), 0x0000FFu);
  EXPECT_EQ(plat::ReadLE32(&bytes[16]), 0u);
  EXPECT_EQ(plat::ReadLE32(&bytes[20]), 1u);
  // The rest of the header is written as zeros, not left with whatever memory held.
  for (size_t i = 24; i < 256; ++i) ASSERT_EQ(bytes[i], 0) << i;
  EXPECT_EQ(plat::ReadLE32(&bytes[256]), 0x000000FFu);
  EXPECT_EQ(plat::ReadLE32(&bytes[260]), 0x00FF0000u);
  EXPECT_EQ(plat::ReadLE32(&bytes[264]), 10u);
  // The range is the third field of an entry: 256 + 2 * 12 + 8 = 288 for the last one.
  EXPECT_EQ(plat::ReadLE32(&bytes[288]), 255u);

  CColorModifyDataArray back;
  // Loading must replace this entry; if it appended, the size below would be 4.
  back.Add({1, 2, 3});
  ASSERT_EQ(back.LoadFile(path), 3);
  ASSERT_EQ(back.GetSize(), 3);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(back[i].crBefore, list[i].crBefore);
    EXPECT_EQ(back[i].crAfter, list[i].crAfter);
    EXPECT_EQ(back[i].nRange, list[i].nRange);
  }
  EXPECT_EQ(back.m_bModifyOtherColor, 1);
  EXPECT_EQ(back.m_crOtherColor, 0x0000FFu);
  EXPECT_EQ(back.m_bModifyOutOfArea, 0);
  EXPECT_EQ(back.m_bColorRangeAll, 1);
}

TEST(ColorModifyFile, SavingOverALongerFileLeavesExactlyTheNewOne) {
  TestFolder dir;
  const std::string path = (dir.path() / "a.QCM").string();
  Spit(path, std::vector<uint8_t>(5000, 0xEE));
  CColorModifyDataArray one;
  one.Add({1, 2, 3});
  ASSERT_EQ(one.SaveFile(path), 1);
  // One entry makes 256 + 12 bytes; none of the old 5000 may remain behind them.
  EXPECT_EQ(Slurp(path).size(), 268u);
}

TEST(ColorModifyFile, AnEmptyListWritesTheHeaderAndAnswersZero) {
  TestFolder dir;
  const std::string path = (dir.path() / "empty.QCM").string();
  CColorModifyDataArray empty;
  EXPECT_EQ(empty.SaveFile(path), 0);
  EXPECT_EQ(Slurp(path).size(), 256u);
  // The folder "no" does not exist. Zero is the answer for a failed save as well as for an empty
  // list, so the return value alone cannot tell them apart.
  EXPECT_EQ(empty.SaveFile((dir.path() / "no" / "such.QCM").string()), 0);
}

// Each file loads as nothing, into a list that held entries and options before.
TEST(ColorModifyFile, RefusedAndDamagedFilesLoadEmpty) {
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
  };
  // Version 1 and count 0 are valid in themselves; the length of 100 bytes is what gets this file
  // refused.
  std::vector<uint8_t> shortHeader(100, 0);
  plat::WriteLE32(&shortHeader[0], 1);
  // INT32_MAX entries would take 25769803764 bytes, more than 32 bits hold, so a length check has
  // to be done in wider arithmetic or by division.
  const Case cases[] = {
      {"version 2", File(2, 3, 3)},
      {"no entries", File(1, 0, 3)},
      {"more entries than the file holds", File(1, 1000, 3)},
      {"negative count", File(1, -1, 3)},
      {"count at the int limit", File(1, INT32_MAX, 3)},
      {"header cut short", shortHeader},
      {"last entry cut short",
       [] {
         std::vector<uint8_t> b = File(1, 3, 3);
         // Leaves 288 bytes, so the last entry lacks its range field.
         b.resize(b.size() - 4);
         return b;
       }()},
  };
  TestFolder dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string path = (dir.path() / "x.QCM").string();
    Spit(path, c.bytes);
    CColorModifyDataArray list = ThreeEntries();
    list.m_crOtherColor = 0x123456;
    EXPECT_EQ(list.LoadFile(path), 0);
    EXPECT_EQ(list.GetSize(), 0);
    // A file without entries is still a whole file: its options are taken.
    if (std::string(c.what) != "no entries") {
      // A refused file empties the list but leaves the options as they were.
      EXPECT_EQ(list.m_crOtherColor, 0x123456u);
    }
  }
  CColorModifyDataArray list = ThreeEntries();
  EXPECT_EQ(list.LoadFile((dir.path() / "missing.QCM").string()), 0);
  EXPECT_EQ(list.GetSize(), 0);
  // On Linux a folder can be opened for reading although reading it fails, so a successful open is
  // not enough.
  EXPECT_EQ(list.LoadFile(dir.path().string()), 0);
}

// A file size limit cuts the write short; in a child, so this process keeps its limits.
TEST(ColorModifyFile, ACutWriteAnswersZeroAndKeepsTheOldFile) {
  TestFolder dir;
  const std::string path = (dir.path() / "keep.QCM").string();
  const CColorModifyDataArray old = ThreeEntries();
  ASSERT_EQ(old.SaveFile(path), 3);
  const std::vector<uint8_t> before = Slurp(path);

  pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // Going over the limit raises SIGXFSZ, which ends the process by default; when it is ignored,
    // the write returns an error that SaveFile can answer.
    signal(SIGXFSZ, SIG_IGN);
    rlimit small{};
    getrlimit(RLIMIT_FSIZE, &small);
    // Lets the 256-byte header and three entries through and stops inside the fourth; the 100
    // entries below would need 1456 bytes.
    small.rlim_cur = 300;
    if (setrlimit(RLIMIT_FSIZE, &small) != 0) _exit(2);
    CColorModifyDataArray big;
    for (int i = 0; i < 100; ++i) big.Add({COLORREF(i), 0, 0});
    // _exit ends the child without running destructors or exit handlers, so it does not clean up
    // objects the parent still uses. The code is 0 for a save that answered zero, 1 for any other
    // answer and 2 if the limit could not be set.
    _exit(big.SaveFile(path) == 0 ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(Slurp(path), before);
  // Only the old file may be in the folder: a failed save leaves no partial file beside it.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), {}), 1);
}

TEST(ColorModifyFile, TheFolderListsChangeFilesOnly) {
  TestFolder dir;
  img::SetDataFolderPath(dir.path().string());
  const fs::path color = dir.path() / "Color";
  // A folder whose name ends in .QCM must not be listed as a file.
  fs::create_directories(color / "sub.QCM");
  for (const char* name : {"b.QCM", "a.qcm", "c.QCD", "d.QCX", "e.txt"}) Spit(color / name, {});
  EXPECT_EQ(imgops::GetColorModifyFolder(), dir.path().string() + "/Color/");
  // Starts at a value no listing gives, so a count left unset would show.
  int count = -1;
  std::vector<imgops::ColorModifyFileName> files = imgops::EnumColorModifyFiles(count);
  ASSERT_EQ(count, 2);
  // Extensions match in either case, titles come without them, and the order is by name although
  // b.QCM was created first.
  EXPECT_EQ(files[0].title, "a");
  EXPECT_EQ(files[0].path, (color / "a.qcm").string());
  EXPECT_EQ(files[1].title, "b");
  // The data folder is shared by the whole process, so it is reset for the tests that run later.
  img::SetDataFolderPath("");
}
