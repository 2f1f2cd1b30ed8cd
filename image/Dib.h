#pragma once
// The base of every raster image: width x height pixels of one depth, kept in a grid of tiles of
// 512 x 512 pixels, with its header, presentation state (mirrored, negative), foreground value and
// capability masks. Images are filled and read as streams of lines:
//   Create, WriteLines ..., EndAccess(1)          (lines stored turned, mirrored, inverted)
//   BeginAccess(rotation, order), ReadLines ..., EndAccess(1)
// A stream buffer holds its lines bottom-up (buffer line 0 is the lowest line of the block); the
// order flag says whether successive blocks move down (0) or up (1) the image.
// Memory and disk exhaustion raise std::bad_alloc; each operation frees what it made first.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "image/BmpHeader.h"
#include "image/Tile.h"
#include "image/TileBufferPool.h"
#include "image/TileLoader.h"
#include "image/TilePacker.h"
#include "platform/core/ProgressBar.h"
#include "platform/core/Types.h"
#include "platform/raster/Gdi.h"

namespace imgops {
class CDeskew;
class CDespeckleEx;
class CSmooth;
}

namespace img {

class CTile;
class CResizeRows;
namespace kernels {
struct Span;
}


class CDib {
 public:
  static constexpr int kTileSize = 512;
  static constexpr int64_t kLargeImageThreshold = 16'000'000;
  static constexpr COLORREF kNoColor = 0xFFFFFFFF;

  CDib();
  virtual ~CDib();
  CDib(const CDib&) = delete;
  CDib& operator=(const CDib&) = delete;

  // Colours and values.
  virtual int ColorToValue(COLORREF color);
  virtual COLORREF ValueToColor(int index);
  virtual COLORREF GetBackColor() = 0;
  virtual int SetBackColor(COLORREF color) = 0;
  virtual int GetBackValue() = 0;
  virtual int SetBackValue(int value) = 0;
  virtual int GetForeValue();
  virtual int SetForeValue(int value);
  virtual COLORREF GetForeColor();
  virtual int SetForeColor(COLORREF color);

  // Presentation state: pending transformations that reads apply; the pixels stay as they are.
  virtual int ToggleNegative();
  virtual int ToggleMirror();
  virtual int IsNegative() const { return negative_; }
  virtual int IsMirrored() const { return mirrored_; }
  virtual int HasTileBitmaps() const { return perTileCache_; }
  virtual CBmpHeader* GetHeader() { return header_.get(); }
  // 0 before Create has made the header.
  virtual int GetBitCount() { return GetHeader() ? GetHeader()->GetInfoHeader()->biBitCount : 0; }

  // Line streams.
  virtual int Create(int width, int height, const RGBQUAD* palette, int writeRotation, int negative, int mirrored,
                     int reductionMode, int perTileCache, int order);
  virtual int WriteLines(const BYTE* buffer, int count);
  virtual int BeginAccess(int rotation, int order);
  virtual int ReadLines(BYTE* buffer, int count);
  int EndAccess(int commit);
  // For the open write only: its in-memory run-length tiles are coded on the packer's workers too, as
  // compressed work-file tiles always are. Worth it where making each line costs the writer about as
  // much as coding it (a colour reduction); plain copies lose by the hand-over.
  void PackRunLengthTilesAside() { packRunLengthAside_ = 1; }

