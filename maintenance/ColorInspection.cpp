/*
 * Measures the patches of an inspection chart and turns the means into list lines and file text.
 * The model selects a layout, the layout and a reference point locate the sampling squares, and
 * both text functions read the resulting array. Groups alternate between two charts, so even and
 * odd groups are reported separately. Means stay in blue, green, red order in memory and are
 * reordered to red, green, blue only on output.
 */
#include "maintenance/ColorInspection.h"

#include "image/Dib.h"
#include "platform/core/Format.h"

namespace maint {
namespace {

// The colours in list and file order with their channel in the image's order.
constexpr int kChannelOf[3] = {2, 1, 0};  // red, green, blue

bool In(int v, int lo, int hi) { return v >= lo && v <= hi; }

}  // namespace

InspectionLayout InspectionLayoutOf(int model) {
  InspectionLayout l;
  if (model == 18 || model == 19 || model == 37 || model == 38 || model == 40 || model == 50) {
    l.groups = 6;
    l.extentX = 14031;
  } else if (In(model, 20, 31) || model == 35 || model == 42 || In(model, 44, 49) || model == 52 ||
             In(model, 54, 65)) {
    l.groups = 10;
    l.extentX = 21118;
  } else {
    // An unlisted model keeps groups and sample at 0, and MeasureInspection refuses such a layout.
    return l;
  }
  l.patches = kInspectPatches;
  l.sample = kInspectSample;
  l.extentY = 4133;
  return l;
}

bool MeasureInspection(img::CDib& image, int x, int y, const InspectionLayout& l, InspectionResults& results) {
  if (image.GetBitCount() != 24 || x < 0 || y < 0) return false;
  // The reference point needs the full extent plus one square to its right and below. At x = 0 the
  // ten-group layout needs a width of 21118 + 128 = 21246 pixels.
  if (image.GetWidth() < l.sample + l.extentX + x || image.GetHeight() < l.sample + l.extentY + y) return false;
  if (l.sample <= 0) return false;
  const int stride = image.LineStrideFor(l.sample);
  std::vector<uint8_t> square(static_cast<size_t>(stride) * l.sample);
  // Means are gathered here first and copied to the results only once all squares have been read,
  // so a failed read midway changes nothing for the caller.
  uint8_t measured[kInspectGroups][kInspectPatches][3] = {};
  for (int g = 0; g < l.groups && g < kInspectGroups; ++g) {
    for (int p = 0; p < l.patches && p < kInspectPatches; ++p) {
      const int left = x + l.groupX[g], top = y + l.patchY[p];
      if (!image.GetRect(RECT{left, top, left + l.sample, top + l.sample}, square.data(), nullptr)) return false;
      long sum[3] = {0, 0, 0};
      for (int row = 0; row < l.sample; ++row) {
        // Rows are found by the image's stride, not by 3 * sample, so any padding at a row's end
        // stays out of the sums.
        const uint8_t* q = square.data() + static_cast<size_t>(row) * stride;
        for (int i = 0; i < l.sample; ++i, q += 3)
          for (int ch = 0; ch < 3; ++ch) sum[ch] += q[ch];
      }
      for (int ch = 0; ch < 3; ++ch)
        measured[g][p][ch] = static_cast<uint8_t>(sum[ch] / (static_cast<long>(l.sample) * l.sample));
    }
  }
  // Only groups in the layout are copied; after a six-group model, groups 6..9 still hold what the
  // caller had there.
  for (int g = 0; g < l.groups && g < kInspectGroups; ++g)
    for (int p = 0; p < kInspectPatches; ++p)
      for (int ch = 0; ch < 3; ++ch) results[g][p][ch] = measured[g][p][ch];
  return true;
}

// A chart takes every second group, starting with its own index, and numbers them from 1: groups 4
// and 5 are both number 3, one on each chart. Headings are included, so six groups give 2 * (1 + 3
// * (1 + 3)) = 26 lines and ten give 38.
std::vector<std::string> InspectionListLines(const InspectionResults& results, int groups,
                                             std::string (*text)(uint32_t id)) {
  std::vector<std::string> lines;
  for (int chart = 0; chart < 2; ++chart) {
    lines.push_back(text(837 + chart));
    for (int colour = 0; colour < 3; ++colour) {
      lines.push_back(text(839 + colour));
      for (int g = chart; g < groups && g < kInspectGroups; g += 2) {
        std::string line = plat::Format(text(842).c_str(), g / 2 + 1);
        for (int p = 0; p < kInspectPatches; ++p) {
          if (p > 0) line += ",";
          line += plat::Format(" %3d", results[g][p][kChannelOf[colour]]);
        }
        lines.push_back(line);
      }
    }
  }
  return lines;
}

// Writes all ten groups whatever the model, which keeps the file at a fixed 30 lines. Groups that
// were not measured appear with the values the array already held.
std::string InspectionFileText(const InspectionResults& results) {
  std::string out;
  for (int chart = 0; chart < 2; ++chart)
    for (int colour = 0; colour < 3; ++colour)
      for (int g = chart; g < kInspectGroups; g += 2) {
        for (int p = 0; p < kInspectPatches; ++p) {
          if (p > 0) out += ",";
          out += std::to_string(results[g][p][kChannelOf[colour]]);
        }
        out += "\r\n";
      }
  return out;
}

}  // namespace maint
