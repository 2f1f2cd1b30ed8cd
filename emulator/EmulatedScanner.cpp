/*
 * Answers command blocks in memory as a scanner would and records each exchange. Execute is the
 * way in: it parses the block, lets a scripted sense fail the command or passes it to the handler
 * registered for its opcode, then trims and records the reply. The basic handlers, the scan
 * commands and the service commands share one handler map. A failed command leaves its sense in
 * pendingSense_ for REQUEST SENSE to fetch. Handlers run with the mutex held, so it has to be
 * recursive: INQUIRY locks it a second time through InquiryData.
 */
#include "emulator/EmulatedScanner.h"

#include <algorithm>
#include <cstring>

#include "emulator/Opcodes.h"
#include "emulator/ScanCommands.h"
#include "emulator/ServiceCommands.h"

namespace emu {
namespace {

constexpr Sense kInvalidOpcode{kSenseIllegalRequest, 0x20, 0x00};
constexpr Sense kInvalidFieldInCdb{kSenseIllegalRequest, 0x24, 0x00};
constexpr Sense kParameterLengthError{kSenseIllegalRequest, 0x1A, 0x00};

// The two text fields adjoin and fill the reply exactly: 36 + 60 = 96, and 96 + 64 = 160 =
// kInquiryBytes. Moving or widening one means changing the others, because the copies below do not
// check the buffer's size.
constexpr size_t kDetailAt = 36;
constexpr size_t kDetailBytes = 60;
constexpr size_t kFpgaAt = 96;
constexpr size_t kFpgaBytes = 64;

void PutPadded(std::vector<BYTE>& out, size_t at, size_t width, const std::string& text) {
  std::memset(out.data() + at, ' ', width);
  std::memcpy(out.data() + at, text.data(), std::min(width, text.size()));
}

// Unlike PutPadded, leaves the bytes behind a short text as they were, which is zero in a fresh
// INQUIRY reply.
void PutText(std::vector<BYTE>& out, size_t at, size_t width, const std::string& text) {
  std::memcpy(out.data() + at, text.data(), std::min(width, text.size()));
}

}  // namespace

CEmulatedScanner::CEmulatedScanner(const ModelIdentity& identity) : identity_(identity) {
  detail_ = std::string(identity.model) + " emulated scanner";
  fpga_ = "FPGA 1.00";
  InstallStandardHandlers();
  scanCommands_ = std::make_shared<CScanCommands>(EmulatedModelIndex(identity.model));
  CScanCommands::Install(*this, scanCommands_);
  // Needs scanCommands_ to exist already, since both command sets work on the same object.
  serviceCommands_ = std::make_shared<CServiceCommands>(EmulatedModelIndex(identity.model), scanCommands_);
  CServiceCommands::Install(*this, serviceCommands_);
}

std::unique_ptr<CEmulatedScanner> CEmulatedScanner::ForModel(const std::string& model) {
  const ModelIdentity* identity = FindModelIdentity(model);
  if (!identity) return nullptr;
  return std::make_unique<CEmulatedScanner>(*identity);
}

void CEmulatedScanner::InstallStandardHandlers() {
  handlers_[kOpTestUnitReady] = [](CEmulatedScanner& s, const Command&) { return s.TestUnitReady(); };
  handlers_[kOpRequestSense] = [](CEmulatedScanner& s, const Command& c) { return s.RequestSense(c); };
  handlers_[kOpInquiry] = [](CEmulatedScanner& s, const Command& c) { return s.Inquiry(c); };
  handlers_[kOpReserveUnit] = [](CEmulatedScanner& s, const Command&) { return s.Reserve(); };
  handlers_[kOpReleaseUnit] = [](CEmulatedScanner& s, const Command&) { return s.Release(); };
}

// Replaces an earlier handler of the opcode. An opcode missing from the command shape table is
// still refused, because Dispatch asks for parsed.known as well.
void CEmulatedScanner::SetHandler(BYTE opcode, Handler handler) {
  std::lock_guard lock(mutex_);
  handlers_[opcode] = std::move(handler);
}

// Returns a copy, so a caller can keep the old handler, install its own with SetHandler and still
// forward to the old one.
CEmulatedScanner::Handler CEmulatedScanner::HandlerFor(BYTE opcode) const {
  std::lock_guard lock(mutex_);
  const auto found = handlers_.find(opcode);
  return found == handlers_.end() ? Handler{} : found->second;
}

// No command of the scanner moves more than this in one data-in phase; a host asking for more
// (a garbled length) is refused before any reply buffer of that size is made.
constexpr uint32_t kMaxDataInBytes = 16u << 20;

Reply CEmulatedScanner::Execute(std::span<const BYTE> cdb, std::span<const BYTE> dataOut, uint32_t dataInLength) {
  std::lock_guard lock(mutex_);
  RecordedCommand record;
  // The record copies the bytes because the spans only refer to the caller's buffers.
  record.cdb.assign(cdb.begin(), cdb.end());
  record.dataOut.assign(dataOut.begin(), dataOut.end());
  record.dataInLength = dataInLength;

  Reply reply;
  const auto parsed = ParseCommandBlock(cdb);
  // Sense data belongs to the command just before: any other command than REQUEST SENSE drops it.
  if (!parsed || parsed->opcode != kOpRequestSense) pendingSense_ = Sense{};
  // Comes first because the later branches dereference parsed. A command refused here leaves the
  // queued senses untouched.
  if (!parsed || dataInLength > kMaxDataInBytes) {
    reply = Reply::Check(kInvalidFieldInCdb);
  } else if (auto queued = TakeQueuedSense(parsed->opcode)) {
    // The handler does not run, so a scripted failure changes none of the state the command would
    // have set.
    reply = Reply::Check(*queued);
  } else {
    reply = Dispatch(Command{cdb, *parsed, dataOut, dataInLength});
  }
  if (reply.data.size() > dataInLength) reply.data.resize(dataInLength);
  // Applied after the host's limit, so the smaller one wins: of 160 INQUIRY bytes with a limit of
  // 36, a cut of 10 delivers 10 and a cut of 50 delivers 36. Either way the cut is used up, while
  // a reply without data leaves it waiting.
  if (cutNextReply_ && !reply.data.empty()) {
    reply.data.resize(std::min(reply.data.size(), *cutNextReply_));
    cutNextReply_.reset();
  }
  // The sense of a failed command waits for the REQUEST SENSE that follows it.
  if (reply.status == kStatusCheckCondition) pendingSense_ = reply.sense;

  record.dataInBytes = reply.data.size();
  record.status = reply.status;
  record.sense = reply.sense;
  recorded_.push_back(std::move(record));
  return reply;
}

Reply CEmulatedScanner::Dispatch(const Command& command) {
  const auto handler = handlers_.find(command.parsed.opcode);
  if (!command.parsed.known || handler == handlers_.end()) return Reply::Check(kInvalidOpcode);
  // A data-out command with length 0 is not compared here, as ParseCommandBlock has already turned
  // its direction into kNone.
  if (command.parsed.direction == DataDirection::kOut && command.dataOut.size() != command.parsed.dataLength)
    return Reply::Check(kParameterLengthError);
  return handler->second(*this, command);
}

// Takes the oldest entry that matches, not simply the front one. With a sense for READ (0x28)
// queued before one without an opcode, an INQUIRY takes the second and the first keeps waiting.
std::optional<Sense> CEmulatedScanner::TakeQueuedSense(BYTE opcode) {
  for (auto it = queuedSenses_.begin(); it != queuedSenses_.end(); ++it) {
    const bool matches = it->second ? *it->second == opcode : opcode != kOpRequestSense;
    if (!matches) continue;
    const Sense sense = it->first;
    queuedSenses_.erase(it);
    return sense;
  }
  return std::nullopt;
}

std::vector<BYTE> CEmulatedScanner::InquiryData() const {
  std::lock_guard lock(mutex_);
  std::vector<BYTE> data(kInquiryBytes, 0);
  data[0] = 0x06;  // scanner device
  data[2] = 0x02;
  data[3] = 0x02;
  // Counts the bytes that follow byte 4: 160 - 5 = 155.
  data[4] = static_cast<BYTE>(kInquiryBytes - 5);
  PutPadded(data, 8, 8, identity_.vendor);
  PutPadded(data, 16, 16, identity_.product);
  PutPadded(data, 32, 4, revision_);
  // Byte 36 is also where the detail text starts, so a reply carries one or the other; with the
  // partner byte, bytes 37 to 95 stay zero.
  if (identity_.vendor == std::string("ZEMRO")) {
    data[36] = identity_.partnerByte;
  } else {
    PutText(data, kDetailAt, kDetailBytes, detail_);
  }
  PutText(data, kFpgaAt, kFpgaBytes, fpga_);
  return data;
}

Reply CEmulatedScanner::Inquiry(const Command&) const { return Reply::Good(InquiryData()); }

Reply CEmulatedScanner::RequestSense(const Command&) {
  std::vector<BYTE> data(kSenseBytes, 0);
  data[0] = 0x70;
  data[2] = pendingSense_.key;
  // Big-endian: 0x00000102 is stored as 00 00 01 02.
  data[3] = static_cast<BYTE>(pendingSense_.information >> 24);
  data[4] = static_cast<BYTE>(pendingSense_.information >> 16);
  data[5] = static_cast<BYTE>(pendingSense_.information >> 8);
  data[6] = static_cast<BYTE>(pendingSense_.information);
  if (pendingSense_.information != 0) data[0] = 0xF0;  // the information field is valid
  data[7] = static_cast<BYTE>(kSenseBytes - 8);
  data[12] = pendingSense_.asc;
  data[13] = pendingSense_.ascq;
  // Reading consumes the sense, so a second REQUEST SENSE in a row reports none.
  pendingSense_ = Sense{};
  return Reply::Good(std::move(data));
}

// The condition survives being reported and fails every TEST UNIT READY until ClearCondition.
Reply CEmulatedScanner::TestUnitReady() const {
  if (condition_) return Reply::Check(*condition_);
  return Reply::Good();
}

Reply CEmulatedScanner::Reserve() {
  // This status is not CHECK CONDITION, so Execute keeps no sense for it.
  if (reservedByOther_) return Reply{kStatusReservationConflict, {}, {}};
  reserved_ = true;
  return Reply::Good();
}

// Answers good even when another host holds the unit, but then changes nothing.
Reply CEmulatedScanner::Release() {
  if (!reservedByOther_) reserved_ = false;
  return Reply::Good();
}

// InquiryData fits the text to four characters, cutting a longer one and padding a shorter one
// with spaces.
void CEmulatedScanner::SetRevision(const std::string& fourCharacters) {
  std::lock_guard lock(mutex_);
  revision_ = fourCharacters;
}

void CEmulatedScanner::SetPartnerByte(BYTE value) {
  std::lock_guard lock(mutex_);
  identity_.partnerByte = value;
}

void CEmulatedScanner::SetDetailTexts(const std::string& detail, const std::string& fpga) {
  std::lock_guard lock(mutex_);
  detail_ = detail;
  fpga_ = fpga;
}

void CEmulatedScanner::SetCondition(Sense sense) {
  std::lock_guard lock(mutex_);
  condition_ = sense;
}

void CEmulatedScanner::ClearCondition() {
  std::lock_guard lock(mutex_);
  condition_.reset();
}

bool CEmulatedScanner::Reserved() const {
  std::lock_guard lock(mutex_);
  return reserved_;
}

void CEmulatedScanner::SetReservedByOtherHost(bool reserved) {
  std::lock_guard lock(mutex_);
  reservedByOther_ = reserved;
}

void CEmulatedScanner::QueueSense(Sense sense, std::optional<BYTE> opcode) {
  std::lock_guard lock(mutex_);
  queuedSenses_.emplace_back(sense, opcode);
}

// Execute does not consult this set; a refusal takes effect where the caller asks IsRefused before
// delivering the block.
void CEmulatedScanner::RefuseCommand(BYTE opcode) {
  std::lock_guard lock(mutex_);
  refused_.insert(opcode);
}

void CEmulatedScanner::AllowCommand(BYTE opcode) {
  std::lock_guard lock(mutex_);
  refused_.erase(opcode);
}

bool CEmulatedScanner::IsRefused(BYTE opcode) const {
  std::lock_guard lock(mutex_);
  return refused_.count(opcode) != 0;
}

// Holds a single cut: a second call before it is used replaces the first.
void CEmulatedScanner::CutNextReply(size_t bytes) {
  std::lock_guard lock(mutex_);
  cutNextReply_ = bytes;
}

// Only sets a flag that callers read through Vanished; no method of the class takes it back.
void CEmulatedScanner::Vanish() {
  std::lock_guard lock(mutex_);
  vanished_ = true;
}

bool CEmulatedScanner::Vanished() const {
  std::lock_guard lock(mutex_);
  return vanished_;
}

std::vector<RecordedCommand> CEmulatedScanner::Recorded() const {
  std::lock_guard lock(mutex_);
  return recorded_;
}

std::vector<BYTE> CEmulatedScanner::RecordedOpcodes() const {
  std::lock_guard lock(mutex_);
  std::vector<BYTE> opcodes;
  // An empty block is listed as 0xFF so that positions here match those in Recorded.
  for (const auto& record : recorded_) opcodes.push_back(record.cdb.empty() ? 0xFF : record.cdb[0]);
  return opcodes;
}

void CEmulatedScanner::ClearRecord() {
  std::lock_guard lock(mutex_);
  recorded_.clear();
}

}  // namespace emu
