#pragma once
// The sensor position correction window: the scanner's sensor control record (each sensor's
// first line, first bit and bytes per line) and the values a technician works with, the origin
// of the document and per joint of two sensors an X overlap and a Y offset. Points picked on
// both sides of a joint in a scanned chart correct them; Check turns them back into the record,
// Set writes it.

#include <cstdint>

#include "maintenance/AdjustDialog.h"
#include "maintenance/SensorPosition.h"

namespace maint {

class CAdjustPositionDialog : public CAdjustDialog {
 public:
  enum : uint32_t {
    IDD = 10400,
    kCurrent = 10401,
    kDefault = 10402,
    kScan = 10403,
    kOriginX = 10408,
    kOriginY = 10409,
    kOverlapFirst = 10416,  // joints 1-2 .. 4-5
    kOffsetFirst = 10421,
    kCheck = 10425,
    kStartLineFirst = 10434,  // sensors 1..5
    kStartBitFirst = 10440,
    kTransferFirst = 10446,
  };
  static constexpr uint32_t kCommand = 33511;
  static const ui::DialogTemplate& Template();

  explicit CAdjustPositionDialog(ui::Window* pParent = nullptr, const AdjustExports& exports = LibraryAdjustExports(),
                                 const AdjustProgramForm& form = KeldaAdjustForm());

  bool OnInitDialog() override;
  bool OnCommand(uint32_t id, uint32_t code) override;
  void DoDataExchange(ui::DataExchange& dx) override;
  void OnOK() override;
  void OnPickPoint(int x, int y) override;

  void OnCurrent();
  void OnDefault();
  void OnScan();
  void OnCheck();

  SensorPositions m_raw;
  ShownPositions m_shown;
  int m_nMinStartBit = 0;
  int m_nMaxStartBit = 1000;
  int m_bHistory = 0;  // the model keeps an adjustment history

 private:
  // Controls from the members, without counting as an edit.
  void Refresh();
  void SetButtons(bool check, bool set);
  // A shown value's edit: its member, or null.
  int* ShownMember(uint32_t id);
  bool refreshing_ = false;
};

}  // namespace maint
