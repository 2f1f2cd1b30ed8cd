// The scan engine's measurement of the sheet, the prescan's rocker band and restart, and the
// packed line stores of the oldest models, on emulated scanners through the library's exports.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "app/QUILLARNDoc.h"
#include "emulator/ScanCommands.h"
#include "image/Dib.h"
#include "platform/ui/Prompter.h"
#include "scan/ModelCapabilities.h"
#include "scan/PaperTable.h"
#include "scan/ScanRules.h"
#include "tests/scan/EngineTestSupport.h"

namespace scantest {
namespace {

double Degrees(double dy, double d) { return std::atan2(dy, d) * 180 / 3.141592653589793; }

class DetectTest : public EngineFixture {
 protected:
  std::vector<std::string> CallNames() const {
    std::vector<std::string> out;
    for (const Call& c : recorder_.calls) out.push_back(c.name);
    return out;
  }
  // Centre 500, the other offsets small.
  void ScriptSensors() { ScriptSensorGeometry(1000); }
  // A sheet whose two edges move by `dy` pixels between lines 1000 apart: a skew of
  // atan(dy / 1000) on both sides; 1300 pixels wide.
  void ScriptEdges(int dy) { ScriptEdgeReading(200, 200, 200 - dy, 200 - dy, 1000); }
};

TEST_F(DetectTest, DeskewMeasuresTheSheetFirst) {
  ScriptSensors();
  struct Row {
    int dy;
    bool asks;      // beyond what the deskew can correct: message 1311
    int answer;     // to 1311
    BOOL result;
    double skew;
  } rows[] = {
      {50, false, 0, TRUE, Degrees(50, 1000)},
      {-124, false, 0, TRUE, Degrees(-124, 1000)},  // 7.07 degrees
      {127, true, ui::IDYES, TRUE, 0},              // 7.24 degrees: Yes scans unturned
      {127, true, ui::IDNO, FALSE, Degrees(127, 1000)},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.dy);
    ScriptEdges(r.dy);
    auto engine = MakeEngine();
    engine->m_settings.m_bAutoDeskew = 1;
    host_.prompts.clear();
    if (r.asks) host_.answers[1311] = {r.answer};
    EXPECT_EQ(engine->CommitScanArea(), r.result);
    EXPECT_EQ(host_.prompts, r.asks ? std::vector<int>{1311} : std::vector<int>{});
    EXPECT_DOUBLE_EQ(engine->m_settings.m_dSkewAngle, r.skew);
    // The scanner was opened for the measurement and closed again.
    EXPECT_EQ(CallNames(), (std::vector<std::string>{"NKOpen", "NKGetScannerStatus", "NKGetMediumEdgeInfo",
                                                     "AdjustGetSensorControl", "NKClose"}));
    EXPECT_EQ(engine->m_settings.m_nDetectedWidth, 2 * (500 - 50 + 200));
    EXPECT_EQ(engine->m_settings.m_nDetectDistance, 1000);
    if (r.result) {
      // The fixed paper keeps its area.
      EXPECT_EQ(engine->m_settings.m_nScanWidth, 9921);
      EXPECT_EQ(engine->m_settings.m_nScanLength, 14031);
    }
  }
}

TEST_F(DetectTest, MeasuredSkewWidensThePrescanWindow) {
  ScriptSensors();
  ScriptEdges(87);  // 5 degrees (tan 5 = 0.0875)
  auto engine = MakeEngine();
  engine->m_settings.m_bAutoDeskew = 1;
  int pumps = 0;
  host_.onPump = [&]() {
    if (++pumps == 2) engine->RequestStop();
  };
  EXPECT_FALSE(engine->Prescan());
  EXPECT_TRUE(host_.prompts.empty());
  const scan::DeskewMargins m = scan::ComputeDeskewMargins(9921, Degrees(87, 1000));
  ASSERT_GT(m.x, 0);
  EXPECT_EQ(+engine->m_params.width, 9921 + 2 * m.x);
  EXPECT_EQ(+engine->m_params.length, 14031 + m.y);
  EXPECT_EQ(engine->m_nDeskewMarginX, engine->m_nWidthPixels - 824);
}

TEST_F(DetectTest, UnmeasurableSheet) {
  // No edges scripted: the scanner sees no sheet.
  struct Row {
    const char* what;
    BOOL batch;
  } rows[] = {{"single scan", 0}, {"first sheet of a batch", 1}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    auto engine = MakeEngine();
    scan::CScanSettings& s = engine->m_settings;
    s.m_bColorAutoDeskew = 1;
    s.m_bBatchScan = r.batch;
    host_.prompts.clear();
    EXPECT_FALSE(engine->Scan());
    // Not an automatic paper: the skew is what could not be measured.
    EXPECT_EQ(host_.prompts, std::vector<int>{1310});
    EXPECT_EQ(s.m_bDetectFailed, r.batch);
    EXPECT_EQ(recorder_.Count("NKScanStart"), 0u);
    EXPECT_EQ(recorder_.Count("NKOpen"), recorder_.Count("NKClose"));
  }
}

TEST_F(DetectTest, ScannerNotReadyAsksToTryAgain) {
  ScriptSensors();
  ScriptEdges(0);
  for (int answer : {ui::IDYES, ui::IDNO}) {
    SCOPED_TRACE(answer);
    auto engine = MakeEngine();
    engine->m_settings.m_bAutoDeskew = 1;
    int queries = 0;
    recorder_.status = [&]() { return int32_t{++queries == 1 ? NK_ERR_NOT_READY : NK_OK}; };
    host_.prompts.clear();
    host_.answers[1109] = {answer};
    EXPECT_EQ(engine->CommitScanArea(), answer == ui::IDYES ? TRUE : FALSE);
    EXPECT_EQ(host_.prompts, std::vector<int>{1109});
    EXPECT_EQ(recorder_.Count("NKGetMediumEdgeInfo"), answer == ui::IDYES ? 1u : 0u);
    EXPECT_EQ(recorder_.Count("NKOpen"), recorder_.Count("NKClose"));
    recorder_.status = nullptr;
    recorder_.calls.clear();
  }
}

// A model whose size sensors name the paper: the automatic JIS A entry.
class SizeSensorTest : public DetectTest {
 protected:
  SizeSensorTest() {
    model_ = 62;
    modelName_ = scan::GetModelName(62);
  }
  std::unique_ptr<scan::CScanEngine> AutomaticEngine() {
    auto engine = MakeEngine();
    engine->m_settings.m_strPaperSizeName = scan::GetPaperRowName(40);  // automatic, JIS A
    engine->m_settings.m_bScanPaperEnd = 0;
    return engine;
  }
};

TEST_F(SizeSensorTest, AutomaticPaperTakesTheSensedSize) {
  auto engine = AutomaticEngine();
  recorder_.docSize = [](int16_t, int16_t* code) {
    *code = 0x104;  // JIS A3
    return int32_t{NK_OK};
  };
  ASSERT_TRUE(engine->CommitScanArea()) << ::testing::PrintToString(host_.prompts);
  const std::vector<Call> asked = recorder_.Named("NKAutoDetectDocSize");
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0].args[0], 0x100);
  // No deskew: the size sensors are all that is asked.
  EXPECT_EQ(recorder_.Count("NKGetMediumEdgeInfo"), 0u);
  const scan::CScanSettings& s = engine->m_settings;
  EXPECT_TRUE(s.m_bAutoPaperSelected);
  EXPECT_EQ(s.m_nDetectedWidth, 7015);
  EXPECT_EQ(s.m_nDetectDistance, 9921);
  EXPECT_EQ(s.m_nScanWidth, 14031);
  EXPECT_EQ(s.m_nScanLength, 19842);
  EXPECT_EQ(s.m_nOrientation, 0);
  EXPECT_DOUBLE_EQ(engine->m_dPaperWidth, 297);
  EXPECT_DOUBLE_EQ(engine->m_dPaperLength, 420);

  // Unknown to the sensors: message 1304 and the document page in front.
  recorder_.docSize = [](int16_t, int16_t* code) {
    *code = -1;
    return int32_t{NK_OK};
  };
  host_.prompts.clear();
  EXPECT_FALSE(engine->CommitScanArea());
  EXPECT_EQ(host_.prompts, std::vector<int>{1304});
}

