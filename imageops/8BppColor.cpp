/*
 * Init keeps the size and polarity, and ConvertLine expands 1-bit rows through ExpandBitRow.
 */
#include "imageops/8BppColor.h"

#include <cstring>

#include "imageops/BitRow.h"

namespace imgops {

BOOL C8BppColor::Init(const ConvertDepthInfo* info) {
  TakeSize(*info);
  polarity = info->monoPolarity & 0xFF;
  return TRUE;
}

int C8BppColor::ConvertLine(BYTE* dst, const BYTE* src) {
  if (width <= 0) return 0;
  if (bitsPerPixel != 1) {
    if (dst != src) std::memcpy(dst, src, static_cast<size_t>(width));
    return width;
  }
  // A polarity of 0x101 was masked to 1, so set bits give 1.
  const BYTE set = polarity == 1 ? 1 : 0;
  ExpandBitRow(dst, src, width, set, BYTE(1 - set));
  return width;
}

}  // namespace imgops
