#pragma once
// The calibration program's document: the scanned test chart (one page in practice), the
// connection settings and firmware images loaded at the view's first update, and the column
// selection of a partial calibration. Runs without windows.

#include <cstdint>
#include <filesystem>
#include <vector>

#include "adjust/AdjustSettings.h"
#include "adjust/FirmwareSlots.h"
#include "app/QUILLARNDoc.h"

namespace plat {
class Profile;
}

namespace adjust {

class CAdjustDoc : public kelda::CQUILLARNDoc {
 public:
  CAdjustDoc();
  ~CAdjustDoc() override;

  // Reads the "Scan" values, the computer name and the firmware images of `programFolder`.
  void LoadSettings(const plat::Profile& profile, const std::string& computerName,
                    const std::filesystem::path& programFolder);
  // Writes every "Scan" value back (the model set-up's OK).
  bool SaveSettings(plat::Profile& profile) const;

  // Removes every page with both of its images; the title becomes the program's own, unmodified.
  void DeleteContents();
  // The page document's Save As; whatever it did, the title goes back to the program's own.
  BOOL SaveAs();

  int GetSensorCount() const;
  // The firmware image for the document's model; null when the model has none or it is empty.
  const FirmwareSlot* FirmwareForModel() const;

  // ---- selection bitmap: one bit per image column, most significant bit first ----
  void AllocDataBuffer(int columns);
  void ClearDataBuffer();
  void SetColumnSelected(int column, bool selected);
  bool IsColumnSelected(int column) const;
  int GetSelectedColumns() const { return selectedColumns_; }
  int GetBitmapBytes() const { return static_cast<int>(bitmap_.size()); }

  ScanSettings settings;
  FirmwareSlots firmware;

 private:
  int columns_ = 0;
  int selectedColumns_ = 0;
  std::vector<uint8_t> bitmap_;
};

}  // namespace adjust
