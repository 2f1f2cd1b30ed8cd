/*
 * Checks an INI reader and writer that keeps the text it does not change. Parse takes a whole file
 * as a string, Find and the name lists read from it, Set and the Remove calls edit it, and
 * Serialize gives the text back. The tests compare that text exactly, so comments, stray lines,
 * blank lines and line ends count as much as the values. Set refuses what Parse could not read
 * back, which lets the tests close the circle from Set through Serialize and Parse to Find.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/core/IniFile.h"

using plat::IniFile;
using Names = std::vector<std::string>;

namespace {

// Read in binary so that CRLF line ends reach the parser as they are in the file.
std::string ReadFixture(const char* name) {
  std::ifstream in(std::string(KELDA_TEST_DATA) + "/platform/" + name, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace

TEST(IniFile, ReadsAScanSettingsFileAndWritesItBackUnchanged) {
  std::string text = ReadFixture("ScanSettings.CFG");
  // A file that cannot be opened reads as an empty string, so the test stops here and not at a row
  // of failed lookups.
  ASSERT_FALSE(text.empty());
  IniFile ini = IniFile::Parse(text);
  EXPECT_EQ(ini.Find("DocumentInfo", "Resolution"), "400");
  EXPECT_EQ(ini.Find("ScanSettings", "ColorPaletteFile"), "C:\\Palettes\\標準.PAL");
  EXPECT_EQ(ini.Find("ScanSettings", "Gray Gray Balance"), "-2");
  EXPECT_EQ(ini.Find("FileInfo", "FileName"), "図面 001");
  EXPECT_EQ(ini.Find("PaperSize.MODEL-63", "ユーザ定義"), "210.00,297.00,1,1,0");
  EXPECT_EQ(ini.KeyNames("PaperSize.MODEL-63"), (Names{"A0", "ユーザ定義", "B1"}));
  EXPECT_EQ(ini.SectionNames(), (Names{"DocumentInfo", "ScanSettings", "FileInfo", "PaperSize.MODEL-63"}));
  EXPECT_EQ(ini.Serialize(), text);

  // A change keeps the file's CRLF line ends.
  ASSERT_TRUE(ini.Set("FileInfo", "FileType", "3"));
  std::string changed = ini.Serialize();
  EXPECT_NE(changed.find("FileType=3\r\n"), std::string::npos);
  EXPECT_EQ(changed.find("FileType=7"), std::string::npos);
}

// Blanks around section names, keys and values are dropped, then one matching pair of outer
// quotes, whose inner blanks stay. The first equals sign splits the line, so "Equals=a=b" gives
// a=b. A header without its bracket does not end the section, which is why After still belongs to
// the first one, while "[]" does end it and hides the keys below.
TEST(IniFile, TakesLinesAsWindowsDoes) {
  IniFile ini = IniFile::Parse(
      "orphan=before any section\n"
      "  [ Tool\\Decrease\\1Bpp ]  ; trailing text\n"
      "  Auto Model Detect  =   1  \n"
      "\tTabbed\t=\tvalue\t\n"
      "Double=\"  kept blanks  \"\n"
      "Single='x'\n"
      "Unmatched=\"open\n"
      "Inner=a \"b\" c\n"
      "Empty=\n"
      "Equals=a=b\n"
      ";Comment=not a key\n"
      "=no key\n"
      "no equals sign\n"
      "[unclosed\n"
      "After=still in the first section\n"
      "[]\n"
      "Nameless=unreachable\n");
  // No value means that the key must not be found, which differs from Empty, a key that is present
  // with an empty value.
  struct Case {
    const char* key;
    std::optional<std::string> value;
  };
  const Case cases[] = {
      {"Auto Model Detect", "1"}, {"Tabbed", "value"}, {"Double", "  kept blanks  "}, {"Single", "x"},
      {"Unmatched", "\"open"},    {"Inner", "a \"b\" c"}, {"Empty", ""},          {"Equals", "a=b"},
      {";Comment", std::nullopt}, {"Comment", std::nullopt}, {"no equals sign", std::nullopt},
      {"After", "still in the first section"}, {"orphan", std::nullopt}, {"Nameless", std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ini.Find("Tool\\Decrease\\1Bpp", c.key), c.value) << c.key;
  }
  EXPECT_EQ(ini.SectionNames(), (Names{"Tool\\Decrease\\1Bpp"}));
  EXPECT_FALSE(ini.Find("", "Nameless"));
  EXPECT_FALSE(ini.HasSection("unclosed"));
}

TEST(IniFile, FoldsOnlyAsciiCase) {
  IniFile ini = IniFile::Parse("[Scan\\Option]\nOver Scan=1\nÉcran=2\nＡ=3\n");
  EXPECT_EQ(ini.Find("SCAN\\option", "over SCAN"), "1");
  // Blanks around the names asked for are dropped as well, as they are in the file.
  EXPECT_EQ(ini.Find(" scan\\option ", " Over Scan "), "1");
  EXPECT_EQ(ini.Find("Scan\\Option", "Écran"), "2");
  // Letters outside ASCII must match exactly, so neither the accented nor the full-width letter is
  // found in its other case.
  EXPECT_FALSE(ini.Find("Scan\\Option", "éCRAN"));
  EXPECT_FALSE(ini.Find("Scan\\Option", "ａ"));
  EXPECT_FALSE(ini.Find("Scan Option", "Over Scan"));
  EXPECT_TRUE(ini.HasSection("scan\\OPTION"));
}

TEST(IniFile, SetKeepsEverythingElseInPlace) {
  const std::string text =
      "; settings of the program\n"
      "[Option]\n"
      "Paper Unit=0\n"
      "garbage line\n"
      "Last=1\n"
      "\n"
      "; comment of the next section\n"
      "[Frame]\n"
      "Left=10\n";
  IniFile ini = IniFile::Parse(text);
  ASSERT_TRUE(ini.Set("OPTION", "PAPER UNIT", "1"));   // in place, stored spelling kept
  ASSERT_TRUE(ini.Set("option", "New Key", "x"));      // after the section's last key
  ASSERT_TRUE(ini.Set("Scan\\Frame", "Top", "-9999"));  // a new section at the end
  // The new key stands directly after Last=1, before the blank line and the comment that lead to
  // the next section. The new section is set off by a blank line of its own.
  EXPECT_EQ(ini.Serialize(),
            "; settings of the program\n"
            "[Option]\n"
            "Paper Unit=1\n"
            "garbage line\n"
            "Last=1\n"
            "New Key=x\n"
            "\n"
            "; comment of the next section\n"
            "[Frame]\n"
            "Left=10\n"
            "\n"
            "[Scan\\Frame]\n"
            "Top=-9999\n");

  IniFile empty = IniFile::Parse("[Empty]\n; only a comment\n");
  ASSERT_TRUE(empty.Set("Empty", "k", "v"));
  // A section without keys takes its first key right below the header, ahead of the comment.
  EXPECT_EQ(empty.Serialize(), "[Empty]\nk=v\n; only a comment\n");
}

TEST(IniFile, ValuesReadBackAsWritten) {
  // Parse drops outer blanks and one pair of quotes, so values that have these themselves come
  // back whole only if Set writes them with protection. The text "quoted", for example, must keep
  // its own quotes.
  const std::string values[] = {"", "plain", "  leading", "trailing\t", "\"quoted\"", "'single'", "\"",
                                "a=b;c", "日本語 テキスト", "C:\\path\\", "[not a header]"};
  IniFile ini;
  for (const std::string& v : values) {
    ASSERT_TRUE(ini.Set("S", "k", v)) << v;
    EXPECT_EQ(IniFile::Parse(ini.Serialize()).Find("S", "k"), v) << v;
  }
}

TEST(IniFile, RefusesWhatWouldNotReadBack) {
  struct Case {
    const char* section;
    const char* key;
    const char* value;
  };
  // Each entry would be read back as something else. A bracket ends the section name early, an
  // equals sign splits the key, a key starting with [ or ; turns into a header or a comment, and a
  // CR or LF breaks the line.
  const Case refused[] = {
      {"", "k", "v"},   {"  ", "k", "v"}, {"a]b", "k", "v"},  {"a\nb", "k", "v"}, {"S", "", "v"},
      {"S", "a=b", "v"}, {"S", "[k", "v"}, {"S", ";k", "v"},  {"S", "k\r", "v"}, {"S", "k", "two\nlines"},
      {"S", "k", "cr\r"},
  };
  IniFile ini = IniFile::Parse("[S]\nk=old\n");
  for (const Case& c : refused) {
    EXPECT_FALSE(ini.Set(c.section, c.key, c.value)) << c.section << "/" << c.key;
  }
  // A refused call must leave the old value and add no section, not even for the names that were
  // valid.
  EXPECT_EQ(ini.Serialize(), "[S]\nk=old\n");
}

// Sections whose names differ in case alone act as one: z is found through A though it stands
// under [a]. Of several equal keys the first gives the value, here 1, and the name lists show each
// name once.
TEST(IniFile, RemovesKeysAndSectionsWithTheirDuplicates) {
  IniFile ini = IniFile::Parse(
      "[A]\nx=1\ny=2\nX=3\n; kept\n[B]\nx=4\n[a]\nz=5\nx=6\n");
  EXPECT_EQ(ini.Find("A", "x"), "1");
  EXPECT_EQ(ini.Find("A", "z"), "5");
  EXPECT_EQ(ini.KeyNames("A"), (Names{"x", "y", "z"}));
  EXPECT_EQ(ini.SectionNames(), (Names{"A", "B"}));

  // One call removes x=1 and X=3 from the first block and x=6 from the second. The x of section B
  // stays.
  EXPECT_TRUE(ini.RemoveKey("a", "X"));
  EXPECT_FALSE(ini.Find("A", "x"));
  EXPECT_EQ(ini.Find("B", "x"), "4");
  EXPECT_FALSE(ini.RemoveKey("A", "x"));
  EXPECT_EQ(ini.Serialize(), "[A]\ny=2\n; kept\n[B]\nx=4\n[a]\nz=5\n");

  EXPECT_TRUE(ini.RemoveSection("A"));
  EXPECT_FALSE(ini.RemoveSection("A"));
  // Both blocks of the section go, together with the comment line inside the first.
  EXPECT_EQ(ini.Serialize(), "[B]\nx=4\n");
}

TEST(IniFile, KeepsByteOrderMarkAndUnterminatedLastLine) {
  IniFile ini = IniFile::Parse("\xEF\xBB\xBF[S]\r\nk=v");
  EXPECT_EQ(ini.Find("S", "k"), "v");
  // The byte order mark must not hide the first header and is written back. The last line, which
  // had no end, gets CRLF like the line before it.
  EXPECT_EQ(ini.Serialize(), "\xEF\xBB\xBF[S]\r\nk=v\r\n");
  // Empty input stays empty: no line end is added where there is no line.
  EXPECT_EQ(IniFile::Parse("").Serialize(), "");
  // Stray CRs before an LF line end go, so that a rewrite does not change the file again.
  EXPECT_EQ(IniFile::Parse("[S]\nk=v\r\r\n").Serialize(), "[S]\nk=v\n");
  EXPECT_EQ(IniFile::Parse("[S]\nk=v\r\r\n").Find("S", "k"), "v");
}
