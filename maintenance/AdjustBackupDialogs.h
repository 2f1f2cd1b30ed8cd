#pragma once
// Backup and restore of the adjustment data a scanner keeps: the scanner library moves a header
// and blocks and reports every step to the window's callback, which writes a communication log.
// While a transfer runs only Cancel acts (looked at after each block, confirmed by a question).

#include <cstdarg>
#include <cstdint>
#include <string>
#include <vector>

#include "maintenance/AdjustDialog.h"
#include "maintenance/AdjustmentImage.h"

namespace maint {

// What the two windows share: the log, the callback with its pump and the cancel request.
class CAdjustTransferDialog : public CAdjustDialog {
 public:
  using CAdjustDialog::CAdjustDialog;

  // Formats into 512 bytes (a format of 512 characters or more is ignored), appends to the log
  // and shows it.
  void AppendLog(const char* format, ...) __attribute__((format(printf, 2, 3)));
  void OnCancel() override;

  // The library's progress callback; `user` is the window.
  static int32_t Progress(int32_t event, intptr_t user, intptr_t a, int32_t b);
  // An event of the transfer; 1 asks the library to stop.
  virtual int32_t OnTransferEvent(int32_t event, intptr_t a, int32_t b) = 0;

  std::string m_strLog;
  int m_bCancelRequest = 0;
  bool m_bTransferring = false;

 protected:
  // The log edit, the bar, the Cancel button of the window.
  virtual uint32_t LogId() const = 0;
  virtual uint32_t BarId() const = 0;
  // After block `block`: a pending cancel asks 1401; Yes logs `line`, zeroes the bar and stops.
  int32_t BlockDone(intptr_t block, const char* line);
  void ShowLog();
  void LogHeader(const AdjustmentHeader& h);
};

class CAdjustGetAdjustmentDataDialog : public CAdjustTransferDialog {
 public:
  enum : uint32_t {
    IDD = 13500,
    kBar = 13504,
    kLog = 13506,
    kLut = 13508,
    kCalibration = 13509,
    kMechanical = 13510,
    kFolder = 13511,
    kBrowse = 13512,
    kCancel = 13513,
  };
  static const ui::DialogTemplate& Template();

  explicit CAdjustGetAdjustmentDataDialog(ui::Window* pParent = nullptr,
                                          const AdjustExports& exports = LibraryAdjustExports(),
                                          const AdjustProgramForm& form = KeldaAdjustForm());
  bool OnInitDialog() override;
  void OnOK() override;
  bool OnCommand(uint32_t id, uint32_t code) override;
  int32_t OnTransferEvent(int32_t event, intptr_t a, int32_t b) override;

  void InitTargets();
  void UpdateStartButton();
  void ClearLog();
  void OnBrowse();
  // Writes the image whole as the current kind's file in the folder; false leaves no file.
  bool WriteBackupFile(const uint8_t* image, size_t length);

  int m_bBackupCapability = 0;
  std::string m_strFolder;
  uint16_t m_wKind = 0;
  uint8_t m_header[kAdjustmentHeaderBytes] = {};

 protected:
  uint32_t LogId() const override { return kLog; }
  uint32_t BarId() const override { return kBar; }
};

class CAdjustSetAdjustmentDataDialog : public CAdjustTransferDialog {
 public:
  enum : uint32_t { IDD = 13400, kPath = 13402, kChoose = 13403, kBar = 13404, kLog = 13406, kCancel = 13407 };
  static const ui::DialogTemplate& Template();

  explicit CAdjustSetAdjustmentDataDialog(ui::Window* pParent = nullptr,
                                          const AdjustExports& exports = LibraryAdjustExports(),
                                          const AdjustProgramForm& form = KeldaAdjustForm());
  bool OnInitDialog() override;
  void OnOK() override;
  bool OnCommand(uint32_t id, uint32_t code) override;
  int32_t OnTransferEvent(int32_t event, intptr_t a, int32_t b) override;

  void OnChooseFile();
  // Loads and checks a file; false (message 1127) leaves nothing loaded.
  bool LoadFile(const std::string& path);
  void ResetLoad();

  int m_bBackupCapability = 0;
  std::string m_strPath;
  std::vector<uint8_t> m_image;  // empty when none is loaded
  AdjustmentHeader m_header;

 protected:
  uint32_t LogId() const override { return kLog; }
  uint32_t BarId() const override { return kBar; }
};

}  // namespace maint
