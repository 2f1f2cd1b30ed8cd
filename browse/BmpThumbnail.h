#pragma once
// The row reducer of thumbnails: rows of an image file go in as the filters read them and come out
// as a small image of the reduced size, merged by the emphasis (nearest row and pixel, or keeping
// the darker or the lighter: by bits for 1 bit, by palette rank for 8 bits, by luminance for 24).

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/core/Types.h"
#include "platform/raster/Gdi.h"

namespace img {
class CDib;
}

namespace browse {

class CBmpThumbnail {
 public:
  CBmpThumbnail();
  virtual ~CBmpThumbnail();
  CBmpThumbnail(const CBmpThumbnail&) = delete;
  CBmpThumbnail& operator=(const CBmpThumbnail&) = delete;

  // The palette has 2 entries for 1 bit, 256 for 8 bits, none for 24.
  BOOL Init(int sourceWidth, int sourceHeight, int reducedWidth, int reducedHeight, const RGBQUAD* palette,
            int bitDepth, int emphasis);
  // Rows packed as the filters give them, each rowBytes long.
  BOOL AddLines(const BYTE* rows, int count, int64_t rowBytes);
  BOOL Finish();
  void Draw(plat::HDC dc, const RECT& destination);

  img::CDib* GetImage() const { return image_.get(); }

 private:
  void Merge();
  BOOL WriteRow();

  std::unique_ptr<img::CDib> image_;
  std::vector<BYTE> collected_;  // the row being collected
  std::vector<BYTE> merging_;    // the row being merged in
  int sourceWidth_ = 0;
  int sourceHeight_ = 0;
  int reducedWidth_ = 0;
  int reducedHeight_ = 0;
  int bitDepth_ = 0;
  int rowsFed_ = 0;
  int rowsWritten_ = 0;
  int64_t sum_ = 0;
  bool firstRow_ = true;
  bool started_ = false;
};

}  // namespace browse
