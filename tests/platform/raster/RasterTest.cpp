/*
 * Tests the GDI-style raster layer on tiny bitmaps whose expected pixels are worked out by hand. A
 * typical test fills the bitmap of an Owned context, runs one blit or fill and reads the pixels
 * back; Dib8 supplies device-independent sources for the StretchDIBits tests. Stretch mode, text
 * and background colours and raster capabilities are settings of a context, so they must be set on
 * the right one before the call. The screen size belongs to no context: the test that changes it
 * leaves 1920 x 1080 behind.
 */
#include <gtest/gtest.h>

#include <vector>

#include "platform/raster/Gdi.h"

using namespace plat;

namespace {

constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kBlack = RGB(0, 0, 0);

// A memory context with a bitmap of its own selected; the bitmap is given back before both go.
struct Owned {
  Owned(int width, int height, int bits) : bitmap(CreateBitmap(width, height, 1, bits, nullptr)), dc(CreateCompatibleDC(nullptr)) {
    previous = SelectObject(dc.get(), bitmap.get());
  }
  // DeleteObject refuses a bitmap that is still selected, so the one the context came with is put
  // back first.
  ~Owned() { SelectObject(dc.get(), previous); }
  UniqueBitmap bitmap;
  UniqueDC dc;
  HBITMAP previous;
  HDC get() { return dc.get(); }
  CBitmap& bm() { return *bitmap; }
};

void SetRow(CBitmap& bm, int y, const std::vector<COLORREF>& colors) {
  for (size_t x = 0; x < colors.size(); ++x) bm.SetPixel(static_cast<int>(x), y, colors[x]);
}

std::vector<COLORREF> GetRow(const CBitmap& bm, int y) {
  std::vector<COLORREF> row;
  for (int x = 0; x < bm.Width(); ++x) row.push_back(bm.GetPixel(x, y));
  return row;
}

// A raster operation as a truth table over a source bit S and a destination bit D.
struct RopCase {
  DWORD rop;
  const char* name;
  // Result bits for (S, D) = (0, 0), (0, 1), (1, 0), (1, 1); 1 = white.
  int bits[4];
};

// MERGEPAINT, for example, is (NOT S) OR D, so only S = 1 with D = 0 gives black.
const RopCase kRops[] = {
    {SRCCOPY, "SRCCOPY", {0, 0, 1, 1}},    {NOTSRCCOPY, "NOTSRCCOPY", {1, 1, 0, 0}},
    {SRCAND, "SRCAND", {0, 0, 0, 1}},      {SRCPAINT, "SRCPAINT", {0, 1, 1, 1}},
    {SRCINVERT, "SRCINVERT", {0, 1, 1, 0}}, {MERGEPAINT, "MERGEPAINT", {1, 1, 0, 1}},
    {WHITENESS, "WHITENESS", {1, 1, 1, 1}},
};

}  // namespace

TEST(RasterBlit, RopCodesOnOneBitAndColour) {
  for (const RopCase& c : kRops) {
    SCOPED_TRACE(c.name);
    for (int bits : {1, 32}) {
      Owned src(4, 1, bits), dst(4, 1, bits);
      // Read by columns, the two rows go through the pairs of S and D in the order of
      // RopCase::bits.
      SetRow(src.bm(), 0, {kBlack, kBlack, kWhite, kWhite});
      SetRow(dst.bm(), 0, {kBlack, kWhite, kBlack, kWhite});
      ASSERT_TRUE(BitBlt(dst.get(), 0, 0, 4, 1, src.get(), 0, 0, c.rop));
      for (int i = 0; i < 4; ++i) EXPECT_EQ(dst.bm().GetPixel(i, 0), c.bits[i] ? kWhite : kBlack) << bits << " " << i;
    }
  }
  // On colour the operations work on each bit of the three channels.
  Owned src(1, 1, 32), dst(1, 1, 32);
  src.bm().SetPixel(0, 0, RGB(0x0F, 0xF0, 0x33));
  dst.bm().SetPixel(0, 0, RGB(0x3C, 0x3C, 0x55));
  BitBlt(dst.get(), 0, 0, 1, 1, src.get(), 0, 0, SRCINVERT);
  // Channel by channel: 0x0F ^ 0x3C = 0x33, 0xF0 ^ 0x3C = 0xCC and 0x33 ^ 0x55 = 0x66.
  EXPECT_EQ(dst.bm().GetPixel(0, 0), RGB(0x33, 0xCC, 0x66));
  // Works on the result of the XOR above. Red is ~0x0F | 0x33 = 0xF3, green ~0xF0 | 0xCC = 0xCF
  // and blue ~0x33 | 0x66 = 0xEE.
  BitBlt(dst.get(), 0, 0, 1, 1, src.get(), 0, 0, MERGEPAINT);
  EXPECT_EQ(dst.bm().GetPixel(0, 0), RGB(0xF3, 0xCF, 0xEE));
}

