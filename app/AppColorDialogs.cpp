/*
 * Connects the view's colour requests to the real dialogs and adds the palette tool makers to the
 * frame's furniture. A request's fields are copied into a dialog, the dialog runs modally, and the
 * fields it may change are copied back only after IDOK.
 */
#include "app/AppColorDialogs.h"

#include "app/ColorDialogs.h"
#include "imagecmd/ColorChooser.h"
#include "imagecmd/SelectColorDialog.h"
#include "imagecmd/SelectColorToolDialog.h"
#include "imagecmd/SetColorToolDialog.h"

namespace kelda {

namespace {

class ProgramColorDialogs : public IColorDialogRunner {
 public:
  int RunSetColor(SetColorRequest& request, ui::Window* owner) override {
    CSetColorDialog dialog(owner);
    dialog.m_crColor = request.color;
    dialog.m_crCustomColors = request.customColors;
    dialog.m_nNextCustom = request.nextCustomSlot;
    const int result = dialog.DoModal();
    // After any other result the request keeps its old values, and the caller learns of it from
    // the returned code.
    if (result == ui::IDOK) {
      request.color = dialog.m_crColor;
      request.customColors = dialog.m_crCustomColors;
      request.nextCustomSlot = dialog.m_nNextCustom;
    }
    return result;
  }

  int RunSelectColor(SelectColorRequest& request, ui::Window* owner) override {
    CSelectColorDialog dialog(owner);
    dialog.m_crColor = request.color;
    dialog.m_nColors = request.entryCount;
    dialog.m_palette = request.palette;
    dialog.m_nImageKind = request.imageKind;
    dialog.m_crCustomColors = request.customColors;
    dialog.m_bEdit = request.editAllowed;
    dialog.m_bMultiSelect = request.multipleSelection;
    dialog.m_bSave = request.saveAllowed;
    dialog.m_strPath = request.paletteFile;
    const int result = dialog.DoModal();
    if (result == ui::IDOK) {
      request.color = dialog.m_crColor;
      request.customColors = dialog.m_crCustomColors;
      request.paletteChanged = dialog.m_bPaletteChanged;
      request.paletteFile = dialog.m_strPath;
      // Without a change the request's own palette stays; paletteChanged tells the caller which
      // case it has.
      if (dialog.m_bPaletteChanged) {
        // The selection marks are the dialog's; the palette goes back without them.
        request.palette = dialog.m_palette;
        for (RGBQUAD& e : request.palette) e.rgbReserved = 0;
      }
    }
    return result;
  }
};

}  // namespace

void InstallColorDialogs() {
  // Static, because the runner is registered by address and has to outlive this call. A second
  // call registers the same object again.
  static ProgramColorDialogs dialogs;
  SetColorDialogRunner(&dialogs);
}

// Works on its own copy: the caller must use the returned furniture, whose other members pass
// through unchanged.
CMainFrame::Furniture WithPaletteTools(CMainFrame::Furniture furniture) {
  furniture.selectColorTool = CSelectColorToolWindow::Make;
  furniture.setColorTool = CSetColorToolWindow::Make;
  return furniture;
}

}  // namespace kelda
