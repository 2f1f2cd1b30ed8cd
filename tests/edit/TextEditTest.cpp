// The text operation on pages of every depth: cell sizes from millimetres, the burn with and
// without base fill against the figure's own mask, strips against whole images, texts over the
// page's edges and off it, a mask never drawn (rapid view), the settings kept by the frame and the view's
// text tool command.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <set>
#include <utility>
#include <vector>

#include "app/CommandIds.h"
#include "app/FrameOptions.h"
#include "app/KeldaStrings.h"
#include "app/QUILLARNView.h"
#include "edit/VEditText.h"
#include "edit/tools/VEditToolPolygon.h"
#include "edit/tools/VEditToolText.h"
#include "image/Dib.h"
#include "image/DibMono.h"
#include "platform/raster/Gdi.h"
#include "platform/ui/test/Harness.h"
#include "tests/app/AppTestSupport.h"
#include "tests/app/ViewTestSupport.h"
#include "tests/edit/RasterTestSupport.h"

namespace {

using kelda::CVEditText;
using kelda::CVEditToolText;
using Ink = std::set<std::pair<int, int>>;

constexpr int kW = 160, kH = 90;

// Ink of a mask (bit 0) in page coordinates, the mask's top-left corner at `at`.
Ink InkOf(img::CDib& mask, POINT at) {
  Ink ink;
  const int w = mask.GetWidth(), h = mask.GetHeight();
  const int stride = mask.LineStrideFor(w);
  std::vector<BYTE> bits(static_cast<size_t>(stride) * h);
  if (!mask.GetRect(RECT{0, 0, w, h}, bits.data(), nullptr)) return ink;
  for (int y = 0; y < h; ++y) {
    const BYTE* row = bits.data() + static_cast<size_t>(h - 1 - y) * stride;
    for (int x = 0; x < w; ++x)
      if (!(row[x >> 3] & (0x80 >> (x & 7)))) ink.insert({at.x + x, at.y + y});
  }
  return ink;
}

// The 1-bit pixel's bit, the 8-bit index, the 24-bit pixel's colour.
int Pixel(img::CDib& dib, int x, int y) {
  BYTE b[4] = {0, 0, 0, 0};
  EXPECT_TRUE(dib.GetRect(RECT{x, y, x + 1, y + 1}, b, nullptr));
  if (dib.GetBitCount() == 24) return RGB(b[2], b[1], b[0]);
  return dib.GetBitCount() == 1 ? b[0] >> 7 : b[0];
}

class TextEdit : public ::testing::Test {
 protected:
  TextEdit() { kelda::RegisterKeldaStrings(); }
  ~TextEdit() override { kelda::SetTextSettingsDialog(nullptr); }
  void Load(int bits, BYTE fill, int resolution = 200) {
    if (doc.GetPageCount() > 0) doc.DeletePage(0);
    ASSERT_TRUE(doc.InsertPage(0, rastertest::Page(bits, fill, kW, kH), 0, resolution));
    view.SetImageDocument(&doc);
  }
  img::CDib& PageDib() { return *doc.GetPage(0).m_pDib; }
  // A text of the operation placed along p1 -> p2 from p1 (the figure complete, not yet finished).
  std::unique_ptr<CVEditText> Placed(const char* s, POINT p1, POINT p2, int height, int fore, int back, BOOL base) {
    auto edit = std::make_unique<CVEditText>(&view);
    EXPECT_TRUE(edit->CreateShape(nullptr));
    edit->SetForegroundValue(fore);
    edit->SetBackgroundValue(back);
    edit->baseFill = base;
    CVEditToolText* text = edit->Text();
    text->SetText(s);
    text->SetFaceName("DejaVu Sans");
    text->SetFontSize(height, 0);
    text->SetPoints({p1, p2});
    text->SetDirection(p1, p2);
    SIZE size{};
    text->MeasureText(nullptr, p1.x, p1.y, p2.x, p2.y, &size);
    const RECT r = text->CalcTextFrame(p1, p2, p1, size.cx, size.cy, FALSE, FALSE, TRUE, TRUE, 0);
    text->SetBoundRect(r);
    text->SetPrevRect(POINT{r.left, r.top}, POINT{r.right, r.bottom});
    text->SetComplete(TRUE);
    edit->phase = 2;
    return edit;
  }
  std::unique_ptr<img::CDib> Whole(CVEditText& edit) {
    auto copy = PageDib().Duplicate(nullptr);
    EXPECT_TRUE(edit.RenderImage(copy.get(), nullptr));
    return copy;
  }
  std::unique_ptr<img::CDib> InStrips(CVEditText& edit, int rows) {
    auto copy = PageDib().Duplicate(nullptr);
    std::vector<BYTE> buffer(size_t(copy->GetLineStride()) * rows);
    for (int top = 0; top < kH; top += rows) {
      const RECT local{0, top, kW, std::min(top + rows, kH)};
      EXPECT_TRUE(copy->GetShownRect(local, buffer.data(), nullptr));
      EXPECT_TRUE(edit.RenderStrip(buffer.data(), copy.get(), local));
      EXPECT_TRUE(copy->PutRect(local, buffer.data(), nullptr, 0));
    }
    return copy;
  }
  // The pixels that differ from the page.
  Ink Changed(img::CDib& burnt) {
    Ink out;
    for (int y = 0; y < kH; ++y)
      for (int x = 0; x < kW; ++x)
        if (Pixel(burnt, x, y) != Pixel(PageDib(), x, y)) out.insert({x, y});
    return out;
  }

