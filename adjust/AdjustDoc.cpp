/*
 * Keeps the settings, the firmware images and the column selection beside the scanned pages. The
 * selection is a packed bitmap with a running count, and the count stays right because changes go
 * through the methods here. AllocDataBuffer must set the width first; until then no column is in
 * range and selections are ignored.
 */
#include "adjust/AdjustDoc.h"

#include <algorithm>

#include "adjust/AdjustCommands.h"
#include "adjust/AdjustStrings.h"

namespace adjust {

CAdjustDoc::CAdjustDoc() = default;
CAdjustDoc::~CAdjustDoc() = default;

void CAdjustDoc::LoadSettings(const plat::Profile& profile, const std::string& computerName,
                              const std::filesystem::path& programFolder) {
  settings = LoadScanSettings(profile);
  settings.computerName = ComputerNameFromHost(computerName);
  // The title is set again after loading, as it is after clearing and saving, so the caption keeps
  // the program's name.
  SetTitle(kDocTitle);
  firmware = LoadFirmwareSlots(programFolder);
}

bool CAdjustDoc::SaveSettings(plat::Profile& profile) const { return WriteScanSettings(profile, settings); }

void CAdjustDoc::DeleteContents() {
  for (auto& page : m_pages) page.Reset();
  m_pages.clear();
  m_nCurrentPage = -1;
  m_nPageCount = 0;
  m_nSelectedCount = 0;
  SetTitle(kDocTitle);
  SetModifiedFlag(FALSE);
}

BOOL CAdjustDoc::SaveAs() {
  const BOOL saved = OnFileSaveAs();
  SetTitle(kDocTitle);
  return saved;
}

int CAdjustDoc::GetSensorCount() const { return adjust::GetSensorCount(settings.model); }

const FirmwareSlot* CAdjustDoc::FirmwareForModel() const {
  const int slot = FirmwareSlotForModel(settings.model);
  // The pointer leads into this document's own slots, so it must not outlive the document.
  return slot >= 0 && firmware[slot].loaded ? &firmware[slot] : nullptr;
}

void CAdjustDoc::AllocDataBuffer(int columns) {
  columns_ = std::max(columns, 0);
  // Rounds up to whole bytes: 10 columns take 2 bytes. A negative width counts as 0.
  bitmap_.assign((static_cast<size_t>(columns_) + 7) / 8, 0);
  selectedColumns_ = 0;
}

void CAdjustDoc::ClearDataBuffer() {
  std::fill(bitmap_.begin(), bitmap_.end(), 0);
  selectedColumns_ = 0;
}

void CAdjustDoc::SetColumnSelected(int column, bool selected) {
  if (column < 0 || column >= columns_) return;
  uint8_t& byte = bitmap_[column / 8];
  // Column 10 is in byte 1 with the mask 0x80 >> 2, which is 0x20.
  const uint8_t bit = static_cast<uint8_t>(0x80 >> (column % 8));
  // Leaving when nothing changes keeps the count exact on repeated calls, and lets the XOR below
  // serve for both setting and clearing.
  if (((byte & bit) != 0) == selected) return;
  byte ^= bit;
  selectedColumns_ += selected ? 1 : -1;
}

bool CAdjustDoc::IsColumnSelected(int column) const {
  if (column < 0 || column >= columns_) return false;
  return (bitmap_[column / 8] & (0x80 >> (column % 8))) != 0;
}

}  // namespace adjust
