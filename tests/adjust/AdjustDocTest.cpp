// The calibration program's document and its forms of the shared page and image classes.

#include <gtest/gtest.h>

#include <fstream>
#include <memory>

#include "adjust/AdjustDoc.h"
#include "adjust/AdjustStrings.h"
#include "app/PageInfo.h"
#include "image/Dib24Bpp.h"
#include "image/Dib8Bpp.h"
#include "image/ProgramForm.h"
#include "platform/core/Profile.h"
#include "tests/platform/ProfileTestSupport.h"

namespace {

using namespace adjust;

class ProgramFormTest : public ::testing::Test {
 protected:
  // The program form is shared by the whole process, so each test puts the default back; otherwise
  // the next one would start in the Adjust form.
  void TearDown() override { img::SetProgramForm(img::ProgramForm::Kelda); }
};

// Builds a w by h 24-bit image with every byte 0x40. Rows are written one at a time with the full
// line stride, so padding bytes are filled too, and EndAccess closes the writing before the image
// is handed over.
std::unique_ptr<img::CDib> Chart(int w, int h) {
  auto dib = std::make_unique<img::CDib24Bpp>();
  EXPECT_EQ(dib->Create(w, h, nullptr, 0, 0, 0, 0, 0, 0), 1);
  std::vector<BYTE> row(size_t(dib->GetLineStride()), 0x40);
  for (int y = 0; y < h; ++y) EXPECT_EQ(dib->WriteLines(row.data(), 1), 1);
  dib->EndAccess(1);
  return dib;
}

// The inner block checks the default form before anything is switched. New objects are then made
// under the Adjust form, since a page takes its first type when it is built.
TEST_F(ProgramFormTest, MasksAndNewPageTypePerProgram) {
  {
    img::CDib24Bpp colour;
    img::CDib8Bpp grey;
    EXPECT_EQ(colour.GetCapabilities(0), 0x317FFu);
    EXPECT_EQ(colour.GetCapabilities(1), 0x3FFFu);
    EXPECT_EQ(grey.GetCapabilities(0), 0x53FFu);
    kelda::CPageInfo page;
    EXPECT_EQ(page.m_nFileType, 6);
  }
  img::SetProgramForm(img::ProgramForm::Adjust);
  img::CDib24Bpp colour;
  img::CDib8Bpp grey;
  EXPECT_EQ(colour.GetCapabilities(0), 0x2027Bu);
  EXPECT_EQ(colour.GetCapabilities(1), 0u);
  EXPECT_EQ(grey.GetCapabilities(0), 0x3FBu);
  EXPECT_EQ(grey.GetCapabilities(1), 0u);
  kelda::CPageInfo page;
  EXPECT_EQ(page.m_nFileType, 0);
  // Both fields are moved off their defaults so that Reset has something to undo; it must return
  // to the form's type 0, not to 6.
  page.m_nFileType = 3;
  page.m_nUndoFileType = 2;
  page.Reset();
  EXPECT_EQ(page.m_nFileType, 0);
  EXPECT_EQ(page.m_nUndoFileType, -1);
}

TEST_F(ProgramFormTest, InsertSelectAndDeleteContents) {
  img::SetProgramForm(img::ProgramForm::Adjust);
  CAdjustDoc doc;
  ASSERT_TRUE(doc.InsertPage(0, Chart(16, 8), 0, 200));
  EXPECT_EQ(doc.GetCurrentPage(), 0);
  EXPECT_EQ(doc.GetPageCount(), 1);
  EXPECT_EQ(doc.m_nSelectedCount, 1);
  EXPECT_TRUE(doc.IsPageSelected(0));
  EXPECT_TRUE(doc.HasCurrentDib());
  EXPECT_EQ(doc.GetPage(0).m_nFileType, 0);
  // The selected count follows the flag of the page, so clearing the flag brings it from 1 to 0.
  doc.SetPageSelected(0, FALSE);
  EXPECT_EQ(doc.m_nSelectedCount, 0);
  EXPECT_TRUE(doc.IsModified());
  // Emptying the document also clears the modified mark and sets the current page to -1, the value
  // for no page.
  doc.DeleteContents();
  EXPECT_EQ(doc.GetPageCount(), 0);
  EXPECT_EQ(doc.GetCurrentPage(), -1);
  EXPECT_FALSE(doc.HasCurrentDib());
  EXPECT_FALSE(doc.IsModified());
  EXPECT_EQ(doc.GetTitle(), kDocTitle);
}

TEST_F(ProgramFormTest, SelectionBitmapCountsColumnsMostSignificantFirst) {
  CAdjustDoc doc;
  // 17 columns need a third byte for the last one: (17 + 7) / 8 = 3.
  doc.AllocDataBuffer(17);
  EXPECT_EQ(doc.GetBitmapBytes(), 3);
  doc.SetColumnSelected(0, true);
  doc.SetColumnSelected(9, true);
  // Setting a column twice must count it once, so the total stays at 2 for columns 0 and 9.
  doc.SetColumnSelected(9, true);
  doc.SetColumnSelected(17, true);  // outside: ignored
  EXPECT_EQ(doc.GetSelectedColumns(), 2);
  EXPECT_TRUE(doc.IsColumnSelected(0));
  EXPECT_TRUE(doc.IsColumnSelected(9));
  EXPECT_FALSE(doc.IsColumnSelected(8));
  doc.SetColumnSelected(0, false);
  EXPECT_EQ(doc.GetSelectedColumns(), 1);
  doc.ClearDataBuffer();
  EXPECT_EQ(doc.GetSelectedColumns(), 0);
  EXPECT_FALSE(doc.IsColumnSelected(9));
}

TEST_F(ProgramFormTest, SettingsAndFirmwareOfTheProgramFolder) {
  profiletest::Folder dir;
  std::ofstream(dir / "KR_RKQ847_A.X", std::ios::binary) << "firmware";
  plat::Profile profile(dir / "adjust.ini");
  CAdjustDoc doc;
  // The empty host name makes the computer name fall back to VELTRANE.
  doc.LoadSettings(profile, "", dir.path());
  EXPECT_EQ(doc.settings.model, 61);
  EXPECT_EQ(doc.settings.computerName, "VELTRANE");
  EXPECT_EQ(doc.GetSensorCount(), 5);
  EXPECT_EQ(doc.GetTitle(), kDocTitle);
  ASSERT_NE(doc.FirmwareForModel(), nullptr);
  EXPECT_EQ(doc.FirmwareForModel()->size, 8u);
  // Model 62 has a slot but no file in this folder, while 41 has no slot at all; both give a null
  // pointer.
  doc.settings.model = 62;
  EXPECT_EQ(doc.FirmwareForModel(), nullptr);
  doc.settings.model = 41;
  EXPECT_EQ(doc.FirmwareForModel(), nullptr);
  // Loading leaves the profile untouched; only SaveSettings writes, and it stores the model
  // changed above.
  EXPECT_TRUE(profile.ValueNames(kScanSection).empty());
  ASSERT_TRUE(doc.SaveSettings(profile));
  EXPECT_EQ(profile.GetInt(kScanSection, "Scanner", 0), 41);
}

}  // namespace
