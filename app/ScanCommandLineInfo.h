#pragma once
// The command line of kelda: one record filled token by token. A switch that takes a value waits
// for it (m_nPending holds its key); the first token that sets an error ends the parse, and the
// error code is the program's exit code.

#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Types.h"

namespace kelda {

class CScanCommandLineInfo {
 public:
  CScanCommandLineInfo() = default;
  virtual ~CScanCommandLineInfo() = default;

  // One token: a switch word (its '-' or '/' already dropped) or a value.
  void ParseParam(const char* token, BOOL isSwitch, BOOL isLast);
  void ParseParamFlag(const char* word);
  void ParseParamNotFlag(const char* text);
  void ParseLast(BOOL isLast);

  // -1 for anything but decimal digits or a value outside min..max; an empty text is 0.
  static int ParseIntValue(const char* text, int min, int max);
  // The decimal number the text begins with (0.0 when it begins with none); -1.0 outside min..max.
  static double ParseDoubleValue(const char* text, double min, double max);
  // Whether the word (without its '-' or '/') names a switch.
  static bool IsSwitchWord(std::string_view word);

  int m_nModel = -1;
  int m_nResolution = -1;
  int m_nScanQuality = -1;
  double m_dWidth = -1.0;
  double m_dLength = -1.0;
  int m_nPaperSize = -1;
  double m_dOffsetXPlus = -1.0;
  double m_dOffsetXMinus = -1.0;
  double m_dOffsetY = -1.0;
  int m_nColorSpace = -1;
  int m_nFileType = -1;
  int m_nThread = 0;
  int m_nDisplay = 0;
  int m_nViewAll = 0;
  int m_nGamma = 0;
  BOOL m_bScan = 0;
  BOOL m_bScanStart = 0;
  BOOL m_bStiDevice = 0;
  BOOL m_bQuit = 0;
  BOOL m_bOverwrite = 0;
  BOOL m_bFileArg = 0;
  BOOL m_bPrint = 0;
  BOOL m_bAdjust = 0;
  BOOL m_bManufacture = 0;
  BOOL m_bLog = 0;
  BOOL m_bFullColor = 0;
  int m_nInterface = -1;
  BOOL m_bNoColorAdjust = 0;
  BOOL m_bNoColorMatching = 0;
  BOOL m_bNoGapAdjust = 0;
  BOOL m_bNoHardwareStitch = 0;
  BOOL m_bNoParallelScan = 0;
  BOOL m_bNoConfirmDialog = 0;
  BOOL m_bPerformanceLog = 0;
  BOOL m_bRKQCompatibleMode = 0;
  std::string m_strFileName;
  std::string m_strFolder;
  std::string m_strPath;
  std::string m_strPrinter;
  std::string m_strDeviceName;
  int m_nDetectedInterface = -1;
  BOOL m_bDetect = 0;
  int m_nError = 0;
  int m_nPending = -1;

 private:
  // One of "s", "S", a file, "Print" or "StiDevice:" came before: another of the first four is
  // refused.
  bool ActionGiven() const { return m_bScan || m_bScanStart || m_bFileArg || m_bPrint || m_bStiDevice; }
  bool ScanGiven() const { return m_bScan || m_bScanStart || m_bStiDevice; }
};

// The arguments after the program's name, in order. '-' always starts a switch; '/' only before a
// switch word or "StiDevice:"/"StiEvent:", since paths begin with '/' here. Stops at the first
// token that leaves an error.
void ParseCommandLine(const std::vector<std::string>& args, CScanCommandLineInfo& info);

// Exit code for an action of the command line that did not happen (a file that could not be
// opened, a failed scanner detection, a print that did not print).
inline constexpr int kCommandLineActionFailed = 18;

}  // namespace kelda
