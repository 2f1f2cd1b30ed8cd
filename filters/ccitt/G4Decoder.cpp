#include "filters/ccitt/G4Decoder.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "filters/ccitt/CcittTables.h"
#include "filters/ccitt/RunCoder.h"

namespace flt {

namespace {
constexpr int kOk = 0, kEndOfData = 1, kFileEnded = 101, kBadData = 106;
// Enough for the bit reader to fill its whole buffer (it stops past 56 bits).
constexpr int kFullWindow = 57;

// One run of a horizontal code from the fast loop's window, a make-up code or more and the
// terminating one: false (the window as it was) when the window lacks the bits or holds no run,
// which the general path then decodes again. The quick table first; a code it does not hold is
// looked up in the full one. Out of line: most runs are one terminating code, taken before.
template <int kColour>
__attribute__((noinline)) bool LongWindowRun(uint64_t& buf, int& bits, uint64_t* run) {
  using namespace ccitt;
  uint64_t b = buf, total = 0;
  int n = bits;
  for (;;) {
    if (n < kRunBits[kColour]) return false;
    RunEntry e = QuickRunTable(kColour)[b >> (64 - kQuickRunBits[kColour])];
    if (e.kind == kRunInvalid) e = RunTable(kColour)[b >> (64 - kRunBits[kColour])];
    if (e.kind == kRunInvalid || e.kind == kRunZeros) return false;
    b <<= e.len;
    n -= e.len;
    total += e.run;
    if (e.kind == kRunTerminating) break;
  }
  buf = b;
  bits = n;
  *run = total;
  return true;
}

// A run that is one terminating code in the quick table. The bits after the count may stand in the
// table's index: a code within the count is known by its own bits.
template <int kColour>
inline bool WindowRun(uint64_t& buf, int& bits, uint64_t* run) {
  using namespace ccitt;
  const RunEntry e = QuickRunTable(kColour)[buf >> (64 - kQuickRunBits[kColour])];
  if (e.kind == kRunTerminating && e.len <= bits) [[likely]] {
    buf <<= e.len;
    bits -= e.len;
    *run = e.run;
    return true;
  }
  return LongWindowRun<kColour>(buf, bits, run);
}

// Where a row's decoding stands: a0, the elements written, where the b1 search starts (an index of
// colour's parity: the list starts with a white-to-black change; one before the last b1 after a
// vertical code, at it after the others; -1, the reference row's leading 0, after a vertical code
// at its first element) and a0's colour.
struct RowCursor {
  int64_t a0;
  uint32_t count;
  int64_t j;
  int colour;
};

// The common codes of a row while only data bits are in view, everything in locals. A function of
// its own, so that the general path's values take none of its registers. Stops at the row's end or
// before a code it does not finish.
template <bool kReverse>
__attribute__((noinline)) void FastCodes(BitReader::Window& window, RowCursor& at, const uint32_t* ref, uint32_t* out,
                                         const uint32_t width, const uint32_t capacity) {
  using namespace ccitt;
  const ModeEntry* modes = ModeTable();
  BitReader::Window w = window;
  int64_t a0 = at.a0;
  uint32_t count = at.count;
  const uint32_t* b = ref + at.j;  // where the search for b1 starts
  // Room in the list: the elements still to come are at most one for every pixel past a0, as long
  // as each vertical and pass code moves a0 on, and each horizontal code too by two or more pixels
  // (a horizontal code that does not is left to the general path). So a row that leaves room for
  // that (every row from its start does) needs no test of the room for its vertical codes.
  if (int64_t{count} + int64_t{width} - a0 > int64_t{capacity}) return;
  // a0's colour is the count's parity (each element changes it), so it needs no register here.
  while (a0 < int64_t{width}) {
    // A vertical or pass code takes at most 7 bits: the window is topped up only when it holds
    // fewer, once in many codes, since the test mispredicts about every time it holds.
    if (w.bits < kModeBits) BitReader::TopUp<kReverse>(w);
    if (w.bits < kModeBits) break;
    const ModeEntry v = modes[w.buf >> (64 - kModeBits)];
    if (v.mode == kModeVertical) {
      // b1 is mostly at j or one or two steps on, and which varies from code to code: the three
      // candidates are read at once and the steps counted from them (the list rises), so that
      // the next code waits on one read, not on a read a step; further steps, rare, by the loop.
      const uint32_t r0 = b[0], r2 = b[2], r4 = b[4];
      const bool past0 = r0 <= a0, past2 = r2 <= a0;
      uint32_t b1 = past0 ? r2 : r0;
      b1 = past2 ? r4 : b1;
      b += 2 * (int64_t{past0} + int64_t{past2});
      if (b1 <= a0) [[unlikely]] {
        while (*b <= a0) b += 2;  // the terminators stop it
        b1 = *b;
      }
      const int64_t a1 = int64_t{b1} + v.delta;
      if (a1 <= a0 || a1 > int64_t{width}) break;
      w.buf <<= v.len;
      w.bits -= v.len;
      out[count++] = static_cast<uint32_t>(a1);
      a0 = a1;
      // Where the next code is a V0 too (its 1 bit leads the window), in one test: a test of V0
      // alone would mispredict on most V0 codes of a halftone. At the row's end it takes nothing.
      if ((v.delta == 0) & (static_cast<int64_t>(w.buf) < 0)) {
        // A V0 code is a single 1 bit, and a row like the one above is a string of them: after a
        // V0 at b1 = ref[j], b1 for the next code is ref[j + 1] while that lies past a1 (the
        // search would step to it first). So the codes are counted at once and each takes the
        // next element; one that does not lie past a0 is left to the search.
        // The bits after the count may be the next byte's: ones among them are not codes yet.
        const uint32_t leading = static_cast<uint32_t>(__builtin_clzll(~w.buf | 1));
        const uint32_t ones = std::min(leading, static_cast<uint32_t>(w.bits));
        const uint32_t* k = b + 1;
        uint32_t taken = 0;
        while (taken < ones) {
          const uint32_t b1 = *k;
          if (b1 <= a0) break;
          out[count++] = b1;
          a0 = b1;
          ++k;
          ++taken;
          if (b1 >= width) break;
        }
        w.buf <<= taken;
        w.bits -= static_cast<int>(taken);
        b = k - 1;
      }
      --b;
      continue;
    }
    if (v.mode == kModePass) {
      w.buf <<= v.len;
      w.bits -= v.len;
      b += *b <= a0 ? 2 : 0;
      while (*b <= a0) b += 2;
      a0 = b[1];
      continue;
    }
    if (v.mode != kModeHorizontal) break;
    // A horizontal code and its runs take up to 29 bits, more with make-up codes: topped up each
    // time (only a window taken out whole, 64 bits, has no room), which costs less than a test of
    // the count that goes either way.
    if (w.bits < 64) BitReader::TopUp<kReverse>(w);
    uint64_t hbuf = w.buf << v.len;
    int hbits = w.bits - v.len;
    uint64_t runs[2];
    const bool whole = (count & 1) == kWhite
                           ? WindowRun<kWhite>(hbuf, hbits, &runs[0]) && WindowRun<kBlack>(hbuf, hbits, &runs[1])
                           : WindowRun<kBlack>(hbuf, hbits, &runs[0]) && WindowRun<kWhite>(hbuf, hbits, &runs[1]);
    const uint64_t start = a0 < 0 ? 0 : static_cast<uint64_t>(a0);
    if (!whole || runs[0] + runs[1] > width - start) break;
    const uint32_t a1 = static_cast<uint32_t>(start + runs[0]), a2 = static_cast<uint32_t>(a1 + runs[1]);
    if (int64_t{count} + 2 + (width - a2) > int64_t{capacity}) break;
    w.buf = hbuf;
    w.bits = hbits;
    out[count++] = a1;
    out[count++] = a2;
    a0 = a2;
  }
  window = w;
  at = {a0, count, b - ref, static_cast<int>(count & 1)};
}

}  // namespace

G4Decoder::G4Decoder(uint32_t width, plat::ByteSource* source, bool reverseBits) : width_(width), ref_(width), cur_(width) {
  in_.Reset(source, reverseBits);
}

void G4Decoder::Reset(plat::ByteSource* source, bool reverseBits) {
  ref_.SetWhite();
  cur_.SetWhite();
  in_.Reset(source, reverseBits);
  ended_ = false;
}

int G4Decoder::DecodeRow() {
  using namespace ccitt;
  const ModeEntry* modes = ModeTable();
  const uint32_t* ref = ref_.Data();
  // The row's elements and the width in locals: stores into the list would otherwise make the
  // compiler read every member again after each one.
  uint32_t* out = cur_.Data();
  const uint32_t capacity = cur_.Capacity(), width = width_;
  uint32_t count = 0;
  int64_t a0 = -1;
  int colour = kWhite;
  // Where the search for b1 starts: an index of colour's parity (the list starts with a
  // white-to-black change), one before the last b1 after a vertical code, at it after the others.
  int64_t j = 0;
  while (a0 < int64_t{width}) {
    // As many bits as the buffer holds, for two runs of a horizontal code in the loop below.
    in_.Ensure(kFullWindow);
    if (in_.HoldsOnlyData()) {
      // No padding is visible, so no code the fast loop takes passes the end; a code it does not
      // finish (too few bits, a bad code or run) goes to the general path below, which decodes it
      // again from where it starts.
      BitReader::Window w = in_.TakeWindow();
      RowCursor at{a0, count, j, colour};
      if (w.reverse)
        FastCodes<true>(w, at, ref, out, width, capacity);
      else
        FastCodes<false>(w, at, ref, out, width, capacity);
      in_.PutWindow(w);
      a0 = at.a0, count = at.count, j = at.j, colour = at.colour;
      if (a0 >= int64_t{width}) break;
      in_.Ensure(kModeBits);
    }
    const ModeEntry m = modes[in_.Peek(kModeBits)];
    if (m.mode == kModeVertical) {
      if (!in_.Consume(m.len)) return kFileEnded;
      while (ref[j] <= a0) j += 2;  // the terminators stop it
      const int64_t a1 = int64_t{ref[j]} + m.delta;
      if (a1 <= a0 || a1 > width || count >= capacity) return kBadData;
      out[count++] = static_cast<uint32_t>(a1);
      a0 = a1;
      colour ^= 1;
      --j;
      continue;
    }
    if (m.mode == kModeZeros) {
      RunResult eol = GetEol(in_);
      if (eol == RunResult::kEnded) return kFileEnded;
      if (eol == RunResult::kBad) return in_.ReachesEnd(12) ? kFileEnded : kBadData;
      if (a0 < 0 && count == 0) return kEndOfData;
      continue;  // an EOL inside a row carries nothing
    }
    if (m.mode == kModeInvalid || m.mode == kModeExtension) return in_.ReachesEnd(kModeBits) ? kFileEnded : kBadData;
    if (!in_.Consume(m.len)) return kFileEnded;
    if (m.mode == kModePass) {
      while (ref[j] <= a0) j += 2;
      a0 = ref[j + 1];
      continue;
    }
    const uint64_t start = a0 < 0 ? 0 : static_cast<uint64_t>(a0);
    uint32_t r1 = 0, r2 = 0;
    RunResult r = GetRun(in_, colour, width - start, &r1);
    if (r == RunResult::kOk) r = GetRun(in_, colour ^ 1, width - start - r1, &r2);
    if (r == RunResult::kEnded) return kFileEnded;
    if (r == RunResult::kBad) return kBadData;
    if (capacity - count < 2) return kBadData;
    const uint32_t a1 = static_cast<uint32_t>(start + r1), a2 = a1 + r2;
    out[count++] = a1;
    out[count++] = a2;
    a0 = a2;
  }
  if (a0 != int64_t{width}) return kBadData;
  cur_.Terminate(count);
  return kOk;
}

int G4Decoder::DecodeRows(uint8_t* rows, uint32_t count, uint32_t* decoded) {
  const uint64_t lineBytes = (uint64_t{width_} + 7) / 8;
  uint32_t done = 0;
  int result = kOk;
  while (done < count) {
    int r = ended_ ? kEndOfData : DecodeRow();
    if (r == kEndOfData) {
      // The rows the data end before are white, as after the end of a one-dimensional page: a row
      // counted as decoded must never show what the buffer held before.
      ended_ = true;
      std::memset(rows + done * lineBytes, 0, (count - done) * lineBytes);
      done = count;
      break;
    }
    if (r != kOk) {
      result = r;
      break;
    }
    uint8_t* row = rows + done * lineBytes;
    // A row that repeats the one above (most rows of lettering and drawings) is a copy of the row
    // just written, far cheaper than setting its runs again.
    const uint32_t n = cur_.Count();
    if (done > 0 && n == ref_.Count() && std::memcmp(cur_.Data(), ref_.Data(), n * sizeof(uint32_t)) == 0)
      std::memcpy(row, row - lineBytes, lineBytes);
    else
      cur_.ToRow(row);
    std::swap(ref_, cur_);
    ++done;
  }
  if (decoded) *decoded = done;
  return result;
}

}  // namespace flt
