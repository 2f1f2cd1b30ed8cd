/*
 * Keeps the program's single set of print options and brings its printer records in step with the
 * system's default printer. The mode and names records are replaced or dropped together.
 */
#include "app/PrintOptions.h"

#include "platform/print/PrintSystem.h"

namespace kelda {

namespace {

// The system's default printer as the print dialog would propose it.
bool DefaultPrinter(plat::DevModeHandle& mode, plat::DevNamesHandle& names) {
  // Both handles stay untouched on failure. The isDefault mark set below is what
  // RefreshPrinterDefaults later tests to decide whether to follow the default.
  std::optional<plat::PrintDestination> d = plat::ThePrintSystem().Default();
  if (!d) return false;
  mode = std::make_unique<plat::PrintMode>(d->defaultMode);
  names = std::make_unique<plat::PrintNames>(d->names);
  names->isDefault = true;
  return true;
}

}  // namespace

void PrintOptions::RefreshPrinterDefaults(BOOL force) {
  plat::DevModeHandle mode;
  plat::DevNamesHandle names;
  if (force || !m_hDevNames) {
    FreePrinter();
    if (DefaultPrinter(mode, names)) {
      m_hDevMode = std::move(mode);
      m_hDevNames = std::move(names);
    }
    return;
  }
  if (!m_hDevNames->isDefault) return;
  if (!DefaultPrinter(mode, names)) {
    FreePrinter();
    return;
  }
  // An unchanged default keeps the existing mode record, and with it the paper and orientation
  // chosen earlier.
  if (names->driver != m_hDevNames->driver || names->device != m_hDevNames->device ||
      names->port != m_hDevNames->port) {
    m_hDevMode = std::move(mode);
    m_hDevNames = std::move(names);
  }
}

PrintOptions& ThePrintOptions() {
  static PrintOptions options;
  return options;
}

}  // namespace kelda
