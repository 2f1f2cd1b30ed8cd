/*
 * Turns the hits of a reference document into list rows and carries the user's sorting and
 * selecting back into that document. The document's m_aDisplayOrder holds entry indices in row
 * order, while m_aRowImages holds, by entry index, the image given to an entry. Rows store no
 * entry index, so RowEntries works the mapping out again with the same index, image and
 * unsupported tests as RefillList. SortEntries reads the cell texts of the rows, which is why a
 * new order goes through fill, sort and fill again. An update with the document's rebuild flag set
 * starts afresh; otherwise thumbnails are loaded once the icon view needs them.
 */
#include "browse/BrowseListView.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "app/ImageFilter.h"
#include "browse/BrowseIds.h"
#include "browse/ReferenceDoc.h"
#include "browse/ReferenceListRules.h"
#include "browse/Thumbnail.h"
#include "platform/core/StringTable.h"
#include "platform/raster/Text.h"
#include "platform/ui/Cursor.h"
#include "platform/ui/Prompter.h"

namespace browse {

namespace {

constexpr uint32_t kIdsUpdateFailed = 1276;
constexpr uint32_t kIdsUnsupported = 928;
// The system's grey text colour.
constexpr COLORREF kGreyText = RGB(128, 128, 128);

struct ColumnSpec {
  uint32_t text;
  int width;
  ui::ListView::Align align;
};
// Columns by position: 0 name, 1 folder, 2 file family or the unsupported text, 3 colour kind, 4
// width and 5 height in millimetres, 6 resolution, 7 time. The code below uses these numbers
// directly, so a change of order here must be made there too.
constexpr ColumnSpec kColumns[kListColumns] = {
    {919, 150, ui::ListView::kLeft},  {929, 100, ui::ListView::kLeft},  {925, 120, ui::ListView::kLeft},
    {926, 120, ui::ListView::kLeft},  {920, 80, ui::ListView::kRight},  {921, 80, ui::ListView::kRight},
    {924, 100, ui::ListView::kRight}, {923, 120, ui::ListView::kLeft},
};

// Kinds 0 to 4 have consecutive string ids from 727, so kind 2 loads 729; a kind outside that
// range gives an empty text.
std::string ColorKindText(int kind) {
  if (kind < 0 || kind > 4) return {};
  return std::string(plat::LoadText(727 + static_cast<uint32_t>(kind)));
}

std::string TimeText(int64_t seconds) {
  const time_t t = static_cast<time_t>(seconds);
  struct tm local {};
  if (!localtime_r(&t, &local)) return {};
  char text[64];
  // tm_year counts from 1900 and tm_mon from 0, hence the additions. The hour is not padded: seven
  // minutes past nine reads 9:07.
  std::snprintf(text, sizeof text, "%d/%02d/%02d %d:%02d", local.tm_year + 1900, local.tm_mon + 1, local.tm_mday,
                local.tm_hour, local.tm_min);
  return text;
}

// The folder part with its trailing separator, and the name with its extension.
void SplitPath(const std::string& path, std::string& folder, std::string& name) {
  // /data/a.tif gives /data/ and a.tif; a path without a slash is all name, with an empty folder.
  const size_t slash = path.rfind('/');
  folder = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
  name = slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

// ---- CListViewEx ----

bool CListViewEx::Create(ui::Window* parent, const RECT& rect, uint32_t id) {
  if (!ui::ListView::Create(parent, rect, id)) return false;
  SetViewType(kReport);
  m_bFullRowSel = 1;
  return true;
}

void CListViewEx::OnSize(uint32_t type, int cx, int cy) {
  m_cxClient = cx;
  ui::ListView::OnSize(type, cx, cy);
}

std::string CListViewEx::ShortenToFit(const std::string& text, int columnWidth, int offset) const {
  // A screen DC is enough because text is only measured, not drawn. Without one, each text
  // measures 0 wide.
  const plat::UniqueDC screen(plat::GetDC(nullptr));
  return browse::ShortenToFit(text, columnWidth, offset, [&](const std::string& s) {
    SIZE size{0, 0};
    if (screen) plat::GetTextExtentPoint32(screen.get(), s.data(), static_cast<int>(s.size()), &size);
    return static_cast<int>(size.cx);
  });
}

void CListViewEx::RepaintSelection() {
  if (!m_bFullRowSel || GetViewType() != kReport) return;
  RefreshRows();
  UpdateWindow();
}

// ---- CBrowseListView ----

CBrowseListView::CBrowseListView() = default;

// The cast is unchecked: the view must be attached to a CReferenceDoc or to no document, in which
// case the result is null.
CReferenceDoc* CBrowseListView::GetDocument() const { return static_cast<CReferenceDoc*>(ui::View::GetDocument()); }

const ui::CommandMap& CBrowseListView::Commands() const {
  using V = CBrowseListView;
  // Built on the first call and shared by all instances, which works because the entries hold
  // member pointers and not objects. The base class's map is passed in as the one this map
  // extends.
  static const ui::CommandMap map(ui::View::Commands(), {
      ui::On<V>(kIdRefreshSearchDisplay, &V::OnRefreshSearchDisplay),
      ui::OnUpdate<V>(kIdRefreshSearchDisplay, &V::OnUpdateRefreshSearchDisplay),
      ui::On<V>(kIdCopy, &V::OnFileCopy),
      ui::On<V>(kIdDelete, &V::OnFileDelete),
      ui::On<V>(kIdMove, &V::OnFileMove),
      ui::On<V>(kIdRename, &V::OnFileRename),
      ui::On<V>(kIdInformation, &V::OnFileInformation),
      ui::On<V>(kIdOpen, &V::OnFileOpen),
      ui::On<V>(kIdPrint, &V::OnFilePrint),
      ui::On<V>(kIdPageSetup, &V::OnFilePageSetup),
      ui::OnRange<V>(kIdFirstTool, kIdLastTool, &V::OnTool),
      ui::OnUpdate<V>(kIdCopy, &V::OnUpdateNeedsEntriesIdle),
      ui::OnUpdate<V>(kIdDelete, &V::OnUpdateNeedsEntriesIdle),
      ui::OnUpdate<V>(kIdMove, &V::OnUpdateNeedsEntriesIdle),
      ui::OnUpdate<V>(kIdOpen, &V::OnUpdateNeedsEntriesIdle),
      ui::OnUpdate<V>(kIdRename, &V::OnUpdateRename),
      ui::OnUpdate<V>(kIdInformation, &V::OnUpdateInformation),
      ui::OnUpdate<V>(kIdPrint, &V::OnUpdateNeedsEntries),
      ui::OnUpdate<V>(kIdPageSetup, &V::OnUpdateNeedsEntries),
      ui::OnUpdateRange<V>(kIdFirstTool, kIdLastTool, &V::OnUpdateTool),
  });
  return map;
}

// A placeholder counts as unsupported only once it is final; until then the entry is listed with
// its normal texts.
bool CBrowseListView::IsUnsupported(const CThumbnail& entry) {
  return entry.m_bPlaceholder && entry.m_bFinal;
}

void CBrowseListView::FormatMillimetres(std::string& out, int64_t pixels, int dotsPerInch) {
  out = browse::FormatMillimetres(pixels, dotsPerInch);
}

void CBrowseListView::OnInitialUpdate() {
  ui::View::OnInitialUpdate();
  DeleteAllItems();
  RemoveAllImages();
  if (CReferenceDoc* doc = GetDocument()) SetImageSize(doc->m_nThumbnailSize);
  // Columns go only into a list that has none, so a repeated initial update does not double them.
  if (GetColumnCount() == 0)
    for (int c = 0; c < kListColumns; ++c)
      InsertColumn(c, std::string(plat::LoadText(kColumns[c].text)), kColumns[c].width, kColumns[c].align);
  SetBkColor(kBackground);
  SetTextBkColor(kBackground);
}

plat::UniqueBitmap CBrowseListView::MakeCellBitmap(CThumbnail* entry, int side) {
  if (side <= 0) return nullptr;
  const plat::UniqueDC screen(plat::GetDC(nullptr));
  const plat::UniqueDC dc(plat::CreateCompatibleDC(screen.get()));
  if (!dc) return nullptr;
  plat::UniqueBitmap bitmap(plat::CreateCompatibleBitmap(screen.get(), side, side));
  if (!bitmap) return nullptr;
  plat::CSelectBitmap select(dc.get(), bitmap.get());
  const RECT whole{0, 0, side, side};
  plat::FillRect(dc.get(), &whole, kCellFill);
  if (entry && entry->m_nWidth > 0 && entry->m_nHeight > 0) {
    const double ratio = static_cast<double>(entry->m_nWidth) / entry->m_nHeight;
    int w = side;
    int h = side;
    // The longer side takes the whole cell and the other follows the shape: 400 x 200 in a side of
    // 96 gives 96 x 48, placed at y = 24.
    if (ratio > 1.0) h = static_cast<int>(side / ratio);
    else w = static_cast<int>(side * ratio);
    // An extreme shape can truncate to 0, as 1000 x 5 in a side of 96 does (96 / 200), so both
    // extents are held to at least one pixel.
    w = std::max(1, w);
    h = std::max(1, h);
    const int x = (side - w) / 2;
    const int y = (side - h) / 2;
    entry->DrawScaled(dc.get(), nullptr, RECT{0, 0, entry->m_nWidth, entry->m_nHeight}, RECT{x, y, x + w, y + h});
  }
  return bitmap;
}

// Gives the index of the new image, or -1 when no bitmap can be made; an entry whose image is -1
// gets no row.
int CBrowseListView::AddThumbnailImage(CThumbnail& entry) {
  CReferenceDoc* doc = GetDocument();
  plat::UniqueBitmap bitmap = MakeCellBitmap(&entry, doc ? doc->m_nThumbnailSize : GetImageSize());
  if (!bitmap) return -1;
  return AddImage(bitmap.get());
}

// Fills the cells of a supported entry. Column 2 is written only with withFamily and a filter, and
// column 3 only with withColor; otherwise the cell keeps its text, as column 3 does when
// UpdateEntryTexts calls this.
void CBrowseListView::SetDetailTexts(int row, CThumbnail& entry, bool withFamily, bool withColor,
                                     const kelda::CImageFilter* families) {
  std::string mm;
  FormatMillimetres(mm, entry.m_nWidth, entry.m_nResolution);
  SetItemText(row, 4, mm);
  FormatMillimetres(mm, entry.m_nHeight, entry.m_nResolution);
  SetItemText(row, 5, mm);
  SetItemText(row, 6, std::to_string(entry.m_nResolution));
  if (withFamily && families) {
    const int family = families->FindExtension(entry.GetPath());
    SetItemText(row, 2, family >= 0 ? families->GetEntry(family).description : std::string());
  }
  if (withColor) SetItemText(row, 3, ColorKindText(entry.m_nColorKind));
  SetItemText(row, 7, TimeText(entry.m_nTimeStamp));
}

BOOL CBrowseListView::InsertEntry(int image, const std::string& path, CThumbnail& entry,
                                  const kelda::CImageFilter& families) {
  std::string folder;
  std::string name;
  SplitPath(path, folder, name);
  if (image < 0) return FALSE;
  const bool unsupported = IsUnsupported(entry);
  // The row is appended, so calls must come in display order. The item data holds the image in its
  // low 16 bits and the unsupported mark above them: image 5 becomes 0x10005 for an unsupported
  // entry, and ItemTextColor tests that high part.
  const int row = InsertItem(GetItemCount(), name, image, (image & 0xFFFF) | (unsupported ? kUnsupportedFlag : 0));
  if (row < 0) return FALSE;
  SetItemText(row, 1, folder);
  if (unsupported) {
    SetItemText(row, 2, std::string(plat::LoadText(kIdsUnsupported)));
    return TRUE;
  }
  SetDetailTexts(row, entry, true, true, &families);
  return TRUE;
}

BOOL CBrowseListView::UpdateEntryTexts(int row, CThumbnail& entry) {
  CReferenceDoc* doc = GetDocument();
  plat::UniqueBitmap bitmap = MakeCellBitmap(&entry, doc ? doc->m_nThumbnailSize : GetImageSize());
  // The picture is replaced under its existing image number, so the row and m_aRowImages stay
  // valid. On failure the texts are left untouched.
  if (!bitmap || !ReplaceImage(GetItemImage(row), bitmap.get())) return FALSE;
  if (IsUnsupported(entry)) {
    for (int c = 4; c <= 7; ++c) SetItemText(row, c, " ");
    SetItemText(row, 2, std::string(plat::LoadText(kIdsUnsupported)));
    return TRUE;
  }
  const kelda::CImageFilter families(1);
  SetDetailTexts(row, entry, true, false, &families);
  return TRUE;
}

// Recreates the rows from m_aDisplayOrder, using images already in the image list. The document's
// selection is not applied to the new rows; callers that need it follow with
// SelectRowsOfSelection.
void CBrowseListView::RefillList() {
  CReferenceDoc* doc = GetDocument();
  DeleteAllItems();
  if (!doc) return;
  const kelda::CImageFilter families(1);
  const size_t rows = std::min<size_t>(doc->m_aDisplayOrder.size(), kMaxRows);
  for (size_t i = 0; i < rows; ++i) {
    const int index = doc->m_aDisplayOrder[i];
    // The index is used on both arrays below, so it must lie within each of them.
    if (index < 0 || index >= static_cast<int>(doc->m_aThumbnails.size()) ||
        index >= static_cast<int>(m_aRowImages.size()))
      continue;
    CThumbnail& entry = doc->m_aThumbnails[static_cast<size_t>(index)];
    LISTARAY& image = m_aRowImages[static_cast<size_t>(index)];
    if ((IsUnsupported(entry) && !m_bShowUnsupported) || image.image < 0) continue;
    if (!InsertEntry(image.image, entry.GetPath(), entry, families)) continue;
    // The image was drawn for one state of m_bFinal; when the entry has moved to the other, the
    // picture is redrawn in place. If no bitmap can be made, built keeps its old value and the
    // next refill tries again.
    const int built = entry.m_bFinal ? 1 : 0;
    if (image.built != built) {
      if (plat::UniqueBitmap bitmap = MakeCellBitmap(&entry, doc->m_nThumbnailSize)) {
        ReplaceImage(image.image, bitmap.get());
        image.built = built;
      }
    }
  }
  // Counted from the rows, because skipped entries can make it smaller than the display order.
  doc->m_nShownCount = GetItemCount();
}

// Changes m_aDisplayOrder only, and only if SortRows succeeds; the rows are out of step with it
// until the caller runs RefillList.
BOOL CBrowseListView::SortEntries(int column, BOOL ascending) {
  CReferenceDoc* doc = GetDocument();
  if (!doc || column < 0 || column >= kListColumns) return FALSE;
  // The texts of the rows shown; a display entry without a row sorts as an empty cell.
  std::vector<SortRow> rows;
  rows.reserve(doc->m_aDisplayOrder.size());
  std::vector<std::string> texts(doc->m_aThumbnails.size());
  // The rows must still match the display order here, because RowEntries pairs them by it. For
  // entries {7, 3}, the text of row 0 goes to texts[7] and that of row 1 to texts[3].
  const std::vector<int> entries = RowEntries();
  for (size_t r = 0; r < entries.size(); ++r)
    texts[static_cast<size_t>(entries[r])] = GetItemText(static_cast<int>(r), column);
  for (const int index : doc->m_aDisplayOrder) {
    if (index < 0 || index >= static_cast<int>(texts.size())) continue;
    const CThumbnail& entry = doc->m_aThumbnails[static_cast<size_t>(index)];
    SortRow row;
    row.entry = index;
    row.text = texts[static_cast<size_t>(index)];
    row.colorKind = entry.m_nColorKind;
    row.unsupported = IsUnsupported(entry);
    rows.push_back(std::move(row));
  }
  std::vector<int> order;
  if (!SortRows(rows, column, ascending != FALSE, order)) return FALSE;
  doc->m_aDisplayOrder = std::move(order);
  return TRUE;
}

// With a display order of {4, 9, 2} and entry 9 unsupported and hidden, the result is {4, 2}, so
// row 1 is entry 2. A new reason for RefillList to skip an entry must be added here too, or rows
// would be paired with the wrong entries.
std::vector<int> CBrowseListView::RowEntries() const {
  std::vector<int> shown;
  CReferenceDoc* doc = GetDocument();
  if (!doc) return shown;
  // The rows follow the display order, leaving out what got no row.
  for (const int index : doc->m_aDisplayOrder) {
    if (static_cast<int>(shown.size()) >= GetItemCount()) break;
    if (index < 0 || index >= static_cast<int>(doc->m_aThumbnails.size())) continue;
    if (index >= static_cast<int>(m_aRowImages.size()) || m_aRowImages[static_cast<size_t>(index)].image < 0) continue;
    if (IsUnsupported(doc->m_aThumbnails[static_cast<size_t>(index)]) && !m_bShowUnsupported) continue;
    shown.push_back(index);
  }
  return shown;
}

void CBrowseListView::SelectRowsOfSelection() {
  CReferenceDoc* doc = GetDocument();
  if (!doc) return;
  const std::vector<int> shown = RowEntries();
  // Each mapped row is set either way, so rows of unselected entries are deselected as well.
  for (size_t r = 0; r < shown.size(); ++r) SetItemSelected(static_cast<int>(r), doc->IsSelected(shown[r]) != FALSE);
}

void CBrowseListView::OnSelectionChanged() {
  CReferenceDoc* doc = GetDocument();
  if (!doc || doc->m_bBusy) return;
  const std::vector<int> shown = RowEntries();
  // The document's selection is built anew from the rows. m_nCurrent stays -1 unless the focused
  // row is itself selected, and in that case the other views are not told.
  doc->ClearSelection();
  doc->m_nCurrent = -1;
  for (const int row : GetSelectedItems())
    if (row < static_cast<int>(shown.size())) doc->SelectThumbnail(shown[static_cast<size_t>(row)], TRUE);
  const int focused = GetFocusedItem();
  if (focused < 0 || focused >= static_cast<int>(shown.size()) || !IsItemSelected(focused)) return;
  const int index = shown[static_cast<size_t>(focused)];
  CThumbnail& entry = doc->m_aThumbnails[static_cast<size_t>(index)];
  // Copied by value, since the update below can change the entry behind the reference.
  const BOOL wasFinal = entry.m_bFinal;
  doc->m_nCurrent = index;
  doc->m_bSelectionChanged = TRUE;
  // The preview pane may build the entry's thumbnail meanwhile.
  doc->UpdateAllViews(this, 0, nullptr);
  // Looked up again by index, not through the reference taken before the views ran. If m_bFinal
  // changed, the row is redrawn and built is set to match, which spares RefillList a second
  // drawing of a finished thumbnail.
  CThumbnail& now = doc->m_aThumbnails[static_cast<size_t>(index)];
  if (now.m_bFinal != wasFinal) {
    UpdateEntryTexts(focused, now);
    m_aRowImages[static_cast<size_t>(index)].built = (!now.m_bPlaceholder && now.m_bFinal) ? 1 : 0;
  }
}

void CBrowseListView::OnUpdateRefreshSearchDisplay(ui::CommandState& state) {
  const CReferenceDoc* doc = GetDocument();
  state.Enable(doc && !doc->m_bBusy);
}

void CBrowseListView::OnColumnClick(int column) {
  CReferenceDoc* doc = GetDocument();
  if (!doc || doc->m_bBusy || column < 0 || column >= kListColumns) return;
  m_nSortColumn = column;
  // The direction is kept per column. The flags start at 1, so the first click on a column turns
  // its flag to 0 and sorts descending.
  m_aSortAscending[static_cast<size_t>(column)] ^= 1;
  SortEntries(column, m_aSortAscending[static_cast<size_t>(column)]);
  RefillList();
  // The document holds the selection by entry and not by row, so it survives the new order and can
  // be put back on the new rows.
  SelectRowsOfSelection();
  doc->m_bSelectionChanged = TRUE;
}

COLORREF CBrowseListView::ItemTextColor(int item) const {
  if ((GetItemData(item) >> 16) != 0) return kGreyText;
  return kDefaultColor;
}

// Needs a document, which OnUpdate has checked. Reloads the hits, makes the images, sorts by name
// and leaves the first shown entry selected and current.
void CBrowseListView::Rebuild() {
  CReferenceDoc* doc = GetDocument();
  ui::WaitCursor wait;
  doc->DeleteContents();
  // The old order names entries that are gone.
  doc->m_aDisplayOrder.clear();
  // When loading fails, m_bRebuild is not cleared here and the display order stays empty, so
  // RowEntries pairs no row with an entry.
  if (!doc->LoadHits(TRUE)) {
    ui::ShowMessage(kIdsUpdateFailed, ui::MB_ICONEXCLAMATION);
    return;
  }
  DeleteAllItems();
  doc->m_aDisplayOrder.clear();
  m_aRowImages.clear();
  RemoveAllImages();
  SetImageSize(doc->m_nThumbnailSize);
  // Taken over before OnRefreshSearchDisplay is called below, which would otherwise see a
  // difference and build the order a second time.
  m_bShowUnsupported = doc->m_bShowUnsupported ? 1 : 0;
  const size_t count = std::min<size_t>(doc->m_aThumbnails.size(), kMaxRows);
  // Sized for all entries, though only the first 256 get an image. With 300 hits, entries 256 to
  // 299 keep image -1 and so have no row.
  m_aRowImages.assign(doc->m_aThumbnails.size(), LISTARAY{});
  for (size_t i = 0; i < count; ++i) {
    CThumbnail& entry = doc->m_aThumbnails[i];
    LISTARAY image;
    image.image = AddThumbnailImage(entry);
    image.built = (!entry.m_bPlaceholder && entry.m_bFinal) ? 1 : 0;
    m_aRowImages[i] = image;
    // An entry without an image gets no row and stays out of the display order.
    if (image.image >= 0) doc->m_aDisplayOrder.push_back(static_cast<int>(i));
  }
  // This first fill serves the sort, which reads the names from the rows; the second fill puts the
  // rows in the sorted order.
  RefillList();
  m_nSortColumn = 0;
  SortEntries(0, TRUE);
  RefillList();
  OnRefreshSearchDisplay();
  doc->ClearSelection();
  if (GetItemCount() > 0 && !doc->m_aDisplayOrder.empty()) {
    // The document's selection has just been cleared, so this deselects the rows before the first
    // one is chosen.
    SelectRowsOfSelection();
    int first = -1;
    // Row 0 belongs to the first entry that is not hidden, which need not be the first of the
    // display order.
    for (const int index : doc->m_aDisplayOrder)
      if (m_bShowUnsupported || !IsUnsupported(doc->m_aThumbnails[static_cast<size_t>(index)])) {
        first = index;
        break;
      }
    if (first >= 0) {
      doc->SelectThumbnail(first, TRUE);
      doc->m_nCurrent = first;
      SetItemSelected(0, true);
      SetFocusedItem(0);
    }
  } else if (!doc->m_aThumbnails.empty()) {
    // There are hits but no rows, for instance when all are unsupported and hidden; entry 0 still
    // becomes the current one.
    doc->SelectThumbnail(0, TRUE);
    doc->m_nCurrent = 0;
  }
  doc->m_bRebuild = FALSE;
  // Outside the icon view the thumbnails are left for later: OnUpdate loads them when the view
  // turns to icons.
  m_bThumbnailsPending = GetViewType() == kIcon ? 0 : 1;
  doc->m_bSelectionChanged = TRUE;
}

void CBrowseListView::OnUpdate(ui::View* sender, intptr_t hint, void* object) {
  (void)sender;
  (void)hint;
  (void)object;
  CReferenceDoc* doc = GetDocument();
  if (!doc) return;
  // The view type is settled first, because the branches below depend on it. It sits in the low
  // two bits, so a mode of 6 gives type 2.
  if ((doc->m_nViewMode & 3) != GetViewType()) SetViewType(doc->m_nViewMode & 3);
  if (doc->m_bRebuild) Rebuild();
  else if (GetViewType() == kIcon && m_bThumbnailsPending) OnRefreshSearchDisplay();
  Invalidate(false);
}

// Works in two stages: a changed setting for unsupported hits rebuilds order and rows, then the
// icon view loads its thumbnails while other views only repaint.
void CBrowseListView::OnRefreshSearchDisplay() {
  CReferenceDoc* doc = GetDocument();
  if (!doc || doc->m_bBusy) return;
  if ((doc->m_bShowUnsupported ? 1 : 0) != m_bShowUnsupported) {
    m_bShowUnsupported = doc->m_bShowUnsupported ? 1 : 0;
    const int n = std::min<int>(static_cast<int>(doc->m_aThumbnails.size()), kMaxRows);
    // Built again from the entries that have an image, since hiding had taken the unsupported ones
    // out of the order.
    doc->m_aDisplayOrder.clear();
    for (int i = 0; i < n; ++i)
      if (i < static_cast<int>(m_aRowImages.size()) && m_aRowImages[static_cast<size_t>(i)].image >= 0)
        doc->m_aDisplayOrder.push_back(i);
    RefillList();
    if (!m_bShowUnsupported) {
      std::vector<int> kept;
      for (const int index : doc->m_aDisplayOrder) {
        if (IsUnsupported(doc->m_aThumbnails[static_cast<size_t>(index)])) {
          // An entry about to lose its place in the list is deselected, so that no file without a
          // row stays selected.
          if (doc->IsSelected(index)) doc->SelectThumbnail(index, FALSE);
        } else {
          kept.push_back(index);
        }
      }
      doc->m_aDisplayOrder = std::move(kept);
    }
    SortEntries(m_nSortColumn, m_aSortAscending[static_cast<size_t>(m_nSortColumn)]);
    RefillList();
    SelectRowsOfSelection();
  }
  if (GetViewType() != kIcon) {
    doc->UpdateAllViews(this, 0, nullptr);
    Invalidate(false);
    return;
  }
  {
    ui::WaitCursor wait;
    // On failure m_bThumbnailsPending keeps its value, so a pending load is tried again at the
    // next update in the icon view.
    if (!doc->LoadHits(FALSE)) {
      ui::ShowMessage(kIdsUpdateFailed, ui::MB_ICONEXCLAMATION);
      return;
    }
    // Redraws the cells of entries whose m_bFinal no longer matches their image; the new rows then
    // need their selection back.
    RefillList();
    doc->m_bRebuild = FALSE;
    m_bThumbnailsPending = 0;
    SelectRowsOfSelection();
  }
  doc->UpdateAllViews(this, 0, nullptr);
  Invalidate(false);
}

}  // namespace browse
