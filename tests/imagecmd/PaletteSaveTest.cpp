/*
 * Drives SavePaletteAs with a scripted name dialog and checks the file, the path and the prompts
 * it leaves. The fixture points the data folder at a temporary folder of its own, and NameDialog
 * must be called before the save, which opens the dialog. One test reads a saved palette back, and
 * the other checks that a cancelled or failed save leaves the caller's path unchanged.
 */
#include "imagecmd/PaletteSave.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>

#include "frame/NameDialogs.h"
#include "image/DataFolder.h"
#include "image/PaletteFile.h"
#include "imagecmd/ImageCmdStrings.h"
#include "platform/core/StringTable.h"
#include "platform/ui/test/Harness.h"

namespace kelda {
namespace {

namespace fs = std::filesystem;

class PaletteSaveTest : public ::testing::Test {
 protected:
  void SetUp() override {
    plat::RegisterProgramStrings(ImageCmdStringEntries());
    // The random number keeps runs at the same time out of each other's folder.
    root_ = fs::temp_directory_path() / ("palette-save-" + std::to_string(std::random_device{}()));
    fs::create_directories(root_ / "data");
    // The data folder is a setting of the whole process, so the old one is kept for TearDown to
    // restore.
    old_ = img::DataFolderPath();
    img::SetDataFolderPath((root_ / "data").string() + "/");
    // Blue wraps at 256, so entry 37 gets 259 - 256 = 3. Red is the index itself, so no two
    // entries are equal and a shifted palette would not compare equal.
    for (int i = 0; i < 256; ++i) palette_[i] = RGBQUAD{BYTE(i), BYTE(255 - i), BYTE(i * 7), 0};
  }
  void TearDown() override {
    img::SetDataFolderPath(old_);
    fs::remove_all(root_);
  }
  // The name dialog as the user leaves it: OK with that name, or Cancel.
  void NameDialog(const char* name, std::string* seenFolder = nullptr) {
    // The handler runs later, inside SavePaletteAs, when this call has already returned. It
    // therefore copies the pointers, and the string behind seenFolder must live until the save is
    // done.
    h_.OnModal(CRenameDialog::IDD, [=](ui::test::DialogDriver& d) {
      if (!name) {
        d.Click(ui::IDCANCEL);
        return;
      }
      if (seenFolder) *seenFolder = static_cast<CRenameDialog&>(d.Dlg()).m_strFolder;
      d.SetText(CRenameDialog::IDC_NAME, name);
      d.Click(ui::IDOK);
    });
  }

  ui::test::Harness h_;
  fs::path root_;
  std::string old_;
  RGBQUAD palette_[256];
};

TEST_F(PaletteSaveTest, EmptyPathSavesIntoANewPaletteFolderAndReadsBack) {
  std::string path, folder;
  NameDialog("MINE", &folder);
  // An empty path leads to "Palettes" under the data folder, which does not exist yet and is
  // created. The typed name gets the extension .PAL.
  ASSERT_TRUE(SavePaletteAs(nullptr, path, palette_));
  const std::string expected = (root_ / "data" / "Palettes" / "MINE.PAL").string();
  EXPECT_EQ(path, expected);
  EXPECT_EQ(folder, (root_ / "data" / "Palettes").string() + "/");
  RGBQUAD back[256];
  img::CPaletteFile file;
  ASSERT_EQ(file.Read(path, back), 1);
  EXPECT_TRUE(img::CPaletteFile::Compare(back, palette_, 256));
  EXPECT_TRUE(h_.Prompts().empty());
}

TEST_F(PaletteSaveTest, FailuresKeepThePath) {
  struct Case {
    const char* what;
    const char* name;  // null: the name dialog is cancelled
    bool fileForFolder, folderForFile;
    const char* message;
  } cases[] = {
      {"cancelled", nullptr, false, false, nullptr},
      {"a file where the folder goes", "X", true, false, "パレット用のフォルダが作成できません。"},
      {"a folder where the file goes", "X", false, true, "ファイルに書き込めません。"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The folder is rebuilt for each case, since an obstacle left by one would change the outcome
    // of the next.
    fs::remove_all(root_ / "box");
    fs::create_directories(root_ / "box");
    // A plain file named "sub" takes the place of the folder, so the folder cannot be created.
    if (c.fileForFolder) std::ofstream(root_ / "box" / "sub") << "x";
    // The folder "sub" exists here, but a folder already has the name of the target file, so
    // opening it for writing fails.
    if (c.folderForFile) fs::create_directories(root_ / "box" / "sub" / "X.PAL");
    // The folder of this path is where the new file goes. OLD.PAL itself is never created, because
    // just its folder matters.
    std::string path = (root_ / "box" / "sub" / "OLD.PAL").string();
    const std::string before = path;
    h_.Prompts().Clear();
    NameDialog(c.name);
    EXPECT_FALSE(SavePaletteAs(nullptr, path, palette_));
    EXPECT_EQ(path, before);
    if (c.message) {
      ASSERT_EQ(h_.Prompts().size(), 1u);
      EXPECT_EQ(h_.Prompts().Last().text, c.message);
    } else {
      EXPECT_TRUE(h_.Prompts().empty());
    }
  }
}

}  // namespace
}  // namespace kelda
