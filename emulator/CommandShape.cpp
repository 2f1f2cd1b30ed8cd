#include "emulator/CommandShape.h"
#include "platform/core/ByteOrder.h"

namespace emu {
namespace {

using D = DataDirection;

constexpr CommandShape kShapes[] = {
    {0x00, 6, D::kNone, 0, 0},   // TEST UNIT READY
    {0x03, 6, D::kIn, 4, 1},     // REQUEST SENSE
    {0x12, 6, D::kIn, 4, 1},     // INQUIRY
    {0x16, 6, D::kNone, 0, 0},   // RESERVE UNIT
    {0x17, 6, D::kNone, 0, 0},   // RELEASE UNIT
    {0x1B, 6, D::kOut, 4, 1},    // SCAN: the window list
    {0x1C, 6, D::kIn, 3, 2},     // RECEIVE DIAGNOSTIC
    {0x1D, 6, D::kOut, 4, 1},    // SEND DIAGNOSTIC
    {0x24, 10, D::kOut, 8, 1},   // SET WINDOW
    {0x28, 10, D::kIn, 6, 3},    // READ
    {0x2A, 10, D::kEither, 7, 2},  // SEND, or its read-back
    {0x31, 10, D::kNone, 0, 0},  // OBJECT POSITION
    {0x34, 10, D::kIn, 8, 1},    // GET DATA BUFFER STATUS
    {0x38, 10, D::kOut, 6, 3},   // WRITE BUFFER
    {0x40, 6, D::kOut, 3, 3},    // sleep control set
    {0x41, 6, D::kIn, 3, 3},     // sleep control get
    {0x42, 10, D::kOut, 4, 2},   // set scanner-unique record
    {0x43, 10, D::kIn, 4, 2},    // get scanner-unique record
    {0x44, 10, D::kOut, 4, 4},   // set adjustment information
    {0x45, 10, D::kIn, 4, 4},    // get adjustment information
    {0xC2, 6, D::kIn, 3, 2},     // READ IMAGE SENSOR
    {0xC3, 6, D::kOut, 3, 2},    // WRITE SHADING DATA
    {0xC4, 6, D::kOut, 3, 2},    // SET SENSOR CONTROL
    {0xC5, 6, D::kIn, 3, 2},     // GET SENSOR CONTROL
    {0xC6, 6, D::kOut, 4, 1},    // SET VERTICAL PRECISION
    {0xC7, 6, D::kIn, 4, 1},     // GET VERTICAL PRECISION
    {0xC8, 6, D::kNone, 0, 0},   // LIGHT SOURCE
    {0xC9, 6, D::kNone, 0, 0},   // SENSOR Y OFFSET SWITCH
    {0xCA, 6, D::kNone, 0, 0},   // SET AUTO REWIND
    {0xCB, 6, D::kOut, 4, 1},    // SET CIS PARAMETER
    {0xCC, 6, D::kIn, 4, 1},     // GET CIS PARAMETER
    {0xCE, 6, D::kOut, 3, 2},    // SET USER MEMORY
    {0xCF, 6, D::kIn, 3, 2},     // GET USER MEMORY
    {0xD0, 6, D::kIn, 3, 2},     // GET PIXEL LENGTH
    {0xD2, 6, D::kIn, 3, 2},     // GET EDGE INFO
    {0xD3, 6, D::kIn, 3, 2},     // GET WIDTH SENSOR STATUS
    {0xD6, 6, D::kIn, 3, 2},     // GET PAPER TYPE
    {0xD7, 6, D::kOut, 4, 1},    // set automatic vertical precision
    {0xD8, 6, D::kIn, 4, 1},     // get automatic vertical precision
    {0xE0, 10, D::kOut, 6, 3},   // LOAD FIRMWARE
    {0xE1, 10, D::kOut, 6, 3},   // LOAD IMAGE CONTROL
    {0xE2, 10, D::kIn, 6, 3},    // GET PIXEL DATA
    {0xED, 10, D::kEither, 6, 3},  // SEND MONITOR COMMAND: byte 2 picks the direction
};

constexpr size_t kMaxCdbBytes = 16;
constexpr size_t kMinCdbBytes = 6;
constexpr BYTE kMonitorCommand = 0xED;

}  // namespace

const CommandShape* FindCommandShape(BYTE opcode) {
  for (const CommandShape& shape : kShapes) {
    if (shape.opcode == opcode) return &shape;
  }
  return nullptr;
}

std::optional<ParsedCommand> ParseCommandBlock(std::span<const BYTE> block) {
  if (block.empty() || block.size() > kMaxCdbBytes) return std::nullopt;
  ParsedCommand parsed;
  parsed.opcode = block[0];
  const CommandShape* shape = FindCommandShape(parsed.opcode);
  if (!shape) {
    if (block.size() < kMinCdbBytes) return std::nullopt;
    return parsed;
  }
  if (block.size() != shape->cdbLength) return std::nullopt;
  parsed.known = true;
  parsed.direction = shape->direction;
  if (shape->lengthBytes > 0) parsed.dataLength = plat::ReadBE(block, shape->lengthAt, shape->lengthBytes);
  if (parsed.opcode == kMonitorCommand) parsed.direction = block[2] == 1 ? DataDirection::kOut : DataDirection::kIn;
  if (parsed.dataLength == 0) parsed.direction = DataDirection::kNone;
  return parsed;
}

}  // namespace emu
