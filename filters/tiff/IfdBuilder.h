#pragma once
// Builds one IFD with its value area in a buffer: entries in ascending tag order, values that do
// not fit in an entry placed after the next-IFD field in the order they are added.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "filters/tiff/TiffCodes.h"

namespace flt::tiff {

class IfdBuilder {
 public:
  // The IFD will be written at `ifdOffset`; with `header` the buffer starts with the 8-byte file
  // header at offset 0, in front of the IFD at 8.
  IfdBuilder(bool msb, uint64_t ifdOffset, bool header) : msb_(msb), ifdOffset_(ifdOffset), header_(header) {}

  // Values of the value area, as offsets relative to its start.
  uint32_t AddValues(const void* data, size_t n);
  uint32_t AddShorts(const uint16_t* v, size_t n);
  uint32_t AddLongs(const uint32_t* v, size_t n);
  uint32_t AddRational(uint32_t num, uint32_t den);

  void Short(uint16_t tag, uint16_t v) { Add(tag, kShort, 1, v, false); }
  void Shorts2(uint16_t tag, uint16_t a, uint16_t b);
  void Long(uint16_t tag, uint32_t v) { Add(tag, kLong, 1, v, false); }
  // An entry whose values lie in the value area at `relative`.
  void InArea(uint16_t tag, uint16_t type, uint32_t count, uint32_t relative) { Add(tag, type, count, relative, true); }
  // An entry whose values lie elsewhere in the file, at `offset`.
  void Pointer(uint16_t tag, uint16_t type, uint32_t count, uint32_t offset) { Add(tag, type, count, offset, false); }
  // An ASCII entry for the first `maxLength` characters of `text`, counted with their one
  // terminating zero: inside the entry when that makes four bytes or fewer, else at `at` (in the
  // value area when `inArea`, else anywhere in the file), where the caller has room for them.
  void Ascii(uint16_t tag, const char* text, size_t maxLength, uint32_t at, bool inArea);

  // Where the value area and what follows it begin in the file.
  uint64_t AreaStart() const { return ifdOffset_ + 2 + 12 * uint64_t(entries_.size()) + 4; }
  uint64_t AreaEnd() const { return AreaStart() + area_.size(); }
  // The finished bytes: header (when asked), IFD, value area. `next` is the next-IFD offset.
  std::vector<uint8_t> Build(uint32_t next) const;
  size_t Entries() const { return entries_.size(); }

 private:
  enum class Base { kNone, kPair, kArea, kBytes };
  struct Entry {
    uint16_t tag, type;
    uint32_t count, value;
    Base base;
  };
  void Add(uint16_t tag, uint16_t type, uint32_t count, uint32_t value, bool inArea) {
    entries_.push_back({tag, type, count, value, inArea ? Base::kArea : Base::kNone});
  }

  bool msb_;
  uint64_t ifdOffset_;
  bool header_;
  std::vector<Entry> entries_;
  std::vector<uint8_t> area_;
};

}  // namespace flt::tiff
