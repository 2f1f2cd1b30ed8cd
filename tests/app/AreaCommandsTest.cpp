// The Tool menu's area filters and colour commands headless: select range as a switch, smoothing
// of the page and of an area, colour adjust through its dialog, and colour change, delete and
// extract over 8-bit and 24-bit pages, whole and in an area, against the rules of matching, the
// palette and colour values they leave, every failure keeping the selection, and a peer check.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/AreaDialogs.h"
#include "app/CommandIds.h"
#include "edit/VEditTool.h"
#include "frame/MainFrameSettings.h"
#include "image/Dib24Bpp.h"
#include "image/Dib256Color.h"
#include "image/Dib8Bpp.h"
#include "image/DibMono.h"
#include "imageops/image/ColorOperate.h"
#include "tests/app/AppTestSupport.h"
#include "tests/app/ViewToolsSupport.h"
#include "platform/core/StringTable.h"
#include "tests/filters/FilterTestUtil.h"

#ifdef KELDA_HAVE_LEPTONICA
#include <leptonica/allheaders.h>
#endif

namespace {

using namespace kelda;
using imgops::ColorModifyData;

// The colours of the fixtures: black, red, green, blue, white, a red just off red.
const COLORREF kColors[] = {RGB(0, 0, 0), RGB(255, 0, 0), RGB(0, 255, 0), RGB(0, 0, 255), RGB(255, 255, 255),
                            RGB(250, 0, 0)};
constexpr int kPageW = 18, kPageH = 12;
// Each row starts two colours further on than the one above, and 18 columns hold the cycle of six
// three times. Pixel (5, 0) has index 5, the near red; row 1 starts with index 2, green.
int IndexAt(int x, int y) { return (x + 2 * y) % 6; }

std::vector<RGBQUAD> FixturePalette() {
  // Entries 6 to 255 are a mid grey that no fixture pixel uses, so a wrong index shows up as a
  // colour outside the six.
  std::vector<RGBQUAD> pal(256, RGBQUAD{128, 128, 128, 0});
  for (int i = 0; i < 6; ++i) pal[size_t(i)] = RGBQUAD{GetBValue(kColors[i]), GetGValue(kColors[i]), GetRValue(kColors[i]), 0};
  return pal;
}

// Draws the same picture at either depth, as palette indices or as direct colours, so one set of
// expected colours serves both.
std::unique_ptr<img::CDib> Fixture(int bits) {
  std::unique_ptr<img::CDib> dib;
  if (bits == 24) dib = std::make_unique<img::CDib24Bpp>();
  else dib = std::make_unique<img::CDib256Color>();
  const std::vector<RGBQUAD> pal = FixturePalette();
  EXPECT_EQ(dib->Create(kPageW, kPageH, bits == 24 ? nullptr : pal.data(), 0, 0, 0, 0, 0, 0), 1);
  std::vector<BYTE> row(size_t(dib->GetLineStride()), 0);
  for (int y = 0; y < kPageH; ++y) {
    for (int x = 0; x < kPageW; ++x) {
      const int i = IndexAt(x, y);
      if (bits == 24) {
        // A 24-bit pixel is stored blue, green, red, the reverse of the argument order of RGB.
        row[size_t(x) * 3] = GetBValue(kColors[i]);
        row[size_t(x) * 3 + 1] = GetGValue(kColors[i]);
        row[size_t(x) * 3 + 2] = GetRValue(kColors[i]);
      } else {
        row[size_t(x)] = BYTE(i);
      }
    }
    dib->WriteLines(row.data(), 1);
  }
  dib->EndAccess(1);
  return dib;
}

std::unique_ptr<img::CDib> Grey(int w, int h, const std::function<int(int, int)>& f) {
  auto dib = std::make_unique<img::CDib8Bpp>();
  std::vector<RGBQUAD> pal(256);
  // With this identity palette the byte written is also the grey level shown, so Bytes8 can be
  // compared with levels.
  for (int i = 0; i < 256; ++i) pal[size_t(i)] = RGBQUAD{BYTE(i), BYTE(i), BYTE(i), 0};
  EXPECT_EQ(dib->Create(w, h, pal.data(), 0, 0, 0, 0, 0, 0), 1);
  std::vector<BYTE> row(size_t(dib->GetLineStride()), 0);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) row[size_t(x)] = BYTE(f(x, y));
    dib->WriteLines(row.data(), 1);
  }
  dib->EndAccess(1);
  return dib;
}

// The pixels as colours, top row first.
std::vector<std::vector<COLORREF>> Colors(img::CDib& dib) {
  std::vector<RGBQUAD> pal(256);
  // The palette is needed for 8-bit images alone; 24-bit pixels carry their colour. Turning both
  // into COLORREF lets tests compare pages whose palettes were reordered.
  if (dib.GetBitCount() == 8) dib.GetPalette(pal.data());
  std::vector<std::vector<COLORREF>> out;
  EXPECT_TRUE(dib.BeginAccess(0, 0));
  std::vector<BYTE> line(size_t(dib.LineStrideFor(dib.GetWidth())));
  for (int y = 0; y < dib.GetHeight(); ++y) {
    EXPECT_EQ(dib.ReadLines(line.data(), 1), 1);
    std::vector<COLORREF> row;
    for (int x = 0; x < dib.GetWidth(); ++x) {
      if (dib.GetBitCount() == 24) {
        row.push_back(RGB(line[size_t(x) * 3 + 2], line[size_t(x) * 3 + 1], line[size_t(x) * 3]));
      } else {
        const RGBQUAD q = pal[line[size_t(x)]];
        row.push_back(RGB(q.rgbRed, q.rgbGreen, q.rgbBlue));
      }
    }
    out.push_back(row);
  }
  dib.EndAccess(0);
  return out;
}

std::vector<std::vector<int>> Bytes8(img::CDib& dib) {
  std::vector<std::vector<int>> out;
  EXPECT_TRUE(dib.BeginAccess(0, 0));
  std::vector<BYTE> line(size_t(dib.LineStrideFor(dib.GetWidth())));
  for (int y = 0; y < dib.GetHeight(); ++y) {
    EXPECT_EQ(dib.ReadLines(line.data(), 1), 1);
    // The padding after the last pixel is cut off, so that bytes outside the picture cannot make
    // two equal images differ.
    out.emplace_back(line.begin(), line.begin() + dib.GetWidth());
  }
  dib.EndAccess(0);
  return out;
}

