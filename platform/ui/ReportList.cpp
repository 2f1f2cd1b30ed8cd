/*
 * Presents a dialog's QTreeWidget as a flat list with rows and columns addressed by index. Each
 * top-level item is a row, and its data value sits in the item itself, so it travels with the row
 * through insertions and sorting. When the dialog yields no tree, the calls do nothing and return
 * -1, 0, false or an empty result.
 */
#include "platform/ui/ReportList.h"

#include <QHeaderView>
#include <QTreeWidget>
#include <algorithm>

#include "platform/ui/Dialog.h"

namespace ui {
namespace {
// A role of its own keeps the data value apart from the displayed text, which shares column 0.
constexpr int kDataRole = Qt::UserRole + 1;
QString Q(std::string_view s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }
}  // namespace

ReportList::ReportList(Dialog& dlg, uint32_t id) : dlg_(dlg), id_(id), tree_(dlg.ItemAs<QTreeWidget>(id)) {}

int ReportList::InsertColumn(int index, std::string_view heading, int width) {
  if (!tree_) return -1;
  QStringList headings;
  // setHeaderLabels replaces the labels from the first column on, so the present ones are
  // collected and the new one is put among them. Cell texts of existing rows keep their column
  // numbers, so columns should be in place before rows are added.
  for (int c = 0; c < tree_->columnCount(); ++c) headings << tree_->headerItem()->text(c);
  index = std::clamp(index, 0, static_cast<int>(headings.size()));
  headings.insert(index, Q(heading));
  tree_->setColumnCount(static_cast<int>(headings.size()));
  tree_->setHeaderLabels(headings);
  tree_->setColumnWidth(index, width);
  return index;
}

int ReportList::GetColumnCount() const { return tree_ ? tree_->columnCount() : 0; }

int ReportList::InsertItem(int index, std::string_view text, intptr_t data) {
  if (!tree_) return -1;
  // Out-of-range positions are moved to the nearest end: with 3 rows, 99 becomes 3 and appends,
  // and -1 becomes 0. The returned index is the one really used.
  index = std::clamp(index, 0, tree_->topLevelItemCount());
  auto* item = new QTreeWidgetItem;
  item->setText(0, Q(text));
  item->setData(0, kDataRole, QVariant::fromValue<qlonglong>(data));
  tree_->insertTopLevelItem(index, item);
  return index;
}

bool ReportList::SetItemText(int item, int column, std::string_view text) {
  QTreeWidgetItem* it = tree_ ? tree_->topLevelItem(item) : nullptr;
  // The item alone would accept a text for a column the tree does not have, so the column is
  // checked here.
  if (!it || column < 0 || column >= tree_->columnCount()) return false;
  it->setText(column, Q(text));
  return true;
}

std::string ReportList::GetItemText(int item, int column) const {
  QTreeWidgetItem* it = tree_ ? tree_->topLevelItem(item) : nullptr;
  return it ? it->text(column).toStdString() : std::string();
}

bool ReportList::SetItemData(int item, intptr_t data) {
  QTreeWidgetItem* it = tree_ ? tree_->topLevelItem(item) : nullptr;
  if (!it) return false;
  it->setData(0, kDataRole, QVariant::fromValue<qlonglong>(data));
  return true;
}

intptr_t ReportList::GetItemData(int item) const {
  QTreeWidgetItem* it = tree_ ? tree_->topLevelItem(item) : nullptr;
  return it ? static_cast<intptr_t>(it->data(0, kDataRole).toLongLong()) : 0;
}

int ReportList::GetItemCount() const { return tree_ ? tree_->topLevelItemCount() : 0; }

bool ReportList::DeleteItem(int item) {
  // A taken item no longer belongs to the tree and must be deleted here. An index out of range
  // gives null, which delete ignores.
  QTreeWidgetItem* it = tree_ ? tree_->takeTopLevelItem(item) : nullptr;
  delete it;
  return it != nullptr;
}

void ReportList::DeleteAllItems() {
  if (tree_) tree_->clear();
}

int ReportList::GetSelectedItem() const {
  // The rows come in ascending order, so the first is the topmost selected one.
  const std::vector<int> s = GetSelectedItems();
  return s.empty() ? -1 : s.front();
}

std::vector<int> ReportList::GetSelectedItems() const {
  std::vector<int> rows;
  if (!tree_) return rows;
  for (int i = 0; i < tree_->topLevelItemCount(); ++i)
    if (tree_->topLevelItem(i)->isSelected()) rows.push_back(i);
  return rows;
}

void ReportList::SetSelected(int item, bool selected) {
  if (QTreeWidgetItem* it = tree_ ? tree_->topLevelItem(item) : nullptr) {
    it->setSelected(selected);
    // NoUpdate moves the current row without touching the selection; otherwise rows selected
    // earlier could be deselected.
    if (selected) tree_->setCurrentItem(it, 0, QItemSelectionModel::NoUpdate);
  }
}

void ReportList::EnsureVisible(int item) {
  if (QTreeWidgetItem* it = tree_ ? tree_->topLevelItem(item) : nullptr) tree_->scrollToItem(it);
}

void ReportList::SortItems(const std::function<int(intptr_t, intptr_t)>& compare) {
  if (!tree_) return;
  // The rows are taken out of the tree, ordered and put back. While compare runs the tree is
  // empty, so it must work from the two data values and not look up rows in the list.
  QList<QTreeWidgetItem*> items;
  while (tree_->topLevelItemCount() > 0) items.push_back(tree_->takeTopLevelItem(0));
  // Rows that compare equal keep their previous order. The comparison has to be a consistent
  // ordering, as std::stable_sort requires.
  std::stable_sort(items.begin(), items.end(), [&compare](QTreeWidgetItem* a, QTreeWidgetItem* b) {
    return compare(static_cast<intptr_t>(a->data(0, kDataRole).toLongLong()),
                   static_cast<intptr_t>(b->data(0, kDataRole).toLongLong())) < 0;
  });
  tree_->addTopLevelItems(items);
}

void ReportList::SetMultipleSelection(bool multiple) {
  if (tree_)
    tree_->setSelectionMode(multiple ? QAbstractItemView::ExtendedSelection : QAbstractItemView::SingleSelection);
}

}  // namespace ui
