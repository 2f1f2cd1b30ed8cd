// The Tool menu's depth changes headless: the file type values their dialogs get and store, the
// palette of a bilevel page in 8-bit colour, the grey formula, the conversions through the view's
// commands with their colour values and undo, and a failed conversion that leaves the page.
#include <gtest/gtest.h>

#include <memory>
#include <new>
#include <string>
#include <vector>

#include "app/CommandIds.h"
#include "app/DepthConversion.h"
#include "frame/MainFrameSettings.h"
#include "image/Dib24Bpp.h"
#include "image/Dib256Color.h"
#include "image/Dib8Bpp.h"
#include "image/DibMono.h"
#include "tests/app/AppTestSupport.h"
#include "tests/app/ViewToolsSupport.h"
#include "tests/filters/FilterTestUtil.h"

namespace {

using namespace kelda;

// Takes the channels in red, green, blue order although RGBQUAD stores blue first. The BYTE casts
// wrap modulo 256, which the palette of the peer test relies on: there i * 7 with i = 40 is 280
// and becomes 24.
RGBQUAD Q(int r, int g, int b) { return RGBQUAD{BYTE(b), BYTE(g), BYTE(r), 0}; }
// Leaves rgbReserved out, so a conversion may fill that byte as it likes.
bool Same(const RGBQUAD& a, const RGBQUAD& b) {
  return a.rgbRed == b.rgbRed && a.rgbGreen == b.rgbGreen && a.rgbBlue == b.rgbBlue;
}

// An image of class Dib whose rows come from `row(y, buffer)`.
template <class Dib>
std::unique_ptr<img::CDib> Make(int w, int h, const RGBQUAD* palette, const std::function<void(int, BYTE*)>& row) {
  auto dib = std::make_unique<Dib>();
  // A null palette goes with the 24-bit pages, which hold their colours in the pixels.
  EXPECT_EQ(dib->Create(w, h, palette, 0, 0, 0, 0, 0, 0), 1);
  std::vector<BYTE> line(size_t(dib->GetLineStride()), 0);
  for (int y = 0; y < h; ++y) {
    // The buffer is reused from row to row, so it is zeroed first: a callback may then set just
    // the bytes it cares about, as HalfSet does with p[0], and the rest read as 0.
    std::fill(line.begin(), line.end(), BYTE(0));
    row(y, line.data());
    dib->WriteLines(line.data(), 1);
  }
  dib->EndAccess(1);
  return dib;
}

// Copies the raw lines out, so the result stays valid after a command has replaced the page. The
// bytes are in the image's own format: palette indexes at 8 bits, blue, green, red triples at 24
// bits. ReadLines moves on by itself, so the lines must be read in order from the top.
std::vector<std::vector<BYTE>> Rows(img::CDib& dib) {
  std::vector<std::vector<BYTE>> rows;
  EXPECT_TRUE(dib.BeginAccess(0, 0));
  for (int y = 0; y < dib.GetHeight(); ++y) {
    std::vector<BYTE> line(size_t(dib.LineStrideFor(dib.GetWidth())));
    EXPECT_EQ(dib.ReadLines(line.data(), 1), 1);
    rows.push_back(line);
  }
  dib.EndAccess(0);
  return rows;
}

// Sized for 256 entries, the full table of an 8-bit image; the callers index it directly with
// pixel values.
std::vector<RGBQUAD> PaletteOf(img::CDib& dib) {
  std::vector<RGBQUAD> pal(256);
  dib.GetPalette(pal.data());
  return pal;
}

// A clear bit is black and a set bit white by this palette. The conversions are expected to go by
// the document's foreground value instead, see GreyScaleOfBilevelPageWhateverItsForegroundValue.
const RGBQUAD kMonoPal[2] = {{0, 0, 0, 0}, {255, 255, 255, 0}};

// 16 x 2 bilevel: the left half of each row set.
std::unique_ptr<img::CDib> HalfSet() {
  // Sixteen pixels take two bytes; 0xFF in the first sets pixels 0 to 7, and the second stays 0
  // from Make's clearing.
  return Make<img::CDibMono>(16, 2, kMonoPal, [](int, BYTE* p) { p[0] = 0xFF; });
}

TEST(DepthFileTypes, PresetLowByteFirstAndStore) {
  // The stored pair {6, 13} holds the single-page preset first and the multi-page one second. With
  // one page lsb is 0 even for type 13; with several it follows the current type (13 and 38 give
  // 1, 12 and 37 give 0), while the preset stays 13 either way.
  struct Case {
    int pages, current, multi, lsb, preset;
  } cases[] = {{1, 12, 0, 0, 6}, {1, 13, 0, 0, 6}, {3, 13, 1, 1, 13}, {3, 12, 1, 0, 13}, {2, 38, 1, 1, 13},
               {2, 37, 1, 0, 13}};
  for (const Case& c : cases) {
    const ResultFileTypes stored{6, 13};
    const depth::FileTypeChoice ch = depth::ChooseFileType(c.pages, c.current, stored);
    EXPECT_EQ(ch.multiPage, c.multi) << c.pages << " " << c.current;
    EXPECT_EQ(ch.lsb, c.lsb) << c.pages << " " << c.current;
    EXPECT_EQ(ch.fileType, c.preset) << c.pages << " " << c.current;
  }
  ResultFileTypes stored{6, 13};
  // The page count picks the half that is written: one page replaces the first member, three pages
  // the second, and the other half keeps its value.
  depth::StoreFileType(1, 4, stored);
  EXPECT_EQ(stored, (ResultFileTypes{4, 13}));
  depth::StoreFileType(3, 11, stored);
  EXPECT_EQ(stored, (ResultFileTypes{4, 11}));
}

TEST(DepthConversion, BilevelColorPaletteAndGreyFormula) {
  // The foreground comes first in the arguments but lands in entry 1; the background takes entry
  // 0. The fixed colours start at entry 2: a red step of 51 is one entry on, a blue step 36
  // entries on, and the last of the 216 cube colours, white, is at 2 + 215 = 217.
  const auto pal = depth::BilevelColorPalette(RGB(255, 0, 0), RGB(255, 255, 0));
  EXPECT_TRUE(Same(pal[0], Q(255, 255, 0)));
  EXPECT_TRUE(Same(pal[1], Q(255, 0, 0)));
  EXPECT_TRUE(Same(pal[2], Q(0, 0, 0)));
  EXPECT_TRUE(Same(pal[3], Q(51, 0, 0)));
  EXPECT_TRUE(Same(pal[2 + 36], Q(0, 0, 51)));
  EXPECT_TRUE(Same(pal[217], Q(255, 255, 255)));
  EXPECT_TRUE(Same(pal[218], Q(192, 0, 0)));
  EXPECT_TRUE(Same(pal[224], Q(192, 192, 192)));
  EXPECT_TRUE(Same(pal[225], Q(128, 0, 0)));
  EXPECT_TRUE(Same(pal[238], Q(64, 64, 64)));
  // The entries after the fixed colours must be black rather than left unset.
  for (int i = 239; i < 256; ++i) EXPECT_TRUE(Same(pal[size_t(i)], Q(0, 0, 0))) << i;

  // (blue, green, red) pixels to grey.
  const BYTE colours[][3] = {{0, 0, 255}, {0, 255, 0}, {255, 0, 0}, {255, 255, 255}, {10, 20, 30}};
  // The weights 2, 9 and 5 add up to 16, so shifting right by 4 keeps white at 255. The shift
  // truncates: pure red gives 5 * 255 = 1275, and 1275 / 16 = 79.7 becomes 79. The last colour
  // gives 350 >> 4 = 21.
  const int greys[] = {79, 143, 31, 255, (2 * 10 + 9 * 20 + 5 * 30) >> 4};
  auto src = Make<img::CDib24Bpp>(5, 1, nullptr, [&](int, BYTE* p) {
    for (int i = 0; i < 5; ++i) std::copy(colours[i], colours[i] + 3, p + 3 * i);
  });
  // A request left at its defaults asks for the grey conversion.
  depth::ConversionRequest rq;
  auto grey = depth::ConvertPageDepth(*src, rq, nullptr);
  ASSERT_TRUE(grey);
  EXPECT_EQ(grey->GetBitCount(), 8);
  const auto rows = Rows(*grey);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(rows[0][size_t(i)], greys[i]) << i;
  // The palette has to be a grey ramp, so that a pixel's index is also its grey level.
  EXPECT_TRUE(Same(PaletteOf(*grey)[77], Q(77, 77, 77)));
}

// Lends the view a settings object owned by the test, so what a command stores can be read back
// and each test starts from the default values.
class SettingsHost : public viewtest::RecordingHost {
 public:
  MainFrameSettings* GetSettings() override { return &settings; }
  MainFrameSettings settings;
};

// Runs the depth commands on a real view with the dialogs replaced by callbacks. A test adds its
// pages, shows the view, sets the answers and then calls Run.
class DepthCommands : public viewtest::ViewFixture {
 protected:
  DepthCommands() { SetViewHost(&settingsHost); }
  ~DepthCommands() override {
    // settingsHost is a member of this class and is destroyed before the ViewFixture base, so the
    // view has to let go of it here.
    SetViewHost(nullptr);
    // The dialogs and the allocation hook are set through free functions and would outlast the
    // test; the callbacks of AnswerColors hold this fixture's address, so they are removed with
    // it.
    depth::SetDialogs({}, {}, {}, {});
    depth::SetAllocationHook({});
  }
  void Run(uint32_t id) { view->OnCmdMsg(id, ui::kCommand); }
  // Looks the image up again on each call, because a conversion or an undo puts another image in
  // the page. A reference taken before Run must not be used after it.
  img::CDib& Page() { return *view->GetCurrentDib(); }
  MainFrameSettings& S() { return settingsHost.settings; }

