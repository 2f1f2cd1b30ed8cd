/*
 * Gives the palette image its operations that need real colours instead of indices. Despeckling
 * and whole-image resizing make a 24-bit copy, work on that and reduce the result again, so the
 * new image gets a palette chosen afresh. The bilinear and bicubic line methods keep the present
 * palette: they look up each index, interpolate the channels and turn the result back into an
 * index.
 */
#include "image/Dib256Color.h"

#include <algorithm>
#include <new>

#include "image/Dib24Bpp.h"
#include "image/NotSupportedException.h"
#include "image/ResampleKernels.h"
#include "imageops/Deskew.h"

namespace img {

CDib256Color::CDib256Color() {
  kindCode_ = 2;
  capabilities_[0] = 0x3467F;
}

CDib256Color::~CDib256Color() = default;

int CDib256Color::ColorToValue(COLORREF color) { return CDib::ColorToValue(color); }

std::unique_ptr<CDib> CDib256Color::NewSameKind() { return std::make_unique<CDib256Color>(); }

int CDib256Color::CanSetPalette(const RGBQUAD* palette) { return palette ? 1 : 0; }

// The palette-aware deskew engine is not part of the image operations yet; the grey one would
// interpolate indices, so none is offered.
std::unique_ptr<imgops::CDeskew> CDib256Color::CreateDeskewEngine() { return nullptr; }

// ---- through 24-bit copies ---------------------------------------------------------------------

namespace {

// Sets a progress range for the length of an operation and, when asked, the image's own back.
class ProgressRange {
 public:
  // A null progress bar is accepted. A restore value of 0 leaves the range as the operation set
  // it.
  ProgressRange(plat::CProgressBar* progress, int upper, int restore) : progress_(progress), restore_(restore) {
    if (progress_) progress_->SetRange(0, upper, 1);
  }
  // Runs after the return value has been built, so the reduction at the end still counts in the
  // operation's own range.
  ~ProgressRange() {
    if (progress_ && restore_ > 0) progress_->SetRange(0, restore_, 1);
  }
  // A copy would restore the range a second time, so copying is ruled out.
  ProgressRange(const ProgressRange&) = delete;
  ProgressRange& operator=(const ProgressRange&) = delete;

 private:
  plat::CProgressBar* progress_;
  int restore_;
};

std::unique_ptr<CDib> ReduceBack(std::unique_ptr<CDib> image, plat::CProgressBar* progress) {
  // The cast of a null pointer is null, so a failed earlier step comes out as null without a check
  // by the callers. The 24-bit image is owned here and freed on return.
  auto* colour = dynamic_cast<CDib24Bpp*>(image.get());
  if (!colour) return nullptr;
  return colour->ReduceTo256Color(progress);
}

}  // namespace

std::unique_ptr<CDib> CDib256Color::Despeckle(int size, plat::CProgressBar* progress, int option) {
  // The range allows one image height each for copying, cleaning and reducing: 300 steps for 100
  // lines.
  ProgressRange range(progress, 3 * height_, height_);
  try {
    std::unique_ptr<CDib24Bpp> copy = ToTrueColor(progress);
    if (!copy) return nullptr;
    std::unique_ptr<CDib> cleaned = copy->Despeckle(size, progress, option);
    // The copy is no longer needed, and freeing it before the reduction lowers the peak memory
    // use.
    copy.reset();
    return ReduceBack(std::move(cleaned), progress);
  } catch (const std::bad_alloc&) {
    // Running out of memory becomes null, but the exception the 24-bit despeckling throws when its
    // engine refuses the setup goes on to the caller.
    return nullptr;
  }
}

std::unique_ptr<CDib> CDib256Color::ResizeThroughTrueColor(SIZE size, int background, int centre,
                                                           plat::CProgressBar* progress, bool bicubic) {
  // The copy runs over the old height, the resize and the reduction over the new one: 100 lines
  // made into 50 give 200 steps.
  ProgressRange range(progress, height_ + 2 * size.cy, 0);
  try {
    std::unique_ptr<CDib24Bpp> copy = ToTrueColor(progress);
    if (!copy) return nullptr;
    // The margin is given to the 24-bit resize as its own pixel value, not as a COLORREF, whose
    // red and blue lie the other way round.
    const COLORREF colour = ValueToColor(background);
    // A background index without a colour falls back to a white margin.
    const int value = colour == kNoColor ? 0xFFFFFF : copy->ColorToValue(colour);
    std::unique_ptr<CDib> resized = bicubic ? copy->ResizeBicubic(size, value, centre, progress)
                                            : copy->ResizeBilinear(size, value, centre, progress);
    copy.reset();
    return ReduceBack(std::move(resized), progress);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

std::unique_ptr<CDib> CDib256Color::ResizeBicubic(SIZE size, int background, int centre,
                                                  plat::CProgressBar* progress) {
  return ResizeThroughTrueColor(size, background, centre, progress, true);
}

std::unique_ptr<CDib> CDib256Color::ResizeBilinear(SIZE size, int background, int centre,
                                                   plat::CProgressBar* progress) {
  return ResizeThroughTrueColor(size, background, centre, progress, false);
}

// ---- row kernels on palette colours ------------------------------------------------------------

void CDib256Color::ChannelTable(BYTE (&table)[256][3]) {
  CBmpHeader* header = GetHeader();
  const RGBQUAD* palette = header ? header->GetPalette() : nullptr;
  // The table has an entry for each possible byte, so the kernels can look up any index without a
  // range test. Indices past the palette's end read as white.
  const int count = palette ? std::min(header->GetColorCount(), 256) : 0;
  for (int v = 0; v < 256; ++v) {
    const bool inside = v < count;
    // The channels are stored red first, unlike in RGBQUAD, so interpolated values go to RGB in
    // the order they arrive.
    table[v][0] = inside ? palette[v].rgbRed : 255;
    table[v][1] = inside ? palette[v].rgbGreen : 255;
    table[v][2] = inside ? palette[v].rgbBlue : 255;
  }
}

void CDib256Color::ResampleLineBilinear(BYTE* dst, int n, const BYTE* r0, const BYTE* r1, int m, int a, int b) {
  BYTE table[256][3];
  ChannelTable(table);
  const BYTE* rows[2] = {r0, r1};
  // Indices cannot be averaged, since neighbouring numbers may stand for unrelated colours, so the
  // lookup comes before the interpolation.
  kernels::BilinearRow<3>(n, m, a, b, [&](int r, int i, int c) { return table[rows[r][i]][c]; },
                          [&](int j, const int* v) {
                            // The clamp keeps an out-of-range result from wrapping in the cast: -1
                            // is stored as index 0, not 255.
                            dst[j] = static_cast<BYTE>(std::clamp(ColorToValue(RGB(v[0], v[1], v[2])), 0, 255));
                          });
}

void CDib256Color::ResampleLineBicubic(BYTE* dst, int n, const BYTE* const rows[4], int m, const int distances[4],
                                       int last) {
  BYTE table[256][3];
  ChannelTable(table);
  // Works as the bilinear line does, but from four rows, so a blended colour is again replaced by
  // an entry of the present palette.
  kernels::BicubicRow<3>(n, m, GetBicubicWeights(), distances, last,
                         [&](int r, int i, int c) { return table[rows[r][i]][c]; },
                         [&](int j, const int* v) {
                           dst[j] = static_cast<BYTE>(std::clamp(ColorToValue(RGB(v[0], v[1], v[2])), 0, 255));
                         });
}

}  // namespace img
