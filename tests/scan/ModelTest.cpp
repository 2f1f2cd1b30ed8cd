// Model selection, defaults, presets, the choice lists and the copy between records.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "scan/ModelCapabilities.h"
#include "scan/ScanSettings.h"
#include "tests/scan/ScanTestSupport.h"

using namespace scan;

namespace {

// Reduces a choice list to its codes so that it compares with a plain vector, order included. A
// count of 0 or less gives an empty vector and leaves the pointer unread, so a null list without
// items is fine here.
std::vector<int> Values(const ChoiceItem* items, int count) {
  std::vector<int> values;
  for (int i = 0; i < count; ++i) values.push_back(items[i].nValue);
  return values;
}

// The list call returns the first item and writes the length through its argument. Only the codes
// are copied out; the items stay with the record. Qualities and Outputs work the same way on their
// own lists.
std::vector<int> Resolutions(CScanSettings& s) {
  int count = -1;
  const ChoiceItem* items = s.GetResolutionList(&count);
  return Values(items, count);
}

std::vector<int> Qualities(CScanSettings& s) {
  int count = -1;
  const ChoiceItem* items = s.GetScanQualityList(&count);
  return Values(items, count);
}

std::vector<int> Outputs(CScanSettings& s) {
  int count = -1;
  const ChoiceItem* items = s.GetOutputTypeList(&count);
  return Values(items, count);
}

// GoogleTest builds a new fixture for each test, so the data folder is in place before the body
// creates a record. That order matters, because a new record takes its folder paths from it.
class ScanModelTest : public ::testing::Test {
 protected:
  scantest::DataFolder data_;
};

}  // namespace

TEST_F(ScanModelTest, AFreshRecord) {
  CScanSettings s;
  EXPECT_EQ(s.m_bJointAdjust, 1);
  EXPECT_EQ(s.m_bHasColor, 1);
  EXPECT_EQ(s.m_nModel, -1);
  EXPECT_EQ(s.m_nPaperListModel, -1);
  EXPECT_EQ(s.m_nDefaultPaper, -1);
  EXPECT_EQ(s.m_nDefaultOrientation, -1);
  EXPECT_EQ(s.m_nDefaultResolutionIndex, 3);
  EXPECT_EQ(s.m_nOpticalResolution, 600);
  // One sum stands for six list counters: nothing has been built until a list is asked for. It
  // proves each of them zero as long as none is negative.
  EXPECT_EQ(s.m_nPaperSizeCount + s.m_nResolutionCount + s.m_nQualityCount + s.m_nDocumentTypeCount + s.m_nPresetCount +
                s.m_nOutputTypeCount,
            0);
  EXPECT_EQ(s.m_pPaperSizes, nullptr);
  EXPECT_EQ(s.m_pDocumentTypes, nullptr);
  EXPECT_EQ(s.m_pColorModifyFileList, nullptr);
  EXPECT_EQ(s.m_hDevMode, nullptr);
  EXPECT_EQ(s.m_hDevNames, nullptr);
  // The record's folder strings end with a slash, so a file name can be appended directly, as
  // later tests do with the colour and palette folders.
  const std::string data = data_.path().string() + "/";
  EXPECT_EQ(s.m_strDataFolder, data);
  EXPECT_EQ(s.m_strPaletteFolder, data + "Palettes/");
  EXPECT_EQ(s.m_strColorFolder, data + "Color/");
  EXPECT_EQ(s.m_strProgramCfg, data + "scan_settings_test.CFG");
  EXPECT_TRUE(s.m_strIniPath.empty());
}

TEST_F(ScanModelTest, SetModelTakesSupportedModelsAndTwainOnly) {
  CScanSettings s;
  // The refused codes sit on both sides of the accepted range 18 to 65, with 17 and 66 directly at
  // its edges. 900 is the one accepted code outside it, and 899 shows that its neighbour is not.
  for (int model : {0, 5, 17, 66, 899, -1}) {
    EXPECT_FALSE(s.SetModel(model, TRUE)) << model;
  }
  EXPECT_TRUE(s.SetModel(900, TRUE));
  EXPECT_EQ(s.m_nModel, 900);
  EXPECT_EQ(s.m_nDefaultPaper, 4);
  for (int model = 18; model <= 65; ++model) EXPECT_TRUE(s.SetModel(model, TRUE)) << model;
}

