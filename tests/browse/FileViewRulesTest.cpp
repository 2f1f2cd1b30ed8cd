// The thumbnail pane's rules apart from a window: grid layout and hit test, the selection with
// Shift, Ctrl and neither, the external tools' argument vectors (also through a real program),
// and the rename that never replaces.

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "browse/BrowseGrid.h"
#include "browse/ToolCommand.h"
#include "platform/core/Process.h"
#include "platform/shell/FileOperations.h"
#include "tests/platform/TestFolder.h"

namespace browse {
namespace {

// Checks the pure rules by feeding tables of literal cases to free functions, with no window
// involved. The grid cases share the cell sizes below, and the selection cases keep their state in
// a small struct that the click functions change and the test then reads back. The argument,
// script and rename tests go from strings to real processes and files, each working inside a
// scratch folder of its own.
constexpr int kGap = 10;
// A cell's pitch counts its leading gap. Cell 0 covers x from 10 to 117, the gap runs from 118 to
// 127, and cell 1 starts at 128.
constexpr int kW = kGap + 80 + 28;  // 118
constexpr int kH = kGap + 80 + 53;  // 143

TEST(BrowseGrid, LayoutAndHitTest) {
  // Narrower than a cell: one column; no images: one empty row.
  GridLayout narrow = LayoutGrid(50, kW, kH, kGap, 5);
  EXPECT_EQ(narrow.columns, 1);
  EXPECT_EQ(narrow.rows, 5);
  // Four columns need 10 + 4 * 118 = 482 pixels and a fifth would need 600, so 500 gives four.
  GridLayout empty = LayoutGrid(500, kW, kH, kGap, 0);
  EXPECT_EQ(empty.columns, 4);
  EXPECT_EQ(empty.rows, 1);
  EXPECT_EQ(empty.totalWidth, kGap + 4 * kW);
  EXPECT_EQ(empty.totalHeight, kH + kGap);
  // The point lies where a first cell would be, yet with no images there is nothing to hit.
  EXPECT_EQ(HitTestGrid(empty, kW, kH, kGap, 0, 20, 20), -1);

  // Ten images fill two rows of four and leave 8 and 9 in the third.
  const GridLayout g = LayoutGrid(500, kW, kH, kGap, 10);  // 4 columns, 3 rows
  EXPECT_EQ(g.rows, 3);
  struct Case {
    int x, y, index;
  } cases[] = {
      {5, 50, -1},                   // left gap
      {50, 5, -1},                   // top gap
      {kGap, kGap, 0},               // first cell's corner
      {kW - 1, kGap, 0},             // its last column of pixels
      {kW + 5, kGap, -1},            // the gap between cells
      {kGap + kW, kGap, 1},          // the next cell
      {kGap + 3 * kW + 5, kGap, 3},  // last column
      {kGap + 4 * kW + 2, 20, -1},   // beyond the last column
      {kGap + kW, kGap + 2 * kH, 9},
      {kGap + 2 * kW, kGap + 2 * kH, -1},  // past the last cell
  };
  // The point right of the fourth column must miss, or it would be taken for a cell of the next
  // row. The last case is column 2 of row 2, which would be index 10 and equals the image count.
  for (const Case& c : cases) EXPECT_EQ(HitTestGrid(g, kW, kH, kGap, 10, c.x, c.y), c.index) << c.x << "," << c.y;

  int first = 0;
  int last = 0;
  // The band from 148 to 291 touches rows 1 and 2. The range starts at cell 4, and its end is one
  // past the last cell, held to the 10 images instead of the 12 places.
  VisibleCells(g, kH, 10, kH + 5, 2 * kH + 5, first, last);
  EXPECT_EQ(first, 4);
  EXPECT_EQ(last, 10);
  VisibleCells(g, kH, 10, 0, 20, first, last);
  EXPECT_EQ(first, 0);
  EXPECT_EQ(last, 4);
}

// Owns what a SelectionRef refers to, so that a test can set up a selection, pass it on and see
// the changes here.
struct Sel {
  explicit Sel(int n) : thumbs(static_cast<size_t>(n)) {}
  SelectionRef ref() { return {thumbs, current, selected}; }
  // One character a thumbnail, so a whole selection compares as a single string.
  std::string flags() const {
    std::string s;
    for (const CThumbnail& t : thumbs) s += t.m_bSelected ? '1' : '0';
    return s;
  }
  // Clears the old flags and count first, so one Sel serves several steps. The indices must differ
  // from each other, since each one raises the count.
  void select(std::initializer_list<int> ix, int cur) {
    for (CThumbnail& t : thumbs) t.m_bSelected = FALSE;
    selected = 0;
    for (int i : ix) {
      thumbs[static_cast<size_t>(i)].m_bSelected = TRUE;
      ++selected;
    }
    current = cur;
  }
  std::vector<CThumbnail> thumbs;
  // -1 means that there is no current thumbnail.
  int current = -1;
  int selected = 0;
};

TEST(BrowseGrid, SelectionRules) {
  // The current index is not always a selected one. Shift leaves it where it was, even at -1, and
  // Ctrl on one of three selected moves it to the thumbnail just deselected.
  struct Case {
    const char* what;
    std::vector<int> before;
    int current;
    int click;
    bool shift, ctrl;
    const char* after;
    int currentAfter;
    bool changed;
  } cases[] = {
      {"shift, no current: from the first", {}, -1, 3, true, false, "11110", -1, true},
      {"shift from current backwards", {4}, 4, 2, true, false, "00111", 4, true},
      {"ctrl on the only selected", {2}, 2, 2, false, true, "00100", 2, false},
      {"ctrl adds", {2}, 2, 4, false, true, "00101", 4, true},
      {"ctrl with two leaves the other current", {1, 3}, 3, 3, false, true, "01000", 1, true},
      {"ctrl with three toggles and moves", {0, 1, 3}, 3, 1, false, true, "10010", 1, true},
      {"plain on current does nothing", {2}, 2, 2, false, false, "00100", 2, false},
      {"plain moves", {2}, 2, 0, false, false, "10000", 0, true},
      {"plain with several clears", {1, 2}, 2, 2, false, false, "00100", 2, true},
  };
  for (const Case& c : cases) {
    Sel s(5);
    s.thumbs.assign(5, CThumbnail());
    for (int i : c.before) {
      s.thumbs[static_cast<size_t>(i)].m_bSelected = TRUE;
      ++s.selected;
    }
    s.current = c.current;
    EXPECT_EQ(ClickSelect(s.ref(), c.click, c.shift, c.ctrl), c.changed) << c.what;
    EXPECT_EQ(s.flags(), c.after) << c.what;
    EXPECT_EQ(s.current, c.currentAfter) << c.what;
    const std::string flags = s.flags();
    // The count is kept apart from the flags, so it is compared with a recount after each click.
    EXPECT_EQ(s.selected, static_cast<int>(std::count(flags.begin(), flags.end(), '1'))) << c.what;
  }
  // A click in a gap changes nothing.
  Sel g(3);
  g.select({1}, 1);
  EXPECT_FALSE(ClickSelect(g.ref(), -1, false, false));
  EXPECT_EQ(g.flags(), "010");

  // Right button: a single selection moves, several stay.
  Sel r(4);
  r.select({1}, 1);
  EXPECT_TRUE(RightClickSelect(r.ref(), 3));
  EXPECT_EQ(r.flags(), "0001");
  EXPECT_EQ(r.current, 3);
  r.select({0, 2}, 2);
  // Thumbnail 3 is outside the selection of 0 and 2, and still the click neither adds it nor
  // clears the others.
  EXPECT_FALSE(RightClickSelect(r.ref(), 3));
  EXPECT_EQ(r.flags(), "1010");
}

TEST(ToolCommand, Arguments) {
  using V = std::vector<std::string>;
  struct Case {
    const char* params;
    const char* path;
    V argv;
  } cases[] = {
      {"/s %F %d", "/tmp/a b.tif", {"tool", "/s", "/tmp/a b.tif", "%d"}},
      {"/s %F %d", "", {"tool", "/s", "%d"}},
      {"\"%F\"", "/x/y.tif", {"tool", "/x/y.tif"}},
      {"-o \"two words\" end%", "", {"tool", "-o", "two words", "end%"}},
      {"a\\\"b c\\\\\"d e\"", "", {"tool", "a\"b", "c\\d e"}},
      {"pre%Fpost %f %%F", "P", {"tool", "prePpost", "%f", "%%F"}},
      {"", "/p", {"tool"}},
  };
  // A path with a blank stays one argument, and an argument that is only %F disappears when the
  // path is empty. A backslash before a quote makes the quote literal, while two give one
  // backslash and let the quote open a quoted part.
  for (const Case& c : cases) EXPECT_EQ(ToolArguments("tool", c.params, c.path), c.argv) << c.params;
}

TEST(ToolCommand, HostilePathReachesToolUnchanged) {
  TestFolder dir;
  ASSERT_FALSE(dir.path().empty());
  const std::filesystem::path script = dir.path() / "echoargs";
  {
    // The inner block closes the stream before the script is run, since a file still open for
    // writing can be refused for execution.
    std::ofstream out(script);
    // The brackets show where each argument starts and ends, so a split path would appear as
    // several lines.
    out << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"[$a]\"; done > args.txt\n";
  }
  ASSERT_EQ(chmod(script.c_str(), 0755), 0);
  // A shell given this text would break it at the blanks and run the touch, which would leave a
  // file in the working folder.
  const std::string path = dir.path().string() + "/we\"ird 'na;me $(touch pwned) .tif";
  plat::SpawnOptions options;
  // The script writes args.txt by a relative name, so it has to run in this folder.
  options.workingFolder = dir.path();
  const plat::SpawnResult r = plat::Spawn(ToolArguments(script.string(), "-x %F", path), options);
  ASSERT_TRUE(r.started);
  EXPECT_TRUE(r.exited);
  std::ifstream in(dir.path() / "args.txt");
  std::stringstream text;
  text << in.rdbuf();
  EXPECT_EQ(text.str(), "[-x]\n[" + path + "]\n");
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "pwned"));
}

TEST(FileOperations, RenameNeverReplaces) {
  TestFolder dir;
  ASSERT_FALSE(dir.path().empty());
  const std::string a = (dir.path() / "a.tif").string();
  const std::string b = (dir.path() / "b.tif").string();
  const std::string c = (dir.path() / "c.tif").string();
  // The temporary stream is closed at the end of the statement, so the content is on disk before
  // the rename.
  std::ofstream(a) << "A";
  std::ofstream(b) << "B";
  std::string error;
  EXPECT_FALSE(plat::RenameNoReplace(a, b, &error));
  EXPECT_FALSE(error.empty());
  // Reads a single word, enough for the one-letter contents, and gives an empty string when the
  // file is missing.
  auto content = [](const std::string& p) {
    std::ifstream in(p);
    std::string s;
    in >> s;
    return s;
  };
  EXPECT_EQ(content(a), "A");
  EXPECT_EQ(content(b), "B");
  EXPECT_TRUE(plat::RenameNoReplace(a, c));
  EXPECT_FALSE(std::filesystem::exists(a));
  EXPECT_EQ(content(c), "A");
  EXPECT_FALSE(plat::RenameNoReplace(a, b));  // gone
}

}  // namespace
}  // namespace browse
