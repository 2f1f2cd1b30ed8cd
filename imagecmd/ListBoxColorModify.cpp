#include "imagecmd/ListBoxColorModify.h"

#include "imagecmd/ImageCmdStrings.h"
#include "platform/core/Format.h"
#include "platform/raster/Lines.h"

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
  if (range_) text += plat::Format(ImageCmdText(843), int((*list_)[index].nRange));
  return text;
}

void CListBoxColorModify::DrawItem(plat::HDC dc, const RECT& rect, intptr_t index, bool selected) const {
  plat::FillRect(dc, &rect, selected ? plat::GetSysColor(plat::COLOR_HIGHLIGHT) : 0xFFFFFF);
  if (!Valid(list_, index)) return;
  const int width = rect.right - rect.left;
  const int swatch = range_ ? width / 5 : width / 4;
  const RECT box{rect.left + 2, rect.top + 2, rect.left + 2 + swatch, rect.bottom - 2};
  if (box.right <= box.left || box.bottom <= box.top) return;
  plat::FillRect(dc, &box, RowColor(index));
  plat::FrameRectangle(dc, box, 0x000000, plat::R2_COPYPEN);
}

}  // namespace kelda
