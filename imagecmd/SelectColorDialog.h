#pragma once
// The palette colour picker: a bilevel, grey or palette page's palette (up to 256 entries) as a
// grid of 16 x 16 cells, sorted by index, lightness or hue, one entry picked or several selected,
// entries given new colours through the system colour dialog and the palette saved as a palette
// file. CSelectColorDialog (6400) runs modally for the palette edit command, the view's colour
// commands and the palette buttons of the colour-change and depth dialogs; CSavePaletteDialog
// (6500) edits a palette file. The palette tool window derives from it and shares the grid.
//
// The caller fills the inputs, runs DoModal and reads the results after IDOK only. A runner
// installed with SetSelectColorRunner (ColorChooser.h) answers DoModal instead of the window
// (tests script the choosers of other dialogs that way).

#include <array>
#include <cstdint>
#include <string>

#include "imagecmd/PaletteGrid.h"
#include "platform/core/Types.h"
#include "platform/ui/Dialog.h"

namespace kelda {

namespace selectcolor {
inline constexpr uint32_t kSetColor = 6401, kSavePalette = 6402, kOrderLabel = 6403, kOrderList = 6404;
inline constexpr uint32_t kGrid = 6405, kIndexLabel = 6406, kIndexText = 6407, kColorLabel = 6408;
inline constexpr uint32_t kColorText = 6409;
inline constexpr const char* kSection = "Tool";
inline constexpr const char* kSortOrderEntry = "Palette Sort Order";
// The stored sort order (0 to 2; anything else reads as 0) and writing it.
int StoredSortOrder();
void StoreSortOrder(int order);
}  // namespace selectcolor

class CSelectColorDialog : public ui::Dialog, public CPaletteGrid {
 public:
  static constexpr uint32_t kTemplate = 6400;
  static constexpr uint32_t kSaveTemplate = 6500;

  explicit CSelectColorDialog(ui::Window* parent = nullptr, uint32_t templateId = kTemplate);

  // IDOK or IDCANCEL (the installed runner's answer when there is one).
  int DoModal() override;
  ui::Window* Parent() const { return Owner(); }

  // In (the members of CPaletteGrid): the chosen colour, the entry count and the palette
  // {blue, green, red, mark}, multiple selection. Out: the chosen colour, the palette (when
  // changed), the marks.
  // In: 0 bilevel, 1 grey, 2 palette colour.
  int m_nImageKind = 2;
  // In: how the grid is shown to the caller's dialog (1 depth conversion, 2 colour change).
  int m_nDisplayMode = 0;
  // In: entries may get new colours; the palette may be saved.
  BOOL m_bEdit = FALSE;
  BOOL m_bSave = FALSE;
  // In and out: the system colour dialog's custom colours.
  std::array<COLORREF, 16> m_crCustomColors{};
  // Out: entries were given new colours.
  BOOL m_bPaletteChanged = FALSE;
  // In: the palette file (the save form reads it); out: the file last written.
  std::string m_strPath;

  bool OnInitDialog() override;
  void OnOK() override;
  bool OnCommand(uint32_t id, uint32_t code) override;
  void OnLButtonDown(uint32_t flags, POINT pt) override;
  void OnLButtonDblClk(uint32_t flags, POINT pt) override;
  bool OnHelpInfo(uint32_t controlId) override;

  void OnSetColor();
  virtual void OnSavePalette();
  virtual void OnSelChangeSortOrder();

  // The grid's operations with the window kept up to date.
  void SelectColor(COLORREF color);
  void SelectPaletteIndex(int index);
  void ShowCurrentEntry(int pos);
  BOOL SavePaletteAs(std::string& path);
  // Paints every cell into the grid's backing store.
  void PaintGrid();

 protected:
  // The controls that carry the list, the grid and the two texts (the tool's ids differ).
  struct Ids {
    uint32_t list, grid, index, color;
  };
  CSelectColorDialog(const ui::DialogTemplate& tpl, ui::Window* parent, Ids ids);
  // Fills the sort list with the three orders, selects `order` (else the first) and sorts.
  void FillSortList(int order);
  // The grid rectangle from the grid control's client area, in dialog coordinates.
  void MeasureGrid();
  // Sets the colour of the entries a colour change covers through the system colour dialog; TRUE
  // when the dialog ended with OK.
  BOOL ChangeEntryColors();
  void PushTexts();
  // The sort order of the list's selected row, -1 for none.
  int ListedSortOrder() const;

  Ids m_ids;
};

class CSavePaletteDialog : public CSelectColorDialog {
 public:
  explicit CSavePaletteDialog(ui::Window* parent = nullptr) : CSelectColorDialog(parent, kSaveTemplate) {}

  bool OnInitDialog() override;
  void OnOK() override;
  void OnSavePalette() override;  // "save as"
};

}  // namespace kelda
