/*
 * Checks how the main frame's settings travel between a profile file, a settings record and a
 * secret store. A test writes raw values into a profile, loads them into a FrameState, and looks
 * at the record; or it saves a record and looks at the keys that came out. The fixture supplies a
 * folder for the files, an in-memory secret store and the context that both directions share.
 * Window placement is read and written by functions of its own, so its tests work on a profile
 * directly, without a FrameState. Loading can also change process-wide scan and image state, which
 * two tests read back.
 */
#include <gtest/gtest.h>

#include <climits>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/KeldaStrings.h"
#include "frame/MainFrameSettings.h"
#include "image/ImageSettings.h"
#include "platform/core/Profile.h"
#include "platform/secrets/SecretStore.h"
#include "scan/NetworkTarget.h"
#include "scan/ScanSettings.h"
#include "tests/platform/ProfileTestSupport.h"

namespace {

using namespace kelda;

// Keeps secrets in a map that tests can inspect and empty. Turning `running` off makes Store
// refuse, while Lookup and Clear go on working, so a test that wants nothing to be found must also
// empty `kept`.
class FakeSecrets : public plat::SecretStore {
 public:
  std::optional<std::string> Lookup(const plat::SecretKey& key) override {
    auto it = kept.find(Id(key));
    if (it == kept.end()) return std::nullopt;
    return it->second;
  }
  // A refused store leaves an earlier entry for the same key as it was. A successful one replaces
  // it, so saving the same password twice still leaves one entry.
  bool Store(const plat::SecretKey& key, std::string_view secret) override {
    if (!running) return false;
    kept[Id(key)] = std::string(secret);
    return true;
  }
  // Clearing a key that is not there counts as success too, and `running` is not consulted.
  bool Clear(const plat::SecretKey& key) override {
    kept.erase(Id(key));
    return true;
  }
  // All three parts go into the map key, so secrets that differ in just the profile or just the
  // name do not overwrite each other.
  static std::string Id(const plat::SecretKey& key) { return key.program + "|" + key.profile + "|" + key.name; }

  bool running = true;
  std::map<std::string, std::string> kept;
};

// A frame's worth of settings: the record, the scan settings and the scanner choice.
struct FrameState {
  MainFrameSettings settings;
  scan::CScanSettings scanSettings;
  int model = 0;
  BOOL autoDetect = 0;
  // The section is returned by value, yet a load through it changes `model` and `autoDetect` here:
  // it refers to these members rather than holding copies. A FrameState must therefore outlive the
  // section made from it.
  ScanSection Scan() { return {scanSettings, model, autoDetect}; }
};

class MainFrameSettingsTest : public ::testing::Test {
 protected:
  // The context holds a pointer to `secrets_`, so what a test changes in the fake counts from the
  // next load or save. Work-file mode is off by default because it would let an ordinary load
  // alter the static options of CImageSettings; WorkFileModeFollowsTheOptions turns it on and puts
  // the options back.
  void SetUp() override {
    RegisterKeldaStrings();
    context_.defaultFolder = "/home/user/Documents/";
    context_.secrets = &secrets_;
    context_.applyWorkFileMode = false;
  }
  std::filesystem::path File(const char* name) const { return folder_ / name; }
  void Load(plat::Profile& profile, FrameState& state) {
    LoadMainFrameSettings(profile, state.settings, state.Scan(), context_);
  }
  bool Save(plat::Profile& profile, FrameState& state) {
    return SaveMainFrameSettings(profile, state.settings, state.Scan(), context_);
  }
  // The record after the profile holds `writes`.
  template <typename F>
  std::unique_ptr<FrameState> LoadAfter(F&& writes) {
    // Table-driven tests call this many times within one test, with the same file name. Without
    // the removal a value written for one case would still be there in the next and could hide a
    // missing default.
    std::filesystem::remove(File("p.ini"));
    plat::Profile profile(File("p.ini"));
    writes(profile);
    // The record starts from its constructed values, not from an earlier load. It is handed to the
    // caller and stays usable after the profile has gone out of scope at the end of this function.
    auto state = std::make_unique<FrameState>();
    Load(profile, *state);
    return state;
  }

