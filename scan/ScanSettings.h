#pragma once
// The scan settings record: how the scanner is reached, the persistent values of a scan (the
// base ScanSettingValues), the capabilities, limits and choice lists of the selected model, and
// the working values that the scan dialog, its pages and the preview share. The main frame keeps
// one for the program run; every scan dialog embeds one more. Pages read and write the members
// directly.
//
// ScanSettings.cpp: construction, copy, model selection, defaults and presets, list builders.
// ScanSettingsProfile.cpp: the application profile. ScanSettingsFiles.cpp: settings-set files,
// the paper-size sections and the user paper.

#include <memory>
#include <string>

#include "imageops/image/ColorModifyData.h"
#include "imageops/image/ColorModifyFile.h"
#include "platform/core/Types.h"
#include "platform/print/PrintRecords.h"
#include "scan/Presets.h"
#include "scan/ScanSettingSet.h"

namespace plat {
class Profile;
class PrivateProfile;
}  // namespace plat

namespace scan {

class CScanPrinterDC;
struct PrinterInfo;

struct ValueRange {
  int m_nMin = 0;
  int m_nMax = 0;
  int m_nDefault = 0;
};

// One entry of the record's paper-size list.
struct PaperSizeData {
  std::string strName;
  double dWidth = 0;       // mm
  double dLength = 0;      // mm
  BOOL bPortraitOnly = 0;  // longer than the largest scan width: cannot be fed turned
  BOOL bTooNarrow = 0;     // narrower than the narrowest paper the model feeds
  BOOL bUserDefined = 0;
  BOOL bAutomatic = 0;
  int nSeries = 0;  // the paper's series, or the automatic entry's series code
};

// An entry of the resolution, quality and output-type lists.
struct ChoiceItem {
  std::string strText;
  int nValue = 0;
};


class CScanSettings : public ScanSettingValues {
 public:
  CScanSettings();
  virtual ~CScanSettings();
  CScanSettings(const CScanSettings&) = delete;
  CScanSettings& operator=(const CScanSettings&) = delete;

  // The persistent part of `source`; everything model-bound stays this record's own.
  CScanSettings& CopyFrom(const CScanSettings& source);

  // Model selection, defaults and lists.
  BOOL SetModel(int model, BOOL reset);
  void MakeDefaultSettingSet(int model, ScanSettingSet& set);
  void ResetToPreset(int model, int preset);
  DocumentTypePreset* GetPresetList(int model, int* count);
  std::string GetPaperName(int paperRow);
  std::string GetPresetName(int presetRow);
  ChoiceItem* GetResolutionList(int* count);
  ChoiceItem* GetScanQualityList(int* count);
  ChoiceItem* GetOutputTypeList(int* count);
  PaperSizeData* GetPaperSizeList(int model, int* count);
  int FindNearestPaperSize(int width, int series);
  void SetPaperSize(int paperRow, int orientation);
  int GetOutputImageKind();
  imgops::ColorModifyFileName* GetColorModifyFileList(int* count);

  // The application profile under `section` and its sub-sections.
  void LoadFromProfile(const plat::Profile& profile, const std::string& section);
  bool SaveToProfile(plat::Profile& profile, const std::string& section);

  // The private-profile file named by m_strIniPath.
  int IniGetInt(const char* section, const char* key, int def);
  int IniGetString(const char* section, const char* key, const char* def, char* buffer, int size);
  // A null text deletes the key.
  bool IniWriteString(const char* section, const char* key, const char* text);
  bool IniWriteInt(const char* section, const char* key, int value);
  std::string ReadIniString(const char* section, const char* key, const char* def);

  // Settings sets. A title that holds a path separator or ".." gives an empty path, and nothing
  // is then written or read.
  std::string GetDocumentTypeFilePath(const std::string& title);
  std::string GetDefaultDocumentTypePath();
  void WriteDocumentTypeFile(BOOL full);
  int ReadDocumentTypeFiles();
  ScanSettingSet* GetDocumentTypeList(int* count);
  BOOL ApplyDocumentType(int index, BOOL withFile);

  // Paper sizes in the program's own .CFG file.
  void WritePaperSizes();
  void WriteUserPaperSize(double width, double length, int orientation);
  void ReadUserPaperSize(double* width, double* length);

