// Tool > edit and save the palette: the page's palette in the palette colour picker; an edited
// palette goes into a copy of the page image (with Tool-menu undo), the picked colour becomes the
// page's foreground colour.

#include <memory>

#include "app/ColorDialogs.h"
#include "app/QUILLARNDoc.h"
#include "app/QUILLARNView.h"
#include "app/ViewHost.h"
#include "image/BmpHeader.h"
#include "image/Dib.h"
#include "platform/ui/Prompter.h"

namespace kelda {
namespace {

constexpr uint32_t kIdsPaletteChangeFailed = 1233;
constexpr uint32_t kCanChangePalette = 0x10000;

}  // namespace

void CQUILLARNView::OnToolPaletteEdit() {
  CQUILLARNDoc* doc = GetDocument();
  img::CDib* dib = GetCurrentDib();
  if (!doc || !dib) return;
  const int kind = dib->GetKindCode();
  if (kind != 0 && kind != 1 && kind != 2) return;

  SelectColorRequest request;
  request.color = dib->ValueToColor(doc->GetForegroundValue());
  request.entryCount = dib->GetHeader() ? dib->GetHeader()->GetColorCount() : 0;
  if (request.entryCount > 0) dib->GetPalette(request.palette.data());
  request.imageKind = kind;
  request.customColors = customColors_;
  request.editAllowed = request.multipleSelection = request.saveAllowed = TRUE;

  IColorDialogRunner* runner = GetColorDialogRunner();
  dialogRunning_ = TRUE;
  const int result = runner ? runner->RunSelectColor(request, this) : ui::IDCANCEL;
  if (result == ui::IDOK && (dib->GetCapabilities(0) & kCanChangePalette)) {
    if (request.paletteChanged) {
      const int page = doc->GetCurrentPage();
      std::unique_ptr<img::CDib> copy;
      if (doc->CommitEdits(page, TRUE)) copy = GetCurrentDib() ? GetCurrentDib()->Duplicate(nullptr) : nullptr;
      if (!copy) {
        ui::ShowMessage(kIdsPaletteChangeFailed, ui::MB_ICONEXCLAMATION);
        dialogRunning_ = FALSE;
        return;
      }
      // The selection marks ride in the fourth byte; the page's palette keeps it clear.
      for (RGBQUAD& e : request.palette) e.rgbReserved = 0;
      copy->SetPalette(request.palette.data());
      doc->ReplacePageDib(page, std::move(copy), -1);
      RefreshAfterReplace();
      customColors_ = request.customColors;
    }
    if (img::CDib* now = GetCurrentDib()) doc->SetForegroundValue(now->ColorToValue(request.color));
  }
  dialogRunning_ = FALSE;
  if (IViewHost* host = Host()) {
    host->DetachPaletteTool();
    if (host->IsPaletteToolShown()) host->UpdatePaletteTool(this, TRUE);
  }
}

}  // namespace kelda
