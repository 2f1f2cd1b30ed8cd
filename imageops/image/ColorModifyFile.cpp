/*
 * Reads and writes the files that hold a colour-change list, and finds such files in a folder.
 * Loading and saving share one little-endian layout: version at byte 0, entry count at 4, the four
 * options at 8, 12, 16 and 20, then twelve-byte entries from byte 256, so a change to one side has
 * to be made in the other too. Loading sets the options only after the whole body has arrived.
 * Saving builds all the bytes in memory first and then replaces the file in one step.
 */
#include "imageops/image/ColorModifyFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <system_error>

#include "image/DataFolder.h"
#include "imageops/image/ColorModifyData.h"
#include "platform/core/AtomicFile.h"
#include "platform/core/ByteOrder.h"

namespace imgops {
namespace {

constexpr size_t kHeaderSize = 256;
constexpr size_t kEntrySize = 12;
constexpr uint32_t kVersion = 1;

// Owns the descriptor, so the early returns of LoadFile need no close. Copying is deleted because
// two owners would close the same descriptor twice.
class ReadOnlyFile {
 public:
  explicit ReadOnlyFile(const std::string& path) : fd_(::open(path.c_str(), O_RDONLY | O_CLOEXEC)) {}
  ~ReadOnlyFile() {
    if (fd_ >= 0) ::close(fd_);
  }
  ReadOnlyFile(const ReadOnlyFile&) = delete;
  ReadOnlyFile& operator=(const ReadOnlyFile&) = delete;

  bool IsOpen() const { return fd_ >= 0; }
  // -1 when the size cannot be known or the path is no regular file.
  int64_t Size() const {
    struct stat st {};
    if (::fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode)) return -1;
    return int64_t(st.st_size);
  }
  // True only when all of `size` bytes came.
  bool ReadAll(uint8_t* data, size_t size) {
    while (size > 0) {
      ssize_t got = ::read(fd_, data, size);
      // A signal can interrupt the read before a byte has moved, so that case is tried again. A
      // result of 0 is the end of the file and fails, because bytes are still owed.
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0) return false;
      data += got;
      size -= size_t(got);
    }
    return true;
  }

 private:
  int fd_;
};

bool HasExtension(const std::filesystem::path& path, std::string_view extension) {
  // The lengths are compared first because std::equal would otherwise read past the shorter text.
  // The cast to uint8_t keeps toupper defined for bytes above 127.
  std::string ext = path.extension().string();
  return ext.size() == extension.size() && std::equal(ext.begin(), ext.end(), extension.begin(), [](char a, char b) {
           return std::toupper(uint8_t(a)) == std::toupper(uint8_t(b));
         });
}

}  // namespace

int CColorModifyDataArray::LoadFile(const std::string& path) {
  RemoveAll();
  ReadOnlyFile file(path);
  if (!file.IsOpen()) return 0;
  const int64_t size = file.Size();
  std::array<uint8_t, kHeaderSize> header{};
  if (size < int64_t(kHeaderSize) || !file.ReadAll(header.data(), header.size())) return 0;
  if (plat::ReadLE32(&header[0]) != kVersion) return 0;
  // The count is checked against what the file can hold, so a stray header never makes the
  // reader run past the end or grow the list beyond the file.
  const int32_t count = int32_t(plat::ReadLE32(&header[4]));
  // Dividing the room that is left puts a bound on the count before anything is allocated: a
  // 280-byte file has 24 bytes after the header, so at most 2 entries pass. Extra bytes at the end
  // are accepted.
  if (count < 0 || int64_t(count) > (size - int64_t(kHeaderSize)) / int64_t(kEntrySize)) return 0;
  std::vector<uint8_t> body(size_t(count) * kEntrySize);
  if (!file.ReadAll(body.data(), body.size())) return 0;
  entries_.reserve(size_t(count));
  for (size_t i = 0; i < size_t(count); ++i) {
    const uint8_t* p = &body[i * kEntrySize];
    entries_.push_back({plat::ReadLE32(p), plat::ReadLE32(p + 4), int32_t(plat::ReadLE32(p + 8))});
  }
  m_bModifyOtherColor = BOOL(plat::ReadLE32(&header[8]));
  m_crOtherColor = plat::ReadLE32(&header[12]);
  m_bModifyOutOfArea = BOOL(plat::ReadLE32(&header[16]));
  m_bColorRangeAll = BOOL(plat::ReadLE32(&header[20]));
  return count;
}

int CColorModifyDataArray::SaveFile(const std::string& path) const {
  const size_t count = entries_.size();
  // Keeps the entry bytes within INT32_MAX, which also makes the count fit the int that is
  // returned.
  if (count > size_t(INT32_MAX) / kEntrySize) return 0;
  std::vector<uint8_t> bytes(kHeaderSize + count * kEntrySize, 0);
  plat::WriteLE32(&bytes[0], kVersion);
  plat::WriteLE32(&bytes[4], uint32_t(count));
  plat::WriteLE32(&bytes[8], uint32_t(m_bModifyOtherColor));
  plat::WriteLE32(&bytes[12], m_crOtherColor);
  plat::WriteLE32(&bytes[16], uint32_t(m_bModifyOutOfArea));
  plat::WriteLE32(&bytes[20], uint32_t(m_bColorRangeAll));
  for (size_t i = 0; i < count; ++i) {
    uint8_t* p = &bytes[kHeaderSize + i * kEntrySize];
    plat::WriteLE32(p, entries_[i].crBefore);
    plat::WriteLE32(p + 4, entries_[i].crAfter);
    plat::WriteLE32(p + 8, uint32_t(entries_[i].nRange));
  }
  // Written beside the old file and renamed over it: a failed write keeps the old list.
  plat::AtomicFile file;
  if (!file.Open(path) || !file.Write(bytes.data(), bytes.size()) || !file.Commit()) return 0;
  return int(count);
}

std::string GetColorModifyFolder() { return img::DataFolderPath() + "Color/"; }

std::vector<ColorModifyFileName> EnumColorModifyFiles(int& count, const std::string& folder) {
  namespace fs = std::filesystem;
  std::vector<ColorModifyFileName> files;
  std::error_code ec;
  for (fs::directory_iterator it(folder.empty() ? GetColorModifyFolder() : folder, ec), end; !ec && it != end;
       it.increment(ec)) {
    // A separate error code, so an entry whose type cannot be read does not end the walk through
    // ec; it is then judged by its extension alone.
    std::error_code typeEc;
    if (it->is_directory(typeEc) || !HasExtension(it->path(), kColorChangeExtension)) continue;
    files.push_back({it->path().string(), it->path().stem().string()});
  }
  // Directory iteration has no defined order, so the sort makes the result repeatable.
  std::sort(files.begin(), files.end(),
            [](const ColorModifyFileName& a, const ColorModifyFileName& b) { return a.path < b.path; });
  count = int(files.size());
  return files;
}

}  // namespace imgops
