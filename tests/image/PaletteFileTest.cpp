/*
 * Checks the palette text file: writing and reading it, refusing malformed input, keeping the old
 * file when a write fails, and finding palette files in a folder. A file is a title line, a
 * version line, BEGIN, one line of index, red, green and blue for each entry, and END. Tests work
 * in a folder of their own; the data folder path and the file size limit belong to the whole
 * process, so the tests that change them put them back.
 */
#include "image/PaletteFile.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "image/DataFolder.h"
#include "tests/platform/TestFolder.h"

namespace fs = std::filesystem;
using img::CPaletteFile;

namespace {

class Folder {
 public:
  std::string operator/(const std::string& name) const { return (folder_.path() / name).string(); }
  std::string Slash() const { return folder_.path().string() + "/"; }

 private:
  TestFolder folder_;
};

// The temporary stream closes at the end of the statement, so the text is on disk before a test
// reads the file.
void Put(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

bool AllWhite(const RGBQUAD* t, int from = 0) {
  for (int i = from; i < 256; ++i)
    if (t[i].rgbRed != 255 || t[i].rgbGreen != 255 || t[i].rgbBlue != 255 || t[i].rgbReserved) return false;
  return true;
}

}  // namespace

TEST(PaletteFile, WritesTheFormatAndReadsItBack) {
  Folder dir;
  RGBQUAD table[256];
  // The members run blue, green, red, reserved, while the file has red first: entry 1 is blue 1,
  // green 254, red 3 and is written as "1 3 254 1".
  for (int i = 0; i < 256; ++i) table[i] = RGBQUAD{BYTE(i), BYTE(255 - i), BYTE(i * 3), BYTE(9)};
  CPaletteFile file;
  ASSERT_EQ(file.Write(dir / "a.pal", table, 3), 1);
  EXPECT_EQ(Slurp(dir / "a.pal"),
            "VELTRANE PALETTE FILE\n001\nBEGIN\n0 0 255 0\n1 3 254 1\n2 6 253 2\nEND\n");
  RGBQUAD back[256];
  ASSERT_EQ(file.Read(dir / "a.pal", back), 1);
  EXPECT_EQ(CPaletteFile::Compare(table, back, 3), 1);  // reserved byte not compared
  // Entries that the file does not mention come back white, with a reserved byte of 0.
  EXPECT_TRUE(AllWhite(back, 3));
  back[1].rgbGreen ^= 1;
  EXPECT_EQ(CPaletteFile::Compare(table, back, 3), 0);
}

TEST(PaletteFile, ReaderCases) {
  struct Case {
    const char* name;
    std::string text;
    int result;
  };
  // For the length cases, "5 1 2 3" is 7 characters: 1016 blanks make a line of 1023, which is
  // accepted, and 4993 make one of 5000, which is refused.
  const std::string head = "VELTRANE PALETTE FILE\n001\nBEGIN\n";
  const Case cases[] = {
      {"lower-case header, CRLF, blanks", " veltrane palette file \r\n001\r\n  begin \r\n 5 1 2 3 \r\n end\r\n", 1},
      {"no END", head + "5 1 2 3\n", 1},
      {"last line without line feed", head + "5 1 2 3", 1},
      {"repeated index, last counts", head + "5 9 9 9\n5 1 2 3\nEND\n", 1},
      {"not the header", "PALETTE\n001\nBEGIN\n5 1 2 3\nEND\n", 0},
      {"index 256", head + "256 1 2 3\nEND\n", 0},
      {"four-digit red", head + "5 0001 2 3\nEND\n", 0},
      {"red 256", head + "5 256 2 3\nEND\n", 0},
      {"missing blue", head + "5 1 2\nEND\n", 0},
      {"empty line", head + "5 1 2 3\n\nEND\n", 0},
      {"no BEGIN", "VELTRANE PALETTE FILE\n001\n", 0},
      {"empty file", "", 0},
      {"5000-character entry line", head + "5 1 2 3" + std::string(4993, ' ') + "\nEND\n", 0},
      {"5000-character header", std::string(5000, 'V'), 0},
      {"1023-character line", head + "5 1 2 3" + std::string(1016, ' ') + "\nEND\n", 1},
  };
  Folder dir;
  CPaletteFile file;
  for (const Case& c : cases) {
    Put(dir / "t.pal", c.text);
    RGBQUAD table[256];
    // Filled with a colour other than white, so that an entry the reader leaves alone shows up in
    // the AllWhite checks.
    std::fill(std::begin(table), std::end(table), RGBQUAD{1, 1, 1, 1});
    EXPECT_EQ(file.Read(dir / "t.pal", table), c.result) << c.name;
    if (c.result) {
      EXPECT_EQ(table[5].rgbRed, 1) << c.name;
      EXPECT_EQ(table[5].rgbGreen, 2) << c.name;
      EXPECT_EQ(table[5].rgbBlue, 3) << c.name;
      EXPECT_TRUE(AllWhite(table, 6)) << c.name;
    } else if (std::string(c.name) == "not the header") {
      // A file refused at its first line has still turned the table white, so a caller's old
      // colours are gone even though Read returned 0.
      EXPECT_TRUE(AllWhite(table)) << c.name;
    }
  }
  RGBQUAD table[256];
  EXPECT_EQ(file.Read(dir / "missing.pal", table), 0);
  EXPECT_EQ(file.Read(dir.Slash(), table), 0);  // a folder
}

TEST(PaletteFile, FailedWriteKeepsTheOldFile) {
  Folder dir;
  RGBQUAD table[256] = {};
  CPaletteFile file;
  ASSERT_EQ(file.Write(dir / "keep.pal", table, 2), 1);
  const std::string before = Slurp(dir / "keep.pal");
  // Going over the size limit raises SIGXFSZ, which would end the process; ignored, it lets the
  // write fail with an error instead.
  signal(SIGXFSZ, SIG_IGN);
  rlimit saved{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
  rlimit small = saved;
  // 256 entries take at least 8 bytes each, over 2000 in all, so the write must break off. Only
  // the soft limit is lowered, since an ordinary process could not raise the hard one again.
  small.rlim_cur = 64;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  const int written = file.Write(dir / "keep.pal", table, 256);
  // Restored before the result is checked, so that a failed check cannot leave the limit on later
  // tests.
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &saved), 0);
  EXPECT_EQ(written, 0);
  EXPECT_EQ(Slurp(dir / "keep.pal"), before);
  // One entry in the folder means that the failed write left no partial file beside the old one.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.Slash()), fs::directory_iterator()), 1);
  EXPECT_EQ(file.Write(dir / "no/such/folder.pal", table, 2), 0);
}

