// The scan start and stop of the session: the parameter block, the set-up commands, the window,
// the sensor geometry and the buffers of the read path.

#include <algorithm>
#include <cstring>
#include <new>
#include <thread>

#include "platform/core/ByteOrder.h"
#include "scanner/model/ModelTable.h"
#include "scanner/session/AdjustCodes.h"
#include "scanner/session/ScanRun.h"
#include "scanner/session/Scanner.h"
#include "scanner/color/ColorMatching2.h"
#include "scanner/color/ColorMatching3.h"
#include "scanner/include/norvik32.h"

namespace nk {
namespace {

constexpr int32_t kSensorControlBytes = 30;
constexpr int32_t kPixelLengthBytes = 18;
constexpr int32_t kUserMemoryBytes = 65535;
constexpr BYTE kCalibrationHeader[4] = {0, 1, 0, 1};

bool InRange(int32_t value, int32_t low, int32_t high) { return value >= low && value <= high; }

// Senses that StartScan and WindowSense report as NK_ERR_WARMING_UP, so that the caller can tell a
// wait from a failure.
bool IsWarmingSense(WORD sense) { return sense == 0x0401 || sense == 0x0800 || sense == 0x2900; }

// Models that read the calibration page and keep the colour objects.
bool HasColourSetUp(int32_t i) { return i == 16 || (TraitsOf(i).colour && TraitsOf(i).Current()); }

bool ReadsCalibrationPage(int32_t i) { return !(i == 46 || i == 47 || InRange(i, 57, 65)); }

}  // namespace

// Returns 1 for an accepted block and 0 for a refused one, not an NK_ code. A refusal still
// replaces settings_, with the defaults of the model.
int32_t CScanner::SetScanParameters(const NKScanParams* block, int32_t mode, int32_t bandLines) {
  // The library may return 0 when the number is unknown; that counts as a single processor and
  // leaves the parallel reader off.
  const int32_t processors = static_cast<int32_t>(std::thread::hardware_concurrency());
  return DeriveScanSettings(block, mode, bandLines, modelIndex_, capability_, processors, &settings_) ? 1 : 0;
}

int32_t CScanner::GetUserMemory(int32_t page, BYTE* buffer, int32_t bytes) {
  if (transport_->GetUserMemory(static_cast<BYTE>(page), buffer, bytes) == kTkOk) return 0;
  ReadSense(nullptr, nullptr);
  return kAdjustFailed;
}

// Runs first in a start, before any set-up command. The colour objects stay in run_ from one start
// to the next until StopScan drops it, so they are created only when absent, whereas the
// calibration page is read and loaded afresh each time.
int32_t CScanner::PrepareColour() {
  const ScanSettings& s = settings_;
  if (!HasColourSetUp(modelIndex_) || s.bitsPerSample <= 8 || s.rawColour) return NK_OK;
  std::vector<BYTE> page;
  if (ReadsCalibrationPage(modelIndex_)) {
    page.assign(kUserMemoryBytes, 0);
    if (GetUserMemory(1, page.data(), kUserMemoryBytes) != 0) return NK_ERR_SCAN_RUNNING;
    // A page with another header is refused here and never reaches LoadCalibration.
    if (std::memcmp(page.data(), kCalibrationHeader, sizeof kCalibrationHeader) != 0) return NK_ERR_CALIBRATION_HEADER;
  }
  if (!run_->colorMatching) {
    if (capability_.flags.colorMatching3) {
      // The nothrow form gives null instead of an exception, which the test below turns into
      // NK_ERR_MEMORY.
      run_->colorMatching.reset(new (std::nothrow) CColorMatching3());
    } else if (capability_.flags.colorMatching2) {
      run_->colorMatching.reset(new (std::nothrow) CColorMatching2());
    } else {
      run_->colorMatching.reset(new (std::nothrow) CColorMatching());
    }
    if (!run_->colorMatching) return NK_ERR_MEMORY;
    run_->colorMatching->SetCutSensorFlag(s.colourMatchingFlag ? 1 : 0);
  }
  // The page is empty for the models that do not read one, and they go on without loading.
  if (!page.empty() && !run_->colorMatching->LoadCalibration(page)) return NK_ERR_CALIBRATION_LOAD;
  // Index 16 needs the option-four capability for the converter; the other indices that get this
  // far have it anyway. SizeLinesAndBuffers calls Prepare only when the converter exists.
  const bool converterModel = (modelIndex_ != 16 && HasColourSetUp(modelIndex_)) ||
                              (modelIndex_ == 16 && capability_.flags.hasOptionFour);
  if (!s.noColourSpace && converterModel && !run_->colorManager) {
    run_->colorManager.reset(new (std::nothrow) CColorManager());
    if (!run_->colorManager) return NK_ERR_MEMORY;
  }
  return NK_OK;
}

// Packs the values SetStitch stored into the layout of the model and sends them as item 27. A
// refusal is not passed on: the sense is read and the start goes on, so the result is NK_OK in
// every case.
int32_t CScanner::SendStitch() {
  const int32_t i = modelIndex_;
  const int32_t* v = settings_.stitch;
  BYTE data[4] = {};
  int32_t bytes = 0;
  if (i == 10 || i == 14) {
    // Switched off for the moving prescan of index 10; StopScan switches it on again while the
    // mode is still 2.
    if (i == 10 && settings_.mode == 2 && transport_->SensorYOffsetSwitch(0) != kTkOk) ReadSense(nullptr, nullptr);
    data[0] = static_cast<BYTE>(v[0]);
    data[1] = static_cast<BYTE>(v[1]);
    bytes = 2;
  } else if (i == 18 || i == 19 || InRange(i, 37, 40) || i == 50) {
    // Each value sits in the second byte of a pair and the first byte stays zero, for negative
    // values too: 5 and -5 go out as 00 05 00 FB.
    data[1] = static_cast<BYTE>(v[0]);
    data[3] = static_cast<BYTE>(v[1]);
    bytes = 4;
  } else if (i == 13 || i == 16 || InRange(i, 20, 36) || InRange(i, 41, 49) || InRange(i, 51, 65)) {
    for (int k = 0; k < 4; ++k) data[k] = static_cast<BYTE>(v[k]);
    bytes = 4;
  }
  if (bytes > 0 && transport_->Send(27, data, bytes, 0) != kTkOk) ReadSense(nullptr, nullptr);
  return NK_OK;
}

// Must run before SetWindow, which lengthens the window by the span found here so that the sensors
// lying further on also reach the last line.
int32_t CScanner::ReadSensorControl() {
  BYTE reply[kSensorControlBytes] = {};
  if (transport_->GetSensorControl(reply, kSensorControlBytes, settings_.sensorControlFlag ? 1 : 0) != kTkOk) {
    ReadSense(nullptr, nullptr);
    return NK_ERR_SCAN_RUNNING;
  }
  SensorGeometry& g = run_->geometry;
  for (int k = 0; k < kSensors; ++k) {
    // Each sensor has six bytes in the reply, with its line offset in the last two, high byte
    // first: bytes 4, 10, 16 and so on.
    const int64_t raw = plat::ReadBE16(reply + 6 * k + 4);
    // The offsets come in lines of the highest optical resolution. A raw 64 at a maximum of 600 is
    // 32 lines when Y is 300.
    g.offsets[k] = static_cast<uint16_t>(settings_.scanResolutionY * raw / capability_.maximumOpticalResolution);
  }
  const int32_t i = modelIndex_;
  const bool evenBase = InRange(i, 41, 47) || InRange(i, 57, 65);
  // The base is the smallest offset of the row of sensors that comes first, the even or the odd
  // ones by model. Offsets 0, 40, 2, 41, 1 with an even base give base 0 and span 41.
  g.baseLine = evenBase ? std::min({g.offsets[0], g.offsets[2], g.offsets[4]}) : std::min(g.offsets[1], g.offsets[3]);
  g.span = std::max(g.LargestOffset() - g.baseLine, 0);
  return NK_OK;
}

// Corrects the feed by the ratio of measured to expected distance, in the form each family takes.
// It follows the first SetWindow of the start, and the partner branch sends the window once more
// after the new motor value.
int32_t CScanner::SetUpDistance() {
  ScanSettings& s = settings_;
  const int32_t i = modelIndex_;
  // Prescans of these two models run without the sensor offset and with auto rewind 2. StopScan
  // sets both back, which is why it must still see the mode.
  if ((i == 0 || i == 1) && s.mode != 0) {
    if (transport_->SensorYOffsetSwitch(0) != kTkOk) ReadSense(nullptr, nullptr);
    if (transport_->SetAutoRewind(2) != kTkOk) ReadSense(nullptr, nullptr);
    return NK_OK;
  }
  if (TraitsOf(i).Partner()) {
    if (s.measuredDistance == 0 || s.expectedDistance == 0) return NK_OK;
    // The motor value of the two first partner models comes from the scanner's motor speed test.
    int64_t value = 1000;
    if (i == 4 || i == 5) {
      int16_t speed = 0;
      // Without a speed to start from the correction is left out and the scan goes on. motorValue
      // then stays -1, so StopScan sends nothing back.
      if (ReadMotorSpeed(&speed) != 0) return NK_OK;
      value = speed;
      run_->motorValue = speed;
    }
    // Other partner models scale 1000, so 1010 against 1000 sends 1010. On indices 4 and 5 a speed
    // of 9760 becomes 9857, but 1020 against 1000 would give 9955 and is held at 9876.
    value = value * s.measuredDistance / s.expectedDistance;
    if (i == 4 || i == 5) value = std::clamp<int64_t>(value, 9644, 9876);
    BYTE data[5] = {};
    plat::WriteBE(data, 4, static_cast<uint32_t>(value));
    data[4] = 1;
    if (transport_->Send(3, data, 5, 0) != kTkOk) ReadSense(nullptr, nullptr);
    return SetWindow();
  }
  if (!TraitsOf(i).CentreReferenced()) return NK_OK;
  // Counted in ten-thousandths of the measured distance: 1010 against 1000 gives 99. Without
  // distances a zero is still sent.
  int32_t correction = 0;
  if (s.measuredDistance != 0 && s.expectedDistance != 0)
    correction = static_cast<int32_t>((static_cast<int64_t>(s.measuredDistance) - s.expectedDistance) * 10000 /
                                      s.measuredDistance);
  BYTE data[2] = {};
  // The mask keeps the 16-bit two's complement form: 1000 against 1010 is -100 and goes out as FF
  // 9C. The one-percent check on the block keeps the value within 100 either way.
  plat::WriteBE(data, 2, static_cast<uint32_t>(correction) & 0xFFFF);
  if (transport_->Send(29, data, 2, 0) != kTkOk) ReadSense(nullptr, nullptr);
  if (s.sendAfterDistance && transport_->Send(30, nullptr, 0, 0) != kTkOk) ReadSense(nullptr, nullptr);
  return NK_OK;
}

// Fills the sensor widths from the first ten bytes and the joint overlaps from the rest.
// SizeLinesAndBuffers takes the line length from them, so this has to come before it.
int32_t CScanner::ReadPixelLength() {
  SensorGeometry& g = run_->geometry;
  BYTE reply[kPixelLengthBytes] = {};
  if (transport_->GetPixelLength(reply, kPixelLengthBytes) != kTkOk) {
    ReadSense(nullptr, nullptr);
    return NK_ERR_SCAN_RUNNING;
  }
  for (int k = 0; k < kSensors; ++k) g.widths[k] = plat::ReadBE16(reply + 2 * k);
  for (int k = 0; k < kJoints; ++k) g.overlaps[k] = plat::ReadBE16(reply + 10 + 2 * k);
  return NK_OK;
}

// Works out the raw line first, then the left skip, the read chunk and the buffer, because each
// builds on the one before. The pipeline and the colour matching are set up last, from the
// finished sizes.
int32_t CScanner::SizeLinesAndBuffers() {
  ScanRun& run = *run_;
  const ScanSettings& s = settings_;
  const int64_t bits = s.bitsPerSample;
  const int32_t i = modelIndex_;
  const bool sensorsOf16 = i == 16 && bits > 8;
  if (i == 13 || i == 14 || (i == 16 && bits <= 8)) {
    // Rounded up to an even number of bytes: 1000 one-bit pixels are 125 bytes and take 126.
    run.rawLineBytes = (bits * s.scanPixelWidth / 8 + 1) / 2 * 2;
  } else if (sensorsOf16) {
    // Three planes, each holding the window and the pixels the joints repeat.
    const int64_t plane = (bits * s.scanPixelWidth / 8 + 1) / 2;
    // With 24 bits, 1000 pixels and 30 overlapping ones, plane is 1500 and the line is 90 + 3000 =
    // 3090 bytes. A third of that holds 1030 pixels, the most the sensor widths may add up to.
    run.rawLineBytes = bits * run.geometry.TotalOverlap() / 8 + 2 * plane;
    // Sensors wider than a plane would be read past the end of the line.
    const int64_t planePixels = run.rawLineBytes / 3 * 8 / (bits / 3);
    if (run.geometry.TotalWidth() > planePixels) return NK_ERR_SCAN_RUNNING;
  } else if (i >= 18) {
    // These models deliver the full width of their sensors whatever the window, so the window's
    // pixel width plays no part.
    run.rawLineBytes = bits * run.geometry.TotalWidth() / 8;
  } else {
    run.rawLineBytes = bits * s.scanPixelWidth / 8;
  }
  // Later steps divide by the line length, in this file DropHeldData, so an empty line ends the
  // start here.
  if (run.rawLineBytes <= 0) return NK_ERR_MEMORY;
  // The unwanted left part of the window: the library skips it on the own family.
  if (s.storedOffsetX > 0 && !TraitsOf(i).Partner()) {
    const int64_t skip = s.storedOffsetX * s.scanResolutionX / 9600 * 8;
    const bool onSensors = i >= 18 || (sensorsOf16 && run.geometry.TotalWidth() > 0);
    // Where the line is made of sensor pieces the geometry takes the skip and returns what is left
    // for skipPixels. This comes before the geometry is copied into the pipeline set-up.
    run.skipPixels = onSensors ? run.geometry.ApplyLeftSkip(skip) : skip;
  }
  run.readChunkBytes = std::max<int64_t>(capability_.readChunkBytes, run.rawLineBytes + 96);
  // The 96 extra bytes are only for lines longer than the model's chunk. With a chunk of 65536, a
  // line of 65500 keeps 65536, while a line of 70000 gets 70096.
  if (capability_.readChunkBytes >= run.rawLineBytes) run.readChunkBytes = capability_.readChunkBytes;
  try {
    const bool unreversedBits = bits == 1 && !s.reverseImage;
    run.readLineMultiple = 1;
    if (i < 18 && s.scanResolutionY == 4 * s.outputResolution) run.readLineMultiple = 4;
    if (i < 18 && s.scanResolutionY == 2 * s.outputResolution) run.readLineMultiple = 2;
    // A chunk that holds fewer lines than the block is read as one block: the buffer must take it.
    const int64_t readBufferBytes = std::max(2 * run.readChunkBytes, run.readLineMultiple * run.rawLineBytes);
    run.readBuffer.assign(static_cast<size_t>(readBufferBytes), unreversedBits ? 0x00 : 0xFF);
    run.pipeline = std::make_unique<CLinePipeline>();
    PipelineSetup setup;
    setup.modelIndex = i;
    setup.centredJoints = capability_.flags.centredJoints != 0;
    setup.rawLineBytes = run.rawLineBytes;
    setup.skipPixels = run.skipPixels;
    setup.geometry = run.geometry;
    // The pipeline borrows this pointer and run_ keeps the ownership. ScanRun declares the colour
    // matching before the pipeline, so the pipeline is destroyed first.
    setup.colorMatching = s.rawColour ? nullptr : run.colorMatching.get();
    run.pipeline->Setup(s, setup);
  } catch (const std::exception&) {
    return NK_ERR_MEMORY;
  }
  // Index 16 takes part with 24 bits only, unlike PrepareColour, which also serves it with 12.
  if (run.colorMatching && !s.rawColour && (i >= 18 || (i == 16 && bits == 24)) && bits > 8) {
    CColorMatching& cm = *run.colorMatching;
    const int64_t linePixels =
        sensorsOf16 ? s.scanPixelWidth + run.geometry.TotalOverlap() : run.rawLineBytes * 8 / bits;
    // The line width, output bits and segment widths are set before Prepare and
    // ReadyLineConversion. For index 16 the width includes the overlaps, 1030 pixels in the case
    // worked out above.
    cm.SetLineWidth(static_cast<int32_t>(linePixels));
    cm.SetOutputBits(s.paletteFrom24 ? 8 : 24);
    std::array<int32_t, kSegmentCount> widths{};
    for (int k = 0; k < kSensors; ++k) widths[k] = run.geometry.widths[k];
    cm.SetSegmentWidths(widths);
    if (!s.noColourSpace && run.colorManager) {
      // The third kind takes just 0 or 1 from its own flag; the others receive the colour option
      // of the block as it is.
      const int32_t option = capability_.flags.colorMatching3 ? (s.thirdGenerationOption ? 1 : 0) : s.colorOption;
      if (!cm.Prepare(i, firmwareVersion_, s.sensorMode, option)) return NK_ERR_MEMORY;
    }
    try {
      cm.ReadyLineConversion();
    } catch (const std::bad_alloc&) {
      return NK_ERR_MEMORY;
    }
  }
  return NK_OK;
}

// Frees the tilt corrector, the pipeline and the buffer and hands the result through, so a caller
// can return it in one step. The colour objects stay in run_ for the next start.
int32_t CScanner::StartScanObjectsFailed(int32_t result) {
  if (run_) run_->FreeScanObjects();
  return result;
}

// Needs settings_ filled by SetScanParameters. The order carries data: sensor offsets before the
// window, pixel lengths before the line sizes, line sizes before the reader and the scan command.
// Optional settings that the scanner refuses only have their sense read, while failures the scan
// depends on end the start. scanning_ turns true only once the scan command is accepted; after an
// earlier failure StopScan can still undo the switches and the motor value.
int32_t CScanner::StartScan() {
  ScanSettings& s = settings_;
  const int32_t i = modelIndex_;
  if (!run_) run_ = std::make_unique<ScanRun>();
  run_->FreeScanObjects();
  // A reused run_ would otherwise carry the old span into SetWindow and the old skip into models
  // that set none.
  run_->geometry = SensorGeometry{};
  run_->motorValue = -1;
  run_->skipPixels = 0;

  int32_t result = PrepareColour();
  if (result != NK_OK) return result;
  if (IsOlderOemGen2()) {
    // High byte first, so 400 is sent as 1 and 144.
    BYTE data[3] = {static_cast<BYTE>(s.partnerResolution >> 8), static_cast<BYTE>(s.partnerResolution), 0};
    if (transport_->Send(32, data, 3, 0) != kTkOk) ReadSense(nullptr, nullptr);
  }
  if (s.rewindFirst && transport_->ObjectPosition(2, 0) != kTkOk) {
    const WORD sense = ReadSense(nullptr, nullptr);
    if (IsWarmingSense(sense)) return NK_ERR_WARMING_UP;
    // A sense of 0 after a failed rewind is not counted as an error, and the start goes on.
    if (sense != 0) return NK_ERR_NOT_READY;
  }
  result = GetStatus(nullptr);
  if (result != NK_OK) return result;
  SendStitch();
  // One of the two is sent for every grey scan, 21 when sharpening is off, so a setting from an
  // earlier scan does not linger. A refusal ends the start here.
  if (TraitsOf(i).Partner() && i != 6 && s.imageClass == kClassGrey &&
      transport_->Send(s.edgeSharpening ? 20 : 21, nullptr, 0, 0) != kTkOk)
    return SenseStatus();
  if (capability_.flags.hasOptionFour && transport_->Send(4, &s.optionFour, 1, 0) != kTkOk) ReadSense(nullptr, nullptr);
  if (capability_.flags.hasGamma) {
    BYTE gamma[2] = {static_cast<BYTE>(s.gamma >> 8), static_cast<BYTE>(s.gamma)};
    if (transport_->LoadImageControl(1, 0, gamma, 2) != kTkOk) ReadSense(nullptr, nullptr);
  }
  if (i >= 18) {
    result = ReadSensorControl();
    if (result != NK_OK) return result;
  }
  result = SetWindow();
  if (result != NK_OK) return result;

  const bool speedModel = i == 3 || i == 10 || IsOlderOemGen2() || TraitsOf(i).CentreReferenced();
  if (speedModel) {
    BYTE speed = static_cast<BYTE>(s.speed);
    // Prescans run faster: at least 2 on the centre-referenced models, 3 on the partner's second generation.
    if (s.mode != 0 && TraitsOf(i).CentreReferenced()) speed = std::max<BYTE>(speed, 2);
    if (s.mode != 0 && IsOlderOemGen2()) speed = std::max<BYTE>(speed, 3);
    if (transport_->Send(1, &speed, 1, 0) != kTkOk) {
      ReadSense(nullptr, nullptr);
      return NK_ERR_SCAN_RUNNING;
    }
  }
  // Item 3 with one byte is the sensor mode; SetUpDistance uses the same item with five bytes for
  // the partner's motor value.
  if (capability_.flags.hasSensorMode) {
    BYTE mode = static_cast<BYTE>(s.sensorMode);
    if (transport_->Send(3, &mode, 1, 0) != kTkOk) ReadSense(nullptr, nullptr);
  }
  result = SetUpDistance();
  if (result != NK_OK) return result;
  if ((i == 16 && s.bitsPerSample > 8) || i >= 18) {
    result = ReadPixelLength();
    if (result != NK_OK) return result;
  }
  result = SizeLinesAndBuffers();
  if (result != NK_OK) return StartScanObjectsFailed(result);
  if (s.mode == 0 && s.tiltWidth != 0 && s.tiltLines != 0) {
    run_->tilt = std::make_unique<CTilt>();
    if (run_->tilt->Setup(s.tiltWidth, s.tiltLines, static_cast<int32_t>(s.scanPixelWidth), s.bitsPerSample) != NK_OK)
      return StartScanObjectsFailed(NK_ERR_MEMORY);
  }
  // The reader is given its line length before the scan command, so that it is ready when data
  // begin to arrive.
  transport_->EnableParallelRead(s.parallelRead ? 1 : 0);
  transport_->SetReaderLineBytes(static_cast<int32_t>(run_->rawLineBytes));
  if (transport_->Scan() != kTkOk) {
    // The sense is read before the scan objects are freed and decides the error: the stop button,
    // the covers and a paper jam have their own codes, and the rest becomes NK_ERR_SCAN_RUNNING.
    const WORD sense = ReadSense(nullptr, nullptr);
    StartScanObjectsFailed(0);
    switch (sense) {
      case 0x8000: return NK_ERR_STOP_BUTTON;
      case 0x8001: return NK_ERR_COVER_OPEN;
      case 0x8002: return NK_ERR_SECOND_COVER_OPEN;
      case 0x8003: return NK_ERR_PAPER_JAM;
      default: return NK_ERR_SCAN_RUNNING;
    }
  }
  scanning_ = true;
  run_->linesDelivered = 0;
  run_->rawLinesRead = 0;
  run_->endReached = false;
  run_->padded = false;
  // Counted from the top of the page, unlike the counters above, which begin at 0.
  run_->currentLine = s.firstLine;
  run_->bandEnd = s.bandHeight;
  run_->firstBandHeight = s.bandHeight;
  run_->bandActive = false;
  run_->bandRepeat = false;
  run_->reverse = false;
  run_->bandLines = 0;
  run_->passLines = 0;
  run_->passRawLines = 0;
  run_->readerEnded = false;
  return NK_OK;
}

// The sense of a failed TEST UNIT READY or SET WINDOW, as the window sees it.
int32_t CScanner::WindowSense(bool afterWindow) {
  const WORD sense = ReadSense(nullptr, nullptr);
  if (IsWarmingSense(sense)) return NK_ERR_WARMING_UP;
  // Before the window only warming up matters; other conditions are left for SET WINDOW itself to
  // report.
  if (!afterWindow) return NK_OK;
  if (sense == 0x1A00 || sense == 0x2600 || sense == 0x2601 || sense == 0x2602 || sense == 0x3700)
    return NK_ERR_ARGUMENT;
  if (sense == 0x5300) return NK_ERR_DOCUMENT_LOAD;
  return NK_OK;
}

// Sends the window between two readiness tests. It is used by the start and again by
// SetUpDistance, and it also works without derived geometry, falling back to the inch fields.
int32_t CScanner::SetWindow() {
  const ScanSettings& s = settings_;
  const int32_t i = modelIndex_;
  if (transport_->TestUnitReady() != kTkOk && WindowSense(false) == NK_ERR_WARMING_UP) return NK_ERR_WARMING_UP;
  if ((i == 46 || i == 47 || InRange(i, 57, 65)) && s.greyPreWindow) {
    BYTE zeros[16] = {};
    if (transport_->Send(18, zeros, 16, 0) != kTkOk) ReadSense(nullptr, nullptr);
  }
  if (capability_.flags.hasWindowOption) {
    BYTE option[16] = {0, static_cast<BYTE>(s.windowOption ? 1 : 0)};
    if (transport_->Send(133, option, 16, 0) != kTkOk) ReadSense(nullptr, nullptr);
  }

  const int32_t bytes = static_cast<int32_t>(capability_.windowBytes);
  // At least 48 bytes are zeroed so that the common fields up to byte 37 have room; the list is
  // cut to the model's size before it is sent.
  std::vector<BYTE> list(static_cast<size_t>(std::max(bytes, 48)), 0);
  int64_t x = s.scanPixelOffset;
  // A zero pixel width means the geometry was not derived. The default width of 9920 at 400 then
  // gives 3304 pixels.
  int64_t width = s.scanPixelWidth != 0 ? s.scanPixelWidth : int64_t{s.width} * s.scanResolutionX / 9600 * 8;
  int64_t y = s.windowFirstLine;
  int64_t length = s.windowLineCount != 0 ? s.windowLineCount : int64_t{s.length} * s.scanResolutionY / 1200;
  // Partner models take pixels and lines, the others 1/1200 inch. The values are converted back
  // from pixels, so the rounding to 8 stays in: 3304 pixels at 400 are sent as 9912, not 9920.
  if (!TraitsOf(i).Partner()) {
    x = x * 1200 / s.scanResolutionX;
    width = width * 1200 / s.scanResolutionX;
    y = y * 1200 / s.scanResolutionY;
    length = length * 1200 / s.scanResolutionY;
    // The span is in scan lines and is converted like the length: 41 lines at 600 add 82.
    if (i >= 18 && run_) length += int64_t{run_->geometry.span} * 1200 / s.scanResolutionY;
  }
  // The length field does not count the first eight bytes of the list.
  plat::WriteBE(&list[6], 2, static_cast<uint32_t>(bytes - 8));
  plat::WriteBE(&list[10], 2, static_cast<uint32_t>(s.scanResolutionX));
  plat::WriteBE(&list[12], 2, static_cast<uint32_t>(s.scanResolutionY));
  plat::WriteBE(&list[14], 4, static_cast<uint32_t>(x));
  plat::WriteBE(&list[18], 4, static_cast<uint32_t>(y));
  plat::WriteBE(&list[22], 4, static_cast<uint32_t>(width));
  plat::WriteBE(&list[26], 4, static_cast<uint32_t>(length));
  list[31] = static_cast<BYTE>(s.threshold);
  list[33] = static_cast<BYTE>(s.imageClass);
  list[34] = static_cast<BYTE>(s.bitsPerSample);
  list[35] = static_cast<BYTE>(s.halftoneKind);
  list[36] = static_cast<BYTE>(s.ditherIndex);
  list[37] = s.reverseImage ? 0x83 : 3;
  // The same bytes mean different things by family: byte 30 is the brightness here but the
  // contrast on partner models, whose brightness is in byte 48.
  if (i == 3 || i == 10 || TraitsOf(i).CentreReferenced()) {
    list[30] = static_cast<BYTE>(s.brightness);
    list[32] = static_cast<BYTE>(s.contrast);
    if (capability_.flags.hasLevels) {
      list[49] = static_cast<BYTE>(s.whiteLevel);
      list[50] = static_cast<BYTE>(s.blackLevel);
    }
    list[51] = s.edgeSharpening ? 1 : 0;
  } else if (TraitsOf(i).Partner()) {
    // For grey the model's default contrast is sent, whatever contrast the block asked for.
    list[30] = static_cast<BYTE>(s.imageClass == kClassGrey ? capability_.contrast.defaultValue : s.contrast);
    list[48] = static_cast<BYTE>(s.brightness);
    list[49] = static_cast<BYTE>(s.variability);
    list[51] = s.dynamicOption ? 2 : 1;
    list[52] = s.edgeSharpening ? 64 : 0;
    list[53] = 40;
    list[54] = static_cast<BYTE>((s.dynamicThreshold ? 8 : 0) + (s.partnerOption ? 128 : 0));
  }
  list.resize(static_cast<size_t>(bytes));
  if (transport_->SetWindow(list.data(), bytes) != kTkOk) {
    // Other senses do not end the call; the readiness test below has the last word.
    const int32_t refused = WindowSense(true);
    if (refused == NK_ERR_ARGUMENT || refused == NK_ERR_DOCUMENT_LOAD) return refused;
  }
  if (transport_->TestUnitReady() == kTkOk) return NK_OK;
  return WindowSense(false);
}

// Reads and drops what the scanner still holds of the image (models before the current ones).
void CScanner::DropHeldData() {
  if (modelIndex_ >= 18 || !run_ || run_->rawLineBytes <= 0) return;
  BYTE status[16] = {};
  if (transport_->GetDataBufferStatus(status, static_cast<int32_t>(capability_.bufferStatusBytes)) != kTkOk) {
    ReadSense(nullptr, nullptr);
    return;
  }
  const int64_t available = int64_t{plat::ReadBE24(status + 9)};
  // An all-ones count is treated as nothing to read. A partial line at the end is left out: 10000
  // bytes with lines of 3000 make 3 lines.
  int64_t lines = available == 0xFFFFFF ? 0 : available / run_->rawLineBytes;
  // Held between 1 and 255 lines: a transfer of 65536 bytes takes 21 lines of 3000 bytes, 255
  // lines of 100 bytes and still 1 line of 70000.
  const int64_t perRead = std::max<int64_t>(
      1, std::min<int64_t>(255, std::max<int64_t>(capability_.transferBytes, 1) / run_->rawLineBytes));
  std::vector<BYTE> sink(static_cast<size_t>(perRead * run_->rawLineBytes));
  while (lines > 0) {
    const int64_t n = std::min(lines, perRead);
    if (ReadRawLines(sink.data(), n) != kTkOk) {
      ReadSense(nullptr, nullptr);
      return;
    }
    lines -= n;
  }
}

// STOP, CLEAR IMAGE and the data still held: the end of a scan and of every band pass.
int32_t CScanner::StopForBand() {
  if (transport_->Send(0, nullptr, 0, 0) != kTkOk) ReadSense(nullptr, nullptr);
  if (IsOwnFamily()) {
    // A scanner stopped by its own condition during a band keeps it: nothing more to clear.
    if (run_ && run_->bandActive && transport_->TestUnitReady() != kTkOk) {
      const WORD sense = ReadSense(nullptr, nullptr);
      // With these two senses the clearing goes on as usual; with another one the held data are
      // not read either.
      if (sense != 0x3A00 && sense != 0x8000) return NK_OK;
    }
    if (transport_->Send(2, nullptr, 0, 0) != kTkOk) ReadSense(nullptr, nullptr);
  }
  DropHeldData();
  return NK_OK;
}

// Also undoes what a start that failed half-way has set, so only the stop commands depend on
// scanning_. Everything that reads run_ or the mode comes first, because both are cleared at the
// end; s refers to settings_ and would see the mode as 0.
void CScanner::StopScan() {
  const ScanSettings& s = settings_;
  const int32_t i = modelIndex_;
  if (scanning_) StopForBand();
  if ((i == 0 || i == 1) && s.mode != 0) {
    if (transport_->SensorYOffsetSwitch(1) != kTkOk) ReadSense(nullptr, nullptr);
    if (transport_->SetAutoRewind(0) != kTkOk) ReadSense(nullptr, nullptr);
  }
  if (i == 10 && s.mode == 2 && transport_->SensorYOffsetSwitch(1) != kTkOk) ReadSense(nullptr, nullptr);
  // Sends back the speed read before the correction, high byte first, in the form SetUpDistance
  // used. Setting -1 afterwards marks it as returned.
  if ((i == 4 || i == 5) && run_ && run_->motorValue >= 0) {
    BYTE data[5] = {};
    plat::WriteBE(data, 4, static_cast<uint32_t>(run_->motorValue));
    data[4] = 1;
    if (transport_->Send(3, data, 5, 0) != kTkOk) ReadSense(nullptr, nullptr);
    run_->motorValue = -1;
  }
  // The colour objects go here too, so the next start creates them anew.
  run_.reset();
  settings_.mode = 0;
  scanning_ = false;
  diagnostics_ = false;
  motorRunning_ = false;
}

}  // namespace nk
