/*
 * Implements images of one bit per pixel, from creation, pastes and turns to scaling, skew and
 * speck work and drawing, plus a variant whose two colours can be replaced. Pixels and foreValue_
 * are kept in stored form, and outputInvert_ says that the shown values are their complement; the
 * accessors, pastes and drawing calls translate between the two. Create and Rotate derive
 * stretchMode_ from the stored foreground, the palette and the reduction mode, and ResampleSpans
 * later uses it to decide which bit survives shrinking. Deskew and Despeckle set up an engine and
 * leave the streaming of lines to the shared DeskewLines and DespeckleLines.
 */
#include "image/DibMono.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <utility>
#include <vector>

#include "image/AccessGuard.h"
#include "image/DataComp.h"
#include "image/NotSupportedException.h"
#include "image/ResampleKernels.h"
#include "image/TileMono.h"
#include "imageops/AutoDeg.h"
#include "imageops/Deskew.h"
#include "imageops/DespeckleEx.h"
#include "platform/core/LineBits.h"

namespace img {

namespace {

using plat::BitAt;
using plat::SetBit;

// Equals EntryValue of a white entry whose reserved byte is 0; with another reserved byte the
// entry does not count as white.
constexpr uint32_t kWhite = 0x00FFFFFF;

// Blue lands in the lowest byte: red 0x12, green 0x34, blue 0x56 and reserved 0 give 0x00123456.
uint32_t EntryValue(const RGBQUAD& q) {
  return static_cast<uint32_t>(q.rgbBlue) | static_cast<uint32_t>(q.rgbGreen) << 8 |
         static_cast<uint32_t>(q.rgbRed) << 16 | static_cast<uint32_t>(q.rgbReserved) << 24;
}

// Masks of the bits of one byte from bit `from` (0 = the top bit) on, and before bit `to`.
BYTE MaskFrom(int from) { return static_cast<BYTE>(0xFF >> from); }
// The cast keeps the low byte of the shifted word: for 3, 0xFF00 >> 3 is 0x1FE0, which leaves
// 0xE0, the top three bits. A value of 8 gives the full 0xFF.
BYTE MaskBefore(int to) { return static_cast<BYTE>(0xFF00 >> to); }

// Whether any pixel in from .. to - 1 has the value `bit`; the pixels outside are not looked at.
bool AnyPixelIs(const BYTE* row, int64_t from, int64_t to, bool bit) {
  if (from >= to) return false;
  // XOR with flip turns the searched value into 1 bits, so one non-zero test serves both searches.
  const BYTE flip = bit ? 0x00 : 0xFF;
  const int64_t first = from / 8;
  const int64_t last = (to - 1) / 8;
  if (first == last) {
    // Pixels 2 to 4 (from 2, to 5) give 0x3F & 0xF8 = 0x38. Taking (to - 1) % 8 + 1 instead of to
    // % 8 makes an end on a byte boundary count as 8, a full mask, rather than 0, an empty one.
    const BYTE mask = MaskFrom(static_cast<int>(from % 8)) & MaskBefore(static_cast<int>((to - 1) % 8 + 1));
    return ((row[first] ^ flip) & mask) != 0;
  }
  if ((row[first] ^ flip) & MaskFrom(static_cast<int>(from % 8))) return true;
  // Whole bytes between the two ends need no mask.
  for (int64_t i = first + 1; i < last; ++i)
    if ((row[i] ^ flip) != 0) return true;
  return ((row[last] ^ flip) & MaskBefore(static_cast<int>((to - 1) % 8 + 1))) != 0;
}

void Advance(plat::CProgressBar* progress, int lines) {
  if (progress && lines > 0) progress->OffsetPos(lines);
}

}  // namespace

CDibMono::CDibMono() {
  prototype_ = std::make_unique<CTileMono>();
  foreValue_ = 1;
  kindCode_ = 0;
  capabilities_[0] = kCapabilities0;
  capabilities_[1] = kCapabilities1;
}

CDibMono::~CDibMono() = default;

// ---- colours -----------------------------------------------------------------------------------

COLORREF CDibMono::GetBackColor() { return ValueToColor(GetBackValue()); }

// Looks for the palette index that shows the colour and makes it the background. If both entries
// have the same colour, index 0 wins; no match or no palette gives -1.
int CDibMono::SetBackColor(COLORREF color) {
  CBmpHeader* header = GetHeader();
  if (!header || !header->GetPalette()) return -1;
  for (int i = 0; i < header->GetColorCount(); ++i)
    if (ValueToColor(i) == color) return SetBackValue(i);
  return -1;
}

int CDibMono::GetBackValue() { return 1 - GetForeValue(); }

// A value outside 0 and 1 stays outside after the subtraction (2 becomes -1, -1 becomes 2), so the
// range test in SetForeValue covers this call too.
int CDibMono::SetBackValue(int value) { return SetForeValue(1 - value); }

// Gives the value as shown: a stored 1 under the inversion reads as 0.
int CDibMono::GetForeValue() { return outputInvert_ ? 1 - foreValue_ : foreValue_; }

int CDibMono::SetForeValue(int value) {
  if (value < 0 || value > 1) return -1;
  // Undoes the mapping of GetForeValue before storing: under the inversion a request for 0 is
  // passed on as 1, which reads back as 0.
  return CDib::SetForeValue(outputInvert_ ? 1 - value : value);
}

// Works on the stored foreground, because the reduction sees stored bits. In ResampleSpans the
// result 1 lets a single 1 bit win, 2 lets a single 0 bit win, and 3 picks one pixel without
// merging. With white as entry 0 and a stored foreground of 1 the answer is 1; without a palette
// it is 2.
int CDibMono::ChooseStretchMode() const {
  const int stored = foreValue_;
  if (stored > 1 || reductionMode_ == 1) return 3;
  const RGBQUAD* palette = header_ ? header_->GetPalette() : nullptr;
  const bool whiteFirst = palette && EntryValue(palette[0]) == kWhite;
  if (whiteFirst) return stored == 1 ? 1 : 2;
  return stored == 1 ? 2 : 1;
}

// ---- creation and copies -----------------------------------------------------------------------

int CDibMono::Create(int width, int height, const RGBQUAD* palette, int writeRotation, int negative, int mirrored,
                     int reductionMode, int perTileCache, int order) {
  if (!CDib::Create(width, height, palette, writeRotation, negative, mirrored, reductionMode, perTileCache, order))
    return 0;
  auto header = std::make_unique<CBmpHeader>();
  if (!header->Create(width, height, palette, 1, BI_RGB)) {
    // Without its two colours the image cannot be written or shown.
    writing_ = 0;
    return 0;
  }
  // The header must be in place before ChooseStretchMode runs, since that reads the palette from
  // it; the foreground has to be set before it for the same reason.
  header_ = std::move(header);
  AllocateGrid();
  SetForeValue(reductionMode_ == 3 ? 0 : 1);
  stretchMode_ = ChooseStretchMode();
  OpenDisplayContext();
  largeImage_ = 0;
  return 1;
}

int CDibMono::WriteCodecId() const { return ChooseCodec(kCodecRunLength, kWorkFileCodec + kCodecRunLength); }

std::unique_ptr<CDib> CDibMono::NewSameKind() { return std::make_unique<CDibMono>(); }

std::unique_ptr<CDib> CDibMono::Duplicate(plat::CProgressBar* progress) {
  std::unique_ptr<CDib> copy = NewSameKind();
  if (!CopyTo(*copy, progress)) return nullptr;
  return copy;
}

std::unique_ptr<CDib> CDibMono::CreateCompatible(int width, int height, int writeRotation, int negative,
                                                 int mirrored, int order) {
  // When the polarity changes, mode 2 becomes 3 and modes other than 1 and 2 become 2. Mode 1
  // stays, as it takes single pixels and favours neither value.
  int mode = reductionMode_;
  // Shrinking must keep the same pixels as seen on screen whichever way the new image shows them.
  if (mode != 1 && (negative ? 1 : 0) != IsNegative()) mode = mode == 2 ? 3 : 2;
  std::unique_ptr<CDib> image = NewSameKind();
  const RGBQUAD* palette = GetHeader() ? GetHeader()->GetPalette() : nullptr;
  if (!image->Create(width, height, palette, writeRotation, negative, mirrored, mode, HasTileBitmaps(), order))
    return nullptr;
  // Has to follow Create, which sets a foreground of its own. The shown value is passed, so the
  // new image translates it with its own inversion.
  image->SetForeValue(GetForeValue());
  return image;
}

// ---- pastes and turns ---------------------------------------------------------------------------

// Under the inversion the pixels hold the complement of what is shown, so each mode combines with
// its complementary operation: the result seen through the inversion is the one asked for.
CDib::PasteRowOperation CDibMono::MonoRowOperation(int mode) const {
  if (!outputInvert_) return RowOperation(mode);
  static constexpr int kComplement[10] = {0, 4, 5, 6, 1, 2, 3, 2, 1, 0};
  if (mode == 9) {
    CTile* tile = prototype_.get();
    // The lambda holds a bare pointer to the prototype tile, so the operation must not outlive
    // this image.
    return [tile](BYTE* d, const BYTE* s, int width) {
      tile->XorLine(d, s, width);
      tile->InvertLineInPlace(d, width);
    };
  }
  // Entries 0 and 9 of the table are not read: mode 9 has returned above, and mode 0 goes on
  // unchanged because Paste and PutRect invert the source row themselves.
  if (mode < 1 || mode > 8) return RowOperation(mode);
  return RowOperation(kComplement[mode]);
}

int CDibMono::Paste(POINT at, CDib& source, plat::CProgressBar* progress, int mode) {
  if (at.x < 0 || at.y < 0 || source.GetBitCount() != 1) return 0;
  const RECT rect{at.x, at.y, at.x + source.GetWidth(), at.y + source.GetHeight()};
  // The source must fit completely, as nothing is clipped, and the target must not be open for
  // reading or writing.
  if (rect.right > width_ || rect.bottom > height_ || writing_ || reading_) return 0;
  const int width = source.GetWidth();
  std::vector<BYTE> line(static_cast<size_t>(source.GetLineStride()) + 4, 0);
  if (!source.BeginAccess(0, 0)) throw CNotSupportedException("the pasted image cannot be read");
  CAccessGuard reading(source, 1);
  // A plain copy has no complementary operation to swap in, so the row itself is inverted in the
  // work line.
  const bool invertCopy = mode == 0 && outputInvert_;
  return PasteRows(rect, [&]() -> const BYTE* {
    if (source.ReadLines(line.data(), 1) != 1) throw CNotSupportedException("short read of the pasted image");
    if (invertCopy) prototype_->InvertLineInPlace(line.data(), width);
    return line.data();
  }, MonoRowOperation(mode), progress);
}

int CDibMono::PutRect(RECT rect, const BYTE* bits, plat::CProgressBar* progress, int mode) {
  if (!bits || rect.left < 0 || rect.top < 0 || rect.right < 0 || rect.bottom < 0) return 0;
  if (rect.left == rect.right || rect.top == rect.bottom) return 0;
  // Edges may come in either order; the size is taken without sign and the rectangle goes on to
  // PasteRows as given.
  const int width = std::abs(rect.right - rect.left);
  const int height = std::abs(rect.bottom - rect.top);
  const int64_t stride = LineStrideFor(width);
  // The block is read from its last row backwards: with three rows the offsets are 2 * stride,
  // stride and 0.
  const BYTE* row = bits + static_cast<int64_t>(height - 1) * stride;
  // The caller's block stays as it is: an inverted row is made in a work line.
  std::vector<BYTE> work(mode == 0 && outputInvert_ ? static_cast<size_t>(stride) : 0);
  return PasteRows(rect, [&]() -> const BYTE* {
    const BYTE* next = std::exchange(row, row - stride);
    // An empty work line doubles as the sign that no inversion is wanted, and the caller's row is
    // then passed on without a copy.
    if (work.empty()) return next;
    prototype_->CopyLineInverted(work.data(), next, width);
    return work.data();
  }, MonoRowOperation(mode), progress);
}

int CDibMono::Rotate(int angle, plat::CProgressBar* progress) {
  // Saved before the turn, because the test below needs the inversion as it was then. A foreground
  // stored as 1 and shown as 0 is afterwards stored as 0.
  const int inverted = outputInvert_;
  if (!TurnTiles(angle, progress)) return 0;
  // The turn stored the inversion in the pixels; so is the foreground value.
  if (inverted) foreValue_ = 1 - foreValue_;
  stretchMode_ = ChooseStretchMode();
  return 1;
}

// ---- row kernels -------------------------------------------------------------------------------

void CDibMono::ResampleLineNearest(BYTE* dst, const BYTE* src, int newWidth, int oldWidth) {
  const int64_t n = newWidth;
  const int64_t m = oldWidth;
  // The row is cleared first because the loop below writes only 1 bits; the other row kernels do
  // the same.
  std::memset(dst, 0, static_cast<size_t>(LineStrideFor(newWidth)));
  if (n < 1 || m < 1) return;
  // An integer error term that ends on the last source pixel of each span. Shrinking 5 to 2 takes
  // pixels 2 and 4; growing 2 to 4 takes 0, 0, 1, 1.
  int64_t acc = m;
  int64_t x = 0;
  for (int64_t i = 0; i < n; ++i) {
    while (acc > n) {
      ++x;
      acc -= n;
    }
    if (BitAt(src, std::min(x, m - 1))) SetBit(dst, i);
    acc += m;
  }
}

void CDibMono::ResampleLine(BYTE* dst, const BYTE* src, int newWidth, int oldWidth, int mode) {
  const int64_t n = newWidth;
  const int64_t m = oldWidth;
  std::memset(dst, 0, static_cast<size_t>(LineStrideFor(newWidth)));
  if (n < 1 || m < 1) return;
  for (int64_t i = 0; i < n; ++i) {
    // Neighbouring spans share their bound, so no pixel is skipped or counted twice: 10 pixels to
    // 4 give 0-2, 2-5, 5-7 and 7-10, the end excluded.
    const int64_t from = m * i / n;
    const int64_t to = m * (i + 1) / n;
    bool bit;
    // An empty span (a row that grows) takes the pixel it starts at.
    if (from >= to || (mode != 2 && mode != 3)) {
      bit = BitAt(src, std::min(from, m - 1));
    } else if (mode == 2) {
      // Here mode 2 keeps ones and mode 3 keeps zeros; MakeReducedBits and ResampleSpans use 1 and
      // 2 for these, so the numbers cannot be exchanged.
      bit = AnyPixelIs(src, from, to, true);
    } else {
      bit = !AnyPixelIs(src, from, to, false);
    }
    if (bit) SetBit(dst, i);
  }
}

void CDibMono::ResampleLineBilinear(BYTE* dst, int newWidth, const BYTE* row0, const BYTE* row1, int oldWidth,
                                    int weight1, int weight0) {
  const int64_t n = newWidth;
  const int64_t m = oldWidth;
  std::memset(dst, 0, static_cast<size_t>(LineStrideFor(newWidth)));
  if (n < 1 || m < 1) return;
  int64_t c = 0;
  int64_t i = 0;
  for (int64_t j = 0; j < n; ++j) {
    // The position between columns i and i + 1 in 256ths. As c stays below n, f is at most 255;
    // growing 2 to 4 gives 0, 128, 0, 128.
    const int64_t f = c * 256 / n;
    // At the last column the pixel is its own right neighbour, which keeps the read inside the row
    // even for a width of 1.
    const int64_t right = i > m - 2 ? i : i + 1;
    const int64_t p = BitAt(row0, i), q = BitAt(row0, right);
    const int64_t r = BitAt(row1, i), t = BitAt(row1, right);
    const int64_t sum = (r * (256 - f) + t * f) * weight1 + (p * (256 - f) + q * f) * weight0;
    // If the two row weights add up to 256, four 1 pixels sum to 65536, and the bit is set from
    // exactly half of that, 32768.
    if (sum > 0x7FFF) SetBit(dst, j);
    c += m;
    while (c >= n) {
      ++i;
      c -= n;
    }
  }
}

void CDibMono::ResampleLineBicubic(BYTE* dst, int newWidth, const BYTE* const rows[4], int oldWidth,
                                   const int distances[4], int last) {
  const int64_t n = newWidth;
  const int64_t m = oldWidth;
  std::memset(dst, 0, static_cast<size_t>(LineStrideFor(newWidth)));
  if (n < 1 || m < 1) return;
  const int* weights = GetBicubicWeights();
  // Columns past this one repeat it, and the clamp keeps a bad `last` from leading outside the
  // row.
  const int64_t lastColumn = std::clamp<int64_t>(last, 0, m - 1);
  int64_t c = 0;
  int64_t i = 0;
  for (int64_t j = 0; j < n; ++j) {
    const int f = static_cast<int>(c * 256 / n);
    const int64_t columns[4] = {i == 0 ? 0 : std::min(i - 1, lastColumn), std::min(i, lastColumn),
                                std::min(i + 1, lastColumn), std::min(i + 2, lastColumn)};
    // Distances of the four columns from the sample point in 256ths. With f from 0 to 255 they lie
    // in 0 to 512, which is why a weight row has 513 entries.
    const int across[4] = {f + 256, f, 256 - f, 512 - f};
    int sum = 0;
    for (int v = 0; v < 4; ++v) {
      const int* weightRow = weights + distances[v] * 513;
      for (int h = 0; h < 4; ++h)
        if (BitAt(rows[v], columns[h])) sum += weightRow[across[h]];
    }
    if (sum >= 128) SetBit(dst, j);
    c += m;
    while (c >= n) {
      ++i;
      c -= n;
    }
  }
}

// ---- skew and specks ----------------------------------------------------------------------------

int CDibMono::DetectSkew(double* angle, plat::CProgressBar* progress) {
  if (!angle) return 0;
  // Allocated without throwing, so that lack of memory ends in the same 0 as the other failures.
  // On these returns *angle is left untouched.
  std::unique_ptr<BYTE[]> block(new (std::nothrow) BYTE[static_cast<size_t>(int64_t(kTileSize) * lineStride_)]);
  if (!block || !BeginAccess(0, 0)) return 0;
  CAccessGuard access(*this, 1);
  imgops::CAutoDeg detector;
  if (!detector.Init(width_, 4, GetForeValue() == 0, 0)) return 0;
  for (int done = 0; done < height_;) {
    const int n = std::min(kTileSize, height_ - done);
    if (ReadLines(block.get(), n) != n) return 0;
    done += n;
    Advance(progress, n);
    // A return of 1 ends the reading early. The unread lines are still added to the bar, so it
    // reaches its full length: after 256 of 1000 lines, another 744.
    if (detector.AddLines(block.get(), n) == 1) {
      Advance(progress, height_ - done);
      break;
    }
  }
  // Must come after the last AddLines and before the angle is fetched.
  detector.Calculate();
  *angle = detector.GetAngle();
  return 1;
}

std::unique_ptr<CDib> CDibMono::Deskew(double angle, int, plat::CProgressBar* progress) {
  // The 1-bit engine is made for the call; the mode is always 0 for bits.
  imgops::CDeskew engine;
  return DeskewLines(angle, 0, engine, progress);
}

std::unique_ptr<CDib> CDibMono::Despeckle(int size, plat::CProgressBar* progress, int option) {
  if (size < 1) throw CNotSupportedException("no speck size");
  imgops::CDespeckleEx engine;
  // Initialised here because DespeckleLines expects a ready engine. The fourth argument is 1 when
  // the foreground is shown as 0.
  if (!engine.Init(width_, lineStride_, size, GetForeValue() == 0 ? 1 : 0, option)) throw std::bad_alloc();
  // A speck size of 3 gives a buffer of 5 lines, which is also the most DespeckleLines accepts
  // from one call.
  return DespeckleLines(engine, size + 2, progress);
}

std::unique_ptr<imgops::CDeskew> CDibMono::CreateDeskewEngine() { return std::make_unique<imgops::CDeskew>(); }

// ---- drawing -----------------------------------------------------------------------------------

int CDibMono::DrawToScreen(plat::HDC dc, const RECT& src, const RECT& dest, DWORD rop, int mode, int option) {
  // The inversion is left to the raster operation, so the stored pixels need no change for
  // drawing. While the image is being written they are copied as they are.
  const DWORD picture = outputInvert_ && !writing_ ? plat::NOTSRCCOPY : plat::SRCCOPY;
  return DrawImageToScreen(dc, src, dest, rop, mode, option, picture, false);
}

int CDibMono::DrawToPrinter(plat::HDC dc, const RECT& src, const RECT& dest, DWORD rop, int mode, int option) {
  return DrawImageToPrinter(dc, src, dest, rop, mode, option, outputInvert_ ? plat::NOTSRCCOPY : plat::SRCCOPY);
}

int CDibMono::DrawTile(plat::HDC dc, CTile* tile, const RECT& dest, const RECT& src, DWORD rop) {
  TileStyle style;
  style.mono = true;
  return DrawTilePicture(dc, tile, dest, src, rop, style);
}

std::vector<BYTE> CDibMono::MakeReducedBits(const BITMAPINFOHEADER& size, const BYTE* pixels, SIZE reduced,
                                            int type) {
  // A negative height counts by its size alone; the output rows keep the order of the input rows.
  const int m = size.biWidth, n = size.biHeight < 0 ? -size.biHeight : size.biHeight;
  const int w = reduced.cx, h = reduced.cy;
  if (!pixels || m <= 0 || n <= 0 || w <= 0 || h <= 0) return {};
  try {
    // Rows are padded to 32 bits: 33 pixels take 8 bytes.
    const int64_t srcStride = (int64_t{m} + 31) / 32 * 4;
    const int64_t outStride = (int64_t{w} + 31) / 32 * 4;
    std::vector<BYTE> out(static_cast<size_t>(outStride * h), 0);
    std::vector<int64_t> bounds(static_cast<size_t>(w) + 1);
    // There is one bound more than there are columns, so that bounds[i + 1] also exists for the
    // last column.
    for (int i = 0; i <= w; ++i) bounds[i] = int64_t{m} * i / w;
    std::vector<BYTE> merged(static_cast<size_t>(srcStride));
    for (int j = 0; j < h; ++j) {
      const int64_t first = int64_t{n} * j / h, last = int64_t{n} * (j + 1) / h;
      BYTE* row = out.data() + j * outStride;
      if (type != 1 && type != 2) {
        const BYTE* from = pixels + std::min<int64_t>(first, n - 1) * srcStride;
        for (int i = 0; i < w; ++i)
          if (BitAt(from, std::min<int64_t>(bounds[i], m - 1))) SetBit(row, i);
        continue;
      }
      // The block's rows merged first (OR to find a 1, AND to find a 0), then each span of columns.
      const bool keepOnes = type == 1;
      if (first < last) {
        // Padding bits are merged along with the pixels, which does no harm because AnyPixelIs
        // masks off what lies outside the span.
        std::memcpy(merged.data(), pixels + first * srcStride, static_cast<size_t>(srcStride));
        for (int64_t r = first + 1; r < last; ++r) {
          const BYTE* from = pixels + r * srcStride;
          if (keepOnes)
            for (int64_t b = 0; b < srcStride; ++b) merged[b] |= from[b];
          else
            for (int64_t b = 0; b < srcStride; ++b) merged[b] &= from[b];
        }
      }
      for (int i = 0; i < w; ++i) {
        // Rows 1010 and 0010 reduced to two columns: OR gives 1010 and so 1, 1; AND gives 0010,
        // with a 0 in both halves, and so 0, 0.
        const bool found = first < last && AnyPixelIs(merged.data(), bounds[i], bounds[i + 1], keepOnes);
        if (keepOnes ? found : !found) SetBit(row, i);
      }
    }
    return out;
  } catch (const std::bad_alloc&) {
    return {};
  }
}

bool CDibMono::ReduceTilePicture(CTile& tile, BYTE* out, int width, int height) {
  ReduceTileForCache(tile, out, width, height);
  return true;
}

// Only 1 bits are written, so `out` must arrive zeroed. Each span must hold at least one line or
// column, since first and last - 1 are read without a test for empty spans.
void CDibMono::ResampleSpans(BYTE* out, const BYTE* pixels, int width, int rows,
                             const std::vector<kernels::Span>& columns, const std::vector<kernels::Span>& lines,
                             bool merge) {
  const int w = static_cast<int>(columns.size()), h = static_cast<int>(lines.size());
  const int64_t srcStride = (int64_t{width} + 31) / 32 * 4;
  const int64_t outStride = (int64_t{w} + 31) / 32 * 4;
  auto line = [&](int y) { return pixels + int64_t{rows - 1 - y} * srcStride; };
  // Without merging, or with a stretch mode of 3, the last pixel of each span stands for the whole
  // span.
  const int type = merge ? stretchMode_ : 0;
  std::vector<BYTE> merged(static_cast<size_t>(srcStride));
  for (int j = 0; j < h; ++j) {
    BYTE* row = out + int64_t{h - 1 - j} * outStride;
    const kernels::Span r = lines[static_cast<size_t>(j)];
    if (type != 1 && type != 2) {
      const BYTE* from = line(r.last - 1);
      for (int i = 0; i < w; ++i)
        if (BitAt(from, columns[static_cast<size_t>(i)].last - 1)) SetBit(row, i);
      continue;
    }
    // The span's rows merged first (OR to find a 1, AND to find a 0), then each span of columns.
    const bool keepOnes = type == 1;
    std::memcpy(merged.data(), line(r.first), static_cast<size_t>(srcStride));
    for (int y = r.first + 1; y < r.last; ++y) {
      const BYTE* from = line(y);
      if (keepOnes)
        for (int64_t b = 0; b < srcStride; ++b) merged[b] |= from[b];
      else
        for (int64_t b = 0; b < srcStride; ++b) merged[b] &= from[b];
    }
    for (int i = 0; i < w; ++i) {
      const kernels::Span c = columns[static_cast<size_t>(i)];
      const bool found = AnyPixelIs(merged.data(), c.first, c.last, keepOnes);
      // When zeros are kept, the bit is set only if no 0 was found in the span.
      if (keepOnes ? found : !found) SetBit(row, i);
    }
  }
}

plat::HBITMAP CDibMono::CreateCompatibleBitmap(int width, int height, plat::HDC) {
  return plat::CreateBitmap(width, height, 1, 1, nullptr);
}

// ---- colour variant ----------------------------------------------------------------------------

int CDibMonoColor::SetPalette(const RGBQUAD* palette) {
  if (!CanSetPalette(palette)) return 0;
  FlushDisplayCache();
  CBmpHeader* header = GetHeader();
  // Equal colours, the reserved byte included, leave the header, the display bitmap and the
  // thumbnail as they are.
  if (header && header->GetPalette() && header->GetColorCount() >= 2 &&
      EntryValue(header->GetPalette()[0]) == EntryValue(palette[0]) &&
      EntryValue(header->GetPalette()[1]) == EntryValue(palette[1]))
    return 1;
  try {
    // The new header is completed before it replaces the old one, so a failure leaves the image
    // with its former palette.
    auto replacement = std::make_unique<CBmpHeader>();
    if (!replacement->Create(width_, height_, palette, 1, BI_RGB)) return 0;
    header_ = std::move(replacement);
  } catch (const std::bad_alloc&) {
    return 0;
  }
  // The display bitmap and the thumbnail were made with the old colours, so the first is dropped
  // and the second marked for renewal.
  DeleteBitmap(displayBitmap_);
  thumbnailStale_ = 1;
  return 1;
}

}  // namespace img
