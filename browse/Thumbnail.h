#pragma once
// One file of a folder as the browser shows it: what the listing and the file's header say of it
// and its thumbnail for the 160-pixel cell, with a second one at the display size when that is
// smaller. Copies share the bitmaps (the document's array, the panes and the temporary cache
// array hold copies); DeleteBitmaps drops them for every copy.
//
// A thumbnail taken from the cache file keeps its pixels packed, as stored, until it is first
// drawn; written back unchanged, the stored bytes go out as they came.

#include <cstdint>
#include <memory>
#include <string>

#include "platform/core/ByteStream.h"
#include "platform/core/Types.h"
#include "platform/raster/Gdi.h"

namespace plat {
class CProgressBar;
}

namespace browse {

class CCacheBytes;

// "Thumbnail Promote": how rows and pixels are merged when a file is reduced.
enum Emphasis : int { kEmphasisDefault = 0, kEmphasisNone = 1, kEmphasisDark = 2, kEmphasisLight = 3 };
// What kind of picture a file holds.
enum ColorKind : int { kKindMono = 0, kKindGrey = 1, kKindPalette = 2, kKindColor = 4 };

class CThumbnail {
 public:
  static constexpr int kCellSide = 160;
  static constexpr int kDefaultResolution = 400;

  CThumbnail();
  virtual ~CThumbnail();
  CThumbnail(const CThumbnail&) = default;
  CThumbnail& operator=(const CThumbnail&) = default;

  // Building from the file, through the filters (ThumbnailBuild.cpp).
  BOOL Create(const std::string& path, int displaySide, int emphasis, UINT progressMessage);
  BOOL CreateWithRecord(const std::string& path, int displaySide, int emphasis, CThumbnail* other, int otherSide,
                        int otherEmphasis);
  BOOL CreatePlaceholder(const std::string& path, int displaySide);
  void ReadImageInfo();
  // Depth and colour kind; for a thumbnail taken from the cache they are read from the file when
  // first asked.
  int GetBitDepth();
  int GetColorKind();
  // The two are to be read from the file when asked.
  void DeferImageInfo() { infoPending_ = true; }

  // The cache file's entry (Thumbnail.cpp). SkipRecord gives the entry's whole size; ReadRecord
  // refuses an entry whose bitmap header disagrees with its rectangle or whose bits do not unpack
  // to exactly the header's image size.
  BOOL SkipRecord(CCacheBytes& file, int64_t* size);
  BOOL ReadRecord(CCacheBytes& file, int displaySide);
  BOOL WriteRecord(plat::ByteSink& file);

  static void StretchRow24(BYTE* dst, const BYTE* src, int newWidth, int oldWidth);
  // A w x h picture fitted into a square of the side, centred; never empty.
  static RECT FitToSquare(int width, int height, int side);
  // Part of the image (source in image pixels) scaled into the destination; light grey where
  // nothing could be drawn.
  BOOL DrawScaled(plat::HDC dc, const void* palette, const RECT& source, const RECT& destination);
  // One cell of the thumbnail pane in its drawing rectangle: the picture, the name under it
  // (selected: white on navy), the raised frame and the selection border (ThumbnailCell.cpp).
  void DrawCell(plat::HDC dc, const void* palette, const RECT& rect);

  void SetFileTime(int64_t seconds) { m_nTimeStamp = seconds; }
  std::string GetFileName() const;
  const std::string& GetPath() const { return m_strPath; }
  void SetPath(const std::string& path) { m_strPath = path; }
  void DeleteBitmaps();

  // The bitmaps (made from the stored pixels when first asked); null when there are none.
  plat::HBITMAP GetCellBitmap();
  plat::HBITMAP GetDisplayBitmap();
  // The display bitmap, or the cell bitmap when the display side is 160.
  plat::HBITMAP GetShownBitmap();
  // Takes ownership of bitmaps made by a builder (display may be null).
  void SetBitmaps(plat::UniqueBitmap cell, plat::UniqueBitmap display);
  bool HasBitmaps() const;

  std::string m_strPath;
  uint32_t m_nFileSize = 0;
  int64_t m_nTimeStamp = 0;
  int32_t m_nWidth = 0;
  int32_t m_nHeight = 0;
  int32_t m_nBitDepth = 0;
  int32_t m_nResolution = kDefaultResolution;
  RECT m_rcCell{0, 0, 0, 0};
  RECT m_rcDisplay{0, 0, 0, 0};
  BOOL m_bSelected = FALSE;
  BOOL m_bPlaceholder = FALSE;
  BOOL m_bFinal = FALSE;
  int32_t m_nColorKind = kKindMono;

 private:
  struct Bitmaps;
  std::shared_ptr<Bitmaps> bitmaps_;
  bool infoPending_ = false;
};

// A 24-bit row padded to 4 bytes.
constexpr int64_t Stride24(int64_t width) { return (width * 3 + 3) & ~int64_t{3}; }

// The context bitmaps are made compatible with.
plat::UniqueDC ScreenCompatibleDC();
// A 24-bit bottom-up device-independent bitmap header of that size.
BITMAPINFOHEADER Header24(int width, int height);

}  // namespace browse
