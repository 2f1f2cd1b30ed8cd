// The leader lines: the type table (class, head, capabilities), the head size, the three points
// in and out, and burning into pages of every depth against references made from the figures
// themselves (pen squares of the line, spans or strokes of the head), whole and strip by strip,
// mirrored, and the strip heights of wide pages.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <typeindex>
#include <typeinfo>
#include <vector>

#include "app/FrameOptions.h"
#include "app/QUILLARNView.h"
#include "edit/VEditBrush.h"
#include "edit/VEditLeader.h"
#include "edit/tools/VEditToolArrowHead1.h"
#include "edit/tools/VEditToolArrowHead2.h"
#include "edit/tools/VEditToolArrowLine.h"
#include "edit/tools/VEditToolBrush.h"
#include "edit/tools/VEditToolLine.h"
#include "image/Dib24Bpp.h"
#include "platform/ui/test/Harness.h"
#include "tests/app/ViewTestSupport.h"
#include "tests/edit/RasterTestSupport.h"

namespace {

using namespace kelda;

// The burn tests use this one page size because Painted, Reference and BurntInStrips loop over kW
// by kH; a page of another size needs its own checks, as in the wide and tall tests. The first
// point is the tip and the last is the free end.
constexpr int kW = 160, kH = 110;
constexpr POINT kPoints[3] = {{30, 40}, {90, 80}, {140, 80}};

using Grid = std::vector<std::vector<bool>>;

// The two casts also match derived classes, so one helper serves every entry of the type table.
// The plain line matches neither and gives null. The leader keeps ownership of the head returned.
CVEditTool* HeadOf(CVEdit& e) {
  if (auto* a = dynamic_cast<CVEditLeader*>(&e)) return a->head;
  if (auto* b = dynamic_cast<CVEditLeader3*>(&e)) return b->head;
  return nullptr;
}

// The frame options are shared state reached through GetFrameOptions, so they are reset on both
// sides of each test; otherwise a leader type or head size set by one test would carry into the
// next.
class Leader : public ::testing::Test {
 protected:
  Leader() { GetFrameOptions() = FrameOptions{}; }
  ~Leader() override { GetFrameOptions() = FrameOptions{}; }

