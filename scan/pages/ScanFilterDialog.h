#pragma once
// The filter page of the scan dialog (template 5600, tab "調整"): the tone settings the scanner
// applies (bilevel brightness, brightness correction, boundary and levels, the halftone pattern,
// the greyscale gamma, brightness, contrast and levels, the colour values per channel) and the
// clean-up checks (deskew, speck removal). Only the groups that fit the output type and the
// model are shown. Every change goes into the dialog's settings record at once; during a
// prescan the tone controls stay enabled and the scan run sends what changed between blocks.

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "image/PaletteFile.h"
#include "imageops/image/ColorModifyFile.h"

#include "frame/ImageControls.h"
#include "platform/core/Types.h"
#include "scan/pages/ScanPage.h"

namespace scan {

class CScanFilterDialog : public CScanPage {
 public:
  enum : uint32_t {
    IDD = 5600,
    IDC_HALFTONE_LABEL = 5603,
    IDC_HALFTONE = 5604,
    IDC_METHOD_LABEL = 5605,
    IDC_METHOD = 5606,
    IDC_COLORS_LABEL = 5607,
    IDC_COLORS = 5608,
    IDC_PALETTE_LABEL = 5609,
    IDC_PALETTE = 5610,
    IDC_PALETTE_EDIT = 5611,
    IDC_PALETTE_SAVE = 5614,
    IDC_SAVE_NAME_LABEL = 5615,
    IDC_SAVE_NAME = 5616,
    IDC_COLOR_MODIFY = 5617,
    IDC_SPECIFY_MODIFY = 5618,
    IDC_MODIFY_FILE_LABEL = 5619,
    IDC_MODIFY_FILE = 5620,
    IDC_EXPRESS = 5621,
    IDC_GRAY_EDGE = 5623,
    IDC_COLOR_EDGE = 5624,
    IDC_BRIGHTNESS_LABEL = 5640,
    IDC_BRIGHTNESS = 5641,
    IDC_BRIGHTNESS_SLIDER = 5642,
    IDC_CONTRAST_LABEL = 5643,
    IDC_CONTRAST = 5644,
    IDC_CONTRAST_SLIDER = 5645,
    IDC_THRESHOLD_LABEL = 5646,
    IDC_THRESHOLD = 5647,
    IDC_THRESHOLD_SLIDER = 5648,
    IDC_GRAY_GAMMA_LABEL = 5649,
    IDC_GRAY_GAMMA = 5650,
    IDC_GRAY_GAMMA_SLIDER = 5651,
    IDC_GRAY_BRIGHTNESS_LABEL = 5652,
    IDC_GRAY_BRIGHTNESS = 5653,
    IDC_GRAY_BRIGHTNESS_SLIDER = 5654,
    IDC_GRAY_CONTRAST_LABEL = 5655,
    IDC_GRAY_CONTRAST = 5656,
    IDC_GRAY_CONTRAST_SLIDER = 5657,
    IDC_GRAY_WHITE_LABEL = 5658,
    IDC_GRAY_WHITE = 5659,
    IDC_GRAY_WHITE_SLIDER = 5660,
    IDC_GRAY_WHITE_SELECT = 5661,
    IDC_GRAY_BLACK_LABEL = 5662,
    IDC_GRAY_BLACK = 5663,
    IDC_GRAY_BLACK_SLIDER = 5664,
    IDC_GRAY_BLACK_SELECT = 5665,
    IDC_CHANNEL_RGB = 5666,
    IDC_CHANNEL_RED = 5667,
    IDC_CHANNEL_GREEN = 5668,
    IDC_CHANNEL_BLUE = 5669,
    IDC_GAMMA_LABEL = 5670,
    IDC_GAMMA_TEXT = 5671,
    IDC_GAMMA = 5672,
    IDC_GAMMA_SLIDER = 5673,
    IDC_COLOR_BRIGHTNESS_LABEL = 5674,
    IDC_COLOR_BRIGHTNESS_TEXT = 5675,
    IDC_COLOR_BRIGHTNESS = 5676,
    IDC_COLOR_BRIGHTNESS_SLIDER = 5677,
    IDC_COLOR_CONTRAST_LABEL = 5678,
    IDC_COLOR_CONTRAST_TEXT = 5679,
    IDC_COLOR_CONTRAST = 5680,
    IDC_COLOR_CONTRAST_SLIDER = 5681,
    IDC_WHITE_POINT_LABEL = 5682,
    IDC_WHITE_POINT_TEXT = 5683,
    IDC_WHITE_POINT = 5684,
    IDC_WHITE_POINT_SLIDER = 5685,
    IDC_WHITE_POINT_SELECT = 5686,
    IDC_BLACK_POINT_LABEL = 5687,
    IDC_BLACK_POINT_TEXT = 5688,
    IDC_BLACK_POINT = 5689,
    IDC_BLACK_POINT_SLIDER = 5690,
    IDC_BLACK_POINT_SELECT = 5691,
    IDC_AUTO_DESKEW = 5692,
    IDC_AUTO_DESPECKLE = 5693,
    IDC_SPECK_LABEL = 5694,
    IDC_SPECK_SIZE = 5695,
    IDC_SPECK_UNIT = 5696,
    IDC_ROCKER = 5697,
    IDC_MOIRE_RADIUS_LABEL = 5698,
    IDC_MOIRE_RADIUS = 5699,
    IDC_MOIRE_RADIUS_SLIDER = 5700,
    IDC_MOIRE_STRENGTH_LABEL = 5701,
    IDC_MOIRE_STRENGTH = 5702,
    IDC_MOIRE_STRENGTH_SLIDER = 5703,
    IDC_MOIRE = 5704,
    IDC_GRAY_AUTO_DESKEW = 5705,
    IDC_COLOR_AUTO_DESKEW = 5706,
    IDC_GRAY_AUTO_DESPECKLE = 5707,
    IDC_GRAY_SPECK_LABEL = 5708,
    IDC_GRAY_SPECK_SIZE = 5709,
    IDC_GRAY_SPECK_UNIT = 5710,
    IDC_COLOR_AUTO_DESPECKLE = 5711,
    IDC_COLOR_SPECK_LABEL = 5712,
    IDC_COLOR_SPECK_SIZE = 5713,
    IDC_COLOR_SPECK_UNIT = 5714,
    IDC_WHITE_LABEL = 5715,
    IDC_WHITE = 5716,
    IDC_WHITE_SLIDER = 5717,
    IDC_BLACK_LABEL = 5718,
    IDC_BLACK = 5719,
    IDC_BLACK_SLIDER = 5720,
    IDC_FOLD_THRESHOLD_LABEL = 5721,
    IDC_FOLD_THRESHOLD = 5722,
    IDC_FOLD_THRESHOLD_SLIDER = 5723,
    IDC_FOLD_STRENGTH_LABEL = 5724,
    IDC_FOLD_STRENGTH = 5725,
    IDC_FOLD_STRENGTH_SLIDER = 5726,
    IDC_GRAY_BALANCE = 1803,
    IDC_GRAY_GRAY_BALANCE = 1804,
    IDC_COLOR_SPACE_LABEL = 1805,
    IDC_COLOR_SPACE = 1806,
  };
  // Halftone patterns of the list: string ids 256..259 carry the values 4..7.
  static constexpr int kFirstHalftone = 4;

