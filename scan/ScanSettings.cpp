/*
 * Turns a scanner model number into the capabilities, limits, default values and choice lists of a
 * settings record. SetModel comes first: it fills the model-bound members, then has
 * MakeDefaultSettingSet build the persistent values from them. The resolution, quality and output
 * lists filter the model's table row by the record's current state, so they have to be requested
 * again when that state changes. Each list goes through StoreList and belongs to the record; a
 * returned pointer lasts until the same list is built again. CopyFrom carries the persistent
 * values between records without touching the model.
 */
#include "scan/ScanSettings.h"

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <new>
#include <utility>
#include <vector>

#include "image/DataFolder.h"
#include "image/PaletteFile.h"
#include "platform/core/KnownFolders.h"
#include "scan/ModelCapabilities.h"
#include "scan/PaperTable.h"
#include "scan/ScanStrings.h"

namespace scan {
namespace {

// When the host gives no name.
constexpr char kDefaultClientName[] = "VELTRANE";
// The longest computer name the interface selection takes.
constexpr size_t kClientNameLength = 15;

bool OneOf(int value, std::initializer_list<int> set) {
  return std::find(set.begin(), set.end(), value) != set.end();
}

std::string ComputerName() {
  char name[256] = {};
  // One byte is held back because gethostname may leave a cut name without its terminating zero;
  // the zeroed buffer then still ends the string.
  if (::gethostname(name, sizeof name - 1) != 0 || name[0] == '\0') return kDefaultClientName;
  std::string text(name);
  if (text.size() > kClientNameLength) text.resize(kClientNameLength);
  return text;
}

// A list replaced whole: the old one goes first, and a failed allocation leaves none.
template <typename T>
T* StoreList(std::vector<T>&& items, std::unique_ptr<T[]>& list, int& count) {
  // Pointers handed out for this list earlier die here. The count is raised only once the items
  // are in place, so an empty or failed build leaves null with 0.
  list.reset();
  count = 0;
  if (items.empty()) return nullptr;
  try {
    list = std::make_unique<T[]>(items.size());
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
  std::move(items.begin(), items.end(), list.get());
  count = int(items.size());
  return list.get();
}

// Writes just the fields taken from a preset: output, threshold tuning, colour reduction and
// express. The rest of `values` stays as it is, so the full defaults have to be in place before
// the call.
void ApplyPreset(ScanSettingValues& values, const DocumentTypePreset& p) {
  values.m_nOutput = p.nOutput;
  values.m_bAdaptiveThreshold = p.bAdaptiveThreshold;
  values.m_bDarkEnhancement = p.bDarkEnhancement;
  values.m_bEdgeSharpening = p.bEdgeSharpening;
  values.m_nThreshold = p.nThreshold;
  values.m_nContrast = p.nContrast;
  values.m_nVariability = p.nVariability;
  values.m_nBrightness = p.nBrightness;
  values.m_nReductionMethod = p.nReductionMethod;
  values.m_nColorNumber = p.nColorNumber;
  values.m_bExpress = p.bExpress;
}

}  // namespace

CScanSettings::CScanSettings() {
  // The data folder comes first because the other paths are built by plain appending, which relies
  // on its closing '/'. A program file named abc.bin gives abc.CFG there.
  m_strDataFolder = img::DataFolderPath();
  m_strProgramCfg = m_strDataFolder + plat::ProgramPath().stem().string() + ".CFG";
  m_strPaletteFolder = m_strDataFolder + "Palettes/";
  m_strColorFolder = m_strDataFolder + "Color/";
}

// The printer blocks are never allocated until printing is there, so nothing is freed for them.
CScanSettings::~CScanSettings() = default;

// Model number, limits, capability flags, choice lists and paths are left out, so the lists keep
// matching this record's own model; the mail account and the printer records stay behind too.
// SetModel clears the colour operations and calibration values copied here, so a model has to be
// selected before the copy, not after it.
CScanSettings& CScanSettings::CopyFrom(const CScanSettings& source) {
  if (&source == this) return *this;
  m_bAutoScsiDetect = source.m_bAutoScsiDetect;
  m_nScsiId = source.m_nScsiId;
  m_bTwainContinueScan = source.m_bTwainContinueScan;
  m_strIpAddress = source.m_strIpAddress;
  m_strScannerName = source.m_strScannerName;
  m_strDeviceName = source.m_strDeviceName;
  m_strClientName = source.m_strClientName;
  m_nInterface = source.m_nInterface;
  m_bModernWindows = source.m_bModernWindows;
  m_bNetworkConnect = source.m_bNetworkConnect;
  m_nAddress = source.m_nAddress;
  std::copy(std::begin(source.m_abNodeAddress), std::end(source.m_abNodeAddress), m_abNodeAddress);
  // One assignment takes over the whole base, so a new field in ScanSettingValues travels by
  // itself, while a new member of the record needs its own line here.
  static_cast<ScanSettingValues&>(*this) = source;
  m_strPrinter = source.m_strPrinter;
  m_nPrintPaperSize = source.m_nPrintPaperSize;
  m_nScale = source.m_nScale;
  m_bScaleFit = source.m_bScaleFit;
  m_nCopies = source.m_nCopies;
  m_bOffsetCenter = source.m_bOffsetCenter;
  m_dPrintOffsetLeft = source.m_dPrintOffsetLeft;
  m_dPrintOffsetTop = source.m_dPrintOffsetTop;
  std::copy(std::begin(source.m_anCustomColors), std::end(source.m_anCustomColors), m_anCustomColors);
  m_aColorModify = source.m_aColorModify;
  m_bModifyOtherColor = source.m_bModifyOtherColor;
  m_bColorRangeAll = source.m_bColorRangeAll;
  m_clrOtherColor = source.m_clrOtherColor;
  m_nMeasuredDistance = source.m_nMeasuredDistance;
  m_nExpectedDistance = source.m_nExpectedDistance;
  m_nTiltDivergence = source.m_nTiltDivergence;
  m_nTiltLength = source.m_nTiltLength;
  m_nLeftSensorJoint = source.m_nLeftSensorJoint;
  m_nRightSensorJoint = source.m_nRightSensorJoint;
  m_nTrapezoidLeftLength = source.m_nTrapezoidLeftLength;
  m_nTrapezoidRightLength = source.m_nTrapezoidRightLength;
  m_nTrapezoidWidth = source.m_nTrapezoidWidth;
  m_nGammaOverride = source.m_nGammaOverride;
  m_bFactoryMode = source.m_bFactoryMode;
  return *this;
}

// SetCapabilities can only raise flags, so without this step a flag of the previous model would
// stay set. The last three in the list are device flags: selecting a model drops them until they
// are set again.
void CScanSettings::ClearCapabilities() {
  for (BOOL* flag :
       {&m_bHasHalftoneType, &m_bHasAdaptiveThreshold, &m_bHasDarkEnhancement, &m_bHasEdgeSharpening,
        &m_bHasNegativeDocument, &m_bHasReverseDocument, &m_bHasThreshold, &m_bHasContrast, &m_bHasVariability,
        &m_bHasBrightness, &m_bHasBrightness2, &m_bHasBrightnessCorrection, &m_bHasBoundaryAdjust,
        &m_bHasGrayAdjust, &m_bHasColorAdjust, &m_bHasMoireReduction, &m_bHasAutoEject, &m_bHasPaperThickness,
        &m_bHasAutoRewind, &m_bHasManualLoading, &m_bHasScanSpeed, &m_bHasMoveSpeed, &m_bHasRockerMode,
        &m_bHasRockerReverse, &m_bHasFreeResolution, &m_bHasRapidScan, &m_bHasQualityResolution,
        &m_bHasSeriesDetect, &m_bHasAutoDocSize, &m_bHasEdgeDetect, &m_bHasScanPaperEnd, &m_bHasOffset,
        &m_bHasOverScan, &m_bHasRollIn, &m_bHasEjectMode3, &m_bHasExpress, &m_bHasGrayExpress, &m_bHasMail,
        &m_bHasGrayAutoDeskew, &m_bHasColorAutoDeskew, &m_bHasGrayAutoDespeckle, &m_bHasColorAutoDespeckle,
        &m_bHasLevels, &m_bHasFoldReduce, &m_bHasCalibration, &m_bHasBlackEnhance, &m_bHasJointAdjust,
        &m_bHasThicknessSense, &m_bHasGrayBalance, &m_bHasGrayGrayBalance, &m_bHasColorSpace,
        &m_bHasFrontEdgeDetect, &m_bColorByFirmware, &m_bOldFirmware}) {
    *flag = 0;
  }
}

// Raises a fixed group of flags first, then one more for each known letter. Case matters: "Cc"
// sets m_bHasColorAdjust and m_bHasColorAutoDeskew. An unlisted letter is passed over, and
// `letters` must be a terminated string, not null.
void CScanSettings::SetCapabilities(const char* letters) {
  for (BOOL* flag : {&m_bHasRockerReverse, &m_bHasHalftoneType, &m_bHasBrightness2, &m_bHasBrightnessCorrection,
                     &m_bHasBoundaryAdjust, &m_bHasGrayAdjust, &m_bHasAutoEject, &m_bHasManualLoading,
                     &m_bHasScanSpeed, &m_bHasFreeResolution, &m_bHasEjectMode3, &m_bHasLevels}) {
    *flag = 1;
  }
  const std::pair<char, BOOL CScanSettings::*> kLetters[] = {
      {'C', &CScanSettings::m_bHasColorAdjust},       {'M', &CScanSettings::m_bHasMoireReduction},
      {'K', &CScanSettings::m_bHasRockerMode},        {'R', &CScanSettings::m_bHasRapidScan},
      {'Q', &CScanSettings::m_bHasQualityResolution}, {'S', &CScanSettings::m_bHasSeriesDetect},
      {'A', &CScanSettings::m_bHasAutoDocSize},       {'E', &CScanSettings::m_bHasEdgeDetect},
      {'P', &CScanSettings::m_bHasScanPaperEnd},      {'O', &CScanSettings::m_bHasOffset},
      {'X', &CScanSettings::m_bHasExpress},           {'Y', &CScanSettings::m_bHasGrayExpress},
      {'L', &CScanSettings::m_bHasMail},              {'g', &CScanSettings::m_bHasGrayAutoDeskew},
      {'c', &CScanSettings::m_bHasColorAutoDeskew},   {'h', &CScanSettings::m_bHasGrayAutoDespeckle},
      {'i', &CScanSettings::m_bHasColorAutoDespeckle}, {'F', &CScanSettings::m_bHasFoldReduce},
      {'T', &CScanSettings::m_bHasThicknessSense},    {'B', &CScanSettings::m_bHasGrayBalance},
      {'b', &CScanSettings::m_bHasGrayGrayBalance},   {'Z', &CScanSettings::m_bHasColorSpace},
  };
  for (const char* c = letters; *c; ++c) {
    for (const auto& [letter, flag] : kLetters) {
      if (letter == *c) this->*flag = 1;
    }
  }
}

// Each triple is minimum, maximum, default. Gamma is held times 100, so 50 to 500 means 0.5 to
// 5.0, and the variability range holds nothing but 0. MakeDefaultSettingSet reads the scan speed
// default, so this has to run before it.
void CScanSettings::SetValueRanges() {
  m_rangeThreshold = {0, 100, 0};
  m_rangeContrast = {0, 100, 0};
  m_rangeVariability = {0, 0, 0};
  m_rangeBrightness = {1, 255, 115};
  m_rangeWhiteLevel = {1, 255, 255};
  m_rangeBlackLevel = {0, 254, 0};
  m_rangeGrayBrightness = {0, 100, 50};
  m_rangeGrayContrast = {0, 100, 50};
  m_rangeGrayGamma = {50, 500, 100};
  m_rangeGrayWhiteLevel = {1, 255, 255};
  m_rangeGrayBlackLevel = {0, 254, 0};
  m_rangeColorBrightness = {0, 100, 50};
  m_rangeColorContrast = {0, 100, 50};
  m_rangeColorGamma = {50, 500, 100};
  m_rangeWhitePoint = {0, 255, 255};
  m_rangeBlackPoint = {0, 255, 0};
  m_rangeScanSpeed = {1, 8, 1};
  m_rangeMoireRadius = {0, 4, 0};
  m_rangeMoireThreshold = {1, 255, 128};
  m_rangeFoldThreshold = {0, 255, 255};
  m_rangeFoldStrength = {0, 255, 0};
}

// Assigns both outcomes instead of only raising flags, so it needs no clearing beforehand. Model
// 63 belongs to the 61 to 65 group but gets 6 channels instead of 3.
void CScanSettings::SetMaintenanceCapabilities(int model) {
  const bool newest = model >= 61 && model <= 65;
  m_bImmediateStore = newest;
  m_bAdjustHistory = newest;
  m_bHasAdjustmentData = newest;
  m_nChannelCount = model == 63 ? 6 : 3;
  m_bHasWidthSensorCheck = OneOf(model, {46, 47, 59, 60, 62, 63});
  m_bHasSerialNumber = model == 47 || (model >= 59 && model <= 65);
  m_bHasFirmwareCheck = model >= 59 && model <= 65;
}

// Works in order of dependency: default paper, flags, limits, ranges, then the values built from
// them. kTwainModel returns TRUE early and leaves flags, limits and values as they were. A model
// without limits returns FALSE with its number already stored and the flags cleared, while the
// earlier limits and values are still in place.
BOOL CScanSettings::SetModel(int model, BOOL reset) {
  m_nModel = model;
  if ((model >= 18 && model <= 40) || (model >= 48 && model <= 56)) {
    m_nDefaultPaper = 34;
  } else if ((model >= 41 && model <= 45) || OneOf(model, {57, 58, 61, 64, 65})) {
    m_nDefaultPaper = 3;
  } else if (OneOf(model, {46, 47, 59, 60, 62, 63})) {
    m_nDefaultPaper = 40;
  } else {
    m_nDefaultPaper = 4;
  }
  m_nDefaultOrientation = 0;
  // Every system this runs on counts as a current one.
  m_bModernWindows = 1;
  if (model == kTwainModel) return TRUE;

  ClearCapabilities();
  SetMaintenanceCapabilities(model);
  // Set ahead of the limits lookup, so they hold for a model without limits as well; model 63
  // replaces them further down with 6 and 1200.
  m_nDefaultResolutionIndex = 3;
  m_nOpticalResolution = 600;
  const ModelLimits* limits = GetModelLimits(model);
  if (!limits) return FALSE;

  SetCapabilities(limits->pszCapabilities);
  m_dWidthMin = m_dLengthMin = 50;
  m_dWidthMax = limits->dWidthMax;
  // The same minimum as the 50 mm above, in 1/1200 inch and truncated: 50 / 25.4 * 1200 = 2362.2
  // gives 2362. The two have to change together.
  m_nScanWidthMin = m_nScanLengthMin = 2362;
  m_nScanWidthMax = limits->nScanWidthMax;
  m_nResolutionMin = 50;
  m_nResolutionMax = limits->nResolutionMax;
  m_nResolutionDefault = 400;
  SetValueRanges();
  // Both length limits choose by the same model because they state one length in two units: 16000
  // mm is 755905.5 units, held as 755905.
  m_dLengthMax = model == 58 ? 16000 : 999999.99;
  m_nScanLengthMax = model == 58 ? 755905 : 47244094;
  m_dFeedWidthMin = model == 45 ? 257 : 0;
  if (model == 63) {
    m_nDefaultResolutionIndex = 6;
    m_nOpticalResolution = 1200;
  }

  ScanSettingSet defaults;
  MakeDefaultSettingSet(model, defaults);

  if (reset) {
    m_bAutoScsiDetect = 1;
    m_nScsiId = 5;
    m_bTwainContinueScan = 0;
    m_strIpAddress.clear();
    m_strDeviceName.clear();
    m_strScannerName.clear();
    m_bNetworkConnect = 0;
    m_nAddress = 0;
    std::fill(std::begin(m_abNodeAddress), std::end(m_abNodeAddress), BYTE(0));
    // A client name already present survives the reset; the computer name only fills an empty one.
    if (m_strClientName.empty()) m_strClientName = ComputerName();
    // Model 63 falls between the ranges and gets 6, while its neighbours 62 and 64 get 4.
    m_nInterface = OneOf(model, {18, 20, 22, 24, 26, 28, 30, 32, 34}) || (model >= 41 && model <= 47) ||
                           (model >= 57 && model <= 62) || model == 64 || model == 65
                       ? 4
                       : 6;
  }

  // The palette file stays the user's; without a reset so do the file's name, folder, type and
  // automatic naming.
  ScanSettingValues kept = *this;
  // What is not put back below returns to the model's defaults even without a reset: a resolution
  // of 600 becomes 400. Only the base is assigned, so the path and user paper in `defaults` are
  // dropped.
  static_cast<ScanSettingValues&>(*this) = defaults;
  m_strColorPaletteFile = kept.m_strColorPaletteFile;
  if (!reset) {
    m_strFileName = kept.m_strFileName;
    m_strDirectoryName = kept.m_strDirectoryName;
    m_nFileType = kept.m_nFileType;
    m_bAutoFileName = kept.m_bAutoFileName;
  }

  if (reset) {
    m_strPrinter.clear();
    m_nPrintPaperSize = 0;
    m_nScale = 100;
    m_bScaleFit = 0;
    m_nCopies = 1;
    m_bOffsetCenter = 1;
    m_dPrintOffsetLeft = m_dPrintOffsetTop = 0;
  }

  // From here on `reset` no longer counts: colour operations, calibration values and the gamma
  // override are cleared either way, so anything loaded into them before the call is lost.
  std::fill(std::begin(m_anCustomColors), std::end(m_anCustomColors), COLORREF(0));
  m_aColorModify.RemoveAll();
  m_bModifyOtherColor = m_bColorRangeAll = 0;
  m_clrOtherColor = 0xFFFFFF;
  m_nMeasuredDistance = m_nExpectedDistance = m_nTiltDivergence = m_nTiltLength = 0;
  m_nLeftSensorJoint = m_nRightSensorJoint = 0;
  m_nTrapezoidLeftLength = m_nTrapezoidRightLength = m_nTrapezoidWidth = 0;
  m_nGammaOverride = 0;
  return TRUE;
}

// The preset, the balance flags and the loading delay follow `model`, but paper, orientation and
// scan speed come from the record's own members. SetModel therefore has to have prepared the
// record for the same model.
void CScanSettings::MakeDefaultSettingSet(int model, ScanSettingSet& set) {
  static constexpr DocumentTypePreset kNoPreset = {};
  const ScannerModelInfo* row = GetModelRow(model);
  // The first preset of the model's row supplies the title and the tuning. Without a row or a
  // preset the title is empty and kNoPreset stands in, so ApplyPreset needs no null test.
  const DocumentTypePreset* p = row && row->nPresetCount > 0 ? GetPresetInfo(row->anPresets[0]) : nullptr;
  const int presetRow = p ? row->anPresets[0] : -1;
  if (!p) p = &kNoPreset;
  const bool balanced = model >= 61 && model <= 65;

  // Starting from a blank set discards a path or user paper the caller had in it, and fields not
  // named below keep their initial values, such as 0 for m_nGrayBlackLevel.
  set = ScanSettingSet{};
  set.m_strDocumentTypeName = presetRow >= 0 ? GetPresetName(presetRow) : std::string();
  ApplyPreset(set, *p);
  set.m_strPaperSizeName = GetPaperName(m_nDefaultPaper);
  set.m_nOrientation = m_nDefaultOrientation;
  set.m_nResolution = 400;
  set.m_nScanQuality = 1;
  set.m_bJointAdjust = 1;
  set.m_bScanPaperEnd = 1;

  set.m_nHalftoneType = 5;
  set.m_nAutoDespeckleSize = 1;
  set.m_nWhiteLevel = 255;
  set.m_nBlackLevel = 0;
  set.m_bGrayBalance = balanced;
  set.m_nGrayBrightness = 50;
  set.m_nGrayContrast = 50;
  set.m_nGrayGamma = 100;
  set.m_nGrayWhiteLevel = 255;
  set.m_nGrayAutoDespeckleSize = 1;
  set.m_bGrayGrayBalance = balanced;
  for (int c = 0; c < 3; ++c) {
    set.m_anColorBrightness[c] = 50;
    set.m_anColorContrast[c] = 50;
    set.m_anColorGamma[c] = 100;
    set.m_anWhitePoint[c] = 255;
    set.m_anBlackPoint[c] = 0;
  }
  img::CPaletteFile palettes;
  palettes.GetDefaultPath(set.m_strSavePaletteFile);
  set.m_nColorMoireThreshold = 128;
  set.m_nColorAutoDespeckleSize = 1;
  set.m_nColorFoldReduceThreshold = 255;

  set.m_strFileName = "SCAN0001.TIF";
  set.m_strDirectoryName = img::DefaultDocumentFolderPath();
  set.m_nFileType = 6;
  set.m_bAutoFileName = 1;

  set.m_nScanSpeed = m_rangeScanSpeed.m_nDefault;
  set.m_bAutoRewind = 1;
  set.m_nAutoLoadingDelay = IsScanModel(model) ? 30 : 15;
  set.m_nAutoEject = model >= 41 && model <= 45 ? 1 : 0;
  set.m_bFrontEdgeDetecting = 1;

  set.m_nDivideSize = 512;
}

// `preset` is a position in the list that GetPresetList built last, not a row of the preset table;
// without that list, or out of range, nothing changes. Unlike SetModel, this replaces all
// persistent values, the palette file and the file name included.
void CScanSettings::ResetToPreset(int model, int preset) {
  if (!m_pPresets || preset < 0 || preset >= m_nPresetCount) return;
  ScanSettingSet set;
  MakeDefaultSettingSet(model, set);
  const DocumentTypePreset& p = m_pPresets[preset];
  ApplyPreset(set, p);
  set.m_strDocumentTypeName = ScanStrings().Get(uint32_t(p.nNameId));
  set.m_strDirectoryName = m_strDataFolder;
  // Replaces the delay MakeDefaultSettingSet chose, by other model groups: 24, 25 and 50 get 15,
  // the remaining models from 18 to 65 get 30.
  const bool longDelay = (model >= 18 && model <= 23) || (model >= 26 && model <= 49) || (model >= 51 && model <= 65);
  set.m_nAutoLoadingDelay = longDelay ? 30 : 15;
  static_cast<ScanSettingValues&>(*this) = set;
}

// Builds for the given `model`, not for m_nModel, and keeps the row's order, which ResetToPreset
// then indexes. A model without a row gives null and a count of 0.
DocumentTypePreset* CScanSettings::GetPresetList(int model, int* count) {
  std::vector<DocumentTypePreset> presets;
  if (const ScannerModelInfo* row = GetModelRow(model)) {
    for (int i = 0; i < row->nPresetCount; ++i) presets.push_back(*GetPresetInfo(row->anPresets[i]));
  }
  DocumentTypePreset* list = StoreList(std::move(presets), m_pPresets, m_nPresetCount);
  if (count) *count = m_nPresetCount;
  return list;
}

std::string CScanSettings::GetPaperName(int paperRow) { return GetPaperRowName(paperRow); }

std::string CScanSettings::GetPresetName(int presetRow) { return GetPresetRowName(presetRow); }

ChoiceItem* CScanSettings::GetResolutionList(int* count) {
  std::vector<int> resolutions;
  if (const ScannerModelInfo* row = GetModelRow(m_nModel)) {
    resolutions.assign(row->anResolutions, row->anResolutions + row->nResolutionCount);
  }
  // Old firmware loses the last entry of the row, and the record's upper limit drops to 4800 as a
  // side effect. That limit changes only when this list is requested, so request it before
  // checking against m_nResolutionMax.
  if (m_bOldFirmware) {
    if (!resolutions.empty()) resolutions.pop_back();
    m_nResolutionMax = 4800;
  }
  const int qualityLimit = m_nOpticalResolution >= 1200 ? 1200 : 800;
  // The order of the tests decides. An adjustment scan settles it alone: 600 with 300, or with
  // 1200 on a 1200 optic. Halftone only rejects, so what passes still meets the next tests: with
  // rapid scan on, 300 passes the halftone test but then fails the 400 minimum. Quality 2 on a 600
  // optic keeps 300 to 800; quality 0 sets no bounds.
  auto kept = [&](int d) {
    if (!IsScanModel(m_nModel)) return true;
    if (m_bAdjustScan) return d == 600 || d == (m_nOpticalResolution >= 1200 ? 1200 : 300);
    if (m_nOutput == 1 && (d < 200 || d > 600)) return false;
    if (m_bRapidScanMode) return d >= 400 && d <= 600;
    if (m_bHasQualityResolution) {
      if (m_nScanQuality == 2) return d >= 300 && d <= qualityLimit;
      if (m_nScanQuality == 1) return d >= 50 && d <= qualityLimit;
    }
    return true;
  };
  std::vector<ChoiceItem> items;
  for (int d : resolutions) {
    if (kept(d)) items.push_back({plat::Format("%d", d), d});
  }
  ChoiceItem* list = StoreList(std::move(items), m_pResolutions, m_nResolutionCount);
  if (count) *count = m_nResolutionCount;
  return list;
}

ChoiceItem* CScanSettings::GetScanQualityList(int* count) {
  constexpr int kHighQuality = 0, kStandard = 1;
  const bool group1 = OneOf(m_nModel, {24, 25, 28, 29, 32, 33, 37, 39, 48, 51, 55});
  // The range also covers group1 models such as 28, so they are excluded here; otherwise the
  // group2 test below would let them keep every quality.
  const bool group2 = !group1 && m_nModel >= 26 && m_nModel <= 65;
  // Outside an adjustment scan, model 28 offers only the standard quality unless factory mode is
  // on, while model 30 keeps its whole row. An adjustment scan keeps high quality, and standard
  // only in factory mode.
  auto kept = [&](int code) {
    if (!group1 && !group2) return true;
    if (m_bAdjustScan) return code == kHighQuality || (m_bFactoryMode && code == kStandard);
    return m_bFactoryMode || group2 || code == kStandard;
  };
  std::vector<ChoiceItem> items;
  if (const ScannerModelInfo* row = GetModelRow(m_nModel)) {
    for (int i = 0; i < row->nQualityCount; ++i) {
      const int code = row->anQualities[i];
      if (kept(code)) items.push_back({GetScanQualityText(code), code});
    }
  }
  ChoiceItem* list = StoreList(std::move(items), m_pQualities, m_nQualityCount);
  if (count) *count = m_nQualityCount;
  return list;
}

ChoiceItem* CScanSettings::GetOutputTypeList(int* count) {
  // The first matching case decides. The adjustment test precedes the colour test, so code 5 stays
  // for an adjustment scan even when m_bHasColor is 0. Models 35 and 40 depend on
  // m_bColorByFirmware, which SetModel clears, so the list has to be rebuilt once that flag is
  // set.
  auto dropped = [&](int code) {
    if (!IsScanModel(m_nModel)) return false;
    if (m_bAdjustScan) return OneOf(code, {1, 3, 4, 6});
    if (!m_bHasColor && OneOf(code, {3, 4, 5, 6})) return true;
    if (m_nModel == 35 || m_nModel == 40) return m_bColorByFirmware ? code == 5 : OneOf(code, {3, 4, 5, 6});
    if (OneOf(m_nModel, {20, 21, 52, 54})) return code == 5;
    if (m_nModel == 45) return OneOf(code, {3, 4, 6});
    return false;
  };
  std::vector<ChoiceItem> items;
  if (const ScannerModelInfo* row = GetModelRow(m_nModel)) {
    for (int i = 0; i < row->nOutputCount; ++i) {
      const int code = row->anOutputs[i];
      if (!dropped(code)) items.push_back({GetOutputTypeText(code), code});
    }
  }
  ChoiceItem* list = StoreList(std::move(items), m_pOutputTypes, m_nOutputTypeCount);
  if (count) *count = m_nOutputTypeCount;
  return list;
}

// Returns an index into m_pPaperSizes, chosen by width alone. There is no limit on the distance,
// so even a poor match is returned; -1 means no list, a zero width or no entry that qualifies.
int CScanSettings::FindNearestPaperSize(int width, int series) {
  if (!m_pPaperSizes || m_nPaperSizeCount == 0 || width == 0) return -1;
  // The width arrives in 1/600 inch: 4961 gives 210.02 mm, which is nearest to a 210 mm paper.
  const double mm = width * 25.4 / 600;
  const bool bySeries = m_bHasSeriesDetect && series != kSeriesStandard;
  int best = -1;
  double bestDistance = 0;
  for (int i = 0; i < m_nPaperSizeCount; ++i) {
    const PaperSizeData& paper = m_pPaperSizes[i];
    // Automatic and user-defined entries are no candidates. The series narrows the search only
    // when the model detects it and the code is not the standard one.
    if (paper.bUserDefined || paper.bAutomatic || (bySeries && paper.nSeries != series)) continue;
    const double distance = std::fabs(paper.dWidth - mm);
    // The strict comparison keeps the earlier entry when two papers are equally near, so the order
    // of the list settles ties.
    if (best < 0 || distance < bestDistance) {
      best = i;
      bestDistance = distance;
    }
  }
  return best;
}

// The paper is remembered by its name, not by its row, and the scan area is left as it was.
void CScanSettings::SetPaperSize(int paperRow, int orientation) {
  m_strPaperSizeName = GetPaperName(paperRow);
  m_nOrientation = orientation;
}

int CScanSettings::GetOutputImageKind() {
  // Saving in full colour overrides the output type: palette output 6 then reports 4 instead of 2.
  // Outputs 0 and 1 end in the default case with 0.
  if (m_bSaveFullColor) return 4;
  switch (m_nOutput) {
    case 2:
      return 1;
    case 3:
    case 4:
    case 6:
      return 2;
    case 5:
      return 4;
    default:
      return 0;
  }
}

imgops::ColorModifyFileName* CScanSettings::GetColorModifyFileList(int* count) {
  int found = 0;
  std::vector<imgops::ColorModifyFileName> files = imgops::EnumColorModifyFiles(found, m_strColorFolder);
  // The record has no count member for this list, so a caller needs `count` to know its length. It
  // is taken from StoreList rather than from `found`, which keeps it 0 when the allocation fails.
  int stored = 0;
  imgops::ColorModifyFileName* list = StoreList(std::move(files), m_pColorModifyFileList, stored);
  if (count) *count = stored;
  return list;
}

// Pointer and count go together, so FindNearestPaperSize answers -1 until the list is built again.
void CScanSettings::FreePaperSizes() {
  m_pPaperSizes.reset();
  m_nPaperSizeCount = 0;
}

}  // namespace scan