  // Connection.
  BOOL m_bAutoScsiDetect = 0;
  int m_nScsiId = 0;
  BOOL m_bTwainContinueScan = 0;
  std::string m_strIpAddress;
  std::string m_strDeviceName;
  std::string m_strScannerName;
  std::string m_strClientName;
  int m_nInterface = 0;
  BOOL m_bModernWindows = 0;
  BOOL m_bNetworkConnect = 0;
  int m_nAddress = 0;
  BYTE m_abNodeAddress[6] = {};

  // Mail account (filled by the main frame, never stored here).
  std::string m_strMailName;
  std::string m_strMailAccount;
  std::string m_strMailPassword;
  std::string m_strMailFrom;
  int m_nMailIntervalTime = 0;
  int m_nMailTimeOut = 0;
  BOOL m_bMailNotifyComplete = 0;
  std::string m_strMailNotifyAddress;
  std::string m_strMailPopServer;
  int m_nMailPopPort = 0;
  std::string m_strMailSmtpServer;
  int m_nMailSmtpPort = 0;

  // Print.
  std::string m_strPrinter;
  int m_nPrintPaperSize = 0;
  int m_nScale = 0;
  BOOL m_bScaleFit = 0;
  int m_nCopies = 0;
  BOOL m_bOffsetCenter = 0;
  double m_dPrintOffsetLeft = 0;
  double m_dPrintOffsetTop = 0;

  // Colour operations.
  COLORREF m_anCustomColors[16] = {};
  imgops::CColorModifyDataArray m_aColorModify;
  BOOL m_bModifyOtherColor = 0;
  BOOL m_bColorRangeAll = 0;
  COLORREF m_clrOtherColor = 0;

  // Calibration values.
  int m_nMeasuredDistance = 0;
  int m_nExpectedDistance = 0;
  int m_nTiltDivergence = 0;
  int m_nTiltLength = 0;
  int m_nLeftSensorJoint = 0;
  int m_nRightSensorJoint = 0;
  int m_nTrapezoidLeftLength = 0;
  int m_nTrapezoidRightLength = 0;
  int m_nTrapezoidWidth = 0;

  // Model capabilities (set by SetModel, never stored).
  BOOL m_bHasHalftoneType = 0;
  BOOL m_bHasAdaptiveThreshold = 0;
  BOOL m_bHasDarkEnhancement = 0;
  BOOL m_bHasEdgeSharpening = 0;
  BOOL m_bHasNegativeDocument = 0;
  BOOL m_bHasReverseDocument = 0;
  BOOL m_bHasThreshold = 0;
  BOOL m_bHasContrast = 0;
  BOOL m_bHasVariability = 0;
  BOOL m_bHasBrightness = 0;
  BOOL m_bHasBrightness2 = 0;
  BOOL m_bHasBrightnessCorrection = 0;
  BOOL m_bHasBoundaryAdjust = 0;
  BOOL m_bHasGrayAdjust = 0;
  BOOL m_bHasColorAdjust = 0;
  BOOL m_bHasMoireReduction = 0;
  BOOL m_bHasAutoEject = 0;
  BOOL m_bHasPaperThickness = 0;
  BOOL m_bHasAutoRewind = 0;
  BOOL m_bHasManualLoading = 0;
  BOOL m_bHasScanSpeed = 0;
  BOOL m_bHasMoveSpeed = 0;
  BOOL m_bHasRockerMode = 0;
  BOOL m_bHasRockerReverse = 0;
  BOOL m_bHasFreeResolution = 0;
  BOOL m_bHasRapidScan = 0;
  BOOL m_bHasQualityResolution = 0;
  BOOL m_bHasSeriesDetect = 0;
  BOOL m_bHasAutoDocSize = 0;
  BOOL m_bHasEdgeDetect = 0;
  BOOL m_bHasScanPaperEnd = 0;
  BOOL m_bHasOffset = 0;
  BOOL m_bHasOverScan = 0;
  BOOL m_bHasRollIn = 0;
  BOOL m_bHasEjectMode3 = 0;
  BOOL m_bHasExpress = 0;
  BOOL m_bHasGrayExpress = 0;
  BOOL m_bHasMail = 0;
  BOOL m_bHasGrayAutoDeskew = 0;
  BOOL m_bHasColorAutoDeskew = 0;
  BOOL m_bHasGrayAutoDespeckle = 0;
  BOOL m_bHasColorAutoDespeckle = 0;
  BOOL m_bHasLevels = 0;
  BOOL m_bHasFoldReduce = 0;
  BOOL m_bHasCalibration = 0;
  BOOL m_bHasBlackEnhance = 0;
  BOOL m_bHasJointAdjust = 0;
  BOOL m_bHasThicknessSense = 0;
  BOOL m_bHasGrayBalance = 0;
  BOOL m_bHasGrayGrayBalance = 0;
  BOOL m_bHasColorSpace = 0;
  // What the maintenance window asks of the model (set by SetModel, never stored): adjustment
  // values written take effect at once, the scanner keeps an adjustment history, the number of
  // colour channels of its sensors, and the service procedures it offers.
  BOOL m_bImmediateStore = 0;
  BOOL m_bAdjustHistory = 0;
  int m_nChannelCount = 0;
  BOOL m_bHasWidthSensorCheck = 0;
  BOOL m_bHasSerialNumber = 0;
  BOOL m_bHasAdjustmentData = 0;
  BOOL m_bHasFirmwareCheck = 0;

