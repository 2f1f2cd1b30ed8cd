/*
 * Runs Qt's print and page set-up dialogs and translates between a temporary QPrinter and the kept
 * printer records. The printer is filled from the records, the dialog edits it, and on acceptance
 * its settings are written back. A dialog that is not accepted leaves the caller's records
 * untouched.
 */
#include "platform/ui/PrintDialog.h"

#include <QPageSetupDialog>
#include <QPrintDialog>
#include <QPrinter>

#include "platform/print/PrintSystem.h"
#include "platform/ui/Prompter.h"

namespace ui {

namespace {

// Qt's print dialog over a printer set up from the kept records; the destination chosen there
// is looked up again in the print system, so the records always name a real one.
class DesktopPrintDialogs : public PrintDialogs {
 public:
  int RunPrintDialog(PrintDialogData& data) override {
    plat::PrintSystem& system = plat::ThePrintSystem();
    std::optional<plat::PrintDestination> kept;
    // A named printer that is gone ends the call before a dialog appears. Without names the
    // system's default is taken, and if there is none either, the dialog opens with no printer
    // name set by this code.
    if (data.names) {
      kept = system.Find(data.names->device);
      if (!kept) return PDERR_PRINTERNOTFOUND;
    } else {
      kept = system.Default();
    }
    QPrinter printer;
    if (kept) printer.setPrinterName(QString::fromStdString(kept->Name()));
    printer.setFromTo(data.fromPage, data.toPage);
    printer.setCopyCount(data.copies);
    printer.setCollateCopies(data.collate);
    QPrintDialog dialog(&printer);
    dialog.setMinMax(data.minPage, data.maxPage);
    QAbstractPrintDialog::PrintDialogOptions options = QAbstractPrintDialog::PrintToFile |
                                                       QAbstractPrintDialog::PrintPageRange |
                                                       QAbstractPrintDialog::PrintCollateCopies;
    if (data.selectionEnabled) options |= QAbstractPrintDialog::PrintSelection;
    dialog.setOptions(options);
    if (dialog.exec() != QDialog::Accepted) return IDCANCEL;
    // Ranges without a counterpart in the records, such as the current page, read as All.
    switch (printer.printRange()) {
      case QPrinter::PageRange: data.range = PrintDialogData::Range::Pages; break;
      case QPrinter::Selection: data.range = PrintDialogData::Range::Selection; break;
      default: data.range = PrintDialogData::Range::All; break;
    }
    // For the other ranges fromPage and toPage keep what the caller passed in.
    if (data.range == PrintDialogData::Range::Pages) {
      data.fromPage = printer.fromPage();
      data.toPage = printer.toPage();
    }
    data.copies = printer.copyCount();
    data.collate = printer.collateCopies();
    // Only the fact that an output file was chosen is recorded here, not its name.
    data.printToFile = !printer.outputFileName().isEmpty();
    // A name the print system does not know falls back to the kept printer; with neither there is
    // no destination, and the call ends as a cancel.
    std::optional<plat::PrintDestination> chosen = system.Find(printer.printerName().toStdString());
    if (!chosen) chosen = kept;
    if (!chosen) return IDCANCEL;
    // Another printer brings its own names and default mode, because the old mode described a
    // different device. With the same printer the existing mode stays and only the values set
    // below change.
    if (!data.names || data.names->device != chosen->Name()) {
      data.names = std::make_unique<plat::PrintNames>(chosen->names);
      data.mode = std::make_unique<plat::PrintMode>(chosen->defaultMode);
    }
    if (!data.mode) data.mode = std::make_unique<plat::PrintMode>(chosen->defaultMode);
    data.mode->orientation = printer.pageLayout().orientation() == QPageLayout::Landscape
                                 ? plat::DMORIENT_LANDSCAPE
                                 : plat::DMORIENT_PORTRAIT;
    // The bits in fields mark which values of the mode are set, so they go together with the
    // assignments.
    data.mode->fields |= plat::DM_ORIENTATION | plat::DM_COPIES | plat::DM_COLLATE;
    data.mode->copies = static_cast<int16_t>(data.copies);
    data.mode->collate = data.collate ? 1 : 0;
    return IDOK;
  }

  int RunPrinterProperties(const plat::PrintNames& names, plat::PrintMode& mode) override {
    QPrinter printer;
    printer.setPrinterName(QString::fromStdString(names.device));
    printer.setPageOrientation(mode.Landscape() ? QPageLayout::Landscape : QPageLayout::Portrait);
    QPageSetupDialog dialog(&printer);
    if (dialog.exec() != QDialog::Accepted) return IDCANCEL;
    mode.fields |= plat::DM_ORIENTATION;
    mode.orientation = printer.pageLayout().orientation() == QPageLayout::Landscape ? plat::DMORIENT_LANDSCAPE
                                                                                    : plat::DMORIENT_PORTRAIT;
    const QSizeF mm = printer.pageLayout().pageSize().size(QPageSize::Millimeter);
    mode.fields |= plat::DM_PAPERSIZE | plat::DM_PAPERWIDTH | plat::DM_PAPERLENGTH;
    // Paper sizes are kept in tenths of a millimetre, and 0.5 rounds to the nearest: 215.9 mm
    // becomes 2159, 297 mm becomes 2970.
    mode.paperWidth = static_cast<int16_t>(mm.width() * 10 + 0.5);
    mode.paperLength = static_cast<int16_t>(mm.height() * 10 + 0.5);
    // The code is derived from the new size and the name is cleared, so neither still describes
    // the previous paper.
    mode.paperSize = plat::PaperCodeForSize(mode.paperWidth, mode.paperLength);
    mode.paperName.clear();
    return IDOK;
  }
};

// Not owned: whoever installs dialogs keeps them alive until they are replaced.
PrintDialogs* installed = nullptr;

}  // namespace

PrintDialogs& CurrentPrintDialogs() {
  static DesktopPrintDialogs desktop;
  return installed ? *installed : desktop;
}

void SetPrintDialogs(PrintDialogs* dialogs) { installed = dialogs; }

}  // namespace ui
