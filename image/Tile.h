#pragma once
// An image tile: the pixels of one rectangle of an image (at most 512 x 512), kept in a packed block
// between accesses and unpacked into a plain buffer laid out like a bottom-up bitmap during one.
//
// Buffer row 0 is the tile's bottom row; tile line b (counted from the top) is image row top + b and
// lies in buffer row rows - 1 - b. Rows are `stride` bytes (a multiple of 4); bits after the width
// and the padding bytes are kept 0 by inversion, mirroring, the combines and the turns.
//
// Failures to allocate or to pack raise std::bad_alloc; out-of-range arguments give 0.

#include <algorithm>
#include <cstdint>
#include <memory>

#include "image/DibComp.h"
#include "image/RowCopy.h"
#include "platform/core/Types.h"

namespace img {

class CTileBufferPool;

class CTile {
 public:
  // Fill orders: lines go forward from the buffer start, or backward from its end.
  static constexpr unsigned kBackward = 0;
  static constexpr unsigned kForward = 1;

  CTile() = default;
  virtual ~CTile();
  CTile(const CTile&) = delete;
  CTile& operator=(const CTile&) = delete;

  // A new packed block for the codec id (in memory below 100, else in a work file); the tile's codec
  // id becomes the id.
  virtual std::unique_ptr<CDibComp> CreateBlock(int codecId);
  virtual int Uncompress();
  virtual int Compress();
  // Repacks the pixels with another codec; 0 while an access is open or without a packed block.
  virtual int ChangeCompression(int codecId);

  virtual int BeginWrite(const RECT& rect, int codecId, unsigned fillOrder) = 0;
  struct PixelBuffer {
    std::unique_ptr<BYTE[]> data;
    int64_t size = 0;
  };
  // rotation 0, 90, 180 or 270 (counter-clockwise as shown).
  virtual int BeginRead(unsigned rotation, unsigned fillOrder);
  // The first half of BeginRead: the pixels a read with that turn gives, unpacked (and turned) from
  // the packed block into a buffer from `pool` (or the heap when null). Reads the block and the
  // geometry and writes nothing of the tile, so it may run on another thread beside whatever else
  // only reads them (a drawing, another tile's read). std::bad_alloc when the block cannot be unpacked.
  PixelBuffer UnpackForRead(unsigned rotation, CTileBufferPool* pool);
  // The second half: opens the read on pixels UnpackForRead gave for the same turn.
  int BeginRead(unsigned rotation, unsigned fillOrder, PixelBuffer unpacked);
  // Ends the access; with commit (always after a read) modified pixels are packed. 0 when finishing a
  // write failed.
  virtual int EndAccess(int commit);
  virtual int FinishWrite() = 0;
  // Packs the pixels of a finished write (FinishWrite done) into the block without ending the
  // access; EndAccess(1) then has only to unload. Touches nothing outside the tile, so it may run on
  // another thread while nothing else uses the tile. std::bad_alloc when packing fails.
  void PackFinishedWrite();
  virtual int ReadLines(BYTE* buffer, int count);
  // Like ReadLines, but each line's first `bytes` bytes go to their own place, `dstStride` apart; in
  // both fill orders the lines land in buffer order (the tile's lowest line first).
  int ReadLinesStrided(BYTE* dst, int count, int64_t dstStride, int64_t bytes);
  // Whether the tile is not loaded and its packed block is a plain copy in memory, so that a read
  // need not unpack it.
  bool HasPlainRows() const;
  // Those pixels, laid out as unpacked (buffer row 0 the bottom row), or null.
  const BYTE* PlainPixels() const;
  // Without an access: lines of the stride's bytes as ReadLinesStrided with that fill order would
  // give them after `skip` lines, taken straight from the plain block. 0 when that fails.
  int ReadPlainLines(BYTE* dst, int skip, int count, int64_t dstStride, unsigned fillOrder) const;
  virtual int WriteLinesStrided(const BYTE* source, int count, int sourceStride) = 0;
  virtual int WriteLines(const BYTE* source, int count);

  // Tile-relative rectangle; null when it is not inside the tile.
  virtual std::unique_ptr<CTile> CopyRect(const RECT& rect) = 0;
  // mode 0 copies; 1..6 combine the destination with the source by And, Or, Xor, OrNot, AndNot, Xor.
  virtual int PasteTile(const POINT& offset, CTile& source, int mode) = 0;
  virtual int MirrorAndMove(const POINT& topLeft) = 0;
  virtual int Invert() = 0;

