#pragma once
// Decodes a T.6 stream row by row; each row against the one decoded before it.

#include <cstdint>

#include "filters/ccitt/BitReader.h"
#include "filters/ccitt/ChangingElements.h"
#include "platform/core/ByteStream.h"

namespace flt {

class G4Decoder {
 public:
  // Starts a stream (a page or a strip): white reference row, empty bit buffer. Throws std::bad_alloc.
  G4Decoder(uint32_t width, plat::ByteSource* source, bool reverseBits = false);
  // Starts the next stream (a strip) as a new decoder would, keeping the buffers.
  void Reset(plat::ByteSource* source, bool reverseBits = false);

  // Decodes `count` rows of (width + 7) / 8 bytes, one after the other, into `rows`: 0, 101 (the data
  // ended) or 106 (a bad code or row). An EOL where a row should start ends the data: that row and
  // every later one are white, and the call returns 0. *decoded counts the rows written.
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
