#pragma once
// The density correction window: reads, edits and writes the level, gain and brightness of every
// image sensor and channel, and measures average colours of points and rectangles picked in a
// scanned density chart. Three-channel scanners use one template, six-channel ones another.

#include <array>
#include <cstdint>

#include "maintenance/AdjustDialog.h"
#include "maintenance/AdjustValues.h"

namespace maint {

class CAdjustDensity1000Dialog : public CAdjustDialog {
 public:
  static constexpr uint32_t kCommand = 33514;
  // The control ids of one template.
  struct Ids {
    uint32_t idd, level, gain, brightness, densityR, position, sensor, pixel;
    uint32_t grayscale, badPixel, current, shading, scan, range, clear;
  };
  static const Ids& IdsFor(int channelCount);
  static const ui::DialogTemplate& Template(int channelCount);

  CAdjustDensity1000Dialog(int channelCount, ui::Window* pParent = nullptr,
                           const AdjustExports& exports = LibraryAdjustExports(),
                           const AdjustProgramForm& form = KeldaAdjustForm());

  bool OnInitDialog() override;
  void OnOK() override;
  bool OnCommand(uint32_t id, uint32_t code) override;
  void DoDataExchange(ui::DataExchange& dx) override;
  void OnPickPoint(int x, int y) override;

  void OnCurrent();
  void OnScan();
  void OnRange();
  void OnClear();
  // The position edit's text changed: its sensor and pixel.
  void OnPositionChanged();

  const Ids& ids() const { return ids_; }
  int Channels() const { return m_nChannelCount == 6 ? 6 : 3; }

  DensityValues m_values;
  DensityModelForm m_form{-255, 255, 0, 63, 0, 255, 25760, 708};
  std::array<int, kDensitySlots> m_offsets{};
  int m_bGrayscale = 0;
  ColourMean m_density;

 private:
  void ShowValues();
  void ShowDensity(const ColourMean& m);
  bool CurrentImage(ChartImage* img, class ChartImageKeeper& keeper);
  void MeasurePoint(int x, int y);
  void MeasureRect(int x, int y);
  const Ids& ids_;
};

}  // namespace maint