// A refusal is not a no-op. It clears the capability flags but leaves the limits of the model
// chosen before, so after FALSE the record describes no usable model and the caller has to select
// another one.
TEST_F(ScanModelTest, ARefusedModelClearsTheFlagsAndKeepsTheLimits) {
  CScanSettings s;
  ASSERT_TRUE(s.SetModel(61, TRUE));
  s.m_bOldFirmware = 1;
  EXPECT_FALSE(s.SetModel(10, TRUE));
  EXPECT_EQ(s.m_bHasColorAdjust, 0);
  EXPECT_EQ(s.m_bHasLevels, 0);
  EXPECT_EQ(s.m_bOldFirmware, 0);
  EXPECT_EQ(s.m_nResolutionMax, 4800);
  EXPECT_DOUBLE_EQ(s.m_dWidthMax, 932.2);
}

TEST_F(ScanModelTest, ModelDefaultsAndLimits) {
  // The two length limits agree as lengthMax / 25.4 * 1200, cut to a whole number: 16000 gives
  // 755905.5 and so 755905, and 999999.99 gives 47244094. A change to one of them needs the other
  // changed too.
  struct Case {
    int model;
    int paper;
    int transport;
    double lengthMax;
    int scanLengthMax;
    double feedMin;
    int optical;
    int resolutionIndex;
  };
  const Case cases[] = {
      {18, 34, 4, 999999.99, 47244094, 0, 600, 3}, {19, 34, 6, 999999.99, 47244094, 0, 600, 3},
      {41, 3, 4, 999999.99, 47244094, 0, 600, 3},  {45, 3, 4, 999999.99, 47244094, 257, 600, 3},
      {46, 40, 4, 999999.99, 47244094, 0, 600, 3}, {58, 3, 4, 16000, 755905, 0, 600, 3},
      {61, 3, 4, 999999.99, 47244094, 0, 600, 3},  {63, 40, 6, 999999.99, 47244094, 0, 1200, 6},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.model);
    // A new record for each case, so that a default left over from the previous model cannot make
    // a check pass.
    CScanSettings s;
    ASSERT_TRUE(s.SetModel(c.model, TRUE));
    EXPECT_EQ(s.m_nDefaultPaper, c.paper);
    EXPECT_EQ(s.m_nDefaultOrientation, 0);
    EXPECT_EQ(s.m_nInterface, c.transport);
    EXPECT_DOUBLE_EQ(s.m_dLengthMax, c.lengthMax);
    EXPECT_EQ(s.m_nScanLengthMax, c.scanLengthMax);
    EXPECT_DOUBLE_EQ(s.m_dFeedWidthMin, c.feedMin);
    EXPECT_EQ(s.m_nOpticalResolution, c.optical);
    // The index and the resolution are separate defaults. Read as a position in the standard lists
    // of ResolutionLists, 3 is 400 for model 61 but 6 is 1200 for model 63, while m_nResolution
    // starts at 400 for both.
    EXPECT_EQ(s.m_nDefaultResolutionIndex, c.resolutionIndex);
    EXPECT_EQ(s.m_nScanWidthMin, 2362);
    EXPECT_EQ(s.m_nResolutionMin, 50);
    EXPECT_EQ(s.m_nResolutionDefault, 400);
    EXPECT_EQ(s.m_strPaperSizeName, s.GetPaperName(c.paper));
    EXPECT_EQ(s.m_nResolution, 400);
    EXPECT_EQ(s.m_nScanQuality, 1);
    EXPECT_EQ(s.m_nDivideSize, 512);
    EXPECT_EQ(s.m_strFileName, "SCAN0001.TIF");
    EXPECT_EQ(s.m_nFileType, 6);
    EXPECT_EQ(s.m_bModernWindows, 1);
    EXPECT_EQ(s.m_rangeBrightness.m_nDefault, 115);
    EXPECT_EQ(s.m_rangeColorGamma.m_nMax, 500);
    // The client name is checked by its bounds only, 1 to 15 characters, and not against a fixed
    // text.
    EXPECT_FALSE(s.m_strClientName.empty());
    EXPECT_LE(s.m_strClientName.size(), 15u);
  }
}

