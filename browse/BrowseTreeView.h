#pragma once
// The browser's folder tree: the file system's folders under a few roots (the home folder, the
// user's folders, "/" and the mounted volumes), dot folders left out, filled lazily. Selecting a
// folder while the tree is ready makes the folder document show it; the tree can be driven to a
// path or to a saved path of labels, after which exactly one folder change reaches the views.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/ui/TreeView.h"

namespace browse {

// A root of the tree: its label and folder.
struct FolderRoot {
  std::string label;
  std::string path;
};
// The roots in their order: home; the user's folders of user-dirs.dirs that exist, other than
// home; "/"; the mounted volumes whose root is a folder (valid and ready, "/" not twice).
std::vector<FolderRoot> FolderRoots();

// An item's data: its folder's absolute path.
struct FolderItem : ui::TreeItemData {
  explicit FolderItem(std::string p) : path(std::move(p)) {}
  std::string path;
};

class CBrowseTreeView : public ui::TreeView {
 public:
  enum : int { kImageFolder = 0, kImageOpen = 1 };
  static constexpr uint32_t kIdsTitle = 1004;  // "サムネイル表示 - %s"
  static constexpr uint32_t kIdFileFind = 35017;

  CBrowseTreeView();
  ~CBrowseTreeView() override;

  void OnInitialUpdate() override;
  void OnUpdate(ui::View* sender, intptr_t hint, void* object) override;
  void OnKeyDown(uint32_t key, uint32_t repeat, uint32_t flags) override;

  void FillRoot();
  // The folder's sub-folders as children of the item.
  void FillFolder(const std::string& folder, ui::HTREEITEM parent);
  BOOL SelectFolderPath(const std::string& path);
  BOOL SelectLabelPath(const std::string& labels);
  std::string GetContextFolder() const { return m_strContextFolder; }
  bool IsReady() const { return m_nReady != 0; }

  static std::string GetItemName(const FolderItem& item);
  static int GetItemIcon(bool open) { return open ? kImageOpen : kImageFolder; }
  static int CompareItems(const ui::TreeItemData* a, const ui::TreeItemData* b);
  // The label path of an item: the labels from its root down, joined by '|'.
  std::string LabelPath(ui::HTREEITEM item) const;

  bool OnItemExpanding(ui::HTREEITEM item) override;
  void OnSelChanged(ui::HTREEITEM selected, ui::HTREEITEM previous) override;
  void OnRightClick(POINT screen) override;
  void OnContextMenu(POINT screen) override;

 private:
  void FillOnce(ui::HTREEITEM item);
  // Among the item's children (null: the roots), the one whose label or folder name equals the
  // part: exactly first, then ignoring case.
  ui::HTREEITEM FindChild(ui::HTREEITEM parent, const std::string& part, bool byLabel) const;
  // Selects the walked-to item so that its selection reaches the document once.
  void FinishWalk(ui::HTREEITEM found);

  std::string m_strContextFolder;
  int m_nReady = 0;
};

}  // namespace browse
