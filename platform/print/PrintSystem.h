#pragma once
// The print system as the programs see it: the destinations (queues) with their papers,
// sources and resolutions, lookup by name, and raw jobs whose bytes reach the device as they
// are. The live form talks to the print scheduler (CupsPrintSystem); tests install a fake.
// Page jobs (drawn pages) are the window framework's: they go through its print support.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/print/PrintRecords.h"

namespace plat {

struct PrintPaper {
  std::string name;  // the print system's name of the size
  int16_t code = DMPAPER_USER;
  int width = 0;     // 0.1 mm, portrait
  int length = 0;
  // Unprintable edges in 0.1 mm.
  int left = 0, top = 0, right = 0, bottom = 0;
  // The same in hundredths of a millimetre as the print system gives them, for the device's
  // pixels (0.1 mm would move the printable area by a pixel at high resolutions).
  int widthHmm = 0, lengthHmm = 0, leftHmm = 0, topHmm = 0, rightHmm = 0, bottomHmm = 0;
};

struct PrintDestination {
  PrintNames names;  // driver = make and model, device = queue name, port = device address
  std::vector<PrintPaper> papers;
  std::vector<std::string> sources;
  std::vector<int> resolutions;  // dots per inch, the default first
  PrintMode defaultMode;         // the destination's own defaults, fields marked

  const std::string& Name() const { return names.device; }
  // The paper the mode names (by name, else by code, else by size), or the first one.
  const PrintPaper* PaperFor(const PrintMode& mode) const;
  // The mode's resolution when the destination has it, else the default one (0 when none).
  int ResolutionFor(const PrintMode& mode) const;
};

// One raw job. Write takes all of the bytes or reports how many it took (fewer on a failure);
// Finish hands the job over; Cancel, or destruction without Finish, leaves nothing printed.
class RawPrintJob {
 public:
  virtual ~RawPrintJob() = default;
  virtual size_t Write(const void* data, size_t size) = 0;
  virtual bool Finish() = 0;
  virtual void Cancel() = 0;
};

class PrintSystem {
 public:
  virtual ~PrintSystem() = default;
  virtual std::vector<PrintDestination> Destinations() = 0;
  virtual std::optional<PrintDestination> Find(std::string_view name) = 0;
  // The system's default destination, if there is one.
  virtual std::optional<PrintDestination> Default();
  // A job on a destination whose bytes are a document of `format` (a media type); null (with
  // `error`) when it cannot start.
  virtual std::unique_ptr<RawPrintJob> StartJob(std::string_view destination, std::string_view title,
                                                std::string_view format,
                                                std::string* error = nullptr) = 0;
  // A raw job: the bytes reach the device as they are.
  std::unique_ptr<RawPrintJob> StartRawJob(std::string_view destination, std::string_view title,
                                           std::string* error = nullptr) {
    return StartJob(destination, title, kRawFormat, error);
  }
  static constexpr std::string_view kRawFormat = "application/vnd.cups-raw";
  static constexpr std::string_view kPdfFormat = "application/pdf";
};

// A raw job into a file: the bytes go beside it and become the file at Finish; a cancelled or
// failed job leaves no file (and an existing one as it was).
std::unique_ptr<RawPrintJob> StartRawFile(const std::filesystem::path& path);

// Device addresses are shown without the user part ("user:password@") they may carry.
std::string PortWithoutUser(std::string_view uri);

// The print system of the process: the scheduler's unless a test installed another.
PrintSystem& ThePrintSystem();
// Installs `system` (not owned) for the process; null goes back to the scheduler's.
void SetPrintSystem(PrintSystem* system);

}  // namespace plat
