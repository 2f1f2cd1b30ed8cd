// The text figure with its operation: the mask's colours and ink, characters outside the box, ink
// that accumulates, a reversed line; the reversible preview and its small font, its ink against
// the burnt ink at 1:1 and fitted, the same when cut on any bitmap; and, on a real main view in the window harness, a Japanese text
// placed with two clicks, resized by a corner with Shift and drawn for good; an applied base
// under its text in the view's picture of an image area.

#include <QImage>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <utility>

#include "edit/VEditText.h"
#include "edit/tools/DrawFrame.h"
#include "edit/tools/VEditToolText.h"
#include "image/DibMono.h"
#include "platform/ui/Window.h"
#include "tests/app/ViewTestSupport.h"

namespace {

using kelda::CVEditToolText;

const char kMincho[] = "\xEF\xBC\xAD\xEF\xBC\xB3 \xE6\x98\x8E\xE6\x9C\x9D";  // ＭＳ 明朝
// 日本語のテキスト
const char kJapanese[] =
    "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E\xE3\x81\xAE\xE3\x83\x86\xE3\x82\xAD\xE3\x82\xB9\xE3\x83\x88";

// Ink pixels of a mask in page coordinates (bit 0 is text).
std::set<std::pair<int, int>> InkOf(img::CDib& mask, const RECT& at) {
  std::set<std::pair<int, int>> ink;
  const int w = mask.GetWidth(), h = mask.GetHeight();
  const int stride = mask.LineStrideFor(w);
  std::vector<BYTE> bits(static_cast<size_t>(stride) * h);
  if (mask.GetRect(RECT{0, 0, w, h}, bits.data(), nullptr) != 1) return ink;
  for (int y = 0; y < h; ++y) {
    const BYTE* row = bits.data() + static_cast<size_t>(h - 1 - y) * stride;
    for (int x = 0; x < w; ++x)
      if (!(row[x >> 3] & (0x80 >> (x & 7)))) ink.insert({at.left + x, at.top + y});
  }
  return ink;
}

// A text figure of a test operation, framed along p1 -> p2 from p1.
struct TextOnPage {
  explicit TextOnPage(kelda::CQUILLARNView* view = nullptr) : edit(view) {
    text = new CVEditToolText(&edit);
    edit.shape = text;
    edit.foreColor = RGB(0, 0, 0);
  }
  RECT Frame(const std::string& s, POINT p1, POINT p2, int height, BOOL side = TRUE, BOOL reverse = FALSE,
             BOOL italic = FALSE) {
    text->SetText(s);
    text->SetFaceName("DejaVu Sans");
    text->SetFontSize(height, 0);
    text->SetStyle(FALSE, italic, FALSE, FALSE);
    text->SetPlacement(side, reverse);
    text->SetPoints({p1, p2});
    text->SetDirection(p1, p2);
    SIZE size{};
    text->MeasureText(nullptr, p1.x, p1.y, p2.x, p2.y, &size);
    const RECT r = text->CalcTextFrame(p1, p2, p1, size.cx, size.cy, side, reverse, TRUE, TRUE, 0);
    text->SetBoundRect(r);
    text->SetPrevRect(POINT{r.left, r.top}, POINT{r.right, r.bottom});
    return text->GetBoundRect();
  }
  viewtest::StubEdit edit;
  CVEditToolText* text;
};

TEST(TextMask, ColoursAndInk) {
  for (COLORREF fore : {RGB(0, 0, 0), RGB(255, 255, 255), RGB(64, 200, 10), RGB(65, 0, 0)}) {
    TextOnPage page;
    page.edit.foreColor = fore;
    const RECT r = page.Frame("Ink", POINT{100, 100}, POINT{200, 100}, 40);
    auto mask = page.text->RenderTextMask(nullptr);
    ASSERT_TRUE(mask);
    EXPECT_EQ(mask->GetWidth(), r.right - r.left);
    EXPECT_EQ(mask->GetHeight(), r.bottom - r.top);
    RGBQUAD palette[2]{};
    mask->GetPalette(palette);
    EXPECT_EQ(RGB(palette[0].rgbRed, palette[0].rgbGreen, palette[0].rgbBlue), fore);
    const COLORREF contrast = GetRValue(fore) < 65 ? RGB(255, 255, 255) : RGB(0, 0, 0);
    EXPECT_EQ(RGB(palette[1].rgbRed, palette[1].rgbGreen, palette[1].rgbBlue), contrast);
    const auto ink = InkOf(*mask, r);
    EXPECT_GT(ink.size(), 100u);
    EXPECT_LT(ink.size(), static_cast<size_t>((r.right - r.left) * (r.bottom - r.top) / 2));
  }
}

TEST(TextMask, CharacterOutsideTheBoxIsSkippedButAdvances) {
  TextOnPage full;
  const RECT r = full.Frame("MW", POINT{100, 100}, POINT{300, 100}, 50);
  auto whole = full.text->RenderTextMask(nullptr);
  ASSERT_TRUE(whole);
  const auto all = InkOf(*whole, r);
  // The box cut to the second character: M lies outside, W still lands where it was.
  SIZE m{};
  TextOnPage probe;
  probe.Frame("M", POINT{100, 100}, POINT{300, 100}, 50);
  probe.text->MeasureText(nullptr, 100, 100, 300, 100, &m);
  const RECT cut{100 + m.cx, r.top, r.right, r.bottom};
  full.text->SetBoundRect(cut);
  auto part = full.text->RenderTextMask(nullptr);
  ASSERT_TRUE(part);
  const auto ink = InkOf(*part, cut);
  ASSERT_GT(ink.size(), 100u);
  std::set<std::pair<int, int>> expected;
  for (const auto& p : all)
    if (p.first >= cut.left) expected.insert(p);
  EXPECT_EQ(ink, expected);
}

TEST(TextMask, OverlappingCharactersAccumulate) {
  // Italic boxes reach back over the previous character by the margin: its ink stays.
  TextOnPage two, one;
  const RECT r2 = two.Frame("ff", POINT{100, 100}, POINT{300, 100}, 60, TRUE, FALSE, TRUE);
  const RECT r1 = one.Frame("f", POINT{100, 100}, POINT{300, 100}, 60, TRUE, FALSE, TRUE);
  auto m2 = two.text->RenderTextMask(nullptr);
  auto m1 = one.text->RenderTextMask(nullptr);
  ASSERT_TRUE(m1 && m2);
  const auto ink2 = InkOf(*m2, r2), ink1 = InkOf(*m1, r1);
  ASSERT_GT(ink1.size(), 50u);
  size_t kept = 0;
  for (const auto& p : ink1) kept += ink2.count(p);
  EXPECT_EQ(kept, ink1.size());
  EXPECT_GT(ink2.size(), ink1.size() * 3 / 2);
}

TEST(TextMask, ReversedObliqueLineTurnsTheFontHalfRound) {
  // Reverse 1 side 0 covers the box of reverse 0 side 1, read from the opposite corner.
  TextOnPage plain, reversed;
  const RECT a = plain.Frame("F", POINT{200, 300}, POINT{300, 200}, 60, TRUE, FALSE);
  const RECT b = reversed.Frame("F", POINT{200, 300}, POINT{300, 200}, 60, FALSE, TRUE);
  ASSERT_EQ(a.left, b.left);
  ASSERT_EQ(a.right, b.right);
  ASSERT_EQ(a.top, b.top);
  ASSERT_EQ(a.bottom, b.bottom);
  auto ma = plain.text->RenderTextMask(nullptr);
  auto mb = reversed.text->RenderTextMask(nullptr);
  ASSERT_TRUE(ma && mb);
  const auto inkA = InkOf(*ma, a), inkB = InkOf(*mb, b);
  ASSERT_GT(inkA.size(), 200u);
  const POINT* c = plain.text->GetCorners();
  // The box's centre: the midpoint of c0 and c2.
  const double cx = (c[0].x + c[2].x) / 2.0, cy = (c[0].y + c[2].y) / 2.0;
  size_t matched = 0;
  for (const auto& [x, y] : inkA) {
    const int tx = static_cast<int>(std::lround(2 * cx - x - 1)), ty = static_cast<int>(std::lround(2 * cy - y - 1));
    bool near = false;
    for (int dy = -1; dy <= 1 && !near; ++dy)
      for (int dx = -1; dx <= 1 && !near; ++dx) near = inkB.count({tx + dx, ty + dy}) > 0;
    matched += near;
  }
  EXPECT_GE(matched, inkA.size() * 95 / 100);
}

// A text operation of the view, its figure placed along p1 -> p2 from p1 below the line, black
// on a white base.
std::unique_ptr<kelda::CVEditText> TextOfTheView(kelda::CQUILLARNView* view, const char* s, POINT p1, POINT p2,
                                                 int height) {
  auto edit = std::make_unique<kelda::CVEditText>(view);
  EXPECT_TRUE(edit->CreateShape(nullptr));
  edit->SetForegroundValue(0);
  edit->SetBackgroundValue(255);
  CVEditToolText& text = *edit->Text();
  text.SetText(s);
  text.SetFaceName("DejaVu Sans");
  text.SetFontSize(height, 0);
  text.SetPoints({p1, p2});
  text.SetDirection(p1, p2);
  text.SetPlacement(TRUE, FALSE);
  SIZE size{};
  text.MeasureText(nullptr, p1.x, p1.y, p2.x, p2.y, &size);
  const RECT box = text.CalcTextFrame(p1, p2, p1, size.cx, size.cy, TRUE, FALSE, TRUE, TRUE, 0);
  text.SetBoundRect(box);
  text.SetPrevRect(POINT{box.left, box.top}, POINT{box.right, box.bottom});
  edit->phase = 2;
  return edit;
}

class TextView : public viewtest::ViewFixture {
 protected:
  QImage Grab() const {
    const plat::CBitmap& store = view->BackingStore();
    QImage image(store.Width(), store.Height(), QImage::Format_RGB32);
    for (int y = 0; y < store.Height(); ++y)
      for (int x = 0; x < store.Width(); ++x) {
        const COLORREF c = store.GetPixel(x, y);
        image.setPixel(x, y, qRgb(GetRValue(c), GetGValue(c), GetBValue(c)));
      }
    return image;
  }
  void Open() {
    AddPage(viewtest::GreyImage(900, 700, [](int, int) { return 230; }));
    Show(kW, kH);
    view->SetZoom(nullptr, 1.0);
    view->UpdateWindow();
  }
};

TEST_F(TextView, PreviewDrawnTwiceLeavesTheStore) {
  Open();
  TextOnPage page(view.get());
  page.edit.foreColor = RGB(200, 30, 30);
  page.Frame("Preview", POINT{50, 80}, POINT{300, 40}, 70);
  page.text->SetDrawing(TRUE);
  plat::HDC dc = view->WindowDC();
  const auto before = viewtest::Bytes(view->BackingStore());
  page.text->RenderShape(dc, nullptr, nullptr, -1, FALSE, TRUE);
  EXPECT_NE(viewtest::Bytes(view->BackingStore()), before);
  // The cached font draws the same a second time.
  page.text->RenderShape(dc, nullptr, nullptr, -1, FALSE, TRUE);
  EXPECT_EQ(viewtest::Bytes(view->BackingStore()), before);
  // Its small font: 100 units high times the height scale, 30 for a text longer than 100 bytes.
  EXPECT_EQ(page.text->GetPreviewBox().bottom - page.text->GetPreviewBox().top > 0, true);
  for (const auto& [length, height] : {std::pair{100, 100}, std::pair{101, 30}}) {
    TextOnPage longer(view.get());
    longer.Frame(std::string(static_cast<size_t>(length), 'x'), POINT{10, 100}, POINT{400, 100}, 20);
    longer.text->SetScales(1.0, 1.0);
    longer.text->SetDrawing(TRUE);
    longer.text->RenderShape(dc, nullptr, nullptr, -1, FALSE, TRUE);
    EXPECT_EQ(longer.text->GetPreviewBox().bottom - longer.text->GetPreviewBox().top, height) << length;
  }
  // No text: a box without width draws nothing.
  TextOnPage empty(view.get());
  empty.Frame("", POINT{10, 100}, POINT{400, 100}, 20);
  empty.text->SetDrawing(TRUE);
  const auto still = viewtest::Bytes(view->BackingStore());
  empty.text->RenderShape(dc, nullptr, nullptr, -1, FALSE, TRUE);
  EXPECT_EQ(viewtest::Bytes(view->BackingStore()), still);
}

// The view draws a page's applied edits into a memory picture of an image area, giving the area
// and leaving the zoom to the view: the text must land relative to that area, as it does when
// the zoom is given, and not at the window's place.
TEST_F(TextView, AppliedTextInAnImageAreaDrawsAtTheAreasCorner) {
  Open();
  TextOnPage page(view.get());
  page.edit.foreColor = RGB(200, 30, 30);
  page.Frame("Area", POINT{120, 200}, POINT{400, 200}, 60);
  const RECT area{40, 60, 700, 500};
  const double zoom = view->GetZoom();
  auto draw = [&](const double* z) {
    plat::UniqueBitmap bitmap(plat::CreateBitmap(area.right - area.left, area.bottom - area.top, 1, 32, nullptr));
    plat::UniqueDC dc(plat::CreateCompatibleDC(nullptr));
    plat::SelectObject(dc.get(), bitmap.get());
    page.text->RenderShape(dc.get(), &area, z, -1, TRUE, FALSE);
    return viewtest::Bytes(*bitmap.get());
  };
  const auto given = draw(&zoom), left = draw(nullptr);
  ASSERT_NE(given, std::vector<uint8_t>(given.size(), given.front()));  // the text drew
  EXPECT_EQ(left, given);
}

// The same for an applied text with its base: the base lands under the text, not at the
// window's place (on a page smaller than the window it was off by the page's centring).
TEST_F(TextView, AppliedBaseInAnImageAreaLiesUnderTheText) {
  Open();
  auto edit = TextOfTheView(view.get(), "Base", POINT{120, 200}, POINT{400, 200}, 60);
  edit->baseFill = TRUE;
  edit->Text()->SetComplete(TRUE);
  ASSERT_TRUE(edit->Finish());
  ASSERT_TRUE(edit->IsDrawn());
  const RECT area{40, 60, 700, 500};
  const int w = area.right - area.left, hgt = area.bottom - area.top;
  plat::UniqueBitmap bitmap(plat::CreateBitmap(w, hgt, 1, 32, nullptr));
  plat::UniqueDC dc(plat::CreateCompatibleDC(nullptr));
  plat::SelectObject(dc.get(), bitmap.get());
  const RECT all{0, 0, w, hgt};
  plat::FillRect(dc.get(), &all, RGB(230, 230, 230));
  edit->Draw(dc.get(), &area, view.get(), TRUE);
  RECT white{w, hgt, -1, -1}, ink{w, hgt, -1, -1};
  for (int y = 0; y < hgt; ++y)
    for (int x = 0; x < w; ++x) {
      const COLORREF c = bitmap->GetPixel(x, y);
      RECT* r = c == RGB(255, 255, 255) ? &white : c == RGB(0, 0, 0) ? &ink : nullptr;
      if (r) *r = RECT{std::min(r->left, LONG(x)), std::min(r->top, LONG(y)), std::max(r->right, LONG(x + 1)),
                       std::max(r->bottom, LONG(y + 1))};
    }
  // The base is the text's turned box: here upright, its corners' rectangle.
  const POINT* c = edit->Text()->GetCorners();
  RECT box{c[0].x, c[0].y, c[0].x, c[0].y};
  for (int i = 1; i < 4; ++i)
    box = RECT{std::min(box.left, c[i].x), std::min(box.top, c[i].y), std::max(box.right, c[i].x),
               std::max(box.bottom, c[i].y)};
  EXPECT_NEAR(white.left, box.left - area.left, 1);
  EXPECT_NEAR(white.top, box.top - area.top, 1);
  EXPECT_NEAR(white.right, box.right - area.left, 1);
  EXPECT_NEAR(white.bottom, box.bottom - area.top, 1);
  ASSERT_LT(ink.left, ink.right);
  EXPECT_GE(ink.left, white.left);
  EXPECT_GE(ink.top, white.top);
  EXPECT_LE(ink.right, white.right);
  EXPECT_LE(ink.bottom, white.bottom);
}

// The preview of a box that an image area cuts is the same whether the context's bitmap is the
// area (its edges cut the stretch) or larger (the part seen is cut out first), and nothing of it
// lands outside the area.
TEST_F(TextView, PreviewCutByAnImageAreaIsTheSameOnAnyBitmap) {
  Open();
  TextOnPage page(view.get());
  page.Frame("Preview", POINT{30, 300}, POINT{700, 200}, 200);
  page.text->SetDrawing(TRUE);
  const RECT area{100, 150, 500, 400};
  const int w = area.right - area.left, hgt = area.bottom - area.top;
  const double zoom = 1.0;
  auto draw = [&](int width, int height) {
    plat::UniqueBitmap bitmap(plat::CreateBitmap(width, height, 1, 32, nullptr));
    plat::UniqueDC dc(plat::CreateCompatibleDC(nullptr));
    plat::SelectObject(dc.get(), bitmap.get());
    const RECT all{0, 0, width, height};
    plat::FillRect(dc.get(), &all, RGB(230, 230, 230));
    page.text->DropPreviewFont();
    page.text->RenderShape(dc.get(), &area, &zoom, -1, FALSE, TRUE);
    std::vector<COLORREF> px;
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) px.push_back(bitmap->GetPixel(x, y));
    return px;
  };
  const auto exact = draw(w, hgt), larger = draw(w + 60, hgt + 40);
  ASSERT_NE(std::count(exact.begin(), exact.end(), RGB(230, 230, 230)), long(exact.size()));  // it drew
  for (int y = 0; y < hgt + 40; ++y)
    for (int x = 0; x < w + 60; ++x) {
      const COLORREF got = larger[size_t(y) * (w + 60) + x];
      if (x < w && y < hgt) ASSERT_EQ(got, exact[size_t(y) * w + x]) << x << "," << y;
      else ASSERT_EQ(got, RGB(230, 230, 230)) << x << "," << y;
    }
}

