// Settings-set files: the text written per model group, what a partial write touches, reading
// sets back, titles that are not file names.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/core/PrivateProfile.h"
#include "scan/ScanSettings.h"
#include "tests/scan/ScanTestSupport.h"

using namespace scan;
namespace fs = std::filesystem;

namespace {

// The expected file for model 61, compared byte for byte, so key order, spelling and the blank
// lines between sections all count. The text starts right after the opening parenthesis to avoid a
// leading newline.
constexpr char kColorModelSet[] = R"([DocumentInfo]
PaperSize=JIS A3
UserDefined=0
Orientation=0
Resolution=400
ScanQuality=1
OffsetLeft=0
OffsetLeftSize=0.00
OffsetTop=0
OffsetTopSize=0.00
ScanPaperSize=0
EndOfMedium=0
Rotate=0
Mirror=0
Invert=0

[ScanSettings]
Output=0
Halftone=5
Intensity=115
IntensityCorrection=0
EdgeAdjustment=0
GrayBrightness=50
GrayContrast=50
GrayGamma=100
WhiteLevel=255
BlackLevel=0
GrayEdgeSharpening=0
ReductionMethod=0
ColorPaletteFile=
ColorNumber=256
ColorBrightnessRed=50
ColorBrightnessGreen=50
ColorBrightnessBlue=50
ColorContrastRed=50
ColorContrastGreen=50
ColorContrastBlue=50
ColorGammaRed=100
ColorGammaGreen=100
ColorGammaBlue=100
WhitePointRed=255
WhitePointGreen=255
WhitePointBlue=255
BlackPointRed=0
BlackPointGreen=0
BlackPointBlue=0
ColorModify=0
Express=0
ColorEdgeSharpening=0
PaletteSave=0
SavePaletteFile=PALETTE.PAL
SpecifyColorModify=0
ColorModifyFile=
ColorMoireRadius=0
ColorMoireThreshold=128
ColorMoireReduction=0
BiWhiteLevel=255
BiBlackLevel=0
GrayAutoDeskew=0
ColorAutoDeskew=0
GrayAutoDespeckle=0
GrayAutoDespeckleSize=1
ColorAutoDespeckle=0
ColorAutoDespeckleSize=1
ColorFoldReduceThreshold=255
ColorFoldReduceStrength=0
Gray Balance=1
Gray Gray Balance=1
Color Space=0
AutoDeskew=0
AutoDespeckle=0
AutoDespeckleSize=1

[FileInfo]
FileName=SCAN0001.TIF
DirectoryName=/scans
FileType=6
AutoFileName=1
DirectFileSave=0
SaveFullColor=0

[Option]
ScanSpeed=1
ScanDraft=0
ManualLoading=0
AutoLoadingDelay=30
AutoEject=0
BatchScan=0
ContinueScan=0
)";

// Against the colour set this lacks the colour, palette and moire keys, names another default
// paper and adds a [MailInfo] section. Models 33 and 36 share it.
constexpr char kMonochromeModelSet[] = R"([DocumentInfo]
PaperSize=自動検出-定形
UserDefined=0
Orientation=0
Resolution=400
ScanQuality=1
OffsetLeft=0
OffsetLeftSize=0.00
OffsetTop=0
OffsetTopSize=0.00
ScanPaperSize=0
EndOfMedium=0
Rotate=0
Mirror=0
Invert=0

[ScanSettings]
Output=0
Halftone=5
Intensity=115
IntensityCorrection=0
EdgeAdjustment=0
GrayBrightness=50
GrayContrast=50
GrayGamma=100
WhiteLevel=255
BlackLevel=0
GrayEdgeSharpening=0
BiWhiteLevel=255
BiBlackLevel=0
GrayAutoDeskew=0
GrayAutoDespeckle=0
GrayAutoDespeckleSize=1
AutoDeskew=0
AutoDespeckle=0
AutoDespeckleSize=1

[FileInfo]
FileName=SCAN0001.TIF
DirectoryName=/scans
FileType=6
AutoFileName=1
DirectFileSave=0
SaveFullColor=0

[Option]
ScanSpeed=1
ScanDraft=0
ManualLoading=0
AutoLoadingDelay=30
AutoEject=0
BatchScan=0
ContinueScan=0

[MailInfo]
SendMail=0
MailAddress=
DivideSize=512
)";

