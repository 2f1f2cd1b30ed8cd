/*
 * Draws an image button and an image combo box into memory bitmaps and reads single pixels back,
 * without creating either control as a window. The pictures and grounds have colours of their own,
 * so one pixel tells which was chosen. The target starts out magenta, and a pixel that is still
 * magenta was never drawn on. The combo tests share a fixture that registers a picture, fixes the
 * highlight colour and sets two entries, one of them with no picture behind it.
 */
#include <gtest/gtest.h>

#include "frame/CommandImages.h"
#include "frame/ImageControls.h"

namespace kelda {
namespace {

constexpr COLORREF kRed = RGB(0xFF, 0, 0), kGreen = RGB(0, 0xFF, 0), kBlue = RGB(0, 0, 0xFF), kGrey = RGB(0x80, 0x80, 0x80);
constexpr COLORREF kMagenta = RGB(0xFF, 0, 0xFF), kWhite = RGB(0xFF, 0xFF, 0xFF), kBlack = RGB(0, 0, 0);
constexpr COLORREF kHighlight = RGB(0x00, 0x78, 0xD7);

plat::UniqueBitmap Solid(COLORREF c, int w = 20, int h = 10) {
  // No initial bits are passed, so the loops below set each pixel.
  plat::UniqueBitmap b(plat::CreateBitmap(w, h, 1, 32, nullptr));
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) b->SetPixel(x, y, c);
  return b;
}

// A memory context over a bitmap filled with magenta: the backing store of the control.
struct Store {
  Store(int w, int h) : bitmap(Solid(kMagenta, w, h)) {
    screen.reset(plat::GetDC(nullptr));
    dc.reset(plat::CreateCompatibleDC(screen.get()));
    select = std::make_unique<plat::CSelectBitmap>(dc.get(), bitmap.get());
  }
  // The bitmap has to be out of the context before either of them is deleted, so the selection
  // ends first.
  ~Store() { select.reset(); }
  COLORREF At(int x, int y) const { return bitmap->GetPixel(x, y); }
  plat::UniqueBitmap bitmap;
  plat::UniqueDC screen, dc;
  std::unique_ptr<plat::CSelectBitmap> select;
};

// The latch outranks the state flags, even the disabled one. A latched button without a selected
// picture falls back to the normal red one, not to the grey of the disabled state.
TEST(ImageButton, LatchedShowsTheSelectedPictureInEveryState) {
  struct Case {
    bool latched, withSelected;
    uint32_t state;
    COLORREF shown;
  } cases[] = {
      {false, true, 0, kRed},
      {false, true, ODS_SELECTED, kGreen},
      {false, true, ODS_FOCUS, kBlue},
      {false, true, ODS_DISABLED, kGrey},
      {true, true, 0, kGreen},
      {true, true, ODS_DISABLED, kGreen},
      {true, true, ODS_FOCUS | ODS_DISABLED, kGreen},
      {true, false, ODS_DISABLED, kRed},  // no selected picture: the normal one
  };
  for (const Case& c : cases) {
    CImageButton button;
    button.SetBitmaps(Solid(kRed), c.withSelected ? Solid(kGreen) : nullptr, Solid(kBlue), Solid(kGrey));
    button.SetPressed(c.latched);
    EXPECT_EQ(button.IsPressed(), c.latched);
    Store store(30, 12);
    // The rectangle is 20 x 10, the size of the pictures. Right and bottom are exclusive, so (21,
    // 10) is the last pixel drawn and (22, 11) must stay magenta.
    button.DrawItem(store.dc.get(), RECT{2, 1, 22, 11}, c.state);
    EXPECT_EQ(store.At(2, 1), c.shown) << c.latched << " " << c.state;
    EXPECT_EQ(store.At(21, 10), c.shown);
    EXPECT_EQ(store.At(1, 1), kMagenta);   // only the item rectangle
    EXPECT_EQ(store.At(22, 11), kMagenta);
  }
}

// A 35 x 15 picture: white with a black stroke along row 7 and a black dot at (33, 2).
constexpr uint32_t kStrokeBitmap = 64001;

class ImageComboTest : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterBitmapResource(kStrokeBitmap, [] {
      auto b = Solid(kWhite, 35, 15);
      for (int x = 0; x < 35; ++x) b->SetPixel(x, 7, kBlack);
      b->SetPixel(33, 2, kBlack);
      return b;
    });
    plat::SetSysColor(plat::COLOR_HIGHLIGHT, kHighlight);
    combo.SetEntries(entries, 2);
  }
  // Declared before combo and so destroyed after it. The fixture registers nothing for 64999,
  // which makes the second entry the one with a missing picture.
  const ImageComboEntry entries[2] = {{100, kStrokeBitmap, 1}, {101, 64999, 2}};
  CImageComboBox combo;
};

