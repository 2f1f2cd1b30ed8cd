#include "filters/igr/IgrRuns.h"

#include <algorithm>
#include <cstring>

#include "filters/common/BitRuns.h"
#include "filters/include/imgfilter.h"

namespace flt {
namespace {

constexpr uint32_t kLongestRun = 65535;

// A run, split where it passes 16 bits.
void Push(uint64_t run, std::vector<uint16_t>* runs) {
  for (; run > kLongestRun; run -= kLongestRun) runs->insert(runs->end(), {static_cast<uint16_t>(kLongestRun), 0});
  runs->push_back(static_cast<uint16_t>(run));
}

}  // namespace

void IgrEncodeRuns(const uint8_t* row, uint32_t width, std::vector<uint16_t>* runs) {
  runs->clear();
  const uint64_t stored = (uint64_t{width} + 7) / 8 * 8;
  uint64_t pos = 0;
  ForEachBlackRun(row, width, [&](uint64_t from, uint64_t to) {
    Push(from - pos, runs);
    Push(to - from, runs);
    pos = to;
  });
  if (pos < stored) Push(stored - pos, runs);
  else runs->push_back(0);
}

int IgrDecodeRuns(BufferedReader& in, uint32_t width, uint8_t* row, uint32_t* words) {
  const uint64_t stored = (uint64_t{width} + 7) / 8 * 8;
  std::memset(row, 0, stored / 8);
  *words = 0;
  uint64_t pos = 0;
  for (;;) {
    uint32_t white, black;
    if (!IgrReadWord(in, &white)) return FLT_ERR_READ;
    ++*words;
    pos += white;
    if (pos >= width) return FLT_OK;
    if (!IgrReadWord(in, &black)) return FLT_ERR_READ;
    ++*words;
    // Only a white run too long for one word goes on after a black run of 0.
    if (black == 0 && white != kLongestRun) return FLT_ERR_DATA;
    SetPixels(row, pos, std::min<uint64_t>(pos + black, width));
    pos += black;
    if (pos >= width) {
      // After black reaches the width: a closing 0, or the white rest of the stored row.
      uint32_t rest;
      if (!IgrReadWord(in, &rest)) return FLT_ERR_READ;
      ++*words;
      return rest == 0 || pos + rest == stored ? FLT_OK : FLT_ERR_DATA;
    }
  }
}

}  // namespace flt