  // Regions and geometry. Rectangles are (left, top, right, bottom) as the user sees the image,
  // right and bottom exclusive, corners in either order; buffers hold their rows bottom-up, each
  // LineStrideFor(rectangle width) bytes.
  virtual std::unique_ptr<CDib> Crop(RECT rect, plat::CProgressBar* progress);
  virtual int GetRect(RECT rect, BYTE* buffer, plat::CProgressBar* progress);
  // GetRect with each row's pixels in the order the image shows them, as PutRect takes them back:
  // what reads a rectangle out to change it and put it back uses this.
  int GetShownRect(RECT rect, BYTE* buffer, plat::CProgressBar* progress);
  // Whether reads turn the columns: set by ToggleMirror. An image written mirrored (a crop of a
  // mirrored image) stores its pixels as they are shown and reads them in order, though its
  // mirrored state is on.
  int ReadsMirrored() const { return outputMirror_; }
  // Raster modes: 0 copies; 1..9 combine the image's pixels (first) with the source's by the tile
  // row operations And, Or, Xor, OrNot, AndNot, Xor2, AndNot2, OrNot2, Xnor; others leave them.
  virtual int Paste(POINT position, CDib& source, plat::CProgressBar* progress, int mode) = 0;
  virtual int PutRect(RECT rect, const BYTE* bits, plat::CProgressBar* progress, int mode) = 0;
  // Keeps the tiles under a rectangle unpacked while it lives, so that many small GetRect and
  // PutRect calls inside it unpack and pack each tile once. Release packs what they changed (and
  // raises std::bad_alloc as an access end does); a hold dropped without it packs quietly. Tiles
  // packed as their plain rows stay packed: GetRect and PutRect read and write them in place.
  class TileHold {
   public:
    TileHold(CDib& dib, RECT rect);
    ~TileHold();
    TileHold(const TileHold&) = delete;
    TileHold& operator=(const TileHold&) = delete;
    void Release();

   private:
    std::vector<CTile*> held_;
  };
  // The rows of a rectangle (as GetRect gives them: inverted for a pending negative, columns in
  // stored order) one at a time from the top, without a buffer of the rectangle: the tiles of one
  // tile row are loaded while its rows are read (plain ones read in place), then let go.
  class RowCursor {
   public:
    // std::bad_alloc when the rectangle is not inside the image or the image is being written.
    RowCursor(CDib& dib, RECT rect);
    ~RowCursor();
    RowCursor(const RowCursor&) = delete;
    RowCursor& operator=(const RowCursor&) = delete;
    // The next row, LineStrideFor(width) bytes, the caller's to change until the next call;
    // std::bad_alloc past the last one.
    BYTE* Next();

   private:
    struct Parts;
    CDib& dib_;
    RECT rect_;
    int y_;
    int tileEnd_ = 0;
    std::unique_ptr<Parts> parts_;
    std::vector<BYTE> line_, work_;
  };
  // The value every pixel of a rectangle shown as stored holds, known from the packed tiles under
  // it alone (CTile::PackedUniformValue), else -1.
  int PackedUniformValueIn(RECT rect) const;
  // Whether the pixels are shown as stored: no pending mirror or negative.
  bool ShowsStoredPixels() const { return !outputMirror_ && !outputInvert_; }
  // After a tile's pixels or block were changed from outside: its display caches are marked.
  void MarkTileChanged(CTile* tile) { UpdateTileBitmap(tile); }
  // Turns the image in place by 90, 180 or 270 degrees counter-clockwise.
  virtual int Rotate(int angle, plat::CProgressBar* progress) = 0;
  // Null when the class cannot deskew (bit 0 of the first capability mask clear).
  virtual std::unique_ptr<CDib> Deskew(double angle, int mode, plat::CProgressBar* progress);
  virtual int DetectSkew(double* angle, plat::CProgressBar* progress);
  virtual std::unique_ptr<CDib> Smooth(int strength, plat::CProgressBar* progress);
  virtual std::unique_ptr<CDib> Sharpen(int strength, plat::CProgressBar* progress, int option);
  virtual std::unique_ptr<CDib> Despeckle(int size, plat::CProgressBar* progress, int option);
  virtual std::unique_ptr<imgops::CDeskew> CreateDeskewEngine() = 0;

  // Resampling into new images of exactly size.cx x size.cy. The fitted forms keep the aspect and
  // fill the rest with the background value, the picture centred on request.
  virtual std::unique_ptr<CDib> Resize(SIZE size, plat::CProgressBar* progress = nullptr);
  virtual std::unique_ptr<CDib> ResizeNearest(SIZE size, int background, int centre, plat::CProgressBar* progress);
  virtual std::unique_ptr<CDib> ResizeBicubic(SIZE size, int background, int centre, plat::CProgressBar* progress);
  virtual std::unique_ptr<CDib> ResizeBilinear(SIZE size, int background, int centre, plat::CProgressBar* progress);
  // Row kernels; widths in pixels. mode: 1 nearest, 2 keep darkest, 3 keep lightest.
  virtual void ResampleLine(BYTE* dst, const BYTE* src, int newWidth, int oldWidth, int mode) = 0;
  virtual void ResampleLineNearest(BYTE* dst, const BYTE* src, int newWidth, int oldWidth) = 0;
  // 8-bit samples: weight1 is that of row1, weight0 that of row0, in 1/256 summing to 256.
  virtual void ResampleLineBilinear(BYTE* dst, int newWidth, const BYTE* row0, const BYTE* row1, int oldWidth,
                                    int weight1, int weight0);
  // 8-bit samples: rows -1, 0, +1, +2 around the position and their distances from it in 1/256
  // pixel; last is the last column index.
  virtual void ResampleLineBicubic(BYTE* dst, int newWidth, const BYTE* const rows[4], int oldWidth,
                                   const int distances[4], int last);

