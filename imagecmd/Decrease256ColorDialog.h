#pragma once
// The reduction of a full-colour page to 8-bit colour (template 983), with a before/after preview:
// an optimised palette of 3..256 colours, the standard 216-colour palette or the palette of a
// palette file, mapped by nearest colour, error diffusion or the method for maps and drawings;
// and the file type the page will have afterwards.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "image/PaletteFile.h"
#include "imagecmd/DecreaseColorDialog.h"

namespace kelda {

namespace decrease256 {
inline constexpr uint32_t kTemplate = 983;
inline constexpr uint32_t kFileType = 2130;
inline constexpr uint32_t kColorsLabel = 2370;
inline constexpr uint32_t kColors = 2371;
inline constexpr uint32_t kPaletteLabel = 2372;
inline constexpr uint32_t kPaletteFile = 2373;
inline constexpr uint32_t kEditPalette = 2374;
inline constexpr uint32_t kNearest = 2470;
inline constexpr uint32_t kErrorDiffusion = 2471;
inline constexpr uint32_t kMaps = 2472;
inline constexpr uint32_t kPaletteGroup = 2502;
inline constexpr uint32_t kMethodGroup = 2503;
inline constexpr uint32_t kFileTypeLabel = 2504;
inline constexpr uint32_t kOptimised = 2515;
inline constexpr uint32_t kStandard = 2516;
inline constexpr uint32_t kSpecified = 2517;
ui::DialogTemplate Template();
}  // namespace decrease256

// The standard palette: entry 36 b + 6 g + r holds the levels 51 b, 51 g, 51 r (b, g, r 0..5);
// the other 40 entries are black.
std::array<RGBQUAD, 256> StandardReductionPalette();

class CDecrease256ColorDialog : public CDecreaseColorDialog {
 public:
  explicit CDecrease256ColorDialog(ui::Window* parent = nullptr);
  ~CDecrease256ColorDialog() override;

  int m_nPaletteType = 4;    // 4 optimised, 3 standard, 6 palette file (others: standard)
  int m_nDecreaseType = 0;   // 0 nearest colour, 1 error diffusion, 2 maps and drawings
  int m_nColorNum = 256;     // 3..256
  int m_nFileType = 0;
  BOOL m_bLSB = FALSE;
  BOOL m_bMultiPage = FALSE;
  std::string m_strPaletteFile;

  // The reductions run so far (a kept result runs none).
  int ReductionCount() const { return m_nReductions; }

  bool OnInitDialog() override;
  bool OnCommand(uint32_t id, uint32_t code) override;

 protected:
  BOOL CreateResultImage() override;
  BOOL ValidateInput() override;
  void RepositionControls(uint32_t type, int cx, int cy) override;
  uint32_t OkHelpContext() const override { return 99553; }
  uint32_t HelpContextOf(uint32_t controlId) const override;

 private:
  void SetPaletteButtons();
  void SetMethodButtons();
  void FillColorCount();
  void FillPaletteFiles();
  void OnEditColorCount();
  void OnEditPalette();
  BOOL Reduce();

  std::array<RGBQUAD, 256> m_palWork{};
  int m_nLastPaletteType = -1;
  int m_nLastDecreaseType = -1;
  int m_nLastColorNum = -1;
  std::array<RGBQUAD, 256> m_palLast{};
  std::vector<img::CPaletteFile::FileName> m_pPaletteFiles;
  int m_nReductions = 0;
};

}  // namespace kelda