TEST(PaletteFile, FoldersPathsAndListing) {
  Folder dir;
  const std::string saved = img::DataFolderPath();
  img::SetDataFolderPath(dir / "data");
  // The setter adds the closing slash when the path lacks one.
  EXPECT_EQ(img::DataFolderPath(), (dir / "data") + "/");
  CPaletteFile file;
  std::string s;
  file.GetFolder(s);
  EXPECT_EQ(s, (dir / "data") + "/Palettes/");
  file.GetDefaultPath(s);
  EXPECT_EQ(s, (dir / "data") + "/Palettes/PALETTE.PAL");
  // MakePath takes just the file name from its second argument and the folder part, up to the last
  // slash, from its third.
  file.MakePath(s, "some/where/GREY.PAL", "/x/y/");
  EXPECT_EQ(s, "/x/y/GREY.PAL");
  file.MakePath(s, "GREY.PAL", "/x/y/z.pal");  // the folder of a path
  EXPECT_EQ(s, "/x/y/GREY.PAL");
  img::SetDataFolderPath(saved);

  // Starts at -1 so that a count of 0 must come from FindFiles.
  int count = -1;
  EXPECT_TRUE(file.FindFiles(count, dir.Slash().c_str()).empty());
  EXPECT_EQ(count, 0);
  EXPECT_TRUE(file.FindFiles(count, (dir / "missing/").c_str()).empty());
  EXPECT_EQ(count, 0);
  Put(dir / "b.PAL", "");
  Put(dir / "a.pal", "");
  Put(dir / "c.txt", "");
  Put(dir / "PAL", "");
  fs::create_directory(dir / "d.pal");
  // The extension matches in either case; another extension, a name without a dot and a folder
  // called d.pal are passed over. The result is sorted, as b.PAL was made first, and titles drop
  // the extension.
  auto files = file.FindFiles(count, dir.Slash().c_str());
  ASSERT_EQ(count, 2);
  ASSERT_EQ(files.size(), 2u);
  EXPECT_EQ(files[0].title, "a");
  EXPECT_EQ(files[0].path, dir / "a.pal");
  EXPECT_EQ(files[1].title, "b");
}
