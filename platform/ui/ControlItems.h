#pragma once
// What the standard controls carry beyond their texts: item data on list and combo rows, tab
// items with a parameter and the display area under their row, slider steps and ticks; and
// messages posted to a dialog (a command, a close) that arrive when the loop next runs.

#include <cstdint>
#include <string_view>

#include "platform/core/Types.h"

namespace ui {

class Dialog;
class Window;

// Item data of row `index` of a list or combo control (0 for a row without): the dialog's own
// SetItemData and GetItemData, for code that holds the dialog by reference.
void SetItemData(Dialog& dlg, uint32_t id, int index, intptr_t data);
intptr_t GetItemData(const Dialog& dlg, uint32_t id, int index);

// A tab control (a template's Tab control, or the window that adopted it): items with a title
// and a parameter.
int InsertTabItem(Window& tab, int index, std::string_view text, intptr_t param);
intptr_t GetTabItemParam(const Window& tab, int index);
int GetTabItemCount(const Window& tab);
int GetTabCurSel(const Window& tab);
// Selects quietly: no selection-change notification.
void SetTabCurSel(Window& tab, int index);
// The display area of a window rectangle of the control (the part under the row of tabs).
RECT TabDisplayRect(const Window& tab, const RECT& window);

// A slider's arrow-key and page steps and its ticks (every `tickFrequency` positions; 0: none).
void SetSliderSteps(Dialog& dlg, uint32_t id, int line, int page, int tickFrequency);
int GetSliderLineSize(const Dialog& dlg, uint32_t id);
int GetSliderPageSize(const Dialog& dlg, uint32_t id);
int GetSliderTickFrequency(const Dialog& dlg, uint32_t id);

// Posted: the dialog's OnCommand(id, BN_CLICKED), or a close request (OnClose, then OnCancel
// when it was not refused), when the event loop next runs; nothing when the dialog went before.
void PostDialogCommand(Dialog& dlg, uint32_t id);
void PostClose(Dialog& dlg);

}  // namespace ui
