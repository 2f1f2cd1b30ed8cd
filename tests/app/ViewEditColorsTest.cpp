// The page's edit colours and the colour commands of the main view, over 1-bit, grey, palette and
// 24-bit pages: which buttons work, what the dialogs are given and what their answers change, the
// palette tool hidden and shown around them, the colour under the cursor and the markers.

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/ColorDialogs.h"
#include "app/KeldaStrings.h"
#include "app/QUILLARNDoc.h"
#include "app/QUILLARNView.h"
#include "app/ViewHost.h"
#include "edit/VEdit.h"
#include "frame/MainFrame.h"
#include "image/Dib24Bpp.h"
#include "image/Dib256Color.h"
#include "image/Dib8Bpp.h"
#include "image/DibMono.h"
#include "platform/raster/Gdi.h"
#include "platform/ui/Document.h"
#include "platform/ui/Prompter.h"
#include "platform/ui/Window.h"
#include "platform/ui/test/Harness.h"
#include "tests/app/ViewTestSupport.h"

namespace {

using kelda::CQUILLARNView;

using viewtest::ImageDoc;

// Keeps the last value given to each control id, so a test can ask what the view last put on a
// control. Reading an id that was not set yields the map's default: 0 for a swatch, false for a
// flag, an empty string for a text.
struct Pane : kelda::IPaneControls {
  void SetSwatchColor(uint32_t id, COLORREF color) override { swatch[id] = color; }
  std::string GetItemText(uint32_t id) const override {
    auto it = text.find(id);
    return it == text.end() ? std::string() : it->second;
  }
  void SetItemText(uint32_t id, std::string_view t) override {
    text[id] = std::string(t);
    ++textSets;
  }
  void EnableItem(uint32_t id, bool on) override { enabled[id] = on; }
  void ShowItem(uint32_t id, bool on) override { shown[id] = on; }
  std::map<uint32_t, COLORREF> swatch;
  std::map<uint32_t, std::string> text;
  std::map<uint32_t, bool> enabled, shown;
  // Counts SetItemText calls even when the text is the same, which is how a test tells a skipped
  // update from a repeated one.
  int textSets = 0;
};

// Plays both palette tools. SetColor and SelectColor append to the same list, so a test can check
// "the colour now shown" without caring which of the two tools the page kind uses; indexes are
// kept apart.
struct ToolWindow : kelda::CColorSetterWindow {
  RECT GetWindowRect() const override { return RECT{0, 0, 10, 10}; }
  void SetPosition(POINT) override {}
  bool IsWindowVisible() const override { return visible; }
  void ShowWindow(bool show) override {
    visible = show;
    shows.push_back(show);
  }
  void SetCustomColors(const std::array<COLORREF, 16>& c) override { custom = c; }
  std::array<COLORREF, 16> GetCustomColors() const override { return custom; }
  void SetFullSize(bool) override {}
  bool IsFullSize() const override { return false; }
  void SetColor(COLORREF c) override { colors.push_back(c); }
  bool SetView(kelda::CQUILLARNView*, bool) override { return false; }
  void SetMode(int m) override { mode = m; }
  int GetMode() const override { return mode; }
  int GetNextCustomSlot() const override { return slot; }
  void SetNextCustomSlot(int s) override { slot = s; }
  void SelectColor(COLORREF c) override { colors.push_back(c); }
  void SelectPaletteIndex(int i) override { indexes.push_back(i); }
  bool visible = true;
  // The arguments of ShowWindow in call order. A hide followed by a show leaves visible as it was,
  // so only this history reveals it.
  std::vector<bool> shows;
  std::array<COLORREF, 16> custom{};
  // Starts away from zero so that a test can see this very value arrive in the dialog request.
  int slot = 3;
  int mode = 0;
  std::vector<COLORREF> colors;
  std::vector<int> indexes;
};

// Installs itself as the view host on construction and clears the registration on destruction, so
// one instance at a time can serve. A view that uses it must be gone before it is.
struct Host : kelda::IViewHost {
  Host() { kelda::SetViewHost(this); }
  ~Host() override { kelda::SetViewHost(nullptr); }
  void SetPageNumberText(std::string_view) override {}
  bool IsMainWindowIconic() const override { return iconic; }
  kelda::IPaneControls* GetPaneControls(uint32_t) override { return &pane; }
  bool IsPaletteToolShown() const override { return toolShown; }
  // The interface asks for a mutable tool from a const getter. The cast is valid because the
  // fixture holds its Host as a non-const member.
  kelda::CPaletteToolWindow* GetSelectColorTool() const override { return const_cast<ToolWindow*>(&picker); }
  kelda::CColorSetterWindow* GetSetColorTool() const override { return const_cast<ToolWindow*>(&setter); }
  std::array<COLORREF, 16> GetCustomColors() const override { return custom; }
  void SetCustomColors(const std::array<COLORREF, 16>& c) override { custom = c; }
  bool iconic = false;
  bool toolShown = true;
  Pane pane;
  ToolWindow picker, setter;
  // Separate from the custom colours each ToolWindow holds, since an accepted dialog has to update
  // both.
  std::array<COLORREF, 16> custom{};
};

// Plays the user of the colour dialogs. A test installs a function that inspects the request,
// edits it in place and returns the button; without one the answer is IDCANCEL, and the run is
// still counted.
struct Runner : kelda::IColorDialogRunner {
  Runner() { kelda::SetColorDialogRunner(this); }
  ~Runner() override { kelda::SetColorDialogRunner(nullptr); }
  int RunSetColor(kelda::SetColorRequest& r, ui::Window*) override {
    ++setColorRuns;
    return setColor ? setColor(r) : ui::IDCANCEL;
  }
  int RunSelectColor(kelda::SelectColorRequest& r, ui::Window*) override {
    ++selectColorRuns;
    return selectColor ? selectColor(r) : ui::IDCANCEL;
  }
  std::function<int(kelda::SetColorRequest&)> setColor;
  std::function<int(kelda::SelectColorRequest&)> selectColor;
  int setColorRuns = 0, selectColorRuns = 0;
};

// An operation that paints with the background colour and has a frame.
class BackgroundEdit : public viewtest::StubEdit {
 public:
  // The capability value under which the frame colour command is enabled; the marker test swaps it
  // for another value to see the command go disabled.
  BackgroundEdit() { capabilities = 0x800; }
  BOOL UsesForeground() const override { return FALSE; }
  // Notes the value and then lets the base class handle it, so the operation still changes as an
  // ordinary one would.
  void ChangeBackground(int value) override {
    changes.push_back(value);
    CVEdit::ChangeBackground(value);
  }
  void ChangeFrameColor(int value) override {
    frameChanges.push_back(value);
    CVEdit::ChangeFrameColor(value);
  }
  std::vector<int> changes, frameChanges;
};

// Small enough that the page at zoom 2 (80 x 60) still leaves a margin inside the 200 x 150
// client.
constexpr int kW = 40, kH = 30;

// Pages of the four kinds: 0 1-bit, 1 grey, 2 palette colour, 4 24-bit.
std::unique_ptr<img::CDib> MakePage(int kind) {
  std::unique_ptr<img::CDib> dib;
  std::vector<RGBQUAD> palette;
  if (kind == 0) {
    dib = std::make_unique<img::CDibMono>();
    // Index 0 is white and index 1 black, so a foreground value of 1 means black on this page.
    palette = {{255, 255, 255, 0}, {0, 0, 0, 0}};
  } else if (kind == 1) {
    dib = std::make_unique<img::CDib8Bpp>();
    // Entry i is grey i, so a pixel value and its grey level are the same number: value 200 must
    // show as RGB(200, 200, 200).
    for (int i = 0; i < 256; ++i) palette.push_back(RGBQUAD{BYTE(i), BYTE(i), BYTE(i), 0});
  } else if (kind == 2) {
    dib = std::make_unique<img::CDib256Color>();
    // Eight clearly apart colours; the rest of the entries repeat black.
    const COLORREF colours[8] = {RGB(0, 0, 0), RGB(255, 255, 255), RGB(255, 0, 0), RGB(0, 255, 0),
                                 RGB(0, 0, 255), RGB(255, 255, 0), RGB(0, 255, 255), RGB(128, 64, 32)};
    // Entries 8 to 255 duplicate entry 0, so a search for black has many equal matches, while the
    // other seven colours occur once.
    for (int i = 0; i < 256; ++i) {
      const COLORREF c = colours[i < 8 ? i : 0];
      // RGBQUAD lists blue, green, red, the reverse of the RGB() arguments, hence the swapped
      // order.
      palette.push_back(RGBQUAD{GetBValue(c), GetGValue(c), GetRValue(c), 0});
    }
  } else {
    dib = std::make_unique<img::CDib24Bpp>();
  }
  EXPECT_EQ(dib->Create(kW, kH, palette.empty() ? nullptr : palette.data(), 0, 0, 0, 0, 0, 0), 1);
  // Every pixel gets value 0: white on the 1-bit page, black on the others. A test that recolours
  // palette entry 0 therefore recolours the whole picture.
  std::vector<BYTE> row(size_t(dib->GetLineStride()), 0);
  for (int y = 0; y < kH; ++y) EXPECT_EQ(dib->WriteLines(row.data(), 1), 1);
  dib->EndAccess(1);
  return dib;
}

// The member order matters: destruction runs backwards, so the view goes first, then the document
// it points to, then the runner and host it calls, and the harness last.
class EditColors : public ::testing::Test {
 protected:
  EditColors() { kelda::RegisterKeldaStrings(); }

