#pragma once
// Reading back what the PDF writer wrote, as far as the tests need: the cross-reference table, an
// object's text, a stream's bytes, and a record for a page.

#include <cstdint>
#include <map>
#include <string>

#include "filters/include/imgfilter.h"
#include "tests/filters/FilterTestUtil.h"

namespace flt::test {

struct PdfFileView {
  std::string bytes;
  std::map<int, uint64_t> offsets;  // object number -> position, from the table
  uint64_t xref = 0;
  int size = 0;  // /Size of the trailer
};

// Parses the trailer and the table; false, with test failures, when they are not sound (every
// in-use entry must point at its object's header).
bool ParsePdf(const std::string& bytes, PdfFileView* view);
// The object's text from its header to "endobj", or empty.
std::string PdfObject(const PdfFileView& view, int number);
// The data between "stream" CR LF and the end-of-line before "endstream".
Bytes PdfStream(const PdfFileView& view, int number);
// zlib inflate; false on a broken stream.
bool Inflate(const Bytes& in, Bytes* out);

// A PDF page record: 1, 8 or 24 bits; 8 bits get the grey ramp (or `palette` when set).
FltFileInfo PdfInfo(const std::string& path, uint32_t width, uint32_t height, uint16_t bits, int16_t dpi = 72);
// A reproducible test picture for a record.
Bytes PdfTestRows(const FltFileInfo& info, uint32_t seed = 1);
// Rainbow palette of 256 distinct colours.
void SetColourPalette(FltFileInfo* info);

}  // namespace flt::test