TEST(RasterBlit, StretchModesMergeAsGdi) {
  const COLORREF grey = RGB(0x80, 0x80, 0x80);
  // Six pixels shrink to three, so each result merges a pair. For the last pair, BLACKONWHITE ANDs
  // the channels (0xFF & 0 = 0, 0x20 & 0x30 = 0x20), WHITEONBLACK ORs them (0xFF, 0x30),
  // COLORONCOLOR keeps the first pixel and HALFTONE averages: 0xFF and 0 give 0x80, 0x20 and 0x30
  // give 0x28.
  struct Case {
    int mode;
    std::vector<COLORREF> expected;
  } cases[] = {
      {BLACKONWHITE, {kBlack, kWhite, RGB(0, 0, 0x20)}},
      {WHITEONBLACK, {kWhite, kWhite, RGB(0xFF, 0, 0x30)}},
      {COLORONCOLOR, {kWhite, kWhite, RGB(0xFF, 0, 0x20)}},
      {HALFTONE, {grey, kWhite, RGB(0x80, 0, 0x28)}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    Owned src(6, 1, 32), dst(3, 1, 32);
    SetRow(src.bm(), 0, {kWhite, kBlack, kWhite, kWhite, RGB(0xFF, 0, 0x20), RGB(0, 0, 0x30)});
    // The mode is read from the destination context, not from the source.
    SetStretchBltMode(dst.get(), c.mode);
    ASSERT_TRUE(StretchBlt(dst.get(), 0, 0, 3, 1, src.get(), 0, 0, 6, 1, SRCCOPY));
    EXPECT_EQ(GetRow(dst.bm(), 0), c.expected);
  }
  // Rows merge the same way: a black row survives a halving only under BLACKONWHITE.
  for (int mode : {BLACKONWHITE, WHITEONBLACK, COLORONCOLOR}) {
    Owned src(1, 4, 1), dst(1, 2, 1);
    // Row 1 is left out and keeps the black of a new bitmap. The upper result pixel merges it with
    // the white row 0: AND gives black, OR gives white, and COLORONCOLOR keeps row 0.
    for (int y : {0, 2, 3}) src.bm().SetPixel(0, y, kWhite);
    SetStretchBltMode(dst.get(), mode);
    StretchBlt(dst.get(), 0, 0, 1, 2, src.get(), 0, 0, 1, 4, SRCCOPY);
    EXPECT_EQ(dst.bm().GetPixel(0, 0), mode == BLACKONWHITE ? kBlack : kWhite) << mode;
  }
}

TEST(RasterBlit, EnlargesAndMirrors) {
  Owned src(3, 2, 32), dst(6, 4, 32);
  const COLORREF a = RGB(1, 2, 3), b = RGB(4, 5, 6), c = RGB(7, 8, 9), d = RGB(9, 9, 9);
  SetRow(src.bm(), 0, {a, b, c});
  SetRow(src.bm(), 1, {d, d, a});
  // Doubling both ways turns each source pixel into a block of 2 x 2.
  StretchBlt(dst.get(), 0, 0, 6, 4, src.get(), 0, 0, 3, 2, SRCCOPY);
  EXPECT_EQ(GetRow(dst.bm(), 0), (std::vector<COLORREF>{a, a, b, b, c, c}));
  EXPECT_EQ(GetRow(dst.bm(), 1), GetRow(dst.bm(), 0));
  EXPECT_EQ(GetRow(dst.bm(), 3), (std::vector<COLORREF>{d, d, d, d, a, a}));
  // A destination given right to left (x = right - 1, negative width) mirrors.
  StretchBlt(dst.get(), 5, 0, -6, 2, src.get(), 0, 0, 3, 1, SRCCOPY);
  // The copy starts at column 5 and runs left, so a fills columns 5 and 4, and c ends up in 1 and
  // 0.
  EXPECT_EQ(GetRow(dst.bm(), 0), (std::vector<COLORREF>{c, c, b, b, a, a}));
  // Parts outside either bitmap are left alone.
  Owned small(2, 2, 32);
  // Of the 5 x 5 area only (1, 1) lies in the 2 x 2 bitmap, and it takes source pixel (0, 0).
  BitBlt(small.get(), 1, 1, 5, 5, src.get(), 0, 0, SRCCOPY);
  EXPECT_EQ(small.bm().GetPixel(1, 1), a);
  EXPECT_EQ(small.bm().GetPixel(0, 0), kBlack);
  // Read from (2, 1), the last pixel of the 3 x 2 source, which holds a. The other three pixels
  // would come from beyond the source, so they keep their content.
  BitBlt(small.get(), 0, 0, 2, 2, src.get(), 2, 1, SRCCOPY);
  EXPECT_EQ(small.bm().GetPixel(0, 0), a);
  EXPECT_EQ(small.bm().GetPixel(1, 1), a) << "outside the source: untouched";
}

TEST(RasterBlit, ConvertsBetweenOneBitAndColourByTheContextColours) {
  Owned mono(2, 1, 1), colour(2, 1, 32);
  mono.bm().SetPixel(1, 0, kWhite);
  SetTextColor(colour.get(), RGB(10, 20, 30));
  SetBkColor(colour.get(), RGB(200, 100, 50));
  // A 0 bit takes the text colour and a 1 bit the background colour of the destination context.
  // Pixel 0 was never set and is still black, so it becomes the text colour.
  BitBlt(colour.get(), 0, 0, 2, 1, mono.get(), 0, 0, SRCCOPY);
  EXPECT_EQ(GetRow(colour.bm(), 0), (std::vector<COLORREF>{RGB(10, 20, 30), RGB(200, 100, 50)}));
  // Colour to 1 bit: white exactly where the source's background colour is.
  SetBkColor(colour.get(), RGB(10, 20, 30));
  // Pixel 0 holds (10, 20, 30), which is now the background colour, and turns white; pixel 1
  // differs and turns black.
  BitBlt(mono.get(), 0, 0, 2, 1, colour.get(), 0, 0, SRCCOPY);
  EXPECT_EQ(GetRow(mono.bm(), 0), (std::vector<COLORREF>{kWhite, kBlack}));
}

TEST(RasterBlit, CompatibleBitmapsFollowTheSelectedBitmap) {
  UniqueDC screen(GetDC(nullptr));
  UniqueDC memory(CreateCompatibleDC(screen.get()));
  UniqueBitmap fromScreen(CreateCompatibleBitmap(screen.get(), 4, 4));
  // A new memory context holds a monochrome stock bitmap, so a bitmap compatible with it has 1 bit
  // a pixel. Only with a colour bitmap selected does the same context give 32.
  UniqueBitmap fromFreshMemory(CreateCompatibleBitmap(memory.get(), 4, 4));
  EXPECT_EQ(fromScreen->BitsPixel(), 32);
  EXPECT_EQ(fromFreshMemory->BitsPixel(), 1);
  HBITMAP previous = SelectObject(memory.get(), fromScreen.get());
  EXPECT_FALSE(DeleteObject(fromScreen.get())) << "selected bitmaps stay";
  UniqueBitmap fromColourMemory(CreateCompatibleBitmap(memory.get(), 4, 4));
  EXPECT_EQ(fromColourMemory->BitsPixel(), 32);
  EXPECT_FALSE(DeleteObject(previous)) << "the stock bitmap stays";
  // fromScreen is declared after the context and so deleted before it. It must not be selected by
  // then.
  SelectObject(memory.get(), previous);
  // A width of zero gives null, not an empty bitmap.
  EXPECT_EQ(CreateCompatibleBitmap(screen.get(), 0, 4), nullptr);
}

TEST(RasterBlit, FillsAndWhitenessAndDeviceSettings) {
  SetScreenSize(800, 600);
  EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 800);
  EXPECT_EQ(GetSystemMetrics(SM_CYSCREEN), 600);
  SetScreenSize(1920, 1080);
  const COLORREF workspace = GetSysColor(COLOR_APPWORKSPACE);
  Owned dst(3, 2, 32);
  // The rectangle runs to x = 5 on a bitmap 3 pixels wide. The fill is clipped, and column 0, left
  // of it, stays black.
  RECT r{1, 0, 5, 1};
  FillRect(dst.get(), &r, workspace);
  EXPECT_EQ(GetRow(dst.bm(), 0), (std::vector<COLORREF>{kBlack, workspace, workspace}));
  // WHITENESS does not use the source, so a null source context is accepted; SRCCOPY needs one and
  // fails below.
  EXPECT_TRUE(BitBlt(dst.get(), 0, 1, 2, 1, nullptr, 0, 0, WHITENESS));
  EXPECT_EQ(GetRow(dst.bm(), 1), (std::vector<COLORREF>{kWhite, kWhite, kBlack}));
  EXPECT_FALSE(BitBlt(dst.get(), 0, 0, 1, 1, nullptr, 0, 0, SRCCOPY));
  UniqueDC screen(GetDC(nullptr));
  EXPECT_EQ(GetDeviceCaps(screen.get(), TECHNOLOGY), DT_RASDISPLAY);
  EXPECT_EQ(GetDeviceCaps(screen.get(), RASTERCAPS) & RC_PALETTE, 0);
  const int caps = GetDeviceCaps(screen.get(), RASTERCAPS);
  EXPECT_EQ(caps & (RC_BITBLT | RC_STRETCHBLT | RC_STRETCHDIB | RC_BITMAP64),
            RC_BITBLT | RC_STRETCHBLT | RC_STRETCHDIB | RC_BITMAP64);
}