  // Device flags (cleared by SetModel, set when the scan dialog opens the scanner).
  BOOL m_bHasFrontEdgeDetect = 0;
  BOOL m_bColorByFirmware = 0;
  BOOL m_bOldFirmware = 0;

  // Scan-area working values.
  int m_nScanWidth = 0;   // 1/1200 inch
  int m_nScanLength = 0;  // 1/1200 inch
  BOOL m_bDetectFailed = 0;
  int m_nPagesDone = 0;
  int m_nPageIndex = 0;
  int m_nDetectedWidth = 0;   // 1/600 inch
  int m_nDetectedWidth2 = 0;  // 1/600 inch
  int m_nDetectDistance = 0;  // 1/600 inch
  double m_dSkewAngle = 0;    // degrees

  // Print working values.
  double m_dPrintPaperWidth = 0;
  double m_dPrintPaperLength = 0;
  int m_nPrintHorzRes = 0;
  int m_nPrintVertRes = 0;
  int m_nPrintLogPixels = 0;
  int m_nPrintMarginLeft = 0;
  int m_nPrintMarginTop = 0;
  int m_nPrintPhysOffsetX = 0;
  int m_nPrintPhysOffsetY = 0;
  int m_nPrintPhysRight = 0;
  int m_nPrintPhysBottom = 0;
  RECT m_rcPrintSource = {};
  double m_dPrintPixelScale = 0;
  double m_dPrintScale = 0;

  // Launch and run flags.
  BOOL m_bHasColor = 1;
  BOOL m_bHasMailName = 0;
  BOOL m_bAdjustScan = 0;
  BOOL m_bFactoryMode = 0;
  BOOL m_bNoColorAdjust = 0;
  BOOL m_bNoColorMatching = 0;
  BOOL m_bNoGapAdjust = 0;
  BOOL m_bNoHardwareStitch = 0;
  BOOL m_bNoParallelScan = 0;
  BOOL m_bNoConfirmDialog = 0;
  BOOL m_bPerformanceLog = 0;
  BOOL m_bRkqCompatibleMode = 0;
  BOOL m_bFixedPaper = 0;
  BOOL m_bAutoPaperSelected = 0;
  BOOL m_bCopyMode = 0;
  BOOL m_bBusy = 0;
  int m_nGammaOverride = 0;
  BOOL m_bRockerMode = 0;
  BOOL m_bRockerLocked = 0;
  BOOL m_bRockerApplied = 0;
  BOOL m_bForwardScan = 0;
  BOOL m_bFlushPending = 0;
  // The rocker band in effect: while a change waits for one more block, the state last sent.
  BOOL IsRockerActive() const { return m_bFlushPending ? m_bRockerApplied : m_bRockerMode; }
  BOOL m_bAdjustChanged = 0;

