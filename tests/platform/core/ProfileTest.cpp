#include <gtest/gtest.h>
#include <stdlib.h>

#include <climits>
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/Profile.h"
#include "tests/platform/ProfileTestSupport.h"

namespace fs = std::filesystem;
using plat::Profile;
using profiletest::Folder;
using profiletest::Slurp;
using profiletest::Spit;
using Bytes = std::vector<uint8_t>;
using Names = std::vector<std::string>;

namespace {

// Names that an INI line could not carry as they are.
const std::string kTrickyNames[] = {
    "Auto Model Detect", "After  Color", "Tool\\Decrease\\1Bpp", "ユーザ定義", "a=b", " lead", "trail ",
    "[bracket", "x]y", ";semi", "50%", "%41", "tab\there", "line\nbreak", "\"quoted\"", "C:\\back\\",
};

}  // namespace

namespace {

// Sets environment variables for one test and puts the old values back.
class ScopedEnv {
 public:
  ~ScopedEnv() {
    for (auto& [name, value] : saved_) {
      if (value) {
        setenv(name.c_str(), value->c_str(), 1);
      } else {
        unsetenv(name.c_str());
      }
    }
  }
  void Set(const char* name, const char* value) {
    if (saved_.find(name) == saved_.end()) {
      const char* old = getenv(name);
      saved_[name] = old ? std::optional<std::string>(old) : std::nullopt;
    }
    if (value) {
      setenv(name, value, 1);
    } else {
      unsetenv(name);
    }
  }

 private:
  std::map<std::string, std::optional<std::string>> saved_;
};

}  // namespace

TEST(Profile, DefaultPathFollowsXdgConfigHome) {
  ScopedEnv env;
  env.Set("XDG_CONFIG_HOME", "/cfg/home");
  EXPECT_EQ(Profile::DefaultPath("Veltrane", "KELDA"), fs::path("/cfg/home/Veltrane/KELDA.ini"));
  env.Set("XDG_CONFIG_HOME", "relative/ignored");
  env.Set("HOME", "/home/someone");
  EXPECT_EQ(Profile::DefaultPath("Veltrane", "adjust"), fs::path("/home/someone/.config/Veltrane/adjust.ini"));
  env.Set("XDG_CONFIG_HOME", nullptr);
  EXPECT_EQ(Profile("Veltrane", "KELDA").Path(), fs::path("/home/someone/.config/Veltrane/KELDA.ini"));
}

TEST(Profile, EveryValueTypeRoundTripsUnderAnyName) {
  Folder dir;
  Profile profile(dir / "Veltrane" / "KELDA.ini");  // the folder is created by the first write
  const int ints[] = {0, 1, -1, -9999, INT_MIN, INT_MAX, 0xFFFFFF};
  const std::string strings[] = {"", "設定1", "  both ends  ", "a=b", "two\nlines\r\n", "100%", "%20",
                                 "\"quoted\"", "'q'", "C:\\Palettes\\", "[x]", ";c", "\t", "\x01\x7F"};
  Bytes all(256);
  for (int i = 0; i < 256; ++i) all[static_cast<std::size_t>(i)] = static_cast<uint8_t>(255 - i);
  const Bytes binaries[] = {{}, {0}, all};

  for (const std::string& name : kTrickyNames) {
    const std::string& section = name;
    for (int v : ints) {
      ASSERT_TRUE(profile.WriteInt(section, name, v)) << name;
      EXPECT_EQ(profile.GetInt(section, name, 42), v) << name;
    }
    for (const std::string& v : strings) {
      ASSERT_TRUE(profile.WriteString(section, name, v)) << name;
      EXPECT_EQ(profile.GetString(section, name, "default"), v) << name;
    }
    for (const Bytes& v : binaries) {
      ASSERT_TRUE(profile.WriteBinary(section, name, v)) << name;
      EXPECT_EQ(profile.GetBinary(section, name), v) << name;
    }
  }
  std::vector<std::string> expected(std::begin(kTrickyNames), std::end(kTrickyNames));
  EXPECT_EQ(profile.SectionNames(), expected);
  for (const std::string& name : kTrickyNames) EXPECT_EQ(profile.ValueNames(name), Names{name});

  // The file stays readable where nothing needs escaping.
  std::string text = Slurp(profile.Path());
  EXPECT_NE(text.find("[Tool\\Decrease\\1Bpp]\nTool\\Decrease\\1Bpp=hex:"), std::string::npos);
  EXPECT_NE(text.find("[Auto Model Detect]\n"), std::string::npos);
  EXPECT_NE(text.find("[ユーザ定義]\n"), std::string::npos);
  EXPECT_NE(text.find("[x%5Dy]\nx%5Dy=hex:"), std::string::npos);
}

