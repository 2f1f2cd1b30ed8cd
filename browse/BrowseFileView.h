#pragma once
// The browser's thumbnail pane: a scrolling grid with one cell per thumbnail of the folder
// document, the selection kept with the mouse, the folder changed by a hint, and the file commands
// that need no dialog of the frame (open, refresh, new name, the external tools). The view keeps
// only the grid's shape; everything else is the document's.

#include <cstdint>
#include <string>
#include <vector>

#include "browse/BrowseGrid.h"
#include "platform/core/Types.h"
#include "platform/ui/Command.h"
#include "platform/ui/View.h"

namespace browse {

class CBrowseDoc;

// The update hint that changes the pane's folder; its object is a FolderHint.
inline constexpr intptr_t kHintSelectFolder = 0x4201;
struct FolderHint {
  std::string path;         // the folder's full path
  bool fileSystem = true;   // false: not a folder of the file system (an empty document)
};

class CBrowseFileView : public ui::ScrollView {
 public:
  CBrowseFileView();
  ~CBrowseFileView() override;

  const ui::CommandMap& Commands() const override;

  void OnInitialUpdate() override;
  void OnUpdate(ui::View* sender, intptr_t hint, void* object) override;
  void OnDraw(plat::HDC dc) override;
  bool OnEraseBkgnd(plat::HDC dc) override;
  void OnSize(uint32_t type, int cx, int cy) override;
  void OnLButtonDown(uint32_t flags, POINT pt) override;
  void OnRButtonDown(uint32_t flags, POINT pt) override;
  void OnLButtonDblClk(uint32_t flags, POINT pt) override;
  void OnKeyDown(uint32_t key, uint32_t repeat, uint32_t flags) override;
  void OnRButtonUp(uint32_t flags, POINT pt) override;
  void OnContextMenu(POINT screen) override;
  void OnActivateView(bool activate, ui::View* activated, ui::View* deactivated) override;

  void LayoutGrid();
  // The cell under a client point, or -1.
  int HitTest(POINT client) const;
  const GridLayout& Grid() const { return grid_; }

  // The current file's new name (no folder); false (and message 1179) when the rename fails.
  // The same name does nothing.
  bool RenameCurrent(const std::string& newName);
  // The external tool's argument vector for the selection (the first selected file).
  std::vector<std::string> ToolArgumentsFor(int tool) const;

  // Commands.
  void OnFileOpen();
  void OnRefresh();
  void OnTool(uint32_t id);
  void OnFileCopy();
  void OnFileMove();
  void OnFileDelete();
  void OnFileRename();
  void OnFileInformation();
  void OnFilePrint();
  void OnFilePageSetup();
  void OnUpdateNeedsThumbnails(ui::CommandState& state);
  void OnUpdateNeedsOne(ui::CommandState& state);
  void OnUpdateTool(ui::CommandState& state);

  CBrowseDoc* Doc() const;

  // The context menu: the file commands, then a separator and the first ten tools when there are
  // tools.
  static ui::MenuTable ContextMenu();
  static void AppendToolItems(ui::MenuTable& menu);
  // The selected files' paths in the order of the thumbnails.
  std::vector<std::string> SelectedPaths() const;

 private:
  void ChangeFolder(const FolderHint& hint);
  std::string FirstSelectedPath() const;
  void TransferSelection(bool move);
  // The document lists its folder again and every pane follows.
  void RefreshAll();

  GridLayout grid_;
};

}  // namespace browse
