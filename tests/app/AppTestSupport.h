/*
 * Gives the program-layer tests collaborators they can script and inspect, plus small in-memory
 * images. The prompter and the status bar put themselves in a global slot when built and set it to
 * null when destroyed, so two of one kind must not overlap. AppTest joins the prompter to a
 * scratch profile and the registered strings, so a derived test can run a command and then read
 * what was shown. The image builders write rows top first and end access before handing the image
 * over; Rows reads them back in the same order.
 */
#pragma once
// Fixtures of the program-layer tests: a prompter that answers from a script and records what it
// was shown, an editing operation that burns a filled rectangle, small images, a scratch profile.

#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/AppProfile.h"
#include "app/KeldaStrings.h"
#include "edit/VEdit.h"
#include "image/Dib.h"
#include "image/Dib24Bpp.h"
#include "image/Dib8Bpp.h"
#include "image/DibMono.h"
#include "platform/core/Profile.h"
#include "platform/core/ProgressBar.h"
#include "platform/ui/Prompter.h"
#include "tests/platform/ProfileTestSupport.h"

namespace apptest {

struct Shown {
  std::string text;
  uint32_t style;
};

class ScriptedPrompter : public ui::Prompter {
 public:
  ScriptedPrompter() { ui::SetPrompter(this); }
  ~ScriptedPrompter() override { ui::SetPrompter(nullptr); }
  int MessageBox(std::string_view text, std::string_view, uint32_t style) override {
    shown.push_back({std::string(text), style});
    // With the script used up, a plain OK box is acknowledged and any other button set is
    // cancelled, so an unplanned question never goes ahead. The mask keeps the button bits and
    // drops icon and default-button flags.
    if (answers.empty()) return (style & 0xF) == ui::MB_OK ? ui::IDOK : ui::IDCANCEL;
    const int answer = answers.front();
    answers.pop_front();
    return answer;
  }
  void Beep(uint32_t) override { ++beeps; }

  std::deque<int> answers;
  std::vector<Shown> shown;
  int beeps = 0;
};

// A status bar that records what the progress bars of an operation showed: their labels and the
// ranges they were given.
class RecordingStatusBar : public plat::IStatusBarHost {
 public:
  struct Range {
    int lower, upper;
  };
  RecordingStatusBar() { plat::CProgressBar::SetStatusBarHost(this); }
  ~RecordingStatusBar() override { plat::CProgressBar::SetStatusBarHost(nullptr); }

  void SetText(const std::string& text) override {
    // Empty texts and immediate repeats are dropped: A, A, empty, B, A is recorded as A, B, A.
    if (!text.empty() && (texts.empty() || texts.back() != text)) texts.push_back(text);
  }
  void UpdateNow() override {}
  int TextWidth(const std::string& text) override { return int(text.size()); }
  RECT PaneRect(int) override { return RECT{0, 0, 400, 20}; }
  std::unique_ptr<plat::IProgressControl> CreateProgressControl(int, bool, std::function<void()>) override {
    return std::make_unique<Control>(*this);
  }
  std::string LoadString(unsigned) override { return {}; }

  std::vector<std::string> texts;
  std::vector<Range> ranges;
  std::vector<int> stepSizes;
  int steps = 0;

 private:
  // Writes its calls into the vectors of the bar it refers to, so it must not outlive that bar.
  class Control : public plat::IProgressControl {
   public:
    explicit Control(RecordingStatusBar& bar) : bar_(bar) {}
    void SetRange32(int lower, int upper) override { bar_.ranges.push_back({lower, upper}); }
    int SetStep(int step) override {
      bar_.stepSizes.push_back(step);
      // Hands back the step used so far. From a fresh control, SetStep(10) returns 1, and the next
      // StepIt returns position 0 and moves to 10.
      return std::exchange(step_, step);
    }
    int DeltaPos(int delta) override { return std::exchange(pos_, pos_ + delta); }
    int StepIt() override {
      ++bar_.steps;
      return std::exchange(pos_, pos_ + step_);
    }
    int GetPos() const override { return pos_; }
    void SetVisible(bool visible) override { visible_ = visible; }
    bool IsVisible() const override { return visible_; }
    void MoveTo(const RECT&) override {}

   private:
    RecordingStatusBar& bar_;
    int step_ = 1, pos_ = 0;
    bool visible_ = false;
  };
};

// The program's strings and a profile of its own for every test.
class AppTest : public ::testing::Test {
 protected:
  // The path needs folder_, which is declared first and therefore built before profile_ and
  // destroyed after it.
  AppTest() : profile_(folder_ / "kelda.ini") {
    kelda::RegisterKeldaStrings();
    kelda::SetAppProfile(&profile_);
  }
  // This body runs before the members are destroyed, so the global pointer is cleared while
  // profile_ still exists.
  ~AppTest() override { kelda::SetAppProfile(nullptr); }

  profiletest::Folder folder_;
  plat::Profile profile_;
  ScriptedPrompter prompter_;
};

// Burns the rectangle `bounds` with `value` (8-bit pages: the byte; 1-bit pages: set or clear).
class FillRectEdit : public kelda::CVEdit {
 public:
  FillRectEdit(RECT bounds, int value) : value_(value) {
    shape = new kelda::CVEditTool;
    shape->SetBoundRect(bounds);
    shape->SetDrawn(TRUE);
    ++live;
  }
  ~FillRectEdit() override { --live; }

