/*
 * Reads the colour cache file as raw bytes, builds its header and decides whether a stored header
 * still fits the scanner. The header embeds the calibration page, so a changed calibration block
 * makes the match fail.
 */
#include "scanner/color/CalibrationCacheFile.h"

#include <algorithm>
#include <system_error>

#include "platform/core/AtomicFile.h"
#include "platform/core/KnownFolders.h"
#include "scanner/color/CalibrationBlock.h"

namespace nk {

std::filesystem::path DefaultCacheFilePath() {
  const std::filesystem::path folder = plat::CacheFolder();
  if (folder.empty()) return {};
  return folder / "COLORCAL.DAT";
}

bool ReadCacheBytes(const std::filesystem::path& path, std::size_t size, std::string& bytes) {
  std::error_code ec;
  if (path.empty() || !std::filesystem::is_regular_file(path, ec)) return false;
  // The size is checked before reading, so a file of the wrong length is never loaded.
  if (std::filesystem::file_size(path, ec) != size || ec) return false;
  if (plat::ReadFileContents(path, bytes) != plat::ReadStatus::kOk) return false;
  // Checked again because the file can change between the size query and the read.
  return bytes.size() == size;
}

bool CacheHeaderMatches(std::span<const BYTE> header, std::span<const BYTE> block, bool secondGeneration) {
  if (header.size() < kCacheHeaderSize || block.size() != kCalibrationBlockSize) return false;
  // The format byte follows the page, at index 65535. The second generation needs exactly 0x81;
  // the first needs bit 0 set and bit 7 clear.
  const BYTE format = header[kCalibrationPageSize];
  const bool formatMatches = secondGeneration ? (format & 0x7F) == 1 && (format & 0x80) != 0
                                              : (format & 0x01) != 0 && (format & 0x80) == 0;
  if (!formatMatches) return false;
  if (CalibrationBlockLength(header) != static_cast<int>(kCalibrationBlockSize)) return false;
  return std::equal(block.begin(), block.end(), header.begin() + kCalibrationBlockOffset);
}

std::string MakeCacheHeader(std::span<const BYTE> page, BYTE format) {
  std::string header(kCacheHeaderSize, '\0');
  // A longer page is cut here, so it cannot run into the format byte.
  const std::size_t n = std::min(page.size(), kCalibrationPageSize);
  std::copy_n(page.begin(), n, header.begin());
  header[kCalibrationPageSize] = static_cast<char>(format);
  return header;
}

}  // namespace nk
