#pragma once
// The frame's bars: tool bars of command buttons (one action per id, so menus and buttons share
// their states) and the status bar with its indicators, host of the progress bar.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/ProgressBar.h"
#include "platform/raster/Bitmap.h"
#include "platform/ui/Command.h"
#include "platform/ui/Window.h"

class QToolBar;
class QStatusBar;
class QLabel;

namespace ui {

class FrameWindow;
class Dialog;

struct ToolButton {
  uint32_t id;     // 0: a separator (or the gap of a control)
  int image = -1;  // index into the bar's image strip; -1: none
};

class ToolBar : public Window {
 public:
  ToolBar(uint32_t barId, std::string title, std::vector<ToolButton> buttons);
  ~ToolBar() override;

  bool Create(FrameWindow& frame);
  QToolBar* Bar() const;
  uint32_t BarId() const { return barId_; }

  // Faces of the buttons: a strip of images `cx` pixels wide each.
  void SetImages(const plat::CBitmap& strip, int cx);
  // A control shown in the gap at a separator's index (the window stays owned by the caller).
  void SetControl(int index, Window& control);

  // The current buttons and their customisation; Reset puts the bar's own buttons back and
  // calls the hook (the program may put its own set).
  const std::vector<ToolButton>& Buttons() const { return buttons_; }
  void AddButton(int index, ToolButton button);
  void RemoveButton(int index);
  void MoveButton(int from, int to);
  void Reset();
  void SetResetHook(std::function<void(ToolBar&)> hook) { resetHook_ = std::move(hook); }
  // The customisation dialog: the buttons of the bar and those it may take.
  void Customize(const std::vector<ToolButton>& available);

  // States of the buttons through the route.
  void UpdateButtons(const Route& route);

 private:
  void Rebuild();

  uint32_t barId_;
  std::string title_;
  std::vector<ToolButton> defaults_;
  std::vector<ToolButton> buttons_;
  std::vector<std::pair<int, Window*>> controls_;
  std::function<void(ToolBar&)> resetHook_;
  std::vector<uint32_t> stripPixels_;
  int stripWidth_ = 0;
  int stripHeight_ = 0;
};

// The frame-wide customisation, modeless: a commands page (each command with its picture, added
// to the bar chosen) and a tool-bars page (each of the bars shown or hidden, or reset through its
// hook). One at a time: a new one replaces the last; it goes with the frame.
Dialog* CustomizeToolBars(FrameWindow& frame, std::vector<ToolBar*> bars, const std::vector<uint32_t>& commands);
// The open customisation (null when none is shown).
Dialog* ToolBarCustomization();

// Indicator id 0 is the stretching first pane (the prompt and progress pane).
constexpr uint32_t ID_SEPARATOR = 0;

class StatusBar : public Window, public plat::IStatusBarHost {
 public:
  StatusBar();
  ~StatusBar() override;

  // Each indicator is sized by its id's text in the string table, and shows it while enabled.
  bool Create(FrameWindow& frame, const std::vector<uint32_t>& indicators);
  QStatusBar* Bar() const;

  int CommandToIndex(uint32_t id) const;
  uint32_t GetItemID(int index) const;
  void SetPaneText(int index, std::string_view text);
  std::string GetPaneText(int index) const;
  int PaneCount() const { return static_cast<int>(panes_.size()); }

  // The indicators' update handlers (enabled shows the text, disabled blanks it).
  void UpdateIndicators(const Route& route);

  // The progress bar's host.
  void SetText(const std::string& text) override;
  void UpdateNow() override;
  int TextWidth(const std::string& text) override;
  RECT PaneRect(int index) override;
  std::unique_ptr<plat::IProgressControl> CreateProgressControl(int id, bool smooth,
                                                                std::function<void()> onEraseBackground) override;
  std::string LoadString(unsigned id) override;

 private:
  struct Indicator {
    uint32_t id;
    QLabel* label;
    std::string text;
  };
  std::vector<Indicator> panes_;
};

}  // namespace ui
