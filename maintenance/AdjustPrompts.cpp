/*
 * Maps a prompt step to a string id through a table built at compile time, and fills the joint or
 * grid numbers into the text. The step ranges in PromptText must agree with those in MakeTable,
 * since they decide which texts receive numbers.
 */
#include "maintenance/AdjustPrompts.h"

#include <array>

#include "maintenance/AdjustStrings.h"
#include "platform/core/Format.h"

namespace maint {
namespace {

// The 142 string ids by step.
constexpr std::array<uint32_t, kPromptSteps> MakeTable() {
  std::array<uint32_t, kPromptSteps> t{};
  t[0] = kIdsIdlePrompt;
  t[1] = 1538;
  t[2] = 1539;
  t[3] = 1540;
  for (int s = 4; s <= 11; ++s) t[s] = (s % 2 == 0) ? 1541 : 1542;
  for (int s = 12; s <= 19; ++s) t[s] = (s % 2 == 0) ? 1588 : 1589;
  for (int s = 20; s <= 27; ++s) t[s] = (s % 2 == 0) ? 1590 : 1591;
  t[28] = 1543;
  for (int s = 29; s <= 128; ++s) t[s] = 1546;
  t[129] = 1548;
  t[130] = 1565;
  t[131] = 1566;
  t[132] = 1564;
  t[133] = 1575;
  t[134] = 1579;
  t[135] = 1576;
  for (int s = 136; s <= 141; ++s) t[s] = 1581 + static_cast<uint32_t>(s - 136);
  return t;
}
constexpr std::array<uint32_t, kPromptSteps> kTable = MakeTable();

}  // namespace

uint32_t PromptStringId(int step) { return step >= 0 && step < kPromptSteps ? kTable[step] : 0; }

std::string PromptText(int step) {
  const uint32_t id = PromptStringId(step);
  if (id == 0) return {};
  const std::string text = AdjustText(id);
  // The joints of two sensors: the pair of the step's joint.
  auto joint = [&](int first) {
    // Two steps share a joint: steps 6 and 7 with first 4 both give n = 1 and the numbers 2 and 3.
    const int n = (step - first) / 2;
    return plat::Format(text, n + 1, n + 2);
  };
  if (step >= 4 && step <= 11) return joint(4);
  if (step >= 12 && step <= 19) return joint(12);
  if (step >= 20 && step <= 27) return joint(20);
  if (step >= 29 && step <= 128) {
    // Steps 29 to 128 walk a grid of 5 rows of 20. Step 50 gives c = 21, so the numbers are 2 and
    // 2.
    const int c = step - 29;
    return plat::Format(text, c % 20 + 1, c / 20 + 1);
  }
  return text;
}

}  // namespace maint
