#pragma once
// Run lengths in T.4 codes: written as make-up codes of at most 2560 and a terminating code, and read
// back through the decoding tables.

#include <cstdint>

#include "filters/ccitt/BitReader.h"
#include "filters/ccitt/BitWriter.h"

namespace flt::ccitt {

void PutRun(BitWriter& out, int colour, uint32_t run);

enum class RunResult { kOk, kEnded, kBad };
// Reads one run of `colour`; fails when it would pass `limit`. kEnded: the data ran out.
RunResult GetRun(BitReader& in, int colour, uint64_t limit, uint32_t* run);

// Reads an EOL (eleven or more 0 bits, then a 1) if one is next. kOk: consumed; kBad: something else
// is next (nothing consumed); kEnded: only 0 bits up to the end of the data.
RunResult GetEol(BitReader& in);

}  // namespace flt::ccitt
