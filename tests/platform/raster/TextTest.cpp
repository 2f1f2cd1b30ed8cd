// The text calls against the system's own font tools: faces as fontconfig's matcher chooses them
// (the Japanese names as the generic Japanese faces), ink for every character of a Japanese line,
// turned text equal to the plain text turned, extents as the sum of the characters', the made
// styles, and the one-line layout of DrawText.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <set>
#include <string>
#include <utility>

#include "platform/raster/Pens.h"
#include "platform/raster/Text.h"

namespace {

using plat::CreateFont;

// Runs the command through the shell and gathers its standard output. The result is empty when the
// pipe can't be opened, and the exit status isn't looked at, so a failed command shows up in the
// callers as a comparison that doesn't hold.
std::string Output(const std::string& command) {
  std::string out;
  FILE* p = popen(command.c_str(), "r");
  if (!p) return out;
  char buffer[512];
  while (fgets(buffer, sizeof buffer, p)) out += buffer;
  pclose(p);
  return out;
}

// A white 32-bit canvas with its context.
struct Canvas {
  // Transparent mode leaves the background white around the glyphs, which Ink relies on: with
  // opaque text the filled cells would count as ink too.
  Canvas(int w, int h) : bitmap(plat::CreateBitmap(w, h, 1, 32, nullptr)), dc(plat::CreateCompatibleDC(nullptr)) {
    plat::SelectObject(dc.get(), bitmap.get());
    RECT all{0, 0, w, h};
    plat::FillRect(dc.get(), &all, RGB(255, 255, 255));
    plat::SetBkMode(dc.get(), plat::TRANSPARENT);
  }
  // Collects the positions of all pixels that aren't pure white, so a faint edge pixel counts as
  // much as a solid one. The right and bottom bounds are exclusive, and the rectangle is used as
  // given, without clipping to the bitmap.
  std::set<std::pair<int, int>> Ink(const RECT* within = nullptr) const {
    std::set<std::pair<int, int>> ink;
    const RECT r = within ? *within : RECT{0, 0, bitmap->Width(), bitmap->Height()};
    for (int y = r.top; y < r.bottom; ++y)
      for (int x = r.left; x < r.right; ++x)
        if (bitmap->GetPixel(x, y) != RGB(255, 255, 255)) ink.insert({x, y});
    return ink;
  }
  // Declared before dc, so it is destroyed after the context it is selected into.
  plat::UniqueBitmap bitmap;
  plat::UniqueDC dc;
};

// The escapement is in tenths of a degree, counter-clockwise: 900 is a quarter turn. The result
// owns the font, so it has to outlive its selection into a context, or be deselected first.
plat::UniqueFont Font(int height, int escapement, const char* face, int weight = 400, bool italic = false,
                      bool underline = false, bool strike = false) {
  return plat::UniqueFont(CreateFont(height, 0, escapement, 0, weight, italic, underline, strike, 1, 0, 0, 0, 0, face));
}

// Six characters of three bytes each, 18 bytes without the terminator. Loops that step by three
// bytes depend on this.
const char kJapanese[] = "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E\xE3\x81\xAE\xE6\x96\x87\xE5\xAD\x97";  // 日本語の文字
// Two full-width letters, an ASCII space and two ideographs: five characters in 13 bytes.
const char kMincho[] = "\xEF\xBC\xAD\xEF\xBC\xB3 \xE6\x98\x8E\xE6\x9C\x9D";                              // ＭＳ 明朝
const char kGothic[] = "\xEF\xBC\xAD\xEF\xBC\xB3 \xE3\x82\xB4\xE3\x82\xB7\xE3\x83\x83\xE3\x82\xAF";      // ＭＳ ゴシック

TEST(Text, FacesAreThoseFontconfigChooses) {
  const struct {
    const char* name;
    // The pattern given to fc-match. It differs from the name for the two Japanese faces, which
    // are expected to resolve to the generic serif and sans-serif for Japanese.
    std::string asked;
  } cases[] = {{"DejaVu Sans", "DejaVu Sans"},
               {"serif", "serif"},
               {"Noto Sans CJK JP", "Noto Sans CJK JP"},
               {"NoSuchFaceAnywhere", "NoSuchFaceAnywhere"},
               {kMincho, "serif:lang=ja"},
               {kGothic, "sans-serif:lang=ja"}};
  for (const auto& c : cases) {
    plat::FontRequest request;
    request.face = c.name;
    plat::FaceChoice choice;
    ASSERT_TRUE(plat::ChooseFace(request, &choice)) << c.name;
    // The format has no newline at its end, so the output can be compared whole with "file:index".
    // The single quotes keep the shell from splitting names with spaces.
    const std::string expected = Output("fc-match -f '%{file}:%{index}' '" + c.asked + "'");
    EXPECT_EQ(choice.file + ":" + std::to_string(choice.index), expected) << c.name;
  }
}

TEST(Text, EveryCharacterOfAJapaneseLineHasInk) {
  auto font = Font(40, 0, kMincho);  // made first: it outlives the context it is selected into
  Canvas canvas(400, 80);
  ASSERT_TRUE(font);
  plat::SelectObject(canvas.dc.get(), font.get());
  ASSERT_TRUE(plat::TextOut(canvas.dc.get(), 5, 5, kJapanese, static_cast<int>(sizeof kJapanese - 1)));
  int x = 5;
  // Measures the characters one at a time to find where each was drawn in the line. This needs the
  // extents to add up, which ExtentIsTheSumOfTheCharacters checks.
  for (size_t i = 0; i + 3 <= sizeof kJapanese - 1; i += 3) {
    SIZE one{};
    ASSERT_TRUE(plat::GetTextExtentPoint32(canvas.dc.get(), kJapanese + i, 3, &one));
    EXPECT_EQ(one.cy, 40);
    // One character's cell: the text starts at row 5 and the font is 40 high, so the rows are 5 to
    // 44.
    const RECT cell{x, 5, x + one.cx, 45};
    EXPECT_GT(canvas.Ink(&cell).size(), 20u) << i / 3;
    x += one.cx;
  }
}

TEST(Text, ExtentIsTheSumOfTheCharacters) {
  Canvas canvas(10, 10);
  for (const char* face : {"DejaVu Sans", kGothic}) {
    auto font = Font(33, 0, face, 700, true);
    plat::HFONT old = plat::SelectObject(canvas.dc.get(), font.get());
    const std::string text = std::string("Wave ") + kJapanese + " fj.";
    SIZE all{};
    ASSERT_TRUE(plat::GetTextExtentPoint32(canvas.dc.get(), text.data(), static_cast<int>(text.size()), &all));
    int sum = 0;
    // The text mixes one-byte and three-byte characters, so the step comes from the lead byte's
    // sequence length.
    for (size_t i = 0; i < text.size();) {
      const size_t n = plat::Utf8SequenceLength(text, i);
      SIZE one{};
      plat::GetTextExtentPoint32(canvas.dc.get(), text.data() + i, static_cast<int>(n), &one);
      sum += one.cx;
      i += n;
    }
    EXPECT_EQ(all.cx, sum) << face;
    EXPECT_EQ(all.cy, 33) << face;
    // The canvas outlives this iteration's font, so the former font goes back in before this one
    // is destroyed.
    plat::SelectObject(canvas.dc.get(), old);
  }
}

TEST(Text, TurnedTextIsThePlainTextTurned) {
  const std::string text = std::string("Ag") + kJapanese;
  auto font0 = Font(36, 0, kGothic);
  Canvas plain(600, 600);
  plat::SelectObject(plain.dc.get(), font0.get());
  // The reference point is the centre of the canvas, so the line has 300 pixels of room whichever
  // way it is turned.
  const int rx = 300, ry = 300;
  plat::TextOut(plain.dc.get(), rx, ry, text.data(), static_cast<int>(text.size()));
  const auto reference = plain.Ink();
  ASSERT_GT(reference.size(), 500u);
  for (int escapement : {900, 1800, 2700}) {
    auto font = Font(36, escapement, kGothic);
    Canvas turned(600, 600);
    plat::SelectObject(turned.dc.get(), font.get());
    plat::TextOut(turned.dc.get(), rx, ry, text.data(), static_cast<int>(text.size()));
    const auto ink = turned.Ink();
    // The pixel (dx, dy) from the reference point, turned counter-clockwise on the screen.
    size_t matched = 0;
    for (const auto& [x, y] : reference) {
      const int dx = x - rx, dy = y - ry;
      // The -1 is there because a pixel covers a square: columns 10 to 11 from the reference point
      // turn into rows -11 to -10, whose index is -11. So (dx, dy) = (10, 3) goes to (3, -11) at
      // 900, (-11, -4) at 1800 and (-4, 10) at 2700.
      const std::pair<int, int> to = escapement == 900    ? std::pair{rx + dy, ry - dx - 1}
                                     : escapement == 1800 ? std::pair{rx - dx - 1, ry - dy - 1}
                                                          : std::pair{rx - dy - 1, ry + dx};
      matched += ink.count(to);
    }
    // Two bounds are needed. This one alone would pass for a solid block covering the text; the
    // next limits the ink in total. With 1000 reference pixels, at least 980 must match and at
    // most 1020 may be drawn.
    EXPECT_GE(matched, reference.size() * 98 / 100) << escapement;
    EXPECT_LE(ink.size(), reference.size() * 102 / 100) << escapement;
  }
}

TEST(Text, MadeStylesAddInk) {
  // The canvas is gone when the lambda returns, so a temporary font passed in, which lives to the
  // end of the calling expression, outlasts its selection.
  auto inkOf = [](plat::HFONT font) {
    Canvas canvas(300, 60);
    plat::SelectObject(canvas.dc.get(), font);
    plat::TextOut(canvas.dc.get(), 2, 2, "Hamburg", 7);
    return canvas.Ink();
  };
  // A face with neither bold nor italic of its own: both are made.
  auto plain = Font(40, 0, kMincho);
  const size_t base = inkOf(plain.get()).size();
  // Bold must add more than a tenth: a base of 1000 pixels needs at least 1101.
  EXPECT_GT(inkOf(Font(40, 0, kMincho, 700).get()).size(), base * 11 / 10);
  EXPECT_GT(inkOf(Font(40, 0, kMincho, 400, false, true).get()).size(), base);
  EXPECT_GT(inkOf(Font(40, 0, kMincho, 400, false, false, true).get()).size(), base);
  // Slanting moves ink and needn't add any, so the pixel sets are compared instead of their sizes.
  const auto slanted = inkOf(Font(40, 0, kMincho, 400, true).get());
  EXPECT_NE(slanted, inkOf(plain.get()));
}

TEST(Text, DrawTextLaysOutOneLine) {
  Canvas canvas(200, 40);
  auto font = Font(20, 0, "DejaVu Sans");
  plat::SelectObject(canvas.dc.get(), font.get());
  SIZE full{};
  plat::GetTextExtentPoint32(canvas.dc.get(), "Centre", 6, &full);
  RECT box{0, 0, 200, 40};
  // A length of -1 means the text ends at its terminator. The return value is the height of the
  // line, and centring 20 rows in 40 leaves rows 10 to 29 for the ink checked below.
  EXPECT_EQ(plat::DrawText(canvas.dc.get(), "Centre", -1, &box, plat::DT_CENTER | plat::DT_VCENTER | plat::DT_SINGLELINE),
            20);
  const auto ink = canvas.Ink();
  ASSERT_FALSE(ink.empty());
  // The minima start at the far edges and the maxima at zero, so the first pixel replaces them.
  int minX = 200, maxX = 0, minY = 40, maxY = 0;
  for (const auto& [x, y] : ink) minX = std::min(minX, x), maxX = std::max(maxX, x), minY = std::min(minY, y), maxY = std::max(maxY, y);
  // With an extent of 60, for example, the ink must lie between columns 70 and 131.
  EXPECT_GE(minX, (200 - full.cx) / 2);
  EXPECT_LE(maxX, (200 + full.cx) / 2 + 1);
  EXPECT_GE(minY, 10);
  EXPECT_LT(maxY, 30);
  // Too long for its box: it ends in dots within the width, and draws nothing outside the box.
  Canvas small(200, 40);
  plat::SelectObject(small.dc.get(), font.get());
  RECT narrow{10, 10, 70, 30};
  // DT_CALCRECT writes the measured size into the rectangle, so a copy is passed and narrow keeps
  // its bounds for the drawing call.
  RECT measured = narrow;
  plat::DrawText(small.dc.get(), "A long line of text", -1, &measured,
                 plat::DT_SINGLELINE | plat::DT_NOPREFIX | plat::DT_END_ELLIPSIS | plat::DT_CALCRECT);
  EXPECT_LE(measured.right - measured.left, 60);
  plat::DrawText(small.dc.get(), "A long line of text", -1, &narrow, plat::DT_SINGLELINE | plat::DT_END_ELLIPSIS);
  for (const auto& [x, y] : small.Ink()) {
    EXPECT_TRUE(x >= 10 && x < 70 && y >= 10 && y < 30) << x << "," << y;
  }
  // Still selected: kept; once both contexts let it go, deleted.
  EXPECT_FALSE(plat::DeleteObject(font.get()));
  Canvas fresh(1, 1);
  // SelectObject returns the font that was selected before, so a fresh context yields its default
  // font. That font then replaces the test's font in all three contexts.
  plat::HFONT stock = plat::SelectObject(fresh.dc.get(), font.get());
  plat::SelectObject(fresh.dc.get(), stock);
  plat::SelectObject(canvas.dc.get(), stock);
  plat::SelectObject(small.dc.get(), stock);
  // release() gives up ownership, so the font isn't deleted a second time when the smart pointer
  // is destroyed.
  EXPECT_TRUE(plat::DeleteObject(font.release()));
}

TEST(Text, OpaqueTextFillsItsCells) {
  Canvas canvas(200, 60);
  auto font = Font(30, 0, "DejaVu Sans");
  plat::HFONT old = plat::SelectObject(canvas.dc.get(), font.get());
  plat::SetBkMode(canvas.dc.get(), plat::OPAQUE);
  plat::SetBkColor(canvas.dc.get(), RGB(0, 0, 255));
  plat::SetTextColor(canvas.dc.get(), RGB(255, 0, 0));
  SIZE extent{};
  plat::GetTextExtentPoint32(canvas.dc.get(), "Hi", 2, &extent);
  plat::TextOut(canvas.dc.get(), 10, 10, "Hi", 2);
  int red = 0;
  for (int y = 0; y < 60; ++y)
    for (int x = 0; x < 200; ++x) {
      const COLORREF c = canvas.bitmap->GetPixel(x, y);
      // The cells start at (10, 10), are as wide as the measured extent and 30 rows high, the
      // font's height.
      const bool inside = x >= 10 && x < 10 + extent.cx && y >= 10 && y < 40;
      if (inside)
        EXPECT_TRUE(c == RGB(0, 0, 255) || c == RGB(255, 0, 0)) << x << "," << y;
      else
        EXPECT_EQ(c, RGB(255, 255, 255)) << x << "," << y;
      // Without this count a plain blue box with no glyphs would pass.
      red += c == RGB(255, 0, 0);
    }
  EXPECT_GT(red, 50);
  plat::SelectObject(canvas.dc.get(), old);
}

TEST(Text, CountedLengthsAndSequences) {
  EXPECT_EQ(plat::CountedLength("abc"), 3);
  // Each of the six Japanese characters counts as two, giving 12, neither the 6 characters nor the
  // 18 bytes.
  EXPECT_EQ(plat::CountedLength(kJapanese), 12);
  EXPECT_EQ(plat::DecodeUtf8(kMincho).size(), 5u);
  EXPECT_EQ(plat::DecodeUtf8(std::string("\xE6\x97", 2)).size(), 2u);  // a cut sequence: its bytes
}

}  // namespace

