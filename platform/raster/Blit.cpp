#include "platform/raster/Blit.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "platform/core/ByteOrder.h"
#include "platform/core/Rle8Row.h"

namespace plat::raster {

namespace {

constexpr uint32_t kWhite = 0x00FFFFFF;
constexpr DWORD kSrcCopy = 0x00CC0020;

// The stretch modes as the reduction that merges source pixels.
enum class Merge { First, And, Or, Average };

Merge MergeFor(int mode, bool monoTarget) {
  switch (mode) {
    case 2: return Merge::Or;
    case 3: return Merge::First;
    case 4: return monoTarget ? Merge::First : Merge::Average;
    default: return Merge::And;
  }
}

bool IsWhiteish(uint32_t v) {
  const uint32_t r = (v >> 16) & 0xFF, g = (v >> 8) & 0xFF, b = v & 0xFF;
  return r * 299 + g * 587 + b * 114 >= 128 * 1000;
}

// A source row in the destination's format: colour to 1 bit turns the source's background colour
// (a bitmap) or light colours (a device-independent bitmap) white; 1 bit to colour takes the
// destination's background and text colours.
void ConvertRow(uint32_t* line, int n, const CRowSource& src, const Target& dst) {
  if (dst.bitmap.IsMono()) {
    if (src.kind_ == SourceKind::Mono) return;
    if (src.kind_ == SourceKind::Colour) {
      const uint32_t bk = src.bkValue_;
      for (int i = 0; i < n; ++i) line[i] = line[i] == bk ? kWhite : 0;
      return;
    }
    for (int i = 0; i < n; ++i) line[i] = IsWhiteish(line[i]) ? kWhite : 0;
    return;
  }
  if (src.kind_ != SourceKind::Mono) return;
  const uint32_t set = dst.bkValue, clear = dst.textValue;
  for (int i = 0; i < n; ++i) line[i] = line[i] ? set : clear;
}

// One axis of a stretch: for each visible destination position, the source span it takes.
struct Span {
  int dest;
  int first;
  int last;  // exclusive
};

std::vector<Span> MapAxis(int dest0, int destLen, int destLimit, int src0, int srcLen, int srcLimit, bool mirror) {
  std::vector<Span> spans;
  for (int i = 0; i < destLen; ++i) {
    const int at = dest0 + i;
    if (at < 0 || at >= destLimit) continue;
    const int64_t k = mirror ? destLen - 1 - i : i;
    const int64_t a = k * srcLen / destLen;
    const int64_t b = std::max<int64_t>((k + 1) * srcLen / destLen, a + 1);
    const int first = static_cast<int>(std::max<int64_t>(src0 + a, 0));
    const int last = static_cast<int>(std::min<int64_t>(src0 + b, srcLimit));
    if (first >= last) continue;
    spans.push_back({at, first, last});
  }
  return spans;
}

// Normalises a signed extent to its first position and length.
void Normalise(int& start, int& length) {
  if (length >= 0) return;
  start += length + 1;
  length = -length;
}

void ReadTargetRow(const CBitmap& bm, int y, int x0, int n, uint32_t* out) {
  if (!bm.IsMono()) {
    std::memcpy(out, bm.Row(y) + int64_t{x0} * 4, static_cast<size_t>(n) * 4);
    return;
  }
  const BYTE* row = bm.Row(y);
  int i = 0;
  // Up to a byte boundary bit by bit, then eight pixels a byte.
  for (; i < n && ((x0 + i) & 7); ++i) {
    const int x = x0 + i;
    out[i] = ((row[x >> 3] >> (7 - (x & 7))) & 1) ? kWhite : 0;
  }
  for (const BYTE* p = row + ((x0 + i) >> 3); i + 8 <= n; i += 8, ++p) {
    const unsigned b = *p;
    for (int k = 0; k < 8; ++k) out[i + k] = (b >> (7 - k)) & 1 ? kWhite : 0;
  }
  for (; i < n; ++i) {
    const int x = x0 + i;
    out[i] = ((row[x >> 3] >> (7 - (x & 7))) & 1) ? kWhite : 0;
  }
}

void WriteTargetRow(CBitmap& bm, int y, int x0, int n, const uint32_t* in) {
  if (!bm.IsMono()) {
    BYTE* row = bm.Row(y) + int64_t{x0} * 4;
    // Masked in blocks and copied whole, so that the loop runs on vectors.
    uint32_t block[256];
    for (int done = 0; done < n; done += 256) {
      const int count = std::min(256, n - done);
      for (int i = 0; i < count; ++i) block[i] = in[done + i] & kWhite;
      std::memcpy(row + int64_t{done} * 4, block, static_cast<size_t>(count) * 4);
    }
    return;
  }
  for (int i = 0; i < n; ++i) bm.SetValue(x0 + i, y, in[i]);
}

// The merged source pixels of one destination row, over source columns [x0, x0 + n).
class CMergedRow {
 public:
  CMergedRow(const CRowSource& src, const Target& dst, Merge merge, int x0, int n)
      : src_(src), dst_(dst), merge_(merge), x0_(x0), n_(n), line_(n), acc_(n) {
    if (merge_ == Merge::Average) sums_.resize(static_cast<size_t>(n) * 3);
  }

