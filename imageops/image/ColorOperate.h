#pragma once
// Colour delete, extract and modify driven by a list of colour-change entries. The clients set an
// operation up once from the list, create the destination with the palette of GetNewPalette (none
// for 24-bit images) and pass every row through ProcessRow in place, top to bottom.
//
// 24-bit forms test every pixel; 8-bit forms test the palette entries once, remap the pixels
// through an index table and compact the palette. CColorOperate8BppCngIndex remaps onto the
// image's own palette and leaves it as it is.

#include <memory>

#include "imageops/image/ColorModifyData.h"
#include "platform/core/Types.h"

namespace img {
class CDib;
}
namespace plat {
class CProgressBar;
}

namespace imgops {

class CColorOperate {
 public:
  CColorOperate() = default;
  CColorOperate(const CColorOperate&) = delete;
  CColorOperate& operator=(const CColorOperate&) = delete;

  // count pixels of row, 0 for the whole row.
  virtual BOOL ProcessRow(BYTE* row, int count) = 0;
  virtual int MapValue(int value) = 0;
  // The replacement as a colour: turned into the image's pixel value, then Setup.
  virtual BOOL SetupWithColor(const CColorModifyDataArray& list, img::CDib* image, COLORREF replacement);
  virtual BOOL Setup(const CColorModifyDataArray& list, img::CDib* image, int replacementValue);
  virtual ~CColorOperate();
  virtual RGBQUAD* GetNewPalette() { return nullptr; }
  virtual int GetPaletteCount() { return paletteCount; }

  // Index of the first entry the colour matches, or -1.
  static int FirstMatch(const CColorModifyDataArray& list, COLORREF color);
  // Index of the matching entry nearest the colour (the earlier on a tie), or -1.
  static int BestMatch(const CColorModifyDataArray& list, COLORREF color);

 protected:
  int lineBytes = 0;
  int lineStride = 0;
  int paletteCount = 0;
};

class CColorOperate24Bpp : public CColorOperate {
 public:
  int MapValue(int value) override;
  BOOL Setup(const CColorModifyDataArray& list, img::CDib* image, int replacementValue) override;

 protected:
  int Pixels(int count) const { return count > 0 ? count : width; }
  void PutReplacement(BYTE* pixel) const;
  static void PutColor(BYTE* pixel, COLORREF color);
  static COLORREF ColorAt(const BYTE* pixel);

  CColorModifyDataArray list_;
  BYTE replacement[3] = {255, 255, 255};  // blue, green, red
  int width = 0;
};

class CColorOperate24BppDelete : public CColorOperate24Bpp {
 public:
  BOOL ProcessRow(BYTE* row, int count) override;
};

class CColorOperate24BppExtract : public CColorOperate24Bpp {
 public:
  BOOL ProcessRow(BYTE* row, int count) override;
  BOOL useDestination = FALSE;
};

class CColorOperate24BppModify : public CColorOperate24Bpp {
 public:
  BOOL ProcessRow(BYTE* row, int count) override;
};

class CColorOperate8Bpp : public CColorOperate {
 public:
  CColorOperate8Bpp();
  BOOL ProcessRow(BYTE* row, int count) override;
  int MapValue(int value) override { return indexMap[value & 0xFF]; }
  RGBQUAD* GetNewPalette() override { return newPalette; }

 protected:
  // Line sizes and the image's palette, every entry past its count white.
  void BeginSetup(img::CDib* image);
  // First entry of the image's palette with the colour, or -1.
  int FindColor(COLORREF color) const;
  COLORREF EntryColor(int i) const;
  void SetEntryColor(int i, COLORREF color);
  int CompactPalette();

  int indexMap[256];
  RGBQUAD newPalette[256] = {};
  int imageColors_ = 0;
};

class CColorOperate8BppDelete : public CColorOperate8Bpp {
 public:
  BOOL SetupWithColor(const CColorModifyDataArray& list, img::CDib* image, COLORREF replacement) override;
  BOOL Setup(const CColorModifyDataArray& list, img::CDib* image, int replacementValue) override;
};

class CColorOperate8BppExtract : public CColorOperate8Bpp {
 public:
  BOOL SetupWithColor(const CColorModifyDataArray& list, img::CDib* image, COLORREF replacement) override;
  BOOL Setup(const CColorModifyDataArray& list, img::CDib* image, int replacementValue) override;
  BOOL useDestination = FALSE;

 private:
  // mergeMatched: matched entries with the same four bytes share the first one's index;
  // otherwise each keeps its own (the compaction merges equal colours in either case).
  void Extract(const CColorModifyDataArray& list, COLORREF replacement, bool mergeMatched);
};

class CColorOperate8BppModify : public CColorOperate8Bpp {
 public:
  BOOL Setup(const CColorModifyDataArray& list, img::CDib* image, int replacementValue) override;
};

class CColorOperate8BppCngIndex : public CColorOperate8Bpp {
 public:
  BOOL Setup(const CColorModifyDataArray& list, img::CDib* image, int replacementValue) override;
  int GetPaletteCount() override { return 0; }
  BOOL useDestination = FALSE;
  BOOL mapUnmatched = FALSE;
};

// `source` read top-down row by row (its pending mirror and negative applied) through `engine`
// into a new image of its class with the engine's palette, the source's tile coding and
// background colour; `progress` steps once a row. Null when an image or a stream fails.
std::unique_ptr<img::CDib> RunColorOperation(img::CDib& source, CColorOperate& engine, plat::CProgressBar* progress);

}  // namespace imgops