  // The dpi matters because head sizes are given in millimetres and turned into pixels with it. A
  // failed ASSERT here leaves only Load, not the calling test.
  void Load(std::unique_ptr<img::CDib> dib, int dpi = 200) {
    ASSERT_TRUE(doc.InsertPage(0, std::move(dib), 0, dpi));
    view.SetImageDocument(&doc);
  }
  // A complete leader of the type at the points with the pen.
  std::unique_ptr<CVEdit> Make(int type, int pen, const POINT* points = kPoints) {
    // The pen is set on the view before the leader is made from it, so the order counts. The
    // caller owns the result, and a page must have been loaded first.
    view.SetLineWidth(pen);
    std::unique_ptr<CVEdit> e(NewLeaderOfType(type, &view));
    EXPECT_TRUE(e && e->CreateShape(nullptr)) << type;
    e->SetLeaderPoints(points, 3);
    return e;
  }
  img::CDib& PageDib() { return *doc.GetPage(0).m_pDib; }
  std::unique_ptr<img::CDib> Burnt(CVEdit& e) {
    // Burning goes into a duplicate, so the page itself stays blank as the base that Painted
    // compares with.
    auto copy = PageDib().Duplicate(nullptr);
    EXPECT_TRUE(e.RenderImage(copy.get(), nullptr));
    return copy;
  }
  // Through strips of `rows` rows, over the whole width or only the columns the leader says it
  // reaches.
  std::unique_ptr<img::CDib> BurntInStrips(CVEdit& e, int rows, bool narrow = false) {
    auto copy = PageDib().Duplicate(nullptr);
    RECT reach{0, 0, kW, kH};
    // A leader that reports no reach must paint nothing, so the untouched copy is the result to
    // compare. With a reach, only its columns are read and written back, and ink outside them
    // would show up as a difference from the whole burn.
    if (narrow && !e.GetStripReach(RECT{0, 0, kW, kH}, &reach)) return copy;
    std::vector<BYTE> buffer(size_t(copy->GetLineStride()) * rows);
    for (int top = 0; top < kH; top += rows) {
      // The last strip is cut at the page's foot: 110 rows in strips of 7 give fifteen full strips
      // and one of 5. The buffer is sized for full-width strips, so a narrower reach fits too.
      const RECT local{reach.left, top, reach.right, std::min(top + rows, kH)};
      EXPECT_TRUE(copy->GetRect(local, buffer.data(), nullptr));
      EXPECT_TRUE(e.RenderStrip(buffer.data(), copy.get(), local));
      EXPECT_TRUE(copy->PutRect(local, buffer.data(), nullptr, 0));
    }
    return copy;
  }
  // A pixel counts as painted when its value differs from the blank page, so the ink must differ
  // from the page's colour or the stroke goes unseen.
  Grid Painted(img::CDib& after) {
    const std::vector<BYTE> a = rastertest::Bytes(PageDib()), b = rastertest::Bytes(after);
    const int stride = after.GetLineStride(), bits = after.GetBitCount();
    Grid g(kH, std::vector<bool>(kW));
    for (int y = 0; y < kH; ++y)
      for (int x = 0; x < kW; ++x) {
        const size_t row = size_t(kH - 1 - y) * stride;  // the buffer is bottom-up
        // The leftmost pixel is the highest bit of its byte: x = 10 is in byte 1, shifted down by
        // 5. The XOR leaves a 1 just where the two images differ.
        if (bits == 1) g[y][x] = ((a[row + x / 8] ^ b[row + x / 8]) >> (7 - x % 8)) & 1;
        else if (bits == 8) g[y][x] = a[row + x] != b[row + x];
        else g[y][x] = !std::equal(a.begin() + row + 3 * x, a.begin() + row + 3 * x + 3, b.begin() + row + 3 * x);
      }
    return g;
  }
  // The pixels a stroke of `points` at `pen` paints (the brush's own rasteriser, itself held to
  // the pen squares' sweep elsewhere).
  Grid Stroke(const std::vector<POINT>& points, int pen, int fore) {
    // The brush is made from the same view and burnt through the same path as the leader, so a
    // mirrored page mirrors this reference as well.
    CVEditBrush brush(&view);
    EXPECT_TRUE(brush.CreateShape(nullptr));
    brush.shape->SetPenWidth(pen);
    brush.shape->SetPoints(points);
    // The bound is the union of the pen squares at the points, since a thick pen reaches beyond
    // the points themselves. It starts from the first square, so the list must not be empty.
    RECT bound = CVEditToolBrush::PenSquare(points[0], pen);
    for (POINT p : points) {
      const RECT s = CVEditToolBrush::PenSquare(p, pen);
      bound = RECT{std::min(bound.left, s.left), std::min(bound.top, s.top), std::max(bound.right, s.right),
                   std::max(bound.bottom, s.bottom)};
    }
    brush.shape->SetBoundRect(bound);
    brush.SetForegroundValue(fore);
    return Painted(*Burnt(brush));
  }
  // The leader's reference: the line's stroke and the head's spans (filled) or stroke (outline).
  Grid Reference(CVEdit& e) {
    Grid g = Stroke(e.shape->GetPoints(), e.shape->GetPenWidth(), e.foreValue);
    if (CVEditTool* head = HeadOf(e)) {
      // An outline head is drawn with its own pen width, which may differ from the line's, so it
      // gets a separate stroke that is OR-ed into the grid. Other heads are filled and come from
      // their spans.
      if (dynamic_cast<CVEditToolArrowHead1*>(head)) {
        const Grid s = Stroke(head->GetPoints(), head->GetPenWidth(), e.foreValue);
        for (int y = 0; y < kH; ++y)
          for (int x = 0; x < kW; ++x) g[y][x] = g[y][x] || s[y][x];
      } else {
        for (int y = 0; y < kH; ++y) {
          auto spans = head->GetSpans(y, 0, kW);
          if (!spans) continue;
          // Spans are pairs of start and exclusive end, clipped here to the page: a pair of -3 and
          // 4 paints columns 0 to 3. A row without spans was skipped above.
          for (size_t i = 0; i + 1 < spans->size(); i += 2)
            for (int x = std::max((*spans)[i], 0); x < std::min((*spans)[i + 1], kW); ++x) g[y][x] = true;
        }
      }
    }
    return g;
  }

