#include "filters/common/BottomUpRows.h"

#include <fcntl.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <vector>

namespace flt {
namespace {

// Rows move between the format and the store in blocks of about this many bytes.
constexpr uint64_t kBlockBytes = 1 << 20;

uint64_t BlockRows(uint64_t rowBytes) { return std::max<uint64_t>(1, kBlockBytes / std::max<uint64_t>(rowBytes, 1)); }

// Turns the order of n rows in place.
void ReverseRows(uint8_t* rows, uint64_t n, uint64_t rowBytes, std::vector<uint8_t>& scratch) {
  scratch.resize(rowBytes);
  for (uint64_t a = 0, b = n; a + 1 < b; ++a, --b) {
    uint8_t* top = rows + a * rowBytes;
    uint8_t* bottom = rows + (b - 1) * rowBytes;
    std::memcpy(scratch.data(), top, rowBytes);
    std::memcpy(top, bottom, rowBytes);
    std::memcpy(bottom, scratch.data(), rowBytes);
  }
}

}  // namespace

bool CreateRowStore(const char* path, plat::TempFile* owner, File* file) {
  std::filesystem::path p(path ? path : "");
  const std::filesystem::path folder = p.has_parent_path() ? p.parent_path() : plat::TempFolder();
  if (!owner->Create(folder, "VEL", ".tmp")) return false;
  *file = File(::fcntl(owner->Fd(), F_DUPFD_CLOEXEC, 0));
  owner->Close();
  return file->IsOpen();
}

void BottomUpRows::Reset() {
  store_.Close();
  owner_.Remove();
  filled_ = false;
  error_ = FLT_OK;
}

int BottomUpRows::Fill(uint64_t rowBytes, uint64_t height, const ReadFn& read) {
  // The source's folder may not be writable: the store of a page being read goes to the
  // temporary folder.
  if (!CreateRowStore("", &owner_, &store_)) return FLT_ERR_MEMORY;
  const uint64_t block = BlockRows(rowBytes);
  std::vector<uint8_t> rows(std::min(block, height) * rowBytes);
  for (uint64_t y = 0; y < height;) {
    const auto n = static_cast<unsigned>(std::min(block, height - y));
    unsigned done = 0;
    // The bottom row comes first: a page that cannot be read to its end gives nothing.
    if (int r = read(rows.data(), n, &done)) return r;
    if (done != n) return FLT_ERR_READ;
    if (!store_.Write(rows.data(), n * rowBytes)) return FLT_ERR_MEMORY;
    y += n;
  }
  return FLT_OK;
}

int BottomUpRows::Deliver(uint8_t* rows, unsigned count, unsigned* done, uint64_t rowBytes, uint64_t height,
                          uint64_t* delivered) {
  const uint64_t n = std::min<uint64_t>(count, height - *delivered);
  const uint64_t first = height - *delivered - n;  // the highest of the rows in the file
  if (store_.ReadAt(rows, n * rowBytes, first * rowBytes) != static_cast<int64_t>(n * rowBytes)) return FLT_ERR_READ;
  std::vector<uint8_t> scratch;
  ReverseRows(rows, n, rowBytes, scratch);
  *done = static_cast<unsigned>(n);
  *delivered += n;
  return FLT_OK;
}

int BottomUpRows::Append(const char* beside, const uint8_t* rows, unsigned count, uint64_t rowBytes) {
  if (!store_.IsOpen() && !CreateRowStore(beside, &owner_, &store_)) return FLT_ERR_DATA_WRITE;
  return store_.Write(rows, count * rowBytes) ? FLT_OK : FLT_ERR_DATA_WRITE;
}

int BottomUpRows::Drain(uint64_t rowBytes, uint64_t stored, const WriteFn& write) {
  if (stored == 0) return FLT_OK;
  const uint64_t block = BlockRows(rowBytes);
  std::vector<uint8_t> rows(std::min(block, stored) * rowBytes), scratch;
  // The last rows stored are the top of the page.
  for (uint64_t end = stored; end > 0;) {
    const uint64_t n = std::min(block, end);
    if (store_.ReadAt(rows.data(), n * rowBytes, (end - n) * rowBytes) != static_cast<int64_t>(n * rowBytes))
      return FLT_ERR_DATA_WRITE;
    ReverseRows(rows.data(), n, rowBytes, scratch);
    unsigned done = 0;
    if (int r = write(rows.data(), static_cast<unsigned>(n), &done)) return r;
    end -= n;
  }
  return FLT_OK;
}

}  // namespace flt
