/*
 * Picks the colour under a click and makes it the document's foreground value. The pixel is read
 * from a rendering with the edits applied, not from the stored page, and clicks outside the page
 * are ignored.
 */
#include "edit/tools/VEditToolSelectColor.h"

#include <exception>
#include <memory>
#include <vector>

#include "app/QUILLARNDoc.h"
#include "app/QUILLARNView.h"
#include "edit/VEdit.h"
#include "image/Dib.h"

namespace kelda {

BOOL CVEditToolSelectColor::OnLButtonDown(unsigned, int x, int y) {
  CQUILLARNView* view = owner_ ? owner_->view : nullptr;
  CQUILLARNDoc* doc = view ? view->GetDocument() : nullptr;
  img::CDib* page = view ? view->GetCurrentDib() : nullptr;
  if (!doc || !page) return FALSE;
  const POINT p = view->ClientToImage(x, y);
  if (p.x < 0 || p.y < 0 || p.x >= page->GetWidth() || p.y >= page->GetHeight()) return FALSE;
  const RECT pixel{p.x, p.y, p.x + 1, p.y + 1};
  try {
    std::unique_ptr<img::CDib> edited = doc->RenderEditedImage(doc->GetCurrentPage(), &pixel, nullptr);
    if (!edited) return FALSE;
    std::vector<BYTE> bytes(8, 0);
    if (edited->GetRect(RECT{0, 0, 1, 1}, bytes.data(), nullptr) != 1) return FALSE;
    int value = 0;
    // The value keeps the pixel's own format: the top bit at 1 bit, the byte at 8, and at 24 the
    // first byte lowest, so 0x10, 0x20, 0x30 give 0x302010.
    switch (edited->GetBitCount()) {
      case 1: value = (bytes[0] >> 7) & 1; break;
      case 8: value = bytes[0]; break;
      case 24: value = bytes[0] | (bytes[1] << 8) | (bytes[2] << 16); break;
      default: return FALSE;
    }
    doc->SetForegroundValue(value);
  } catch (const std::exception&) {
    // Memory ran out building or reading the pixel: the value stays as it was.
  }
  // FALSE is returned after a successful pick too, so callers cannot tell from it whether the
  // value changed.
  return FALSE;
}

}  // namespace kelda
