#pragma once
// The colour change dialog (template 6600): the list of colour-change entries of one page image,
// grouped by new colour, with the page before and after the change side by side. One dialog
// serves three operations by its mode: 6600 change, 6700 delete, 6800 extract colours. It never
// changes the page: callers fill the inputs, run it, and after OK read the list and the options
// back and run the operation themselves.
//
// CColorModifyDialog holds the list, the options, the previews' buttons, the files, the window
// and OK/Cancel; CColorModifyDialogEx, which every caller creates, adds picking colours from the
// before pane with the mouse (points, rectangle, polygon), panning and zooming with the mouse, the
// readout of the colour under the cursor, and the work limited to a selected area of the page.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "frame/ImageControls.h"
#include "imagecmd/ColorButton.h"
#include "imagecmd/ImagePreView.h"
#include "imagecmd/ListBoxColorModify.h"
#include "imageops/image/ColorModifyData.h"
#include "platform/ui/Dialog.h"

namespace img {
class CDib;
}

namespace kelda {

class CVEdit;
class CSelectColorDialog;

// The dialog's template, control ids and cursors.
namespace colormodify {
inline constexpr uint32_t kChange = 6600, kDelete = 6700, kExtract = 6800;
inline constexpr uint32_t kBeforeLabel = 6601;
inline constexpr uint32_t kBeforePane = 6602;
inline constexpr uint32_t kAfterLabel = 6603;
inline constexpr uint32_t kAfterPane = 6604;
inline constexpr uint32_t kFit = 6605;
inline constexpr uint32_t kNormal = 6606;
inline constexpr uint32_t kZoomIn = 6607;
inline constexpr uint32_t kZoomOut = 6608;
inline constexpr uint32_t kPreviewLabel = 6609;
inline constexpr uint32_t kPreview = 6610;
inline constexpr uint32_t kAddLabel = 6611;
inline constexpr uint32_t kAddMode = 6612;
inline constexpr uint32_t kAddPalette = 6613;
inline constexpr uint32_t kDeleteBefore = 6614;
inline constexpr uint32_t kBeforeListLabel = 6615;
inline constexpr uint32_t kBeforeList = 6616;
inline constexpr uint32_t kNewLabel = 6617;
inline constexpr uint32_t kNewMode = 6618;
inline constexpr uint32_t kNewPalette = 6619;
inline constexpr uint32_t kDeleteAfter = 6620;
inline constexpr uint32_t kAfterListLabel = 6621;
inline constexpr uint32_t kAfterList = 6622;
inline constexpr uint32_t kRangeLabel = 6623;
inline constexpr uint32_t kRangeEdit = 6624;
inline constexpr uint32_t kRangeSlider = 6625;
inline constexpr uint32_t kRangeAll = 6626;
inline constexpr uint32_t kOtherColor = 6627;
inline constexpr uint32_t kOtherSwatch = 6628;
inline constexpr uint32_t kOutOfArea = 6629;
inline constexpr uint32_t kNewWindow = 6630;
inline constexpr uint32_t kLoad = 6631;
inline constexpr uint32_t kSave = 6632;
inline constexpr uint32_t kRect = 6633;
inline constexpr uint32_t kPolygon = 6634;
inline constexpr uint32_t kCurrentSwatch = 6635;
inline constexpr uint32_t kRedLabel = 6636;
inline constexpr uint32_t kRedValue = 6637;
inline constexpr uint32_t kGreenLabel = 6638;
inline constexpr uint32_t kGreenValue = 6639;
inline constexpr uint32_t kBlueLabel = 6640;
inline constexpr uint32_t kBlueValue = 6641;
inline constexpr uint32_t kIndexLabel = 6642;
inline constexpr uint32_t kIndexValue = 6643;
inline constexpr uint32_t kPickCursor = 4001, kPanCursor = 4002;
ui::DialogTemplate Template();
}  // namespace colormodify

class CColorModifyDialog : public ui::Dialog {
 public:
  CColorModifyDialog(uint32_t mode, ui::Window* parent = nullptr);
  ~CColorModifyDialog() override;

  // Inputs and results (after OK).
  int m_nRange = 0;
  BOOL m_bColorRangeAll = FALSE;
  BOOL m_bNewWindow = FALSE;
  BOOL m_bModifyOtherColor = FALSE;
  BOOL m_bModifyOutOfArea = FALSE;
  imgops::CColorModifyDataArray m_aColorModify;
  std::array<COLORREF, 16> m_crCustomColors{};
  COLORREF m_crOtherColor = 0xFFFFFF;
  COLORREF m_crBackColor = 0xFFFFFF;
  img::CDib* m_pSourceDib = nullptr;  // not owned
  BOOL m_bHideNewWindow = FALSE;
  BOOL m_bNoOtherColor = FALSE;
  BOOL m_bShowOutOfArea = FALSE;

  uint32_t Mode() const { return m_nMode; }
  CImagePreView* BeforeView() const { return m_pBeforeView.get(); }
  CImagePreView* AfterView() const { return m_pAfterView.get(); }
  int CurrentGroupRow() const { return m_nAfterSel; }
  const std::string& LastFile() const { return m_strLastFile; }
  BOOL IsAddMode() const { return m_bAddMode; }
  BOOL IsNewColorMode() const { return m_bNewColorMode; }
  // The entry index of each row of a list.
  std::vector<int> RowEntries(uint32_t listId) const;

  // Operations the pick tools and the tests reach.
  BOOL AddPickedColor(COLORREF color, BOOL join);
  void RefillColorLists(int entry);

