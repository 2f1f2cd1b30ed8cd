/*
 * Packs bytes into count-and-value pairs and plain bytes, and unpacks them into a row of known
 * size. The encoder appends to a vector and keeps nothing between calls. The decoder works
 * straight on the reader's buffer and turns to single-byte reads only for a code that may cross
 * the buffer's end.
 */
#include "filters/pcx/PcxRuns.h"

#include <algorithm>
#include <cstring>

#include "filters/common/ByteOps.h"
#include "filters/include/imgfilter.h"

namespace flt {
namespace {

constexpr uint8_t kCount = 0xC0;
constexpr size_t kMaxRun = 63;

}  // namespace

void PcxEncode(const uint8_t* data, size_t n, std::vector<uint8_t>* out) {
  for (size_t i = 0; i < n;) {
    const uint8_t v = data[i];
    size_t run = 1;
    while (run < kMaxRun && i + run < n && data[i + run] == v) ++run;
    // A lone byte from 0xC0 up would read back as a count, so it becomes a run of one: 0xC5 is
    // written C1 C5.
    if (run > 1 || v >= kCount) out->insert(out->end(), {static_cast<uint8_t>(kCount | run), v});
    else out->push_back(v);
    i += run;
  }
}

int PcxDecode(BufferedReader& in, uint8_t* out, size_t n, const uint8_t* limit) {
  uint8_t* o = out;
  uint8_t* const end = out + n;
  while (o < end) {
    const uint8_t* p;
    const size_t avail = in.Peek(&p);
    if (avail == 0) return FLT_ERR_READ;
    // Within the buffer every code is whole but perhaps the last.
    const uint8_t* q = p;
    // Held back because it may be a count whose value is not buffered yet; this keeps q[1]
    // readable below.
    const uint8_t* const last = p + avail - 1;
    while (o < end && q < last) {
      const size_t plain = CopyLiterals<CodesFromC0>(q, static_cast<size_t>(last - q), o, static_cast<size_t>(end - o), limit);
      o += plain;
      q += plain;
      if (o == end || q == last) break;
      // A count of 0 writes nothing, yet its two bytes are consumed.
      const size_t take = std::min<size_t>(*q & kMaxRun, static_cast<size_t>(end - o));
      FillRun(o, take, q[1], limit);
      o += take;
      q += 2;
    }
    in.Skip(static_cast<size_t>(q - p));
    if (o == end || q != last) continue;
    // A code across the buffer's end.
    uint8_t b;
    if (!in.ReadByte(&b)) return FLT_ERR_READ;
    if (b < kCount) {
      *o++ = b;
      continue;
    }
    uint8_t v;
    if (!in.ReadByte(&v)) return FLT_ERR_READ;
    const size_t take = std::min<size_t>(b & kMaxRun, static_cast<size_t>(end - o));
    std::memset(o, v, take);
    o += take;
  }
  return FLT_OK;
}

}  // namespace flt