TEST_F(SizeSensorTest, BatchEndsQuietlyWhenALaterSheetCannotBeMeasured) {
  auto engine = AutomaticEngine();
  scan::CScanSettings& s = engine->m_settings;
  s.m_bBatchScan = 1;
  s.m_bNoConfirmDialog = 1;
  int measured = 0;
  recorder_.docSize = [&](int16_t, int16_t* code) {
    *code = ++measured <= 2 ? 0x105 : -1;  // the dialog's check and page 2; then nothing
    return int32_t{NK_OK};
  };
  // A sheet is in until its scan starts; the next comes at once, the wait for the fourth is
  // cancelled.
  bool sheetIn = true;
  recorder_.status = [&]() { return int32_t{sheetIn ? NK_OK : NK_ERR_NOT_READY}; };
  recorder_.scanStart = [&](int32_t) {
    sheetIn = false;
    return int32_t{-1};
  };
  int ready = 0;
  recorder_.statusEx = [&](uint32_t* detail) {
    *detail = 0;
    sheetIn = ++ready <= 2;
    return int32_t{sheetIn ? NK_OK : NK_ERR_NOT_READY};
  };
  host_.abortStatus = []() { return true; };
  EXPECT_FALSE(engine->Scan());
  EXPECT_TRUE(host_.prompts.empty()) << ::testing::PrintToString(host_.prompts);
  // Two pages scanned; the third sheet's failure went on to the next sheet's wait.
  EXPECT_EQ(measured, 3);
  EXPECT_EQ(recorder_.Count("NKScanStart"), 2u);
  EXPECT_EQ(s.m_nPagesDone, 2);
  EXPECT_EQ(host_.statusShown, 1);
  EXPECT_EQ(recorder_.Count("NKOpen"), recorder_.Count("NKClose"));
}

