// The layout of a text along a polyline in a face whose half-width characters share one advance:
// the cases of the run, centred, justified and fitted layouts as a table, right alignment of a
// Japanese text, the base polygons joined over a corner, and the burn of a laid-out text with
// its polyline drawn under it.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "app/KeldaStrings.h"
#include "app/QUILLARNView.h"
#include "edit/VEditPolyText.h"
#include "edit/tools/VEditToolLine.h"
#include "edit/tools/VEditToolPolygon.h"
#include "edit/tools/VEditToolText.h"
#include "platform/fonts/Fonts.h"
#include "platform/raster/Text.h"
#include "platform/ui/test/Harness.h"
#include "tests/app/AppTestSupport.h"
#include "tests/app/ViewTestSupport.h"
#include "tests/edit/RasterTestSupport.h"

namespace {

using kelda::CVEditPolyText;

const char kFace[] = "Noto Sans Mono CJK JP";
const char kAiu[] = "\xE3\x81\x82\xE3\x81\x84\xE3\x81\x86";  // あいう

int Advance(const char* face, int height, const char* ch, int width = 0) {
  plat::UniqueDC dc(plat::CreateCompatibleDC(nullptr));
  plat::UniqueFont font(plat::CreateFont(height, width, 0, 0, 400, 0, 0, 0, 128, 0, 0, 2, 0, face));
  plat::HFONT was = plat::SelectObject(dc.get(), font.get());
  SIZE s{};
  plat::GetTextExtentPoint32(dc.get(), ch, static_cast<int>(std::char_traits<char>::length(ch)), &s);
  plat::SelectObject(dc.get(), was);
  return s.cx;
}

class TextLayout : public ::testing::Test {
 protected:
  TextLayout() {
    kelda::RegisterKeldaStrings();
    EXPECT_TRUE(doc.InsertPage(0, rastertest::Page(8, 200, 400, 300), 0, 200));
    view.SetImageDocument(&doc);
  }
  std::unique_ptr<CVEditPolyText> Along(std::vector<POINT> points, const std::string& text, int alignment,
                                        int autoSize = 0, int side = 2, int baseFill = 0) {
    auto edit = std::make_unique<CVEditPolyText>(&view);
    EXPECT_TRUE(edit->CreateShape(nullptr));
    edit->Polyline()->SetPoints(std::move(points));
    edit->faceName = kFace;
    edit->cellHeight = 40;
    edit->charWidth = 0;
    edit->charSet = 128;
    edit->text = text;
    edit->alignment = alignment;
    edit->autoSize = autoSize;
    edit->side = side;
    edit->baseFill = baseFill;
    EXPECT_TRUE(edit->LayoutText());
    return edit;
  }
  ui::test::Harness h;
  apptest::ScriptedPrompter prompter;
  viewtest::ImageDoc doc;
  kelda::CQUILLARNView view;
};

TEST_F(TextLayout, EdgeCases) {
  const int a = Advance(kFace, 40, "A");
  ASSERT_GT(a, 5);
  ASSERT_EQ(Advance(kFace, 40, "W"), a);  // one advance for every half-width character
  const int L = 10 * a;                    // a line ten characters long
  struct Run {
    std::string text;
    POINT start;
  };
  const struct {
    const char* name;
    std::vector<POINT> points;
    std::string text;
    int alignment;
    std::vector<Run> runs;  // empty text: any (a filler)
  } cases[] = {
      {"one point", {{20, 50}}, "ABC", 0, {}},
      {"zero segments", {{20, 50}, {20, 50}}, "ABC", 0, {}},
      // The character crossing the corner stays; the next starts past it by the overshoot.
      {"corner", {{0, 50}, {a * 5 / 2, 50}, {a * 5 / 2, 250}}, "ABCDE", 0,
       {{"ABC", {0, 50}}, {"DE", {a * 5 / 2, 50 + 3 * a - a * 5 / 2}}}},
      // A segment shorter than the carried offset takes nothing.
      {"short segment", {{0, 50}, {a * 5 / 2, 50}, {a * 5 / 2 + 1, 50}, {a * 8, 50}}, "ABCDE", 0,
       {{"ABC", {0, 50}}, {"DE", {a * 3, 50}}}},
      {"overflow", {{0, 50}, {L, 50}}, std::string(14, 'X'), 0, {{std::string(10, 'X'), {0, 50}}}},
      {"centred", {{0, 50}, {L, 50}}, "ABCD", 3, {{"ABCD", {3 * a, 50}}}},
      {"centred overlong", {{0, 50}, {L + a / 2, 50}}, std::string(12, 'X'), 3,
       {{std::string(11, 'X'), {a / 4, 50}}}},
      {"justified full", {{0, 50}, {L, 50}}, "ABC", 2,
       {{"A", {0, 50}}, {"B", {L / 2 - a / 2, 50}}, {"C", {L - a, 50}}}},
      // Longer than the line: one less than fits, spread with the gap of the fitting length.
      {"justified overlong", {{0, 50}, {L + a / 2, 50}}, std::string(12, 'X'), 2,
       {{"X", {0, 50}}, {"X", {0, 50}}, {"X", {0, 50}}, {"X", {0, 50}}, {"X", {0, 50}}, {"X", {0, 50}},
        {"X", {0, 50}}, {"X", {0, 50}}, {"X", {0, 50}}}},
      {"justified one character", {{0, 50}, {L, 50}}, "A", 2, {{"A", {0, 50}}}},
      {"justified, one fits", {{0, 50}, {a + a / 2, 50}}, "AB", 2, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto edit = Along(c.points, c.text, c.alignment);
    const auto& runs = edit->Runs();
    ASSERT_EQ(runs.size(), c.runs.size());
    for (size_t i = 0; i < runs.size(); ++i) {
      EXPECT_EQ(runs[i]->GetText(), c.runs[i].text) << i;
      ASSERT_FALSE(runs[i]->GetPoints().empty()) << i;
      const POINT p = runs[i]->GetPoints()[0];
      if (std::string(c.name) == "justified overlong") {
        // Starts one advance plus the gap apart: (L - F) / (m - 1) with F = 11 advances, m = 10.
        const double gap = (L + a / 2 - 11.0 * a) / 9;
        EXPECT_NEAR(p.x, i * (a + gap), 1.0 + i) << i;
        continue;
      }
      EXPECT_NEAR(p.x, c.runs[i].start.x, 1) << i;
      EXPECT_NEAR(p.y, c.runs[i].start.y, 1) << i;
    }
  }
}

TEST_F(TextLayout, AutoSizeFitsTheLongestWholeSize) {
  // A line of 787.4 pixels on a 200 dpi page: measured lengths up to 787 fit.
  auto edit = Along({{0, 20}, {719, 341}}, "ABCDEFGHIJ", 0, 1);
  const double L = std::sqrt(719.0 * 719 + 321.0 * 321);
  ASSERT_NEAR(L, 787.4, 0.01);
  auto length = [&](int mm) {
    const int h = static_cast<int>(mm * 200 / 25.4);
    return 10 * Advance(kFace, h, "A", h);  // the width ratio 1.0 of an unknown face
  };
  int k = 1;
  while (k < 52 && length(k + 1) <= 787) ++k;
  EXPECT_EQ(edit->cellHeight, static_cast<int>(k * 200 / 25.4));
  EXPECT_LE(length(k), 787);
  // Spread one character a figure.
  EXPECT_EQ(edit->Runs().size(), 10u);
}

TEST_F(TextLayout, RightAlignedJapaneseReadsForward) {
  const int a = Advance(kFace, 40, kAiu + 0 * 3);
  auto edit = Along({{0, 100}, {a * 5, 100}}, kAiu, 1);
  ASSERT_EQ(edit->Runs().size(), 1u);
  const auto* run = edit->Runs()[0];
  // The last character first, at the end of the line; the figure reads from its end.
  EXPECT_EQ(run->GetText(), "\xE3\x81\x86\xE3\x81\x84\xE3\x81\x82");
  EXPECT_EQ(run->GetPoints()[0].x, a * 5);
  EXPECT_TRUE(run->GetReverse());
  EXPECT_EQ(CVEditPolyText::GetByteType(kAiu, 0), 1);
  EXPECT_EQ(CVEditPolyText::GetByteType(kAiu, 1), 2);
  EXPECT_EQ(CVEditPolyText::GetByteType("aあ", 0), 0);
}

TEST_F(TextLayout, BasesJoinOverACorner) {
  // Above a line running right, then down to the right.
  auto edit = Along({{10, 100}, {200, 100}, {300, 200}}, std::string(20, 'M'), 0, 0, 2, 1);
  ASSERT_GE(edit->Runs().size(), 2u);
  ASSERT_EQ(edit->Bases().size(), edit->Runs().size());
  const POINT* A = edit->Runs()[0]->GetCorners();
  const POINT* B = edit->Runs()[1]->GetCorners();
  const std::vector<POINT>& joined = edit->Bases()[0]->GetPoints();
  ASSERT_EQ(joined.size(), 6u);
  // A0 A1 B0 B3 A3, closed; the first box reaches back to nothing, on to vertex 1 (the corner).
  EXPECT_EQ(joined[0].x, A[0].x);
  EXPECT_EQ(joined[2].x, B[0].x);
  EXPECT_EQ(joined[2].y, B[0].y);
  EXPECT_EQ(joined[3].x, B[3].x);
  EXPECT_EQ(joined[3].y, B[3].y);
  EXPECT_EQ(joined[5].x, joined[0].x);
  // Burnt with base and underline: strips equal the whole image.
  edit->underline = 1;
  edit->SetForegroundValue(0);
  edit->SetBackgroundValue(255);
  edit->Polyline()->SetPenWidth(3);
  auto whole = doc.GetPage(0).m_pDib->Duplicate(nullptr);
  ASSERT_TRUE(edit->RenderImage(whole.get(), nullptr));
  auto strips = doc.GetPage(0).m_pDib->Duplicate(nullptr);
  std::vector<BYTE> buffer(size_t(strips->GetLineStride()) * 7);
  for (int top = 0; top < 300; top += 7) {
    const RECT local{0, top, 400, std::min(top + 7, 300)};
    ASSERT_TRUE(strips->GetRect(local, buffer.data(), nullptr));
    ASSERT_TRUE(edit->RenderStrip(buffer.data(), strips.get(), local));
    ASSERT_TRUE(strips->PutRect(local, buffer.data(), nullptr, 0));
  }
  EXPECT_EQ(rastertest::Bytes(*strips), rastertest::Bytes(*whole));
  // The underline lies on the polyline, the base above it is the background.
  BYTE px[4] = {};
  ASSERT_TRUE(whole->GetRect(RECT{100, 100, 101, 101}, px, nullptr));
  EXPECT_EQ(px[0], 0);
  (void)A, (void)B;
}

}  // namespace
