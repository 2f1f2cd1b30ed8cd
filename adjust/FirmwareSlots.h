// The nine firmware images the calibration program loads from its own folder at start-up.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <string_view>
#include <vector>

namespace adjust {

inline constexpr int kFirmwareSlotCount = 9;
// The download numbers its 64 KiB blocks and their count in one byte each.
inline constexpr uint64_t kMaxFirmwareSize = 255ull * 65536;

struct FirmwareSlot {
  bool loaded = false;
  uint32_t size = 0;
  std::vector<uint8_t> data;
};
using FirmwareSlots = std::array<FirmwareSlot, kFirmwareSlotCount>;

// The file-name pattern of a slot, without the ".X".
std::string_view FirmwareSlotPattern(int slot);

// Whether `name` matches `pattern` ('*' any run of characters), ignoring case.
bool MatchesFilePattern(std::string_view pattern, std::string_view name);

// The regular files of `folder` matching `pattern`.
std::vector<std::filesystem::path> FindFiles(const std::filesystem::path& folder, std::string_view pattern);

// Fills each slot from the one file of `folder` that matches its pattern; none or several, an
// empty, unreadable, short or oversized file leave the slot empty.
FirmwareSlots LoadFirmwareSlots(const std::filesystem::path& folder);

// The slot that serves a model code; -1 for a model without one.
int FirmwareSlotForModel(int model);

}  // namespace adjust
