#pragma once
// The reduction of a grey, palette or full-colour page to bilevel black and white (template 984),
// with a before/after preview: automatic binarisation with a variability, a manual threshold,
// ordered dither or error diffusion; and the file type the page will have afterwards.

#include <cstdint>
#include <memory>

#include "imagecmd/DecreaseColorDialog.h"

namespace kelda {

namespace decreasebilevel {
inline constexpr uint32_t kTemplate = 984;
inline constexpr uint32_t kFileType = 2130;
inline constexpr uint32_t kAuto = 2206;
inline constexpr uint32_t kManual = 2207;
inline constexpr uint32_t kDither = 2208;
inline constexpr uint32_t kErrorDiffusion = 2209;
inline constexpr uint32_t kThresholdLabel = 2211;
inline constexpr uint32_t kThreshold = 2212;
inline constexpr uint32_t kThresholdSlider = 2213;
inline constexpr uint32_t kVariabilityLabel = 2214;
inline constexpr uint32_t kVariability = 2215;
inline constexpr uint32_t kVariabilitySlider = 2216;
inline constexpr uint32_t kMethodGroup = 2503;
inline constexpr uint32_t kFileTypeLabel = 2504;
ui::DialogTemplate Template();
}  // namespace decreasebilevel

// The grey of each palette entry, (2 blue + 9 green + 5 red) / 16, inverted (255 - grey) when asked.
std::vector<BYTE> BilevelGreyTable(const RGBQUAD* palette, int entries, bool inverted);

class CDecreaseBilevelDialog : public CDecreaseColorDialog {
 public:
  explicit CDecreaseBilevelDialog(ui::Window* parent = nullptr);
  ~CDecreaseBilevelDialog() override;

  int m_nMode = -1;  // 0 automatic, 1 manual threshold, 2 dither, 3 error diffusion
  int m_nThreshold = 128;
  int m_nVariability = 50;
  int m_nFileType = 0;
  BOOL m_bLSB = FALSE;
  BOOL m_bMultiPage = FALSE;

  int BinarisationCount() const { return m_nBinarisations; }

  bool OnInitDialog() override;
  bool OnCommand(uint32_t id, uint32_t code) override;
  void OnHScrollItem(uint32_t id, uint32_t code, int pos) override;
  void DoDataExchange(ui::DataExchange& dx) override;

 protected:
  BOOL CreateResultImage() override;
  uint32_t GetFailureMessageId() override { return 1187; }
  void RepositionControls(uint32_t type, int cx, int cy) override;
  uint32_t OkHelpContext() const override { return 99547; }
  uint32_t HelpContextOf(uint32_t controlId) const override;

 private:
  void SetThresholdGroup();
  void SetVariabilityGroup();
  BOOL Binarise();

  int m_nLastMode = -1;
  int m_nLastThreshold = -1;
  int m_nLastVariability = -1;
  int m_nBinarisations = 0;
};

}  // namespace kelda
