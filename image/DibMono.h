#pragma once
// The 1-bit image: line drawings, maps, bi-level files, the editor's masks and clips. The two
// colours come from the 2-entry palette given to Create, so either bit value may be the ink.
//
// The foreground value is the bit value of the ink: shrinking keeps it and the stretch mode is
// chosen to keep its colour. The negative state is the output invert flag: reads deliver inverted
// bits, writes and rotations store the inversion into the pixels, and pastes use the
// complementary row operations so that what is seen through the inversion is what was asked for.
// 1-bit images keep their packed tiles in memory.

#include <memory>

#include "image/Dib.h"

namespace img {

class CDibMono : public CDib {
 public:
  static constexpr uint32_t kCapabilities0 = 0x547F;
  static constexpr uint32_t kCapabilities1 = 0x3FFF;

  CDibMono();
  ~CDibMono() override;

  COLORREF GetBackColor() override;
  int SetBackColor(COLORREF color) override;
  int GetBackValue() override;
  int SetBackValue(int value) override;
  int GetForeValue() override;
  int SetForeValue(int value) override;

  int Create(int width, int height, const RGBQUAD* palette, int writeRotation, int negative, int mirrored,
             int reductionMode, int perTileCache, int order) override;
  std::unique_ptr<CDib> Duplicate(plat::CProgressBar* progress) override;
  std::unique_ptr<CDib> CreateCompatible(int width, int height, int writeRotation, int negative, int mirrored,
                                         int order) override;
  std::unique_ptr<CDib> NewSameKind() override;

  // Modes as the base says, applied to what is shown: under the negative the complementary row
  // operations are used, and a copy is inverted first.
  int Paste(POINT position, CDib& source, plat::CProgressBar* progress, int mode) override;
  int PutRect(RECT rect, const BYTE* bits, plat::CProgressBar* progress, int mode) override;
  // The pending negative goes into the pixels, the foreground value with it.
  int Rotate(int angle, plat::CProgressBar* progress) override;

  // Bit-row kernels; widths in pixels, dst holds LineStrideFor(newWidth) bytes.
  // Each destination pixel takes the last source pixel of its span.
  void ResampleLineNearest(BYTE* dst, const BYTE* src, int newWidth, int oldWidth) override;
  // mode 2: a span with any 1 gives 1; 3: a span with any 0 gives 0; else its first pixel.
  void ResampleLine(BYTE* dst, const BYTE* src, int newWidth, int oldWidth, int mode) override;
  // weight1 of row1, weight0 of row0, in 1/256; the bit is set above half the weight.
  void ResampleLineBilinear(BYTE* dst, int newWidth, const BYTE* row0, const BYTE* row1, int oldWidth,
                            int weight1, int weight0) override;
  // Rows -1, 0, +1, +2 with their distances in 1/256 pixel; last is the last column index.
  void ResampleLineBicubic(BYTE* dst, int newWidth, const BYTE* const rows[4], int oldWidth,
                           const int distances[4], int last) override;

  // The skew of the page in degrees, measured from the first ink of each column; 0 when the block
  // buffer cannot be had or the image cannot be read (angle then unchanged).
  int DetectSkew(double* angle, plat::CProgressBar* progress) override;
  // New images: turned by the angle (mode ignored), and with specks of up to size pixels removed.
  // CNotSupportedException when the engine or the streams fail, std::bad_alloc without memory.
  std::unique_ptr<CDib> Deskew(double angle, int mode, plat::CProgressBar* progress) override;
  std::unique_ptr<CDib> Despeckle(int size, plat::CProgressBar* progress, int option) override;
  std::unique_ptr<imgops::CDeskew> CreateDeskewEngine() override;

  // The stretch mode GDI uses when it scales the image, from the stored foreground value.
  int ChooseStretchMode() const;

  // Drawing: the image reduces its own pictures by OR or AND of the bits (the stretch mode), so
  // that thin lines survive any zoom; the negative is drawn through the raster operation.
  int DrawToScreen(plat::HDC dc, const RECT& src, const RECT& dest, DWORD rop, int mode, int option) override;
  int DrawToPrinter(plat::HDC dc, const RECT& src, const RECT& dest, DWORD rop, int mode, int option) override;
  int DrawTile(plat::HDC dc, CTile* tile, const RECT& dest, const RECT& src, DWORD rop) override;
  // type 1: an output bit is 1 when any bit of its block is; 2: 0 when any is; else the bit at the
  // block's top-left.
  std::vector<BYTE> MakeReducedBits(const BITMAPINFOHEADER& size, const BYTE* pixels, SIZE reduced,
                                    int type) override;
  // Reduced by the stretch mode's type; drawing inverts through the raster operation.
  bool ReduceTilePicture(CTile& tile, BYTE* out, int width, int height) override;
  // By the stretch mode: 1 an output bit is 1 when any of its spans is, 2 it is 0 when any is;
  // else (and without `merge`) the last bit of its spans.
  void ResampleSpans(BYTE* out, const BYTE* pixels, int width, int rows, const std::vector<kernels::Span>& columns,
                     const std::vector<kernels::Span>& lines, bool merge) override;
  bool MergesWhenReducing() const override { return stretchMode_ == 1 || stretchMode_ == 2; }
  // A monochrome bitmap.
  plat::HBITMAP CreateCompatibleBitmap(int width, int height, plat::HDC dc) override;

 protected:
  int WriteCodecId() const override;

 private:
  PasteRowOperation MonoRowOperation(int mode) const;
};

// A 1-bit image whose two colours may be replaced, for text rendered in colour. Its copies and
// results are plain CDibMono images.
class CDibMonoColor : public CDibMono {
 public:
  CDibMonoColor() = default;
  ~CDibMonoColor() override = default;

  int CanSetPalette(const RGBQUAD* palette) const { return palette ? 1 : 0; }
  // 1 when the two entries now are the image's colours; the pixels keep their values.
  int SetPalette(const RGBQUAD* palette) override;
  // A device-compatible bitmap, so that the colours show.
  plat::HBITMAP CreateCompatibleBitmap(int width, int height, plat::HDC dc) override {
    return CDib::CreateCompatibleBitmap(width, height, dc);
  }
};

}  // namespace img