  // Tables mapping source values to this image's values; null when none is needed.
  virtual std::unique_ptr<int[]> GetPaletteRemap(const RGBQUAD* entries, int count);
  virtual std::unique_ptr<int[]> GetColorRemap(const COLORREF* colors, int count);
  virtual int SetPalette(const RGBQUAD* palette);

  virtual std::unique_ptr<CDib> Duplicate(plat::CProgressBar* progress) = 0;
  virtual std::unique_ptr<CDib> CreateCompatible(int width, int height, int writeRotation, int negative,
                                                 int mirrored, int order) = 0;
  virtual std::unique_ptr<CDib> NewSameKind() = 0;

  // Program-wide settings, copied or used by every image made afterwards.
  static int SetWorkFileLocation(const char* folder, const char* prefix);
  // Pixels added to the screen size when the display cache is sized (from the command line).
  static void SetDisplayCacheMargin(int pixels);
  static int GetDisplayCacheMargin();
  // The 513 x 513 bicubic weights (entry [i][j] at i x 513 + j), built once for all images.
  static const int* GetBicubicWeights();

  int GetPalette(RGBQUAD* buffer);
  void SetReductionMode(int mode);
  POINT GetTileIndexAt(POINT point) const;
  void BuildTileBounds();
  int CopyTo(CDib& target, plat::CProgressBar* progress);
  static int CompareColorTolerance(COLORREF a, COLORREF b, int tolerance);
  static RECT ScaleRect(const RECT& rect, double factor);
  // Turns a point or rectangle of the image as written (width x height) by a quarter-turn angle.
  int RotatePoint(int angle, POINT& point) const;
  int RotateRect(int angle, RECT& rect) const;

  int GetWidth() const { return width_; }
  int GetHeight() const { return height_; }
  int GetTileColumns() const { return tileColumns_; }
  int GetTileRows() const { return tileRows_; }
  int GetLineStride() const { return lineStride_; }
  int GetLineBytes() const { return lineBytes_; }
  int GetKindCode() const { return kindCode_; }
  int GetReductionMode() const { return reductionMode_; }
  // The block order of the open stream (0 down the image, 1 up).
  int GetOrder() const { return order_; }
  int GetStretchMode() const { return stretchMode_; }
  int IsLargeImage() const { return largeImage_; }
  int GetOptions() const { return options_; }
  int IsWriting() const { return writing_; }
  int IsReading() const { return reading_; }
  int HasIrregularTiles() const { return irregularTiles_; }
  uint32_t GetCapabilities(int which) const { return which == 0 ? capabilities_[0] : capabilities_[1]; }
  // The tile at a grid place (row-major, tile row 0 at the top); null outside the grid.
  CTile* GetTile(int column, int row) const;
  // Line bytes and stride for a line of that many pixels of this image's depth.
  int LineBytesFor(int pixels) const;
  int LineStrideFor(int pixels) const;

