/*
 * Emulates the scan itself: SET WINDOW stores the geometry and lays out the sensors, SCAN fixes
 * the line count and line size, and status polls and READs then walk through the raw lines. No
 * image is stored. Each line is computed on demand from a chart formula, first as 8-bit samples
 * and then packed into the format of the window. The model index selects the differences in units,
 * line padding, sensor stagger and end-of-document reporting. Nothing here takes a lock.
 */
#include "emulator/ScanCommands.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "emulator/ModelIdentity.h"
#include "emulator/Opcodes.h"
#include "platform/core/ByteOrder.h"

namespace emu {
namespace {

constexpr Sense kSequenceError{kSenseIllegalRequest, 0x2C, 0x00};
constexpr Sense kParameterListError{kSenseIllegalRequest, 0x26, 0x00};
constexpr Sense kEndOfData{kSenseNotReady, 0x04, 0x00};
constexpr Sense kInvalidFieldInCdb{kSenseIllegalRequest, 0x24, 0x00};

constexpr int32_t kMaxSensors = 5;

// Model index of each row of the emulator's identity list (the library's table order).
constexpr int32_t kRowIndex[] = {0,  1,  3,  4,  5,  6,  8,  10, 12, 13, 14, 16, 18, 20, 22, 19, 21, 23, 24, 25,
                                 26, 27, 28, 29, 30, 31, 32, 33, 34, 35, 36, 37, 38, 39, 40, 41, 42, 43, 44, 45,
                                 46, 47, 48, 49, 50, 51, 52, 53, 54, 55, 56, 57, 58, 59, 60, 61, 62, 63, 64, 65};

// A triangle wave: smooth enough that interpolation stays within a level or two of the chart.
BYTE Triangle(int64_t t) {
  // The second modulo keeps negative positions in range: -1 becomes 511 and gives 0. The wave
  // peaks twice, as 255 and 256 both give 255, and 300 gives 211.
  const int64_t m = ((t % 512) + 512) % 512;
  return static_cast<BYTE>(m < 256 ? m : 511 - m);
}

// The most a single READ of the model may carry. The older models take at most their interface's
// transfer size; from index 18 on a READ carries a whole chunk of lines, up to the 4 MB of the
// parallel reader's chunks.
int64_t TransferLimit(int32_t modelIndex) {
  if (modelIndex <= 10) return 32768;
  if (modelIndex < 18) return 65536;
  return 0x400000;
}

// Window measures are in 1/1200 inch. Adding 600 rounds to the nearest pixel: at 100 dpi a value
// of 10 gives 1 and a value of 5 gives 0.
int64_t ToPixels(int64_t value, int32_t resolution) { return (value * resolution + 600) / 1200; }

// The calibration page of a scanner whose sensors measured every patch at its nominal value.
std::vector<BYTE> IdentityCalibrationPage() {
  // Six header bytes and 6480 of data: 5 segments of 6 x 6 x 6 patches, each with three two-byte
  // values. The loops below must fill exactly that.
  std::vector<BYTE> page(6486, 0);
  page[1] = 1;
  page[3] = 1;
  plat::WriteBE(page.data() + 4, 2, 6480);
  size_t at = 6;
  for (int segment = 0; segment < kMaxSensors; ++segment)
    for (int i0 = 0; i0 < 6; ++i0)
      for (int i1 = 0; i1 < 6; ++i1)
        for (int i2 = 0; i2 < 6; ++i2)
          for (int index : {i0, i1, i2}) {
            // The six steps run from 0 to 4080, with the third channel changing fastest.
            plat::WriteBE(page.data() + at, 2, static_cast<uint32_t>(816 * index));
            at += 2;
          }
  return page;
}

}  // namespace

BYTE ChartGrey(int64_t x, int64_t y) { return Triangle(x + 2 * y); }

void ChartColour(int64_t x, int64_t y, BYTE out[3]) {
  out[0] = Triangle(x + 2 * y);
  // The three channels differ in slope and offset, so exchanged channels show: the origin gives 0,
  // 100, 200. The first channel equals ChartGrey.
  out[1] = Triangle(2 * x + y + 100);
  out[2] = Triangle(x + 3 * y + 200);
}

int32_t EmulatedModelIndex(const char* model) {
  const ModelIdentity* identity = FindModelIdentity(model ? model : "");
  if (!identity) return -1;
  const auto all = ModelIdentities();
  // The pointer difference is the row number; WK377 is row 3 and gets index 4.
  return kRowIndex[identity - all.data()];
}

CScanCommands::CScanCommands(int32_t modelIndex) : modelIndex_(modelIndex) {
  userMemory_[1] = IdentityCalibrationPage();
}

bool CScanCommands::PartnerFamily() const {
  // The indexes kRowIndex gives to the five older-partner rows of the identity table, rows 3 to 6
  // and row 8.
  return modelIndex_ == 4 || modelIndex_ == 5 || modelIndex_ == 6 || modelIndex_ == 8 || modelIndex_ == 12;
}

void CScanCommands::Install(CEmulatedScanner& scanner, std::shared_ptr<CScanCommands> c) {
  // Each handler holds its own shared pointer, so the object lives as long as a handler that uses
  // it.
  auto on = [&scanner, c](BYTE opcode, Reply (CScanCommands::*member)(const Command&)) {
    scanner.SetHandler(opcode, [c, member](CEmulatedScanner&, const Command& command) { return (*c.*member)(command); });
  };
  on(kOpSetWindow, &CScanCommands::SetWindow);
  on(kOpSend, &CScanCommands::Send);
  on(kOpRead, &CScanCommands::Read);
  on(kOpGetDataBufferStatus, &CScanCommands::DataBufferStatus);
  // Written out because `on` takes only non-const members with a command parameter: Scan has no
  // parameter and the other three are const.
  scanner.SetHandler(kOpScan, [c](CEmulatedScanner&, const Command&) { return c->Scan(); });
  scanner.SetHandler(kOpGetSensorControl, [c](CEmulatedScanner&, const Command& k) { return c->SensorControl(k); });
  scanner.SetHandler(kOpGetPixelLength, [c](CEmulatedScanner&, const Command& k) { return c->PixelLength(k); });
  scanner.SetHandler(kOpGetUserMemory, [c](CEmulatedScanner&, const Command& k) { return c->UserMemory(k); });
  // Accepted without any effect on the scan state.
  for (BYTE opcode : {kOpObjectPosition, kOpSensorYOffsetSwitch, kOpSetAutoRewind, kOpLoadImageControl})
    scanner.SetHandler(opcode, [](CEmulatedScanner&, const Command&) { return Reply::Good(); });
}

// Count and overlap reach the line layout only with the next SET WINDOW, whereas the delay is read
// for each line drawn.
void CScanCommands::SetSensorLayout(int32_t sensors, int32_t overlap, int32_t backRowDelay) {
  sensors_ = std::clamp(sensors, 1, kMaxSensors);
  overlap_ = overlap;
  backRowDelay_ = backRowDelay;
}

void CScanCommands::SetSensorControlValues(int32_t sensor, uint16_t first, uint16_t second) {
  sensorValues_[sensor] = {first, second};
}

void CScanCommands::EndDocumentAfter(int64_t rawLines, bool quietly) {
  // A negative value means the document fills the window. A quiet end leaves out the end-of-data
  // sense in the status poll; the poll then just reports nothing left.
  documentEnd_ = rawLines;
  quietEnd_ = quietly;
}
void CScanCommands::StarveStatus(int32_t count) { starve_ = count; }
void CScanCommands::SetAvailableLines(int64_t lines) { availableLines_ = lines; }
void CScanCommands::SetUserMemory(int32_t page, std::vector<BYTE> bytes) { userMemory_[page] = std::move(bytes); }

std::vector<BYTE> CScanCommands::UserMemory(int32_t page) const {
  const auto it = userMemory_.find(page);
  return it == userMemory_.end() ? std::vector<BYTE>{} : it->second;
}

Reply CScanCommands::SetWindow(const Command& command) {
  const auto data = command.dataOut;
  // Checked before anything is stored, so a short list leaves the previous window in force.
  if (data.size() < 48) return Reply::Check(kParameterListError);
  window_.resolutionX = static_cast<int32_t>(plat::ReadBE(data, 10, 2));
  window_.resolutionY = static_cast<int32_t>(plat::ReadBE(data, 12, 2));
  window_.upperLeftX = plat::ReadBE(data, 14, 4);
  window_.upperLeftY = plat::ReadBE(data, 18, 4);
  window_.width = plat::ReadBE(data, 22, 4);
  window_.length = plat::ReadBE(data, 26, 4);
  window_.brightness = data[30];
  window_.threshold = data[31];
  window_.contrast = data[32];
  window_.imageClass = data[33];
  window_.bitsPerSample = data[34];
  window_.reversed = (data[37] & 0x80) != 0;
  window_.bytes.assign(data.begin(), data.end());
  if (window_.resolutionX == 0 || window_.resolutionY == 0) return Reply::Check(kParameterListError);
  // The partner family sends its width in pixels already; for the others 10200 at 300 dpi becomes
  // 2550.
  const int64_t pixels = PartnerFamily() ? window_.width : ToPixels(window_.width, window_.resolutionX);
  LayOutSensors(pixels);
  return Reply::Good();
}

// Splits the window into sensors of whole bytes; each joint repeats `overlap` pixels in both sensors.
void CScanCommands::LayOutSensors(int64_t pixels) {
  std::fill(widths_.begin(), widths_.end(), 0);
  sensorStart_.assign(kMaxSensors, 0);
  windowPixels_ = pixels;
  if (!SideBySide()) {
    pixels_ = pixels;
    return;
  }
  // 2550 pixels on 5 sensors give 504 each, a multiple of 8, and the last takes the remaining 534.
  // With an overlap of 16 the first four widths become 520, and the raw line holds 2614 pixels.
  const int64_t unique = pixels / sensors_ / 8 * 8;
  int64_t start = 0;
  pixels_ = 0;
  for (int32_t k = 0; k < sensors_; ++k) {
    const bool last = k == sensors_ - 1;
    const int64_t own = last ? pixels - start : unique;
    widths_[k] = static_cast<int32_t>(own + (last ? 0 : overlap_));
    // Entries 5 to 8 hold the overlap of the joint after sensors 0 to 3. FillSamples and
    // PixelLength both rely on this layout.
    if (!last) widths_[5 + k] = overlap_;
    sensorStart_[k] = start;
    start += own;
    pixels_ += widths_[k];
  }
}

// The library's base line: the front row of sensors.
int32_t CScanCommands::BaseLine() const {
  const bool evenFront = (modelIndex_ >= 41 && modelIndex_ <= 47) || modelIndex_ >= 57;
  // Front sensors have no delay, so this comes to 0; the choice of front row must match
  // ScaledOffset.
  return evenFront ? std::min({ScaledOffset(0), ScaledOffset(2), ScaledOffset(4)})
                   : std::min(ScaledOffset(1), ScaledOffset(3));
}

int32_t CScanCommands::ScaledOffset(int32_t sensor) const {
  const bool evenFront = (modelIndex_ >= 41 && modelIndex_ <= 47) || modelIndex_ >= 57;
  const bool back = evenFront ? sensor % 2 == 1 : sensor % 2 == 0;
  // Only the current generation staggers its sensors.
  const int32_t raw = back && CurrentGeneration() ? backRowDelay_ : 0;
  const int32_t maximum = modelIndex_ == 63 ? 1200 : 600;
  // The delay counts lines at the maximum resolution: 48 lines at 300 dpi become 24, or 12 for
  // index 63.
  return window_.resolutionY * raw / maximum;
}

Reply CScanCommands::Scan() {
  // A zero resolution means that no usable window has been set yet.
  if (window_.resolutionX == 0) return Reply::Check(kSequenceError);
  const int32_t bits = window_.bitsPerSample;
  if (PartnerFamily()) {
    rawLines_ = window_.length;
  } else {
    rawLines_ = ToPixels(window_.length, window_.resolutionY);
  }
  if (modelIndex_ == 16 && bits > 8) {
    // Three planes of the window and the repeated joint pixels, the two window parts rounded to
    // an even byte count.
    const int64_t overlaps = pixels_ - windowPixels_;
    // At 24 bits, 1001 window pixels take 3003 bytes, rounded up to 3004. With 64 joint pixels
    // adding 192, the line has 3196.
    rawLineBytes_ = bits * overlaps / 8 + (bits * windowPixels_ / 8 + 1) / 2 * 2;
  } else if (CurrentGeneration() || bits != 8 || (modelIndex_ != 13 && modelIndex_ != 14 && modelIndex_ != 16)) {
    rawLineBytes_ = bits * pixels_ / 8;
  } else {
    // Here an 8-bit line of 1001 pixels is padded to 1002 bytes.
    rawLineBytes_ = (bits * pixels_ / 8 + 1) / 2 * 2;
  }
  // Read divides by the line size, so a scan must not start with zero.
  if (rawLineBytes_ <= 0) return Reply::Check(kParameterListError);
  nextLine_ = 0;
  carry_.clear();
  scanning_ = true;
  ++scans_;
  // The request for a reverse pass serves one scan only and is used up here.
  reversePass_ = reverseNext_;
  reverseNext_ = false;
  if (reversePass_) ++reverseScans_;
  return Reply::Good();
}

Reply CScanCommands::Send(const Command& command) {
  const BYTE subCode = command.cdb[5];
  if (subCode == 0) scanning_ = false;
  // A SEND that expects data back gets zeros of the length asked for.
  if (command.parsed.direction == DataDirection::kIn || (command.dataOut.empty() && command.dataInLength > 0))
    return Reply::Good(std::vector<BYTE>(command.dataInLength, 0));
  return Reply::Good();
}

Reply CScanCommands::DataBufferStatus(const Command& command) {
  // At least 16 bytes, so that the flag at byte 3 and the count at bytes 9 to 11 fit even when the
  // host asks for less.
  std::vector<BYTE> reply(std::max<uint32_t>(command.dataInLength, 16), 0);
  const int64_t end = documentEnd_ >= 0 ? std::min(documentEnd_, rawLines_) : rawLines_;
  // An early end is reported only once the carried bytes are gone too, and only if the document is
  // shorter than the window.
  if (scanning_ && documentEnd_ >= 0 && !quietEnd_ && nextLine_ >= end && carry_.empty() && end < rawLines_)
    return Reply::Check(kEndOfData);
  // The partner family reports the end of the document as the end of its data.
  if (scanning_ && PartnerFamily() && nextLine_ >= end) return Reply::Check(kEndOfData);
  const int64_t remaining = scanning_ ? std::max<int64_t>(end - nextLine_, 0) : 0;
  int64_t available = std::min(remaining, availableLines_) * rawLineBytes_ + static_cast<int64_t>(carry_.size());
  // Only the byte count is withheld. The flag in byte 3 still says that lines remain, so the host
  // sees a slow scanner and not the end.
  if (starve_ > 0) {
    --starve_;
    available = 0;
  }
  // Counts lines not yet drawn, so it is already 0 when only carried bytes are left; the count
  // below still announces those.
  reply[3] = remaining > 0 ? 1 : 0;
  plat::WriteBE(reply.data() + 9, 3, static_cast<uint32_t>(std::min<int64_t>(available, 0xFFFFFE)));
  return Reply::Good(std::move(reply));
}

Reply CScanCommands::Read(const Command& command) {
  if (!scanning_) return Reply::Check(kSequenceError);
  if (command.dataInLength > TransferLimit(modelIndex_)) return Reply::Check(kInvalidFieldInCdb);
  // The partner family asks for lines, the others for bytes, which may end inside a line: the
  // rest of that line comes with the next READ.
  const int64_t requested = plat::ReadBE(command.cdb, 6, 3);
  const int64_t end = documentEnd_ >= 0 ? std::min(documentEnd_, rawLines_) : rawLines_;
  std::vector<BYTE> data;
  if (PartnerFamily()) {
    // A request beyond the end of the document or the host's buffer is shortened to whole lines,
    // not refused.
    const int64_t lines = std::min({requested, int64_t{command.dataInLength} / rawLineBytes_, end - nextLine_});
    if (lines <= 0) return Reply::Check(kEndOfData);
    data.assign(static_cast<size_t>(lines * rawLineBytes_), 0);
    for (int64_t i = 0; i < lines; ++i) FillLine(nextLine_ + i, data.data() + i * rawLineBytes_);
    nextLine_ += lines;
  } else {
    const int64_t wanted = std::min<int64_t>(requested, command.dataInLength);
    // Rounds up to whole lines. With 100-byte lines a READ of 250 draws 3 lines and carries 50
    // bytes; the next READ of 250 draws 2 and carries none. The carry thus stays below one line.
    const int64_t lines = std::min((wanted - static_cast<int64_t>(carry_.size()) + rawLineBytes_ - 1) / rawLineBytes_,
                                   end - nextLine_);
    if (carry_.empty() && lines <= 0) return Reply::Check(kEndOfData);
    data = std::move(carry_);
    // A moved-from vector has no promised content, and carry_ may not be filled again in this
    // call.
    carry_.clear();
    const size_t at = data.size();
    data.resize(at + static_cast<size_t>(std::max<int64_t>(lines, 0) * rawLineBytes_), 0);
    for (int64_t i = 0; i < lines; ++i) FillLine(nextLine_ + i, data.data() + at + i * rawLineBytes_);
    // The line count is negative if the document end was moved back behind lines already read;
    // nextLine_ must not go back with it.
    nextLine_ += std::max<int64_t>(lines, 0);
    if (static_cast<int64_t>(data.size()) > wanted) {
      carry_.assign(data.begin() + wanted, data.end());
      data.resize(static_cast<size_t>(wanted));
    }
  }
  if (cutNextRead_ >= 0) {
    // The lines are already counted as read, so the bytes cut off here are lost to the host and
    // not carried over.
    data.resize(static_cast<size_t>(std::min<int64_t>(cutNextRead_, static_cast<int64_t>(data.size()))));
    cutNextRead_ = -1;
  }
  return Reply::Good(std::move(data));
}

// Samples of every pixel of a raw line: 8 bits each for a grey line, 3 x 8 bits in output order
// for a colour line (`colour`); the other row is left alone.
void CScanCommands::FillSamples(int64_t rawLine, std::vector<BYTE>& samples, bool colour) const {
  // Starts out white, which is what stays wherever no chart row is drawn.
  samples.assign(static_cast<size_t>(pixels_) * (colour ? 3 : 1), 255);
  const int64_t firstRow = PartnerFamily() ? window_.upperLeftY : ToPixels(window_.upperLeftY, window_.resolutionY);
  const int64_t firstColumn = PartnerFamily() ? window_.upperLeftX : ToPixels(window_.upperLeftX, window_.resolutionX);
  // A reverse pass runs from the window's last line back to its first.
  if (reversePass_) rawLine = rawLines_ - 1 - rawLine;
  BYTE* out = samples.data();
  auto put = [&](int64_t j, int64_t x, int64_t row) {
    if (row < 0) return;
    if (colour && colourChart_) {
      colourChart_(firstColumn + x, firstRow + row, out + 3 * j);
    } else if (colour) {
      ChartColour(firstColumn + x, firstRow + row, out + 3 * j);
    } else {
      out[j] = ChartGrey(firstColumn + x, firstRow + row);
    }
  };
  if (!SideBySide()) {
    for (int64_t j = 0; j < pixels_; ++j) put(j, j, rawLine);
    return;
  }
  const int32_t base = BaseLine();
  const int32_t perPixel = colour ? 3 : 1;
  auto brighten = [&](int64_t j) {
    for (int c = 0; c < perPixel; ++c)
      out[perPixel * j + c] = static_cast<BYTE>(std::min(out[perPixel * j + c] + jointMismatch_, 255));
  };
  int64_t j = 0;
  for (int32_t k = 0; k < kMaxSensors; ++k) {
    const int64_t row = rawLine - (ScaledOffset(k) - base);
    // The first pixels of a sensor repeat the end of the one before: if sensor 0 covers columns 0
    // to 519 and sensor 1 starts at 504, its first 16 are the repeats. Only this second copy is
    // brightened.
    const int32_t joint = k > 0 ? widths_[5 + k - 1] : 0;
    for (int32_t i = 0; i < widths_[k]; ++i, ++j) {
      put(j, sensorStart_[k] + i, row);
      if (i < joint && row >= 0) brighten(j);
    }
  }
}

void CScanCommands::FillLine(int64_t rawLine, BYTE* out) const {
  const int32_t bits = window_.bitsPerSample;
  // At 8 bits the image class decides between colour and grey. The choice sets the sample size,
  // three bytes or one, that the branches below index by.
  const bool colour = bits == 12 || bits == 24 || (bits == 8 && window_.imageClass == 5);
  // One row of samples per thread, kept from line to line.
  thread_local std::vector<BYTE> samples;
  FillSamples(rawLine, samples, colour);
  const BYTE* grey = samples.data();
  const BYTE* rgb = samples.data();
  const size_t n = static_cast<size_t>(pixels_);
  if (bits == 24 || (bits == 8 && colour)) {
    if (bits == 8) {  // the scanner's own 8-bit colour: one byte per pixel
      // Only the first chart channel is sent.
      for (size_t j = 0; j < n; ++j) out[j] = rgb[3 * j];
      return;
    }
    // Planes 0, 1, 2 carry output bytes 1, 2, 0.
    const size_t plane = static_cast<size_t>(rawLineBytes_ / 3);
    for (size_t j = 0; j < n; ++j) {
      out[j] = rgb[3 * j + 1];
      out[plane + j] = rgb[3 * j + 2];
      out[2 * plane + j] = rgb[3 * j];
    }
    return;
  }
  if (bits == 12) {
    const size_t plane = static_cast<size_t>(rawLineBytes_ / 3);
    const int order[3] = {1, 2, 0};
    // Two pixels share a byte, the first in the high half: 0xA7 and 0x3C give 0xA3. The last pixel
    // of an odd count is left out, and its place keeps the zero from Read.
    for (int p = 0; p < 3; ++p)
      for (size_t j = 0; j + 1 < n && j / 2 < plane; j += 2)
        out[p * plane + j / 2] = static_cast<BYTE>((rgb[3 * j + order[p]] & 0xF0) | (rgb[3 * (j + 1) + order[p]] >> 4));
    return;
  }
  if (bits == 8) {
    std::memcpy(out, grey, n);
    return;
  }
  if (bits == 4) {
    for (size_t j = 0; j + 1 < n; j += 2) out[j / 2] = static_cast<BYTE>((grey[j] & 0xF0) | (grey[j + 1] >> 4));
    return;
  }
  std::memset(out, 0, (n + 7) / 8);
  for (size_t j = 0; j < n; ++j) {
    const bool black = grey[j] < 128;
    // Normally a set bit is black, in a reversed window it is white. The leftmost pixel takes the
    // highest bit, so pixel 10 is 0x20 in byte 1.
    if (black != window_.reversed) out[j / 8] |= static_cast<BYTE>(0x80 >> (j % 8));
  }
}

Reply CScanCommands::SensorControl(const Command& command) const {
  std::vector<BYTE> reply(std::max<uint32_t>(command.dataInLength, 30), 0);
  const bool evenFront = (modelIndex_ >= 41 && modelIndex_ <= 47) || modelIndex_ >= 57;
  for (int k = 0; k < kMaxSensors; ++k) {
    const bool back = evenFront ? k % 2 == 1 : k % 2 == 0;
    const auto values = sensorValues_.find(k);
    // Without set values each sensor reports a different first value, for example 0x103 for sensor
    // 3.
    plat::WriteBE(reply.data() + 6 * k, 2, values != sensorValues_.end() ? values->second.first : 0x100 + k);
    if (values != sensorValues_.end()) plat::WriteBE(reply.data() + 6 * k + 2, 2, values->second.second);
    // Reported at the maximum resolution, unlike the scaled offset used for drawing.
    plat::WriteBE(reply.data() + 6 * k + 4, 2, back ? backRowDelay_ : 0);
  }
  return Reply::Good(std::move(reply));
}

Reply CScanCommands::PixelLength(const Command& command) const {
  std::vector<BYTE> reply(std::max<uint32_t>(command.dataInLength, 18), 0);
  // Five sensor widths, then four joint overlaps. overstated_ changes only the first reported
  // width, so the report can differ from the lines actually drawn.
  for (int i = 0; i < 9; ++i) plat::WriteBE(reply.data() + 2 * i, 2, static_cast<uint32_t>(widths_[i] + (i == 0 ? overstated_ : 0)));
  return Reply::Good(std::move(reply));
}

Reply CScanCommands::UserMemory(const Command& command) const {
  // The reply has the length asked for: a shorter page is followed by zeros, a longer one is cut,
  // and an unknown page reads as zeros.
  std::vector<BYTE> reply(command.dataInLength, 0);
  const auto page = userMemory_.find(command.cdb[2]);
  if (page != userMemory_.end())
    std::copy_n(page->second.begin(), std::min(page->second.size(), reply.size()), reply.begin());
  return Reply::Good(std::move(reply));
}

}  // namespace emu
