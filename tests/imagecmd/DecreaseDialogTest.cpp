// The colour reduction dialogs driven headless, their results against the engines run directly.
#include <algorithm>
#include <array>

#include "image/Dib256Color.h"
#include "image/DibMono.h"
#include "image/PaletteFile.h"
#include "imagecmd/Decrease256ColorDialog.h"
#include "imagecmd/DecreaseBilevelDialog.h"
#include "imagecmd/DecreaseFileTypes.h"
#include "platform/ui/ControlItems.h"
#include "imageops/DecPaletteTree.h"
#include "imageops/DecPaletteTreeHMed.h"
#include "imageops/DecPaletteTreeHue.h"
#include "imageops/Dither.h"
#include "imageops/ErrorDiffusion.h"
#include "imageops/FullColorTo256Color.h"
#include "imageops/ManualThreshold.h"
#include "imageops/image/ConvAuto.h"
#include "tests/imagecmd/BeforeAfterTestSupport.h"

namespace {

using namespace kelda;
using ui::test::DialogDriver;
namespace d8 = kelda::decrease256;
namespace d1 = kelda::decreasebilevel;

// Pseudo-random but repeatable, since the colour depends on x and y alone. The masks leave 16
// reds, 8 greens and 4 blues, so up to 512 colours are possible, more than the 256 an 8-bit
// palette can hold.
COLORREF Noise(int x, int y) {
  const unsigned v = unsigned(x) * 2654435761u ^ unsigned(y + 7) * 40503u;
  return RGB(v & 0xF0, (v >> 8) & 0xE0, (v >> 16) & 0xC0);
}

// The rows of an image as stored, padding cleared.
std::vector<BYTE> Rows(img::CDib& dib) {
  std::vector<BYTE> all, row(size_t(dib.GetLineStride()) + 4);
  const size_t bytes = size_t(dib.GetLineBytes());
  dib.BeginAccess(0, 0);
  for (int y = 0; y < dib.GetHeight(); ++y) {
    dib.ReadLines(row.data(), 1);
    all.insert(all.end(), row.begin(), row.begin() + long(bytes));
  }
  dib.EndAccess(0);
  return all;
}

std::vector<RGBQUAD> PaletteOf(img::CDib& dib) {
  std::vector<RGBQUAD> p(256);
  dib.GetPalette(p.data());
  return p;
}

// Compare answers nonzero for a match, the reverse of memcmp, hence the test against zero.
bool SameColours(const RGBQUAD* a, const RGBQUAD* b, int n) { return img::CPaletteFile::Compare(a, b, n) != 0; }

// The palette the builder makes of the page, as the reduction starts it.
std::vector<RGBQUAD> BuiltPalette(imgops::CDecreasePalette& builder, img::CDib& page, int colours, int* count) {
  // Entries the builder doesn't write stay white. Init comes first, with height before width, then
  // the rows in order, then Build, and GetPalette last. The builder remains with the caller, who
  // can ask it for its convert index afterwards.
  std::vector<RGBQUAD> p(256, RGBQUAD{255, 255, 255, 0});
  EXPECT_TRUE(builder.Init(page.GetHeight(), page.GetWidth(), page.GetLineStride(), colours));
  std::vector<BYTE> row(size_t(page.GetLineStride()) + 4);
  page.BeginAccess(0, 0);
  for (int y = 0; y < page.GetHeight(); ++y) {
    page.ReadLines(row.data(), 1);
    builder.AddLines(row.data(), 1);
  }
  page.EndAccess(0);
  EXPECT_TRUE(builder.Build(true));
  *count = builder.GetPalette(p.data());
  return p;
}

// Every row of the page through a row converter into a new image of the destination's kind.
template <class Dest>
std::unique_ptr<img::CDib> Convert(img::CDib& page, imgops::CConvertDepth& converter, const RGBQUAD* palette) {
  // The converter must have been through Init already, because just the rows are run here.
  // EndAccess takes 0 after reading and 1 after writing.
  auto out = std::make_unique<Dest>();
  out->Create(page.GetWidth(), page.GetHeight(), palette, 0, 0, 0, 0, 0, 0);
  std::vector<BYTE> in(size_t(page.GetLineStride()) + 4), dst(size_t(out->GetLineStride()) + 4);
  page.BeginAccess(0, 0);
  for (int y = 0; y < page.GetHeight(); ++y) {
    page.ReadLines(in.data(), 1);
    converter.ConvertLine(dst.data(), in.data());
    out->WriteLines(dst.data(), 1);
  }
  page.EndAccess(0);
  out->EndAccess(1);
  return out;
}

class DecreaseDialogTest : public beforeaftertest::Fixture {
 protected:
  void SetUp() override {
    Fixture::SetUp();
    page_ = imagecmdtest::Full(64, 48, Noise);
  }
  // The dialog gets a bare pointer to page_, so it must not outlive the fixture. In these tests
  // type 3 is the standard palette, 4 one built from the page and 6 one read from a file; method 0
  // is nearest colour and 2 is maps.
  std::unique_ptr<CDecrease256ColorDialog> Make8(int type, int method, int colours) {
    auto dlg = std::make_unique<CDecrease256ColorDialog>();
    dlg->m_pSourceDib = page_.get();
    dlg->m_nPaletteType = type;
    dlg->m_nDecreaseType = method;
    dlg->m_nColorNum = colours;
    dlg->m_nFileType = 15;
    return dlg;
  }
  std::string WritePalette(const std::string& name, COLORREF first) {
    std::array<RGBQUAD, 256> p{};
    // Everything but entry 0 is a fixed ramp: entry 10 is blue 10, green 245, red 5. Two palettes
    // written with different `first` values therefore differ in one colour, and under the same
    // name the later replaces the earlier.
    for (int i = 0; i < 256; ++i) p[size_t(i)] = RGBQUAD{BYTE(i), BYTE(255 - i), BYTE(i / 2), 0};
    p[0] = RGBQUAD{GetBValue(first), GetGValue(first), GetRValue(first), 0};
    const std::string path = PaletteFolder() + name;
    EXPECT_TRUE(img::CPaletteFile().Write(path, p.data(), 256));
    return path;
  }
  std::unique_ptr<img::CDib> page_;
};

// The palette is a 6 x 6 x 6 cube in steps of 51, indexed as 36 x blue + 6 x green + red with
// digits 0 to 5. Index 215 is 5, 5, 5, so white; the 40 entries after it are black.
TEST_F(DecreaseDialogTest, TheStandardPalette) {
  const std::array<RGBQUAD, 256> p = StandardReductionPalette();
  auto is = [&](int i, BYTE b, BYTE g, BYTE r) {
    EXPECT_EQ(p[size_t(i)].rgbBlue, b) << i;
    EXPECT_EQ(p[size_t(i)].rgbGreen, g) << i;
    EXPECT_EQ(p[size_t(i)].rgbRed, r) << i;
  };
  is(0, 0, 0, 0);
  is(1, 0, 0, 51);
  is(6, 0, 51, 0);
  is(36, 51, 0, 0);
  is(215, 255, 255, 255);
  is(100, 102, 204, 204);  // 100 = 36 x 2 + 6 x 4 + 4
  for (int i = 216; i < 256; ++i) is(i, 0, 0, 0);
  // The standard reduction gives the page exactly that palette.
  auto dlg = Make8(3, 0, 256);
  // The script must be registered before DoModal, which runs it while the dialog is open.
  h.OnModal(d8::kTemplate, [&](DialogDriver& d) { d.Click(ui::IDOK); });
  ASSERT_EQ(dlg->DoModal(), ui::IDOK);
  ASSERT_NE(dlg->m_pResultDib, nullptr);
  EXPECT_EQ(dlg->m_pResultDib->GetBitCount(), 8);
  EXPECT_TRUE(SameColours(PaletteOf(*dlg->m_pResultDib).data(), p.data(), 256));
}

TEST_F(DecreaseDialogTest, ARememberedCountOutsideTheRangeOpensWithThree) {
  auto dlg = Make8(4, 0, 300);
  h.OnModal(d8::kTemplate, [&](DialogDriver& d) {
    EXPECT_EQ(d.Text(d8::kColors), "3");
    // The list offers 3 to 256, which is 256 - 3 + 1 = 254 rows; the remembered 300 isn't among
    // them.
    EXPECT_EQ(d.Dlg().GetItemCount(d8::kColors), 254);
    // Typing letters is refused at once; a count out of range waits for the update.
    d.SetText(d8::kColors, "1x");
    EXPECT_EQ(LastPrompt(), "整数を入力してください。");
    d.SetText(d8::kColors, "300");
    // The field shows 300 while the member still holds 3. Preview does the check, prompts and
    // stops before any reduction, so the count stays 0.
    EXPECT_EQ(dlg->m_nColorNum, 3);
    d.Click(beforeafter::kPreview);
    EXPECT_EQ(LastPrompt(), "3 から 256 までの整数を入力してください。");
    EXPECT_EQ(dlg->ReductionCount(), 0);
    d.Click(ui::IDCANCEL);
  });
  dlg->DoModal();
  EXPECT_EQ(dlg->m_nColorNum, 3);
}

// 8 and 9 sit on either side of the switch between the two builders, so the loop pins down the
// exact limit.
TEST_F(DecreaseDialogTest, MapsAndDrawingsUseTheHueBuilderBelowNineColours) {
  for (int colours : {8, 9}) {
    auto dlg = Make8(4, 2, colours);
    h.OnModal(d8::kTemplate, [&](DialogDriver& d) { d.Click(ui::IDOK); });
    ASSERT_EQ(dlg->DoModal(), ui::IDOK);
    std::unique_ptr<imgops::CDecreasePalette> engine;
    if (colours < 9) engine = std::make_unique<imgops::CDecPaletteTreeHue>();
    else engine = std::make_unique<imgops::CDecPaletteTreeHMed>();
    int count = 0;
    const std::vector<RGBQUAD> expected = BuiltPalette(*engine, *page_, colours, &count);
    ASSERT_GT(count, 0);
    EXPECT_TRUE(SameColours(PaletteOf(*dlg->m_pResultDib).data(), expected.data(), count)) << colours;
    // The rows went through the builder's mapper.
    imgops::CFullColorTo256Color converter;
    // The index comes from the builder that BuiltPalette has just filled, so Build has to be done
    // by now, and it is set before Init.
    converter.SetConvertIndex(engine->CreateConvertIndex());
    imgops::ConvertDepthInfo info;
    info.height = 48;
    info.width = 64;
    info.bitsPerPixel = 24;
    info.paletteEntries = count;
    std::vector<RGBQUAD> pal = expected;
    info.palette = pal.data();
    for (int c = 0; c < 3; ++c) info.brightness[c] = info.contrast[c] = 50;
    ASSERT_TRUE(converter.Init(&info));
    auto direct = Convert<img::CDib256Color>(*page_, converter, pal.data());
    // Pixels looks each index up in the image's own palette, so colours are compared and not raw
    // indexes.
    EXPECT_EQ(imagecmdtest::Pixels(*direct), imagecmdtest::Pixels(*dlg->m_pResultDib)) << colours;
  }
}

TEST_F(DecreaseDialogTest, AKeptResultIsNotConvertedAgain) {
  const std::string path = WritePalette("First.PAL", RGB(1, 2, 3));
  auto dlg = Make8(6, 0, 256);
  dlg->m_strPaletteFile = path;
  // Runs in place of the palette chooser when the edit button is clicked. It rewrites the file
  // under the same path, so the name alone can't tell the dialog that the colours changed, yet it
  // must reduce again.
  SetSelectColorRunner([&](CSelectColorDialog& chooser) {
    EXPECT_EQ(chooser.TemplateId(), CSelectColorDialog::kSaveTemplate);
    EXPECT_EQ(chooser.m_strPath, path);
    EXPECT_EQ(chooser.m_nColors, 256);
    EXPECT_TRUE(chooser.m_bMultiSelect);
    chooser.m_strPath = WritePalette("First.PAL", RGB(9, 9, 9));
    return ui::IDOK;
  });
  h.OnModal(d8::kTemplate, [&](DialogDriver& d) {
    EXPECT_TRUE(d.Enabled(d8::kPaletteFile));
    EXPECT_EQ(d.Text(d8::kPaletteFile), "First");
    d.Click(beforeafter::kPreview);
    d.Click(beforeafter::kPreview);
    // The second preview finds the settings unchanged and reuses the result. Choosing another file
    // type doesn't make it stale either, as the count after the next preview shows.
    EXPECT_EQ(dlg->ReductionCount(), 1);
    d.Select(d8::kFileType, 1);
    d.Click(beforeafter::kPreview);
    EXPECT_EQ(dlg->ReductionCount(), 1);
    d.Click(d8::kEditPalette);
    d.Click(beforeafter::kPreview);
    EXPECT_EQ(dlg->ReductionCount(), 2);
    // Red was 1 in the first file and is 9 in the rewritten one, which proves that the new
    // contents were read.
    EXPECT_EQ(PaletteOf(*dlg->m_pResultDib)[0].rgbRed, 9);
    d.Click(ui::IDOK);
  });
  ASSERT_EQ(dlg->DoModal(), ui::IDOK);
  EXPECT_EQ(dlg->ReductionCount(), 2);
}

TEST_F(DecreaseDialogTest, StandardPaletteResetsTheMethodForMaps) {
  auto dlg = Make8(4, 2, 16);
  h.OnModal(d8::kTemplate, [&](DialogDriver& d) {
    EXPECT_TRUE(d.Checked(d8::kMaps));
    // Maps can't be combined with the standard palette, so the choice falls back to method 0 and
    // the button is disabled. The colour count and palette file don't apply to a fixed palette
    // either.
    d.Click(d8::kStandard);
    EXPECT_EQ(dlg->m_nDecreaseType, 0);
    EXPECT_TRUE(d.Checked(d8::kNearest));
    EXPECT_FALSE(d.Enabled(d8::kMaps));
    EXPECT_FALSE(d.Enabled(d8::kColors));
    EXPECT_FALSE(d.Enabled(d8::kPaletteFile));
    // No palette file in the folder: said once, the palette controls stay off.
    d.Click(d8::kSpecified);
    EXPECT_EQ(LastPrompt(), "パレットファイルが見つかりません。");
    EXPECT_FALSE(d.Enabled(d8::kEditPalette));
    d.Click(beforeafter::kPreview);
    EXPECT_EQ(LastPrompt(), "8ビット カラー化に失敗しました。");
    d.Click(ui::IDCANCEL);
  });
  dlg->DoModal();
}

TEST_F(DecreaseDialogTest, AMultiPageLsbDocumentListsOnlyLsbTypes) {
  const int* lsb = MultiPageTypes(TRUE);
  // Checks that each type listed is in the LSB table and returns the list with the selected type,
  // or -1 when no row is selected. The type is the row's item data, not its text or position.
  auto listed = [&](DialogDriver& d, uint32_t id) {
    std::vector<int> types;
    for (int i = 0; i < d.Dlg().GetItemCount(id); ++i) types.push_back(int(d.Dlg().GetItemData(id, i)));
    for (int t : types) EXPECT_NE(std::find(lsb, lsb + kMultiPageTypeCount, t), lsb + kMultiPageTypeCount) << t;
    const int row = d.Dlg().GetItemSel(id);
    return std::make_pair(types, row >= 0 ? int(d.Dlg().GetItemData(id, row)) : -1);
  };
  auto dlg = Make8(4, 0, 256);
  dlg->m_bMultiPage = TRUE;
  dlg->m_bLSB = TRUE;
  // 16 is not in LSB form, so the dialog replaces it with 17. The member holds 17 even after
  // Cancel, so the swap doesn't wait for OK.
  dlg->m_nFileType = 16;
  h.OnModal(d8::kTemplate, [&](DialogDriver& d) {
    const auto [types, selected] = listed(d, d8::kFileType);
    EXPECT_GE(types.size(), 2u);
    EXPECT_EQ(selected, 17);  // the twin of 16
    d.Click(ui::IDCANCEL);
  });
  dlg->DoModal();
  EXPECT_EQ(dlg->m_nFileType, 17);
  // A bilevel page can be kept in nearly every compression: the LSB types of the kind.
  CDecreaseBilevelDialog mono;
  mono.m_pSourceDib = page_.get();
  mono.m_nMode = 0;
  mono.m_bMultiPage = TRUE;
  mono.m_bLSB = TRUE;
  mono.m_nFileType = 12;
  h.OnModal(d1::kTemplate, [&](DialogDriver& d) {
    const auto [types, selected] = listed(d, d1::kFileType);
    EXPECT_GE(types.size(), 10u);
    EXPECT_EQ(selected, 13);
    d.Click(ui::IDCANCEL);
  });
  mono.DoModal();
}

// Bilevel

class DecreaseBilevelTest : public DecreaseDialogTest {
 protected:
  // The page is a parameter because one test uses a palette page. Threshold 100 and variability 40
  // must be the ones given to Direct, or the results aren't comparable.
  std::unique_ptr<CDecreaseBilevelDialog> Make1(img::CDib* page, int mode) {
    auto dlg = std::make_unique<CDecreaseBilevelDialog>();
    dlg->m_pSourceDib = page;
    dlg->m_nMode = mode;
    dlg->m_nThreshold = 100;
    dlg->m_nVariability = 40;
    dlg->m_nFileType = 6;
    return dlg;
  }
  // The page through the engine of a mode, directly.
  std::unique_ptr<img::CDib> Direct(img::CDib& page, int mode, int threshold, int variability) {
    const RGBQUAD mono[2] = {{255, 255, 255, 0}, {0, 0, 0, 0}};
    // Mode 0 has an engine that takes the whole image instead of single rows, with a variant for
    // 24-bit pages. It is given the variability; the other three modes go through the row path
    // below and are given the threshold.
    if (mode == 0) {
      auto out = std::make_unique<img::CDibMono>();
      out->Create(page.GetWidth(), page.GetHeight(), mono, 0, 0, 0, 0, 0, 0);
      std::unique_ptr<imgops::CConvAuto> engine = page.GetBitCount() == 8 ? std::make_unique<imgops::CConvAuto>()
                                                                          : std::make_unique<imgops::CConvAuto24Bpp>();
      engine->autoLevel = variability;
      EXPECT_TRUE(engine->Convert(&page, out.get(), nullptr));
      out->EndAccess(1);
      return out;
    }
    // Palette pages are converted through a grey per index, inverted for mode 3 alone. The table
    // stays empty for a 24-bit page, which then passes null. It must outlive the Convert call,
    // since the info just points to it.
    std::vector<BYTE> grey;
    if (page.GetBitCount() == 8) {
      RGBQUAD pal[256];
      page.GetPalette(pal);
      grey = BilevelGreyTable(pal, page.GetHeader()->GetColorCount(), mode == 3);
    }
    std::unique_ptr<imgops::CConvertDepth> engine;
    if (mode == 1) engine = std::make_unique<imgops::CManualThreshold>();
    else if (mode == 2) engine = std::make_unique<imgops::CDither>();
    else engine = std::make_unique<imgops::CErrorDiffusion>();
    imgops::ConvertDepthInfo info;
    info.height = page.GetHeight();
    info.width = page.GetWidth();
    info.greyTable = grey.empty() ? nullptr : grey.data();
    info.bitsPerPixel = page.GetBitCount();
    info.paletteEntries = page.GetHeader()->GetColorCount();
    info.threshold = threshold;
    EXPECT_TRUE(engine->Init(&info));
    return Convert<img::CDibMono>(page, *engine, mono);
  }
};

TEST_F(DecreaseBilevelTest, EachModeEqualsItsEngine) {
  for (int mode = 0; mode < 4; ++mode) {
    auto dlg = Make1(page_.get(), mode);
    h.OnModal(d1::kTemplate, [&](DialogDriver& d) {
      EXPECT_EQ(d.Enabled(d1::kThreshold), mode == 1);
      EXPECT_EQ(d.Enabled(d1::kVariabilitySlider), mode == 0);
      d.Click(ui::IDOK);
    });
    ASSERT_EQ(dlg->DoModal(), ui::IDOK) << mode;
    ASSERT_NE(dlg->m_pResultDib, nullptr);
    EXPECT_EQ(dlg->m_pResultDib->GetBitCount(), 1);
    // Rows is used and not Pixels, because Pixels reads a byte per pixel while these images pack
    // eight pixels into one: a 64-wide row is 8 bytes.
    EXPECT_EQ(Rows(*dlg->m_pResultDib), Rows(*Direct(*page_, mode, 100, 40))) << mode;
  }
}

TEST_F(DecreaseBilevelTest, DitherIsKeptWhenOnlyTheThresholdChanged) {
  auto dlg = Make1(page_.get(), 2);
  h.OnModal(d1::kTemplate, [&](DialogDriver& d) {
    d.Click(beforeafter::kPreview);
    EXPECT_EQ(dlg->BinarisationCount(), 1);
    d.Click(d1::kManual);
    d.SetText(d1::kThreshold, "77");
    EXPECT_EQ(dlg->m_nThreshold, 77);
    EXPECT_EQ(d.Dlg().GetItemPos(d1::kThresholdSlider), 77);
    // This field checks the range as soon as it is set, where the colour count of the other dialog
    // waits for the preview. The refused 300 leaves 77 in the member.
    d.SetText(d1::kThreshold, "300");
    EXPECT_EQ(LastPrompt(), "0 から 255 までの整数を入力してください。");
    EXPECT_EQ(dlg->m_nThreshold, 77);
    d.Click(d1::kDither);
    // The threshold went from 100 to 77 since the first preview, but the dithered result is kept
    // regardless, so nothing is binarised again.
    d.Click(beforeafter::kPreview);
    EXPECT_EQ(dlg->BinarisationCount(), 1);
    EXPECT_EQ(ui::GetSliderPageSize(d.Dlg(), d1::kThresholdSlider), 10);
    d.Click(ui::IDOK);
  });
  ASSERT_EQ(dlg->DoModal(), ui::IDOK);
  EXPECT_EQ(dlg->BinarisationCount(), 1);
}

TEST_F(DecreaseBilevelTest, ErrorDiffusionOnAPalettePageUsesTheInvertedGreys) {
  std::vector<COLORREF> colours;
  for (int i = 0; i < 16; ++i) colours.push_back(RGB(i * 16, 255 - i * 16, i * 8));
  auto palPage = imagecmdtest::Indexed(40, 30, colours, [](int x, int y) { return (x * 3 + y * 5) % 16; });
  auto dlg = Make1(palPage.get(), 3);
  h.OnModal(d1::kTemplate, [&](DialogDriver& d) { d.Click(ui::IDOK); });
  ASSERT_EQ(dlg->DoModal(), ui::IDOK);
  EXPECT_EQ(Rows(*dlg->m_pResultDib), Rows(*Direct(*palPage, 3, 100, 40)));
  // Not the table of the threshold modes.
  RGBQUAD pal[256];
  palPage->GetPalette(pal);
  const std::vector<BYTE> plain = BilevelGreyTable(pal, 16, false), inverted = BilevelGreyTable(pal, 16, true);
  // A grey of 40 in one table is 215 in the other. As 255 is odd, the two can't agree at any
  // index, so mixing them up changes the grey of each colour.
  for (int i = 0; i < 16; ++i) EXPECT_EQ(plain[size_t(i)] + inverted[size_t(i)], 255);
}

}  // namespace
