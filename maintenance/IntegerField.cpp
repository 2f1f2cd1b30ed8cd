/*
 * Turns the text of a dialog control into a checked integer in two stages. ReadIntegerField
 * classifies the text without touching any window, and GetDlgItemInteger turns the resulting state
 * into a message, a focus change and a BOOL. The order of the tests decides which state wins when
 * a text has several defects.
 */
#include "maintenance/IntegerField.h"

#include <cerrno>
#include <climits>
#include <cstdlib>

#include "maintenance/AdjustStrings.h"
#include "platform/core/Format.h"
#include "platform/ui/Dialog.h"

namespace maint {
namespace {

constexpr size_t kFieldChars = 31;
constexpr uint32_t kIdsIntegerRange = 1118;

bool Blank(char c) { return c == ' ' || c == '\t'; }

}  // namespace

IntegerField ReadIntegerField(std::string_view text, int nMin, int nMax) {
  IntegerField out;
  const std::string s(text.substr(0, kFieldChars));
  if (s.empty()) return out;
  size_t start = 0;
  while (start < s.size() && Blank(s[start])) ++start;
  const char* begin = s.c_str() + start;
  char* end = nullptr;
  // strtol sets errno on overflow but does not clear it on success, so a stale ERANGE would get a
  // good number refused.
  errno = 0;
  const long number = std::strtol(begin, &end, 10);
  const bool overflow = errno == ERANGE || number < INT_MIN || number > INT_MAX;
  out.value = overflow ? 0 : static_cast<int>(number);
  // "-", "-0" and also "-abc" end here, because this test comes before the one for trailing
  // characters.
  if (number == 0 && *begin == '-') {
    out.state = IntegerFieldState::kMinusZero;
    return out;
  }
  // strtol also returns 0 when it finds no digits, so the first character decides: blanks alone,
  // "abc" and "+0" are refused, "007" is not.
  if (number == 0 && *begin != '0') {
    out.state = IntegerFieldState::kInvalid;
    return out;
  }
  for (const char* p = end; *p; ++p) {
    if (!Blank(*p)) {
      out.state = IntegerFieldState::kInvalid;
      return out;
    }
  }
  if (overflow) {
    out.state = IntegerFieldState::kInvalid;
    return out;
  }
  if (!(nMin == 0 && nMax == 0) && (out.value < nMin || out.value > nMax)) {
    out.state = IntegerFieldState::kOutOfRange;
    return out;
  }
  out.state = IntegerFieldState::kNumber;
  return out;
}

BOOL GetDlgItemInteger(ui::Dialog& dlg, const std::function<void(const std::string&)>& message,
                       std::string (*text)(uint32_t id), uint32_t nID, int* pValue, BOOL bQuiet, int nMin,
                       int nMax) {
  if (!dlg.HasItem(nID)) return FALSE;
  const IntegerField field = ReadIntegerField(dlg.GetItemText(nID), nMin, nMax);
  // Written for refused numbers too (0 after an overflow), so the caller must go by the return
  // value.
  if (pValue && field.state != IntegerFieldState::kEmpty) *pValue = field.value;
  bool shown = false;
  switch (field.state) {
    case IntegerFieldState::kNumber: return TRUE;
    case IntegerFieldState::kEmpty:
      if (!bQuiet) {
        message(text(kIdsEnterValue));
        dlg.FocusItem(nID);
      }
      return FALSE;
    case IntegerFieldState::kMinusZero:
      if (!bQuiet) {
        message(text(kIdsBadValue));
        shown = true;
      }
      break;
    case IntegerFieldState::kInvalid:
      message(text(kIdsBadValue));
      shown = true;
      break;
    case IntegerFieldState::kOutOfRange:
      message(plat::Format(text(kIdsIntegerRange).c_str(), nMin, nMax));
      shown = true;
      break;
  }
  if (shown) {
    dlg.SelectItemText(nID);
    dlg.FocusItem(nID);
  }
  return FALSE;
}

}  // namespace maint
