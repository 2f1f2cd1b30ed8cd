// Prescan positions and bands: the window moved during a prescan, and the band of lines the
// rocker rescans forwards and backwards under the sensor.

#include <algorithm>

#include "platform/core/ByteOrder.h"
#include "scanner/model/ModelTable.h"
#include "scanner/session/ScanRun.h"
#include "scanner/session/Scanner.h"
#include "scanner/transport/LibraryClock.h"

namespace nk {
namespace {

constexpr int32_t kDataPolls = 255;
constexpr int32_t kReadyPolls = 1000;
// Both speeds are lower bounds: RestartWindow uses them only when the speed in the settings is
// smaller.
constexpr BYTE kBandSpeed = 7;
constexpr BYTE kRestSpeed = 3;

}  // namespace

// Indexes 0 and 1 answer the first status query after a restart only once data are there.
int32_t CScanner::WaitForData() {
  if (modelIndex_ != 0 && modelIndex_ != 1) return NK_OK;
  BYTE status[16] = {};
  for (int32_t poll = 0; poll < kDataPolls; ++poll) {
    if (transport_->GetDataBufferStatus(status, static_cast<int32_t>(capability_.bufferStatusBytes)) != kTkOk)
      return SenseStatus();
    // Three bytes at offset 9 hold the amount of data waiting. If it stays 0 for all polls the
    // result is still NK_OK: a slow start is not an error here.
    if (plat::ReadBE24(status + 9) != 0) return NK_OK;
    WaitMilliseconds(1);
  }
  return NK_OK;
}

// The first partner models take a new scan only when they are ready again.
int32_t CScanner::WaitUntilReady() {
  if (modelIndex_ != 4 && modelIndex_ != 5) return NK_OK;
  for (int32_t poll = 0; poll < kReadyPolls; ++poll) {
    if (transport_->TestUnitReady() == kTkOk) return NK_OK;
    // 0x3A00 is "medium not present" in SCSI: with no document, further polling is pointless.
    // Other sense codes are cleared by the read and polled again.
    if (ReadSense(nullptr, nullptr) == 0x3A00) return NK_ERR_NO_DATA_YET;
    WaitMilliseconds(1);
  }
  return NK_OK;
}

// A new pass with the window as it now stands: option four cleared, the window, the speed of a
// band pass, the ready wait, the reverse direction, SCAN.
int32_t CScanner::RestartWindow(bool speedUp, int32_t leastSpeed, bool waitReady, bool reverse) {
  if (capability_.flags.hasOptionFour) {
    BYTE zero = 0;
    if (transport_->Send(4, &zero, 1, 0) != kTkOk) ReadSense(nullptr, nullptr);
  }
  // The window has to be set before SCAN, which takes its lines from it.
  if (SetWindow() != NK_OK) return NK_ERR_ARGUMENT;
  if (speedUp && IsOlderOemGen2()) {
    // With a least speed of 7, a setting of 5 is raised to 7 and one of 9 stays.
    BYTE speed = static_cast<BYTE>(std::max<int32_t>(settings_.speed, leastSpeed));
    if (transport_->Send(1, &speed, 1, 0) != kTkOk) {
      ReadSense(nullptr, nullptr);
      return NK_ERR_SCAN_RUNNING;
    }
  }
  if (waitReady) {
    const int32_t ready = WaitUntilReady();
    if (ready != NK_OK) return ready;
  }
  if (reverse && transport_->Send(17, nullptr, 0, 0) != kTkOk) {
    ReadSense(nullptr, nullptr);
    return NK_ERR_SCAN_RUNNING;
  }
  if (transport_->Scan() != kTkOk) {
    ReadSense(nullptr, nullptr);
    return NK_ERR_SCAN_RUNNING;
  }
  // Counted only after SCAN was accepted, so a failed restart does not count as a pass.
  if (run_) {
    run_->passRawLines = 0;
    ++run_->passes;
  }
  return NK_OK;
}

int32_t CScanner::SetPrescanPosition(int32_t position) {
  ScanSettings& s = settings_;
  if (!capability_.flags.allowsPrescan) return NK_ERR_ARGUMENT;
  if (!run_ || s.mode == 0) return NK_ERR_NOT_ALLOWED_NOW;
  ScanRun& run = *run_;
  // SetRockerMode clears bandActive before it calls this method, or its own move would be refused
  // here.
  if (run.bandActive) return NK_ERR_BAND_ACTIVE;
  // Positions of a 2000 m document at 1200 dpi pass 32 bits.
  const int64_t line = int64_t{s.scanResolutionY} * position / 1200;
  if (line <= 0 || line < s.firstLine) return NK_ERR_ARGUMENT;
  StopForBand();
  run.endReached = false;
  run.linesDelivered = int64_t{s.outputResolution} * position / 1200 - s.firstLine;
  run.currentLine = line;
  s.windowFirstLine = line;
  if (s.continuousPrescan) {
    run.bandRepeat = false;
    s.windowLineCount = s.linesToRead + s.firstLine - line;
  }
  const int32_t restarted = RestartWindow(false, 0, false, false);
  if (restarted != NK_OK) return restarted == NK_ERR_SCAN_RUNNING ? NK_ERR_SCAN_RUNNING : NK_ERR_ARGUMENT;
  if (run.pipeline) run.pipeline->ResetDelay();
  return WaitForData();
}

int32_t CScanner::SetRockerMode(int32_t on, int32_t position, int32_t lines) {
  ScanSettings& s = settings_;
  if (!capability_.flags.allowsPrescan) return NK_ERR_ARGUMENT;
  if (!run_ || s.mode == 0) return NK_ERR_NOT_ALLOWED_NOW;
  ScanRun& run = *run_;
  int64_t line = int64_t{s.scanResolutionY} * position / 1200;
  if (line < s.firstLine) return NK_ERR_ARGUMENT;
  line = std::max<int64_t>(line, 1);
  if (lines > s.linesToRead) return NK_ERR_ARGUMENT;
  // 0 lines keeps the band height of the previous call.
  if (lines != 0) {
    run.bandLines = lines;
    if (s.continuousPrescan) s.bandHeight = lines;
  }
  if (!s.continuousPrescan) {
    if (on) {
      run.bandActive = false;
      const int32_t moved = SetPrescanPosition(position);
      if (moved != NK_OK) return moved;
      run.bandEnd = line + run.bandLines;
      run.passLines = 0;
      // Set only after the move succeeded, so a failed one leaves no band active.
      run.bandActive = true;
    } else {
      run.bandActive = false;
      if (s.mode == 2) return SetPrescanPosition(position);
    }
    return NK_OK;
  }
  if (!on) {
    run.bandActive = false;
    return NK_OK;
  }
  StopForBand();
  run.bandEnd = line + run.bandLines;
  s.windowFirstLine = line + 1;
  // Converts output lines to scan lines. The extra line makes up for the cut division: 100 lines
  // at 300 dpi scan and 200 dpi output give 151, at equal resolutions 100.
  s.windowLineCount = run.bandLines * s.scanResolutionY / s.outputResolution +
                      (s.scanResolutionY != s.outputResolution ? 1 : 0);
  const int32_t restarted = RestartWindow(true, kBandSpeed, false, false);
  if (restarted != NK_OK) return restarted;
  run.bandActive = true;
  run.bandRepeat = true;
  run.reverse = false;
  run.passLines = 0;
  run.endReached = false;
  if (run.pipeline) run.pipeline->ResetDelay();
  return NK_OK;
}

// After every read of a band prescan: the band's next pass, or the scan's next band, when the
// pass has delivered its lines.
int32_t CScanner::BandStep(int64_t delivered, int64_t available) {
  ScanSettings& s = settings_;
  ScanRun& run = *run_;
  run.passLines += delivered;
  const int64_t scanY = s.scanResolutionY;
  const int64_t out = s.outputResolution;
  auto bandWindowLines = [&](int64_t lines) { return lines * scanY / out + (scanY != out ? 1 : 0); };

  if (!s.continuousPrescan) {
    // Without continuous prescan a pass is over only when no lines are left to fetch, whatever the
    // count delivered.
    if (available > 0) return NK_OK;
    StopForBand();
    if (run.bandActive && run.passLines >= run.bandLines) {
      run.currentLine = run.bandEnd == run.bandLines ? 1 : run.bandEnd - run.bandLines;
      // Takes the repeated lines back out, so rescanning a band does not advance the position in
      // the document.
      run.linesDelivered -= run.passLines;
    } else {
      run.currentLine += s.bandHeight;
    }
    run.passLines = 0;
    s.windowFirstLine = run.currentLine;
    s.windowLineCount = s.bandHeight;
    const int32_t restarted = RestartWindow(false, 0, false, false);
    if (restarted != NK_OK) return restarted == NK_ERR_SCAN_RUNNING ? NK_ERR_SCAN_RUNNING : NK_ERR_ARGUMENT;
    if (run.pipeline) run.pipeline->ResetDelay();
    return WaitForData();
  }

  int32_t result = NK_OK;
  if (run.bandActive) {
    if (run.bandRepeat) {
      if (run.passLines < run.bandLines) return NK_OK;
      // Must be taken before reverse is flipped below; the start of the next window depends on the
      // pass just finished.
      const bool endedForward = !run.reverse;
      StopForBand();
      run.reverse = !run.reverse;
      // With band end 500 and height 100, the older partner family starts the backward pass at
      // 500; every other case starts at 400.
      s.windowFirstLine = (IsOlderOemFamily() && endedForward) ? run.bandEnd : run.bandEnd - s.bandHeight;
      result = RestartWindow(false, 0, false, run.reverse);
    } else {
      // The first pass runs forward until the delivered lines reach the band's end; only then does
      // the rocking begin, with a reverse pass.
      if (run.linesDelivered < run.bandEnd) return NK_OK;
      StopForBand();
      run.linesDelivered = run.bandEnd;
      s.windowFirstLine = run.bandEnd;
      s.windowLineCount = bandWindowLines(s.bandHeight);
      result = RestartWindow(true, kBandSpeed, true, true);
      run.reverse = true;
      run.bandRepeat = true;
    }
  } else if (run.bandRepeat && run.passLines >= run.bandLines) {
    // The rocker was switched off during a band: the pass in progress is completed first, then the
    // scan goes on through the rest of the document.
    StopForBand();
    int64_t start = run.bandEnd;
    if (run.reverse) {
      // Keeps the start from going negative: end 60 with height 100 becomes end 100 and start 0.
      run.bandEnd = std::max<int64_t>(run.bandEnd, s.bandHeight);
      start = run.bandEnd - s.bandHeight;
    }
    s.windowFirstLine = start;
    s.windowLineCount = s.firstLine + s.linesToRead - start;
    run.linesDelivered -= run.passLines;
    result = RestartWindow(true, kRestSpeed, true, false);
    // Must follow the computation of start, which still needs the rocker's height; from here on
    // the original height applies again.
    s.bandHeight = static_cast<int32_t>(run.firstBandHeight);
    run.reverse = false;
    run.bandRepeat = false;
  } else {
    return NK_OK;
  }
  if (result != NK_OK) return result;
  // Reached only after a successful restart, so after a failure the counters still describe the
  // old pass.
  run.passLines = 0;
  run.endReached = false;
  if (run.pipeline) run.pipeline->ResetDelay();
  return NK_OK;
}

}  // namespace nk
