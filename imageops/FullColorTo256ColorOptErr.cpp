/*
 * Maps 24-bit rows to palette indexes with error diffusion, through the cell table of a tree
 * mapper. Init accepts only such a mapper, in tree order and with a table, and sets table_ last,
 * so ConvertLine returns 0 after a failed Init. Rows must come in order, as errors_ carries each
 * row's errors to the next.
 */
#include "imageops/FullColorTo256ColorOptErr.h"

#include <algorithm>
#include <new>

#include "imageops/DecPaletteTree.h"
#include "imageops/Tone.h"

namespace imgops {

BOOL CFullColorTo256ColorOptErr::Init(const ConvertDepthInfo* info) {
  table_ = nullptr;
  errors_.clear();
  if (!CFullColorTo256Color::Init(info)) return FALSE;
  const auto* tree = dynamic_cast<const CDecPaletteTree::CConvertIndexTree*>(Mapper());
  if (tree == nullptr || !tree->TreeOrder() || tree->Table() == nullptr) return FALSE;
  try {
    errors_.assign(static_cast<size_t>(std::max(width, 0)) + 5, Error{});
  } catch (const std::bad_alloc&) {
    return FALSE;
  }
  table_ = tree->Table();
  return TRUE;
}

int CFullColorTo256ColorOptErr::ConvertLine(BYTE* dst, const BYTE* src) {
  if (table_ == nullptr) return 0;
  Error left;
  for (int x = 0; x < width; ++x, src += 3) {
    // Both entries still hold the previous row's errors, since errors_[x] is overwritten only at
    // the end of this step. Of 16 parts, the pixel above and the left one weigh 7 each, the one
    // above right 2.
    const Error r = errors_[x], s = errors_[x + 1];
    const int blue = src[0] + (7 * (r.blue + left.blue) + 2 * s.blue + 8) / 16;
    const int green = src[1] + (7 * (r.green + left.green) + 2 * s.green + 8) / 16;
    const int red = src[2] + (7 * (r.red + left.red) + 2 * s.red + 8) / 16;
    const int index = table_[IndexCell(Clamp255(blue), Clamp255(green), Clamp255(red))];
    dst[x] = static_cast<BYTE>(index);
    const RGBQUAD& e = palette_[index & 255];
    // The error is measured from the sum before Clamp255, and the limit of 30 per channel keeps it
    // from building up where the palette has no close colour.
    left = Error{std::clamp(blue - e.rgbBlue, -30, 30), std::clamp(green - e.rgbGreen, -30, 30),
                 std::clamp(red - e.rgbRed, -30, 30)};
    errors_[x] = left;
  }
  return width;
}

}  // namespace imgops
