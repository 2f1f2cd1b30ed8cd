#include "filters/sun/SunRuns.h"

#include <algorithm>
#include <cstring>

#include "filters/include/imgfilter.h"

namespace flt {
namespace {

constexpr uint8_t kEscape = 0x80;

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

int SunRunDecoder::Decode(BufferedReader& in, uint8_t* out, size_t n) {
  size_t got = 0;
  while (got < n) {
    if (pending_) {
      const size_t take = std::min<size_t>(pending_, n - got);
      std::memset(out + got, byte_, take);
      pending_ -= static_cast<uint32_t>(take);
      got += take;
      continue;
    }
    const uint8_t* p;
    const size_t avail = in.Peek(&p);
    if (avail == 0) return FLT_ERR_READ;
    const size_t limit = std::min(avail, n - got);
    const auto* escape = static_cast<const uint8_t*>(std::memchr(p, kEscape, limit));
    const size_t plain = escape ? static_cast<size_t>(escape - p) : limit;
    if (plain) {
      std::memcpy(out + got, p, plain);
      in.Skip(plain);
      got += plain;
      continue;
    }
    in.Skip(1);
    uint8_t count;
    if (!in.ReadByte(&count)) return FLT_ERR_READ;
    if (count == 0) {
      out[got++] = kEscape;
      continue;
    }
    if (!in.ReadByte(&byte_)) return FLT_ERR_READ;
    pending_ = uint32_t{count} + 1;
  }
  return FLT_OK;
}

}  // namespace flt
