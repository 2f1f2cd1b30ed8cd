#pragma once
// Decodes a T.6 stream row by row; each row against the one decoded before it.

#include <cstdint>

#include "filters/ccitt/BitReader.h"
#include "filters/ccitt/ByteStream.h"
#include "filters/ccitt/ChangingElements.h"

namespace flt {

class G4Decoder {
 public:
  // Starts a stream (a page or a strip): white reference row, empty bit buffer. Throws std::bad_alloc.
  G4Decoder(uint32_t width, ByteSource* source, bool reverseBits = false);
  // Starts the next stream (a strip) as a new decoder would, keeping the buffers.
  void Reset(ByteSource* source, bool reverseBits = false);

  // Decodes `count` rows of (width + 7) / 8 bytes, one after the other, into `rows`: 0, 101 (the data
  // ended) or 106 (a bad code or row). An EOL where a row should start ends the data: the call returns
  // 0 and the rows it has not reached are left as they are. *decoded counts the rows written.
  int DecodeRows(uint8_t* rows, uint32_t count, uint32_t* decoded = nullptr);

  bool Ended() const { return ended_; }

 private:
  int DecodeRow();

  uint32_t width_;
  ChangingElements ref_;
  ChangingElements cur_;
  BitReader in_;
  bool ended_ = false;
};

}  // namespace flt
