#pragma once
// The persistent values of a scan: document, filter, file, option and mail groups. The scan
// settings record holds them as its own members; a settings set (one document type, one .CFG
// file) holds them with its file's path and its user-defined paper. Both being one type lets the
// record, the sets, the profile and the set files copy them by one list.

#include <string>

#include "platform/core/Types.h"

namespace scan {

struct ScanSettingValues {
  // Document.
  std::string m_strDocumentTypeName;  // the settings set's title
  int m_nOutput = 0;                  // 0 bilevel, 1 halftone, 2 grey, 3 and 4 8-bit colour, 5 24-bit, 6 palette
  std::string m_strPaperSizeName;
  int m_nOrientation = 0;
  int m_nResolution = 0;
  int m_nScanQuality = 0;
  BOOL m_bRapidScanMode = 0;
  BOOL m_bOffsetLeft = 0;
  double m_dOffsetLeftSize = 0;
  BOOL m_bOffsetTop = 0;
  double m_dOffsetTopSize = 0;
  BOOL m_bOverScan = 0;
  double m_dOverScanSize = 0;
  BOOL m_bRollIn = 0;
  double m_dRollInSize = 0;
  int m_nScanPaperSize = 0;
  int m_nEndOfMedium = 0;
  int m_nRotate = 0;
  BOOL m_bMirror = 0;
  BOOL m_bInvert = 0;
  int m_nPaperThickness = 0;
  BOOL m_bBlackEnhance = 0;
  BOOL m_bJointAdjust = 1;
  BOOL m_bScanPaperEnd = 0;

  // Filter.
  int m_nHalftoneType = 0;
  BOOL m_bAdaptiveThreshold = 0;
  BOOL m_bDarkEnhancement = 0;
  BOOL m_bEdgeSharpening = 0;
  BOOL m_bNegativeDocument = 0;
  BOOL m_bReverseDocument = 0;
  BOOL m_bAutoDeskew = 0;
  BOOL m_bAutoDespeckle = 0;
  int m_nAutoDespeckleSize = 0;
  int m_nThreshold = 0;
  int m_nContrast = 0;
  int m_nVariability = 0;
  int m_nBrightness = 0;
  int m_nWhiteLevel = 0;
  int m_nBlackLevel = 0;
  BOOL m_bGrayBalance = 0;
  int m_nGrayBrightness = 0;
  int m_nGrayContrast = 0;
  int m_nGrayGamma = 0;
  int m_nGrayWhiteLevel = 0;
  int m_nGrayBlackLevel = 0;
  BOOL m_bGrayEdgeSharpening = 0;
  BOOL m_bGrayAutoDeskew = 0;
  BOOL m_bGrayAutoDespeckle = 0;
  int m_nGrayAutoDespeckleSize = 0;
  BOOL m_bGrayGrayBalance = 0;
  std::string m_strColorPaletteFile;
  int m_nReductionMethod = 0;
  int m_nColorNumber = 0;
  int m_anColorBrightness[3] = {};  // red, green, blue
  int m_anColorContrast[3] = {};
  int m_anColorGamma[3] = {};  // gamma x 100
  int m_anWhitePoint[3] = {};
  int m_anBlackPoint[3] = {};
  BOOL m_bColorModify = 0;
  BOOL m_bPaletteSave = 0;
  BOOL m_bExpress = 0;
  BOOL m_bColorEdgeSharpening = 0;
  std::string m_strSavePaletteFile;
  BOOL m_bSpecifyModifyFile = 0;
  std::string m_strColorModifyFile;
  int m_nColorMoireRadius = 0;
  int m_nColorMoireThreshold = 0;
  BOOL m_bColorMoireReduction = 0;
  BOOL m_bColorAutoDeskew = 0;
  BOOL m_bColorAutoDespeckle = 0;
  int m_nColorAutoDespeckleSize = 0;
  int m_nColorFoldReduceThreshold = 0;
  int m_nColorFoldReduceStrength = 0;
  int m_nColorSpace = 0;

  // File.
  std::string m_strFileName;
  std::string m_strDirectoryName;
  int m_nFileType = 0;
  BOOL m_bAutoFileName = 0;
  BOOL m_bDirectFileSave = 0;
  BOOL m_bSaveFullColor = 0;

  // Option.
  int m_nScanSpeed = 0;
  BOOL m_bScanDraft = 0;
  BOOL m_bAutoRewind = 0;
  BOOL m_bManualLoading = 0;
  int m_nAutoLoadingDelay = 0;
  int m_nAutoEject = 0;
  BOOL m_bBatchScan = 0;
  BOOL m_bContinueScan = 0;
  int m_nMoveSpeed = 0;
  BOOL m_bCalibration = 0;
  BOOL m_bFrontEdgeDetecting = 0;

  // Mail.
  BOOL m_bSendMail = 0;
  std::string m_strMailAddress;  // the recipient
  int m_nDivideSize = 0;
};

// One named settings set: its title is m_strDocumentTypeName.
struct ScanSettingSet : ScanSettingValues {
  std::string m_strPath;  // its file
  BOOL m_bUserDefined = 0;
  double m_dUserWidth = 0;   // mm
  double m_dUserLength = 0;  // mm
};

}  // namespace scan
