#pragma once
// The image a page of a file becomes, and the block of rows it is read in: the same for the
// document's reader and the file dialog's preview.

#include <cstdint>
#include <memory>

#include "filters/include/imgfilter.h"

namespace img {
class CDib;
}

namespace kelda {

// The class the record's depth and palette call for (1 bit: white 0, black 1 whatever the file's
// table; 8 bits: grey for the grey ramp or the inverted one, else palette colour; else 24-bit),
// created for the record's size with the record's palette. std::bad_alloc when it cannot be.
std::unique_ptr<img::CDib> CreatePageImage(const FltFileInfo& info, int reductionMode, int perTileCache, int order);

// Whether the record's 256 palette entries are the grey ramp 0..255, or 255..0 when inverted.
bool IsGreyRamp(const FltFileInfo& info, bool inverted);

// Rows of one read block for rows of that many bytes: 64 KB of them, 1 to 128.
int ReadBlockRows(int64_t rowBytes);

}  // namespace kelda