namespace {

// Splits the output into a set of names, so "A,B" and "A" on two lines give just A and B. The last
// line needs no newline, and blank lines add nothing.
std::set<std::string> Lines(const std::string& text) {
  std::set<std::string> out;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    // fc-list joins the family names of one face with commas.
    std::string line = text.substr(start, end - start);
    size_t from = 0;
    while (from <= line.size() && !line.empty()) {
      size_t comma = line.find(',', from);
      if (comma == std::string::npos) comma = line.size();
      out.insert(line.substr(from, comma - from));
      from = comma + 1;
    }
    start = end + 1;
  }
  return out;
}

}  // namespace

TEST(Text, EnumerationIsTheOutlineFacesWithTheirVerticalTwins) {
  const std::string twinMincho = std::string("@") + kMincho;
  const auto families = plat::EnumerateFontFamilies({kMincho, twinMincho});
  // The expected set is built up in steps: the listed families, an "@" twin for each Japanese one,
  // and the two names passed to the enumeration.
  std::set<std::string> names, expected = Lines(Output("fc-list :outline=true family"));
  const std::set<std::string> japanese = Lines(Output("fc-list :outline=true:lang=ja family"));
  ASSERT_FALSE(japanese.empty());
  for (const std::string& j : japanese) expected.insert("@" + j);
  expected.insert(kMincho);
  expected.insert(twinMincho);
  for (const auto& f : families) {
    names.insert(f.name);
    // Twins aren't in the fc-list output, so the "@" is taken off before the lookup.
    const std::string plain = plat::IsVerticalFace(f.name) ? f.name.substr(1) : f.name;
    const bool isJapanese = japanese.count(plain) || plain == kMincho;
    EXPECT_EQ(f.charSet, isJapanese ? 128 : 0) << f.name;
    EXPECT_GT(f.widthRatio, 0.1) << f.name;
    EXPECT_LT(f.widthRatio, 1.5) << f.name;
  }
  EXPECT_EQ(names, expected);
  // The set drops duplicates, so equal sizes show that no family was enumerated twice.
  EXPECT_EQ(names.size(), families.size());
  // The ratio is what a font set at a cell height draws unstretched.
  for (const auto& f : families) {
    if (f.name != "DejaVu Sans" && f.name != "Noto Sans CJK JP") continue;
    plat::FontRequest request;
    request.face = f.name;
    request.height = 200;
    auto font = plat::CFont::Create(request);
    ASSERT_TRUE(font);
    // A ratio of 0.5, for example, must give an average width of 99 to 101 at height 200.
    EXPECT_NEAR(font->AverageWidth(), 200 * f.widthRatio, 1.0) << f.name;
  }
}

