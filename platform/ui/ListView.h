#pragma once
// A view that is a list control: rows of an item text and sub-item texts, each with an image of
// the view's image list, a data value and a selected/focused state; columns with a heading, a
// width and an alignment. It shows the rows as a details table (report), a plain list or large
// icons; the three share one model and one selection. Header clicks reach OnColumnClick; each
// row's text colour comes from ItemTextColor (the custom-draw step). The image list holds square
// colour bitmaps, added and replaced by index.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <QPointer>

#include "platform/raster/Gdi.h"
#include "platform/ui/View.h"

class QAbstractItemView;
class QListView;
class QTreeView;
class QItemSelectionModel;

namespace ui {

class ListView : public View {
 public:
  // The list types, as the type bits of the style.
  enum Type : int { kIcon = 0, kReport = 1, kSmallIcon = 2, kList = 3 };
  enum Align : int { kLeft = 0, kRight = 1, kCenter = 2 };
  // No colour: the row takes the control's text colour.
  static constexpr COLORREF kDefaultColor = 0xFFFFFFFFu;

  ListView();
  ~ListView() override;

  bool Create(Window* parent, const RECT& rect, uint32_t id);

  int GetViewType() const { return type_; }
  void SetViewType(int type);

  // The image list: every image a square of the side (other sizes are scaled to it).
  void SetImageSize(int side);
  int GetImageSize() const { return side_; }
  // -> the new image's index, -1 without a bitmap.
  int AddImage(const plat::CBitmap* bitmap);
  bool ReplaceImage(int index, const plat::CBitmap* bitmap);
  void RemoveAllImages();
  int GetImageCount() const;

  int InsertColumn(int index, const std::string& heading, int width, Align align = kLeft);
  int GetColumnCount() const;
  int GetColumnWidth(int column) const;
  Align GetColumnAlign(int column) const;

  // -> the row's index, -1 on failure (index past the end appends).
  int InsertItem(int index, const std::string& text, int image, intptr_t data);
  bool SetItemText(int item, int column, const std::string& text);
  std::string GetItemText(int item, int column) const;
  bool SetItemData(int item, intptr_t data);
  intptr_t GetItemData(int item) const;
  bool SetItemImage(int item, int image);
  int GetItemImage(int item) const;
  int GetItemCount() const;
  bool DeleteItem(int item);
  void DeleteAllItems();

  bool IsItemSelected(int item) const;
  void SetItemSelected(int item, bool selected);
  std::vector<int> GetSelectedItems() const;
  // The focused row, -1 when none.
  int GetFocusedItem() const;
  void SetFocusedItem(int item);
  void EnsureVisible(int item);

  // The row under a client point, -1 when none; a row's rectangle in client coordinates.
  int HitTest(POINT client) const;
  bool GetItemRect(int item, RECT& rect) const;

  // The control's colours (recorded; the rows are painted with them).
  void SetBkColor(COLORREF color);
  void SetTextBkColor(COLORREF color);
  void SetTextColor(COLORREF color);
  COLORREF GetBkColor() const { return bkColor_; }
  COLORREF GetTextBkColor() const { return textBkColor_; }
  COLORREF GetTextColor() const { return textColor_; }

  // Asks every row's colour again (after their data changed).
  void RefreshRows();

  // Notifications.
  virtual void OnColumnClick(int column);
  // The text colour of a row, kDefaultColor for the control's own.
  virtual COLORREF ItemTextColor(int item) const;
  // A row was double-clicked.
  virtual void OnItemDoubleClick(int item);
  // The user changed the selection or the focused row (by the mouse or the keys); changes made
  // through the calls above do not come here.
  virtual void OnSelectionChanged();

  void OnDraw(plat::HDC dc) override;
  void OnSize(uint32_t type, int cx, int cy) override;

  // The widget showing the rows now (for tests and the harness).
  QAbstractItemView* Control() const;

 private:
  class Model;
  void ShowType();

  std::unique_ptr<Model> model_;
  QPointer<QTreeView> report_;
  QPointer<QListView> list_;
  QItemSelectionModel* selection_ = nullptr;
  int type_ = kReport;
  // Inside a call that changes the selection itself.
  int quiet_ = 0;
  int side_ = 32;
  COLORREF bkColor_ = RGB(255, 255, 255);
  COLORREF textBkColor_ = RGB(255, 255, 255);
  COLORREF textColor_ = RGB(0, 0, 0);
};

}  // namespace ui
