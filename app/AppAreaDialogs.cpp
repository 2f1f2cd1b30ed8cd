/*
 * Fills the three area dialog hooks. Each hook builds its dialog as a local, copies the request
 * in, runs it modally and hands results out only after IDOK. The hooks capture nothing, so they
 * depend on the request alone.
 */
#include "app/AppAreaDialogs.h"

#include "app/AreaDialogs.h"
#include "image/Dib.h"
#include "imagecmd/BrightnessContrastDialog.h"
#include "imagecmd/ColorModifyDialog.h"
#include "imagecmd/EdgeSharpeningDialog.h"

namespace kelda {

void InstallAreaDialogs() {
  areadialogs::SetFilterDialogs(
      [](const areadialogs::FilterRequest& r) -> std::unique_ptr<img::CDib> {
        CEdgeSharpeningDialog dialog;
        dialog.m_pSourceDib = r.page;
        dialog.m_pArea = r.area;
        if (dialog.DoModal() != ui::IDOK) return nullptr;
        // The result image is moved out because the dialog, which owns it, is destroyed on return.
        return std::move(dialog.m_pResultDib);
      },
      [](const areadialogs::FilterRequest& r) -> std::unique_ptr<img::CDib> {
        CBrightnessContrastDialog dialog;
        dialog.m_pSourceDib = r.page;
        dialog.m_pArea = r.area;
        // Colour adjust also needs the image kind; the edge hook leaves that field of the request
        // unread.
        dialog.m_nImageKind = r.imageKind;
        if (dialog.DoModal() != ui::IDOK) return nullptr;
        return std::move(dialog.m_pResultDib);
      });
  areadialogs::SetColorModifyDialog([](areadialogs::ColorModifyRequest& r) {
    CColorModifyDialogEx dialog(r.mode);
    dialog.m_pSourceDib = r.page;
    dialog.m_pArea = r.region;
    dialog.m_crBackColor = r.backColor;
    dialog.m_aColorModify = r.list;
    dialog.m_bNewWindow = r.newWindow;
    dialog.m_bColorRangeAll = r.rangeAll;
    dialog.m_bModifyOtherColor = r.modifyOther;
    dialog.m_crOtherColor = r.otherColor;
    dialog.m_bModifyOutOfArea = r.modifyOutOfArea;
    dialog.m_crCustomColors = r.customColors;
    // Cancel returns before the first write to r, so the caller's list, options and custom colours
    // stay as they were.
    if (dialog.DoModal() != ui::IDOK) return FALSE;
    r.list = dialog.m_aColorModify;
    r.newWindow = dialog.m_bNewWindow;
    r.rangeAll = dialog.m_bColorRangeAll;
    r.modifyOther = dialog.m_bModifyOtherColor;
    r.otherColor = dialog.m_crOtherColor;
    r.modifyOutOfArea = dialog.m_bModifyOutOfArea;
    r.customColors = dialog.m_crCustomColors;
    return TRUE;
  });
}

}  // namespace kelda
