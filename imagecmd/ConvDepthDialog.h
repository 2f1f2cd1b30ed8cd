#pragma once
// The depth conversion dialogs ask for the file type a converted page is saved as:
// CConvDepthColorBtnDialog (979) for a 1-bit page, also with the colours its black and white
// pixels turn into, and CConvDepthDialog (980) for every other page. They convert nothing: the
// caller sets the marked members, runs DoModal and reads the results after IDOK.

#include <array>
#include <cstdint>

#include "imagecmd/ColorButton.h"
#include "platform/core/Types.h"
#include "platform/ui/Dialog.h"

namespace kelda {

namespace convdepth {
inline constexpr uint32_t kColorTemplate = 979, kTemplate = 980;
inline constexpr uint32_t kForeSwatch = 2366, kBackSwatch = 2367, kForeButton = 2368, kBackButton = 2369;
inline constexpr uint32_t kList = 2376, kColorList = 2377;
// Targets: 0 grey scale, 1 8-bit colour, 2 24-bit colour.
inline constexpr int kGrey = 0, kPalette = 1, kColor = 2;
// Fills a file-type list with the save types of the target's image kind (multi-page: only the
// TIFF types of the byte order, `fileType` first turned into its twin of that order) and selects
// the entry of `fileType`, or none.
void FillFileTypeList(ui::Dialog& dlg, uint32_t listId, int target, int multiPage, int lsbOrder, int& fileType);
}  // namespace convdepth

class CConvDepthColorBtnDialog : public ui::Dialog {
 public:
  explicit CConvDepthColorBtnDialog(ui::Window* parent = nullptr);

  COLORREF m_crFore = 0;  // in and out: the colour of the black pixels
  COLORREF m_crBack = 0;  // in and out: the colour of the white pixels
  int m_nFileType = 0;    // in and out
  int m_bLsbOrder = 0;    // in: the byte order of the multi-page types (1 LSB)
  int m_bMultiPage = 0;   // in: offer the multi-page types
  std::array<COLORREF, 16> m_acrCustom{};  // the colour dialog's custom colours
  int m_nMode = 0;        // in: 0 grey scale, 1 8-bit colour, 2 24-bit colour

  void UpdateForeColor();
  void UpdateBackColor();
  void FillFileTypeList();

  bool OnInitDialog() override;
  bool OnHelpInfo(uint32_t controlId) override;
  const ui::CommandMap& Commands() const override;

 private:
  void OnForeColor();
  void OnBackColor();
  void OnSelectType();
  // The side's colour chosen anew: the colour dialog, or the grey palette for grey scale.
  void ChooseSideColor(COLORREF& color);

  CColorButton m_btnFore;
  CColorButton m_btnBack;
};

class CConvDepthDialog : public ui::Dialog {
 public:
  explicit CConvDepthDialog(ui::Window* parent = nullptr);

  int m_nFileType = 0;
  int m_bLsbOrder = 0;
  int m_bMultiPage = 0;
  // In: 3 to 8-bit colour, 7 grey scale of an 8-bit image, 10 grey scale of a 24-bit image,
  // 8 to 24-bit colour.
  int m_nConvertKind = 7;

  void FillFileTypeList();

  bool OnInitDialog() override;
  bool OnHelpInfo(uint32_t controlId) override;
  const ui::CommandMap& Commands() const override;

 private:
  int Target() const;
  void OnSelectType();
};

}  // namespace kelda
