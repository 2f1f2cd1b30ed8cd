/*
 * Pins down a settings file of sections and key=value lines: typed reads with defaults, edits that
 * leave foreign text alone, and batches. The tests prepare files with Spit or through the class,
 * then compare the whole content with Slurp, so line ends, blank lines and order are part of what
 * is promised. Outside a batch a write reaches the disk at once and a read sees the file's present
 * state. Between BeginBatch and EndBatch edits stay in memory, visible to reads of the same
 * object, until the outermost batch ends.
 */
#include <gtest/gtest.h>

#include <climits>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/core/PrivateProfile.h"
#include "tests/platform/ProfileTestSupport.h"

namespace fs = std::filesystem;
using plat::PrivateProfile;
using profiletest::Folder;
using profiletest::Slurp;
using profiletest::Spit;
using Names = std::vector<std::string>;

TEST(PrivateProfile, MissingFileGivesDefaultsAndWritingCreatesIt) {
  Folder dir;
  PrivateProfile ini(dir / "新規設定.CFG");
  EXPECT_EQ(ini.GetString("DocumentInfo", "PaperSize", "A4"), "A4");
  EXPECT_EQ(ini.GetInt("DocumentInfo", "Resolution", 400), 400);
  EXPECT_TRUE(ini.KeyNames("DocumentInfo").empty());
  EXPECT_TRUE(ini.SectionNames().empty());
  // Deleting from a missing file succeeds because the wanted state already holds, and it must not
  // create the file.
  EXPECT_TRUE(ini.DeleteKey("DocumentInfo", "PaperSize"));
  EXPECT_TRUE(ini.DeleteSection("DocumentInfo"));
  EXPECT_FALSE(fs::exists(ini.Path()));

  ASSERT_TRUE(ini.WriteString("DocumentInfo", "PaperSize", "ユーザ定義"));
  ASSERT_TRUE(ini.WriteInt("DocumentInfo", "Resolution", -300));
  // The trailing space makes the writer add quotes, which the reader takes off again; unquoted,
  // the space would be lost as padding.
  ASSERT_TRUE(ini.WriteString("FileInfo", "DirectoryName", "/home/user/スキャン "));
  EXPECT_EQ(Slurp(ini.Path()),
            "[DocumentInfo]\nPaperSize=ユーザ定義\nResolution=-300\n\n"
            "[FileInfo]\nDirectoryName=\"/home/user/スキャン \"\n");
  // Section and key names match without regard to case.
  EXPECT_EQ(ini.GetString("documentinfo", "PAPERSIZE", ""), "ユーザ定義");
  EXPECT_EQ(ini.GetInt("DocumentInfo", "Resolution", 0), -300);
  EXPECT_EQ(ini.GetString("FileInfo", "DirectoryName", ""), "/home/user/スキャン ");
  // Written out, the line would be "Bad=Key=x" and read back as key "Bad", so a key containing "="
  // is refused.
  EXPECT_FALSE(ini.WriteString("FileInfo", "Bad=Key", "x"));
}

TEST(PrivateProfile, IntegersParseLikeAtoi) {
  // Parsing stops at the first character that does not fit: "12abc" gives 12 and "0x10" gives 0.
  // Values out of range are clamped, so "99999999999" becomes INT_MAX. An empty value gives the
  // caller's default of 99, whereas a value of two quote characters is text without digits and
  // gives 0.
  struct Case {
    const char* text;
    int expected;
  };
  const Case cases[] = {
      {"12", 12},  {"-5", -5},   {"+7", 7},   {"12abc", 12}, {"abc", 0}, {"-", 0},
      {"", 99},    {"\"\"", 0}, {"0x10", 0}, {"2147483647", INT_MAX}, {"99999999999", INT_MAX},
      {"-99999999999", INT_MIN}, {"007", 7},
  };
  Folder dir;
  PrivateProfile ini(dir / "a.CFG");
  for (const Case& c : cases) {
    ASSERT_TRUE(ini.WriteString("S", "k", c.text));
    EXPECT_EQ(ini.GetInt("S", "k", 99), c.expected) << c.text;
  }
  EXPECT_EQ(ini.GetInt("S", "missing", 99), 99);
}

TEST(PrivateProfile, RewritesKeepCommentsAndForeignLines) {
  Folder dir;
  fs::path path = dir / "program.CFG";
  Spit(path,
       "; written by hand\r\n"
       "[PaperSize.MODEL-63]\r\n"
       "A0=841.00,1189.00,1,0,0\r\n"
       "this line means nothing\r\n"
       "A1=594.00,841.00,1,0,0\r\n"
       "\r\n"
       "[Other]\r\n"
       "k=v\r\n");
  PrivateProfile ini(path);
  // The line without "=" is not reported as a key, yet it has to survive the rewrites below.
  EXPECT_EQ(ini.KeyNames("PaperSize.MODEL-63"), (Names{"A0", "A1"}));
  EXPECT_EQ(ini.SectionNames(), (Names{"PaperSize.MODEL-63", "Other"}));

  // Deleting and writing again moves a key to the end of its section: the paper list relies on it.
  ASSERT_TRUE(ini.DeleteKey("PaperSize.MODEL-63", "A0"));
  ASSERT_TRUE(ini.WriteString("PaperSize.MODEL-63", "A0", "841.00,1189.00,1,0,0"));
  // The match ignores case, so the existing A1 line is changed where it stands and keeps its
  // spelling.
  ASSERT_TRUE(ini.WriteString("paperSIZE.model-63", "a1", "1,2,1,0,0"));
  EXPECT_EQ(ini.KeyNames("PaperSize.MODEL-63"), (Names{"A1", "A0"}));
  // The new A0 line goes before the blank line that closes the section and takes the file's CRLF
  // line ends.
  EXPECT_EQ(Slurp(path),
            "; written by hand\r\n"
            "[PaperSize.MODEL-63]\r\n"
            "this line means nothing\r\n"
            "A1=1,2,1,0,0\r\n"
            "A0=841.00,1189.00,1,0,0\r\n"
            "\r\n"
            "[Other]\r\n"
            "k=v\r\n");

  // Deleting a section takes its foreign lines and closing blank line along, but not the comment
  // above its header.
  ASSERT_TRUE(ini.DeleteSection("PAPERSIZE.MODEL-63"));
  EXPECT_EQ(Slurp(path), "; written by hand\r\n[Other]\r\nk=v\r\n");
}