  void Build(int first, int last) {
    if (first == first_ && last == last_) return;
    first_ = first;
    last_ = last;
    rows_ = merge_ == Merge::First ? 1 : last - first;
    std::fill(sums_.begin(), sums_.end(), 0);
    for (int r = first; r < first + rows_; ++r) AddRow(r, r == first);
  }

  uint32_t Pixel(int first, int last) const {
    const int a = first - x0_, b = last - x0_;
    if (merge_ == Merge::First) return acc_[a];
    if (merge_ == Merge::Average) return Average(a, b);
    uint32_t v = acc_[a];
    if (merge_ == Merge::And)
      for (int i = a + 1; i < b; ++i) v &= acc_[i];
    else
      for (int i = a + 1; i < b; ++i) v |= acc_[i];
    return v;
  }

 private:
  // The merge chosen once a row, so that each loop runs over the row alone.
  void AddRow(int r, bool start) {
    uint32_t* line = line_.data();
    uint32_t* acc = acc_.data();
    src_.Read(r, x0_, n_, line);
    ConvertRow(line, n_, src_, dst_);
    if (merge_ == Merge::Average) {
      for (int i = 0; i < n_; ++i) {
        const uint32_t v = line[i];
        sums_[i * 3] += (v >> 16) & 0xFF;
        sums_[i * 3 + 1] += (v >> 8) & 0xFF;
        sums_[i * 3 + 2] += v & 0xFF;
      }
    } else if (start || merge_ == Merge::First) {
      std::memcpy(acc, line, static_cast<size_t>(n_) * 4);
    } else if (merge_ == Merge::And) {
      for (int i = 0; i < n_; ++i) acc[i] &= line[i];
    } else {
      for (int i = 0; i < n_; ++i) acc[i] |= line[i];
    }
  }

  uint32_t Average(int a, int b) const {
    uint64_t r = 0, g = 0, bl = 0;
    for (int i = a; i < b; ++i) {
      r += sums_[static_cast<size_t>(i) * 3];
      g += sums_[static_cast<size_t>(i) * 3 + 1];
      bl += sums_[static_cast<size_t>(i) * 3 + 2];
    }
    const uint64_t count = uint64_t(b - a) * rows_;
    const auto mean = [count](uint64_t sum) { return static_cast<uint32_t>((sum + count / 2) / count); };
    return (mean(r) << 16) | (mean(g) << 8) | mean(bl);
  }

