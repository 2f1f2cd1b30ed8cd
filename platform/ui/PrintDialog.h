#pragma once
// The print dialog behind a seam: the desktop shows Qt's print dialog over the print system's
// destinations, a test installs scripted answers. The dialog edits the kept printer records;
// its set-up form (the properties of a mode) is the printer button's.

#include <memory>
#include <string>

#include "platform/print/PrintRecords.h"

namespace ui {

// Results besides IDOK and IDCANCEL: the common dialog's errors of a kept printer that does not
// fit (names and mode apart, not found, not the default any more).
enum : int {
  PDERR_DNDMMISMATCH = 4105,
  PDERR_PRINTERNOTFOUND = 4107,
  PDERR_DEFAULTDIFFERENT = 4108,
};

// What the print dialog shows and returns.
struct PrintDialogData {
  enum class Range { All, Pages, Selection };
  int minPage = 1, maxPage = 1;
  int fromPage = 1, toPage = 1;
  Range range = Range::All;
  bool selectionEnabled = false;
  int copies = 1;
  bool collate = false;
  bool printToFile = false;
  // The printer in and out: null in asks for the system's default.
  plat::DevModeHandle mode;
  plat::DevNamesHandle names;
};

class PrintDialogs {
 public:
  virtual ~PrintDialogs() = default;
  // IDOK with the chosen printer in data, IDCANCEL, or one of the errors above.
  virtual int RunPrintDialog(PrintDialogData& data) = 0;
  // The set-up form of a destination: edits `mode` (IDOK) or leaves it (IDCANCEL).
  virtual int RunPrinterProperties(const plat::PrintNames& names, plat::PrintMode& mode) = 0;
};

// The dialogs in use: the desktop's unless a test installed others (null puts them back).
PrintDialogs& CurrentPrintDialogs();
void SetPrintDialogs(PrintDialogs* dialogs);

}  // namespace ui
