/*
 * Puts a QTreeWidget inside a View and hands out its items as opaque handles, which are the item
 * pointers themselves. Insertion builds Items that own their data, Qt's signals become calls of
 * the virtual handlers, and deletion walks a subtree so that a handler still finds an item's data
 * before it is freed. A handle is good until its item is deleted. Before Create has made the
 * control, insertions do nothing and queries of the tree come back null, empty or zero.
 */
#include "platform/ui/TreeView.h"

#include <QApplication>
#include <QEvent>
#include <QHeaderView>
#include <QIcon>
#include <QKeyEvent>
#include <QStyle>
#include <QTreeWidget>

#include <algorithm>

namespace ui {

// AsItem and the signal handlers cast to this type without a check, so items must enter the tree
// through MakeItem. A plain QTreeWidgetItem added through Tree() would be read as if it had these
// fields.
class TreeView::Item : public QTreeWidgetItem {
 public:
  std::unique_ptr<TreeItemData> data;
  int image = 0;
  int selectedImage = 0;
  // Set after the first expansion has been reported, even if OnItemExpanding refused it.
  bool expandedOnce = false;
};

// Escape and the other keys of the control reach the view's key handler; the control keeps them.
class TreeView::Filter : public QObject {
 public:
  explicit Filter(TreeView& view) : view_(view) {}
  bool eventFilter(QObject*, QEvent* e) override {
    if (e->type() == QEvent::KeyPress) {
      const auto* k = static_cast<QKeyEvent*>(e);
      if (k->key() == Qt::Key_Escape) view_.OnKeyDown(VK_ESCAPE, 1, 0);
    }
    return false;
  }