  kelda::CVEdit* CreateNext(kelda::CQUILLARNView*) override { return new FillRectEdit(shape->GetBoundRect(), value_); }
  BOOL RenderStrip(BYTE* rows, img::CDib* image, RECT strip) override {
    RECT r;
    if (!Meet(strip, r)) return TRUE;
    const int64_t stride = image->LineStrideFor(strip.right - strip.left);
    const int height = strip.bottom - strip.top;
    for (int y = r.top; y < r.bottom; ++y) {
      // Strip rows lie bottom first. For a strip with top 10 and height 4, y = 10 goes to row 3
      // and y = 13 to row 0.
      BYTE* row = rows + (height - 1 - (y - strip.top)) * stride;
      for (int x = r.left; x < r.right; ++x) row[x - strip.left] = BYTE(value_);
    }
    ++strips;
    return TRUE;
  }
  BOOL RenderImage(img::CDib* image, const RECT* area) override {
    const RECT whole = area ? *area : RECT{0, 0, image->GetWidth(), image->GetHeight()};
    RECT r;
    // A figure that misses the area counts as success, and `renders` stays unchanged.
    if (!Meet(whole, r)) return TRUE;
    const int w = r.right - r.left, h = r.bottom - r.top;
    const int64_t stride = image->LineStrideFor(w);
    const BYTE fill = image->GetBitCount() == 1 ? BYTE(value_ ? 0xFF : 0) : BYTE(value_);
    std::vector<BYTE> block(size_t(stride) * h, fill);
    // PutRect gets coordinates measured from the corner of the area. With an area starting at (10,
    // 10), a figure part at (20, 15)-(30, 25) becomes (10, 5)-(20, 15).
    const RECT local{r.left - whole.left, r.top - whole.top, r.right - whole.left, r.bottom - whole.top};
    ++renders;
    return image->PutRect(local, block.data(), nullptr, 0);
  }
  void Draw(plat::HDC, const RECT*, kelda::CQUILLARNView*, BOOL) override { ++draws; }
  BOOL OnLButtonUp(unsigned, int, int) override { return FALSE; }
  BOOL OnMouseMove(unsigned, int, int) override { return FALSE; }
  BOOL OnLButtonDown(unsigned, int, int) override { return FALSE; }
  BOOL OnLButtonDblClk(unsigned, int, int) override { return FALSE; }

  // Shared by all instances, including those from CreateNext, so a test can tell whether edits
  // were destroyed by comparing it before and after.
  static inline int live = 0;
  int renders = 0;
  int strips = 0;
  int draws = 0;

 private:
  bool Meet(const RECT& area, RECT& r) const {
    const RECT b = shape->GetBoundRect();
    r = RECT{std::max(b.left, area.left), std::max(b.top, area.top), std::min(b.right, area.right),
             std::min(b.bottom, area.bottom)};
    // Rectangles are half-open, so figures that merely touch at an edge do not meet. `r` is
    // written in either case and is meaningful only on true.
    return r.right > r.left && r.bottom > r.top;
  }
  int value_;
};

inline std::vector<RGBQUAD> GreyRamp() {
  std::vector<RGBQUAD> p(256);
  // Index and grey level are the same number, which lets tests compare stored bytes directly as
  // levels.
  for (int i = 0; i < 256; ++i) p[i] = RGBQUAD{BYTE(i), BYTE(i), BYTE(i), 0};
  return p;
}

// A grey image whose pixel (x, y) is f(x, y).
template <typename F>
std::unique_ptr<img::CDib> Grey(int w, int h, F f) {
  auto dib = std::make_unique<img::CDib8Bpp>();
  const auto ramp = GreyRamp();
  EXPECT_EQ(dib->Create(w, h, ramp.data(), 0, 0, 0, 0, 0, 0), 1);
  std::vector<BYTE> row(size_t(dib->GetLineStride()), 0);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) row[x] = BYTE(f(x, y));
    EXPECT_EQ(dib->WriteLines(row.data(), 1), 1);
  }
  dib->EndAccess(1);
  return dib;
}

inline std::unique_ptr<img::CDib> Grey(int w, int h, int value) {
  return Grey(w, h, [value](int, int) { return value; });
}

// A 1-bit image whose rows are all `fill` bytes.
inline std::unique_ptr<img::CDib> Mono(int w, int h, BYTE fill = 0) {
  // Entry 0 is white and entry 1 black, so the default fill of 0 gives a white page and 0xFF a
  // black one.
  static const RGBQUAD kWhiteBlack[2] = {{255, 255, 255, 0}, {0, 0, 0, 0}};
  auto dib = std::make_unique<img::CDibMono>();
  EXPECT_EQ(dib->Create(w, h, kWhiteBlack, 0, 0, 0, 2, 0, 0), 1);
  std::vector<BYTE> row(size_t(dib->GetLineStride()), fill);
  for (int y = 0; y < h; ++y) EXPECT_EQ(dib->WriteLines(row.data(), 1), 1);
  dib->EndAccess(1);
  return dib;
}

// Rows top first, each the image's line stride long, as the image shows them.
inline std::vector<std::vector<BYTE>> Rows(img::CDib& dib) {
  std::vector<std::vector<BYTE>> rows(size_t(dib.GetHeight()), std::vector<BYTE>(size_t(dib.GetLineStride())));
  dib.BeginAccess(0, 0);
  for (auto& row : rows) EXPECT_EQ(dib.ReadLines(row.data(), 1), 1);
  dib.EndAccess(1);
  return rows;
}

// Reads the whole image on each call and indexes by byte, so it suits 8-bit images and single
// probes rather than loops.
inline int GreyAt(img::CDib& dib, int x, int y) { return Rows(dib)[size_t(y)][size_t(x)]; }

}  // namespace apptest
