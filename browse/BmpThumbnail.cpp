/*
 * Scales an image to a fixed size while its rows arrive, so the full picture need not be in
 * memory. Init picks the image class for the depth and sizes the two row buffers, AddLines then
 * takes the source rows in order over as many calls as needed, and Finish drops the buffers and
 * ends the writing. A running sum kept between calls decides which source rows complete a reduced
 * row.
 */
#include "browse/BmpThumbnail.h"

#include <algorithm>
#include <new>

#include "image/Dib24Bpp.h"
#include "image/Dib256Color.h"
#include "image/Dib8Bpp.h"
#include "image/DibMono.h"

namespace browse {

namespace {

// Reads 256 entries, so it may only be given an 8 bit palette; Init tests for 1 bit first, where
// there are just 2.
bool AllGrey(const RGBQUAD* palette) {
  for (int i = 0; i < 256; ++i)
    if (palette[i].rgbRed != palette[i].rgbGreen || palette[i].rgbGreen != palette[i].rgbBlue) return false;
  return true;
}

// The weights add up to 16, so the result stays within 0 to 255: a pixel with only its middle byte
// set, to 255, gives 2295 / 16 = 143.
int Luminance(const BYTE* p) { return (2 * p[0] + 9 * p[1] + 5 * p[2]) / 16; }

}  // namespace

CBmpThumbnail::CBmpThumbnail() = default;
CBmpThumbnail::~CBmpThumbnail() = default;

BOOL CBmpThumbnail::Init(int sourceWidth, int sourceHeight, int reducedWidth, int reducedHeight,
                         const RGBQUAD* palette, int bitDepth, int emphasis) {
  if (image_ || (bitDepth != 1 && bitDepth != 8 && bitDepth != 24)) return FALSE;
  // A picture without rows or columns gives the reducer nothing to work with.
  if (sourceWidth < 1 || sourceHeight < 1 || reducedWidth < 1 || reducedHeight < 1) return FALSE;
  if ((bitDepth != 24) && !palette) return FALSE;
  try {
    std::unique_ptr<img::CDib> image;
    if (bitDepth == 1)
      image = std::make_unique<img::CDibMono>();
    else if (bitDepth == 8 && AllGrey(palette))
      image = std::make_unique<img::CDib8Bpp>();
    else if (bitDepth == 8)
      image = std::make_unique<img::CDib256Color>();
    else
      image = std::make_unique<img::CDib24Bpp>();
    if (!image->Create(reducedWidth, reducedHeight, bitDepth == 24 ? nullptr : palette, 0, 0, 0, emphasis, 0, 0))
      return FALSE;
    const size_t stride = static_cast<size_t>(image->GetLineStride());
    collected_.assign(stride, 0);
    merging_.assign(stride, 0);
    // Set last, so that a failure above leaves image_ null: AddLines then refuses rows and Init
    // may be tried again.
    image_ = std::move(image);
  } catch (const std::bad_alloc&) {
    return FALSE;
  }
  sourceWidth_ = sourceWidth;
  sourceHeight_ = sourceHeight;
  reducedWidth_ = reducedWidth;
  reducedHeight_ = reducedHeight;
  bitDepth_ = bitDepth;
  rowsFed_ = 0;
  rowsWritten_ = 0;
  started_ = false;
  return TRUE;
}

BOOL CBmpThumbnail::WriteRow() {
  // Rows beyond the reduced height are dropped and still count as success.
  if (rowsWritten_ >= reducedHeight_) return TRUE;
  if (image_->WriteLines(collected_.data(), 1) != 1) return FALSE;
  ++rowsWritten_;
  return TRUE;
}

void CBmpThumbnail::Merge() {
  const int mode = image_->GetReductionMode();
  BYTE* a = collected_.data();
  const BYTE* b = merging_.data();
  if (bitDepth_ == 1) {
    const size_t n = static_cast<size_t>(image_->GetLineBytes());
    for (size_t i = 0; i < n; ++i) a[i] = mode == 2 ? a[i] | b[i] : a[i] & b[i];
  } else if (bitDepth_ == 8) {
    const img::CBmpHeader* header = image_->GetHeader();
    for (int x = 0; x < reducedWidth_; ++x) {
      const int ra = mode == 2 ? header->GetBrightnessRank(a[x]) : header->GetDarknessRank(a[x]);
      const int rb = mode == 2 ? header->GetBrightnessRank(b[x]) : header->GetDarknessRank(b[x]);
      // Palette indexes have no order of their own, so ranks are compared and the index with the
      // lower rank stays; a tie keeps the collected one.
      if (rb < ra) a[x] = b[x];
    }
  } else {
    for (int x = 0; x < reducedWidth_; ++x) {
      BYTE* pa = a + int64_t{x} * 3;
      const BYTE* pb = b + int64_t{x} * 3;
      const int la = Luminance(pa);
      const int lb = Luminance(pb);
      if (mode == 2 ? lb < la : lb > la) std::copy(pb, pb + 3, pa);
    }
  }
}

BOOL CBmpThumbnail::AddLines(const BYTE* rows, int count, int64_t rowBytes) {
  // A block that would pass the source height is refused whole, before a row of it is used.
  if (!image_ || count < 0 || int64_t{rowsFed_} + count > sourceHeight_) return FALSE;
  if (!started_) {
    // When not reducing, the sum starts one step ahead so that the first source row is written at
    // once. From 2 rows to 5, row 1 is written at sums 5 and 3, and row 2 at 6, 4 and 2.
    sum_ = reducedHeight_ < sourceHeight_ ? 0 : reducedHeight_;
    firstRow_ = true;
    started_ = true;
  }
  const int mode = image_->GetReductionMode();
  const bool nearest = mode == 1 || reducedHeight_ >= sourceHeight_;
  try {
    for (int i = 0; i < count; ++i) {
      const BYTE* row = rows + i * rowBytes;
      ++rowsFed_;
      const bool last = rowsFed_ == sourceHeight_;
      if (nearest) {
        // The last source row also ends the last reduced row, which the running sum alone never
        // reaches when reducing.
        if (sum_ >= sourceHeight_ || (last && rowsWritten_ < reducedHeight_)) {
          image_->ResampleLineNearest(collected_.data(), row, reducedWidth_, sourceWidth_);
          do {
            if (!WriteRow()) return FALSE;
            if (sum_ >= sourceHeight_) sum_ -= sourceHeight_;
          } while (sum_ >= sourceHeight_ || (last && rowsWritten_ < reducedHeight_));
        }
      } else {
        if (firstRow_) {
          image_->ResampleLine(collected_.data(), row, reducedWidth_, sourceWidth_, mode);
          firstRow_ = false;
        } else {
          image_->ResampleLine(merging_.data(), row, reducedWidth_, sourceWidth_, mode);
          Merge();
        }
        // From 10 rows to 4 the merged groups are rows 1 to 4, 5 and 6, 7 to 9, and row 10 alone.
        if (sum_ >= sourceHeight_ || last) {
          if (!WriteRow()) return FALSE;
          sum_ -= sourceHeight_;
          firstRow_ = true;
        }
      }
      sum_ += reducedHeight_;
    }
  } catch (const std::bad_alloc&) {
    return FALSE;
  }
  return TRUE;
}

// Feed no rows after this: the row buffers are gone, while the image stays for Draw and GetImage.
BOOL CBmpThumbnail::Finish() {
  collected_.clear();
  collected_.shrink_to_fit();
  merging_.clear();
  merging_.shrink_to_fit();
  if (!image_) return FALSE;
  try {
    return image_->EndAccess(1) ? TRUE : FALSE;
  } catch (const std::bad_alloc&) {
    return FALSE;
  }
}

void CBmpThumbnail::Draw(plat::HDC dc, const RECT& destination) {
  if (!image_) return;
  const RECT source{0, 0, image_->GetWidth(), image_->GetHeight()};
  image_->Draw(dc, source, destination, plat::SRCCOPY, 1);
}

}  // namespace browse