  // A new document with one page of that kind, clean, in a new view.
  void Open(int kind) {
    // The old view holds a raw pointer to the old document, which the next line destroys, so the
    // view has to go first.
    view.reset();
    window = std::make_unique<ImageDoc>();
    ASSERT_TRUE(doc().InsertPage(0, MakePage(kind), 0, 200));
    // Cleared after the insertion so that a later IsModified() reports what the tested command
    // did, not the setup.
    doc().SetModifiedFlag(FALSE);
    view = std::make_unique<CQUILLARNView>();
    view->SetImageDocument(window.get());
    view->SetDocument(window.get());
    ASSERT_TRUE(view->Create(nullptr, RECT{0, 0, 200, 150}));
    view->ShowWindow(ui::SW_SHOW);
    h.Pump();
    view->OnInitialUpdate();
    view->UpdateWindow();
  }
  // Besides returning the button state, the view's update handler fills the swatch and the texts
  // of the pane, so tests also call this just to refresh them.
  ui::CommandState Update(uint32_t id) {
    ui::CommandState state(id);
    EXPECT_TRUE(view->OnUpdateCmd(state));
    return state;
  }
  void Command(uint32_t id) { EXPECT_TRUE(view->OnCmdMsg(id, 0)); }
  kelda::CQUILLARNDoc& doc() { return *window; }
  kelda::CPageInfo& Page() { return doc().GetPage(0); }
  // The colour a swatch takes when there is nothing to show.
  COLORREF MenuColor() const { return plat::GetSysColor(plat::COLOR_MENU); }

