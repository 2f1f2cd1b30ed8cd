#pragma once
// A known number of 8-bit rows kept in memory, each packed on its own with the RLE8 codec, given
// back in the order they were put:
//   Create, PutLine ..., EndWrite, BeginRead, GetLine ...
// BeginRead may be repeated to read again unless rows are freed as they are read.

#include <cstdint>
#include <memory>
#include <vector>

#include "image/DibComp.h"
#include "platform/core/Types.h"

namespace img {

class CLineComp {
 public:
  CLineComp() = default;
  virtual ~CLineComp();
  CLineComp(const CLineComp&) = delete;
  CLineComp& operator=(const CLineComp&) = delete;

  // 1, or 0 when memory runs out (the store is then empty). Drops any earlier content.
  int Create(int lineCount, int width, int lineBytes);
  // 1, or 0 when the store is full, the row cannot be packed or memory runs out; a refused row
  // takes no place.
  int PutLine(const BYTE* row);
  int EndWrite();
  // 1, or 0 when the store was never created.
  int BeginRead(int freeOnRead);
  // Non-zero when the row was delivered; 0 at the end or when the row cannot be unpacked. A row
  // already freed by an earlier read leaves the destination as it was and counts as delivered.
  int64_t GetLine(BYTE* destination);

  int GetLineCount() const { return lineCount_; }

 protected:
  virtual void AllocStore(int lineCount, int lineBytes);

 private:
  struct PackedRow {
    std::unique_ptr<BYTE[]> bytes;
    int64_t length = 0;
  };

  void Clear();

  int width_ = 0;
  int lineCount_ = 0;
  int lineBytes_ = 0;
  std::unique_ptr<CDibComp> driver_;
  int index_ = 0;
  int writing_ = 0;
  std::vector<PackedRow> rows_;
  std::unique_ptr<BYTE[]> work_;
  int freeOnRead_ = 0;
};

}  // namespace img