// A paste that paints its clip image back at the rectangle it was made for.
class RectPaste : public viewtest::StubEdit {
 public:
  // Takes ownership of `image`. Just the left and top of `rect` are used, as the place where the
  // clip is painted.
  RectPaste(RECT rect, img::CDib* image) : rect_(rect), clip_(image) {}
  // Lets a command swap the cut-out for its processed version before RenderImage paints it back.
  void SetClipImage(std::unique_ptr<img::CDib> image) override { clip_ = std::move(image); }
  BOOL RenderImage(img::CDib* image, const RECT*) override {
    return clip_ && image->Paste(POINT{rect_.left, rect_.top}, *clip_, nullptr, 0) ? TRUE : FALSE;
  }

 private:
  RECT rect_;
  std::unique_ptr<img::CDib> clip_;
};

// A rectangle selection of the select-area kind; its pastes paint at its rectangle cut to the
// image they were made from.
class RectArea : public viewtest::StubEdit {
 public:
  explicit RectArea(RECT rect) : rect_(rect) {}
  BOOL IsStarted() const override { return started; }
  RECT* GetBoundingRect(RECT* r) const override {
    *r = rect_;
    return r;
  }
  // Takes ownership of `image` on every path: it is deleted on failure and otherwise handed to the
  // RectPaste. The count rises for failed attempts too.
  CVEdit* CreatePaste(img::CDib* image) override {
    ++pastes;
    if (failPaste || !image) {
      delete image;
      return nullptr;
    }
    // A crop of a rectangle that hangs over the left or top edge begins at the page edge, so a
    // left of -5 must paste at 0. Right and bottom can stay 0 because RectPaste does not read
    // them.
    return new RectPaste(RECT{std::max<LONG>(rect_.left, 0), std::max<LONG>(rect_.top, 0), 0, 0}, image);
  }
  BOOL started = TRUE;
  BOOL failPaste = FALSE;
  int pastes = 0;

 private:
  RECT rect_;
};

// Holds the settings by value, so a test can read what a command stored there without a main
// frame.
class SettingsHost : public viewtest::RecordingHost {
 public:
  MainFrameSettings* GetSettings() override { return &settings; }
  MainFrameSettings settings;
};

class AreaCommands : public viewtest::ToolsFixture {
 protected:
  AreaCommands() { SetViewHost(&settingsHost); }
  // The dialog hooks are global and the tests' lambdas capture locals by reference, so they must
  // be emptied before another test runs. The host is cleared here while settingsHost is still
  // alive.
  ~AreaCommands() override {
    SetViewHost(nullptr);
    areadialogs::SetFilterDialogs({}, {});
    areadialogs::SetColorModifyDialog({});
  }
  // The view takes ownership, so the returned pointer is good only while the edit stays current.
  // 15 is the kind the view itself reports after ID_TOOL_SELECT_AREA, which is how the commands
  // see this edit as an area selection.
  RectArea* Select(RECT rect) {
    auto edit = std::make_unique<RectArea>(rect);
    RectArea* area = edit.get();
    view->SetCurrentEdit(std::move(edit), 15);
    return area;
  }
  // Compares the address and does not dereference it, so the check fails cleanly even if the
  // command destroyed the edit.
  void ExpectSelectionKept(RectArea* area) {
    EXPECT_EQ(view->GetCurrentEdit(), area);
    EXPECT_EQ(view->GetEditKind(), 15);
  }
  // Looks the bitmap up afresh on each call. Do not keep the reference across a command, since the
  // command may replace the page's bitmap.
  img::CDib& Page() { return *view->GetCurrentDib(); }
  MainFrameSettings& S() { return settingsHost.settings; }
  // Returns the texts since the last Clear of the prompts, in the order they were shown.
  std::vector<std::string> Messages() {
    std::vector<std::string> texts;
    for (const auto& p : h.Prompts().All()) texts.push_back(p.text);
    return texts;
  }
  // Fetches the wording from the string table, so tests name messages by id and do not depend on
  // their text.
  static std::vector<std::string> Said(std::vector<uint32_t> ids) {
    std::vector<std::string> texts;
    for (uint32_t id : ids) texts.emplace_back(plat::LoadText(id));
    return texts;
  }
  SettingsHost settingsHost;
};

// ---- the colour commands ---------------------------------------------------------------------

struct ColorCase {
  const char* name;
  uint32_t command;
  std::vector<ColorModifyData> entries;
  BOOL modifyOther = FALSE;
  COLORREF other = 0;
  BOOL outOfArea = FALSE;
  // Set for a case that is about the pixels outside the selection and so has nothing to test on a
  // whole page.
  bool areaOnly = false;
};

// What a colour becomes by the rules of matching (a box per channel, the nearest by the sum of
// differences, the earlier on a tie).
COLORREF Expected(const ColorCase& c, COLORREF color, COLORREF back) {
  int best = -1, bestSum = 0;
  for (size_t i = 0; i < c.entries.size(); ++i) {
    const ColorModifyData& e = c.entries[i];
    const int dr = std::abs(GetRValue(color) - GetRValue(e.crBefore)), dg = std::abs(GetGValue(color) - GetGValue(e.crBefore)),
              db = std::abs(GetBValue(color) - GetBValue(e.crBefore));
    // The range is inclusive and applies to each channel by itself. With range 10, differences of
    // 10, 10 and 10 match although their sum is 30; the sum only ranks the entries that matched.
    if (dr > e.nRange || dg > e.nRange || db > e.nRange) continue;
    // Strictly less keeps the earlier entry on a tie. With red and green both listed at range 255,
    // white differs by 510 from each and so goes to red's replacement.
    if (best < 0 || dr + dg + db < bestSum) best = int(i), bestSum = dr + dg + db;
  }
  switch (c.command) {
    // Deleting ignores crAfter and uses the background. Extracting does the opposite with
    // unmatched colours: they become the background, where a change leaves them or gives them the
    // other colour.
    case ID_TOOL_COLOR_DELETE: return best >= 0 ? back : color;
    case ID_TOOL_COLOR_EXTRACT: return best >= 0 ? c.entries[size_t(best)].crAfter : back;
    default: return best >= 0 ? c.entries[size_t(best)].crAfter : c.modifyOther ? c.other : color;
  }
}

// 9 by 6 pixels, half-open, with page left on all four sides so that a spill in any direction is
// noticed.
const RECT kArea{4, 3, 13, 9};