  ui::test::Harness h;
  Host host;
  Runner runner;
  std::unique_ptr<ImageDoc> window;
  std::unique_ptr<CQUILLARNView> view;
};

// Example for a grey page: foreground 1 and background 0 become 0 and 1 after command 32929. The
// 1-bit page refuses the two colour buttons but still swaps.
TEST_F(EditColors, ButtonsFollowThePageKindAndSwapAlwaysWorks) {
  for (int kind : {0, 1, 2, 4}) {
    SCOPED_TRACE(kind);
    Open(kind);
    // A 24-bit value holds red in the high byte, so 0x102030 is red 0x10, green 0x20, blue 0x30. A
    // COLORREF has the bytes the other way round, so the two must not be mixed.
    Page().m_nForeValue = kind == 4 ? 0x102030 : 1;
    Page().m_nBackValue = 0;
    const bool colourButtons = kind != 0;
    EXPECT_EQ(*Update(32926).enabled_, colourButtons);
    EXPECT_EQ(*Update(32927).enabled_, colourButtons);
    EXPECT_TRUE(*Update(32929).enabled_);
    // The swatch and its texts show the page's colour.
    const COLORREF fore = doc().GetForegroundColor();
    EXPECT_EQ(host.pane.swatch[32926], fore);
    char red[8];
    // Numbers are padded to three characters: red 0x10 reads " 16". The blank state is three
    // spaces for the same width.
    std::snprintf(red, sizeof red, "%3d", GetRValue(fore));
    EXPECT_EQ(host.pane.text[32920], red);
    // A second update with nothing changed sets no text.
    const int sets = host.pane.textSets;
    Update(32926);
    EXPECT_EQ(host.pane.textSets, sets);

    Command(32929);
    EXPECT_EQ(Page().m_nForeValue, 0);
    EXPECT_EQ(Page().m_nBackValue, kind == 4 ? 0x102030 : 1);
    // The palette tool shows the new foreground colour.
    ToolWindow& tool = kind == 4 ? host.setter : host.picker;
    ASSERT_FALSE(tool.colors.empty());
    EXPECT_EQ(tool.colors.back(), doc().GetForegroundColor());
  }
}

TEST_F(EditColors, FrameColourOfAOneBitPageTogglesWithoutADialog) {
  Open(0);
  auto edit = std::make_unique<BackgroundEdit>();
  // The view takes ownership of the operation; this plain pointer stays usable while the operation
  // is current.
  BackgroundEdit* op = edit.get();
  view->SetCurrentEdit(std::move(edit), 13);
  Command(32961);
  EXPECT_EQ(Page().m_nFrameValue, 1);
  Command(32961);
  EXPECT_EQ(Page().m_nFrameValue, 0);
  EXPECT_EQ(op->frameChanges, (std::vector<int>{1, 0}));
  // An unset runner would answer Cancel without a trace in the page, so the run counts are what
  // prove that no dialog opened.
  EXPECT_EQ(runner.selectColorRuns + runner.setColorRuns, 0);
}

TEST_F(EditColors, AColourMissingFromThePaletteTakesTheNearestEntry) {
  Open(2);
  runner.selectColor = [](kelda::SelectColorRequest& r) {
    EXPECT_EQ(r.imageKind, 2);
    EXPECT_EQ(r.entryCount, 256);
    EXPECT_EQ(r.palette[2].rgbRed, 255);
    // In squared distance red (255, 0, 0) is 625 + 400 + 100 = 1125 away, the next closest entry,
    // (128, 64, 32), 12824.
    r.color = RGB(230, 20, 10);  // nearest: red, entry 2
    return ui::IDOK;
  };
  Command(32926);
  EXPECT_EQ(Page().m_nForeValue, 2);
  EXPECT_EQ(host.picker.indexes, (std::vector<int>{2}));
  // Choosing a colour alters the page's current value but not its picture, so the document stays
  // unmodified.
  EXPECT_FALSE(doc().IsModified());
}

TEST_F(EditColors, PaletteEditedInTheColourDialogReplacesTheImagesButNotFromTheFrameDialog) {
  struct Case {
    uint32_t command;
    bool replaces;
  };
  // Foreground, background and frame colour in turn. Each case opens a fresh page, because an
  // accepted palette would otherwise carry over into the next one.
  for (const Case& c : {Case{32926, true}, Case{32927, true}, Case{32961, false}}) {
    SCOPED_TRACE(c.command);
    Open(2);
    view->SetCurrentEdit(std::make_unique<BackgroundEdit>(), 13);
    const int edits = Page().m_nEditCount;
    runner.selectColor = [](kelda::SelectColorRequest& r) {
      // Blue 10, green 200, red 90: exactly the colour the dialog returns below, so a lookup in
      // the new palette must hit entry 5.
      r.palette[5] = RGBQUAD{10, 200, 90, 0};
      r.paletteChanged = TRUE;
      r.color = RGB(90, 200, 10);
      return ui::IDOK;
    };
    Command(c.command);
    std::array<RGBQUAD, 256> now{};
    Page().m_pDib->GetPalette(now.data());
    // Entry 5 was yellow with green 255, so a green of 200 can only come from the dialog's
    // palette.
    EXPECT_EQ(now[5].rgbGreen == 200, c.replaces);
    EXPECT_EQ(bool(doc().IsModified()), c.replaces);
    EXPECT_EQ(Page().m_nEditCount, edits + (c.replaces ? 1 : 0));
    const int value = c.command == 32926 ? Page().m_nForeValue : c.command == 32927 ? Page().m_nBackValue
                                                                                     : Page().m_nFrameValue;
    // The colour is looked up in the palette the page has now.
    EXPECT_EQ(value, c.replaces ? 5 : 3);
  }
}

TEST_F(EditColors, CancelChangesNothingAndShowsTheHiddenToolAgain) {
  for (int kind : {2, 4}) {
    SCOPED_TRACE(kind);
    Open(kind);
    ToolWindow& tool = kind == 4 ? host.setter : host.picker;
    // Drops what opening the page may have recorded, so the history below holds the dialog's own
    // hide and show.
    tool.shows.clear();
    Page().m_nForeValue = 1;
    bool hiddenMeanwhile = false, flagMeanwhile = false;
    // Runs while the dialog is up, the one moment when the hidden tool and the running flag can be
    // observed. It refers to locals of this pass, so both runner functions are set anew for each
    // kind.
    auto during = [&] {
      hiddenMeanwhile = !tool.visible;
      flagMeanwhile = view->IsDialogRunning();
      return ui::IDCANCEL;
    };
    runner.selectColor = [&](kelda::SelectColorRequest&) { return during(); };
    runner.setColor = [&](kelda::SetColorRequest&) { return during(); };
    Command(32926);
    EXPECT_TRUE(hiddenMeanwhile);
    EXPECT_TRUE(flagMeanwhile);
    EXPECT_FALSE(view->IsDialogRunning());
    // One hide and one show, in that order; Cancel has to take the same way out as OK.
    EXPECT_EQ(tool.shows, (std::vector<bool>{false, true}));
    EXPECT_EQ(Page().m_nForeValue, 1);
    EXPECT_FALSE(doc().IsModified());
  }
}

// Custom colours start in the host, travel through the request and return to both the host and the
// setter tool. The next slot comes from the tool instead: 3 goes in and 2 comes back.
TEST_F(EditColors, TrueColourDialogTakesAndGivesBackTheCustomColours) {
  Open(4);
  host.custom[0] = RGB(1, 2, 3);
  view->SetCurrentEdit(std::make_unique<BackgroundEdit>(), 13);
  runner.setColor = [](kelda::SetColorRequest& r) {
    EXPECT_EQ(r.customColors[0], RGB(1, 2, 3));
    EXPECT_EQ(r.nextCustomSlot, 3);
    r.customColors[1] = RGB(9, 8, 7);
    r.nextCustomSlot = 2;
    r.color = RGB(0x11, 0x22, 0x33);
    return ui::IDOK;
  };
  Command(32927);
  // The answer RGB(0x11, 0x22, 0x33) is 0x332211 as a COLORREF; the page stores it with red on
  // top.
  EXPECT_EQ(Page().m_nBackValue, 0x112233);
  EXPECT_EQ(host.custom[1], RGB(9, 8, 7));
  EXPECT_EQ(host.setter.custom[1], RGB(9, 8, 7));
  EXPECT_EQ(host.setter.slot, 2);
  // The operation paints with the background: the tool shows the new colour.
  ASSERT_FALSE(host.setter.colors.empty());
  EXPECT_EQ(host.setter.colors.back(), RGB(0x11, 0x22, 0x33));
}

TEST_F(EditColors, ColourUnderTheCursorIsBlankOffTheImageAndIndexedOnlyBelow24Bits) {
  for (int kind : {0, 1, 2, 4}) {
    SCOPED_TRACE(kind);
    Open(kind);
    // On the 24-bit page this is red 0xFF, green 0x80, blue 0x40, so the blue text becomes " 64".
    // Index 1 is black, grey 1 or white on the other pages and gives "  0", "  1" or "255".
    doc().SetPickedValue(kind == 4 ? 0x00FF8040 : 1);
    view->SetZoom(nullptr, 2.0);  // the page in the middle of the client, with room around it
    // The page covers 80 x 60 in the middle of 200 x 150, from (60, 45), so the client's last
    // pixel lies well outside it.
    ui::SetCursorPos(view->ClientToScreen(POINT{199, 149}));
    const POINT image = view->ClientToImage(199, 149);
    ASSERT_TRUE(image.x >= kW || image.y >= kH) << "the corner is off the page: " << image.x << "," << image.y << " zoom " << view->GetZoom() << " client " << view->GetClientRect().right;
    EXPECT_FALSE(*Update(32928).enabled_);
    EXPECT_EQ(host.pane.swatch[32928], MenuColor());
    EXPECT_EQ(host.pane.text[32917], "   ");
    EXPECT_EQ(host.pane.text[32930], "   ");
    // A 24-bit page has no palette index to show, so the index controls are hidden as well as left
    // blank.
    EXPECT_EQ(host.pane.shown[32930], kind != 4);
    EXPECT_EQ(host.pane.shown[32931], kind != 4);

    POINT on{};
    // Finds a client point over image pixel (3, 3) by asking the view, so the test does not repeat
    // its placement arithmetic. A nonzero on.x marks the find; that works because the centred page
    // leaves client column 0 empty.
    for (int y = 0; y < 150 && !on.x; ++y)
      for (int x = 0; x < 200; ++x) {
        const POINT p = view->ClientToImage(x, y);
        if (p.x == 3 && p.y == 3) {
          on = POINT{x, y};
          break;
        }
      }
    ui::SetCursorPos(view->ClientToScreen(on));
    Update(32928);
    // The page itself translates the value, so one check serves both indexes and 24-bit values.
    const COLORREF want = Page().m_pDib->ValueToColor(doc().GetPickedValue());
    EXPECT_EQ(host.pane.swatch[32928], want);
    char blue[8];
    std::snprintf(blue, sizeof blue, "%3d", GetBValue(want));
    EXPECT_EQ(host.pane.text[32919], blue);
    EXPECT_EQ(host.pane.text[32930], kind == 4 ? "   " : "  1");
  }
}

TEST_F(EditColors, MarkersAndFrameControlsFollowTheOperation) {
  Open(1);
  // Without an operation the foreground counts as the colour in use, so its marker 35014 shows and
  // the background's 35015 does not.
  EXPECT_TRUE(view->EditUsesForeground());
  EXPECT_TRUE(*Update(35014).shown_);
  EXPECT_FALSE(*Update(35015).shown_);
  // No operation: the frame controls are shown, disabled and blank.
  EXPECT_FALSE(*Update(32961).enabled_);
  EXPECT_EQ(host.pane.swatch[32961], MenuColor());
  EXPECT_EQ(host.pane.text[32967], "   ");
  EXPECT_FALSE(host.pane.enabled[32967]);
  EXPECT_TRUE(host.pane.shown[32962]);

  auto edit = std::make_unique<BackgroundEdit>();
  BackgroundEdit* op = edit.get();
  view->SetCurrentEdit(std::move(edit), 13);
  Page().m_nFrameValue = 200;
  EXPECT_FALSE(view->EditUsesForeground());
  EXPECT_FALSE(*Update(35014).shown_);
  EXPECT_TRUE(*Update(35015).shown_);
  EXPECT_TRUE(*Update(32961).enabled_);
  EXPECT_EQ(host.pane.swatch[32961], RGB(200, 200, 200));
  EXPECT_EQ(host.pane.text[32965], "200");
  EXPECT_TRUE(host.pane.enabled[32968]);

  // Changed behind the view's back through the kept pointer: each update must read the
  // capabilities afresh.
  op->capabilities = 0x40;  // a leader: no frame, and the controls hidden
  EXPECT_FALSE(*Update(32961).enabled_);
  EXPECT_FALSE(host.pane.enabled[32962]);
  EXPECT_FALSE(host.pane.shown[32963]);

  // With the main window minimised even the marker and button that were on a moment ago must go
  // off, and the swatch goes blank.
  host.iconic = true;
  EXPECT_FALSE(*Update(35015).shown_);
  EXPECT_FALSE(*Update(32926).enabled_);
  EXPECT_EQ(host.pane.swatch[32926], MenuColor());
}

// Tool > edit and save the palette.
TEST_F(EditColors, PaletteEditOnAGreyPageOnlyShowsTheRamp) {
  // The dialog is given the grey ramp and the current foreground, but nothing it returns is used,
  // although the answer is OK with a changed palette and another colour.
  Open(1);
  Page().m_nForeValue = 7;
  // Kept to compare identities: an unchanged pointer shows that the page's image was not
  // exchanged.
  img::CDib* before = view->GetCurrentDib();
  runner.selectColor = [](kelda::SelectColorRequest& r) {
    EXPECT_EQ(r.imageKind, 1);
    EXPECT_EQ(r.entryCount, 256);
    EXPECT_EQ(r.palette[200].rgbGreen, 200);
    EXPECT_EQ(r.color, RGB(7, 7, 7));
    r.palette[3].rgbRed = 99;
    r.paletteChanged = TRUE;
    r.color = RGB(50, 50, 50);
    return ui::IDOK;
  };
  Command(33293);
  EXPECT_EQ(runner.selectColorRuns, 1);
  EXPECT_EQ(view->GetCurrentDib(), before);
  EXPECT_EQ(Page().m_nForeValue, 7);
  EXPECT_FALSE(doc().IsModified());
  EXPECT_FALSE(view->IsDialogRunning());
}

TEST_F(EditColors, PaletteEditWithAnUnchangedPaletteSetsOnlyTheForeground) {
  Open(2);
  img::CDib* before = view->GetCurrentDib();
  host.custom = {};
  view->CustomColors()[0] = RGB(1, 1, 1);
  runner.selectColor = [](kelda::SelectColorRequest& r) {
    EXPECT_TRUE(r.editAllowed && r.multipleSelection && r.saveAllowed);
    EXPECT_TRUE(r.paletteFile.empty());
    r.customColors[0] = RGB(9, 9, 9);
    // Differs from blue, entry 4, by 5 in a single channel, so the foreground must become 4.
    r.color = RGB(0, 0, 250);
    return ui::IDOK;
  };
  Command(33293);
  EXPECT_EQ(Page().m_nForeValue, 4);
  // Without a new palette there is no new image, hence no modification and nothing to undo.
  EXPECT_EQ(view->GetCurrentDib(), before);
  EXPECT_FALSE(doc().IsModified());
  EXPECT_FALSE(doc().HasToolUndo());
  EXPECT_EQ(view->CustomColors()[0], RGB(1, 1, 1));  // kept only with a changed palette
}

TEST_F(EditColors, PaletteEditPutsTheNewPaletteInWithUndo) {
  Open(2);
  img::CDib* before = view->GetCurrentDib();
  runner.selectColor = [](kelda::SelectColorRequest& r) {
    r.palette[0] = RGBQUAD{10, 20, 30, 1};  // the selection mark stays out of the page
    // This flag separates the present case from the previous one: with it the image is exchanged,
    // undo is recorded and the custom colours are kept.
    r.paletteChanged = TRUE;
    r.customColors[5] = RGB(9, 9, 9);
    r.color = RGB(30, 20, 10);
    return ui::IDOK;
  };
  Command(33293);
  // The earlier pointer is used for comparison alone from here on, since its image has been
  // replaced.
  img::CDib* after = view->GetCurrentDib();
  ASSERT_NE(after, before);
  EXPECT_EQ(after->ValueToColor(0), RGB(30, 20, 10));  // every pixel is index 0: recoloured
  EXPECT_EQ(after->ValueToColor(2), RGB(255, 0, 0));
  RGBQUAD pal[256];
  after->GetPalette(pal);
  EXPECT_EQ(pal[0].rgbReserved, 0);
  // The chosen RGB(30, 20, 10) equals the new entry 0 exactly, while entries 8 and up are still
  // black.
  EXPECT_EQ(Page().m_nForeValue, 0);
  EXPECT_EQ(view->CustomColors()[5], RGB(9, 9, 9));
  ASSERT_TRUE(doc().HasToolUndo());
  // Undo must bring back the old palette too: entry 0 is black again.
  Command(33200);
  EXPECT_EQ(view->GetCurrentDib()->ValueToColor(0), RGB(0, 0, 0));
}

TEST_F(EditColors, PaletteEditCancelledChangesNothing) {
  Open(2);
  Page().m_nForeValue = 3;
  runner.selectColor = [](kelda::SelectColorRequest& r) {
    // Cancel outranks the changed flag: had the edit leaked through, entry 3 would read RGB(1,
    // 255, 0) instead of pure green.
    r.paletteChanged = TRUE;
    r.palette[3].rgbRed = 1;
    return ui::IDCANCEL;
  };
  Command(33293);
  EXPECT_EQ(Page().m_nForeValue, 3);
  EXPECT_EQ(view->GetCurrentDib()->ValueToColor(3), RGB(0, 255, 0));
}

}  // namespace

