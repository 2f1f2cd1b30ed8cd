#pragma once
// The printer and the print options kept between print jobs: one set for the program, read by
// every print job and by the page-setup dialog. The frame loads and saves the five options with
// its settings; the printer records live only in memory and follow the system's default printer
// while the kept one is marked as the default.

#include <string>

#include "frame/MainFrameSettings.h"
#include "platform/core/Types.h"
#include "platform/print/PrintRecords.h"

namespace kelda {

struct PrintOptions : PrintOptionValues {
  plat::DevModeHandle m_hDevMode;
  plat::DevNamesHandle m_hDevNames;
  // Whether the last print command printed (the command line's "-Print" reports it).
  BOOL m_bLastPrintDone = FALSE;
  // The printer the command line named for its print without dialog (empty: the kept one).
  std::string m_strCommandLinePrinter;

  // Brings the kept printer in step with the system's default printer: forced, or with no printer
  // kept, the default replaces it; a kept default printer follows a changed default (and is
  // forgotten when there is none); a printer chosen apart from the default stays.
  void RefreshPrinterDefaults(BOOL force);
  void FreePrinter() {
    m_hDevMode.reset();
    m_hDevNames.reset();
  }
  const PrintOptionValues& Values() const { return *this; }
  void SetValues(const PrintOptionValues& values) { static_cast<PrintOptionValues&>(*this) = values; }
};

// The program's one set.
PrintOptions& ThePrintOptions();

}  // namespace kelda