  const CRowSource& src_;
  const Target& dst_;
  Merge merge_;
  int x0_;
  int n_;
  int first_ = -1;
  int last_ = -1;
  int rows_ = 0;
  std::vector<uint32_t> line_;
  std::vector<uint32_t> acc_;
  std::vector<uint64_t> sums_;
};

// A same-size colour-to-colour copy: whole rows, no per-pixel mapping.
bool TryCopyRows(const Target& dst, int x, int y, int w, int h, const CRowSource* src, int sx, int sy, DWORD rop) {
  if (!src || !src->bitmap_ || src->kind_ != SourceKind::Colour || dst.bitmap.IsMono() || rop != 0x00CC0020)
    return false;
  CBitmap& bm = dst.bitmap;
  const int left = std::max({x, 0, x - sx});
  const int right = std::min({x + w, bm.Width(), x + (src->width_ - sx)});
  const int top = std::max({y, 0, y - sy});
  const int bottom = std::min({y + h, bm.Height(), y + (src->height_ - sy)});
  // Whole rows of two bitmaps of one width are one block: a single copy moves it fastest.
  if (left == 0 && right == bm.Width() && left - x + sx == 0 && src->bitmap_->Width() == bm.Width() &&
      bottom > top) {
    std::memmove(bm.Row(top), src->bitmap_->Row(top - y + sy), static_cast<size_t>(bm.Stride() * (bottom - top)));
    return true;
  }
  for (int row = top; row < bottom; ++row) {
    const BYTE* from = src->bitmap_->Row(row - y + sy) + int64_t{left - x + sx} * 4;
    std::memmove(bm.Row(row) + int64_t{left} * 4, from, static_cast<size_t>(std::max(right - left, 0)) * 4);
  }
  return true;
}

// Every span of both axes one source pixel wide (a copy or an enlargement): merging changes nothing.
bool SinglePixelSpans(const std::vector<Span>& spans) {
  for (const Span& s : spans)
    if (s.last - s.first != 1) return false;
  return true;
}

void PutValue(BYTE* row, int x, uint32_t v) {
  v &= kWhite;
  std::memcpy(row + int64_t{x} * 4, &v, 4);
}

// A copy onto a colour bitmap where no destination pixel takes more than one source pixel: each
// source row read once for the destination rows it feeds, and its converted pixels put in place.
void CopyPixelsToColour(CBitmap& bm, const Target& dst, const CRowSource& src, const std::vector<Span>& columns,
                        const std::vector<Span>& rows, int srcLeft, int srcRight) {
  // A device-independent source read at its own size, left to right, is read straight into the
  // destination row: its values are the colour bitmap's.
  bool inPlace = src.kind_ == SourceKind::Dib && columns.front().first == srcLeft &&
                 static_cast<int64_t>(columns.size()) == srcRight - srcLeft;
  for (size_t i = 0; inPlace && i < columns.size(); ++i)
    inPlace = columns[i].dest == columns.front().dest + static_cast<int>(i) && columns[i].first == srcLeft + static_cast<int>(i);
  if (inPlace) {
    const int n = srcRight - srcLeft, destLeft = columns.front().dest;
    uint32_t* previous = nullptr;
    int loaded = -1;
    for (const Span& r : rows) {
      auto* row = reinterpret_cast<uint32_t*>(bm.Row(r.dest)) + destLeft;
      if (r.first == loaded) std::memcpy(row, previous, static_cast<size_t>(n) * 4);
      else src.Read(r.first, srcLeft, n, row);
      previous = row;
      loaded = r.first;
    }
    return;
  }
  std::vector<uint32_t> line(static_cast<size_t>(srcRight - srcLeft));
  int loaded = -1;
  for (const Span& r : rows) {
    if (r.first != loaded) {
      src.Read(r.first, srcLeft, srcRight - srcLeft, line.data());
      ConvertRow(line.data(), srcRight - srcLeft, src, dst);
      loaded = r.first;
    }
    BYTE* row = bm.Row(r.dest);
    for (const Span& c : columns) PutValue(row, c.dest, line[c.first - srcLeft]);
  }
}

// A 1-bit bitmap copied onto a colour one by a merging mode other than the average: a block of
// source pixels merges to the context colour of its white pixels, of its black ones, or the two
// merged, so the block's packed bits say which (the rows of a block ANDed and ORed byte by byte,
// each column's bits taken by one shift and mask).
void CopyMonoToColour(CBitmap& bm, const Target& dst, const CBitmap& mono, Merge merge,
                      const std::vector<Span>& columns, const std::vector<Span>& rows, int srcLeft, int srcRight) {
  const int firstByte = srcLeft >> 3, bytes = ((srcRight + 7) >> 3) - firstByte;
  // Eight bytes past the span, so that a block's bits load as one 64-bit word.
  std::vector<BYTE> anyWhite(static_cast<size_t>(bytes) + 8), allWhite(static_cast<size_t>(bytes) + 8);
  const uint32_t white = dst.bkValue, black = dst.textValue;
  const bool first = merge == Merge::First;
  // By (has white, has black): the merged value.
  uint32_t value[4];
  if (merge == Merge::Or) value[0] = 0, value[1] = black, value[2] = white, value[3] = white | black;
  else value[0] = ~0u, value[1] = black, value[2] = white, value[3] = white & black;
  for (uint32_t& v : value) v &= kWhite;
  // Where each column's bits are: its byte, the shift that brings its first bit to the top, and
  // the mask of its bits (blocks wider than 57 pixels are taken in pieces below).
  struct Column {
    int byte, shift;
    uint64_t mask;
    bool wide;
  };
  std::vector<Column> at(columns.size());
  for (size_t i = 0; i < columns.size(); ++i) {
    const Span& c = columns[i];
    const int bit = c.first - 8 * firstByte, n = first ? 1 : c.last - c.first;
    at[i] = Column{bit >> 3, bit & 7, ~0ull << (64 - std::min(n, 57)), n > 57};
  }
  int builtFirst = -1, builtLast = -1;
  for (const Span& r : rows) {
    const int last = first ? r.first + 1 : r.last;
    if (r.first != builtFirst || last != builtLast) {
      const BYTE* from = mono.Row(r.first) + firstByte;
      std::memcpy(anyWhite.data(), from, static_cast<size_t>(bytes));
      std::memcpy(allWhite.data(), from, static_cast<size_t>(bytes));
      for (int y = r.first + 1; y < last; ++y) {
        from = mono.Row(y) + firstByte;
        for (int i = 0; i < bytes; ++i) {
          anyWhite[i] |= from[i];
          allWhite[i] &= from[i];
        }
      }
      builtFirst = r.first;
      builtLast = last;
    }
    BYTE* row = bm.Row(r.dest);
    for (size_t i = 0; i < columns.size(); ++i) {
      const Column& c = at[i];
      bool hasWhite = (plat::ReadBE64(anyWhite.data() + c.byte) << c.shift & c.mask) != 0;
      bool hasBlack = (~(plat::ReadBE64(allWhite.data() + c.byte) << c.shift) & c.mask) != 0;
      if (__builtin_expect(c.wide, 0)) {
        for (int from = columns[i].first + 57; from < columns[i].last && !(hasWhite && hasBlack); from += 57) {
          const int bit = from - 8 * firstByte;
          const uint64_t mask = ~0ull << (64 - std::min(columns[i].last - from, 57));
          hasWhite |= (plat::ReadBE64(anyWhite.data() + (bit >> 3)) << (bit & 7) & mask) != 0;
          hasBlack |= (~(plat::ReadBE64(allWhite.data() + (bit >> 3)) << (bit & 7)) & mask) != 0;
        }
      }
      const uint32_t v = value[(hasWhite ? 2 : 0) | (hasBlack ? 1 : 0)];
      std::memcpy(row + int64_t{columns[i].dest} * 4, &v, 4);
    }
  }
}

// d = rop(s, d) over a row, the operation chosen once: the inner loop of every same-size blit.
void CombineRow(DWORD rop, const uint32_t* s, uint32_t* d, int n) {
  switch (rop) {
    case 0x00CC0020: std::memcpy(d, s, static_cast<size_t>(n) * 4); return;
    case 0x00330008: for (int i = 0; i < n; ++i) d[i] = ~s[i]; return;
    case 0x008800C6: for (int i = 0; i < n; ++i) d[i] &= s[i]; return;
    case 0x00EE0086: for (int i = 0; i < n; ++i) d[i] |= s[i]; return;
    case 0x00660046: for (int i = 0; i < n; ++i) d[i] ^= s[i]; return;
    case 0x00BB0226: for (int i = 0; i < n; ++i) d[i] |= ~s[i]; return;
    default: for (int i = 0; i < n; ++i) d[i] = ApplyRop(rop, s[i], d[i]); return;
  }
}

// A same-size, unmirrored blit: each destination pixel takes the one source pixel under it, so
// whole rows are read, converted, combined and written.
void CopySameSize(const Target& dst, int x, int y, int w, int h, const CRowSource& src, int sx, int sy, DWORD rop) {
  CBitmap& bm = dst.bitmap;
  const int left = std::max({x, 0, x - sx});
  const int right = std::min({x + w, bm.Width(), x + (src.width_ - sx)});
  const int top = std::max({y, 0, y - sy});
  const int bottom = std::min({y + h, bm.Height(), y + (src.height_ - sy)});
  if (left >= right || top >= bottom) return;
  const int n = right - left;
  std::vector<uint32_t> from(static_cast<size_t>(n)), line(static_cast<size_t>(n));
  for (int row = top; row < bottom; ++row) {
    src.Read(row - y + sy, left - x + sx, n, from.data());
    ConvertRow(from.data(), n, src, dst);
    if (rop != 0x00CC0020 && rop != 0x00330008) ReadTargetRow(bm, row, left, n, line.data());
    CombineRow(rop, from.data(), line.data(), n);
    WriteTargetRow(bm, row, left, n, line.data());
  }
}

}  // namespace

uint32_t ApplyRop(DWORD rop, uint32_t s, uint32_t d) {
  switch (rop) {
    case 0x00CC0020: return s;
    case 0x00330008: return ~s;
    case 0x008800C6: return s & d;
    case 0x00EE0086: return s | d;
    case 0x00660046: return s ^ d;
    case 0x00BB0226: return ~s | d;
    case 0x00FF0062: return ~0u;
    default: break;
  }
  const uint32_t p = ~0u;
  const unsigned code = (rop >> 16) & 0xFF;
  uint32_t result = 0;
  for (unsigned i = 0; i < 8; ++i) {
    if (!(code & (1u << i))) continue;
    result |= ((i & 4) ? p : ~p) & ((i & 2) ? s : ~s) & ((i & 1) ? d : ~d);
  }
  return result;
}

bool RopUsesSource(DWORD rop) {
  const unsigned code = (rop >> 16) & 0xFF;
  return ((code >> 2) & 0x33) != (code & 0x33);
}

CBitmapSource::CBitmapSource(const CBitmap& bitmap, COLORREF bkColor) {
  width_ = bitmap.Width();
  height_ = bitmap.Height();
  kind_ = bitmap.IsMono() ? SourceKind::Mono : SourceKind::Colour;
  bkValue_ = ColorToValue(bkColor);
  bitmap_ = &bitmap;
}

void CBitmapSource::Read(int y, int x0, int n, uint32_t* out) const { ReadTargetRow(*bitmap_, y, x0, n, out); }

bool CDibSource::Init(const BITMAPINFO* info, const void* bits) {
  if (!info || !bits) return false;
  const BITMAPINFOHEADER& h = info->bmiHeader;
  const int bpp = h.biBitCount;
  if (h.biWidth <= 0 || h.biHeight == 0 || h.biPlanes != 1) return false;
  if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 24 && bpp != 32) return false;
  const bool rle8 = h.biCompression == BI_RLE8;
  if (h.biCompression != BI_RGB && !(rle8 && bpp == 8)) return false;
  width_ = h.biWidth;
  if (h.biHeight == INT32_MIN) return false;
  height_ = h.biHeight < 0 ? -h.biHeight : h.biHeight;
  bottomUp_ = h.biHeight > 0;
  bitCount_ = bpp;
  kind_ = SourceKind::Dib;
  stride_ = (int64_t{width_} * bpp + 31) / 32 * 4;
  if (bpp <= 8) {
    const uint32_t entries = h.biClrUsed && h.biClrUsed < (1u << bpp) ? h.biClrUsed : (1u << bpp);
    for (uint32_t i = 0; i < entries; ++i) {
      const RGBQUAD& q = info->bmiColors[i];
      colors_[i] = (uint32_t{q.rgbRed} << 16) | (uint32_t{q.rgbGreen} << 8) | q.rgbBlue;
    }
  }
  bits_ = static_cast<const BYTE*>(bits);
  if (rle8) {
    if (!bottomUp_) return false;
    return DecodeRle8(bits_, h.biSizeImage);
  }
  return true;
}