TEST_F(AreaCommands, ColorCommandsFollowTheMatchingRulesOnEveryDepthAndArea) {
  const COLORREF red = kColors[1], blue = kColors[3], white = kColors[4], black = kColors[0];
  // Range 0 takes pure red alone, while the range of 10 also takes (250, 0, 0), which is 5 away.
  // Every replacement colour here is already in the fixture palette, so an 8-bit area can show it
  // exactly.
  const ColorCase cases[] = {
      {"change exact only", ID_TOOL_COLOR_MODIFY, {{red, blue, 0}}},
      {"change all to the nearest entry", ID_TOOL_COLOR_MODIFY, {{red, blue, 255}, {kColors[2], black, 255}}},
      {"change nothing listed", ID_TOOL_COLOR_MODIFY, {}},
      {"change the others too", ID_TOOL_COLOR_MODIFY, {{red, blue, 0}}, TRUE, white},
      {"delete near colours", ID_TOOL_COLOR_DELETE, {{red, red, 10}}},
      {"extract one", ID_TOOL_COLOR_EXTRACT, {{red, red, 0}, {blue, blue, 0}}},
      {"extract nothing listed", ID_TOOL_COLOR_EXTRACT, {}},
      {"extract out of area", ID_TOOL_COLOR_EXTRACT, {{red, red, 0}}, FALSE, 0, TRUE, true},
  };
  for (int bits : {8, 24}) {
    for (bool area : {false, true}) {
      for (const ColorCase& c : cases) {
        if (c.areaOnly && !area) continue;
        SCOPED_TRACE(std::string(c.name) + " bits " + std::to_string(bits) + (area ? " area" : " page"));
        while (doc.GetPageCount()) doc.DeletePage(0);
        AddPage(Fixture(bits));
        // The window is made on the first pass and kept. Later passes replace the page under it,
        // so ShowNewPage has to tell the view about the new one.
        if (!view) Show(200, 150);
        view->ShowNewPage(FALSE);
        // At 8 bits these are palette indices: 4 is white, 1 red and 3 blue. At 24 bits they are
        // colours packed into a number.
        doc.SetBackgroundValue(bits == 24 ? 0xFFFFFF : 4);
        doc.SetForegroundValue(bits == 24 ? 0xFF0000 : 1);
        doc.SetFrameColorValue(bits == 24 ? 0x0000FF : 3);
        const auto before = Colors(Page());
        RectArea* selection = area ? Select(kArea) : nullptr;
        // Drops the selection an earlier pass may have left, which would turn the whole-page run
        // into an area run.
        if (!area) view->SetCurrentEdit(nullptr, 0);
        int shown = 0;
        areadialogs::SetColorModifyDialog([&](areadialogs::ColorModifyRequest& r) {
          ++shown;
          EXPECT_EQ(r.region != nullptr, area);
          // The request can arrive filled with the list stored by the pass before, so it is
          // emptied first. Returning TRUE then acts as pressing OK.
          r.list.RemoveAll();
          for (const ColorModifyData& e : c.entries) r.list.Add(e);
          r.modifyOther = c.modifyOther, r.otherColor = c.other, r.modifyOutOfArea = c.outOfArea;
          return TRUE;
        });
        view->OnCmdMsg(c.command, ui::kCommand);
        // Stops here if the dialog was skipped or opened twice, because the pixel checks would
        // then judge the wrong request.
        ASSERT_EQ(shown, 1);
        if (area) ExpectSelectionKept(selection);
        EXPECT_TRUE(doc.HasToolUndo());
        const auto after = Colors(Page());
        for (int y = 0; y < kPageH; ++y)
          for (int x = 0; x < kPageW; ++x) {
            const bool inside = x >= kArea.left && x < kArea.right && y >= kArea.top && y < kArea.bottom;
            COLORREF want = Expected(c, before[size_t(y)][size_t(x)], white);
            // Outside the selection the matching rules do not apply: a pixel keeps its colour, or
            // turns to the white background when modifyOutOfArea is set.
            if (area && !inside) want = c.outOfArea ? white : before[size_t(y)][size_t(x)];
            ASSERT_EQ(after[size_t(y)][size_t(x)], want) << x << "," << y;
          }
        if (bits == 8) {
          std::vector<RGBQUAD> pal(256);
          Page().GetPalette(pal.data());
          auto colorOf = [&](int v) { return RGB(pal[size_t(v)].rgbRed, pal[size_t(v)].rgbGreen, pal[size_t(v)].rgbBlue); };
          if (area) {
            // The page keeps its palette and its colour values.
            EXPECT_EQ(colorOf(5), kColors[5]);
            EXPECT_EQ(doc.GetForegroundValue(), 1);
            EXPECT_EQ(doc.GetBackgroundValue(), 4);
          } else {
            // The colour values follow the new palette.
            EXPECT_EQ(colorOf(doc.GetForegroundValue()), Expected(c, red, white));
            // Index 4 stood for white before the command, as 1 did for red and 3 for blue. The
            // index may move, but it must lead to the colour the command gives the old one: after
            // red is changed to blue, the foreground shows blue.
            EXPECT_EQ(colorOf(doc.GetBackgroundValue()), Expected(c, white, white));
            EXPECT_EQ(colorOf(doc.GetFrameColorValue()), Expected(c, blue, white));
          }
        }
        view->OnCmdMsg(ID_TOOL_UNDO, ui::kCommand);
        // The comparison is by colour, so undo has to bring back pixels and palette together.
        EXPECT_EQ(Colors(Page()), before);
      }
    }
  }
}