  bool OnInitDialog() override;
  void OnOK() override;
  void OnCancel() override;
  void DoDataExchange(ui::DataExchange& dx) override;
  bool OnCommand(uint32_t id, uint32_t code) override;
  void OnHScrollItem(uint32_t id, uint32_t code, int pos) override;
  void OnDrawItem(uint32_t id, int index, plat::HDC dc, const RECT& rect, bool selected) override;
  int OnMeasureItem(uint32_t id) override;
  bool OnHelpInfo(uint32_t controlId) override;
  void OnSize(uint32_t type, int cx, int cy) override;
  void OnWindowPosChanging(ui::WindowPos& pos) override;
  void OnRButtonDown(uint32_t flags, POINT pt) override;
  void OnRButtonUp(uint32_t flags, POINT pt) override;
  bool OnSetCursor(uint32_t hitTest, uint32_t message) override;

 protected:
  virtual void UpdateZoomButtons();
  virtual void UpdateOtherColorButton();
  virtual void InitControls();
  // Made by OnInitDialog of the derived class.
  virtual std::unique_ptr<CImagePreView> MakePane();
  // Double-click in the new-colour list and the other-colour swatch (the derived class offers the
  // palette for areas of palette images).
  virtual void OnDblClkAfterList();
  virtual void OnOtherColor();
  // The palette chooser over the page's palette: several entries, no editing.
  void PreparePaletteChooser(CSelectColorDialog& chooser) const;
  // The free colour chooser on `color`: false on Cancel.
  bool ChooseFreeColor(COLORREF& color);

  void OnSelChangeBeforeList();
  void OnSelChangeAfterList();
  void OnDblClkBeforeList();
  void OnTolerance(bool fromEdit);
  void OnDeleteBefore();
  void OnDeleteAfter();
  void OnPalette(bool newGroup);
  void OnPreview();
  void OnZoom(uint32_t id);
  void OnLoad();
  void OnSave();
  void SavePlacement();
  void RestorePlacement();
  void ReleasePanes();
  void DrawRubberBand();
  void DrawCrossHair();
  void LayoutControls(int dx, int dy);
  POINT ScreenPoint(POINT client) const { return ClientToScreen(client); }
  bool OverBefore(POINT client) const;
  bool OverAfter(POINT client) const;
  // The dialog's client area on its surface: the rubber band and the cross-hair are drawn on the
  // panes' surfaces (the only drawn surfaces of a dialog).
  void DrawDialogLine(POINT a, POINT b);
  void SetPickButtons();
  int FirstSelectedRow() const;

  uint32_t m_nMode;
  RECT m_rcInitClient{0, 0, 0, 0};
  RECT m_rcLastClient{0, 0, 0, 0};
  std::unique_ptr<CImagePreView> m_pBeforeView;
  std::unique_ptr<CImagePreView> m_pAfterView;
  POINT m_ptCrossHair{-1, -1};
  POINT m_ptPanStart{0, 0};
  RECT m_rcBand{0, 0, 0, 0};
  BOOL m_bPicking = FALSE;
  BOOL m_bPanning = FALSE;
  BOOL m_bBandInBefore = FALSE;
  BOOL m_bBandInAfter = FALSE;
  BOOL m_bAddMode = FALSE;
  BOOL m_bNewColorMode = FALSE;
  BOOL m_bFitMode = TRUE;
  int m_nAfterSel = -1;
  std::string m_strLastFile;
  PreviewPen m_penDot{0x000000, 1, PreviewPen::kDot};
  uint16_t m_nBitCount = 0;

  CListBoxColorModify m_listBefore;
  CListBoxColorModify m_listAfter;
  CColorButton m_btnOtherColor;
  CColorButton m_btnCurrentColor;
  std::array<CImageButton, 13> m_imageButtons;
  bool m_bFilling = false;  // the dialog itself is changing the controls
};

class CColorModifyDialogEx : public CColorModifyDialog {
 public:
  CColorModifyDialogEx(uint32_t mode, ui::Window* parent = nullptr);
  ~CColorModifyDialogEx() override;

  CVEdit* m_pArea = nullptr;  // not owned
  std::unique_ptr<img::CDib> m_pAreaImage;
  int m_nPickShape = 1;  // 1 points, 2 rectangle, 4 polygon
  std::vector<POINT> m_aPolygon;
  int m_nPolygonLast = -1;
  RECT m_rcPolygon{0, 0, 0, 0};

  bool OnInitDialog() override;
  void OnCancel() override;
  bool OnCommand(uint32_t id, uint32_t code) override;
  void OnLButtonDown(uint32_t flags, POINT pt) override;
  void OnLButtonUp(uint32_t flags, POINT pt) override;
  void OnLButtonDblClk(uint32_t flags, POINT pt) override;
  void OnMouseMove(uint32_t flags, POINT pt) override;

  void AddPolygonPoint(POINT p, BOOL close);
  void DrawPolygonOutline();
  void ErasePickFeedback();
  // Half-open spans [start, end) of the polygon's pixels on row y, as a flat list of pairs.
  std::vector<int> GetPolygonRowSpans(int y, int left, int right) const;

 protected:
  void UpdateOtherColorButton() override;
  std::unique_ptr<CImagePreView> MakePane() override;
  void OnDblClkAfterList() override;
  void OnOtherColor() override;

 private:
  bool PaletteArea() const;
  COLORREF Snap(COLORREF color) const;
  // The palette chooser on the page's palette: false on Cancel.
  bool ChoosePaletteColor(COLORREF& color);
  void AfterPick(bool added);
  void UpdateReadout(POINT client);
  // One colour of a rectangle or polygon scan (joining after the first); false when it was the
  // sixteenth added, which ends the scan.
  bool PickOne(COLORREF color, int& n);
  void PickRectangle(POINT end);
  void PickPolygon();
  void DrawPolygonEdge(int from, int to);
  void SetShapeButtons();
  bool m_bAddedInGesture = false;
};

}  // namespace kelda
