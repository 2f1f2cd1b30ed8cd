#include "filters/ccitt/CcittTables.h"

#include <array>
#include <cstddef>

namespace flt::ccitt {
namespace {

template <std::size_t N>
void Place(std::array<RunEntry, N>& table, int tableBits, Code code, int run, RunKind kind) {
  int free = tableBits - code.len;
  uint32_t first = static_cast<uint32_t>(code.bits) << free;
  for (uint32_t i = 0; i < (1u << free); ++i) table[first + i] = {static_cast<uint16_t>(run), code.len, kind};
}

template <std::size_t N>
std::array<RunEntry, N> BuildRuns(int colour) {
  std::array<RunEntry, N> t{};
  int bits = kRunBits[colour];
  for (int r = 0; r < 64; ++r) Place(t, bits, kTerminating[colour][r], r, kRunTerminating);
  for (int i = 0; i < 27; ++i) Place(t, bits, kMakeUp[colour][i], (i + 1) * 64, kRunMakeUp);
  for (int i = 0; i < 13; ++i) Place(t, bits, kExtendedMakeUp[i], 1792 + i * 64, kRunMakeUp);
  // Eleven or more 0 bits lead an EOL; the caller looks further.
  Place(t, bits, Code{0, 11}, 0, kRunZeros);
  return t;
}

std::array<ModeEntry, 128> BuildModes() {
  std::array<ModeEntry, 128> t{};
  auto place = [&](Code c, Mode m, int delta) {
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

const std::array<RunEntry, 1u << 12> kWhiteTable = BuildRuns<1u << 12>(kWhite);
const std::array<RunEntry, 1u << 13> kBlackTable = BuildRuns<1u << 13>(kBlack);
const std::array<ModeEntry, 128> kModeTable = BuildModes();

}  // namespace

const RunEntry* const kWhiteRuns = kWhiteTable.data();
const RunEntry* const kBlackRuns = kBlackTable.data();
const ModeEntry* const kModes = kModeTable.data();

}  // namespace flt::ccitt