namespace {

// A bottom-up 8-bit device-independent bitmap with a grey ramp palette.
struct Dib8 {
  // One buffer holds the header directly followed by the 256 palette entries, the layout of a
  // BITMAPINFO. The accessors are casts into it.
  Dib8(int width, int height) : info(sizeof(BITMAPINFOHEADER) + 256 * sizeof(RGBQUAD)) {
    auto* h = header();
    *h = {};
    h->biSize = sizeof(BITMAPINFOHEADER);
    h->biWidth = width;
    h->biHeight = height;
    h->biPlanes = 1;
    h->biBitCount = 8;
    for (int i = 0; i < 256; ++i) colors()[i] = {BYTE(i), BYTE(i), BYTE(i), 0};
    // Rows of a device-independent bitmap fill a multiple of 4 bytes, so a width of 2 takes 4
    // bytes and a width of 5 takes 8.
    stride = (width + 3) / 4 * 4;
    bits.assign(static_cast<size_t>(stride * height), 0);
  }
  BITMAPINFOHEADER* header() { return reinterpret_cast<BITMAPINFOHEADER*>(info.data()); }
  RGBQUAD* colors() { return reinterpret_cast<RGBQUAD*>(info.data() + sizeof(BITMAPINFOHEADER)); }
  const BITMAPINFO* bmi() { return reinterpret_cast<const BITMAPINFO*>(info.data()); }
  // Row y counted from the top.
  BYTE* Row(int y) { return bits.data() + (header()->biHeight - 1 - y) * stride; }
  std::vector<BYTE> info;
  std::vector<BYTE> bits;
  int stride;
};

COLORREF Grey(int v) { return RGB(v, v, v); }

}  // namespace

