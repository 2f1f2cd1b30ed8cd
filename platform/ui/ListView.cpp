/*
 * Keeps rows, columns and images in one table model and shows them through two widgets laid over
 * each other: a tree view for the report type and a list view for the other types. Calls change
 * the model's vectors and tell the views, through a begin/end pair, a change signal or a reset.
 * Both widgets use the report's selection model, so selection and focus carry over when the type
 * changes. Calls that change selection or focus raise quiet_ meanwhile, which holds back
 * OnSelectionChanged. The model exists from construction, so rows and columns can be filled before
 * Create makes the widgets.
 */
#include "platform/ui/ListView.h"

#include <QAbstractTableModel>
#include <QColor>
#include <QHeaderView>
#include <QImage>
#include <QItemSelectionModel>
#include <QListView>
#include <QPixmap>
#include <QTreeView>

#include <algorithm>

#include "platform/raster/Bitmap.h"

namespace ui {

namespace {

// A COLORREF holds red in its lowest byte, so the channels are taken apart instead of passing the
// number to QColor.
QColor ToQColor(COLORREF c) { return QColor(GetRValue(c), GetGValue(c), GetBValue(c)); }

// Copies the bitmap pixel by pixel, top row first, and sets the top byte of each to 0xFF so that
// it counts as opaque.
QPixmap ToPixmap(const plat::CBitmap& bitmap, int side) {
  QImage image(bitmap.Width(), bitmap.Height(), QImage::Format_RGB32);
  for (int y = 0; y < bitmap.Height(); ++y) {
    auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
    for (int x = 0; x < bitmap.Width(); ++x) row[x] = 0xFF000000u | bitmap.GetValue(x, y);
  }
  // The proportions are not kept: with a side of 32, a 64 by 32 bitmap is squeezed to 32 by 32.
  if (image.width() != side || image.height() != side) image = image.scaled(side, side);
  return QPixmap::fromImage(image);
}

}  // namespace

// The table both widgets read. Its vectors are public and changed directly by ListView, which must
// announce each change through the methods below, or the widgets go on showing old contents.
class ListView::Model : public QAbstractTableModel {
 public:
  struct Column {
    std::string heading;
    int width = 0;
    Align align = kLeft;
  };
  struct Row {
    // May be shorter than the column list; a missing text reads as empty.
    std::vector<std::string> texts;
    // Index into images. It may be -1 or past the end, and the row then shows no picture.
    int image = -1;
    intptr_t data = 0;
  };

  explicit Model(ListView& view) : view_(view) {}

