/*
 * Shows the open dialog with the frame's remembered settings and passes the chosen paths one by
 * one to the caller's function. The function's result is not looked at, so a file that fails to
 * open does not stop the rest.
 */
#include "app/FileOpen.h"

#include "app/FrameOptions.h"
#include "app/ImageFileDialog.h"
#include "app/ImageFilter.h"
#include "app/KeldaStrings.h"
#include "app/PathNames.h"
#include "platform/core/StringTable.h"
#include "platform/ui/Prompter.h"

namespace kelda {

void RunFileOpen(bool viewBusy, const std::function<bool(const std::string& path)>& openDocumentFile) {
  if (viewBusy) {
    ui::Beep(ui::MB_ICONEXCLAMATION);
    return;
  }
  FrameOptions& options = GetFrameOptions();
  CImageFileDialog dialog(TRUE, options.singlePageScanFileType, CImageFilter::kBilevel);
  dialog.SetTitle(std::string(plat::LoadText(kIdsOpenTitle)));
  dialog.SetMultiple(true);
  dialog.SetInitialFolder(options.currentFolder);
  dialog.m_bShowPreview = options.showPreview ? TRUE : FALSE;
  const int result = dialog.DoModal();
  // Stored before the result is tested, so the switch is kept even when the dialog is cancelled.
  options.showPreview = dialog.m_bShowPreview ? 1 : 0;
  if (result != ui::IDOK) return;
  bool first = true;
  for (const std::string& path : dialog.GetPathNames()) {
    openDocumentFile(path);
    if (first) options.currentFolder = FolderOf(path);
    first = false;
  }
}

}  // namespace kelda
