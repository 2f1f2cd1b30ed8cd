#pragma once
// One-dimensional coding of rows (modified Huffman, and T.4 one-dimensional with EOL codes).

#include <cstdint>
#include <memory>

#include "filters/ccitt/BitWriter.h"
#include "filters/ccitt/ChangingElements.h"
#include "platform/core/ByteStream.h"

namespace flt {

// What stands before each row: nothing (rows then start on a byte), EOL, or EOL with the tag bit 1 or 0.
enum class EolKind { kNone = 0, kEol = 1, kEolOne = 2, kEolZero = 3 };

class MhEncoder {
 public:
  // Throws std::bad_alloc.
  explicit MhEncoder(uint32_t width);

  // 0 or 129.
  int EncodeRow(const uint8_t* row, EolKind eol, plat::ByteSink& sink);
  // Six EOL codes (RTC) unless `eol` is kNone, then the last byte filled with 0 bits: 0 or 129.
  int End(EolKind eol, plat::ByteSink& sink);

 private:
  void PutEol(EolKind eol);

  uint32_t width_;
  ChangingElements cur_;
  BitWriter bits_;
  std::unique_ptr<uint8_t[]> out_;
};

}  // namespace flt