bool CDibSource::DecodeRle8(const BYTE* data, uint64_t size) {
  if (size == 0) return false;
  decoded_.assign(static_cast<size_t>(stride_ * height_), 0);
  uint64_t at = 0;
  auto next = [&](uint8_t* byte) {
    if (at >= size) return false;
    *byte = data[at++];
    return true;
  };
  for (int row = 0; row < height_ && at < size; ++row) {
    uint64_t produced = 0;
    if (!rle8::DecodeRow(next, decoded_.data() + row * stride_, static_cast<uint64_t>(stride_), &produced))
      return false;
  }
  bits_ = decoded_.data();
  return true;
}

void CDibSource::Read(int y, int x0, int n, uint32_t* out) const {
  const BYTE* row = bits_ + (bottomUp_ ? int64_t{height_ - 1 - y} : int64_t{y}) * stride_;
  // One loop per depth: this is the inner loop of every device-independent blit.
  switch (bitCount_) {
    case 1: {
      // Whole bytes as eight pixels each, the part-bytes at the ends pixel by pixel.
      int i = 0;
      const auto pixel = [&](int64_t x) { return colors_[(row[x >> 3] >> (7 - (x & 7))) & 1]; };
      for (; i < n && (x0 + i) % 8 != 0; ++i) out[i] = pixel(x0 + i);
      uint32_t quads[16][4];
      for (int q = 0; q < 16; ++q)
        for (int b = 0; b < 4; ++b) quads[q][b] = colors_[(q >> (3 - b)) & 1];
      for (; i + 8 <= n; i += 8) {
        const unsigned byte = row[(x0 + i) >> 3];
        std::memcpy(out + i, quads[byte >> 4], 16);
        std::memcpy(out + i + 4, quads[byte & 15], 16);
      }
      for (; i < n; ++i) out[i] = pixel(x0 + i);
      return;
    }
    case 4:
      for (int i = 0; i < n; ++i) {
        const int64_t x = x0 + i;
        out[i] = colors_[(row[x >> 1] >> ((x & 1) ? 0 : 4)) & 0xF];
      }
      return;
    case 8:
      for (int i = 0; i < n; ++i) out[i] = colors_[row[x0 + i]];
      return;
    default: {
      const int step = bitCount_ / 8;
      const BYTE* p = row + int64_t{x0} * step;
      for (int i = 0; i < n; ++i, p += step) out[i] = (uint32_t{p[2]} << 16) | (uint32_t{p[1]} << 8) | p[0];
      return;
    }
  }
}

