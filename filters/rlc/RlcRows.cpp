#include "filters/rlc/RlcRows.h"

#include <cstring>

#include "filters/common/BitRuns.h"
#include "filters/include/imgfilter.h"
#include "platform/core/ByteOrder.h"

namespace flt {
namespace {

bool ReadWord(BufferedReader& in, uint32_t* value) {
  uint8_t b[2];
  if (!in.ReadByte(&b[0]) || !in.ReadByte(&b[1])) return false;
  *value = plat::ReadBE16(b);
  return true;
}

}  // namespace

void RlcEncodeRow(const uint8_t* row, uint32_t width, std::vector<uint8_t>* record) {
  // Left to right the runs come in the reverse of their stored order: collect, then turn.
  record->assign(2, 0);
  ForEachBlackRun(row, width, [&](uint64_t from, uint64_t to) {
    uint8_t pair[4];
    plat::WriteBE16(pair, static_cast<uint32_t>(width - to));
    plat::WriteBE16(pair + 2, static_cast<uint32_t>(width - from));
    record->insert(record->end(), pair, pair + 4);
  });
  const size_t pairs = (record->size() - 2) / 4;
  for (size_t i = 0; i < pairs / 2; ++i)
    std::swap_ranges(record->begin() + 2 + 4 * i, record->begin() + 6 + 4 * i, record->end() - 4 * (i + 1));
  plat::WriteBE16(record->data(), static_cast<uint32_t>(pairs));
}

int RlcDecodeRow(BufferedReader& in, uint32_t width, uint8_t* row) {
  std::memset(row, 0, (uint64_t{width} + 7) / 8);
  uint32_t count;
  if (!ReadWord(in, &count)) return FLT_ERR_READ;
  for (uint32_t i = 0; i < count; ++i) {
    uint32_t start, end;
    if (!ReadWord(in, &start) || !ReadWord(in, &end)) return FLT_ERR_READ;
    // A pair beyond the width, or one whose start is not below its end, covers nothing outside the row.
    if (end > width) end = width;
    if (start < end) SetPixels(row, width - end, width - start);
  }
  return FLT_OK;
}

}  // namespace flt
