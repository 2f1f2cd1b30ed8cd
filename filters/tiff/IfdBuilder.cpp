/*
 * Gathers directory entries and their out-of-line values in two growing lists, then lays them out
 * as one byte block in the chosen byte order. The value area's file position depends on the number
 * of entries, so the Add methods hand back offsets relative to its start and Build turns them into
 * file offsets. Each entry carries a base that tells Build how to fill its last four bytes.
 * AreaStart and AreaEnd are therefore final only once the last entry has been added.
 */
#include "filters/tiff/IfdBuilder.h"
#include "platform/core/ByteOrder.h"

#include <algorithm>
#include <cstring>

namespace flt::tiff {

uint32_t IfdBuilder::AddValues(const void* data, size_t n) {
  const uint32_t at = static_cast<uint32_t>(area_.size());
  const auto* p = static_cast<const uint8_t*>(data);
  area_.insert(area_.end(), p, p + n);
  return at;
}

uint32_t IfdBuilder::AddShorts(const uint16_t* v, size_t n) {
  std::vector<uint8_t> b(2 * n);
  for (size_t i = 0; i < n; ++i) plat::Write16(&b[2 * i], v[i], msb_);
  return AddValues(b.data(), b.size());
}

uint32_t IfdBuilder::AddLongs(const uint32_t* v, size_t n) {
  std::vector<uint8_t> b(4 * n);
  for (size_t i = 0; i < n; ++i) plat::Write32(&b[4 * i], v[i], msb_);
  return AddValues(b.data(), b.size());
}

uint32_t IfdBuilder::AddRational(uint32_t num, uint32_t den) {
  const uint32_t v[2] = {num, den};
  return AddLongs(v, 2);
}

void IfdBuilder::Shorts2(uint16_t tag, uint16_t a, uint16_t b) {
  // The first value sits in the low half whatever the byte order: 3 and 7 give 0x00070003, and
  // Build writes 3, then 7, each in the file's order.
  entries_.push_back({tag, kShort, 2, uint32_t{a} | uint32_t{b} << 16, Base::kPair});
}

void IfdBuilder::Ascii(uint16_t tag, const char* text, size_t maxLength, uint32_t at, bool inArea) {
  const size_t length = strnlen(text, maxLength);
  const uint32_t count = static_cast<uint32_t>(length + 1);
  // The terminating zero counts: "abc" makes 4 and stays in the entry, "abcd" makes 5 and needs
  // `at`.
  if (count > 4) return Add(tag, kAscii, count, at, inArea);
  uint8_t bytes[4]{};
  std::memcpy(bytes, text, length);
  uint32_t packed;
  // Packed and unpacked with memcpy, so the characters keep their order whatever the host's or the
  // file's byte order.
  std::memcpy(&packed, bytes, 4);
  entries_.push_back({tag, kAscii, count, packed, Base::kBytes});
}

std::vector<uint8_t> IfdBuilder::Build(uint32_t next) const {
  std::vector<Entry> sorted = entries_;
  // Sorting a copy keeps Build const; entries with equal tags stay in the order they were added.
  std::stable_sort(sorted.begin(), sorted.end(), [](const Entry& a, const Entry& b) { return a.tag < b.tag; });
  const size_t start = header_ ? 8 : 0;
  std::vector<uint8_t> out(start + 2 + 12 * sorted.size() + 4 + area_.size());
  if (header_) {
    out[0] = out[1] = msb_ ? 'M' : 'I';
    plat::Write16(&out[2], 42, msb_);
    plat::Write32(&out[4], static_cast<uint32_t>(ifdOffset_), msb_);
  }
  uint8_t* p = &out[start];
  plat::Write16(p, static_cast<uint16_t>(sorted.size()), msb_);
  p += 2;
  for (const Entry& e : sorted) {
    plat::Write16(p, e.tag, msb_);
    plat::Write16(p + 2, e.type, msb_);
    plat::Write32(p + 4, e.count, msb_);
    if (e.base == Base::kPair) {
      plat::Write16(p + 8, static_cast<uint16_t>(e.value), msb_);
      plat::Write16(p + 10, static_cast<uint16_t>(e.value >> 16), msb_);
    } else if (e.base == Base::kBytes) {
      std::memcpy(p + 8, &e.value, 4);
    } else if (e.base == Base::kArea) {
      plat::Write32(p + 8, static_cast<uint32_t>(AreaStart() + e.value), msb_);
    } else if (e.type == kShort) {
      plat::Write16(p + 8, static_cast<uint16_t>(e.value), msb_);
    } else {
      plat::Write32(p + 8, e.value, msb_);
    }
    p += 12;
  }
  plat::Write32(p, next, msb_);
  if (!area_.empty()) std::memcpy(p + 4, area_.data(), area_.size());
  return out;
}

}  // namespace flt::tiff