TEST(PrivateProfile, DeletingWhatIsNotThereLeavesTheFileAlone) {
  Folder dir;
  fs::path path = dir / "a.CFG";
  Spit(path, "[S]\nk = v\nno newline at end");
  PrivateProfile ini(path);
  ASSERT_TRUE(ini.DeleteKey("S", "other"));
  ASSERT_TRUE(ini.DeleteSection("T"));
  // The spaces around "=" and the missing last newline are there to reveal a needless rewrite.
  EXPECT_EQ(Slurp(path), "[S]\nk = v\nno newline at end");
}

TEST(PrivateProfile, FileThatVanishesBetweenReads) {
  Folder dir;
  PrivateProfile ini(dir / "a.CFG");
  ASSERT_TRUE(ini.WriteInt("S", "k", 5));
  EXPECT_EQ(ini.GetInt("S", "k", 0), 5);
  fs::remove(ini.Path());
  // Content read earlier must not answer for a file that is gone, so the default comes back.
  EXPECT_EQ(ini.GetInt("S", "k", 0), 0);
  EXPECT_EQ(ini.GetString("S", "k", "gone"), "gone");
  EXPECT_TRUE(ini.KeyNames("S").empty());
}

TEST(PrivateProfile, UnwritablePlaceFailsAndKeepsWhatIsThere) {
  Folder dir;
  fs::path regular = dir / "regular";
  Spit(regular, "[S]\nk=1\n");
  // The parent of this path is a regular file, so the settings file can be neither read nor
  // created.
  PrivateProfile below(regular / "a.CFG");
  EXPECT_FALSE(below.WriteString("S", "k", "2"));
  EXPECT_EQ(below.GetInt("S", "k", -1), -1);
  EXPECT_EQ(Slurp(regular), "[S]\nk=1\n");

  // A path that is a folder cannot be read, so it is not replaced either.
  PrivateProfile folder(dir.path());
  EXPECT_FALSE(folder.WriteString("S", "k", "2"));
  EXPECT_TRUE(fs::is_directory(dir.path()));
  // Only "regular" is left: the failed writes have put no extra file in the folder.
  EXPECT_EQ(dir.Entries(), 1u);
}

TEST(PrivateProfile, ABatchReadsOnceAndWritesOnce) {
  Folder dir;
  fs::path file = dir / "set.cfg";
  Spit(file, "[A]\nx=1\ny=2\n");
  PrivateProfile p(file);
  p.BeginBatch();
  EXPECT_TRUE(p.WriteString("A", "z", "3"));
  EXPECT_TRUE(p.DeleteKey("A", "x"));
  p.BeginBatch();
  EXPECT_TRUE(p.WriteInt("B", "n", -4));
  // Batches nest: ending the inner one reports success but writes nothing yet.
  EXPECT_TRUE(p.EndBatch());
  // Reads see the batch; the file is untouched until the outermost batch ends.
  EXPECT_EQ(p.GetString("A", "z", ""), "3");
  EXPECT_EQ(p.GetInt("B", "n", 0), -4);
  EXPECT_EQ(p.GetString("A", "x", "gone"), "gone");
  EXPECT_EQ(Slurp(file), "[A]\nx=1\ny=2\n");
  EXPECT_TRUE(p.EndBatch());
  // x is gone, z stands at the end of [A], and the new section follows after a blank line.
  EXPECT_EQ(Slurp(file), "[A]\ny=2\nz=3\n\n[B]\nn=-4\n");
  EXPECT_EQ(p.GetInt("B", "n", 0), -4);
}

TEST(PrivateProfile, ABatchOnAnUnreadableFileWritesNothing) {
  Folder dir;
  fs::create_directory(dir / "folder");
  PrivateProfile p(dir / "folder");
  p.BeginBatch();
  EXPECT_FALSE(p.WriteString("A", "k", "v"));
  // BeginBatch returns no result here, so the unreadable file shows in the edit and again when the
  // batch ends.
  EXPECT_FALSE(p.EndBatch());
  EXPECT_TRUE(fs::is_directory(dir / "folder"));
  // A batch that only reads leaves the file alone, however it is laid out.
  fs::path file = dir / "same.cfg";
  Spit(file, "[A]\r\nk = v\r\n");
  PrivateProfile same(file);
  same.BeginBatch();
  EXPECT_EQ(same.GetString("A", "k", ""), "v");
  // Deleting a missing key does not count as a change, so EndBatch has nothing to write and the
  // CRLF and spacing stay.
  EXPECT_TRUE(same.DeleteKey("A", "missing"));
  EXPECT_TRUE(same.EndBatch());
  EXPECT_EQ(Slurp(file), "[A]\r\nk = v\r\n");
}
