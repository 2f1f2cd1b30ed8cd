#pragma once
// The step prompts of the point-picking maintenance dialogs: step 0 is the idle text, steps 1 to
// 141 name the point the user is to pick in the chart.

#include <cstdint>
#include <string>

namespace maint {

constexpr int kPromptSteps = 142;
constexpr int kPromptIdle = 0;

// The string id of a step (0..141); 0 for a step outside the table.
uint32_t PromptStringId(int step);
// The shown text of a step with its numbers filled in; empty outside the table.
std::string PromptText(int step);

}  // namespace maint