  // Members are destroyed in reverse order, so the view goes before the document it points to, and
  // the harness goes last.
  ui::test::Harness h;
  viewtest::ImageDoc doc;
  CQUILLARNView view;
};

// A head of typeid(void) stands for no head, and a style of -1 marks rows where the style is not
// compared because the head is not a CVEditToolArrowHead1. Against 0x3C0, type 7 lacks 0x80 and
// type 8 lacks both 0x80 and 0x100.
TEST_F(Leader, TheTypeTableGivesClassHeadStyleAndCapabilities) {
  const struct {
    int type;
    std::type_index cls, head;
    int style, caps;
  } table[] = {
      {0, typeid(CVEditLeader), typeid(CVEditToolArrowLine), -1, 0x3C0},
      {1, typeid(CVEditLeader7), typeid(CVEditToolArrowLine2), -1, 0x3C0},
      {2, typeid(CVEditLeader9), typeid(CVEditToolArrowHead1), 0, 0x3C0},
      {3, typeid(CVEditLeader8), typeid(CVEditToolArrowHead1), 1, 0x3C0},
      {4, typeid(CVEditLeader3), typeid(CVEditToolArrowHead1), 2, 0x3C0},
      {5, typeid(CVEditLeader4), typeid(CVEditToolArrowHead1), 4, 0x3C0},
      {6, typeid(CVEditLeader5), typeid(CVEditToolArrowHead1), 3, 0x3C0},
      {7, typeid(CVEditLeader6), typeid(CVEditToolArrowHead2), -1, 0x340},
      {8, typeid(CVEditLeader2), typeid(void), -1, 0x240},
  };
  for (int bits : {1, 24}) {
    viewtest::ImageDoc page;
    ASSERT_TRUE(page.InsertPage(0, rastertest::Page(bits, 0xFF, kW, kH), 0, 200));
    CQUILLARNView v;
    v.SetImageDocument(&page);
    for (const auto& t : table) {
      std::unique_ptr<CVEdit> e(NewLeaderOfType(t.type, &v));
      ASSERT_TRUE(e) << t.type;
      ASSERT_TRUE(e->CreateShape(nullptr));
      // typeid compares the exact class, whereas a dynamic_cast would also accept a base of it.
      EXPECT_EQ(std::type_index(typeid(*e)), t.cls) << t.type;
      // The page adds to the table's value: 0x3C0 becomes 0x3D0 on a 1-bit page and 0x3F0 on a
      // 24-bit one.
      EXPECT_EQ(e->capabilities, t.caps | 0x10 | (bits > 1 ? 0x20 : 0)) << t.type << " " << bits;
      EXPECT_NE(dynamic_cast<CVEditToolLine*>(e->shape), nullptr);
      CVEditTool* head = HeadOf(*e);
      EXPECT_EQ(head ? std::type_index(typeid(*head)) : std::type_index(typeid(void)), t.head) << t.type;
      if (auto* outline = dynamic_cast<CVEditToolArrowHead1*>(head)) EXPECT_EQ(outline->GetStyle(), t.style);
      // The next leader is of the same class with its shapes.
      std::unique_ptr<CVEdit> next(e->CreateNext(nullptr));
      ASSERT_TRUE(next);
      EXPECT_EQ(std::type_index(typeid(*next)), t.cls);
      EXPECT_EQ(HeadOf(*next) != nullptr, head != nullptr);
    }
  }
  EXPECT_EQ(NewLeaderOfType(9, &view), nullptr);
  EXPECT_EQ(NewLeaderOfType(-1, &view), nullptr);
}

TEST_F(Leader, TheViewMakesTheTypeOfTheSettingAndLeavesTheKindForAnUnknownOne) {
  Load(rastertest::Page(24, 0xFF, kW, kH));
  GetFrameOptions().leaderType = 5;
  view.SwitchEditTool(12);
  ASSERT_NE(view.GetCurrentEdit(), nullptr);
  EXPECT_EQ(std::type_index(typeid(*view.GetCurrentEdit())), std::type_index(typeid(CVEditLeader4)));
  EXPECT_EQ(view.GetCurrentEdit()->editKind, 12);
  // This also clears the kind, so the later call with the unknown type selects the tool afresh
  // instead of toggling it off.
  view.SwitchEditTool(12);  // the same tool again switches it off
  EXPECT_EQ(view.GetEditKind(), 0);
  GetFrameOptions().leaderType = 9;
  view.SwitchEditTool(12);
  EXPECT_EQ(view.GetCurrentEdit(), nullptr);
  EXPECT_EQ(view.GetEditKind(), 12);
}

TEST_F(Leader, HeadSizeChangesOnlyWhatIsGivenAndNothingWithoutAHead) {
  Load(rastertest::Page(8, 0xFF, kW, kH), 400);
  // One type for each kind of head: arrow line, outline, CVEditToolArrowHead2 and none.
  for (int type : {0, 4, 7, 8}) {
    // SetLeaderHeadSize writes to the shared options, so without this reset the 20 from one type
    // would be the starting height of the next.
    GetFrameOptions() = FrameOptions{};
    auto e = Make(type, 3);
    CVEditTool* head = HeadOf(*e);
    if (head) {
      // 10 mm at 400 dpi.
      EXPECT_EQ(head->GetArrowLength(), 157);
      EXPECT_EQ(head->GetArrowWidth(), 157);
    }
    // A zero leaves that dimension alone, here the width. The second value is the height, which
    // becomes the head's length: 20 mm at 400 dpi is 314.96, cut to 314 and not rounded up.
    // Without a head even the options stay at 10.
    e->SetLeaderHeadSize(0, 20);
    EXPECT_EQ(GetFrameOptions().leaderHeight, head ? 20 : 10) << type;
    EXPECT_EQ(GetFrameOptions().leaderWidth, 10) << type;
    if (head) {
      EXPECT_EQ(head->GetArrowLength(), 314);
      EXPECT_EQ(head->GetArrowWidth(), 157);
    }
  }
}

TEST_F(Leader, ThePointsComeBackForEveryTypeAndPen) {
  Load(rastertest::Page(24, 0xFF, kW, kH));
  for (int type = 0; type <= 8; ++type)
    for (int pen : {1, 5}) {
      auto e = Make(type, pen);
      POINT out[3] = {{-1, -1}, {-1, -1}, {-1, -1}};
      // Room for fewer than three points gives 0 and leaves the array untouched, which the -1 then
      // proves.
      EXPECT_EQ(e->GetLeaderPoints(out, 2), 0);
      EXPECT_EQ(out[0].x, -1);
      ASSERT_EQ(e->GetLeaderPoints(out, 3), 3) << type << " " << pen;
      for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(out[i].x, kPoints[i].x) << type << " " << pen << " " << i;
        EXPECT_EQ(out[i].y, kPoints[i].y) << type << " " << pen << " " << i;
      }
      EXPECT_TRUE(e->HasShape());
      EXPECT_EQ(e->phase, 2);
      const bool filled = type <= 1;
      // With a thick pen, types 0 and 1 keep only two points in the line's shape, yet all three
      // came back above, so GetLeaderPoints cannot merely copy the shape's points.
      EXPECT_EQ(e->shape->GetPoints().size(), filled && pen > 1 ? 2u : 3u) << type;
      std::unique_ptr<CVEdit> fresh(NewLeaderOfType(type, &view));
      ASSERT_TRUE(fresh->CreateShape(nullptr));
      // A shape that exists but has had no points set reports none.
      EXPECT_EQ(fresh->GetLeaderPoints(out, 3), 0);
    }
}