  // Row primitives; widths and positions in pixels.
  virtual int GetBits(BYTE* dst, const BYTE* row, int x0, int x1) = 0;
  virtual int PutBits(BYTE* row, int x0, int x1, const BYTE* src) = 0;
  virtual int CopyLineInverted(BYTE* dst, const BYTE* src, int width) = 0;
  int InvertLineInPlace(BYTE* row, int width) { return CopyLineInverted(row, row, width); }
  virtual int MirrorLine(BYTE* row, int width) = 0;
  virtual int AndLine(BYTE* d, const BYTE* s, int width) = 0;
  virtual int OrLine(BYTE* d, const BYTE* s, int width) = 0;
  virtual int XorLine(BYTE* d, const BYTE* s, int width) = 0;
  virtual int OrNotLine(BYTE* d, const BYTE* s, int width) = 0;
  virtual int AndNotLine(BYTE* d, const BYTE* s, int width) = 0;
  virtual int XorLine2(BYTE* d, const BYTE* s, int width) = 0;
  virtual int AndNotLine2(BYTE* d, const BYTE* s, int width) = 0;
  virtual int OrNotLine2(BYTE* d, const BYTE* s, int width) = 0;
  virtual int XnorLine(BYTE* d, const BYTE* s, int width) = 0;
  virtual void FillLine(BYTE* row, int value, int width) = 0;

  // Memory kept from one turn to the next: a turn of a tile kept as a plain copy takes it when it is
  // the size of the turned pixels and leaves the tile's old pixels in it, so that turning many tiles
  // in a row allocates (and touches fresh memory) only for tiles of new sizes.
  struct TurnSpare {
    PackedBytes data;
    int64_t size = 0;
  };
  // angle 90, 180 or 270; the tile moves to topLeft.
  int Rotate(unsigned angle, const POINT& topLeft) { return Rotate(angle, topLeft, nullptr); }
  virtual int Rotate(unsigned angle, const POINT& topLeft, TurnSpare* spare) = 0;
  virtual std::unique_ptr<CTile> Duplicate() = 0;
  // Null when the heights differ.
  virtual std::unique_ptr<CTile> AppendRight(CTile& other) = 0;
  virtual int InsertBits(BYTE* dst, int pos, const BYTE* src, int count) = 0;
  virtual int ConcatBits(BYTE* dst, const BYTE* a, int na, const BYTE* b, int nb) = 0;
  virtual int GetLineCount() const;

  // Uniform tiles known from the packed block alone: the value every pixel of the tile holds (0, or
  // 1 for 1-bit tiles), else -1 (a tile that is loaded, kept in a work file, or whose block differs
  // from how a uniform tile of its size packs). Nothing here: the byte depths know none.
  virtual int PackedUniformValue() const { return -1; }
  // Gives an unloaded tile a copy of the packed block of `other`, an unloaded tile of the same kind
  // and size; false, and nothing changed, otherwise.
  bool CopyBlockOf(const CTile& other);
  // Gives an unloaded tile the packed block of a tile whose every pixel is `value` (as above); false,
  // and nothing changed, when the tile cannot take it.
  virtual bool SetPackedUniform(int value) {
    (void)value;
    return false;
  }

  virtual int PutLinePart(const BYTE* src, int line, int x0, int x1, int srcOffset) = 0;
  virtual int GetLinePart(BYTE* dst, int line, int x0, int x1) = 0;
  virtual int GetLineBytes(int width) const = 0;
  virtual int GetLineStride(int width) const = 0;
  virtual std::unique_ptr<CTile> NewTile() const = 0;
  // key: 1-bit, non-zero ANDs and zero ORs; 8-bit a byte; 24-bit blue << 16 | green << 8 | red.
  virtual int CopyTransparent(BYTE* dst, const BYTE* src, int width, uint32_t key) = 0;
  // Each source pixel goes into the destination unless it equals the key (the keys as above: 24-bit
  // pixels read blue, green, red as 0x00BBGGRR; 8-bit the key's low byte; 1-bit ORs for key 0,
  // ANDs for any other).
  int CombineMasked(BYTE* dst, const BYTE* src, int width, uint32_t key) { return CopyTransparent(dst, src, width, key); }
  virtual void ShiftBits(BYTE* dst, const BYTE* src, int count, int shift) = 0;
  // With src: buffer byte n-1-j = src byte j bit-reversed; without: buffer reversed in place likewise.
  virtual BYTE* ReverseBytes(BYTE* buffer, const BYTE* src, int count);
  virtual void RotateCopy90(BYTE* dst, const BYTE* src, int width, int height) = 0;
  virtual void RotateCopy180(BYTE* dst, const BYTE* src, int width, int height) = 0;
  virtual void RotateCopy270(BYTE* dst, const BYTE* src, int width, int height) = 0;
  // The RotateCopy of angle 90, 180 or 270.
  void RotateCopy(unsigned angle, BYTE* dst, const BYTE* src, int width, int height);
  // Copies the geometry and clones the packed block (the pixel buffer is not copied).
  virtual int CopyFieldsTo(CTile& other) const;

