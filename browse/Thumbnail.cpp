/*
 * Keeps a picture's small bitmaps and carries them between the screen and the cache file.
 * ReadRecord proves an entry by unpacking it once, then holds only a reference to the packed
 * bytes; GetCellBitmap and GetDisplayBitmap unpack them again when a bitmap is first wanted.
 * WriteRecord copies bytes that are still packed, or packs the cell bitmap afresh. The bitmaps sit
 * in one shared block, so what one copy of a thumbnail makes or deletes shows in the others. Pixel
 * rows are 24-bit and bottom-up, which DrawScaled must turn over because it counts from the top.
 */
#include "browse/Thumbnail.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <vector>

#include "browse/CacheBytes.h"
#include "image/PackBits.h"

namespace browse {

// The bitmaps every copy of a thumbnail shares, and the stored pixels they are made from when the
// thumbnail came from the cache file.
struct CThumbnail::Bitmaps {
  plat::UniqueBitmap cell;
  plat::UniqueBitmap display;
  std::shared_ptr<const std::string> store;  // the cache file's bytes
  // Counted from the start of the whole cache buffer, not of the entry. The store pointer keeps
  // that entire buffer alive while this block refers to it.
  size_t packedOffset = 0;
  size_t packedSize = 0;
  BITMAPINFOHEADER header{};
  int displayWidth = 0;  // 0: the display side is the cell's
  int displayHeight = 0;
  bool failed = false;  // the stored pixels could not be made into a bitmap: not tried again