TEST_F(ScanModelTest, CapabilityLetters) {
  CScanSettings s;
  ASSERT_TRUE(s.SetModel(61, TRUE));
  EXPECT_TRUE(s.m_bHasColorAdjust && s.m_bHasEdgeDetect && s.m_bHasGrayExpress && s.m_bHasColorSpace &&
              s.m_bHasGrayBalance && s.m_bHasGrayGrayBalance && s.m_bHasLevels && s.m_bHasHalftoneType);
  EXPECT_FALSE(s.m_bHasRapidScan || s.m_bHasSeriesDetect || s.m_bHasMail || s.m_bHasExpress || s.m_bHasAutoDocSize ||
               s.m_bHasThreshold || s.m_bHasJointAdjust);
  EXPECT_EQ(s.m_bGrayBalance, 1);
  // The same record moves from 61 to 33, so this half also shows that capabilities of the earlier
  // model are taken back and not merged. The setting m_bGrayBalance follows its capability
  // m_bHasGrayBalance from 1 to 0.
  ASSERT_TRUE(s.SetModel(33, TRUE));
  EXPECT_TRUE(s.m_bHasSeriesDetect && s.m_bHasMail && s.m_bHasRockerMode);
  EXPECT_FALSE(s.m_bHasColorAdjust || s.m_bHasColorSpace || s.m_bHasGrayBalance);
  EXPECT_EQ(s.m_bGrayBalance, 0);
}

TEST_F(ScanModelTest, MaintenanceFlagsFollowTheModel) {
  // model: immediate store and history, channels, width-sensor check, serial number, adjustment
  // data, firmware check.
  struct Case {
    int model;
    int flags[7];
  } cases[] = {
      {18, {0, 0, 3, 0, 0, 0, 0}}, {46, {0, 0, 3, 1, 0, 0, 0}}, {47, {0, 0, 3, 1, 1, 0, 0}},
      {58, {0, 0, 3, 0, 0, 0, 0}}, {59, {0, 0, 3, 1, 1, 0, 1}}, {61, {1, 1, 3, 0, 1, 1, 1}},
      {62, {1, 1, 3, 1, 1, 1, 1}}, {63, {1, 1, 6, 1, 1, 1, 1}}, {65, {1, 1, 3, 0, 1, 1, 1}},
  };
  // One record runs through all models. The step from 63 to 65 must bring the channel count back
  // from 6 to 3, which a selection that only ever raised values would miss.
  CScanSettings s;
  for (const Case& c : cases) {
    ASSERT_TRUE(s.SetModel(c.model, TRUE)) << c.model;
    const int got[7] = {s.m_bImmediateStore, s.m_bAdjustHistory, s.m_nChannelCount, s.m_bHasWidthSensorCheck,
                        s.m_bHasSerialNumber, s.m_bHasAdjustmentData, s.m_bHasFirmwareCheck};
    EXPECT_EQ(std::vector<int>(got, got + 7), std::vector<int>(c.flags, c.flags + 7)) << c.model;
    // These two flags are switched together: both are 1 from model 61 on and 0 for the earlier
    // models in the table.
    EXPECT_EQ(s.m_bImmediateStore, s.m_bAdjustHistory);
  }
}

