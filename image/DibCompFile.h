#pragma once
// A packed block kept in a work file: the block's data is the file's full path with its NUL, and the
// packed bytes are the whole file. The file lives exactly as long as the block's data.

#include "image/DibComp.h"

namespace img {

class CDibCompFile : public CDibComp {
 public:
  // Room in a Pack buffer for the work file's path and its NUL.
  static constexpr int64_t kPathRoom = 4096;

  explicit CDibCompFile(int codecId);
  ~CDibCompFile() override;

  // A second, independent work file with the same content; std::bad_alloc when it cannot be made.
  std::unique_ptr<CDibComp> Clone() const override;
  // The codec's bound plus room for the path.
  int64_t GetMaxSize(int lines, int lineBytes) const override;
  // packed is the path; reads the file and unpacks it (codec 256: straight into dst).
  int64_t Decompress(BYTE* dst, const BYTE* packed, int lines, int width, int lineBytes,
                     int64_t packedLen) const override;
  // Packs with the codec into a new work file and writes its path to dst; path length + 1, or 0.
  int64_t Compress(BYTE* dst, const BYTE* src, int lines, int width, int lineBytes) override;
  void FreeData() override;

  // The work file's path, or empty.
  const char* GetPath() const;

 protected:
  void DiscardPacked(const BYTE* packed, int64_t size) override;
};

}  // namespace img