  // Display cache and drawing. The display bitmap is the whole image reduced by the cache scale;
  // drawing takes it when the zoom is not larger than that scale, and the tiles otherwise.
  double GetCacheScale() const;
  void SetCacheRatio(int width, int height);
  int RebuildDisplayBitmap(plat::HDC dc);
  virtual plat::HBITMAP CreateCompatibleBitmap(int width, int height, plat::HDC dc);
  // The display bitmap with every changed tile drawn in.
  plat::HBITMAP GetDisplayBitmap() {
    FlushDisplayCache();
    return displayBitmap_.get();
  }
  // The display caches are brought up to date when they are used: tiles written, pasted into or
  // turned are only marked, and drawn into the display bitmap and their cached pictures here.
  // Every drawing and every change of how tiles are drawn (negative, palette, reduction) calls it
  // first. A tile an open turned read holds, or one that runs out of memory, stays marked.
  void FlushDisplayCache();
  // A cached tile block (header block, then rows) with its pixels inverted; empty when memory runs out.
  std::vector<BYTE> CopyNegativeDib(const std::vector<BYTE>& block);
  int DrawCachedBitmap(plat::HDC dc, plat::HBITMAP bitmap, const RECT& dest, const RECT& src, DWORD rop, int mode);
  int DrawZoomed(plat::HDC dc, const RECT& src, const RECT& dest, DWORD rop, double zoomX, double zoomY, int mode,
                 int noCache);
  int DrawZoomedMirrored(plat::HDC dc, const RECT& src, const RECT& dest, DWORD rop, double zoomX, double zoomY,
                         int mode, int noCache);
  // A tile's reduced picture: its BITMAPINFO, then rows padded to the line stride; empty when it
  // cannot be made.
  virtual std::vector<BYTE> GetScaledTileBitmap(CTile* tile);
  // The reduced pixels of a loaded tile for its picture, rows padded to the line stride.
  virtual bool ReduceTilePicture(CTile& tile, BYTE* out, int width, int height);
  bool DrawTileFromCache(plat::HDC dc, CTile* tile, const RECT& dest, const RECT& src, DWORD rop);
  int DrawThumbnail(plat::HDC dc, POINT position);
  int Draw(plat::HDC dc, const RECT& src, const RECT& dest, DWORD rop, int option);
  int DrawAll(plat::HDC dc);
  int DrawForPrint(plat::HDC dc, const RECT& src, const RECT& dest, DWORD rop, int option);
  void SetThumbnailSize(int side);
  int GetThumbnailSize() const { return thumbnailSide_; }
  int IsThumbnailStale() const { return thumbnailStale_; }
  // What each depth draws: one rectangle of the image (source in image coordinates, destination
  // on the device), or part of one tile (source within the tile). 0 here: a depth without its own
  // drawing draws nothing.
  virtual int DrawToScreen(plat::HDC, const RECT&, const RECT&, DWORD, int, int) { return 0; }
  virtual int DrawToPrinter(plat::HDC, const RECT&, const RECT&, DWORD, int, int) { return 0; }
  virtual int DrawTile(plat::HDC, CTile*, const RECT&, const RECT&, DWORD) { return 0; }
  // Reduces w x h pixels of a tile (rows bottom-up, padded to the line stride) to the output's size.
  virtual void ResampleBlock(BYTE*, int, int, const BYTE*, int, int) {}
  // The pixels of a tile (width x rows, bottom-up, padded to the line stride) onto columns.size() x
  // lines.size() output pixels (bottom-up, padded, zero on entry), each taking the source pixels of
  // its spans (lines count from the top): with `merge` by the image's own reduction, else the last
  // of them. Nothing here.
  virtual void ResampleSpans(BYTE*, const BYTE*, int, int, const std::vector<kernels::Span>&,
                             const std::vector<kernels::Span>&, bool) {}
  // Whether the image's own reduction merges the pixels it reduces (rather than keeping one).
  virtual bool MergesWhenReducing() const { return false; }
  // A tile's pixels (size from the header's width and height) reduced to `reduced`, rows padded to
  // the line stride; type 1 keeps 1-bits, 2 keeps 0-bits (1-bit images). Empty when memory runs out.
  virtual std::vector<BYTE> MakeReducedBits(const BITMAPINFOHEADER& size, const BYTE* pixels, SIZE reduced, int type);
  // A new bitmap holding that rectangle of the bitmap; null on failure.
  plat::HBITMAP MakeDisplayBitmap(plat::HBITMAP bitmap, const RECT& rect);
  // Rebuild the display caches of the state shown (nothing here).
  virtual void RebuildNegativeBitmaps(plat::HDC) {}
  virtual void RebuildBitmaps(plat::HDC) {}
  // The context the display bitmap stays selected into while a write is open; null otherwise.
  plat::HDC GetDisplayContext() const { return memoryDC_.get(); }

