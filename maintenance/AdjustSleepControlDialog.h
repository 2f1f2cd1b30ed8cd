#pragma once
// The power-saving mode window: the delay after which the scanner sleeps, chosen from the
// model's list; Set always switches the mode on.

#include <cstdint>
#include <vector>

#include "maintenance/ServiceScannerDialog.h"

namespace maint {

// The delays a model offers, in minutes and in order (empty for a model without power saving).
std::vector<int> SleepDelayMinutes(int model);
// The item of that list to select for a delay in seconds: the one equal to it; else the 13-minute
// item while the delay is below the first value the model does not offer, the last item beyond.
int SleepDelaySelection(int model, int seconds);

class CAdjustSleepControlDialog : public CServiceScannerDialog {
 public:
  enum : uint32_t {
    IDD = 14000,
    kEnable = 14001,
    kDelayLabel = 14002,
    kDelay = 14003,
    kUnit = 14004,
  };
  static const ui::DialogTemplate& Template();

  explicit CAdjustSleepControlDialog(ui::Window* pParent = nullptr,
                                     const AdjustExports& exports = LibraryAdjustExports(),
                                     const AdjustProgramForm& form = KeldaAdjustForm());

  bool OnInitDialog() override;
  void OnOK() override;
  bool OnCommand(uint32_t id, uint32_t code) override;

  int m_bEnabled = 0;
  int16_t m_nTimer = 0;

 protected:
  bool ServesModel(int model) const override;

 private:
  BOOL OpenSupported();
  BOOL ReadSettings();
  void FillDelayList();
};

}  // namespace maint
