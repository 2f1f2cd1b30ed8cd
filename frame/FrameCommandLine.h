#pragma once
// What the command line changes in the main frame: the scanner choice, the connection interface
// chosen on the command line and the switches the frame hands to each scan dialog, and the
// frame's scan settings. The frame's ApplyCommandLine calls ApplyCommandLine with its members.

#include "app/ScanCommandLineInfo.h"
#include "platform/core/Types.h"

namespace scan {
class CScanSettings;
}

namespace kelda {

struct FrameScanState {
  int m_nScannerModel = 0;
  BOOL m_bAutoModelDetect = 0;
  int m_nCommandLineInterface = -1;
  BOOL m_bScanStart = 0;
  BOOL m_bScannerButton = 0;
  BOOL m_bOverwrite = 0;
  BOOL m_bCommandLineService = 0;  // "Adjust"
  BOOL m_bAboutService = 0;        // the About box's hidden switch
  BOOL m_bFullColor = 0;
  BOOL m_bNoColorAdjust = 0;
  BOOL m_bNoColorMatching = 0;
  BOOL m_bNoGapAdjust = 0;
  BOOL m_bNoHardwareStitch = 0;
  BOOL m_bNoParallelScan = 0;
  BOOL m_bNoConfirmDialog = 0;
  BOOL m_bPerformanceLog = 0;
  BOOL m_bRKQCompatibleMode = 0;
};

// Checks the record's values against the frame's model and copies them in. FALSE leaves the
// reason in info.m_nError (4, 6, 7 or 9) and keeps what was applied before the failing step.
BOOL ApplyCommandLine(CScanCommandLineInfo& info, FrameScanState& frame, scan::CScanSettings& settings);

// The paper-table row and orientation of a command-line paper code; false for a code with none.
bool CommandLinePaper(int code, int* row, int* orientation);

}  // namespace kelda
