#pragma once
// The service side of the emulated scanner: the older partner family's text diagnostics, the
// adjustment-data sets with their 256-byte header, the scanner-unique records, firmware blocks,
// power saving, the diagnostics pages (motor, control sensors, CIS front end), the edge,
// width-sensor and paper-type replies, document moves and the SEND sub-codes of the service and
// band commands. Tests script the replies and read the state back.

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "emulator/EmulatedScanner.h"
#include "platform/core/Types.h"

namespace emu {

class CScanCommands;

// One scripted text-diagnostics reply: the test's state byte (bit 0 done, bit 1 running, bit 7
// error), its text, and the length byte when it is not to match the text.
struct TextReply {
  BYTE state = 0x01;
  std::string text;
  std::optional<BYTE> lengthByte;
  int32_t runningPolls = 0;  // polls that answer "running" (state 0x02) before this reply
};

struct SentBlock {
  BYTE phase = 0;
  BYTE id = 0;
  std::vector<BYTE> data;
};

class CServiceCommands {
 public:
  CServiceCommands(int32_t modelIndex, std::shared_ptr<CScanCommands> scan);
  static void Install(CEmulatedScanner& scanner, std::shared_ptr<CServiceCommands> commands);

  // Scripting.
  void SetTextReply(BYTE test, TextReply reply) { textReplies_[test] = std::move(reply); }
  void SetMotorSpeed(int32_t speed);
  // The sensor byte of the partner sensor query, as the two characters the scanner sends.
  void SetSensorCharacters(const std::string& two);
  // An adjustment-data set the scanner holds: its header fields and data (the header's other
  // bytes are zero).
  void SetAdjustmentSet(uint16_t id, std::vector<BYTE> data, uint32_t blockSize);
  // A header sent as it stands (fields the tests make inconsistent on purpose).
  void SetAdjustmentHeader(uint16_t id, std::vector<BYTE> header);
  void SetEdgeInfo(std::vector<BYTE> bytes) { edgeInfo_ = std::move(bytes); }
  void SetWidthSensors(std::vector<BYTE> bytes) { widthSensors_ = std::move(bytes); }
  void SetPaperType(BYTE type) { paperType_ = type; }
  void SetCisResult(BYTE value, int32_t pollsBefore) {
    cisResult_ = value;
    cisPolls_ = pollsBefore;
  }
  void SetControlSensor(int32_t sensor, BYTE state) { controlSensors_[sensor] = state; }
  // The automatic precision block GET AUTO VERTICAL PRECISION answers: the actual and the
  // theoretical dimension (1/100 mm, big-endian 32 bits each).
  void SetAutoPrecision(uint32_t actual, uint32_t theoretical);
  std::vector<BYTE> AutoPrecision() const { return {autoPrecision_.begin(), autoPrecision_.end()}; }
  // The firmware check result the scanner reads back (byte 0: 0 intact).
  void SetFirmwareSum(std::vector<BYTE> bytes) { firmwareSum_ = std::move(bytes); }

  // State.
  const std::vector<SentBlock>& RestoredBlocks() const { return restored_; }
  int32_t BackupBlocksSent() const { return backupBlocksSent_; }
  // The set the scanner holds for a kind: header and data; empty when none.
  std::vector<BYTE> AdjustmentSet(uint16_t id) const {
    const auto found = adjustment_.find(id);
    return found == adjustment_.end() ? std::vector<BYTE>{} : found->second;
  }
  const std::map<int32_t, std::vector<BYTE>>& UniqueRecords() const { return unique_; }
  const std::vector<std::vector<BYTE>>& FirmwareBlocks() const { return firmware_; }
  bool SleepEnabled() const { return sleepEnabled_; }
  bool Asleep() const { return asleep_; }
  int32_t SleepTimer() const { return sleepTimer_; }
  bool MotorRunning() const { return motorRunning_; }
  int32_t DiagMotorSpeed() const { return diagMotorSpeed_; }
  BYTE RunningTest() const { return runningTest_; }
  const std::vector<BYTE>& ImageControl() const { return imageControl_; }
  int32_t BandRescans() const;
  const std::string& MonitorCommand() const { return monitorCommand_; }
  std::vector<BYTE> Table(BYTE setOpcode) const;

 private:
  Reply Send(const Command& command);
  Reply SendDiagnostic(const Command& command);
  Reply ReceiveDiagnostic(const Command& command);
  Reply SetAdjustment(const Command& command);
  Reply GetAdjustment(const Command& command);
  Reply Sleep(const Command& command);
  Reply Monitor(const Command& command);
  Reply TextDiagnostic(uint32_t bytes);

  int32_t modelIndex_;
  std::shared_ptr<CScanCommands> scan_;
  CEmulatedScanner* scanner_ = nullptr;  // the scanner these commands belong to
  CEmulatedScanner::Handler scanSend_;
  CEmulatedScanner::Handler scanSensorControl_;
  std::map<BYTE, TextReply> textReplies_;
  BYTE runningTest_ = 0;
  int32_t polls_ = 0;
  std::map<uint16_t, std::vector<BYTE>> adjustment_;  // id -> header and data
  uint16_t backupId_ = 0;
  uint64_t backupAt_ = 0;
  int32_t backupBlocksSent_ = 0;
  std::vector<SentBlock> restored_;
  std::vector<BYTE> pendingSet_;  // a restore under way: header and the blocks so far
  uint32_t pendingLength_ = 0;
  uint64_t pendingBlocks_ = 0;
  uint64_t pendingExpected_ = 0;
  uint16_t pendingId_ = 0;
  bool pendingOpen_ = false;
  std::vector<BYTE> trailer_ = std::vector<BYTE>(256, 0);
  std::map<int32_t, std::vector<BYTE>> unique_;
  std::vector<std::vector<BYTE>> firmware_;
  std::map<BYTE, std::vector<BYTE>> tables_;  // the tables of the set/get command pairs
  std::array<BYTE, 8> autoPrecision_{};
  bool sleepEnabled_ = false;
  bool asleep_ = false;
  int32_t sleepTimer_ = 900;
  bool motorRunning_ = false;
  int32_t diagMotorSpeed_ = 1;
  std::map<int32_t, BYTE> controlSensors_;
  BYTE cisResult_ = 0x5A;
  int32_t cisPolls_ = 0;
  int32_t cisPolled_ = 0;
  std::vector<BYTE> edgeInfo_ = std::vector<BYTE>(20, 0);
  std::vector<BYTE> widthSensors_ = std::vector<BYTE>(20, 0);
  BYTE paperType_ = 0;
  std::vector<BYTE> imageControl_;
  std::string monitorCommand_;
  std::vector<BYTE> firmwareSum_ = {0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC};
};

}  // namespace emu
