// The text calls against the system's own font tools: faces as fontconfig's matcher chooses them
// (the Japanese names as the generic Japanese faces), ink for every character of a Japanese line,
// turned text equal to the plain text turned, extents as the sum of the characters', the made
// styles, and the one-line layout of DrawText.

#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <string>
#include <utility>

#include "platform/raster/Pens.h"
#include "platform/raster/Text.h"

namespace {

using plat::CreateFont;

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
  Canvas(int w, int h) : bitmap(plat::CreateBitmap(w, h, 1, 32, nullptr)), dc(plat::CreateCompatibleDC(nullptr)) {
    plat::SelectObject(dc.get(), bitmap.get());
    RECT all{0, 0, w, h};
    plat::FillRect(dc.get(), &all, RGB(255, 255, 255));
    plat::SetBkMode(dc.get(), plat::TRANSPARENT);
  }
  std::set<std::pair<int, int>> Ink(const RECT* within = nullptr) const {
    std::set<std::pair<int, int>> ink;
    const RECT r = within ? *within : RECT{0, 0, bitmap->Width(), bitmap->Height()};
    for (int y = r.top; y < r.bottom; ++y)
      for (int x = r.left; x < r.right; ++x)
        if (bitmap->GetPixel(x, y) != RGB(255, 255, 255)) ink.insert({x, y});
    return ink;
  }
  plat::UniqueBitmap bitmap;
  plat::UniqueDC dc;
};

plat::UniqueFont Font(int height, int escapement, const char* face, int weight = 400, bool italic = false,
                      bool underline = false, bool strike = false) {
  return plat::UniqueFont(CreateFont(height, 0, escapement, 0, weight, italic, underline, strike, 1, 0, 0, 0, 0, face));
}

const char kJapanese[] = "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E\xE3\x81\xAE\xE6\x96\x87\xE5\xAD\x97";  // 日本語の文字
const char kMincho[] = "\xEF\xBC\xAD\xEF\xBC\xB3 \xE6\x98\x8E\xE6\x9C\x9D";                              // ＭＳ 明朝
const char kGothic[] = "\xEF\xBC\xAD\xEF\xBC\xB3 \xE3\x82\xB4\xE3\x82\xB7\xE3\x83\x83\xE3\x82\xAF";      // ＭＳ ゴシック

TEST(Text, FacesAreThoseFontconfigChooses) {
  const struct {
    const char* name;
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
  for (size_t i = 0; i + 3 <= sizeof kJapanese - 1; i += 3) {
    SIZE one{};
    ASSERT_TRUE(plat::GetTextExtentPoint32(canvas.dc.get(), kJapanese + i, 3, &one));
    EXPECT_EQ(one.cy, 40);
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
    for (size_t i = 0; i < text.size();) {
      const size_t n = plat::Utf8SequenceLength(text, i);
      SIZE one{};
      plat::GetTextExtentPoint32(canvas.dc.get(), text.data() + i, static_cast<int>(n), &one);
      sum += one.cx;
      i += n;
    }
    EXPECT_EQ(all.cx, sum) << face;
    EXPECT_EQ(all.cy, 33) << face;
    plat::SelectObject(canvas.dc.get(), old);
  }
}

TEST(Text, TurnedTextIsThePlainTextTurned) {
  const std::string text = std::string("Ag") + kJapanese;
  auto font0 = Font(36, 0, kGothic);
  Canvas plain(600, 600);
  plat::SelectObject(plain.dc.get(), font0.get());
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
      const std::pair<int, int> to = escapement == 900    ? std::pair{rx + dy, ry - dx - 1}
                                     : escapement == 1800 ? std::pair{rx - dx - 1, ry - dy - 1}
                                                          : std::pair{rx - dy - 1, ry + dx};
      matched += ink.count(to);
    }
    EXPECT_GE(matched, reference.size() * 98 / 100) << escapement;
    EXPECT_LE(ink.size(), reference.size() * 102 / 100) << escapement;
  }
}

TEST(Text, MadeStylesAddInk) {
  auto inkOf = [](plat::HFONT font) {
    Canvas canvas(300, 60);
    plat::SelectObject(canvas.dc.get(), font);
    plat::TextOut(canvas.dc.get(), 2, 2, "Hamburg", 7);
    return canvas.Ink();
  };
  // A face with neither bold nor italic of its own: both are made.
  auto plain = Font(40, 0, kMincho);
  const size_t base = inkOf(plain.get()).size();
  EXPECT_GT(inkOf(Font(40, 0, kMincho, 700).get()).size(), base * 11 / 10);
  EXPECT_GT(inkOf(Font(40, 0, kMincho, 400, false, true).get()).size(), base);
  EXPECT_GT(inkOf(Font(40, 0, kMincho, 400, false, false, true).get()).size(), base);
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
  EXPECT_EQ(plat::DrawText(canvas.dc.get(), "Centre", -1, &box, plat::DT_CENTER | plat::DT_VCENTER | plat::DT_SINGLELINE),
            20);
  const auto ink = canvas.Ink();
  ASSERT_FALSE(ink.empty());
  int minX = 200, maxX = 0, minY = 40, maxY = 0;
  for (const auto& [x, y] : ink) minX = std::min(minX, x), maxX = std::max(maxX, x), minY = std::min(minY, y), maxY = std::max(maxY, y);
  EXPECT_GE(minX, (200 - full.cx) / 2);
  EXPECT_LE(maxX, (200 + full.cx) / 2 + 1);
  EXPECT_GE(minY, 10);
  EXPECT_LT(maxY, 30);
  // Too long for its box: it ends in dots within the width, and draws nothing outside the box.
  Canvas small(200, 40);
  plat::SelectObject(small.dc.get(), font.get());
  RECT narrow{10, 10, 70, 30};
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
  plat::HFONT stock = plat::SelectObject(fresh.dc.get(), font.get());
  plat::SelectObject(fresh.dc.get(), stock);
  plat::SelectObject(canvas.dc.get(), stock);
  plat::SelectObject(small.dc.get(), stock);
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
      const bool inside = x >= 10 && x < 10 + extent.cx && y >= 10 && y < 40;
      if (inside)
        EXPECT_TRUE(c == RGB(0, 0, 255) || c == RGB(255, 0, 0)) << x << "," << y;
      else
        EXPECT_EQ(c, RGB(255, 255, 255)) << x << "," << y;
      red += c == RGB(255, 0, 0);
    }
  EXPECT_GT(red, 50);
  plat::SelectObject(canvas.dc.get(), old);
}

TEST(Text, CountedLengthsAndSequences) {
  EXPECT_EQ(plat::CountedLength("abc"), 3);
  EXPECT_EQ(plat::CountedLength(kJapanese), 12);
  EXPECT_EQ(plat::DecodeUtf8(kMincho).size(), 5u);
  EXPECT_EQ(plat::DecodeUtf8(std::string("\xE6\x97", 2)).size(), 2u);  // a cut sequence: its bytes
}

}  // namespace
