#include "filters/pcx/PcxRuns.h"

#include <algorithm>
#include <cstring>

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
    if (run > 1 || v >= kCount) out->insert(out->end(), {static_cast<uint8_t>(kCount | run), v});
    else out->push_back(v);
    i += run;
  }
}

int PcxDecode(BufferedReader& in, uint8_t* out, size_t n) {
  size_t got = 0;
  while (got < n) {
    const uint8_t* p;
    const size_t avail = in.Peek(&p);
    if (avail == 0) return FLT_ERR_READ;
    // Plain bytes are copied as one stretch.
    const size_t limit = std::min(avail, n - got);
    size_t plain = 0;
    while (plain < limit && p[plain] < kCount) ++plain;
    if (plain) {
      std::memcpy(out + got, p, plain);
      in.Skip(plain);
      got += plain;
      continue;
    }
    const size_t count = p[0] & kMaxRun;
    in.Skip(1);
    uint8_t v;
    if (!in.ReadByte(&v)) return FLT_ERR_READ;
    const size_t take = std::min(count, n - got);
    std::memset(out + got, v, take);
    got += take;
  }
  return FLT_OK;
}

}  // namespace flt