TEST(Profile, AValueHasOneTypeAndOtherReadsGiveTheDefault) {
  Folder dir;
  Profile profile(dir / "p.ini");
  ASSERT_TRUE(profile.WriteString("Scan\\Option", "Offset Left Size", "12.50"));
  EXPECT_EQ(profile.GetInt("Scan\\Option", "Offset Left Size", -9999), -9999);
  EXPECT_FALSE(profile.GetBinary("Scan\\Option", "Offset Left Size"));

  ASSERT_TRUE(profile.WriteInt("Scan\\Option", "Offset Left Size", 12));  // replaces the string
  EXPECT_EQ(profile.GetString("Scan\\Option", "Offset Left Size", "none"), "none");
  EXPECT_EQ(profile.GetInt("scan\\OPTION", "offset left SIZE", -9999), 12);

  ASSERT_TRUE(profile.WriteBinary("Scan\\Print", "DevMode", Bytes{1, 2, 3}));
  EXPECT_EQ(profile.GetInt("Scan\\Print", "DevMode", 7), 7);
  EXPECT_EQ(profile.GetString("Scan\\Print", "DevMode", "s"), "s");
  EXPECT_EQ(profile.ValueNames("Scan\\Option"), Names{"Offset Left Size"});
}

TEST(Profile, HandEditedOrDamagedValuesGiveTheDefault) {
  Folder dir;
  fs::path path = dir / "p.ini";
  Spit(path,
       "[S]\n"
       "untyped=5\n"
       "badint=int:12x\n"
       "bigint=int:4294967296\n"
       "dword=int:4294967295\n"
       "oddhex=hex:ABC\n"
       "badhex=hex:0G\n"
       "lowerhex=HEX:0a\n"
       "literal=str:50% off%2\n"
       "broken line\n");
  Profile profile(path);
  EXPECT_EQ(profile.GetInt("S", "untyped", -1), -1);
  EXPECT_EQ(profile.GetString("S", "untyped", "d"), "d");
  EXPECT_EQ(profile.GetInt("S", "badint", -1), -1);
  EXPECT_EQ(profile.GetInt("S", "bigint", -1), -1);
  EXPECT_EQ(profile.GetInt("S", "dword", 0), -1);
  EXPECT_FALSE(profile.GetBinary("S", "oddhex"));
  EXPECT_FALSE(profile.GetBinary("S", "badhex"));
  EXPECT_EQ(profile.GetBinary("S", "lowerhex"), Bytes{10});
  EXPECT_EQ(profile.GetString("S", "literal", ""), "50% off%2");

  ASSERT_TRUE(profile.WriteInt("S", "new", 1));
  std::string text = Slurp(path);
  EXPECT_NE(text.find("literal=str:50% off%2\nnew=int:1\nbroken line\n"), std::string::npos);
  EXPECT_NE(text.find("untyped=5\n"), std::string::npos);
}

