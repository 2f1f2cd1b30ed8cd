// The colour change a scan asks for after each page: the colour change dialog on the page with
// the settings' list, options and custom colours, which OK copies back.
#include <algorithm>

#include "imagecmd/ColorModifyDialog.h"
#include "scan/pages/ScanImageDialog.h"

namespace scan {

bool CScanImageDialog::EditColorChanges(img::CDib& page, CScanSettings& s) {
  kelda::CColorModifyDialogEx dlg(kelda::colormodify::kChange, this);
  dlg.m_pSourceDib = &page;
  dlg.m_aColorModify = s.m_aColorModify;
  dlg.m_bHideNewWindow = TRUE;
  dlg.m_bNewWindow = FALSE;
  dlg.m_bColorRangeAll = s.m_bColorRangeAll;
  dlg.m_bModifyOtherColor = s.m_bModifyOtherColor;
  dlg.m_crOtherColor = s.m_clrOtherColor;
  std::copy(std::begin(s.m_anCustomColors), std::end(s.m_anCustomColors), dlg.m_crCustomColors.begin());
  if (dlg.DoModal() != ui::IDOK) return false;
  s.m_aColorModify = dlg.m_aColorModify;
  s.m_bColorRangeAll = dlg.m_bColorRangeAll;
  s.m_bModifyOtherColor = dlg.m_bModifyOtherColor;
  s.m_clrOtherColor = dlg.m_crOtherColor;
  std::copy(dlg.m_crCustomColors.begin(), dlg.m_crCustomColors.end(), std::begin(s.m_anCustomColors));
  return true;
}

}  // namespace scan