TEST(RasterDib, StretchDIBitsMeasuresBottomUpSourcesFromBelow) {
  Dib8 dib(2, 3);
  // The value tells the place: 21 is row 2, column 1, counted from the top.
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 2; ++x) dib.Row(y)[x] = static_cast<BYTE>(10 * y + x);
  Owned dst(2, 2, 32);
  // Source (0, 0, 2, 2) from the lower-left corner: image rows 1 and 2.
  EXPECT_EQ(StretchDIBits(dst.get(), 0, 0, 2, 2, 0, 0, 2, 2, dib.bits.data(), dib.bmi(), DIB_RGB_COLORS, SRCCOPY), 2);
  EXPECT_EQ(GetRow(dst.bm(), 0), (std::vector<COLORREF>{Grey(10), Grey(11)}));
  EXPECT_EQ(GetRow(dst.bm(), 1), (std::vector<COLORREF>{Grey(20), Grey(21)}));
  // A top-down bitmap is measured from the top.
  dib.header()->biHeight = -3;
  // A negative height means that the rows are stored top first. The buffer itself is unchanged, so
  // its first row, filled above as image row 2, now supplies 20 and 21.
  StretchDIBits(dst.get(), 0, 0, 2, 1, 0, 0, 2, 1, dib.bits.data(), dib.bmi(), DIB_RGB_COLORS, SRCCOPY);
  EXPECT_EQ(GetRow(dst.bm(), 0), (std::vector<COLORREF>{Grey(20), Grey(21)})) << "buffer row 0 is the top now";
  // On 1 bit each colour becomes the nearer of black and white.
  dib.header()->biHeight = 3;
  Owned mono(2, 1, 1);
  // Row() calculates with biHeight, so the height had to be positive again before these two
  // writes.
  dib.Row(0)[0] = 127;
  dib.Row(0)[1] = 128;
  // Source y = 2, counted from the bottom of three rows, is the top row set just above. 127 is
  // nearer to black and 128 nearer to white.
  StretchDIBits(mono.get(), 0, 0, 2, 1, 0, 2, 2, 1, dib.bits.data(), dib.bmi(), DIB_RGB_COLORS, SRCCOPY);
  EXPECT_EQ(GetRow(mono.bm(), 0), (std::vector<COLORREF>{kBlack, kWhite}));
}

