#include "image/TileMono.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <mutex>
#include <new>
#include <tuple>
#include <vector>

#include "image/RowCopy.h"

namespace img {

namespace {

// The 8 source bits from bit position pos on (pos may be negative); bits past `bytes` read as 0.
inline BYTE BitsAt(const BYTE* src, int bytes, int pos) {
  const int k = pos >> 3;  // floor for negative positions
  const int shift = pos & 7;
  const unsigned hi = k >= 0 && k < bytes ? src[k] : 0;
  const unsigned lo = k + 1 >= 0 && k + 1 < bytes ? src[k + 1] : 0;
  // For pos -3, k is -1 and shift 5, so hi is 0 and the result is src[0] >> 3: three zeros, then
  // the source's first five bits.
  return static_cast<BYTE>(((hi << 8 | lo) << shift) >> 8);
}

// Transposes an 8 x 8 bit matrix held as 8 bytes, the first row in the high byte and the first column
// in each byte's high bit.
uint64_t Transpose8x8(uint64_t x) {
  // Swaps across the diagonal in three rounds: single bits, then 2 x 2 squares, then 4 x 4
  // quarters. t marks the pairs that differ, and flipping both bits of such a pair exchanges them.
  // Row 0, column 1 is bit 62 and trades with row 1, column 0, bit 55, hence the shift of 7.
  uint64_t t = (x ^ (x >> 7)) & 0x00AA00AA00AA00AAull;
  x = x ^ t ^ (t << 7);
  t = (x ^ (x >> 14)) & 0x0000CCCC0000CCCCull;
  x = x ^ t ^ (t << 14);
  t = (x ^ (x >> 28)) & 0x00000000F0F0F0F0ull;
  return x ^ t ^ (t << 28);
}

}  // namespace

int CTileMono::Compress() { return ChangeCompression(1); }

namespace {

// How a tile of every pixel 0 or 1 packs, for each codec and size met: the codecs are
// deterministic, so a block with exactly those bytes is such a tile. Made once per size and kept
// for the program's life (a page has at most four tile sizes).
const CDibComp* UniformBlock(int codecId, int width, int rows, int value) {
  static std::mutex lock;
  static std::map<std::tuple<int, int, int, int>, std::unique_ptr<CDibComp>> blocks;
  const std::lock_guard<std::mutex> hold(lock);
  std::unique_ptr<CDibComp>& block = blocks[std::make_tuple(codecId, width, rows, value)];
  if (!block) {
    const int stride = (width + 31) / 32 * 4, bytes = width / 8;
    std::vector<BYTE> pixels(static_cast<size_t>(stride) * rows, 0);
    if (value)
      for (int r = 0; r < rows; ++r) {
        BYTE* row = pixels.data() + static_cast<size_t>(r) * stride;
        std::memset(row, 0xFF, static_cast<size_t>(bytes));
        // With width 10, bytes is 1 and this sets the second byte to 0xC0. The padding stays 0,
        // because packed bytes are compared and a stray bit would spoil the match.
        if (width & 7) row[bytes] = static_cast<BYTE>(0xFF << (8 - (width & 7)));
      }
    std::unique_ptr<CDibComp> made = MakeBlock(codecId);
    if (!made || !made->Pack(pixels.data(), rows, width, stride)) throw std::bad_alloc();
    block = std::move(made);
  }
  return block.get();
}

}  // namespace

// Tells the colour from the packed bytes alone, without unpacking the tile. A result of -1 means
// not known to be uniform: it also covers a loaded tile, whose block may be behind its buffer.
int CTileMono::PackedUniformValue() const {
  // Work-file blocks keep no bytes in memory to compare.
  if (buffer_ || !block_ || !block_->GetData() || block_->GetCodecId() >= kWorkFileCodecBase) return -1;
  if (GetWidth() <= 0 || GetRows() <= 0) return -1;
  for (int value = 0; value < 2; ++value)
    if (block_->SamePackedAs(*UniformBlock(block_->GetCodecId(), GetWidth(), GetRows(), value))) return value;
  return -1;
}

bool CTileMono::SetPackedUniform(int value) {
  if (buffer_ || reading_ || writing_ || codecId_ >= kWorkFileCodecBase || GetWidth() <= 0 || GetRows() <= 0)
    return false;
  // The cached block serves every tile of this size and codec, so the tile gets its own clone.
  block_ = UniformBlock(codecId_, GetWidth(), GetRows(), value ? 1 : 0)->Clone();
  return true;
}

int CTileMono::GetLineBytes(int width) const { return (width + 7) / 8; }
int CTileMono::GetLineStride(int width) const { return (width + 31) / 32 * 4; }
std::unique_ptr<CTile> CTileMono::NewTile() const { return std::make_unique<CTileMono>(); }

int CTileMono::BeginWrite(const RECT& rect, int codecId, unsigned fillOrder) {
  SetGeometry(rect);
  writing_ = 1;
  reading_ = 0;
  lineCounter_ = 0;
  modified_ = 0;
  fillOrder_ = fillOrder;
  try {
    SetBuffer(NewBuffer(bufferSize_));
    // A backward fill starts at the end of the buffer and works towards its start, so the first
    // line written becomes the last buffer row.
    cursor_ = fillOrder == kForward ? buffer_.get() : buffer_.get() + bufferSize_;
    block_.reset();
    block_ = CreateBlock(codecId);
  } catch (...) {
    block_.reset();
    Unload();
    throw;
  }
  return 1;
}

int CTileMono::WriteLinesStrided(const BYTE* source, int count, int sourceStride) {
  if (!writing_ || !buffer_ || count <= 0 || GetRows() - lineCounter_ < count) return 0;
  const size_t pixelBytes = static_cast<size_t>(lineBytes_);
  BYTE* at = Advance(static_cast<int64_t>(count) * stride_);
  CopyRows(at, stride_, source, sourceStride, count, static_cast<int64_t>(pixelBytes));
  if (pixelBytes < stride_)
    for (int i = 0; i < count; ++i) std::memset(at + static_cast<int64_t>(i) * stride_ + pixelBytes, 0, stride_ - pixelBytes);
  lineCounter_ += count;
  modified_ = 1;
  return count;
}

// Settles a tile that got fewer lines than its height. With 100 rows of stride 4 and 60 written, a
// forward fill keeps its height and clears the last 160 bytes; a backward fill moves its last 240
// bytes to a new buffer and becomes 60 rows high.
int CTileMono::FinishWrite() {
  const int rows = GetRows();
  if (lineCounter_ != rows) {
    if (fillOrder_ == kForward) {
      BYTE* end = buffer_.get() + static_cast<int64_t>(lineCounter_) * stride_;
      std::memset(end, 0, static_cast<size_t>(bufferSize_ - (end - buffer_.get())));
    } else {
      const int64_t kept = static_cast<int64_t>(lineCounter_) * stride_;
      PixelBuffer shrunk = NewBuffer(kept);
      std::memcpy(shrunk.data.get(), buffer_.get() + bufferSize_ - kept, static_cast<size_t>(kept));
      SetBuffer(std::move(shrunk));
      rect_.bottom = rect_.top + lineCounter_;
      bufferSize_ = kept;
    }
  }
  cursor_ = buffer_.get();
  return 1;
}

// Zeroes the unused low bits of the last byte: width 10 keeps the top two bits of row[1]. A
// multiple of 8 has no part byte, and row[width >> 3] would lie after the pixels.
void CTileMono::ClearTail(BYTE* row, int width) const {
  if (width & 7) row[width >> 3] &= static_cast<BYTE>(0xFF << (8 - (width & 7)));
}

void CTileMono::ClearPadding(BYTE* buffer, int rows, int width) const {
  const int bytes = GetLineBytes(width), stride = GetLineStride(width);
  for (int r = 0; r < rows; ++r) {
    BYTE* row = buffer + static_cast<int64_t>(r) * stride;
    if (bytes > 0) ClearTail(row, width);
    std::memset(row + bytes, 0, stride - bytes);
  }
}

// Applies op to whole bytes and then clears the tail, since an op with ~ turns padding bits on.
// GetLineBytes is virtual, so with wider pixels the same loop covers all their bytes.
template <class Op>
int CTileMono::Combine(BYTE* d, const BYTE* s, int width, Op op) {
  const int n = GetLineBytes(width);
  for (int i = 0; i < n; ++i) d[i] = static_cast<BYTE>(op(d[i], s[i]));
  if (n > 0) ClearTail(d, width);
  return 1;
}

int CTileMono::CopyLineInverted(BYTE* d, const BYTE* s, int w) { return Combine(d, s, w, [](BYTE, BYTE b) { return ~b; }); }
int CTileMono::AndLine(BYTE* d, const BYTE* s, int w) { return Combine(d, s, w, [](BYTE a, BYTE b) { return a & b; }); }
int CTileMono::OrLine(BYTE* d, const BYTE* s, int w) { return Combine(d, s, w, [](BYTE a, BYTE b) { return a | b; }); }
int CTileMono::XorLine(BYTE* d, const BYTE* s, int w) { return Combine(d, s, w, [](BYTE a, BYTE b) { return a ^ b; }); }
int CTileMono::OrNotLine(BYTE* d, const BYTE* s, int w) { return Combine(d, s, w, [](BYTE a, BYTE b) { return a | ~b; }); }
int CTileMono::AndNotLine(BYTE* d, const BYTE* s, int w) { return Combine(d, s, w, [](BYTE a, BYTE b) { return a & ~b; }); }
int CTileMono::XorLine2(BYTE* d, const BYTE* s, int w) { return XorLine(d, s, w); }
int CTileMono::AndNotLine2(BYTE* d, const BYTE* s, int w) { return AndNotLine(d, s, w); }
int CTileMono::OrNotLine2(BYTE* d, const BYTE* s, int w) { return OrNotLine(d, s, w); }
int CTileMono::XnorLine(BYTE* d, const BYTE* s, int w) { return Combine(d, s, w, [](BYTE a, BYTE b) { return a ^ ~b; }); }

// Any value but 0 sets the unused bits of the last byte too: width 10 writes 16 ones. A caller
// that needs zero padding has to clear it afterwards.
void CTileMono::FillLine(BYTE* row, int value, int width) {
  std::memset(row, value ? 0xFF : 0x00, GetLineBytes(width));
}

int CTileMono::MirrorLine(BYTE* row, int width) {
  const int n = (width + 7) / 8;
  ReverseBytes(row, nullptr, n);
  // After the reversal the unused bits lead the row, and this is their number: 6 for width 10, 0
  // for width 8. Width 0 also gives 0, so row[n - 1] is not touched then.
  const int shift = 7 - (width + 7) % 8;
  if (shift == 0) return 1;
  for (int k = 0; k + 1 < n; ++k) row[k] = static_cast<BYTE>(row[k] << shift | row[k + 1] >> (8 - shift));
  row[n - 1] = static_cast<BYTE>(row[n - 1] << shift);
  return 1;
}

// Moves count bits, starting shift bits into src, to the start of dst; shift is 0 to 7. Bits of
// the last byte past count are left as they fall, and GetBits clears them.
void CTileMono::ShiftBits(BYTE* dst, const BYTE* src, int count, int shift) {
  const int out = (count + 7) / 8;
  if (shift < 1) {
    std::memcpy(dst, src, out);
    return;
  }
  // The number of source bytes that hold wanted bits. For count 5 and shift 3 it is 1, so src[1],
  // which may not exist, is not read.
  const int in = (count + shift + 7) / 8;
  for (int k = 0; k < out; ++k)
    dst[k] = static_cast<BYTE>(src[k] << shift | (k + 1 < in ? src[k + 1] >> (8 - shift) : 0));
}

int CTileMono::GetBits(BYTE* dst, const BYTE* row, int x0, int x1) {
  const int n = x1 - x0;
  if (n <= 0) return 1;
  ShiftBits(dst, row + x0 / 8, n, x0 % 8);
  ClearTail(dst, n);
  return 1;
}

// Overwrites the pixels between x0 and x1, given in either order, from the first bit of src on;
// neighbours sharing the end bytes keep their values.
int CTileMono::PutBits(BYTE* row, int x0, int x1, const BYTE* src) {
  if (x0 == x1) return 1;
  const int lo = std::min(x0, x1), hi = std::max(x0, x1);
  const int srcBytes = (hi - lo + 7) / 8;
  if ((lo & 7) == 0) {
    // On a byte boundary the source's whole bytes go over as they are, then the last part byte.
    const int first = lo >> 3, whole = (hi - lo) >> 3;
    std::memmove(row + first, src, size_t(whole));
    if (hi & 7) {
      const BYTE mask = static_cast<BYTE>(0xFF << (8 - (hi & 7)));
      row[first + whole] = static_cast<BYTE>((row[first + whole] & ~mask) | (src[whole] & mask));
    }
    return 1;
  }
  const auto put = [&](int k) {
    const int from = std::max(lo, k * 8), to = std::min(hi, k * 8 + 8);  // bits of this byte in range
    // For lo 3 and hi 13, byte 0 gets mask 0x1F and byte 1 gets 0xF8. BitsAt is asked for position
    // -3 and then 5, which lines the source up with the row.
    const BYTE mask = static_cast<BYTE>((0xFF >> (from - k * 8)) & (0xFF << (k * 8 + 8 - to)));
    const BYTE value = BitsAt(src, srcBytes, k * 8 - lo);
    row[k] = static_cast<BYTE>((row[k] & ~mask) | (value & mask));
  };
  const int first = lo >> 3, last = (hi - 1) >> 3, shift = lo & 7;
  put(first);
  int k = first + 1;
  // The whole bytes between: each the two source bytes it straddles, shifted.
  for (; k < last && k - first < srcBytes; ++k)
    row[k] = static_cast<BYTE>((unsigned{src[k - first - 1]} << 8 | src[k - first]) >> shift);
  for (; k <= last; ++k) put(k);
  return 1;
}

int CTileMono::InsertBits(BYTE* dst, int pos, const BYTE* src, int count) {
  if (count < 1) return 0;
  return PutBits(dst, pos, pos + count, src);
}

int CTileMono::ConcatBits(BYTE* dst, const BYTE* a, int na, const BYTE* b, int nb) {
  if ((!a && (na != 0 || !b)) || (!b && nb != 0)) return 0;
  if (na == 0) return GetBits(dst, b, 0, nb);
  if (nb == 0) return GetBits(dst, a, 0, na);
  GetBits(dst, a, 0, na);
  InsertBits(dst, na, b, nb);
  // InsertBits keeps what follows its range in the last byte, so old data in dst must go: with na
  // 10 and nb 8, that is the low six bits of dst[2].
  ClearTail(dst, na + nb);
  return 1;
}

int CTileMono::CopyTransparent(BYTE* dst, const BYTE* src, int width, uint32_t key) {
  // With two colours, skipping the key means writing only the other one: AND copies the 0 pixels,
  // OR the 1 pixels.
  if (key) return AndLine(dst, src, width);
  return OrLine(dst, src, width);
}

bool CTileMono::LinePartInRange(int line, int x0, int x1) const {
  return line >= 0 && line < GetRows() && x0 >= 0 && x1 <= GetWidth() && x1 > x0;
}

int CTileMono::GetLinePart(BYTE* dst, int line, int x0, int x1) {
  if (!LinePartInRange(line, x0, x1)) return 0;
  const bool loaded = LoadForOperation();
  GetBits(dst, LineAddress(line), x0, x1);
  EndOperation(loaded);
  return 1;
}

int CTileMono::PutLinePart(const BYTE* src, int line, int x0, int x1, int srcOffset) {
  if (!LinePartInRange(line, x0, x1) || srcOffset < 0) return 0;
  std::vector<BYTE> shifted;
  if (srcOffset % 8) {
    shifted.assign(((x1 - x0) + 31) / 32 * 4 + 1, 0);
    // PutBits reads from the first bit of its source, so an offset within a byte is shifted out
    // beforehand: srcOffset 11 skips one byte and then 3 bits.
    ShiftBits(shifted.data(), src + srcOffset / 8, x1 - x0, srcOffset % 8);
    src = shifted.data();
  } else {
    src += srcOffset / 8;
  }
  bool loaded = false;
  PutBits(LineForWrite(line, loaded), x0, x1, src);
  EndOperation(loaded);
  return 1;
}

int CTileMono::MirrorAndMove(const POINT& topLeft) {
  const bool loaded = LoadForOperation();
  const int width = GetWidth();
  for (int r = 0; r < GetRows(); ++r) MirrorLine(buffer_.get() + static_cast<int64_t>(r) * stride_, width);
  ClearPadding(buffer_.get(), GetRows(), width);
  modified_ = 1;
  MoveTo(topLeft);
  EndOperation(loaded);
  return 1;
}

int CTileMono::Invert() {
  const bool loaded = LoadForOperation();
  BYTE* p = buffer_.get();
  for (int64_t i = 0; i < bufferSize_; ++i) p[i] = static_cast<BYTE>(~p[i]);
  ClearPadding(p, GetRows(), GetWidth());
  modified_ = 1;
  EndOperation(loaded);
  return 1;
}

// Turns by whole 8 x 8 blocks of bits: destination byte J of row x holds pixels j = 8J..8J+7 of
// source column x, which come from 8 consecutive source rows.
void CTileMono::RotateCopy90(BYTE* dst, const BYTE* src, int width, int height) {
  const int dstStride = GetLineStride(height), srcStride = GetLineStride(width);
  // Needed because blocks of zeros are skipped below without being written, and because the
  // padding must end up zero.
  std::memset(dst, 0, static_cast<size_t>(dstStride) * width);
  const int srcBytes = (width + 7) / 8, dstBytes = (height + 7) / 8;
  for (int J = 0; J < dstBytes; ++J) {
    for (int X = 0; X < srcBytes; ++X) {
      uint64_t block = 0;
      for (int i = 0; i < 8; ++i) {
        // With height 10 and J 1, r is 1, 0 and then negative; the rows that do not exist give
        // zero bits, which become the padding of the turned row.
        const int r = height - 1 - (8 * J + i);  // source buffer row of pixel j = 8J + i
        block = block << 8 | (r >= 0 ? src[static_cast<int64_t>(r) * srcStride + X] : 0);
      }
      if (!block) continue;
      block = Transpose8x8(block);
      // After the transpose, byte c from the top holds source column 8 * X + c. Columns from width
      // on are skipped, as dst has only width rows.
      for (int c = 0; c < 8 && 8 * X + c < width; ++c)
        dst[static_cast<int64_t>(8 * X + c) * dstStride + J] = static_cast<BYTE>(block >> (56 - 8 * c));
    }
  }
}

// A turn by 270 is a turn by 180 followed by one by 90.
void CTileMono::RotateCopy270(BYTE* dst, const BYTE* src, int width, int height) {
  std::unique_ptr<BYTE[]> half(new BYTE[static_cast<size_t>(GetLineStride(width)) * std::max(height, 1)]);
  RotateCopy180(half.get(), src, width, height);
  RotateCopy90(dst, half.get(), width, height);
}

// Takes the rows in reverse order and mirrors each. dst must not overlap src, since the first rows
// written would replace source rows still to be read.
void CTileMono::RotateCopy180(BYTE* dst, const BYTE* src, int width, int height) {
  const int stride = GetLineStride(width);
  for (int r = 0; r < height; ++r) {
    BYTE* out = dst + static_cast<int64_t>(r) * stride;
    std::memcpy(out, src + static_cast<int64_t>(height - 1 - r) * stride, stride);
    MirrorLine(out, width);
  }
  ClearPadding(dst, height, width);
}

int CTileMono::Rotate(unsigned angle, const POINT& topLeft, TurnSpare* spare) {
  if (angle != 90 && angle != 180 && angle != 270) return 0;
  const int width = GetWidth(), rows = GetRows();
  const bool quarter = angle != 180;
  const RECT moved{topLeft.x, topLeft.y, topLeft.x + (quarter ? rows : width), topLeft.y + (quarter ? width : rows)};
  // Pixels kept as a plain copy are turned straight into the new block: nothing to unpack or pack.
  if (const BYTE* pixels = PlainPixels()) {
    const int lines = quarter ? width : rows, lineStride = quarter ? GetLineStride(rows) : GetLineStride(width);
    const int64_t bytes = static_cast<int64_t>(lineStride) * lines;
    PackedBytes turned = spare && spare->data && spare->size == bytes ? std::move(spare->data) : NewPacked(bytes);
    RotateCopy(angle, turned.get(), pixels, width, rows);
    std::unique_ptr<CDibComp> block = CreateBlock(codecId_);
    if (block->AdoptRows(turned, lines, quarter ? rows : width, lineStride)) {
      // The old block's rows become the spare, so a later turn that needs exactly that size
      // allocates nothing. This has to come before block_ is replaced, which would free them.
      if (spare) spare->data = block_->TakeRows(spare->size);
      block_ = std::move(block);
      SetGeometry(moved);
      return 1;
    }
  }
  const bool loaded = LoadForOperation();
  try {
    // TurnedBufferBytes has only the angle and the tile's current geometry to go by, so
    // SetGeometry must not run until the turn is done.
    PixelBuffer turned = NewBuffer(TurnedBufferBytes(angle));
    RotateCopy(angle, turned.data.get(), buffer_.get(), width, rows);
    SetBuffer(std::move(turned));
    block_ = CreateBlock(codecId_);
  } catch (...) {
    if (loaded) Unload();
    throw;
  }
  SetGeometry(moved);
  modified_ = 1;
  // A tile still being written counts as full from here on, so FinishWrite neither clears nor cuts
  // it.
  if (writing_) {
    lineCounter_ = GetRows();
    cursor_ = buffer_.get();
  }
  EndOperation(loaded);
  return 1;
}

std::unique_ptr<CTile> CTileMono::Duplicate() {
  std::unique_ptr<CTile> copy = NewTile();
  CopyFieldsTo(*copy);
  return copy;
}

std::unique_ptr<CTile> CTileMono::CopyRect(const RECT& rect) {
  if (rect.left < 0 || rect.top < 0 || rect.right > GetWidth() || rect.bottom > GetRows() || rect.right <= rect.left ||
      rect.bottom <= rect.top)
    return nullptr;
  if (rect.left == 0 && rect.top == 0 && rect.right == GetWidth() && rect.bottom == GetRows()) return Duplicate();
  const bool loaded = LoadForOperation();
  try {
    std::unique_ptr<CTile> part = NewTile();
    // The part takes rect as its position and codec 0, whatever this tile uses. Lines go in from
    // the top, and the backward fill stores them bottom up.
    part->BeginWrite(rect, 0, kBackward);
    std::vector<BYTE> line(GetLineStride(rect.right - rect.left), 0);
    for (int b = rect.top; b < rect.bottom; ++b) {
      GetBits(line.data(), LineAddress(b), rect.left, rect.right);
      part->WriteLines(line.data(), 1);
    }
    part->EndAccess(1);
    EndOperation(loaded);
    return part;
  } catch (...) {
    if (loaded) Unload();
    throw;
  }
}

// The source's own rectangle, moved by offset, is the target area in this tile's coordinates. It
// must not be empty and must fit entirely; otherwise, or for a mode outside 0 to 6, nothing
// changes and the result is 0.
int CTileMono::PasteTile(const POINT& offset, CTile& source, int mode) {
  const RECT& s = source.GetRect();
  const RECT moved{s.left + offset.x, s.top + offset.y, s.right + offset.x, s.bottom + offset.y};
  if (mode < 0 || mode > 6 || moved.left < 0 || moved.top < 0 || moved.right > GetWidth() ||
      moved.bottom > GetRows() || moved.right <= moved.left || moved.bottom <= moved.top)
    return 0;
  const int width = moved.right - moved.left;
  const bool loaded = LoadForOperation();
  bool sourceLoaded = false;
  try {
    sourceLoaded = !source.IsLoaded();
    if (sourceLoaded) source.BeginRead(0, kBackward);
    std::vector<BYTE> line(GetLineStride(width) + 4, 0), current(line.size(), 0);
    for (int k = 0; k < source.GetRows(); ++k) {
      const int d = moved.top + k;
      source.GetBits(line.data(), source.LineAddress(k), 0, width);
      if (mode != 0) {
        GetBits(current.data(), LineAddress(d), moved.left, moved.right);
        switch (mode) {
          case 1: AndLine(current.data(), line.data(), width); break;
          case 2: OrLine(current.data(), line.data(), width); break;
          case 3: XorLine(current.data(), line.data(), width); break;
          case 4: OrNotLine(current.data(), line.data(), width); break;
          case 5: AndNotLine(current.data(), line.data(), width); break;
          case 6: XorLine2(current.data(), line.data(), width); break;
        }
        // The operators leave their result in their first argument, so it is swapped into line,
        // from which PutBits writes for every mode.
        line.swap(current);
      }
      PutBits(LineAddress(d), moved.left, moved.right, line.data());
    }
    modified_ = 1;
    if (sourceLoaded) source.EndAccess(1);
    EndOperation(loaded);
  } catch (...) {
    if (sourceLoaded && source.IsLoaded()) source.EndAccess(0);
    if (loaded) Unload();
    throw;
  }
  return 1;
}

// Builds a new tile with the pixels of other to the right of this tile's, keeping this tile's top
// left corner and codec. Both need the same height, else the result is null, and the same pixel
// size, as ConcatBits reads the rows of other with this tile's own routines.
std::unique_ptr<CTile> CTileMono::AppendRight(CTile& other) {
  if (other.GetRows() != GetRows()) return nullptr;
  const int wa = GetWidth(), wb = other.GetWidth();
  std::unique_ptr<CTile> joined = NewTile();
  joined->BeginWrite(RECT{rect_.left, rect_.top, rect_.right + wb, rect_.bottom}, codecId_, kBackward);
  const bool loaded = LoadForOperation();
  const bool otherLoaded = !other.IsLoaded();
  try {
    if (otherLoaded) other.BeginRead(0, kBackward);
    std::vector<BYTE> line(GetLineStride(wa + wb) + 4, 0);
    for (int b = 0; b < GetRows(); ++b) {
      std::fill(line.begin(), line.end(), 0);
      ConcatBits(line.data(), LineAddress(b), wa, other.LineAddress(b), wb);
      joined->WriteLines(line.data(), 1);
    }
    joined->EndAccess(1);
    if (otherLoaded) other.EndAccess(1);
    EndOperation(loaded);
  } catch (...) {
    if (otherLoaded && other.IsLoaded()) other.EndAccess(0);
    if (loaded) Unload();
    throw;
  }
  return joined;
}

}  // namespace img
