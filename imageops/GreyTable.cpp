/*
 * Copies a caller's grey table into a vector of its own, cut or padded to 256 entries, so that
 * converters need not rely on the caller's memory afterwards.
 */
#include "imageops/GreyTable.h"

#include <algorithm>
#include <new>

namespace imgops {

bool CopyGreyTable(std::vector<BYTE>& table, const ConvertDepthInfo& info, BYTE pastPalette) {
  table.clear();
  if (info.paletteEntries <= 0 || !info.greyTable) return true;
  try {
    table.assign(256, pastPalette);
  } catch (const std::bad_alloc&) {
    table.clear();
    return false;
  }
  const int entries = std::min(info.paletteEntries, 256);
  std::copy(info.greyTable, info.greyTable + entries, table.begin());
  return true;
}

}  // namespace imgops