TEST_F(AreaCommands, ColorCommandFailuresKeepThePageAndTheSelection) {
  AddPage(Fixture(24));
  Show(200, 150);
  doc.SetBackgroundValue(0xFFFFFF);
  const auto before = Colors(Page());
  int shown = 0;
  // Captured by reference, so each case chooses between OK and Cancel without installing the hook
  // again.
  BOOL answer = FALSE;
  areadialogs::SetColorModifyDialog([&](areadialogs::ColorModifyRequest& r) {
    ++shown;
    r.list.RemoveAll();
    // These changes are made even when the answer is FALSE. That gives the checks after the loop
    // something to catch if a cancelled request were copied into the settings.
    r.list.Add(ColorModifyData{kColors[1], kColors[3], 0});
    r.newWindow = TRUE;
    r.customColors[3] = 0x123456;
    return answer;
  });
  struct Case {
    const char* name;
    RECT rect;
    BOOL failPaste;
    BOOL answer;
    int dialogs;
    uint32_t message;  // 0: none
  };
  // The first three must fail before the dialog opens, hence 0 dialogs. (30, 20) lies beyond the
  // 18 by 12 page, and the second rectangle has top and bottom both 5, so its height is 0.
  // Cancelling gives no message.
  const Case cases[] = {
      {"wholly outside", {30, 20, 40, 30}, FALSE, TRUE, 0, 1269},
      {"a line of overlap", {0, 5, kPageW, 5}, FALSE, TRUE, 0, 1269},
      {"no paste", kArea, TRUE, TRUE, 0, 1259},
      {"cancelled", kArea, FALSE, FALSE, 1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    h.Prompts().Clear();
    shown = 0;
    answer = c.answer;
    RectArea* area = Select(c.rect);
    // Set after Select, since the view already owns the edit and the command asks it for a paste
    // later.
    area->failPaste = c.failPaste;
    view->OnCmdMsg(ID_TOOL_COLOR_MODIFY, ui::kCommand);
    EXPECT_EQ(shown, c.dialogs);
    EXPECT_EQ(Messages(), c.message ? Said({c.message}) : Said({}));
    ExpectSelectionKept(area);
    EXPECT_EQ(Colors(Page()), before);
    EXPECT_FALSE(doc.HasToolUndo());
  }
  // Cancel wrote nothing back.
  EXPECT_EQ(S().m_aColorModify.GetSize(), 0);
  EXPECT_FALSE(S().m_bColorModifyNewWindow);
  EXPECT_EQ(S().m_aColorOperateCustomColors[3], 0u);

  // The selection no longer started when the dialog closes.
  h.Prompts().Clear();
  RectArea* area = Select(kArea);
  // The selection is still started when the command begins and is switched off from inside the
  // dialog. This reaches the check made after the dialog has closed, which reports 1257 and
  // changes nothing.
  areadialogs::SetColorModifyDialog([&](areadialogs::ColorModifyRequest&) {
    area->started = FALSE;
    return TRUE;
  });
  view->OnCmdMsg(ID_TOOL_COLOR_DELETE, ui::kCommand);
  EXPECT_EQ(Messages(), Said({1257}));
  ExpectSelectionKept(area);
  EXPECT_EQ(Colors(Page()), before);

  // A grey page: the message, nothing else.
  h.Prompts().Clear();
  AddPage(Grey(8, 8, [](int x, int) { return x * 10; }));
  // The new page is the second one, so the view must be moved to it; otherwise the command would
  // run on the 24-bit page.
  doc.GoToPage(1);
  view->ShowNewPage(FALSE);
  view->SetCurrentEdit(nullptr, 0);
  shown = 0;
  view->OnCmdMsg(ID_TOOL_COLOR_EXTRACT, ui::kCommand);
  // The refusal comes before the dialog, so the user is not asked for colours that could not be
  // applied.
  EXPECT_EQ(shown, 0);
  EXPECT_EQ(Messages(), Said({1258}));
  EXPECT_FALSE(doc.HasToolUndo());
}

TEST_F(AreaCommands, NewWindowLeavesThePageAndStoresTheSettings) {
  AddPage(Fixture(24));
  Show(200, 150);
  const auto before = Colors(Page());
  areadialogs::SetColorModifyDialog([&](areadialogs::ColorModifyRequest& r) {
    EXPECT_EQ(r.mode, 6600u);
    r.list.RemoveAll();
    r.list.Add(ColorModifyData{kColors[1], kColors[3], 7});
    // With a new window asked for, the result goes elsewhere: the page keeps its pixels and gets
    // no undo step, yet the choices are still stored.
    r.newWindow = TRUE;
    r.rangeAll = TRUE;
    r.customColors[15] = 0xABCDEF;
    return TRUE;
  });
  view->OnCmdMsg(ID_TOOL_COLOR_MODIFY, ui::kCommand);
  EXPECT_EQ(Colors(Page()), before);
  EXPECT_FALSE(doc.HasToolUndo());
  ASSERT_EQ(S().m_aColorModify.GetSize(), 1);
  EXPECT_EQ(S().m_aColorModify[0].nRange, 7);
  // The request's rangeAll is stored as a flag on the list itself and not as a separate setting.
  EXPECT_TRUE(S().m_aColorModify.m_bColorRangeAll);
  EXPECT_TRUE(S().m_bColorModifyNewWindow);
  EXPECT_EQ(S().m_aColorOperateCustomColors[15], 0xABCDEFu);
}

// A 24-bit change of one colour at tolerance 0 and a delete, beside the image tool's opaque fill.
TEST_F(AreaCommands, ChangeAndDeleteMatchThePeersOpaqueFill) {
  if (!flt::test::ToolInstalled("convert")) GTEST_SKIP() << "no convert";
  flt::test::ScratchDir dir;
  struct Case {
    uint32_t command;
    const char* fill;
  };
  // Deleting paints with the background, which is set to white below, so the peer's fill for it is
  // white.
  for (const Case& c : {Case{ID_TOOL_COLOR_MODIFY, "#0000ff"}, Case{ID_TOOL_COLOR_DELETE, "#ffffff"}}) {
    while (doc.GetPageCount()) doc.DeletePage(0);
    AddPage(Fixture(24));
    if (!view) Show(200, 150);
    view->ShowNewPage(FALSE);
    doc.SetBackgroundValue(0xFFFFFF);
    flt::test::RgbImage page{kPageW, kPageH, {}};
    // The pixels are taken before the command runs, because the peer has to start from the
    // unchanged page.
    for (const auto& row : Colors(Page()))
      for (COLORREF px : row) page.rgb.insert(page.rgb.end(), {GetRValue(px), GetGValue(px), GetBValue(px)});
    const std::string in = dir.File("page.ppm");
    const std::string pnm = flt::test::MakePnm(page, false);
    flt::test::WriteAll(in, flt::test::Bytes(pnm.begin(), pnm.end()));
    std::string out;
    // Without a fuzz setting, -opaque replaces exact matches alone. That equals range 0, so (250,
    // 0, 0) must survive on both sides.
    ASSERT_TRUE(flt::test::RunTool({"convert", in, "-fill", c.fill, "-opaque", "#ff0000", "ppm:-"}, &out));
    flt::test::RgbImage peer;
    ASSERT_TRUE(flt::test::ParsePnm(out, &peer));
    areadialogs::SetColorModifyDialog([](areadialogs::ColorModifyRequest& r) {
      r.list.RemoveAll();
      // The same entry serves both commands, since deleting looks at crBefore and ignores the blue
      // replacement.
      r.list.Add(ColorModifyData{kColors[1], kColors[3], 0});
      return TRUE;
    });
    view->OnCmdMsg(c.command, ui::kCommand);
    flt::test::RgbImage ours{kPageW, kPageH, {}};
    for (const auto& row : Colors(Page()))
      for (COLORREF px : row) ours.rgb.insert(ours.rgb.end(), {GetRValue(px), GetGValue(px), GetBValue(px)});
    EXPECT_EQ(ours.rgb, peer.rgb) << c.fill;
  }
}

// The engine of the command's table, built here by hand for each case.
enum class Engine { Modify, Delete, Extract, CngIndex };
// Flags an engine has no use for are ignored: Modify and Delete take neither, Extract takes
// useDestination, and CngIndex takes both and disregards `bits`. The caller must still call Setup
// or SetupWithColor.
std::unique_ptr<imgops::CColorOperate> MakeEngine(Engine kind, int bits, BOOL useDestination, BOOL mapUnmatched) {
  switch (kind) {
    case Engine::CngIndex: {
      auto e = std::make_unique<imgops::CColorOperate8BppCngIndex>();
      e->useDestination = useDestination, e->mapUnmatched = mapUnmatched;
      return e;
    }
    case Engine::Delete:
      if (bits == 24) return std::make_unique<imgops::CColorOperate24BppDelete>();
      return std::make_unique<imgops::CColorOperate8BppDelete>();
    case Engine::Extract:
      if (bits == 24) {
        auto e = std::make_unique<imgops::CColorOperate24BppExtract>();
        e->useDestination = useDestination;
        return e;
      } else {
        auto e = std::make_unique<imgops::CColorOperate8BppExtract>();
        e->useDestination = useDestination;
        return e;
      }
    // Leaves the switch for the two returns below, which pick the Modify engine by depth.
    case Engine::Modify: break;
  }
  if (bits == 24) return std::make_unique<imgops::CColorOperate24BppModify>();
  return std::make_unique<imgops::CColorOperate8BppModify>();
}

// The source's rows read and run through the engine one by one, as colours, with the engine's
// palette where it makes one.
std::vector<std::vector<COLORREF>> RunDirectly(img::CDib& source, imgops::CColorOperate& engine) {
  std::vector<RGBQUAD> pal(256);
  if (source.GetBitCount() == 8) source.GetPalette(pal.data());
  // An engine that makes its own palette writes indices into that one, so its entries must replace
  // the source's before the rows are turned into colours.
  if (engine.GetPaletteCount() > 0 && engine.GetNewPalette())
    std::copy(engine.GetNewPalette(), engine.GetNewPalette() + engine.GetPaletteCount(), pal.begin());
  std::vector<std::vector<COLORREF>> out;
  std::vector<BYTE> line(size_t(source.GetLineStride()));
  EXPECT_TRUE(source.BeginAccess(0, 0));
  for (int y = 0; y < source.GetHeight(); ++y) {
    EXPECT_EQ(source.ReadLines(line.data(), 1), 1);
    // Works in place: the loop below reads the result from the same buffer. The engine must have
    // been set up already.
    EXPECT_TRUE(engine.ProcessRow(line.data(), 0));
    std::vector<COLORREF> row;
    for (int x = 0; x < source.GetWidth(); ++x) {
      const BYTE* p = line.data() + (source.GetBitCount() == 24 ? size_t(x) * 3 : size_t(x));
      // The bytes of a 24-bit pixel lie in the order of RGBQUAD's members, so they can be used to
      // fill it directly.
      const RGBQUAD q = source.GetBitCount() == 24 ? RGBQUAD{p[0], p[1], p[2], 0} : pal[*p];
      row.push_back(RGB(q.rgbRed, q.rgbGreen, q.rgbBlue));
    }
    out.push_back(row);
  }
  source.EndAccess(0);
  return out;
}

// The command's result is the engine of its table run straight over the rows of the page or of
// the area (set up by colour for the other colour, else by the page's background value).
TEST_F(AreaCommands, ColorCommandsGiveTheirTablesEngineRunOnTheRows) {
  const COLORREF red = kColors[1], blue = kColors[3], green = kColors[2];
  struct Case {
    const char* name;
    uint32_t command;
    BOOL modifyOther;
    Engine area8, page;  // the 8-bit area's engine; the whole 8-bit page's and the 24-bit one's
    BOOL useDestination, mapUnmatched, pageUseDestination;
  };
  // An 8-bit area shares its palette with the rest of the page, so its engine is CngIndex in every
  // row. Changing the others too uses Extract on whole pages, as both give every unmatched pixel
  // one single colour.
  const Case cases[] = {
      {"change", ID_TOOL_COLOR_MODIFY, FALSE, Engine::CngIndex, Engine::Modify, TRUE, FALSE, FALSE},
      {"change others", ID_TOOL_COLOR_MODIFY, TRUE, Engine::CngIndex, Engine::Extract, TRUE, TRUE, TRUE},
      {"delete", ID_TOOL_COLOR_DELETE, FALSE, Engine::CngIndex, Engine::Delete, FALSE, FALSE, FALSE},
      {"extract", ID_TOOL_COLOR_EXTRACT, FALSE, Engine::CngIndex, Engine::Extract, TRUE, TRUE, TRUE},
  };
  imgops::CColorModifyDataArray list;
  // Range 8 takes the near red along with red. (9, 99, 199) and the other colour below are in no
  // entry of the fixture palette, so the engine's own output serves as the reference instead of
  // Expected.
  list.Add(ColorModifyData{red, blue, 8});
  list.Add(ColorModifyData{green, RGB(9, 99, 199), 0});
  const COLORREF other = RGB(77, 66, 55);
  for (int bits : {8, 24})
    for (bool area : {false, true})
      for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " bits " + std::to_string(bits) + (area ? " area" : " page"));
        while (doc.GetPageCount()) doc.DeletePage(0);
        AddPage(Fixture(bits));
        if (!view) Show(200, 150);
        view->ShowNewPage(FALSE);
        const int back = bits == 24 ? 0xFFFFFF : 4;
        doc.SetBackgroundValue(back);
        const auto before = Colors(Page());
        // Copied before the command runs, as the page is changed by it. An area is cut out first,
        // so the engine sees only the pixels the command should hand it.
        auto source = area ? Page().Crop(kArea, nullptr) : Page().Duplicate(nullptr);
        ASSERT_TRUE(source);
        // True for the one combination that must keep an existing palette; it selects the first
        // engine column and its flag.
        const bool cng = bits == 8 && area;
        auto engine = MakeEngine(cng ? c.area8 : c.page, bits, cng ? c.useDestination : c.pageUseDestination,
                                 c.mapUnmatched);
        // The other colour is passed as a COLORREF, whereas the background goes in as the page's
        // own value, an index at 8 bits.
        ASSERT_TRUE(c.modifyOther ? engine->SetupWithColor(list, source.get(), other)
                                  : engine->Setup(list, source.get(), back));
        const auto direct = RunDirectly(*source, *engine);
        if (area) Select(kArea);
        else view->SetCurrentEdit(nullptr, 0);
        areadialogs::SetColorModifyDialog([&](areadialogs::ColorModifyRequest& r) {
          r.list.RemoveAll();
          for (int i = 0; i < list.GetSize(); ++i) r.list.Add(list[i]);
          r.modifyOther = c.modifyOther, r.otherColor = other, r.modifyOutOfArea = FALSE;
          return TRUE;
        });
        view->OnCmdMsg(c.command, ui::kCommand);
        const auto after = Colors(Page());
        for (int y = 0; y < kPageH; ++y)
          for (int x = 0; x < kPageW; ++x) {
            const bool inside = x >= kArea.left && x < kArea.right && y >= kArea.top && y < kArea.bottom;
            // For an area, `direct` counts from the area's corner, so page pixel (4, 3) is
            // compared with direct[0][0].
            const COLORREF want = !area ? direct[size_t(y)][size_t(x)]
                                  : inside ? direct[size_t(y - kArea.top)][size_t(x - kArea.left)]
                                           : before[size_t(y)][size_t(x)];
            ASSERT_EQ(after[size_t(y)][size_t(x)], want) << x << "," << y;
          }
      }
}

