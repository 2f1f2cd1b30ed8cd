#pragma once
// A packed block: rows of pixels run through a codec and kept in memory. The codec id's low 8 bits
// choose the codec (see DataComp.h); a fresh codec object is made for each call.

#include <cstdint>
#include <memory>

#include "image/DataComp.h"

namespace img {

// Packed data live in malloc'd memory, so that a block packed into its worst-case size can be
// shrunk to what the codec wrote without copying it.
struct FreePacked {
  void operator()(BYTE* p) const;
};
using PackedBytes = std::unique_ptr<BYTE[], FreePacked>;
// Room for `bytes` packed bytes; std::bad_alloc when there is none.
PackedBytes NewPacked(int64_t bytes);

class CDibComp {
 public:
  explicit CDibComp(int codecId);
  virtual ~CDibComp();
  CDibComp(const CDibComp&) = delete;
  CDibComp& operator=(const CDibComp&) = delete;

  // A block of the same class and codec id with a copy of the packed data; std::bad_alloc when
  // memory (or, for a work file, disk space) runs out.
  virtual std::unique_ptr<CDibComp> Clone() const;
  virtual int64_t GetMaxSize(int lines, int lineBytes) const;
  virtual int64_t Decompress(BYTE* dst, const BYTE* packed, int lines, int width, int lineBytes,
                             int64_t packedLen) const;
  // Unpacks the block into dst, which holds GetRawSize() bytes; the codec's result (0 on failure).
  int64_t Unpack(BYTE* dst) const;
  // A new buffer of GetRawSize() bytes, or null when unpacking fails; std::bad_alloc without memory.
  std::unique_ptr<BYTE[]> UnpackNew() const;
  virtual int64_t Compress(BYTE* dst, const BYTE* src, int lines, int width, int lineBytes);
  // Whether the packed data in memory are the rows themselves (a plain copy), so that ReadRows can
  // give them. Work files are not: reading a few rows at a time from them costs more than reading
  // the whole file once.
  bool HasPlainRows() const;
  // Rows first .. first + count - 1 of a plain block (buffer row 0 first), each GetLineBytes() long,
  // to dst lines dstStride apart; 1, or 0 when the block is not plain or the rows are outside it.
  int ReadRows(BYTE* dst, int64_t dstStride, int first, int count) const;
  // The rows of a plain block for writing in place, or null for another block.
  BYTE* PlainRowsForWrite() { return HasPlainRows() ? data_.get() : nullptr; }
  // Whether both blocks hold the same packed bytes for the same geometry and codec.
  bool SamePackedAs(const CDibComp& other) const;
  // Packs the rows into the block, replacing earlier data; 1, or 0 when the codec or memory fails.
  int Pack(const BYTE* src, int lines, int width, int lineBytes);

  int GetLines() const { return lines_; }
  int GetWidth() const { return width_; }
  int GetLineBytes() const { return lineBytes_; }
  int64_t GetPackedSize() const { return packedSize_; }
  int64_t GetRawSize() const { return rawSize_; }
  int IsPacked() const { return packed_; }
  const BYTE* GetData() const { return data_.get(); }
  int GetCodecId() const { return codecId_; }
  int64_t GetCapacity() const { return capacity_; }

  // Takes `lines` rows of `lineBytes` bytes each, laid out as unpacked, as the data of a plain-copy
  // block (rows is then left null); 0, and nothing taken, for another codec.
  int AdoptRows(PackedBytes& rows, int lines, int width, int lineBytes);
  // The data of a plain-copy block and their size, leaving the block empty; null for another codec.
  PackedBytes TakeRows(int64_t& size);
  // Takes a packed buffer of GetPackedSize() bytes as the block's data: the buffer itself when that
  // equals the capacity (buffer is then left null), otherwise a copy.
  void AdoptPacked(PackedBytes& buffer);
  // Frees the packed data; the packed flag stays.
  virtual void FreeData();

 protected:
  // Copies the fields other than the data into a fresh block.
  void CopyGeometryTo(CDibComp& other) const;
  // Called when Pack fails after Compress produced bytes (a work file to delete).
  virtual void DiscardPacked(const BYTE* packed, int64_t size);

  int64_t capacity_ = 0;
  int packed_ = 0;
  int lines_ = 0;
  int width_ = 0;
  int lineBytes_ = 0;
  int64_t rawSize_ = 0;
  int64_t packedSize_ = 0;
  PackedBytes data_;
  int codecId_;
};

// A block for the codec id: in memory below 100, in a work file from 100 on.
std::unique_ptr<CDibComp> MakeBlock(int codecId);

}  // namespace img
