/*
 * Carries the parsed command line over into the frame's state and the scan settings.
 * ApplyCommandLine takes the fields in a fixed order, the model first, because the resolution and
 * paper checks depend on the model in force. A field that still holds its "not given" value, such
 * as -1, 0 for gamma or an empty string, leaves its target alone. The first refused value puts an
 * error number into info.m_nError and ends the run with FALSE.
 */
#include "frame/FrameCommandLine.h"

#include <initializer_list>
#include <string>

#include "app/ImageFilter.h"
#include "scan/ScanSettings.h"

namespace kelda {

namespace {

bool OneOf(int value, std::initializer_list<int> values) {
  for (int v : values) {
    if (v == value) return true;
  }
  return false;
}

// Both ends belong to the range.
bool InRange(int value, int lo, int hi) { return value >= lo && value <= hi; }

// Highest resolution of the model; 0 for models without a limit.
int MaxResolution(int model) {
  if (OneOf(model, {18, 19, 20, 21, 22, 23, 24, 25, 28, 29, 32, 33, 36, 37, 39, 48, 51, 55})) return 800;
  if (model == 58) return 1200;
  if (OneOf(model, {26, 27, 30, 31, 34, 35, 38, 49, 50, 56, 57}) || InRange(model, 40, 47) ||
      InRange(model, 52, 54) || InRange(model, 59, 65)) {
    return 9600;
  }
  // The cases above cover 18 to 65 without a gap, so only models outside that range get here.
  return 0;
}

// One code stands for a paper row and an orientation together: codes 1 and 2 are both row 1, with
// orientation 0 and 1. The table is sorted by row, not by code (46 follows 8), so it has to be
// searched from the start.
struct PaperCode {
  int code;
  int row;
  int orientation;
};

// Codes of the command line against the rows of the paper table.
constexpr PaperCode kPaperCodes[] = {
    {0, 0, 0},   {1, 1, 0},   {2, 1, 1},   {3, 2, 0},   {4, 2, 1},   {5, 3, 0},   {6, 3, 1},
    {7, 4, 0},   {8, 4, 1},   {46, 5, 0},  {9, 6, 0},   {47, 6, 1},  {10, 7, 0},  {11, 7, 1},
    {12, 8, 0},  {13, 8, 1},  {14, 9, 0},  {15, 9, 1},  {16, 15, 0}, {17, 15, 1}, {18, 16, 0},
    {19, 17, 0}, {20, 18, 0}, {21, 18, 1}, {22, 19, 0}, {23, 19, 1}, {24, 20, 0}, {25, 20, 1},
    {26, 21, 0}, {27, 21, 1}, {48, 22, 0}, {49, 22, 1}, {28, 23, 0}, {29, 24, 0}, {30, 24, 1},
    {31, 25, 0}, {32, 25, 1}, {33, 26, 0}, {34, 26, 1}, {35, 27, 0}, {36, 27, 1}, {37, 28, 0},
    {38, 29, 0}, {39, 29, 1}, {40, 30, 0}, {41, 30, 1}, {42, 31, 0}, {43, 31, 1}, {44, 32, 0},
    {45, 32, 1}, {50, 42, 0}, {51, 43, 0}, {52, 43, 1},
};

// A code can be in the table and still be refused for a model: 46 leads to row 5, but model 20
// does not take it. Models in neither group refuse nothing here.
bool PaperRefused(int model, int code) {
  if (OneOf(model, {18, 19, 37, 38, 39, 40, 50})) {
    return OneOf(code, {0, 2, 9, 19, 21, 28, 30, 37, 39, 46, 47, 48, 49, 50, 52});
  }
  if (InRange(model, 20, 23) || OneOf(model, {45, 46, 58, 61, 62, 63})) return OneOf(code, {46, 47, 49});
  return false;
}

// Some types are refused outright, some only for outputs 2 to 5, and 33 to 36 by their own rule.
// Type 33 passes with output 2 but not with 3, where only 34 of these four is accepted.
bool FileTypeRefused(int type, int output) {
  if (OneOf(type, {2, 8, 10, 11, 12, 13, 16, 17, 20, 21, 24, 25, 28, 30, 31, 32, 37, 38})) return true;
  if (OneOf(type, {1, 5, 6, 7, 18, 19, 22, 23, 29}) && InRange(output, 2, 5)) return true;
  if (OneOf(type, {33, 34, 35, 36})) {
    if (output == 0 || output == 1) return true;
    if ((output == 3 || output == 4) && type != 34) return true;
  }
  return false;
}

// Returns FALSE so that a check can record its error and leave in one statement.
BOOL Fail(CScanCommandLineInfo& info, int error) {
  info.m_nError = error;
  return FALSE;
}

void SetTrue(BOOL given, BOOL& target) {
  if (given) target = TRUE;
}

}  // namespace

// Writes the two results only when the code is found; otherwise they keep what the caller put
// there.
bool CommandLinePaper(int code, int* row, int* orientation) {
  for (const PaperCode& p : kPaperCodes) {
    if (p.code == code) {
      *row = p.row;
      *orientation = p.orientation;
      return true;
    }
  }
  return false;
}

// Values are applied as they are checked, with no way back: when the paper code fails with error
// 6, a new model and resolution are already in place. FALSE therefore does not mean that nothing
// has changed.
BOOL ApplyCommandLine(CScanCommandLineInfo& info, FrameScanState& frame, scan::CScanSettings& settings) {
  // Model.
  if (info.m_nModel != -1) {
    // Read before it is overwritten: naming the model already in use must not run SetModel again.
    const int previous = frame.m_nScannerModel;
    frame.m_nScannerModel = info.m_nModel;
    settings.m_bAutoScsiDetect = 1;
    if (info.m_nModel != previous) {
      settings.SetModel(info.m_nModel, FALSE);
      // For models outside 18 to 65 this is the interface remembered before this call; one given
      // now is applied further down.
      settings.m_nInterface = InRange(info.m_nModel, 18, 65) ? 4 : frame.m_nCommandLineInterface;
    }
    frame.m_bAutoModelDetect = FALSE;
    // After SetModel, so that the detected interface and device name have the last word over the
    // model's.
    if (info.m_bDetect) {
      settings.m_nInterface = info.m_nDetectedInterface;
      settings.m_strDeviceName = info.m_strDeviceName;
    }
  }
  // Interface.
  if (info.m_nInterface != -1) {
    // Comes after the model step and so overrides both its choice and the detected interface. The
    // frame's copy serves a later model change.
    frame.m_nCommandLineInterface = info.m_nInterface;
    settings.m_nInterface = info.m_nInterface;
  }
  // Resolution.
  if (info.m_nResolution != -1) {
    // A limit of 0 skips both checks. For model 58, 1200 is accepted and 1201 gives error 4; with
    // output 1 only the four listed values pass.
    if (const int max = MaxResolution(frame.m_nScannerModel)) {
      if (!InRange(info.m_nResolution, 50, max)) return Fail(info, 4);
      if (settings.m_nOutput == 1 && !OneOf(info.m_nResolution, {200, 300, 400, 600})) return Fail(info, 4);
    }
    settings.m_nResolution = info.m_nResolution;
  }
  // Scan quality.
  if (info.m_nScanQuality != -1 && settings.m_bHasQualityResolution) settings.m_nScanQuality = info.m_nScanQuality;
  // Width and length.
  if (info.m_dWidth > 0 || info.m_dLength > 0) {
    // Width and length count only as a pair, exclude a paper code and must stay within the
    // settings' maximum. A width alone gives error 6.
    if (!(info.m_dWidth > 0 && info.m_dLength > 0) || info.m_nPaperSize != -1 || info.m_dWidth > settings.m_dWidthMax ||
        info.m_dLength > settings.m_dLengthMax) {
      return Fail(info, 6);
    }
    settings.WriteUserPaperSize(info.m_dWidth, info.m_dLength, 0);
  }
  // Paper size code.
  if (info.m_nPaperSize != -1) {
    if (info.m_dWidth > 0 || info.m_dLength > 0) return Fail(info, 6);
    int row = 0, orientation = 0;
    if (!CommandLinePaper(info.m_nPaperSize, &row, &orientation) || PaperRefused(frame.m_nScannerModel, info.m_nPaperSize)) {
      return Fail(info, 6);
    }
    settings.SetPaperSize(row, orientation);
  }
  // Left offset.
  const bool plus = info.m_dOffsetXPlus != -1.0;
  const bool minus = info.m_dOffsetXMinus != -1.0;
  // -1.0 means not given, so 0 is a real value: it turns the offset off. The two directions
  // exclude each other; a minus offset of 5 is stored as -5.
  if (plus && minus) return Fail(info, 7);
  if (plus) {
    settings.m_bOffsetLeft = info.m_dOffsetXPlus != 0;
    settings.m_dOffsetLeftSize = info.m_dOffsetXPlus;
  } else if (minus) {
    settings.m_bOffsetLeft = info.m_dOffsetXMinus != 0;
    settings.m_dOffsetLeftSize = -info.m_dOffsetXMinus;
  }
  // Top offset.
  if (info.m_dOffsetY != -1.0) {
    settings.m_bOffsetTop = info.m_dOffsetY != 0;
    settings.m_dOffsetTopSize = info.m_dOffsetY;
  }
  // Colour space.
  if (info.m_nColorSpace != -1 && settings.m_bHasColorSpace) settings.m_nColorSpace = info.m_nColorSpace;
  // File type.
  if (info.m_nFileType != -1) {
    // Checked even when the type is already the current one, because the output may not allow it.
    if (FileTypeRefused(info.m_nFileType, settings.m_nOutput)) return Fail(info, 9);
    if (settings.m_nFileType != info.m_nFileType) {
      settings.m_nFileType = info.m_nFileType;
      CImageFilter list;
      int count = 0;
      // The list is built for the current kind of output before it changes the file name's
      // extension in place. A name given on the command line replaces this one below and is taken
      // as written.
      list.BuildList(0, &count, settings.GetOutputImageKind(), FALSE, FALSE);
      list.ChangeExtension(settings.m_strFileName, info.m_nFileType);
    }
  }
  // Gamma.
  if (info.m_nGamma != 0) settings.m_nGammaOverride = info.m_nGamma;
  // Output file and folder.
  if (!info.m_strFileName.empty()) settings.m_strFileName = info.m_strFileName;
  if (!info.m_strFolder.empty()) {
    settings.m_strDirectoryName = info.m_strFolder;
    // The folder always ends in a slash, added only if absent: /out becomes /out/. back() is valid
    // because the empty string was ruled out above.
    if (settings.m_strDirectoryName.back() != '/') settings.m_strDirectoryName += '/';
  }
  // Flags: set, never cleared.
  SetTrue(info.m_bScanStart, frame.m_bScanStart);
  // Some targets bear other names than their sources: m_bQuit sets m_bDirectFileSave, and
  // m_bAdjust below sets m_bCommandLineService.
  SetTrue(info.m_bQuit, settings.m_bDirectFileSave);
  SetTrue(info.m_bOverwrite, frame.m_bOverwrite);
  SetTrue(info.m_bAdjust, frame.m_bCommandLineService);
  SetTrue(info.m_bManufacture, settings.m_bFactoryMode);
  SetTrue(info.m_bFullColor, frame.m_bFullColor);
  SetTrue(info.m_bNoColorAdjust, frame.m_bNoColorAdjust);
  SetTrue(info.m_bNoColorMatching, frame.m_bNoColorMatching);
  SetTrue(info.m_bNoGapAdjust, frame.m_bNoGapAdjust);
  SetTrue(info.m_bNoHardwareStitch, frame.m_bNoHardwareStitch);
  SetTrue(info.m_bNoParallelScan, frame.m_bNoParallelScan);
  SetTrue(info.m_bNoConfirmDialog, frame.m_bNoConfirmDialog);
  SetTrue(info.m_bPerformanceLog, frame.m_bPerformanceLog);
  SetTrue(info.m_bRKQCompatibleMode, frame.m_bRKQCompatibleMode);
  // A start by the device implies a scan, even when m_bScanStart was not given.
  if (info.m_bStiDevice) {
    frame.m_bScanStart = TRUE;
    frame.m_bScannerButton = TRUE;
  }
  return TRUE;
}

}  // namespace kelda
