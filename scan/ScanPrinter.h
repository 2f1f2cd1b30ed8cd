#pragma once
// The printer of scan-and-print: what the print system tells of one printer (its names), and the
// printer context of a copy run. The context knows the device values of the chosen printer and
// paper as soon as it is made; its page job starts with StartDoc, and the pages are drawn on the
// job's own context.

#include <memory>
#include <optional>
#include <string>

#include "platform/core/Types.h"
#include "platform/print/PrintSystem.h"
#include "platform/raster/Gdi.h"

namespace ui {
class PageJob;
}

namespace scan {

// The printer information the scan settings and the print page read: printer, port and driver.
struct PrinterInfo {
  std::string printerName;
  std::string portName;
  std::string driverName;
};

class CScanPrinterDC {
 public:
  CScanPrinterDC();
  ~CScanPrinterDC();
  CScanPrinterDC(const CScanPrinterDC&) = delete;
  CScanPrinterDC& operator=(const CScanPrinterDC&) = delete;

  // Makes the context for `destination` with `mode` (its defaults for null); any context held
  // before goes. FALSE when the paper has no printable area.
  BOOL Create(const plat::PrintDestination& destination, const plat::PrintMode* mode);
  bool IsValid() const { return destination_.has_value(); }
  // HORZRES, VERTRES, LOGPIXELSX/Y, PHYSICALWIDTH/HEIGHT, PHYSICALOFFSETX/Y and RASTERCAPS; 0
  // without a context.
  int GetDeviceCaps(int index) const;
  // The job: > 0 when it started. `outputFile` non-empty sends the pages there instead.
  int StartDoc(const std::string& title, const std::string& outputFile = {});
  int StartPage();
  int EndPage();
  // Hands the job over; <= 0 when that fails (the job is then dropped).
  int EndDoc();
  // Drops the job: nothing is printed.
  int AbortDoc();
  // The job's context while a job runs, else null.
  plat::HDC Handle() const;
  void DeleteDC();

  // The device's raster capabilities, instead of the job's (a printer without stretching).
  void OverrideRasterCaps(int caps) { rasterCaps_ = caps; }

 private:
  std::optional<plat::PrintDestination> destination_;
  plat::PrintMode mode_;
  plat::PrinterGeometry geometry_;
  std::unique_ptr<ui::PageJob> job_;
  std::optional<int> rasterCaps_;
};

}  // namespace scan
