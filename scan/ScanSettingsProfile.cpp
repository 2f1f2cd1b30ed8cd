/*
 * Moves a scanner's settings between a CScanSettings object and a stored profile, under a section
 * name the caller picks. One table ties most stored values to their members, and loading and
 * saving both walk it, so a row added there is handled in both directions. Connection values,
 * printing, colour replacement and calibration are handled by hand or by a second table, and need
 * matching edits in the load and save methods. Loading fills gaps with defaults for the current
 * model or with fixed ones, and rebuilds the printer blocks from the named printer. Saving wraps
 * its writes in one batch and returns that batch's result.
 */
#include <iterator>
#include <string>

#include "platform/core/Format.h"
#include "platform/core/Profile.h"
#include "platform/print/PrintSystem.h"
#include "scan/ScanPrinter.h"
#include "scan/ScanSettings.h"
#include "scan/SettingFields.h"

namespace scan {
namespace {

// Each row gives a sub-section, a value name, how the value is stored and the member it belongs
// to. The kind must agree with the member's type, since it picks the accessor used on it; the m_b
// flags go through kInt like other integers. The names are storage keys: rename one and values
// saved under the old name are no longer found, so the default is loaded instead. An empty
// sub-section puts the value directly in the caller's section. Row order has no effect on the
// outcome as long as no two rows share a section and name.
const ValueField kProfileFields[] = {
    {"", "Document Type Name", FieldKind::kString, KELDA_FIELD_ADDR(m_strDocumentTypeName)},
    {"", "Output", FieldKind::kInt, KELDA_FIELD_ADDR(m_nOutput)},
    {"", "Paper Size Name", FieldKind::kString, KELDA_FIELD_ADDR(m_strPaperSizeName)},
    {"", "Orientation", FieldKind::kInt, KELDA_FIELD_ADDR(m_nOrientation)},
    {"", "Resolution", FieldKind::kInt, KELDA_FIELD_ADDR(m_nResolution)},
    {"", "Rapid Scan Mode", FieldKind::kInt, KELDA_FIELD_ADDR(m_bRapidScanMode)},
    {"", "Scan Quality", FieldKind::kInt, KELDA_FIELD_ADDR(m_nScanQuality)},
    {"\\Option", "Offset Left", FieldKind::kInt, KELDA_FIELD_ADDR(m_bOffsetLeft)},
    {"\\Option", "Offset Left Size", FieldKind::kSize, KELDA_FIELD_ADDR(m_dOffsetLeftSize)},
    {"\\Option", "Offset Top", FieldKind::kInt, KELDA_FIELD_ADDR(m_bOffsetTop)},
    {"\\Option", "Offset Top Size", FieldKind::kSize, KELDA_FIELD_ADDR(m_dOffsetTopSize)},
    {"\\Option", "Over Scan", FieldKind::kInt, KELDA_FIELD_ADDR(m_bOverScan)},
    {"\\Option", "Over Scan Size", FieldKind::kSize, KELDA_FIELD_ADDR(m_dOverScanSize)},
    {"\\Option", "Roll In", FieldKind::kInt, KELDA_FIELD_ADDR(m_bRollIn)},
    {"\\Option", "Roll In Size", FieldKind::kSize, KELDA_FIELD_ADDR(m_dRollInSize)},
    {"\\Option", "Scan Paper Size", FieldKind::kInt, KELDA_FIELD_ADDR(m_nScanPaperSize)},
    {"\\Option", "End Of Medium", FieldKind::kInt, KELDA_FIELD_ADDR(m_nEndOfMedium)},
    {"\\Option", "Rotate", FieldKind::kInt, KELDA_FIELD_ADDR(m_nRotate)},
    {"\\Option", "Mirror", FieldKind::kInt, KELDA_FIELD_ADDR(m_bMirror)},
    {"\\Option", "Invert", FieldKind::kInt, KELDA_FIELD_ADDR(m_bInvert)},
    {"\\Option", "Paper Thickness", FieldKind::kInt, KELDA_FIELD_ADDR(m_nPaperThickness)},
    {"\\Option", "Black Enhance", FieldKind::kInt, KELDA_FIELD_ADDR(m_bBlackEnhance)},
    {"\\Option", "Joint Adjust", FieldKind::kInt, KELDA_FIELD_ADDR(m_bJointAdjust)},
    {"\\Option", "Scan Paper End", FieldKind::kInt, KELDA_FIELD_ADDR(m_bScanPaperEnd)},
    {"", "Halftone Type", FieldKind::kInt, KELDA_FIELD_ADDR(m_nHalftoneType)},
    {"", "Adaptive Threshold", FieldKind::kInt, KELDA_FIELD_ADDR(m_bAdaptiveThreshold)},
    {"", "Dark Enhancement", FieldKind::kInt, KELDA_FIELD_ADDR(m_bDarkEnhancement)},
    {"", "Edge Sharpening", FieldKind::kInt, KELDA_FIELD_ADDR(m_bEdgeSharpening)},
    {"", "Negative Document", FieldKind::kInt, KELDA_FIELD_ADDR(m_bNegativeDocument)},
    {"", "Reverse Document", FieldKind::kInt, KELDA_FIELD_ADDR(m_bReverseDocument)},
    {"", "Auto Deskew", FieldKind::kInt, KELDA_FIELD_ADDR(m_bAutoDeskew)},
    {"", "Auto Despeckle", FieldKind::kInt, KELDA_FIELD_ADDR(m_bAutoDespeckle)},
    {"", "Auto Despeckle Size", FieldKind::kInt, KELDA_FIELD_ADDR(m_nAutoDespeckleSize)},
    {"", "Threshold", FieldKind::kInt, KELDA_FIELD_ADDR(m_nThreshold)},
    {"", "Contrast", FieldKind::kInt, KELDA_FIELD_ADDR(m_nContrast)},
    {"", "Variability", FieldKind::kInt, KELDA_FIELD_ADDR(m_nVariability)},
    {"", "Brightness", FieldKind::kInt, KELDA_FIELD_ADDR(m_nBrightness)},
    {"", "White Level", FieldKind::kInt, KELDA_FIELD_ADDR(m_nWhiteLevel)},
    {"", "Black Level", FieldKind::kInt, KELDA_FIELD_ADDR(m_nBlackLevel)},
    {"", "Gray Balance", FieldKind::kInt, KELDA_FIELD_ADDR(m_bGrayBalance)},
    {"", "Gray Brightness", FieldKind::kInt, KELDA_FIELD_ADDR(m_nGrayBrightness)},
    {"", "Gray Contrast", FieldKind::kInt, KELDA_FIELD_ADDR(m_nGrayContrast)},
    {"", "Gray Gamma", FieldKind::kInt, KELDA_FIELD_ADDR(m_nGrayGamma)},
    {"", "Gray White Level", FieldKind::kInt, KELDA_FIELD_ADDR(m_nGrayWhiteLevel)},
    {"", "Gray Black Level", FieldKind::kInt, KELDA_FIELD_ADDR(m_nGrayBlackLevel)},
    {"", "Gray Edge Sharpening", FieldKind::kInt, KELDA_FIELD_ADDR(m_bGrayEdgeSharpening)},
    {"", "Gray Auto Deskew", FieldKind::kInt, KELDA_FIELD_ADDR(m_bGrayAutoDeskew)},
    {"", "Gray Auto Despeckle", FieldKind::kInt, KELDA_FIELD_ADDR(m_bGrayAutoDespeckle)},
    {"", "Gray Auto Despeckle Size", FieldKind::kInt, KELDA_FIELD_ADDR(m_nGrayAutoDespeckleSize)},
    {"", "Gray Gray Balance", FieldKind::kInt, KELDA_FIELD_ADDR(m_bGrayGrayBalance)},
    {"", "Reduction Method", FieldKind::kInt, KELDA_FIELD_ADDR(m_nReductionMethod)},
    {"", "Color Palette File", FieldKind::kString, KELDA_FIELD_ADDR(m_strColorPaletteFile)},
    {"", "Color Number", FieldKind::kInt, KELDA_FIELD_ADDR(m_nColorNumber)},
    {"", "Color Brightness Red", FieldKind::kInt, KELDA_FIELD_ADDR(m_anColorBrightness[0])},
    {"", "Color Brightness Green", FieldKind::kInt, KELDA_FIELD_ADDR(m_anColorBrightness[1])},
    {"", "Color Brightness Blue", FieldKind::kInt, KELDA_FIELD_ADDR(m_anColorBrightness[2])},
    {"", "Color Contrast Red", FieldKind::kInt, KELDA_FIELD_ADDR(m_anColorContrast[0])},
    {"", "Color Contrast Green", FieldKind::kInt, KELDA_FIELD_ADDR(m_anColorContrast[1])},
    {"", "Color Contrast Blue", FieldKind::kInt, KELDA_FIELD_ADDR(m_anColorContrast[2])},
    {"", "Color Gamma Red", FieldKind::kInt, KELDA_FIELD_ADDR(m_anColorGamma[0])},
    {"", "Color Gamma Green", FieldKind::kInt, KELDA_FIELD_ADDR(m_anColorGamma[1])},
    {"", "Color Gamma Blue", FieldKind::kInt, KELDA_FIELD_ADDR(m_anColorGamma[2])},
    {"", "White Point Red", FieldKind::kInt, KELDA_FIELD_ADDR(m_anWhitePoint[0])},
    {"", "White Point Green", FieldKind::kInt, KELDA_FIELD_ADDR(m_anWhitePoint[1])},
    {"", "White Point Blue", FieldKind::kInt, KELDA_FIELD_ADDR(m_anWhitePoint[2])},
    {"", "Black Point Red", FieldKind::kInt, KELDA_FIELD_ADDR(m_anBlackPoint[0])},
    {"", "Black Point Green", FieldKind::kInt, KELDA_FIELD_ADDR(m_anBlackPoint[1])},
    {"", "Black Point Blue", FieldKind::kInt, KELDA_FIELD_ADDR(m_anBlackPoint[2])},
    {"", "Color Modify", FieldKind::kInt, KELDA_FIELD_ADDR(m_bColorModify)},
    {"", "Palette Save", FieldKind::kInt, KELDA_FIELD_ADDR(m_bPaletteSave)},
    {"", "Save Palette File", FieldKind::kString, KELDA_FIELD_ADDR(m_strSavePaletteFile)},
    {"", "Express", FieldKind::kInt, KELDA_FIELD_ADDR(m_bExpress)},
    {"", "Color Edge Sharpening", FieldKind::kInt, KELDA_FIELD_ADDR(m_bColorEdgeSharpening)},
    {"", "Specify Modify File", FieldKind::kInt, KELDA_FIELD_ADDR(m_bSpecifyModifyFile)},
    {"", "Color Modify File", FieldKind::kString, KELDA_FIELD_ADDR(m_strColorModifyFile)},
    {"", "Color Moire Radius", FieldKind::kInt, KELDA_FIELD_ADDR(m_nColorMoireRadius)},
    {"", "Color Moire Threshold", FieldKind::kInt, KELDA_FIELD_ADDR(m_nColorMoireThreshold)},
    {"", "Color Moire Reduction", FieldKind::kInt, KELDA_FIELD_ADDR(m_bColorMoireReduction)},
    {"", "Color Auto Deskew", FieldKind::kInt, KELDA_FIELD_ADDR(m_bColorAutoDeskew)},
    {"", "Color Auto Despeckle", FieldKind::kInt, KELDA_FIELD_ADDR(m_bColorAutoDespeckle)},
    {"", "Color Auto Despeckle Size", FieldKind::kInt, KELDA_FIELD_ADDR(m_nColorAutoDespeckleSize)},
    {"", "Color Fold Reduce Threshold", FieldKind::kInt, KELDA_FIELD_ADDR(m_nColorFoldReduceThreshold)},
    {"", "Color Fold Reduce Strength", FieldKind::kInt, KELDA_FIELD_ADDR(m_nColorFoldReduceStrength)},
    {"", "Color Space", FieldKind::kInt, KELDA_FIELD_ADDR(m_nColorSpace)},
    {"", "File Name", FieldKind::kString, KELDA_FIELD_ADDR(m_strFileName)},
    {"", "Directory Name", FieldKind::kString, KELDA_FIELD_ADDR(m_strDirectoryName)},
    {"", "File Type", FieldKind::kInt, KELDA_FIELD_ADDR(m_nFileType)},
    {"", "Auto File Name", FieldKind::kInt, KELDA_FIELD_ADDR(m_bAutoFileName)},
    {"", "Direct File Save", FieldKind::kInt, KELDA_FIELD_ADDR(m_bDirectFileSave)},
    {"", "Save Full Color", FieldKind::kInt, KELDA_FIELD_ADDR(m_bSaveFullColor)},
    {"\\Option", "Scan Speed", FieldKind::kInt, KELDA_FIELD_ADDR(m_nScanSpeed)},
    {"\\Option", "Scan Draft", FieldKind::kInt, KELDA_FIELD_ADDR(m_bScanDraft)},
    {"\\Option", "Auto Rewind", FieldKind::kInt, KELDA_FIELD_ADDR(m_bAutoRewind)},
    {"\\Option", "Manual Loading", FieldKind::kInt, KELDA_FIELD_ADDR(m_bManualLoading)},
    {"\\Option", "Auto Loading Delay", FieldKind::kInt, KELDA_FIELD_ADDR(m_nAutoLoadingDelay)},
    {"\\Option", "Auto Eject", FieldKind::kInt, KELDA_FIELD_ADDR(m_nAutoEject)},
    {"\\Option", "Batch Scan", FieldKind::kInt, KELDA_FIELD_ADDR(m_bBatchScan)},
    {"\\Option", "Continue Scan", FieldKind::kInt, KELDA_FIELD_ADDR(m_bContinueScan)},
    {"\\Option", "Move Speed", FieldKind::kInt, KELDA_FIELD_ADDR(m_nMoveSpeed)},
    {"\\Option", "Calibration", FieldKind::kInt, KELDA_FIELD_ADDR(m_bCalibration)},
    {"\\Option", "Front Edge Detecting", FieldKind::kInt, KELDA_FIELD_ADDR(m_bFrontEdgeDetecting)},
    {"\\Mail", "Send Mail", FieldKind::kInt, KELDA_FIELD_ADDR(m_bSendMail)},
    {"\\Mail", "Mail Address", FieldKind::kString, KELDA_FIELD_ADDR(m_strMailAddress)},
    {"\\Mail", "Divide Size", FieldKind::kInt, KELDA_FIELD_ADDR(m_nDivideSize)},
};

// Sizes were once stored as integers; those still load, as millimetres.
constexpr int kNoIntegerSize = -9999;

// Reads a size in either stored form. The integer is tried first with a marker as its default, so
// getting the marker back means there is no integer and the text form is read instead. A stored
// integer 12 returns 12.0 without any parsing.
double ReadSize(const plat::Profile& profile, const std::string& section, const char* name, double def) {
  const int old = profile.GetInt(section, name, kNoIntegerSize);
  // A stored integer equal to the marker, -9999, can't be told from a missing one and also falls
  // through to the text form.
  if (old != kNoIntegerSize) return old;
  // The default is used twice: formatted as the text for a value that is absent, and passed to
  // ParseSize as its own default. An absent value therefore takes the same parsing path as a
  // stored one.
  return ParseSize(profile.GetString(section, name, FormatSize(def)), def);
}

// Loading and saving both build their names from these two patterns, so they can't drift apart.
// The first gives value names, "Custom Color 0" to "Custom Color 15". The second starts with a
// backslash because it is appended to a section path, making one sub-section per list entry.
const char* const kCustomColor = "Custom Color %d";
const char* const kItem = "\\Item%d";

// Pairs a stored name with a member pointer, so one loop can read or write the member on whichever
// object is being handled. Only int members fit.
struct CalibrationValue {
  const char* name;
  int CScanSettings::*member;
};

// These values share the "\\Option" sub-section with rows of kProfileFields, so a name added here
// must not already be used there. They are kept apart because their default is a plain 0 and not
// the model's default.
const CalibrationValue kCalibration[] = {
    {"Measured Distance", &CScanSettings::m_nMeasuredDistance},
    {"Expected Distance", &CScanSettings::m_nExpectedDistance},
    {"Tilt Divergence", &CScanSettings::m_nTiltDivergence},
    {"Tilt Length", &CScanSettings::m_nTiltLength},
    {"Left Sensor Joint", &CScanSettings::m_nLeftSensorJoint},
    {"Right Sensor Joint", &CScanSettings::m_nRightSensorJoint},
    {"Trapezoid Left Length", &CScanSettings::m_nTrapezoidLeftLength},
    {"Trapezoid Right Length", &CScanSettings::m_nTrapezoidRightLength},
    {"Trapezoid Width", &CScanSettings::m_nTrapezoidWidth},
};

}  // namespace

// The span points at an array with static lifetime, so it stays valid for the whole run. It covers
// the table rows only: connection, printing, colour list and calibration values are not in it.
std::span<const ValueField> ProfileFields() { return kProfileFields; }

// Overwrites the settings in place, and a value missing from the profile normally takes its
// default, not the member's earlier content. m_nModel is the exception that must be right
// beforehand: it is read here to choose the defaults and is not itself loaded. No failure is
// reported to the caller.
void CScanSettings::LoadFromProfile(const plat::Profile& profile, const std::string& section) {
  ScanSettingSet defaults;
  // Must come before the table loop, which reads its fallback values out of this set.
  MakeDefaultSettingSet(m_nModel, defaults);
  const std::string& s = section;
  m_bAutoScsiDetect = profile.GetInt(s, "Auto SCSI Detect", 1);
  m_nScsiId = profile.GetInt(s, "SCSI ID", 5);
  m_bTwainContinueScan = profile.GetInt(s, "Twain Continue Scan", 0);
  m_strIpAddress = profile.GetString(s, "IP Address", "");
  m_strScannerName = profile.GetString(s, "Scanner Name", "");
  // Here -1 means "not stored", and the member then keeps the value it had before the call. A
  // stored -1 has the same effect.
  const int transport = profile.GetInt(s, "Interface", -1);
  if (transport != -1) m_nInterface = transport;
  m_bNetworkConnect = profile.GetInt(s, "Network Connect", 0);
  m_nAddress = profile.GetInt(s, "Address", 0);
  for (int i = 0; i < 6; ++i) {
    // Keeps the low eight bits, so a stored number outside a byte's range still gives a defined
    // byte: 0x1FF becomes 0xFF, and 256 becomes 0.
    m_abNodeAddress[i] = BYTE(profile.GetInt(s, plat::Format("Node Address %d", i), 0) & 0xFF);
  }

  for (const ValueField& field : kProfileFields) {
    // The table's sub-sections carry their own leading backslash, so joining is plain appending:
    // "\\Option" gives a child section, and an empty string leaves the caller's section.
    const std::string sub = s + field.section;
    switch (field.kind) {
      case FieldKind::kInt:
        // The same row addresses the member in both objects, so the fallback is always the
        // matching field of the default set.
        field.Int(*this) = profile.GetInt(sub, field.name, field.Int(defaults));
        break;
      case FieldKind::kSize:
        field.Size(*this) = ReadSize(profile, sub, field.name, field.Size(defaults));
        break;
      case FieldKind::kString:
        field.String(*this) = profile.GetString(sub, field.name, field.String(defaults));
        break;
    }
  }

  const std::string print = s + "\\Print";
  std::string defaultPrinter;
  // There may be no default printer. The name then stays empty, and that is the fallback when the
  // profile names no printer either.
  if (const std::optional<plat::PrintDestination> d = plat::ThePrintSystem().Default()) defaultPrinter = d->Name();
  m_strPrinter = profile.GetString(print, "Printer", defaultPrinter);
  m_nPrintPaperSize = profile.GetInt(print, "Paper Size", 0);
  m_nScale = profile.GetInt(print, "Scale", 100);
  m_bScaleFit = profile.GetInt(print, "Scale Fit", 0);
  m_nCopies = profile.GetInt(print, "Copies", 1);
  m_bOffsetCenter = profile.GetInt(print, "Offset Center", 1);
  // Print offsets go through ReadSize as well, so both the integer and the text form are accepted
  // here.
  m_dPrintOffsetLeft = ReadSize(profile, print, "Offset Left Size", 0);
  m_dPrintOffsetTop = ReadSize(profile, print, "Offset Top Size", 0);
  // The printer's blocks: its names, and its settings merged with the stored ones. A stored
  // block that does not hold what its sizes say is not used (the printer's defaults are).
  m_hDevNames.reset();
  // Both blocks are dropped before the lookup, so if no information is found for the printer they
  // stay empty and don't keep describing the one loaded earlier.
  m_hDevMode.reset();
  if (const std::unique_ptr<PrinterInfo> info = GetPrinterInfo(m_strPrinter.c_str())) {
    std::optional<plat::PrintMode> stored;
    if (const auto bytes = profile.GetBinary(print, "DevMode")) stored = plat::PrintMode::FromBytes(*bytes);
    SetDevNames(info->driverName.c_str(), m_strPrinter.c_str(), info->portName.c_str());
    // The pointer refers to the local optional, which outlives this call. Null stands for "nothing
    // usable stored", whether the value was absent or FromBytes turned it down.
    CreateDevMode(m_strPrinter.c_str(), stored ? &*stored : nullptr);
  }

  const std::string colors = s + "\\ColorOperate";
  for (int i = 0; i < 16; ++i) {
    m_anCustomColors[i] = COLORREF(profile.GetInt(colors, plat::Format(kCustomColor, i), 0));
  }
  // A missing, zero or negative count makes the loop below run no times, leaving the list empty.
  // Clearing the list first keeps a second load from appending to the entries of the first.
  const int count = profile.GetInt(colors, "Count", 0);
  m_aColorModify.RemoveAll();
  // The count alone is not trusted: the entries end at the first one that is not there.
  for (int i = 0; i < count; ++i) {
    const std::string item = colors + plat::Format(kItem, i);
    // An entry counts as present if its section holds at least one value. With a count of 5 but
    // only Item0 to Item2 stored, three entries are loaded; anything after a gap is not reached.
    if (profile.ValueNames(item).empty()) break;
    // The two spaces in "After  Color" are part of the stored name and match the one used when
    // saving. Tidying them in one place only would make this colour load as 0.
    m_aColorModify.Add({COLORREF(profile.GetInt(item, "Before Color", 0)),
                        COLORREF(profile.GetInt(item, "After  Color", 0)), profile.GetInt(item, "Range", 0)});
  }
  m_bModifyOtherColor = profile.GetInt(colors, "Modify Other Color", 0);
  m_bColorRangeAll = profile.GetInt(colors, "Color Range All", 0);
  // The fallback is white, unlike the other colours here, which fall back to 0.
  m_clrOtherColor = COLORREF(profile.GetInt(colors, "Other Color", 0xFFFFFF));

  const std::string option = s + "\\Option";
  for (const CalibrationValue& value : kCalibration) this->*value.member = profile.GetInt(option, value.name, 0);
}

// Writes the same names and sections that LoadFromProfile reads; a name changed in one must change
// in the other. m_nModel is not written, so whoever loads the section has to set it again first.
bool CScanSettings::SaveToProfile(plat::Profile& profile, const std::string& section) {
  // Each BeginBatch needs its EndBatch, which sits at the very end. An early return added between
  // them would leave the batch open.
  profile.BeginBatch();
  const std::string& s = section;
  profile.WriteInt(s, "Auto SCSI Detect", m_bAutoScsiDetect);
  profile.WriteInt(s, "SCSI ID", m_nScsiId);
  profile.WriteInt(s, "Twain Continue Scan", m_bTwainContinueScan);
  profile.WriteString(s, "IP Address", m_strIpAddress);
  profile.WriteString(s, "Scanner Name", m_strScannerName);
  profile.WriteInt(s, "Interface", m_nInterface);
  profile.WriteInt(s, "Network Connect", m_bNetworkConnect);
  profile.WriteInt(s, "Address", m_nAddress);
  for (int i = 0; i < 6; ++i) profile.WriteInt(s, plat::Format("Node Address %d", i), m_abNodeAddress[i]);

  for (const ValueField& field : kProfileFields) {
    const std::string sub = s + field.section;
    switch (field.kind) {
      case FieldKind::kInt:
        profile.WriteInt(sub, field.name, field.Int(*this));
        break;
      case FieldKind::kSize:
        // Sizes are written as text, which ReadSize reads back through ParseSize. Writing them
        // with WriteInt would cut off the fraction.
        profile.WriteString(sub, field.name, FormatSize(field.Size(*this)));
        break;
      case FieldKind::kString:
        profile.WriteString(sub, field.name, field.String(*this));
        break;
    }
  }

  const std::string print = s + "\\Print";
  profile.WriteString(print, "Printer", m_strPrinter);
  profile.WriteInt(print, "Paper Size", m_nPrintPaperSize);
  profile.WriteInt(print, "Scale", m_nScale);
  profile.WriteInt(print, "Scale Fit", m_bScaleFit);
  profile.WriteInt(print, "Copies", m_nCopies);
  profile.WriteInt(print, "Offset Center", m_bOffsetCenter);
  profile.WriteString(print, "Offset Left Size", FormatSize(m_dPrintOffsetLeft));
  profile.WriteString(print, "Offset Top Size", FormatSize(m_dPrintOffsetTop));
  // The block can be empty, for example after loading with a printer that was not found, so it is
  // tested before being dereferenced. In that case this call writes no "DevMode" value.
  if (m_hDevMode) profile.WriteBinary(print, "DevMode", m_hDevMode->ToBytes());

  const std::string colors = s + "\\ColorOperate";
  for (int i = 0; i < 16; ++i) profile.WriteInt(colors, plat::Format(kCustomColor, i), int(m_anCustomColors[i]));
  // The count is what ends the list on the next load, because item sections beyond it are not
  // removed here. If five entries were stored and two are saved now, Item2 to Item4 are left
  // alone, and loading stops after Item1.
  const int count = int(m_aColorModify.GetSize());
  profile.WriteInt(colors, "Count", count);
  for (int i = 0; i < count; ++i) {
    const std::string item = colors + plat::Format(kItem, i);
    const imgops::ColorModifyData& entry = m_aColorModify[i];
    // Colours are stored as int and cast back to COLORREF on loading.
    profile.WriteInt(item, "Before Color", int(entry.crBefore));
    profile.WriteInt(item, "After  Color", int(entry.crAfter));
    profile.WriteInt(item, "Range", entry.nRange);
  }
  profile.WriteInt(colors, "Modify Other Color", m_bModifyOtherColor);
  profile.WriteInt(colors, "Color Range All", m_bColorRangeAll);
  profile.WriteInt(colors, "Other Color", int(m_clrOtherColor));

  const std::string option = s + "\\Option";
  for (const CalibrationValue& value : kCalibration) profile.WriteInt(option, value.name, this->*value.member);
  // The individual writes are not checked one by one; the caller learns the outcome only from this
  // result.
  return profile.EndBatch();
}

}  // namespace scan
