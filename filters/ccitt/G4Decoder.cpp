#include "filters/ccitt/G4Decoder.h"

#include <cstring>
#include <utility>

#include "filters/ccitt/CcittTables.h"
#include "filters/ccitt/RunCoder.h"

namespace flt {

namespace {
constexpr int kOk = 0, kEndOfData = 1, kFileEnded = 101, kBadData = 106;
}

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
  uint32_t j = 0;
  while (a0 < int64_t{width}) {
    in_.Ensure(kModeBits);
    const ModeEntry m = modes[in_.Peek(kModeBits)];
    if (m.mode == kModeVertical) {
      if (!in_.Consume(m.len)) return kFileEnded;
      while (ref[j] <= a0) j += 2;  // the terminators stop it
      const int64_t a1 = int64_t{ref[j]} + m.delta;
      if (a1 <= a0 || a1 > width || count >= capacity) return kBadData;
      out[count++] = static_cast<uint32_t>(a1);
      a0 = a1;
      colour ^= 1;
      j = j == 0 ? 1 : j - 1;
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
    cur_.ToRow(rows + done * lineBytes);
    std::swap(ref_, cur_);
    ++done;
  }
  if (decoded) *decoded = done;
  return result;
}

}  // namespace flt