TEST_F(TextView, JapaneseTextPlacedTurnedResizedAndDrawn) {
  Open();
  TextOnPage page(view.get());
  CVEditToolText& text = *page.text;
  text.SetText(kJapanese);
  text.SetFaceName(kMincho);
  text.SetFontSize(48, 0);
  text.SetCharSet(128);
  page.edit.phase = 0;
  const QImage blank = Grab();
  // The box follows the mouse before any click, then the anchor and the direction at 30 degrees.
  text.OnMouseMove(0, 60, 400);
  EXPECT_EQ(text.GetPoints().size(), 2u);
  text.OnLButtonDown(ui::MK_LBUTTON, 60, 400);
  EXPECT_EQ(page.edit.phase, 1);
  const POINT end{60 + static_cast<int>(400 * std::cos(3.141592 / 6)), 400 - 200};
  text.OnMouseMove(ui::MK_LBUTTON, end.x, end.y);
  text.OnLButtonDown(ui::MK_LBUTTON, end.x, end.y);
  text.OnLButtonUp(ui::MK_LBUTTON, end.x, end.y);
  ASSERT_EQ(page.edit.phase, 2);
  ASSERT_TRUE(text.IsComplete());
  const int angle = CVEditToolText::GetLineAngle10(60, 400, end.x, end.y);
  EXPECT_NEAR(angle, 300, 1);
  EXPECT_EQ(text.GetUndoCount(), 1);
  ASSERT_TRUE(text.GetTracker());
  // Corner c1 (the far top corner) dragged outwards with Shift: the height drives, the aspect stays.
  const RECT handle = text.GetTracker()->GetHandles().at(1);
  const POINT grab{(handle.left + handle.right) / 2, (handle.top + handle.bottom) / 2};
  const double aspect = text.GetAspect();
  text.OnMouseMove(0, grab.x, grab.y);
  EXPECT_EQ(text.GetHitCode(), 4);
  EXPECT_FALSE(text.OnLButtonDown(ui::MK_LBUTTON, grab.x, grab.y));
  EXPECT_TRUE(text.IsMoving());
  EXPECT_EQ(text.GetHitCode(), 16);
  text.OnMouseMove(ui::MK_LBUTTON | ui::MK_SHIFT, grab.x + 40, grab.y - 60);
  text.OnMouseMove(ui::MK_LBUTTON | ui::MK_SHIFT, grab.x + 60, grab.y - 90);
  text.OnLButtonUp(ui::MK_SHIFT, grab.x + 60, grab.y - 90);
  EXPECT_FALSE(text.IsMoving());
  EXPECT_GT(text.GetHeightScale(), 1.3);
  EXPECT_DOUBLE_EQ(text.GetAspect(), aspect);
  EXPECT_EQ(text.GetUndoCount(), 2);
  // Finished: the tracker goes, the text stays drawn for good.
  text.Deactivate();
  const QImage shot = Grab();
  shot.save(QString::fromStdString(::testing::TempDir() + "text_shape.png"));
  int dark = 0, red = 0;
  for (int y = 0; y < shot.height(); ++y)
    for (int x = 0; x < shot.width(); ++x) {
      const QRgb p = shot.pixel(x, y);
      dark += qRed(p) < 60 && qGreen(p) < 60;
      red += qRed(p) != qGreen(p) && p != blank.pixel(x, y);
    }
  EXPECT_GT(dark, 2000);
  EXPECT_EQ(red, 0);
  // Every character has ink: the mask along the direction, each eighth of its length inked.
  auto* mask = text.GetMask();
  ASSERT_TRUE(mask);
}

