/*
 * Finds firmware image files in a folder by name pattern and reads them into a fixed array of
 * slots. LoadFirmwareSlots drives the work: FindFiles walks the folder and tests names with Match,
 * and ReadSlot loads a single hit. A slot number is an index into kPatterns, and
 * FirmwareSlotForModel returns that same index, so the table order and the model ranges must
 * change together.
 */
#include "adjust/FirmwareSlots.h"

#include <cctype>
#include <fstream>
#include <system_error>

namespace adjust {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kPatterns[kFirmwareSlotCount] = {
    "DTFYK", "DTFYK9", "KH977", "KR_RKQ677*", "KR_RKNK*", "KR_KH917*", "KR_RKQ847*", "KR_RKQ867*", "KR_RKQ887*"};

bool SameChar(char a, char b) {
  return std::toupper(static_cast<unsigned char>(a)) == std::toupper(static_cast<unsigned char>(b));
}

// Keeps one backtrack point: on a mismatch the latest '*' swallows one more character and matching
// resumes just behind it. "KR_RKNK*.X" against "kr_rknk12.x" fails at '1' and '2', then fits ".x".
// The whole name must match, so "DTFYK.X" does not accept "DTFYK9.X".
bool Match(std::string_view p, std::string_view n) {
  size_t pi = 0, ni = 0, star = std::string_view::npos, back = 0;
  while (ni < n.size()) {
    if (pi < p.size() && p[pi] == '*') {
      star = pi++;
      back = ni;
    } else if (pi < p.size() && SameChar(p[pi], n[ni])) {
      ++pi;
      ++ni;
    } else if (star != std::string_view::npos) {
      pi = star + 1;
      ni = ++back;
    } else {
      return false;
    }
  }
  while (pi < p.size() && p[pi] == '*') ++pi;
  return pi == p.size();
}

FirmwareSlot ReadSlot(const fs::path& file) {
  FirmwareSlot slot;
  std::error_code ec;
  const auto size = fs::file_size(file, ec);
  // The upper limit also guarantees that the size fits the uint32_t stored below.
  if (ec || size == 0 || size > kMaxFirmwareSize) return slot;
  std::ifstream in(file, std::ios::binary);
  if (!in) return slot;
  std::vector<uint8_t> data(size);
  in.read(reinterpret_cast<char*>(data.data()), static_cast<std::streamsize>(size));
  if (static_cast<uint64_t>(in.gcount()) != size) return slot;
  slot.loaded = true;
  slot.size = static_cast<uint32_t>(size);
  slot.data = std::move(data);
  return slot;
}

}  // namespace

std::string_view FirmwareSlotPattern(int slot) {
  return slot >= 0 && slot < kFirmwareSlotCount ? kPatterns[slot] : std::string_view{};
}

bool MatchesFilePattern(std::string_view pattern, std::string_view name) { return Match(pattern, name); }

std::vector<fs::path> FindFiles(const fs::path& folder, std::string_view pattern) {
  std::vector<fs::path> found;
  std::error_code ec;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    // A separate error code, so one entry whose type cannot be read is skipped without ending the
    // walk.
    std::error_code typeEc;
    if (!it->is_regular_file(typeEc)) continue;
    if (Match(pattern, it->path().filename().string())) found.push_back(it->path());
  }
  return found;
}

FirmwareSlots LoadFirmwareSlots(const fs::path& folder) {
  FirmwareSlots slots;
  for (int i = 0; i < kFirmwareSlotCount; ++i) {
    const auto files = FindFiles(folder, std::string(kPatterns[i]) + ".X");
    // With two candidates there is no rule for choosing, so the slot stays unloaded.
    if (files.size() == 1) slots[i] = ReadSlot(files.front());
  }
  return slots;
}

int FirmwareSlotForModel(int m) {
  if (m >= 18 && m <= 23) return 0;
  if ((m >= 24 && m <= 40) || m == 43 || m == 44) return 1;
  if (m == 45) return 2;
  if (m == 46) return 3;
  if (m >= 48 && m <= 56) return 4;
  if (m == 58) return 5;
  // Models 61, 62 and 63 take slots 6, 7 and 8.
  if (m >= 61 && m <= 63) return 6 + (m - 61);
  return -1;
}

}  // namespace adjust
