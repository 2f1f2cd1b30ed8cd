#pragma once
// A scanner in software: it answers command blocks (data out, data in, status and sense) as a
// scanner of one model of the model table would, keeps the state the commands set and records
// every command. Tests script it: queued senses, refused commands, short replies, a device that
// goes away. Commands it does not know yet answer ILLEGAL REQUEST; further commands slot in with
// SetHandler.

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "emulator/CommandShape.h"
#include "emulator/ModelIdentity.h"
#include "platform/core/Types.h"

namespace emu {

class CScanCommands;
class CServiceCommands;

constexpr BYTE kStatusGood = 0x00;
constexpr BYTE kStatusCheckCondition = 0x02;
constexpr BYTE kStatusReservationConflict = 0x18;

constexpr BYTE kSenseNoSense = 0x0;
constexpr BYTE kSenseNotReady = 0x2;
constexpr BYTE kSenseHardwareError = 0x4;
constexpr BYTE kSenseIllegalRequest = 0x5;
constexpr BYTE kSenseUnitAttention = 0x6;

constexpr size_t kInquiryBytes = 160;
constexpr size_t kSenseBytes = 18;

struct Sense {
  BYTE key = 0;
  BYTE asc = 0;
  BYTE ascq = 0;
  uint32_t information = 0;  // bytes 3 to 6 of the sense data (a busy scanner's progress)
  bool operator==(const Sense&) const = default;
};

struct Command {
  std::span<const BYTE> cdb;
  ParsedCommand parsed;
  std::span<const BYTE> dataOut;
  uint32_t dataInLength = 0;  // bytes the host takes at most
};

struct Reply {
  BYTE status = kStatusGood;
  Sense sense;
  std::vector<BYTE> data;

  static Reply Good(std::vector<BYTE> data = {}) { return Reply{kStatusGood, {}, std::move(data)}; }
  static Reply Check(Sense sense) { return Reply{kStatusCheckCondition, sense, {}}; }
};

struct RecordedCommand {
  std::vector<BYTE> cdb;
  std::vector<BYTE> dataOut;
  uint32_t dataInLength = 0;
  size_t dataInBytes = 0;  // what the device delivered
  BYTE status = kStatusGood;
  Sense sense;
};

class CEmulatedScanner {
 public:
  using Handler = std::function<Reply(CEmulatedScanner&, const Command&)>;

  explicit CEmulatedScanner(const ModelIdentity& identity);
  // Null for a model the table does not know.
  static std::unique_ptr<CEmulatedScanner> ForModel(const std::string& model);

  // Runs one command block. Data in is cut to `dataInLength`, and shorter when a cut is scripted.
  Reply Execute(std::span<const BYTE> cdb, std::span<const BYTE> dataOut, uint32_t dataInLength);
  void SetHandler(BYTE opcode, Handler handler);
  // The handler of an opcode, empty when none; a handler installed later may pass commands on to it.
  Handler HandlerFor(BYTE opcode) const;

  const ModelIdentity& Identity() const { return identity_; }
  // The scan side: window, user memory, sensor geometry and the chart it delivers.
  CScanCommands& ScanCommands() { return *scanCommands_; }
  // The service side: text diagnostics, adjustment data, unique records, firmware, power saving,
  // the diagnostics pages and the sensor replies.
  CServiceCommands& ServiceCommands() { return *serviceCommands_; }
  void SetRevision(const std::string& fourCharacters);
  void SetPartnerByte(BYTE value);
  void SetDetailTexts(const std::string& detail, const std::string& fpga);
  std::vector<BYTE> InquiryData() const;

  // TEST UNIT READY answers this sense until it is cleared (no document, cover open, jam ...).
  void SetCondition(Sense sense);
  void ClearCondition();
  bool Reserved() const;
  void SetReservedByOtherHost(bool reserved);

  // Scripting. A queued sense fails the next command (of `opcode` when given; otherwise the next
  // command other than REQUEST SENSE) with CHECK CONDITION and that sense.
  void QueueSense(Sense sense, std::optional<BYTE> opcode = std::nullopt);
  // The command pipe refuses blocks of this opcode until allowed again.
  void RefuseCommand(BYTE opcode);
  void AllowCommand(BYTE opcode);
  bool IsRefused(BYTE opcode) const;
  // The next reply with data delivers at most this many bytes.
  void CutNextReply(size_t bytes);
  // The device goes away: every later exchange fails.
  void Vanish();
  bool Vanished() const;

  std::vector<RecordedCommand> Recorded() const;
  std::vector<BYTE> RecordedOpcodes() const;
  void ClearRecord();

 private:
  Reply Dispatch(const Command& command);
  std::optional<Sense> TakeQueuedSense(BYTE opcode);
  void InstallStandardHandlers();

  Reply Inquiry(const Command& command) const;
  Reply RequestSense(const Command& command);
  Reply TestUnitReady() const;
  Reply Reserve();
  Reply Release();

  mutable std::recursive_mutex mutex_;
  ModelIdentity identity_;
  std::string revision_ = "0100";
  std::string detail_;
  std::string fpga_;
  std::map<BYTE, Handler> handlers_;
  std::optional<Sense> condition_;
  Sense pendingSense_;
  bool reserved_ = false;
  bool reservedByOther_ = false;
  std::deque<std::pair<Sense, std::optional<BYTE>>> queuedSenses_;
  std::set<BYTE> refused_;
  std::optional<size_t> cutNextReply_;
  bool vanished_ = false;
  std::vector<RecordedCommand> recorded_;
  std::shared_ptr<CScanCommands> scanCommands_;
  std::shared_ptr<CServiceCommands> serviceCommands_;
};

}  // namespace emu