  ui::test::Harness h;
  apptest::ScriptedPrompter prompter;
  viewtest::ImageDoc doc;
  kelda::CQUILLARNView view;
};

TEST_F(TextEdit, CellSizeFromMillimetresAndTheFacesRatio) {
  const struct {
    int mm, dpi;
    float ratio;
    int height, width;
  } cases[] = {{52, 400, 1.0f, 818, 818}, {1, 200, 1.0f, 7, 7}, {10, 200, 0.5f, 78, 39}, {8, 400, 0.46f, 125, 57}};
  for (const auto& c : cases) {
    Load(8, 200, c.dpi);
    CVEditText edit(&view);
    ASSERT_TRUE(edit.CreateShape(nullptr));
    kelda::TextSettings s;
    s.height = c.mm;
    s.widthRatio = c.ratio;
    s.faceName = "DejaVu Serif";
    s.text = "abc";
    s.bold = TRUE;
    s.baseFill = TRUE;
    s.charSet = 128;
    edit.TakeSettings(s);
    EXPECT_EQ(edit.Text()->GetFontHeight(), c.height) << c.mm << " " << c.dpi;
    EXPECT_EQ(edit.Text()->GetFontWidth(), c.width) << c.mm << " " << c.dpi;
    // The next operation keeps what the figure was given.
    std::unique_ptr<kelda::CVEdit> next(edit.CreateNext(nullptr));
    auto* text = static_cast<CVEditText*>(next.get())->Text();
    EXPECT_EQ(text->GetFontHeight(), c.height);
    EXPECT_EQ(text->GetFontWidth(), c.width);
    EXPECT_EQ(text->GetFaceName(), "DejaVu Serif");
    EXPECT_TRUE(text->IsBold());
    EXPECT_EQ(text->GetCharSet(), 128);
    EXPECT_EQ(static_cast<CVEditText*>(next.get())->baseFill, 1);
  }
}

TEST_F(TextEdit, BurnOnEveryDepthWithAndWithoutBase) {
  const struct {
    int bits;
    BYTE fill;
    int fore, back;
    int wantInk, wantBase;  // pixel values
  } cases[] = {
      {24, 200, RGB(10, 20, 250), RGB(240, 5, 5), RGB(10, 20, 250), RGB(240, 5, 5)},
      {8, 200, 17, 33, 17, 33},
      {1, 0xFF, 0, 0, 0, 0},      // low byte 0: the glyph bits are cleared
      {1, 0x00, 255, 255, 1, 1},  // else set
  };
  for (const auto& c : cases) {
    for (BOOL base : {FALSE, TRUE}) {
      SCOPED_TRACE(testing::Message() << c.bits << " bits, fill " << int(c.fill) << ", base " << base);
      Load(c.bits, c.fill);
      auto edit = Placed("Wg", POINT{20, 60}, POINT{140, 60}, 40, c.fore, c.back, base);
      ASSERT_TRUE(edit->Finish());
      EXPECT_EQ(edit->onImage, 1);
      const RECT bound = edit->Text()->GetBoundRect();
      auto mask = edit->Text()->RenderTextMask(nullptr);
      ASSERT_TRUE(mask);
      const Ink glyphs = InkOf(*mask, POINT{bound.left, bound.top});
      ASSERT_GT(glyphs.size(), 100u);
      auto whole = Whole(*edit);
      // A 24-bit page's values are its pixels: shown as the colour of the value.
      const int wantInk = c.bits == 24 ? int(PageDib().ValueToColor(c.wantInk)) : c.wantInk;
      const int wantBase = c.bits == 24 ? int(PageDib().ValueToColor(c.wantBase)) : c.wantBase;
      const POINT* corner = edit->Text()->GetCorners();
      const RECT box{std::min(corner[0].x, corner[3].x), std::min(corner[0].y, corner[1].y),
                     std::max(corner[1].x, corner[2].x), std::max(corner[2].y, corner[3].y)};
      for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
          const int got = Pixel(*whole, x, y);
          // The base covers the box's corner pixels too.
          const int edge = base ? 1 : 0;
          const bool inBox = x >= box.left && x < box.right + edge && y >= box.top && y < box.bottom + edge;
          if (glyphs.count({x, y})) ASSERT_EQ(got, wantInk) << x << "," << y;
          else if (base && inBox && x > box.left && y > box.top) ASSERT_EQ(got, wantBase) << x << "," << y;
          else if (!inBox) ASSERT_EQ(got, Pixel(PageDib(), x, y)) << x << "," << y;
        }
      for (int rows : {1, 7, kH}) EXPECT_EQ(rastertest::Bytes(*InStrips(*edit, rows)), rastertest::Bytes(*whole));
    }
  }
}