  SettingsHost settingsHost;
  depth::ColorTypeValues seenColors;
  depth::TypeValues seenType;
  // Accepts both dialogs that conversions to more colours or to grey may open: the one with
  // colours and file type, and the one with the file type alone. Which of seenColors and seenType
  // was filled tells a test which dialog the command chose. The answers are captured by value
  // because the dialogs run after this function has returned.
  void AnswerColors(COLORREF fore, COLORREF back, int type) {
    depth::SetDialogs({}, {}, [=, this](depth::ColorTypeValues& v) {
      // Copied before the answers overwrite it, so the tests see the presets the command offered.
      seenColors = v;
      v.fore = fore, v.back = back, v.type.fileType = type;
      return TRUE;
    }, [=, this](depth::TypeValues& v) {
      seenType = v;
      v.type.fileType = type;
      return TRUE;
    });
  }
};

// The left half of the page has its bits set. With foreground value 1 those pixels are foreground
// and turn black; with 0 they are background and turn white.
TEST_F(DepthCommands, GreyScaleOfBilevelPageWhateverItsForegroundValue) {
  AddPage(HalfSet());
  Show(200, 150);
  for (int foreValue : {0, 1}) {
    doc.SetForegroundValue(foreValue);
    doc.SetBackgroundValue(1 - foreValue);
    AnswerColors(RGB(0, 0, 0), RGB(255, 255, 255), 15);
    Run(ID_TOOL_GRAY);
    ASSERT_EQ(Page().GetBitCount(), 8) << foreValue;
    EXPECT_EQ(seenColors.mode, 0);
    const auto rows = Rows(Page());
    // Foreground pixels black, the others white.
    const int setGrey = foreValue == 1 ? 0 : 255;
    EXPECT_EQ(rows[0][0], setGrey) << foreValue;
    EXPECT_EQ(rows[0][15], 255 - setGrey) << foreValue;
    // Whatever the bilevel values were, the edit colours become grey levels: black for drawing,
    // white for the ground.
    EXPECT_EQ(doc.GetForegroundValue(), 0);
    EXPECT_EQ(doc.GetBackgroundValue(), 255);
    EXPECT_EQ(doc.GetPage(0).m_nFileType, 15);
    EXPECT_EQ(S().m_grayScaleFileTypes, (ResultFileTypes{15, 17}));
    // Brings the bilevel page back for the second pass of the loop.
    Run(ID_TOOL_UNDO);
    ASSERT_EQ(Page().GetBitCount(), 1);
  }
}

TEST_F(DepthCommands, IncreaseBilevelTo8BitColorThenUndo) {
  AddPage(HalfSet());
  Show(200, 150);
  doc.SetCurrentPageType(6);
  doc.SetForegroundValue(1);
  doc.SetBackgroundValue(0);
  AnswerColors(RGB(255, 0, 0), RGB(255, 255, 0), 4);
  Run(ID_TOOL_8BIT_COLOR);
  ASSERT_EQ(Page().GetBitCount(), 8);
  EXPECT_EQ(seenColors.mode, 1);
  EXPECT_EQ(seenColors.type.fileType, 15);  // the single-page preset
  const auto pal = PaletteOf(Page());
  EXPECT_TRUE(Same(pal[0], Q(255, 255, 0)));
  EXPECT_TRUE(Same(pal[1], Q(255, 0, 0)));
  EXPECT_TRUE(Same(pal[217], Q(255, 255, 255)));
  const auto rows = Rows(Page());
  // Set bits are foreground here, so they become index 1, the entry holding the chosen red.
  // Columns 7 and 8 are the two sides of the edge.
  EXPECT_EQ(rows[0][0], 1);
  EXPECT_EQ(rows[1][7], 1);
  EXPECT_EQ(rows[0][8], 0);
  // The document's values are palette indexes now, and they point at the two colours chosen in the
  // dialog.
  EXPECT_EQ(doc.GetForegroundValue(), 1);
  EXPECT_EQ(doc.GetBackgroundValue(), 0);
  EXPECT_EQ(doc.GetFrameColorValue(), 1);
  EXPECT_EQ(doc.GetPage(0).m_nFileType, 4);
  // The document has one page, so just the first member takes the answer 4.
  EXPECT_EQ(S().m_increase8FileTypes, (ResultFileTypes{4, 17}));
  EXPECT_EQ(S().m_crIncrease8ForeGround, RGB(255, 0, 0));
  EXPECT_EQ(S().m_crIncrease8BackGround, RGB(255, 255, 0));

  Run(ID_TOOL_UNDO);
  EXPECT_EQ(Page().GetBitCount(), 1);
  // Undo has to restore the file type together with the image, or a bilevel page would keep a type
  // chosen for 8-bit colour.
  EXPECT_EQ(doc.GetPage(0).m_nFileType, 6);
}

TEST_F(DepthCommands, GreyAndPalettePagesKeepTheirColours) {
  std::vector<RGBQUAD> ramp(256), pal(256);
  // The palette is deliberately not grey, so an index mistaken for a colour shows up in the
  // results.
  for (int i = 0; i < 256; ++i) ramp[size_t(i)] = Q(i, i, i), pal[size_t(i)] = Q(i, 255 - i, i / 2);
  auto rowOf = [](int y, BYTE* p) {
    for (int x = 0; x < 8; ++x) p[x] = BYTE(30 * x + y);
  };
  // Grey to 8-bit colour: indexes, palette and values kept.
  AddPage(Make<img::CDib8Bpp>(8, 2, ramp.data(), rowOf));
  AddPage(Make<img::CDib256Color>(8, 2, pal.data(), rowOf));
  Show(200, 150);
  ASSERT_TRUE(doc.GoToPage(0));
  doc.SetForegroundValue(40);
  doc.SetBackgroundValue(200);
  AnswerColors(0, 0, 17);
  Run(ID_TOOL_8BIT_COLOR);
  ASSERT_EQ(Page().GetBitCount(), 8);
  EXPECT_EQ(seenType.kind, 3);
  // Row 1, column 3 holds index 30 * 3 + 1 = 91.
  EXPECT_EQ(Rows(Page())[1][3], 91);
  EXPECT_TRUE(Same(PaletteOf(Page())[91], Q(91, 91, 91)));
  EXPECT_EQ(doc.GetForegroundValue(), 40);
  EXPECT_EQ(doc.GetBackgroundValue(), 200);
  // Then to 24-bit: the palette colour of each pixel.
  Run(ID_TOOL_24BIT_COLOR);
  ASSERT_EQ(Page().GetBitCount(), 24);
  EXPECT_EQ(seenType.kind, 8);
  const auto rows = Rows(Page());
  // Bytes 9 to 11 are the blue, green and red of pixel 3, whose index 90 is grey level 90 in the
  // ramp.
  EXPECT_EQ(rows[0][9], 90);
  EXPECT_EQ(rows[0][10], 90);
  EXPECT_EQ(rows[0][11], 90);
  // The foreground was index 40, or 0x28; looked up in the grey palette it becomes 0x28 in each
  // channel.
  EXPECT_EQ(doc.GetForegroundValue(), 0x282828);

  // A palette page to grey: the grey of each entry, the values through the same table.
  ASSERT_TRUE(doc.GoToPage(1));
  // Index 60 is also the value of pixel 2 in row 0, so the pixel and the edit colour can be
  // checked against the same grey.
  doc.SetForegroundValue(60);
  doc.SetBackgroundValue(0);
  Run(ID_TOOL_GRAY);
  ASSERT_EQ(Page().GetBitCount(), 8);
  EXPECT_EQ(seenType.kind, 7);
  // Entry i is red i, green 255 - i, blue i / 2. For 60 that is (60 + 1755 + 300) >> 4 = 132, for
  // 0 it is 2295 >> 4 = 143.
  auto grey = [](int i) { return (2 * (i / 2) + 9 * (255 - i) + 5 * i) >> 4; };
  EXPECT_EQ(Rows(Page())[0][2], grey(60));
  EXPECT_EQ(doc.GetForegroundValue(), grey(60));
  EXPECT_EQ(doc.GetBackgroundValue(), grey(0));
}

// Unlike the other conversions, the reduction gets its finished image from the dialog: the
// callback hands it over in v.result and the command puts it in the page.
TEST_F(DepthCommands, ReductionTakesTheDialogsImageAndNearestEditColour) {
  AddPage(Make<img::CDib24Bpp>(4, 4, nullptr, [](int, BYTE* p) { std::fill(p, p + 12, BYTE(200)); }));
  // A second page makes this a multi-page document, so the dialog is offered the multi-page preset
  // and byte order.
  AddPage(Make<img::CDib24Bpp>(4, 4, nullptr, [](int, BYTE*) {}));
  Show(200, 150);
  ASSERT_TRUE(doc.GoToPage(0));
  doc.SetCurrentPageFileType(12);  // written most significant byte first
  // Asked before the command runs, since the mapping depends on the type of page 1, which the
  // command changes.
  const int chosenType = doc.GetSinglePageType(11), oldType = doc.GetSinglePageType(12);
  // A 24-bit value has red in its top byte, the reverse of a COLORREF.
  doc.SetForegroundValue(0xFF0000);  // red
  doc.SetBackgroundValue(0xFFFFFF);
  depth::FileTypeChoice seen;
  std::vector<RGBQUAD> pal(256, Q(0, 0, 0));
  // Red has no exact match: entry 5 is off by 5 in red and 10 in green, much nearer than the black
  // filler or blue. White matches entry 6 exactly.
  pal[5] = Q(250, 10, 0), pal[6] = Q(255, 255, 255), pal[7] = Q(0, 0, 255);
  depth::SetDialogs({}, [&](depth::Reduce8BitValues& v) {
    seen = v.type;
    v.colorNum = 16;
    v.type.fileType = 11;
    v.result = Make<img::CDib256Color>(4, 4, pal.data(), [](int, BYTE* p) { std::fill(p, p + 4, BYTE(6)); });
    return TRUE;
  }, {}, {});
  Run(ID_TOOL_8BIT_COLOR_2);
  EXPECT_EQ(seen.multiPage, 1);
  EXPECT_EQ(seen.lsb, 0);
  EXPECT_EQ(seen.fileType, 17);
  ASSERT_EQ(Page().GetBitCount(), 8);
  EXPECT_EQ(doc.GetForegroundValue(), 5);
  EXPECT_EQ(doc.GetBackgroundValue(), 6);
  EXPECT_EQ(doc.GetPage(0).m_nFileType, chosenType);
  EXPECT_EQ(S().m_decrease8FileTypes, (ResultFileTypes{15, 11}));
  EXPECT_EQ(S().m_nDecrease8ColorNum, 16);
  Run(ID_TOOL_UNDO);
  EXPECT_EQ(Page().GetBitCount(), 24);
  EXPECT_EQ(doc.GetPage(0).m_nFileType, oldType);
}

// The dialogs are answered with OK and the failure comes afterwards, in the conversion. The
// answers differ from the defaults checked at the end, so a command that stored its settings
// before converting would fail here.
TEST_F(DepthCommands, FailedConversionLeavesPageAndSettings) {
  struct Case {
    uint32_t id;
    const char* text;
  } cases[] = {{ID_TOOL_GRAY, "グレースケール化に失敗しました。"},
               {ID_TOOL_8BIT_COLOR, "8ビット カラー化に失敗しました。"},
               {ID_TOOL_24BIT_COLOR, "24ビット カラー化に失敗しました。"}};
  AddPage(HalfSet());
  Show(200, 150);
  doc.SetCurrentPageType(6);
  AnswerColors(RGB(255, 0, 0), RGB(0, 0, 255), 4);
  depth::SetAllocationHook([] { throw std::bad_alloc(); });
  for (const Case& c : cases) {
    // Emptied for each command, so the count of one belongs to this command alone.
    h.Prompts().Clear();
    Run(c.id);
    ASSERT_EQ(h.Prompts().size(), 1u);
    EXPECT_EQ(h.Prompts().All()[0].text, c.text);
    EXPECT_EQ(Page().GetBitCount(), 1);
    EXPECT_EQ(doc.GetPage(0).m_nFileType, 6);
    EXPECT_FALSE(doc.HasToolUndo());
  }
  EXPECT_EQ(S().m_grayScaleFileTypes, (ResultFileTypes{15, 17}));
  EXPECT_EQ(S().m_crIncrease8ForeGround, RGB(0, 0, 0));
  EXPECT_EQ(S().m_increase24FileTypes, (ResultFileTypes{15, 17}));
}

// Grey scale of every colour of a 16-level cube and of a palette page, and 24-bit colour of grey
// and palette pages, beside the peer reading the page as the filters wrote it.
TEST_F(DepthCommands, ConversionsEqualThePeer) {
  if (!flt::test::ToolInstalled("convert")) GTEST_SKIP() << "ImageMagick convert is not installed";
  std::vector<RGBQUAD> ramp(256), pal(256);
  for (int i = 0; i < 256; ++i) ramp[size_t(i)] = Q(i, i, i), pal[size_t(i)] = Q(i * 7, 255 - i, i * 3 + 40);
  AddPage(Make<img::CDib24Bpp>(64, 64, nullptr, [](int y, BYTE* p) {
    for (int x = 0; x < 64; ++x) {
      // i runs from 0 to 4095, and its three groups of four bits are the blue, green and red
      // levels; times 17 stretches 0..15 to 0..255. Row 1, column 2 gives i = 66: blue 2 * 17 =
      // 34, green 4 * 17 = 68, red 0.
      const int i = y * 64 + x;
      p[3 * x] = BYTE((i & 15) * 17), p[3 * x + 1] = BYTE(((i >> 4) & 15) * 17), p[3 * x + 2] = BYTE((i >> 8) * 17);
    }
  }));
  auto indexes = [](int y, BYTE* p) {
    // Over 32 columns and 8 rows, x * 8 + y takes each value from 0 to 255 once, so the whole
    // palette is compared.
    for (int x = 0; x < 32; ++x) p[x] = BYTE(x * 8 + y);
  };
  AddPage(Make<img::CDib256Color>(32, 8, pal.data(), indexes));
  AddPage(Make<img::CDib8Bpp>(32, 8, ramp.data(), indexes));
  // The same picture as page 1, because that page is already grey when the 24-bit conversion has
  // its turn.
  AddPage(Make<img::CDib256Color>(32, 8, pal.data(), indexes));
  Show(200, 150);
  AnswerColors(0, 0, 4);
  flt::test::ScratchDir dir;
  // The peer works with channels from 0 to 1, so they are scaled back to whole bytes first; floor
  // then truncates as the shift by 4 does.
  const std::string grey = "floor((2*round(b*255)+9*round(g*255)+5*round(r*255))/16)/255";
  struct Case {
    int page;
    uint32_t command;
    std::vector<std::string> peer;
  };
  const Case cases[] = {
      {0, ID_TOOL_GRAY, {"-fx", grey, "-depth", "8", "pgm:-"}},
      {1, ID_TOOL_GRAY, {"-fx", grey, "-depth", "8", "pgm:-"}},
      {2, ID_TOOL_24BIT_COLOR, {"-depth", "8", "ppm:-"}},
      {3, ID_TOOL_24BIT_COLOR, {"-depth", "8", "ppm:-"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.page);
    ASSERT_TRUE(doc.GoToPage(c.page));
    const std::string before = dir.File("before" + std::to_string(c.page) + ".tif");
    // Saved before the command, as the peer has to start from the unconverted page.
    ASSERT_TRUE(doc.SavePage(4, before));
    Run(c.command);
    std::vector<std::string> argv = {"convert", before};
    argv.insert(argv.end(), c.peer.begin(), c.peer.end());
    std::string out;
    ASSERT_TRUE(flt::test::RunTool(argv, &out));
    flt::test::RgbImage peer;
    ASSERT_TRUE(flt::test::ParsePnm(out, &peer));
    img::CDib& result = Page();
    ASSERT_EQ(peer.width, uint32_t(result.GetWidth()));
    const auto rows = Rows(result);
    // Counted and checked once per page, so a wrong formula gives one failure instead of
    // thousands.
    int differ = 0;
    for (size_t y = 0; y < rows.size(); ++y)
      for (size_t x = 0; x < peer.width; ++x) {
        const BYTE* want = &peer.rgb[(y * peer.width + x) * 3];
        if (result.GetBitCount() == 8) {
          // The result's index is its grey level, and one channel of the peer's grey pixel is
          // enough to compare.
          differ += rows[y][x] != want[0];
        } else {
          const BYTE* got = &rows[y][x * 3];
          // The page stores blue first, the peer red first.
          differ += got[2] != want[0] || got[1] != want[1] || got[0] != want[2];
        }
      }
    EXPECT_EQ(differ, 0);
  }
}

}  // namespace
