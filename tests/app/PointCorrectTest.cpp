// The four-point and two-point corrections of the main view headless: the clicks and their
// refusals, the frame the dialog is given, the result against the engine run alone, the crops,
// the two-point arithmetic (long pages included) and the peer's distortion straightened again.

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "app/CommandIds.h"
#include "app/FrameOptions.h"
#include "app/JoinDialogs.h"
#include "app/QUILLARNView.h"
#include "imageops/image/4PCorrect.h"
#include "tests/app/AppTestSupport.h"
#include "tests/app/ViewTestSupport.h"

namespace {

using namespace kelda;

int Gradient(int x, int y) { return (x / 10 * 7 + y / 10 * 3) % 200 + 20; }

class PointCorrect : public viewtest::ViewFixture {
 protected:
  PointCorrect() { GetFrameOptions() = FrameOptions{}; }
  ~PointCorrect() override {
    joindialogs::SetPointCorrectDialogs({}, {});
    GetFrameOptions() = FrameOptions{};
    ui::ClipCursor(nullptr);
  }
  void Clicks(std::initializer_list<POINT> points) {
    for (const POINT& p : points) view->ToolOnLButtonDown(0, p);
  }
  img::CDib& Page() { return *view->GetCurrentDib(); }
};

TEST_F(PointCorrect, FourPointClicksFrameAndResult) {
  AddPage(apptest::Grey(500, 400, Gradient));
  Show(300, 240);
  doc.SetBackgroundValue(255);
  img::CDib* before = &Page();
  // Refused clicks only beep: the first point again, a second one left of and below the first,
  // a later one on an earlier point.
  view->OnCmdMsg(ID_TOOL_4POINT, ui::kCommand);
  ASSERT_EQ(view->GetToolState(), 10);
  Clicks({POINT{50, 350}});
  int beeps = h.Beeps();
  Clicks({POINT{50, 350}, POINT{40, 360}});
  EXPECT_EQ(h.Beeps(), beeps + 2);
  EXPECT_EQ(view->GetToolState(), 11);
  Clicks({POINT{450, 350}, POINT{50, 350}, POINT{450, 50}, POINT{450, 350}});
  EXPECT_EQ(h.Beeps(), beeps + 4);
  EXPECT_EQ(view->GetToolState(), 13);

  // An axis-parallel 400 x 300 rectangle: that frame at the lower left; Cancel changes nothing.
  joindialogs::FourPointFrame seen;
  int dpi = 0;
  joindialogs::SetPointCorrectDialogs(
      [&](int resolution, joindialogs::FourPointFrame* f) {
        seen = *f;
        dpi = resolution;
        return FALSE;
      },
      {});
  Clicks({POINT{50, 50}});
  EXPECT_EQ(view->GetToolState(), 0);
  EXPECT_EQ((std::vector<int>{seen.x, seen.y, seen.width, seen.length, dpi}), (std::vector<int>{50, 50, 400, 300, 200}));
  EXPECT_EQ(&Page(), before);

  // A slanted quadrilateral onto the dialog's frame: the engine's own result, the page's size;
  // with crop exactly the frame's part on the page (Y = 0: its lower edge on the bottom row).
  const POINT corners[4] = {{60, 340}, {440, 360}, {430, 40}, {70, 60}};
  struct Case {
    joindialogs::FourPointFrame frame;
    SIZE size;
  };
  const Case cases[] = {
      {{50, 50, 400, 300, FALSE}, {500, 400}},
      {{50, 50, 400, 300, TRUE}, {400, 300}},
      {{300, 0, 400, 150, TRUE}, {200, 150}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.frame.x);
    joindialogs::SetPointCorrectDialogs(
        [&](int, joindialogs::FourPointFrame* f) {
          *f = c.frame;
          return TRUE;
        },
        {});
    view->OnCmdMsg(ID_TOOL_4POINT, ui::kCommand);
    Clicks({corners[0], corners[1], corners[2], corners[3]});
    ASSERT_NE(&Page(), before);
    EXPECT_EQ(Page().GetWidth(), c.size.cx);
    EXPECT_EQ(Page().GetHeight(), c.size.cy);
    EXPECT_EQ(GetFrameOptions().fourPointCrop, c.frame.crop ? 1 : 0);
    imgops::C4PCorrect8Bpp engine;
    for (int i = 0; i < 4; ++i) engine.corners[i] = corners[i];
    engine.targetRect = RECT{c.frame.x, 400 - c.frame.y, c.frame.x + c.frame.width, 400 - c.frame.y - c.frame.length};
    engine.fillValue = 255;
    ASSERT_TRUE(engine.Prepare(before));
    std::unique_ptr<img::CDib> alone = engine.Correct(before, nullptr);
    ASSERT_TRUE(alone);
    const auto got = apptest::Rows(Page()), all = apptest::Rows(*alone);
    const int left = std::max(0, c.frame.x), top = c.frame.crop ? 400 - c.frame.y - c.frame.length : 0;
    int wrong = 0;
    for (int y = 0; y < c.size.cy; ++y)
      for (int x = 0; x < c.size.cx; ++x)
        wrong += got[size_t(y)][size_t(x)] != all[size_t(y + top)][size_t(x + (c.frame.crop ? left : 0))];
    EXPECT_EQ(wrong, 0);
    view->OnCmdMsg(ID_TOOL_UNDO, ui::kCommand);
    ASSERT_EQ(&Page(), before);
  }
}

TEST_F(PointCorrect, FourPointFrameSizeFollowsTheSecondCorner) {
  struct Case {
    POINT p2;
    int width, length;
  };
  // P1 (100, 100), P4 (100, 40): |P1P4| = 60.
  const Case cases[] = {
      {{400, 100}, 300, 60},   // to the right
      {{400, 50}, 304, 60},    // right and above
      {{100, 20}, 60, 80},     // straight above: swapped
      {{150, 150}, 60, 70},    // right, as far below as right: swapped
      {{180, 140}, 89, 60},    // right, less below than right
  };
  for (const Case& c : cases) {
    int w = 0, l = 0;
    CQUILLARNView::FourPointFrameSize(POINT{100, 100}, c.p2, POINT{100, 40}, &w, &l);
    EXPECT_EQ((std::vector<int>{w, l}), (std::vector<int>{c.width, c.length})) << c.p2.x << "," << c.p2.y;
  }
}

TEST_F(PointCorrect, TwoPointPlans) {
  struct Case {
    const char* what;
    POINT a, b;
    int newLength;
    BOOL skew, keep;
    bool nothing;
    int64_t w, h;
    bool canvas, crop;
    int64_t shift;
  };
  // A 1000 x 800 page.
  const Case cases[] = {
      {"twice, both off", {100, 400}, {300, 400}, 400, FALSE, FALSE, false, 2000, 1600, true, false, 0},
      {"twice, size kept", {100, 400}, {300, 400}, 400, FALSE, TRUE, false, 2000, 1600, false, false, 0},
      {"half", {100, 400}, {300, 400}, 100, FALSE, FALSE, false, 500, 400, false, true, 0},
      {"slant lifted", {0, 0}, {1000, 10}, 1000, TRUE, FALSE, false, 1000, 800, false, false, 10},
      {"vertical, slant on", {200, 100}, {200, 600}, 500, TRUE, FALSE, true, 0, 0, false, false, 0},
      {"steep, lower side", {200, 600}, {210, 100}, 500, TRUE, FALSE, false, 1000, 800, false, false, -16},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto plan = CQUILLARNView::PlanTwoPoint(c.a, c.b, 1000, 800, c.newLength, c.skew, c.keep);
    ASSERT_TRUE(plan.ok);
    EXPECT_EQ(bool(plan.nothingToDo), c.nothing);
    if (c.nothing) continue;
    EXPECT_EQ(plan.newWidth, c.w);
    EXPECT_EQ(plan.newHeight, c.h);
    EXPECT_EQ(bool(plan.canvas), c.canvas);
    EXPECT_EQ(bool(plan.crop), c.crop);
    EXPECT_EQ(plan.shift, c.shift);
  }
  const auto lifted = CQUILLARNView::PlanTwoPoint(POINT{0, 0}, POINT{1000, 10}, 1000, 800, 1000, TRUE, FALSE);
  EXPECT_EQ(lifted.corners[1].y, 800 + 10);
  EXPECT_EQ(lifted.corners[2].y, 10);
  EXPECT_EQ(lifted.corners[0].y, 800);
  const auto half = CQUILLARNView::PlanTwoPoint(POINT{100, 400}, POINT{300, 400}, 1000, 800, 101, FALSE, FALSE);
  EXPECT_EQ(half.newWidth, 505);
  EXPECT_EQ(half.cropRect.right - half.cropRect.left, half.newWidth);
  EXPECT_EQ(half.cropRect.bottom - half.cropRect.top, half.newHeight);

  // A long page: the products pass 2^31, the sizes do not.
  const auto big = CQUILLARNView::PlanTwoPoint(POINT{0, 0}, POINT{44000, 0}, 25800, 36000, 88000, FALSE, FALSE);
  ASSERT_TRUE(big.ok);
  EXPECT_EQ(big.newWidth, 51600);
  EXPECT_EQ(big.newHeight, 72000);
  EXPECT_EQ(big.dest.right, 51600);
  // A new size below one pixel or past int is refused.
  EXPECT_FALSE(CQUILLARNView::PlanTwoPoint(POINT{0, 0}, POINT{44000, 0}, 25800, 36000, 1, FALSE, FALSE).ok);
  EXPECT_FALSE(CQUILLARNView::PlanTwoPoint(POINT{0, 0}, POINT{3, 0}, 30000, 30000, 600000, FALSE, FALSE).ok);
}

TEST_F(PointCorrect, TwoPointCommandScalesThePage) {
  AddPage(apptest::Grey(200, 100, Gradient));
  Show(300, 240);
  doc.SetBackgroundValue(255);
  img::CDib* before = &Page();
  joindialogs::TwoPointLength answer;
  int measured = 0;
  joindialogs::SetPointCorrectDialogs({}, [&](int, joindialogs::TwoPointLength* l) {
    measured = l->measured;
    const int m = l->measured;
    *l = answer;
    l->measured = m;
    return TRUE;
  });
  view->OnCmdMsg(ID_TOOL_2POINT, ui::kCommand);
  ASSERT_EQ(view->GetToolState(), 14);
  Clicks({POINT{50, 50}});
  const int beeps = h.Beeps();
  Clicks({POINT{50, 50}});
  EXPECT_EQ(h.Beeps(), beeps + 1);
  EXPECT_EQ(view->GetToolState(), 15);
  answer.length = 100;
  Clicks({POINT{100, 50}});
  EXPECT_EQ(measured, 50);
  EXPECT_EQ(Page().GetWidth(), 400);
  EXPECT_EQ(Page().GetHeight(), 200);
  EXPECT_EQ(GetFrameOptions().twoPointSizeFix, 0);
  // The content scaled by two about the centre: a block of the source at twice its place.
  EXPECT_EQ(apptest::Rows(Page())[2 * 35 + 1][2 * 65 + 1], Gradient(65, 35));
  view->OnCmdMsg(ID_TOOL_UNDO, ui::kCommand);
  ASSERT_EQ(&Page(), before);
  // Kept size: the page stays 200 x 100 and the setting is stored.
  answer.keepSize = TRUE;
  view->OnCmdMsg(ID_TOOL_2POINT, ui::kCommand);
  Clicks({POINT{50, 50}, POINT{100, 50}});
  EXPECT_EQ(Page().GetWidth(), 200);
  EXPECT_EQ(GetFrameOptions().twoPointSizeFix, 1);
  view->OnCmdMsg(ID_TOOL_UNDO, ui::kCommand);
  // Nothing to do: the same length on a vertical line leaves the page without a step back.
  answer = joindialogs::TwoPointLength{};
  answer.length = 50;
  answer.correctSkew = TRUE;
  view->OnCmdMsg(ID_TOOL_2POINT, ui::kCommand);
  Clicks({POINT{70, 20}, POINT{70, 70}});
  EXPECT_EQ(&Page(), before);
  EXPECT_FALSE(doc.HasToolUndo());
}

// A grid distorted by the peer's bilinear forward mapping with known corners: the command given
// those corners puts the grid's crossings back within a pixel.
TEST_F(PointCorrect, FourPointStraightensThePeersDistortion) {
  if (std::system("convert -version >/dev/null 2>&1") != 0) GTEST_SKIP() << "convert is not installed";
  const int w = 320, hgt = 240;
  const auto grid = [](int x, int y) { return (std::abs(x % 40 - 20) <= 1 || std::abs(y % 40 - 20) <= 1) ? 0 : 255; };
  const std::string dir = ::testing::TempDir(), in = dir + "/grid.pgm", out = dir + "/grid_distorted.pgm";
  {
    std::string pgm = "P5\n" + std::to_string(w) + " " + std::to_string(hgt) + "\n255\n";
    for (int y = 0; y < hgt; ++y)
      for (int x = 0; x < w; ++x) pgm += char(grid(x, y));
    std::ofstream(in, std::ios::binary) << pgm;
  }
  // The page's corners go to these points (lower left, lower right, upper right, upper left).
  const POINT to[4] = {{20, 225}, {300, 230}, {290, 10}, {30, 20}};
  std::ostringstream command;
  command << "convert " << in << " -virtual-pixel white -distort BilinearForward '0,0 " << to[3].x << "," << to[3].y
          << " " << w << ",0 " << to[2].x << "," << to[2].y << " " << w << "," << hgt << " " << to[1].x << ","
          << to[1].y << " 0," << hgt << " " << to[0].x << "," << to[0].y << "' -depth 8 pgm:" << out
          << " 2>/dev/null";
  ASSERT_EQ(std::system(command.str().c_str()), 0);
  std::stringstream data;
  data << std::ifstream(out, std::ios::binary).rdbuf();
  const std::string pgm = data.str();
  ASSERT_GT(pgm.size(), size_t(w * hgt));
  const std::string pixels = pgm.substr(pgm.size() - size_t(w * hgt));
  AddPage(apptest::Grey(w, hgt, [&](int x, int y) { return BYTE(pixels[size_t(y * w + x)]); }));
  Show(300, 240);
  joindialogs::SetPointCorrectDialogs(
      [&](int, joindialogs::FourPointFrame* f) {
        *f = joindialogs::FourPointFrame{0, 0, w, hgt, FALSE};
        return TRUE;
      },
      {});
  view->OnCmdMsg(ID_TOOL_4POINT, ui::kCommand);
  Clicks({to[0], to[1], to[2], to[3]});
  ASSERT_EQ(Page().GetWidth(), w);
  // Each crossing of the straight grid has a dark pixel within one pixel of it, and light beside.
  const auto missed = [&](const std::vector<std::vector<BYTE>>& rows) {
    int n = 0;
    for (int y = 20; y < hgt; y += 40)
      for (int x = 20; x < w; x += 40) {
        int darkest = 255;
        for (int dy = -1; dy <= 1; ++dy)
          for (int dx = -1; dx <= 1; ++dx) darkest = std::min<int>(darkest, rows[size_t(y + dy)][size_t(x + dx)]);
        n += darkest > 100 || rows[size_t(y + 6)][size_t(x + 6)] < 200;
      }
    return n;
  };
  std::vector<std::vector<BYTE>> distorted{size_t(hgt), std::vector<BYTE>(size_t(w))};
  for (int y = 0; y < hgt; ++y)
    for (int x = 0; x < w; ++x) distorted[size_t(y)][size_t(x)] = BYTE(pixels[size_t(y * w + x)]);
  EXPECT_GT(missed(distorted), 10);
  EXPECT_EQ(missed(apptest::Rows(Page())), 0);
}

}  // namespace
