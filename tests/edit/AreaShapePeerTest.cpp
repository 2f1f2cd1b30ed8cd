// The area figures' row spans filled into an image beside ImageMagick's drawing of the same
// figure without anti-aliasing: rectangles exactly, random polygons (self-crossing ones too, even-
// odd rule) differing only within one pixel of the peer's outline or of a vertex, ellipses covering the same area within 1 %.
// Skips where ImageMagick is missing.

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "edit/tools/VEditToolArrowLine.h"
#include "edit/tools/VEditToolEllipse.h"
#include "edit/tools/VEditToolPolygon.h"
#include "edit/tools/VEditToolRect.h"
#include "tests/edit/ShapeTestSupport.h"
#include "tests/filters/FilterTestUtil.h"

namespace {

using kelda::CVEditTool;

bool HaveConvert() {
  const char* path = std::getenv("PATH");
  std::stringstream dirs(path ? path : "");
  for (std::string dir; std::getline(dirs, dir, ':');)
    if (!dir.empty() && access((dir + "/convert").c_str(), X_OK) == 0) return true;
  return false;
}

class AreaPeer : public shapetest::ShapeFixture {
 protected:
  void SetUp() override {
    if (!HaveConvert()) GTEST_SKIP() << "ImageMagick's convert is not installed";
  }
  // One row per image row: 1 where ImageMagick filled the pixel.
  std::vector<std::vector<int>> Peer(const std::string& draw, bool evenOdd = false) {
    std::vector<std::string> argv = {"convert", "-size", std::to_string(kPageW) + "x" + std::to_string(kPageH),
                                     "xc:black", "+antialias", "-fill", "white", "-stroke", "none"};
    argv.insert(argv.end(), {"-draw", (evenOdd ? "fill-rule evenodd " : "") + draw, "-depth", "8", "pgm:-"});
    std::string data;
    std::vector<std::vector<int>> rows;
    if (!flt::test::RunTool(argv, &data)) {
      ADD_FAILURE() << "convert failed for " << draw;
      return rows;
    }
    flt::test::RgbImage out;
    if (!flt::test::ParsePnm(data, &out) || out.width != unsigned(kPageW) || out.height != unsigned(kPageH)) {
      ADD_FAILURE() << "ImageMagick gave no page-sized image";
      return rows;
    }
    rows.assign(kPageH, std::vector<int>(kPageW, 0));
    for (int y = 0; y < kPageH; ++y)
      for (int x = 0; x < kPageW; ++x) rows[y][x] = out.rgb[(size_t(y) * kPageW + x) * 3] > 127;
    return rows;
  }
  // The figure's spans filled in, as an operation burns them.
  std::vector<std::vector<int>> Ours(CVEditTool& shape) {
    std::vector<std::vector<int>> rows(kPageH, std::vector<int>(kPageW, 0));
    for (int y = 0; y < kPageH; ++y) {
      auto spans = shape.GetRowSpans(y);
      if (!spans) continue;
      for (size_t k = 0; k + 1 < spans->size(); k += 2)
        for (int x = (*spans)[k]; x < (*spans)[k + 1]; ++x) rows[y][x] = rows[y][x] ^ 1;
    }
    return rows;
  }
  static std::vector<int> Ends(const std::vector<int>& row) {
    std::vector<int> ends;
    int previous = 0;
    for (int x = 0; x <= static_cast<int>(row.size()); ++x) {
      const int v = x < static_cast<int>(row.size()) ? row[x] : 0;
      if (v != previous) ends.push_back(x);
      previous = v;
    }
    return ends;
  }
  static std::string Dump(const std::vector<std::vector<int>>& a, const std::vector<std::vector<int>>& b, int y) {
    std::string t;
    for (int r = std::max(0, y - 2); r <= std::min(kPageH - 1, y + 2); ++r) {
      t += "\n row " + std::to_string(r) + " ours";
      for (int e : Ends(a[r])) t += " " + std::to_string(e);
      t += " | peer";
      for (int e : Ends(b[r])) t += " " + std::to_string(e);
    }
    return t;
  }
  static void ExpectWithinOnePixel(const std::vector<std::vector<int>>& ours, const std::vector<std::vector<int>>& peer,
                                   const std::vector<POINT>& pts, const std::string& what) {
    // Where the two differ, the pixel lies within one pixel (across, down or diagonally) of an
    // outline, the peer's or ours: along a shallow edge a row's end may move far across while the outline
    // stays within a pixel.
    for (int y = 0; y < kPageH; ++y)
      for (int x = 0; x < kPageW; ++x) {
        if (ours[y][x] == peer[y][x]) continue;
        bool onOutline = false;
        // At a vertex the row through it counts the vertex twice: a one-pixel span or gap there.
        for (POINT v : pts) onOutline = onOutline || (std::abs(v.x - x) <= 1 && std::abs(v.y - y) <= 1);
        // Two edges crossing the row within a pixel of each other: a sliver one rule keeps as a
        // one-pixel span or gap and the other merges.
        for (const auto* rows : {&ours, &peer}) {
          const std::vector<int>& r = (*rows)[y];
          if (x > 0 && x + 1 < kPageW && r[x - 1] != r[x] && r[x + 1] != r[x]) onOutline = true;
        }
        for (const auto* rows : {&ours, &peer})
          for (int dy = -1; dy <= 1 && !onOutline; ++dy)
            for (int dx = -1; dx <= 1 && !onOutline; ++dx) {
              const int u = x + dx, v = y + dy;
              if (u >= 0 && v >= 0 && u < kPageW && v < kPageH && (*rows)[v][u] != (*rows)[y][x]) onOutline = true;
            }
        ASSERT_TRUE(onOutline) << what << " pixel " << x << "," << y << Dump(ours, peer, y);
      }
  }
  shapetest::TestEdit edit{&view};
};

TEST_F(AreaPeer, RectangleSpansEqualThePeersRectangle) {
  const RECT boxes[] = {{10, 20, 50, 60}, {0, 0, 1, 1}, {3, 290, 397, 300}, {120, 7, 121, 250}};
  for (const RECT& r : boxes) {
    auto* shape = new kelda::CVEditToolRect(&edit);
    edit.shape = shape;
    shape->SetBoundRect(r);
    std::ostringstream draw;
    draw << "rectangle " << r.left << "," << r.top << " " << r.right - 1 << "," << r.bottom - 1;
    const auto peer = Peer(draw.str());
    ASSERT_FALSE(peer.empty());
    EXPECT_EQ(Ours(*shape), peer) << draw.str();
    delete shape;
    edit.shape = nullptr;
  }
}

TEST_F(AreaPeer, RandomPolygonSpanEndsWithinOnePixel) {
  std::mt19937 random(20261217);
  for (int run = 0; run < 24; ++run) {
    const int n = 3 + static_cast<int>(random() % 48);
    std::vector<POINT> pts;
    std::ostringstream draw;
    draw << "polygon";
    for (int i = 0; i < n; ++i) {
      const POINT p{static_cast<LONG>(5 + random() % (kPageW - 10)), static_cast<LONG>(5 + random() % (kPageH - 10))};
      pts.push_back(p);
      // The peer samples a pixel at its centre, half a pixel below the row where the spans cut
      // it: the vertices are moved by that half pixel so that both cut the same line.
      draw << " " << p.x << "," << p.y + 0.5;
    }
    pts.push_back(pts.front());
    auto* shape = new kelda::CVEditToolPolygon(&edit);
    edit.shape = shape;
    shape->SetPoints(pts);
    const auto ours = Ours(*shape);
    const auto peer = Peer(draw.str(), true);
    ASSERT_FALSE(peer.empty());
    ExpectWithinOnePixel(ours, peer, pts, "run " + std::to_string(run) + " (" + std::to_string(n) + " vertices)");
    delete shape;
    edit.shape = nullptr;
  }
}

TEST_F(AreaPeer, EllipsesCoverThePeersAreaWithinOnePercent) {
  // Figures of at least 100 pixels a side: the spans' truncated half widths lose about one pixel a
  // row, which small figures cannot hide within 1 %.
  const RECT boxes[] = {{50, 40, 250, 160}, {10, 10, 150, 290}, {100, 50, 300, 250}, {0, 0, 400, 300}};
  for (const RECT& r : boxes) {
    auto* shape = new kelda::CVEditToolEllipse(&edit);
    edit.shape = shape;
    shape->SetPrevRect(POINT{r.left, r.top}, POINT{r.right, r.bottom});
    const int hw = (r.right - r.left) / 2, hh = (r.bottom - r.top) / 2;
    std::ostringstream draw;
    // Radii half a pixel short: the peer covers the pixels its outline touches.
    draw << "ellipse " << r.left + hw - 0.5 << "," << r.top + hh << " " << hw - 0.5 << "," << hh - 0.5 << " 0,360";
    const auto peer = Peer(draw.str());
    ASSERT_FALSE(peer.empty());
    const auto ours = Ours(*shape);
    long a = 0, b = 0;
    for (int y = 0; y < kPageH; ++y)
      for (int x = 0; x < kPageW; ++x) a += ours[y][x], b += peer[y][x];
    EXPECT_NEAR(static_cast<double>(a) / b, 1.0, 0.01) << draw.str() << ": " << a << " against " << b;
    delete shape;
    edit.shape = nullptr;
  }
}

TEST_F(AreaPeer, FilledHeadSpansWithinOnePixel) {
  const POINT tip{200, 150};
  const POINT seconds[] = {{380, 270}, {30, 40}, {350, 150}, {200, 10}, {60, 280}, {390, 20}};
  for (POINT second : seconds)
    for (bool diamond : {false, true}) {
      kelda::CVEditToolArrowLine* shape =
          diamond ? new kelda::CVEditToolArrowLine2(&edit) : new kelda::CVEditToolArrowLine(&edit);
      edit.shape = shape;
      shape->SetHeadSize(60, 40);
      shape->SetPenWidth(9);
      shape->SetLine(tip.x, tip.y, second.x, second.y);
      std::ostringstream draw;
      draw << "polygon";
      for (POINT p : shape->GetPoints()) draw << " " << p.x << "," << p.y + 0.5;
      const auto peer = Peer(draw.str(), true);
      ASSERT_FALSE(peer.empty());
      ExpectWithinOnePixel(Ours(*shape), peer, shape->GetPoints(), draw.str());
      delete shape;
      edit.shape = nullptr;
    }
}

}  // namespace
