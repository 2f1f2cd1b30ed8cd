#pragma once
// What the main image views ask of the main frame, as an interface the frame implements, so
// that the views do not depend on the frame's code. Without a host (tests, a frame not yet
// made) the views do without.

#include <string>
#include <string_view>

#include "platform/core/Types.h"

namespace kelda {

class CPageClipboard;
class CQUILLARNDoc;
class CQUILLARNView;

class IViewHost {
 public:
  virtual ~IViewHost() = default;
  // The page-number edit of the page tool bar shows `text`.
  virtual void SetPageNumberText(std::string_view text) = 0;
  // What the page-number edit holds (typed by the user).
  virtual std::string GetPageNumberText() const { return {}; }
  // The main window is minimised (views leave the frame's tool windows alone meanwhile).
  virtual bool IsMainWindowIconic() const { return false; }
  // The frame's page clipboard (null: copying and pasting pages fail).
  virtual CPageClipboard* GetPageClipboard() { return nullptr; }
  // Scans new pages into the document before position `pageIndex`; TRUE when the scan ran.
  virtual BOOL ScanIntoDocument(CQUILLARNDoc* /*document*/, int /*pageIndex*/) { return FALSE; }
  // The palette tool follows the view (attach) or lets it go (the frame's UpdatePaletteTool).
  virtual void UpdatePaletteTool(CQUILLARNView* /*view*/, BOOL /*attach*/) {}
  // The user wants the palette tool shown.
  virtual BOOL IsPaletteToolShown() const { return FALSE; }
  // The palette tool forgets its view, so that the next update fills it again.
  virtual void DetachPaletteTool() {}
  // "無題1", "無題2" ...: the title of the next new document.
  virtual std::string GetNextUntitledName() { return {}; }
};

// The application's host (null until the main frame installs itself).
IViewHost* GetViewHost();
void SetViewHost(IViewHost* host);

}  // namespace kelda
