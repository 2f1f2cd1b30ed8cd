// The main view's print commands: the chosen pages and copies through one print job, with or
// without the print dialog, and the page setup of the page in use.

#include <algorithm>

#include "app/KeldaStrings.h"
#include "app/PageInfo.h"
#include "app/PrintDib.h"
#include "app/PrintOptions.h"
#include "app/PrintSetupDialog.h"
#include "app/QUILLARNDoc.h"
#include "app/QUILLARNView.h"
#include "edit/VEdit.h"
#include "image/Dib.h"
#include "platform/print/PrintSystem.h"
#include "platform/ui/Cursor.h"
#include "platform/ui/Document.h"
#include "platform/ui/Prompter.h"

namespace kelda {

plat::DevNamesHandle CQUILLARNView::MakePrinterDevNames(const std::string& name) {
  // The print system's own lookup by name: the name never reaches a command line.
  std::optional<plat::PrintDestination> d = plat::ThePrintSystem().Find(name);
  if (!d) return nullptr;
  auto names = std::make_unique<plat::PrintNames>(d->names);
  names->isDefault = false;
  return names;
}

BOOL CQUILLARNView::PrintDocument(BOOL showDialog) {
  CQUILLARNDoc* doc = GetDocument();
  if (!doc || doc->GetPageCount() < 1) return FALSE;
  EndCompleteEdit();
  if (IsInteractionBusy()) {
    ui::Beep(ui::MB_ICONEXCLAMATION);
    return FALSE;
  }
  ui::PrintInfo info;
  PrintOptions& options = ThePrintOptions();
  if (!showDialog && !options.m_strCommandLinePrinter.empty()) {
    plat::DevNamesHandle names = MakePrinterDevNames(options.m_strCommandLinePrinter);
    if (!names) {
      ui::ShowMessage(kIdsPrintJobFailed, ui::MB_OK);
      return FALSE;
    }
    if (!options.m_hDevNames || options.m_hDevNames->device != names->device) {
      std::optional<plat::PrintDestination> d = plat::ThePrintSystem().Find(names->device);
      options.m_hDevMode = d ? std::make_unique<plat::PrintMode>(d->defaultMode) : nullptr;
    }
    options.m_hDevNames = std::move(names);
  }
  {
    ui::WaitCursor wait;
    for (int page = 0; page < doc->GetPageCount(); ++page)
      if (!doc->CommitEdits(page, TRUE)) {
        ui::ShowMessage(kIdsPrintUpdateFailed, ui::MB_ICONEXCLAMATION);
        return FALSE;
      }
  }
  Invalidate(false);
  UpdateWindow();
  if (ui::Document* d = ui::View::GetDocument()) d->UpdateAllViews(this, kHintPageNumber, nullptr);

  // The selection choice for more than one page; no page numbers; copies are the program's.
  info.m_pd.selectionEnabled = doc->GetPageCount() > 1;
  CPrintDib job(&info, doc->GetPageCount());
  if (job.DoPrintDialog(doc->GetFileDisplayName(), doc->GetTitle(), showDialog) != 1) return FALSE;
  const int copies = std::max(info.m_pd.copies, 1);
  const bool collate = info.m_pd.collate;
  const bool selection = info.m_pd.range == ui::PrintDialogData::Range::Selection;
  if (!job.StartPrinting(this)) return FALSE;
  BOOL ok = TRUE;
  // Collated: the whole run once per copy; else each page as many times in a row.
  const int outer = collate ? copies : 1, inner = collate ? 1 : copies;
  for (int round = 0; ok && round < outer; ++round)
    for (int page = 0; ok && page < doc->GetPageCount(); ++page) {
      CPageInfo& p = doc->GetPage(page);
      if ((selection && !p.m_bSelected) || !p.m_pDib) continue;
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

void CQUILLARNView::OnFilePageSetup() {
  EndCurrentEdit();
  CQUILLARNDoc* doc = GetDocument();
  img::CDib* image = nullptr;
  int resolution = 0;
  if (doc && doc->GetPageCount() > 0) {
    // The current page when it is selected, else the first selected page, else the current one.
    int page = std::clamp(doc->GetCurrentPage(), 0, doc->GetPageCount() - 1);
    if (!doc->IsPageSelected(page))
      for (int i = 0; i < doc->GetPageCount(); ++i)
        if (doc->IsPageSelected(i)) {
          page = i;
          break;
        }
    CPageInfo& p = doc->GetPage(page);
    image = p.m_pDib.get();
    resolution = p.m_nResolution;
  }
  CPrintSetupDialog dialog(image, nullptr, resolution, CPrintSetupDialog::PSD_MARGINS, this);
  // The print button: the view prints as its own print command.
  if (RunPageSetup(dialog) == ui::IDOK && dialog.m_bPrintNow) OnFilePrint();
}

void CQUILLARNView::OnFilePrintSetup() { OnFilePageSetup(); }

}  // namespace kelda
