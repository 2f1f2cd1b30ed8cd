/*
 * Splits runs into table codes and finds EOL codes among fill bits.
 */
#include "filters/ccitt/RunCoder.h"

#include "filters/ccitt/CcittTables.h"

namespace flt::ccitt {

void PutRun(BitWriter& out, int colour, uint32_t run) {
  while (run >= 64) {
    // A run of 2700 becomes 2560, then 128, then the terminating code for 12.
    uint32_t m = run >= 2560 ? 2560 : run & ~63u;
    const Code& c = m <= 1728 ? kMakeUp[colour][m / 64 - 1] : kExtendedMakeUp[(m - 1792) / 64];
    out.Put(c.bits, c.len);
    run -= m;
  }
  // Written even for 0, since GetRun stops only at a terminating code.
  const Code& t = kTerminating[colour][run];
  out.Put(t.bits, t.len);
}

RunResult GetEol(BitReader& in) {
  in.Ensure(12);
  if (in.Peek(11) != 0) return RunResult::kBad;
  // Fill bits may stand before the 1 of the code.
  for (;;) {
    in.Ensure(32);
    uint32_t window = in.Peek(32);
    // __builtin_clz is undefined for 0, so all-zero windows are skipped below as fill.
    if (window != 0) {
      int zeros = __builtin_clz(window);
      in.Consume(zeros + 1);
      return RunResult::kOk;
    }
    if (!in.Consume(32)) return RunResult::kEnded;
  }
}

}  // namespace flt::ccitt
