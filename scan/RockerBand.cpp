// The prescan's moving parts: a restart at a line the preview picked, and the rocker band in
// which the scanner runs back and forth over the lines the detail view shows, so that changed
// adjustments can be watched on the same part of the sheet.

#include <algorithm>

#include "imageops/DespeckleEx.h"
#include "scan/ScanEngine.h"

namespace scan {

// Lines of the sheet above image line 0: the start offset, the roll-in, and the top of the copy
// area in copy mode.
int CScanEngine::PrescanLineOffset() const {
  const CScanSettings& s = m_settings;
  int lines = 0;
  if (s.m_bOffsetTop) lines += static_cast<int>(m_nDeviceDpi * s.m_dOffsetTopSize / 25.4);
  if (s.m_bRollIn) lines += static_cast<int>(m_nDeviceDpi * s.m_dRollInSize / 25.4);
  if (s.m_bCopyMode) lines += s.m_rcPrintSource.top;
  return lines;
}

namespace {
// An image line of the scan as a sheet position in 1/1200 inch.
int32_t LineToUnits(int64_t line, int dpi) { return dpi > 0 ? static_cast<int32_t>(line * 1200 / dpi) : 0; }
}  // namespace

// Speck removal holds lines of its window back: a change of position or direction first reads
// one more block to let them out.
bool CScanEngine::SpeckRemoval() const { return m_pDespeckle != nullptr; }

void CScanEngine::SetPreScanPosition(int line) {
  CScanSettings& s = m_settings;
  // The lines the speck window holds belong to the old position.
  if (m_pDespeckle && !m_pScanBuf.empty()) m_pDespeckle->ProcessLines(m_pScanBuf.data(), 0, 1);
  m_nReadLine = m_nShownLine = line;
  m_bFeedEnd = 0;
  s.m_bForwardScan = 1;
  nk_.NKSetPreScanPosition(LineToUnits(int64_t{line} + PrescanLineOffset(), m_nDeviceDpi));
}

// Before each block of a prescan: the filter page's rocker check, and a rocker change the
// operator asked for sent to the scanner.
void CScanEngine::RockerLiveStep(int band) {
  CScanSettings& s = m_settings;
  if (!s.m_bHasRockerMode) return;
  if (!s.m_bRockerLocked && m_nShownLine > band) host_.EnableRockerMode();
  if (s.m_bRockerMode == s.m_bRockerApplied) return;
  if (SpeckRemoval() && !s.m_bFlushPending) {
    s.m_bFlushPending = 1;
    return;
  }
  s.m_bRockerApplied = s.m_bRockerMode;
  if (!s.m_bRockerMode) {
    // Off: the scan goes on from where the preview stands.
    if (s.m_bForwardScan) m_nReadLine = m_nShownLine = host_.PreviewNextLine();
  } else {
    // On: the band is what the detail view shows.
    int position = m_nShownLine;
    if (position >= band) position -= host_.DetailCurrentLine();
    position = std::max(position, 0);
    m_nReadLine = m_nShownLine = position;
    // The scanner starts the band with a forward pass, whichever way it last ran.
    s.m_bForwardScan = 1;
    host_.SetPreviewScanPosition(position);
    host_.ResetDetailLines();
  }
  const int64_t start = int64_t{host_.PreviewNextLine()} + PrescanLineOffset();
  nk_.NKSetRockerModeEnh(s.m_bRockerMode, LineToUnits(start, m_nDeviceDpi), m_nBandLines);
  s.m_bFlushPending = 0;
}

// After each block of a prescan: the band's turns. The scanner turns by itself once it has read
// the band; this follows it so that the lines are placed where they belong.
void CScanEngine::RockerBandStep(int band) {
  CScanSettings& s = m_settings;
  if (!(s.m_bRockerApplied || s.m_bFlushPending || !s.m_bForwardScan)) return;
  bool due = false;
  if (!s.m_bHasRockerReverse) {
    if (!s.m_bRockerApplied) return;
    due = SpeckRemoval() ? m_nReadLine - m_nShownLine >= band : host_.PreviewNextLine() - m_nShownLine >= band;
  } else if (s.m_bForwardScan) {
    due = s.m_bRockerApplied && m_nReadLine - m_nShownLine >= band;
  } else {
    due = m_nReadLine <= m_nShownLine;
  }
  if (!due) return;
  if (SpeckRemoval() && !s.m_bFlushPending) {
    s.m_bFlushPending = 1;
    return;
  }
  s.m_bFlushPending = 0;
  if (!s.m_bHasRockerReverse) {
    // The band is read again from its top.
    m_nReadLine = m_nShownLine;
    host_.SetPreviewScanPosition(m_nShownLine);
    host_.ResetDetailLines();
    return;
  }
  s.m_bForwardScan = !s.m_bForwardScan;
}

}  // namespace scan
