#pragma once
// The colour-matching cache file "COLORCAL.DAT": the calibration page the tables were built from,
// a format byte, then per segment (the first generation's input curves and) the table, as
// big-endian 16-bit values.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>

#include "platform/core/Types.h"

namespace nk {

constexpr std::size_t kCacheHeaderSize = 65536;  // 65535 bytes of the page and the format byte
constexpr BYTE kCacheFormat1 = 0x01;
constexpr BYTE kCacheFormat2 = 0x81;
constexpr std::size_t kCacheCurveBytes = 256 * 3 * 2;
constexpr std::size_t kCacheRecordBytes = 65 * 3 * 2;  // the nodes (i0, i1, 0..64)
constexpr std::size_t kCacheTableBytes = 65 * 65 * kCacheRecordBytes;

constexpr std::size_t CacheFileSize(bool withCurves) {
  return kCacheHeaderSize + 5 * ((withCurves ? kCacheCurveBytes : 0) + kCacheTableBytes);
}
static_assert(CacheFileSize(true) == 8311966);
static_assert(CacheFileSize(false) == 8304286);

// "COLORCAL.DAT" in the per-user cache folder; empty when there is no such folder.
std::filesystem::path DefaultCacheFilePath();

// The whole file when it is a regular file of exactly `size` bytes; false otherwise.
bool ReadCacheBytes(const std::filesystem::path& path, std::size_t size, std::string& bytes);

// Whether the header belongs to the generation and to the page's calibration block.
bool CacheHeaderMatches(std::span<const BYTE> header, std::span<const BYTE> block, bool secondGeneration);

// The header for a page: its first 65535 bytes (zeros where the page is shorter), the format byte.
std::string MakeCacheHeader(std::span<const BYTE> page, BYTE format);

}  // namespace nk