// The parameter is the page's bit depth.
class LeaderBurn : public Leader, public ::testing::WithParamInterface<int> {};

TEST_P(LeaderBurn, EveryTypePaintsItsLineAndHeadAndNothingElseWholeInStripsAndMirrored) {
  const int bits = GetParam();
  Load(rastertest::Page(bits, bits == 1 ? 0xFF : 0xC8, kW, kH));
  GetFrameOptions().leaderHeight = 3;  // 23 pixels at 200 dpi
  // 2 mm at 200 dpi is 15.7, cut to 15 pixels. Unequal sides would expose length and width being
  // swapped.
  GetFrameOptions().leaderWidth = 2;
  // The colour is turned into the page's own value once, and the same number is passed on to the
  // reference strokes through foreValue.
  const int ink = PageDib().ColorToValue(bits == 24 ? RGB(200, 0, 30) : RGB(0, 0, 0));
  for (int type = 0; type <= 8; ++type)
    for (int pen : {1, 5}) {
      auto e = Make(type, pen);
      e->SetForegroundValue(ink);
      ASSERT_TRUE(e->Finish());
      EXPECT_EQ(e->onImage, type == 8 ? 0 : 1);  // the plain line keeps the line's finish
      EXPECT_TRUE(e->IsDrawn());
      const Grid want = Reference(*e);
      auto whole = Burnt(*e);
      const Grid got = Painted(*whole);
      int wrong = 0, painted = 0;
      for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) wrong += got[y][x] != want[y][x], painted += got[y][x];
      EXPECT_EQ(wrong, 0) << type << " pen " << pen << " bits " << bits;
      // Two empty grids would also agree, so this makes sure that something was painted at all.
      EXPECT_GT(painted, 50) << type;
      // The tip and the end's pen square are ink.
      EXPECT_TRUE(got[kPoints[0].y][kPoints[0].x]) << type;
      // This check does not go through Reference: the pen square is half-open, and each pixel in
      // it must be ink whatever the head looks like.
      const RECT end = CVEditToolBrush::PenSquare(kPoints[2], pen);
      for (int y = end.top; y < end.bottom; ++y)
        for (int x = end.left; x < end.right; ++x) EXPECT_TRUE(got[y][x]) << type;
      EXPECT_EQ(rastertest::Bytes(*BurntInStrips(*e, 7)), rastertest::Bytes(*whole)) << type << " " << pen;
      EXPECT_EQ(rastertest::Bytes(*BurntInStrips(*e, 7, true)), rastertest::Bytes(*whole)) << type << " " << pen;

      // Mirrored after the commit: the line at the twin columns, the head's spans as the mirrored
      // figure gives them.
      doc.GetPage(0).m_bMirror = TRUE;
      // The same finished leader is burnt again, so the mirroring has to be taken from the page at
      // burn time. Column x moves to kW - 1 - x: the tip at 30 goes to 129 and the end at 140 to
      // 19.
      auto mirrored = Burnt(*e);
      const Grid twin = Painted(*mirrored), wantTwin = Reference(*e);
      wrong = 0;
      for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) wrong += twin[y][x] != wantTwin[y][x];
      EXPECT_EQ(wrong, 0) << "mirrored " << type << " pen " << pen << " bits " << bits;
      for (int y = end.top; y < end.bottom; ++y)
        for (int x = end.left; x < end.right; ++x) EXPECT_TRUE(twin[y][kW - 1 - x]) << type;
      EXPECT_TRUE(twin[kPoints[0].y][kW - 1 - kPoints[0].x]) << type;
      EXPECT_EQ(rastertest::Bytes(*BurntInStrips(*e, 5)), rastertest::Bytes(*mirrored)) << type;
      EXPECT_EQ(rastertest::Bytes(*BurntInStrips(*e, 5, true)), rastertest::Bytes(*mirrored)) << type;
      // The page is shared by all rounds of the loop, so the flag must be cleared before the next
      // leader is made.
      doc.GetPage(0).m_bMirror = FALSE;
    }
}

