#pragma once
// The report list of a dialog (a template control of kind ReportList): columns, rows of texts
// with a data value each, selection and sorting. Its notifications (NM_CLICK, NM_DBLCLK,
// LVN_ITEMCHANGED) reach the dialog's map by the control's id.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

class QTreeWidget;

namespace ui {

class Dialog;

class ReportList {
 public:
  ReportList(Dialog& dlg, uint32_t id);
  bool IsValid() const { return tree_ != nullptr; }

  int InsertColumn(int index, std::string_view heading, int width);
  int GetColumnCount() const;
  // -> the row's index, -1 on failure.
  int InsertItem(int index, std::string_view text, intptr_t data = 0);
  bool SetItemText(int item, int column, std::string_view text);
  std::string GetItemText(int item, int column) const;
  bool SetItemData(int item, intptr_t data);
  intptr_t GetItemData(int item) const;
  int GetItemCount() const;
  bool DeleteItem(int item);
  void DeleteAllItems();

  // -1 when none is selected.
  int GetSelectedItem() const;
  std::vector<int> GetSelectedItems() const;
  void SetSelected(int item, bool selected = true);
  void EnsureVisible(int item);
  // Orders the rows by their data values (compare < 0: a before b); the programs' comparisons.
  void SortItems(const std::function<int(intptr_t a, intptr_t b)>& compare);
  // Several rows may be selected at once.
  void SetMultipleSelection(bool multiple);

 private:
  Dialog& dlg_;
  uint32_t id_;
  QTreeWidget* tree_;
};

}  // namespace ui