// The page's mirror command turns the image's reads too: the rows read out under the text go back
// as the page shows them, so that only the glyphs change, and the glyphs come out as the plain
// page's burn mirrored about x = W, whole or in strips.
TEST_F(TextEdit, AMirroredImageKeepsThePixelsAroundTheGlyphs) {
  Load(8, 0);
  rastertest::FillPattern(PageDib());
  auto edit = Placed("Wg", POINT{21, 60}, POINT{141, 60}, 40, 255, 0, FALSE);
  ASSERT_TRUE(edit->Finish());
  auto plain = Whole(*edit);
  PageDib().ToggleMirror();
  doc.GetPage(0).m_bMirror = TRUE;
  auto whole = Whole(*edit);
  int ink = 0;
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) {
      const int got = Pixel(*whole, x, y);
      ASSERT_EQ(got == 255, Pixel(*plain, kW - 1 - x, y) == 255) << x << "," << y;
      if (got == 255) ++ink;
      else ASSERT_EQ(got, Pixel(PageDib(), x, y)) << x << "," << y;
    }
  EXPECT_GT(ink, 100);
  for (int rows : {1, 7, kH}) EXPECT_EQ(rastertest::Bytes(*InStrips(*edit, rows)), rastertest::Bytes(*whole));
}

TEST_F(TextEdit, TextOverTheEdgesBurnsWhereItWasShown) {
  Load(8, 200);
  // Over the left and top edges, then wholly off the page.
  auto edit = Placed("Hello", POINT{-25, 18}, POINT{120, 18}, 40, 9, 0, FALSE);
  const RECT before = edit->Text()->GetBoundRect();
  ASSERT_LT(before.left, 0);
  ASSERT_LT(before.top, 0);
  // The preview's mask, made for the whole box before the finishing click.
  auto shown = edit->Text()->RenderTextMask(nullptr);
  ASSERT_TRUE(shown);
  Ink expected;
  for (auto p : InkOf(*shown, POINT{before.left, before.top}))
    if (p.first >= 0 && p.second >= 0 && p.first < kW && p.second < kH) expected.insert(p);
  ASSERT_GT(expected.size(), 50u);
  // The preview kept its mask of the whole box.
  plat::UniqueBitmap bitmap(plat::CreateBitmap(kW, kH, 1, 32, nullptr));
  plat::UniqueDC dc(plat::CreateCompatibleDC(nullptr));
  plat::SelectObject(dc.get(), bitmap.get());
  const RECT pageArea{0, 0, kW, kH};
  const double one[2] = {1.0, 1.0};
  edit->Text()->RenderShape(dc.get(), &pageArea, one, -1, FALSE, FALSE);
  ASSERT_NE(edit->Text()->GetMask(), nullptr);
  ASSERT_TRUE(edit->Finish());
  EXPECT_EQ(edit->onImage, 1);
  auto whole = Whole(*edit);
  EXPECT_EQ(Changed(*whole), expected);
  EXPECT_EQ(rastertest::Bytes(*InStrips(*edit, 5)), rastertest::Bytes(*whole));
  auto off = Placed("Hello", POINT{kW + 10, 40}, POINT{kW + 200, 40}, 30, 9, 0, TRUE);
  ASSERT_TRUE(off->Finish());
  EXPECT_EQ(off->onImage, 0);
  EXPECT_EQ(rastertest::Bytes(*Whole(*off)), rastertest::Bytes(PageDib()));
}

