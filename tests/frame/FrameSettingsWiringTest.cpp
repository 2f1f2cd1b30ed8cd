// The real frame reads its settings from the application profile when it is created and writes
// them, with its placement, when it closes.

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>

#include "app/AppProfile.h"
#include "app/FrameOptions.h"
#include "frame/MainFrame.h"
#include "platform/core/Profile.h"
#include "platform/secrets/SecretStore.h"
#include "scan/NetworkTarget.h"
#include "tests/frame/FrameTestSupport.h"
#include "tests/platform/ProfileTestSupport.h"

namespace kelda {
namespace {

class NoSecrets : public plat::SecretStore {
 public:
  std::optional<std::string> Lookup(const plat::SecretKey&) override { return std::nullopt; }
  bool Store(const plat::SecretKey&, std::string_view) override { return false; }
  bool Clear(const plat::SecretKey&) override { return true; }
};

class FrameSettingsTest : public test::FrameTest {
 protected:
  FrameSettingsTest() : profile_(folder_ / "kelda.ini") {
    SetAppProfile(&profile_);
    plat::SetSecretStore(&secrets_);
  }
  ~FrameSettingsTest() override {
    plat::SetSecretStore(nullptr);
    SetAppProfile(nullptr);
  }
  profiletest::Folder folder_;
  plat::Profile profile_;
  NoSecrets secrets_;
};

TEST_F(FrameSettingsTest, CreatedFromTheProfileAndWrittenBackAtClose) {
  profile_.WriteInt("Option", "JPEG Compression Rate", 90);
  profile_.WriteString("Option", "Current Folder", "/data/in/");
  profile_.WriteInt("Option", "Magnify Glass Scale", 0);
  CMainFrame frame;
  ASSERT_TRUE(frame.Create("kelda", MainMenu()));
  EXPECT_EQ(frame.m_nJpegQuality, 90);
  EXPECT_EQ(frame.m_nMagnifyGlassScale, 1);
  EXPECT_EQ(frame.m_nScannerModel, 63);
  EXPECT_EQ(GetFrameOptions().jpegQuality, 90);
  EXPECT_EQ(GetFrameOptions().currentFolder, "/data/in/");

  // Save As moved the current folder.
  GetFrameOptions().currentFolder = "/data/out/";
  ASSERT_TRUE(frame.OnClose());
  EXPECT_EQ(profile_.GetString("Option", "Current Folder", ""), "/data/out/");
  EXPECT_EQ(profile_.GetInt("Scan", "Version", 0), 1);
  EXPECT_EQ(profile_.ValueNames("Frame").size(), 5u);
  WINDOWPLACEMENT placement;
  EXPECT_TRUE(ReadFramePlacement(profile_, {4096, 4096}, &placement));
}

// A detection switches the network off: the scan engine's own target must follow, or the next
// scan would still go to the device server.
TEST_F(FrameSettingsTest, NetworkConnectReachesTheScanTarget) {
  CMainFrame frame;
  ASSERT_TRUE(frame.Create("kelda", MainMenu()));
  frame.m_scanSettings.m_nAddress = 0x0100007F;
  const BYTE node[6] = {0, 0x80, 0x92, 1, 2, 3};
  std::copy(node, node + 6, frame.m_scanSettings.m_abNodeAddress);
  frame.SetNetworkConnect(TRUE);
  EXPECT_TRUE(scan::GetNetworkConnectionState().bNetworkConnect);
  EXPECT_EQ(scan::GetNetworkConnectionState().nAddress, 0x0100007Fu);
  EXPECT_EQ(scan::GetNetworkConnectionState().abNodeAddress[5], 3);
  frame.SetNetworkConnect(FALSE);
  EXPECT_FALSE(frame.m_scanSettings.m_bNetworkConnect);
  EXPECT_FALSE(scan::GetNetworkConnectionState().bNetworkConnect);
}

}  // namespace
}  // namespace kelda
