// Splits arbitrary bytes at NUL into command-line arguments and checks what start-up relies on:
// the error code is one of the parser's, a clean parse leaves nothing pending, and what the last
// token drops is gone.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/ScanCommandLineInfo.h"

namespace {

void Check(bool ok) {
  if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<std::string> args(1);
  for (size_t i = 0; i < size; ++i) {
    if (data[i] == 0) {
      args.emplace_back();
    } else {
      args.back() += char(data[i]);
    }
  }
  if (size == 0) args.clear();
  kelda::CScanCommandLineInfo info;
  kelda::ParseCommandLine(args, info);
  Check(info.m_nError == 0 || (info.m_nError >= 2 && info.m_nError <= 17 && info.m_nError != 16));
  if (info.m_nError != 0) return 0;
  Check(info.m_nPending == -1);
  Check(!info.m_bQuit || info.m_bScan || info.m_bScanStart || info.m_bStiDevice);
  Check(!info.m_bOverwrite || info.m_bQuit);
  Check(!info.m_bFileArg || !(info.m_bScan || info.m_bScanStart || info.m_bStiDevice));
  Check(info.m_nResolution == -1 || (info.m_nResolution >= 50 && info.m_nResolution <= 9600));
  Check(info.m_nModel == -1 || (info.m_nModel >= 25 && info.m_nModel <= 65));
  Check(info.m_dWidth == -1.0 || (info.m_dWidth >= 50 && info.m_dWidth <= 1066.8));
  Check(info.m_nGamma >= -1 && info.m_nGamma <= 65535);
  return 0;
}
