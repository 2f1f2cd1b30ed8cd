#pragma once
// The scan engine's tests: the library's exports through a recorder that can answer single calls
// itself, a host that answers the questions from a script and records them, and an emulated
// RKQ847-75 behind the Still Image stand-in with a manual clock.

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "image/Dib.h"
#include "scan/ScanEngine.h"
#include "scan/ScanExports.h"
#include "scan/ScanHost.h"
#include "tests/platform/TestFolder.h"
#include "tests/scanner/EmulatorFixture.h"

namespace img {
class CDib;
}

namespace scantest {

struct Call {
  std::string name;
  std::vector<int64_t> args;
  int64_t result = 0;
};

// Every call is recorded; a set hook answers in place of the library.
struct ExportRecorder {
  std::vector<Call> calls;
  std::function<int32_t(int32_t)> scanStart;                            // (mode) -> result, or -1 for the library
  std::function<int32_t(uint8_t*, int32_t, int32_t*, int32_t*)> getImage;
  std::function<int32_t()> status;
  std::function<int32_t(uint32_t*)> statusEx;
  std::function<int32_t(int16_t)> loadMedium;
  std::function<int(FLTHANDLE, const uint8_t*, unsigned, unsigned*)> writeFile;
  std::function<int32_t(int16_t, int16_t*)> docSize;  // (paper set, code) -> result
  // The scans read in the caller's thread (scan flag bit 6). The library's parallel reader waits
  // for its ring on the library clock, which the manual test clock never lets pass, so a reader
  // thread that falls behind on a loaded machine fails a long colour scan.
  bool serialRead = false;
  FltFileInfo lastOpened{};  // the record of the last FltOpenFile

  std::vector<Call> Named(const std::string& name) const {
    std::vector<Call> out;
    for (const Call& c : calls)
      if (c.name == name) out.push_back(c);
    return out;
  }
  size_t Count(const std::string& name) const { return Named(name).size(); }
};

// The lines of an image as read top first, each cut to `lineBytes`.
std::vector<uint8_t> ImageLines(img::CDib& dib, int lineBytes);
// A created image of `width` x `lines` filled with `rows` (top first, `lineBytes` each) and
// committed; written with the given turn and mirror as a page of the engine is.
template <typename Image>
std::unique_ptr<Image> ImageFromRows(int width, int lines, const RGBQUAD* palette, const std::vector<uint8_t>& rows,
                                     int lineBytes, int rotate = 0, int mirror = 0) {
  auto image = std::make_unique<Image>();
  if (!image->Create(width, lines, palette, rotate, 0, mirror, 0, 0, 0)) return nullptr;
  std::vector<uint8_t> line(static_cast<size_t>(image->LineStrideFor(width)) + 4, 0);
  for (int y = 0; y < lines; ++y) {
    std::copy_n(&rows[static_cast<size_t>(y) * lineBytes], lineBytes, line.begin());
    if (image->WriteLines(line.data(), 1) != 1) return nullptr;
  }
  if (!image->EndAccess(1)) return nullptr;
  return image;
}
// What a shell command printed.
std::string Shell(const std::string& command);
// The pixels of a bilevel TIFF page as PBM rows (1 = black), through the peer tools.
std::vector<uint8_t> PeerBilevelRows(const std::string& tiff, int lineBytes, int lines);

// The recorder the thunks use; one per test.
ExportRecorder*& CurrentRecorder();
const scan::ScanExports& RecordingExports();

class ScriptedHost : public scan::IScanHost {
 public:
  int Prompt(int id, const std::string& text, unsigned style) override;
  void PumpMessages() override {
    ++pumps;
    if (onPump) onPump();
  }
  void ShowStatusWindow() override { ++statusShown; statusVisible = true; }
  bool StatusWindowAborted() override { return abortStatus && abortStatus(); }
  void HideStatusWindow() override { statusVisible = false; }
  void ShowPrintStatus(const std::string& text) override {
    printStatus.push_back(text);
    statusVisible = true;
    if (onPrintStatus) onPrintStatus(text);
  }
  void EnableRockerMode() override { ++rockerOffers; }
  void BeginCalibrationStatus(bool visible) override { calibrationWindows.push_back(visible); }
  void EndCalibrationStatus() override { ++calibrationClosed; }
  void ResetDetailLines() override { ++detailResets; }
  kelda::CQUILLARNDoc* CreateDocument() override;
  bool EditColorChanges(img::CDib& page, scan::CScanSettings& settings) override {
    ++colorDialogs;
    return onEditColors && onEditColors(page, settings);
  }
  void DrawLines(const unsigned char* lines, int first, int count, int stride) override {
    if (onDraw) onDraw(lines, first, count, stride);
  }

  // Answers by message id (first in, first used); without one, Yes to a question and OK.
  std::map<int, std::deque<int>> answers;
  std::vector<int> prompts;
  std::vector<std::string> texts;
  std::function<void()> onPump;
  std::function<void(const std::string&)> onPrintStatus;
  std::vector<std::string> printStatus;
  std::function<bool()> abortStatus;
  std::function<void(const unsigned char*, int, int, int)> onDraw;
  std::function<void(kelda::CQUILLARNDoc&)> onNewDocument;
  std::function<bool(img::CDib&, scan::CScanSettings&)> onEditColors;
  int colorDialogs = 0;
  int pumps = 0;
  int statusShown = 0;
  int rockerOffers = 0;
  std::vector<bool> calibrationWindows;  // visible flag of each calibration-status window
  int calibrationClosed = 0;
  int detailResets = 0;
  bool statusVisible = false;
};

// An emulated RKQ847-75 (model 61) and an engine on it with the model's defaults, "JIS A4"
// portrait, 100 dpi, bilevel.
class EngineFixture : public EmulatorFixture {
 protected:
  static constexpr int kModel = 61;
  void SetUp() override;
  void TearDown() override;
  // A fresh engine with the fixture's settings, opened as the dialog opens (the recorder then
  // starts empty).
  std::unique_ptr<scan::CScanEngine> MakeEngine(bool openDialog = true);
  // The fixture's settings: the emulated scanner on USB, "JIS A4" portrait, 100 dpi, bilevel,
  // files into the test's folder.
  void ApplyFixtureSettings(scan::CScanSettings& s) const;
  // The same window through the library directly: the lines NKGetImage gives.
  std::vector<uint8_t> DirectScan(const NKScanParams& params, int lineBytes, int lines);
  // The sheet the emulated scanner's edge sensors see: the sensor geometry (the middle sensor
  // `middleWidth` pixels wide, the other offsets small), then the two lines' left edges in
  // sensor 1 and right edges in sensor 3, `distance` apart.
  void ScriptSensorGeometry(int middleWidth);
  void ScriptEdgeReading(int left1, int right1, int left2, int right2, uint32_t distance);
  // A sheet turned by about `degrees` (the measured angle is the settings' m_dSkewAngle).
  void ScriptSkew(double degrees);
  std::string Folder() const { return folder_.path().string(); }
  // The calls and messages so far, for a failure's message.
  std::string Trace() const;

  // Another emulated model: set by a derived fixture's constructor.
  int model_ = kModel;
  std::string modelName_ = "RKQ847-75";
  ExportRecorder recorder_;
  ScriptedHost host_;
  std::shared_ptr<emu::CEmulatedScanner> scanner_;
  TestFolder folder_;
};

}  // namespace scantest