// These are the three pixel layouts that Painted can read.
INSTANTIATE_TEST_SUITE_P(Depths, LeaderBurn, ::testing::Values(1, 8, 24));

// A 24-bit page that records the height of every rectangle read from it.
class CountingDib : public img::CDib24Bpp {
 public:
  // Heights are kept in call order, so the last entry is the final strip, the one allowed to be
  // shorter.
  int GetRect(RECT rect, BYTE* buffer, plat::CProgressBar* progress) override {
    heights.push_back(int(rect.bottom - rect.top));
    return CDib24Bpp::GetRect(rect, buffer, progress);
  }
  std::vector<int> heights;
};

TEST_F(Leader, WidePagesBurnInStripsOfAtMost65535Bytes) {
  const struct {
    // At 3 bytes a pixel, 10000 columns take 30000 bytes, so two rows fit in 65535 and three do
    // not. A row of 22000 columns takes 66000, already over the limit, and one row is then the
    // least a strip can hold.
    int width, rows;
  } table[] = {{10000, 2}, {22000, 1}};
  for (const auto& t : table) {
    viewtest::ImageDoc page;
    ASSERT_TRUE(page.InsertPage(0, rastertest::Page(24, 0xFF, t.width, 7), 0, 200));
    CQUILLARNView v;
    v.SetImageDocument(&page);
    v.SetLineWidth(1);
    std::unique_ptr<CVEdit> e(NewLeaderOfType(4, &v));
    ASSERT_TRUE(e->CreateShape(nullptr));
    // The leader runs almost from edge to edge, so narrowing to its columns would not change the
    // counts: 21980 columns still take 65940 bytes.
    const POINT pts[3] = {{10, 1}, {t.width / 2, 5}, {t.width - 10, 5}};
    e->SetLeaderPoints(pts, 3);
    CountingDib target;
    ASSERT_EQ(target.Create(t.width, 7, nullptr, 0, 0, 0, 0, 0, 0), 1);
    std::vector<BYTE> row(size_t(target.GetLineStride()), 0xFF);
    for (int y = 0; y < 7; ++y) ASSERT_EQ(target.WriteLines(row.data(), 1), 1);
    target.EndAccess(1);
    EXPECT_TRUE(e->RenderImage(&target, nullptr));
    // The checks below read the last element, which an empty list does not have.
    ASSERT_FALSE(target.heights.empty());
    for (size_t i = 0; i + 1 < target.heights.size(); ++i) EXPECT_EQ(target.heights[i], t.rows) << t.width;
    EXPECT_LE(target.heights.back(), t.rows);
  }
}

