#pragma once
// The editing panes of the main frame and the Edit page of the options sheet: the edit tool pane
// (986) with the drawing tools' parameters, the colour pane (900) with the page's foreground and
// background colours, and the page (8600) of the colours edits are previewed in. The panes only
// lay out and initialise their controls; the main view handles their commands and updates.

#include <array>
#include <cstdint>
#include <memory>

#include "frame/ColorSwatch.h"
#include "frame/DialogBarButton.h"
#include "frame/DialogBarShape.h"
#include "frame/ImageControls.h"
#include "frame/MainDialogBar.h"
#include "frame/MainFrame.h"
#include "frame/OptionPropSheet.h"
#include "imagecmd/ColorButton.h"
#include "platform/ui/Sheet.h"

namespace kelda {

// A pane's colour swatch that the frame's neutral updates can reach.
class CPaneColorButton : public CColorButton, public IColorSwatch {
 public:
  void SetColor(COLORREF color) override { CColorButton::SetColor(color); }
};

// The rows of the leader combo: the row is the leader type.
const std::array<ImageComboEntry, 9>& LeaderTypeTable();

class CEditToolDialogBar : public CMainDialogBar {
 public:
  enum : uint32_t { IDD = 986 };
  static constexpr int kLeaderTypeCount = 9;

  CEditToolDialogBar();
  ~CEditToolDialogBar() override;

  bool OnInitDialog() override;
  void DoDataExchange(ui::DataExchange& dx) override;
  void OnVScrollItem(uint32_t id, uint32_t code, int pos) override;
  void OnDrawItem(uint32_t id, int index, plat::HDC dc, const RECT& rect, bool selected) override;
  int OnMeasureItem(uint32_t id) override;

  CDialogBarButton m_btnTransparent;
  CDialogBarButton m_btnTranslucent;
  CDialogBarButton m_btnStandard;
  CDialogBarButton m_btnKeepDark;
  CDialogBarButton m_btnGradient;
  CDialogBarButton m_btnGradientReverse;
  std::array<CDialogBarShape, 4> m_btnShapes;  // 32932, 32934, 32935, 32933
  CPaneColorButton m_btnFrameColor;
  CImageComboBox m_cmbLeaderType;
  int m_nLeaderTypeCount = kLeaderTypeCount;
};

class CEditColorDialogBar : public CMainDialogBar {
 public:
  enum : uint32_t { IDD = 900, IDB_SWAP = 3000 };

  CEditColorDialogBar();
  ~CEditColorDialogBar() override;

  bool OnInitDialog() override;
  void DoDataExchange(ui::DataExchange& dx) override;

  CPaneColorButton m_btnForeColor;
  CPaneColorButton m_btnBackColor;
  CDialogBarButton m_btnSwap;
  CPaneColorButton m_btnCurrentColor;
};

class CEditOptionPage : public ui::SheetPage {
 public:
  enum : uint32_t {
    IDD = 8600,
    IDC_DRAW_COLOR_BUTTON = 2358,
    IDC_ERASE_COLOR_BUTTON = 2359,
    IDC_RUBBER_BAND_BUTTON = 2360,
    IDC_CHANGE_DRAW_COLOR = 2361,
    IDC_CHANGE_ERASE_COLOR = 2362,
    IDC_DRAW_COLOR = 2363,
    IDC_ERASE_COLOR = 2364,
    IDC_RUBBER_BAND_COLOR = 2365,
  };

  // The sheet's values: read when the page opens, written back at the sheet's OK.
  explicit CEditOptionPage(EditOptionValues& values);
  ~CEditOptionPage() override;

  BOOL m_bChangeDrawColor = FALSE;
  BOOL m_bChangeEraseColor = FALSE;
  COLORREF m_crDrawColor = 0x000000;
  COLORREF m_crEraseColor = 0xFFFFFF;
  COLORREF m_crRubberBandColor = 0x0000FF;
  CustomColors m_aCustomColors{};

  bool OnInitDialog() override;
  void DoDataExchange(ui::DataExchange& dx) override;
  void OnOK() override;
  const ui::CommandMap& Commands() const override;

  CColorButton m_btnDrawColor;
  CColorButton m_btnEraseColor;
  CColorButton m_btnRubberBandColor;

 private:
  void OnChangeDrawColor();
  void OnChangeEraseColor();
  void OnDrawColorButton();
  void OnEraseColorButton();
  void OnRubberBandButton();
  void UpdateDrawColor();
  void UpdateEraseColor();
  void UpdateRubberBandColor();
  // The standard colour dialog from `color` with the page's custom colours; OK takes both.
  bool ChooseColor(COLORREF& color);

  EditOptionValues& values_;
};

// The pictures of the panes (the swap button 3000, the leader heads 3002-3010).
void RegisterEditPanePictures();
// The frame's makers of the two panes added to `furniture`.
CMainFrame::Furniture WithEditPanes(CMainFrame::Furniture furniture);
// The options sheet gets the Edit page.
void InstallEditOptionPage();

}  // namespace kelda
