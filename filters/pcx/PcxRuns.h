#pragma once
// The run-length code of PCX rows: a byte 0xC0-0xFF holds a count in its low six bits and is
// followed by the byte to repeat; any other byte stands for itself.

#include <cstdint>
#include <vector>

#include "filters/common/BufferedReader.h"

namespace flt {

// Appends the code of n bytes to *out; runs end with the bytes.
void PcxEncode(const uint8_t* data, size_t n, std::vector<uint8_t>* out);
// Decodes n bytes, a stored row, into out: 0, or 101 when the file ends first. A run that would
// reach past the row is cut at its end. Bytes from out + n up to `limit` may be written as well
// (see ByteOps.h).
int PcxDecode(BufferedReader& in, uint8_t* out, size_t n, const uint8_t* limit);

}  // namespace flt