  int GetCodecId() const { return codecId_; }
  const RECT& GetRect() const { return rect_; }
  int GetWidth() const { return rect_.right - rect_.left; }
  int GetRows() const { return rect_.bottom - rect_.top; }
  int GetStride() const { return static_cast<int>(stride_); }
  int GetLineBytesOfTile() const { return lineBytes_; }
  bool IsLoaded() const { return buffer_ != nullptr; }
  bool IsWriting() const { return writing_; }
  bool IsReading() const { return reading_; }
  bool IsModified() const { return modified_; }
  BYTE* GetBuffer() const { return buffer_.get(); }
  // Buffer row of tile line b (from the top); valid while loaded.
  BYTE* LineAddress(int line) const { return buffer_.get() + static_cast<int64_t>(GetRows() - 1 - line) * stride_; }
  int GetReadLineCount() const { return readLines_; }
  int GetReadStride() const { return readStride_; }
  const CDibComp* GetBlock() const { return block_.get(); }
  int GetBitmapIndex() const { return bitmapIndex_; }
  void SetBitmapIndex(int index) { bitmapIndex_ = index; }
  void SetModified() { modified_ = 1; }
  // Set when the pixels changed after the image last drew the tile into its display caches.
  bool IsDisplayStale() const { return displayStale_; }
  void SetDisplayStale(bool stale) { displayStale_ = stale; }
  // The turn of an open read (0 otherwise): the buffer of a turned read is not the tile's picture.
  unsigned GetReadRotation() const { return reading_ ? rotation_ : 0; }
  // The next access (BeginRead or BeginWrite) takes its pixel buffers from the pool and gives them
  // back when it ends; the pool must outlive that access.
  void UseBufferPool(CTileBufferPool* pool) { pool_ = pool; }
  // Moves the tile to a new top-left with its size and pixels kept.
  void MoveTo(const POINT& topLeft);

 protected:
  // Loads the tile for an operation when it is not loaded; returns whether it did.
  bool LoadForOperation();
  // Where a write into tile line `line` goes: the plain block's own row while the tile is unloaded
  // and its block is a plain copy in memory (so that writing a few rows neither unpacks nor packs
  // the whole tile), else the buffer, the tile loaded for the operation when it was not
  // (`loadedHere`, for EndOperation). Marks a loaded tile modified.
  BYTE* LineForWrite(int line, bool& loadedHere);
  // Ends an access that an operation opened itself.
  void EndOperation(bool loadedHere);
  // Drops the buffer and the access without packing (failure paths).
  void Unload();
  // Packs the modified pixels into the block (made when missing); false when the codec, memory or
  // the work file fails.
  bool PackBuffer();
  // Whether the packed block is a plain copy of the pixels in memory, whatever the tile has loaded.
  bool BlockHasPlainRows() const;
  // The size of the buffer that the pixels turned by `angle` (90, 180 or 270) take.
  int64_t TurnedBufferBytes(unsigned angle) const;
  void SetGeometry(const RECT& rect);
  // A pixel buffer of at least `bytes`, from the access's pool when it has one.
  PixelBuffer NewBuffer(int64_t bytes) { return NewBuffer(pool_, bytes); }
  static PixelBuffer NewBuffer(CTileBufferPool* pool, int64_t bytes);
  // Replaces the pixel buffer; the old one goes back to the pool or is freed.
  void SetBuffer(PixelBuffer buffer);
  // Where the next `bytes` of lines go or come from, in the fill order; moves the cursor past them.
  BYTE* Advance(int64_t bytes);

  int codecId_ = 0;
  int modified_ = 0;
  int lineCounter_ = 0;
  unsigned writing_ = 0;
  unsigned reading_ = 0;
  RECT rect_{0, 0, 0, 0};
  BYTE* cursor_ = nullptr;
  int64_t bufferSize_ = 0;
  std::unique_ptr<BYTE[]> buffer_;
  unsigned stride_ = 0;
  int lineBytes_ = 0;
  unsigned rotation_ = 0;
  std::unique_ptr<CDibComp> block_;
  int readLines_ = 0;
  int readStride_ = 0;
  unsigned fillOrder_ = 0;
  int bitmapIndex_ = -1;
  bool displayStale_ = false;
  // Valid during one access only: Unload forgets it.
  CTileBufferPool* pool_ = nullptr;
  int64_t bufferCapacity_ = 0;
};

// Inline: a read of a band calls these once per tile and line.
inline BYTE* CTile::Advance(int64_t bytes) {
  if (fillOrder_ == kForward) {
    BYTE* at = cursor_;
    cursor_ += bytes;
    return at;
  }
  cursor_ -= bytes;
  return cursor_;
}

inline int CTile::ReadLinesStrided(BYTE* dst, int count, int64_t dstStride, int64_t bytes) {
  if (!reading_ || !buffer_ || count <= 0) return 0;
  count = std::min(count, readLines_ - lineCounter_);
  if (count <= 0) return 0;
  CopyRows(dst, dstStride, Advance(static_cast<int64_t>(count) * readStride_), readStride_, count, bytes);
  lineCounter_ += count;
  return count;
}

}  // namespace img