  // Model selection and limits.
  int m_nModel = -1;
  int m_nPaperListModel = -1;
  double m_dWidthMin = 0;
  double m_dWidthMax = 0;
  double m_dFeedWidthMin = 0;
  double m_dLengthMin = 0;
  double m_dLengthMax = 0;
  int m_nScanWidthMin = 0;
  int m_nScanWidthMax = 0;
  int m_nScanLengthMin = 0;
  int m_nScanLengthMax = 0;
  int m_nResolutionMin = 0;
  int m_nResolutionMax = 0;
  int m_nResolutionDefault = 0;
  ValueRange m_rangeThreshold;
  ValueRange m_rangeContrast;
  ValueRange m_rangeVariability;
  ValueRange m_rangeBrightness;
  ValueRange m_rangeWhiteLevel;
  ValueRange m_rangeBlackLevel;
  ValueRange m_rangeGrayBrightness;
  ValueRange m_rangeGrayContrast;
  ValueRange m_rangeGrayGamma;
  ValueRange m_rangeGrayWhiteLevel;
  ValueRange m_rangeGrayBlackLevel;
  ValueRange m_rangeColorBrightness;
  ValueRange m_rangeColorContrast;
  ValueRange m_rangeColorGamma;
  ValueRange m_rangeWhitePoint;
  ValueRange m_rangeBlackPoint;
  ValueRange m_rangeScanSpeed;
  ValueRange m_rangeMoireRadius;
  ValueRange m_rangeMoireThreshold;
  ValueRange m_rangeFoldThreshold;
  ValueRange m_rangeFoldStrength;
  int m_nDefaultResolutionIndex = 3;
  int m_nOpticalResolution = 600;

  // Per-model lists, rebuilt on request; null with count 0 when not built.
  int m_nPaperSizeCount = 0;
  std::unique_ptr<PaperSizeData[]> m_pPaperSizes;
  int m_nResolutionCount = 0;
  std::unique_ptr<ChoiceItem[]> m_pResolutions;
  int m_nQualityCount = 0;
  std::unique_ptr<ChoiceItem[]> m_pQualities;
  int m_nDocumentTypeCount = 0;
  std::unique_ptr<ScanSettingSet[]> m_pDocumentTypes;
  int m_nPresetCount = 0;
  std::unique_ptr<DocumentTypePreset[]> m_pPresets;
  int m_nOutputTypeCount = 0;
  std::unique_ptr<ChoiceItem[]> m_pOutputTypes;
  std::unique_ptr<imgops::ColorModifyFileName[]> m_pColorModifyFileList;

  // Paths and defaults.
  int m_nDefaultPaper = -1;
  int m_nDefaultOrientation = -1;
  std::string m_strDataFolder;     // ends in '/'
  std::string m_strIniPath;        // set around each private-profile access, empty otherwise
  std::string m_strProgramCfg;     // the program's own .CFG file
  std::string m_strPaletteFolder;  // ends in '/'
  std::string m_strColorFolder;    // ends in '/'
  plat::DevModeHandle m_hDevMode;
  plat::DevNamesHandle m_hDevNames;

  // The printer of scan-and-print (ScanPrinter.cpp). The names record from the three names.
  void SetDevNames(const char* driver, const char* device, const char* port);
  // Take over a record; null detaches the kept one and hands it back to the caller.
  plat::DevNamesHandle SetDevNamesHandle(plat::DevNamesHandle h);
  plat::DevModeHandle SetDevModeHandle(plat::DevModeHandle h);
  // The printer's own settings, with `stored` taken over where it fits: whole for the same
  // driver version, else orientation, paper and quality (and the paper's length and width for a
  // user size, no size, or when it carries them). Null when the printer is not there.
  void CreateDevMode(const char* printer, const plat::PrintMode* stored);
  plat::PrintNames* LockDevNames() { return m_hDevNames.get(); }
  plat::PrintMode* LockDevMode() { return m_hDevMode.get(); }
  // The printer's names as the print system has them; null when it is not there.
  static std::unique_ptr<PrinterInfo> GetPrinterInfo(const char* printer);
  // The printer context from the two records (the printer's defaults without a mode); FALSE
  // without names or when the printer is not there.
  BOOL CreatePrinterDC(CScanPrinterDC& dc) const;

 private:
  void ClearCapabilities();
  void SetMaintenanceCapabilities(int model);
  void SetCapabilities(const char* letters);
  void SetValueRanges();
  std::string SettingsModelName() const;
  std::string PaperSectionName(int model) const;
  void ReadSettingSet(ScanSettingSet& set);
  void WriteScanSettingsSection();
  void FreePaperSizes();
  template <typename F>
  void InBatch(F&& access);

  plat::PrivateProfile* batch_ = nullptr;
};

}  // namespace scan
