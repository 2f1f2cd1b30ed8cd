#pragma once
// What the tests of the before/after dialogs share: a scratch profile and data folder, and the
// dialog's client point over an image pixel of a pane.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "app/AppProfile.h"
#include "image/DataFolder.h"
#include "imagecmd/DecreaseColorDialog.h"
#include "imagecmd/ColorChooser.h"
#include "platform/core/Profile.h"
#include "platform/ui/test/Harness.h"
#include "tests/imagecmd/ImageCmdTestSupport.h"
#include "tests/platform/ProfileTestSupport.h"

namespace beforeaftertest {

class Fixture : public ::testing::Test {
 protected:
  void SetUp() override {
    profile_ = std::make_unique<plat::Profile>(folder_.path() / "profile.ini");
    kelda::SetAppProfile(profile_.get());
    oldData_ = img::DataFolderPath();
    std::filesystem::create_directories(folder_.path() / "data" / "Palettes");
    img::SetDataFolderPath((folder_.path() / "data").string() + "/");
  }
  void TearDown() override {
    kelda::SetAppProfile(nullptr);
    img::SetDataFolderPath(oldData_);
    kelda::SetSelectColorRunner({});
  }
  std::string PaletteFolder() const { return (folder_.path() / "data" / "Palettes").string() + "/"; }
  const std::string& LastPrompt() {
    static const std::string none;
    return h.Prompts().empty() ? none : h.Prompts().Last().text;
  }

  ui::test::Harness h;
  profiletest::Folder folder_;
  std::unique_ptr<plat::Profile> profile_;
  std::string oldData_;
};

// The dialog's client point over image pixel (x, y) of a pane.
inline POINT Over(kelda::CDecreaseColorDialog& dlg, uint32_t pane, int x, int y) {
  kelda::CImagePreView* view = pane == kelda::beforeafter::kBeforePane ? dlg.BeforeView() : dlg.AfterView();
  const RECT r = dlg.ItemRect(pane);
  const POINT c = view->ImageToClient(POINT{x, y});
  return POINT{r.left + c.x, r.top + c.y};
}

}  // namespace beforeaftertest
