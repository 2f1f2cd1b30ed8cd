#pragma once
// The owner-drawn rows of a colour-change list: each row's item data is an entry index into the
// list it shows. A row shows, on the highlight colour when selected (else on the context's
// background colour), a swatch of the entry's source colour (or its new colour) framed in black,
// one fifth of the row wide with tolerances shown, else one quarter, and its text RowText,
// "%3d, %3d, %3d" (red, green, blue) and, with tolerances shown, ", ±%d", in the stock
// fixed-pitch font, white when selected, else black; a selected row gets the focus frame.

#include <string>

#include "imageops/image/ColorModifyData.h"
#include "platform/raster/Gdi.h"

namespace kelda {

class CListBoxColorModify {
 public:
  void SetShowBefore(bool before) { before_ = before; }
  void SetShowRange(bool range) { range_ = range; }
  void SetList(const imgops::CColorModifyDataArray* list) { list_ = list; }
  bool ShowsBefore() const { return before_; }

  // The colour row `index` of the list shows; 0 for an index outside it.
  COLORREF RowColor(intptr_t index) const;
  std::string RowText(intptr_t index) const;
  void DrawItem(plat::HDC dc, const RECT& rect, intptr_t index, bool selected) const;

 private:
  const imgops::CColorModifyDataArray* list_ = nullptr;
  bool before_ = false;
  bool range_ = false;
};

}  // namespace kelda
