// The installer support library as an installer calls it: the registration lands in the Still
// Image stand-in's profile as given, byte for byte, and goes again.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "installer/vlxsetup.h"
#include "platform/core/Profile.h"
#include "platform/devices/StillImage.h"
#include "tests/platform/TestFolder.h"

namespace {

using Registered = std::vector<std::pair<std::string, std::string>>;

// Each test gets its own configuration folder through XDG_CONFIG_HOME, so registrations do not
// carry over from one test to the next.
class VlxSetupTest : public ::testing::Test {
 protected:
  // Creates a new StillImage on every call, so the list comes from what a registration stored and
  // not from an object that took part in it.
  Registered Launchers() {
    std::unique_ptr<plat::StillImage> sti;
    EXPECT_EQ(plat::StillImage::Create(2, &sti), plat::kStiOk);
    Registered out;
    EXPECT_EQ(sti->LaunchApplications(&out), plat::kStiOk);
    return out;
  }
  std::filesystem::path ProfileFile() const { return plat::Profile::DefaultPath("Veltrane", "StillImage"); }

  // Must stay ahead of config_, whose initialiser takes this folder's path: members are built in
  // declaration order and destroyed in reverse.
  TestFolder folder_;
  ScopedEnv config_{"XDG_CONFIG_HOME", folder_.path().c_str()};
};

TEST_F(VlxSetupTest, RegistersAndRemovesTheApplicationAsGiven) {
  const std::string name = "ケルダ スキャン \"2\"";
  // Quotes, percent signs, trailing blanks and "=;#" could all be taken for syntax in an INI-style
  // file, so they show whether the text is kept literally.
  const std::string command = "\"/opt/kelda/bin/kelda\" /StiDevice:%1 /StiEvent:%2  =;#";
  ASSERT_EQ(VSRegScanBtnApp(name.c_str(), command.c_str()), 1);
  ASSERT_EQ(VSRegScanBtnApp("second", "kelda"), 1);
  EXPECT_EQ(Launchers(), (Registered{{name, command}, {"second", "kelda"}}));
  EXPECT_TRUE(std::filesystem::exists(ProfileFile()));

  // Registering again replaces the command line.
  ASSERT_EQ(VSRegScanBtnApp("second", "kelda -x"), 1);
  // The pairs compare in order, so the second entry must keep its place and must not appear twice.
  EXPECT_EQ(Launchers(), (Registered{{name, command}, {"second", "kelda -x"}}));

  EXPECT_EQ(VSUnRegScanBtnApp(name.c_str()), 1);
  EXPECT_EQ(Launchers(), (Registered{{"second", "kelda -x"}}));
  EXPECT_EQ(VSUnRegScanBtnApp(name.c_str()), 0);  // gone already
  EXPECT_EQ(VSUnRegScanBtnApp("never registered"), 0);
  EXPECT_EQ(Launchers(), (Registered{{"second", "kelda -x"}}));
}

TEST_F(VlxSetupTest, NullOrEmptyArgumentsRegisterNothing) {
  EXPECT_EQ(VSRegScanBtnApp(nullptr, "kelda"), 0);
  EXPECT_EQ(VSRegScanBtnApp("kelda", nullptr), 0);
  EXPECT_EQ(VSUnRegScanBtnApp(nullptr), 0);
  EXPECT_EQ(VSRegScanBtnApp("", "kelda"), 0);
  // A refused call must not even create the profile file.
  EXPECT_FALSE(std::filesystem::exists(ProfileFile()));
  EXPECT_EQ(VSIsWow64Process(), 0);
}

}  // namespace
