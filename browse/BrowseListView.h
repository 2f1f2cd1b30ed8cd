#pragma once
// The file search window's result list: a list control over the search document's hits, shown
// as details, a plain list or thumbnail icons. CListViewEx records the control's colours and its
// client width and draws the selection over the whole row; CBrowseListView fills the rows from
// the document (at most 256), sorts them by a clicked column and greys unsupported hits.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/raster/Gdi.h"
#include "platform/ui/ListView.h"

namespace kelda {
class CImageFilter;
}

namespace browse {

class CReferenceDoc;
class CThumbnail;

class CListViewEx : public ui::ListView {
 public:
  // Creates the control as a report with full-row selection, whatever type was asked.
  bool Create(ui::Window* parent, const RECT& rect, uint32_t id);

  void SetTextColor(COLORREF color) { ui::ListView::SetTextColor(color); }
  void OnSize(uint32_t type, int cx, int cy) override;

  // The text as drawn in a column: cut to the width with "..." (by the list's font widths).
  std::string ShortenToFit(const std::string& text, int columnWidth, int offset) const;
  // Repaints the focused row and, unless selections always show, the selected ones.
  void RepaintSelection();

  int m_bFullRowSel = 0;
  int m_bClientWidthSel = 1;
  int m_cxClient = 0;
  int m_cxStateImageOffset = 0;
};

struct LISTARAY {
  int image = -1;
  int built = 0;
};

class CBrowseListView : public CListViewEx {
 public:
  enum : uint32_t { kIdRefreshSearchDisplay = 35018 };
  static constexpr int kMaxRows = 256;
  static constexpr COLORREF kBackground = RGB(192, 192, 192);
  static constexpr COLORREF kCellFill = RGB(168, 168, 168);
  // The item data's high word: an unsupported hit.
  static constexpr intptr_t kUnsupportedFlag = intptr_t{1} << 16;

  CBrowseListView();

  CReferenceDoc* GetDocument() const;

  void OnInitialUpdate() override;
  void OnUpdate(ui::View* sender, intptr_t hint, void* object) override;
  const ui::CommandMap& Commands() const override;

  // A square bitmap of the side, grey, with the entry's thumbnail fitted and centred (none:
  // grey only). Null when it cannot be made.
  plat::UniqueBitmap MakeCellBitmap(CThumbnail* entry, int side);
  int AddThumbnailImage(CThumbnail& entry);
  BOOL InsertEntry(int image, const std::string& path, CThumbnail& entry, const kelda::CImageFilter& families);
  BOOL UpdateEntryTexts(int row, CThumbnail& entry);
  void RefillList();
  BOOL SortEntries(int column, BOOL ascending);
  static void FormatMillimetres(std::string& out, int64_t pixels, int dotsPerInch);
  void OnRefreshSearchDisplay();

  // Marks the rows of the document's selected entries selected.
  void SelectRowsOfSelection();

  // The entry of each row, in row order.
  std::vector<int> RowEntries() const;

  // The file commands over the selected rows (in row order), and their enabling.
  void OnFileCopy();
  void OnFileDelete();
  void OnFileMove();
  void OnFileRename();
  void OnFileInformation();
  void OnFileOpen();
  void OnFilePrint();
  void OnFilePageSetup();
  void OnTool(uint32_t id);
  void OnUpdateNeedsEntries(ui::CommandState& state);
  void OnUpdateNeedsEntriesIdle(ui::CommandState& state);
  void OnUpdateRename(ui::CommandState& state);
  void OnUpdateInformation(ui::CommandState& state);
  void OnUpdateTool(ui::CommandState& state);
  // The entries of the selected rows, in row order.
  std::vector<int> SelectedRowEntries() const;
  // After a delete or move: the rows of the selected entries go (the entries and hits stay);
  // row 0, when one is left, becomes the current and only selected entry.
  void DropSelectedRows();

  void OnItemDoubleClick(int item) override;
  void OnKeyDown(uint32_t key, uint32_t repeat, uint32_t flags) override;
  void OnContextMenu(POINT screen) override;
  void OnRButtonUp(uint32_t flags, POINT pt) override;
  void OnActivateView(bool activate, ui::View* activated, ui::View* deactivated) override;
  void OnColumnClick(int column) override;
  // Takes the rows' selection into the document; a newly focused row becomes its current entry.
  void OnSelectionChanged() override;
  void OnUpdateRefreshSearchDisplay(ui::CommandState& state);
  COLORREF ItemTextColor(int item) const override;

  static bool IsUnsupported(const CThumbnail& entry);

  int m_bThumbnailsPending = 1;
  int m_nSortColumn = 0;
  int m_bShowUnsupported = 0;
  std::array<int, 8> m_aSortAscending{1, 1, 1, 1, 1, 1, 1, 1};
  std::vector<LISTARAY> m_aRowImages;

 private:
  void Rebuild();
  void SetDetailTexts(int row, CThumbnail& entry, bool withFamily, bool withColor, const kelda::CImageFilter* families);
};

}  // namespace browse
