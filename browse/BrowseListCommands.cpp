// The search result list's file commands over the selected rows: copy, delete to the trash and
// move (whose rows then go, the entries staying), a new name, the information, opening (also by
// a double click), printing, the page setup over the first row whose thumbnail can be built, the
// external tools and the context menu.

#include <algorithm>

#include "browse/BrowseFileView.h"
#include "browse/BrowseIds.h"
#include "browse/BrowseListView.h"
#include "browse/FileCommands.h"
#include "browse/ReferenceDoc.h"
#include "browse/Thumbnail.h"
#include "platform/ui/Frame.h"
#include "platform/ui/Pump.h"

namespace browse {

namespace {

// The entries are indexes into m_aThumbnails and are not checked here, so they must be valid. The
// paths keep the order of the entries.
std::vector<std::string> PathsOf(const CReferenceDoc& doc, const std::vector<int>& entries) {
  std::vector<std::string> paths;
  for (const int e : entries) paths.push_back(doc.m_aThumbnails[static_cast<size_t>(e)].GetPath());
  return paths;
}

}  // namespace

// Gives entry indexes in the order of the rows, not of the document. If the rows show entries 7,
// 2, 5 and both 2 and 7 are selected, the result is 7, 2.
std::vector<int> CBrowseListView::SelectedRowEntries() const {
  std::vector<int> out;
  const CReferenceDoc* doc = GetDocument();
  if (!doc) return out;
  for (const int e : RowEntries())
    if (doc->IsSelected(e)) out.push_back(e);
  return out;
}

// Takes the selected rows out of the list and the display order, then selects the first remaining
// row. The thumbnails themselves stay in the vector, so the indexes of the other entries keep
// their meaning.
void CBrowseListView::DropSelectedRows() {
  CReferenceDoc* doc = GetDocument();
  if (!doc) return;
  const std::vector<int> shown = RowEntries();
  // Runs from the bottom up because deleting a row shifts the ones below it. With rows 0 and 2
  // selected, row 2 goes first and row 0 is still where the snapshot says; the other way round,
  // row 2 would have become row 1.
  for (int row = static_cast<int>(shown.size()) - 1; row >= 0; --row) {
    const int entry = shown[static_cast<size_t>(row)];
    if (!doc->IsSelected(entry)) continue;
    DeleteItem(row);
    auto& order = doc->m_aDisplayOrder;
    order.erase(std::remove(order.begin(), order.end(), entry), order.end());
  }
  // Cleared after the loop, which still reads the selection to decide what goes.
  doc->ClearSelection();
  doc->m_nCurrent = -1;
  const std::vector<int> left = RowEntries();
  if (!left.empty()) {
    // The document and the list control each keep a selection, so both are set to the same row.
    doc->SelectThumbnail(left.front(), TRUE);
    doc->m_nCurrent = left.front();
    SetItemSelected(0, true);
    SetFocusedItem(0);
  }
  doc->m_nShownCount = GetItemCount();
  doc->m_bSelectionChanged = TRUE;
}

// The source files stay where they are, so no row is dropped.
void CBrowseListView::OnFileCopy() {
  CReferenceDoc* doc = GetDocument();
  if (!doc || doc->m_aThumbnails.empty()) return;
  TransferFiles(PathsOf(*doc, SelectedRowEntries()), false, this);
}

void CBrowseListView::OnFileDelete() {
  CReferenceDoc* doc = GetDocument();
  if (!doc || doc->m_aThumbnails.empty()) return;
  // Rows go when the whole operation reports Done; with another result they stay. The views are
  // updated in either case.
  if (TrashFiles(PathsOf(*doc, SelectedRowEntries())) == plat::FileOperationResult::Done) DropSelectedRows();
  doc->UpdateAllViews(nullptr);
}

void CBrowseListView::OnFileMove() {
  CReferenceDoc* doc = GetDocument();
  if (!doc || doc->m_aThumbnails.empty()) return;
  const auto result = TransferFiles(PathsOf(*doc, SelectedRowEntries()), true, this);
  // No result means there is nothing to act on, so neither the rows nor the views are touched.
  if (!result) return;
  if (*result == plat::FileOperationResult::Done) DropSelectedRows();
  doc->UpdateAllViews(nullptr);
}

void CBrowseListView::OnFileRename() {
  CReferenceDoc* doc = GetDocument();
  const std::vector<int> selected = SelectedRowEntries();
  if (!doc || selected.empty()) return;
  // Just the first selected row is renamed, even if more are selected.
  const int entry = selected.front();
  CThumbnail& t = doc->m_aThumbnails[static_cast<size_t>(entry)];
  const std::optional<std::string> target = AskAndRenameFile(t.GetPath(), this);
  // Stops when no new path came back or when the name is unchanged; the entry is then already
  // correct.
  if (!target || *target == t.GetPath()) return;
  t.SetPath(*target);
  // The hit follows, so that its thumbnail and preview are built from the file as it is named now.
  if (entry < static_cast<int>(doc->m_aHits.size())) doc->m_aHits[static_cast<size_t>(entry)].path = *target;
  // The row is searched for now, since an entry index is not a row number. The cell text is set
  // directly in column 0.
  const std::vector<int> shown = RowEntries();
  const auto row = std::find(shown.begin(), shown.end(), entry);
  if (row != shown.end()) SetItemText(static_cast<int>(row - shown.begin()), 0, t.GetFileName());
  doc->UpdateAllViews(nullptr);
}

// Works on the current entry, not on the selected rows, and does nothing when the current index is
// out of range.
void CBrowseListView::OnFileInformation() {
  const CReferenceDoc* doc = GetDocument();
  if (!doc || doc->m_nCurrent < 0 || doc->m_nCurrent >= static_cast<int>(doc->m_aThumbnails.size())) return;
  ShowFileInformation(doc->m_aThumbnails[static_cast<size_t>(doc->m_nCurrent)].GetPath());
}

void CBrowseListView::OnFileOpen() {
  // Opens in row order, unlike the double click below, which follows the document's order.
  if (const CReferenceDoc* doc = GetDocument()) OpenFiles(PathsOf(*doc, SelectedRowEntries()));
}

void CBrowseListView::OnItemDoubleClick(int) {
  const CReferenceDoc* doc = GetDocument();
  if (!doc || doc->m_bBusy) return;
  // In entry order, as the document holds them.
  std::vector<std::string> paths;
  for (const CThumbnail& t : doc->m_aThumbnails)
    if (t.m_bSelected) paths.push_back(t.GetPath());
  OpenFiles(paths);
}

void CBrowseListView::OnFilePrint() {
  if (CReferenceDoc* doc = GetDocument(); doc && !doc->m_aThumbnails.empty())
    PrintEntries(*doc, SelectedRowEntries(), this);
}

// Looks for the first selected row that has a finished thumbnail or can get one now. Rows whose
// thumbnail cannot be built are passed over, and without a usable row no dialog is shown.
void CBrowseListView::OnFilePageSetup() {
  CReferenceDoc* doc = GetDocument();
  if (!doc || doc->m_aThumbnails.empty()) return;
  const std::vector<int> shown = RowEntries();
  int chosen = -1;
  for (size_t row = 0; row < shown.size() && chosen < 0; ++row) {
    const int entry = shown[row];
    if (!doc->IsSelected(entry)) continue;
    // A final thumbnail is used as it is, sparing the build.
    if (doc->m_aThumbnails[static_cast<size_t>(entry)].m_bFinal) {
      chosen = entry;
      break;
    }
    if (!doc->BuildHitThumbnail(entry)) continue;
    // The build may have changed what the row should show, so its texts are refreshed before the
    // dialog opens.
    UpdateEntryTexts(static_cast<int>(row), doc->m_aThumbnails[static_cast<size_t>(entry)]);
    chosen = entry;
  }
  if (chosen < 0) return;
  RunEntryPageSetup(doc->m_aThumbnails[static_cast<size_t>(chosen)], this);
}

void CBrowseListView::OnTool(uint32_t id) {
  const CReferenceDoc* doc = GetDocument();
  const std::vector<int> selected = SelectedRowEntries();
  if (!doc || selected.empty()) return;
  // The tool receives one file, the first selected in row order; id 35001 becomes tool 0.
  StartTool(static_cast<int>(id - kIdFirstTool), doc->m_aThumbnails[static_cast<size_t>(selected.front())].GetPath());
}

void CBrowseListView::OnUpdateNeedsEntries(ui::CommandState& state) {
  const CReferenceDoc* doc = GetDocument();
  state.Enable(doc && !doc->m_aThumbnails.empty());
}

// Stricter than the handler above: the command is also disabled while the document works.
void CBrowseListView::OnUpdateNeedsEntriesIdle(ui::CommandState& state) {
  const CReferenceDoc* doc = GetDocument();
  state.Enable(doc && !doc->m_aThumbnails.empty() && !doc->m_bBusy);
}

// Needs exactly one selected entry and an idle document, as renaming changes the paths that the
// work may be reading.
void CBrowseListView::OnUpdateRename(ui::CommandState& state) {
  const CReferenceDoc* doc = GetDocument();
  state.Enable(doc && !doc->m_aThumbnails.empty() && doc->m_nSelected == 1 && !doc->m_bBusy);
}

// Unlike renaming, this stays available while the document is busy, because it just reads a path.
void CBrowseListView::OnUpdateInformation(ui::CommandState& state) {
  const CReferenceDoc* doc = GetDocument();
  state.Enable(doc && !doc->m_aThumbnails.empty() && doc->m_nSelected == 1);
}

void CBrowseListView::OnUpdateTool(ui::CommandState& state) {
  const CReferenceDoc* doc = GetDocument();
  // The label is set even when the tool is disabled, since UpdateToolState does both.
  UpdateToolState(state, doc && doc->m_nSelected == 1 && !doc->m_bBusy);
}

void CBrowseListView::OnKeyDown(uint32_t key, uint32_t repeat, uint32_t flags) {
  CListViewEx::OnKeyDown(key, repeat, flags);
  if (key == ui::VK_ESCAPE) ui::SetUserAbort(true);
}

void CBrowseListView::OnContextMenu(POINT screen) {
  // A position of (-1, -1) marks a menu asked for from the keyboard. It then opens at client point
  // (5, 5) without a hit test, whereas a mouse click has to land on a row.
  const bool keyboard = screen.x == -1 && screen.y == -1;
  const POINT client = keyboard ? POINT{5, 5} : ScreenToClient(screen);
  if (!keyboard && HitTest(client) < 0) return;
  const POINT at = keyboard ? ClientToScreen(POINT{5, 5}) : screen;
  ui::Route route;
  // The menu is the thumbnail pane's, so the route decides who carries out its commands: that of
  // the parent frame if there is one, otherwise this list alone.
  if (ui::MdiChild* child = GetParentFrame()) route = child->CommandRoute();
  else route.push_back(this);
  ui::TrackPopupMenu(CBrowseFileView::ContextMenu(), at, route);
}

void CBrowseListView::OnRButtonUp(uint32_t flags, POINT pt) {
  const CReferenceDoc* doc = GetDocument();
  // While the document works, the button release is swallowed and does not reach the base class.
  if (doc && doc->m_bBusy) return;
  CListViewEx::OnRButtonUp(flags, pt);
}

void CBrowseListView::OnActivateView(bool activate, ui::View* activated, ui::View* deactivated) {
  // Activated while the document works: the mouse stays with the list.
  const CReferenceDoc* doc = GetDocument();
  if (activate && doc && doc->m_bBusy) SetCapture();
  CListViewEx::OnActivateView(activate, activated, deactivated);
}

}  // namespace browse