class ScanSetFilesTest : public ::testing::Test {
 protected:
  // A record of the model at its defaults, with the paths that depend on the machine fixed.
  void Select(CScanSettings& s, int model) {
    ASSERT_TRUE(s.SetModel(model, TRUE));
    s.m_strSavePaletteFile = "PALETTE.PAL";
    s.m_strDirectoryName = "/scans";
    int count = 0;
    // Loads the paper table that tests then edit through m_pPaperSizes. Model 36 asks for the list
    // of 33, whose folder it also shares.
    s.GetPaperSizeList(model == 36 ? 33 : model, &count);
  }
  fs::path SetFile(const char* model, const std::string& title) const {
    return data_.path() / "Scan Settings" / model / (title + ".CFG");
  }

  scantest::DataFolder data_;
};

}  // namespace

TEST_F(ScanSetFilesTest, TheTextOfEachModelGroup) {
  struct Case {
    int model;
    const char* folder;
    const char* text;
  };
  const Case cases[] = {{61, "RKQ847-75", kColorModelSet},
                        {33, "NK977-44jZ", kMonochromeModelSet},
                        {36, "NK977-44jZ", kMonochromeModelSet}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.model);
    CScanSettings s;
    Select(s, c.model);
    s.m_strDocumentTypeName = "golden";
    s.WriteDocumentTypeFile(TRUE);
    // Writing a set leaves no path behind in the record.
    EXPECT_TRUE(s.m_strIniPath.empty());
    EXPECT_EQ(scantest::Slurp(SetFile(c.folder, "golden")), c.text);
    // Models 33 and 36 write to the same path. Without the removal, the later case could pass on
    // the file left by the earlier one.
    fs::remove(SetFile(c.folder, "golden"));
  }
}

TEST_F(ScanSetFilesTest, DeviceFlagsAndUserPaperDecideTheirKeys) {
  CScanSettings s;
  Select(s, 61);
  s.m_strDocumentTypeName = "user";
  // This flag decides whether the FrontEdgeDetecting key is written; the expected text for model
  // 61 above, at its defaults, has no such key.
  s.m_bHasFrontEdgeDetect = 1;
  s.m_strPaperSizeName = "ユーザ定義";
  // Entry 27 is the user-defined paper. Sizes are stored with two decimals, so 333.333 becomes
  // "333.33", while the untouched length appears as "1800.00".
  s.m_pPaperSizes[27].dWidth = 333.333;
  s.WriteDocumentTypeFile(TRUE);
  // The default "-" marks a missing key. The same object is read again after later writes and must
  // show their effect.
  plat::PrivateProfile file(SetFile("RKQ847-75", "user"));
  EXPECT_EQ(file.GetString("Option", "FrontEdgeDetecting", "-"), "1");
  EXPECT_EQ(file.GetString("DocumentInfo", "UserDefined", "-"), "1");
  EXPECT_EQ(file.GetString("DocumentInfo", "Width", "-"), "333.33");
  EXPECT_EQ(file.GetString("DocumentInfo", "Length", "-"), "1800.00");

  // A standard paper deletes the user size; a paper the list lacks leaves all three.
  s.m_strPaperSizeName = "JIS A2";
  s.WriteDocumentTypeFile(TRUE);
  EXPECT_EQ(file.GetString("DocumentInfo", "UserDefined", "-"), "0");
  EXPECT_EQ(file.GetString("DocumentInfo", "Width", "-"), "-");
  // A marker value: if writing an unknown paper touched the user size, 5.00 would be replaced or
  // deleted.
  file.WriteString("DocumentInfo", "Width", "5.00");
  s.m_strPaperSizeName = "nowhere";
  s.WriteDocumentTypeFile(TRUE);
  EXPECT_EQ(file.GetString("DocumentInfo", "UserDefined", "-"), "0");
  EXPECT_EQ(file.GetString("DocumentInfo", "Width", "-"), "5.00");
}

TEST_F(ScanSetFilesTest, APartialWriteUpdatesTheFileOnly) {
  CScanSettings s;
  Select(s, 33);
  s.m_strDocumentTypeName = "partial";
  s.m_strFileName = "LAST.TIF";
  s.m_nFileType = 3;
  // Changed on purpose although a partial write leaves it out: the expected text has just the
  // name, folder and type of the file.
  s.m_bAutoFileName = 0;
  s.WriteDocumentTypeFile(FALSE);
  EXPECT_EQ(scantest::Slurp(SetFile("NK977-44jZ", "partial")),
            "[FileInfo]\nFileName=LAST.TIF\nDirectoryName=/scans\nFileType=3\n");
}

