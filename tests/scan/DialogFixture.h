#pragma once
// The scan dialog's tests: the emulated scanner's engine fixture with a window harness, a profile
// of the test's own and the settings sets in the test's folder.

#include <filesystem>
#include <memory>
#include <string>

#include "app/AppProfile.h"
#include "image/DataFolder.h"
#include "platform/core/Profile.h"
#include "platform/ui/test/Harness.h"
#include "tests/scan/EngineTestSupport.h"

namespace scantest {

class DialogFixture : public EngineFixture {
 protected:
  void SetUp() override {
    EngineFixture::SetUp();
    h_ = std::make_unique<ui::test::Harness>();
    profile_ = std::make_unique<plat::Profile>(folder_.path() / "profile.ini");
    kelda::SetAppProfile(profile_.get());
    std::filesystem::create_directories(folder_.path() / "data");
    oldData_ = img::DataFolderPath();
    // The settings sets of every record made here live in the test's folder.
    img::SetDataFolderPath((folder_.path() / "data").string() + "/");
  }
  void TearDown() override {
    kelda::SetAppProfile(nullptr);
    img::SetDataFolderPath(oldData_);
    h_.reset();
    EngineFixture::TearDown();
  }
  std::unique_ptr<ui::test::Harness> h_;
  std::unique_ptr<plat::Profile> profile_;
  std::string oldData_;
};

}  // namespace scantest
