#pragma once
// The integer fields of the maintenance dialogs: the reading of a field's text, and the dialog
// step that reads a control, explains a refusal and puts the user back on the field.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "platform/core/Types.h"

namespace ui {
class Dialog;
}

namespace maint {

enum class IntegerFieldState {
  kNumber,
  kEmpty,       // nothing typed: 1212 unless quiet
  kMinusZero,   // "-", "-0": 1213 unless quiet
  kInvalid,     // no number, or more after it: 1213 always
  kOutOfRange,  // outside the asked range: 1118 always
};

struct IntegerField {
  IntegerFieldState state = IntegerFieldState::kEmpty;
  int value = 0;  // the number read, also when it was refused
};

// The text as the field's 32-character buffer holds it (31 characters at most). Leading blanks
// and tabs are skipped, the rest is a decimal integer followed by blanks and tabs only. A zero is
// taken only when written from a '0'. Numbers beyond the int range are invalid. A range applies
// unless min and max are both 0.
IntegerField ReadIntegerField(std::string_view text, int nMin, int nMax);

// Reads control nID of the dialog. A refusal with a message (shown through `message`) selects the
// field's whole text and focuses it; after 1212 only the focus. TRUE only for an accepted number.
BOOL GetDlgItemInteger(ui::Dialog& dlg, const std::function<void(const std::string&)>& message,
                       std::string (*text)(uint32_t id), uint32_t nID, int* pValue, BOOL bQuiet, int nMin,
                       int nMax);

}  // namespace maint
