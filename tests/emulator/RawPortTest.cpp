/*
 * Holds a raw command port against an emulated scanner and checks the conversation phase by phase.
 * A command block goes in through WriteCommand and a four-byte status block comes back through
 * ReadCommand; if the command carries data, the data moves after that first status and a second
 * status closes the exchange. The fixture hands the same scanner object to the port and to the
 * test body, so a condition, handler or refusal set on the scanner shows in the port's next
 * answers. A last test calls the scanner directly, without a port.
 */
#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <vector>

#include "emulator/RawPort.h"

using emu::CEmulatedScanner;
using emu::CRawPort;

namespace {

class RawPortTest : public ::testing::Test {
 protected:
  std::shared_ptr<CEmulatedScanner> scanner_{CEmulatedScanner::ForModel("RKQ887-75")};
  // Has to stay below scanner_: members are initialised in declaration order, and the port is
  // built from the scanner.
  CRawPort port_{scanner_};

  // `asked` is the room offered, and the block is cut to the length the port reports, so a short
  // or long answer fails the caller's comparison.
  std::vector<BYTE> ReadBlock(DWORD asked = 4) {
    std::vector<BYTE> data(asked);
    DWORD length = asked;
    EXPECT_EQ(port_.ReadCommand(data.data(), &length), plat::kStiOk);
    data.resize(length);
    return data;
  }
};

}  // namespace

TEST_F(RawPortTest, CommandWithoutDataGivesOneStatusBlock) {
  const BYTE tur[6] = {};
  ASSERT_EQ(port_.WriteCommand(tur, 6), plat::kStiOk);
  EXPECT_EQ(ReadBlock(), (std::vector<BYTE>{0, 0, 0, 0}));
  // The single status block has been taken, so a further read without a new command is an error.
  DWORD length = 4;
  BYTE extra[4];
  EXPECT_EQ(port_.ReadCommand(extra, &length), plat::kStiErrIoDevice);

  // A status block is the status byte followed by the three sense bytes, so sense 02 3A 00 under
  // check condition (2) reads as 2, 2, 3A, 0.
  scanner_->SetCondition({0x02, 0x3A, 0x00});
  ASSERT_EQ(port_.WriteCommand(tur, 6), plat::kStiOk);
  EXPECT_EQ(ReadBlock(), (std::vector<BYTE>{2, 2, 0x3A, 0}));
}

TEST_F(RawPortTest, DataInComesBetweenTwoStatusBlocks) {
  const BYTE inquiry[6] = {0x12, 0, 0, 0, 160, 0};
  ASSERT_EQ(port_.WriteCommand(inquiry, 6), plat::kStiOk);
  EXPECT_EQ(ReadBlock(), (std::vector<BYTE>{0, 0, 0, 0}));
  // Offers 200 bytes but gets 160, the allocation length in byte 4 of the INQUIRY.
  const auto data = ReadBlock(200);
  ASSERT_EQ(data.size(), 160u);
  EXPECT_EQ(std::string(data.begin() + 8, data.begin() + 16), "VELTRANE");
  EXPECT_EQ(std::string(data.begin() + 16, data.begin() + 32), "RKQ887-75       ");
  EXPECT_EQ(ReadBlock(), (std::vector<BYTE>{0, 0, 0, 0}));
}

TEST_F(RawPortTest, DataOutIsWrittenAfterTheFirstStatus) {
  std::vector<BYTE> seen;
  scanner_->SetHandler(0x1D, [&](CEmulatedScanner&, const emu::Command& c) {
    seen.assign(c.dataOut.begin(), c.dataOut.end());
    return emu::Reply::Good();
  });
  const BYTE send[6] = {0x1D, 0, 0, 0, 4, 0};
  ASSERT_EQ(port_.WriteCommand(send, 6), plat::kStiOk);
  EXPECT_EQ(ReadBlock(), (std::vector<BYTE>{0, 0, 0, 0}));
  const BYTE page[4] = {0x80, 1, 2, 3};
  ASSERT_EQ(port_.WriteCommand(page, 4), plat::kStiOk);
  EXPECT_EQ(ReadBlock(), (std::vector<BYTE>{0, 0, 0, 0}));
  EXPECT_EQ(seen, (std::vector<BYTE>{0x80, 1, 2, 3}));

  // A parameter list of the wrong length is refused by the device.
  ASSERT_EQ(port_.WriteCommand(send, 6), plat::kStiOk);
  ReadBlock();
  // The command announced 4 bytes. Sending 3 still succeeds as a write; the refusal arrives in the
  // status block.
  ASSERT_EQ(port_.WriteCommand(page, 3), plat::kStiOk);
  EXPECT_EQ(ReadBlock(), (std::vector<BYTE>{2, 5, 0x1A, 0}));
}

