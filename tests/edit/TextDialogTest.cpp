// The text settings dialogs in the window harness: the size list with a stored size inserted,
// the range message, OK with an empty text, the face list against fontconfig's own listing and
// the face lookup, the direction's face twins, automatic fitting, the hidden strike-out, the
// position kept on the screen, help contexts, and the preview's samples where they belong.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "app/EditTextDialog.h"
#include "app/KeldaStrings.h"
#include "platform/raster/Gdi.h"
#include "platform/raster/Text.h"
#include "platform/ui/Window.h"
#include "platform/ui/test/Harness.h"

namespace {

using kelda::CEditTextDialog;
using kelda::CEditTextDialogEx;
using ui::test::DialogDriver;

// Written as UTF-8 bytes, so the name does not depend on how the compiler reads the source file.
const char kMincho[] = "\xEF\xBC\xAD\xEF\xBC\xB3 \xE6\x98\x8E\xE6\x9C\x9D";  // ＭＳ 明朝
const std::string kVerticalMincho = std::string("@") + kMincho;

// Collects the standard output of a shell command. fgets hands over at most 511 bytes at a time,
// so a longer line arrives in pieces that are simply joined again. If the pipe can't be opened the
// result is empty, which a caller can't tell from a command that printed nothing.
std::string Output(const std::string& command) {
  std::string out;
  FILE* p = popen(command.c_str(), "r");
  if (!p) return out;
  char buffer[512];
  while (fgets(buffer, sizeof buffer, p)) out += buffer;
  pclose(p);
  return out;
}

// Splits a listing with one font per line and comma-separated names into single names; the set
// merges names that several fonts share. "A,B\nA\n" gives {A, B}. A last line without a newline is
// still taken, and an empty line adds nothing.
std::set<std::string> Families(const std::string& listing) {
  std::set<std::string> out;
  size_t start = 0;
  while (start < listing.size()) {
    size_t end = listing.find('\n', start);
    if (end == std::string::npos) end = listing.size();
    const std::string line = listing.substr(start, end - start);
    for (size_t from = 0; from < line.size();) {
      size_t comma = line.find(',', from);
      if (comma == std::string::npos) comma = line.size();
      out.insert(line.substr(from, comma - from));
      from = comma + 1;
    }
    start = end + 1;
  }
  return out;
}

// Reads the list by selecting each row in turn and taking the item's text. The selection found at
// the start is put back, because the tests go on to check which row the dialog itself had chosen.
std::vector<std::string> Rows(ui::Dialog& d, uint32_t id) {
  std::vector<std::string> rows;
  const int keep = d.GetItemSel(id);
  for (int i = 0; i < d.GetItemCount(id); ++i) {
    d.SetItemSel(id, i);
    rows.push_back(d.GetItemText(id));
  }
  d.SetItemSel(id, keep);
  return rows;
}

// Fixes the screen at 1024 x 768, the size that the position test's numbers rely on, and registers
// the strings before a dialog is built.
class TextDialog : public ::testing::Test {
 protected:
  void SetUp() override {
    kelda::RegisterKeldaStrings();
    ui::Metrics m;
    m.screenWidth = 1024, m.screenHeight = 768;
    ui::SetMetrics(m);
  }
  // The metrics outlive the fixture, so the defaults are restored for whatever test runs next.
  void TearDown() override { ui::SetMetrics(ui::Metrics{}); }
  ui::test::Harness h;
};

// The list has 21 sizes of its own, and a stored size that is not among them is inserted in order
// as a 22nd row. So 13 lands in row 12 between "12" and "14", and 60 comes last in row 21 after
// "48", while 8 and 1 are found in the rows they already have.
TEST_F(TextDialog, SizeListInsertsTheStoredSize) {
  const struct {
    int size;
    int row;
  } cases[] = {{13, 12}, {60, 21}, {8, 7}, {1, 0}};
  for (const auto& c : cases) {
    CEditTextDialog dlg;
    dlg.m_nSize = c.size;
    // OK is disabled while the text is empty, so some text is needed for the click on OK to count.
    dlg.m_strText = "x";
    // The callback is registered first and runs inside DoModal below, which returns only once the
    // dialog is closed. An ASSERT that fails in it leaves the callback, not the test.
    h.OnModal(973, [&](DialogDriver& d) {
      const std::vector<std::string> rows = Rows(d.Dlg(), CEditTextDialog::IDC_SIZE);
      ASSERT_EQ(rows.size(), c.size == 13 || c.size == 60 ? 22u : 21u);
      EXPECT_EQ(rows[c.row], std::to_string(c.size));
      if (c.size == 13) {
        EXPECT_EQ(rows[11], "12");
        EXPECT_EQ(rows[13], "14");
      }
      if (c.size == 60) EXPECT_EQ(rows[20], "48");
      EXPECT_EQ(d.Dlg().GetItemSel(CEditTextDialog::IDC_SIZE), c.row);
      d.Click(ui::IDOK);
      // 60 can be shown in the list but is above the limit of 52, so OK leaves the dialog open and
      // Cancel has to end it.
      if (d.IsOpen()) d.Click(ui::IDCANCEL);
    });
    EXPECT_EQ(dlg.DoModal(), c.size <= 52 ? ui::IDOK : ui::IDCANCEL) << c.size;
  }
}

TEST_F(TextDialog, SizesOutOfRangeAndEmptyText) {
  CEditTextDialog dlg;
  dlg.m_strText = "abc";
  h.OnModal(973, [&](DialogDriver& d) {
    // One value just above the range, one that is no number and one just below the range.
    for (const char* size : {"53", "ab", "0"}) {
      // Cleared for each value, so that the count of one belongs to this click alone.
      h.Prompts().Clear();
      d.SetText(CEditTextDialog::IDC_SIZE, size);
      d.Click(ui::IDOK);
      ASSERT_EQ(h.Prompts().size(), 1u) << size;
      EXPECT_EQ(h.Prompts().Last().text, "1 から 52 までの整数を入力してください。");
      // The mask 0xF0 picks the icon out of the message box style and drops the button bits.
      EXPECT_EQ(h.Prompts().Last().style & 0xF0, uint32_t(ui::MB_ICONEXCLAMATION));
      EXPECT_TRUE(d.IsOpen()) << size;
      EXPECT_EQ(d.Focused(), uint32_t(CEditTextDialog::IDC_SIZE));
    }
    // The upper limit itself is accepted.
    d.SetText(CEditTextDialog::IDC_SIZE, "52");
    d.SetText(CEditTextDialog::IDC_TEXT, "");
    EXPECT_FALSE(d.Enabled(ui::IDOK));
    d.SetText(CEditTextDialog::IDC_TEXT, "Hello");
    EXPECT_TRUE(d.Enabled(ui::IDOK));
    d.Click(ui::IDOK);
  });
  EXPECT_EQ(dlg.DoModal(), ui::IDOK);
  EXPECT_EQ(dlg.m_nSize, 52);
  EXPECT_EQ(dlg.m_strText, "Hello");
}

TEST_F(TextDialog, FacesAndTheirLookup) {
  // The expected list is built apart from the dialog: every outline family, an "@" twin for each
  // family that covers Japanese, and the two Mincho names, which are expected whether or not they
  // are installed. Without fc-list only those two would remain and the comparison would fail.
  std::set<std::string> expected = Families(Output("fc-list :outline=true family"));
  for (const std::string& j : Families(Output("fc-list :outline=true:lang=ja family"))) expected.insert("@" + j);
  expected.insert(kMincho);
  expected.insert(kVerticalMincho);
  const struct {
    std::string face;
    int charSet;
    bool ratioOne;
  } cases[] = {{"DejaVu Sans", 0, false}, {"Noto Sans CJK JP", 128, false}, {"No Such Face", 0, true}};
  for (const auto& c : cases) {
    CEditTextDialog dlg;
    dlg.m_strFaceName = c.face;
    dlg.m_strText = "x";
    h.OnModal(973, [&](DialogDriver& d) {
      const std::vector<std::string> rows = Rows(d.Dlg(), CEditTextDialog::IDC_FACE);
      // Compared as sets, so a repeated row would not show up here.
      EXPECT_EQ(std::set<std::string>(rows.begin(), rows.end()), expected);
      EXPECT_TRUE(std::is_sorted(rows.begin(), rows.end()));
      // A face not installed: the first row is chosen.
      EXPECT_EQ(d.Dlg().GetItemText(CEditTextDialog::IDC_FACE), c.ratioOne ? rows.front() : c.face);
      d.Click(ui::IDCANCEL);
    });
    dlg.DoModal();
    // These hold although the dialog was cancelled, so the face lookup must write its character
    // set and width ratio without waiting for OK. An unknown face gives 0 and a ratio of 1.
    EXPECT_EQ(dlg.m_nCharSet, c.charSet) << c.face;
    if (c.ratioOne) EXPECT_FLOAT_EQ(dlg.m_fWidthRatio, 1.0f);
    else EXPECT_NE(dlg.m_fWidthRatio, 1.0f) << c.face;
  }
}

TEST_F(TextDialog, PositionKeptOnTheScreenAndHelp) {
  // (-1, -1) stands for no stored position. At x = 1000 a dialog wider than 24 pixels would pass
  // the right edge and is expected to be pushed back until it ends at 1024, with its top still at
  // 20. (30, 40) is used as it is if the dialog fits.
  const struct {
    POINT stored;
    bool moved;
  } cases[] = {{{-1, -1}, false}, {{1000, 20}, true}, {{30, 40}, true}};
  for (const auto& c : cases) {
    CEditTextDialog dlg;
    dlg.m_strText = "x";
    dlg.m_ptPosition = c.stored;
    RECT at{};
    h.OnModal(973, [&](DialogDriver& d) {
      at = d.Dlg().GetWindowRect();
      h.helpTopics.clear();
      d.Dlg().OnHelpInfo(ui::IDOK);
      d.Dlg().OnHelpInfo(ui::IDCANCEL);
      d.Dlg().OnHelpInfo(CEditTextDialog::IDC_BOLD);
      d.Click(ui::IDCANCEL);
    });
    std::vector<std::pair<ui::Window*, DWORD>> help;
    CEditTextDialog::SetControlHelp([&](ui::Window* w, DWORD id) {
      help.push_back({w, id});
      return TRUE;
    });
    EXPECT_EQ(dlg.DoModal(), ui::IDCANCEL);
    // The handler is shared by all dialogs and refers to the local vector, so it must be removed
    // before that vector goes out of scope.
    CEditTextDialog::SetControlHelp(nullptr);
    ASSERT_EQ(help.size(), 3u);
    // OK and Cancel have help numbers of their own; another control is reported under its control
    // id.
    EXPECT_EQ(help[0].second, 99550u);
    EXPECT_EQ(help[1].second, 99650u);
    EXPECT_EQ(help[2].second, uint32_t(CEditTextDialog::IDC_BOLD));
    if (c.moved) {
      EXPECT_LE(at.right, 1024);
      EXPECT_EQ(at.top, c.stored.y);
      if (c.stored.x + (at.right - at.left) <= 1024) EXPECT_EQ(at.left, c.stored.x);
      else EXPECT_EQ(at.right, 1024);
    }
    // Cancel keeps the position, each coordinate at least 0.
    EXPECT_EQ(dlg.m_ptPosition.x, std::max<LONG>(0, at.left));
    EXPECT_EQ(dlg.m_ptPosition.y, std::max<LONG>(0, at.top));
  }
}

// Walks one dialog from vertical to horizontal and back, so each step depends on the state left by
// the one before. The values checked after DoModal are those of the last clicks: horizontal,
// centred, automatic size.
TEST_F(TextDialog, AlongLineDirectionAutoFitAndStrikeOut) {
  CEditTextDialogEx dlg;
  dlg.m_strText = "x";
  dlg.m_strFaceName = kVerticalMincho;
  dlg.m_nDir = 0;
  // Set on purpose: the dialog hides the box, shows it unchecked and hands back FALSE.
  dlg.m_bStrikeOut = TRUE;
  std::vector<DWORD> help;
  CEditTextDialog::SetControlHelp([&](ui::Window*, DWORD id) {
    help.push_back(id);
    return TRUE;
  });
  h.OnModal(982, [&](DialogDriver& d) {
    using D = CEditTextDialogEx;
    EXPECT_FALSE(d.Visible(D::IDC_STRIKEOUT));
    EXPECT_EQ(d.Checked(D::IDC_STRIKEOUT), 0);
    // Vertical: only the "@" faces, the sides left and right.
    for (const std::string& row : Rows(d.Dlg(), D::IDC_FACE)) EXPECT_EQ(row.front(), '@') << row;
    EXPECT_EQ(d.Dlg().GetItemText(D::IDC_FACE), kVerticalMincho);
    EXPECT_FALSE(d.Enabled(D::IDC_ABOVE));
    EXPECT_TRUE(d.Enabled(D::IDC_SIDE_LEFT));
    EXPECT_EQ(d.Checked(D::IDC_SIDE_LEFT), 1);
    // Horizontal: the twin without "@".
    d.Click(D::IDC_HORIZONTAL);
    EXPECT_EQ(d.Dlg().GetItemText(D::IDC_FACE), kMincho);
    for (const std::string& row : Rows(d.Dlg(), D::IDC_FACE)) EXPECT_NE(row.front(), '@') << row;
    EXPECT_EQ(d.Checked(D::IDC_ABOVE), 1);
    EXPECT_FALSE(d.Enabled(D::IDC_SIDE_LEFT));
    // And back: a face's vertical twin.
    d.Select(D::IDC_FACE, 0);
    // Row 0 depends on the fonts installed. If that face has no "@" twin, the vertical Mincho is
    // chosen instead, so both answers are accepted.
    const std::string first = d.Dlg().GetItemText(D::IDC_FACE);
    d.Click(D::IDC_VERTICAL);
    const std::string twin = d.Dlg().GetItemText(D::IDC_FACE);
    EXPECT_TRUE(twin == "@" + first || twin == kVerticalMincho) << first << " -> " << twin;
    d.Click(D::IDC_HORIZONTAL);
    // Auto-fit: the size box and the alignment off, "左寄せ" shown.
    d.Click(D::IDC_CENTER);
    d.Click(D::IDC_AUTOSIZE);
    EXPECT_FALSE(d.Enabled(D::IDC_SIZE));
    // Relies on the alignment buttons having consecutive ids from IDC_LEFT to IDC_CENTER.
    for (uint32_t id = D::IDC_LEFT; id <= D::IDC_CENTER; ++id) EXPECT_FALSE(d.Enabled(id));
    EXPECT_EQ(d.Checked(D::IDC_LEFT), 1);
    d.Dlg().OnHelpInfo(D::IDC_UNDERLINE);
    d.Dlg().OnHelpInfo(ui::IDOK);
    d.Click(ui::IDOK);
  });
  EXPECT_EQ(dlg.DoModal(), ui::IDOK);
  CEditTextDialog::SetControlHelp(nullptr);
  EXPECT_EQ(dlg.m_bStrikeOut, FALSE);
  EXPECT_EQ(dlg.m_bAutoSize, TRUE);
  EXPECT_EQ(dlg.m_nArrange, 3);  // kept under auto-fit
  EXPECT_EQ(dlg.m_nDir, 1);
  EXPECT_EQ(help, (std::vector<DWORD>{20120, 99550}));
}

// Ink of the preview that is not the guide line, and whether it lies in the three sample cells.
TEST_F(TextDialog, PreviewSamplesWhereTheTablesSay) {
  // Direction 1 is horizontal with places 2 above and 3 below the line; direction 0 is vertical
  // with places 0 left and 1 right of it.
  const struct {
    int dir, place, arrange;
    BOOL autoSize;
  } cases[] = {{1, 2, 0, FALSE}, {1, 3, 1, FALSE}, {1, 2, 2, FALSE}, {1, 3, 3, FALSE}, {1, 2, 1, TRUE},
               {0, 0, 0, FALSE}, {0, 1, 1, FALSE}, {0, 0, 2, FALSE}, {0, 1, 3, FALSE}, {0, 1, 2, TRUE}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.dir << " " << c.place << " " << c.arrange << " " << c.autoSize);
    CEditTextDialogEx dlg;
    dlg.m_strText = "x";
    dlg.m_strFaceName = c.dir == 0 ? "@Noto Sans CJK JP" : "DejaVu Sans";
    dlg.m_nDir = c.dir, dlg.m_nPlace = c.place, dlg.m_nArrange = c.arrange, dlg.m_bAutoSize = c.autoSize;
    h.OnModal(982, [&](DialogDriver& d) {
      const plat::CBitmap* bm = dlg.PreviewBitmap();
      ASSERT_NE(bm, nullptr);
      const int W = bm->Width(), H = bm->Height();
      const SIZE e = dlg.SampleExtent();
      const int cx = e.cx, cy = e.cy, f = cx / 2;
      if (c.autoSize) {
        // The largest height that fits a third of the line: one more would not.
        const int k = dlg.SampleHeight();
        EXPECT_GT(k, 20);
        // Measures the sample independently at a given height. The escapement 2700 is in tenths of
        // a degree, and the old font is selected back before the new one is destroyed.
        auto extent = [&](int height) {
          plat::UniqueFont font(plat::CreateFont(height, 0, c.dir == 0 ? 2700 : 0, 0, 400, FALSE, FALSE, FALSE,
                                                 dlg.m_nCharSet, 0, 0, plat::PROOF_QUALITY, 0, dlg.m_strFaceName.c_str()));
          plat::UniqueDC dc(plat::CreateCompatibleDC(nullptr));
          const plat::HFONT was = plat::SelectObject(dc.get(), font.get());
          const std::string sample = dlg.m_nCharSet == 128 ? "\xE3\x81\x82" : "A";  // あ
          SIZE s{};
          plat::GetTextExtentPoint32(dc.get(), sample.data(), static_cast<int>(sample.size()), &s);
          plat::SelectObject(dc.get(), was);
          return c.dir == 0 ? s.cy : s.cx;
        };
        // The guide line keeps 5 pixels free at each end when vertical and 11 when horizontal; a
        // width of 322 leaves (322 - 22) / 3 = 100 per sample.
        const int third = c.dir == 0 ? (H - 10) / 3 : (W - 22) / 3;
        EXPECT_LE(extent(k), third);
        // At a height of 50 the next size is not tested, since the height may have stopped there
        // with room to spare.
        if (k < 50) EXPECT_GT(extent(k + 1), third);
      }
      // The table's places, from the extent measured.
      std::vector<RECT> cells;
      for (int i = 0; i < 3; ++i) {
        const POINT o = dlg.SampleOrigins()[i];
        // With a horizontal length of 300 and cx = 20, arrangement 0 packs from the start (11, 31,
        // 51), 1 from the end (269, 249, 229), 2 spreads out (11, 140, 269) and 3 groups around
        // the middle (120, 140, 160). For an odd cx the last place of arrangement 3 differs by one
        // between the directions: cx = 21 gives 161 horizontally but 160 vertically.
        int along;
        const int length = c.dir == 0 ? H : W, start = c.dir == 0 ? 5 : 11;
        // Automatic fitting overrides the stored alignment and packs from the start.
        const int a = c.autoSize ? 0 : c.arrange;
        if (a == 0) along = start + i * cx;
        else if (a == 1) along = length - (i + 1) * cx - start;
        else if (a == 2) along = i == 0 ? start : i == 1 ? length / 2 - f : length - cx - start;
        else along = i == 0 ? length / 2 - f - cx : i == 1 ? length / 2 - f : (c.dir == 0 ? length / 2 + f : length / 2 + cx - f);
        // With H = 100 and cy = 20, text above starts at 30 and fills rows 30 to 49, text below
        // starts at 51, and row 50 is left to the line. Vertical text extends left from its
        // origin, so with W = 100 the right side starts at 71 to fill columns 51 to 70.
        const int across = c.dir == 0 ? (c.place == 1 ? W / 2 + cy + 1 : W / 2 - 1) : (c.place == 3 ? H / 2 + 1 : H / 2 - cy);
        EXPECT_EQ(o.x, c.dir == 0 ? across : along) << i;
        EXPECT_EQ(o.y, c.dir == 0 ? along : across) << i;
        // The cell: horizontal text right and down from its origin; vertical text (turned a
        // quarter clockwise) left and down.
        cells.push_back(c.dir == 0 ? RECT{o.x - cy, o.y, o.x, o.y + cx} : RECT{o.x, o.y, o.x + cx, o.y + cy});
      }
      std::vector<int> inkPerCell(3, 0);
      for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
          // Only pure black counts, so grey edge pixels of smoothed glyphs are passed over.
          if (bm->GetPixel(x, y) != RGB(0, 0, 0)) continue;
          const bool onLine = c.dir == 0 ? x == W / 2 && y >= 5 && y < H - 5 : y == H / 2 && x >= 11 && x < W - 11;
          if (onLine) continue;
          bool inside = false;
          for (int i = 0; i < 3; ++i) {
            const RECT r = cells[i];
            // One pixel of slack on each side. Packed cells touch, so a pixel on their border may
            // be counted for both.
            if (x >= r.left - 1 && x < r.right + 1 && y >= r.top - 1 && y < r.bottom + 1) inside = true, ++inkPerCell[i];
          }
          EXPECT_TRUE(inside) << x << "," << y;
        }
      // Without this a preview that drew no samples would pass, as there would be no stray ink
      // either.
      for (int i = 0; i < 3; ++i) EXPECT_GT(inkPerCell[i], 10) << i;
      d.Click(ui::IDCANCEL);
    });
    dlg.DoModal();
  }
}

}  // namespace