// With rapid view no text is drawn while it is placed, so no mask exists: placed with its two
// clicks and burnt at once (as a save does), the text is in the page all the same.
TEST_F(TextEdit, RapidViewTextPlacedAndBurntAtOnceIsInThePage) {
  kelda::FrameOptions& o = kelda::GetFrameOptions();
  const kelda::FrameOptions saved = o;
  o.rapidView = 1;
  kelda::CQUILLARNView rapid;
  o = saved;
  ASSERT_TRUE(rapid.IsRapidView());
  ASSERT_TRUE(doc.InsertPage(0, rastertest::Page(8, 200, kW, kH), 0, 200));
  rapid.SetImageDocument(&doc);
  CVEditText edit(&rapid);
  ASSERT_TRUE(edit.CreateShape(nullptr));
  EXPECT_EQ(edit.livePreview, 0);
  edit.SetForegroundValue(9);
  CVEditToolText* text = edit.Text();
  text->SetText("Hello");
  text->SetFaceName("DejaVu Sans");
  text->SetFontSize(40, 0);
  edit.shape->SetPlaced(TRUE);
  edit.OnMouseMove(0, 20, 60);
  edit.OnLButtonDown(ui::MK_LBUTTON, 20, 60);
  edit.OnMouseMove(ui::MK_LBUTTON, 140, 60);
  edit.OnLButtonDown(ui::MK_LBUTTON, 140, 60);
  edit.OnLButtonUp(0, 140, 60);
  ASSERT_EQ(edit.phase, 2);
  ASSERT_TRUE(edit.Finish());
  EXPECT_EQ(text->GetMask(), nullptr);
  auto burnt = Whole(edit);
  const Ink ink = Changed(*burnt);
  EXPECT_GT(ink.size(), 100u);
  for (const auto& [x, y] : ink) EXPECT_EQ(Pixel(*burnt, x, y), 9) << x << "," << y;
}

TEST_F(TextEdit, SettingsComeFromTheFrameAndGoBack) {
  Load(8, 200, 400);
  kelda::FrameOptions& o = kelda::GetFrameOptions();
  const kelda::FrameOptions saved = o;
  o.textHeight = 12;
  o.textString = "abc";
  o.textDialogX = -1;
  kelda::TextSettings seen;
  BOOL answer = FALSE;
  kelda::SetTextSettingsDialog([&](kelda::TextSettings* s, BOOL alongLine) {
    EXPECT_FALSE(alongLine);
    seen = *s;
    s->position = POINT{30, 40};
    s->text = "changed";
    s->height = 20;
    s->widthRatio = 0.5f;
    return answer;
  });
  CVEditText edit(&view);
  ASSERT_TRUE(edit.CreateShape(nullptr));
  // Cancel: only the position goes back.
  EXPECT_FALSE(edit.EditSettings());
  EXPECT_EQ(seen.height, 12);
  EXPECT_EQ(seen.text, "abc");
  EXPECT_EQ(o.textDialogX, 30);
  EXPECT_EQ(o.textString, "abc");
  answer = TRUE;
  EXPECT_TRUE(edit.EditSettings());
  EXPECT_EQ(o.textString, "changed");
  EXPECT_EQ(o.textHeight, 20);
  EXPECT_EQ(edit.Text()->GetText(), "changed");
  EXPECT_EQ(edit.Text()->GetFontHeight(), 314);
  EXPECT_EQ(edit.Text()->GetFontWidth(), 157);
  o = saved;
}

TEST_F(TextEdit, TheViewsTextTool) {
  Load(24, 255);
  kelda::FrameOptions& o = kelda::GetFrameOptions();
  const kelda::FrameOptions saved = o;
  int asked = 0;
  BOOL answer = FALSE;
  kelda::SetTextSettingsDialog([&](kelda::TextSettings* s, BOOL) {
    ++asked;
    EXPECT_TRUE(view.IsDialogRunning());
    s->text = "Tool";
    return answer;
  });
  view.SwitchEditTool(10);
  EXPECT_EQ(asked, 1);
  EXPECT_EQ(view.GetCurrentEdit(), nullptr);  // Cancel: no text tool
  answer = TRUE;
  view.SwitchEditTool(10);
  ASSERT_NE(view.GetCurrentEdit(), nullptr);
  auto* edit = dynamic_cast<CVEditText*>(view.GetCurrentEdit());
  ASSERT_NE(edit, nullptr);
  EXPECT_EQ(edit->editKind, 10);
  EXPECT_TRUE(edit->shape->IsPlaced());
  EXPECT_EQ(edit->Text()->GetText(), "Tool");
  EXPECT_FALSE(view.IsDialogRunning());
  o = saved;
}

}  // namespace
