#pragma once
// The full-colour image: three bytes a pixel (blue, green, red). A pixel value is 0x00RRGGBB, so
// its bytes in memory order are the pixel's; a colour is a COLORREF 0x00BBGGRR. The negative is
// held in the pixels: while the output invert flag is set every pixel is shown as its complement,
// and the caches built for the state not shown are kept until the pixels change.

#include <memory>
#include <vector>

#include "image/Dib.h"

namespace img {

class CDib256Color;

class CDib24Bpp : public CDib {
 public:
  CDib24Bpp();
  ~CDib24Bpp() override;

  COLORREF ValueToColor(int value) override;
  COLORREF GetBackColor() override;
  int SetBackColor(COLORREF color) override;
  int GetBackValue() override;
  int SetBackValue(int value) override;
  int SetForeValue(int value) override;
  COLORREF GetForeColor() override;
  int SetForeColor(COLORREF color) override;
  int ToggleNegative() override;

  int Create(int width, int height, const RGBQUAD* palette, int writeRotation, int negative, int mirrored,
             int reductionMode, int perTileCache, int order) override;
  std::unique_ptr<CDib> CreateCompatible(int width, int height, int writeRotation, int negative, int mirrored,
                                         int order) override;
  std::unique_ptr<CDib> Duplicate(plat::CProgressBar* progress) override;
  std::unique_ptr<CDib> NewSameKind() override;
  // The base copy plus the caches of the other negative state and the background value.
  int CopyTo(CDib24Bpp& target, plat::CProgressBar* progress);

  void ResampleLine(BYTE* dst, const BYTE* src, int newWidth, int oldWidth, int mode) override;
  void ResampleLineNearest(BYTE* dst, const BYTE* src, int newWidth, int oldWidth) override;
  void ResampleLineBilinear(BYTE* dst, int newWidth, const BYTE* row0, const BYTE* row1, int oldWidth, int weight1,
                            int weight0) override;
  void ResampleLineBicubic(BYTE* dst, int newWidth, const BYTE* const rows[4], int oldWidth, const int distances[4],
                           int last) override;
  // The rank a shrink compares: the pixel's grey weight (2 blue + 9 green + 5 red) / 16 when
  // keeping the darkest (mode 2), 255 minus it otherwise; the smallest wins.
  static int GreyKey(const BYTE* pixel, int mode);

  int Paste(POINT position, CDib& source, plat::CProgressBar* progress, int mode) override;
  int PutRect(RECT rect, const BYTE* bits, plat::CProgressBar* progress, int mode) override;
  int Rotate(int angle, plat::CProgressBar* progress) override;

  std::unique_ptr<CDib> Smooth(int size, plat::CProgressBar* progress) override;
  std::unique_ptr<CDib> Sharpen(int size, plat::CProgressBar* progress, int threshold) override;
  std::unique_ptr<CDib> Despeckle(int size, plat::CProgressBar* progress, int option) override;
  std::unique_ptr<CDib> Deskew(double angle, int mode, plat::CProgressBar* progress) override;
  std::unique_ptr<imgops::CDeskew> CreateDeskewEngine() override;

  // A new palette image of at most 256 colours chosen for this image; null on any failure.
  std::unique_ptr<CDib256Color> ReduceTo256Color(plat::CProgressBar* progress);

  // The per-tile cached bitmaps of the negative state not shown (empty when none).
  const std::vector<std::vector<BYTE>>& GetNegativeTileBitmaps() const { return negativeTileBitmaps_; }
  plat::HBITMAP GetNegativeDisplayBitmap() const { return negativeDisplayBitmap_.get(); }

  // Drawing: tiles are drawn from inverted copies of their rows while the negative is pending;
  // the caches of the other state are inverted back rather than rebuilt from the tiles.
  int DrawToScreen(plat::HDC dc, const RECT& src, const RECT& dest, DWORD rop, int mode, int option) override;
  int DrawToPrinter(plat::HDC dc, const RECT& src, const RECT& dest, DWORD rop, int mode, int option) override;
  int DrawTile(plat::HDC dc, CTile* tile, const RECT& dest, const RECT& src, DWORD rop) override;
  void ResampleBlock(BYTE* out, int w, int h, const BYTE* pixels, int m, int n) override;
  void ResampleSpans(BYTE* out, const BYTE* pixels, int width, int rows, const std::vector<kernels::Span>& columns,
                     const std::vector<kernels::Span>& lines, bool merge) override;
  bool MergesWhenReducing() const override { return reductionMode_ != 1; }
  void RebuildNegativeBitmaps(plat::HDC dc) override;
  void RebuildBitmaps(plat::HDC dc) override { RebuildAllBitmaps(dc); }
  // A new bitmap with every pixel of the given one complemented; null when it cannot be made.
  plat::HBITMAP CreateNegativeBitmap(plat::HDC dc, plat::HBITMAP bitmap);

 protected:
  int WriteCodecId() const override { return ChooseCodec(0, 260); }
  int UpdateTileBitmap(CTile* tile) override;

 private:
  // The raster mode's row operation on the pixels as stored: the complementary one while the
  // output invert flag is set, so that what the user sees is what the mode asks for.
  PasteRowOperation StoredOperation(int mode) const;
  std::unique_ptr<CDib256Color> Reduce(plat::CProgressBar* progress);

  int backValue_ = 0;
  std::vector<std::vector<BYTE>> negativeTileBitmaps_;
  plat::UniqueBitmap negativeDisplayBitmap_;
  plat::UniqueBitmap negativeThumbnail_;
};

}  // namespace img