TEST_F(Leader, TallPagesBurnBandByBandAsOverTheWholeImage) {
  // Over 500 rows the page burns strip by strip, band by band, only where the operations reach:
  // the heads beside the lines burn as over the whole image.
  Load(rastertest::Page(1, 0xFF, 300, 1300));
  GetFrameOptions().leaderHeight = 3;
  auto whole = PageDib().Duplicate(nullptr);
  const POINT a[3] = {{40, 480}, {150, 560}, {280, 560}}, b[3] = {{260, 1020}, {60, 700}, {20, 700}};
  for (auto [type, points] : {std::pair{0, a}, std::pair{3, b}}) {
    auto e = Make(type, 3, points);
    ASSERT_TRUE(e->Finish());
    // Both leaders are burnt one after the other into the same bitmap, in the order they are added
    // to the document. This comes before release, which leaves e empty.
    ASSERT_TRUE(e->RenderImage(whole.get(), nullptr));
    ASSERT_TRUE(doc.AddEdit(e.release()));
  }
  auto strips = doc.RenderEditedImage(0, nullptr, nullptr);
  ASSERT_TRUE(strips);
  // Comparing inside EXPECT_TRUE keeps a mismatch from printing both images byte by byte.
  EXPECT_TRUE(rastertest::Bytes(*strips) == rastertest::Bytes(*whole));
}

TEST_F(Leader, ALeaderWhollyOffThePageFinishesOffTheImage) {
  Load(rastertest::Page(8, 0xFF, kW, kH));
  const POINT away[3] = {{500, 400}, {560, 420}, {600, 420}};
  for (int type : {0, 4, 7, 8}) {
    auto e = Make(type, 3, away);
    // Set beforehand so that a 0 afterwards can only come from Finish. The plain line is left out
    // of that check because it keeps the line's own finish.
    e->onImage = 1;
    e->Finish();
    if (type != 8) EXPECT_EQ(e->onImage, 0) << type;
    EXPECT_EQ(rastertest::Bytes(*Burnt(*e)), rastertest::Bytes(PageDib())) << type;
  }
}

}  // namespace
