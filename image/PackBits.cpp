#include "image/PackBits.h"

#include <algorithm>
#include <cstring>

namespace packbits {
namespace {

constexpr size_t kMaxChunk = 128;

BYTE* PutLiteral(BYTE* out, const BYTE* from, size_t length) {
  while (length > 0) {
    const size_t n = std::min(length, kMaxChunk);
    *out++ = static_cast<BYTE>(n - 1);
    std::memcpy(out, from, n);
    out += n;
    from += n;
    length -= n;
  }
  return out;
}

// The inner loop of both decoders; CutAtEnd says whether a run past the end is cut or refused.
// Returns the bytes produced, or -1 (refused or the source ended inside a run).
template <bool CutAtEnd, class Source>
int64_t DecodeRuns(Source& src, BYTE* dst, size_t dstSize, bool untilFull) {
  size_t produced = 0;
  BYTE count;
  while ((!untilFull || produced < dstSize) && src.Next(count)) {
    const int n = static_cast<int8_t>(count);
    if (n == -128) continue;
    const size_t room = dstSize - produced;
    if (n >= 0) {
      size_t length = static_cast<size_t>(n) + 1;
      if (length > room && !CutAtEnd) return -1;
      const size_t kept = std::min(length, room);
      if (src.Read(dst + produced, kept) != kept) return -1;
      BYTE skipped;
      for (size_t i = kept; i < length; ++i)
        if (!src.Next(skipped)) return -1;
      produced += kept;
    } else {
      const size_t length = static_cast<size_t>(1 - n);
      if (length > room && !CutAtEnd) return -1;
      BYTE value;
      if (!src.Next(value)) return -1;
      const size_t kept = std::min(length, room);
      std::memset(dst + produced, value, kept);
      produced += kept;
    }
  }
  return static_cast<int64_t>(produced);
}

// The block decoder's source: inline, no virtual call per byte.
struct SpanSource {
  const BYTE* data;
  size_t size;
  size_t pos = 0;
  bool Next(BYTE& b) {
    if (pos >= size) return false;
    b = data[pos++];
    return true;
  }
  size_t Read(BYTE* dst, size_t n) {
    n = std::min(n, size - pos);
    std::memcpy(dst, data + pos, n);
    pos += n;
    return n;
  }
};

// A row decoder's source, taken a count byte at a time.
struct StreamSource {
  plat::ByteSource& source;
  bool Next(BYTE& b) { return source.Read(&b, 1) == 1; }
  size_t Read(BYTE* dst, size_t n) {
    const int64_t got = source.Read(dst, n);
    return got > 0 ? static_cast<size_t>(got) : 0;
  }
};

}  // namespace

size_t Encode(BYTE* dst, const BYTE* src, size_t count) {
  if (!dst || !src) return 0;
  BYTE* out = dst;
  size_t a = 0;  // start of the pending literal
  size_t i = 0;
  while (i + 2 < count) {
    const BYTE b = src[i];
    if (b == src[i + 1] && (i == a || b == src[i + 2])) {
      out = PutLiteral(out, src + a, i - a);
      size_t end = i + 2;
      while (end < count && src[end] == b) ++end;
      size_t run = end - i;
      while (run > kMaxChunk) {
        *out++ = 0x81;
        *out++ = b;
        run -= kMaxChunk;
      }
      if (run >= 2) {
        *out++ = static_cast<BYTE>(1 - static_cast<int>(run));
        *out++ = b;
        run = 0;
      }
      // A single byte left over from a long run starts the next literal.
      a = end - run;
      i = end;
      continue;
    }
    ++i;
  }
  out = PutLiteral(out, src + a, count - a);
  return static_cast<size_t>(out - dst);
}

int64_t Decode(BYTE* dst, size_t dstSize, const BYTE* src, size_t count) {
  if (!src || (!dst && dstSize > 0)) return -1;
  SpanSource source{src, count};
  return DecodeRuns<false>(source, dst, dstSize, false);
}

bool DecodeRow(plat::ByteSource& source, BYTE* row, size_t lineBytes) {
  if (!row && lineBytes > 0) return false;
  StreamSource stream{source};
  return DecodeRuns<true>(stream, row, lineBytes, true) == static_cast<int64_t>(lineBytes);
}

}  // namespace packbits