namespace {

void Stretch(const Target& dst, int x, int y, int w, int h, const CRowSource* src, int sx, int sy, int sw, int sh,
             DWORD rop, int mode, bool fast) {
  if (w == 0 || h == 0) return;
  if (!src) sw = w, sh = h;
  if (sw == 0 || sh == 0) return;
  if (fast && w == sw && h == sh && w > 0 && h > 0 && TryCopyRows(dst, x, y, w, h, src, sx, sy, rop)) return;
  // Plain copies onto colour bitmaps take the span path below, which reads device-independent
  // rows straight into the destination.
  if (fast && src && w == sw && h == sh && w > 0 && h > 0 && !(rop == kSrcCopy && !dst.bitmap.IsMono()))
    return CopySameSize(dst, x, y, w, h, *src, sx, sy, rop);
  const bool mirrorX = (w < 0) != (sw < 0);
  const bool mirrorY = (h < 0) != (sh < 0);
  Normalise(x, w);
  Normalise(y, h);
  Normalise(sx, sw);
  Normalise(sy, sh);
  CBitmap& bm = dst.bitmap;
  // Without a source, the source coordinates are the destination's and never clip.
  const int srcWidth = src ? src->width_ : sx + sw;
  const int srcHeight = src ? src->height_ : sy + sh;
  const std::vector<Span> columns = MapAxis(x, w, bm.Width(), sx, sw, srcWidth, mirrorX);
  const std::vector<Span> rows = MapAxis(y, h, bm.Height(), sy, sh, srcHeight, mirrorY);
  if (columns.empty() || rows.empty()) return;
  int destLeft = columns.front().dest, destRight = columns.front().dest;
  int srcLeft = columns.front().first, srcRight = columns.front().last;
  for (const Span& c : columns) {
    destLeft = std::min(destLeft, c.dest);
    destRight = std::max(destRight, c.dest);
    srcLeft = std::min(srcLeft, c.first);
    srcRight = std::max(srcRight, c.last);
  }
  const int destCount = destRight - destLeft + 1;
  std::vector<uint32_t> line(static_cast<size_t>(destCount));
  if (!src) {
    for (const Span& r : rows) {
      ReadTargetRow(bm, r.dest, destLeft, destCount, line.data());
      for (const Span& c : columns) line[c.dest - destLeft] = ApplyRop(rop, 0, line[c.dest - destLeft]);
      WriteTargetRow(bm, r.dest, destLeft, destCount, line.data());
    }
    return;
  }
  const Merge merge = MergeFor(mode, bm.IsMono());
  // Copies onto colour bitmaps, the screen's drawing, skip the per-pixel merging where it cannot
  // change a pixel or where the source's packed bits answer it.
  if (fast && rop == kSrcCopy && !bm.IsMono()) {
    if (SinglePixelSpans(columns) && SinglePixelSpans(rows)) {
      CopyPixelsToColour(bm, dst, *src, columns, rows, srcLeft, srcRight);
      return;
    }
    if (src->kind_ == SourceKind::Mono && src->bitmap_ && merge != Merge::Average) {
      CopyMonoToColour(bm, dst, *src->bitmap_, merge, columns, rows, srcLeft, srcRight);
      return;
    }
  }
  CMergedRow merged(*src, dst, merge, srcLeft, srcRight - srcLeft);
  // Every column between the first and the last visible one: the merged row is combined whole.
  const bool whole = static_cast<int>(columns.size()) == destCount;
  std::vector<uint32_t> pixels(whole ? static_cast<size_t>(destCount) : 0);
  for (const Span& r : rows) {
    merged.Build(r.first, r.last);
    ReadTargetRow(bm, r.dest, destLeft, destCount, line.data());
    if (whole) {
      for (const Span& c : columns) pixels[static_cast<size_t>(c.dest - destLeft)] = merged.Pixel(c.first, c.last);
      CombineRow(rop, pixels.data(), line.data(), destCount);
    } else {
      for (const Span& c : columns) {
        uint32_t& d = line[c.dest - destLeft];
        d = ApplyRop(rop, merged.Pixel(c.first, c.last), d);
      }
    }
    WriteTargetRow(bm, r.dest, destLeft, destCount, line.data());
  }
}

}  // namespace

void Stretch(const Target& dst, int x, int y, int w, int h, const CRowSource* src, int sx, int sy, int sw, int sh,
             DWORD rop, int mode) {
  Stretch(dst, x, y, w, h, src, sx, sy, sw, sh, rop, mode, true);
}

void StretchPixelByPixel(const Target& dst, int x, int y, int w, int h, const CRowSource* src, int sx, int sy, int sw,
                         int sh, DWORD rop, int mode) {
  Stretch(dst, x, y, w, h, src, sx, sy, sw, sh, rop, mode, false);
}

}  // namespace plat::raster
