/*
 * Implements the image that stores three bytes a pixel, from colour values and line resampling to
 * pasting, filters, palette reduction and drawing. A negative is left pending in outputInvert_, so
 * the colour setters and the paste paths complement what they store while callers keep working
 * with what is seen. Two sets of cached pictures belong to the two negative states: ToggleNegative
 * exchanges them, a tile update drops the hidden set, and RebuildNegativeBitmaps derives the shown
 * set from the hidden one. Filters hand an engine to a shared line-by-line routine. Palette
 * reduction instead reads the image twice, first to choose the colours and then to map the pixels.
 */
#include "image/Dib24Bpp.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <new>
#include <utility>
#include <vector>

#include "image/Dib256Color.h"
#include "image/ProgramForm.h"
#include "image/NotSupportedException.h"
#include "image/ResampleKernels.h"
#include "image/Tile24Bpp.h"
#include "imageops/DecPaletteTree.h"
#include "imageops/DespeckleEx8Bpp.h"
#include "imageops/Deskew24Bpp.h"
#include "imageops/FullColorTo256Color.h"
#include "imageops/Mean24Bpp.h"
#include "imageops/Sharp24Bpp.h"

namespace img {

namespace {

// A complement of a 24-bit value also sets the top byte, so ~ is followed by this mask: ~0 becomes
// 0x00FFFFFF.
constexpr int kLow24 = 0x00FFFFFF;

// Pixel value <-> COLORREF: the lowest and the third byte change places.
int SwapRedBlue(uint32_t v) {
  // Swapping twice restores the low 24 bits, so one function serves both directions: 0x112233
  // becomes 0x332211 and back. The top byte is dropped.
  return static_cast<int>((v & 0xFF) << 16 | (v & 0xFF00) | ((v >> 16) & 0xFF));
}

// The positions d and s count pixels, not bytes: pixel 5 starts at byte 15.
void CopyPixel(BYTE* dst, int d, const BYTE* src, int s) { std::memcpy(dst + 3 * d, src + 3 * s, 3); }

// Ends an image's open access however the operation leaves.
struct AccessGuard {
  // Create the guard after BeginAccess has succeeded, because the destructor ends the access
  // without asking whether one is open. A null image makes it do nothing.
  CDib* image;
  ~AccessGuard() {
    if (image) image->EndAccess(1);
  }
};

}  // namespace

CDib24Bpp::CDib24Bpp() {
  prototype_ = std::make_unique<CTile24Bpp>();
  foreValue_ = 0xFFFFFF;
  capabilities_[0] = 0x317FF;
  capabilities_[1] = 0x3FFF;
  // Both words are replaced here. Each bit of 0x2027B is also set in 0x317FF, so this form takes
  // capabilities away and adds none.
  if (IsAdjustForm()) {
    capabilities_[0] = 0x2027B;
    capabilities_[1] = 0;
  }
  stretchMode_ = 3;
  kindCode_ = 4;
  // Mode 1 is the mode in which ResampleLine takes the nearest pixel and block reduction does not
  // merge.
  reductionMode_ = reductionModeDefault_ = 1;
}

CDib24Bpp::~CDib24Bpp() = default;

// ---- colours and values ------------------------------------------------------------------------

COLORREF CDib24Bpp::ValueToColor(int value) { return static_cast<COLORREF>(SwapRedBlue(static_cast<uint32_t>(value))); }

COLORREF CDib24Bpp::GetBackColor() { return ValueToColor(GetBackValue()); }

int CDib24Bpp::SetBackColor(COLORREF color) { return SetBackValue(SwapRedBlue(color) & kLow24); }

// A stored 0x000000 reads as 0xFFFFFF while the inversion is pending. The mask keeps the result a
// valid pixel value.
int CDib24Bpp::GetBackValue() { return outputInvert_ ? ~backValue_ & kLow24 : backValue_; }

// Under a pending inversion the stored values are complements, as the pixels will be.
int CDib24Bpp::SetBackValue(int value) {
  if (!outputInvert_) return std::exchange(backValue_, value);
  // The old value is complemented on its way out as well, so the caller gets it as it was seen.
  // With 0x000000 stored, setting 0x0000FF stores 0xFFFF00 and returns 0xFFFFFF.
  return ~std::exchange(backValue_, ~value & kLow24) & kLow24;
}

// Follows the same rule as SetBackValue, so the two stored values stay in the same sense as each
// other.
int CDib24Bpp::SetForeValue(int value) {
  if (!outputInvert_) return std::exchange(foreValue_, value);
  return ~std::exchange(foreValue_, ~value & kLow24) & kLow24;
}

COLORREF CDib24Bpp::GetForeColor() { return ValueToColor(GetForeValue()); }

int CDib24Bpp::SetForeColor(COLORREF color) { return SetForeValue(SwapRedBlue(color) & kLow24); }

int CDib24Bpp::ToggleNegative() {
  const int was = CDib::ToggleNegative();
  // The caches of the state now shown come back; those of the state left wait for its return.
  std::swap(tileBitmaps_, negativeTileBitmaps_);
  SwapDisplayBitmap(negativeDisplayBitmap_);
  std::swap(thumbnail_, negativeThumbnail_);
  // Mode 2 keeps the darkest pixel and mode 3 the lightest, and a negative turns one into the
  // other. Exchanging the modes lets the same pixel win: grey 40 has key 40 in mode 2, and its
  // complement 215 has key 40 in mode 3. Other modes do not depend on the sense and stay.
  if (reductionMode_ == 2)
    reductionMode_ = 3;
  else if (reductionMode_ == 3)
    reductionMode_ = 2;
  return was;
}

int CDib24Bpp::UpdateTileBitmap(CTile* tile) {
  // One changed tile costs the whole hidden set. After that RebuildNegativeBitmaps has nothing to
  // invert until another ToggleNegative brings filled caches into the hidden place.
  CDib::UpdateTileBitmap(tile);
  // The other state's pictures no longer match the pixels.
  DeleteBitmap(negativeDisplayBitmap_);
  negativeThumbnail_.reset();
  negativeTileBitmaps_.clear();
  return 1;
}

// ---- creation and copies -----------------------------------------------------------------------

int CDib24Bpp::Create(int width, int height, const RGBQUAD* palette, int writeRotation, int negative, int mirrored,
                      int reductionMode, int perTileCache, int order) {
  if (!CDib::Create(width, height, palette, writeRotation, negative, mirrored, reductionMode, perTileCache, order))
    return 0;
  // The header is built aside and moved in once it is complete, so a failure leaves header_ as the
  // base call left it. It gets no palette, since 24-bit pixels carry their own colours.
  auto header = std::make_unique<CBmpHeader>();
  if (!header->Create(width, height, nullptr, 24, BI_RGB)) return 0;
  header_ = std::move(header);
  negativeTileBitmaps_.clear();
  DeleteBitmap(negativeDisplayBitmap_);
  negativeThumbnail_.reset();
  AllocateGrid();
  // This replaces the constructor's fore value of 0xFFFFFF. The background is then derived from
  // the fore value, so 0 gives 0xFFFFFF: black on white.
  SetForeValue(0);
  SetBackValue(~GetForeValue() & kLow24);
  OpenDisplayContext();
  return 1;
}

std::unique_ptr<CDib> CDib24Bpp::NewSameKind() { return std::make_unique<CDib24Bpp>(); }

std::unique_ptr<CDib> CDib24Bpp::CreateCompatible(int width, int height, int writeRotation, int negative,
                                                  int mirrored, int order) {
  auto image = std::make_unique<CDib24Bpp>();
  if (!image->Create(width, height, nullptr, writeRotation, negative, mirrored, reductionMode_, perTileCache_, order))
    return nullptr;
  // Create has just set its own fore and back values, so these calls must come after it.
  image->SetForeValue(foreValue_);
  image->SetBackValue(backValue_);
  return image;
}

int CDib24Bpp::CopyTo(CDib24Bpp& target, plat::CProgressBar* progress) {
  if (!CDib::CopyTo(target, progress)) return 0;
  target.negativeTileBitmaps_ = negativeTileBitmaps_;
  // A UniqueBitmap owns its bitmap, so the target needs a full copy and cannot share the handle.
  // Where the source has none, the target's picture is left as it is.
  auto copyWhole = [this](const plat::UniqueBitmap& from, plat::UniqueBitmap& to) {
    if (from) to.reset(MakeDisplayBitmap(from.get(), RECT{0, 0, from->Width(), from->Height()}));
  };
  copyWhole(negativeDisplayBitmap_, target.negativeDisplayBitmap_);
  copyWhole(negativeThumbnail_, target.negativeThumbnail_);
  // The stored value is copied directly, because SetBackValue would complement it on a target with
  // a pending inversion.
  target.backValue_ = backValue_;
  return 1;
}

std::unique_ptr<CDib> CDib24Bpp::Duplicate(plat::CProgressBar* progress) {
  auto copy = std::make_unique<CDib24Bpp>();
  if (!CopyTo(*copy, progress)) return nullptr;
  return copy;
}

// ---- resampling --------------------------------------------------------------------------------

int CDib24Bpp::GreyKey(const BYTE* pixel, int mode) {
  // The weights add up to 16, so the result stays within 0 to 255. Blue 16, green 160 and red 32
  // give 1632 / 16 = 102, which is the key in mode 2; other modes give 153.
  const int weight = (2 * pixel[0] + 9 * pixel[1] + 5 * pixel[2]) / 16;
  return mode == 2 ? weight : 255 - weight;
}

void CDib24Bpp::ResampleLineNearest(BYTE* dst, const BYTE* src, int n, int m) {
  // Irregular tiles are written exactly as wide as asked, so their padding needs no clearing.
  if (!irregularTiles_) std::memset(dst, 0, static_cast<size_t>(LineStrideFor(n)));
  kernels::NearestWalk(n, m, [&](int d, int s) { CopyPixel(dst, d, src, s); });
}

void CDib24Bpp::ResampleLine(BYTE* dst, const BYTE* src, int n, int m, int mode) {
  // Here n is the new width and m the old one. Unless the line gets narrower, no pixels compete
  // for a place, so the ranking below would have nothing to decide.
  if (mode == 0 || mode == 1 || n >= m) {
    ResampleLineNearest(dst, src, n, m);
    return;
  }
  // The winning source pixel is copied whole, so this way of shrinking brings in no colour that
  // the line did not have. The index is widened before it is multiplied by 3 for the byte offset.
  kernels::KeepWalk(n, m, [&](int k) { return GreyKey(src + 3 * static_cast<int64_t>(k), mode); },
                    [&](int d, int s) { CopyPixel(dst, d, src, s); });
}

void CDib24Bpp::ResampleLineBilinear(BYTE* dst, int n, const BYTE* r0, const BYTE* r1, int m, int a, int b) {
  const BYTE* rows[2] = {r0, r1};
  // The kernel asks for one byte at a time: row r, pixel i, channel c. Reading and writing use the
  // same channel order, so blue, green and red keep their places.
  kernels::BilinearRow<3>(n, m, a, b, [&](int r, int i, int c) { return rows[r][3 * static_cast<int64_t>(i) + c]; },
                          [&](int j, const int* v) {
                            for (int c = 0; c < 3; ++c) dst[3 * static_cast<int64_t>(j) + c] = static_cast<BYTE>(v[c]);
                          });
}

void CDib24Bpp::ResampleLineBicubic(BYTE* dst, int n, const BYTE* const rows[4], int m, const int distances[4],
                                    int last) {
  // The cast to BYTE does not clamp, so the values handed to the writer must already lie within 0
  // to 255.
  kernels::BicubicRow<3>(n, m, GetBicubicWeights(), distances, last,
                         [&](int r, int i, int c) { return rows[r][3 * static_cast<int64_t>(i) + c]; },
                         [&](int j, const int* v) {
                           for (int c = 0; c < 3; ++c) dst[3 * static_cast<int64_t>(j) + c] = static_cast<BYTE>(v[c]);
                         });
}

// ---- pasting and turning -----------------------------------------------------------------------

CDib::PasteRowOperation CDib24Bpp::StoredOperation(int mode) const {
  // Mode 0 also leaves here, with its plain operation: Paste and PutRect complement the source
  // rows for it instead.
  if (!outputInvert_ || mode < 1 || mode > 9) return RowOperation(mode);
  if (mode == 9) {
    // Mode 9 is put together from two row steps instead of being looked up below. The function
    // keeps a bare pointer to the prototype tile, so it must not outlive this image.
    CTile* t = prototype_.get();
    return [t](BYTE* d, const BYTE* s, int w) {
      t->XorLine(d, s, w);
      t->InvertLineInPlace(d, w);
    };
  }
  // The mode whose operation on the complemented pixels gives the complement of this mode's.
  static constexpr std::array<int, 9> kComplement = {4, 5, 6, 1, 2, 3, 2, 1, 0};
  // Modes 1 to 6 pair off both ways: 1 with 4, 2 with 5, 3 with 6. Modes 7 and 8 use 2 and 1. The
  // last entry is not reached, as mode 9 has returned above.
  return RowOperation(kComplement[static_cast<size_t>(mode - 1)]);
}

int CDib24Bpp::Paste(POINT at, CDib& source, plat::CProgressBar* progress, int mode) {
  if (at.x < 0 || at.y < 0 || source.GetBitCount() != 24) return 0;
  const RECT rect{at.x, at.y, at.x + source.GetWidth(), at.y + source.GetHeight()};
  // Nothing is clipped: a source 100 wide placed at x = 950 in an image 1000 wide ends at 1050 and
  // is refused. An image with an open read or write is refused too.
  if (rect.right > width_ || rect.bottom > height_ || writing_ || reading_) return 0;
  std::vector<BYTE> line(static_cast<size_t>(source.GetLineStride()) + 4, 0);
  if (!source.BeginAccess(0, 0)) throw CNotSupportedException("the pasted image cannot be read");
  AccessGuard end{&source};
  const int w = source.GetWidth();
  // In a plain copy the source is complemented, so that it looks right once the inversion is
  // applied: byte 0x10 is stored as 0xEF and seen as 0x10.
  const bool invert = outputInvert_ && mode == 0;
  // Each call reads the next source line into the same buffer, so rows must be fetched once each,
  // in order, and used before the next call.
  return PasteRows(rect, [&]() -> const BYTE* {
    if (source.ReadLines(line.data(), 1) != 1) throw CNotSupportedException("short read of the pasted image");
    if (invert) prototype_->InvertLineInPlace(line.data(), w);
    return line.data();
  }, StoredOperation(mode), progress);
}

int CDib24Bpp::PutRect(RECT rect, const BYTE* bits, plat::CProgressBar* progress, int mode) {
  if (!outputInvert_ || mode != 0) return PutBlock(rect, bits, StoredOperation(mode), progress);
  // The sides of the rectangle may come in either order, so the width is taken without its sign.
  const int w = std::abs(rect.right - rect.left);
  std::vector<BYTE> copy(static_cast<size_t>(LineStrideFor(w)) + 4);
  // The caller's bits are const, so each row is inverted into a copy. The one buffer is
  // overwritten by the next row.
  return PutBlock(rect, bits, {}, progress, [&](const BYTE* row) {
    prototype_->CopyLineInverted(copy.data(), row, w);
    return copy.data();
  });
}

// The tiles are turned through FinishTile, which stores a pending inversion as a pending mirror.
int CDib24Bpp::Rotate(int angle, plat::CProgressBar* progress) { return TurnTiles(angle, progress); }

// ---- filters through the image-operation engines -----------------------------------------------

std::unique_ptr<CDib> CDib24Bpp::Smooth(int size, plat::CProgressBar* progress) {
  // An image open for writing, or one without tiles, gives null rather than an exception.
  if (writing_ || grid_.empty()) return nullptr;
  imgops::CMean24Bpp engine;
  if (!engine.Init(width_, height_, lineStride_, nullptr, 0, size)) return nullptr;
  return FilterLines(engine, progress);
}

std::unique_ptr<CDib> CDib24Bpp::Sharpen(int size, plat::CProgressBar* progress, int threshold) {
  if (writing_ || grid_.empty()) return nullptr;
  imgops::CSharp24Bpp engine;
  if (!engine.InitSharpen(width_, height_, lineStride_, nullptr, 0, size, 5, threshold)) return nullptr;
  return FilterLines(engine, progress);
}

std::unique_ptr<CDib> CDib24Bpp::Despeckle(int size, plat::CProgressBar* progress, int option) {
  if (size < 1 || writing_ || grid_.empty()) return nullptr;
  imgops::CDespeckleEx24Bpp engine;
  // The flag is 1 when the fore value is 0, which is black, and 0 for any other fore value. Unlike
  // the smoothing and sharpening above, a refused setup throws.
  if (!engine.Init(width_, lineStride_, size, GetForeValue() == 0 ? 1 : 0, option))
    throw CNotSupportedException("the speck engine cannot be set up");
  // The halving rounds down: size 5 gives 2 + 5 + 3 = 10, and size 1 gives 4.
  return DespeckleLines(engine, size / 2 + size + 3, progress);
}

std::unique_ptr<CDib> CDib24Bpp::Deskew(double angle, int mode, plat::CProgressBar* progress) {
  imgops::CDeskew24Bpp engine;
  return DeskewLines(angle, mode, engine, progress);
}

std::unique_ptr<imgops::CDeskew> CDib24Bpp::CreateDeskewEngine() { return std::make_unique<imgops::CDeskew24Bpp>(); }

// ---- reduction to a palette --------------------------------------------------------------------

std::unique_ptr<CDib256Color> CDib24Bpp::ReduceTo256Color(plat::CProgressBar* progress) {
  // Reduce opens its own read access twice, so an access already open in either direction rules it
  // out.
  if (writing_ || reading_ || grid_.empty()) return nullptr;
  try {
    // Reduce reports engine refusals as bad_alloc and failed reads or writes as
    // CNotSupportedException. Both end as null here, and its guards have closed the read access by
    // then.
    return Reduce(progress);
  } catch (const std::bad_alloc&) {
    return nullptr;
  } catch (const CNotSupportedException&) {
    return nullptr;
  }
}

// Both passes go a tile row's height of lines at a time: the reads and writes take whole tile bands
// and the engines whole blocks of lines, and the two band buffers serve every band. A buffer holds
// its lines bottom-up, the same way for the rows read and the indices written.
std::unique_ptr<CDib256Color> CDib24Bpp::Reduce(plat::CProgressBar* progress) {
  // The last band may be shorter: 600 lines in bands of 256 go as 256, 256 and 88.
  const int band = std::min(height_, kTileSize);
  std::vector<BYTE> rows(static_cast<size_t>(lineStride_) * static_cast<size_t>(band) + 4, 0);
  std::array<RGBQUAD, 256> palette;
  // Entries that the builder does not fill stay white, so the whole table is defined when the new
  // image receives it.
  palette.fill(RGBQUAD{255, 255, 255, 0});
  imgops::CDecPaletteTree builder;
  if (!builder.Init(height_, width_, lineStride_, 256)) throw std::bad_alloc();
  {
    // The enclosing block ends this access before the second pass opens its own, which has to
    // start again at the first line.
    if (!BeginAccess(0, 0)) throw CNotSupportedException("the image cannot be read");
    AccessGuard guard{this};
    for (int y = 0; y < height_; y += band) {
      const int n = std::min(band, height_ - y);
      // A short read would leave lines of the previous band in the buffer, and they would count
      // towards the palette, so the operation stops.
      if (ReadLines(rows.data(), n) != n) throw CNotSupportedException("short read of the image");
      if (!builder.AddLines(rows.data(), static_cast<UINT>(n))) throw std::bad_alloc();
    }
  }
  if (!builder.Build(true)) throw std::bad_alloc();
  imgops::ConvertDepthInfo info;
  info.height = height_;
  info.width = width_;
  info.bitsPerPixel = 24;
  for (int k = 0; k < 3; ++k) info.brightness[k] = info.contrast[k] = 50;
  // The info holds a pointer to the local palette, which GetPalette fills on the next line, before
  // Init gets to see it.
  info.palette = palette.data();
  info.paletteEntries = builder.GetPalette(palette.data());
  imgops::CFullColorTo256Color converter;
  // Having no mapper is not a failure: the converter is then initialised without one.
  if (std::unique_ptr<imgops::CConvertIndex> mapper = builder.CreateConvertIndex())
    converter.SetConvertIndex(std::move(mapper));
  if (!converter.Init(&info)) throw std::bad_alloc();

  auto result = std::make_unique<CDib256Color>();
  if (!result->Create(width_, height_, palette.data(), 0, 0, 0, reductionMode_, 0, 0)) throw std::bad_alloc();
  // Mapping the colours and coding the indices take about as long as each other: two cores share them.
  result->PackRunLengthTilesAside();
  const int64_t outStride = result->GetLineStride();
  // Past each line's width the converter leaves the padding as it found it: 0.
  std::vector<BYTE> out(static_cast<size_t>(outStride) * static_cast<size_t>(band) + 4, 0);
  if (!BeginAccess(0, 0)) throw CNotSupportedException("the image cannot be read");
  AccessGuard guard{this};
  for (int y = 0; y < height_; y += band) {
    const int n = std::min(band, height_ - y);
    if (ReadLines(rows.data(), n) != n) throw CNotSupportedException("short read of the image");
    // Line j of the input becomes line j of the output, so the bottom-up order of the band carries
    // over unchanged. The 64-bit counter keeps the offsets from overflowing.
    for (int64_t j = 0; j < n; ++j) converter.ConvertLine(out.data() + j * outStride, rows.data() + j * lineStride_);
    if (result->WriteLines(out.data(), n) != n) throw CNotSupportedException("the palette image refused a line");
    // Progress counts the lines of this second pass alone, so a full run adds height_ steps.
    if (progress) progress->OffsetPos(n);
  }
  // The guard covers the source image, so the new image has to be ended explicitly before it is
  // handed out.
  result->EndAccess(1);
  return result;
}

// ---- drawing -----------------------------------------------------------------------------------

int CDib24Bpp::DrawToScreen(plat::HDC dc, const RECT& src, const RECT& dest, DWORD rop, int mode, int option) {
  return DrawImageToScreen(dc, src, dest, rop, mode, option, plat::SRCCOPY, true);
}

// The pixels read for the bands and the tiles drawn already show the negative.
int CDib24Bpp::DrawToPrinter(plat::HDC dc, const RECT& src, const RECT& dest, DWORD rop, int mode, int option) {
  return DrawImageToPrinter(dc, src, dest, rop, mode, option, plat::SRCCOPY);
}

int CDib24Bpp::DrawTile(plat::HDC dc, CTile* tile, const RECT& dest, const RECT& src, DWORD rop) {
  TileStyle style;
  style.invert = true;
  return DrawTilePicture(dc, tile, dest, src, rop, style);
}

void CDib24Bpp::ResampleBlock(BYTE* out, int w, int h, const BYTE* pixels, int m, int n) {
  const int mode = reductionMode_;
  // Merging is switched off for mode 1, the same test as in MergesWhenReducing. Both strides are
  // worked out from the widths, so the two blocks must be laid out with padded lines.
  kernels::ReduceBlock<3>(out, w, h, LineStrideFor(w), pixels, m, n, LineStrideFor(m), mode != 1,
                          [mode](const BYTE* p) { return GreyKey(p, mode); });
}

void CDib24Bpp::ResampleSpans(BYTE* out, const BYTE* pixels, int width, int rows,
                              const std::vector<kernels::Span>& columns, const std::vector<kernels::Span>& lines,
                              bool merge) {
  const int mode = reductionMode_;
  // The output is as wide as there are column spans. Here the caller decides on merging, and the
  // mode affects just the ranking.
  kernels::ReduceSpans<3>(out, LineStrideFor(static_cast<int>(columns.size())), pixels, LineStrideFor(width), rows,
                          columns, lines, merge, [mode](const BYTE* p) { return GreyKey(p, mode); });
}

void CDib24Bpp::RebuildNegativeBitmaps(plat::HDC dc) {
  if (negativeDisplayBitmap_) {
    // A screen context is fetched when the caller gives none, and released at the end of this
    // block.
    const plat::UniqueDC screen(dc ? nullptr : plat::GetDC(nullptr));
    plat::UniqueBitmap negative(CreateNegativeBitmap(dc ? dc : screen.get(), negativeDisplayBitmap_.get()));
    DeleteBitmap(displayBitmap_);
    // If the inverted copy could not be made, the display bitmap ends up empty and the old picture
    // is gone.
    displayBitmap_ = std::move(negative);
  }
  if (negativeTileBitmaps_.empty()) return;
  try {
    // The shown list gets the length of the hidden one, so a tile's bitmap index is valid in both.
    tileBitmaps_.assign(negativeTileBitmaps_.size(), {});
  } catch (const std::bad_alloc&) {
    // Out of memory leaves the shown state without tile pictures rather than with a partly built
    // list.
    tileBitmaps_.clear();
    return;
  }
  const int count = static_cast<int>(negativeTileBitmaps_.size());
  plat::CProgressBar progress(RebuildProgressLabel(), 100, count / 10, false);
  int k = 0;
  for (const std::unique_ptr<CTile>& tile : grid_) {
    if (!tile) continue;
    const int index = tile->GetBitmapIndex();
    if (index >= 0 && index < count) {
      const std::vector<BYTE>& negative = negativeTileBitmaps_[index];
      // A tile without a hidden picture gets one made from its pixels; the others are inverted
      // copies, which saves scaling the tile again.
      tileBitmaps_[index] = negative.empty() ? GetScaledTileBitmap(tile.get()) : CopyNegativeDib(negative);
    }
    if (k++ % 10 == 0) progress.StepIt();
  }
}

plat::HBITMAP CDib24Bpp::CreateNegativeBitmap(plat::HDC dc, plat::HBITMAP bitmap) {
  if (!bitmap) return nullptr;
  const plat::UniqueDC screen(dc ? nullptr : plat::GetDC(nullptr));
  if (!dc) dc = screen.get();
  try {
    CBmpHeader header;
    // At 32 bits a pixel fills one word and lines need no padding, so the picture can be inverted
    // word by word.
    if (!header.Create(bitmap->Width(), bitmap->Height(), nullptr, 32, BI_RGB)) return nullptr;
    std::vector<BYTE> info(static_cast<size_t>(header.GetBlockSize()) + sizeof(RGBQUAD) * 2);
    header.CopyInfoTo(info.data(), bitmap->Width(), bitmap->Height(), BI_RGB, 0);
    auto* bitmapInfo = reinterpret_cast<BITMAPINFO*>(info.data());
    // Called without a buffer, GetDIBits fills in the header, including biSizeImage, which sizes
    // the buffer for the second call.
    if (!plat::GetDIBits(dc, bitmap, 0, static_cast<UINT>(bitmap->Height()), nullptr, bitmapInfo,
                         plat::DIB_RGB_COLORS))
      return nullptr;
    // The size is in bytes and is rounded up to whole words: 400 bytes give 100 words.
    std::vector<uint32_t> data((bitmapInfo->bmiHeader.biSizeImage + 3) / 4);
    if (!plat::GetDIBits(dc, bitmap, 0, static_cast<UINT>(bitmap->Height()), data.data(), bitmapInfo,
                         plat::DIB_RGB_COLORS))
      return nullptr;
    // The unused fourth byte flips as well, which does not show: 0x00102030 becomes 0xFFEFDFCF.
    for (uint32_t& word : data) word = ~word;
    // The caller owns the returned bitmap and has to delete it, as RebuildNegativeBitmaps does by
    // wrapping it in a UniqueBitmap.
    return plat::CreateDIBitmap(dc, &bitmapInfo->bmiHeader, plat::CBM_INIT, data.data(), bitmapInfo,
                                plat::DIB_RGB_COLORS);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

}  // namespace img
