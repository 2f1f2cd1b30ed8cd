/*
 * Holds a bitmap's info header and colour table in one block, built from parameters or from
 * foreign header bytes. The Create functions check their input, allocate the block, fill in header
 * and entries, and then let AdoptPalette publish the table and rank its colours. The rank queries
 * and CloneNegative work from that ranking. palette_ and header_ point into info_, so they are
 * valid only until the next AllocateBlock.
 */
#include "image/BmpHeader.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace img {

namespace {

constexpr int kInfoHeaderSize = static_cast<int>(sizeof(BITMAPINFOHEADER));
constexpr std::size_t kCoreHeaderSize = 12;

#pragma pack(push, 1)
// Mirrors the 12-byte header byte for byte, so that CreateFromCore can copy it straight from the
// source.
struct CoreHeader {
  DWORD bcSize;
  WORD bcWidth;
  WORD bcHeight;
  WORD bcPlanes;
  WORD bcBitCount;
};
#pragma pack(pop)
static_assert(sizeof(CoreHeader) == kCoreHeaderSize);

// Packs a colour as 0x00RRGGBB, leaving out the reserved byte so that it can't affect the order.
// Red 1, green 2, blue 3 gives 0x010203.
DWORD EntryValue(const RGBQUAD& q) {
  return static_cast<DWORD>(q.rgbBlue) | (static_cast<DWORD>(q.rgbGreen) << 8) |
         (static_cast<DWORD>(q.rgbRed) << 16);
}

// An unweighted sum from 0 for black to 765 for white.
int Brightness(const RGBQUAD& q) { return q.rgbBlue + q.rgbGreen + q.rgbRed; }

// The number of entries a colour table of that depth can address; 0 above 8 bits.
int MaxColors(int bits) { return bits >= 1 && bits <= 8 ? 1 << bits : (bits == 0 ? 1 : 0); }

}  // namespace

// Allocates before touching any member, so a throwing allocation leaves the object as it was.
// Afterwards the old block is gone, and a source pointer into it would dangle. The palette stays
// unset until AdoptPalette, and header fields that the caller doesn't fill in remain 0.
void CBmpHeader::AllocateBlock(int colorCount) {
  const int blockSize = kInfoHeaderSize + colorCount * static_cast<int>(sizeof(RGBQUAD));
  auto info = std::make_unique<BYTE[]>(blockSize);  // zeroed
  info_ = std::move(info);
  header_ = reinterpret_cast<BITMAPINFOHEADER*>(info_.get());
  blockSize_ = blockSize;
  colorCount_ = colorCount;
  palette_ = nullptr;
  paletteSize_ = 0;
  order_.reset();
  ranks_.reset();
  header_->biSize = kInfoHeaderSize;
}

// Call this after the entries are in the block, because the ranking is computed from them. Without
// entries palette_ stays null, which the other methods take as having no table.
void CBmpHeader::AdoptPalette() {
  if (colorCount_ == 0) return;
  palette_ = reinterpret_cast<RGBQUAD*>(info_.get() + kInfoHeaderSize);
  paletteSize_ = colorCount_ * static_cast<int>(sizeof(RGBQUAD));
  for (int i = 0; i < colorCount_; ++i) palette_[i].rgbReserved = 0;
  BuildBrightnessOrder();
}

// Depths up to 8 bits need a palette with all 1 << bits entries, 256 at 8 bits; deeper images
// ignore the one passed. A refusal comes before the allocation and so keeps the former contents.
int CBmpHeader::Create(int width, int height, const RGBQUAD* palette, int bits, DWORD compression) {
  int count = 0;
  switch (bits) {
    case 1:
    case 4:
    case 8:
      if (!palette) return 0;
      count = 1 << bits;
      break;
    case 16:
    case 24:
    case 32:
      break;
    default:
      return 0;
  }
  AllocateBlock(count);
  header_->biWidth = width;
  header_->biHeight = height;
  header_->biPlanes = 1;
  header_->biBitCount = static_cast<WORD>(bits);
  header_->biCompression = compression;
  if (!palette || count == 0) return 1;
  std::memcpy(info_.get() + kInfoHeaderSize, palette, static_cast<std::size_t>(count) * sizeof(RGBQUAD));
  AdoptPalette();
  return 1;
}

// The leading size field tells the two header layouts apart. It is copied out because the source
// may not be aligned for a DWORD.
int CBmpHeader::CreateFromInfo(const void* source, std::size_t sourceSize) {
  if (!source || sourceSize < sizeof(DWORD)) return 0;
  const auto* bytes = static_cast<const BYTE*>(source);
  DWORD headerSize;
  std::memcpy(&headerSize, bytes, sizeof headerSize);
  if (headerSize == kCoreHeaderSize) return CreateFromCore(bytes, sourceSize);
  return CreateFromInfoHeader(bytes, sourceSize);
}