  CScanFilterDialog();

  bool OnInitDialog() override;
  void DoDataExchange(ui::DataExchange& dx) override;
  void UpdateControls() override;
  void EnableControls(BOOL enable) override;
  BOOL ValidateSettings() override;
  void EnableRockerMode() override;

  // The rocker check from the settings (after the preview switched the mode).
  void SyncRockerCheck();
  // A colour picked in the detail view while a pick mode is on (COLORREF, red in the low byte).
  void SetPickedLevel(COLORREF colour);
  // Any of the four pick requests is on.
  BOOL IsPicking() const { return m_bPickGrayWhite || m_bPickGrayBlack || m_bPickWhitePoint || m_bPickBlackPoint; }

  void OnHScrollItem(uint32_t id, uint32_t code, int pos) override;
  const ui::CommandMap& Commands() const override;

  int m_nColorChannel = -1;  // 0 all three, 1 red, 2 green, 3 blue
  int m_nShownBrightness = 0, m_nShownContrast = 0, m_nShownGamma = 0, m_nShownWhitePoint = 0,
      m_nShownBlackPoint = 0;
  BOOL m_bPickGrayWhite = 0, m_bPickGrayBlack = 0, m_bPickWhitePoint = 0, m_bPickBlackPoint = 0;
  BOOL m_bRockerEnabled = 0;
  // The palette-name edit (the file title of the palette saved after the scan).
  std::string m_strPaletteName;
  // Refreshed when moire reduction or the reduction method changes.
  CScanPage* m_pDocumentPage = nullptr;
  CScanPage* m_pOptionPage = nullptr;
  // The palette files of the settings' palette folder, and the colour-change files (the
  // settings' list).
  std::vector<img::CPaletteFile::FileName> m_paletteList;
  const imgops::ColorModifyFileName* m_pColorModifyFiles = nullptr;
  int m_nColorModifyFileCount = 0;

  kelda::CImageButton m_btnGrayWhite, m_btnGrayBlack, m_btnWhitePoint, m_btnBlackPoint;

 private:
  // A whole text of digits (an empty one too).
  static bool AllDigits(const std::string& text);
  void BilevelStep();
  void HalftoneStep();
  void GrayStep();
  void ColorStep();
  // The colour-reduction and colour-change options before the tone groups, the filters after.
  void ColorOptionsBefore();
  void ColorOptionsAfter();
  void HideColorOptions();
  void FillPaletteList();
  void RefreshColorModify();
  void RefreshPaletteSave();
  void ShowGroup(std::initializer_list<uint32_t> ids, bool show);
  void SetChannelTexts();
  void LoadShownValues();
  // The speck-size entry of a group from its flag.
  void RefreshSpeckSize(BOOL on, int& size, uint32_t label, uint32_t edit, uint32_t unit);
  void TypedSpeckSize(uint32_t edit, int& size);
  bool CheckSpeckSize(uint32_t edit);
  void RefreshPickButtons();

  void OnSelChangeHalftone();
  void OnChannel(uint32_t radio);
  void OnChangeTyped(uint32_t edit);
  void OnChangeGrayGamma();
  void OnChangeColor(uint32_t edit);
  void OnPick(uint32_t button);
  void OnRocker();
  void OnToggle(uint32_t check);
  void OnDespeckle(uint32_t check);
  void OnSelChangeMethod();
  void OnSelChangeColors();
  void OnEditChangeColors();
  void OnSelChangePalette();
  void OnEditPalette();
  void OnPaletteSave();
  void OnChangeSaveName();
  void OnColorModify();
  void OnSpecifyModify();
  void OnSelChangeModifyFile();
  void OnMoire();
  void OnChangeFilterValue(uint32_t edit);
  void OnSelChangeColorSpace();
  void OnColorToggle(uint32_t check);
  // The check of 5608 before a scan.
  bool CheckColorNumber();

  bool updating_ = false;
};

}  // namespace scan
