#pragma once
// PackBits byte-run code, shared by the tile blocks, the thumbnail cache, the printer output and the
// TIFF filter. One encoder serves every caller; the two decoders differ only in how they treat the
// end of their output: a block decode refuses data that would run past its destination, a row decode
// cuts the last run at the row's end.
//
// Count byte n (signed): 0..127 copies the next n + 1 bytes, -127..-1 repeats the next byte 1 - n
// times, -128 is no operation.

#include <cstddef>
#include <cstdint>

#include "platform/core/ByteStream.h"
#include "platform/core/Types.h"

namespace packbits {

// Room Encode needs for count input bytes.
constexpr size_t MaxEncodedSize(size_t count) { return count + (count + 127) / 128; }

// Codes src[0..count) as one string (runs may cross row boundaries); dst holds MaxEncodedSize(count)
// bytes. Returns the bytes written. The last two input bytes never start a run, and 0x80 is never
// written.
size_t Encode(BYTE* dst, const BYTE* src, size_t count);

// Decodes all count bytes of src into dst. Returns the bytes produced, or -1 when a run would pass
// dstSize or the input ends inside a run.
int64_t Decode(BYTE* dst, size_t dstSize, const BYTE* src, size_t count);

// Encodes one row of lineBytes bytes (whatever its depth); dst holds MaxEncodedSize(lineBytes).
inline size_t EncodeRow(BYTE* dst, const BYTE* row, size_t lineBytes) { return Encode(dst, row, lineBytes); }

// Decodes runs from source (a filter's buffered file reader, say) until lineBytes bytes of row are
// filled. A run that would pass the row's end is cut there (its packed bytes are still consumed, so
// the next row starts at a count byte). False when the source ends before the row is complete.
bool DecodeRow(plat::ByteSource& source, BYTE* row, size_t lineBytes);

}  // namespace packbits
