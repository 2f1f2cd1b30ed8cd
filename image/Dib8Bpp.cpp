/*
 * Keeps an image of one byte per pixel with two headers whose palettes are inverses of each other,
 * and shows the negative by changing which header is in front instead of touching the pixels.
 * Create builds the pair, ToggleNegative swaps it and SetPalette replaces it; the cached tile
 * pictures, display bitmap and thumbnail belong to one header and must be swapped or dropped
 * together with it. Colour lookup, remap tables and reduction ranks ask GetHeader, so they follow
 * the palette in front at that moment. Filters and the colour copy read the finished pixels and
 * return a new image, so they refuse to run during a write.
 */
#include "image/Dib8Bpp.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <utility>
#include <vector>

#include "image/Dib24Bpp.h"
#include "image/NotSupportedException.h"
#include "image/ProgramForm.h"
#include "image/ResampleKernels.h"
#include "image/Tile8Bpp.h"
#include "imageops/24BppColor.h"
#include "imageops/Deskew8Bpp.h"
#include "imageops/DespeckleEx8Bpp.h"
#include "imageops/Mean8Bpp.h"
#include "imageops/Sharp8Bpp.h"

namespace img {

namespace {

COLORREF EntryColor(const RGBQUAD& q) { return RGB(q.rgbRed, q.rgbGreen, q.rgbBlue); }

// Compares all four bytes at once, the reserved one included, so two entries of the same colour
// but different reserved bytes count as different. EntryColor ignores that byte.
uint32_t EntryBits(const RGBQUAD& q) {
  uint32_t v;
  std::memcpy(&v, &q, sizeof v);
  return v;
}

}  // namespace

CDib8Bpp::CDib8Bpp() {
  prototype_ = std::make_unique<CTile8Bpp>();
  kindCode_ = 1;
  foreValue_ = 255;
  // Mode 1 keeps a single pixel when reducing; 2 ranks pixels by brightness and 3 by darkness.
  reductionMode_ = reductionModeDefault_ = 1;
  stretchMode_ = 3;
  capabilities_[0] = 0x53FF;
  capabilities_[1] = 0x3FFF;
  if (IsAdjustForm()) {
    capabilities_[0] = 0x3FB;
    capabilities_[1] = 0;
  }
}

CDib8Bpp::~CDib8Bpp() = default;

// ---- colours -----------------------------------------------------------------------------------

// Assumes one of the two grey ramps: the grey level of the colour, turned round for the inverse.
int CDib8Bpp::ColorToValue(COLORREF c) {
  CBmpHeader* header = GetHeader();
  // Without a palette the colour itself comes back, which can lie far outside 0..255; callers that
  // store the result in a byte must clamp it, as MakePasteTable does.
  if (!header || header->GetColorCount() == 0 || !header->GetPalette()) return static_cast<int>(c);
  // The weights add up to 16, so the shift by 4 divides by their sum and white stays 255. Pure red
  // gives 5 * 255 = 1275, and 1275 >> 4 = 79.
  const int g = (2 * GetBValue(c) + 9 * GetGValue(c) + 5 * GetRValue(c)) >> 4;
  // The red part of entry 0 alone tells the ramps apart: 255 there means the ramp runs from white
  // down to black, and pure red becomes 255 - 79 = 176.
  return header->GetPalette()[0].rgbRed == 255 ? 255 - g : g;
}

COLORREF CDib8Bpp::GetBackColor() { return ValueToColor(backValue_); }

int CDib8Bpp::SetBackColor(COLORREF color) {
  CBmpHeader* header = GetHeader();
  if (!header || !header->GetPalette()) return -1;
  // Among duplicate entries the lowest index wins. The result is the previous background value, as
  // from SetBackValue, or -1 when the palette lacks the exact colour.
  for (int i = 0; i < header->GetColorCount(); ++i)
    if (EntryColor(header->GetPalette()[i]) == color) return SetBackValue(i);
  return -1;
}

// Returns the previous value, so 0 is a valid success and only -1 means refusal. The range check
// keeps the background a usable index of the palette in front.
int CDib8Bpp::SetBackValue(int value) {
  CBmpHeader* header = GetHeader();
  if (!header || !header->GetPalette() || value < 0 || value >= header->GetColorCount()) return -1;
  return std::exchange(backValue_, value);
}

// While outputInvert_ is set the other header answers, so everything that looks up colours through
// here sees the inverse palette.
CBmpHeader* CDib8Bpp::GetHeader() { return outputInvert_ ? altHeader_.get() : header_.get(); }

int CDib8Bpp::ToggleNegative() {
  FlushDisplayCache();
  // Each cached picture was drawn with one header's palette, so the pictures change places with
  // the headers; leaving one out would show it in the wrong colours.
  std::swap(header_, altHeader_);
  std::swap(tileBitmaps_, altTileBitmaps_);
  SwapDisplayBitmap(altDisplayBitmap_);
  std::swap(thumbnail_, altThumbnail_);
  // Inverting the palette turns the brightest entry into the darkest, so the two merging modes
  // trade places and a reduction goes on favouring the same pixels.
  if (reductionMode_ == 2)
    reductionMode_ = 3;
  else if (reductionMode_ == 3)
    reductionMode_ = 2;
  return std::exchange(negative_, !negative_);
}

// ---- creation ----------------------------------------------------------------------------------

int CDib8Bpp::Create(int width, int height, const RGBQUAD* palette, int writeRotation, int negative, int mirrored,
                     int reductionMode, int perTileCache, int order) {
  if (!palette) return 0;
  if (!CDib::Create(width, height, palette, writeRotation, negative, mirrored, reductionMode, perTileCache, order))
    return 0;
  altTileBitmaps_.clear();
  auto header = std::make_unique<CBmpHeader>();
  if (!header->Create(width, height, palette, 8, BI_RGB)) return 0;
  // Both headers are complete before either member is assigned, so a failure here cannot leave a
  // new header paired with an old one.
  std::unique_ptr<CBmpHeader> negativeHeader = header->CloneNegative();
  if (!negativeHeader) throw std::bad_alloc();
  header_ = std::move(header);
  altHeader_ = std::move(negativeHeader);
  AllocateGrid();
  // Needs the headers in place, since the colour lookups read them. The background is the value of
  // the foreground's complement; in a grey image with black at entry 0, value 0 is black, its
  // complement is white, and that maps to 255. The mask clears the top byte that the complement
  // sets.
  SetForeValue(0);
  SetBackValue(ColorToValue(~ValueToColor(GetForeValue()) & 0x00FFFFFF));
  // The negative is shown through the palette from the start, so written pixels stay as they are.
  if (outputInvert_ && header_->GetColorCount() > 0) {
    // GetHeader returned altHeader_ while the flag was set; after the swap and the clearing it
    // returns that same header as header_, so the background value found above still fits.
    std::swap(header_, altHeader_);
    outputInvert_ = 0;
  }
  DeleteBitmap(altDisplayBitmap_);
  altThumbnail_.reset();
  OpenDisplayContext();
  return 1;
}

std::unique_ptr<CDib> CDib8Bpp::NewSameKind() { return std::make_unique<CDib8Bpp>(); }

std::unique_ptr<CDib> CDib8Bpp::CreateCompatible(int width, int height, int writeRotation, int negative, int mirrored,
                                                 int order) {
  std::unique_ptr<CDib> image = NewSameKind();
  if (!image || !GetHeader() || !GetHeader()->GetPalette()) return nullptr;
  // The new image gets the palette in front, so an image shown through the inverse palette passes
  // on the inverse one.
  if (!image->Create(width, height, GetHeader()->GetPalette(), writeRotation, negative, mirrored, reductionMode_,
                     HasTileBitmaps(), order))
    return nullptr;
  // Has to follow Create, which resets both values to its own defaults.
  image->SetForeValue(GetForeValue());
  image->SetBackValue(GetBackValue());
  return image;
}

std::unique_ptr<CDib> CDib8Bpp::Duplicate(plat::CProgressBar* progress) {
  std::unique_ptr<CDib> copy = NewSameKind();
  // CopyTo handles the base class's part; what this class adds, the second header and its
  // pictures, is copied below. NewSameKind is virtual, so a derived image yields its own kind.
  auto* same = dynamic_cast<CDib8Bpp*>(copy.get());
  if (!same || !CopyTo(*same, progress)) return nullptr;
  if (altHeader_) {
    same->altHeader_ = altHeader_->Clone();
    if (!same->altHeader_) throw std::bad_alloc();
  }
  same->altTileBitmaps_ = altTileBitmaps_;
  // A bitmap handle has one owner, so the copy gets a newly made bitmap of the full size; a
  // picture not present here stays absent there.
  auto copyWhole = [this](const plat::UniqueBitmap& from, plat::UniqueBitmap& to) {
    if (from) to.reset(MakeDisplayBitmap(from.get(), RECT{0, 0, from->Width(), from->Height()}));
  };
  copyWhole(altDisplayBitmap_, same->altDisplayBitmap_);
  copyWhole(altThumbnail_, same->altThumbnail_);
  same->backValue_ = backValue_;
  return copy;
}

// Refuses every palette, so SetPalette returns 0 for this class unless a derived class overrides
// the answer.
int CDib8Bpp::CanSetPalette(const RGBQUAD*) { return 0; }

void CDib8Bpp::ReplaceHeaders(const RGBQUAD* palette) {
  auto header = std::make_unique<CBmpHeader>();
  if (!header->Create(width_, height_, palette, 8, BI_RGB)) throw std::bad_alloc();
  std::unique_ptr<CBmpHeader> inverted = header->CloneNegative();
  if (!inverted) throw std::bad_alloc();
  // In the negative the inverse goes in front and the given palette behind, the arrangement
  // SetPalette relies on when it looks for the image's own colours.
  if (negative_) std::swap(header, inverted);
  header_ = std::move(header);
  altHeader_ = std::move(inverted);
}

int CDib8Bpp::SetPalette(const RGBQUAD* palette) {
  if (!palette || !CanSetPalette(palette)) return 0;
  // Once lines have been written, their indices refer to the present palette, so it can no longer
  // be replaced during that write.
  if (writing_ && linesDone_ > 0) return 0;
  // The header that shows the image's own colours.
  const CBmpHeader* own = negative_ ? altHeader_.get() : header_.get();
  if (own && own->GetPalette()) {
    bool same = true;
    // Reads as many entries of the argument as the present header has colours, so the caller's
    // array must be at least that long. An equal palette returns early and keeps all cached
    // pictures.
    for (int i = 0; i < own->GetColorCount() && same; ++i) same = EntryBits(own->GetPalette()[i]) == EntryBits(palette[i]);
    if (same) return 1;
  }
  // ReplaceHeaders assigns the members last, so after a failed allocation the old pair and its
  // pictures are still in place and still match.
  try {
    ReplaceHeaders(palette);
  } catch (const std::bad_alloc&) {
    return 0;
  }
  // The number of slots stays the same and only their contents go, so tile indices remain valid.
  tileBitmaps_.assign(tileBitmaps_.size(), {});
  altTileBitmaps_.clear();
  DeleteBitmap(displayBitmap_);
  DeleteBitmap(altDisplayBitmap_);
  thumbnailStale_ = 1;
  // An open write draws its coming tiles into a new, white display bitmap.
  if (GetDisplayContext()) RebuildDisplayBitmap(nullptr);
  return 1;
}

// ---- index translation -------------------------------------------------------------------------

namespace {

// The leading entries equal to the palette's count as themselves; the rest are looked up.
template <class Equal, class Lookup>
std::unique_ptr<int[]> Remap(const CBmpHeader* header, int count, Equal equal, Lookup lookup) {
  if (count <= 0) return nullptr;
  int n = 0;
  if (header && header->GetPalette()) {
    const int limit = std::min(count, header->GetColorCount());
    while (n < limit && equal(header->GetPalette()[n], n)) ++n;
  }
  // Null tells the caller that no translation is needed, and also stands for an empty request.
  if (n >= count) return nullptr;
  auto table = std::make_unique<int[]>(static_cast<size_t>(count));
  // The first mismatch ends the identity part, and later entries are looked up even if they match
  // at their own place. With 4 entries and a mismatch at 2, the table is 0, 1, lookup(2),
  // lookup(3). Leading duplicates thus keep their own index.
  for (int j = 0; j < count; ++j) table[j] = j < n ? j : lookup(j);
  return table;
}

}  // namespace

std::unique_ptr<int[]> CDib8Bpp::GetPaletteRemap(const RGBQUAD* entries, int count) {
  if (!entries) return nullptr;
  return Remap(GetHeader(), count, [&](const RGBQUAD& q, int j) { return EntryBits(q) == EntryBits(entries[j]); },
               [&](int j) { return ColorToValue(EntryColor(entries[j])); });
}

std::unique_ptr<int[]> CDib8Bpp::GetColorRemap(const COLORREF* colors, int count) {
  if (!colors) return nullptr;
  return Remap(GetHeader(), count, [&](const RGBQUAD& q, int j) { return EntryColor(q) == colors[j]; },
               [&](int j) { return ColorToValue(colors[j]); });
}

std::array<BYTE, 256> CDib8Bpp::MakePasteTable(const CBmpHeader& source) {
  // A source without a palette gives 0, which turns every pasted value into white.
  const int count = std::min(source.GetPalette() ? source.GetColorCount() : 0, 256);
  std::unique_ptr<int[]> remap = GetPaletteRemap(source.GetPalette(), count);
  const BYTE white = static_cast<BYTE>(std::clamp(ColorToValue(0x00FFFFFF), 0, 255));
  std::array<BYTE, 256> table{};
  for (int v = 0; v < 256; ++v) {
    if (v >= count) {
      table[v] = white;
      continue;
    }
    // A null remap here means that the source's entries equal this palette's leading ones, so the
    // value passes unchanged.
    table[v] = static_cast<BYTE>(remap ? std::clamp(remap[v], 0, 255) : v);
  }
  return table;
}

// ---- row resampling ----------------------------------------------------------------------------

void CDib8Bpp::ResampleLineNearest(BYTE* dst, const BYTE* src, int n, int m) {
  // Clears the whole stride, so the padding bytes after the n pixels are defined as well.
  std::memset(dst, irregularTiles_ ? backValue_ : 0, static_cast<size_t>(LineStrideFor(n)));
  kernels::NearestWalk(n, m, [&](int d, int s) { dst[d] = src[s]; });
}

void CDib8Bpp::ResampleLine(BYTE* dst, const BYTE* src, int n, int m, int mode) {
  // With n the new and m the old width, merging makes sense only when pixels are lost; equal or
  // greater widths take the nearest pixel in every mode.
  if (mode == 0 || mode == 1 || n >= m) {
    ResampleLineNearest(dst, src, n, m);
    return;
  }
  const CBmpHeader* header = GetHeader();
  auto rank = [&](int k) {
    const BYTE v = src[k];
    if (!header) return static_cast<int>(v);
    return mode == 2 ? header->GetBrightnessRank(v) : header->GetDarknessRank(v);
  };
  kernels::KeepWalk(n, m, rank, [&](int d, int s) { dst[d] = src[s]; });
}

// ---- pasting and turning -----------------------------------------------------------------------

int CDib8Bpp::Paste(POINT at, CDib& source, plat::CProgressBar* progress, int mode) {
  // The source must lie wholly inside this image; nothing is clipped, and a rectangle that sticks
  // out is refused before any access begins.
  if (at.x < 0 || at.y < 0 || source.GetBitCount() != 8 || !source.GetHeader()) return 0;
  const RECT rect{at.x, at.y, at.x + source.GetWidth(), at.y + source.GetHeight()};
  if (rect.right > width_ || rect.bottom > height_ || writing_ || reading_) return 0;
  const std::array<BYTE, 256> table = MakePasteTable(*source.GetHeader());
  bool identity = true;
  for (int v = 0; v < 256 && identity; ++v) identity = table[v] == v;
  std::vector<BYTE> line(static_cast<size_t>(source.GetLineStride()) + 4, 0);
  if (!source.BeginAccess(0, 0)) throw CNotSupportedException("the pasted image cannot be read");
  // Closes the read access on every way out, including an exception thrown while the rows are
  // being pasted.
  struct End {
    CDib& image;
    ~End() { image.EndAccess(1); }
  } end{source};
  const int bytes = source.GetLineBytes();
  // Supplies one source row per call, translated in place. The returned pointer refers to the
  // shared line buffer, so the next call overwrites it.
  return PasteRows(rect, [&]() -> const BYTE* {
    if (source.ReadLines(line.data(), 1) != 1) throw CNotSupportedException("short read of the pasted image");
    if (!identity)
      for (int i = 0; i < bytes; ++i) line[i] = table[line[i]];
    return line.data();
  }, RowOperation(mode), progress);
}

int CDib8Bpp::PutRect(RECT rect, const BYTE* bits, plat::CProgressBar* progress, int mode) {
  return PutBlock(rect, bits, RowOperation(mode), progress);
}

int CDib8Bpp::Rotate(int angle, plat::CProgressBar* progress) { return TurnTiles(angle, progress); }

// 8-bit tiles are never inverted for the negative: the palette shows it.
int CDib8Bpp::FinishTile(CTile* tile) {
  // The flag is down only during the base call, and the destructor puts it back even if that call
  // throws. Meanwhile GetHeader returns header_.
  const int invert = std::exchange(outputInvert_, 0);
  struct Restore {
    int& flag;
    int value;
    ~Restore() { flag = value; }
  } restore{outputInvert_, invert};
  return CDib::FinishTile(tile);
}

int CDib8Bpp::UpdateTileBitmap(CTile* tile) {
  const int result = CDib::UpdateTileBitmap(tile);
  // The other header's cached pictures no longer match the pixels.
  altTileBitmaps_.clear();
  DeleteBitmap(altDisplayBitmap_);
  altThumbnail_.reset();
  return result;
}

// ---- drawing -----------------------------------------------------------------------------------

int CDib8Bpp::DrawToScreen(plat::HDC dc, const RECT& src, const RECT& dest, DWORD rop, int mode, int option) {
  return DrawImageToScreen(dc, src, dest, rop, mode, option, plat::SRCCOPY, true);
}

int CDib8Bpp::DrawToPrinter(plat::HDC dc, const RECT& src, const RECT& dest, DWORD rop, int mode, int option) {
  return DrawImageToPrinter(dc, src, dest, rop, mode, option, outputInvert_ ? plat::NOTSRCCOPY : plat::SRCCOPY);
}

int CDib8Bpp::DrawTile(plat::HDC dc, CTile* tile, const RECT& dest, const RECT& src, DWORD rop) {
  TileStyle style;
  style.packed = true;
  return DrawTilePicture(dc, tile, dest, src, rop, style);
}

// Ranks each of the 256 values once, so a reduction needs only a table read per pixel. Mode 1 also
// gets darkness ranks here, but ResampleBlock then switches merging off. Without a header the
// value is its own rank.
void CDib8Bpp::FillRanks(int* rank) {
  const CBmpHeader* header = GetHeader();
  for (int v = 0; v < 256; ++v)
    rank[v] = !header ? v : reductionMode_ == 2 ? header->GetBrightnessRank(v) : header->GetDarknessRank(v);
}

void CDib8Bpp::ResampleBlock(BYTE* out, int w, int h, const BYTE* pixels, int m, int n) {
  int rank[256];
  FillRanks(rank);
  kernels::ReduceBlock<1>(out, w, h, LineStrideFor(w), pixels, m, n, LineStrideFor(m), reductionMode_ != 1,
                          [&rank](const BYTE* p) { return rank[*p]; });
}

void CDib8Bpp::ResampleSpans(BYTE* out, const BYTE* pixels, int width, int rows,
                             const std::vector<kernels::Span>& columns, const std::vector<kernels::Span>& lines,
                             bool merge) {
  int rank[256];
  FillRanks(rank);
  kernels::ReduceSpans<1>(out, LineStrideFor(static_cast<int>(columns.size())), pixels, LineStrideFor(width), rows,
                          columns, lines, merge, [&rank](const BYTE* p) { return rank[*p]; });
}

// ---- filters through the image-operation engines -----------------------------------------------

std::unique_ptr<CDib> CDib8Bpp::Smooth(int size, plat::CProgressBar* progress) {
  CBmpHeader* header = GetHeader();
  if (!header || writing_ || grid_.empty()) return nullptr;
  imgops::CMean8Bpp engine(0);
  if (!engine.Init(width_, height_, lineStride_, header->GetPalette(), header->GetColorCount(), size)) return nullptr;
  return FilterLines(engine, progress);
}

std::unique_ptr<CDib> CDib8Bpp::Sharpen(int size, plat::CProgressBar* progress, int threshold) {
  CBmpHeader* header = GetHeader();
  if (!header || writing_ || grid_.empty()) return nullptr;
  imgops::CSharp8Bpp engine(0);
  if (!engine.InitSharpen(width_, height_, lineStride_, header->GetPalette(), header->GetColorCount(), size, 5,
                          threshold))
    return nullptr;
  return FilterLines(engine, progress);
}

std::unique_ptr<CDib> CDib8Bpp::Despeckle(int size, plat::CProgressBar* progress, int option) {
  if (size < 1 || writing_ || grid_.empty()) return nullptr;
  imgops::CDespeckleEx8Bpp engine;
  // A failed engine setup throws here, whereas Smooth and Sharpen return null.
  if (!engine.Init(width_, lineStride_, size, GetForeValue() == 0 ? 1 : 0, option))
    throw CNotSupportedException("the speck engine cannot be set up");
  // The second argument grows with the speck size, using whole-number division: size 5 gives 2 + 5
  // + 3 = 10.
  return DespeckleLines(engine, size / 2 + size + 3, progress);
}

// ---- colour copy -------------------------------------------------------------------------------

std::unique_ptr<CDib24Bpp> CDib8Bpp::ToTrueColor(plat::CProgressBar* progress) {
  if (writing_ || reading_ || grid_.empty()) return nullptr;
  // Starts zeroed and is handed over with all 256 entries, so any byte value finds an entry, black
  // where none was filled in.
  std::array<RGBQUAD, 256> palette{};
  GetPalette(palette.data());
  auto result = std::make_unique<CDib24Bpp>();
  if (!result->Create(width_, height_, nullptr, 0, 0, 0, reductionMode_, 0, 0)) return nullptr;
  imgops::ConvertDepthInfo info;
  info.height = height_;
  info.width = width_;
  info.bitsPerPixel = GetBitCount();
  info.palette = palette.data();
  info.paletteEntries = static_cast<int>(palette.size());
  for (int k = 0; k < 3; ++k) info.brightness[k] = info.contrast[k] = 50;
  imgops::C24BppColor converter;
  if (!converter.Init(&info)) throw std::bad_alloc();
  std::vector<BYTE> line(static_cast<size_t>(lineStride_) + 4, 0);
  std::vector<BYTE> out(static_cast<size_t>(result->GetLineStride()) + 4, 0);
  if (!BeginAccess(0, 0)) return nullptr;
  struct End {
    CDib& image;
    ~End() { image.EndAccess(1); }
  } end{*this};
  // Reads and writes advance together, one line each. A short read or write drops the unfinished
  // result and returns null.
  for (int y = 0; y < height_; ++y) {
    if (ReadLines(line.data(), 1) != 1) return nullptr;
    converter.ConvertLine(out.data(), line.data());
    if (result->WriteLines(out.data(), 1) != 1) return nullptr;
    if (progress) progress->OffsetPos(1);
  }
  // Ends the writing of the result, which must happen before the caller can use it as a finished
  // image.
  result->EndAccess(1);
  return result;
}

std::unique_ptr<imgops::CDeskew> CDib8Bpp::CreateDeskewEngine() { return std::make_unique<imgops::CDeskew8Bpp>(); }

}  // namespace img
