#pragma once
// A job of drawn pages through Qt's print support: to a destination of the print system (the
// pages made as PDF and sent as one document) or into a PDF file, at the destination's own
// resolution and paper. Its printer context passes every blit and fill straight on to the page.

#include <memory>
#include <string>

#include "platform/print/PrintSystem.h"
#include "platform/raster/Gdi.h"

namespace ui {

class PageJob {
 public:
  virtual ~PageJob() = default;

  // The job for `destination` with `mode` (paper, orientation, resolution, copies); with an
  // output file the pages go there instead. Null with `error` when it cannot start.
  static std::unique_ptr<PageJob> Start(const plat::PrintDestination& destination,
                                        const plat::PrintMode& mode, const std::string& title,
                                        const std::string& outputFile, std::string* error);

  // The device context of the pages; its values: HORZRES, VERTRES, LOGPIXELSX/Y,
  // PHYSICALWIDTH/HEIGHT, PHYSICALOFFSETX/Y, RASTERCAPS (stretching included).
  virtual plat::HDC DC() = 0;
  // Negative on failure, as the device calls report.
  virtual int StartPage() = 0;
  virtual int EndPage() = 0;
  // Hands the pages over (or writes the file); false when that fails.
  virtual bool EndDoc() = 0;
  // Drops the pages: nothing is printed and no file is left.
  virtual void AbortDoc() = 0;

  // The device values a job for the destination and mode would have (no job started).
  static plat::PrinterGeometry GeometryFor(const plat::PrintDestination& destination,
                                           const plat::PrintMode& mode);
};

}  // namespace ui