TEST(RasterDib, Rle8IsDecodedBoundedAndBadDataDrawsNothing) {
  Dib8 dib(4, 2);
  // Bottom row: 4 x 7; top row: literal 1 2 3, then 9; end of bitmap.
  std::vector<BYTE> rle{4, 7, 0, 0, 0, 3, 1, 2, 3, 0, 1, 9, 0, 1};
  // In RLE8 a pair (n, v) repeats v n times, (0, 0) ends a row, (0, n) with n from 3 up copies n
  // bytes and pads them to an even count, and (0, 1) ends the bitmap. So 4 7 fills the bottom row;
  // after 0 0, the bytes 0 3 1 2 3 0 give 1 2 3 with one pad byte, and 1 9 adds the last pixel.
  dib.header()->biCompression = BI_RLE8;
  // The length of compressed data does not follow from width and height, so the header has to
  // state it.
  dib.header()->biSizeImage = static_cast<DWORD>(rle.size());
  Owned dst(4, 2, 32);
  EXPECT_EQ(StretchDIBits(dst.get(), 0, 0, 4, 2, 0, 0, 4, 2, rle.data(), dib.bmi(), DIB_RGB_COLORS, SRCCOPY), 2);
  EXPECT_EQ(GetRow(dst.bm(), 0), (std::vector<COLORREF>{Grey(1), Grey(2), Grey(3), Grey(9)}));
  EXPECT_EQ(GetRow(dst.bm(), 1), (std::vector<COLORREF>{Grey(7), Grey(7), Grey(7), Grey(7)}));
  UniqueDC screen(GetDC(nullptr));
  // The same data must decode alike when it becomes a new bitmap instead of being drawn.
  UniqueBitmap bitmap(CreateDIBitmap(screen.get(), dib.header(), CBM_INIT, rle.data(), dib.bmi(), DIB_RGB_COLORS));
  ASSERT_TRUE(bitmap);
  EXPECT_EQ(bitmap->GetPixel(3, 0), Grey(9));
  const std::vector<std::vector<BYTE>> bad{
      {5, 7, 0, 0},           // a run past the row
      {4, 7, 0, 0, 0, 3, 1},  // a literal cut by the end of the data
      {0, 2, 1, 1},           // a position delta
  };
  for (const auto& data : bad) {
    Owned fresh(4, 2, 32);
    // The size has to match each stream, so that the end of the data is where the decoder expects
    // it.
    dib.header()->biSizeImage = static_cast<DWORD>(data.size());
    EXPECT_EQ(StretchDIBits(fresh.get(), 0, 0, 4, 2, 0, 0, 4, 2, data.data(), dib.bmi(), DIB_RGB_COLORS, SRCCOPY), 0);
    // (0, 1) is in the bottom row, the first one decoded. The second stream holds that row
    // complete before its error, so black here means that no part of bad data is drawn.
    EXPECT_EQ(fresh.bm().GetPixel(0, 1), kBlack);
    EXPECT_EQ(CreateDIBitmap(screen.get(), dib.header(), CBM_INIT, data.data(), dib.bmi(), DIB_RGB_COLORS), nullptr);
  }
}

