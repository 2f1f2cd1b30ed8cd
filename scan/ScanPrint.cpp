// Scan-and-print: the printer job of a copy run, and each copy of the finished page in bands.

#include <exception>
#include <stdexcept>

#include "image/Dib.h"
#include "platform/ui/Prompter.h"
#include "platform/ui/Pump.h"
#include "scan/ScanEngine.h"
#include "scan/ScanPrintLayout.h"
#include "scan/ScanStrings.h"

namespace scan {
namespace {
constexpr unsigned kExclamation = ui::MB_ICONEXCLAMATION;
}

// On success the job is running and m_bPrintStarted is set, which PrintCopies needs to do
// anything. On failure 1306 is shown and no context stays behind.
BOOL CScanEngine::StartCopyPrinting() {
  m_dcPrinter.DeleteDC();
  if (!m_settings.CreatePrinterDC(m_dcPrinter)) {
    Message(1306, ui::MB_OK | kExclamation);
    return FALSE;
  }
  if (m_dcPrinter.StartDoc(m_strPrintTitle) <= 0) {
    Message(1306, ui::MB_OK | kExclamation);
    m_dcPrinter.DeleteDC();
    return FALSE;
  }
  m_bPrintStarted = 1;
  return TRUE;
}

BOOL CScanEngine::PrintImageCopy() {
  const int caps = m_dcPrinter.GetDeviceCaps(plat::RASTERCAPS);
  // Either stretch capability is enough. This check comes before StartPage, so a refusal leaves no
  // page open.
  if (!(caps & (plat::RC_STRETCHBLT | plat::RC_STRETCHDIB)) || !m_pImage) return FALSE;
  const CScanSettings& s = m_settings;
  try {
    if (m_dcPrinter.StartPage() < 0) throw std::runtime_error("page");
    for (const PrintBand& band : PrintBands(s.m_rcPrintSource, s.m_dPrintPixelScale, s.m_nPrintMarginLeft,
                                            s.m_nPrintMarginTop)) {
      // Messages are pumped before each band, and the abort flag is read again afterwards because
      // a handler may have set it meanwhile.
      if (!ui::UserAbort()) host_.PumpMessages();
      if (ui::UserAbort()) break;
      m_pImage->Draw(m_dcPrinter.Handle(), band.source, band.target, plat::SRCCOPY, 0);
    }
    // A user abort also gets here, so the opened page is closed; the return value then makes
    // PrintCopies drop the job.
    if (m_dcPrinter.EndPage() < 0) throw std::runtime_error("page");
  } catch (const std::exception&) {
    Message(1174, ui::MB_OK | kExclamation);
    return FALSE;
  }
  return !ui::UserAbort();
}

// Once past the first check, every path deletes the context and clears m_bPrintStarted, whatever
// the outcome.
void CScanEngine::PrintCopies(int code) {
  if (!m_bPrintStarted) return;
  bool printed = false;
  if (code == 0 && m_bScanning) {
    if (!m_pImage) {
      // The page was lost after the scan (its post-processing failed): said, not dropped quietly.
      Message(1244, ui::MB_OK | kExclamation);
    } else {
      ui::SetUserAbort(false);
      const int copies = m_settings.m_nCopies;
      // A count below 1 is a failure, so the job is aborted instead of ended without pages.
      bool failed = copies < 1;
      for (int i = 1; i <= copies && !failed; ++i) {
        host_.ShowPrintStatus(ScanStrings().Format(1587, i, copies));
        failed = !PrintImageCopy();
      }
      host_.HideStatusWindow();
      printed = !failed && m_dcPrinter.EndDoc() > 0;
    }
  }
  if (!printed) m_dcPrinter.AbortDoc();
  m_dcPrinter.DeleteDC();
  m_bPrintStarted = 0;
}

}  // namespace scan