TEST_F(ScanModelTest, SetModelWithoutResetKeepsConnectionFileAndPalette) {
  CScanSettings s;
  ASSERT_TRUE(s.SetModel(61, TRUE));
  s.m_strIpAddress = "10.0.0.1";
  s.m_nInterface = 2;
  s.m_strFileName = "KEEP.TIF";
  s.m_nFileType = 3;
  s.m_strColorPaletteFile = "mine.pal";
  s.m_bDirectFileSave = 1;
  s.m_nCopies = 4;
  s.m_aColorModify.Add({1, 2, 3});
  // Without a reset the interface is kept even though it is not one the new model lists: 63 has
  // only interface 6, yet 2 stays. Direct saving and the colour changes are dropped all the same,
  // so FALSE does not mean that everything survives.
  ASSERT_TRUE(s.SetModel(63, FALSE));
  EXPECT_EQ(s.m_strIpAddress, "10.0.0.1");
  EXPECT_EQ(s.m_nInterface, 2);
  EXPECT_EQ(s.m_strFileName, "KEEP.TIF");
  EXPECT_EQ(s.m_nFileType, 3);
  EXPECT_EQ(s.m_strColorPaletteFile, "mine.pal");
  EXPECT_EQ(s.m_bDirectFileSave, 0);
  EXPECT_EQ(s.m_nCopies, 4);
  EXPECT_EQ(s.m_aColorModify.GetSize(), 0);
  // The reset puts the connection, the file name and the copies back to the defaults of the model.
  // The palette file is the exception and outlives this call too.
  ASSERT_TRUE(s.SetModel(63, TRUE));
  EXPECT_EQ(s.m_strIpAddress, "");
  EXPECT_EQ(s.m_nInterface, 6);
  EXPECT_EQ(s.m_strFileName, "SCAN0001.TIF");
  EXPECT_EQ(s.m_strColorPaletteFile, "mine.pal");
  EXPECT_EQ(s.m_nCopies, 1);
}

