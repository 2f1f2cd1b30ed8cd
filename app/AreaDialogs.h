#pragma once
// The dialogs of the area filters and the colour commands of the Tool menu (edge enhance, colour
// adjust, colour change, delete and extract), as hooks that start-up fills from the dialog
// library above the views. Without a hook (tests of the views alone) each dialog answers Cancel.

#include <array>
#include <functional>
#include <memory>

#include "imageops/image/ColorModifyData.h"
#include "platform/core/Types.h"

namespace img {
class CDib;
}

namespace kelda {

class CVEdit;

namespace areadialogs {

// A filter dialog is given the page image, the paste operation made from the selected area (null:
// the whole page) and, for colour adjust, the page image's kind; on OK it hands over its result,
// an image of the whole page. Null for Cancel.
struct FilterRequest {
  img::CDib* page = nullptr;
  CVEdit* area = nullptr;
  int imageKind = 0;
};
using Filter = std::function<std::unique_ptr<img::CDib>(const FilterRequest& request)>;

// The colour-change dialog in one of its three modes (6600 change, 6700 delete, 6800 extract):
// the list and options in, and after OK (TRUE) out.
struct ColorModifyRequest {
  uint32_t mode = 6600;
  img::CDib* page = nullptr;
  CVEdit* region = nullptr;       // the paste operation of the selected area, or null
  COLORREF backColor = 0xFFFFFF;  // delete and extract: the page's background colour
  imgops::CColorModifyDataArray list;
  BOOL newWindow = FALSE;
  BOOL rangeAll = FALSE;
  BOOL modifyOther = FALSE;
  COLORREF otherColor = 0xFFFFFF;
  BOOL modifyOutOfArea = FALSE;
  std::array<COLORREF, 16> customColors{};
};
using ColorModify = std::function<BOOL(ColorModifyRequest& request)>;

void SetFilterDialogs(Filter edgeEnhance, Filter colorAdjust);
void SetColorModifyDialog(ColorModify dialog);

std::unique_ptr<img::CDib> RunEdgeEnhance(const FilterRequest& request);
std::unique_ptr<img::CDib> RunColorAdjust(const FilterRequest& request);
BOOL RunColorModify(ColorModifyRequest& request);

}  // namespace areadialogs

}  // namespace kelda