  // A valid parent means a cell, and cells have no children; without the 0 the tree view would see
  // a whole table under each row.
  int rowCount(const QModelIndex& parent) const override {
    return parent.isValid() ? 0 : static_cast<int>(rows.size());
  }
  // Stays at 1 or more even with no columns defined, so that list and icon types can show item
  // texts without any InsertColumn call.
  int columnCount(const QModelIndex& parent) const override {
    return parent.isValid() ? 0 : std::max<int>(1, static_cast<int>(columns.size()));
  }
  // Answers the widgets cell by cell and role by role while they lay out and paint. A row past the
  // end yields an empty value, as do roles not handled here.
  QVariant data(const QModelIndex& index, int role) const override {
    if (!index.isValid() || index.row() >= static_cast<int>(rows.size())) return {};
    const Row& row = rows[static_cast<size_t>(index.row())];
    const auto column = static_cast<size_t>(index.column());
    switch (role) {
      case Qt::DisplayRole:
        return column < row.texts.size() ? QString::fromStdString(row.texts[column]) : QString();
      case Qt::DecorationRole:
        // Only the icon type shows the (large) images: a report or list shows texts alone.
        if (column == 0 && view_.type_ == kIcon && row.image >= 0 && row.image < static_cast<int>(images.size()))
          return images[static_cast<size_t>(row.image)];
        return {};
      case Qt::TextAlignmentRole: {
        const Align a = column < columns.size() ? columns[column].align : kLeft;
        return QVariant::fromValue(Qt::AlignVCenter |
                                   (a == kRight ? Qt::AlignRight : a == kCenter ? Qt::AlignHCenter : Qt::AlignLeft));
      }
      case Qt::ForegroundRole: {
        // Goes through the virtual method whenever a cell's text colour is asked for, so an
        // override should be quick. kDefaultColor must be replaced before ToQColor, which would
        // turn it into white.
        const COLORREF c = view_.ItemTextColor(index.row());
        return ToQColor(c == kDefaultColor ? view_.textColor_ : c);
      }
      case Qt::BackgroundRole:
        return ToQColor(view_.textBkColor_);
      default:
        return {};
    }
  }
  // Column 0 can exist without a definition, see columnCount; its heading is then empty.
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
    if (section < 0 || section >= static_cast<int>(columns.size())) return {};
    return QString::fromStdString(columns[static_cast<size_t>(section)].heading);
  }
  // Announces rows first to last, both included, over their full width. An empty list gives the
  // range 0 to -1, which returns early, so callers need not check for rows.
  void Changed(int first, int last) {
    if (first > last) return;
    emit dataChanged(index(first, 0), index(last, columnCount({}) - 1));
  }
  // Makes the views drop what they hold about the model, including selection and current row.
  void Reset() {
    beginResetModel();
    endResetModel();
  }
  // This and the next five wrappers open up Qt's protected calls to ListView. The matching vector
  // has to change between Begin and End, with the same position.
  void BeginInsertRow(int at) { beginInsertRows({}, at, at); }
  void EndInsertRow() { endInsertRows(); }
  void BeginRemoveRow(int at) { beginRemoveRows({}, at, at); }
  void EndRemoveRow() { endRemoveRows(); }
  void BeginInsertColumn(int at) { beginInsertColumns({}, at, at); }
  void EndInsertColumn() { endInsertColumns(); }

  std::vector<Column> columns;
  std::vector<Row> rows;
  std::vector<QPixmap> images;

 private:
  ListView& view_;
};

ListView::ListView() : model_(std::make_unique<Model>(*this)) {}

// The widgets are children of Widget() and can outlive model_, which goes before the base class
// part does. They are detached first; the QPointers are null if the widgets are already gone.
ListView::~ListView() {
  if (report_) report_->setModel(nullptr);
  if (list_) list_->setModel(nullptr);
}

bool ListView::Create(Window* parent, const RECT& rect, uint32_t id) {
  if (!View::Create(parent, rect, 0, id)) return false;
  report_ = new QTreeView(Widget());
  report_->setRootIsDecorated(false);
  report_->setUniformRowHeights(true);
  report_->setItemsExpandable(false);
  report_->setAllColumnsShowFocus(true);
  report_->setSelectionBehavior(QAbstractItemView::SelectRows);
  report_->setSelectionMode(QAbstractItemView::ExtendedSelection);
  report_->setModel(model_.get());
  report_->header()->setSectionsClickable(true);
  report_->header()->setSortIndicatorShown(false);
  report_->header()->setStretchLastSection(false);
  // Valid only after setModel, which creates the selection model belonging to that model.
  selection_ = report_->selectionModel();
  list_ = new QListView(Widget());
  list_->setModel(model_.get());
  // Has to follow setModel on the list: that call gives the list a selection model of its own, and
  // Qt accepts a shared one only if it works on the same model.
  list_->setSelectionModel(selection_);
  list_->setSelectionMode(QAbstractItemView::ExtendedSelection);
  list_->setResizeMode(QListView::Adjust);
  list_->setUniformItemSizes(true);
  // Connected to both signals below, so one click that moves the focus and changes the selection
  // can call OnSelectionChanged twice.
  auto selected = [this] {
    if (quiet_ == 0) OnSelectionChanged();
  };
  QObject::connect(selection_, &QItemSelectionModel::selectionChanged, selected);
  QObject::connect(selection_, &QItemSelectionModel::currentChanged, selected);
  QObject::connect(report_->header(), &QHeaderView::sectionClicked, [this](int column) { OnColumnClick(column); });
  auto doubled = [this](const QModelIndex& index) { OnItemDoubleClick(index.row()); };
  QObject::connect(report_, &QAbstractItemView::doubleClicked, doubled);
  QObject::connect(list_, &QAbstractItemView::doubleClicked, doubled);
  const int w = rect.right - rect.left;
  const int h = rect.bottom - rect.top;
  report_->setGeometry(0, 0, w, h);
  list_->setGeometry(0, 0, w, h);
  ShowType();
  return true;
}

