#pragma once
// The grey (or ink) table that the bilevel converters copy from their set-up record.

#include <vector>

#include "imageops/ConvertDepth.h"

namespace imgops {

// The record's table for its palette entries, sized for every byte a pixel can hold: values past the
// palette read `pastPalette` (white: grey 255, ink 0). Empty when the record has no table, so that
// pixels serve as their own grey. False, with the table empty, when memory runs out.
bool CopyGreyTable(std::vector<BYTE>& table, const ConvertDepthInfo& info, BYTE pastPalette);

// The grey of a 24-bit pixel (blue, green, red) for the threshold and the ordered dither.
inline int ThresholdGrey(const BYTE* bgr) { return (2 * bgr[2] + 9 * bgr[1] + 5 * bgr[0]) >> 4; }

}  // namespace imgops