// A palette page: the change of one colour, the page then written as a BMP file and read by the
// image tool, equals the tool's opaque fill of the page as it was.
void WriteBmp8(img::CDib& dib, const std::string& path) {
  // BMP rows are padded to a multiple of four bytes: 18 pixels give (18 + 3) / 4 * 4 = 20.
  const int w = dib.GetWidth(), h = dib.GetHeight(), stride = (w + 3) / 4 * 4;
  std::vector<RGBQUAD> pal(256);
  dib.GetPalette(pal.data());
  std::vector<BYTE> out;
  auto put = [&](uint32_t v, int n) {
    // Appends the n low bytes of v, lowest first, as BMP fields are little-endian.
    for (int i = 0; i < n; ++i) out.push_back(BYTE(v >> (8 * i)));
  };
  // File header, info header and 256 palette entries of four bytes: 14 + 40 + 1024 = 1078. The
  // fixture page adds 20 * 12 = 240 bytes of pixels, 1318 in total.
  const uint32_t offset = 14 + 40 + 256 * 4;
  out.push_back('B'), out.push_back('M');
  put(offset + uint32_t(stride * h), 4), put(0, 4), put(offset, 4);
  put(40, 4), put(uint32_t(w), 4), put(uint32_t(h), 4), put(1, 2), put(8, 2), put(0, 4), put(uint32_t(stride * h), 4);
  put(2835, 4), put(2835, 4), put(256, 4), put(0, 4);
  for (const RGBQUAD& q : pal) out.insert(out.end(), {q.rgbBlue, q.rgbGreen, q.rgbRed, 0});
  const auto rows = Bytes8(dib);
  // A positive height in the header means the bottom row comes first, so the rows are written in
  // reverse.
  for (int y = h - 1; y >= 0; --y) {
    for (int x = 0; x < w; ++x) out.push_back(BYTE(rows[size_t(y)][size_t(x)]));
    out.resize(out.size() + size_t(stride - w), 0);
  }
  flt::test::WriteAll(path, out);
}

