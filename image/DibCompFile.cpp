/*
 * Keeps packed bytes on disk and leaves a path in memory in their place. Compress runs the base
 * codec into a buffer, or takes the source as it is for the copy codec, writes the bytes to a work
 * file and hands its path to the caller; Decompress opens that path and reverses the step. The
 * file belongs to the holder of the path: FreeData and DiscardPacked unlink it, and Clone writes a
 * second file so that two blocks do not unlink the same one. A caller sizes dst with GetMaxSize
 * before Compress.
 */
#include "image/DibCompFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <algorithm>
#include <cstring>
#include <new>
#include <string>

#include "image/ImageSettings.h"
#include "platform/core/TempFile.h"

namespace img {

namespace {

constexpr const char* kWorkFileSuffix = ".TMP";

// Moves all size bytes with ::read or ::write, which may each take a part.
template <class Buffer, class Io>
bool Transfer(Io io, int fd, Buffer* data, int64_t size) {
  while (size > 0) {
    // One call asks for at most 1 GiB, so 2.5 GiB needs at least three calls, of 1, 1 and 0.5 GiB.
    const ssize_t n = io(fd, data, static_cast<size_t>(std::min<int64_t>(size, 1 << 30)));
    if (n < 0 && errno == EINTR) continue;
    // Zero counts as failure: for a read it means that the file ended before size bytes came, and
    // going on would loop for ever.
    if (n <= 0) return false;
    data += n;
    size -= n;
  }
  return true;
}
bool WriteAll(int fd, const BYTE* data, int64_t size) { return Transfer(::write, fd, data, size); }
bool ReadAll(int fd, BYTE* data, int64_t size) { return Transfer(::read, fd, data, size); }

// Closes its descriptor on every path.
class ReadFile {
 public:
  explicit ReadFile(const char* path) : fd_(::open(path, O_RDONLY | O_CLOEXEC)) {}
  ~ReadFile() {
    if (fd_ >= 0) ::close(fd_);
  }
  ReadFile(const ReadFile&) = delete;
  ReadFile& operator=(const ReadFile&) = delete;
  int Fd() const { return fd_; }
  int64_t Size() const {
    struct stat st;
    return fstat(fd_, &st) == 0 && S_ISREG(st.st_mode) ? static_cast<int64_t>(st.st_size) : -1;
  }

 private:
  int fd_;
};

bool MakeWorkFile(plat::TempFile& file) {
  return file.Create(CImageSettings::WorkFileDirectory(), CImageSettings::GetWorkFilePrefix(), kWorkFileSuffix);
}

bool CopyFile(int from, int to) {
  BYTE buffer[1 << 16];
  for (;;) {
    const ssize_t n = ::read(from, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) return true;
    if (!WriteAll(to, buffer, n)) return false;
  }
}

// The path held in packed data, or null when it has no NUL within its length.
const char* PathOf(const BYTE* packed, int64_t size) {
  // A lone NUL would be an empty path, and finding the NUL first keeps later string calls inside
  // the block.
  if (!packed || size <= 1 || !std::memchr(packed, 0, static_cast<size_t>(size))) return nullptr;
  return reinterpret_cast<const char*>(packed);
}

}  // namespace

CDibCompFile::CDibCompFile(int codecId) : CDibComp(codecId) {}

CDibCompFile::~CDibCompFile() { FreeData(); }

const char* CDibCompFile::GetPath() const { return data_ ? PathOf(data_.get(), packedSize_) : nullptr; }

void CDibCompFile::FreeData() {
  // The path lies in data_, so the file is unlinked before the data go.
  if (const char* path = GetPath()) ::unlink(path);
  data_.reset();
}

void CDibCompFile::DiscardPacked(const BYTE* packed, int64_t size) {
  if (const char* path = PathOf(packed, size)) ::unlink(path);
}

int64_t CDibCompFile::GetMaxSize(int lines, int lineBytes) const {
  const int64_t bound = CDibComp::GetMaxSize(lines, lineBytes);
  // A bound of 0 stays 0, so a refused size does not look like 4096 usable bytes.
  return bound > 0 ? bound + kPathRoom : 0;
}

int64_t CDibCompFile::Compress(BYTE* dst, const BYTE* src, int lines, int width, int lineBytes) {
  if (!dst || !src) return 0;
  const BYTE* bytes = src;
  int64_t size = CDataComp::BlockBytes(lines, lineBytes);
  std::unique_ptr<BYTE[]> packed;
  if ((codecId_ & 0xFF) != kCodecCopy) {
    const int64_t bound = CDibComp::GetMaxSize(lines, lineBytes);
    if (bound <= 0) return 0;
    packed.reset(new (std::nothrow) BYTE[static_cast<size_t>(bound)]);
    if (!packed) return 0;
    size = CDibComp::Compress(packed.get(), src, lines, width, lineBytes);
    bytes = packed.get();
  }
  if (size <= 0) return 0;

  plat::TempFile file;
  if (!MakeWorkFile(file)) return 0;
  const std::string path = file.Path().string();
  // A path of 4095 characters and its NUL just fit; a longer one is refused before anything is
  // written.
  if (static_cast<int64_t>(path.size()) + 1 > kPathRoom) return 0;
  if (!WriteAll(file.Fd(), bytes, size)) return 0;  // the half-written file goes with `file`
  file.Close();
  std::memcpy(dst, path.c_str(), path.size() + 1);
  // Keep comes last: until dst holds the path, an early return must still take the file away.
  file.Keep();
  return static_cast<int64_t>(path.size()) + 1;
}

int64_t CDibCompFile::Decompress(BYTE* dst, const BYTE* packed, int lines, int width, int lineBytes,
                                 int64_t packedLen) const {
  const char* path = PathOf(packed, packedLen);
  if (!dst || !path) return 0;
  ReadFile file(path);
  if (file.Fd() < 0) return 0;
  const int64_t size = file.Size();
  if (size <= 0) return 0;
  if ((codecId_ & 0xFF) == kCodecCopy) {
    // The plain copy must have the block's exact size, since it is read straight into dst.
    if (size != CDataComp::BlockBytes(lines, lineBytes) || !ReadAll(file.Fd(), dst, size)) return 0;
    return size;
  }
  if (size > CDibComp::GetMaxSize(lines, lineBytes)) return 0;
  std::unique_ptr<BYTE[]> buffer(new (std::nothrow) BYTE[static_cast<size_t>(size)]);
  if (!buffer || !ReadAll(file.Fd(), buffer.get(), size)) return 0;
  return CDibComp::Decompress(dst, buffer.get(), lines, width, lineBytes, size);
}

std::unique_ptr<CDibComp> CDibCompFile::Clone() const {
  auto copy = std::make_unique<CDibCompFile>(codecId_);
  CopyGeometryTo(*copy);
  const char* path = GetPath();
  if (!path) return copy;
  plat::TempFile file;
  if (!MakeWorkFile(file)) throw std::bad_alloc();
  ReadFile source(path);
  if (source.Fd() < 0 || !CopyFile(source.Fd(), file.Fd())) throw std::bad_alloc();
  file.Close();
  const std::string newPath = file.Path().string();
  copy->data_ = NewPacked(static_cast<int64_t>(newPath.size()) + 1);
  std::memcpy(copy->data_.get(), newPath.c_str(), newPath.size() + 1);
  // PathOf looks for the NUL within packedSize_, so the copy finds its file only once this length
  // is set.
  copy->packedSize_ = static_cast<int64_t>(newPath.size()) + 1;
  file.Keep();
  return copy;
}

}  // namespace img
