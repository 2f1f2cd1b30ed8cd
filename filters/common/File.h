#pragma once
// An open file descriptor, closed with its owner, and the whole-buffer I/O the filters use.

#include <cstddef>
#include <cstdint>
#include <utility>

namespace flt {

class File {
 public:
  File() = default;
  explicit File(int fd) : fd_(fd) {}
  ~File() { Close(); }
  File(File&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  File& operator=(File&& other) noexcept {
    if (this != &other) {
      Close();
      fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
  }
  File(const File&) = delete;
  File& operator=(const File&) = delete;

  // An existing file, for reading.
  bool OpenRead(const char* path);
  bool IsOpen() const { return fd_ >= 0; }
  int Fd() const { return fd_; }
  void Close();

  // Bytes read (short only at the end of the file), or -1.
  int64_t Read(void* buf, size_t n);
  // Exactly n bytes or false.
  bool ReadExact(void* buf, size_t n) { return Read(buf, n) == static_cast<int64_t>(n); }
  // As Read, from an absolute offset, leaving the file pointer where it is.
  int64_t ReadAt(void* buf, size_t n, uint64_t offset);
  bool Write(const void* buf, size_t n);
  bool Seek(uint64_t offset);
  // The file's size, or -1.
  int64_t Size() const;

 private:
  int fd_ = -1;
};

}  // namespace flt
