#pragma once
// What the palette tool windows ask of the main image view they follow: the drawing colour, the
// transparency switch, mode and value of its editing operations, and whether an interaction
// blocks the tool's controls. The main view implements it; tests use a double.
//
// A tool watches the view it follows: a view that goes tells its watcher, which forgets it.

#include "platform/core/Types.h"

namespace ui {
class Window;
}

namespace kelda {

class IPaletteToolView {
 public:
  class Watcher {
   public:
    virtual void ViewGone(IPaletteToolView* view) = 0;

   protected:
    ~Watcher() = default;
  };

  IPaletteToolView() = default;
  IPaletteToolView(const IPaletteToolView&) = delete;
  IPaletteToolView& operator=(const IPaletteToolView&) = delete;
  virtual ~IPaletteToolView() {
    if (watcher_) watcher_->ViewGone(this);
  }

  // A colour of the page image in its value form (a palette index, or a 24-bit value).
  virtual void SetEditColor(int value) = 0;
  // The transparent switch and fill mode (1 transparent, 2 translucent standard, 3 translucent
  // keeping dark colours), and the value (the tolerance in mode 1, else the translucency).
  virtual void SetTransparentMode(BOOL on, int mode) = 0;
  virtual void SetTransparencyValue(int value) = 0;
  virtual int GetTransparentFillMode() const = 0;
  // The switch as the current kind and image allow it, and the raw switch.
  virtual BOOL GetTransparentOn() const = 0;
  virtual BOOL GetTransparentSwitch() const = 0;
  virtual int GetTransparencyValue() const = 0;
  virtual BOOL IsEditInProgress() const = 0;
  virtual BOOL IsEditShapeComplete() const = 0;
  virtual BOOL IsToolBusy() const = 0;
  virtual BOOL CanUseTransparent() const = 0;
  virtual BOOL CanUseTranslucent() const = 0;
  // A colour in the value form of the current page image.
  virtual int ColorToPageValue(COLORREF color) const = 0;
  // A right-button zoom drag is under way.
  virtual BOOL IsZoomDragging() const = 0;
  // The window that key-downs the tool passes on are posted to.
  virtual ui::Window* KeyWindow() = 0;

  // The tool's: one watcher at a time (null: none).
  void SetWatcher(Watcher* watcher) { watcher_ = watcher; }
  Watcher* GetWatcher() const { return watcher_; }

 private:
  Watcher* watcher_ = nullptr;
};

}  // namespace kelda