// Null before Create, so callers check the result.
QAbstractItemView* ListView::Control() const {
  if (type_ == kReport) return report_;
  return list_;
}

// Brings both widgets in line with type_, which must be set beforehand. Before Create it does
// nothing; Create calls it at its end, so a type chosen earlier still takes effect.
void ListView::ShowType() {
  if (!report_ || !list_) return;
  if (type_ == kIcon) {
    list_->setViewMode(QListView::IconMode);
    list_->setIconSize(QSize(side_, side_));
    list_->setWrapping(true);
  } else {
    list_->setViewMode(QListView::ListMode);
    // kList fills a column downwards before starting the next; kSmallIcon fills a row across
    // first.
    list_->setFlow(type_ == kList ? QListView::TopToBottom : QListView::LeftToRight);
    list_->setWrapping(true);
  }
  report_->setVisible(type_ == kReport);
  list_->setVisible(type_ != kReport);
  // The picture of a cell depends on type_, so all rows are announced as changed.
  model_->Changed(0, GetItemCount() - 1);
}

void ListView::SetViewType(int type) {
  // Keeps the two type bits only, so a whole style value may be passed: 5 becomes 1, kReport.
  type &= 3;
  if (type == type_) return;
  type_ = type;
  ShowType();
}

// Applies to images added or replaced afterwards; pictures already stored keep the size they were
// made with. The side is held at 1 or more.
void ListView::SetImageSize(int side) {
  side_ = std::max(1, side);
  if (list_ && type_ == kIcon) list_->setIconSize(QSize(side_, side_));
}

int ListView::AddImage(const plat::CBitmap* bitmap) {
  if (!bitmap) return -1;
  model_->images.push_back(ToPixmap(*bitmap, side_));
  return static_cast<int>(model_->images.size()) - 1;
}

bool ListView::ReplaceImage(int index, const plat::CBitmap* bitmap) {
  if (!bitmap || index < 0 || index >= GetImageCount()) return false;
  model_->images[static_cast<size_t>(index)] = ToPixmap(*bitmap, side_);
  // Only rows that use this image are repainted.
  for (size_t r = 0; r < model_->rows.size(); ++r)
    if (model_->rows[r].image == index) model_->Changed(static_cast<int>(r), static_cast<int>(r));
  return true;
}

// Rows keep their image numbers, so they show pictures again once images with those indexes are
// added.
void ListView::RemoveAllImages() {
  model_->images.clear();
  model_->Changed(0, GetItemCount() - 1);
}

int ListView::GetImageCount() const { return static_cast<int>(model_->images.size()); }

int ListView::InsertColumn(int index, const std::string& heading, int width, Align align) {
  auto& cols = model_->columns;
  // Out-of-range positions are pulled in, not refused: with 3 columns, 99 becomes 3 and -1 becomes
  // 0.
  index = std::clamp(index, 0, static_cast<int>(cols.size()));
  // The model always shows one column; the first real one takes its place.
  const bool grows = !cols.empty();
  if (grows) model_->BeginInsertColumn(index);
  cols.insert(cols.begin() + index, Model::Column{heading, width, align});
  // Moves the texts along with their columns: inserting at 1 turns a, b, c into a, empty, b, c.
  // Rows too short to reach the index need no change, and at index 0 the item text stays in column
  // 0.
  for (Model::Row& row : model_->rows)
    if (static_cast<int>(row.texts.size()) > index && index > 0)
      row.texts.insert(row.texts.begin() + index, std::string());
  if (grows) model_->EndInsertColumn();
  else model_->Reset();
  // Widths live in the report's header, which knows nothing of the stored ones, so they are set
  // for all columns after the insertion or reset.
  if (report_) {
    for (size_t c = 0; c < cols.size(); ++c) report_->setColumnWidth(static_cast<int>(c), cols[c].width);
  }
  return index;
}

