/*
 * Answers a scanner's service opcodes from state that tests script beforehand and read back
 * afterwards. Install binds the opcodes to member functions or small lambdas that share one
 * CServiceCommands object, and keeps the handlers found earlier for SEND and the sensor control
 * read as fallbacks. Several commands work as sequences over that shared state: a diagnostic is
 * started by one command and polled by another, and an adjustment set travels as a header, then
 * data blocks, then a trailer. Band reversal and user memory are passed on to the scan object.
 */
#include "emulator/ServiceCommands.h"

#include <algorithm>
#include <cstring>

#include "emulator/Opcodes.h"
#include "emulator/ScanCommands.h"
#include "platform/core/ByteOrder.h"

namespace emu {
namespace {

constexpr Sense kInvalidFieldInCdb{kSenseIllegalRequest, 0x24, 0x00};
constexpr Sense kSequenceError{kSenseIllegalRequest, 0x2C, 0x00};
constexpr size_t kHeaderBytes = 256;
constexpr size_t kTextReplyBytes = 128;
constexpr size_t kDiagPageBytes = 16;
constexpr uint32_t kSignature = 0x564C5820;
constexpr BYTE kEndTest = 0x80;
constexpr BYTE kMotorSpeedTest = 0x8D;
constexpr BYTE kSensorQueryTest = 0x8E;

// SEND sub-codes of the service and band commands.
constexpr BYTE kSendReverse = 17;
constexpr BYTE kSendImageControl = 28;

// Builds a zeroed 256-byte header with big-endian fields: signature at 0, data length at 8, block
// size at 12, id at 16. SetAdjustment reads the last three at the same offsets, so the two must
// change together.
std::vector<BYTE> Header(uint16_t id, uint32_t length, uint32_t blockSize) {
  std::vector<BYTE> h(kHeaderBytes, 0);
  plat::WriteBE(h.data(), 4, kSignature);
  plat::WriteBE(h.data() + 8, 4, length);
  plat::WriteBE(h.data() + 12, 4, blockSize);
  plat::WriteBE(h.data() + 16, 4, id);
  return h;
}

}  // namespace

CServiceCommands::CServiceCommands(int32_t modelIndex, std::shared_ptr<CScanCommands> scan)
    : modelIndex_(modelIndex), scan_(std::move(scan)) {
  SetMotorSpeed(9760);
  SetSensorCharacters("1C");
  textReplies_[0x82] = TextReply{0x01, "Calibration complete", std::nullopt, 0};
  textReplies_[0x87] = TextReply{0x01, "System test passed", std::nullopt, 0};
  textReplies_[0xA2] = TextReply{0x01, "Stitch Offsets are  1: 3 2: -1 3: 0", std::nullopt, 0};
  textReplies_[0xA3] = TextReply{0x01, "Motor speed constant is 9761", std::nullopt, 0};
  // State 0x02 lacks both bits of the 0x81 mask in TextDiagnostic, so this test stays current and
  // repeats its text on each poll until another test is started or the end code arrives.
  textReplies_[0x90] = TextReply{0x02, "12", std::nullopt, 0};
}

void CServiceCommands::SetMotorSpeed(int32_t speed) {
  textReplies_[kMotorSpeedTest] = TextReply{0x01, "Motor speed " + std::to_string(speed) + " ", std::nullopt, 0};
}

void CServiceCommands::SetSensorCharacters(const std::string& two) {
  textReplies_[kSensorQueryTest] = TextReply{0x01, two, std::nullopt, 0};
}

// The length field is taken from the data itself, so a set stored here has a header that agrees
// with its contents.
void CServiceCommands::SetAdjustmentSet(uint16_t id, std::vector<BYTE> data, uint32_t blockSize) {
  std::vector<BYTE> image = Header(id, static_cast<uint32_t>(data.size()), blockSize);
  image.insert(image.end(), data.begin(), data.end());
  adjustment_[id] = std::move(image);
}

// Pads or cuts to 256 bytes and stores no data behind the header, so data blocks read from such a
// set come back as zeros whatever length the header claims.
void CServiceCommands::SetAdjustmentHeader(uint16_t id, std::vector<BYTE> header) {
  header.resize(kHeaderBytes, 0);
  adjustment_[id] = std::move(header);
}

void CServiceCommands::SetAutoPrecision(uint32_t actual, uint32_t theoretical) {
  plat::WriteBE(autoPrecision_.data(), 4, actual);
  plat::WriteBE(autoPrecision_.data() + 4, 4, theoretical);
}

int32_t CServiceCommands::BandRescans() const { return scan_->ReverseScans(); }

// Looks up without inserting. A table never written and one written with no bytes both come back
// empty.
std::vector<BYTE> CServiceCommands::Table(BYTE setOpcode) const {
  const auto found = tables_.find(setOpcode);
  return found == tables_.end() ? std::vector<BYTE>{} : found->second;
}

void CServiceCommands::Install(CEmulatedScanner& scanner, std::shared_ptr<CServiceCommands> c) {
  // Has to run before Send is registered for the same opcode: fetched afterwards, the fallback
  // would be this object's own handler and the default case of Send would call itself.
  c->scanSend_ = scanner.HandlerFor(kOpSend);
  c->scanner_ = &scanner;
  // The handler holds a copy of the shared pointer, so the object lives as long as the scanner
  // keeps the handler.
  auto on = [&scanner, c](BYTE opcode, Reply (CServiceCommands::*member)(const Command&)) {
    scanner.SetHandler(opcode,
                       [c, member](CEmulatedScanner&, const Command& command) { return (*c.*member)(command); });
  };
  on(kOpSend, &CServiceCommands::Send);
  on(kOpSendDiagnostic, &CServiceCommands::SendDiagnostic);
  on(kOpReceiveDiagnostic, &CServiceCommands::ReceiveDiagnostic);
  on(kOpSetAdjustmentInfo, &CServiceCommands::SetAdjustment);
  on(kOpGetAdjustmentInfo, &CServiceCommands::GetAdjustment);
  on(kOpSleepSet, &CServiceCommands::Sleep);
  on(kOpSleepGet, &CServiceCommands::Sleep);
  on(kOpSendMonitorCommand, &CServiceCommands::Monitor);

  auto reply = [&scanner](BYTE opcode, std::function<Reply(const Command&)> f) {
    scanner.SetHandler(opcode, [f](CEmulatedScanner&, const Command& command) { return f(command); });
  };
  // Fits stored bytes to the length the host asked for: a 20-byte record read with length 8 gives
  // its first 8 bytes, and with length 32 it is followed by 12 zeros.
  auto sized = [](const std::vector<BYTE>& bytes, uint32_t length) {
    std::vector<BYTE> out(length, 0);
    std::copy_n(bytes.begin(), std::min<size_t>(bytes.size(), length), out.begin());
    return out;
  };
  // The set commands keep their table; their twins answer it.
  for (auto [set, get] : {std::pair{kOpSetVerticalPrecision, kOpGetVerticalPrecision},
                          std::pair{kOpSetCisParameter, kOpGetCisParameter}}) {
    // A plain copy, because a lambda cannot capture a structured binding before C++20. Both
    // handlers use the set opcode as the key, which is also the one Table expects.
    const BYTE key = set;
    reply(set, [c, key](const Command& k) {
      c->tables_[key].assign(k.dataOut.begin(), k.dataOut.end());
      return Reply::Good();
    });
    reply(get, [c, key, sized](const Command& k) { return Reply::Good(sized(c->tables_[key], k.dataInLength)); });
  }
  // The sensor control record: the scan geometry until a write, then what was written.
  c->scanSensorControl_ = scanner.HandlerFor(kOpGetSensorControl);
  reply(kOpSetSensorControl, [c](const Command& k) {
    c->tables_[kOpSetSensorControl].assign(k.dataOut.begin(), k.dataOut.end());
    return Reply::Good();
  });
  reply(kOpGetSensorControl, [c, sized](const Command& k) {
    // Uses find, not operator[], because the mere presence of an entry switches the reply from
    // scan geometry to the written record; a read must not create one.
    const auto written = c->tables_.find(kOpSetSensorControl);
    if (written != c->tables_.end()) return Reply::Good(sized(written->second, k.dataInLength));
    return c->scanSensorControl_ ? c->scanSensorControl_(*c->scanner_, k) : Reply::Good(sized({}, k.dataInLength));
  });
  // The automatic precision block: the actual and the theoretical dimension; a write of four
  // bytes replaces the actual one.
  reply(kOpSetAutoVerticalPrecision, [c](const Command& k) {
    c->tables_[kOpSetAutoVerticalPrecision].assign(k.dataOut.begin(), k.dataOut.end());
    // Touches at most bytes 0 to 3, so the theoretical dimension in bytes 4 to 7 survives; a
    // shorter write replaces just the leading bytes.
    std::copy_n(k.dataOut.begin(), std::min<size_t>(k.dataOut.size(), 4), c->autoPrecision_.begin());
    return Reply::Good();
  });
  reply(kOpGetAutoVerticalPrecision, [c, sized](const Command& k) {
    return Reply::Good(sized({c->autoPrecision_.begin(), c->autoPrecision_.end()}, k.dataInLength));
  });
  reply(kOpWriteShadingData, [c](const Command& k) {
    c->tables_[kOpWriteShadingData].assign(k.dataOut.begin(), k.dataOut.end());
    return Reply::Good();
  });
  reply(kOpSetUserMemory, [c](const Command& k) {
    c->scan_->SetUserMemory(k.cdb[2], std::vector<BYTE>(k.dataOut.begin(), k.dataOut.end()));
    return Reply::Good();
  });
  reply(kOpSetUniqueRecord, [c](const Command& k) {
    c->unique_[k.cdb[1]].assign(k.dataOut.begin(), k.dataOut.end());
    return Reply::Good();
  });
  reply(kOpGetUniqueRecord, [c, sized](const Command& k) { return Reply::Good(sized(c->unique_[k.cdb[2]], k.dataInLength)); });
  reply(kOpLoadFirmware, [c](const Command& k) {
    c->firmware_.emplace_back(k.dataOut.begin(), k.dataOut.end());
    return Reply::Good();
  });
  reply(kOpWriteBuffer, [c](const Command& k) {
    // Shares the list with the firmware load command, so FirmwareBlocks shows the blocks of both
    // in order of arrival.
    c->firmware_.emplace_back(k.dataOut.begin(), k.dataOut.end());
    return Reply::Good();
  });
  reply(kOpGetEdgeInfo, [c, sized](const Command& k) { return Reply::Good(sized(c->edgeInfo_, k.dataInLength)); });
  reply(kOpGetWidthSensorStatus,
        [c, sized](const Command& k) { return Reply::Good(sized(c->widthSensors_, k.dataInLength)); });
  reply(kOpGetPaperType, [c, sized](const Command& k) { return Reply::Good(sized({c->paperType_}, k.dataInLength)); });
  // The image sensor reads a ramp; every pixel the same on each of the ten reads.
  reply(kOpReadImageSensor, [](const Command& k) {
    std::vector<BYTE> out(k.dataInLength);
    // The ramp wraps at 256: pixel 36 reads 252 and pixel 37 reads 3.
    for (size_t i = 0; i < out.size(); ++i) out[i] = static_cast<BYTE>(i * 7);
    return Reply::Good(std::move(out));
  });
  reply(kOpGetPixelData, [](const Command& k) {
    std::vector<BYTE> out(k.dataInLength, k.cdb[5]);
    return Reply::Good(std::move(out));
  });
  reply(kOpLightSource, [](const Command&) { return Reply::Good(); });
}

// Handles the service sub-codes in CDB byte 5 itself and hands the others to the SEND handler
// captured by Install, so scan-side sends keep working.
Reply CServiceCommands::Send(const Command& command) {
  const BYTE subCode = command.cdb[5];
  switch (subCode) {
    case kSendReverse:
      scan_->ReverseNextScan();
      return Reply::Good();
    case kSendImageControl:
      imageControl_.assign(command.dataOut.begin(), command.dataOut.end());
      return Reply::Good();
    case 130: {  // firmware sum, read back
      std::vector<BYTE> sum = firmwareSum_;
      sum.resize(command.dataInLength, 0);
      return Reply::Good(std::move(sum));
    }
    case 33: {  // sensor data, read back
      std::vector<BYTE> data(command.dataInLength);
      for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<BYTE>(0x40 + i);
      return Reply::Good(std::move(data));
    }
    default:
      return scanSend_ ? scanSend_(*scanner_, command) : Reply::Good();
  }
}

// CDB byte 1 selects the function. Control 4 starts or ends a text test and takes a page of any
// non-zero length, so it is dealt with before the check for exactly 16 bytes that guards the other
// controls.
Reply CServiceCommands::SendDiagnostic(const Command& command) {
  const auto page = command.dataOut;
  const BYTE control = command.cdb[1];
  if (control == 4) {
    if (page.empty()) return Reply::Check(kInvalidFieldInCdb);
    // Zero stands for no running test, which is what the end code sets. Resetting the poll count
    // makes a restarted test go through its scripted running polls again.
    runningTest_ = page[0] == kEndTest ? 0 : page[0];
    polls_ = 0;
    return Reply::Good();
  }
  if (page.size() != kDiagPageBytes) return Reply::Check(kInvalidFieldInCdb);
  if (control == 1) {
    if (page[1] == 2 || page[1] == 3) motorRunning_ = true;
    if (page[1] == 1) motorRunning_ = false;
    if (page[1] == 4) diagMotorSpeed_ = page[3];
  }
  // Starting the CIS check again restarts the countdown that ReceiveDiagnostic keeps.
  if (control == 3) cisPolled_ = 0;
  return Reply::Good();
}

// The reply has at least 128 bytes even if fewer were asked for, which also keeps the subtraction
// of the five leading bytes from underflowing. With no test running, or none scripted for it, the
// reply is all zeros.
Reply CServiceCommands::TextDiagnostic(uint32_t bytes) {
  std::vector<BYTE> reply(std::max<size_t>(bytes, kTextReplyBytes), 0);
  const auto found = textReplies_.find(runningTest_);
  if (runningTest_ == 0 || found == textReplies_.end()) return Reply::Good(std::move(reply));
  const TextReply& script = found->second;
  // With runningPolls at 2, the first two polls answer running with length 5, meaning no text, and
  // the third delivers the scripted text.
  if (polls_++ < script.runningPolls) {
    reply[4] = 0x02;
    reply[3] = 5;
    return Reply::Good(std::move(reply));
  }
  const std::string text = script.text + "\r";
  const size_t n = std::min(text.size(), reply.size() - 5);
  std::memcpy(reply.data() + 5, text.data(), n);
  // The length counts the five leading bytes, the text and its carriage return: "12" gives 5 + 3 =
  // 8. A scripted length byte overrides this, even when it contradicts the text.
  reply[3] = script.lengthByte ? *script.lengthByte : static_cast<BYTE>(5 + n);
  reply[4] = script.state;
  // Done or error ends the test, so the final text is delivered once and later polls get zeros.
  if (script.state & 0x81) runningTest_ = 0;
  return Reply::Good(std::move(reply));
}

Reply CServiceCommands::ReceiveDiagnostic(const Command& command) {
  const BYTE control = command.cdb[1];
  const BYTE page = command.cdb[2];
  // Control 0 serves two replies, told apart by length alone: exactly 16 bytes asks for a control
  // sensor page, anything else polls the text test.
  if (control == 0 && command.dataInLength != kDiagPageBytes) return TextDiagnostic(command.dataInLength);
  std::vector<BYTE> reply(command.dataInLength, 0);
  if (reply.size() < 5) return Reply::Check(kInvalidFieldInCdb);
  if (control == 3) {
    // With cisPolls_ at 2, two polls return zeros and the third reports completion with the
    // result. The counter goes on rising, so later polls repeat the result until control 3 is sent
    // again.
    if (cisPolled_++ >= cisPolls_) {
      reply[2] = 1;
      reply[4] = cisResult_;
    }
    return Reply::Good(std::move(reply));
  }
  const auto sensor = controlSensors_.find(page);
  reply[2] = sensor == controlSensors_.end() ? 0 : sensor->second;
  return Reply::Good(std::move(reply));
}

// Phase 0 opens a restore with a header, phase 1 appends a data block and phase 255 closes it.
// Each block is logged first, including those that the steps below ignore.
Reply CServiceCommands::SetAdjustment(const Command& command) {
  const BYTE phase = command.cdb[1];
  const BYTE id = command.cdb[2];
  restored_.push_back(SentBlock{phase, id, std::vector<BYTE>(command.dataOut.begin(), command.dataOut.end())});
  if (phase == 255) trailer_.assign(command.dataOut.begin(), command.dataOut.end());
  // A restored set replaces the held one only once every block its header announces has come.
  if (phase == 0) {
    pendingSet_.assign(command.dataOut.begin(), command.dataOut.end());
    // A short header is filled with zeros so that the field reads below stay in bounds and the
    // data starts at offset 256.
    pendingSet_.resize(kHeaderBytes, 0);
    pendingLength_ = plat::ReadBE(pendingSet_.data() + 8, 4);
    pendingBlocks_ = 0;
    const uint32_t blockSize = plat::ReadBE(pendingSet_.data() + 12, 4);
    // Rounds up in 64 bits so the sum cannot overflow: 600 bytes in blocks of 256 give 855 / 256 =
    // 3. An expected count of 0 is not matched by the incremented block count, so such a header
    // leaves the held set alone.
    pendingExpected_ = blockSize == 0 ? 0 : (uint64_t{pendingLength_} + blockSize - 1) / blockSize;
    pendingId_ = static_cast<uint16_t>(plat::ReadBE(pendingSet_.data() + 16, 4));
    pendingOpen_ = true;
  } else if (phase == 1 && pendingOpen_) {
    pendingSet_.insert(pendingSet_.end(), command.dataOut.begin(), command.dataOut.end());
    if (++pendingBlocks_ == pendingExpected_) {
      // Drops the padding of the last block: three 256-byte blocks for 600 bytes make 1024 with
      // the header and are cut to 856.
      pendingSet_.resize(kHeaderBytes + pendingLength_);
      adjustment_[pendingId_] = std::move(pendingSet_);
      pendingSet_.clear();
      pendingOpen_ = false;
    }
  } else if (phase == 255) {
    // A trailer that comes before the last expected block discards the partial set, and the held
    // one remains.
    pendingSet_.clear();
    pendingOpen_ = false;
  }
  return Reply::Good();
}

Reply CServiceCommands::GetAdjustment(const Command& command) {
  const BYTE phase = command.cdb[1];
  const BYTE id = command.cdb[2];
  std::vector<BYTE> out(command.dataInLength, 0);
  if (phase == 255) {
    std::copy_n(trailer_.begin(), std::min(trailer_.size(), out.size()), out.begin());
    return Reply::Good(std::move(out));
  }
  if (phase == 0) {
    // The CDB carries just the low byte of the id, so 2 finds a set stored as 0x0102. If several
    // share that byte, the smallest id wins, as the map is ordered.
    const auto found = std::find_if(adjustment_.begin(), adjustment_.end(),
                                    [id](const auto& entry) { return static_cast<BYTE>(entry.first) == id; });
    if (found == adjustment_.end()) return Reply::Check(kInvalidFieldInCdb);
    backupId_ = found->first;
    backupAt_ = kHeaderBytes;
    std::copy_n(found->second.begin(), std::min(out.size(), kHeaderBytes), out.begin());
    return Reply::Good(std::move(out));
  }
  // Data blocks follow the set chosen by the last header read, not the id in this command, so the
  // header has to be read first.
  const auto found = adjustment_.find(backupId_);
  if (found == adjustment_.end()) return Reply::Check(kSequenceError);
  const std::vector<BYTE>& image = found->second;
  // Past the end the block stays zero; the test also keeps the subtraction below from wrapping.
  if (backupAt_ < image.size()) {
    const size_t n = std::min<size_t>(out.size(), image.size() - backupAt_);
    std::copy_n(image.begin() + static_cast<ptrdiff_t>(backupAt_), n, out.begin());
  }
  // Advances by the requested size, so the host may vary its block length from one read to the
  // next.
  backupAt_ += out.size();
  ++backupBlocksSent_;
  return Reply::Good(std::move(out));
}

Reply CServiceCommands::Sleep(const Command& command) {
  const bool set = command.cdb[0] == kOpSleepSet;
  const BYTE subCode = command.cdb[1];
  if (set) {
    const auto data = command.dataOut;
    // Demanding 16 bytes up front keeps the fixed offsets read below within the data.
    if (data.size() < kDiagPageBytes) return Reply::Check(kInvalidFieldInCdb);
    switch (subCode) {
      case 0: sleepEnabled_ = data[4] != 0; break;
      case 1: sleepTimer_ = static_cast<int32_t>(plat::ReadBE(data, 2, 2)); break;
      case 2: asleep_ = true; break;
      case 3: asleep_ = false; break;
      default: return Reply::Check(kInvalidFieldInCdb);
    }
    return Reply::Good();
  }
  // At least 16 bytes, so the timer can be written at offset 2 even for a very short request. The
  // enable flag is returned in byte 0, although the set command takes it from byte 4.
  std::vector<BYTE> out(std::max<uint32_t>(command.dataInLength, kDiagPageBytes), 0);
  if (subCode == 0) out[0] = sleepEnabled_ ? 1 : 0;
  if (subCode == 1) plat::WriteBE(out.data() + 2, 2, static_cast<uint32_t>(sleepTimer_));
  return Reply::Good(std::move(out));
}

Reply CServiceCommands::Monitor(const Command& command) {
  if (command.cdb[2] == 1) {
    monitorCommand_.assign(command.dataOut.begin(), command.dataOut.end());
    return Reply::Good();
  }
  // Going through c_str stops at the first NUL, so padding after the stored command is not echoed:
  // "VER" followed by NULs is answered with "OK VER".
  const std::string text = "OK " + std::string(monitorCommand_.c_str());
  std::vector<BYTE> out(command.dataInLength, 0);
  std::copy_n(text.begin(), std::min(text.size(), out.size()), out.begin());
  return Reply::Good(std::move(out));
}

}  // namespace emu
