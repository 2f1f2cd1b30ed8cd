#pragma once
// The correction values the service panel edits for the scan settings (feed distance pair,
// sensor joints, trapezoid lengths): their display in the paper unit, the reading of a typed
// length and the checks the dialogs make before they keep the values. Lengths are held in
// 1/100 mm.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace maint {

// A stored length as the field shows it: "0" for 0, else "%.2f" in mm or inch.
std::string LengthText(int hundredthsMm, bool inch);

// A typed length in 1/100 mm: a plain decimal number (ReadNumberField), inch converted to mm,
// stored as (int)(mm x 100 + 0.001). nullopt for an empty or invalid text, a negative length or
// one with no int form.
std::optional<int> ReadLength(std::string_view text, bool inch);

// The message that refuses the feed distance pair (1250), 0 when it is kept: a document distance
// of 0 needs a scanned distance of 0, otherwise (document - scanned) x 100 / document lies within
// -1..+1.
uint32_t FeedDistanceRefusal(int document, int scanned);

constexpr uint32_t kIdsBadValueText = 1213, kIdsTooSmall = 1249, kIdsTrapezoidRange = 1245, kIdsFeedRange = 1250;

// The trapezoid width field: its value and the message that refuses it (0: kept). An invalid
// text is judged by the number at its start (none: width 0).
struct WidthCheck {
  int value = 0;
  uint32_t refusal = 0;
};
WidthCheck CheckTrapezoidWidth(std::string_view text, bool inch);
// The longest side the trapezoid lengths take.
constexpr int kTrapezoidLengthMax = 99999999;
// 1245 when width and both lengths are set and the lengths differ by more than 1 % of the longer.
uint32_t TrapezoidRefusal(int width, int left, int right);

// The sensor joints: two whole values for the three-sensor models, else four signed bytes, the
// joints 1-2 and 2-3 in the left value (high, low byte) and 3-4 and 4-5 in the right one.
struct JointValues {
  int left = 0;
  int right = 0;
};
JointValues PackJoints(const int joints[4]);
void UnpackJoints(const JointValues& values, int joints[4]);
// Four joints for model codes 20..36, 41..49, 51..65; two for 18, 19, 37..40, 50; none otherwise.
int JointCountOfModel(int model);

}  // namespace maint
