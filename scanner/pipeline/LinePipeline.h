#pragma once
// The conversions of the read path, in their fixed order, from raw scanner lines to the caller's
// lines: left skip, component sort, colour matching, sensor assembly with the line delay,
// resolution conversion and image conversion. Finished lines wait in a queue until the caller
// takes them, so a raw line that completes two output lines never overruns the caller's buffer.

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/core/Types.h"
#include "scanner/pipeline/ImageConverter.h"
#include "scanner/pipeline/Resampler.h"
#include "scanner/session/ScanSettings.h"
#include "scanner/pipeline/SensorAssembly.h"

namespace nk {

class CColorMatching;

struct PipelineSetup {
  int32_t modelIndex = -1;
  bool centredJoints = false;
  int64_t rawLineBytes = 0;
  int64_t skipPixels = 0;           // raw pixels left out at the start of every line (per plane)
  SensorGeometry geometry;          // after the left skip; unused below the current models
  CColorMatching* colorMatching = nullptr;  // null: lines keep the scanner's colours
};

class CLinePipeline {
 public:
  void Setup(const ScanSettings& settings, const PipelineSetup& setup);
  // One raw line in; the lines it finishes join the queue.
  void Push(const BYTE* raw);
  // Moves up to `maxLines` finished lines into `out`; returns how many. Ends a delivery.
  int32_t Take(BYTE* out, int32_t maxLines);
  // Lines finished from now on go straight to `out`, up to `maxLines` of them, while none wait in
  // the queue; a Take into `out` answers them first. EndDelivery queues those not taken.
  void DeliverTo(BYTE* out, int32_t maxLines);
  void EndDelivery();
  int64_t Queued() const;
  int64_t OutputBytes() const { return outputBytes_; }
  // A new pass of a band scan: the delay store fills again.
  void ResetDelay() {
    assembly_.Reset();
    head_ = end_ = 0;
    direct_ = nullptr;
    directLines_ = directMax_ = 0;
  }
  // A contrast changed during a prescan.
  void SetLiveContrast(int32_t contrast) { converter_.SetContrast(contrast); }

 private:
  void Sort(const BYTE* raw, BYTE* sorted) const;
  void Finish(const BYTE* line);

  ScanSettings settings_;
  PipelineSetup setup_;
  int32_t sortedBits_ = 8;   // 1, 8 or 24
  int64_t sortedPixels_ = 0;
  int64_t assembledPixels_ = 0;
  bool assemble_ = false;
  CSensorAssembly assembly_;
  CResampler resampler_;
  CImageConverter converter_;
  int64_t outputBytes_ = 0;
  int64_t lineNumber_ = 0;
  std::vector<BYTE> sorted_;
  std::vector<BYTE> assembled_;
  std::vector<BYTE> resampled_;
  // The finished lines not yet taken are queue_[head_, end_); the vector only grows.
  std::vector<BYTE> queue_;
  size_t head_ = 0;
  size_t end_ = 0;
  // The caller's buffer during a delivery and the lines in it.
  BYTE* direct_ = nullptr;
  int32_t directLines_ = 0;
  int32_t directMax_ = 0;
};

}  // namespace nk
