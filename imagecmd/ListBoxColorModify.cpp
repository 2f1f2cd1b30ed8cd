/*
 * Paints one row of a colour-change list and supplies its label. DrawItem takes the swatch colour
 * from RowColor and the label from RowText, and RowText gets its numbers from RowColor too, so
 * swatch and numbers agree on the before/after choice. The list is only pointed to, so it has to
 * outlive its use here. Its entries are read only after Valid has accepted the index.
 */
#include "imagecmd/ListBoxColorModify.h"

#include "imagecmd/ImageCmdStrings.h"
#include "platform/core/Format.h"
#include "platform/raster/Lines.h"
#include "platform/raster/StockText.h"

namespace kelda {

namespace {
bool Valid(const imgops::CColorModifyDataArray* list, intptr_t index) {
  return list && index >= 0 && index < list->GetSize();
}
}  // namespace

COLORREF CListBoxColorModify::RowColor(intptr_t index) const {
  if (!Valid(list_, index)) return 0;
  const imgops::ColorModifyData& e = (*list_)[index];
  return before_ ? e.crBefore : e.crAfter;
}

std::string CListBoxColorModify::RowText(intptr_t index) const {
  if (!Valid(list_, index)) return {};
  const COLORREF c = RowColor(index);
  std::string text = plat::Format("%3d, %3d, %3d", int(GetRValue(c)), int(GetGValue(c)), int(GetBValue(c)));
  // The stored text serves as the format string, so it must take exactly one int.
  if (range_) text += plat::Format(ImageCmdText(843), int((*list_)[index].nRange));
  return text;
}

void CListBoxColorModify::DrawItem(plat::HDC dc, const RECT& rect, intptr_t index, bool selected) const {
  // An index past the end of the list still gets its row background below; only a negative one
  // paints nothing.
  if (index < 0 || !dc) return;
  // The context's background colour, read by setting it and putting it back.
  const COLORREF back = plat::SetBkColor(dc, 0);
  plat::SetBkColor(dc, back);
  const COLORREF fill = selected ? plat::GetSysColor(plat::COLOR_HIGHLIGHT) : back;
  plat::FillRect(dc, &rect, fill);
  if (Valid(list_, index)) {
    // A row 102 wide gives width 100, so the swatch is 20 wide with tolerances and 25 without.
    const int width = rect.right - rect.left - 2;
    const RECT box{rect.left + 2, rect.top + 2, rect.left + 2 + (range_ ? width / 5 : width / 4), rect.bottom - 2};
    if (box.right > box.left && box.bottom > box.top) {
      plat::FillRect(dc, &box, RowColor(index));
      plat::FrameRectangle(dc, box, 0x000000, plat::R2_COPYPEN);
    }
    const RECT textRect{box.right + 10, rect.top, rect.right - 2, rect.bottom};
    const COLORREF oldText = plat::SetTextColor(dc, selected ? 0xFFFFFF : 0x000000);
    plat::SetBkColor(dc, fill);
    plat::HFONT oldFont = plat::SelectObject(dc, plat::GetStockFixedFont());
    plat::DrawTextUnclipped(dc, RowText(index), textRect);
    plat::SelectObject(dc, oldFont);
    plat::SetTextColor(dc, oldText);
  }
  // The next row drawn on this context reads its normal background from here, so a highlight
  // colour left set would spread to it.
  plat::SetBkColor(dc, back);
  if (selected) plat::DrawFocusRect(dc, rect);
}

}  // namespace kelda