  // Members are destroyed in reverse order, so the context goes before the secret store it points
  // to, and the folder goes last.
  profiletest::Folder folder_;
  FakeSecrets secrets_;
  SettingsContext context_;
};

TEST_F(MainFrameSettingsTest, FirstStartGivesTheDefaults) {
  // Nothing is written, so what the record holds afterwards comes from the defaults. A FrameState
  // starts with model 0 and detection 0; the 63 and 1 below show that the load itself fills them
  // in.
  const auto s = LoadAfter([](plat::Profile&) {});
  EXPECT_EQ(s->model, 63);
  EXPECT_EQ(s->autoDetect, 1);
  // The model is held twice, in the frame's scanner choice and in the scan settings, and a load
  // has to leave both equal.
  EXPECT_EQ(s->scanSettings.m_nModel, 63);
  EXPECT_EQ(s->settings.m_nThumbnailSize, 80);
  for (int i = 0; i < 4; ++i) {
    EXPECT_DOUBLE_EQ(s->settings.m_dUserCropWidth[i], 210.0);
    EXPECT_DOUBLE_EQ(s->settings.m_dUserCropHeight[i], 297.0);
  }
  EXPECT_FALSE(s->settings.m_bPaletteToolShown);
  EXPECT_EQ(s->settings.m_ptPaletteTool.x, 0);
  EXPECT_EQ(s->settings.m_ptPaletteTool.y, 0);
  EXPECT_EQ(s->settings.m_rcDetail.left, 0);
  EXPECT_EQ(s->settings.m_rcDetail.top, 0);
  EXPECT_EQ(s->settings.m_rcDetail.right, 300);
  EXPECT_EQ(s->settings.m_rcDetail.bottom, 300);
  EXPECT_DOUBLE_EQ(s->settings.m_dDetailZoom, 1.0);
  EXPECT_EQ(s->settings.m_nJpegQuality, 75);
  EXPECT_EQ(s->settings.m_nDefaultResolution, 400);
  for (int i = 0; i < kScanSlotCount; ++i) {
    // Titles count from 1 while the array counts from 0: index 0 reads "設定1". A default title does
    // not make the slot count as saved.
    EXPECT_EQ(s->settings.m_strScanSlotTitle[i], "設定" + std::to_string(i + 1));
    EXPECT_FALSE(s->settings.m_bScanSlotSaved[i]);
  }
  EXPECT_EQ(s->settings.m_strCurrentFolder, "/home/user/Documents/");
  EXPECT_EQ(s->settings.m_strBrowseFolder, "/home/user/Documents/");
  EXPECT_EQ(s->settings.m_strBrowseTree, "");
  EXPECT_EQ(s->settings.m_strReferenceFolder, "/home/user/Documents/");
  EXPECT_EQ(s->settings.m_strTextFaceName, "ＭＳ 明朝");
  // The custom colour lists do not share one default: this one is filled with white, the edit
  // colours with 0. Looking at the last of the 16 entries shows that the fill reaches the end.
  EXPECT_EQ(s->settings.m_aIncrease8CustomColors[15], 0xFFFFFFu);
  EXPECT_EQ(s->settings.m_aEditCustomColors[15], 0u);
  EXPECT_TRUE(s->settings.m_aToolSettings.empty());
  EXPECT_EQ(s->settings.m_printOptions.m_nPrintScaleSize, 100);
}

// Every value away from its default.
void ChangeEverything(FrameState& f) {
  // The round trip below can notice a lost setting just when its value here differs from the
  // default, since a fresh frame writes the default for whatever it failed to read. A setting
  // added to the record needs a line here as well.
  MainFrameSettings& s = f.settings;
  f.model = 45;
  f.autoDetect = 0;
  // Set together with `f.model` so that the two copies of the scanner model agree before the save.
  f.scanSettings.SetModel(45, TRUE);
  f.scanSettings.m_nScsiId = 3;
  s.m_strCurrentFolder = "/data/scans/";
  s.m_nPromote = 2;
  s.m_bRapidView = 1;
  s.m_bViewMaximize = 1;
  s.m_nMagnifyGlassScale = 4;
  s.m_nMagnifyGlassSizeX = 200;
  s.m_nMagnifyGlassSizeY = 150;
  s.m_nDefaultResolution = 600;
  s.m_nJpegQuality = 90;
  s.m_nRecentFileCount = 8;
  s.m_nScanSettingList = 12;
  s.m_nCropBasePoint = 3;
  s.m_bImageSmooth = 1;
  s.m_bUseTempFile = 1;
  s.m_bUserTempFolder = 1;
  s.m_strTempFolder = "/var/tmp/kelda";
  s.m_bTempCompress = 1;
  s.m_nPaperUnit = 2;
  s.m_strMailName = "Hana";
  s.m_strMailAccount = "hana";
  s.m_strMailPassword = "s3cret";
  s.m_strMailFrom = "hana@example.org";
  s.m_nMailIntervalTime = 60;
  s.m_nMailTimeOut = 9;
  s.m_bMailNotifyComplete = 1;
  s.m_strMailNotifyAddress = "desk@example.org";
  s.m_strMailPopServer = "pop.example.org";
  s.m_nMailPopPort = 995;
  s.m_strMailSmtpServer = "smtp.example.org";
  s.m_nMailSmtpPort = 587;
  s.m_nUnit = 2;
  s.m_nScale = 3;
  s.m_nScaleBase = 7;
  s.m_bChangeEditDrawColor = 1;
  s.m_bChangeEditEraseColor = 1;
  s.m_crEditDrawColor = 0x123456;
  s.m_crEditEraseColor = 0x654321;
  s.m_crEditRubberBandColor = 0x00FF00;
  // Gives 16 different colours, from 0x000001 at index 0 to 0x0F0F10 at index 15, so entries that
  // change places or get lost show up. The other loops use other factors and offsets, which also
  // tells the lists apart.
  for (int i = 0; i < 16; ++i) s.m_aEditCustomColors[i] = COLORREF(0x010101 * i + 1);
  s.m_nThumbnailPromote = 1;
  s.m_nThumbnailSize = 160;
  s.m_bThumbnailPreview = 1;
  // The second tool ends in an empty string on purpose: an empty field must come back as empty and
  // must not cost the list its entry.
  s.m_aToolSettings = {{"Viewer", "/usr/bin/view", "%F", "/tmp"}, {"Print", "/usr/bin/lp", "-d x %F", ""}};
  s.m_nHalfSizeMarginRate = 8;
  s.m_nDespeckleSize = 3;
  s.m_bEraseSaltNoise = 1;
  for (int i = 0; i < 4; ++i) {
    // Crop sizes are stored as text with two decimals. Values such as 100.25 and 200.5 survive
    // that exactly, so the record can be compared without rounding.
    s.m_dUserCropWidth[i] = 100.25 + i;
    s.m_dUserCropHeight[i] = 200.5 + i;
  }
  s.m_nResizeUnit = 1;
  s.m_nResizePaperSize = 3;
  s.m_nResizePaperWidth = 400;
  s.m_nResizePaperLength = 500;
  s.m_bResizePreserveAspect = 0;
  s.m_nResizeType = 2;
  s.m_printOptions = {2, 150, 1, 1, 2};
  s.m_dDetailZoom = 2.5;
  s.m_rcDetail = {10, 20, 640, 480};
  s.m_bShowPreview = 1;
  s.m_nViewPage = 2;
  s.m_crGrayScaleForeGround = 0x111111;
  s.m_crGrayScaleBackGround = 0xEEEEEE;
  s.m_grayScaleFileTypes = {14, 16};
  s.m_nDockingDirection = 1;
  s.m_bSetDockingPoint = 1;
  s.m_bSetDockingSubPoint = 1;
  s.m_bDockingSizeMatch = 0;
  s.m_nCutDockingMode = 1;
  s.m_b2PointCorrectCorrect = 1;
  s.m_b2PointCorrectSizeFix = 1;
  s.m_b4PointCorrectCrop = 1;
  s.m_bPaletteToolShown = 1;
  s.m_bPaletteToolFullSize = 1;
  s.m_ptPaletteTool = {300, 400};
  for (int i = 0; i < 16; ++i) s.m_customColors[i] = COLORREF(0x020202 * i + 5);
  s.m_nDecrease1Mode = 2;
  s.m_nDecrease1Threshold = 100;
  s.m_nDecrease1Variability = 20;
  s.m_decrease1FileTypes = {3, 10};
  for (int i = 0; i < 16; ++i) s.m_aColorOperateCustomColors[i] = COLORREF(0x030303 * i + 7);
  s.m_aColorDelete.Add({0x0000FF, 0, 10});
  s.m_bColorDeleteNewWindow = 1;
  s.m_aColorDelete.m_bColorRangeAll = 1;
  s.m_aColorModify.Add({0x00FF00, 0xFF0000, 20});
  s.m_aColorModify.Add({0x00FFFF, 0x000000, 30});
  s.m_bColorModifyNewWindow = 1;
  s.m_aColorModify.m_bColorRangeAll = 1;
  s.m_aColorModify.m_bModifyOtherColor = 1;
  s.m_aColorModify.m_crOtherColor = 0x808080;
  s.m_aColorModify.m_bModifyOutOfArea = 1;
  s.m_aColorExtract.Add({0xABCDEF, 0x010203, 40});
  s.m_bColorExtractNewWindow = 1;
  s.m_aColorExtract.m_bColorRangeAll = 1;
  s.m_strBrowseFolder = "/data/browse/";
  s.m_strBrowseTree = "root|data|browse";
  s.m_strCopyFolder = "/data/copy/";
  s.m_strMoveFolder = "/data/move/";
  s.m_strReferenceFolder = "/data/find/";
  s.m_nTextHeight = 12;
  s.m_strTextFaceName = "Noto Serif CJK JP";
  s.m_strTextString = "承認済み";
  s.m_bTextBold = s.m_bTextItalic = s.m_bTextStrikeOut = s.m_bTextUnderLine = 1;
  s.m_bTextBaseFill = s.m_bTextAutoSize = 1;
  s.m_nTextArrange = 1;
  s.m_nTextPlace = 0;
  s.m_nTextDir = 0;
  s.m_ptTextDialog = {40, 50};
  s.m_nLeaderHeight = 20;
  s.m_nLeaderWidth = 30;
  s.m_nLeaderType = 2;
  s.m_nDecrease8PaletteType = 1;
  s.m_nDecrease8Type = 2;
  s.m_nDecrease8ColorNum = 64;
  s.m_strDecrease8PaletteFile = "/data/pal/a.pal";
  s.m_decrease8FileTypes = {5, 12};
  s.m_crIncrease8ForeGround = 0x0A0B0C;
  s.m_crIncrease8BackGround = 0x0C0B0A;
  s.m_aIncrease8CustomColors.fill(0x445566);
  s.m_increase8FileTypes = {4, 11};
  s.m_crIncrease24ForeGround = 0x1A1B1C;
  s.m_crIncrease24BackGround = 0x1C1B1A;
  s.m_aIncrease24CustomColors.fill(0x665544);
  s.m_increase24FileTypes = {18, 20};
}

TEST_F(MainFrameSettingsTest, EveryValueComesBackAndIsWrittenOnce) {
  // The settings go from the changed record to first.ini, from there into a fresh record, and from
  // that to second.ini. Comparing the two files covers the whole record at once; the single checks
  // after it say which value went wrong and pin down the stored form.
  FrameState changed;
  ChangeEverything(changed);
  plat::Profile first(File("first.ini"));
  ASSERT_TRUE(Save(first, changed));

  FrameState fresh;
  Load(first, fresh);
  plat::Profile second(File("second.ini"));
  ASSERT_TRUE(Save(second, fresh));
  // Whatever the fresh frame did not read it writes as its default, so the files would differ.
  EXPECT_EQ(profiletest::Slurp(File("first.ini")), profiletest::Slurp(File("second.ini")));

  const MainFrameSettings& s = fresh.settings;
  EXPECT_EQ(fresh.model, 45);
  EXPECT_EQ(fresh.autoDetect, 0);
  EXPECT_EQ(fresh.scanSettings.m_nScsiId, 3);
  EXPECT_EQ(s.m_strMailPassword, "s3cret");
  EXPECT_EQ(s.m_aToolSettings, changed.settings.m_aToolSettings);
  EXPECT_DOUBLE_EQ(s.m_dDetailZoom, 2.5);
  // Index 3 was set to 100.25 + 3, so the four crop sizes are also shown to keep their order.
  EXPECT_DOUBLE_EQ(s.m_dUserCropWidth[3], 103.25);
  EXPECT_EQ(s.m_printOptions, changed.settings.m_printOptions);
  ASSERT_EQ(s.m_aColorModify.GetSize(), 2);
  // The second entry replaces its colour with black, which is 0. It has to come back as a real
  // value, not be taken for a missing one.
  EXPECT_EQ(s.m_aColorModify[1].crAfter, 0u);
  EXPECT_EQ(s.m_aColorModify[0].crAfter, 0xFF0000u);
  EXPECT_EQ(s.m_aColorModify.m_crOtherColor, 0x808080u);
  EXPECT_EQ(s.m_aColorExtract[0].crAfter, 0x010203u);
  EXPECT_EQ(s.m_aColorDelete[0].nRange, 10);
  EXPECT_EQ(s.m_customColors, changed.settings.m_customColors);
  EXPECT_EQ(s.m_aIncrease24CustomColors, changed.settings.m_aIncrease24CustomColors);
  EXPECT_EQ(s.m_strTextString, "承認済み");

  // Names as the profile has always spelt them; the password never in readable form.
  EXPECT_EQ(first.GetInt("Option", "ChageEditDrawColor", -1), 1);
  // The key has two blanks between its words. The lookup must use exactly this spelling, or it
  // would get the fallback of -1.
  EXPECT_EQ(first.GetInt("ColorOperate\\Modify\\Item0", "After  Color", -1), 0xFF0000);
  // Delete entries have no replacement colour to store. The fallback of -1 shows that the key is
  // absent; a stored 0 would have come back as 0.
  EXPECT_EQ(first.GetInt("ColorOperate\\Delete\\Item0", "After  Color", -1), -1);
  // The key itself is written, with an empty value: were it missing, the lookup would return "?".
  EXPECT_EQ(first.GetString("Option", "Mail Password", "?"), "");
  EXPECT_EQ(profiletest::Slurp(File("first.ini")).find("s3cret"), std::string::npos);
  EXPECT_EQ(first.GetString("Option", "User1CropWidth", ""), "100.25");
  // The zoom is split into its whole part and its fraction, each times 10000. A zoom of 2.5 gives
  // 2 * 10000 = 20000 here and 0.5 * 10000 = 5000 under the other key.
  EXPECT_EQ(first.GetInt("Option", "Detail View Scale Height", -1), 20000);
  EXPECT_EQ(first.GetInt("Option", "Detail View Scale Low", -1), 5000);
  EXPECT_EQ(first.GetInt("Scan", "Version", 0), 1);
  // The palette colours are one binary value of 16 colours with 4 bytes each, 64 bytes in all.
  EXPECT_EQ(first.GetBinary("View", "Palette Tool CustomColors")->size(), 64u);

  // How many values each section holds: nothing written twice under another name, nothing lost.
  const std::pair<const char*, size_t> kCounts[] = {
      {"Option", 77 + 8},  // the table's values and the four crop-size pairs
      {"View", 5},
      {"Browse", 4},
      {"Reference", 1},
      {"Edit", 17},
      {"Tool\\Decrease\\1Bpp", 5},
      {"Tool\\Decrease\\8Bpp", 6},
      {"Tool\\Increase\\8Bpp", 5},
      {"Tool\\Increase\\24Bpp", 5},
      {"ColorOperate", 16},
      {"ColorOperate\\Delete", 3},
      {"ColorOperate\\Modify", 6},
      {"ColorOperate\\Extract", 3},
      {"Option\\Item1", 4},
      {"Frame", 0},
      {"Scan1", 0},
  };
  // A setting added to the record must raise the count of its section here. The two zeros are
  // rules as well: Save leaves "Frame" to WriteFramePlacement, and it writes nothing into the scan
  // slot sections, whose titles it only reads.
  for (const auto& [section, count] : kCounts) EXPECT_EQ(first.ValueNames(section).size(), count) << section;
}

TEST_F(MainFrameSettingsTest, ReadRules) {
  const auto s = LoadAfter([](plat::Profile& p) {
    // A crop size may be stored as a plain number or as text. This one is a number and reads as
    // 420.0; the height below is text and reads as 123.4.
    p.WriteInt("Option", "User1CropWidth", 420);
    p.WriteString("Option", "User1CropHeight", "123.40");
    p.WriteInt("Option", "User2CropWidth", 0);
    // 100 lies between the accepted sizes 80 and 120 but is not one of them, so it reads as the
    // default 80 instead of being rounded to a neighbour.
    p.WriteInt("Option", "Thumbnail Size", 100);
    // A whole part of 0 is valid as long as the fraction makes up for it: 0 + 2500 / 10000 gives a
    // zoom of 0.25.
    p.WriteInt("Option", "Detail View Scale Height", 0);
    p.WriteInt("Option", "Detail View Scale Low", 2500);
    // Section names count from 1, so "Scan3" fills index 2. A stored title is also what marks the
    // slot as saved; the slot next to it has none and stays unsaved.
    p.WriteString("Scan3", "Title", "図面 A1");
  });
  EXPECT_DOUBLE_EQ(s->settings.m_dUserCropWidth[0], 420.0);
  EXPECT_DOUBLE_EQ(s->settings.m_dUserCropHeight[0], 123.4);
  EXPECT_DOUBLE_EQ(s->settings.m_dUserCropWidth[1], 210.0);  // 0 is no size: the string default
  EXPECT_EQ(s->settings.m_nThumbnailSize, 80);
  EXPECT_DOUBLE_EQ(s->settings.m_dDetailZoom, 0.25);
  EXPECT_EQ(s->settings.m_strScanSlotTitle[2], "図面 A1");
  EXPECT_TRUE(s->settings.m_bScanSlotSaved[2]);
  EXPECT_FALSE(s->settings.m_bScanSlotSaved[1]);

  // Saving to an empty file shows what Save itself writes. The width that was read as a number
  // goes out as the text "420.00", and the slot title, though loaded, is not copied along.
  plat::Profile out(File("out.ini"));
  Save(out, *s);
  EXPECT_EQ(out.GetString("Option", "User1CropWidth", ""), "420.00");
  EXPECT_EQ(out.GetInt("Option", "Detail View Scale Height", -1), 0);
  EXPECT_EQ(out.GetInt("Option", "Detail View Scale Low", -1), 2500);
  EXPECT_EQ(out.GetString("Scan3", "Title", "none"), "none");
}

TEST_F(MainFrameSettingsTest, ScannerModels) {
  // With a version stored, 18 and 900 are kept, while 19, 36 and -5 read as 61. Without a version
  // the stored 45 does not count, and model and detection take the first-start values 63 and 1.
  struct Case {
    int version, stored, expected, autoDetect;
  } const kCases[] = {
      {1, 36, 61, 0}, {1, 900, 900, 0}, {1, 18, 18, 1}, {1, 19, 61, 1}, {1, -5, 61, 0}, {0, 45, 63, 1},
  };
  for (const Case& c : kCases) {
    const auto s = LoadAfter([&](plat::Profile& p) {
      // Version 0 in the table stands for a missing key, so nothing is written for it.
      if (c.version) p.WriteInt("Scan", "Version", c.version);
      p.WriteInt("Scan", "Scanner", c.stored);
      // In the case without a version a 0 is stored while 1 is expected. That tells a section that
      // is ignored from one that is read.
      p.WriteInt("Scan", "Auto Model Detect", c.version ? c.autoDetect : 0);
    });
    EXPECT_EQ(s->model, c.expected) << c.stored;
    EXPECT_EQ(s->scanSettings.m_nModel, c.expected) << c.stored;
    EXPECT_EQ(s->autoDetect, c.autoDetect) << c.stored;
  }
}

TEST_F(MainFrameSettingsTest, NetworkTargetFollowsTheScanSection) {
  // The returned record is dropped on purpose. What counts is the side effect: the load hands the
  // network values to the process-wide connection state, which is read back below.
  LoadAfter([](plat::Profile& p) {
    p.WriteInt("Scan", "Version", 1);
    p.WriteInt("Scan", "Network Connect", 1);
    p.WriteInt("Scan", "Address", 0x0100007F);
    // The six bytes are stored as separate numbers, 0x10 under "Node Address 0" up to 0x15 under
    // "Node Address 5", so the check of index 5 sees the last of them.
    for (int i = 0; i < 6; ++i) p.WriteInt("Scan", "Node Address " + std::to_string(i), 0x10 + i);
  });
  const scan::NetworkConnectionState& net = scan::GetNetworkConnectionState();
  EXPECT_TRUE(net.bNetworkConnect);
  EXPECT_EQ(net.nAddress, 0x0100007Fu);
  EXPECT_EQ(net.abNodeAddress[5], 0x15);
}

// Values that a division or an allocation rests on.
TEST_F(MainFrameSettingsTest, OutOfRangeValuesReadAsTheirDefaults) {
  // Each row stores one number under `name` and reads one field through the member pointer. Rows
  // sit on both sides of a limit where there is one: 500 is accepted as a glass size and 501 is
  // not. A refused value becomes the default and is not clamped, so 501 gives 100 and not 500.
  struct Case {
    const char* name;
    int stored;
    int MainFrameSettings::*member;
    int expected;
  } const kCases[] = {
      {"Magnify Glass Scale", 0, &MainFrameSettings::m_nMagnifyGlassScale, 1},
      {"Magnify Glass Scale", 3, &MainFrameSettings::m_nMagnifyGlassScale, 1},
      {"Magnify Glass Scale", 8, &MainFrameSettings::m_nMagnifyGlassScale, 8},
      {"Magnify Glass Size X", 49, &MainFrameSettings::m_nMagnifyGlassSizeX, 100},
      {"Magnify Glass Size X", 500, &MainFrameSettings::m_nMagnifyGlassSizeX, 500},
      {"Magnify Glass Size Y", 501, &MainFrameSettings::m_nMagnifyGlassSizeY, 100},
      {"Default Resolution", 0, &MainFrameSettings::m_nDefaultResolution, 400},
      {"Default Resolution", 9600, &MainFrameSettings::m_nDefaultResolution, 9600},
      {"Default Resolution", 9601, &MainFrameSettings::m_nDefaultResolution, 400},
      {"JPEG Compression Rate", 0, &MainFrameSettings::m_nJpegQuality, 75},
      {"JPEG Compression Rate", 1, &MainFrameSettings::m_nJpegQuality, 1},
      {"JPEG Compression Rate", 101, &MainFrameSettings::m_nJpegQuality, 75},
      {"Recent File List", 0, &MainFrameSettings::m_nRecentFileCount, 4},
      {"Recent File List", 10, &MainFrameSettings::m_nRecentFileCount, 10},
      {"Recent File List", 2000000000, &MainFrameSettings::m_nRecentFileCount, 4},
      {"Thumbnail Size", 120, &MainFrameSettings::m_nThumbnailSize, 120},
  };
  for (const Case& c : kCases) {
    const auto s = LoadAfter([&](plat::Profile& p) { p.WriteInt("Option", c.name, c.stored); });
    EXPECT_EQ(s->settings.*c.member, c.expected) << c.name << " " << c.stored;
  }
  // The loaded record is a temporary that lives until the end of the return statement, so the
  // number has to be copied out, as happens here. 25 is kept, while 0 and 401 fall back to 100.
  const auto percent = [&](int stored) {
    return LoadAfter([&](plat::Profile& p) { p.WriteInt("Option", "Print Scale Size", stored); })
        ->settings.m_printOptions.m_nPrintScaleSize;
  };
  EXPECT_EQ(percent(0), 100);
  EXPECT_EQ(percent(25), 25);
  EXPECT_EQ(percent(401), 100);
  // Puts the two stored parts together as (high + low) / 10000. The accepted zooms run from 625 /
  // 10000 = 0.0625 to 80000 / 10000 = 8.0, both ends included. One step outside, at 624 or 80001,
  // the zoom becomes 1.0 and is not pulled to the nearer end.
  const auto zoom = [&](int high, int low) {
    return LoadAfter([&](plat::Profile& p) {
             p.WriteInt("Option", "Detail View Scale Height", high);
             p.WriteInt("Option", "Detail View Scale Low", low);
           })
        ->settings.m_dDetailZoom;
  };
  EXPECT_DOUBLE_EQ(zoom(0, 0), 1.0);
  EXPECT_DOUBLE_EQ(zoom(0, 625), 0.0625);
  EXPECT_DOUBLE_EQ(zoom(0, 624), 1.0);
  EXPECT_DOUBLE_EQ(zoom(80000, 0), 8.0);
  EXPECT_DOUBLE_EQ(zoom(80000, 1), 1.0);
  EXPECT_DOUBLE_EQ(zoom(-10000, 0), 1.0);  // read unsigned: far above 8
}

TEST_F(MainFrameSettingsTest, ListsEndAtTheirFirstMissingEntry) {
  const auto s = LoadAfter([](plat::Profile& p) {
    // The stored count is an upper limit, not a size to allocate. Reading stops at Item2, which is
    // missing, so the list has two entries and Item3 is not reached.
    p.WriteInt("ColorOperate\\Modify", "Count", 2000000000);
    p.WriteInt("ColorOperate\\Modify\\Item0", "Before Color", 1);
    p.WriteInt("ColorOperate\\Modify\\Item1", "Before Color", 2);
    p.WriteInt("ColorOperate\\Modify\\Item3", "Before Color", 4);
    // A negative count means an empty list, even though an Item0 is there.
    p.WriteInt("ColorOperate\\Delete", "Count", -3);
    p.WriteInt("ColorOperate\\Delete\\Item0", "Before Color", 1);
    // Three tools are announced but Item1 is missing, so just the first is taken; Item2 does not
    // move up into the gap.
    p.WriteInt("Option", "Tool Settings Count", 3);
    p.WriteString("Option\\Item0", "App Name", "a");
    p.WriteString("Option\\Item2", "App Name", "c");
  });
  EXPECT_EQ(s->settings.m_aColorModify.GetSize(), 2);
  EXPECT_EQ(s->settings.m_aColorDelete.GetSize(), 0);
  ASSERT_EQ(s->settings.m_aToolSettings.size(), 1u);
  EXPECT_EQ(s->settings.m_aToolSettings[0].strAppName, "a");

  // A tool count of 17 is refused as a whole: the list stays empty although Item0 could be read.
  // The colour lists behave differently and read what is there in spite of a huge count.
  const auto many = LoadAfter([](plat::Profile& p) {
    p.WriteInt("Option", "Tool Settings Count", 17);
    p.WriteString("Option\\Item0", "App Name", "a");
  });
  EXPECT_TRUE(many->settings.m_aToolSettings.empty());
}

TEST_F(MainFrameSettingsTest, ColourBlocksAreCompletedOrCut) {
  plat::Profile p(File("c.ini"));
  // A colour takes four bytes, lowest first: 1, 2, 3, 0 read as 0x030201. The ninth byte does not
  // make up a colour, so index 2 gets the fill colour and not a value made from the 9.
  const uint8_t shortBlock[] = {1, 2, 3, 0, 4, 5, 6, 0, 9};  // two colours and a stray byte
  std::vector<uint8_t> longBlock(20 * 4, 0x11);
  p.WriteBinary("View", "Short", shortBlock);
  p.WriteBinary("View", "Long", longBlock);
  p.WriteInt("View", "NotBinary", 5);
  COLORREF colors[16];
  ReadProfileColors(p, "View", "Short", colors, 16, 0xFFFFFF);
  EXPECT_EQ(colors[0], 0x030201u);
  EXPECT_EQ(colors[1], 0x060504u);
  EXPECT_EQ(colors[2], 0xFFFFFFu);
  EXPECT_EQ(colors[15], 0xFFFFFFu);
  // One element more than the reader is told about. The stored block holds 20 colours; if the
  // reader copied them all, the marker at index 16 would be overwritten.
  COLORREF guard[17];
  guard[16] = 0xDEAD;
  ReadProfileColors(p, "View", "Long", guard, 16, 0);
  EXPECT_EQ(guard[15], 0x11111111u);
  EXPECT_EQ(guard[16], 0xDEADu);
  // A value of another type counts as no block at all, and the whole array takes the fill colour.
  // The array still holds the colours of the first read, so an early return without filling would
  // be noticed.
  ReadProfileColors(p, "View", "NotBinary", colors, 16, 7);
  EXPECT_EQ(colors[0], 7u);
}

TEST_F(MainFrameSettingsTest, MailPasswordOnlyInTheSecretStore) {
  FrameState state;
  state.settings.m_strMailPassword = "pw";
  {
    plat::Profile p(File("m.ini"));
    Save(p, state);
  }
  EXPECT_EQ(secrets_.kept.size(), 1u);
  // Without a running service the password is not kept anywhere: the next start has none.
  secrets_.running = false;
  // The first save left an entry, and the fake answers lookups even while it is not running. It
  // has to go, or the next load would find the old password.
  secrets_.kept.clear();
  {
    plat::Profile p(File("m.ini"));
    // The store refuses the password during this save. The load that follows has to come up empty,
    // which shows that the profile was not used as a substitute.
    Save(p, state);
    FrameState next;
    Load(p, next);
    EXPECT_EQ(next.settings.m_strMailPassword, "");
  }
  EXPECT_EQ(profiletest::Slurp(File("m.ini")).find("pw"), std::string::npos);
  // A value another program left in the profile is not taken for the password.
  secrets_.running = true;
  // The map is still empty here, so a password in the record could have come just from the profile
  // text.
  const auto old = LoadAfter([](plat::Profile& p) { p.WriteString("Option", "Mail Password", "\x9c\x9d"); });
  EXPECT_EQ(old->settings.m_strMailPassword, "");
  // An emptied password is forgotten.
  FrameState cleared;
  cleared.settings.m_strMailPassword = "pw";
  plat::Profile p(File("n.ini"));
  Save(p, cleared);
  // Saving an empty password has to remove the entry through Clear. Storing an empty string
  // instead would leave one entry in the map and fail the check.
  cleared.settings.m_strMailPassword.clear();
  Save(p, cleared);
  EXPECT_TRUE(secrets_.kept.empty());
}

TEST_F(MainFrameSettingsTest, WorkFileModeFollowsTheOptions) {
  context_.applyWorkFileMode = true;
  // The options are static and shared by the whole process, so they are remembered here and put
  // back at the end. Failed EXPECT checks do not leave the function, so the restoring lines still
  // run after them.
  const int before = img::CImageSettings::GetOptions();
  // These bits lie outside the two that the load controls and have to survive it.
  img::CImageSettings::SetOptions(0x1200);
  struct Case {
    int use, user, compress, bits;
    // Bit 1 stands for using a work file and bit 2 for compressing it, which counts only together
    // with the first. The results are 0x1201, 0x1203 and 0x1200. The last case follows one that
    // set both bits, so it also shows that they are cleared. The user's folder applies just when
    // both `use` and `user` are set.
    const char* folder;
  } const kCases[] = {{1, 1, 0, 1, "/var/tmp/w"}, {1, 0, 1, 3, ""}, {0, 1, 1, 0, ""}};
  for (const Case& c : kCases) {
    // Clears the folder that the previous case may have set; otherwise an expected empty folder
    // could not be told from a leftover one.
    img::CImageSettings::SetWorkFileLocation("", nullptr);
    LoadAfter([&](plat::Profile& p) {
      p.WriteInt("Option", "Use Temp File", c.use);
      p.WriteInt("Option", "User Temp Folder", c.user);
      p.WriteString("Option", "Temp Folder", "/var/tmp/w");
      p.WriteInt("Option", "Temp Compress", c.compress);
    });
    EXPECT_EQ(img::CImageSettings::GetOptions(), 0x1200 | c.bits);
    EXPECT_EQ(img::CImageSettings::GetWorkFileFolder(), c.folder);
  }
  img::CImageSettings::SetOptions(before);
  img::CImageSettings::SetWorkFileLocation("", nullptr);
}

TEST_F(MainFrameSettingsTest, FramePlacement) {
  plat::Profile p(File("f.ini"));
  WINDOWPLACEMENT wp;
  // All five values are needed. An empty profile gives no placement, and neither do the four
  // written next, until "Bottom" is there as well.
  EXPECT_FALSE(ReadFramePlacement(p, {1024, 768}, &wp));
  p.WriteInt("Frame", "Left", -50);
  p.WriteInt("Frame", "Top", 10);
  p.WriteInt("Frame", "Right", 750);
  p.WriteInt("Frame", "ShowCmd", 1);
  EXPECT_FALSE(ReadFramePlacement(p, {1024, 768}, &wp));
  p.WriteInt("Frame", "Bottom", 610);
  ASSERT_TRUE(ReadFramePlacement(p, {1024, 768}, &wp));
  EXPECT_EQ(wp.length, 44u);
  EXPECT_EQ(wp.flags, WPF_RESTORETOMAXIMIZED);
  // The stored rectangle runs from -50 to 750. It is moved right by 50 and keeps its width of 800,
  // so the right edge ends up at 800 and is not left at 750.
  EXPECT_EQ(wp.rcNormalPosition.left, 0);
  EXPECT_EQ(wp.rcNormalPosition.top, 10);
  EXPECT_EQ(wp.rcNormalPosition.right, 800);
  EXPECT_EQ(wp.rcNormalPosition.bottom, 610);
  // A window stored as minimised comes back without the flag that the normal one above received.
  p.WriteInt("Frame", "ShowCmd", 2);
  ASSERT_TRUE(ReadFramePlacement(p, {1024, 768}, &wp));
  EXPECT_EQ(wp.flags, 0u);

  struct Case {
    // A rectangle that sticks out is moved first and cut only if it is too large. 900 to 1200
    // exceeds 1024 by 176 and becomes 724 to 1024; a width of 1200 cannot fit and becomes 0 to
    // 1024. Both directions follow the same rule independently.
    RECT in, out;
  } const kCases[] = {
      {{100, 100, 500, 400}, {100, 100, 500, 400}},
      {{900, 0, 1200, 300}, {724, 0, 1024, 300}},     // moved left by the excess
      {{100, 0, 1300, 300}, {0, 0, 1024, 300}},       // wider than the screen
      {{0, 700, 300, 900}, {0, 568, 300, 768}},       // the same downwards
      {{-10, -20, 2000, 2000}, {0, 0, 1024, 768}},
  };
  for (const Case& c : kCases) {
    const RECT r = FitRectToScreen(c.in, {1024, 768});
    EXPECT_EQ(r.left, c.out.left);
    EXPECT_EQ(r.top, c.out.top);
    EXPECT_EQ(r.right, c.out.right);
    EXPECT_EQ(r.bottom, c.out.bottom);
  }

  wp.rcNormalPosition = {5, 6, 700, 500};
  wp.showCmd = 3;
  ASSERT_TRUE(WriteFramePlacement(p, &wp));
  WINDOWPLACEMENT back;
  ASSERT_TRUE(ReadFramePlacement(p, {1024, 768}, &back));
  EXPECT_EQ(back.rcNormalPosition.right, 700);
  EXPECT_EQ(back.showCmd, 3u);
}

// Stored values a window could not have had: every show command but normal, minimised and
// maximised reads as normal, and any rectangle comes out with a size inside the screen's area.
TEST_F(MainFrameSettingsTest, DamagedPlacementsGiveAVisibleWindow) {
  plat::Profile p(File("damaged.ini"));
  // The loops run through 3 * 8 * 8 = 192 combinations with five writes each, all inside this one
  // batch. A read within the batch has to see the values just written, since each combination is
  // checked at once.
  plat::Profile::Batch inMemory(p);
  // The second area starts below 0 in height and the third lies wholly left of the origin, so a
  // fit that compares with 0 instead of the area's own edges would fail.
  const RECT areas[] = {{0, 0, 800, 600}, {0, 27, 2560, 1440}, {-1280, 0, 0, 1024}};
  const int showCmds[][2] = {{0, 1}, {1, 1}, {2, 2}, {3, 3}, {4, 1}, {7, 1}, {INT_MAX, 1}, {INT_MIN, 1}};
  // The extremes are there for the arithmetic: INT_MAX - INT_MIN is 4294967295 and does not fit an
  // int, so a width calculated in int would overflow. The others are reversed, empty, or wholly
  // outside some or all of the areas.
  const RECT rects[] = {{INT_MIN, INT_MIN, INT_MAX, INT_MAX}, {INT_MAX, INT_MAX, INT_MIN, INT_MIN},
                        {INT_MIN, 0, INT_MIN + 10, 10},     {INT_MAX - 10, 5, INT_MAX, 300},
                        {100, 100, 100, 100},               {-500, -500, -100, -100},
                        {3000, 2000, 3800, 2600},           {10, 40, 700, 500}};
  for (const RECT& area : areas) {
    for (const auto& [stored, expected] : showCmds) {
      for (const RECT& r : rects) {
        p.WriteInt("Frame", "Left", r.left);
        p.WriteInt("Frame", "Top", r.top);
        p.WriteInt("Frame", "Right", r.right);
        p.WriteInt("Frame", "Bottom", r.bottom);
        p.WriteInt("Frame", "ShowCmd", stored);
        WINDOWPLACEMENT wp;
        ASSERT_TRUE(ReadFramePlacementOnArea(p, area, &wp));
        SCOPED_TRACE(testing::Message() << "area " << area.right - area.left << "x" << area.bottom - area.top
                                        << " show " << stored << " rect " << r.left << "," << r.top << ","
                                        << r.right << "," << r.bottom);
        EXPECT_EQ(wp.showCmd, UINT(expected));
        const RECT& n = wp.rcNormalPosition;
        EXPECT_GE(n.left, area.left);
        EXPECT_GE(n.top, area.top);
        EXPECT_LE(n.right, area.right);
        EXPECT_LE(n.bottom, area.bottom);
        // An empty rectangle such as 100,100,100,100 would pass the four edge checks above, so the
        // size is checked separately.
        EXPECT_GT(n.right - n.left, 0);
        EXPECT_GT(n.bottom - n.top, 0);
      }
    }
  }
  // A rectangle that fits stays as it was.
  const RECT fits = FitRectToArea(RECT{10, 40, 700, 500}, RECT{0, 27, 2560, 1440});
  EXPECT_EQ(fits.left, 10);
  EXPECT_EQ(fits.top, 40);
  EXPECT_EQ(fits.right, 700);
  EXPECT_EQ(fits.bottom, 500);
}

}  // namespace
