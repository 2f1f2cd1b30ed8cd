// Burning pending operations in: operation by operation, or strip by strip for large areas and
// long lists.

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "app/QUILLARNDoc.h"
#include "tests/app/AppTestSupport.h"

using apptest::FillRectEdit;
using apptest::Grey;
using apptest::GreyAt;
using apptest::Mono;
using kelda::CQUILLARNDoc;

namespace {

// Records the strips it is given.
class StripRecorder : public FillRectEdit {
 public:
  using FillRectEdit::FillRectEdit;
  StripRecorder(RECT bounds, int value) : FillRectEdit(bounds, value), value_(value) {}
  BOOL RenderStrip(BYTE* rows, img::CDib* image, RECT strip) override {
    heights.push_back(strip.bottom - strip.top);
    rects.push_back(strip);
    if (image->GetBitCount() != 1) return FillRectEdit::RenderStrip(rows, image, strip);
    const RECT b = shape->GetBoundRect();
    const int64_t stride = image->LineStrideFor(strip.right - strip.left);
    const int height = strip.bottom - strip.top;
    for (int y = std::max(b.top, strip.top); y < std::min(b.bottom, strip.bottom); ++y) {
      BYTE* row = rows + (height - 1 - (y - strip.top)) * stride;
      for (int x = std::max(b.left, strip.left); x < std::min(b.right, strip.right); ++x) {
        const int at = x - strip.left;
        if (value_)
          row[at / 8] |= BYTE(0x80 >> (at % 8));
        else
          row[at / 8] &= BYTE(~(0x80 >> (at % 8)));
      }
    }
    return TRUE;
  }
  std::vector<int> heights;
  std::vector<RECT> rects;