// The rocker band: a prescan at 100 dpi with a band of 24 lines.
TEST_F(DetectTest, RockerBandRunsBackAndForthOverTheDetailLines) {
  auto engine = MakeEngine();
  scan::CScanSettings& s = engine->m_settings;
  ASSERT_TRUE(s.m_bHasRockerMode);
  engine->m_nBandLines = 24;
  constexpr int kBand = 24;
  int pumps = 0;
  int turns = 0;
  BOOL lastForward = 1;
  int rockerStart = -1;
  bool outside = false;
  host_.onDraw = [&](const unsigned char*, int first, int count, int) {
    if (rockerStart >= 0 && s.m_bRockerApplied && (first < rockerStart || first + count > rockerStart + kBand))
      outside = true;
  };
  host_.onPump = [&]() {
    ++pumps;
    if (s.m_bForwardScan != lastForward) {
      ++turns;
      lastForward = s.m_bForwardScan;
    }
    if (pumps == 6) {
      s.m_bRockerMode = 1;
      rockerStart = engine->m_nShownLine;
    }
    if (pumps == 40) s.m_bRockerMode = 0;
    if (pumps == 60) engine->RequestStop();
  };
  EXPECT_FALSE(engine->Prescan());
  EXPECT_TRUE(host_.prompts.empty());
  const std::vector<Call> sent = recorder_.Named("NKSetRockerModeEnh");
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[0].args, (std::vector<int64_t>{1, int64_t{rockerStart} * 1200 / 100, kBand}));
  EXPECT_EQ(sent[0].result, NK_OK);
  EXPECT_EQ(sent[1].args[0], 0);
  EXPECT_EQ(sent[1].result, NK_OK);
  // The scanner turned at each end of the band, and so did the engine.
  EXPECT_GE(scanner_->ScanCommands().ReverseScans(), 2);
  EXPECT_GE(turns, 4);
  EXPECT_FALSE(outside);
  EXPECT_GE(host_.rockerOffers, 1);
  EXPECT_GE(host_.detailResets, 1);
}

