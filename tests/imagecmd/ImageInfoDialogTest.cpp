// The image information dialog on a three-page file made by the TIFF tools, on a document, and
// its number formats.
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "app/FilterApi.h"
#include "app/ImageFilter.h"
#include "app/QUILLARNDoc.h"
#include "image/Dib.h"
#include "image/DibMono.h"
#include "imagecmd/ImageInfoDialog.h"
#include "tests/filters/FilterTestUtil.h"
#include "tests/imagecmd/ImageCmdTestSupport.h"
#include "tests/imagecmd/ValueDialogTestSupport.h"

namespace {

using namespace kelda;
using namespace kelda::imageinfo;
using valuetest::DialogDriver;

// The filters, with the information of one page failing.
int failingPage = 0;
// Answers 1 for the page in failingPage and passes other requests to the real filters; 0 means
// success. The page number comes through a variable because the function receives just the record.
int FailingInfo(FltFileInfo* info) {
  if (info->page == failingPage) return 1;
  return DispatcherApi().getFileInfo(info);
}

class ImageInfoDialogTest : public valuetest::ValueDialogTest {
 protected:
  // Takes a replaced filter table out again before the base class tears down, so that it can't
  // reach the next test.
  void TearDown() override {
    SetFilterApi(nullptr);
    valuetest::ValueDialogTest::TearDown();
  }
  // 1000 x 10 bilevel without a resolution, 1001 x 10 grey and 1000 x 10 RGB at 400 dpi.
  bool MakeThreePages() {
    // Without the tools the function returns false and the caller skips its test. The widths 1000
    // and 1001 tell page 2 from its neighbours.
    for (const char* tool : {"pbmmake", "pgmmake", "ppmmake", "pnmtotiff", "tiffcp", "tiffinfo"})
      if (!flt::test::ToolInstalled(tool)) return false;
    const std::string d = dir_.Path().string() + "/";
    // No resolution options here, unlike the other two commands, so page 1 makes the dialog fall
    // back to its default.
    EXPECT_TRUE(flt::test::RunTool({"sh", "-c", "pbmmake -white 1000 10 | pnmtotiff > " + d + "p1.tif"}));
    EXPECT_TRUE(flt::test::RunTool(
        {"sh", "-c", "pgmmake 0.5 1001 10 | pnmtotiff -xresolution 400 -yresolution 400 > " + d + "p2.tif"}));
    EXPECT_TRUE(flt::test::RunTool(
        {"sh", "-c", "ppmmake red 1000 10 | pnmtotiff -truecolor -xresolution 400 -yresolution 400 > " + d + "p3.tif"}));
    EXPECT_TRUE(flt::test::RunTool({"tiffcp", d + "p1.tif", d + "p2.tif", d + "p3.tif", path_}));
    return true;
  }
  FltFileInfo Record() const {
    // As the open dialog fills it: the family of the extension.
    FltFileInfo info = flt::test::MakeInfo(path_, CImageFilter(1).GetTypeFromPath(path_), 0);
    EXPECT_EQ(Filters().getFileInfo(&info), 0);
    return info;
  }
  // The widths and lengths of the file's directories as tiffinfo reads them.
  std::vector<std::pair<std::string, std::string>> ToolSizes() const {
    std::string out;
    EXPECT_TRUE(flt::test::RunTool({"tiffinfo", path_}, &out));
    std::vector<std::pair<std::string, std::string>> sizes;
    // Each directory gives one pair. 13 and 14 are the lengths of the two labels; the width ends
    // at a space and the length at a space or line end, so "Image Width: 1000 Image Length: 10"
    // gives 1000 and 10.
    for (size_t at = out.find("Image Width: "); at != std::string::npos; at = out.find("Image Width: ", at + 1)) {
      const size_t w = at + 13, l = out.find("Image Length: ", at) + 14;
      sizes.emplace_back(out.substr(w, out.find(' ', w) - w), out.substr(l, out.find_first_of(" \n", l) - l));
    }
    return sizes;
  }
  // A snapshot of the fields in a fixed order, so that one comparison shows whether a failed page
  // change altered the display.
  static std::vector<std::string> Texts(DialogDriver& d) {
    std::vector<std::string> out;
    for (uint32_t id : {kFileName, kHeaderFormat, kDataFormat, kColors, kFileSize, kPage, kWidthPixels, kHeightPixels,
                        kWidthSize, kHeightSize, kResolutionX, kResolutionY})
      out.push_back(d.Text(id));
    return out;
  }

