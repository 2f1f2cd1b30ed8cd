/*
 * Holds the parts of the print system that do not depend on the scheduler: matching a mode to a
 * destination's papers and resolutions, raw jobs into a file, and the choice of the process's
 * print system. That choice is one shared pointer; while it is null, a scheduler-backed system is
 * used, built on first need.
 */
#include "platform/print/PrintSystem.h"

#include "platform/core/AtomicFile.h"
#include "platform/print/CupsPrintSystem.h"

namespace plat {

// The result points into papers, so it lasts as long as that list is unchanged. It is null just
// when the list is empty.
const PrintPaper* PrintDestination::PaperFor(const PrintMode& mode) const {
  if (papers.empty()) return nullptr;
  if (!mode.paperName.empty())
    for (const PrintPaper& p : papers)
      if (p.name == mode.paperName) return &p;
  // The user code is left out because unrelated odd sizes share it.
  if ((mode.fields & DM_PAPERSIZE) && mode.paperSize != DMPAPER_USER)
    for (const PrintPaper& p : papers)
      if (p.code == mode.paperSize) return &p;
  // Sizes are compared through their codes, which allows for rounding and turned paper: 2160 x
  // 2795 finds Letter. A size without a code of its own falls through to the first paper.
  if ((mode.fields & DM_PAPERLENGTH) && (mode.fields & DM_PAPERWIDTH))
    for (const PrintPaper& p : papers)
      if (PaperCodeForSize(p.width, p.length) != DMPAPER_USER &&
          PaperCodeForSize(p.width, p.length) == PaperCodeForSize(mode.paperWidth, mode.paperLength))
        return &p;
  return &papers.front();
}

// The match is exact: with {600, 1200}, a mode asking for 300 gets 600.
int PrintDestination::ResolutionFor(const PrintMode& mode) const {
  if ((mode.fields & DM_PRINTQUALITY) && mode.printQuality > 0)
    for (int r : resolutions)
      if (r == mode.printQuality) return r;
  return resolutions.empty() ? 0 : resolutions.front();
}

std::optional<PrintDestination> PrintSystem::Default() {
  for (PrintDestination& d : Destinations())
    if (d.names.isDefault) return std::move(d);
  return std::nullopt;
}

namespace {

// Open must succeed before the first Write; until then Write returns 0 and Finish false.
class RawPrintFile : public RawPrintJob {
 public:
  bool Open(const std::filesystem::path& path) { return file_.Open(path); }
  size_t Write(const void* data, size_t size) override {
    if (!file_.IsOpen() || !file_.Write(data, size)) return 0;
    return size;
  }
  bool Finish() override { return file_.IsOpen() && file_.Commit(); }
  void Cancel() override { file_.Abandon(); }

 private:
  AtomicFile file_;
};

PrintSystem* g_installed = nullptr;

}  // namespace

std::unique_ptr<RawPrintJob> StartRawFile(const std::filesystem::path& path) {
  auto job = std::make_unique<RawPrintFile>();
  if (!job->Open(path)) return nullptr;
  return job;
}

std::string PortWithoutUser(std::string_view uri) {
  size_t scheme = uri.find("://");
  if (scheme == std::string_view::npos) return std::string(uri);
  size_t start = scheme + 3;
  size_t end = uri.find_first_of("/?#", start);
  std::string_view authority = uri.substr(start, end == std::string_view::npos ? end : end - start);
  size_t at = authority.rfind('@');
  if (at == std::string_view::npos) return std::string(uri);
  std::string out(uri.substr(0, start));
  out += uri.substr(start + at + 1);
  return out;
}

PrintSystem& ThePrintSystem() {
  if (g_installed) return *g_installed;
  static CupsPrintSystem scheduler;
  return scheduler;
}

// The installed system must stay alive until another one or null is set.
void SetPrintSystem(PrintSystem* system) { g_installed = system; }

}  // namespace plat
