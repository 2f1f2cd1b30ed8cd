#pragma once
// The progress bar of long operations, shown in the first pane of the main frame's status bar
// with a label to its left. The bar works without any window system: the main frame, once it
// exists, registers a status-bar host that makes the real control. Until then, and whenever no
// host is registered, every operation is harmless and returns 0.

#include <functional>
#include <memory>
#include <string>

#include "platform/core/Pacer.h"
#include "platform/core/Types.h"

namespace plat {

// The progress control a host makes for a bar. It must stay safe to call after its widget has
// gone (the frame may be destroyed before an operation's bar).
class IProgressControl {
 public:
  virtual ~IProgressControl() = default;
  virtual void SetRange32(int lower, int upper) = 0;
  virtual int SetStep(int step) = 0;    // -> the previous step
  virtual int DeltaPos(int delta) = 0;  // -> the previous position
  virtual int StepIt() = 0;             // -> the previous position
  virtual int GetPos() const = 0;
  virtual void SetVisible(bool visible) = 0;
  virtual bool IsVisible() const = 0;
  virtual void MoveTo(const RECT& place) = 0;  // status-bar client coordinates, repainted
};

// What a bar needs of the status bar that hosts it; the main frame implements it.
class IStatusBarHost {
 public:
  virtual ~IStatusBarHost() = default;
  // The status bar's window text, which it shows in its first pane.
  virtual void SetText(const std::string& text) = 0;
  // Repaints the status bar at once, so the label shows while the operation keeps the loop busy.
  virtual void UpdateNow() = 0;
  // Width of the text in the status bar's own font.
  virtual int TextWidth(const std::string& text) = 0;
  virtual RECT PaneRect(int index) = 0;
  // A new control, child of the status bar with that id; null when it cannot be made. The host
  // calls onEraseBackground whenever the control erases its background.
  virtual std::unique_ptr<IProgressControl> CreateProgressControl(int id, bool smooth,
                                                                  std::function<void()> onEraseBackground) = 0;
  // A text of the program's string table; empty when there is none with that id.
  virtual std::string LoadString(unsigned id) = 0;
};

// The bar keeps its own position: an operation may step it once a row, while the control is moved
// only at the pace of a Pacer (at once the first time, then at most every 50 ms) and whenever the
// position reaches the end of the range.
class CProgressBar {
 public:
  static constexpr int kControlId = 1;
  static constexpr unsigned kIdlePromptId = 57345;

  CProgressBar() = default;
  CProgressBar(const std::string& label, int percent, int upper, bool smooth);
  virtual ~CProgressBar();
  CProgressBar(const CProgressBar&) = delete;
  CProgressBar& operator=(const CProgressBar&) = delete;

  // The host of every bar made afterwards; null when there is none (before the main frame
  // exists, or while it is destroyed).
  static void SetStatusBarHost(IStatusBarHost* host);

  virtual bool Create(const std::string& label, int percent, int upper, bool smooth);
  virtual IStatusBarHost* GetStatusBar() const;

  void SetRange(int lower, int upper, int step);
  int OffsetPos(int delta);
  int SetStep(int step);
  int StepIt();
  // The control's position; 0 without a control.
  int GetPos() const;
  void SetText(const std::string& label);
  void SetText(const char* label);
  void Clear();
  void RecalcLayout();

  bool IsCreated() const { return created_; }
  const std::string& GetLabel() const { return label_; }
  const RECT& GetLastPlacement() const { return lastPlacement_; }

 private:
  void Show();
  // Moves the position (clamped to the range, as the control does); returns the previous one.
  int MoveTo(int64_t position);
  // Brings the control to the position when the pace allows it, or at the end of the range.
  void Publish();

  bool created_ = false;
  int lower_ = 0, upper_ = 0, step_ = 1, pos_ = 0;
  int shown_ = 0;  // the control's position
  Pacer pace_;
  int percent_ = 0;
  std::string label_;
  RECT lastPlacement_{0, 0, 0, 0};
  std::unique_ptr<IProgressControl> control_;
};

}  // namespace plat