TEST(RasterDib, GetDIBitsReadsBack) {
  Owned mono(20, 2, 1);
  mono.bm().SetPixel(0, 0, kWhite);
  mono.bm().SetPixel(19, 1, kWhite);
  // A 1-bit format needs room for two palette entries behind the header.
  std::vector<BYTE> info(sizeof(BITMAPINFOHEADER) + 2 * sizeof(RGBQUAD), 0);
  auto* bmi = reinterpret_cast<BITMAPINFO*>(info.data());
  bmi->bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  bmi->bmiHeader.biBitCount = 1;
  // Filled with 0xAA so that padding bytes left unwritten would show in the comparison.
  std::vector<BYTE> bits(8, 0xAA);
  HBITMAP bitmap = mono.bitmap.get();
  EXPECT_EQ(GetDIBits(mono.get(), bitmap, 0, 2, bits.data(), bmi, DIB_RGB_COLORS), 2);
  EXPECT_EQ(bmi->bmiHeader.biSizeImage, 8u);
  // 20 pixels take 3 bytes, padded to 4. The bottom row comes first: x = 19 is bit 0x80 >> 3 =
  // 0x10 of byte 2. The top row follows, with x = 0 as 0x80.
  EXPECT_EQ(bits, (std::vector<BYTE>{0, 0, 0x10, 0, 0x80, 0, 0, 0})) << "bottom-up, rows of 32 bits";
  bmi->bmiHeader.biBitCount = 24;
  // At 24 bits a row takes 20 * 3 = 60 bytes, already a multiple of 4.
  std::vector<BYTE> colour(2 * 60, 0);
  EXPECT_EQ(GetDIBits(mono.get(), bitmap, 1, 1, colour.data(), bmi, DIB_RGB_COLORS), 1);
  EXPECT_EQ(colour[0], 0xFF) << "line 1 from the bottom is the top row";
}

TEST(RasterPrinter, TakesBandsAndHonoursItsCaps) {
  UniqueDC printer(CreatePrinterDC(8, 8));
  EXPECT_EQ(GetDeviceCaps(printer.get(), TECHNOLOGY), DT_RASPRINTER);
  Dib8 dib(2, 2);
  dib.Row(0)[0] = 200;
  // The page is sent as two bands of four rows, at y = 0 and y = 4, each showing the whole 2 x 2
  // source enlarged.
  for (int band = 0; band < 2; ++band)
    EXPECT_EQ(StretchDIBits(printer.get(), 0, band * 4, 8, 4, 0, 0, 2, 2, dib.bits.data(), dib.bmi(), DIB_RGB_COLORS,
                            NOTSRCCOPY),
              2);
  ASSERT_EQ(printer->bands_.size(), 2u);
  EXPECT_EQ(printer->bands_[1].top, 4);
  // Within the second band (3, 5) is column 3 of 8 and row 1 of 4, which falls on the source's top
  // left pixel, 200. NOTSRCCOPY inverts it: 255 - 200 = 55.
  EXPECT_EQ(printer->Surface().GetPixel(3, 5), Grey(55));
  // The two stretch capabilities are now missing, so both stretch calls must be refused, while a
  // plain BitBlt still works.
  SetRasterCaps(printer.get(), RC_BITBLT | RC_BITMAP64);
  EXPECT_EQ(StretchDIBits(printer.get(), 0, 0, 8, 4, 0, 0, 2, 2, dib.bits.data(), dib.bmi(), DIB_RGB_COLORS, SRCCOPY), 0);
  Owned src(2, 2, 32);
  EXPECT_FALSE(StretchBlt(printer.get(), 0, 0, 4, 4, src.get(), 0, 0, 2, 2, SRCCOPY));
  EXPECT_TRUE(BitBlt(printer.get(), 0, 0, 2, 2, src.get(), 0, 0, SRCCOPY));
}

TEST(RasterBlit, WholeRowsCopyAsOneBlockAndClip) {
  // Full-width copies between bitmaps of one width, shifted down and cut at the bottom.
  Owned src(8, 6, 32), dst(8, 6, 32);
  // x and y go into different channels, so each pixel has its own colour and a copy shifted by one
  // would not pass.
  for (int y = 0; y < 6; ++y)
    for (int x = 0; x < 8; ++x) src.bitmap->SetPixel(x, y, RGB(x * 30, y * 40, 7));
  // Source row 1 lands on row 2, so row y shows source row y - 1. Only source rows 1 to 4 fit
  // above the bottom edge, and rows 0 and 1 stay black.
  ASSERT_TRUE(BitBlt(dst.dc.get(), 0, 2, 8, 6, src.dc.get(), 0, 1, SRCCOPY));
  for (int y = 0; y < 6; ++y)
    for (int x = 0; x < 8; ++x)
      EXPECT_EQ(dst.bitmap->GetPixel(x, y), y < 2 ? RGB(0, 0, 0) : RGB(x * 30, (y - 1) * 40, 7)) << x << ", " << y;
}