int ListView::GetColumnCount() const { return static_cast<int>(model_->columns.size()); }

int ListView::GetColumnWidth(int column) const {
  if (column < 0 || column >= GetColumnCount()) return 0;
  // The header's present width counts, which includes any dragging by the user; the stored width
  // serves until the report exists.
  if (report_) return report_->columnWidth(column);
  return model_->columns[static_cast<size_t>(column)].width;
}

ListView::Align ListView::GetColumnAlign(int column) const {
  if (column < 0 || column >= GetColumnCount()) return kLeft;
  return model_->columns[static_cast<size_t>(column)].align;
}

// A negative index is refused, while one past the end appends: 9 in a list of 5 rows becomes 5.
// Other rows move down, so indexes held by callers from there on shift by one.
int ListView::InsertItem(int index, const std::string& text, int image, intptr_t data) {
  auto& rows = model_->rows;
  if (index < 0) return -1;
  index = std::min(index, static_cast<int>(rows.size()));
  model_->BeginInsertRow(index);
  Model::Row row;
  row.texts.push_back(text);
  row.image = image;
  row.data = data;
  rows.insert(rows.begin() + index, std::move(row));
  model_->EndInsertRow();
  return index;
}

bool ListView::SetItemText(int item, int column, const std::string& text) {
  // Column 0 is accepted even when no column is defined, matching the one column the model then
  // shows.
  if (item < 0 || item >= GetItemCount() || column < 0 || column >= std::max(1, GetColumnCount())) return false;
  auto& texts = model_->rows[static_cast<size_t>(item)].texts;
  // Fills the gap with empty texts: writing column 3 of a row with one text makes four, of which 1
  // and 2 are empty.
  if (static_cast<int>(texts.size()) <= column) texts.resize(static_cast<size_t>(column) + 1);
  texts[static_cast<size_t>(column)] = text;
  model_->Changed(item, item);
  return true;
}

std::string ListView::GetItemText(int item, int column) const {
  if (item < 0 || item >= GetItemCount() || column < 0) return {};
  const auto& texts = model_->rows[static_cast<size_t>(item)].texts;
  return column < static_cast<int>(texts.size()) ? texts[static_cast<size_t>(column)] : std::string();
}

bool ListView::SetItemData(int item, intptr_t data) {
  if (item < 0 || item >= GetItemCount()) return false;
  model_->rows[static_cast<size_t>(item)].data = data;
  // The data is not shown itself, but an ItemTextColor override may derive the colour from it, so
  // the row is repainted.
  model_->Changed(item, item);
  return true;
}

intptr_t ListView::GetItemData(int item) const {
  if (item < 0 || item >= GetItemCount()) return 0;
  return model_->rows[static_cast<size_t>(item)].data;
}

bool ListView::SetItemImage(int item, int image) {
  if (item < 0 || item >= GetItemCount()) return false;
  model_->rows[static_cast<size_t>(item)].image = image;
  model_->Changed(item, item);
  return true;
}

int ListView::GetItemImage(int item) const {
  if (item < 0 || item >= GetItemCount()) return -1;
  return model_->rows[static_cast<size_t>(item)].image;
}

int ListView::GetItemCount() const { return static_cast<int>(model_->rows.size()); }

bool ListView::DeleteItem(int item) {
  if (item < 0 || item >= GetItemCount()) return false;
  // Removing a selected or focused row makes Qt signal a change, which must not pass for an action
  // of the user.
  ++quiet_;
  model_->BeginRemoveRow(item);
  model_->rows.erase(model_->rows.begin() + item);
  model_->EndRemoveRow();
  --quiet_;
  return true;
}

void ListView::DeleteAllItems() {
  ++quiet_;
  model_->rows.clear();
  model_->Reset();
  --quiet_;
}

bool ListView::IsItemSelected(int item) const {
  if (!selection_ || item < 0 || item >= GetItemCount()) return false;
  return selection_->isRowSelected(item, {});
}