TEST_F(ScanSetFilesTest, TitlesThatAreNoFileNamesWriteNothing) {
  CScanSettings s;
  Select(s, 61);
  // Separators of both kinds, the parent folder and an empty title all yield an empty path, and
  // the write that follows must then do nothing.
  for (const char* title : {"a/b", "..", "../up", "a\\b", ""}) {
    SCOPED_TRACE(title);
    EXPECT_EQ(s.GetDocumentTypeFilePath(title), "");
    s.m_strDocumentTypeName = title;
    s.WriteDocumentTypeFile(TRUE);
  }
  // Not even the folders were made.
  EXPECT_FALSE(fs::exists(data_.path() / "Scan Settings"));
  EXPECT_EQ(s.GetDefaultDocumentTypePath(), SetFile("RKQ847-75", "新規設定").string());
}

TEST_F(ScanSetFilesTest, SetsReadBack) {
  CScanSettings s;
  Select(s, 61);
  s.m_strDocumentTypeName = "photo";
  // The values differ from the model's defaults, so reading them back cannot succeed by falling
  // back: output 5 against 0, resolution 600 against 400, gamma 180 against 100.
  s.m_nOutput = 5;
  s.m_nResolution = 600;
  s.m_dOffsetLeftSize = 12.5;
  s.m_anColorGamma[2] = 180;
  s.m_nColorSpace = 1;
  s.m_strColorModifyFile = "red.QCM";
  s.m_nAutoEject = 2;
  s.m_strPaperSizeName = "ユーザ定義";
  s.m_pPaperSizes[27].dWidth = 640;
  s.m_pPaperSizes[27].dLength = 900;
  s.WriteDocumentTypeFile(TRUE);
  // A set with a single key: everything it does not mention must come from the model defaults.
  scantest::Spit(SetFile("RKQ847-75", "other"), "[FileInfo]\nFileType=2\n");
  // Claims a user paper but gives it no width, so it must read back as not user-defined, with both
  // sizes 0.
  scantest::Spit(SetFile("RKQ847-75", "zero"), "[DocumentInfo]\nUserDefined=1\nWidth=0\n");
  // A folder with the right extension and a file with the wrong one must both be passed over,
  // which leaves three sets.
  fs::create_directories(SetFile("RKQ847-75", "folder"));
  scantest::Spit(data_.path() / "Scan Settings" / "RKQ847-75" / "notes.txt", "");

  CScanSettings fresh;
  ASSERT_TRUE(fresh.SetModel(61, TRUE));
  int count = 0;
  ScanSettingSet* sets = fresh.GetDocumentTypeList(&count);
  ASSERT_EQ(count, 3);
  EXPECT_TRUE(fresh.m_strIniPath.empty());
  // The sets come back sorted by title: "photo" was written first but follows "other".
  EXPECT_EQ(sets[0].m_strDocumentTypeName, "other");
  EXPECT_EQ(sets[0].m_nFileType, 2);
  EXPECT_EQ(sets[0].m_nBrightness, 115);  // the model default
  const ScanSettingSet& photo = sets[1];
  EXPECT_EQ(photo.m_strPath, SetFile("RKQ847-75", "photo").string());
  EXPECT_EQ(photo.m_nOutput, 5);
  EXPECT_EQ(photo.m_nResolution, 600);
  EXPECT_DOUBLE_EQ(photo.m_dOffsetLeftSize, 12.5);
  EXPECT_EQ(photo.m_anColorGamma[2], 180);
  EXPECT_EQ(photo.m_nColorSpace, 1);
  EXPECT_EQ(photo.m_strColorModifyFile, "red.QCM");
  EXPECT_EQ(photo.m_nAutoEject, 2);
  EXPECT_EQ(photo.m_bUserDefined, 1);
  EXPECT_DOUBLE_EQ(photo.m_dUserWidth, 640);
  EXPECT_DOUBLE_EQ(photo.m_dUserLength, 900);
  EXPECT_EQ(sets[2].m_strDocumentTypeName, "zero");
  EXPECT_EQ(sets[2].m_bUserDefined, 0);
  EXPECT_EQ(sets[2].m_dUserWidth, 0);
  EXPECT_EQ(sets[2].m_dUserLength, 0);

  // Applying a set with a user paper stores its size in the model's paper section.
  ASSERT_TRUE(fresh.ApplyDocumentType(1, TRUE));
  EXPECT_EQ(fresh.m_strPaperSizeName, "ユーザ定義");
  // The paper table is not loaded at this point; the size is found in the program's configuration
  // file instead.
  EXPECT_EQ(fresh.m_pPaperSizes, nullptr);
  EXPECT_EQ(plat::PrivateProfile(fresh.m_strProgramCfg).GetString("PaperSize.RKQ847-75", "ユーザ定義", ""),
            "640.00,900.00,1,1,0");
}

