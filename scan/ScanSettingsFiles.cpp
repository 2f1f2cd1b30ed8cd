/*
 * Moves scan settings between a CScanSettings object and private-profile files: one file per named
 * settings set in a folder per model, and one paper-size section per model name in
 * m_strProgramCfg. Tables of ValueField rows drive both writing and reading, so a key's section,
 * name, type and condition are stated once. Each operation points m_strIniPath at its file, goes
 * through the Ini helpers and clears the path again, while InBatch lets those helpers share one
 * PrivateProfile. ReadDocumentTypeFiles must fill m_pDocumentTypes before ApplyDocumentType can
 * copy an entry into the live settings, and GetPaperSizeList must build m_pPaperSizes before
 * WritePaperSizes can save it.
 */
#include <algorithm>
#include <array>
#include <cctype>
#include <filesystem>
#include <span>
#include <system_error>
#include <vector>

#include "platform/core/Format.h"
#include "platform/core/KnownFolders.h"
#include "platform/core/PrivateProfile.h"
#include "scan/ModelCapabilities.h"
#include "scan/PaperTable.h"
#include "scan/Presets.h"
#include "scan/ScanSettings.h"
#include "scan/ScanStrings.h"
#include "scan/SettingFields.h"

namespace scan {
namespace {

// Turns a flag member into a plain function, so that a table row can hold it as its condition;
// each flag used gets its own instantiation.
template <BOOL CScanSettings::*flag>
bool Has(const CScanSettings& s) {
  return s.*flag != 0;
}

// Either flag brings in both balance keys. ApplyDocumentType copies the two values under the same
// either-or condition, so the two places must change together.
bool HasBalance(const CScanSettings& s) { return s.m_bHasGrayBalance || s.m_bHasGrayGrayBalance; }

// Keys of the settings-set files, per section in the order written.
const ValueField kDocumentFields[] = {
    {"DocumentInfo", "Orientation", FieldKind::kInt, KELDA_FIELD_ADDR(m_nOrientation), nullptr, false},
    {"DocumentInfo", "Resolution", FieldKind::kInt, KELDA_FIELD_ADDR(m_nResolution), nullptr, false},
    {"DocumentInfo", "RapidScanMode", FieldKind::kInt, KELDA_FIELD_ADDR(m_bRapidScanMode),
     Has<&CScanSettings::m_bHasRapidScan>, false},
    {"DocumentInfo", "ScanQuality", FieldKind::kInt, KELDA_FIELD_ADDR(m_nScanQuality),
     Has<&CScanSettings::m_bHasQualityResolution>, false},
    {"DocumentInfo", "OffsetLeft", FieldKind::kInt, KELDA_FIELD_ADDR(m_bOffsetLeft), Has<&CScanSettings::m_bHasOffset>,
     false},
    {"DocumentInfo", "OffsetLeftSize", FieldKind::kSize, KELDA_FIELD_ADDR(m_dOffsetLeftSize),
     Has<&CScanSettings::m_bHasOffset>, false},
    {"DocumentInfo", "OffsetTop", FieldKind::kInt, KELDA_FIELD_ADDR(m_bOffsetTop), Has<&CScanSettings::m_bHasOffset>,
     false},
    {"DocumentInfo", "OffsetTopSize", FieldKind::kSize, KELDA_FIELD_ADDR(m_dOffsetTopSize),
     Has<&CScanSettings::m_bHasOffset>, false},
    {"DocumentInfo", "OverScan", FieldKind::kInt, KELDA_FIELD_ADDR(m_bOverScan), Has<&CScanSettings::m_bHasOverScan>,
     false},
    {"DocumentInfo", "OverScanSize", FieldKind::kSize, KELDA_FIELD_ADDR(m_dOverScanSize),
     Has<&CScanSettings::m_bHasOverScan>, false},
    {"DocumentInfo", "RollIn", FieldKind::kInt, KELDA_FIELD_ADDR(m_bRollIn), Has<&CScanSettings::m_bHasRollIn>, false},
    {"DocumentInfo", "RollInSize", FieldKind::kSize, KELDA_FIELD_ADDR(m_dRollInSize), Has<&CScanSettings::m_bHasRollIn>,
     false},
    {"DocumentInfo", "ScanPaperSize", FieldKind::kInt, KELDA_FIELD_ADDR(m_nScanPaperSize), nullptr, false},
    {"DocumentInfo", "EndOfMedium", FieldKind::kInt, KELDA_FIELD_ADDR(m_nEndOfMedium), nullptr, false},
    {"DocumentInfo", "Rotate", FieldKind::kInt, KELDA_FIELD_ADDR(m_nRotate), nullptr, false},
    {"DocumentInfo", "Mirror", FieldKind::kInt, KELDA_FIELD_ADDR(m_bMirror), nullptr, false},
    {"DocumentInfo", "Invert", FieldKind::kInt, KELDA_FIELD_ADDR(m_bInvert), nullptr, false},
    {"DocumentInfo", "PaperType", FieldKind::kInt, KELDA_FIELD_ADDR(m_nPaperThickness),
     Has<&CScanSettings::m_bHasPaperThickness>, true},
    {"DocumentInfo", "BlackEnhance", FieldKind::kInt, KELDA_FIELD_ADDR(m_bBlackEnhance),
     Has<&CScanSettings::m_bHasBlackEnhance>, true},
    {"DocumentInfo", "JointAdjust", FieldKind::kInt, KELDA_FIELD_ADDR(m_bJointAdjust),
     Has<&CScanSettings::m_bHasJointAdjust>, true},
    {"DocumentInfo", "ScanPaperEnd", FieldKind::kInt, KELDA_FIELD_ADDR(m_bScanPaperEnd),
     Has<&CScanSettings::m_bHasScanPaperEnd>, true},
};

// In each row the function pointer is the condition under which the key is written, null meaning
// unconditionally, and the last value makes the reader take the key even when that condition
// fails. The key names are the file format and differ from the members in places (m_nThreshold is
// stored as EdgeAdjustment), so renaming a key orphans the values in existing files.
const ValueField kScanHeadFields[] = {
    {"ScanSettings", "Output", FieldKind::kInt, KELDA_FIELD_ADDR(m_nOutput), nullptr, false},
    {"ScanSettings", "Halftone", FieldKind::kInt, KELDA_FIELD_ADDR(m_nHalftoneType), nullptr, false},
    {"ScanSettings", "Intensity", FieldKind::kInt, KELDA_FIELD_ADDR(m_nBrightness), nullptr, false},
    {"ScanSettings", "IntensityCorrection", FieldKind::kInt, KELDA_FIELD_ADDR(m_nContrast), nullptr, false},
    {"ScanSettings", "EdgeAdjustment", FieldKind::kInt, KELDA_FIELD_ADDR(m_nThreshold), nullptr, false},
    {"ScanSettings", "GrayBrightness", FieldKind::kInt, KELDA_FIELD_ADDR(m_nGrayBrightness), nullptr, false},
    {"ScanSettings", "GrayContrast", FieldKind::kInt, KELDA_FIELD_ADDR(m_nGrayContrast), nullptr, false},
    {"ScanSettings", "GrayGamma", FieldKind::kInt, KELDA_FIELD_ADDR(m_nGrayGamma), nullptr, false},
    {"ScanSettings", "WhiteLevel", FieldKind::kInt, KELDA_FIELD_ADDR(m_nGrayWhiteLevel), nullptr, false},
    {"ScanSettings", "BlackLevel", FieldKind::kInt, KELDA_FIELD_ADDR(m_nGrayBlackLevel), nullptr, false},
    {"ScanSettings", "GrayEdgeSharpening", FieldKind::kInt, KELDA_FIELD_ADDR(m_bGrayEdgeSharpening), nullptr, false},
};

// Colour models carry the colour group; monochrome ones only the moire values.
const ValueField kColorScanFields[] = {
    {"ScanSettings", "ReductionMethod", FieldKind::kInt, KELDA_FIELD_ADDR(m_nReductionMethod), nullptr, false},
    {"ScanSettings", "ColorPaletteFile", FieldKind::kString, KELDA_FIELD_ADDR(m_strColorPaletteFile), nullptr, false},
    {"ScanSettings", "ColorNumber", FieldKind::kInt, KELDA_FIELD_ADDR(m_nColorNumber), nullptr, false},
    {"ScanSettings", "ColorBrightnessRed", FieldKind::kInt, KELDA_FIELD_ADDR(m_anColorBrightness[0]), nullptr, false},
    {"ScanSettings", "ColorBrightnessGreen", FieldKind::kInt, KELDA_FIELD_ADDR(m_anColorBrightness[1]), nullptr, false},
    {"ScanSettings", "ColorBrightnessBlue", FieldKind::kInt, KELDA_FIELD_ADDR(m_anColorBrightness[2]), nullptr, false},
    {"ScanSettings", "ColorContrastRed", FieldKind::kInt, KELDA_FIELD_ADDR(m_anColorContrast[0]), nullptr, false},
    {"ScanSettings", "ColorContrastGreen", FieldKind::kInt, KELDA_FIELD_ADDR(m_anColorContrast[1]), nullptr, false},
    {"ScanSettings", "ColorContrastBlue", FieldKind::kInt, KELDA_FIELD_ADDR(m_anColorContrast[2]), nullptr, false},
    {"ScanSettings", "ColorGammaRed", FieldKind::kInt, KELDA_FIELD_ADDR(m_anColorGamma[0]), nullptr, false},
    {"ScanSettings", "ColorGammaGreen", FieldKind::kInt, KELDA_FIELD_ADDR(m_anColorGamma[1]), nullptr, false},
    {"ScanSettings", "ColorGammaBlue", FieldKind::kInt, KELDA_FIELD_ADDR(m_anColorGamma[2]), nullptr, false},
    {"ScanSettings", "WhitePointRed", FieldKind::kInt, KELDA_FIELD_ADDR(m_anWhitePoint[0]), nullptr, false},
    {"ScanSettings", "WhitePointGreen", FieldKind::kInt, KELDA_FIELD_ADDR(m_anWhitePoint[1]), nullptr, false},
    {"ScanSettings", "WhitePointBlue", FieldKind::kInt, KELDA_FIELD_ADDR(m_anWhitePoint[2]), nullptr, false},
    {"ScanSettings", "BlackPointRed", FieldKind::kInt, KELDA_FIELD_ADDR(m_anBlackPoint[0]), nullptr, false},
    {"ScanSettings", "BlackPointGreen", FieldKind::kInt, KELDA_FIELD_ADDR(m_anBlackPoint[1]), nullptr, false},
    {"ScanSettings", "BlackPointBlue", FieldKind::kInt, KELDA_FIELD_ADDR(m_anBlackPoint[2]), nullptr, false},
    {"ScanSettings", "ColorModify", FieldKind::kInt, KELDA_FIELD_ADDR(m_bColorModify), nullptr, false},
    {"ScanSettings", "Express", FieldKind::kInt, KELDA_FIELD_ADDR(m_bExpress), nullptr, false},
    {"ScanSettings", "ColorEdgeSharpening", FieldKind::kInt, KELDA_FIELD_ADDR(m_bColorEdgeSharpening), nullptr, false},
    {"ScanSettings", "PaletteSave", FieldKind::kInt, KELDA_FIELD_ADDR(m_bPaletteSave), nullptr, false},
    {"ScanSettings", "SavePaletteFile", FieldKind::kString, KELDA_FIELD_ADDR(m_strSavePaletteFile), nullptr, false},
    {"ScanSettings", "SpecifyColorModify", FieldKind::kInt, KELDA_FIELD_ADDR(m_bSpecifyModifyFile), nullptr, false},
    {"ScanSettings", "ColorModifyFile", FieldKind::kString, KELDA_FIELD_ADDR(m_strColorModifyFile), nullptr, false},
    {"ScanSettings", "ColorMoireRadius", FieldKind::kInt, KELDA_FIELD_ADDR(m_nColorMoireRadius), nullptr, false},
    {"ScanSettings", "ColorMoireThreshold", FieldKind::kInt, KELDA_FIELD_ADDR(m_nColorMoireThreshold), nullptr, false},
    {"ScanSettings", "ColorMoireReduction", FieldKind::kInt, KELDA_FIELD_ADDR(m_bColorMoireReduction), nullptr, false},
    {"ScanSettings", "BiWhiteLevel", FieldKind::kInt, KELDA_FIELD_ADDR(m_nWhiteLevel),
     Has<&CScanSettings::m_bHasLevels>, false},
    {"ScanSettings", "BiBlackLevel", FieldKind::kInt, KELDA_FIELD_ADDR(m_nBlackLevel),
     Has<&CScanSettings::m_bHasLevels>, false},
    {"ScanSettings", "GrayAutoDeskew", FieldKind::kInt, KELDA_FIELD_ADDR(m_bGrayAutoDeskew),
     Has<&CScanSettings::m_bHasGrayAutoDeskew>, false},
    {"ScanSettings", "ColorAutoDeskew", FieldKind::kInt, KELDA_FIELD_ADDR(m_bColorAutoDeskew),
     Has<&CScanSettings::m_bHasColorAutoDeskew>, false},
    {"ScanSettings", "GrayAutoDespeckle", FieldKind::kInt, KELDA_FIELD_ADDR(m_bGrayAutoDespeckle),
     Has<&CScanSettings::m_bHasGrayAutoDespeckle>, false},
    {"ScanSettings", "GrayAutoDespeckleSize", FieldKind::kInt, KELDA_FIELD_ADDR(m_nGrayAutoDespeckleSize),
     Has<&CScanSettings::m_bHasGrayAutoDespeckle>, false},
    {"ScanSettings", "ColorAutoDespeckle", FieldKind::kInt, KELDA_FIELD_ADDR(m_bColorAutoDespeckle),
     Has<&CScanSettings::m_bHasColorAutoDespeckle>, false},
    {"ScanSettings", "ColorAutoDespeckleSize", FieldKind::kInt, KELDA_FIELD_ADDR(m_nColorAutoDespeckleSize),
     Has<&CScanSettings::m_bHasColorAutoDespeckle>, false},
    {"ScanSettings", "ColorFoldReduceThreshold", FieldKind::kInt, KELDA_FIELD_ADDR(m_nColorFoldReduceThreshold),
     Has<&CScanSettings::m_bHasFoldReduce>, false},
    {"ScanSettings", "ColorFoldReduceStrength", FieldKind::kInt, KELDA_FIELD_ADDR(m_nColorFoldReduceStrength),
     Has<&CScanSettings::m_bHasFoldReduce>, false},
};

// Here the moire keys depend on m_bHasMoireReduction, while the colour table carries them
// unconditionally. A key that both groups use has to be kept in both tables, since a model gets
// one or the other.
const ValueField kMonoScanFields[] = {
    {"ScanSettings", "BiWhiteLevel", FieldKind::kInt, KELDA_FIELD_ADDR(m_nWhiteLevel),
     Has<&CScanSettings::m_bHasLevels>, false},
    {"ScanSettings", "BiBlackLevel", FieldKind::kInt, KELDA_FIELD_ADDR(m_nBlackLevel),
     Has<&CScanSettings::m_bHasLevels>, false},
    {"ScanSettings", "ColorMoireRadius", FieldKind::kInt, KELDA_FIELD_ADDR(m_nColorMoireRadius),
     Has<&CScanSettings::m_bHasMoireReduction>, false},
    {"ScanSettings", "ColorMoireThreshold", FieldKind::kInt, KELDA_FIELD_ADDR(m_nColorMoireThreshold),
     Has<&CScanSettings::m_bHasMoireReduction>, false},
    {"ScanSettings", "ColorMoireReduction", FieldKind::kInt, KELDA_FIELD_ADDR(m_bColorMoireReduction),
     Has<&CScanSettings::m_bHasMoireReduction>, false},
    {"ScanSettings", "GrayAutoDeskew", FieldKind::kInt, KELDA_FIELD_ADDR(m_bGrayAutoDeskew),
     Has<&CScanSettings::m_bHasGrayAutoDeskew>, false},
    {"ScanSettings", "GrayAutoDespeckle", FieldKind::kInt, KELDA_FIELD_ADDR(m_bGrayAutoDespeckle),
     Has<&CScanSettings::m_bHasGrayAutoDespeckle>, false},
    {"ScanSettings", "GrayAutoDespeckleSize", FieldKind::kInt, KELDA_FIELD_ADDR(m_nGrayAutoDespeckleSize),
     Has<&CScanSettings::m_bHasGrayAutoDespeckle>, false},
};

// The spaces in these key names are part of the stored format and must stay as they are.
const ValueField kScanTailFields[] = {
    {"ScanSettings", "Gray Balance", FieldKind::kInt, KELDA_FIELD_ADDR(m_bGrayBalance), HasBalance, false},
    {"ScanSettings", "Gray Gray Balance", FieldKind::kInt, KELDA_FIELD_ADDR(m_bGrayGrayBalance), HasBalance, false},
    {"ScanSettings", "Color Space", FieldKind::kInt, KELDA_FIELD_ADDR(m_nColorSpace),
     Has<&CScanSettings::m_bHasColorSpace>, false},
    {"ScanSettings", "AutoDeskew", FieldKind::kInt, KELDA_FIELD_ADDR(m_bAutoDeskew), nullptr, false},
    {"ScanSettings", "AutoDespeckle", FieldKind::kInt, KELDA_FIELD_ADDR(m_bAutoDespeckle), nullptr, false},
    {"ScanSettings", "AutoDespeckleSize", FieldKind::kInt, KELDA_FIELD_ADDR(m_nAutoDespeckleSize), nullptr, false},
};

// The only group written by a partial save, so a set saved that way holds just these keys and
// reads back with defaults for the rest.
const ValueField kFileFields[] = {
    {"FileInfo", "FileName", FieldKind::kString, KELDA_FIELD_ADDR(m_strFileName), nullptr, false},
    {"FileInfo", "DirectoryName", FieldKind::kString, KELDA_FIELD_ADDR(m_strDirectoryName), nullptr, false},
    {"FileInfo", "FileType", FieldKind::kInt, KELDA_FIELD_ADDR(m_nFileType), nullptr, false},
};

// Written by full saves only, but looked up on every read; a file without them keeps the defaults.
const ValueField kFullFileFields[] = {
    {"FileInfo", "AutoFileName", FieldKind::kInt, KELDA_FIELD_ADDR(m_bAutoFileName), nullptr, false},
    {"FileInfo", "DirectFileSave", FieldKind::kInt, KELDA_FIELD_ADDR(m_bDirectFileSave), nullptr, false},
    {"FileInfo", "SaveFullColor", FieldKind::kInt, KELDA_FIELD_ADDR(m_bSaveFullColor), nullptr, false},
};

// The last two rows are read whatever the model's flags say, which fits ApplyDocumentType copying
// both values without testing a flag.
const ValueField kOptionFields[] = {
    {"Option", "ScanSpeed", FieldKind::kInt, KELDA_FIELD_ADDR(m_nScanSpeed), Has<&CScanSettings::m_bHasScanSpeed>,
     false},
    {"Option", "ScanDraft", FieldKind::kInt, KELDA_FIELD_ADDR(m_bScanDraft), Has<&CScanSettings::m_bHasScanSpeed>,
     false},
    {"Option", "AutoRewind", FieldKind::kInt, KELDA_FIELD_ADDR(m_bAutoRewind), Has<&CScanSettings::m_bHasAutoRewind>,
     false},
    {"Option", "ManualLoading", FieldKind::kInt, KELDA_FIELD_ADDR(m_bManualLoading),
     Has<&CScanSettings::m_bHasManualLoading>, false},
    {"Option", "AutoLoadingDelay", FieldKind::kInt, KELDA_FIELD_ADDR(m_nAutoLoadingDelay),
     Has<&CScanSettings::m_bHasManualLoading>, false},
    {"Option", "AutoEject", FieldKind::kInt, KELDA_FIELD_ADDR(m_nAutoEject), Has<&CScanSettings::m_bHasAutoEject>,
     false},
    {"Option", "BatchScan", FieldKind::kInt, KELDA_FIELD_ADDR(m_bBatchScan), nullptr, false},
    {"Option", "ContinueScan", FieldKind::kInt, KELDA_FIELD_ADDR(m_bContinueScan), nullptr, false},
    {"Option", "MoveSpeed", FieldKind::kInt, KELDA_FIELD_ADDR(m_nMoveSpeed), Has<&CScanSettings::m_bHasMoveSpeed>,
     false},
    {"Option", "Calibration", FieldKind::kInt, KELDA_FIELD_ADDR(m_bCalibration), Has<&CScanSettings::m_bHasCalibration>,
     true},
    {"Option", "FrontEdgeDetecting", FieldKind::kInt, KELDA_FIELD_ADDR(m_bFrontEdgeDetecting),
     Has<&CScanSettings::m_bHasFrontEdgeDetect>, true},
};

const ValueField kMailFields[] = {
    {"MailInfo", "SendMail", FieldKind::kInt, KELDA_FIELD_ADDR(m_bSendMail), Has<&CScanSettings::m_bHasMail>, false},
    {"MailInfo", "MailAddress", FieldKind::kString, KELDA_FIELD_ADDR(m_strMailAddress), Has<&CScanSettings::m_bHasMail>,
     false},
    {"MailInfo", "DivideSize", FieldKind::kInt, KELDA_FIELD_ADDR(m_nDivideSize), Has<&CScanSettings::m_bHasMail>,
     false},
};

// Section for the paper keys that WriteDocumentTypeFile and ReadSettingSet handle by hand, because
// their values come from the paper list and not from a plain member.
constexpr char kDocumentInfo[] = "DocumentInfo";
// The model's name is appended to this to form the section name in m_strProgramCfg.
constexpr char kPaperSizePrefix[] = "PaperSize.";
// Must stay in upper case and four characters long, because HasSetExtension uppercases only the
// file's side of the comparison and checks for that length.
constexpr char kSetExtension[] = ".CFG";
// What a private-profile string read hands back at most.
constexpr size_t kIniStringLimit = 1023;

// The model whose paper sizes and settings-set folder a model shares.
int SettingsModel(int model) { return model == 36 ? 33 : model; }

// Decides which key group a model's [ScanSettings] section uses. A number that is not listed, such
// as 39, 51 or 53, falls into the monochrome group, so a new colour model has to be added here or
// its colour values are neither written nor read.
bool IsColorModel(int model) {
  return (model >= 18 && model <= 31) || model == 35 || model == 37 || model == 38 || model == 40 || model == 42 ||
         (model >= 44 && model <= 50) || model == 52 || (model >= 54 && model <= 65);
}

// The keys of [ScanSettings] for the model's group, in the order written.
std::array<std::span<const ValueField>, 3> ScanSectionFields(int model) {
  // The two tables differ in length and so in type; the explicit span gives both arms of the
  // choice a common type. The spans refer to static tables and stay valid after the return.
  return {kScanHeadFields, IsColorModel(model) ? std::span<const ValueField>(kColorScanFields) : kMonoScanFields,
          kScanTailFields};
}

// A title becomes a file name: it must name one file inside the model's folder.
bool IsSafeTitle(const std::string& title) {
  // Two dots in a row are refused anywhere in the title, so "v1..2" is rejected as well. A lone
  // "*" passes, and ReadDocumentTypeFiles depends on that.
  return !title.empty() && title.find('/') == std::string::npos && title.find('\\') == std::string::npos &&
         title.find("..") == std::string::npos;
}

bool HasSetExtension(const std::filesystem::path& path) {
  // The extension includes its dot, so "Plan.cfg" gives ".cfg", four characters, and matches
  // without regard to case.
  const std::string ext = path.extension().string();
  // The size test comes first so that the comparison cannot run past the end of kSetExtension. The
  // cast matters because toupper is undefined for negative char values.
  return ext.size() == 4 && std::equal(ext.begin(), ext.end(), kSetExtension,
                                       [](char a, char b) { return std::toupper(static_cast<unsigned char>(a)) == b; });
}

// Cuts at most to the limit, never inside a UTF-8 sequence.
std::string Limited(std::string text, size_t limit) {
  if (text.size() <= limit) return text;
  // Starts at the first byte to be dropped and steps back while that byte continues a sequence.
  // With the bytes 61 C3 A9 and a limit of 2, text[2] is A9, so end moves to 1 and only 61 is kept
  // instead of half a character.
  size_t end = limit;
  while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
  text.resize(end);
  return text;
}

// Splits at every comma and keeps empty parts: "a,,b" gives three fields, a trailing comma gives
// an empty last one, and an empty string gives one empty field. Callers can therefore reject
// malformed values by the field count alone.
std::vector<std::string> SplitFields(const std::string& value) {
  std::vector<std::string> fields;
  size_t start = 0;
  while (true) {
    const size_t comma = value.find(',', start);
    fields.push_back(value.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  return fields;
}

// The field order is the stored format that GetPaperSizeList and ReadUserPaperSize take apart by
// position. 210 by 297 with flags 1 and 0 and series 0 becomes "210.00,297.00,1,0,0".
std::string PaperValue(double width, double length, int landscape, int user, int series) {
  return plat::Format("%.2f,%.2f,%d,%d,%d", width, length, landscape, user, series);
}

}  // namespace

// ---- private-profile access ----

// A settings set is a hundred keys: read and written as one file access instead of one each.
template <typename F>
void CScanSettings::InBatch(F&& access) {
  // The profile is opened on m_strIniPath as it stands now, so the path must be set before the
  // call. The object lives on this stack frame, which is why batch_ is reset before returning.
  // Calls do not nest: an inner one would leave batch_ null for the rest of the outer one.
  plat::PrivateProfile file(m_strIniPath);
  file.BeginBatch();
  batch_ = &file;
  access();
  batch_ = nullptr;
  file.EndBatch();
}

int CScanSettings::IniGetInt(const char* section, const char* key, int def) {
  // The batch is used only while it belongs to the current path. If m_strIniPath has been pointed
  // elsewhere, the call opens a profile of its own, so it cannot touch the batch's file by
  // mistake.
  if (batch_ && batch_->Path() == m_strIniPath) return batch_->GetInt(section, key, def);
  return plat::PrivateProfile(m_strIniPath).GetInt(section, key, def);
}

int CScanSettings::IniGetString(const char* section, const char* key, const char* def, char* buffer, int size) {
  // With no buffer or no room, nothing is written, not even the terminator.
  if (!buffer || size <= 0) return 0;
  // One byte is reserved for the terminator: a size of 10 leaves at most 9 bytes of text, or fewer
  // where the cut would split a UTF-8 character. The returned length leaves the terminator out.
  const std::string text = Limited(ReadIniString(section, key, def), size_t(size - 1));
  std::copy(text.begin(), text.end(), buffer);
  buffer[text.size()] = '\0';
  return int(text.size());
}

// A null text deletes the key, whereas an empty text is written as an empty value.
// WriteDocumentTypeFile and WritePaperSizes both use the null form.
bool CScanSettings::IniWriteString(const char* section, const char* key, const char* text) {
  if (batch_ && batch_->Path() == m_strIniPath) {
    return text ? batch_->WriteString(section, key, text) : batch_->DeleteKey(section, key);
  }
  plat::PrivateProfile file(m_strIniPath);
  return text ? file.WriteString(section, key, text) : file.DeleteKey(section, key);
}

// Stores the number as decimal text through IniWriteString, so it follows the same choice between
// batch and single access.
bool CScanSettings::IniWriteInt(const char* section, const char* key, int value) {
  return IniWriteString(section, key, plat::Format("%d", value).c_str());
}

// Gives the value with no caller buffer, yet keeps the kIniStringLimit cut, so a longer value in
// the file comes back shortened to 1023 bytes or slightly less.
std::string CScanSettings::ReadIniString(const char* section, const char* key, const char* def) {
  // A null default counts as an empty one; building a string_view from a null pointer would be
  // undefined.
  const std::string_view fallback = def ? def : "";
  if (batch_ && batch_->Path() == m_strIniPath)
    return Limited(batch_->GetString(section, key, fallback), kIniStringLimit);
  return Limited(plat::PrivateProfile(m_strIniPath).GetString(section, key, fallback), kIniStringLimit);
}

// ---- settings sets ----

std::string CScanSettings::SettingsModelName() const { return GetModelName(SettingsModel(m_nModel)); }

// Returns an empty path when the model has no name or the title is refused, and callers take that
// as the signal to stop. The title is used as given, with only the extension added.
std::string CScanSettings::GetDocumentTypeFilePath(const std::string& title) {
  const std::string model = SettingsModelName();
  if (model.empty() || !IsSafeTitle(title)) return {};
  const std::filesystem::path folder = std::filesystem::path(m_strDataFolder) / "Scan Settings" / model;
  std::error_code ec;
  // The folder is made even when the caller only means to read. An error stays in ec and the path
  // is returned regardless, so a failure shows only once the file is used.
  plat::MakeFolders(folder, ec);
  return (folder / (title + kSetExtension)).string();
}

// The default title comes from the string table and passes through the same title check as a typed
// one.
std::string CScanSettings::GetDefaultDocumentTypePath() {
  return GetDocumentTypeFilePath(std::string(ScanStrings().Get(kIdsNewSettingTitle)));
}

// Saves the live settings under m_strDocumentTypeName. With full unset, only the kFileFields keys
// are written and the other keys of an existing file are left alone. Without a title or a usable
// path it returns having written nothing.
void CScanSettings::WriteDocumentTypeFile(BOOL full) {
  if (m_strDocumentTypeName.empty()) return;
  m_strIniPath = GetDocumentTypeFilePath(m_strDocumentTypeName);
  if (m_strIniPath.empty()) return;
  auto write = [this](std::span<const ValueField> fields) {
    for (const ValueField& field : fields) {
      // Keys of features the model lacks are left out rather than written as zero. The read-always
      // mark plays no part in writing.
      if (field.carried && !field.carried(*this)) continue;
      switch (field.kind) {
        case FieldKind::kInt:
          IniWriteInt(field.section, field.name, field.Int(*this));
          break;
        case FieldKind::kSize:
          IniWriteString(field.section, field.name, FormatSize(field.Size(*this)).c_str());
          break;
        case FieldKind::kString:
          IniWriteString(field.section, field.name, field.String(*this).c_str());
          break;
      }
    }
  };
  InBatch([&] {
    if (full) {
      IniWriteString(kDocumentInfo, "PaperSize", m_strPaperSizeName.c_str());
      // The list may not be loaded or may lack the name. The pointer then stays null and the
      // UserDefined, Width and Length keys keep whatever the file already holds.
      const PaperSizeData* paper = nullptr;
      for (int i = 0; m_pPaperSizes && i < m_nPaperSizeCount; ++i) {
        if (m_pPaperSizes[i].strName == m_strPaperSizeName) {
          paper = &m_pPaperSizes[i];
          break;
        }
      }
      if (paper) {
        IniWriteInt(kDocumentInfo, "UserDefined", paper->bUserDefined ? 1 : 0);
        // Passing null removes the key, so a set changed from a user-defined paper to a standard
        // one does not keep the old measurements. The temporary string behind c_str() lives until
        // the whole call has finished.
        IniWriteString(kDocumentInfo, "Width", paper->bUserDefined ? FormatSize(paper->dWidth).c_str() : nullptr);
        IniWriteString(kDocumentInfo, "Length", paper->bUserDefined ? FormatSize(paper->dLength).c_str() : nullptr);
      }
      write(kDocumentFields);
      for (std::span<const ValueField> fields : ScanSectionFields(m_nModel)) write(fields);
    }
    // Stands outside the full test because a partial save consists of exactly these keys.
    write(kFileFields);
    if (full) {
      write(kFullFileFields);
      write(kOptionFields);
      if (m_bHasMail) write(kMailFields);
    }
  });
  m_strIniPath.clear();
}

// Expects m_strIniPath to name the file and the set to be filled with defaults already, because a
// missing key falls back to the value the set holds at that moment. ReadDocumentTypeFiles arranges
// both.
void CScanSettings::ReadSettingSet(ScanSettingSet& set) {
  // Saved before the tables overwrite them, so that the checks at the end have something to return
  // to. The resolution check is skipped while m_nResolutionMax is 0.
  const int defaultResolution = set.m_nResolution;
  const int defaultOutput = set.m_nOutput;
  auto read = [this, &set](std::span<const ValueField> fields) {
    for (const ValueField& field : fields) {
      // With their flags off, Calibration is still read because its row is marked read-always,
      // while AutoRewind is skipped and keeps the default already in the set.
      if (field.carried && !field.readAlways && !field.carried(*this)) continue;
      switch (field.kind) {
        case FieldKind::kInt:
          field.Int(set) = IniGetInt(field.section, field.name, field.Int(set));
          break;
        case FieldKind::kSize:
          // The current value serves twice, as the text for a missing key and as the second
          // argument to ParseSize. The temporary text outlives the read because both calls are in
          // one expression.
          field.Size(set) =
              ParseSize(ReadIniString(field.section, field.name, FormatSize(field.Size(set)).c_str()), field.Size(set));
          break;
        case FieldKind::kString:
          field.String(set) = ReadIniString(field.section, field.name, field.String(set).c_str());
          break;
      }
    }
  };
  set.m_strPaperSizeName = ReadIniString(kDocumentInfo, "PaperSize", set.m_strPaperSizeName.c_str());
  // Cleared first, so the set counts as user-defined only if the block below finds a complete pair
  // of measurements.
  set.m_bUserDefined = 0;
  set.m_dUserWidth = set.m_dUserLength = 0;
  if (IniGetInt(kDocumentInfo, "UserDefined", 0) != 0) {
    // A set marked user-defined but lacking one measurement gets 210 or 297 for it. If either
    // parses to zero or less, the set stays unmarked and ApplyDocumentType leaves the paper list
    // alone.
    const double width = ParseSize(ReadIniString(kDocumentInfo, "Width", "210.00"));
    const double length = ParseSize(ReadIniString(kDocumentInfo, "Length", "297.00"));
    if (width > 0 && length > 0) {
      set.m_bUserDefined = 1;
      set.m_dUserWidth = width;
      set.m_dUserLength = length;
    }
  }
  read(kDocumentFields);
  // The group is chosen by the current model, as in writing, so both directions use the same keys.
  for (std::span<const ValueField> fields : ScanSectionFields(m_nModel)) read(fields);
  read(kFileFields);
  read(kFullFileFields);
  read(kOptionFields);
  read(kMailFields);
  // A resolution or output type no dialog could have stored (a damaged or hand-made file) reads
  // as the set's default, rather than reach the scanner and be refused there.
  if (m_nResolutionMax > 0 && (set.m_nResolution < m_nResolutionMin || set.m_nResolution > m_nResolutionMax))
    set.m_nResolution = defaultResolution;
  // kQualityNameRow is an exclusive bound: an output type equal to it is already replaced by the
  // default.
  if (set.m_nOutput < 0 || set.m_nOutput >= kQualityNameRow) set.m_nOutput = defaultOutput;
}

// Rebuilds the list of sets from the model's folder and returns its length. The old list is
// dropped first, so pointers from an earlier GetDocumentTypeList become invalid, and every early
// return leaves an empty list.
int CScanSettings::ReadDocumentTypeFiles() {
  m_pDocumentTypes.reset();
  m_nDocumentTypeCount = 0;
  const std::string pattern = GetDocumentTypeFilePath("*");
  if (pattern.empty()) return 0;
  std::vector<std::filesystem::path> files;
  std::error_code ec;
  // Using the error-code forms means an unreadable folder raises no exception. An error partway
  // through ends the loop but keeps the files found so far.
  for (std::filesystem::directory_iterator it(std::filesystem::path(pattern).parent_path(), ec), end; !ec && it != end;
       it.increment(ec)) {
    std::error_code typeEc;
    // A folder whose name ends in the extension is not a settings set and is passed over.
    if (it->is_directory(typeEc) || !HasSetExtension(it->path())) continue;
    files.push_back(it->path());
  }
  if (files.empty()) return 0;
  // Directory order is unspecified. Sorting by path gives the same files the same indexes on each
  // read, and ApplyDocumentType picks a set by index.
  std::sort(files.begin(), files.end());
  std::unique_ptr<ScanSettingSet[]> sets;
  try {
    sets = std::make_unique<ScanSettingSet[]>(files.size());
  } catch (const std::bad_alloc&) {
    return 0;
  }
  // Built once and copied into every set, so that keys absent from a file read as the model's
  // defaults.
  ScanSettingSet defaults;
  MakeDefaultSettingSet(m_nModel, defaults);
  for (size_t i = 0; i < files.size(); ++i) {
    ScanSettingSet& set = sets[i];
    // Has to come before the path and title are set, since the assignment replaces the whole
    // object.
    set = defaults;
    set.m_strPath = files[i].string();
    // The title is the file name without its last extension: "Plan A.CFG" gives "Plan A".
    set.m_strDocumentTypeName = files[i].stem().string();
    // Must precede InBatch, which opens its profile on this path.
    m_strIniPath = set.m_strPath;
    InBatch([&] { ReadSettingSet(set); });
  }
  m_strIniPath.clear();
  // The list and its count are published together once every file has been read.
  m_pDocumentTypes = std::move(sets);
  m_nDocumentTypeCount = int(files.size());
  return m_nDocumentTypeCount;
}

// Reads the folder again on each call. The array stays owned by this object and is valid until the
// next read; null means there are no sets. The count pointer may be null.
ScanSettingSet* CScanSettings::GetDocumentTypeList(int* count) {
  ReadDocumentTypeFiles();
  if (count) *count = m_nDocumentTypeCount;
  return m_pDocumentTypes.get();
}

// Copies one loaded set into the live settings, mostly feature by feature under the model's flags,
// so that values the model has no use for stay as they were. A bad index, or no list read
// beforehand, returns FALSE with nothing changed.
BOOL CScanSettings::ApplyDocumentType(int index, BOOL withFile) {
  if (!m_pDocumentTypes || index < 0 || index >= m_nDocumentTypeCount) return FALSE;
  const ScanSettingSet& set = m_pDocumentTypes[index];
  m_strDocumentTypeName = set.m_strDocumentTypeName;
  m_nOutput = set.m_nOutput;
  m_strPaperSizeName = set.m_strPaperSizeName;

  if (set.m_bUserDefined) {
    // Tells whether the paper list was already loaded. If so, only the entry in memory is changed
    // and saving is left to whoever loaded it; if not, the list is loaded, changed, saved and
    // released here.
    const bool builtHere = !m_pPaperSizes;
    if (builtHere) GetPaperSizeList(SettingsModel(m_nModel), nullptr);
    for (int i = 0; m_pPaperSizes && i < m_nPaperSizeCount; ++i) {
      PaperSizeData& paper = m_pPaperSizes[i];
      // The name alone is not enough: a standard paper with the same name must keep its own
      // measurements.
      if (paper.bUserDefined && paper.strName == set.m_strPaperSizeName) {
        paper.dWidth = set.m_dUserWidth;
        paper.dLength = set.m_dUserLength;
        break;
      }
    }
    if (builtHere) {
      // Saving has to come before freeing, because WritePaperSizes writes from the list in memory
      // and returns at once when there is none.
      WritePaperSizes();
      FreePaperSizes();
    }
  }

  m_nOrientation = set.m_nOrientation;
  m_nResolution = set.m_nResolution;
  m_bRapidScanMode = set.m_bRapidScanMode;
  m_nScanQuality = set.m_nScanQuality;
  m_bOffsetLeft = set.m_bOffsetLeft;
  m_dOffsetLeftSize = set.m_dOffsetLeftSize;
  m_bOffsetTop = set.m_bOffsetTop;
  m_dOffsetTopSize = set.m_dOffsetTopSize;
  m_bOverScan = set.m_bOverScan;
  m_dOverScanSize = set.m_dOverScanSize;
  m_bRollIn = set.m_bRollIn;
  m_dRollInSize = set.m_dRollInSize;
  m_nScanPaperSize = set.m_nScanPaperSize;
  m_nEndOfMedium = set.m_nEndOfMedium;
  m_nRotate = set.m_nRotate;
  m_bMirror = set.m_bMirror;
  m_bInvert = set.m_bInvert;
  // This value and the three after it are copied without a flag test; their table rows are
  // likewise read whatever the model's flags say.
  m_nPaperThickness = set.m_nPaperThickness;
  m_bBlackEnhance = set.m_bBlackEnhance;
  m_bJointAdjust = set.m_bJointAdjust;
  m_bScanPaperEnd = set.m_bScanPaperEnd;

  if (m_bHasHalftoneType) {
    m_nHalftoneType = set.m_nHalftoneType;
    // Relies on m_nOutput and m_nResolution having been copied above, since both are tested in
    // their new form.
    if (m_nOutput == 1) {
      // Models accepted by IsScanModel may use 200, 300, 400 or 600; the others may use anything
      // from 200 to 400. So 600 survives on the first kind but becomes the default resolution on
      // the second, 350 does the reverse, and 150 is replaced on both.
      const bool usable = IsScanModel(m_nModel) ? (m_nResolution == 200 || m_nResolution == 300 ||
                                                   m_nResolution == 400 || m_nResolution == 600)
                                                : m_nResolution <= 400;
      if (!usable || m_nResolution < 200) m_nResolution = m_nResolutionDefault;
      // Overrides the value just copied from the set, so it has to follow that copy.
      m_bRapidScanMode = 0;
    }
  }

  // These five values have no key in the tables, so what is applied here is the model default from
  // MakeDefaultSettingSet.
  if (m_bHasAdaptiveThreshold) m_bAdaptiveThreshold = set.m_bAdaptiveThreshold;
  if (m_bHasDarkEnhancement) m_bDarkEnhancement = set.m_bDarkEnhancement;
  if (m_bHasEdgeSharpening) m_bEdgeSharpening = set.m_bEdgeSharpening;
  if (m_bHasNegativeDocument) m_bNegativeDocument = set.m_bNegativeDocument;
  if (m_bHasReverseDocument) m_bReverseDocument = set.m_bReverseDocument;
  m_bAutoDeskew = set.m_bAutoDeskew;
  m_bAutoDespeckle = set.m_bAutoDespeckle;
  m_nAutoDespeckleSize = set.m_nAutoDespeckleSize;
  // One member serves both features, so either flag is enough to copy it; contrast and brightness
  // below work the same way.
  if (m_bHasThreshold || m_bHasBoundaryAdjust) m_nThreshold = set.m_nThreshold;
  if (m_bHasContrast || m_bHasBrightnessCorrection) m_nContrast = set.m_nContrast;
  if (m_bHasVariability) m_nVariability = set.m_nVariability;
  if (m_bHasBrightness || m_bHasBrightness2) m_nBrightness = set.m_nBrightness;
  if (m_bHasLevels) {
    m_nWhiteLevel = set.m_nWhiteLevel;
    m_nBlackLevel = set.m_nBlackLevel;
  }
  // Same condition as HasBalance, which decides whether these keys are stored.
  if (m_bHasGrayBalance || m_bHasGrayGrayBalance) {
    m_bGrayBalance = set.m_bGrayBalance;
    m_bGrayGrayBalance = set.m_bGrayGrayBalance;
  }

  if (m_bHasGrayAdjust) {
    m_nGrayGamma = set.m_nGrayGamma;
    m_nGrayBrightness = set.m_nGrayBrightness;
    m_nGrayContrast = set.m_nGrayContrast;
    m_nGrayWhiteLevel = set.m_nGrayWhiteLevel;
    m_nGrayBlackLevel = set.m_nGrayBlackLevel;
    m_bGrayEdgeSharpening = set.m_bGrayEdgeSharpening;
    // Nested within the grey group: a model needs both the group's flag and this one for the value
    // to be taken over.
    if (m_bHasGrayAutoDeskew) m_bGrayAutoDeskew = set.m_bGrayAutoDeskew;
    if (m_bHasGrayAutoDespeckle) {
      m_bGrayAutoDespeckle = set.m_bGrayAutoDespeckle;
      m_nGrayAutoDespeckleSize = set.m_nGrayAutoDespeckleSize;
    }
  }

  if (m_bHasColorAdjust) {
    m_nReductionMethod = set.m_nReductionMethod;
    m_strColorPaletteFile = set.m_strColorPaletteFile;
    m_nColorNumber = set.m_nColorNumber;
    m_bPaletteSave = set.m_bPaletteSave;
    m_strSavePaletteFile = set.m_strSavePaletteFile;
    // Elements 0, 1 and 2 are red, green and blue, the order in which the key table addresses
    // them.
    std::copy_n(set.m_anColorBrightness, 3, m_anColorBrightness);
    std::copy_n(set.m_anColorContrast, 3, m_anColorContrast);
    std::copy_n(set.m_anColorGamma, 3, m_anColorGamma);
    std::copy_n(set.m_anWhitePoint, 3, m_anWhitePoint);
    std::copy_n(set.m_anBlackPoint, 3, m_anBlackPoint);
    m_bColorModify = set.m_bColorModify;
    m_bExpress = set.m_bExpress;
    m_bColorEdgeSharpening = set.m_bColorEdgeSharpening;
    // Switches the value off again unless the model has the feature, or has the grey variant and
    // runs in factory mode. It must come after the copy above, which would otherwise bring it
    // back.
    if (!m_bHasExpress && !(m_bFactoryMode && m_bHasGrayExpress)) m_bExpress = 0;
    m_bSpecifyModifyFile = set.m_bSpecifyModifyFile;
    m_strColorModifyFile = set.m_strColorModifyFile;
    if (m_bHasMoireReduction) {
      m_nColorMoireRadius = set.m_nColorMoireRadius;
      m_nColorMoireThreshold = set.m_nColorMoireThreshold;
      m_bColorMoireReduction = set.m_bColorMoireReduction;
    }
    if (m_bHasColorAutoDeskew) m_bColorAutoDeskew = set.m_bColorAutoDeskew;
    if (m_bHasColorAutoDespeckle) {
      m_bColorAutoDespeckle = set.m_bColorAutoDespeckle;
      m_nColorAutoDespeckleSize = set.m_nColorAutoDespeckleSize;
    }
    if (m_bHasFoldReduce) {
      m_nColorFoldReduceThreshold = set.m_nColorFoldReduceThreshold;
      m_nColorFoldReduceStrength = set.m_nColorFoldReduceStrength;
    }
    if (m_bHasColorSpace) m_nColorSpace = set.m_nColorSpace;
  }

  // Without withFile the current name and folder survive, while the file type and the save options
  // below still follow the set.
  if (withFile) {
    m_strFileName = set.m_strFileName;
    m_strDirectoryName = set.m_strDirectoryName;
  }
  m_nFileType = set.m_nFileType;
  m_bAutoFileName = set.m_bAutoFileName;
  m_bDirectFileSave = set.m_bDirectFileSave;
  m_bSaveFullColor = set.m_bSaveFullColor;

  if (m_bHasScanSpeed) {
    m_nScanSpeed = set.m_nScanSpeed;
    m_bScanDraft = set.m_bScanDraft;
  }
  if (m_bHasAutoRewind) m_bAutoRewind = set.m_bAutoRewind;
  if (m_bHasManualLoading) {
    m_bManualLoading = set.m_bManualLoading;
    m_nAutoLoadingDelay = set.m_nAutoLoadingDelay;
  }
  if (m_bHasAutoEject) m_nAutoEject = set.m_nAutoEject;
  m_bBatchScan = set.m_bBatchScan;
  m_bContinueScan = set.m_bContinueScan;
  if (m_bHasMoveSpeed) m_nMoveSpeed = set.m_nMoveSpeed;
  // Copied without a flag, matching the read-always mark on both of these keys.
  m_bCalibration = set.m_bCalibration;
  m_bFrontEdgeDetecting = set.m_bFrontEdgeDetecting;
  if (m_bHasMail) {
    m_bSendMail = set.m_bSendMail;
    m_strMailAddress = set.m_strMailAddress;
    m_nDivideSize = set.m_nDivideSize;
  }
  return TRUE;
}

// ---- paper sizes ----

std::string CScanSettings::PaperSectionName(int model) const {
  // Models 36 and 33 resolve to the same section, so a paper list saved under one is found under
  // the other.
  return kPaperSizePrefix + GetModelName(SettingsModel(model));
}

// Rebuilds m_pPaperSizes for a model from its stored section, or from the built-in model table if
// that section has no keys. The returned array belongs to this object and is replaced by the next
// call; null means that no paper was found or memory ran out.
PaperSizeData* CScanSettings::GetPaperSizeList(int model, int* count) {
  FreePaperSizes();
  m_strIniPath = m_strProgramCfg;
  const std::string section = PaperSectionName(model);
  const std::vector<std::string> keys = plat::PrivateProfile(m_strIniPath).KeyNames(section);

  std::vector<PaperSizeData> papers;
  // Builds an entry from the built-in paper table. It leaves bUserDefined untouched, so the caller
  // that walks the model's list sets it afterwards.
  auto fromRow = [this](int row) {
    const PaperSizeInfo& info = *GetPaperInfo(row);
    PaperSizeData paper;
    paper.strName = GetPaperName(row);
    paper.dWidth = info.dWidth;
    paper.dLength = info.dLength;
    paper.nSeries = info.nSeries;
    // A paper longer than the maximum width cannot be fed sideways: with m_dWidthMax at 250, a 210
    // by 297 sheet is portrait only. User-defined papers are exempt.
    paper.bPortraitOnly = !IsUserDefinedPaper(row) && m_dWidthMax < info.dLength;
    paper.bTooNarrow = m_dFeedWidthMin > info.dWidth;
    return paper;
  };

  // The automatic entries go in front of the real papers and are left out in adjust and copy mode.
  // If a model has both kinds of detection, the series entries win.
  if (!m_bAdjustScan && !m_bCopyMode && (m_bHasSeriesDetect || m_bHasAutoDocSize)) {
    static constexpr std::pair<int, int> kSeriesEntries[] = {{33, 0}, {34, 1}, {35, 2}, {36, 3}, {37, 4}, {38, 5}};
    static constexpr std::pair<int, int> kDocSizeEntries[] = {{40, 6}, {41, 7}, {36, 3}, {37, 4}, {38, 5}};
    std::span<const std::pair<int, int>> entries = m_bHasSeriesDetect
                                                       ? std::span<const std::pair<int, int>>(kSeriesEntries)
                                                       : std::span<const std::pair<int, int>>(kDocSizeEntries);
    for (const auto& [row, series] : entries) {
      PaperSizeData paper;
      paper.strName = GetPaperName(row);
      // The mark keeps WritePaperSizes from storing these entries; they are made afresh on every
      // call, and stored copies would show up twice.
      paper.bAutomatic = 1;
      paper.nSeries = series;
      papers.push_back(paper);
    }
  }

  // May be null for a model without a row; the built-in branch then adds no papers.
  const ScannerModelInfo* info = GetModelRow(model);
  if (keys.empty()) {
    for (int i = 0; info && i < info->nPaperCount; ++i) {
      PaperSizeData paper = fromRow(info->anPapers[i]);
      paper.bUserDefined = IsUserDefinedPaper(info->anPapers[i]);
      papers.push_back(paper);
    }
  } else {
    // Marks where the real papers begin, so that the later search for an insertion point skips the
    // automatic entries. An index is kept because push_back can invalidate iterators.
    const size_t firstStored = papers.size();
    plat::PrivateProfile file(m_strIniPath);
    for (const std::string& key : keys) {
      const std::string value = Limited(file.GetString(section, key, ""), kIniStringLimit);
      if (value.empty()) continue;
      const std::vector<std::string> fields = SplitFields(value);
      // Four fields are accepted as well as five; the series is then taken as kSeriesStandard. Any
      // other count drops the entry.
      if (fields.size() != 4 && fields.size() != 5) continue;
      PaperSizeData paper;
      paper.strName = key;
      paper.dWidth = ParseSize(fields[0]);
      paper.dLength = ParseSize(fields[1]);
      // The stored flag says landscape is allowed, the reverse of the member.
      // "210.00,297.00,1,0,0" therefore gives bPortraitOnly 0, bUserDefined 0 and series 0.
      // WritePaperSizes inverts it back.
      paper.bPortraitOnly = std::atoi(fields[2].c_str()) == 0;
      paper.bUserDefined = std::atoi(fields[3].c_str());
      paper.nSeries = fields.size() == 5 ? std::atoi(fields[4].c_str()) : kSeriesStandard;
      paper.bTooNarrow = m_dFeedWidthMin > paper.dWidth;
      // A user-defined paper may have no measurements yet and is kept; a standard one with a zero
      // side is dropped.
      if (!paper.bUserDefined && (paper.dWidth == 0 || paper.dLength == 0)) continue;
      papers.push_back(paper);
    }
    // Lists stored by older versions lack the papers added since; they go where the model's own
    // list has them.
    auto holds = [&](int row) {
      // Looks in the stored keys, not in the parsed papers, so an entry skipped above as malformed
      // still counts as present and is not added again.
      const std::string name = GetPaperName(row);
      return std::find(keys.begin(), keys.end(), name) != keys.end();
    };
    auto insertBefore = [&](int row, int beforeRow) {
      const std::string name = GetPaperName(beforeRow);
      auto at = std::find_if(papers.begin() + std::ptrdiff_t(firstStored), papers.end(),
                             [&](const PaperSizeData& p) { return p.strName == name; });
      // If the neighbour's entry was skipped during parsing, the search ends at the end of the
      // list and the paper is appended there.
      papers.insert(at, fromRow(row));
    };
    if (holds(23) && !holds(22)) insertBefore(22, 23);
    // Remembered because it decides where row 43 goes. From stored rows 0, 1 the list becomes 42,
    // 0, 1 and then 42, 43, 0, 1. If 42 was already stored, as in 42, 0, 1, row 43 goes before 1
    // instead, giving 42, 0, 43, 1.
    const bool added42 = holds(0) && !holds(42);
    if (added42) insertBefore(42, 0);
    if (holds(1) && !holds(43)) insertBefore(43, added42 ? 0 : 1);
  }

  PaperSizeData* list = nullptr;
  try {
    if (!papers.empty()) {
      m_pPaperSizes = std::make_unique<PaperSizeData[]>(papers.size());
      std::move(papers.begin(), papers.end(), m_pPaperSizes.get());
      m_nPaperSizeCount = int(papers.size());
      list = m_pPaperSizes.get();
    }
  } catch (const std::bad_alloc&) {
    FreePaperSizes();
  }
  // Recorded so that WritePaperSizes saves into the section of the model the list was built for,
  // which need not be m_nModel.
  m_nPaperListModel = model;
  m_strIniPath.clear();
  if (count) *count = m_nPaperSizeCount;
  return list;
}

// Stores the loaded list in the section of the model it was built for, as one batch. Without a
// list it does nothing.
void CScanSettings::WritePaperSizes() {
  if (!m_pPaperSizes) return;
  m_strIniPath = m_strProgramCfg;
  const std::string section = PaperSectionName(m_nPaperListModel);
  InBatch([&] {
    for (int i = 0; i < m_nPaperSizeCount; ++i) {
      const PaperSizeData& paper = m_pPaperSizes[i];
      if (paper.bAutomatic) continue;
      // Deleting first puts the key at the section's end, so the section keeps the list's order.
      IniWriteString(section.c_str(), paper.strName.c_str(), nullptr);
      IniWriteString(section.c_str(), paper.strName.c_str(),
                     PaperValue(paper.dWidth, paper.dLength, paper.bPortraitOnly ? 0 : 1, paper.bUserDefined ? 1 : 0,
                                paper.nSeries)
                         .c_str());
    }
  });
  m_strIniPath.clear();
  // The recorded model serves one write only; GetPaperSizeList has to run again before the next.
  m_nPaperListModel = -1;
}

// Stores the user-defined paper's measurements for the current model and makes that paper and the
// given orientation the live selection. A list already in m_pPaperSizes is not updated.
void CScanSettings::WriteUserPaperSize(double width, double length, int orientation) {
  m_strIniPath = m_strProgramCfg;
  const std::string name = GetPaperName(kUserDefinedPaper);
  // The fixed flags mark the entry as usable in landscape and as user-defined: 200 by 300 is
  // stored as "200.00,300.00,1,1,0".
  IniWriteString(PaperSectionName(m_nModel).c_str(), name.c_str(), PaperValue(width, length, 1, 1, 0).c_str());
  m_strPaperSizeName = name;
  m_nOrientation = orientation;
  m_strIniPath.clear();
}

// Counterpart of WriteUserPaperSize. It changes neither the selected paper nor the orientation.
void CScanSettings::ReadUserPaperSize(double* width, double* length) {
  m_strIniPath = m_strProgramCfg;
  const std::string value =
      ReadIniString(PaperSectionName(m_nModel).c_str(), GetPaperName(kUserDefinedPaper).c_str(), "");
  m_strIniPath.clear();
  const std::vector<std::string> fields = SplitFields(value);
  // These defaults stand when the key is missing or has the wrong number of fields. A well-formed
  // value replaces both, even where a side parses to zero.
  double w = 210, l = 297;
  if (!value.empty() && (fields.size() == 4 || fields.size() == 5)) {
    w = ParseSize(fields[0]);
    l = ParseSize(fields[1]);
  }
  // Either pointer may be null if the caller wants only one side.
  if (width) *width = w;
  if (length) *length = l;
}

}  // namespace scan