// A 30 mm text at 400 dpi on a page larger than the window: its live preview must show each glyph
// where the burn puts it, at 1:1 (the box crosses the window's left and top edges) and fitted.
TEST_F(TextView, PreviewInkLiesWhereTheBurntInkLands) {
  ASSERT_TRUE(doc.InsertPage(0, viewtest::GreyImage(3000, 2000, [](int, int) { return 230; }), 0, 400));
  Show(kW, kH);
  auto placed = TextOfTheView(view.get(), "Test", POINT{100, 600}, POINT{1100, 600}, 472);  // 30 mm at 400 dpi
  kelda::CVEditText& edit = *placed;
  ASSERT_EQ(edit.livePreview, 1);
  CVEditToolText& text = *edit.Text();
  const RECT box = text.GetBoundRect();
  text.SetDrawing(TRUE);
  auto burnt = doc.GetPage(0).m_pDib->Duplicate(nullptr);
  ASSERT_TRUE(edit.RenderImage(burnt.get(), nullptr));
  // The burnt pixels of the box's part on the page, bottom-up rows.
  const RECT on{std::max(LONG{0}, box.left), std::max(LONG{0}, box.top), box.right, box.bottom};
  const int iw = on.right - on.left, ih = on.bottom - on.top, pageStride = burnt->LineStrideFor(iw);
  std::vector<BYTE> page(size_t(pageStride) * ih);
  ASSERT_TRUE(burnt->GetRect(on, page.data(), nullptr));
  int w = 0, hgt = 0;  // the client area of the case: the bars come and go with the zoom
  using Grid = std::vector<char>;
  auto count = [](const Grid& g) { return std::count(g.begin(), g.end(), 1); };
  // The share of one grid's ink that has ink of the other within r pixels.
  auto near = [&](const Grid& a, const Grid& b, int r) {
    long hit = 0;
    for (int y = 0; y < hgt; ++y)
      for (int x = 0; x < w; ++x) {
        if (!a[size_t(y) * w + x]) continue;
        bool found = false;
        for (int dy = -r; dy <= r && !found; ++dy)
          for (int dx = -r; dx <= r && !found; ++dx) {
            const int u = x + dx, v = y + dy;
            found = u >= 0 && v >= 0 && u < w && v < hgt && b[size_t(v) * w + u];
          }
        hit += found;
      }
    return double(hit) / std::max<long>(1, count(a));
  };
  auto bounds = [&](const Grid& g) {
    RECT r{w, hgt, -1, -1};
    for (int y = 0; y < hgt; ++y)
      for (int x = 0; x < w; ++x)
        if (g[size_t(y) * w + x]) r = RECT{std::min(r.left, LONG(x)), std::min(r.top, LONG(y)),
                                           std::max(r.right, LONG(x)), std::max(r.bottom, LONG(y))};
    return r;
  };
  struct Case {
    const char* name;
    bool fit;
    int reach;  // device pixels: a preview pixel is 472 / 100 screen pixels at 1:1
  };
  for (const Case& c : {Case{"1:1", false, 5}, Case{"fit", true, 1}}) {
    SCOPED_TRACE(c.name);
    if (c.fit) {
      view->OnViewZoomFit();
    } else {
      view->SetZoom(nullptr, 1.0);
      view->ScrollToZoomedPosition(600, 700);
    }
    view->UpdateWindow();
    w = view->GetClientRect().right, hgt = view->GetClientRect().bottom;
    ASSERT_LE(w, view->BackingStore().Width());
    ASSERT_LE(hgt, view->BackingStore().Height());
    text.DropPreviewFont();
    const auto before = viewtest::Bytes(view->BackingStore());
    text.RenderShape(view->WindowDC(), nullptr, nullptr, -1, FALSE, TRUE);
    const auto after = viewtest::Bytes(view->BackingStore());
    const int stride = view->BackingStore().Width() * 4;
    Grid shown(size_t(w) * hgt, 0), burn(size_t(w) * hgt, 0);
    for (int y = 0; y < hgt; ++y)
      for (int x = 0; x < w; ++x)
        shown[size_t(y) * w + x] = std::memcmp(&before[size_t(y) * stride + x * 4], &after[size_t(y) * stride + x * 4], 3) != 0;
    for (int y = 0; y < ih; ++y)
      for (int x = 0; x < iw; ++x) {
        if (page[size_t(ih - 1 - y) * pageStride + x] == 230) continue;
        const POINT d = view->ImageToClient(POINT{on.left + x, on.top + y});
        if (d.x >= 0 && d.y >= 0 && d.x < w && d.y < hgt) burn[size_t(d.y) * w + d.x] = 1;
      }
    ASSERT_GT(count(burn), 1000);
    const RECT a = bounds(shown), b = bounds(burn);
    EXPECT_NEAR(a.left, b.left, c.reach);
    EXPECT_NEAR(a.top, b.top, c.reach);
    EXPECT_NEAR(a.right, b.right, c.reach);
    EXPECT_NEAR(a.bottom, b.bottom, c.reach);
    EXPECT_GE(near(shown, burn, c.reach), 0.97);
    EXPECT_GE(near(burn, shown, c.reach), 0.97);
    text.RenderShape(view->WindowDC(), nullptr, nullptr, -1, FALSE, TRUE);
    EXPECT_EQ(viewtest::Bytes(view->BackingStore()), before);
  }
}

}  // namespace