TEST_F(DetectTest, PrescanRestartsAtAPickedLine) {
  auto engine = MakeEngine();
  scan::CScanSettings& s = engine->m_settings;
  s.m_nResolution = 400;
  s.m_bOffsetTop = 1;
  s.m_dOffsetTopSize = 10;
  int pumps = 0;
  int drawnAfter = -1;
  bool restarted = false;
  host_.onDraw = [&](const unsigned char*, int first, int, int) {
    if (restarted && drawnAfter < 0) drawnAfter = first;
  };
  host_.onPump = [&]() {
    ++pumps;
    if (pumps == 4) {
      engine->SetPreScanPosition(0);
      restarted = true;
      EXPECT_EQ(engine->m_nReadLine, 0);
      EXPECT_EQ(engine->m_nShownLine, 0);
    }
    if (pumps == 8) engine->RequestStop();
  };
  EXPECT_FALSE(engine->Prescan());
  const std::vector<Call> sent = recorder_.Named("NKSetPreScanPosition");
  ASSERT_EQ(sent.size(), 1u);
  // 10 mm at 400 dpi are 157 lines: 471 units.
  EXPECT_EQ(sent[0].args[0], 471);
  EXPECT_EQ(sent[0].result, NK_OK);
  EXPECT_EQ(drawnAfter, 0);
}

// The oldest models that the engine runs hold grey pages packed during the scan.
class LineStoreTest : public DetectTest {
 protected:
  LineStoreTest() {
    model_ = 21;
    modelName_ = scan::GetModelName(21);
  }
};

TEST_F(LineStoreTest, GreyPageAndPreviewGoThroughThePackedStore) {
  auto engine = MakeEngine();
  engine->m_settings.m_nOutput = 2;
  bool stored = false;
  host_.onDraw = [&](const unsigned char*, int, int, int) { stored = stored || engine->m_pLineStore != nullptr; };
  ASSERT_TRUE(engine->Scan()) << ::testing::PrintToString(host_.prompts);
  EXPECT_TRUE(stored);
  EXPECT_EQ(engine->m_pLineStore, nullptr);
  ASSERT_EQ(host_.documents_.size(), 1u);
  img::CDib& page = *host_.documents_[0]->GetPage(0).m_pDib;
  const int width = engine->m_nWidthPixels, lines = engine->m_nLines;
  EXPECT_EQ(page.GetWidth(), width);
  EXPECT_EQ(page.GetHeight(), lines);
  const std::vector<uint8_t> direct = DirectScan(engine->m_params, width, lines);
  ASSERT_EQ(direct.size(), static_cast<size_t>(width) * lines);
  EXPECT_TRUE(ImageLines(page, width) == direct);

  // A grey preview: its raw lines are packed too and become the kept image.
  bool previewStored = false;
  host_.onDraw = [&](const unsigned char*, int, int, int) {
    previewStored = previewStored || engine->m_pPreviewLineStore != nullptr;
  };
  ASSERT_TRUE(engine->Preview());
  EXPECT_TRUE(previewStored);
  ASSERT_NE(engine->m_pPreviewImage, nullptr);
  EXPECT_TRUE(ImageLines(*engine->m_pPreviewImage, width) == direct);
}

TEST_F(DetectTest, NewestModelsWriteGreyLinesStraightIntoThePage) {
  auto engine = MakeEngine();
  engine->m_settings.m_nOutput = 2;
  bool stored = false;
  host_.onDraw = [&](const unsigned char*, int, int, int) { stored = stored || engine->m_pLineStore != nullptr; };
  ASSERT_TRUE(engine->Scan());
  EXPECT_FALSE(stored);
}

// The calibration-status window stands around each start of the scanner and stays hidden: this
// program never asks the scanner to calibrate first.
TEST_F(DetectTest, CalibrationWindowAroundEachStart) {
  auto engine = MakeEngine();
  int starts = 0;
  recorder_.scanStart = [&](int32_t) { return int32_t{++starts == 1 ? NK_ERR_NOT_READY : -1}; };
  ASSERT_TRUE(engine->Scan());
  EXPECT_EQ(host_.prompts, std::vector<int>{1109});
  EXPECT_EQ(host_.calibrationWindows, (std::vector<bool>{false, false}));
  EXPECT_EQ(host_.calibrationClosed, 2);
}

}  // namespace
}  // namespace scantest
