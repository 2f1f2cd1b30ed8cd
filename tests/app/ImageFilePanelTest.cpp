// The image file dialog's open panel in the framework's file dialog, driven headless. Apart from
// the sanitizer run: the desktop libraries under the harness keep allocations of their own.

#include <gtest/gtest.h>

#include "app/ImageFileDialog.h"
#include "platform/ui/test/Harness.h"
#include "tests/app/FileTestSupport.h"

using namespace apptest;
using kelda::CImageFileDialog;

namespace {

// The open panel in the framework's file dialog, driven headless.
TEST(ImageFilePanelTest, PanelFollowsTheSelectionAndItsButtons) {
  ui::test::Harness h;
  kelda::RegisterKeldaStrings();
  flt::test::ScratchDir dir;
  const std::string path = dir.File("page.tif");
  WriteImageFile(path, 6, {MonoPage(300, 100, [](uint32_t x, uint32_t) { return x < 150; })});
  int details = 0;
  CImageFileDialog::SetInfoDialog([&](const FltFileInfo&) { ++details; });
  h.chooseFile = [&](ui::FileRequest& r) {
    EXPECT_FALSE(r.save);
    EXPECT_TRUE(r.multiple);
    EXPECT_EQ(r.filterIndex, 8);  // "ラスタ ファイル"
    EXPECT_EQ(r.title, "開く");
    EXPECT_NE(r.panel, nullptr);
    if (!r.panel) return false;
    EXPECT_EQ(r.panel->TemplateId(), 971u);
    EXPECT_TRUE(r.panel->CreateChild(nullptr));
    r.onInit(*r.panel);
    ui::test::DialogDriver d(*r.panel);
    EXPECT_FALSE(d.Enabled(CImageFileDialog::kIdDetails));
    r.onSelectionChange(*r.panel, path);
    EXPECT_EQ(d.Text(CImageFileDialog::kIdSizeText), "幅: 300 高さ: 100");
    EXPECT_EQ(d.Text(CImageFileDialog::kIdDepthText), "1 ビット / ピクセル");
    EXPECT_TRUE(d.Enabled(CImageFileDialog::kIdDetails));
    EXPECT_TRUE(d.Click(CImageFileDialog::kIdDetails));
    EXPECT_TRUE(d.Click(CImageFileDialog::kIdShowPreview));
    EXPECT_EQ(d.Checked(CImageFileDialog::kIdShowPreview), 1);
    r.onSelectionChange(*r.panel, "");
    EXPECT_EQ(d.Text(CImageFileDialog::kIdSizeText), "");
    EXPECT_FALSE(d.Enabled(CImageFileDialog::kIdDetails));
    r.panel->DestroyWindow();
    r.paths = {path};
    return true;
  };
  CImageFileDialog dialog(TRUE, 6, kelda::CImageFilter::kBilevel);
  dialog.SetTitle("開く");
  dialog.SetMultiple(true);
  EXPECT_EQ(dialog.DoModal(), ui::IDOK);
  EXPECT_EQ(details, 1);
  EXPECT_TRUE(dialog.m_bShowPreview);
  EXPECT_EQ(dialog.GetPathName(), path);
  CImageFileDialog::SetInfoDialog({});
}

// A save dialog without a panel: choosing another type renames what the name box holds at once,
// and the dialog's default extension follows.
TEST(ImageFilePanelTest, SaveDialogRenamesTheNameBoxLive) {
  ui::test::Harness h;
  kelda::RegisterKeldaStrings();
  h.chooseFile = [&](ui::FileRequest& r) {
    ui::test::FileDialogDriver d(r);
    EXPECT_EQ(d.Panel(), nullptr);
    EXPECT_EQ(d.Name(), "plan.tif");
    int pcx = -1, tiff = -1;
    for (size_t i = 0; i < r.filters.size(); ++i) {
      if (r.filters[i].description == "PCX ファイル") pcx = int(i);
      if (r.filters[i].patterns == "*.TIF" && tiff < 0) tiff = int(i);
    }
    EXPECT_GE(pcx, 0);
    if (pcx < 0) return false;
    d.SelectType(pcx);
    EXPECT_EQ(d.Name(), "plan.PCX");
    EXPECT_EQ(r.defaultExtension, "PCX");
    // Back to a TIFF type: the name follows again; an emptied box stays empty.
    if (tiff >= 0) {
      d.SelectType(tiff);
      EXPECT_EQ(d.Name(), "plan.TIF");
    }
    d.SetName("");
    d.SelectType(pcx);
    EXPECT_EQ(d.Name(), "");
    d.SetName("plan.PCX");
    return d.Accept();
  };
  CImageFileDialog dialog(FALSE, 6, kelda::CImageFilter::kBilevel, "plan.tif");
  dialog.SetInitialFolder("/tmp/");
  ASSERT_EQ(dialog.DoModal(), ui::IDOK);
  EXPECT_EQ(dialog.GetCurrentType(), 9);
  EXPECT_EQ(dialog.GetPathName(), "/tmp/plan.PCX");
}

// The preview shows in frame 2188: white around a band centred vertically, the picture's black
// half on the left.
TEST(ImageFilePanelTest, PreviewShowsInItsFrame) {
  ui::test::Harness h;
  kelda::RegisterKeldaStrings();
  flt::test::ScratchDir dir;
  const std::string path = dir.File("band.tif");
  WriteImageFile(path, 6, {MonoPage(400, 100, [](uint32_t x, uint32_t) { return x < 200; })});
  h.chooseFile = [&](ui::FileRequest& r) {
    ui::test::FileDialogDriver d(r);
    EXPECT_NE(d.Panel(), nullptr);
    if (!d.Panel()) return false;
    ui::test::DialogDriver panel(*d.Panel());
    d.Select(path);
    const QImage shown = panel.Grab(CImageFileDialog::kIdPreviewFrame);
    // Frame 2188 is 168 x 116 pixels (base units 8 x 16); inside it 166 x 114, the 4:1 picture
    // 166 x 41 from row 1 + (114 - 41) / 2 = 37.
    EXPECT_EQ(shown.width(), 168);
    EXPECT_EQ(shown.height(), 116);
    const auto at = [&](int x, int y) { return shown.pixel(x, y) & 0xFFFFFF; };
    EXPECT_EQ(at(20, 20), 0xFFFFFFu) << "white above the band";
    EXPECT_EQ(at(20, 95), 0xFFFFFFu) << "white below the band";
    EXPECT_EQ(at(20, 57), 0x000000u) << "the black half";
    EXPECT_EQ(at(150, 57), 0xFFFFFFu) << "the white half";
    // The box off: the frame is white again.
    EXPECT_TRUE(panel.Click(CImageFileDialog::kIdShowPreview));
    EXPECT_EQ(panel.Grab(CImageFileDialog::kIdPreviewFrame).pixel(20, 57) & 0xFFFFFF, 0xFFFFFFu);
    return d.Accept({path});
  };
  CImageFileDialog dialog(TRUE, 6, kelda::CImageFilter::kBilevel);
  dialog.m_bShowPreview = TRUE;
  EXPECT_EQ(dialog.DoModal(), ui::IDOK);
  EXPECT_FALSE(dialog.m_bShowPreview);
}

}  // namespace
