#pragma once
// A view that is a tree control: items with a text, a normal and a selected image of the view's
// image list (theme icons), data the item owns and releases with it, and a children flag that
// shows an expand button before any child exists. Expanding, selection changes, deletion and the
// right button reach the virtual handlers; Escape reaches OnKeyDown. The control is created
// hidden until ShowWindow.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <QIcon>
#include <QPointer>
#include <QTreeWidget>

#include "platform/ui/View.h"


namespace ui {

struct TreeItemTag;
using HTREEITEM = TreeItemTag*;

// What an item carries; deleted with the item (after OnDeleteItem).
class TreeItemData {
 public:
  virtual ~TreeItemData() = default;
};

class TreeView : public View {
 public:
  TreeView();
  ~TreeView() override;

  bool Create(Window* parent, const RECT& rect, uint32_t id);
  QTreeWidget* Tree() const { return tree_; }

  // The image list: theme icon names, by index (a name the theme lacks takes the style's folder
  // icons: "folder-open" the open one, any other the closed one).
  void SetImageList(const std::vector<std::string>& themeIcons);

  // Inserted as the last child of the parent (null: a root item).
  HTREEITEM InsertItem(const std::string& text, int image, int selectedImage, std::unique_ptr<TreeItemData> data,
                       HTREEITEM parent, bool hasChildren);
  // Many children at once (one change of the control, where one insertion each would lay the
  // control out again every time).
  struct NewItem {
    std::string text;
    int image = 0;
    int selectedImage = 0;
    std::unique_ptr<TreeItemData> data;
    bool hasChildren = false;
  };
  void InsertItems(HTREEITEM parent, std::vector<NewItem> items);
  void DeleteItem(HTREEITEM item);
  void DeleteAllItems();

  HTREEITEM GetRootItem() const;
  HTREEITEM GetChildItem(HTREEITEM item) const;
  HTREEITEM GetNextSiblingItem(HTREEITEM item) const;
  HTREEITEM GetParentItem(HTREEITEM item) const;
  // The item's children in order (null: the roots); walking them by GetNextSiblingItem costs
  // the square of their number.
  std::vector<HTREEITEM> GetChildren(HTREEITEM item) const;
  HTREEITEM GetSelectedItem() const;
  std::string GetItemText(HTREEITEM item) const;
  TreeItemData* GetItemData(HTREEITEM item) const;
  bool ItemHasChildren(HTREEITEM item) const;
  // The item was expanded before (its children were filled).
  bool IsExpandedOnce(HTREEITEM item) const;
  void SetExpandedOnce(HTREEITEM item);
  bool IsExpanded(HTREEITEM item) const;
  void Expand(HTREEITEM item);
  // Makes the item the selection (OnSelChanged runs when it changes).
  void SelectItem(HTREEITEM item);
  void EnsureVisible(HTREEITEM item);
  // The item at a point of the client area, or null.
  HTREEITEM HitTest(POINT client) const;
  // Orders the item's children (null: the roots); compare < 0 puts a before b.
  void SortChildren(HTREEITEM item, const std::function<int(TreeItemData* a, TreeItemData* b)>& compare);
  int GetCount() const;
  // The control inside the view: hidden from creation until shown.
  void ShowTree(bool show);
  bool IsTreeShown() const;

  // Notifications.
  // Before the item's children show (the first time and every time); false keeps it closed.
  virtual bool OnItemExpanding(HTREEITEM item);
  virtual void OnSelChanged(HTREEITEM selected, HTREEITEM previous);
  // The item goes; its data is released afterwards.
  virtual void OnDeleteItem(HTREEITEM item);
  // The right button over the control, at a screen point.
  virtual void OnRightClick(POINT screen);

  void OnDraw(plat::HDC dc) override;
  void OnSize(uint32_t type, int cx, int cy) override;

 private:
  class Item;
  class Filter;
  static Item* AsItem(HTREEITEM h);
  static HTREEITEM AsHandle(QTreeWidgetItem* item);
  void ReleaseTree(QTreeWidgetItem* item);
  void ShowImage(QTreeWidgetItem* item, bool selected);
  Item* MakeItem(NewItem&& spec);

  QPointer<QTreeWidget> tree_;
  std::unique_ptr<Filter> filter_;
  std::vector<std::string> icons_;
  std::vector<QIcon> iconCache_;
  bool deleting_ = false;
};

}  // namespace ui
