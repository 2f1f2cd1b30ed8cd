/*
 * Reads PDF bytes back far enough for tests to check them, and makes the records and pixel rows
 * that tests feed to the writer. A PdfFileView carries the bytes and the object offsets: ParsePdf
 * fills it from the cross-reference table, or a test fills it by hand. PdfObject cuts an object
 * out by its offset, PdfStream takes the data from inside it, and Inflate unpacks Flate data. On
 * the other side, PdfInfo sets up a record whose size and depth decide the layout of the rows from
 * PdfTestRows.
 */
#include "tests/filters/pdf/PdfTestUtil.h"

#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <gtest/gtest.h>

namespace flt::test {

// Works from the end, as a reader does: the last startxref gives the table, and the table gives
// the objects. After a false return the view may be partly filled.
bool ParsePdf(const std::string& bytes, PdfFileView* view) {
  view->bytes = bytes;
  view->offsets.clear();
  const size_t sx = bytes.rfind("startxref\r");
  if (sx == std::string::npos) {
    ADD_FAILURE() << "no startxref";
    return false;
  }
  view->xref = std::strtoull(bytes.c_str() + sx + 10, nullptr, 10);
  if (bytes.compare(view->xref, 5, "xref\r") != 0) {
    ADD_FAILURE() << "startxref does not point at the table";
    return false;
  }
  const char* p = bytes.c_str() + view->xref + 5;
  int first = 0, count = 0;
  if (std::sscanf(p, "%d %d", &first, &count) != 2 || first != 0) {
    ADD_FAILURE() << "bad subsection header";
    return false;
  }
  p = std::strchr(p, '\r') + 1;
  // An entry is 20 bytes: ten digits of offset, a space, five of generation, a space, the letter
  // at index 17, then CR LF.
  for (int i = 0; i < count; ++i, p += 20) {
    if (p + 20 > bytes.c_str() + bytes.size() || p[18] != '\r' || p[19] != '\n') {
      ADD_FAILURE() << "entry " << i << " is not 20 bytes";
      return false;
    }
    const uint64_t off = std::strtoull(p, nullptr, 10);
    if (i == 0) {
      EXPECT_EQ(std::string(p, 18), "0000000000 65535 f");
      continue;
    }
    // Free entries get no offset, so PdfObject returns an empty string for them.
    if (p[17] != 'n') continue;
    const std::string head = std::to_string(i) + " 0 obj\r";
    if (bytes.compare(off, head.size(), head) != 0) {
      ADD_FAILURE() << "entry " << i << " does not point at its object";
      return false;
    }
    view->offsets[i] = off;
  }
  const size_t trailer = bytes.rfind("trailer\r");
  const size_t size = bytes.find("/Size ", trailer);
  view->size = size == std::string::npos ? 0 : std::atoi(bytes.c_str() + size + 6);
  EXPECT_EQ(view->size, count);
  return true;
}

std::string PdfObject(const PdfFileView& view, int number) {
  auto it = view.offsets.find(number);
  if (it == view.offsets.end()) return {};
  const size_t end = view.bytes.find("endobj", it->second);
  return view.bytes.substr(it->second, end - it->second);
}

Bytes PdfStream(const PdfFileView& view, int number) {
  const std::string obj = PdfObject(view, number);
  const size_t start = obj.find("stream\r\n");
  const size_t end = obj.rfind("endstream");
  // The opening keyword with its CR LF takes 8 bytes, and one line end precedes endstream. An
  // empty stream therefore has endstream at start + 9, the smallest distance accepted.
  if (start == std::string::npos || end == std::string::npos || end < start + 9) return {};
  return Bytes(obj.begin() + start + 8, obj.begin() + end - 1);
}

bool Inflate(const Bytes& in, Bytes* out) {
  z_stream z{};
  if (inflateInit(&z) != Z_OK) return false;
  out->clear();
  uint8_t buf[65536];
  z.next_in = const_cast<Bytef*>(in.data());
  z.avail_in = static_cast<uInt>(in.size());
  int r = Z_OK;
  // Truncated input ends the loop too: inflate then makes no progress and returns Z_BUF_ERROR, so
  // the result is false.
  while (r == Z_OK) {
    z.next_out = buf;
    z.avail_out = sizeof buf;
    r = inflate(&z, Z_NO_FLUSH);
    out->insert(out->end(), buf, buf + (sizeof buf - z.avail_out));
  }
  inflateEnd(&z);
  return r == Z_STREAM_END;
}

FltFileInfo PdfInfo(const std::string& path, uint32_t width, uint32_t height, uint16_t bits, int16_t dpi) {
  FltFileInfo info = MakeInfo(path, FLT_TYPE_PDF, FLT_WRITE);
  info.width = width;
  info.height = height;
  info.bitCount = bits;
  info.dpi = dpi;
  info.whiteIsZero = 1;
  std::strcpy(info.maker, "Veltrane");
  // The parentheses make the writer escape this string.
  std::strcpy(info.software, "Scan (2.1)");
  std::strcpy(info.model, "VX-36");
  if (bits == 8) {
    for (int i = 0; i < 256; ++i) info.palette[i] = {uint8_t(i), uint8_t(i), uint8_t(i), 0};
    info.colorCount = 256;
  }
  return info;
}

// Index 1 becomes 37, 51, 254, three unequal values, so the palette cannot pass for a grey ramp.
void SetColourPalette(FltFileInfo* info) {
  for (int i = 0; i < 256; ++i)
    info->palette[i] = {uint8_t((i * 37) & 0xFF), uint8_t((i * 11 + 40) & 0xFF), uint8_t(255 - i), 0};
}

namespace {
// Rises to 255 and falls back: 255 gives 255, 256 gives 254, 510 gives 0. Unlike a plain wrap it
// has no jump.
uint8_t Triangle(uint32_t v) {
  v %= 510;
  return uint8_t(v < 256 ? v : 510 - v);
}
}  // namespace

Bytes PdfTestRows(const FltFileInfo& info, uint32_t seed) {
  // Rows are rounded up to whole bytes with no further padding: 77 pixels of 1 bit take 10 bytes.
  const uint64_t line = (uint64_t{info.bitCount} * info.width + 7) / 8;
  Bytes rows(line * info.height, 0);
  for (uint32_t y = 0; y < info.height; ++y)
    for (uint32_t x = 0; x < info.width; ++x) {
      uint8_t* row = &rows[y * line];
      if (info.bitCount == 1) {
        // Blocks, a diagonal and a frame: runs of every length class.
        const bool black = ((x / 7 + y / 5 + seed) % 3 == 0) || x == y || x == 0 || y + 1 == info.height;
        // The leftmost pixel is the highest bit: x = 10 sets 0x20 in byte 1.
        if (black) row[x / 8] |= uint8_t(0x80 >> (x % 8));
      } else if (info.bitCount == 8) {
        // Smooth areas, so that DCT pages stay close to the source.
        row[x] = Triangle((x + y) * 2 + seed * 13);
      } else {
        row[3 * x] = Triangle(x * 3 + seed);
        row[3 * x + 1] = Triangle(y * 3);
        row[3 * x + 2] = Triangle((x + y) * 2 + 60);
      }
    }
  return rows;
}

}  // namespace flt::test
