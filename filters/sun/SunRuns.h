#pragma once
// The byte encoding of Sun raster files: 0x80 n v is n + 1 copies of v, 0x80 0 one 0x80, any other
// byte itself. It codes all stored rows as one stream, so runs go on from one row into the next.

#include <cstdint>
#include <vector>

#include "filters/common/BufferedReader.h"

namespace flt {

class SunRunEncoder {
 public:
  // Appends to *out the coded form of the runs that `data` completes.
  void Add(const uint8_t* data, size_t n, std::vector<uint8_t>* out);
  // Appends the run still open.
  void Flush(std::vector<uint8_t>* out);
  // Bytes that Flush would append now.
  uint64_t PendingBytes() const;

 private:
  uint8_t byte_ = 0;
  uint64_t count_ = 0;
};

class SunRunDecoder {
 public:
  // The next n bytes of the stream: 0, or 101 when the file ends first. Copies left over from a run
  // stay for the next call. Bytes from out + n up to `limit` may be written as well (ByteOps.h).
  // *produced, when given, receives how many of the n bytes were decoded, also on failure.
  int Decode(BufferedReader& in, uint8_t* out, size_t n, const uint8_t* limit, size_t* produced = nullptr);

 private:
  // Decodes into [o, end), advancing o.
  int DecodeTo(BufferedReader& in, uint8_t*& o, uint8_t* end, const uint8_t* limit);

  uint8_t byte_ = 0;
  uint32_t pending_ = 0;
};

}  // namespace flt
