/*
 * Checks the two stages a command line goes through. ParseCommandLine turns the words into a
 * CScanCommandLineInfo, judging them by form, fixed ranges, repeats and combinations.
 * ApplyCommandLine then carries that record over to a FrameScanState and a CScanSettings, where
 * model, output mode and paper can still refuse a value that parsed well. Both stages report
 * through the same m_nError, so a test has to read the parse result before it applies. The tests
 * are mostly tables of words and expected codes, with the number readers and the paper code lookup
 * also called directly.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "app/KeldaStrings.h"
#include "app/ScanCommandLineInfo.h"
#include "frame/FrameCommandLine.h"
#include "image/DataFolder.h"
#include "scan/ScanSettings.h"
#include "tests/platform/TestFolder.h"

using namespace kelda;
using Args = std::vector<std::string>;

namespace {

// The error code travels inside the returned record, so a refused line still comes back as a value
// and the caller has to look at m_nError.
CScanCommandLineInfo Parse(const Args& args) {
  CScanCommandLineInfo info;
  ParseCommandLine(args, info);
  return info;
}

// The scan settings write the user paper into the program's .CFG in the data folder: a scratch one.
class CommandLineApply : public ::testing::Test {
 protected:
  // The data folder is a process-wide setting, so it has to point at the scratch folder before a
  // test body calls ApplyCommandLine.
  void SetUp() override {
    RegisterKeldaStrings();
    img::SetDataFolderPath(folder_.path().string());
  }
  // Takes the scratch path out of the global setting while folder_ still exists; the member is
  // destroyed only after TearDown.
  void TearDown() override { img::SetDataFolderPath(""); }
  TestFolder folder_;
};

}  // namespace

// A refused text gives -1. An empty text counts as 0 and then meets the range: it passes for 0 to
// 65 and is refused for 50 to 9600. 4294967696 is 2^32 + 400, so arithmetic that wrapped at 32
// bits would return 400, a value inside 50 to 9600, and the row would catch it. Signs, exponents
// and leading blanks are refused, but leading zeros are not.
TEST(CommandLineValues, IntegersAreDigitsOnlyAndNeverWrap) {
  struct Case {
    const char* text;
    int min, max, expected;
  } cases[] = {
      {"300", 50, 9600, 300}, {"", 0, 65, 0},      {"", 50, 9600, -1},         {"+5", 0, 65, -1},
      {"-5", 0, 65, -1},      {"1e3", 50, 9600, -1}, {"4294967696", 50, 9600, -1}, {"99999999999999999999", 0, 65535, -1},
      {"65", 0, 65, 65},      {"66", 0, 65, -1},    {"007", 0, 10, 7},           {" 5", 0, 10, -1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CScanCommandLineInfo::ParseIntValue(c.text, c.min, c.max), c.expected) << '"' << c.text << '"';
  }
}

// Reading stops at the first character that does not fit a decimal number: "12.5mm" gives 12.5,
// "1e" gives 1 and "0x10" gives 0. Text without a number, "nan" and "inf" included, counts as 0
// and then meets the range, so "abc" is 0 from a minimum of 0 but -1 from a minimum of 50. 1e400
// is too large for a double and is refused. Both limits belong to the range, as 1066.8 shows.
TEST(CommandLineValues, DecimalsInDecimalFormsOnly) {
  struct Case {
    const char* text;
    double min, max, expected;
  } cases[] = {
      {"1e3", 50, 1066.8, 1000},  {"12.5mm", 0, 100, 12.5}, {".5", 0, 1, 0.5},       {"nan", 0, 10, 0.0},
      {"inf", 0, 10, 0.0},        {"0x10", 0, 100, 0.0},    {"abc", 0, 10, 0.0},     {"abc", 50, 100, -1.0},
      {"1e400", 0, 999999.99, -1.0}, {"1e", 0, 10, 1.0},    {"1066.8", 50, 1066.8, 1066.8}, {"1066.81", 50, 1066.8, -1.0},
      {"+7", 0, 10, 7},           {"-7", -10, 10, -7},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CScanCommandLineInfo::ParseDoubleValue(c.text, c.min, c.max), c.expected) << '"' << c.text << '"';
  }
}

// Code 2 covers unknown words, repeats and combinations that exclude each other; the other codes
// belong to a switch and its value. Order counts in places: "-Manufacture" admits model 34 only
// when it comes before "-t", and a file name followed by "-StiDevice" passes while the reverse
// does not. "-s" and "-S" are one switch given twice, but "-T" and "-t" are two switches. A 0 here
// only means that parsing succeeded: "-w 1e3" passes, although a width without a length is refused
// when applied.
TEST(CommandLineParser, ErrorCodesOfTheSwitches) {
  struct Case {
    Args args;
    int error;
  } cases[] = {
      {{}, 0},
      {{"-t"}, 3},
      {{"-t", "99"}, 3},
      {{"-t", "26"}, 3},
      {{"-t", "34"}, 3},
      {{"-Manufacture", "-t", "34"}, 0},
      {{"-t", "34", "-Manufacture"}, 3},
      {{"-t", "48"}, 0},
      {{"-r", "1e3"}, 4},
      {{"-r", "4294967696"}, 4},
      {{"-r", "49"}, 4},
      {{"-r", "-s"}, 2},
      {{"-h", "3"}, 5},
      {{"-w", "1e3"}, 0},
      {{"-w", "49.9"}, 6},
      {{"-a", "53"}, 6},
      {{"-x+", "533.5"}, 7},
      {{"-y"}, 7},
      {{"-i", "2"}, 8},
      {{"-c"}, 9},
      {{"-c", "40"}, 9},
      {{"-f"}, 10},
      {{"-p"}, 11},
      {{"-Thread", "11"}, 12},
      {{"-Display", "6"}, 13},
      {{"-Print"}, 14},
      {{"-Printer"}, 14},
      {{"-Printer", "P"}, 14},
      {{"-Print", "a.tif", "-Printer", "P"}, 0},
      {{"-ViewAll", "51"}, 15},
      {{"-Gamma"}, 6},
      {{"-Gamma", "l*"}, 17},
      {{"-Gamma", "65536"}, 17},
      {{"-Gamma", "65535"}, 0},
      {{"-bogus"}, 2},
      {{"-"}, 2},
      {{"-s", "-s"}, 2},
      {{"-s", "-S"}, 2},
      {{"a.tif", "-s"}, 2},
      {{"-s", "a.tif"}, 2},
      {{"a.tif", "b.tif"}, 2},
      {{"-s", "-Print", "a.tif"}, 2},
      {{"-StiDevice:x", "-s"}, 2},
      {{"-StiDevice:x", "a.tif"}, 2},
      {{"a.tif", "-StiDevice:x"}, 0},
      {{"-s", "-StiDevice:x", "-StiEvent:{y}"}, 0},
      {{"-T", "-t", "48"}, 0},
  };
  for (const Case& c : cases) {
    CScanCommandLineInfo info = Parse(c.args);
    // The words are joined again so that a failing row names its own command line.
    std::string line;
    for (const std::string& a : c.args) line += a + ' ';
    EXPECT_EQ(info.m_nError, c.error) << line;
  }
}

// The resolution after the bad word is well formed, yet it keeps its unset value of -1, which
// shows that the words behind an error are not stored.
TEST(CommandLineParser, ParsingStopsAtTheFirstError) {
  CScanCommandLineInfo info = Parse({"-bogus", "-r", "300"});
  EXPECT_EQ(info.m_nError, 2);
  EXPECT_EQ(info.m_nResolution, -1);
}

TEST(CommandLineParser, CaseOfTheWords) {
  EXPECT_TRUE(Parse({"-T"}).m_bDetect);
  // -1 means that no switch is waiting for a value, so the word after "-T" would be read afresh.
  EXPECT_EQ(Parse({"-T"}).m_nPending, -1) << "\"T\" takes no value";
  EXPECT_EQ(Parse({"-R", "300"}).m_nResolution, 300);
  EXPECT_EQ(Parse({"-H", "1"}).m_nError, 2) << "\"h\" is case-sensitive";
  EXPECT_TRUE(Parse({"-MANUFACTURE"}).m_bManufacture);
  EXPECT_EQ(Parse({"-usb"}).m_nInterface, 4);
  EXPECT_EQ(Parse({"-ASPI"}).m_nInterface, 0);
  EXPECT_EQ(Parse({"-NETWORK"}).m_nInterface, 6);
  EXPECT_TRUE(Parse({"-stidevice:\\\\.\\Usbscan0"}).m_bStiDevice);
}

// A word with a leading slash can be a switch or an absolute path, and what follows the slash
// decides. "/r" matches a switch word; "/x/a.tif" does not and is kept whole as the path.
TEST(CommandLineParser, SlashStartsASwitchOnlyBeforeASwitchWord) {
  CScanCommandLineInfo r = Parse({"/r", "300"});
  EXPECT_EQ(r.m_nError, 0);
  EXPECT_EQ(r.m_nResolution, 300);
  CScanCommandLineInfo file = Parse({"/x/a.tif"});
  EXPECT_EQ(file.m_nError, 0);
  EXPECT_TRUE(file.m_bFileArg);
  EXPECT_EQ(file.m_strPath, "/x/a.tif");
  CScanCommandLineInfo sti = Parse({"/StiDevice:\\\\.\\Usbscan0", "/StiEvent:{1}"});
  EXPECT_EQ(sti.m_nError, 0);
  EXPECT_TRUE(sti.m_bStiDevice);
  EXPECT_FALSE(sti.m_bFileArg);
  // The 2 comes from a file name and "-s" on one line, which exclude each other, so it also proves
  // that the path was taken as a file.
  EXPECT_EQ(Parse({"/home/user/scan.tif", "-s"}).m_nError, 2) << "a path stays a file";
  EXPECT_EQ(Parse({"-/x"}).m_nError, 2) << "'-' always starts a switch";
}

// Some combinations can be settled only when the whole line is known. "-q" and "-o" without "-s"
// are dropped silently, with no error, while the same two words after "-s" are kept.
TEST(CommandLineParser, WhatTheLastTokenDrops) {
  CScanCommandLineInfo quitAlone = Parse({"-q", "-o"});
  EXPECT_EQ(quitAlone.m_nError, 0);
  EXPECT_FALSE(quitAlone.m_bQuit);
  EXPECT_FALSE(quitAlone.m_bOverwrite);

  CScanCommandLineInfo quitScan = Parse({"-s", "-q", "-o"});
  EXPECT_TRUE(quitScan.m_bQuit);
  EXPECT_TRUE(quitScan.m_bOverwrite);
  EXPECT_TRUE(quitScan.m_bScan);

  CScanCommandLineInfo button = Parse({"a.tif", "-StiDevice:x"});
  EXPECT_TRUE(button.m_bStiDevice);
  EXPECT_FALSE(button.m_bFileArg) << "the scan wins";
  EXPECT_TRUE(button.m_strPath.empty());

  CScanCommandLineInfo print = Parse({"-Print", "a.tif", "-Printer", "Plotter"});
  EXPECT_TRUE(print.m_bPrint);
  EXPECT_EQ(print.m_strPath, "a.tif");
  EXPECT_EQ(print.m_strPrinter, "Plotter");

  CScanCommandLineInfo values = Parse({"-Gamma", "L*", "-Thread", "3", "-f", "out.tif", "-p", "/tmp/x", "-y", "0"});
  // -1 is the stored form of "L*", not a sign of a refused value. The word is case-sensitive: "l*"
  // gives error 17 in the table of codes.
  EXPECT_EQ(values.m_nGamma, -1);
  EXPECT_EQ(values.m_nThread, 3);
  EXPECT_EQ(values.m_strFileName, "out.tif");
  EXPECT_EQ(values.m_strFolder, "/tmp/x");
  EXPECT_EQ(values.m_dOffsetY, 0.0);
}

// Each row is parsed, then applied to fresh objects. A row gives the code after parsing, the
// result of ApplyCommandLine and the code after applying. An empty setup or check is skipped.
TEST_F(CommandLineApply, TableOfCommandLinesAndTheSettingsLeft) {
  struct Case {
    const char* name;
    Args args;
    int parseError;
    BOOL applied;
    int error;
    std::function<void(scan::CScanSettings&)> setup;
    std::function<void(const FrameScanState&, const scan::CScanSettings&)> check;
  };
  const std::vector<Case> cases = {
      {"model 48 refuses 1200 dpi", {"-t", "48", "-r", "1200"}, 0, FALSE, 4, {},
       [](const FrameScanState& f, const scan::CScanSettings& s) {
         // The model is on the frame although the call returned FALSE, so a refusal does not undo
         // what was applied before it. Only the refused resolution is kept out.
         EXPECT_EQ(f.m_nScannerModel, 48);
         EXPECT_NE(s.m_nResolution, 1200);
       }},
      {"model 45 takes 1200 dpi", {"-t", "45", "-r", "1200"}, 0, TRUE, 0, {},
       [](const FrameScanState& f, const scan::CScanSettings& s) {
         EXPECT_EQ(f.m_nScannerModel, 45);
         EXPECT_EQ(s.m_nModel, 45);
         EXPECT_EQ(s.m_nResolution, 1200);
         // No interface switch was given; these values come with naming a model, which also leaves
         // automatic model detection off.
         EXPECT_EQ(s.m_nInterface, 4);
         EXPECT_EQ(s.m_bAutoScsiDetect, 1);
         EXPECT_FALSE(f.m_bAutoModelDetect);
       }},
      {"halftone takes only the four resolutions", {"-r", "500"}, 0, FALSE, 4,
       [](scan::CScanSettings& s) {
         // Model and output mode have to be in place before the line is applied, because the
         // resolution is judged against them: 500 is refused here and 600 accepted in the next
         // row.
         s.SetModel(45, FALSE);
         s.m_nOutput = 1;
       },
       {}},
      {"halftone at 600 dpi", {"-r", "600"}, 0, TRUE, 0,
       [](scan::CScanSettings& s) {
         s.SetModel(45, FALSE);
         s.m_nOutput = 1;
       },
       [](const FrameScanState&, const scan::CScanSettings& s) { EXPECT_EQ(s.m_nResolution, 600); }},
      {"x+ with x-", {"-x+", "10", "-x-", "5"}, 0, FALSE, 7, {}, {}},
      {"x- is negative", {"-x-", "5", "-y", "0"}, 0, TRUE, 0, {},
       [](const FrameScanState&, const scan::CScanSettings& s) {
         // The sign comes from the switch, not the number: "-x- 5" is stored as -5.0 with the left
         // offset on. An offset of 0 is stored but leaves its flag off.
         EXPECT_TRUE(s.m_bOffsetLeft);
         EXPECT_EQ(s.m_dOffsetLeftSize, -5.0);
         EXPECT_FALSE(s.m_bOffsetTop);
         EXPECT_EQ(s.m_dOffsetTopSize, 0.0);
       }},
      {"w alone", {"-w", "500"}, 0, FALSE, 6, {}, {}},
      {"size with a paper code", {"-t", "45", "-w", "500", "-l", "600", "-a", "3"}, 0, FALSE, 6, {}, {}},
      {"w 1e3 with l", {"-t", "45", "-w", "1e3", "-l", "2000"}, 0, FALSE, 6, {},
       [](const FrameScanState&, const scan::CScanSettings& s) { EXPECT_LT(s.m_dWidthMax, 1000); }},
      {"user size", {"-t", "45", "-w", "500", "-l", "600"}, 0, TRUE, 0, {},
       [](const FrameScanState&, const scan::CScanSettings& s) { EXPECT_EQ(s.m_nOrientation, 0); }},
      {"A0 on model 48", {"-t", "48", "-a", "0"}, 0, TRUE, 0, {},
       [](const FrameScanState&, const scan::CScanSettings& s) {
         EXPECT_EQ(s.m_strPaperSizeName, "JIS A0");
         EXPECT_EQ(s.m_nOrientation, 0);
       }},
      {"A0 refused on model 40", {"-t", "40", "-a", "0"}, 0, FALSE, 6, {}, {}},
      {"B0 refused on model 45", {"-t", "45", "-a", "46"}, 0, FALSE, 6, {}, {}},
      {"A4 turned on model 45", {"-t", "45", "-a", "8"}, 0, TRUE, 0, {},
       [](const FrameScanState&, const scan::CScanSettings& s) {
         // A paper code stands for a size and an orientation together, so code 8 yields both the
         // name and the turned orientation.
         EXPECT_EQ(s.m_strPaperSizeName, "JIS A4");
         EXPECT_EQ(s.m_nOrientation, 1);
       }},
      {"A1 carrier sheet turned", {"-t", "48", "-a", "52"}, 0, TRUE, 0, {},
       [](const FrameScanState&, const scan::CScanSettings& s) { EXPECT_EQ(s.m_nOrientation, 1); }},
      {"ARCH E1 turned refused on model 61", {"-t", "61", "-a", "49"}, 0, FALSE, 6, {}, {}},
      {"file type never offered", {"-c", "2"}, 0, FALSE, 9, {}, {}},
      {"bilevel type with grey output", {"-c", "1"}, 0, FALSE, 9, [](scan::CScanSettings& s) { s.m_nOutput = 2; }, {}},
      {"JPEG with bilevel output", {"-c", "33"}, 0, FALSE, 9, [](scan::CScanSettings& s) { s.m_nOutput = 0; }, {}},
      {"BMP RLE with palette output", {"-c", "34"}, 0, TRUE, 0, [](scan::CScanSettings& s) { s.m_nOutput = 3; },
       [](const FrameScanState&, const scan::CScanSettings& s) { EXPECT_EQ(s.m_nFileType, 34); }},
      {"JPEG with palette output", {"-c", "33"}, 0, FALSE, 9, [](scan::CScanSettings& s) { s.m_nOutput = 3; }, {}},
      {"type change renames", {"-c", "5"}, 0, TRUE, 0,
       [](scan::CScanSettings& s) {
         s.m_nOutput = 0;
         s.m_nFileType = 0;
         s.m_strFileName = "scan0001.bmp";
       },
       [](const FrameScanState&, const scan::CScanSettings& s) {
         // Changing the type from 0 to 5 also swaps the extension of the name already set, and the
         // new one is in capitals.
         EXPECT_EQ(s.m_nFileType, 5);
         EXPECT_EQ(s.m_strFileName, "scan0001.TIF");
       }},
      {"gamma 0 changes nothing", {"-Gamma", "0"}, 0, TRUE, 0,
       [](scan::CScanSettings& s) { s.m_nGammaOverride = 7; },
       [](const FrameScanState&, const scan::CScanSettings& s) { EXPECT_EQ(s.m_nGammaOverride, 7); }},
      {"gamma L*", {"-Gamma", "L*"}, 0, TRUE, 0, {},
       [](const FrameScanState&, const scan::CScanSettings& s) { EXPECT_EQ(s.m_nGammaOverride, -1); }},
      {"file and folder", {"-f", "out.tif", "-p", "/data/scans"}, 0, TRUE, 0, {},
       [](const FrameScanState&, const scan::CScanSettings& s) {
         EXPECT_EQ(s.m_strFileName, "out.tif");
         // The folder is stored with a closing slash that the command line did not have.
         EXPECT_EQ(s.m_strDirectoryName, "/data/scans/");
       }},
      {"interface", {"-NETWORK"}, 0, TRUE, 0, {},
       [](const FrameScanState& f, const scan::CScanSettings& s) {
         EXPECT_EQ(f.m_nCommandLineInterface, 6);
         EXPECT_EQ(s.m_nInterface, 6);
       }},
      {"flags", {"-s", "-q", "-o", "-Adjust", "-Manufacture", "-FullColor", "-NoGapAdjust", "-RKQCompatibleMode"}, 0, TRUE, 0, {},
       [](const FrameScanState& f, const scan::CScanSettings& s) {
         EXPECT_TRUE(s.m_bDirectFileSave);
         EXPECT_TRUE(f.m_bOverwrite);
         EXPECT_TRUE(f.m_bCommandLineService);
         EXPECT_TRUE(s.m_bFactoryMode);
         EXPECT_TRUE(f.m_bFullColor);
         EXPECT_TRUE(f.m_bNoGapAdjust);
         EXPECT_TRUE(f.m_bRKQCompatibleMode);
         EXPECT_FALSE(f.m_bScanStart) << "\"s\" opens the dialog only";
       }},
      {"scanner button", {"-StiDevice:x"}, 0, TRUE, 0, {},
       [](const FrameScanState& f, const scan::CScanSettings&) {
         // Unlike "-s", the scanner button sets the scan going by itself.
         EXPECT_TRUE(f.m_bScanStart);
         EXPECT_TRUE(f.m_bScannerButton);
       }},
      {"r then s", {"-r", "-s"}, 2, FALSE, 2, {}, {}},
      {"t 99", {"-t", "99"}, 3, FALSE, 3, {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CScanCommandLineInfo info = Parse(c.args);
    // A mismatch ends the whole test here, because the remaining checks would judge a record that
    // is not the one the row describes.
    ASSERT_EQ(info.m_nError, c.parseError);
    // A line that failed to parse is not applied, so the row's later fields are not looked at.
    if (c.parseError != 0) continue;
    FrameScanState frame;
    scan::CScanSettings settings;
    if (c.setup) c.setup(settings);
    // A model the settings were given beforehand is the frame's as well.
    if (settings.m_nModel >= 0) frame.m_nScannerModel = settings.m_nModel;
    // The call writes its own code into info, so m_nError has to be compared after it.
    EXPECT_EQ(ApplyCommandLine(info, frame, settings), c.applied);
    EXPECT_EQ(info.m_nError, c.error);
    if (c.check) c.check(frame, settings);
  }
}

// A switch can only turn a flag on. An empty command line applies successfully and leaves flags
// set earlier as they were.
TEST_F(CommandLineApply, FlagsAreNeverCleared) {
  FrameScanState frame;
  frame.m_bOverwrite = TRUE;
  frame.m_bFullColor = TRUE;
  scan::CScanSettings settings;
  settings.m_bDirectFileSave = TRUE;
  CScanCommandLineInfo info = Parse({});
  EXPECT_TRUE(ApplyCommandLine(info, frame, settings));
  EXPECT_TRUE(frame.m_bOverwrite);
  EXPECT_TRUE(frame.m_bFullColor);
  EXPECT_TRUE(settings.m_bDirectFileSave);
}

TEST_F(CommandLineApply, DetectedScannerGivesInterfaceAndDevice) {
  FrameScanState frame;
  scan::CScanSettings settings;
  // "-T" only asks for detection. The lines below fill in by hand what a detection would have
  // found, between parsing and applying, so no scanner is needed.
  CScanCommandLineInfo info = Parse({"-T"});
  info.m_nModel = 61;
  info.m_nDetectedInterface = 3;
  info.m_strDeviceName = "usb:001";
  EXPECT_TRUE(ApplyCommandLine(info, frame, settings));
  EXPECT_EQ(frame.m_nScannerModel, 61);
  EXPECT_EQ(settings.m_nInterface, 3);
  EXPECT_EQ(settings.m_strDeviceName, "usb:001");
}

TEST(CommandLinePaperCodes, EveryCodeHasARow) {
  for (int code = 0; code <= 52; ++code) {
    // -1 is not a valid orientation, so a code that reported success without filling it in would
    // fail the check below.
    int row = -1, orientation = -1;
    EXPECT_TRUE(CommandLinePaper(code, &row, &orientation)) << code;
    EXPECT_TRUE(orientation == 0 || orientation == 1) << code;
  }
  int row = 0, orientation = 0;
  // 53 is the first code past the table, in step with the parser, which answers "-a 53" with error
  // 6.
  EXPECT_FALSE(CommandLinePaper(53, &row, &orientation));
  ASSERT_TRUE(CommandLinePaper(47, &row, &orientation));
  EXPECT_EQ(row, 6);  // JIS B1 turned
  EXPECT_EQ(orientation, 1);
}