 protected:
  // The codec id of new tiles: `normal` in memory; in a work file for a large image, `compressed`
  // when work files are to be compressed, plain otherwise.
  int ChooseCodec(int normal, int compressed) const;
  virtual int WriteCodecId() const = 0;
  // Second half of a subclass's Create once its header exists: the empty tile grid, the row tiles,
  // the tile bounds and the line geometry.
  void AllocateGrid();
  // Turns, mirrors and inverts a full tile of the write as the image asks; returns its grid index.
  virtual int FinishTile(CTile* tile);
  // Marks a tile's cached picture and its part of the display bitmap out of date (FlushDisplayCache
  // redraws them); the depths also drop the caches of their other state here. 1.
  virtual int UpdateTileBitmap(CTile* tile);
  // The display bitmap of a new write or turn, kept selected into the image's memory context until
  // the write ends; and its release.
  void OpenDisplayContext();
  void CloseDisplayContext();
  // Deletes a bitmap of the image's, taking it out of the memory context first.
  void DeleteBitmap(plat::UniqueBitmap& bitmap);
  // Exchanges the display bitmap with another (that of the other negative state); an open write
  // goes on drawing into whichever is now the display bitmap.
  void SwapDisplayBitmap(plat::UniqueBitmap& other);
  // The bodies the depths share. DrawImageToScreen draws the picture off screen with `pictureRop`
  // and copies it with `rop`; with `rebuild` a missing display bitmap is rebuilt first.
  // DrawImageToPrinter prints in bands when the device stretches device-independent bitmaps, else
  // zooms with `zoomRop`. DrawTilePicture draws part of one tile as the style says.
  int DrawImageToScreen(plat::HDC dc, const RECT& src, const RECT& dest, DWORD rop, int mode, int option,
                        DWORD pictureRop, bool rebuild);
  int DrawImageToPrinter(plat::HDC dc, const RECT& src, const RECT& dest, DWORD rop, int mode, int option,
                         DWORD zoomRop);
  struct TileStyle {
    // RLE8 tiles in memory drawn at one to one go to the blit still packed.
    bool packed = false;
    // 1-bit: the image's own reduction (OR or AND by the stretch mode) below 100 %, rather than
    // below 72 % as for the byte depths.
    bool mono = false;
    // Rows drawn inverted while the output invert flag is set and no write is open.
    bool invert = false;
  };
  int DrawTilePicture(plat::HDC dc, CTile* tile, const RECT& dest, const RECT& src, DWORD rop, const TileStyle& style);
  // Where the tile being drawn lies in the drawing it is a part of: pixel v counted from the
  // drawing's first lies trunc(zoom x v) from the drawing's start, and the tile's pixel 0 is pixel
  // `origin` of the drawing. The drawings of many tiles set it around each DrawTile, so that every
  // tile shows its pixels where the drawing as a whole puts them; unset, the part a DrawTile is
  // given is a drawing of its own.
  struct TilePlacement {
    double zoomX;
    double zoomY;
    int64_t originX;
    int64_t originY;
  };
  const TilePlacement* placement_ = nullptr;
  // A tile's place on the display bitmap, and its pixels reduced for its picture there.
  TilePlacement CachePlacement(const CTile& tile) const;
  void ReduceTileForCache(CTile& tile, BYTE* out, int width, int height);
  // The full rebuild: a new display bitmap (and per-tile cache) drawn tile by tile.
  void RebuildAllBitmaps(plat::HDC dc);
  // The label of the progress bar of a rebuild.
  static std::string RebuildProgressLabel();