  bool Stored() const { return store != nullptr; }
};

namespace {

constexpr size_t kNameLengthSize = 2;
// The fixed fields between the name and the packed bits: size, time, width, height, resolution,
// rectangle, bitmap header, packed length.
constexpr size_t kFixedSize = 4 + 8 + 4 + 4 + 4 + 16 + 40 + 4;
// SkipRecord and WriteRecord use 86 as a literal: 2 bytes of name length and 84 of fixed fields. A
// change to the field list must stop the build here until those are changed too.
static_assert(kNameLengthSize + kFixedSize == 86);

// Fields are copied just as they lie in memory, so the size and layout of each type read here or
// written by Put are the file format itself.
template <class T>
bool Get(CCacheBytes& file, T& value) {
  return file.Read(&value, sizeof value);
}

template <class T>
void Put(std::string& out, const T& value) {
  out.append(reinterpret_cast<const char*>(&value), sizeof value);
}

// Scratch for unpacking one entry: reading a folder's cache unpacks every entry once.
std::vector<BYTE>& Scratch() {
  // One buffer per thread, which keeps its capacity between entries. The next call to use it
  // overwrites the pixels, so nothing may hold on to them.
  thread_local std::vector<BYTE> buffer;
  return buffer;
}

// The stored bits unpacked; false unless they make exactly the header's image size.
bool Unpack(const uint8_t* packed, size_t packedSize, size_t imageSize, std::vector<BYTE>& pixels) {
  pixels.resize(imageSize);
  return packbits::Decode(pixels.data(), imageSize, packed, packedSize) == static_cast<int64_t>(imageSize);
}

BITMAPINFO InfoOf(const BITMAPINFOHEADER& header) {
  BITMAPINFO info{};
  info.bmiHeader = header;
  return info;
}

plat::UniqueBitmap BitmapFromDib(const BITMAPINFOHEADER& header, const BYTE* pixels) {
  // The screen's own context: a memory context would make a bitmap of its 1-bit stock bitmap.
  const plat::UniqueDC dc(plat::GetDC(nullptr));
  if (!dc) return nullptr;
  const BITMAPINFO info = InfoOf(header);
  return plat::UniqueBitmap(plat::CreateDIBitmap(dc.get(), &header, plat::CBM_INIT, pixels, &info,
                                                 plat::DIB_RGB_COLORS));
}

// The stored picture (bottom-up rows) picked row by row and stretched to width x height.
plat::UniqueBitmap ScaledFromDib(const BITMAPINFOHEADER& header, const BYTE* pixels, int width, int height) {
  const int sw = header.biWidth;
  const int sh = header.biHeight;
  const int64_t srcStride = Stride24(sw);
  const int64_t dstStride = Stride24(width);
  std::vector<BYTE> out(static_cast<size_t>(dstStride * height));
  // With 5 stored rows and a height of 2, k = 0 takes row 1 * 5 / 2 = 2 and k = 1, the last, takes
  // row 4. Without the special case the last row would be 5, past the end. Source and result are
  // both bottom-up, so no row is turned over.
  for (int k = 0; k < height; ++k) {
    // The first stored row j with (j + 1) x height > (k + 1) x stored height; the last row takes
    // the last stored row, which the rule never reaches.
    const int j = k == height - 1 ? sh - 1 : static_cast<int>((int64_t{k} + 1) * sh / height);
    CThumbnail::StretchRow24(out.data() + k * dstStride, pixels + int64_t{j} * srcStride, width, sw);
  }
  return BitmapFromDib(Header24(width, height), out.data());
}

}  // namespace

plat::UniqueDC ScreenCompatibleDC() {
  const plat::UniqueDC screen(plat::GetDC(nullptr));
  return plat::UniqueDC(plat::CreateCompatibleDC(screen.get()));
}

BITMAPINFOHEADER Header24(int width, int height) {
  BITMAPINFOHEADER h{};
  h.biSize = sizeof(BITMAPINFOHEADER);
  h.biWidth = width;
  // A positive height declares the rows bottom-up, and the pixel buffers paired with this header
  // are filled in that order.
  h.biHeight = height;
  h.biPlanes = 1;
  h.biBitCount = 24;
  h.biCompression = BI_RGB;
  h.biSizeImage = static_cast<DWORD>(Stride24(width) * height);
  return h;
}

CThumbnail::CThumbnail() = default;
CThumbnail::~CThumbnail() = default;

std::string CThumbnail::GetFileName() const {
  const size_t slash = m_strPath.find_last_of('/');
  return slash == std::string::npos ? m_strPath : m_strPath.substr(slash + 1);
}

void CThumbnail::DeleteBitmaps() {
  if (!bitmaps_) return;
  // The shared block is emptied before it is let go, so other copies of this thumbnail lose their
  // bitmaps as well, and HasBitmaps turns false for them.
  bitmaps_->cell.reset();
  bitmaps_->display.reset();
  bitmaps_->store.reset();
  bitmaps_.reset();
}

void CThumbnail::SetBitmaps(plat::UniqueBitmap cell, plat::UniqueBitmap display) {
  // A new block replaces the old one instead of changing it, so copies made earlier keep the
  // bitmaps they had.
  auto b = std::make_shared<Bitmaps>();
  b->cell = std::move(cell);
  b->display = std::move(display);
  bitmaps_ = std::move(b);
}

bool CThumbnail::HasBitmaps() const { return bitmaps_ && (bitmaps_->cell || bitmaps_->Stored()); }

plat::HBITMAP CThumbnail::GetCellBitmap() {
  if (!bitmaps_) return nullptr;
  Bitmaps& b = *bitmaps_;
  // Unpacking happens only when there is no cell bitmap yet, stored bytes exist and no earlier try
  // failed. In the other cases the current handle is returned, which may be null. The handle stays
  // owned by the shared block.
  if (b.cell || !b.Stored() || b.failed) return b.cell.get();
  try {
    std::vector<BYTE> pixels;
    if (Unpack(reinterpret_cast<const uint8_t*>(b.store->data()) + b.packedOffset, b.packedSize,
               b.header.biSizeImage, pixels))
      b.cell = BitmapFromDib(b.header, pixels.data());
  } catch (const std::bad_alloc&) {
  }
  // Running out of memory also lands here, and counts as a failure like bits that do not unpack.
  b.failed = !b.cell;
  return b.cell.get();
}

plat::HBITMAP CThumbnail::GetDisplayBitmap() {
  if (!bitmaps_) return nullptr;
  Bitmaps& b = *bitmaps_;
  // A display width of 0 means that no separate display bitmap exists for a stored entry. The null
  // returned then sends GetShownBitmap to the cell bitmap.
  if (b.display || !b.Stored() || b.displayWidth == 0 || b.failed) return b.display.get();
  try {
    std::vector<BYTE> pixels;
    if (Unpack(reinterpret_cast<const uint8_t*>(b.store->data()) + b.packedOffset, b.packedSize,
               b.header.biSizeImage, pixels))
      b.display = ScaledFromDib(b.header, pixels.data(), b.displayWidth, b.displayHeight);
  } catch (const std::bad_alloc&) {
  }
  b.failed = !b.display;
  return b.display.get();
}

plat::HBITMAP CThumbnail::GetShownBitmap() {
  if (plat::HBITMAP display = GetDisplayBitmap()) return display;
  return GetCellBitmap();
}

// The longer side fills the square and the shorter one is cut to whole pixels. For 200 x 100 in a
// side of 96, h is 48 and the rectangle runs from top 24 to bottom 72. For 1000 x 1, h is 0, top
// is 48 and bottom becomes 49. A square picture, or one without a valid size, gets the full
// square.
RECT CThumbnail::FitToSquare(int width, int height, int side) {
  RECT r{0, 0, side, side};
  if (width <= 0 || height <= 0) return r;
  const double ratio = static_cast<double>(width) / static_cast<double>(height);
  // Centred by the computed extent; an extent of 0 then becomes 1.
  if (ratio > 1) {
    const int h = static_cast<int>(std::trunc(side / ratio));
    r.top = (side - h) / 2;
    r.bottom = r.top + std::max(1, h);
  } else if (ratio < 1) {
    const int w = static_cast<int>(std::trunc(ratio * side));
    r.left = (side - w) / 2;
    r.right = r.left + std::max(1, w);
  }
  return r;
}

void CThumbnail::StretchRow24(BYTE* dst, const BYTE* src, int newWidth, int oldWidth) {
  if (newWidth <= 0) return;
  // Clears the whole stride, so the padding bytes after the last pixel are defined too. The
  // destination must have room for the full stride, not just three bytes per pixel.
  std::memset(dst, 0, static_cast<size_t>(Stride24(newWidth)));
  if (oldWidth <= 0) return;
  // Source pixels per destination pixel in 16.16 fixed point: 65536 is one to one, smaller values
  // enlarge and larger ones reduce.
  const int64_t step = int64_t{oldWidth} * 65536 / newWidth;
  if (step <= 65536) {
    // The counter starts half a pixel in, so an enlargement would step past the last source pixel
    // (twice as wide: already at the second destination pixel of a one-pixel row); it stays there.
    int64_t counter = 32768;
    int64_t s = 0;
    for (int x = 0; x < newWidth; ++x) {
      std::memcpy(dst + int64_t{x} * 3, src + s * 3, 3);
      counter += step;
      if (counter >= 65536) {
        counter -= 65536;
        if (s + 1 < oldWidth) ++s;
      }
    }
  } else {
    // Starting half a step back samples near the middle of each group of source pixels. From 4
    // pixels to 2 the step is 131072, the position goes from -65536 to 65536 and then 196608, and
    // source pixels 1 and 3 are taken.
    int64_t position = -(step / 2);
    for (int x = 0; x < newWidth; ++x) {
      position += step;
      const int64_t at = std::min<int64_t>(position / 65536, oldWidth - 1);
      std::memcpy(dst + int64_t{x} * 3, src + at * 3, 3);
    }
  }
}

BOOL CThumbnail::DrawScaled(plat::HDC dc, const void* palette, const RECT& source, const RECT& destination) {
  (void)palette;  // never a palette device
  if (!dc) return FALSE;
  const int dw = destination.right - destination.left;
  const int dh = destination.bottom - destination.top;
  // Painted before the checks, so a call that returns FALSE for want of a bitmap still leaves the
  // destination grey.
  plat::FillRect(dc, &destination, RGB(192, 192, 192));
  plat::HBITMAP bitmap = GetCellBitmap();
  const int sw = source.right - source.left;
  const int sh = source.bottom - source.top;
  if (!bitmap || dw <= 0 || dh <= 0 || sw <= 0 || sh <= 0 || m_nWidth <= 0 || m_nHeight <= 0) return FALSE;
  try {
    const plat::UniqueDC mem = ScreenCompatibleDC();
    BITMAPINFO info = InfoOf(Header24(0, 0));
    // Without a pixel buffer this call only fills in the bitmap's size, which the second call
    // needs for its buffer and row count.
    if (!mem || !plat::GetDIBits(mem.get(), bitmap, 0, 0, nullptr, &info, plat::DIB_RGB_COLORS)) return FALSE;
    const int oldW = info.bmiHeader.biWidth;
    const int oldH = info.bmiHeader.biHeight;
    std::vector<BYTE> cell(info.bmiHeader.biSizeImage);
    if (plat::GetDIBits(mem.get(), bitmap, 0, static_cast<UINT>(oldH), cell.data(), &info, plat::DIB_RGB_COLORS) !=
        oldH)
      return FALSE;
    // The whole picture at the destination's scale; only the part shown is made.
    const int64_t newW = int64_t{dw} * m_nWidth / sw;
    const int64_t newH = int64_t{dh} * m_nHeight / sh;
    // The upper limit bounds the row buffer and keeps the later cast of newW to int in range.
    if (newW <= 0 || newH <= 0 || newW > (int64_t{1} << 24)) return FALSE;
    const int64_t offX = int64_t{source.left} * newW / m_nWidth;
    const int64_t offY = int64_t{source.top} * newH / m_nHeight;
    const int64_t cellStride = Stride24(oldW);
    const int64_t outStride = Stride24(dw);
    std::vector<BYTE> row(static_cast<size_t>(Stride24(newW)));
    std::vector<BYTE> out(static_cast<size_t>(outStride * dh));
    // The same grey as the fill above, for parts of the destination that the picture does not
    // reach.
    std::memset(out.data(), 192, out.size());
    for (int y = 0; y < dh; ++y) {
      const int64_t k = offY + y;  // row of the scaled picture, from the top
      if (k < 0 || k >= newH) continue;
      // Reducing takes the last cell row of each group, enlarging repeats rows. From 4 rows to 2,
      // k = 0 gives row 1 and k = 1 gives row 3; from 2 to 4, the rows are 0, 0, 1, 1.
      const int64_t j = newH < oldH ? ((k + 1) * oldH + newH - 1) / newH - 1 : k * oldH / newH;
      const BYTE* src = cell.data() + (oldH - 1 - std::clamp<int64_t>(j, 0, oldH - 1)) * cellStride;
      StretchRow24(row.data(), src, static_cast<int>(newW), oldW);
      const int64_t from = std::max<int64_t>(offX, 0);
      const int64_t to = std::min<int64_t>(offX + dw, newW);
      // A picture that starts inside the destination has a negative offX: with -10, copying begins
      // at picture pixel 0 and lands on output pixel 10.
      if (to <= from) continue;
      std::memcpy(out.data() + (dh - 1 - y) * outStride + (from - offX) * 3, row.data() + from * 3,
                  static_cast<size_t>((to - from) * 3));
    }
    const BITMAPINFO outInfo = InfoOf(Header24(dw, dh));
    return plat::StretchDIBits(dc, destination.left, destination.top, dw, dh, 0, 0, dw, dh, out.data(), &outInfo,
                               plat::DIB_RGB_COLORS, plat::SRCCOPY) > 0
               ? TRUE
               : FALSE;
  } catch (const std::bad_alloc&) {
    return FALSE;
  }
}

// ---- the cache file's entry ----------------------------------------------------------------

BOOL CThumbnail::SkipRecord(CCacheBytes& file, int64_t* size) {
  uint16_t nameLength = 0;
  int32_t packedLength = 0;
  if (!Get(file, nameLength) || !file.Skip(uint64_t{nameLength} + kFixedSize - 4) || !Get(file, packedLength) ||
      packedLength < 0 || !file.Skip(static_cast<uint64_t>(packedLength)))
    return FALSE;
  if (size) *size = int64_t{nameLength} + packedLength + 86;
  return TRUE;
}

BOOL CThumbnail::ReadRecord(CCacheBytes& file, int displaySide) {
  uint16_t nameLength = 0;
  if (!Get(file, nameLength) || file.Remaining() < nameLength) return FALSE;
  std::string name(reinterpret_cast<const char*>(file.At(file.Position())), nameLength);
  file.Skip(nameLength);
  uint32_t fileSize = 0;
  int64_t time = 0;
  int32_t width = 0, height = 0, resolution = 0, packedLength = 0;
  RECT cell{};
  BITMAPINFOHEADER header{};
  if (!Get(file, fileSize) || !Get(file, time) || !Get(file, width) || !Get(file, height) || !Get(file, resolution) ||
      !Get(file, cell) || !Get(file, header) || !Get(file, packedLength))
    return FALSE;
  // The bitmap header is trusted only where it agrees with the rectangle and with the bits.
  const bool inCell = cell.left >= 0 && cell.top >= 0 && cell.left < cell.right && cell.top < cell.bottom &&
                      cell.right <= kCellSide && cell.bottom <= kCellSide;
  if (!inCell || header.biSize != 40 || header.biPlanes != 1 || header.biBitCount != 24 ||
      header.biWidth != cell.right - cell.left || header.biHeight != cell.bottom - cell.top ||
      int64_t{header.biSizeImage} != Stride24(header.biWidth) * header.biHeight || packedLength < 0 ||
      file.Remaining() < static_cast<size_t>(packedLength))
    return FALSE;
  const size_t packedOffset = file.Position();
  try {
    // The unpacked pixels are dropped; this pass only proves that the bits fill the image exactly,
    // so a bad entry is refused now and not when it is drawn.
    if (!Unpack(file.At(packedOffset), static_cast<size_t>(packedLength), header.biSizeImage, Scratch()))
      return FALSE;
  } catch (const std::bad_alloc&) {
    return FALSE;
  }
  file.Skip(static_cast<uint64_t>(packedLength));

  // Members change only from here on, after every check has passed, so a refused entry leaves the
  // thumbnail as it was. The file position may have moved all the same.
  DeleteBitmaps();
  m_strPath = std::move(name);
  m_nFileSize = fileSize;
  m_nTimeStamp = time;
  m_nWidth = width;
  m_nHeight = height;
  m_nResolution = resolution;
  m_rcCell = cell;
  auto b = std::make_shared<Bitmaps>();
  b->store = file.Buffer();
  b->packedOffset = packedOffset;
  b->packedSize = static_cast<size_t>(packedLength);
  b->header = header;
  // At the cell's own side the display size stays 0, and the cell bitmap serves for both.
  if (displaySide == kCellSide) {
    m_rcDisplay = cell;
  } else {
    m_rcDisplay = FitToSquare(header.biWidth, header.biHeight, displaySide);
    b->displayWidth = m_rcDisplay.right - m_rcDisplay.left;
    b->displayHeight = m_rcDisplay.bottom - m_rcDisplay.top;
  }
  bitmaps_ = std::move(b);
  m_bSelected = FALSE;
  m_bPlaceholder = FALSE;
  return TRUE;
}

BOOL CThumbnail::WriteRecord(plat::ByteSink& file) {
  const std::string name = GetFileName();
  // The name's length is stored in 16 bits, and an entry without a bitmap block has nothing to
  // store.
  if (name.size() > 0xFFFF || !bitmaps_) return FALSE;
  BITMAPINFOHEADER header{};
  std::vector<BYTE> packed;
  const uint8_t* bits = nullptr;
  size_t bitsSize = 0;
  const Bitmaps& b = *bitmaps_;
  try {
    if (b.Stored() && !b.cell) {
      // Never drawn: the stored bytes go back as they came.
      header = b.header;
      bits = reinterpret_cast<const uint8_t*>(b.store->data()) + b.packedOffset;
      bitsSize = b.packedSize;
    } else {
      if (!b.cell) return FALSE;
      const plat::UniqueDC dc = ScreenCompatibleDC();
      BITMAPINFO info = InfoOf(Header24(0, 0));
      if (!dc || !plat::GetDIBits(dc.get(), b.cell.get(), 0, 0, nullptr, &info, plat::DIB_RGB_COLORS)) return FALSE;
      header = info.bmiHeader;
      std::vector<BYTE> pixels(header.biSizeImage);
      if (plat::GetDIBits(dc.get(), b.cell.get(), 0, static_cast<UINT>(header.biHeight), pixels.data(), &info,
                          plat::DIB_RGB_COLORS) != header.biHeight)
        return FALSE;
      // Rebuilt from the width and height alone, so the header written has the planes, bit count
      // and image size that ReadRecord checks for.
      header = Header24(header.biWidth, header.biHeight);
      packed.resize(packbits::MaxEncodedSize(pixels.size()));
      packed.resize(packbits::Encode(packed.data(), pixels.data(), pixels.size()));
      bits = packed.data();
      bitsSize = packed.size();
    }
    // The length is written as a signed 32-bit number, and the readers refuse a negative one.
    if (bitsSize > 0x7FFFFFFF) return FALSE;
    std::string out;
    out.reserve(86 + name.size() + bitsSize);
    // The order here must stay that of the reads in ReadRecord. The entry is gathered in memory
    // first and goes out in a single write, so running out of memory while building it writes
    // nothing.
    Put(out, static_cast<uint16_t>(name.size()));
    out += name;
    Put(out, m_nFileSize);
    Put(out, m_nTimeStamp);
    Put(out, m_nWidth);
    Put(out, m_nHeight);
    Put(out, m_nResolution);
    Put(out, m_rcCell);
    Put(out, header);
    Put(out, static_cast<int32_t>(bitsSize));
    out.append(reinterpret_cast<const char*>(bits), bitsSize);
    return file.Write(reinterpret_cast<const uint8_t*>(out.data()), out.size()) ? TRUE : FALSE;
  } catch (const std::bad_alloc&) {
    return FALSE;
  }
}

}  // namespace browse