namespace {

// Stores the address of the view that reports its end; it does not call into that view, which is
// being destroyed.
struct GoneWatcher : kelda::IPaletteToolView::Watcher {
  void ViewGone(kelda::IPaletteToolView* v) override { gone = v; }
  kelda::IPaletteToolView* gone = nullptr;
};

// Each mode has a value of its own. Mode 1 starts at 0 and is set to 40; mode 2 starts at 50 and
// is set to 70; going back to mode 1 must give 40 again.
TEST_F(EditColors, TransparencyParametersKeepToleranceAndTranslucencyApartAndAGoingViewTellsItsTool) {
  Open(2);
  kelda::IPaletteToolView& tool = *view;
  EXPECT_EQ(tool.GetTransparentFillMode(), 1);
  EXPECT_EQ(tool.GetTransparencyValue(), 0);
  tool.SetTransparentMode(TRUE, 1);
  tool.SetTransparencyValue(40);
  EXPECT_TRUE(tool.GetTransparentSwitch());
  EXPECT_FALSE(tool.GetTransparentOn()) << "no tool that can be transparent";
  tool.SetTransparentMode(TRUE, 2);
  EXPECT_EQ(tool.GetTransparencyValue(), 50);
  tool.SetTransparencyValue(70);
  tool.SetTransparentMode(TRUE, 1);
  EXPECT_EQ(tool.GetTransparencyValue(), 40);
  EXPECT_EQ(tool.KeyWindow(), view.get());

  GoneWatcher watcher;
  tool.SetWatcher(&watcher);
  kelda::IPaletteToolView* address = &tool;
  // Destroyed here rather than by the fixture, because the watcher is a local of this test and
  // must still exist when the view reports to it. Afterwards the reference named tool is dead and
  // its saved address serves for comparison only.
  view.reset();
  EXPECT_EQ(watcher.gone, address);
}

}  // namespace
