#pragma once
// The colour correction window: scans the colour-correction sheet raw, takes its reference points
// in the maintenance window, measures the correction table and stores it in the scanner's user
// memory; a check scan then shows the scanner's colour matching with the stored table.
// Modeless over the maintenance window's view.

#include <cstdint>

#include "maintenance/AdjustDialog.h"
#include "maintenance/ColorMatchTable.h"

namespace maint {

// What differs between the programs' colour correction windows: the template and its buttons,
// the texts, the scan flags of the two scans, the first reference-point step and the models the
// attached firmware cannot correct.
struct ColorMatchForm {
  const ui::DialogTemplate* tpl;
  uint32_t get, scan, check;
  uint32_t scanSheet, checkSheet, done, noData;
  UINT rawFlags, matchedFlags;
  int firstStep;
  // Null: every model is served. Else true when the model with this firmware version is refused
  // with `refusedMessage`.
  bool (*refuses)(int model, WORD version);
  uint32_t refusedMessage;
};

// The window's layout with a program's ids: scan, get, store, check in a column, close beside.
ui::DialogTemplate ColorMatchTemplate(uint32_t idd, uint32_t get, uint32_t scan, uint32_t check);

class CAdjustColorMatchDialog : public CAdjustDialog {
 public:
  enum : uint32_t {
    IDD = 12600,
    kGet = 12601,
    kScan = 12602,
    kCheck = 12603,
  };
  static constexpr UINT kRawScanFlags = 66;      // colour without the scanner's colour matching
  static constexpr UINT kMatchedScanFlags = 64;  // with it
  static const ui::DialogTemplate& Template();
  static const ColorMatchForm& KeldaColorMatchForm();
  const ColorMatchForm& ColorMatch() const { return colorMatch_; }

  explicit CAdjustColorMatchDialog(ui::Window* pParent = nullptr, const AdjustExports& exports = LibraryAdjustExports(),
                                   const AdjustProgramForm& form = KeldaAdjustForm());

  bool OnInitDialog() override;
  void OnOK() override;  // store
  bool OnCommand(uint32_t id, uint32_t code) override;
  void OnPickPoint(int x, int y) override;

  void OnScan();
  void OnCheck();
  void OnGet();
  // Measures the table from the current image and the points; shows 1285 when it cannot.
  bool ComputeTable();

  // The last reference-point step of the model.
  int LastStep() const;

  POINT m_points[6] = {};
  ColorMatchTable m_table{};

 protected:
  CAdjustColorMatchDialog(const ColorMatchForm& colorMatch, ui::Window* pParent, const AdjustExports& exports,
                          const AdjustProgramForm& form);

 private:
  void RunScan(uint32_t question, bool raw);
  img::CDib* CurrentImage() const;
  const ColorMatchForm& colorMatch_;
};

}  // namespace maint