TEST(Profile, DeletesValuesAndSections) {
  Folder dir;
  Profile profile(dir / "p.ini");
  EXPECT_TRUE(profile.DeleteValue("Frame", "Left"));
  EXPECT_TRUE(profile.DeleteSection("Frame"));
  EXPECT_FALSE(fs::exists(profile.Path()));

  for (const char* name : {"Left", "Top", "Right", "Bottom", "ShowCmd"}) ASSERT_TRUE(profile.WriteInt("Frame", name, 1));
  ASSERT_TRUE(profile.WriteInt("Scan", "Version", 1));
  ASSERT_TRUE(profile.WriteInt("Scan\\Option", "Rotate", 1));
  EXPECT_EQ(profile.ValueNames("frame"), (Names{"Left", "Top", "Right", "Bottom", "ShowCmd"}));

  ASSERT_TRUE(profile.DeleteValue("FRAME", "bottom"));
  EXPECT_EQ(profile.GetInt("Frame", "Bottom", -9999), -9999);
  EXPECT_EQ(profile.ValueNames("Frame"), (Names{"Left", "Top", "Right", "ShowCmd"}));

  ASSERT_TRUE(profile.DeleteSection("scan"));
  EXPECT_EQ(profile.SectionNames(), (Names{"Frame", "Scan\\Option"}));
  EXPECT_EQ(profile.GetInt("Scan", "Version", 0), 0);
  EXPECT_EQ(profile.GetInt("Scan\\Option", "Rotate", 0), 1);
}

TEST(Profile, FileThatVanishesGivesDefaults) {
  Folder dir;
  Profile profile(dir / "p.ini");
  ASSERT_TRUE(profile.WriteString("Option", "Current Folder", "/home/u"));
  fs::remove(profile.Path());
  EXPECT_EQ(profile.GetString("Option", "Current Folder", "default"), "default");
  EXPECT_TRUE(profile.SectionNames().empty());
  ASSERT_TRUE(profile.WriteInt("Option", "Paper Unit", 1));
  EXPECT_EQ(profile.ValueNames("Option"), Names{"Paper Unit"});
}

TEST(Profile, UnwritablePlaceReportsFailureAndKeepsTheOldFile) {
  Folder dir;
  fs::path regular = dir / "regular";
  Spit(regular, "old");
  Profile below(regular / "Veltrane" / "KELDA.ini");
  EXPECT_FALSE(below.WriteInt("Scan", "Version", 1));
  EXPECT_EQ(below.GetInt("Scan", "Version", 0), 0);
  EXPECT_EQ(Slurp(regular), "old");

  fs::path folder = dir / "folder.ini";
  fs::create_directory(folder);
  Profile notAFile(folder);
  EXPECT_FALSE(notAFile.WriteInt("Scan", "Version", 1));
  EXPECT_TRUE(fs::is_directory(folder));
  EXPECT_EQ(dir.Entries(), 2u);
}

TEST(Profile, BatchWritesTheFileOnceAtItsEnd) {
  Folder dir;
  Profile profile(dir / "p.ini");
  ASSERT_TRUE(profile.WriteInt("Option", "Keep", 1));
  {
    Profile::Batch outer(profile);
    ASSERT_TRUE(profile.WriteInt("Option", "A", 1));
    {
      Profile::Batch inner(profile);
      ASSERT_TRUE(profile.WriteString("Option", "B", "b"));
    }
    ASSERT_TRUE(profile.DeleteValue("Option", "Keep"));
    EXPECT_EQ(profile.GetString("Option", "B", ""), "b");
    EXPECT_EQ(profile.ValueNames("Option"), (Names{"A", "B"}));
    EXPECT_EQ(Slurp(profile.Path()), "[Option]\nKeep=int:1\n");
  }
  EXPECT_EQ(Slurp(profile.Path()), "[Option]\nA=int:1\nB=str:b\n");

  Profile below(dir / "p.ini" / "x.ini");
  below.BeginBatch();
  EXPECT_TRUE(below.WriteInt("S", "k", 1));
  EXPECT_FALSE(below.EndBatch());
}
