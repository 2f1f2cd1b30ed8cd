/*
 * Cuts a settings-set title to the edit's limit between whole UTF-8 characters, then takes it over
 * or reports it as empty.
 */
#include "scan/ScanSaveDialog.h"

#include <algorithm>

#include "scan/ScanStrings.h"

namespace scan {
namespace {

size_t SequenceLength(unsigned char lead) {
  if (lead < 0x80) return 1;
  if ((lead & 0xE0) == 0xC0) return 2;
  if ((lead & 0xF0) == 0xE0) return 3;
  if ((lead & 0xF8) == 0xF0) return 4;
  return 1;
}

}  // namespace

std::string CScanSaveDialogData::LimitTitle(std::string_view text) {
  size_t at = 0;
  int units = 0;
  while (at < text.size()) {
    const unsigned char lead = static_cast<unsigned char>(text[at]);
    const int width = lead < 0x80 ? 1 : 2;
    // With 39 ASCII characters taken, a wider one would make 41, so it is dropped whole.
    if (units + width > kMaxTitleLength) break;
    units += width;
    at += SequenceLength(lead);
  }
  // A sequence cut short at the end of the text can carry `at` past its size.
  return std::string(text.substr(0, std::min(at, text.size())));
}

int CScanSaveDialogData::SaveTitle(std::string_view editText) {
  m_strTitle = LimitTitle(editText);
  return m_strTitle.empty() ? kIdsEnterTitle : 0;
}

}  // namespace scan
