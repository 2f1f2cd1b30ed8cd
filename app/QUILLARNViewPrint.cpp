// The main view's print commands: every page of the chosen range, each copy of it, through one
// print job; and the page setup of the current page.

#include <algorithm>

#include "app/PageInfo.h"
#include "app/PrintDib.h"
#include "app/PrintOptions.h"
#include "app/PrintSetupDialog.h"
#include "app/QUILLARNDoc.h"
#include "app/QUILLARNView.h"
#include "image/Dib.h"

namespace kelda {

BOOL CQUILLARNView::PrintDocument(BOOL showDialog) {
  CQUILLARNDoc* doc = GetDocument();
  if (!doc || doc->GetPageCount() < 1) return FALSE;
  ui::PrintInfo info;
  CPrintDib job(&info, doc->GetPageCount());
  if (job.DoPrintDialog(doc->GetPathName(), doc->GetTitle(), showDialog) != 1) return FALSE;
  int first = 0, last = doc->GetPageCount() - 1;
  if (info.m_pd.range == ui::PrintDialogData::Range::Pages) {
    first = std::clamp(info.m_pd.fromPage, 1, doc->GetPageCount()) - 1;
    last = std::clamp(info.m_pd.toPage, first + 1, doc->GetPageCount()) - 1;
  } else if (info.m_pd.range == ui::PrintDialogData::Range::Selection) {
    first = last = doc->GetCurrentPage();
  }
  const int copies = std::max(info.m_pd.copies, 1);
  for (int page = first; page <= last; ++page) doc->CommitEdits(page, FALSE);
  if (!job.StartPrinting(this)) return FALSE;
  BOOL ok = TRUE;
  // Collated: the whole range once per copy; else each page as many times in a row.
  const int outer = info.m_pd.collate ? copies : 1, inner = info.m_pd.collate ? 1 : copies;
  for (int round = 0; ok && round < outer; ++round)
    for (int page = first; ok && page <= last; ++page) {
      CPageInfo& p = doc->GetPage(page);
      if (!p.m_pDib) continue;
      for (int copy = 0; ok && copy < inner; ++copy) {
        if (round == 0 && copy == 0 && !job.ConfirmPrintableArea(p.m_pDib.get(), p.m_nResolution)) ok = FALSE;
        else ok = job.PrintDib(p.m_pDib.get(), p.m_nResolution, UINT(page + 1));
      }
    }
  job.EndPrinting(ok);
  return ok;
}

void CQUILLARNView::OnFilePrint() { ThePrintOptions().m_bLastPrintDone = PrintDocument(TRUE); }

void CQUILLARNView::OnFilePrintDirect() { ThePrintOptions().m_bLastPrintDone = PrintDocument(FALSE); }

void CQUILLARNView::OnFilePrintSetup() {
  CQUILLARNDoc* doc = GetDocument();
  img::CDib* image = nullptr;
  int resolution = 0;
  if (doc && doc->GetPageCount() > 0) {
    CPageInfo& p = doc->GetPage(std::clamp(doc->GetCurrentPage(), 0, doc->GetPageCount() - 1));
    image = p.m_pDib.get();
    resolution = p.m_nResolution;
  }
  CPrintSetupDialog dialog(image, nullptr, resolution, CPrintSetupDialog::PSD_MARGINS, this);
  // The print button: the view prints at once, as its own print command.
  if (RunPageSetup(dialog) == ui::IDOK && dialog.m_bPrintNow) OnFilePrint();
}

}  // namespace kelda
