#pragma once
// The scanner's identity in its own memory: the 40-bit scanner ID of user-memory page 3 and the
// eight-digit serial number of unique record 0. Both are modal over the maintenance window.

#include <cstdint>

#include "maintenance/AdjustDialog.h"

namespace maint {

class CAdjustSetIDDialog : public CAdjustDialog {
 public:
  enum : uint32_t { IDD = 12900, kId = 12902, kCurrent = 12903, kDefault = 12904 };
  static constexpr int32_t kPage = 3;
  // The settle after a write when the model does not store at once.
  static constexpr uint64_t kSettleMs = 7000;
  static const ui::DialogTemplate& Template();

  explicit CAdjustSetIDDialog(ui::Window* pParent = nullptr, const AdjustExports& exports = LibraryAdjustExports(),
                              const AdjustProgramForm& form = KeldaAdjustForm());
  bool OnInitDialog() override;
  void OnOK() override;
  bool OnCommand(uint32_t id, uint32_t code) override;

  void ReadCurrent();
  void SetDefault();

  uint8_t m_page[8] = {};

 private:
  void ShowId();
};

class CAdjustSetSerialDialog : public CAdjustDialog {
 public:
  enum : uint32_t { IDD = 13300, kSerial = 13302, kCurrent = 13303, kErase = 13304 };
  static constexpr int16_t kRecordKind = 0;
  static constexpr uint16_t kRecordBytes = 32;
  static const ui::DialogTemplate& Template();

  explicit CAdjustSetSerialDialog(ui::Window* pParent = nullptr, const AdjustExports& exports = LibraryAdjustExports(),
                                  const AdjustProgramForm& form = KeldaAdjustForm());
  bool OnInitDialog() override;
  void OnOK() override;
  bool OnCommand(uint32_t id, uint32_t code) override;

  // False ends the dialog as cancelled (no scanner, or a failed read).
  bool ReadCurrent();
  void OnErase();
  // Writes the copy as the record; false when it was not written.
  bool WriteSerial();

  uint8_t m_serial[8] = {};

 private:
  void ShowSerial();
};

}  // namespace maint