  // Gives the next source row of a paste (the rectangle's width, as the user sees it), top first.
  using PasteRowSource = std::function<const BYTE*()>;
  // Combines a destination row with a source row of `width` pixels in place.
  using PasteRowOperation = std::function<void(BYTE* destination, const BYTE* source, int width)>;
  // The body every Paste and PutRect share: writes the rows into the rectangle (sorted, as the
  // user sees it) through the tiles, copying when `operation` is empty. 0 when the rectangle is
  // not inside the image.
  int PasteRows(RECT rect, const PasteRowSource& next, const PasteRowOperation& operation,
                plat::CProgressBar* progress);
  // The row operation of a raster mode as the tile row operations give it; mode 0 is a copy (no
  // operation) and an unknown mode one that leaves the destination.
  PasteRowOperation RowOperation(int mode) const;
  // The body of every PutRect: the block's rows (bottom-up, LineStrideFor(width) apart), each
  // passed through `adjust` when given, into the rectangle. 0 for an empty or negative rectangle.
  using BlockRowAdjust = std::function<const BYTE*(const BYTE* row)>;
  int PutBlock(RECT rect, const BYTE* bits, const PasteRowOperation& operation, plat::CProgressBar* progress,
               const BlockRowAdjust& adjust = {});
  // The body every Rotate shares: turns each tile into a new grid and exchanges the axes for a
  // quarter turn; pending mirror (and inversion, as FinishTile does it) go into the pixels.
  int TurnTiles(int angle, plat::CProgressBar* progress);
  // A new image for a whole-image operation, or CNotSupportedException.
  std::unique_ptr<CDib> MakeResult(int width, int height);
  // The bodies the depths share around their engines. A window filter fed line by line, null on
  // any failure; speck removal through a buffer of that many lines; deskew by blocks of 512 lines
  // with this image's background and palette. The last two raise CNotSupportedException for an
  // engine error, a short read or a refused write, and std::bad_alloc for memory.
  std::unique_ptr<CDib> FilterLines(imgops::CSmooth& engine, plat::CProgressBar* progress);
  std::unique_ptr<CDib> DespeckleLines(imgops::CDespeckleEx& engine, int bufferLines, plat::CProgressBar* progress);
  std::unique_ptr<CDib> DeskewLines(double angle, int mode, imgops::CDeskew& engine, plat::CProgressBar* progress);
  std::unique_ptr<imgops::CDeskew> CreateEngineOrFail();

  std::unique_ptr<CTile> prototype_;
  int width_ = 1;
  int height_ = 1;
  std::unique_ptr<CBmpHeader> header_;
  std::vector<std::unique_ptr<CTile>> grid_;
  std::vector<std::unique_ptr<CTile>> rowTiles_;
  int tileColumns_ = 1;
  int tileRows_ = 1;
  int outputMirror_ = 0;
  int outputInvert_ = 0;
  int mirrored_ = 0;
  int negative_ = 0;
  int writeRotation_ = 0;
  int linesDone_ = 0;
  int tileCounter_ = 0;
  int lineStride_ = 0;
  int lineBytes_ = 0;
  int writing_ = 0;
  int reading_ = 0;
  int stretchMode_ = 1;
  int tileSize_ = kTileSize;
  std::vector<POINT> tileBounds_;
  int irregularTiles_ = 0;
  uint32_t capabilities_[2] = {0, 0};
  int perTileCache_ = 0;
  std::vector<std::vector<BYTE>> tileBitmaps_;
  int readRotation_ = 0;
  int foreValue_ = 0;
  int kindCode_ = 0;
  int reductionMode_ = 2;
  int reductionModeDefault_ = 2;
  int64_t largeImageThreshold_ = kLargeImageThreshold;
  // Workers that unpack the tiles of a read ahead of the reader: -1 one fewer than the processors
  // the process may use (at most 7), 0 none (the reader unpacks every tile itself).
  int readAheadThreads_ = -1;
  int largeImage_ = 0;
  int order_ = 0;
  int options_ = 0;
  plat::UniqueBitmap displayBitmap_;
  int cacheDenominator_ = 1;
  int cacheNumerator_ = 1;
  int thumbnailStale_ = 1;
  int thumbnailSide_ = 100;
  int printing_ = 0;
  plat::UniqueBitmap thumbnail_;
  RECT thumbnailRect_{0, 0, 0, 0};
  int thumbnailInvert_ = 0;
  int thumbnailMirror_ = 0;
  // Set while Rotate turns the tiles: the display bitmap is then made in the turned orientation.
  int turning_ = 0;
  // While the tiles are turned, the memory of the last tile's old pixels, for the next tile's.
  CTile::TurnSpare turnSpare_;
  // The memory context of an open write with the display bitmap selected, and the object it held.
  // Declared after the display bitmap so that it goes first and lets the bitmap go.
  plat::UniqueDC memoryDC_;
  plat::HBITMAP memoryPrevious_ = nullptr;

