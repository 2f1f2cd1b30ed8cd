/*
 * Stands in for the print scheduler in tests, keeping each job's bytes and outcome in memory.
 * Constructing the fake makes it the process's print system. StartJob appends a record to jobs and
 * returns a handle that writes into that record, so a test can read the result after the handle is
 * gone. The fake must outlive its handles.
 */
#include "platform/print/test/FakePrintSystem.h"

namespace plat::test {

namespace {

// Finds its record by index because jobs may move its elements as it grows. Removing or reordering
// records while a handle is alive would break the link.
class Job : public RawPrintJob {
 public:
  Job(FakePrintSystem& owner, size_t index) : owner_(owner), index_(index) {}
  ~Job() override {
    if (!done_) Cancel();
  }
  size_t Write(const void* data, size_t size) override {
    FakeRawJob& job = owner_.jobs[index_];
    if (done_) return 0;
    ++job.writes;
    size_t take = size;
    // Takes just the bytes up to the limit: with a limit of 10 and 8 bytes kept, a write of 5
    // takes 2 and the next takes 0. The job stays open after a short write, and the write is still
    // counted.
    if (job.bytes.size() + size > owner_.shortWriteAt)
      take = owner_.shortWriteAt > job.bytes.size() ? owner_.shortWriteAt - job.bytes.size() : 0;
    job.bytes.append(static_cast<const char*>(data), take);
    // The record passed is a reference into jobs, so a callback that starts another job must not
    // use it afterwards.
    if (owner_.afterWrite) owner_.afterWrite(job);
    return take;
  }
  bool Finish() override {
    if (done_) return false;
    // The first of Finish and Cancel wins, so a record is never both finished and cancelled.
    done_ = true;
    owner_.jobs[index_].finished = true;
    return true;
  }
  void Cancel() override {
    if (done_) return;
    done_ = true;
    owner_.jobs[index_].cancelled = true;
  }

 private:
  FakePrintSystem& owner_;
  size_t index_;
  bool done_ = false;
};

}  // namespace

FakePrintSystem::FakePrintSystem() { SetPrintSystem(this); }
// Goes back to the scheduler's system even if another fake was installed before this one, so fakes
// do not nest.
FakePrintSystem::~FakePrintSystem() { SetPrintSystem(nullptr); }

std::optional<PrintDestination> FakePrintSystem::Find(std::string_view name) {
  int i = IndexOf(name);
  if (i < 0) return std::nullopt;
  return destinations[static_cast<size_t>(i)];
}

// With duplicate names the first one is found.
int FakePrintSystem::IndexOf(std::string_view name) const {
  for (size_t i = 0; i < destinations.size(); ++i)
    if (destinations[i].names.device == name) return static_cast<int>(i);
  return -1;
}

std::unique_ptr<RawPrintJob> FakePrintSystem::StartJob(std::string_view destination,
                                                       std::string_view title,
                                                       std::string_view format,
                                                       std::string* error) {
  // A refused job leaves no record in jobs, and both causes give the same message.
  if (refuseJobs || IndexOf(destination) < 0) {
    if (error) *error = "no such printer";
    return nullptr;
  }
  jobs.push_back({std::string(destination), std::string(title), std::string(format), {}, 0, false,
                  false});
  return std::make_unique<Job>(*this, jobs.size() - 1);
}

PrintDestination FakePrintSystem::Make(std::string name, bool isDefault, int dpi) {
  PrintDestination d;
  // The port has no "://", so PortWithoutUser would return it unchanged.
  d.names = {"Fake Printer", name, "fake:/" + name, isDefault};
  // 5 mm edges all round.
  d.papers = {{"iso_a4_210x297mm", DMPAPER_A4, 2100, 2970, 50, 50, 50, 50,
               21000, 29700, 500, 500, 500, 500},
              {"na_letter_8.5x11in", DMPAPER_LETTER, 2159, 2794, 50, 50, 50, 50,
               21590, 27940, 500, 500, 500, 500}};
  d.sources = {"auto", "manual"};
  d.resolutions = {dpi};
  PrintMode& m = d.defaultMode;
  m.deviceName = name;
  m.driverVersion = 1;
  m.fields = DM_ORIENTATION | DM_PAPERSIZE | DM_PAPERLENGTH | DM_PAPERWIDTH | DM_COPIES |
             DM_COLLATE | DM_DEFAULTSOURCE | DM_PRINTQUALITY;
  // The default mode agrees with the lists above: its paper is the first one, and source 1 is
  // "auto".
  m.paperName = d.papers[0].name;
  m.paperSize = DMPAPER_A4;
  m.paperWidth = 2100;
  m.paperLength = 2970;
  m.defaultSource = 1;
  m.sourceName = "auto";
  // The mode keeps 16 bits, so dpi should not exceed 32767.
  m.printQuality = static_cast<int16_t>(dpi);
  return d;
}

}  // namespace plat::test
