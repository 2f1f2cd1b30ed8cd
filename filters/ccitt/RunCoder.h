#pragma once
// Run lengths in T.4 codes: written as make-up codes of at most 2560 and a terminating code, and read
// back through the decoding tables.

#include <cstdint>

#include "filters/ccitt/BitReader.h"
#include "filters/ccitt/BitWriter.h"
#include "filters/ccitt/CcittTables.h"

namespace flt::ccitt {

void PutRun(BitWriter& out, int colour, uint32_t run);

enum class RunResult { kOk, kEnded, kBad };
// Reads one run of `colour`; fails when it would pass `limit`. kEnded: the data ran out. Inline:
// the decoders take two runs a horizontal code and a run a code of a one-dimensional row.
inline RunResult GetRun(BitReader& in, int colour, uint64_t limit, uint32_t* run) {
  const RunEntry* table = RunTable(colour);
  const int bits = kRunBits[colour];
  uint64_t total = 0;
  for (;;) {
    in.Ensure(bits);
    const RunEntry& e = table[in.Peek(bits)];
    if (e.kind == kRunInvalid || e.kind == kRunZeros) return in.ReachesEnd(bits) ? RunResult::kEnded : RunResult::kBad;
    if (!in.Consume(e.len)) return RunResult::kEnded;
    total += e.run;
    if (total > limit) return RunResult::kBad;
    if (e.kind == kRunTerminating) break;
  }
  *run = static_cast<uint32_t>(total);
  return RunResult::kOk;
}

// Reads an EOL (eleven or more 0 bits, then a 1) if one is next. kOk: consumed; kBad: something else
// is next (nothing consumed); kEnded: only 0 bits up to the end of the data.
RunResult GetEol(BitReader& in);

}  // namespace flt::ccitt