TEST(Text, AVerticalTwinSetsWideCharactersUpright) {
  const char kSun[] = "\xE6\x97\xA5\xE5\xB1\xB1";  // 日山
  Canvas across(200, 200), down(200, 200);
  auto plain = Font(60, 0, "Noto Sans CJK JP");
  auto twin = Font(60, 2700, "@Noto Sans CJK JP");
  auto turned = Font(60, 2700, "Noto Sans CJK JP");
  ASSERT_TRUE(plain && twin && turned);
  plat::SelectObject(across.dc.get(), plain.get());
  plat::TextOut(across.dc.get(), 10, 10, kSun, 6);
  plat::SelectObject(down.dc.get(), twin.get());
  // Escapement 2700: the baseline runs down, the cell's reading top-left corner at the right.
  plat::TextOut(down.dc.get(), 140, 10, kSun, 6);
  SIZE wide{}, narrow{};
  plat::GetTextExtentPoint32(down.dc.get(), kSun, 6, &wide);
  plat::GetTextExtentPoint32(down.dc.get(), "A", 1, &narrow);
  EXPECT_EQ(wide.cx, 120);  // each wide character advances by the cell height
  EXPECT_LT(narrow.cx, 60);
  // The same ink, only moved: the first character upright above the second.
  auto box = [](const std::set<std::pair<int, int>>& ink) {
    RECT r{1 << 20, 1 << 20, -1, -1};
    for (auto [x, y] : ink) r = {std::min<LONG>(r.left, x), std::min<LONG>(r.top, y), std::max<LONG>(r.right, x + 1),
                                 std::max<LONG>(r.bottom, y + 1)};
    return r;
  };
  SIZE one{};
  plat::GetTextExtentPoint32(across.dc.get(), kSun, 3, &one);
  // Both rectangles isolate the first character: across by its measured advance, down by the 60
  // rows from the start at row 10.
  const RECT firstAcross{10, 10, 10 + one.cx, 70}, firstCell{0, 0, 200, 70};
  const RECT firstDown = box(down.Ink(&firstCell));
  const RECT a = box(across.Ink(&firstAcross));
  ASSERT_GT(firstDown.right, firstDown.left);
  EXPECT_NEAR(firstDown.right - firstDown.left, a.right - a.left, 1);
  EXPECT_NEAR(firstDown.bottom - firstDown.top, a.bottom - a.top, 1);
  EXPECT_NEAR(static_cast<double>(down.Ink(&firstCell).size()), across.Ink(&firstAcross).size(),
              across.Ink(&firstAcross).size() * 0.1);
  // Ink within the column of cells, the second character below the first.
  const RECT all = box(down.Ink());
  // The cells are 60 wide and reach left from the starting point at 140, so the column spans 80 to
  // 140, with one pixel of tolerance.
  EXPECT_GE(all.left, 80 - 1);
  EXPECT_LE(all.right, 140 + 1);
  // The second cell starts at row 70, so ink beyond row 75 has to come from the second character.
  EXPECT_GT(all.bottom, 75);
}
