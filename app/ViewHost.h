#pragma once
// What the main image views ask of the main frame, as an interface the frame implements, so
// that the views do not depend on the frame's code. Without a host (tests, a frame not yet
// made) the views do without.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/core/Types.h"

namespace ui {
class Dialog;
}

namespace kelda {

class CPageClipboard;
class CEditClipboard;
class CQUILLARNDoc;
class CQUILLARNView;
class CPaletteToolWindow;
class CColorSetterWindow;
struct MainFrameSettings;

// The controls of a pane that a view's update handler sets beside the one it updates (swatches,
// texts, enabled and shown states), by control id.
class IPaneControls {
 public:
  virtual ~IPaneControls() = default;
  virtual void SetSwatchColor(uint32_t id, COLORREF color) = 0;
  virtual std::string GetItemText(uint32_t id) const = 0;
  virtual void SetItemText(uint32_t id, std::string_view text) = 0;
  virtual void EnableItem(uint32_t id, bool enable) = 0;
  virtual void ShowItem(uint32_t id, bool show) = 0;
};

class IViewHost {
 public:
  virtual ~IViewHost() = default;
  // The page-number edit of the page tool bar shows `text`.
  virtual void SetPageNumberText(std::string_view text) = 0;
  // What the page-number edit holds (typed by the user).
  virtual std::string GetPageNumberText() const { return {}; }
  // The main window is minimised (views leave the frame's tool windows alone meanwhile).
  virtual bool IsMainWindowIconic() const { return false; }
  // The palette tool: the view it is attached to (null: none) and making it follow a view (attach
  // FALSE: the view goes).
  virtual CQUILLARNView* GetPaletteToolView() const { return nullptr; }
  virtual void SetPaletteToolView(CQUILLARNView*) {}
  // The pane that holds the control; null when no pane shows it.
  virtual IPaneControls* GetPaneControls(uint32_t /*controlId*/) { return nullptr; }
  // The palette tool's two windows (the palette colour picker for 1-bit and 8-bit pages, the
  // colour setter for 24-bit pages); null when not made.
  virtual CPaletteToolWindow* GetSelectColorTool() const { return nullptr; }
  virtual CColorSetterWindow* GetSetColorTool() const { return nullptr; }
  // The frame's 16 custom colours of the colour setter.
  virtual std::array<COLORREF, 16> GetCustomColors() const { return {}; }
  virtual void SetCustomColors(const std::array<COLORREF, 16>& /*colors*/) {}
  // The colour pane is shown (it shows the value under the mouse).
  virtual bool IsColorToolVisible() const { return false; }
  // The palette tool, when shown, shows `view`'s page colours again (after a pick).
  virtual void RefreshPaletteTool(CQUILLARNView* view) { (void)view; }
  // The frame's page clipboard (null: copying and pasting pages fail).
  virtual CPageClipboard* GetPageClipboard() { return nullptr; }
  // The frame's image clipboard: one paste operation (null: cutting, copying and pasting areas fail).
  virtual CEditClipboard* GetEditClipboard() { return nullptr; }
  // Scans new pages into the document before position `pageIndex`; TRUE when the scan ran.
  virtual BOOL ScanIntoDocument(CQUILLARNDoc* /*document*/, int /*pageIndex*/) { return FALSE; }
  // The palette tool follows the view (attach) or lets it go (the frame's UpdatePaletteTool).
  virtual void UpdatePaletteTool(CQUILLARNView* /*view*/, BOOL /*attach*/) {}
  // The user wants the palette tool shown.
  virtual bool IsPaletteToolShown() const { return false; }
  // The palette tool forgets its view, so that the next update fills it again.
  virtual void DetachPaletteTool() {}
  // "無題1", "無題2" ...: the title of the next new document.
  virtual std::string GetNextUntitledName() { return {}; }
  // The leader's head length and width in millimetres ("Leader Height", "Leader Width").
  virtual int GetLeaderHeightMm() const { return 10; }
  virtual int GetLeaderWidthMm() const { return 10; }
  // The frame's settings that the Tool-menu commands read and change (null: the defaults).
  virtual MainFrameSettings* GetSettings() { return nullptr; }
  // The frame's pane that holds the control (the edit tool pane's edits and combo), null when
  // no pane shows it: the view's edit-change handlers read the control there.
  virtual ui::Dialog* GetPaneDialog(uint32_t /*controlId*/) { return nullptr; }
};

// The application's host (null until the main frame installs itself).
IViewHost* GetViewHost();
void SetViewHost(IViewHost* host);

}  // namespace kelda
