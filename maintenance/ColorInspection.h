#pragma once
// The windowless steps of the colour inspection: the chart layout by model, the measurement of
// the chart's patches at the reference point, the result list's lines and the result file's text.

#include <cstdint>
#include <string>
#include <vector>

namespace img {
class CDib;
}

namespace maint {

constexpr int kInspectGroups = 10;
constexpr int kInspectPatches = 5;
constexpr int kInspectSample = 128;  // a patch is sampled over 128 x 128 pixels
constexpr int kInspectStep = 132;

// Channel means per group and patch in the image's order (blue, green, red).
using InspectionResults = uint8_t[kInspectGroups][kInspectPatches][3];

struct InspectionLayout {
  int groups = 0;  // 6, 10, or 0 for a model without a chart layout
  int patches = 0;
  int sample = 0;
  int extentX = 0;  // room needed right of the reference point
  int extentY = 0;  // and below it
  // The patches' offsets from the reference point: per group across, per patch down.
  int groupX[kInspectGroups] = {0, 3236, 3708, 7960, 8433, 12685, 13157, 17409, 17881, 21118};
  int patchY[kInspectPatches] = {0, 1181, 2362, 3543, 4133};
};
InspectionLayout InspectionLayoutOf(int model);

// Measures the groups of the layout at (x, y) into `results` (the groups beyond keep theirs).
// False when the image is not 24-bit or too small for the layout there; nothing changes then.
bool MeasureInspection(img::CDib& image, int x, int y, const InspectionLayout& layout, InspectionResults& results);

// The result list: the two charts (even and odd groups), each with its red, green and blue
// blocks; `text` gives the headings and the number format (837..842).
std::vector<std::string> InspectionListLines(const InspectionResults& results, int groups,
                                             std::string (*text)(uint32_t id));

// The result file: 30 lines of five values ("\r\n" ends), red, green and blue of the even groups
// 0..8, then of the odd groups 1..9.
std::string InspectionFileText(const InspectionResults& results);

}  // namespace maint
