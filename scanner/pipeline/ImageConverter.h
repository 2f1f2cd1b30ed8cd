#pragma once
// The last step of the read path: bilevel and halftone lines made from grey, and 216-colour
// palette lines made from 24-bit colour, one line at a time.

#include <cstdint>
#include <vector>

#include "platform/core/Types.h"

namespace nk {

class CImageConverter {
 public:
  enum class Kind { kNone, kBilevel, kDither, kErrorDiffusion, kPalette };

  // `matrix` 0 or 1 is the first dither matrix, 2 the second.
  void Setup(Kind kind, int64_t pixels, int32_t whiteLevel, int32_t blackLevel, int32_t brightness, int32_t contrast,
             int32_t threshold, int32_t matrix);
  // Converts one grey (or colour) line into an output line; `lineNumber` counts from the start.
  void Convert(const BYTE* in, BYTE* out, int64_t lineNumber);
  // A live contrast change starts every block threshold afresh.
  void SetContrast(int32_t contrast);

  Kind GetKind() const { return kind_; }
  int64_t OutputBytes() const;

  static BYTE PaletteIndex(const BYTE* pixel);

 private:
  int32_t Clip(int32_t value) const;
  void Bilevel(const BYTE* in, BYTE* out);
  void DynamicThreshold(const BYTE* in, BYTE* out, int64_t lineNumber);
  void Dither(const BYTE* in, BYTE* out, int64_t lineNumber) const;
  void ErrorDiffusion(const BYTE* in, BYTE* out);

  Kind kind_ = Kind::kNone;
  int64_t pixels_ = 0;
  int32_t white_ = 255;
  int32_t black_ = 0;
  int32_t brightness_ = 0;
  int32_t contrast_ = 0;
  int32_t threshold_ = 0;
  int32_t matrix_ = 0;
  std::vector<BYTE> history_;       // two lines for the dynamic threshold
  std::vector<int32_t> blocks_;     // one running threshold per 32 pixels
  std::vector<int32_t> errors_[2];  // the current and the previous error row
};

}  // namespace nk
