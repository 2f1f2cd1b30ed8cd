#pragma once
// The adjustment of a page image (template 976): gamma, brightness and contrast, with white and
// black levels for grey pages and, for colour pages, per-channel values and white and black points,
// shown before and after on the preview panes; limited to a selected area when there is one.

#include <array>
#include <cstdint>
#include <memory>

#include "imagecmd/DecreaseColorDialog.h"

namespace kelda {

namespace brightness {
inline constexpr uint32_t kTemplate = 976;
inline constexpr uint32_t kRgb = 2547, kRed = 2548, kGreen = 2549, kBlue = 2550;
inline constexpr uint32_t kGammaLabel = 2538, kGamma = 2539, kGammaSlider = 2540;
inline constexpr uint32_t kBrightnessLabel = 2500, kBrightness = 2233, kBrightnessSlider = 2234;
inline constexpr uint32_t kContrastLabel = 2501, kContrast = 2235, kContrastSlider = 2236;
inline constexpr uint32_t kWhiteLevelLabel = 2378, kWhiteLevel = 2379, kWhiteLevelSlider = 2380;
inline constexpr uint32_t kBlackLevelLabel = 2381, kBlackLevel = 2382, kBlackLevelSlider = 2383;
inline constexpr uint32_t kWhitePointLabel = 2541, kWhitePoint = 2542, kWhitePointSlider = 2543;
inline constexpr uint32_t kBlackPointLabel = 2544, kBlackPoint = 2545, kBlackPointSlider = 2546;
inline constexpr uint32_t kGammaReadout = 2702, kBrightnessReadout = 2703, kContrastReadout = 2704;
inline constexpr uint32_t kWhitePointReadout = 2705, kBlackPointReadout = 2706;
ui::DialogTemplate Template();
}  // namespace brightness

class CBrightnessContrastDialog : public CDecreaseColorDialogEx {
 public:
  explicit CBrightnessContrastDialog(ui::Window* parent = nullptr);
  ~CBrightnessContrastDialog() override;

  int m_nChannel = -1;  // 0 all, 1 red, 2 green, 3 blue
  int m_nGamma = 0;
  int m_nBrightness = 0;
  int m_nContrast = 0;
  unsigned m_nWhiteLevel = 0;
  unsigned m_nBlackLevel = 0;
  int m_nWhitePoint = 0;
  int m_nBlackPoint = 0;
  int m_nImageKind = 1;  // 1 grey layout; any other the colour layout
  // Red, green, blue.
  std::array<int, 3> m_nGammaRGB{};
  std::array<int, 3> m_nBrightnessRGB{};
  std::array<int, 3> m_nContrastRGB{};
  std::array<int, 3> m_nWhitePointRGB{};
  std::array<int, 3> m_nBlackPointRGB{};
  std::array<int, 17> m_nLastValues{};

  int ConversionCount() const { return m_nConversions; }

  // Enables OK unless every value of the active layout is neutral.
  void UpdateOkButton();
  // A new adjusted image, a copy when every value is neutral, or null after a failure (shown).
  std::unique_ptr<img::CDib> ConvertImage(img::CDib& image);

  bool OnInitDialog() override;
  void DoDataExchange(ui::DataExchange& dx) override;
  bool OnCommand(uint32_t id, uint32_t code) override;
  void OnHScrollItem(uint32_t id, uint32_t code, int pos) override;

 protected:
  BOOL CreateResultImage() override;
  uint32_t GetFailureMessageId() override { return 1191; }
  BOOL ValidateInput() override;
  void RepositionControls(uint32_t type, int cx, int cy) override;
  uint32_t OkHelpContext() const override { return 99546; }

 private:
  bool GreyLayout() const { return m_nImageKind == 1; }
  bool Neutral() const;
  // The values that make a result: five for the grey layout, fifteen for the colour one.
  std::array<int, 17> ActiveValues() const;
  void SetSliders();
  void WriteReadouts();
  void OnChannel(uint32_t id);
  void OnEdit(uint32_t id);

  int m_nConversions = 0;
};

}  // namespace kelda
