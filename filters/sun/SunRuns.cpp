/*
 * Codes bytes as runs and decodes them again, both across call boundaries. The encoder keeps its
 * last run open between Add calls, so a run may span rows, and the caller must Flush at the end or
 * lose it. The decoder likewise keeps the unread rest of a run in byte_ and pending_ for the next
 * Decode. One decoder must therefore see the whole stream in order.
 */
#include "filters/sun/SunRuns.h"

#include <algorithm>
#include <cstring>

#include "filters/common/ByteOps.h"
#include "filters/include/imgfilter.h"

namespace flt {
namespace {

constexpr uint8_t kEscape = 0x80;

// A code holds at most 256 copies, with the count stored less one: 300 bytes of 07 become 80 FF
// 07, then 80 2B 07 for the other 44. One or two ordinary bytes go out plain, being shorter than a
// code, but an escape byte never can: a single one is 80 00.
void Emit(uint8_t v, uint64_t n, std::vector<uint8_t>* out) {
  for (; n >= 256; n -= 256) out->insert(out->end(), {kEscape, 0xFF, v});
  if (n == 0) return;
  if (v == kEscape) {
    if (n == 1) out->insert(out->end(), {kEscape, 0});
    else out->insert(out->end(), {kEscape, static_cast<uint8_t>(n - 1), kEscape});
  } else if (n <= 2) {
    out->insert(out->end(), n, v);
  } else {
    out->insert(out->end(), {kEscape, static_cast<uint8_t>(n - 1), v});
  }
}

}  // namespace

void SunRunEncoder::Add(const uint8_t* data, size_t n, std::vector<uint8_t>* out) {
  for (size_t i = 0; i < n;) {
    const uint8_t v = data[i];
    size_t j = i + 1;
    while (j < n && data[j] == v) ++j;
    if (count_ > 0 && v != byte_) Flush(out);
    byte_ = v;
    count_ += j - i;
    i = j;
  }
}

void SunRunEncoder::Flush(std::vector<uint8_t>* out) {
  Emit(byte_, count_, out);
  count_ = 0;
}

// Must match Emit byte for byte, since the Sun writer uses it to decide which rows still fit: a
// run of 300 counts 3 + 3 = 6.
uint64_t SunRunEncoder::PendingBytes() const {
  const uint64_t rest = count_ % 256;
  const uint64_t last = rest == 0 ? 0 : byte_ == kEscape ? (rest == 1 ? 2 : 3) : rest <= 2 ? rest : 3;
  return count_ / 256 * 3 + last;
}

// `produced` is set on failure too, so the caller can keep the rows that came whole. `limit`
// bounds the room for block stores and may lie beyond out + n.
int SunRunDecoder::Decode(BufferedReader& in, uint8_t* out, size_t n, const uint8_t* limit, size_t* produced) {
  uint8_t* o = out;
  const int r = DecodeTo(in, o, out + n, limit);
  if (produced) *produced = static_cast<size_t>(o - out);
  return r;
}

int SunRunDecoder::DecodeTo(BufferedReader& in, uint8_t*& o, uint8_t* const end, const uint8_t* limit) {
  while (o < end) {
    if (pending_) {
      const size_t take = std::min<size_t>(pending_, static_cast<size_t>(end - o));
      FillRun(o, take, byte_, limit);
      pending_ -= static_cast<uint32_t>(take);
      o += take;
      continue;
    }
    const uint8_t* p;
    const size_t avail = in.Peek(&p);
    if (avail == 0) return FLT_ERR_READ;
    // Within the buffer every code is whole but perhaps the last two bytes.
    const uint8_t* q = p;
    // A code is up to three bytes, so one that starts before `safe` can be read through q[2]
    // without a check.
    const uint8_t* const safe = avail > 2 ? p + avail - 2 : p;
    // With input and room ahead, a stretch of literals and the code after it cost one block copy
    // and one fill (see PcxRuns.cpp); a run that reaches past `end` is left to the loop below.
    while (safe - q >= 17 && o < end && limit - o >= 80) {
      const size_t plain = std::min<size_t>(LiteralBlock<Code80>(q, o), static_cast<size_t>(end - o));
      o += plain;
      q += plain;
      if (plain == 16 || o == end) continue;
      const uint8_t count = q[1];
      if (count == 0) {
        *o++ = kEscape;
        q += 2;
        continue;
      }
      const size_t copies = size_t{count} + 1;
      // Nothing of this code is consumed yet, so the loop below reads it again and splits it.
      if (copies > static_cast<size_t>(end - o)) break;
      FillRun(o, copies, q[2], limit);
      o += copies;
      q += 3;
    }
    while (o < end && q < safe) {
      const size_t plain = CopyLiterals<Code80>(q, static_cast<size_t>(safe - q), o, static_cast<size_t>(end - o), limit);
      o += plain;
      q += plain;
      if (o == end || q == safe) break;
      const uint8_t count = q[1];
      if (count == 0) {
        *o++ = kEscape;
        q += 2;
        continue;
      }
      const uint32_t copies = uint32_t{count} + 1;
      const size_t take = std::min<size_t>(copies, static_cast<size_t>(end - o));
      FillRun(o, take, q[2], limit);
      o += take;
      q += 3;
      // The output is full: the rest of the run waits for the next call. q has moved past the
      // code, so q[-1] is its value.
      if (take < copies) {
        byte_ = q[-1];
        pending_ = copies - static_cast<uint32_t>(take);
      }
    }
    in.Skip(static_cast<size_t>(q - p));
    // A code that began just before `safe` may carry q past it; then the buffer is looked at
    // afresh. Only when q stops exactly there are bytes taken singly, as ReadByte can go on into
    // the next buffer.
    if (o == end || q != safe) continue;
    // A code across the buffer's end.
    uint8_t b;
    if (!in.ReadByte(&b)) return FLT_ERR_READ;
    if (b != kEscape) {
      *o++ = b;
      continue;
    }
    uint8_t count;
    if (!in.ReadByte(&count)) return FLT_ERR_READ;
    if (count == 0) {
      *o++ = kEscape;
      continue;
    }
    if (!in.ReadByte(&byte_)) return FLT_ERR_READ;
    pending_ = uint32_t{count} + 1;
  }
  return FLT_OK;
}

}  // namespace flt