TEST_F(ScanModelTest, ResolutionLists) {
  struct Case {
    const char* what;
    int model;
    int output, quality;
    BOOL rapid, adjust, oldFirmware;
    std::vector<int> expected;
  };
  // An adjustment scan offers half and full optical resolution whatever the quality: 600 gives 300
  // and 600, 1200 gives 600 and 1200. Rapid scanning narrows the list to 400 and 600, and halftone
  // output changes nothing about that.
  const Case cases[] = {
      {"63 standard reaches 1200", 63, 0, 1, 0, 0, 0, {100, 200, 300, 400, 600, 800, 1200}},
      {"63 high speed from 300 to 1200", 63, 0, 2, 0, 0, 0, {300, 400, 600, 800, 1200}},
      {"63 high quality all", 63, 0, 0, 0, 0, 0, {100, 200, 300, 400, 600, 800, 1200, 1800, 2400, 3600, 4800, 9600}},
      {"61 standard stops at 800", 61, 0, 1, 0, 0, 0, {100, 200, 300, 400, 600, 800}},
      {"old firmware drops 9600", 27, 0, 0, 0, 0, 1, {100, 200, 300, 400, 600, 800, 1200, 1800, 2400, 3600, 4800}},
      {"halftone 200..600", 61, 1, 0, 0, 0, 0, {200, 300, 400, 600}},
      {"rapid 400..600", 18, 0, 1, 1, 0, 0, {400, 600}},
      {"rapid with halftone", 18, 1, 1, 1, 0, 0, {400, 600}},
      {"adjustment scan at 600 optics", 61, 0, 0, 0, 1, 0, {300, 600}},
      {"adjustment scan at 1200 optics", 63, 0, 0, 0, 1, 0, {600, 1200}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CScanSettings s;
    ASSERT_TRUE(s.SetModel(c.model, TRUE));
    // The case values go in after SetModel, because selecting a model with a reset writes defaults
    // of its own, such as quality 1.
    s.m_nOutput = c.output;
    s.m_nScanQuality = c.quality;
    s.m_bRapidScanMode = c.rapid;
    s.m_bAdjustScan = c.adjust;
    s.m_bOldFirmware = c.oldFirmware;
    EXPECT_EQ(Resolutions(s), c.expected);
    // The limit is read after the list has been built, so the two have to agree: with old firmware
    // the list ends at 4800 and the limit must be 4800 as well.
    if (c.oldFirmware) {
      EXPECT_EQ(s.m_nResolutionMax, 4800);
    }
  }
  CScanSettings s;
  ASSERT_TRUE(s.SetModel(61, TRUE));
  int count = 0;
  const ChoiceItem* items = s.GetResolutionList(&count);
  ASSERT_GT(count, 0);
  EXPECT_EQ(items[0].strText, "100");
  // The returned pointer is the record's own array. A caller must not free it, nor use it after
  // the record is gone.
  EXPECT_EQ(s.m_pResolutions.get(), items);
}

TEST_F(ScanModelTest, QualityLists) {
  struct Case {
    int model;
    BOOL factory, adjust;
    std::vector<int> expected;
  };
  // Models 25 and 61 differ only in the plain case, where 25 offers just standard quality; factory
  // mode opens the full list for both. Model 18 has no quality choice at all, so callers must cope
  // with an empty list.
  const Case cases[] = {
      {25, 0, 0, {1}}, {25, 0, 1, {0}},       {25, 1, 0, {0, 1, 2}}, {25, 1, 1, {0, 1}}, {61, 0, 0, {0, 1, 2}},
      {61, 0, 1, {0}}, {61, 1, 0, {0, 1, 2}}, {61, 1, 1, {0, 1}},    {18, 0, 0, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.model << " factory " << c.factory << " adjust " << c.adjust);
    CScanSettings s;
    ASSERT_TRUE(s.SetModel(c.model, TRUE));
    s.m_bFactoryMode = c.factory;
    s.m_bAdjustScan = c.adjust;
    EXPECT_EQ(Qualities(s), c.expected);
  }
  CScanSettings s;
  ASSERT_TRUE(s.SetModel(61, TRUE));
  int count = 0;
  const ChoiceItem* items = s.GetScanQualityList(&count);
  ASSERT_EQ(count, 3);
  EXPECT_EQ(items[0].strText, "高品質");
  EXPECT_EQ(items[2].strText, "高速");
}

TEST_F(ScanModelTest, OutputLists) {
  struct Case {
    const char* what;
    int model;
    BOOL color, byFirmware, adjust;
    std::vector<int> expected;
  };
  // The order is part of the expectation: code 6 comes before code 5, so a position in the list
  // must not be taken for an output code. Models 35 and 40 gain the colour outputs only when the
  // firmware flag is set.
  const Case cases[] = {
      {"full list", 61, 1, 0, 0, {0, 1, 2, 3, 4, 6, 5}},
      {"no colour", 61, 0, 0, 0, {0, 1, 2}},
      {"adjustment scan", 61, 1, 0, 1, {0, 2, 5}},
      {"35 without colour firmware", 35, 1, 0, 0, {0, 1, 2}},
      {"35 with colour firmware", 35, 1, 1, 0, {0, 1, 2, 3, 4, 6}},
      {"40 with colour firmware", 40, 1, 1, 0, {0, 1, 2, 3, 4, 6}},
      {"20", 20, 1, 0, 0, {0, 1, 2, 3, 4, 6}},
      {"21", 21, 1, 0, 0, {0, 1, 2, 3, 4, 6}},
      {"52", 52, 1, 0, 0, {0, 1, 2, 3, 4, 6}},
      {"54", 54, 1, 0, 0, {0, 1, 2, 3, 4, 6}},
      {"45", 45, 1, 0, 0, {0, 1, 2, 5}},
      {"monochrome 33", 33, 1, 0, 0, {0, 1, 2}},
      {"59 without bilevel", 59, 1, 0, 0, {1, 2, 3, 4, 6, 5}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CScanSettings s;
    ASSERT_TRUE(s.SetModel(c.model, TRUE));
    // The colour flag can only take outputs away. It is 1 for model 33 as well, and that list
    // still ends at code 2.
    s.m_bHasColor = c.color;
    s.m_bColorByFirmware = c.byFirmware;
    s.m_bAdjustScan = c.adjust;
    EXPECT_EQ(Outputs(s), c.expected);
  }
  CScanSettings s;
  ASSERT_TRUE(s.SetModel(61, TRUE));
  int count = 0;
  const ChoiceItem* items = s.GetOutputTypeList(&count);
  ASSERT_EQ(count, 7);
  // Position 6 holds code 5, the 24-bit colour output.
  EXPECT_EQ(items[6].strText, "24ビット カラー");
}

TEST_F(ScanModelTest, LoadingDelayOfDefaultsAndPresets) {
  for (int model : {24, 25, 50, 18, 26, 61}) {
    SCOPED_TRACE(model);
    CScanSettings s;
    ASSERT_TRUE(s.SetModel(model, TRUE));
    EXPECT_EQ(s.m_nAutoLoadingDelay, 30);
    int count = 0;
    ASSERT_NE(s.GetPresetList(model, &count), nullptr);
    // The shorter delay comes in with the preset and not with the model: SetModel leaves 30
    // everywhere, and only the presets of 24, 25 and 50 lower it to 15.
    s.ResetToPreset(model, 0);
    const bool shortDelay = model == 24 || model == 25 || model == 50;
    EXPECT_EQ(s.m_nAutoLoadingDelay, shortDelay ? 15 : 30);
  }
  CScanSettings tw;
  ScanSettingSet set;
  // The model is passed in, so this works on a record for which no model has been selected.
  tw.MakeDefaultSettingSet(900, set);
  EXPECT_EQ(set.m_nAutoLoadingDelay, 15);
}

TEST_F(ScanModelTest, ResetToPresetTakesThePresetAndTheDataFolder) {
  CScanSettings s;
  ASSERT_TRUE(s.SetModel(61, TRUE));
  int count = 0;
  DocumentTypePreset* presets = s.GetPresetList(61, &count);
  ASSERT_EQ(count, 9);
  EXPECT_EQ(presets[4].nNameId, 251);  // row 43
  s.m_strPrinter = "kept";
  s.m_strIpAddress = "kept";
  s.ResetToPreset(61, 4);
  EXPECT_EQ(s.m_strDocumentTypeName, "写真フルカラー");
  EXPECT_EQ(s.m_nOutput, 5);
  // A preset points the directory at the data folder itself, while the default set in
  // DefaultSettingSetValues uses its Documents folder.
  EXPECT_EQ(s.m_strDirectoryName, s.m_strDataFolder);
  EXPECT_EQ(s.m_strPrinter, "kept");
  EXPECT_EQ(s.m_strIpAddress, "kept");
  // With nine presets, 9 is the first index past the end. The call reports nothing, so the
  // unchanged output is the only sign that it was ignored.
  s.ResetToPreset(61, 9);  // beyond the list: nothing
  EXPECT_EQ(s.m_nOutput, 5);
}

TEST_F(ScanModelTest, Model36TakesItsOwnPresetsAndName) {
  CScanSettings s;
  ASSERT_TRUE(s.SetModel(36, TRUE));
  int count = 0;
  const DocumentTypePreset* presets = s.GetPresetList(36, &count);
  ASSERT_EQ(count, 4);
  EXPECT_EQ(presets[3].nNameId, 244);
  // The document type name is already filled in by SetModel, before any preset has been applied.
  EXPECT_EQ(s.m_strDocumentTypeName, "白黒");
  EXPECT_EQ(GetModelName(36), "WL5977Z");
}

TEST_F(ScanModelTest, DefaultSettingSetValues) {
  CScanSettings s;
  ASSERT_TRUE(s.SetModel(63, TRUE));
  ScanSettingSet set;
  s.MakeDefaultSettingSet(63, set);
  EXPECT_EQ(set.m_strDocumentTypeName, "白黒");
  EXPECT_EQ(set.m_nBrightness, 115);
  EXPECT_EQ(set.m_nHalftoneType, 5);
  EXPECT_EQ(set.m_nWhiteLevel, 255);
  EXPECT_EQ(set.m_bGrayBalance, 1);
  EXPECT_EQ(set.m_bGrayGrayBalance, 1);
  EXPECT_EQ(set.m_anColorGamma[2], 100);
  EXPECT_EQ(set.m_nColorMoireThreshold, 128);
  EXPECT_EQ(set.m_nColorFoldReduceThreshold, 255);
  EXPECT_EQ(set.m_nScanSpeed, 1);
  EXPECT_EQ(set.m_bAutoRewind, 1);
  EXPECT_EQ(set.m_bFrontEdgeDetecting, 1);
  EXPECT_EQ(set.m_bJointAdjust, 1);
  EXPECT_EQ(set.m_bScanPaperEnd, 1);
  EXPECT_EQ(set.m_strSavePaletteFile, s.m_strPaletteFolder + "PALETTE.PAL");
  EXPECT_EQ(set.m_strDirectoryName, data_.path().string() + "/Documents/");
  // The set is filled again for another model while the record stays at 63. The values follow the
  // argument and replace those of the first call, so the gray balance goes from 1 to 0.
  s.MakeDefaultSettingSet(42, set);
  EXPECT_EQ(set.m_nAutoEject, 1);
  EXPECT_EQ(set.m_bGrayBalance, 0);
}

TEST_F(ScanModelTest, OutputImageKind) {
  CScanSettings s;
  // Several outputs share a kind: 3, 4 and 6 all give 2. An output outside the list, such as 7,
  // falls back to kind 0.
  const std::pair<int, int> kKinds[] = {{0, 0}, {1, 0}, {2, 1}, {3, 2}, {4, 2}, {5, 4}, {6, 2}, {7, 0}};
  for (const auto& [output, kind] : kKinds) {
    s.m_nOutput = output;
    EXPECT_EQ(s.GetOutputImageKind(), kind) << output;
  }
  s.m_nOutput = 0;
  // Saving in full colour overrides the output: output 0 alone gives kind 0, and with this flag it
  // gives 4.
  s.m_bSaveFullColor = 1;
  EXPECT_EQ(s.GetOutputImageKind(), 4);
}

// Source and target are given different values throughout, so each check tells a copied field from
// a kept one. What the user has set travels; what follows from the model or belongs to the mail
// account stays.
TEST_F(ScanModelTest, CopyFromKeepsWhatBelongsToTheTarget) {
  CScanSettings main;
  ASSERT_TRUE(main.SetModel(33, TRUE));
  main.m_nOutput = 5;  // a colour output the monochrome target cannot scan
  main.m_strIpAddress = "192.168.1.9";
  main.m_abNodeAddress[5] = 0xAB;
  main.m_nCopies = 3;
  main.m_anCustomColors[15] = 0x123456;
  main.m_aColorModify.Add({1, 2, 3});
  main.m_aColorModify.Add({4, 5, 6});
  main.m_nTrapezoidWidth = 77;
  main.m_nGammaOverride = 180;
  main.m_bFactoryMode = 1;
  main.m_strMailAccount = "source account";
  main.m_bHasColor = 0;

  CScanSettings dialog;
  ASSERT_TRUE(dialog.SetModel(61, TRUE));
  dialog.m_strMailAccount = "target account";
  dialog.m_strMailSmtpServer = "127.0.0.1";
  // The target starts with an entry of its own. Ending with exactly two entries shows that the
  // list is replaced and not appended to.
  dialog.m_aColorModify.Add({9, 9, 9});
  int count = 0;
  // Builds the target's list before the copy, so that there are seven entries to keep; the source
  // model 33 would offer three.
  dialog.GetOutputTypeList(&count);
  dialog.CopyFrom(main);
  EXPECT_EQ(dialog.m_nOutput, 5);
  EXPECT_EQ(dialog.m_strIpAddress, "192.168.1.9");
  EXPECT_EQ(dialog.m_abNodeAddress[5], 0xAB);
  EXPECT_EQ(dialog.m_nCopies, 3);
  EXPECT_EQ(dialog.m_anCustomColors[15], 0x123456u);
  ASSERT_EQ(dialog.m_aColorModify.GetSize(), 2);
  EXPECT_EQ(dialog.m_aColorModify[1].crBefore, 4u);
  EXPECT_EQ(dialog.m_nTrapezoidWidth, 77);
  EXPECT_EQ(dialog.m_nGammaOverride, 180);
  EXPECT_EQ(dialog.m_bFactoryMode, 1);
  // The target's model stays: capabilities, limits, lists, mail account, run flags.
  EXPECT_EQ(dialog.m_nModel, 61);
  EXPECT_EQ(dialog.m_bHasColorAdjust, 1);
  EXPECT_EQ(dialog.m_bHasMail, 0);
  EXPECT_EQ(dialog.m_nResolutionMax, 4800);
  EXPECT_EQ(dialog.m_nOutputTypeCount, 7);
  EXPECT_EQ(dialog.m_strMailAccount, "target account");
  EXPECT_EQ(dialog.m_strMailSmtpServer, "127.0.0.1");
  EXPECT_EQ(dialog.m_bHasColor, 1);

  // Copying from a new record empties the colour changes but does not bring over its model, which
  // is -1.
  CScanSettings empty;
  dialog.CopyFrom(empty);
  EXPECT_EQ(dialog.m_aColorModify.GetSize(), 0);
  EXPECT_EQ(dialog.m_nModel, 61);
}

TEST_F(ScanModelTest, ApplyDocumentTypeFollowsTheCapabilities) {
  CScanSettings s;
  ASSERT_TRUE(s.SetModel(61, TRUE));
  s.m_pDocumentTypes = std::make_unique<ScanSettingSet[]>(2);
  s.m_nDocumentTypeCount = 2;
  ScanSettingSet& halftone = s.m_pDocumentTypes[0];
  s.MakeDefaultSettingSet(61, halftone);
  halftone.m_strDocumentTypeName = "half";
  halftone.m_nOutput = 1;
  // Halftone output on this model offers 200, 300, 400 and 600. Both 800 here and 100 in the
  // second type fall outside and end at the default 400, not at the nearest entry.
  halftone.m_nResolution = 800;
  halftone.m_bRapidScanMode = 1;
  halftone.m_bExpress = 1;
  halftone.m_nVariability = 44;  // no model offers it
  halftone.m_anColorGamma[1] = 222;
  halftone.m_strFileName = "HALF.TIF";
  ScanSettingSet& low = s.m_pDocumentTypes[1];
  low = halftone;
  low.m_nResolution = 100;

  ASSERT_TRUE(s.ApplyDocumentType(0, FALSE));
  EXPECT_EQ(s.m_strDocumentTypeName, "half");
  EXPECT_EQ(s.m_nResolution, 400);
  EXPECT_EQ(s.m_bRapidScanMode, 0);
  EXPECT_EQ(s.m_bExpress, 0);  // 61 has no express for colour, and no factory mode
  EXPECT_EQ(s.m_nVariability, 0);
  EXPECT_EQ(s.m_anColorGamma[1], 222);
  // The second argument decides about the file name: FALSE keeps the present one, TRUE takes the
  // one stored with the document type.
  EXPECT_EQ(s.m_strFileName, "SCAN0001.TIF");
  ASSERT_TRUE(s.ApplyDocumentType(1, TRUE));
  EXPECT_EQ(s.m_nResolution, 400);
  EXPECT_EQ(s.m_strFileName, "HALF.TIF");

  s.m_bFactoryMode = 1;  // 61 offers express to the factory
  ASSERT_TRUE(s.ApplyDocumentType(1, TRUE));
  EXPECT_EQ(s.m_bExpress, 1);

  EXPECT_FALSE(s.ApplyDocumentType(2, TRUE));
  EXPECT_FALSE(s.ApplyDocumentType(-1, TRUE));
  // The count still says 2 here, so index 0 passes the range check and the missing array has to be
  // noticed by itself.
  s.m_pDocumentTypes.reset();
  EXPECT_FALSE(s.ApplyDocumentType(0, TRUE));
}

TEST_F(ScanModelTest, ColorModifyFileListOfTheColorFolder) {
  CScanSettings s;
  std::filesystem::create_directories(s.m_strColorFolder);
  // Both files are empty, so the list can only go by the extension. The title is the file name
  // without it, and the path is complete.
  scantest::Spit(s.m_strColorFolder + "Red.QCM", "");
  scantest::Spit(s.m_strColorFolder + "skip.QCD", "");
  int count = -1;
  const imgops::ColorModifyFileName* files = s.GetColorModifyFileList(&count);
  ASSERT_EQ(count, 1);
  EXPECT_EQ(files[0].title, "Red");
  EXPECT_EQ(files[0].path, s.m_strColorFolder + "Red.QCM");
}
