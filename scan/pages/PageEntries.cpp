#include "scan/pages/PageEntries.h"

#include <charconv>
#include <cmath>
#include <type_traits>

#include "platform/ui/Prompter.h"
#include "scan/ScanStrings.h"
#include "scan/pages/ScanOptionTabCtrl.h"
#include "scan/pages/ScanPage.h"

namespace scan {
namespace {

constexpr uint32_t kMessageStyle = ui::MB_OK | ui::MB_ICONEXCLAMATION;
constexpr int kIdsEnterInteger = 1119;
constexpr int kIdsEnterIntegerRange = 1118;
constexpr int kIdsEnterValueRange = 1297;
// Characters of an entry the readers look at.
constexpr size_t kEntryChars = 31;

bool Blank(char c) { return c == ' ' || c == '\t'; }

// What a reader makes of an entry's text, in the C locale whatever the desktop's.
enum class Reading { kEmpty, kQuietNone, kNoNumber, kNumber, kOutOfRange };

template <typename T>
Reading ReadNumber(std::string text, T* value) {
  if (text.size() > kEntryChars) text.resize(kEntryChars);
  if (text.empty()) return Reading::kEmpty;
  size_t i = 0;
  while (i < text.size() && Blank(text[i])) ++i;
  const char* first = text.data() + i;
  const char* last = text.data() + text.size();
  const char* digits = first;
  if (digits < last && *digits == '+') ++digits;
  T read{};
  const std::from_chars_result r = std::from_chars(digits, last, read);
  const bool beyond = r.ec == std::errc::result_out_of_range;
  const char* end = r.ec == std::errc() || beyond ? r.ptr : digits;
  if (!beyond && (r.ec != std::errc() || read == T{}) && (first == last || *first != '0')) {
    // Nothing that reads as a number: a lone sign may still become one.
    return first < last && *first == '-' ? Reading::kQuietNone : Reading::kNoNumber;
  }
  while (end < last && Blank(*end)) ++end;
  if (end != last) return Reading::kNoNumber;
  if constexpr (std::is_floating_point_v<T>) {
    if (beyond || !std::isfinite(read)) return Reading::kOutOfRange;
  } else if (beyond) {
    return Reading::kOutOfRange;
  }
  *value = read;
  return Reading::kNumber;
}

// The message of a refused entry, then the page in front, the text selected and focused.
void RefuseEntry(CScanPage& dlg, uint32_t id, int page, const std::string& message) {
  ui::MessageBox(message, kMessageStyle);
  if (page != -1 && dlg.m_pTabCtrl) dlg.m_pTabCtrl->SelectPage(page);
  dlg.SelectItemText(id);
  dlg.FocusItem(id);
}

// Both readers: the number of the entry's text, times `scale` for a length.
template <typename T>
BOOL ReadEntry(CScanPage& dlg, uint32_t id, int page, BOOL quiet, T* value, T min, T max,
               const std::string& rangeMessage, double scale) {
  T read{};
  const bool ranged = !(min == 0 && max == 0);
  const std::string noNumber = std::string(ScanStrings().Get(kIdsEnterInteger));
  switch (ReadNumber(dlg.GetItemText(id), &read)) {
    case Reading::kEmpty:
    case Reading::kQuietNone:
      // Text that may still become a number is refused only when read strictly.
      if (!quiet) RefuseEntry(dlg, id, page, noNumber);
      return FALSE;
    case Reading::kNoNumber:
      RefuseEntry(dlg, id, page, noNumber);
      return FALSE;
    case Reading::kOutOfRange:
      // Beyond what the type holds, or not finite: out of any range, never wrapped.
      RefuseEntry(dlg, id, page, ranged ? rangeMessage : noNumber);
      return FALSE;
    case Reading::kNumber:
      break;
  }
  if constexpr (std::is_floating_point_v<T>) read *= scale;
  if (ranged && (read < min || read > max)) {
    RefuseEntry(dlg, id, page, rangeMessage);
    return FALSE;
  }
  *value = read;
  return TRUE;
}

}  // namespace

double InchHundredths(double mm) { return std::floor(mm * 100 / 25.4) / 100; }

std::string FixedTwo(double value) {
  char buffer[64];
  const std::to_chars_result r = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 2);
  return r.ec == std::errc() ? std::string(buffer, r.ptr) : std::string();
}

BOOL ReadIntegerEntry(CScanPage& page, uint32_t id, int tabIndex, BOOL quiet, int* value, int min, int max) {
  return ReadEntry(page, id, tabIndex, quiet, value, min, max, ScanStrings().Format(kIdsEnterIntegerRange, min, max),
                   1);
}

BOOL ReadLengthEntry(CScanPage& page, uint32_t id, int tabIndex, BOOL quiet, double* value, double min, double max,
                     int paperUnit) {
  const bool inch = paperUnit == 1;
  const std::string range =
      ScanStrings().Format(kIdsEnterValueRange, inch ? InchHundredths(min) : min, inch ? InchHundredths(max) : max);
  return ReadEntry(page, id, tabIndex, quiet, value, min, max, range, inch ? 25.4 : 1.0);
}

}  // namespace scan