TEST_F(AreaCommands, PalettePageChangeMatchesThePeersOpaqueFill) {
  if (!flt::test::ToolInstalled("convert")) GTEST_SKIP() << "no convert";
  flt::test::ScratchDir dir;
  AddPage(Fixture(8));
  Show(200, 150);
  const std::string original = dir.File("page.bmp"), changed = dir.File("changed.bmp");
  // Has to be written before the command, since the peer needs the page as it was.
  WriteBmp8(Page(), original);
  std::string peerOut, oursOut;
  ASSERT_TRUE(flt::test::RunTool({"convert", original, "-fill", "#0000ff", "-opaque", "#ff0000", "ppm:-"}, &peerOut));
  areadialogs::SetColorModifyDialog([](areadialogs::ColorModifyRequest& r) {
    r.list.RemoveAll();
    r.list.Add(ColorModifyData{kColors[1], kColors[3], 0});
    return TRUE;
  });
  view->OnCmdMsg(ID_TOOL_COLOR_MODIFY, ui::kCommand);
  // WriteBmp8 takes one byte per pixel and a palette, so a page of another depth must stop the
  // test here.
  ASSERT_EQ(Page().GetBitCount(), 8);
  WriteBmp8(Page(), changed);
  // Our page passes through the same reader as the peer's, so both arrive as plain RGB and the
  // order of palette entries does not matter.
  ASSERT_TRUE(flt::test::RunTool({"convert", changed, "ppm:-"}, &oursOut));
  flt::test::RgbImage peer, ours;
  ASSERT_TRUE(flt::test::ParsePnm(peerOut, &peer));
  ASSERT_TRUE(flt::test::ParsePnm(oursOut, &ours));
  EXPECT_EQ(ours.width, uint32_t(kPageW));
  EXPECT_EQ(ours.rgb, peer.rgb);
  // The near red (250, 0, 0) stayed as it was in both.
  EXPECT_EQ(Colors(Page())[0][5], kColors[5]);
}

// ---- select range and the filters --------------------------------------------------------------

TEST_F(AreaCommands, SelectRangeSwitchesAndCommitsAHalfDrawnShape) {
  AddPage(Fixture(24));
  ShowRec(200, 150);
  // Leaves an edit of kind 7 under way. The command must commit it before the selection takes its
  // place.
  viewtest::RecEdit* line = StartEdit(7, true);
  (void)line;
  Command(ID_TOOL_SELECT_AREA);
  EXPECT_TRUE(calls.Has("CommitEdit"));
  ASSERT_NE(view->GetCurrentEdit(), nullptr);
  EXPECT_EQ(view->GetEditKind(), 15);
  ui::CommandState state(ID_TOOL_SELECT_AREA);
  view->OnUpdateToolCommand(state);
  // A check state the handler never set reads as 0 here and fails, as an unchecked item would.
  EXPECT_EQ(state.check_.value_or(0), 1);
  // The same command a second time switches the selection off, leaving no edit and kind 0.
  Command(ID_TOOL_SELECT_AREA);
  EXPECT_EQ(view->GetCurrentEdit(), nullptr);
  EXPECT_EQ(view->GetEditKind(), 0);
}

