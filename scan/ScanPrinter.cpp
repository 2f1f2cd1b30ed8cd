/*
 * Keeps the chosen printer, its mode and its geometry, and runs at most one page job on them at a
 * time. Before a job starts, device values come from the stored geometry; while it runs they come
 * from the job's own context. Ending or aborting the job keeps the printer, so StartDoc can be
 * called again, whereas DeleteDC gives up everything. The settings' half maintains the name and
 * mode records from which CreatePrinterDC looks up the printer and calls Create.
 */
#include "scan/ScanPrinter.h"

#include "platform/ui/PageJob.h"
#include "scan/ScanSettings.h"

namespace scan {

// Constructor and destructor are defined here because the header only declares ui::PageJob, and
// the unique_ptr needs the full type to delete it.
CScanPrinterDC::CScanPrinterDC() = default;
CScanPrinterDC::~CScanPrinterDC() { DeleteDC(); }

BOOL CScanPrinterDC::Create(const plat::PrintDestination& destination, const plat::PrintMode* mode) {
  // The old context goes first, so a failed Create leaves none. This also clears a raster
  // capability override, which therefore has to be set after Create.
  DeleteDC();
  const plat::PrintMode m = mode ? *mode : destination.defaultMode;
  const plat::PrinterGeometry g = ui::PageJob::GeometryFor(destination, m);
  if (g.width <= 0 || g.height <= 0 || g.dpiX <= 0) return FALSE;
  destination_ = destination;
  mode_ = m;
  geometry_ = g;
  return TRUE;
}

int CScanPrinterDC::GetDeviceCaps(int index) const {
  if (!destination_) return 0;
  // The override wins both before and during a job, but needs a context.
  if (index == plat::RASTERCAPS && rasterCaps_) return *rasterCaps_;
  if (job_) return plat::GetDeviceCaps(job_->DC(), index);
  switch (index) {
    case plat::HORZRES: return geometry_.width;
    case plat::VERTRES: return geometry_.height;
    case plat::LOGPIXELSX: return geometry_.dpiX;
    case plat::LOGPIXELSY: return geometry_.dpiY;
    case plat::PHYSICALWIDTH: return geometry_.physicalWidth;
    case plat::PHYSICALHEIGHT: return geometry_.physicalHeight;
    case plat::PHYSICALOFFSETX: return geometry_.offsetX;
    case plat::PHYSICALOFFSETY: return geometry_.offsetY;
    case plat::RASTERCAPS: return plat::RC_BITBLT | plat::RC_DI_BITMAP | plat::RC_STRETCHBLT | plat::RC_STRETCHDIB;
    case plat::TECHNOLOGY: return plat::DT_RASPRINTER;
    default: return 0;
  }
}

int CScanPrinterDC::StartDoc(const std::string& title, const std::string& outputFile) {
  // A second StartDoc is refused and leaves the running job untouched.
  if (!destination_ || job_) return -1;
  std::string error;
  job_ = ui::PageJob::Start(*destination_, mode_, title, outputFile, &error);
  return job_ ? 1 : -1;
}

int CScanPrinterDC::StartPage() { return job_ ? job_->StartPage() : -1; }
int CScanPrinterDC::EndPage() { return job_ ? job_->EndPage() : -1; }

int CScanPrinterDC::EndDoc() {
  if (!job_) return -1;
  const bool ok = job_->EndDoc();
  // A job that could not be handed over is aborted. It is released either way, so a later AbortDoc
  // just returns -1.
  if (!ok) job_->AbortDoc();
  job_.reset();
  return ok ? 1 : -1;
}

int CScanPrinterDC::AbortDoc() {
  if (!job_) return -1;
  job_->AbortDoc();
  job_.reset();
  return 1;
}

plat::HDC CScanPrinterDC::Handle() const { return job_ ? job_->DC() : nullptr; }

void CScanPrinterDC::DeleteDC() {
  // A job still running is aborted, never completed. The old mode and geometry values remain, but
  // are not read while destination_ is empty.
  if (job_) job_->AbortDoc();
  job_.reset();
  destination_.reset();
  rasterCaps_.reset();
}

// The settings' printer records.

void CScanSettings::SetDevNames(const char* driver, const char* device, const char* port) {
  // Null arguments become empty strings, so the settings hold a names record after this call in
  // any case.
  auto names = std::make_unique<plat::PrintNames>();
  names->driver = driver ? driver : "";
  names->device = device ? device : "";
  names->port = port ? port : "";
  m_hDevNames = std::move(names);
}

plat::DevNamesHandle CScanSettings::SetDevNamesHandle(plat::DevNamesHandle h) {
  // A null handle takes the record out: the caller gets it and the settings keep none. Any other
  // handle replaces the record, and null comes back.
  if (!h) return std::move(m_hDevNames);
  m_hDevNames = std::move(h);
  return nullptr;
}

plat::DevModeHandle CScanSettings::SetDevModeHandle(plat::DevModeHandle h) {
  if (!h) return std::move(m_hDevMode);
  m_hDevMode = std::move(h);
  return nullptr;
}

void CScanSettings::CreateDevMode(const char* printer, const plat::PrintMode* stored) {
  // The old mode goes before anything else is checked, so a null or unknown printer leaves none.
  // For the same reason `stored` must not point to the settings' own record.
  m_hDevMode.reset();
  if (!printer) return;
  const std::optional<plat::PrintDestination> d = plat::ThePrintSystem().Find(printer);
  if (!d) return;
  plat::PrintMode a = d->defaultMode;
  a.deviceName = d->Name();
  if (!stored) {
    m_hDevMode = std::make_unique<plat::PrintMode>(a);
    return;
  }
  // Only when both versions match is the stored record taken whole; its device name is still
  // replaced by that of the printer found.
  if (stored->specVersion == a.specVersion && stored->driverVersion == a.driverVersion) {
    m_hDevMode = plat::CopyDevMode(stored);
    m_hDevMode->deviceName = a.deviceName;
    return;
  }
  // Another driver version: only the fields every version knows.
  a.fields |= plat::DM_ORIENTATION | plat::DM_PAPERSIZE | plat::DM_PRINTQUALITY;
  a.printQuality = stored->printQuality;
  a.paperSize = stored->paperSize;
  // Length and width are carried over when flagged, or when the paper code alone does not
  // determine the size.
  if ((stored->fields & (plat::DM_PAPERLENGTH | plat::DM_PAPERWIDTH)) || stored->paperSize == 0 ||
      stored->paperSize == plat::DMPAPER_USER) {
    a.fields |= plat::DM_PAPERLENGTH | plat::DM_PAPERWIDTH;
    a.paperLength = stored->paperLength;
    a.paperWidth = stored->paperWidth;
  }
  a.orientation = stored->orientation;
  // The driver's own name of the paper follows the code (the stored name may be another
  // driver's).
  a.paperName.clear();
  // A user-defined paper, or a code this printer does not list, is left without a name.
  for (const plat::PrintPaper& p : d->papers)
    if (p.code == a.paperSize && a.paperSize != plat::DMPAPER_USER) {
      a.paperName = p.name;
      break;
    }
  m_hDevMode = std::make_unique<plat::PrintMode>(a);
}

std::unique_ptr<PrinterInfo> CScanSettings::GetPrinterInfo(const char* printer) {
  if (!printer) return nullptr;
  const std::optional<plat::PrintDestination> d = plat::ThePrintSystem().Find(printer);
  if (!d) return nullptr;
  auto info = std::make_unique<PrinterInfo>();
  info->printerName = d->Name();
  info->portName = d->names.port;
  info->driverName = d->names.driver;
  return info;
}

BOOL CScanSettings::CreatePrinterDC(CScanPrinterDC& dc) const {
  if (!m_hDevNames) return FALSE;
  const std::optional<plat::PrintDestination> d = plat::ThePrintSystem().Find(m_hDevNames->device);
  if (!d) return FALSE;
  // Without a mode record this passes null, and Create falls back to the printer's defaults.
  return dc.Create(*d, m_hDevMode.get());
}

}  // namespace scan