// Numbers no dialog could have stored read as the set's defaults: they never reach a conversion
// or the scanner.
TEST_F(ScanSetFilesTest, NumbersOutOfRangeReadAsTheDefaults) {
  CScanSettings s;
  ASSERT_TRUE(s.SetModel(61, TRUE));
  ScanSettingSet defaults;
  s.MakeDefaultSettingSet(61, defaults);
  // Spit does not create folders, so the model's folder has to exist before the first write.
  fs::create_directories(SetFile("RKQ847-75", "bad").parent_path());
  // Whole numbers: beyond the model's range or no number at all.
  for (const char* bad : {"2147483647", "-2147483648", "99999999999", "0", "abc", "nan"}) {
    // The 9 appended to the output value matters for "0": a plain 0 is a valid output, whereas
    // "09" is out of range. The other entries stay unusable with it.
    scantest::Spit(SetFile("RKQ847-75", "bad"),
                   std::string("[DocumentInfo]\nResolution=") + bad + "\n[ScanSettings]\nOutput=" + bad + "9\n");
    int count = 0;
    // The file changes on every pass, so the list is read anew for each value.
    ScanSettingSet* sets = s.GetDocumentTypeList(&count);
    ASSERT_EQ(count, 1) << bad;
    EXPECT_EQ(sets[0].m_nResolution, defaults.m_nResolution) << bad;
    EXPECT_EQ(sets[0].m_nOutput, defaults.m_nOutput) << bad;
  }
  // Lengths: no finite number of a size a page could have.
  for (const char* bad : {"nan", "inf", "-inf", "1e300", "-1e300", "abc"}) {
    scantest::Spit(SetFile("RKQ847-75", "bad"), std::string("[DocumentInfo]\nOffsetLeftSize=") + bad +
                                                    "\nUserDefined=1\nWidth=" + bad + "\nLength=" + bad + "\n");
    int count = 0;
    ScanSettingSet* sets = s.GetDocumentTypeList(&count);
    ASSERT_EQ(count, 1) << bad;
    EXPECT_EQ(sets[0].m_dOffsetLeftSize, defaults.m_dOffsetLeftSize) << bad;
    // A bad width and length cancel the user paper altogether, even though the file says
    // UserDefined=1.
    EXPECT_EQ(sets[0].m_bUserDefined, 0) << bad;
  }
}

TEST_F(ScanSetFilesTest, AMonochromeSetKeepsTheColourValues) {
  CScanSettings mono;
  Select(mono, 33);
  mono.m_strDocumentTypeName = "mono";
  // Set to something other than the default, so that the missing key shows the value was held back
  // and not just unchanged.
  mono.m_anColorBrightness[0] = 99;
  mono.m_nGrayGamma = 150;
  mono.WriteDocumentTypeFile(TRUE);
  EXPECT_EQ(plat::PrivateProfile(SetFile("NK977-44jZ", "mono")).GetString("ScanSettings", "ColorBrightnessRed", "-"),
            "-");

  CScanSettings s;
  ASSERT_TRUE(s.SetModel(33, TRUE));
  // These colour values belong to the receiving record. The set has no keys for them, so applying
  // it must leave them alone while the gray gamma changes to 150.
  s.m_anColorBrightness[0] = 70;
  s.m_anWhitePoint[2] = 200;
  s.m_strColorModifyFile = "mine.QCM";
  int count = 0;
  ASSERT_NE(s.GetDocumentTypeList(&count), nullptr);
  ASSERT_EQ(count, 1);
  ASSERT_TRUE(s.ApplyDocumentType(0, TRUE));
  EXPECT_EQ(s.m_strDocumentTypeName, "mono");
  EXPECT_EQ(s.m_nGrayGamma, 150);
  EXPECT_EQ(s.m_anColorBrightness[0], 70);
  EXPECT_EQ(s.m_anWhitePoint[2], 200);
  EXPECT_EQ(s.m_strColorModifyFile, "mine.QCM");
}
