// The colour change a scan asks for after each page, on the emulated RKQ847-75: the colour change
// dialog opens on every finished page, and the list it ends with recolours that page.
#include <gtest/gtest.h>

#include <filesystem>

#include "app/AppProfile.h"
#include "app/QUILLARNDoc.h"
#include "image/DataFolder.h"
#include "imagecmd/ColorModifyDialog.h"
#include "platform/core/Profile.h"
#include "platform/ui/test/Harness.h"
#include "scan/pages/ScanImageDialog.h"
#include "tests/scan/DialogFixture.h"

namespace scantest {
namespace {

using scan::CScanImageDialog;

class ScanColorChangeTest : public DialogFixture {
 protected:
};

TEST_F(ScanColorChangeTest, EveryColourPageOpensTheDialogAndItsListRecoloursThePage) {
  recorder_.serialRead = true;
  auto dlg = std::make_unique<CScanImageDialog>(kModel, nullptr, RecordingExports());
  ApplyFixtureSettings(dlg->m_settings);
  scan::CScanSettings& s = dlg->m_settings;
  s.m_nOutput = 5;  // full colour
  s.m_bColorModify = 1;
  s.m_bSpecifyModifyFile = 0;
  s.m_bContinueScan = 1;
  constexpr COLORREF kNew = RGB(1, 2, 3);
  h_->chooseColor = [&](ui::ColorRequest& r) {
    r.color = kNew;
    return true;
  };
  int opened = 0;
  std::vector<COLORREF> picked;
  auto script = [&](ui::test::DialogDriver& d) {
    auto& cm = static_cast<kelda::CColorModifyDialog&>(d.Dlg());
    ++opened;
    EXPECT_FALSE(d.Visible(kelda::colormodify::kNewWindow));
    EXPECT_EQ(cm.m_aColorModify.GetSize(), opened == 1 ? 0 : 1);  // the settings' list
    COLORREF c = 0;
    ASSERT_TRUE(cm.BeforeView()->GetColorAt(POINT{20, 20}, &c, TRUE));
    picked.push_back(c);
    if (cm.AddPickedColor(c, FALSE)) cm.OnCommand(kelda::colormodify::kAfterList, ui::LBN_DBLCLK);
    d.Click(ui::IDOK);
  };
  h_->OnModal(6600, script);
  h_->OnModal(6600, script);
  h_->OnModal(CScanImageDialog::IDD, [&](ui::test::DialogDriver& d) {
    d.Click(ui::IDOK);
    d.Click(ui::IDOK);
    d.Click(ui::IDCANCEL);
  });
  dlg->DoModal();
  EXPECT_EQ(opened, 2) << Trace();
  ASSERT_FALSE(s.m_aColorModify.IsEmpty());
  EXPECT_EQ(s.m_aColorModify[0].crAfter, kNew);
  // Each press of Scan makes a document of its own.
  ASSERT_EQ(dlg->documents_.size(), 2u);
  for (auto& doc : dlg->documents_) {
    ASSERT_EQ(doc->GetPageCount(), 1);
    img::CDib* page = doc->GetPage(0).m_pDib.get();
    ASSERT_TRUE(page);
    ASSERT_EQ(page->GetBitCount(), 24);
    BYTE px[4] = {};
    ASSERT_TRUE(page->GetRect(RECT{20, 20, 21, 21}, px, nullptr));
    EXPECT_EQ(RGB(px[2], px[1], px[0]), kNew);
  }
}

}  // namespace
}  // namespace scantest
