#pragma once
// The code tables of T.4 (runs) and T.6 (modes), for coding and for table-driven decoding.

#include <array>
#include <cstdint>

namespace flt::ccitt {

struct Code {
  uint16_t bits;
  uint8_t len;
};

enum Colour { kWhite = 0, kBlack = 1 };

// Runs 0-63 per colour.
extern const Code kTerminating[2][64];
// Runs 64, 128, ... 1728 per colour (index run / 64 - 1).
extern const Code kMakeUp[2][27];
// Runs 1792, 1856, ... 2560, shared by both colours (index (run - 1792) / 64).
extern const Code kExtendedMakeUp[13];

constexpr Code kEol{0x001, 12};
constexpr Code kPass{0x1, 4};
constexpr Code kHorizontal{0x1, 3};
// Vertical modes by a1 - b1 + 3: VL3, VL2, VL1, V0, VR1, VR2, VR3.
constexpr Code kVertical[7] = {{0x02, 7}, {0x02, 6}, {0x2, 3}, {0x1, 1}, {0x3, 3}, {0x03, 6}, {0x03, 7}};

// Decoding: a run table is indexed by the next kRunBits[colour] bits of the stream.
enum RunKind : uint8_t { kRunInvalid = 0, kRunTerminating, kRunMakeUp, kRunZeros };
struct RunEntry {
  uint16_t run;
  uint8_t len;
  RunKind kind;
};
constexpr int kRunBits[2] = {12, 13};
// Filled when the library loads: a table reached through a function-local static would cost a
// guard test on every run of the decoders' inner loops. Arrays, not pointers to them, and hidden
// (each library that links the codecs has its own), so that a decoder's loop reaches them at fixed
// addresses rather than through the symbol table and keeps no register for them.
#define CCITT_TABLE extern __attribute__((visibility("hidden"))) const
CCITT_TABLE std::array<RunEntry, 1u << kRunBits[kWhite]> kWhiteRuns;
CCITT_TABLE std::array<RunEntry, 1u << kRunBits[kBlack]> kBlackRuns;
inline const RunEntry* RunTable(int colour) { return colour == kWhite ? kWhiteRuns.data() : kBlackRuns.data(); }
// The same codes up to kQuickRunBits[colour] long, indexed by that many bits; a longer code is
// kRunInvalid here. Small enough (2 and 4 KB) to stay in the first-level cache beside the row lists,
// where the full tables (16 and 32 KB) do not, and every run of a drawing but the long ones is here.
constexpr int kQuickRunBits[2] = {9, 10};
CCITT_TABLE std::array<RunEntry, 1u << kQuickRunBits[kWhite]> kQuickWhiteRuns;
CCITT_TABLE std::array<RunEntry, 1u << kQuickRunBits[kBlack]> kQuickBlackRuns;
inline const RunEntry* QuickRunTable(int colour) { return colour == kWhite ? kQuickWhiteRuns.data() : kQuickBlackRuns.data(); }

// Modes, indexed by the next 7 bits.
enum Mode : uint8_t { kModeInvalid = 0, kModePass, kModeHorizontal, kModeVertical, kModeZeros, kModeExtension };
struct ModeEntry {
  Mode mode;
  int8_t delta;  // a1 - b1 for the vertical modes
  uint8_t len;
  uint8_t unused = 0;  // four bytes an entry: an index scales in the address, with no multiply
};
constexpr int kModeBits = 7;
CCITT_TABLE std::array<ModeEntry, 1u << kModeBits> kModes;
#undef CCITT_TABLE
inline const ModeEntry* ModeTable() { return kModes.data(); }

}  // namespace flt::ccitt
