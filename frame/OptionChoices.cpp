/*
 * Fills a combo so that each entry carries its value as item data, and reads the selected value
 * back, so that pages deal in values and not in positions.
 */
#include "frame/OptionChoices.h"

#include "platform/core/StringTable.h"
#include "platform/ui/Dialog.h"

namespace kelda {

int FillChoiceCombo(ui::Dialog& dlg, uint32_t id, const std::vector<OptionChoice>& choices, int member,
                    bool firstWhenNone) {
  dlg.ResetItemContent(id);
  int selected = -1;
  for (size_t i = 0; i < choices.size(); ++i) {
    const int index = static_cast<int>(i);
    dlg.AddItemString(id, choices[i].text);
    dlg.SetItemData(id, index, choices[i].value);
    // With equal values the first entry wins.
    if (choices[i].value == member && selected < 0) selected = index;
  }
  // For values 0 to 4 and member 7, entry 0 is shown if firstWhenNone is set, yet -1 is returned,
  // so the caller can tell.
  dlg.SetItemSel(id, selected < 0 && firstWhenNone && !choices.empty() ? 0 : selected);
  return selected;
}

// nullopt keeps "no selection" apart from an entry whose value is 0.
std::optional<int> SelectedChoice(const ui::Dialog& dlg, uint32_t id) {
  const int index = dlg.GetItemSel(id);
  if (index < 0) return std::nullopt;
  return static_cast<int>(dlg.GetItemData(id, index));
}

std::vector<OptionChoice> StringChoices(const std::vector<std::pair<uint32_t, int>>& idsAndValues) {
  std::vector<OptionChoice> choices;
  choices.reserve(idsAndValues.size());
  for (const auto& [textId, value] : idsAndValues) choices.push_back({std::string(plat::LoadText(textId)), value});
  return choices;
}

std::vector<OptionChoice> EmphasisChoices() {
  return StringChoices({{816, 0}, {815, 1}, {813, 2}, {814, 3}});
}

}  // namespace kelda
