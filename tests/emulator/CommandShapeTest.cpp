/*
 * Checks how raw SCSI command bytes become a transfer direction and a data length, with no device
 * involved. Tables pin the decoding of known opcodes and the refusal of malformed blocks, then a
 * random run compares accepted blocks with the shape table. An empty result means refusal, while
 * an unknown opcode can still parse with its known flag unset.
 */
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "emulator/CommandShape.h"

using emu::DataDirection;
using emu::ParseCommandBlock;

TEST(CommandShape, ReadsLengthAndDirectionOfKnownCommands) {
  struct Case {
    std::vector<BYTE> cdb;
    DataDirection direction;
    uint32_t length;
  };
  // Lengths are big-endian and their place depends on the opcode: 0x28 reads bytes 6 to 8, so 01
  // 02 03 gives 0x010203, while 0x45 reads bytes 4 to 7. For 0xED, byte 2 turns the direction: 1
  // gives out, 0 gives in.
  const Case cases[] = {
      {{0x00, 0, 0, 0, 0, 0}, DataDirection::kNone, 0},
      {{0x12, 0, 0, 0, 160, 0}, DataDirection::kIn, 160},
      {{0x03, 0, 0, 0, 0, 0}, DataDirection::kNone, 0},  // no allocation length: no data phase
      {{0x28, 0, 0, 0, 0, 0, 0x01, 0x02, 0x03, 0}, DataDirection::kIn, 0x010203},
      {{0x2A, 0, 1, 0, 0, 28, 0, 0, 9, 0}, DataDirection::kEither, 9},
      {{0x24, 4, 0, 0, 0, 0, 0, 0, 55, 0}, DataDirection::kOut, 55},
      {{0x40, 1, 0, 0, 0, 16}, DataDirection::kOut, 16},
      {{0x45, 1, 7, 0, 0x01, 0x02, 0x03, 0x04, 0, 0}, DataDirection::kIn, 0x01020304},
      {{0xED, 0, 1, 0, 0, 0, 0, 0, 5, 0}, DataDirection::kOut, 5},
      {{0xED, 0, 0, 0, 0, 0, 0, 0, 80, 0}, DataDirection::kIn, 80},
      {{0x31, 2, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0, 0}, DataDirection::kNone, 0},
  };
  for (const Case& c : cases) {
    const auto parsed = ParseCommandBlock(c.cdb);
    ASSERT_TRUE(parsed) << int(c.cdb[0]);
    EXPECT_TRUE(parsed->known);
    EXPECT_EQ(parsed->direction, c.direction) << int(c.cdb[0]);
    EXPECT_EQ(parsed->dataLength, c.length) << int(c.cdb[0]);
  }
}

TEST(CommandShape, RefusesBlocksThatCannotBeCommands) {
  EXPECT_FALSE(ParseCommandBlock({}));
  EXPECT_FALSE(ParseCommandBlock(std::vector<BYTE>(17, 0xC0)));
  EXPECT_FALSE(ParseCommandBlock(std::vector<BYTE>{0x12, 0, 0, 0, 160}));              // five bytes
  EXPECT_FALSE(ParseCommandBlock(std::vector<BYTE>{0x28, 0, 0, 0, 0, 0}));             // READ is ten
  EXPECT_FALSE(ParseCommandBlock(std::vector<BYTE>{0x00, 0, 0, 0, 0, 0, 0, 0, 0, 0}));  // TUR is six
  // Six bytes are accepted for an unlisted opcode, but the 4 in byte 4 implies no transfer; three
  // bytes are refused below.
  const auto unknown = ParseCommandBlock(std::vector<BYTE>{0xD5, 0, 0, 0, 4, 0});
  ASSERT_TRUE(unknown);
  EXPECT_FALSE(unknown->known);
  EXPECT_EQ(unknown->direction, DataDirection::kNone);
  EXPECT_FALSE(ParseCommandBlock(std::vector<BYTE>{0xD5, 0, 0}));
}

TEST(CommandShape, RandomBlocksNeverReadOutOfBounds) {
  // The fixed seed makes a failing round repeatable.
  std::mt19937 random(11);
  for (int round = 0; round < 20000; ++round) {
    std::vector<BYTE> block(random() % 20);
    for (auto& b : block) b = static_cast<BYTE>(random());
    const auto parsed = ParseCommandBlock(block);
    if (parsed && parsed->known) {
      // Indexing block[0] is valid here because an empty block never parses.
      EXPECT_EQ(emu::FindCommandShape(block[0])->cdbLength, block.size());
    }
  }
}
