#pragma once
// How the emulated scanner reads a command block: its length, the direction of its data phase and
// where it carries the length of that phase.

#include <cstdint>
#include <optional>
#include <span>

#include "platform/core/Types.h"

namespace emu {

enum class DataDirection { kNone, kIn, kOut, kEither };

struct CommandShape {
  BYTE opcode;
  BYTE cdbLength;
  DataDirection direction;
  BYTE lengthAt;     // first byte of the big-endian length field
  BYTE lengthBytes;  // 0: the command has no data phase
};

struct ParsedCommand {
  BYTE opcode = 0;
  bool known = false;  // the opcode is in the command set
  DataDirection direction = DataDirection::kNone;
  uint32_t dataLength = 0;
};

// The shape of a known opcode, or null.
const CommandShape* FindCommandShape(BYTE opcode);

// Reads a command block as the command pipe delivers it. Empty when it cannot be a command block:
// no bytes, more than 16, or a known opcode with the wrong block length. Unknown opcodes pass with
// no data phase, so that the device can answer them with ILLEGAL REQUEST.
std::optional<ParsedCommand> ParseCommandBlock(std::span<const BYTE> block);

}  // namespace emu
