#pragma once
// Two-dimensional coding of rows against the row before them (T.6), as one stream per page.

#include <cstdint>
#include <memory>

#include "filters/ccitt/BitWriter.h"
#include "filters/ccitt/ChangingElements.h"
#include "platform/core/ByteStream.h"

namespace flt {

class G4Encoder {
 public:
  // Starts a page: the reference row is white. Throws std::bad_alloc.
  explicit G4Encoder(uint32_t width);

  // Codes one packed row and hands its complete bytes to `sink` in one write: 0 or 129.
  int EncodeRow(const uint8_t* row, plat::ByteSink& sink);
  // Ends the data with EOFB and fills the last byte with 0 bits: 0 or 102. With `fromSaved` the block
  // follows the last row that was written whole, dropping a row whose write failed.
  int End(plat::ByteSink& sink, bool fromSaved);

 private:
  void CodeRow();

  uint32_t width_;
  ChangingElements ref_;
  ChangingElements cur_;
  BitWriter bits_;
  BitWriter::State saved_;
  std::unique_ptr<uint8_t[]> out_;
};

}  // namespace flt
