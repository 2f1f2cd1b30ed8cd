#pragma once
// The choice combos of the option pages: each entry a text with its value as item data, the
// entry of the member's value selected.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace ui {
class Dialog;
}

namespace kelda {

struct OptionChoice {
  std::string text;
  int value;
};

// Empties the combo and fills it in order; selects the entry whose value is `member` and returns
// its index, or -1 when no entry has that value: then the first entry is selected when asked,
// else none. The member is not changed.
int FillChoiceCombo(ui::Dialog& dlg, uint32_t id, const std::vector<OptionChoice>& choices, int member,
                    bool firstWhenNone = false);
// The value of the selected entry; nullopt when none is selected.
std::optional<int> SelectedChoice(const ui::Dialog& dlg, uint32_t id);

// Texts of the string table with their values.
std::vector<OptionChoice> StringChoices(const std::vector<std::pair<uint32_t, int>>& idsAndValues);
// The display emphasis of the View and Thumbnail pages: default, none, dark, light.
std::vector<OptionChoice> EmphasisChoices();

}  // namespace kelda