int CBmpHeader::CreateFromCore(const BYTE* source, std::size_t sourceSize) {
  if (sourceSize < kCoreHeaderSize) return 0;
  CoreHeader core;
  std::memcpy(&core, source, sizeof core);
  // The table has three bytes per entry here. A 300-byte source at 8 bits holds (300 - 12) / 3 =
  // 96 entries, so 96 are taken instead of 256 and recorded in biClrUsed.
  const std::size_t available = (sourceSize - kCoreHeaderSize) / 3;
  const int count = static_cast<int>(std::min<std::size_t>(MaxColors(core.bcBitCount), available));
  AllocateBlock(count);
  header_->biWidth = core.bcWidth;
  header_->biHeight = core.bcHeight;
  header_->biPlanes = core.bcPlanes;
  header_->biBitCount = core.bcBitCount;
  header_->biClrUsed = static_cast<DWORD>(count);
  const BYTE* triple = source + kCoreHeaderSize;
  auto* quads = reinterpret_cast<RGBQUAD*>(info_.get() + kInfoHeaderSize);
  for (int i = 0; i < count; ++i, triple += 3) quads[i] = RGBQUAD{triple[0], triple[1], triple[2], 0};
  AdoptPalette();
  return 1;
}

int CBmpHeader::CreateFromInfoHeader(const BYTE* source, std::size_t sourceSize) {
  BITMAPINFOHEADER in;
  if (sourceSize < sizeof in) return 0;
  std::memcpy(&in, source, sizeof in);
  // Longer headers are accepted: the fields come from the first 40 bytes and the table from after
  // the declared size.
  if (in.biSize < sizeof in || in.biSize > sourceSize) return 0;
  // A foreign biClrUsed may claim more entries than the depth addresses or the source holds.
  const int maxColors = MaxColors(in.biBitCount);
  // A count of 0 stands for the full table of the depth, and above 8 bits no table is kept.
  std::size_t wanted = in.biBitCount <= 8 ? (in.biClrUsed != 0 ? in.biClrUsed : static_cast<DWORD>(maxColors)) : 0;
  wanted = std::min<std::size_t>(wanted, static_cast<std::size_t>(maxColors));
  wanted = std::min<std::size_t>(wanted, (sourceSize - in.biSize) / sizeof(RGBQUAD));
  const int count = static_cast<int>(wanted);
  AllocateBlock(count);
  header_->biWidth = in.biWidth;
  header_->biHeight = in.biHeight;
  header_->biPlanes = in.biPlanes;
  header_->biBitCount = in.biBitCount;
  header_->biCompression = in.biCompression;
  // A declared 0 may stay only if the full table was there. With 100 entries present at 8 bits it
  // becomes 100, since 0 would promise 256; a declared 300 becomes 256.
  const bool tableAsDeclared = in.biClrUsed == static_cast<DWORD>(count) ||
                               (in.biClrUsed == 0 && count == maxColors && count != 0);
  header_->biClrUsed = tableAsDeclared ? in.biClrUsed : static_cast<DWORD>(count);
  std::memcpy(info_.get() + kInfoHeaderSize, source + in.biSize, static_cast<std::size_t>(count) * sizeof(RGBQUAD));
  AdoptPalette();
  return 1;
}

std::unique_ptr<CBmpHeader> CBmpHeader::Clone() const {
  auto copy = std::make_unique<CBmpHeader>();
  if (!info_ || !copy->CreateFromInfo(info_.get(), static_cast<std::size_t>(blockSize_))) return nullptr;
  return copy;
}

