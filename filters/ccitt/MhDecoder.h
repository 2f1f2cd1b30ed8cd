#pragma once
// Decodes one-dimensional rows: modified Huffman (rows start on a byte) or T.4 one-dimensional with
// EOL codes, where RTC ends the page.

#include <cstdint>

#include "filters/ccitt/BitReader.h"
#include "filters/ccitt/ChangingElements.h"
#include "platform/core/ByteStream.h"

namespace flt {

class MhDecoder {
 public:
  // Starts a strip. Throws std::bad_alloc.
  MhDecoder(uint32_t width, plat::ByteSource* source, bool reverseBits = false);
  // Starts the next strip as a new decoder would, keeping the buffers.
  void Reset(plat::ByteSource* source, bool reverseBits = false);

  // Decodes `count` rows of (width + 7) / 8 bytes: 0, 101 (the data ended) or 106. After RTC the rest
  // of the page is white. *decoded counts the rows written.
  int DecodeRows(uint8_t* rows, uint32_t count, bool alignRows, bool expectEol, uint32_t* decoded = nullptr);

 private:
  int DecodeRow(bool alignRows, bool expectEol);

  uint32_t width_;
  ChangingElements cur_;
  BitReader in_;
  int eolRun_ = 0;
  bool pageEnded_ = false;
};

}  // namespace flt
