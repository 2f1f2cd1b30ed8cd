/*
 * Fills the four hooks of colour reduction and depth conversion. The two reduction dialogs hand
 * back an image along with their settings, while the two conversion dialogs hand back settings
 * only. In all four a result other than IDOK returns FALSE before anything is written to the
 * values.
 */
#include "app/AppDepthDialogs.h"

#include "app/DepthConversion.h"
#include "image/Dib.h"
#include "imagecmd/ConvDepthDialog.h"
#include "imagecmd/Decrease256ColorDialog.h"
#include "imagecmd/DecreaseBilevelDialog.h"

namespace kelda {

void InstallDepthDialogs() {
  depth::SetDialogs(
      [](depth::ReduceBilevelValues& v) {
        CDecreaseBilevelDialog dialog;
        dialog.m_pSourceDib = v.source;
        dialog.m_nMode = v.mode, dialog.m_nThreshold = v.threshold, dialog.m_nVariability = v.variability;
        // The byte order and multi-page flags go in only; of the type group, just the file type is
        // read back after OK.
        dialog.m_nFileType = v.type.fileType, dialog.m_bLSB = v.type.lsb, dialog.m_bMultiPage = v.type.multiPage;
        if (dialog.DoModal() != ui::IDOK) return FALSE;
        v.mode = dialog.m_nMode, v.threshold = dialog.m_nThreshold, v.variability = dialog.m_nVariability;
        v.type.fileType = dialog.m_nFileType;
        // Ownership of the reduced image passes to the caller here, before the dialog is
        // destroyed.
        v.result = std::move(dialog.m_pResultDib);
        return TRUE;
      },
      [](depth::Reduce8BitValues& v) {
        CDecrease256ColorDialog dialog;
        dialog.m_pSourceDib = v.source;
        dialog.m_nPaletteType = v.paletteType, dialog.m_nDecreaseType = v.decreaseType;
        dialog.m_nColorNum = v.colorNum, dialog.m_strPaletteFile = v.paletteFile;
        dialog.m_nFileType = v.type.fileType, dialog.m_bLSB = v.type.lsb, dialog.m_bMultiPage = v.type.multiPage;
        // Leaving here keeps the caller's palette choice, colour count and palette file, and
        // v.result is not assigned.
        if (dialog.DoModal() != ui::IDOK) return FALSE;
        v.paletteType = dialog.m_nPaletteType, v.decreaseType = dialog.m_nDecreaseType;
        v.colorNum = dialog.m_nColorNum, v.paletteFile = dialog.m_strPaletteFile;
        v.type.fileType = dialog.m_nFileType;
        v.result = std::move(dialog.m_pResultDib);
        return TRUE;
      },
      [](depth::ColorTypeValues& v) {
        CConvDepthColorBtnDialog dialog;
        dialog.m_nMode = v.mode;
        dialog.m_crFore = v.fore, dialog.m_crBack = v.back;
        dialog.m_acrCustom = v.custom;
        dialog.m_nFileType = v.type.fileType, dialog.m_bLsbOrder = v.type.lsb, dialog.m_bMultiPage = v.type.multiPage;
        if (dialog.DoModal() != ui::IDOK) return FALSE;
        // Both colours and the custom colours return, but the mode does not: it is an input that
        // the dialog cannot change for the caller.
        v.fore = dialog.m_crFore, v.back = dialog.m_crBack;
        v.custom = dialog.m_acrCustom;
        v.type.fileType = dialog.m_nFileType;
        return TRUE;
      },
      [](depth::TypeValues& v) {
        CConvDepthDialog dialog;
        dialog.m_nConvertKind = v.kind;
        dialog.m_nFileType = v.type.fileType, dialog.m_bLsbOrder = v.type.lsb, dialog.m_bMultiPage = v.type.multiPage;
        if (dialog.DoModal() != ui::IDOK) return FALSE;
        // The file type is the single output; v.kind only tells the dialog which conversion it is
        // for.
        v.type.fileType = dialog.m_nFileType;
        return TRUE;
      });
}

}  // namespace kelda
