#pragma once
// The scan side of the emulated scanner: it keeps the window, the user memory and the sensor
// geometry, and delivers a synthetic chart as raw image lines in the layout of its model family:
// sensors side by side with their overlaps and line delays (current generation), planar or
// packed colour, packed 4-bit grey, 1-bit lines. Tests script the document's end, starved reads
// and the sensor layout.

#include <cstdint>
#include <functional>
#include <map>
#include <vector>

#include "emulator/EmulatedScanner.h"
#include "platform/core/Types.h"

namespace emu {

// The chart, as the library hands it on after a conversion-free scan: grey, and colour in the
// byte order of the library's output lines. x and y count pixels and lines at the scan resolution.
BYTE ChartGrey(int64_t x, int64_t y);
void ChartColour(int64_t x, int64_t y, BYTE out[3]);

// The model index of a model name of the emulator, or -1.
int32_t EmulatedModelIndex(const char* model);

struct EmulatedWindow {
  int32_t resolutionX = 0;
  int32_t resolutionY = 0;
  int64_t upperLeftX = 0;
  int64_t upperLeftY = 0;
  int64_t width = 0;
  int64_t length = 0;
  BYTE brightness = 0;
  BYTE threshold = 0;
  BYTE contrast = 0;
  BYTE imageClass = 0;
  BYTE bitsPerSample = 0;
  bool reversed = false;
  std::vector<BYTE> bytes;  // the whole parameter list
};

class CScanCommands {
 public:
  explicit CScanCommands(int32_t modelIndex);
  // Answers the scan commands of `scanner` from now on.
  static void Install(CEmulatedScanner& scanner, std::shared_ptr<CScanCommands> commands);

  // Scripting.
  // Sensors across the window (1 to 5), the overlap of each joint in pixels, and the line delay
  // of the back row of sensors in lines at the maximum optical resolution.
  void SetSensorLayout(int32_t sensors, int32_t overlap, int32_t backRowDelay);
  // The sensor after each joint reads its overlap `levels` brighter (at most 255), so that a
  // blended joint differs from a copied one.
  void SetJointMismatch(int32_t levels) { jointMismatch_ = levels; }
  // GET PIXEL LENGTH reports the first sensor this many pixels wider than the line holds.
  void OverstateFirstSensor(int32_t pixels) { overstated_ = pixels; }
  // The document ends after this many raw lines: the next status query reports the end of data,
  // or, `quietly`, only that no data remain.
  void EndDocumentAfter(int64_t rawLines, bool quietly = false);
  // The next `count` status queries report no data.
  void StarveStatus(int32_t count);
  // At most this many raw lines are reported available at a time.
  void SetAvailableLines(int64_t lines);
  void SetUserMemory(int32_t page, std::vector<BYTE> bytes);
  // A user-memory page as last stored; empty when the page holds nothing.
  std::vector<BYTE> UserMemory(int32_t page) const;
  // Colour scans deliver this chart (x and y in the scan's pixels from the bed's origin, out in
  // the line's order) in place of the built-in one; an empty function restores that.
  void SetColourChart(std::function<void(int64_t x, int64_t y, BYTE out[3])> chart) { colourChart_ = std::move(chart); }
  // The next SCAN delivers its window from the last line to the first (a reverse band pass).
  void ReverseNextScan() { reverseNext_ = true; }
  // The next READ delivers only this many bytes.
  void CutNextRead(int64_t bytes) { cutNextRead_ = bytes; }
  // The two values GET SENSOR CONTROL reports for `sensor` before its line offset (bytes 6k to
  // 6k+3): the geometry a sheet's edge positions are measured against.
  void SetSensorControlValues(int32_t sensor, uint16_t first, uint16_t second);

  bool Scanning() const { return scanning_; }
  int32_t Scans() const { return scans_; }
  int32_t ReverseScans() const { return reverseScans_; }
  bool ReversePass() const { return reversePass_; }
  const EmulatedWindow& Window() const { return window_; }
  int64_t RawLineBytes() const { return rawLineBytes_; }
  int64_t RawLines() const { return rawLines_; }
  int64_t LinesDelivered() const { return nextLine_; }
  // Pixels of each sensor and the joint overlaps, as GET PIXEL LENGTH reports them.
  const std::vector<int32_t>& SensorWidths() const { return widths_; }

 private:
  bool CurrentGeneration() const { return modelIndex_ >= 18; }
  // Sensors side by side in the raw line: the current generation, and index 16 in colour above 8 bits.
  bool SideBySide() const { return CurrentGeneration() || (modelIndex_ == 16 && window_.bitsPerSample > 8); }
  bool PartnerFamily() const;
  Reply SetWindow(const Command& command);
  Reply Scan();
  Reply Send(const Command& command);
  Reply Read(const Command& command);
  Reply DataBufferStatus(const Command& command);
  Reply SensorControl(const Command& command) const;
  Reply PixelLength(const Command& command) const;
  Reply UserMemory(const Command& command) const;

  void LayOutSensors(int64_t pixels);
  int32_t ScaledOffset(int32_t sensor) const;
  int32_t BaseLine() const;
  void FillLine(int64_t rawLine, BYTE* out) const;
  void FillSamples(int64_t rawLine, std::vector<BYTE>& samples, bool colour) const;

  int32_t modelIndex_;
  EmulatedWindow window_;
  std::map<int32_t, std::vector<BYTE>> userMemory_;
  std::function<void(int64_t, int64_t, BYTE*)> colourChart_;
  int32_t sensors_ = 3;
  int32_t overlap_ = 32;
  int32_t backRowDelay_ = 8;
  std::map<int32_t, std::pair<uint16_t, uint16_t>> sensorValues_;
  int32_t jointMismatch_ = 0;
  int32_t overstated_ = 0;
  int64_t windowPixels_ = 0;
  std::vector<int32_t> widths_ = std::vector<int32_t>(9, 0);
  std::vector<int64_t> sensorStart_;  // chart x of each sensor's first pixel
  bool scanning_ = false;
  int64_t pixels_ = 0;                // pixels per line (all sensors, overlaps counted twice)
  int64_t rawLineBytes_ = 0;
  int64_t rawLines_ = 0;
  int64_t nextLine_ = 0;
  int64_t documentEnd_ = -1;
  bool quietEnd_ = false;
  int32_t starve_ = 0;
  int64_t availableLines_ = 64;
  bool reverseNext_ = false;
  bool reversePass_ = false;
  int32_t scans_ = 0;
  int32_t reverseScans_ = 0;
  int64_t cutNextRead_ = -1;
  std::vector<BYTE> carry_;  // the part of a line that a READ of bytes left over
};

}  // namespace emu