TEST_F(AreaCommands, SmoothOfThePageAndOfAnArea) {
  auto f = [](int x, int y) { return (x * 37 + y * 91) % 256; };
  AddPage(Grey(40, 30, f));
  Show(200, 150);
  // The whole page equals the class operation, and the mirror is in the pixels afterwards.
  auto reference = Grey(40, 30, f);
  // The mirror is applied first and the smoothing second, because the command puts a pending
  // mirror into the pixels before it filters. The flag must then be clear, or the page would be
  // shown mirrored twice.
  reference->ToggleMirror();
  auto smoothed = reference->Smooth(3, nullptr);
  ASSERT_TRUE(smoothed);
  doc.SetMirror(TRUE);
  Command(ID_TOOL_SMOOTH);
  EXPECT_FALSE(doc.GetPage(0).m_bMirror);
  EXPECT_EQ(Bytes8(Page()), Bytes8(*smoothed));
  EXPECT_TRUE(doc.HasToolUndo());

  // An area outside the page: 1269, nothing changes.
  h.Prompts().Clear();
  const auto page = Bytes8(Page());
  // The page is 40 by 30, so this rectangle lies past both its right and bottom edges.
  RectArea* area = Select(RECT{50, 40, 60, 50});
  Command(ID_TOOL_SMOOTH);
  EXPECT_EQ(Messages(), Said({1269}));
  ExpectSelectionKept(area);
  EXPECT_EQ(Bytes8(Page()), page);

  // An area: only its pixels change, twice over.
  const RECT r{5, 4, 25, 20};
  area = Select(r);
  // Cut from the page as already smoothed once. Filtering the cut-out alone treats the area's
  // edges as image borders, so pixels outside do not blend in, and the command must do likewise.
  auto cut = Page().Crop(r, nullptr);
  auto once = cut->Smooth(3, nullptr);
  auto twice = once->Smooth(3, nullptr);
  // The second run reaches the same pixels only if the first one left the selection in place.
  Command(ID_TOOL_SMOOTH);
  Command(ID_TOOL_SMOOTH);
  ExpectSelectionKept(area);
  const auto now = Bytes8(Page());
  const auto inner = Bytes8(*twice);
  for (int y = 0; y < 30; ++y)
    for (int x = 0; x < 40; ++x) {
      const bool inside = x >= r.left && x < r.right && y >= r.top && y < r.bottom;
      const int want = inside ? inner[size_t(y - r.top)][size_t(x - r.left)] : page[size_t(y)][size_t(x)];
      ASSERT_EQ(now[size_t(y)][size_t(x)], want) << x << "," << y;
    }
  // On a mirrored page the flag stays: the pending mirror is not in the pixels.
  doc.SetMirror(TRUE);
  Command(ID_TOOL_SMOOTH);
  EXPECT_TRUE(doc.GetPage(0).m_bMirror);
  ExpectSelectionKept(area);
}

#ifdef KELDA_HAVE_LEPTONICA
// The whole-page smoothing away from the page's border, beside Leptonica's 3 x 3 block mean.
TEST_F(AreaCommands, SmoothMatchesTheBlockMeanInside) {
  // Neighbouring pixels differ strongly, so a wrong window or weight would change the mean by much
  // more than the one level allowed.
  auto f = [](int x, int y) { return (x * x * 7 + y * 53 + (x ^ y) * 11) % 256; };
  constexpr int w = 61, hgt = 37;
  AddPage(Grey(w, hgt, f));
  Show(200, 150);
  Command(ID_TOOL_SMOOTH);
  const auto ours = Bytes8(Page());
  PIX* pix = pixCreate(w, hgt, 8);
  for (int y = 0; y < hgt; ++y)
    for (int x = 0; x < w; ++x) pixSetPixel(pix, x, y, l_uint32(f(x, y)));
  // The arguments are half-widths: 1 gives a window of 2 * 1 + 1 = 3 pixels each way.
  PIX* mean = pixBlockconvGray(pix, nullptr, 1, 1);
  ASSERT_NE(mean, nullptr);
  int worst = 0;
  POINT at{-1, -1};
  // Leptonica treats the two outer rows and columns as border.
  for (int y = 2; y < hgt - 2; ++y)
    for (int x = 2; x < w - 2; ++x) {
      l_uint32 v = 0;
      pixGetPixel(mean, x, y, &v);
      const int d = std::abs(ours[size_t(y)][size_t(x)] - int(v));
      if (d > worst) worst = d, at = POINT{x, y};
    }
  pixDestroy(&mean);
  pixDestroy(&pix);
  // One level of difference is accepted, as the two may round a mean differently. `at` names the
  // worst pixel, or (-1, -1) if none differed.
  EXPECT_LE(worst, 1) << at.x << "," << at.y;
}
#endif

TEST_F(AreaCommands, ColorAdjustOfAnAreaReplacesThePage) {
  AddPage(Grey(20, 10, [](int x, int) { return x * 10; }));
  Show(200, 150);
  RectArea* area = Select(RECT{2, 2, 8, 8});
  areadialogs::FilterRequest seen;
  areadialogs::SetFilterDialogs({}, [&](const areadialogs::FilterRequest& r) -> std::unique_ptr<img::CDib> {
    // Keeps a copy for the checks after the command. Its area pointer is only compared with null
    // there, not followed.
    seen = r;
    return Grey(20, 10, [](int, int) { return 77; });
  });
  Command(ID_TOOL_ADJUST);
  ExpectSelectionKept(area);
  EXPECT_NE(seen.area, nullptr);
  EXPECT_EQ(seen.imageKind, 1);
  // (0, 0) lies outside the selected rectangle, so this shows that the dialog's image replaced the
  // whole page and not just the area.
  EXPECT_EQ(Bytes8(Page())[0][0], 77);
  ASSERT_TRUE(doc.HasToolUndo());
  Command(ID_TOOL_UNDO);
  // Column 5 of the original ramp, 5 * 10 = 50.
  EXPECT_EQ(Bytes8(Page())[0][5], 50);

  // Disabled on a palette-colour page while an area is selected; edge enhance stays.
  AddPage(Fixture(8));
  doc.GoToPage(1);
  view->ShowNewPage(FALSE);
  Select(RECT{2, 2, 8, 8});
  for (bool selecting : {true, false}) {
    if (!selecting) view->SetCurrentEdit(nullptr, 0);
    ui::CommandState state(ID_TOOL_ADJUST);
    view->OnUpdateToolCommand(state);
    // An enabled state the handler never set counts as disabled, so the run without a selection
    // passes only if the handler enables the command.
    EXPECT_EQ(state.enabled_.value_or(false), !selecting);
  }
}

}  // namespace

