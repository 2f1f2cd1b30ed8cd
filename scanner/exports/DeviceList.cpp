/*
 * Keeps a list of scanner records whose model text equals a description in a fixed table. Adding a
 * record makes a zero-filled copy and hands it to the matching step, which looks for a row that
 * both equals the text and passes the current filter mask. A match rewrites the model text, may
 * change the interface number, and lets the copy into the list; a record without one is dropped.
 * The filter counts only at the moment of adding, so set it before filling the list. Records
 * already listed are not matched again when it changes.
 */
#include "scanner/exports/DeviceList.h"

#include <cstddef>
#include <cstring>
#include <new>

namespace nk {
namespace {

// One row maps the full description a device reports to the short model name that replaces it,
// with the interface the model offers and the mask bits that decide which filters let it through.
struct DescriptionRow {
  const char* description;
  const char* model;
  uint16_t interfaceNumber;
  uint32_t mask;
};

// Mask bits: 0x01 every supported device, 0x02 the maker's current devices, 0x04 one further model
// of the maker, 0x08 a variant description, 0x10 and 0x20 the two partner brands.
constexpr DescriptionRow kDescriptions[] = {
    {"Ubo JK688-74", "JK688-74", 4, 0x21},
    {"Ubo JK687-74", "JK687-74", 4, 0x21},
    {"Veltrane RKQ887-75", "RKQ887-75", 6, 0x03},
    {"Veltrane RKQ867-75", "RKQ867-75", 4, 0x03},
    {"Veltrane RKQ847-75", "RKQ847-75", 4, 0x03},
    {"HUX H492KR", "H492KR", 4, 0x11},
    {"HUX H440KR", "H440KR", 4, 0x11},
    {"Veltrane KH917-75", "KH917-75", 4, 0x03},
    {"Ubo JK677-74", "JK677-74", 4, 0x21},
    {"Veltrane RK847-44jZ", "RK847-44jZ", 6, 0x03},
    {"Veltrane RK847-44jZ-GTY", "RK847-44jZ-GTY", 6, 0x03},
    {"Veltrane RK847-73jZ-GTY", "RK847-73jZ-GTY", 6, 0x03},
    {"Veltrane NK947-44jZ", "NK947-44jZ", 6, 0x03},
    {"Veltrane NK947-44jZ-GTY", "NK947-44jZ-GTY", 6, 0x03},
    {"Veltrane NK947-GTY-EK", "NK947-GTY-EK", 6, 0x03},
    {"Veltrane NK947-GTY-BR-EK", "NK947-GTY-BR-EK", 6, 0x03},
    {"Veltrane RK347-44jZ", "RK347-44jZ", 6, 0x03},
    {"Veltrane RK347-44jZ-GTY", "RK347-44jZ-GTY", 6, 0x03},
    {"Veltrane RKQ677-75", "RKQ677-75", 4, 0x23},
    {"HUX H443", "H443", 4, 0x11},
    {"Veltrane KH977-75", "KH977-75", 4, 0x13},
    {"********", "KH977-75", 4, 0x11},
    {"HUX H478KH", "H478KH", 4, 0x11},
    {"HUX H478KR", "H478KR", 4, 0x11},
    {"Veltrane KE677", "KE677", 4, 0x01},
    {"Veltrane KE677-R", "KE677-R", 4, 0x01},
    {"Veltrane RK877-73jZ", "RK877-73jZ", 6, 0x03},
    {"Veltrane RK877-73jZ-GTY", "RK877-73jZ-GTY", 6, 0x03},
    {"Veltrane NK977-73jZ", "NK977-73jZ", 6, 0x03},
    {"Veltrane NK977-73jZ-GTY", "NK977-73jZ-GTY", 6, 0x03},
    {"Veltrane WL5977Z", "WL5977Z", 6, 0x05},
    {"Veltrane RK877-44", "RK877-44", 4, 0x03},
    {"Veltrane RK877-44jZ", "RK877-44jZ", 6, 0x03},
    {"Veltrane RK877-44GTY", "RK877-44GTY", 4, 0x03},
    {"Veltrane RK877-44jZ-GTY", "RK877-44jZ-GTY", 6, 0x03},
    {"Veltrane RK377-44", "RK377-44", 4, 0x03},
    {"Veltrane RK377-44jZ", "RK377-44jZ", 6, 0x03},
    {"Veltrane RK377-44GTY", "RK377-44GTY", 4, 0x03},
    {"Veltrane RK377-44jZ-GTY", "RK377-44jZ-GTY", 6, 0x03},
    {"Veltrane NK977-44", "NK977-44", 4, 0x03},
    {"Veltrane NK977-44jZ", "NK977-44jZ", 6, 0x03},
    {"Veltrane NK977-44GTY", "NK977-44GTY", 4, 0x03},
    {"Veltrane NK977-44jZ-GTY", "NK977-44jZ-GTY", 6, 0x03},
    {"Veltrane NK977-44-DBE", "NK977-44GTY", 4, 0x09},
    {"Veltrane RK277-73", "RK277-73", 4, 0x03},
    {"Veltrane RK277-73jZ", "RK277-73jZ", 6, 0x03},
    {"Veltrane RK677-47", "RK677-47", 4, 0x03},
    {"Veltrane RK677-47jZ", "RK677-47jZ", 6, 0x03},
    {"Veltrane RK277-47", "RK277-47", 4, 0x03},
    {"Veltrane RK277-47jZ", "RK277-47jZ", 6, 0x03},
};

// Stops the build when a row is lost or added without this count being changed too.
static_assert(sizeof kDescriptions / sizeof kDescriptions[0] == 50);

// Everything in front of `reserved`. GetAt copies just this much, so the caller's reserved bytes
// keep what they held.
constexpr size_t kCopiedBytes = offsetof(NKDeviceInfo, reserved);

// Texts longer than their field are cut to fit with their terminator.
void CopyText(char* out, size_t size, const char* text) {
  // At most size - 1 bytes are read, so a source field of the same size may lack its terminator;
  // `size` must be at least 1. With size 8, "KH917-75" gives n = 7 and is stored as "KH917-7" and
  // one zero.
  const size_t n = strnlen(text, size - 1);
  std::memcpy(out, text, n);
  // Zeroes the whole tail, not just one terminator, so no bytes of a longer earlier text stay
  // behind a shorter one.
  std::memset(out + n, 0, size - n);
}

}  // namespace

// The starting mask 0x02 passes a row such as RKQ887-75 (0x03) and refuses KE677 (0x01) or
// JK688-74 (0x21) until SetFilter changes it.
CDeviceList::CDeviceList() : filter_{sizeof(NKDeviceFilter), NK_DEVICE_FILTER_SIGNATURE, 0x02, {}} {}

int32_t CDeviceList::Add(const NKDeviceInfo& record) {
  // Works on a copy because MatchModel rewrites its argument; the caller's record stays as it was.
  // Fields not copied here stay zero.
  NKDeviceInfo copy{};
  copy.valid = record.valid;
  copy.interfaceNumber = record.interfaceNumber;
  CopyText(copy.vendor, sizeof copy.vendor, record.vendor);
  CopyText(copy.model, sizeof copy.model, record.model);
  CopyText(copy.localName, sizeof copy.localName, record.localName);
  if (MatchModel(copy) != NK_OK) return NK_ERR_NO_SCANNER;
  try {
    // Duplicates are not looked for: the same device added twice is listed twice. If the vector
    // cannot grow, the list is unchanged.
    records_.push_back(copy);
  } catch (const std::bad_alloc&) {
    return NK_ERR_MEMORY;
  }
  return NK_OK;
}

int32_t CDeviceList::GetAt(uint32_t index, NKDeviceInfo* out) const {
  // The index is unsigned, so a negative number passed by a caller becomes a huge one and is
  // refused here as well.
  if (!out || index >= records_.size()) return NK_ERR_ARGUMENT;
  std::memcpy(out, &records_[index], kCopiedBytes);
  return NK_OK;
}

int32_t CDeviceList::MatchModel(NKDeviceInfo& record) const {
  for (const DescriptionRow& row : kDescriptions) {
    if (std::strncmp(record.model, row.description, sizeof record.model) != 0) continue;
    // A row that fails the filter does not end the search; a later row with the same description
    // could still match. One shared bit is enough.
    if ((row.mask & filter_.brandMask) == 0) continue;
    // The text is now a model name and no longer the description, so matching the same record a
    // second time would normally find nothing. "Veltrane NK977-44-DBE" becomes "NK977-44GTY", a
    // name it shares with another row.
    CopyText(record.model, sizeof record.model, row.model);
    // The interface is only ever raised from plain USB to USB with network, and only for rows that
    // offer it; a record with another interface number keeps it.
    if (record.interfaceNumber == NK_INTERFACE_STI_USB && row.interfaceNumber == NK_INTERFACE_STI_USB_NETWORK)
      record.interfaceNumber = NK_INTERFACE_STI_USB_NETWORK;
    return NK_OK;
  }
  return NK_ERR_NO_SCANNER;
}

}  // namespace nk
