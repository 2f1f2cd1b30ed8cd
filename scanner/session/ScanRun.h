#pragma once
// What one scan owns from its start to its stop: the colour objects, the sensor geometry, the
// line-shear corrector, the conversion pipeline, the read buffer and the read counters.

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/core/Types.h"
#include "scanner/pipeline/LinePipeline.h"
#include "scanner/pipeline/SensorAssembly.h"
#include "scanner/pipeline/Tilt.h"
#include "scanner/color/ColorManager.h"
#include "scanner/color/ColorMatching.h"

namespace nk {

struct ScanRun {
  std::unique_ptr<CColorMatching> colorMatching;
  std::unique_ptr<CColorManager> colorManager;
  std::unique_ptr<CTilt> tilt;
  std::unique_ptr<CLinePipeline> pipeline;
  SensorGeometry geometry;
  std::vector<BYTE> readBuffer;
  int64_t rawLineBytes = 0;
  int64_t readChunkBytes = 0;
  // Models below 18 reduce 4:1 and 2:1 in whole blocks of lines: every READ takes a multiple of the
  // block height.
  int64_t readLineMultiple = 1;
  int64_t skipPixels = 0;
  int64_t linesDelivered = 0;
  int64_t rawLinesRead = 0;
  bool endReached = false;
  bool padded = false;
  int64_t currentLine = 0;
  int64_t bandEnd = 0;
  // The band of a prescan that the rocker moves back and forth under the sensor.
  bool bandActive = false;
  bool bandRepeat = false;
  bool reverse = false;   // the current pass runs backwards
  int64_t bandLines = 0;  // height of the band in lines
  int64_t passLines = 0;  // lines read in the current pass
  int64_t firstBandHeight = 0;
  int64_t passRawLines = 0;  // raw lines read since the window was last sent
  bool readerEnded = false;  // the parallel reader reported the end of the data
  int64_t passes = 0;        // band passes started  // the band height the scan started with
  int32_t motorValue = -1;  // the partner motor value to send back at the stop

  // Frees what the start made for the scan; the colour objects go with the stop.
  void FreeScanObjects() {
    tilt.reset();
    pipeline.reset();
    readBuffer.clear();
    readBuffer.shrink_to_fit();
  }
};

}  // namespace nk
