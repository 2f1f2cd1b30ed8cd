#pragma once
// A print system in memory for tests: destinations as the test sets them, raw jobs kept with
// their bytes, and a write that takes fewer bytes than given on request.

#include <functional>
#include <string>
#include <vector>

#include "platform/print/PrintSystem.h"

namespace plat::test {

struct FakeRawJob {
  std::string destination;
  std::string title;
  std::string format;
  std::string bytes;
  int writes = 0;
  bool finished = false;
  bool cancelled = false;
};

class FakePrintSystem : public PrintSystem {
 public:
  FakePrintSystem();   // installs itself
  ~FakePrintSystem() override;  // puts the scheduler's back

  std::vector<PrintDestination> destinations;
  std::vector<FakeRawJob> jobs;
  // The write that crosses this many bytes of a job takes only the bytes up to it.
  size_t shortWriteAt = SIZE_MAX;
  bool refuseJobs = false;
  // Called after each write with the job and the number of writes so far.
  std::function<void(FakeRawJob&)> afterWrite;

  std::vector<PrintDestination> Destinations() override { return destinations; }
  std::optional<PrintDestination> Find(std::string_view name) override;
  std::unique_ptr<RawPrintJob> StartJob(std::string_view destination, std::string_view title,
                                        std::string_view format, std::string* error = nullptr) override;

  // A destination as a test would set one up: A4 and Letter, 600 dpi unless given.
  static PrintDestination Make(std::string name, bool isDefault, int dpi = 600);
  // The index of destination `name`, -1 when it is not there.
  int IndexOf(std::string_view name) const;
};

}  // namespace plat::test
