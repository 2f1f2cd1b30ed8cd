/*
 * Expands the code lists into tables indexed by the next bits of the stream, so one read gives a
 * code's meaning and length. Each code fills every slot that begins with its bits, whatever
 * follows; slots that no code claims stay zero, which is the invalid kind.
 */
#include "filters/ccitt/CcittTables.h"

#include <array>

namespace flt::ccitt {
namespace {

// A code longer than the table's index is left out of it.
void Place(RunEntry* table, int tableBits, Code code, int run, RunKind kind) {
  int free = tableBits - code.len;
  if (free < 0) return;
  uint32_t first = static_cast<uint32_t>(code.bits) << free;
  // A 4-bit code in a 9-bit table leaves 5 free bits, so it fills 32 neighbouring slots.
  for (uint32_t i = 0; i < (1u << free); ++i) table[first + i] = {static_cast<uint16_t>(run), code.len, kind};
}

template <int kBits>
std::array<RunEntry, 1u << kBits> BuildRuns(int colour) {
  std::array<RunEntry, 1u << kBits> t{};
  for (int r = 0; r < 64; ++r) Place(t.data(), kBits, kTerminating[colour][r], r, kRunTerminating);
  for (int i = 0; i < 27; ++i) Place(t.data(), kBits, kMakeUp[colour][i], (i + 1) * 64, kRunMakeUp);
  for (int i = 0; i < 13; ++i) Place(t.data(), kBits, kExtendedMakeUp[i], 1792 + i * 64, kRunMakeUp);
  // Eleven or more 0 bits lead an EOL; the caller looks further.
  Place(t.data(), kBits, Code{0, 11}, 0, kRunZeros);
  return t;
}

std::array<ModeEntry, 128> BuildModes() {
  std::array<ModeEntry, 128> t{};
  auto place = [&](Code c, Mode m, int delta) {
    // V0 is one bit long: 6 bits are free and it takes slots 64 to 127.
    int free = kModeBits - c.len;
    for (uint32_t i = 0; i < (1u << free); ++i)
      t[(static_cast<uint32_t>(c.bits) << free) + i] = {m, static_cast<int8_t>(delta), c.len};
  };
  place(kPass, kModePass, 0);
  place(kHorizontal, kModeHorizontal, 0);
  for (int d = -3; d <= 3; ++d) place(kVertical[d + 3], kModeVertical, d);
  place(Code{0x1, 7}, kModeExtension, 0);  // 0000001x
  place(Code{0x0, 7}, kModeZeros, 0);
  return t;
}

}  // namespace

const std::array<RunEntry, 1u << kRunBits[kWhite]> kWhiteRuns = BuildRuns<kRunBits[kWhite]>(kWhite);
const std::array<RunEntry, 1u << kRunBits[kBlack]> kBlackRuns = BuildRuns<kRunBits[kBlack]>(kBlack);
// The 11-bit zeros entry is too long for these tables, so such input reads as kRunInvalid here and
// needs the full table.
const std::array<RunEntry, 1u << kQuickRunBits[kWhite]> kQuickWhiteRuns = BuildRuns<kQuickRunBits[kWhite]>(kWhite);
const std::array<RunEntry, 1u << kQuickRunBits[kBlack]> kQuickBlackRuns = BuildRuns<kQuickRunBits[kBlack]>(kBlack);
const std::array<ModeEntry, 1u << kModeBits> kModes = BuildModes();

}  // namespace flt::ccitt
