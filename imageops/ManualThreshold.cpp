/*
 * Packs rows into bits by comparing each pixel's grey with a threshold that Init copies along with
 * the grey table. The grey is a weighted sum for 24-bit pixels, and a table entry or the byte
 * itself for 8-bit ones.
 */
#include "imageops/ManualThreshold.h"

#include "imageops/BitRow.h"
#include "imageops/GreyTable.h"

namespace imgops {

BOOL CManualThreshold::Init(const ConvertDepthInfo* info) {
  // Copied first, so a failure leaves size and threshold unchanged.
  if (!CopyGreyTable(greyTable, *info, 255)) return FALSE;
  TakeSize(*info);
  threshold = static_cast<BYTE>(info->threshold);
  return TRUE;
}

int CManualThreshold::ConvertLine(BYTE* dst, const BYTE* src) {
  const unsigned t = threshold;
  if (bitsPerPixel == 24)
    return static_cast<int>(PackBitRow(dst, width, [&](int64_t i) { return t > unsigned(ThresholdGrey(src + 3 * i)); }));
  if (bitsPerPixel != 8) return 0;
  if (greyTable.empty()) return static_cast<int>(PackBitRow(dst, width, [&](int64_t i) { return t > src[i]; }));
  const BYTE* table = greyTable.data();
  return static_cast<int>(PackBitRow(dst, width, [&](int64_t i) { return t > table[src[i]]; }));
}

}  // namespace imgops
