// The main road inside one process: the frame comes up from a scratch profile, the README's
// sample opens with page 1 fitted into its view, Save As writes an uncompressed multi-page TIFF
// that libtiff and ImageMagick read back equal to the sample, and closing the frame keeps the
// new current folder.

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "app/AppProfile.h"
#include "app/FrameOptions.h"
#include "frame/MainFrame.h"
#include "platform/core/Profile.h"
#include "platform/secrets/SecretStore.h"
#include "platform/ui/Application.h"
#include "tests/app/ViewTestSupport.h"
#include "tests/filters/FilterTestUtil.h"
#include "tests/filters/TiffTestUtil.h"

namespace {

using namespace viewtest;
using namespace flt::test;

class NoSecrets : public plat::SecretStore {
 public:
  std::optional<std::string> Lookup(const plat::SecretKey&) override { return std::nullopt; }
  bool Store(const plat::SecretKey&, std::string_view) override { return false; }
  bool Clear(const plat::SecretKey&) override { return true; }
};

class MainRoad : public ViewFixture {
 protected:
  MainRoad() : profile_(dir_.File("kelda.ini")) {
    kelda::SetAppProfile(&profile_);
    plat::SetSecretStore(&secrets_);
  }
  ~MainRoad() override {
    plat::SetSecretStore(nullptr);
    kelda::SetAppProfile(nullptr);
    kelda::GetFrameOptions() = kelda::FrameOptions{};
  }
  ScratchDir dir_;
  plat::Profile profile_;
  NoSecrets secrets_;
  ui::Application app_;
};

ui::CommandState Update(kelda::CQUILLARNView& view, uint32_t id) {
  ui::CommandState s(id);
  ui::RouteUpdate(ui::Route{&view}, s);
  return s;
}

TEST_F(MainRoad, OpenShowSaveAsAndClose) {
  kelda::CMainFrame frame;
  ASSERT_TRUE(frame.Create("kelda", kelda::MainMenu()));

  kelda::CQUILLARNDoc& image = doc;
  ASSERT_TRUE(image.OnOpenDocument(KELDA_SAMPLE));
  ASSERT_EQ(image.GetPageCount(), 3);
  std::vector<FltFileInfo> infos;
  const std::vector<flt::test::Bytes> pages = ReadAllPages(KELDA_SAMPLE, &infos);
  ASSERT_EQ(pages.size(), 3u);
  const uint32_t w = infos[0].width, hgt = infos[0].height, stride = (w + 7) / 8;
  const std::function<int(int, int)> pagePixel = [&](int x, int y) {
    return pages[0][size_t(y) * stride + size_t(x) / 8] & (0x80 >> (x % 8)) ? 0 : 255;
  };

  // Page 1 fitted: half size in an 800 x 600 window, every pixel as the sample shows it.
  Show(800, 600);
  EXPECT_DOUBLE_EQ(view->GetZoom(), 0.5);
  // The bilevel reduction keeps thin lines: a white pixel next to black may show black.
  const COLORREF black = RGB(0, 0, 0);
  const auto keepsBlack = [&](int x, int y, COLORREF want) {
    if (want == black || view->BackingStore().GetPixel(x, y) != black) return want;
    for (int dy = -1; dy <= 1; ++dy)
      for (int dx = -1; dx <= 1; ++dx)
        if (viewtest::Expected(*view, pagePixel, int(w), int(hgt), x + dx, y + dy) == black) return black;
    return want;
  };
  const Mismatch m = viewtest::Compare(*view, pagePixel, int(w), int(hgt), keepsBlack);
  EXPECT_EQ(m.count, 0) << m.first.x << "," << m.first.y;
  EXPECT_EQ(*Update(*view, 59145).text_, "Page 1/3");

  const std::string out = dir_.File("copy.tif");
  h.chooseFile = [&](ui::FileRequest& r) {
    for (size_t i = 0; i < r.filters.size(); ++i)
      if (r.filters[i].description == "TIFF非圧縮(MSB) マルチページ ファイル") r.filterIndex = int(i);
    r.paths = {out};
    return true;
  };
  ASSERT_TRUE(image.OnFileSaveAs());
  EXPECT_EQ(kelda::GetFrameOptions().currentFolder, dir_.Path().string() + "/");

  if (ToolInstalled("tiffinfo")) {
    std::string info;
    ASSERT_TRUE(RunTool({"tiffinfo", image.GetPathName()}, &info));
    size_t directories = 0;
    for (size_t at = info.find("TIFF Directory"); at != std::string::npos; at = info.find("TIFF Directory", at + 1))
      ++directories;
    EXPECT_EQ(directories, 3u);
    EXPECT_EQ(info.find("PackBits"), std::string::npos);
    EXPECT_EQ(info.find("CCITT"), std::string::npos);
  }
  if (ToolInstalled("compare")) {
    for (int p = 0; p < 3; ++p) {
      const std::string a = std::string(KELDA_SAMPLE) + "[" + std::to_string(p) + "]";
      const std::string b = image.GetPathName() + "[" + std::to_string(p) + "]";
      std::string diff;
      RunTool({"sh", "-c", "compare -metric AE '" + a + "' '" + b + "' null: 2>&1"}, &diff);
      EXPECT_EQ(diff.substr(0, 1), "0") << "page " << p + 1 << ": " << diff;
    }
  }

  ASSERT_TRUE(frame.OnClose());
  EXPECT_EQ(profile_.GetString("Option", "Current Folder", ""), dir_.Path().string() + "/");
}

}  // namespace
