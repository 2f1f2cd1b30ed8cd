/*
 * Builds a one-strip little-endian TIFF in memory, takes such a file apart again, and collects the
 * rows libtiff decodes from the text that tiffinfo prints. The byte helpers do no bounds checks,
 * so their callers size or test the buffer first.
 */
#include "tests/filters/MiniTiff.h"

#include <cstring>
#include <map>
#include <sstream>

namespace flt::test {
namespace {

void Put16(Bytes& b, size_t at, uint16_t v) { b[at] = v & 0xFF, b[at + 1] = static_cast<uint8_t>(v >> 8); }
void Put32(Bytes& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
}
uint32_t Get(const Bytes& b, size_t at, int n) {
  uint32_t v = 0;
  for (int i = n - 1; i >= 0; --i) v = (v << 8) | b[at + i];
  return v;
}

}  // namespace

Bytes MakeTiff(uint32_t width, uint32_t height, int compression, const Bytes& data, uint32_t t4Options) {
  // The map iterates in ascending tag order, which TIFF requires of a directory. Tag 273, the
  // strip's offset, is 0 until the directory's size is known.
  std::map<uint16_t, uint32_t> tags = {{256, width}, {257, height}, {258, 1},      {259, compression},
                                       {262, 0},     {273, 0},      {277, 1},      {278, height},
                                       {279, static_cast<uint32_t>(data.size())}};
  if (compression == 3) tags[292] = t4Options;
  // Entry count, 12 bytes per entry, then four bytes left zero to say that no other directory
  // follows. Nine tags give 114, so the strip starts at 122; with tag 292 it starts at 134.
  const size_t ifdSize = 2 + 12 * tags.size() + 4;
  Bytes out(8 + ifdSize);
  out[0] = out[1] = 'I';
  Put16(out, 2, 42);
  Put32(out, 4, 8);
  tags[273] = static_cast<uint32_t>(out.size());
  Put16(out, 8, static_cast<uint16_t>(tags.size()));
  size_t at = 10;
  for (const auto& [tag, value] : tags) {
    Put16(out, at, tag);
    Put16(out, at + 2, 4);  // LONG
    Put32(out, at + 4, 1);
    Put32(out, at + 8, value);
    at += 12;
  }
  out.insert(out.end(), data.begin(), data.end());
  return out;
}

bool ReadTiffStrip(const Bytes& file, TiffStrip* strip) {
  if (file.size() < 8 || file[0] != 'I' || file[1] != 'I') return false;
  const uint32_t ifd = Get(file, 4, 4);
  if (ifd + 2 > file.size()) return false;
  const uint32_t count = Get(file, ifd, 2);
  uint32_t offset = 0, bytes = 0;
  for (uint32_t i = 0; i < count; ++i) {
    const size_t e = ifd + 2 + 12 * i;
    if (e + 12 > file.size()) return false;
    const uint32_t tag = Get(file, e, 2), type = Get(file, e + 2, 2), n = Get(file, e + 4, 4);
    // A SHORT fills only the first two bytes of the four-byte value field.
    const uint32_t value = Get(file, e + 8, type == 3 ? 2 : 4);
    // With more than one value the field holds the offset of an array, not the value itself.
    if ((tag == 273 || tag == 279) && n != 1) return false;
    switch (tag) {
      case 256: strip->width = value; break;
      case 257: strip->height = value; break;
      case 259: strip->compression = static_cast<int>(value); break;
      case 273: offset = value; break;
      case 279: bytes = value; break;
      case 292: strip->t4Options = value; break;
    }
  }
  // Added in 64 bits, so a large offset and count cannot wrap past the check.
  if (uint64_t{offset} + bytes > file.size()) return false;
  strip->data.assign(file.begin() + offset, file.begin() + offset + bytes);
  return true;
}

void ClearPadding(Bytes& rows, uint32_t width) {
  const uint64_t lineBytes = (uint64_t{width} + 7) / 8;
  // Also returns for width 0, where lineBytes - 1 would wrap.
  if (width % 8 == 0) return;
  // Width 61 leaves 5 bits in the last byte: 0xFF00 >> 5 is 0x7F8, cut to 0xF8.
  const uint8_t mask = static_cast<uint8_t>(0xFF00 >> (width % 8));
  for (uint64_t at = lineBytes - 1; at < rows.size(); at += lineBytes) rows[at] &= mask;
}

bool DecodeWithLibtiff(const std::string& path, uint32_t width, uint32_t height, Bytes* rows) {
  std::string out;
  if (!RunTool({"tiffinfo", "-D", "-d", path}, &out)) return false;
  size_t at = out.find("Strip 0:");
  if (at == std::string::npos) return false;
  std::istringstream hex(out.substr(at + 8));
  rows->clear();
  std::string byte;
  // Stops at the first word that is not a byte, such as the label of a second strip; the size
  // check then rejects the incomplete picture.
  while (hex >> byte && byte.size() == 2 && isxdigit(static_cast<unsigned char>(byte[0])))
    rows->push_back(static_cast<uint8_t>(std::stoul(byte, nullptr, 16)));
  if (rows->size() != (uint64_t{width} + 7) / 8 * height) return false;
  ClearPadding(*rows, width);
  return true;
}

}  // namespace flt::test