namespace {

// Row by row from the top, so pixel (x, y) is at y * width + x. The outline search below relies on
// this to get back to coordinates.
std::vector<COLORREF> Pixels(const plat::CBitmap& b) {
  std::vector<COLORREF> out;
  for (int y = 0; y < b.Height(); ++y)
    for (int x = 0; x < b.Width(); ++x) out.push_back(b.GetPixel(x, y));
  return out;
}

// The view's own selection drawn with the mouse (press, move, press) on a page narrower than the
// window: the smooth takes the figure's area, and after the repaint the outline lies on the
// figure, the page's centring offset included.
TEST_F(AreaCommands, SmoothOfASelectionDrawnWithTheMouse) {
  // Flat grey with one white dot meant to fall inside the selection and one black dot meant to
  // fall outside it.
  auto f = [](int x, int y) { return x == 40 && y == 30 ? 255 : x == 80 && y == 70 ? 0 : 128; };
  AddPage(Grey(100, 80, f));
  Show(200, 150);
  // The page must really be shifted for centring, or the outline check at the end would pass
  // without testing the offset.
  ASSERT_GT(view->GetDrawingOffset().x, 0);
  Command(ID_TOOL_SELECT_AREA);
  // Each point is a full click with no movement while the button is down: the first sets one
  // corner and the second fixes the opposite one.
  for (POINT p : {POINT{70, 50}, POINT{130, 90}}) {
    h.Mouse(*view, ui::WM_MOUSEMOVE, p, 0);
    h.Mouse(*view, ui::WM_LBUTTONDOWN, p, ui::MK_LBUTTON);
    h.Mouse(*view, ui::WM_LBUTTONUP, p);
  }
  ASSERT_TRUE(view->IsSelectingArea());
  RECT b{};
  view->GetCurrentEdit()->GetBoundingRect(&b);
  const POINT at = view->ClientToImage(70, 50), to = view->ClientToImage(130, 90);
  EXPECT_EQ((std::vector<LONG>{b.left, b.top, b.right, b.bottom}), (std::vector<LONG>{at.x, at.y, to.x, to.y}));
  // The results below depend on the white dot being inside and the black one outside, so the test
  // stops if the mapping places them otherwise.
  ASSERT_TRUE(b.left < 40 && b.right > 40 && b.top < 30 && b.bottom > 30 && b.right < 80);

  Command(ID_TOOL_SMOOTH);
  EXPECT_TRUE(Messages().empty());
  const auto page = Bytes8(Page());
  // A 3 by 3 mean of one white and eight grey pixels: (255 + 1024) / 9 = 142. The neighbour at x =
  // 41 has the white dot in its window too and gets the same.
  EXPECT_EQ(page[30][40], (255 + 8 * 128) / 9);
  EXPECT_EQ(page[30][41], (255 + 8 * 128) / 9);
  // Had the filter run outside the selection, this dot would have risen to 1024 / 9 = 113.
  EXPECT_EQ(page[70][80], 0);
  // Painting has to be finished before the backing store is sampled, so the view is invalidated,
  // updated and the queue pumped.
  view->Invalidate(true);
  view->UpdateWindow();
  h.Pump();
  const std::vector<COLORREF> outlined = Pixels(view->BackingStore());
  // Switches the selection off while the page stays the same, so the two snapshots differ only
  // where the outline was drawn.
  Command(ID_TOOL_SELECT_AREA);
  view->UpdateWindow();
  h.Pump();
  const std::vector<COLORREF> plain = Pixels(view->BackingStore());
  const int width = view->BackingStore().Width();
  // Starts inside out, so the first differing pixel sets all four sides. If nothing differs it
  // keeps these values and the comparison fails.
  RECT drawn{9999, 9999, -1, -1};
  for (size_t i = 0; i < plain.size(); ++i)
    if (plain[i] != outlined[i]) {
      // Undoes the row order of Pixels: at a width of 200, index 1450 is x = 50, y = 7.
      const LONG x = LONG(i % size_t(width)), y = LONG(i / size_t(width));
      drawn = RECT{std::min(drawn.left, x), std::min(drawn.top, y), std::max(drawn.right, x), std::max(drawn.bottom, y)};
    }
  // The box found is inclusive, so its right and bottom are the outline's last pixels. They must
  // fall on the client positions of b.right and b.bottom themselves.
  const POINT c0 = view->ImageToClient(POINT{b.left, b.top}), c1 = view->ImageToClient(POINT{b.right, b.bottom});
  EXPECT_EQ((std::vector<LONG>{drawn.left, drawn.top, drawn.right, drawn.bottom}),
            (std::vector<LONG>{c0.x, c0.y, c1.x, c1.y}));
}

}  // namespace

namespace {

using namespace kelda;

// The selection both ways a user draws it: dragged out with the button held (the button-up fixes
// the far corner), or clicked corner to corner (a press that barely moves is a click: the band
// follows the mouse up to the next click). Either way it stays the selection.
TEST_F(AreaCommands, ASelectionIsDraggedOutOrClickedCornerToCorner) {
  AddPage(Grey(100, 80, [](int, int) { return 128; }));
  Show(200, 150);
  const POINT from{70, 50}, to{130, 90};
  // Asks the current edit on each call, so it shows the figure as it is at that moment and needs
  // an edit to be present.
  const auto bounds = [this] {
    RECT b{};
    view->GetCurrentEdit()->GetBoundingRect(&b);
    return std::vector<LONG>{b.left, b.top, b.right, b.bottom};
  };
  // The expected corners come from the view's own mapping, so the test does not depend on how the
  // page is centred.
  const POINT a = view->ClientToImage(from.x, from.y), b = view->ClientToImage(to.x, to.y);
  const std::vector<LONG> wanted{a.x, a.y, b.x, b.y};
  for (bool drag : {true, false}) {
    Command(ID_TOOL_SELECT_AREA);
    ASSERT_EQ(view->GetEditKind(), 15) << drag;
    h.Mouse(*view, ui::WM_MOUSEMOVE, from, 0);
    h.Mouse(*view, ui::WM_LBUTTONDOWN, from, ui::MK_LBUTTON);
    // Three pixels across and two up is small enough to count as a click, whereas the drag is
    // released at the far corner.
    const POINT release = drag ? to : POINT{from.x + 3, from.y - 2};
    h.Mouse(*view, ui::WM_MOUSEMOVE, release, ui::MK_LBUTTON);
    h.Mouse(*view, ui::WM_LBUTTONUP, release);
    const CVEditTool* shape = view->GetCurrentEdit()->shape;
    ASSERT_NE(shape, nullptr);
    // After a drag the button-up completes the figure. After a click it must still be open,
    // waiting for the second corner.
    EXPECT_EQ(shape->IsComplete() != FALSE, drag);
    if (!drag) {
      // Moving with no button held stretches the band without finishing it; the press that follows
      // fixes the corner.
      h.Mouse(*view, ui::WM_MOUSEMOVE, to, 0);
      EXPECT_FALSE(shape->IsComplete());
      h.Mouse(*view, ui::WM_LBUTTONDOWN, to, ui::MK_LBUTTON);
      h.Mouse(*view, ui::WM_LBUTTONUP, to);
    }
    EXPECT_TRUE(shape->IsComplete()) << drag;
    EXPECT_EQ(bounds(), wanted) << drag;
    // The finished figure no longer follows the mouse.
    h.Mouse(*view, ui::WM_MOUSEMOVE, POINT{160, 120}, 0);
    EXPECT_EQ(bounds(), wanted) << drag;
    EXPECT_TRUE(view->IsSelectingArea());
    EXPECT_EQ(view->GetEditKind(), 15);
    // Ends the selection so that the next pass starts a new one; otherwise its first command would
    // switch this one off.
    Command(ID_TOOL_SELECT_AREA);
    EXPECT_EQ(view->GetCurrentEdit(), nullptr);
  }
}

}  // namespace