  // Must be declared before path_, whose initialiser calls it; members are initialised in order of
  // declaration.
  flt::test::ScratchDir dir_;
  std::string path_ = dir_.File("three.tif");
};

// Groups after the first keep their zeros, as in 1,001. 5,000,000,000 needs more than 32 bits, and
// the last case is the largest uint64_t.
TEST(FormatThousandsTest, GroupsOfThree) {
  const std::pair<uint64_t, const char*> cases[] = {
      {0, "0"}, {7, "7"}, {999, "999"}, {1000, "1,000"}, {1001, "1,001"}, {1234567, "1,234,567"},
      {16777216, "16,777,216"}, {5000000000ULL, "5,000,000,000"}, {18446744073709551615ULL, "18,446,744,073,709,551,615"},
  };
  for (const auto& [value, text] : cases) EXPECT_EQ(FormatThousands(value), text);
}

TEST_F(ImageInfoDialogTest, PagesOfAFileRecord) {
  if (!MakeThreePages()) GTEST_SKIP() << "netpbm or the TIFF tools are not installed";
  const auto sizes = ToolSizes();
  ASSERT_EQ(sizes.size(), 3u);
  FltFileInfo info = Record();
  ASSERT_EQ(info.pageCount, 3);
  CImageInfoDialog dlg;
  dlg.m_pFileInfo = &info;
  Run(dlg, [&](DialogDriver& d) {
    EXPECT_EQ(d.Text(kFileName), "three.tif");
    EXPECT_EQ(d.Text(kFileSize), FormatThousands(CQUILLARNDoc::GetFileSize64(path_)));
    EXPECT_EQ(d.Text(kSizeLabel), Text(807));
    EXPECT_EQ(d.Text(kHeaderFormat), CImageFilter::GetFormatName(info.type));
    EXPECT_EQ(d.Text(kDataFormat), CImageFilter::GetCompressionName(info.type));
    EXPECT_EQ(d.Text(kColors), Text(260));
    EXPECT_EQ(d.Text(kPage), "1/3");
    EXPECT_EQ(d.Text(kWidthPixels), sizes[0].first);
    EXPECT_EQ(d.Text(kHeightPixels), sizes[0].second);
    // No resolution in the file: the default one, kept in the record.
    EXPECT_EQ(d.Text(kResolutionX), "400");
    EXPECT_EQ(info.dpi, 400);
    // 1000 pixels at 400 dpi are 2.5 inches, or 63.50 mm; 10 pixels are 0.635 mm, shown as 0.64.
    EXPECT_EQ(d.Text(kWidthSize), "63.50");
    EXPECT_EQ(d.Text(kHeightSize), "0.64");
    EXPECT_FALSE(d.Enabled(kPrevious));
    EXPECT_TRUE(d.Enabled(kNext));
    EXPECT_EQ(d.Focused(), uint32_t(ui::IDOK));

    d.Click(kNext);
    EXPECT_EQ(d.Text(kPage), "2/3");
    EXPECT_EQ(d.Text(kColors), "256");
    EXPECT_EQ(d.Text(kWidthPixels), sizes[1].first);
    // 1001 x 25.4 / 400 is 63.5635, so hundredths are rounded up; rounding to the nearest would
    // give 63.56.
    EXPECT_EQ(d.Text(kWidthSize), "63.57");
    EXPECT_EQ(d.Text(kResolutionY), "400");
    EXPECT_TRUE(d.Enabled(kPrevious));
    EXPECT_TRUE(d.Enabled(kNext));

    d.Click(kNext);
    EXPECT_EQ(d.Text(kPage), "3/3");
    EXPECT_EQ(d.Text(kColors), "16,777,216");
    EXPECT_EQ(d.Text(kWidthPixels), sizes[2].first);
    EXPECT_FALSE(d.Enabled(kNext));
    EXPECT_EQ(d.Focused(), uint32_t(ui::IDOK));

    // A page that cannot be read: the message, and everything as it was.
    failingPage = 2;
    // A copy of the real table with one entry replaced. It is static because SetFilterApi gets its
    // address, which has to stay valid until TearDown clears it.
    static const FilterApi failing = [] {
      FilterApi api = DispatcherApi();
      api.getFileInfo = FailingInfo;
      return api;
    }();
    SetFilterApi(&failing);
    // Going back from page 3 asks for page 2, the failing one. The record is checked as well as
    // the texts, because its page number must be 3 again too.
    const auto before = Texts(d);
    d.Click(kPrevious);
    EXPECT_EQ(Shown(), std::vector<std::string>{Text(1178)});
    EXPECT_EQ(Texts(d), before);
    EXPECT_EQ(info.page, 3);
    d.Dlg().OnHelpInfo(ui::IDOK);
    d.Dlg().OnHelpInfo(kNext);
    d.Click(ui::IDOK);
  });
  // Help on OK opens topic 99536, while Next uses its own control id.
  EXPECT_EQ(h.helpTopics, (std::vector<uint32_t>{99536, kNext}));
}

TEST_F(ImageInfoDialogTest, InchesAndLongPagesOfARecord) {
  // Unit 1 shows inches and 0 millimetres. The default of 200 applies because the record's dpi is
  // 0: 1000 / 200 = 5.00 and 2400000 / 200 = 12000.00.
  GetFrameOptions().paperUnit = 1;
  GetFrameOptions().defaultResolution = 200;
  FltFileInfo info{};
  // The path leads to no file, so the size is N/A and the page data has to come from the record.
  std::strcpy(info.path, "/nonexistent/long.tif");
  info.type = 4;
  info.width = 1000;
  info.height = 2400000;  // pixels x 2540 leave 32 bits
  info.page = 1;
  info.pageCount = 1;
  info.bitCount = 24;
  info.dpi = 0;
  CImageInfoDialog dlg;
  dlg.m_pFileInfo = &info;
  Run(dlg, [&](DialogDriver& d) {
    EXPECT_EQ(d.Text(kSizeLabel), Text(808));
    EXPECT_EQ(d.Text(kFileSize), "N/A");
    EXPECT_EQ(d.Text(kWidthSize), "5.00");
    EXPECT_EQ(d.Text(kHeightSize), "12000.00");
    EXPECT_EQ(d.Text(kResolutionX), "200");
    EXPECT_FALSE(d.Enabled(kPrevious));
    EXPECT_FALSE(d.Enabled(kNext));
    d.Click(ui::IDOK);
  });
  GetFrameOptions().paperUnit = 0;
  info.dpi = 400;
  Run(dlg, [&](DialogDriver& d) {
    // 2400000 x 2540 is 6,096,000,000, past the unsigned 32-bit limit of 4,294,967,295; divided by
    // 400 it is 15,240,000 hundredths of a millimetre.
    EXPECT_EQ(d.Text(kHeightSize), "152400.00");
    EXPECT_EQ(d.Text(kWidthSize), "63.50");
    d.Click(ui::IDOK);
  });
}

TEST_F(ImageInfoDialogTest, PagesOfADocument) {
  CQUILLARNDoc doc;
  doc.SetTitle("scan");
  auto mono = std::make_unique<img::CDibMono>();
  const RGBQUAD palette[2] = {{0, 0, 0, 0}, {255, 255, 255, 0}};
  ASSERT_TRUE(mono->Create(1000, 10, palette, 0, 0, 0, 0, 0, 0));
  std::vector<BYTE> row(size_t(mono->GetLineStride()), 0);
  for (int y = 0; y < 10; ++y) mono->WriteLines(row.data(), 1);
  mono->EndAccess(1);
  ASSERT_TRUE(doc.InsertPage(0, std::move(mono), 4, 400));
  ASSERT_TRUE(doc.InsertPage(1, imagecmdtest::Full(1001, 10, [](int, int) { return RGB(1, 2, 3); }), 4, 400));
  // The dialog opens on the document's current page, so the 1/2 expected below needs this page to
  // be current.
  doc.GoToPage(0);
  ASSERT_TRUE(doc.IsModified());
  CImageInfoDialog dlg;
  dlg.m_pDoc = &doc;
  Run(dlg, [&](DialogDriver& d) {
    EXPECT_EQ(d.Text(kFileName), doc.GetFileDisplayName());
    EXPECT_EQ(d.Text(kFileSize), "N/A");
    EXPECT_EQ(d.Text(kPage), "1/2");
    EXPECT_EQ(d.Text(kColors), Text(260));
    EXPECT_EQ(d.Text(kWidthSize), "63.50");
    EXPECT_EQ(d.Text(kHeaderFormat), CImageFilter::GetFormatName(4));
    d.Click(kNext);
    // Next and Previous turn the page of the document itself, not merely a number in the dialog.
    EXPECT_EQ(doc.GetCurrentPage(), 1);
    EXPECT_EQ(d.Text(kPage), "2/2");
    EXPECT_EQ(d.Text(kColors), "16,777,216");
    EXPECT_EQ(d.Text(kWidthSize), "63.57");
    EXPECT_FALSE(d.Enabled(kNext));
    d.Click(kPrevious);
    EXPECT_EQ(doc.GetCurrentPage(), 0);
    d.Click(ui::IDOK);
  });
  // With no size set the dialog showed N/A; once this member holds one, it is displayed with
  // separators.
  doc.m_nFileSize = 1234567;
  Run(dlg, [&](DialogDriver& d) {
    EXPECT_EQ(d.Text(kFileSize), "1,234,567");
    d.Click(ui::IDOK);
  });
}

}  // namespace
