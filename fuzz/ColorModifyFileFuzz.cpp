// The colour-change file reader on any bytes, through an in-memory file so that the reader's own
// file access runs.

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <string>

#include "imageops/image/ColorModifyData.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const int fd = memfd_create("colour-change", 0);
  if (fd < 0 || ftruncate(fd, 0) != 0 || pwrite(fd, data, size, 0) != ssize_t(size)) return 0;
  static const std::string path = "/proc/self/fd/" + std::to_string(fd);
  imgops::CColorModifyDataArray list;
  const int count = list.LoadFile(path);
  if (count != list.GetSize() && count != 0) __builtin_trap();
  return 0;
}