// The picture starts at (2, 3) in the item. Inverted, its black strokes turn white and stay white
// when ORed, while its white ground turns black and leaves the highlight as it was. Of its 35
// columns 0 to 32 are drawn, so the dot in column 33 never shows.
TEST_F(ImageComboTest, SelectedEntryIsTheInvertedPictureOredOntoTheHighlight) {
  Store store(60, 20);
  combo.DrawItem(store.dc.get(), RECT{0, 0, 60, 20}, 0, ODA_DRAWENTIRE, ODS_SELECTED);
  EXPECT_EQ(store.At(0, 0), kHighlight);           // the item rectangle
  EXPECT_EQ(store.At(2 + 5, 3 + 7), kWhite);        // black strokes show white
  EXPECT_EQ(store.At(2 + 5, 3 + 1), kHighlight);    // the white ground shows the highlight
  EXPECT_EQ(store.At(2 + 33, 3 + 2), kHighlight);   // the picture is drawn two columns short
  EXPECT_EQ(store.At(59, 19), kHighlight);

  combo.DrawItem(store.dc.get(), RECT{0, 0, 60, 20}, 0, ODA_DRAWENTIRE, 0);
  EXPECT_EQ(store.At(0, 0), kWhite);
  EXPECT_EQ(store.At(2 + 5, 3 + 7), kBlack);
  EXPECT_EQ(store.At(2 + 32, 3 + 7), kBlack);
  EXPECT_EQ(store.At(2 + 33, 3 + 7), kWhite);
}

// A full redraw takes either flag as selected. ODA_SELECT looks only at ODS_SELECTED, and
// ODA_FOCUS only at ODS_FOCUS.
TEST_F(ImageComboTest, ActionAndStateChooseTheSelectedPicture) {
  struct Case {
    uint32_t action, state;
    bool selected;
  } cases[] = {
      {ODA_DRAWENTIRE, ODS_SELECTED, true}, {ODA_DRAWENTIRE, ODS_FOCUS, true}, {ODA_DRAWENTIRE, 0, false},
      {ODA_SELECT, ODS_SELECTED, true},     {ODA_SELECT, ODS_FOCUS, false},    {ODA_FOCUS, ODS_FOCUS, true},
      {ODA_FOCUS, ODS_SELECTED, false},
  };
  for (const Case& c : cases) {
    Store store(60, 20);
    combo.DrawItem(store.dc.get(), RECT{0, 0, 60, 20}, 0, c.action, c.state);
    EXPECT_EQ(store.At(0, 0), c.selected ? kHighlight : kWhite) << c.action << " " << c.state;
  }
}

TEST_F(ImageComboTest, EntriesOutsideTheCountDrawNothing) {
  Store store(60, 20);
  // Index 2 is the first one past the two entries. The calls that follow use the same store, so a
  // stray fill from any of them would show.
  combo.DrawItem(store.dc.get(), RECT{0, 0, 60, 20}, 2, ODA_DRAWENTIRE, ODS_SELECTED);
  EXPECT_EQ(store.At(0, 0), kMagenta);
  CImageComboBox empty;
  empty.DrawItem(store.dc.get(), RECT{0, 0, 60, 20}, 0, ODA_DRAWENTIRE, ODS_SELECTED);
  empty.SetEntries(entries, 0);
  empty.DrawItem(store.dc.get(), RECT{0, 0, 60, 20}, 0, ODA_DRAWENTIRE, 0);
  EXPECT_EQ(store.At(0, 0), kMagenta);
  EXPECT_EQ(store.At(10, 10), kMagenta);
  // An entry whose picture is missing is only filled.
  combo.DrawItem(store.dc.get(), RECT{0, 0, 60, 20}, 1, ODA_DRAWENTIRE, 0);
  EXPECT_EQ(store.At(10, 10), kWhite);
}

TEST_F(ImageComboTest, ItemHeightAndOrder) {
  // A combo box item is 20 high whatever height is passed in, and another item type keeps the 13
  // it was given.
  EXPECT_EQ(combo.MeasureItem(ODT_COMBOBOX, 13), 20);
  EXPECT_EQ(combo.MeasureItem(2, 13), 13);
  EXPECT_EQ(CImageComboBox::CompareItem(1, 2), -1);
  EXPECT_EQ(CImageComboBox::CompareItem(2, 2), -1);
  EXPECT_EQ(CImageComboBox::CompareItem(3, 2), 1);
}

}  // namespace
}  // namespace kelda