// Inverts the colours and derives the new ranking from the old one without sorting. Complementing
// turns a brightness b into 765 - b and also reverses the tie-break, so the order simply runs
// backwards. Returns null if the copy itself can't be made.
std::unique_ptr<CBmpHeader> CBmpHeader::CloneNegative() const {
  std::unique_ptr<CBmpHeader> copy;
  try {
    copy = Clone();
    if (!copy) return nullptr;
    if (palette_ && colorCount_ > 0) {
      auto inverted = NewInvertedPalette();
      std::memcpy(copy->palette_, inverted.get(), static_cast<std::size_t>(paletteSize_));
    }
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
  // Clone ranked the colours before they were inverted, so that ranking is dropped.
  copy->order_.reset();
  copy->ranks_.reset();
  if (order_ && ranks_) {
    copy->order_.reset(new (std::nothrow) int[colorCount_]);
    copy->ranks_.reset(new (std::nothrow) int[colorCount_]);
    // The negative is still usable without ranks, so it is returned and its rank queries give the
    // index.
    if (!copy->order_ || !copy->ranks_) {
      copy->ranks_.reset();
      return copy;
    }
    for (int k = 0; k < colorCount_; ++k) copy->order_[k] = order_[colorCount_ - 1 - k];
    for (int i = 0; i < colorCount_; ++i) copy->ranks_[i] = colorCount_ - 1 - ranks_[i];
  }
  return copy;
}

// The destination must have room for blockSize_ bytes, header and colour table together. The
// header is edited in a local copy because the destination need not be aligned.
int CBmpHeader::CopyInfoTo(void* destination, LONG width, LONG height, DWORD compression, DWORD imageSize) const {
  if (!destination || !info_) return 0;
  std::memcpy(destination, info_.get(), static_cast<std::size_t>(blockSize_));
  auto* out = static_cast<BYTE*>(destination);
  BITMAPINFOHEADER h;
  std::memcpy(&h, out, sizeof h);
  h.biSize = kInfoHeaderSize;
  h.biWidth = width;
  h.biHeight = height;
  h.biCompression = compression;
  h.biSizeImage = imageSize;
  std::memcpy(out, &h, sizeof h);
  return 1;
}

std::unique_ptr<RGBQUAD[]> CBmpHeader::NewInvertedPalette() const {
  if (!palette_ || colorCount_ == 0) return nullptr;
  auto inverted = std::make_unique<RGBQUAD[]>(static_cast<std::size_t>(colorCount_));
  for (int i = 0; i < colorCount_; ++i) {
    const RGBQUAD& q = palette_[i];
    // The complement is computed as an int, so each result is cut back to a byte: 0x20 becomes
    // 0xDF.
    inverted[i] = RGBQUAD{static_cast<BYTE>(~q.rgbBlue), static_cast<BYTE>(~q.rgbGreen), static_cast<BYTE>(~q.rgbRed), 0};
  }
  return inverted;
}

int CBmpHeader::BuildBrightnessOrder() {
  order_.reset();
  ranks_.reset();
  if (!palette_ || colorCount_ == 0) return 0;
  // Without the order the rank queries fall back to the index, so a failed allocation is harmless.
  order_.reset(new (std::nothrow) int[colorCount_]);
  if (!order_) return 1;
  ranks_.reset(new (std::nothrow) int[colorCount_]);
  if (!ranks_) return 1;
  // order_ lists indices from darkest to brightest, and ranks_ is its inverse. For white, black,
  // grey, order_ is 1, 2, 0 and ranks_ is 2, 0, 1.
  for (int i = 0; i < colorCount_; ++i) order_[i] = i;
  SortByBrightness(order_.get(), 0, colorCount_ - 1);
  for (int k = 0; k < colorCount_; ++k) ranks_[order_[k]] = k;
  return 1;
}

// Rank 0 is the darkest entry. An index outside the table comes back unchanged.
int CBmpHeader::GetBrightnessRank(int index) const {
  if (!ranks_ || index < 0 || index >= colorCount_) return index;
  return ranks_[index];
}

// Counts from the other end, so rank 0 is the brightest. The fallback is still the plain index,
// not a mirrored one.
int CBmpHeader::GetDarknessRank(int index) const {
  if (!ranks_ || index < 0 || index >= colorCount_) return index;
  return colorCount_ - ranks_[index] - 1;
}

// Positive when b is the brighter. Equal sums are settled by the packed value, which makes red
// weigh most; both values fit in 24 bits, so the subtraction can't overflow. Only identical
// colours compare as 0.
int CBmpHeader::CompareBrightness(const RGBQUAD& a, const RGBQUAD& b) {
  const int d = Brightness(b) - Brightness(a);
  if (d != 0) return d;
  return static_cast<int>(EntryValue(b)) - static_cast<int>(EntryValue(a));
}

// Both bounds are inclusive, hence the + 1 for std::sort. Identical colours may end up in either
// order, as the sort isn't stable.
void CBmpHeader::SortByBrightness(int* indices, int first, int last) const {
  if (!indices || !palette_ || first >= last) return;
  const RGBQUAD* pal = palette_;
  std::sort(indices + first, indices + last + 1,
            [pal](int a, int b) { return CompareBrightness(pal[a], pal[b]) > 0; });
}

void CBmpHeader::ReverseInts(int* values, int count) {
  if (!values || count <= 1) return;
  std::reverse(values, values + count);
}

}  // namespace img
