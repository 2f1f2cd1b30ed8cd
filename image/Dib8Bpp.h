#pragma once
// The image of one byte per pixel whose value indexes the palette of its header: the grey image
// (a grey ramp or its inverse) and the base of the palette colour image. The negative is shown by
// a second header with the inverse palette, never by inverting pixels; the reduction modes that
// keep the darkest or lightest pixel compare the palette entries' brightness.

#include <array>
#include <memory>

#include "image/Dib.h"

namespace img {

class CDib24Bpp;

class CDib8Bpp : public CDib {
 public:
  CDib8Bpp();
  ~CDib8Bpp() override;

  int ColorToValue(COLORREF color) override;
  COLORREF GetBackColor() override;
  int SetBackColor(COLORREF color) override;
  int GetBackValue() override { return backValue_; }
  int SetBackValue(int value) override;
  int ToggleNegative() override;
  CBmpHeader* GetHeader() override;
  CBmpHeader* GetAlternateHeader() { return altHeader_.get(); }

  int Create(int width, int height, const RGBQUAD* palette, int writeRotation, int negative, int mirrored,
             int reductionMode, int perTileCache, int order) override;
  std::unique_ptr<CDib> CreateCompatible(int width, int height, int writeRotation, int negative, int mirrored,
                                         int order) override;
  std::unique_ptr<CDib> Duplicate(plat::CProgressBar* progress) override;
  std::unique_ptr<CDib> NewSameKind() override;

  void ResampleLine(BYTE* dst, const BYTE* src, int newWidth, int oldWidth, int mode) override;
  void ResampleLineNearest(BYTE* dst, const BYTE* src, int newWidth, int oldWidth) override;

  int Paste(POINT position, CDib& source, plat::CProgressBar* progress, int mode) override;
  int PutRect(RECT rect, const BYTE* bits, plat::CProgressBar* progress, int mode) override;
  int Rotate(int angle, plat::CProgressBar* progress) override;

  std::unique_ptr<CDib> Smooth(int strength, plat::CProgressBar* progress) override;
  std::unique_ptr<CDib> Sharpen(int strength, plat::CProgressBar* progress, int threshold) override;
  std::unique_ptr<CDib> Despeckle(int size, plat::CProgressBar* progress, int option) override;
  std::unique_ptr<imgops::CDeskew> CreateDeskewEngine() override;

  std::unique_ptr<int[]> GetPaletteRemap(const RGBQUAD* entries, int count) override;
  std::unique_ptr<int[]> GetColorRemap(const COLORREF* colors, int count) override;
  int SetPalette(const RGBQUAD* palette) override;
  virtual int CanSetPalette(const RGBQUAD* palette);

  // What a pasted pixel of an image with that header becomes in this image: its palette
  // translated into this one's, and values past its palette this image's white. Every paste of
  // the 8-bit family goes through it, so that no pixel value reads past a table.
  std::array<BYTE, 256> MakePasteTable(const CBmpHeader& source);

  // A new 24-bit image holding the colour of every pixel as shown; the progress advances a line
  // at a time. Null when the image cannot be read; std::bad_alloc for memory.
  std::unique_ptr<CDib24Bpp> ToTrueColor(plat::CProgressBar* progress);

  // Drawing: packed RLE8 tiles go to the blit as they are unless strongly reduced; strong
  // reductions keep the darkest or lightest pixel by the reduction mode.
  int DrawToScreen(plat::HDC dc, const RECT& src, const RECT& dest, DWORD rop, int mode, int option) override;
  int DrawToPrinter(plat::HDC dc, const RECT& src, const RECT& dest, DWORD rop, int mode, int option) override;
  int DrawTile(plat::HDC dc, CTile* tile, const RECT& dest, const RECT& src, DWORD rop) override;
  void ResampleBlock(BYTE* out, int w, int h, const BYTE* pixels, int m, int n) override;
  void ResampleSpans(BYTE* out, const BYTE* pixels, int width, int rows, const std::vector<kernels::Span>& columns,
                     const std::vector<kernels::Span>& lines, bool merge) override;
  // The keep-brightest and keep-darkest modes merge; nearest keeps one pixel.
  bool MergesWhenReducing() const override { return reductionMode_ != 1; }
  void RebuildNegativeBitmaps(plat::HDC dc) override { RebuildAllBitmaps(dc); }
  void RebuildBitmaps(plat::HDC dc) override { RebuildAllBitmaps(dc); }
  // The display bitmap and thumbnail of the other header, kept until the pixels change.
  plat::HBITMAP GetAlternateDisplayBitmap() const { return altDisplayBitmap_.get(); }

 protected:
  int WriteCodecId() const override { return ChooseCodec(2, 258); }
  int FinishTile(CTile* tile) override;
  int UpdateTileBitmap(CTile* tile) override;

 private:
  // The rank of each pixel value in a reduction that keeps one pixel (smallest kept), by the mode.
  void FillRanks(int* rank);
  // The header pair for a palette, the one that shows the palette in front when not negative.
  void ReplaceHeaders(const RGBQUAD* palette);

  std::unique_ptr<CBmpHeader> altHeader_;
  std::vector<std::vector<BYTE>> altTileBitmaps_;
  plat::UniqueBitmap altDisplayBitmap_;
  plat::UniqueBitmap altThumbnail_;
  int backValue_ = 0;
};

}  // namespace img
