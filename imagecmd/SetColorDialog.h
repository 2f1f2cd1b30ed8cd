#pragma once
// The colour setter "色の設定" (990): a free 24-bit colour from 48 basic colours, 16 custom colours,
// or, expanded, from a hue and saturation field with a lightness bar and slider and six value
// edits (hue 0-239, saturation and lightness 0-240, red, green, blue). The view's colour commands
// run it modally for 24-bit pages; the colour tool window derives from it.
//
// The caller sets the chosen colour, the custom colours and the next custom slot, runs DoModal
// and reads them back after IDOK. A runner installed with SetSetColorRunner (ColorChooser.h)
// answers DoModal instead of the window.

#include <array>
#include <cstdint>
#include <functional>

#include "imagecmd/ColorButton.h"
#include "imagecmd/SetColorCore.h"
#include "imageops/HLSColorSpace.h"
#include "platform/raster/Gdi.h"
#include "platform/ui/Dialog.h"

namespace kelda {

namespace setcolor {
inline constexpr uint32_t kTemplate = 990;
inline constexpr uint32_t kBasic = 2600, kCustom = 2601, kField = 2602, kBar = 2603, kSlider = 2611;
inline constexpr uint32_t kHue = 2604, kSaturation = 2605, kLightness = 2606, kRed = 2607, kGreen = 2608;
inline constexpr uint32_t kBlue = 2609, kSwatch = 2610, kAddColor = 2612, kMakeColor = 2613;
// The controls of 990 (the colour tool's template starts from them).
ui::DialogTemplate SetterTemplate();
}  // namespace setcolor

class CSetColorDialog : public ui::Dialog {
 public:
  static constexpr uint32_t kTemplate = setcolor::kTemplate;

  explicit CSetColorDialog(ui::Window* parent = nullptr);
  ~CSetColorDialog() override;

  int DoModal() override;
  ui::Window* Parent() const { return Owner(); }

  // In and out.
  COLORREF m_crColor = RGB(0, 0, 0);
  std::array<COLORREF, 16> m_crCustomColors{};
  int m_nNextCustom = 0;  // 0 to 16
  // Where "色の追加" puts all 16 custom colours at once (the main frame's store).
  std::function<void(const std::array<COLORREF, 16>&)> m_storeCustomColors;

  // The values shown.
  int m_nHue = 0, m_nSaturation = 0, m_nLightness = 120;
  int m_nRed = 0, m_nGreen = 0, m_nBlue = 0;
  BOOL m_bExpanded = FALSE;
  int m_nBasic = 0, m_nCustomSel = -1;
  BOOL m_bDragging = FALSE;

  void SetColor(COLORREF color);
  BOOL BuildTables();
  BOOL BuildColorField();
  void ApplyState();
  void ShowValues();
  void DrawColorField();
  void DrawMarker();
  void DrawLightnessBar();
  void PaintCells();

  bool OnInitDialog() override;
  void DoDataExchange(ui::DataExchange& dx) override;
  bool OnCommand(uint32_t id, uint32_t code) override;
  void OnLButtonDown(uint32_t flags, POINT pt) override;
  void OnMouseMove(uint32_t flags, POINT pt) override;
  void OnLButtonUp(uint32_t flags, POINT pt) override;
  void OnVScrollItem(uint32_t id, uint32_t code, int pos) override;
  bool OnHelpInfo(uint32_t controlId) override;
  void OnAddColor();
  void OnMakeColor();

  const setcolor::Tables& GetTables() const { return m_tables; }
  const RECT& FieldRect() const { return m_rcField; }
  const RECT& BarRect() const { return m_rcBar; }
  const setcolor::CellGrid& BasicGrid() const { return m_basic; }
  const setcolor::CellGrid& CustomGrid() const { return m_custom; }
  // The tables and the field image were made (else the dialog works without the field).
  bool HasField() const { return m_bTables && m_bField; }

 protected:
  CSetColorDialog(const ui::DialogTemplate& tpl, ui::Window* parent);
  // The field, bar, grids and window rectangles, slider and edit limits; `customLoss` is what the
  // custom area's height loses before it is split into its two rows.
  void InitControls(int customLoss);
  // The tables and the field image (the dialog goes on without them).
  void MakeField();
  // An edit's change: its text read and clamped, then the colour of the changed group.
  virtual void OnChangeValue(uint32_t id);
  // The chosen colour from the field's point; false outside the field.
  bool TakeFieldPoint(POINT pt);
  void TakeRgb();
  void ShowHalf(bool expanded);
  int SliderPosOf() const { return 240 - m_nLightness; }

  imgops::CHLSColorSpace m_hls;
  setcolor::Tables m_tables;
  bool m_bTables = false, m_bField = false;
  setcolor::CellGrid m_basic, m_custom;
  RECT m_rcFull{0, 0, 0, 0};
  RECT m_rcField{0, 0, 0, 0}, m_rcBar{0, 0, 0, 0};
  plat::UniqueDC m_fieldDC;
  plat::UniqueBitmap m_fieldBitmap;
  plat::HBITMAP m_oldBitmap = nullptr;
  CColorButton m_swatch;
  bool m_bInitialised = false;
};

}  // namespace kelda