TEST_F(RawPortTest, UnknownAndMalformedBlocks) {
  const BYTE unknown[6] = {0xD5, 0, 0, 0, 0, 0};
  ASSERT_EQ(port_.WriteCommand(unknown, 6), plat::kStiOk);
  EXPECT_EQ(ReadBlock(), (std::vector<BYTE>{2, 5, 0x20, 0}));
  // An unknown opcode is reported through the status, but a block too short for its opcode fails
  // in the write itself.
  const BYTE shortBlock[3] = {0x12, 0, 0};
  EXPECT_EQ(port_.WriteCommand(shortBlock, 3), plat::kStiErrIoDevice);
  scanner_->RefuseCommand(0x00);
  const BYTE tur[6] = {};
  EXPECT_EQ(port_.WriteCommand(tur, 6), plat::kStiErrIoDevice);
  scanner_->AllowCommand(0x00);
  EXPECT_EQ(port_.WriteCommand(tur, 6), plat::kStiOk);
}

TEST_F(RawPortTest, RecordsEveryCommand) {
  const BYTE tur[6] = {};
  port_.WriteCommand(tur, 6);
  ReadBlock();
  scanner_->QueueSense({0x04, 0x44, 0x00}, 0x12);
  const BYTE inquiry[6] = {0x12, 0, 0, 0, 36, 0};
  port_.WriteCommand(inquiry, 6);
  EXPECT_EQ(ReadBlock(), (std::vector<BYTE>{2, 4, 0x44, 0}));
  const auto recorded = scanner_->Recorded();
  ASSERT_EQ(recorded.size(), 2u);
  EXPECT_EQ(recorded[1].cdb, std::vector<BYTE>(inquiry, inquiry + 6));
  EXPECT_EQ(recorded[1].status, 2);
  EXPECT_EQ(recorded[1].sense, (emu::Sense{0x04, 0x44, 0x00}));
  // The length asked for is recorded although the command ended in a check condition.
  EXPECT_EQ(recorded[1].dataInLength, 36u);
}

TEST_F(RawPortTest, AVanishedDeviceAnswersNothing) {
  scanner_->Vanish();
  EXPECT_FALSE(port_.Present());
  const BYTE tur[6] = {};
  EXPECT_EQ(port_.WriteCommand(tur, 6), plat::kStiErrDeviceGone);
  plat::StiScsiCommand record;
  record.cdbLength = 6;
  EXPECT_EQ(port_.ExecuteRecord(record), plat::kStiErrDeviceGone);
}

// Whatever the host sends and reads, in whatever order, the port neither crashes nor overruns.
TEST_F(RawPortTest, RandomConversationsStayInBounds) {
  // The fixed seed makes a failing conversation repeatable.
  std::mt19937 random(5);
  for (int round = 0; round < 20000; ++round) {
    if (random() % 2) {
      std::vector<BYTE> block(random() % 24);
      // About one byte in four is forced to 0x12, so INQUIRY blocks turn up far more often than
      // pure noise would give.
      for (auto& b : block) b = static_cast<BYTE>(random() % 4 ? random() : 0x12);
      port_.WriteCommand(block.data(), static_cast<DWORD>(block.size()));
    } else {
      std::vector<BYTE> buffer(random() % 300);
      DWORD length = static_cast<DWORD>(buffer.size());
      if (port_.ReadCommand(buffer.data(), &length) == plat::kStiOk) {
        ASSERT_LE(length, buffer.size());
      }
    }
  }
}

TEST(EmulatedScannerTest, ADataInPhaseLongerThanAnyCommandIsRefusedBeforeAnyBufferIsMade) {
  auto scanner = CEmulatedScanner::ForModel("RKQ887-75");
  // An INQUIRY whose host asks for almost 4 GB of data in.
  const BYTE inquiry[6] = {0x12, 0, 0, 0, 36, 0};
  // Both calls send the same command block, so the refusal hangs on the data-in length alone.
  EXPECT_EQ(scanner->Execute(inquiry, {}, 0xF9FFFFFFu).status, emu::kStatusCheckCondition);
  EXPECT_EQ(scanner->Execute(inquiry, {}, 36).status, emu::kStatusGood);
}
