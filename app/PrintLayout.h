#pragma once
// Where a page image lands on the printable area: fitted to it, at real size, or at real size
// times a percentage, centred or from the top-left corner. Products are 64-bit, so images of
// millions of rows at any resolution place correctly.

#include "platform/core/Types.h"

namespace kelda {

// A resolution of 0 (an image file that records none) prints as this many dots per inch.
inline constexpr int kDefaultPrintResolution = 400;
inline int PrintResolution(int resolution) {
  return resolution > 0 ? resolution : kDefaultPrintResolution;
}

struct PrintLayoutInput {
  int pageWidth = 0, pageHeight = 0;  // the printable area in device pixels
  int dpiX = 0, dpiY = 0;             // of the device
  int imageWidth = 0, imageHeight = 0;
  int resolution = 0;                 // of the image; 0 counts as 400
  int scaleMode = 0;                  // 0 fit, 1 real size, 2 real size times percent
  // Applies in modes 1 and 2 (the page setup keeps it at 100 in mode 1).
  int percent = 100;
  BOOL centre = FALSE;
};

struct PrintPlacement {
  RECT source{0, 0, 0, 0};  // image pixels
  RECT dest{0, 0, 0, 0};    // device pixels of the printable area
};

PrintPlacement PlaceOnPage(const PrintLayoutInput& in);

// The image's size on the device in scale modes 1 and 2, for the printable-area check.
int64_t ImagePixelsOnDevice(int pixels, int dpi, int resolution, int scaleMode, int percent);

// Millimetres of a length in pixels at a resolution, as the printable-area message shows them:
// rounded up to the tenth.
double PixelsToMillimetres(int64_t pixels, int dpi);

}  // namespace kelda

namespace kelda {

// The page-setup preview: where the image lands in the sample's page rectangle `page`, for a
// printable area of printableWidth x printableHeight device pixels at dpiX x dpiY.
struct PreviewLayoutInput {
  RECT page{0, 0, 0, 0};
  int printableWidth = 0, printableHeight = 0;
  int dpiX = 0, dpiY = 0;
  int imageWidth = 0, imageHeight = 0;
  int resolution = 0;
  int scaleMode = 0;
  int percent = 100;
  BOOL centre = FALSE;
  BOOL direct = FALSE;
};

PrintPlacement PlaceOnPreview(const PreviewLayoutInput& in);

}  // namespace kelda
