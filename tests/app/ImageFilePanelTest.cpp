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

}  // namespace

