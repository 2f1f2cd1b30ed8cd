#pragma once
// Print jobs in tests: the options set as a test needs them, a job run on one image from the
// print dialog's answer to its end, and the pieces of a raw job taken apart again.

#include <gtest/gtest.h>

#include <string>

#include "app/PrintDib.h"
#include "app/PrintOptions.h"
#include "image/Dib.h"
#include "image/DibMono.h"
#include "app/KeldaStrings.h"
#include "platform/print/PrintSystem.h"
#include "platform/print/test/FakePrintSystem.h"
#include "platform/ui/test/Harness.h"

namespace apptest {

// The options of one test; the program's set is put back afterwards.
class ScopedPrintOptions {
 public:
  ScopedPrintOptions(int scale, int percent, BOOL direct, BOOL centre, int command) : saved_(kelda::ThePrintOptions().Values()) {
    kelda::PrintOptions& o = kelda::ThePrintOptions();
    o.m_nPrintScale = scale;
    o.m_nPrintScaleSize = percent;
    o.m_bPrintDirect = direct;
    o.m_bPrintCenter = centre;
    o.m_nPrintCommand = command;
    o.FreePrinter();
  }
  ~ScopedPrintOptions() {
    kelda::ThePrintOptions().SetValues(saved_);
    kelda::ThePrintOptions().FreePrinter();
  }

 private:
  kelda::PrintOptionValues saved_;
};

// A 1-bit image, black where black(x, y) says.
template <typename F>
std::unique_ptr<img::CDib> MonoWhere(int w, int h, F black) {
  static const RGBQUAD kWhiteBlack[2] = {{255, 255, 255, 0}, {0, 0, 0, 0}};
  auto dib = std::make_unique<img::CDibMono>();
  EXPECT_EQ(dib->Create(w, h, kWhiteBlack, 0, 0, 0, 2, 0, 0), 1);
  std::vector<BYTE> row(size_t(dib->GetLineStride()), 0);
  for (int y = 0; y < h; ++y) {
    std::fill(row.begin(), row.end(), 0);
    for (int x = 0; x < w; ++x)
      if (black(x, y)) row[size_t(x / 8)] |= BYTE(0x80 >> (x % 8));
    EXPECT_EQ(dib->WriteLines(row.data(), 1), 1);
  }
  dib->EndAccess(1);
  return dib;
}

// The harness, the program's strings and a fake print system with the given destinations.
struct PrintFixture {
  ui::test::Harness h;
  plat::test::FakePrintSystem fake;
  explicit PrintFixture(std::vector<plat::PrintDestination> destinations) {
    kelda::RegisterKeldaStrings();
    fake.destinations = std::move(destinations);
  }
};

struct JobResult {
  BOOL started = FALSE;
  BOOL printed = FALSE;
};

// One image through the whole job on destination `printer` (the print dialog answered with it),
// into `outputFile` when given. `landscape` sets the mode's orientation.
inline JobResult PrintOne(ui::test::Harness& h, img::CDib& image, int resolution, const std::string& printer,
                          const std::string& outputFile = {}, bool landscape = false) {
  JobResult r;
  h.printDialog = [&](ui::PrintDialogData& pd) {
    std::optional<plat::PrintDestination> d = plat::ThePrintSystem().Find(printer);
    EXPECT_TRUE(d) << printer;
    if (!d) return ui::IDCANCEL;
    pd.names = std::make_unique<plat::PrintNames>(d->names);
    pd.mode = std::make_unique<plat::PrintMode>(d->defaultMode);
    if (landscape) pd.mode->orientation = plat::DMORIENT_LANDSCAPE;
    pd.printToFile = !outputFile.empty();
    return ui::IDOK;
  };
  if (!outputFile.empty()) h.chooseFile = [&](ui::FileRequest& f) {
    f.paths = {outputFile};
    return true;
  };
  ui::PrintInfo info;
  kelda::CPrintDib job(&info, 1);
  if (job.DoPrintDialog("/tmp/page.tif", "page.tif", TRUE) != 1) return r;
  r.started = job.StartPrinting(nullptr);
  if (!r.started) return r;
  r.printed = job.ConfirmPrintableArea(&image, resolution) && job.PrintDib(&image, resolution, 1);
  job.EndPrinting(r.printed);
  h.printDialog = nullptr;
  h.chooseFile = nullptr;
  return r;
}

}  // namespace apptest
