#pragma once
// The sensitivity fine adjustment window: the gains of the image sensors' channels on vertical
// sliders (the top is the largest gain) and in edits; levels and brightness values go back to the
// scanner exactly as it gave them.

#include <cstdint>

#include "maintenance/AdjustValues.h"
#include "maintenance/ServiceScannerDialog.h"

namespace maint {

// The largest gain of a model: 63 up to 58, 255 for 59..62 and 64, 511 for 63, 3000 for 65.
int DensityGainMaximum(int model);

class CAdjustDensityGainDialog : public CServiceScannerDialog {
 public:
  enum : uint32_t { IDD = 13200, IDD_SIX = 13800 };
  // The control ids of a template: current values, the sensor row labels and the channel
  // labels, sliders and edits of slot s and channel c at base + 5c + s.
  struct Ids {
    uint32_t current, sensorLabel, channelLabel, slider, edit;
  };
  static const Ids& IdsOf(int channels);
  static const ui::DialogTemplate& Template(int channels);

  // The channel count picks the template (6: the six-channel one).
  explicit CAdjustDensityGainDialog(int nChannelCount, ui::Window* pParent = nullptr,
                                    const AdjustExports& exports = LibraryAdjustExports(),
                                    const AdjustProgramForm& form = KeldaAdjustForm());

  bool OnInitDialog() override;
  void OnOK() override;
  bool OnCommand(uint32_t id, uint32_t code) override;
  void OnVScrollItem(uint32_t id, uint32_t code, int pos) override;
  void DoDataExchange(ui::DataExchange& dx) override;

  BOOL ReadLevels();
  BOOL WriteLevels();
  void SyncSliders();

  int m_bImmediateStore = 0;
  int m_nChannelCount = 3;
  DensityValues m_values;
  int m_nGainMin = 0;
  int m_nGainMax = 63;

 protected:
  bool ServesModel(int model) const override;

 private:
  uint32_t SliderId(int slot, int channel) const { return ids_.slider + 5 * channel + slot; }
  uint32_t EditId(int slot, int channel) const { return ids_.edit + 5 * channel + slot; }
  uint32_t LabelId(int slot, int channel) const { return ids_.channelLabel + 5 * channel + slot; }
  // The slot and channel of a gain edit; false for another control.
  bool EditSlot(uint32_t id, int& slot, int& channel) const;
  void RefreshEdits();

  const Ids& ids_;
  // The dialog's own moves of sliders and edits, which their handlers ignore.
  bool syncing_ = false;
};

}  // namespace maint