 private:
  int value_;
};

class BurnInTest : public apptest::AppTest {
 protected:
  void Page(std::unique_ptr<img::CDib> dib) { ASSERT_TRUE(doc_.InsertPage(0, std::move(dib), 6, 400)); }
  template <typename Edit>
  Edit* Add(RECT r, int value) {
    auto* edit = new Edit(r, value);
    EXPECT_TRUE(doc_.AddEdit(edit));
    return edit;
  }
  CQUILLARNDoc doc_;
};

// Strips never exceed 65,535 bytes and cover each pixel once: full rows of a byte page (row stride
// 10,000 bytes: 6 rows a strip), the tiles of a 1-bit page (each 512 x 512 tile, 32 KB, a strip of
// its own, burnt in its own rows).
TEST_F(BurnInTest, LargePageBurnsInStripsOfAtMost65535Bytes) {
  for (int bits : {8, 1}) {
    SCOPED_TRACE(bits);
    CQUILLARNDoc doc;
    ASSERT_TRUE(doc.InsertPage(0, bits == 1 ? Mono(10000, 600) : Grey(10000, 600, 0), 6, 400));
    auto* edit = new StripRecorder(RECT{0, 0, 10000, 600}, bits == 1 ? 1 : 255);
    ASSERT_TRUE(doc.AddEdit(edit));
    std::unique_ptr<img::CDib> out = doc.RenderEditedImage(0, nullptr, nullptr);
    ASSERT_TRUE(out);
    std::vector<int> covered(size_t(10000) * 600, 0);
    for (const RECT& r : edit->rects) {
      EXPECT_LE(int64_t(out->LineStrideFor(r.right - r.left)) * (r.bottom - r.top), 65535);
      if (bits == 8) EXPECT_EQ(r.right - r.left, 10000);
      for (int y = r.top; y < r.bottom; ++y)
        for (int x = r.left; x < r.right; ++x) ++covered[size_t(y) * 10000 + x];
    }
    EXPECT_EQ(std::count(covered.begin(), covered.end(), 1), 10000 * 600);
    EXPECT_EQ(edit->renders, 0);
    EXPECT_EQ(out->GetWidth(), 10000);
    EXPECT_EQ(out->GetHeight(), 600);
    if (bits == 1) EXPECT_EQ(apptest::Rows(*out)[599][1249], 0xFF);
    else EXPECT_EQ(GreyAt(*out, 9999, 599), 255);
  }
}

TEST_F(BurnInTest, TwelveOperationsBurnInStripsElevenOneByOne) {
  struct Case {
    int operations;
    bool strips;
  } cases[] = {{11, false}, {12, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.operations);
    CQUILLARNDoc doc;
    ASSERT_TRUE(doc.InsertPage(0, Grey(64, 300, 0), 15, 400));
    std::vector<StripRecorder*> edits;
    for (int i = 0; i < c.operations; ++i) {
      edits.push_back(new StripRecorder(RECT{i * 5, i * 20, i * 5 + 4, i * 20 + 30}, 10 + i));
      ASSERT_TRUE(doc.AddEdit(edits.back()));
    }
    std::unique_ptr<img::CDib> out = doc.RenderEditedImage(0, nullptr, nullptr);
    ASSERT_TRUE(out);
    for (auto* e : edits) {
      // 64 x 300 bytes fit one strip.
      EXPECT_EQ(e->heights.size(), c.strips ? 1u : 0u);
      EXPECT_EQ(e->renders, c.strips ? 0 : 1);
    }
    // Both roads give the same pixels: later operations over earlier ones.
    EXPECT_EQ(GreyAt(*out, 1, 1), 10);
    EXPECT_EQ(GreyAt(*out, 5 * 10 + 1, 10 * 20 + 1), 20);
    EXPECT_EQ(GreyAt(*out, 63, 299), 0);
  }
}

TEST_F(BurnInTest, RectangleAwayFromTheOperationsIsAPlainCopy) {
  Page(Grey(64, 700, [](int x, int y) { return (x + y) & 0xFF; }));
  auto* edit = Add<StripRecorder>(RECT{0, 0, 10, 600}, 255);
  const RECT away{20, 100, 60, 650};
  std::unique_ptr<img::CDib> out = doc_.RenderEditedImage(0, &away, nullptr);
  ASSERT_TRUE(out);
  EXPECT_TRUE(edit->heights.empty());
  EXPECT_EQ(edit->renders, 0);
  EXPECT_EQ(out->GetWidth(), 40);
  EXPECT_EQ(GreyAt(*out, 0, 0), 120);
}

TEST_F(BurnInTest, StripModeOfARectangleUsesPageCoordinates) {
  Page(Grey(64, 700, 0));
  Add<StripRecorder>(RECT{30, 0, 40, 700}, 9);
  const RECT area{20, 50, 60, 650};
  std::unique_ptr<img::CDib> out = doc_.RenderEditedImage(0, &area, nullptr);
  ASSERT_TRUE(out);
  EXPECT_EQ(GreyAt(*out, 10, 0), 9);
  EXPECT_EQ(GreyAt(*out, 9, 599), 0);
  EXPECT_EQ(GreyAt(*out, 19, 599), 9);
  // The page itself is not changed.
  EXPECT_EQ(GreyAt(*doc_.GetPage(0).m_pDib, 35, 60), 0);
}

TEST_F(BurnInTest, CommitInStripsKeepsANegativePageAsItShows) {
  Page(Mono(64, 600, 0x00));
  doc_.SetNegative(TRUE);
  Add<StripRecorder>(RECT{0, 0, 8, 600}, 0);  // clears what is seen: white under the negative
  ASSERT_TRUE(doc_.CommitEdits(0, TRUE));
  img::CDib& dib = *doc_.GetPage(0).m_pDib;
  EXPECT_TRUE(dib.IsNegative());
  const auto rows = apptest::Rows(dib);
  EXPECT_EQ(rows[0][0], 0x00);
  EXPECT_EQ(rows[599][1], 0xFF);
}

TEST_F(BurnInTest, CommitInStripsKeepsAMirroredPageAsItShows) {
  // An operation that reaches every row but paints nothing: the strips go out and back unchanged.
  Page(Grey(64, 600, [](int x, int y) { return (3 * x + y) & 0xFF; }));
  doc_.SetMirror(TRUE);
  const auto before = apptest::Rows(*doc_.GetPage(0).m_pDib);
  Add<StripRecorder>(RECT{70, 0, 80, 600}, 9);
  ASSERT_TRUE(doc_.CommitEdits(0, TRUE));
  img::CDib& dib = *doc_.GetPage(0).m_pDib;
  EXPECT_TRUE(dib.IsMirrored());
  EXPECT_TRUE(apptest::Rows(dib) == before);
}

}  // namespace