 private:
  TreeView& view_;
};

TreeView::TreeView() = default;

TreeView::~TreeView() {
  // tree_ turns null by itself if Qt has already deleted the control. Filter and signals are cut
  // first because both call into this view. In a destructor the virtual OnDeleteItem reaches this
  // class's version: a derived view that needs its own must call DeleteAllItems in its own
  // destructor.
  if (tree_) {
    tree_->removeEventFilter(filter_.get());
    QObject::disconnect(tree_, nullptr, nullptr, nullptr);
    deleting_ = true;
    for (int i = 0; i < tree_->topLevelItemCount(); ++i) ReleaseTree(tree_->topLevelItem(i));
  }
}

// The way back goes through QTreeWidgetItem*, the type AsHandle started from; casting a handle
// directly to Item* would skip the base-to-derived conversion.
TreeView::Item* TreeView::AsItem(HTREEITEM h) { return static_cast<Item*>(reinterpret_cast<QTreeWidgetItem*>(h)); }
HTREEITEM TreeView::AsHandle(QTreeWidgetItem* item) { return reinterpret_cast<HTREEITEM>(item); }

bool TreeView::Create(Window* parent, const RECT& rect, uint32_t id) {
  if (!View::Create(parent, rect, 0, id)) return false;
  tree_ = new QTreeWidget(Widget());
  tree_->setHeaderHidden(true);
  tree_->setColumnCount(1);
  tree_->setRootIsDecorated(true);
  tree_->setContextMenuPolicy(Qt::CustomContextMenu);
  tree_->setGeometry(0, 0, rect.right - rect.left, rect.bottom - rect.top);
  filter_ = std::make_unique<Filter>(*this);
  tree_->installEventFilter(filter_.get());
  // Qt has already opened the item when this signal comes, so a refusal closes it again.
  // expandedOnce is set after the handler, which can therefore ask IsExpandedOnce whether to fill
  // the children now. The handler must not delete the item, as it is written to afterwards.
  QObject::connect(tree_, &QTreeWidget::itemExpanded, [this](QTreeWidgetItem* item) {
    if (!OnItemExpanding(AsHandle(item))) tree_->collapseItem(item);
    static_cast<Item*>(item)->expandedOnce = true;
  });
  QObject::connect(tree_, &QTreeWidget::currentItemChanged, [this](QTreeWidgetItem* now, QTreeWidgetItem* before) {
    // While the whole tree goes, the current item may change to one whose data is already
    // released.
    if (deleting_) return;
    // An item shows one icon at a time, so the normal and the selected image are swapped by hand
    // when the selection moves.
    if (before) ShowImage(before, false);
    if (now) ShowImage(now, true);
    OnSelChanged(AsHandle(now), AsHandle(before));
  });
  QObject::connect(tree_, &QTreeWidget::customContextMenuRequested, [this](const QPoint& at) {
    // Qt gives this point relative to the viewport, not to the tree widget.
    const QPoint global = tree_->viewport()->mapToGlobal(at);
    OnRightClick(POINT{global.x(), global.y()});
  });
  // Created hidden: the owner shows it once it holds what it should.
  tree_->hide();
  return true;
}

void TreeView::OnDraw(plat::HDC) {}

void TreeView::OnSize(uint32_t type, int cx, int cy) {
  View::OnSize(type, cx, cy);
  if (tree_) tree_->setGeometry(0, 0, cx, cy);
}

void TreeView::SetImageList(const std::vector<std::string>& themeIcons) {
  icons_ = themeIcons;
  // ShowImage compares only the sizes of list and cache: without this, a new list of equal length
  // would keep the old icons. Items already in the tree change when ShowImage next runs for them.
  iconCache_.clear();
}

void TreeView::ShowImage(QTreeWidgetItem* item, bool selected) {
  auto* it = static_cast<Item*>(item);
  const int index = selected ? it->selectedImage : it->image;
  // An index outside the list leaves the icon alone, so a new item with image -1 has none.
  if (index < 0 || index >= static_cast<int>(icons_.size())) return;
  // Looked up once: a theme lookup per item would cost more than the listing itself.
  if (iconCache_.size() != icons_.size()) {
    iconCache_.clear();
    for (const std::string& name : icons_) {
      QIcon icon = QIcon::fromTheme(QString::fromStdString(name));
      if (icon.isNull())
        icon = QApplication::style()->standardIcon(name == "folder-open" ? QStyle::SP_DirOpenIcon : QStyle::SP_DirIcon);
      iconCache_.push_back(icon);
    }
  }
  item->setIcon(0, iconCache_[static_cast<size_t>(index)]);
}

// The item is finished before it joins the tree, so setting its text and icon makes the control do
// no work. ShowIndicator gives an expand button to an item that has no children yet.
TreeView::Item* TreeView::MakeItem(NewItem&& spec) {
  auto* item = new Item;
  item->setText(0, QString::fromStdString(spec.text));
  item->image = spec.image;
  item->selectedImage = spec.selectedImage;
  item->data = std::move(spec.data);
  item->setChildIndicatorPolicy(spec.hasChildren ? QTreeWidgetItem::ShowIndicator
                                                 : QTreeWidgetItem::DontShowIndicatorWhenChildless);
  ShowImage(item, false);
  return item;
}

HTREEITEM TreeView::InsertItem(const std::string& text, int image, int selectedImage,
                               std::unique_ptr<TreeItemData> data, HTREEITEM parent, bool hasChildren) {
  // Without a control the data passed in is freed on return.
  if (!tree_) return nullptr;
  Item* item = MakeItem(NewItem{text, image, selectedImage, std::move(data), hasChildren});
  if (parent) AsItem(parent)->addChild(item);
  else tree_->addTopLevelItem(item);
  return AsHandle(item);
}

void TreeView::InsertItems(HTREEITEM parent, std::vector<NewItem> items) {
  if (!tree_) return;
  QList<QTreeWidgetItem*> made;
  made.reserve(static_cast<qsizetype>(items.size()));
  for (NewItem& spec : items) made.push_back(MakeItem(std::move(spec)));
  if (parent) AsItem(parent)->addChildren(made);
  else tree_->addTopLevelItems(made);
}

// Children go before their parent: for A holding B the order is OnDeleteItem(B), B's data,
// OnDeleteItem(A), A's data. The items themselves stay until the caller deletes them, so the
// handler can still read texts and parents, but it must not add or remove items during the walk.
void TreeView::ReleaseTree(QTreeWidgetItem* item) {
  for (int i = 0; i < item->childCount(); ++i) ReleaseTree(item->child(i));
  OnDeleteItem(AsHandle(item));
  static_cast<Item*>(item)->data.reset();
}

void TreeView::DeleteItem(HTREEITEM h) {
  if (!h) return;
  QTreeWidgetItem* item = AsItem(h);
  ReleaseTree(item);
  // Deleting a QTreeWidgetItem unlinks it from its parent and deletes its children with it.
  delete item;
}

void TreeView::DeleteAllItems() {
  if (!tree_) return;
  deleting_ = true;
  for (int i = 0; i < tree_->topLevelItemCount(); ++i) ReleaseTree(tree_->topLevelItem(i));
  tree_->clear();
  deleting_ = false;
}

HTREEITEM TreeView::GetRootItem() const { return tree_ ? AsHandle(tree_->topLevelItem(0)) : nullptr; }

HTREEITEM TreeView::GetChildItem(HTREEITEM h) const {
  if (!h) return GetRootItem();
  QTreeWidgetItem* item = AsItem(h);
  return item->childCount() > 0 ? AsHandle(item->child(0)) : nullptr;
}

HTREEITEM TreeView::GetNextSiblingItem(HTREEITEM h) const {
  if (!h || !tree_) return nullptr;
  QTreeWidgetItem* item = AsItem(h);
  // Root items have no parent() and are numbered by the tree itself, hence the two searches.
  if (QTreeWidgetItem* parent = item->parent()) {
    const int at = parent->indexOfChild(item);
    return at + 1 < parent->childCount() ? AsHandle(parent->child(at + 1)) : nullptr;
  }
  const int at = tree_->indexOfTopLevelItem(item);
  return at >= 0 && at + 1 < tree_->topLevelItemCount() ? AsHandle(tree_->topLevelItem(at + 1)) : nullptr;
}

std::vector<HTREEITEM> TreeView::GetChildren(HTREEITEM h) const {
  std::vector<HTREEITEM> children;
  if (!tree_) return children;
  if (h) {
    QTreeWidgetItem* item = AsItem(h);
    for (int i = 0; i < item->childCount(); ++i) children.push_back(AsHandle(item->child(i)));
  } else {
    for (int i = 0; i < tree_->topLevelItemCount(); ++i) children.push_back(AsHandle(tree_->topLevelItem(i)));
  }
  return children;
}

HTREEITEM TreeView::GetParentItem(HTREEITEM h) const { return h ? AsHandle(AsItem(h)->parent()) : nullptr; }
HTREEITEM TreeView::GetSelectedItem() const { return tree_ ? AsHandle(tree_->currentItem()) : nullptr; }
std::string TreeView::GetItemText(HTREEITEM h) const { return h ? AsItem(h)->text(0).toStdString() : std::string(); }
TreeItemData* TreeView::GetItemData(HTREEITEM h) const { return h ? AsItem(h)->data.get() : nullptr; }

bool TreeView::ItemHasChildren(HTREEITEM h) const {
  if (!h) return false;
  Item* item = AsItem(h);
  // An item inserted with hasChildren counts even while it is empty, and goes on counting if
  // filling it finds nothing.
  return item->childCount() > 0 || item->childIndicatorPolicy() == QTreeWidgetItem::ShowIndicator;
}

bool TreeView::IsExpandedOnce(HTREEITEM h) const { return h && AsItem(h)->expandedOnce; }
void TreeView::SetExpandedOnce(HTREEITEM h) {
  if (h) AsItem(h)->expandedOnce = true;
}
bool TreeView::IsExpanded(HTREEITEM h) const { return h && AsItem(h)->isExpanded(); }
void TreeView::Expand(HTREEITEM h) {
  if (h) AsItem(h)->setExpanded(true);
}

void TreeView::SelectItem(HTREEITEM h) {
  if (tree_) tree_->setCurrentItem(h ? AsItem(h) : nullptr);
}

void TreeView::EnsureVisible(HTREEITEM h) {
  if (!h || !tree_) return;
  // Opening a closed ancestor raises itemExpanded, so OnItemExpanding runs for it as on a click
  // and may close it again.
  for (QTreeWidgetItem* p = AsItem(h)->parent(); p; p = p->parent()) p->setExpanded(true);
  tree_->scrollToItem(AsItem(h));
}

HTREEITEM TreeView::HitTest(POINT client) const {
  if (!tree_) return nullptr;
  // The point is in the view's coordinates; the viewport lies inside the tree, which lies inside
  // the view.
  const QPoint at = tree_->viewport()->mapFrom(Widget(), QPoint(client.x, client.y));
  return AsHandle(tree_->itemAt(at));
}

// Takes the children out, sorts them and puts them back; equal ones keep their order. `compare`
// gets null for an item inserted without data.
void TreeView::SortChildren(HTREEITEM h, const std::function<int(TreeItemData*, TreeItemData*)>& compare) {
  if (!tree_) return;
  QList<QTreeWidgetItem*> children;
  QTreeWidgetItem* current = tree_->currentItem();
  if (h) {
    children = AsItem(h)->takeChildren();
  } else {
    while (tree_->topLevelItemCount() > 0) children.push_back(tree_->takeTopLevelItem(0));
  }
  std::stable_sort(children.begin(), children.end(), [&](QTreeWidgetItem* a, QTreeWidgetItem* b) {
    return compare(static_cast<Item*>(a)->data.get(), static_cast<Item*>(b)->data.get()) < 0;
  });
  if (h) AsItem(h)->addChildren(children);
  else tree_->addTopLevelItems(children);
  // Taking the current item out makes Qt choose another. It is made current again with signals
  // blocked, so that this step does not reach OnSelChanged.
  if (current && tree_->currentItem() != current) {
    const QSignalBlocker block(tree_);
    tree_->setCurrentItem(current);
  }
}

int TreeView::GetCount() const {
  if (!tree_) return 0;
  int n = 0;
  // Counts closed branches too, but not children that were only promised by hasChildren. A
  // std::function lets the lambda call itself.
  std::function<void(QTreeWidgetItem*)> count = [&](QTreeWidgetItem* item) {
    ++n;
    for (int i = 0; i < item->childCount(); ++i) count(item->child(i));
  };
  for (int i = 0; i < tree_->topLevelItemCount(); ++i) count(tree_->topLevelItem(i));
  return n;
}

void TreeView::ShowTree(bool show) {
  if (tree_) tree_->setVisible(show);
}
// isHidden asks for the control's own flag: a shown tree inside a hidden view still counts as
// shown.
bool TreeView::IsTreeShown() const { return tree_ && !tree_->isHidden(); }

bool TreeView::OnItemExpanding(HTREEITEM) { return true; }
void TreeView::OnSelChanged(HTREEITEM, HTREEITEM) {}
void TreeView::OnDeleteItem(HTREEITEM) {}
void TreeView::OnRightClick(POINT) {}

}  // namespace ui