 private:
  // Draws a tile into its cached picture and, when `target` (a context holding the display bitmap)
  // is given, into its part of the display bitmap.
  void DrawTileIntoCache(plat::HDC target, CTile* tile);
  // The tile walk of the zoomed drawings; mirrored, the destination runs from its right edge left.
  void DrawTiles(plat::HDC dc, const RECT& src, const RECT& dest, DWORD rop, double zoomX, double zoomY, int mode,
                 bool fromCache, bool mirrored);
  bool UsesTileCache(plat::HDC dc, const RECT& src, const RECT& dest, double zoomX, double zoomY, int noCache) const;
  void DeleteTiles();
  void DropGrid();
  void EndWrite(int commit);
  void FinishRowTiles();
  void FinishRowTile(int column);
  // Puts the tiles the packer gave back into the grid.
  void PlacePacked(std::vector<CTilePacker::Packed> packed);
  void Trim();
  void ExchangeAxes();
  // The k-th tile of a band of the read (in line order), the tiles in a band and the bands.
  CTile* BandTile(int band, int k) const;
  int BandLength() const;
  int BandCount() const;
  // Queues the unpacking of a band's tiles on the loader.
  void QueueBand(int band);
  // Cancels the loader's work and lets its workers go; before anything changes the tiles.
  void StopReadAhead();
  // Ends the open read's band and its read-ahead, the workers first (they hold the next band).
  void CloseRead();
  void OpenReadBand();
  void CloseReadBand();
  // Lines of a read band: its length in lines, what is left of it (opening it when needed), and
  // reading n of them into lines `stride` apart from `base` up.
  int BandLines() const;
  int OpenBandLinesLeft();
  void ReadBandLines(BYTE* base, int n, int64_t stride);
  bool ReadsInPlace(const CTile& tile) const;
  void ReadTileLines(CTile& tile, BYTE* dst, int skip, int count, int64_t dstStride, int64_t bytes) const;
  void ClearPadding(BYTE* line, int width, int64_t stride) const;
  // The rectangle sorted and, under a pending mirror, turned into stored columns; false when it
  // is not inside the image.
  bool StoredRect(RECT& rect) const;
  // Assembles each row of a stored rectangle from its tiles, top row first, into `line` and hands
  // it to `take`; the tiles of each tile row are loaded once and the progress advances per band.
  void ReadRectRows(const RECT& rect, BYTE* line, const std::function<void(BYTE*)>& take,
                    plat::CProgressBar* progress);
  std::unique_ptr<CDib> ResizeFitted(SIZE size, int background, int centre, plat::CProgressBar* progress,
                                     CResizeRows& rows);

  // Some tile of the grid may be marked for the display caches.
  int displayStale_ = 0;
  // The write failed part-way: its tiles are gone, so it can only be ended uncommitted.
  int writeFailed_ = 0;
  int readBandOpen_ = 0;
  // The tiles of the open read band in line order, with where their lines go.
  struct BandPart {
    CTile* tile = nullptr;
    int position = 0;  // first pixel in the line
    int extent = 0;    // pixels
    int64_t tileStride = 0;
    int64_t offset = -1;  // byte offset in the line when the tile's lines are copied straight there
  };
  std::vector<BandPart> band_;
  // Lines of the open band already delivered.
  int bandLine_ = 0;
  std::vector<BYTE> readWork_;
  // The pixel buffers of the tiles a stream has open; declared last so that it goes first, while no
  // tile uses it (tiles free their buffers themselves when they are destroyed).
  CTileBufferPool bufferPool_;
  // Packs the finished tiles of a write into compressed work files (or, when asked, into run-length
  // blocks in memory) on worker threads; made by the first such tile of a write and gone at its end. Declared after the pool, so that its workers
  // stop before the pool goes.
  std::unique_ptr<CTilePacker> packer_;
  int packRunLengthAside_ = 0;
  // Unpacks the tiles of the open read's current and next band on worker threads; made by the first
  // band that has tiles to unpack and gone with the read. Declared after the pool: its workers stop
  // before the pool goes.
  std::unique_ptr<CTileLoader> loader_;
  // The band whose tiles are queued on the loader ahead of the reader, -1 for none.
  int aheadBand_ = -1;
};

}  // namespace img