// The Rows flag spreads the change over all columns, because isRowSelected holds only when the
// whole row is selected. Other rows keep their state.
void ListView::SetItemSelected(int item, bool selected) {
  if (!selection_ || item < 0 || item >= GetItemCount()) return;
  ++quiet_;
  selection_->select(model_->index(item, 0), (selected ? QItemSelectionModel::Select : QItemSelectionModel::Deselect) |
                                                 QItemSelectionModel::Rows);
  --quiet_;
}

// Walks the rows from the top, so the indexes come out ascending.
std::vector<int> ListView::GetSelectedItems() const {
  std::vector<int> out;
  for (int r = 0; r < GetItemCount(); ++r)
    if (IsItemSelected(r)) out.push_back(r);
  return out;
}

int ListView::GetFocusedItem() const {
  if (!selection_) return -1;
  const QModelIndex current = selection_->currentIndex();
  return current.isValid() ? current.row() : -1;
}

void ListView::SetFocusedItem(int item) {
  if (!selection_ || item < 0 || item >= GetItemCount()) return;
  ++quiet_;
  // NoUpdate moves the focus alone; the plain form of this call could also change the selection.
  selection_->setCurrentIndex(model_->index(item, 0), QItemSelectionModel::NoUpdate);
  --quiet_;
}

void ListView::EnsureVisible(int item) {
  if (QAbstractItemView* control = Control(); control && item >= 0 && item < GetItemCount())
    control->scrollTo(model_->index(item, 0));
}

int ListView::HitTest(POINT client) const {
  QAbstractItemView* control = Control();
  if (!control) return -1;
  // The viewport has its own origin, in a report below the header, so the point is converted from
  // the view's coordinates first.
  const QPoint at = control->viewport()->mapFrom(Widget(), QPoint(client.x, client.y));
  const QModelIndex index = control->indexAt(at);
  return index.isValid() ? index.row() : -1;
}

bool ListView::GetItemRect(int item, RECT& rect) const {
  QAbstractItemView* control = Control();
  if (!control || item < 0 || item >= GetItemCount()) return false;
  QRect r = control->visualRect(model_->index(item, 0));
  // Column 0's cell is widened to the full row. QRect counts its right edge in, hence the -1: a
  // header length of 300 from left 0 gives right 299 and width 300.
  if (type_ == kReport) r.setRight(r.left() + std::max(0, report_->header()->length() - 1));
  const QPoint topLeft = control->viewport()->mapTo(Widget(), r.topLeft());
  // The RECT's right and bottom lie just outside the row, unlike QRect's.
  rect = RECT{topLeft.x(), topLeft.y(), topLeft.x() + r.width(), topLeft.y() + r.height()};
  return true;
}

// Colours the area behind the rows; the cells themselves are painted with textBkColor_.
void ListView::SetBkColor(COLORREF color) {
  bkColor_ = color;
  for (QAbstractItemView* control : {static_cast<QAbstractItemView*>(report_), static_cast<QAbstractItemView*>(list_)}) {
    if (!control) continue;
    QPalette p = control->palette();
    p.setColor(QPalette::Base, ToQColor(color));
    control->setPalette(p);
  }
}

void ListView::SetTextBkColor(COLORREF color) {
  textBkColor_ = color;
  RefreshRows();
}

void ListView::SetTextColor(COLORREF color) {
  textColor_ = color;
  RefreshRows();
}

void ListView::RefreshRows() { model_->Changed(0, GetItemCount() - 1); }

void ListView::OnColumnClick(int) {}
// Overrides return kDefaultColor for rows without a colour of their own, and the model then uses
// textColor_.
COLORREF ListView::ItemTextColor(int) const { return kDefaultColor; }
void ListView::OnItemDoubleClick(int) {}
void ListView::OnSelectionChanged() {}

// Empty because the child widgets paint themselves.
void ListView::OnDraw(plat::HDC) {}

// The hidden widget is resized too, so ShowType only has to switch visibility.
void ListView::OnSize(uint32_t type, int cx, int cy) {
  View::OnSize(type, cx, cy);
  if (report_) report_->setGeometry(0, 0, cx, cy);
  if (list_) list_->setGeometry(0, 0, cx, cy);
}

}  // namespace ui
