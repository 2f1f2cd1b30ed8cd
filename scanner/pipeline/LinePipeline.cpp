/*
 * Turns each raw scanner line into zero, one or more finished lines. Push sorts the samples into
 * pixels, matches colours, has the sensors joined and passes the line to the resampler; Finish
 * then converts each resulting line and writes it into the caller's delivery buffer or into a byte
 * queue. Lines in the delivery buffer are older than those in the queue, and DeliverTo,
 * EndDelivery and Take keep that order. Setup sizes the line buffers and has to run before the
 * first Push.
 */
#include "scanner/pipeline/LinePipeline.h"

#include <algorithm>
#include <cstring>

#include "scanner/color/ColorMatching.h"

namespace nk {
namespace {

// Spreads 0 to 15 evenly over 0 to 255 by repeating the hex digit: 8 becomes 0x88, 15 becomes
// 0xFF.
BYTE Widen(int32_t nibble) { return static_cast<BYTE>(nibble * 17); }

// The older colour models' 12- and 24-bit lines.
bool OlderColour(int32_t modelIndex, int32_t bits) {
  return (modelIndex == 13 || modelIndex == 14 || modelIndex == 16) && (bits == 12 || bits == 24);
}

CResampler::Family FamilyOf(int32_t modelIndex, int32_t bits) {
  if (modelIndex >= 24) return CResampler::Family::kCurrent;
  // The older colour models repeat and drop lines and pixels, as the first current models do,
  // and never reduce by blocks.
  if (modelIndex >= 18 || OlderColour(modelIndex, bits)) return CResampler::Family::kFirstCurrent;
  return CResampler::Family::kOlder;
}

// The first flag that is set wins: bilevel, then halftone, then palette.
CImageConverter::Kind ConversionOf(const ScanSettings& s) {
  if (s.bilevelFromGrey) return CImageConverter::Kind::kBilevel;
  if (s.halftoneFromGrey)
    return s.halftoneKind == kHalftoneErrorDiffusion ? CImageConverter::Kind::kErrorDiffusion
                                                     : CImageConverter::Kind::kDither;
  if (s.paletteFrom24) return CImageConverter::Kind::kPalette;
  return CImageConverter::Kind::kNone;
}

}  // namespace

void CLinePipeline::Setup(const ScanSettings& settings, const PipelineSetup& setup) {
  settings_ = settings;
  // The colorMatching pointer is borrowed, so its object has to outlive the last Push.
  setup_ = setup;
  const int32_t bits = settings.bitsPerSample;
  // Sort widens 4-bit samples to 8 bits and 12-bit pixels to 24, so the later stages meet only 1,
  // 8 or 24.
  sortedBits_ = bits == 1 ? 1 : (bits == 12 || bits == 24) ? 24 : 8;
  // Index 16 reports its sensors for colour above 8 bits; without widths its line is taken whole.
  assemble_ = setup.modelIndex >= 18 ||
              (setup.modelIndex == 16 && OlderColour(16, bits) && setup.geometry.TotalWidth() > 0);
  int64_t rawPixels = settings.scanPixelWidth;
  // The widths already exclude the left skip; adding it here cancels the subtraction below and
  // leaves sortedPixels_ equal to TotalWidth().
  if (assemble_) rawPixels = setup.geometry.TotalWidth() + setup.skipPixels;
  sortedPixels_ = std::max<int64_t>(rawPixels - setup.skipPixels, 0);
  assembledPixels_ = sortedPixels_;
  if (assemble_) {
    int last = kSensors - 1;
    while (last > 0 && setup.geometry.widths[last] == 0) --last;
    // Pixels seen by two sensors count once: widths of 1000 and 1000 with an overlap of 100 give
    // 1900.
    for (int k = 0; k < last && k < kJoints; ++k) assembledPixels_ -= setup.geometry.overlaps[k];
    assembly_.Setup(setup.geometry, sortedBits_, settings.cutJoints, setup.centredJoints, assembledPixels_,
                    setup.modelIndex < 18);
  }
  resampler_.Setup(FamilyOf(setup.modelIndex, bits), settings.outputResolution, settings.scanResolutionX,
                   settings.scanResolutionY, sortedBits_, assembledPixels_, settings.outputWidth,
                   settings.reverseImage && sortedBits_ == 1);
  converter_.Setup(ConversionOf(settings), settings.outputWidth, settings.whiteLevel, settings.blackLevel,
                   settings.brightness, settings.contrast, settings.threshold, settings.ditherIndex);
  // Finish, EndDelivery and Take all step by this size, so it has to be that of the last stage
  // that changes the line.
  outputBytes_ = converter_.GetKind() == CImageConverter::Kind::kNone ? resampler_.OutputBytes()
                                                                      : converter_.OutputBytes();
  sorted_.assign(static_cast<size_t>((sortedPixels_ * sortedBits_ + 7) / 8), 0);
  assembled_.assign(static_cast<size_t>((assembledPixels_ * sortedBits_ + 7) / 8), 0);
  queue_.clear();
  head_ = end_ = 0;
  direct_ = nullptr;
  directLines_ = directMax_ = 0;
  lineNumber_ = 0;
}

// Unpacks planar and packed samples into pixels: 24-bit pixels are (plane 2, plane 0, plane 1).
void CLinePipeline::Sort(const BYTE* raw, BYTE* sorted) const {
  const int32_t bits = settings_.bitsPerSample;
  const int64_t n = sortedPixels_;
  const int64_t skip = setup_.skipPixels;
  if (bits == 24) {
    const int64_t plane = setup_.rawLineBytes / 3;
    const BYTE* p0 = raw + skip;
    const BYTE* p1 = raw + plane + skip;
    const BYTE* p2 = raw + 2 * plane + skip;
    for (int64_t i = 0; i < n; ++i) {
      sorted[3 * i] = p2[i];
      sorted[3 * i + 1] = p0[i];
      sorted[3 * i + 2] = p1[i];
    }
    return;
  }
  if (bits == 12) {
    const int64_t plane = setup_.rawLineBytes / 3;
    const BYTE* p[3] = {raw, raw + plane, raw + 2 * plane};
    // A skip through a sensor of odd width ends inside a byte: count samples, not bytes.
    for (int64_t i = 0; i < n; ++i) {
      // With a skip of 3, pixel 0 is sample 3: the low nibble of byte 1.
      const int64_t at = (skip + i) / 2;
      const int shift = (skip + i) % 2 == 0 ? 4 : 0;
      sorted[3 * i] = Widen((p[2][at] >> shift) & 0x0F);
      sorted[3 * i + 1] = Widen((p[0][at] >> shift) & 0x0F);
      sorted[3 * i + 2] = Widen((p[1][at] >> shift) & 0x0F);
    }
    return;
  }
  if (bits == 4) {
    const BYTE* p = raw + skip / 2;
    for (int64_t i = 0; i < n; ++i) sorted[i] = Widen((p[i / 2] >> (i % 2 == 0 ? 4 : 0)) & 0x0F);
    return;
  }
  if (bits == 8) {
    std::memcpy(sorted, raw + skip, static_cast<size_t>(n));
    return;
  }
  std::memcpy(sorted, raw + skip / 8, static_cast<size_t>((n + 7) / 8));
}

void CLinePipeline::Push(const BYTE* raw) {
  const bool match = setup_.colorMatching && sortedBits_ == 24 && !settings_.rawColour;
  if (match && settings_.bitsPerSample == 24) {
    // The matching puts the planes' pixels together as it converts them, in Sort's order.
    const int64_t plane = setup_.rawLineBytes / 3;
    const BYTE* p0 = raw + setup_.skipPixels;
    setup_.colorMatching->ConvertPlanes({p0 + 2 * plane, p0, p0 + plane}, sorted_.data(),
                                        static_cast<std::size_t>(sortedPixels_));
  } else {
    Sort(raw, sorted_.data());
    // Only 12-bit lines get here with matching on: they are widened first, then matched in place.
    if (match) setup_.colorMatching->ConvertLine(sorted_.data(), sorted_.size());
  }
  const BYTE* line = sorted_.data();
  if (assemble_) {
    // While the delay store fills, nothing comes out and the raw line ends here.
    if (!assembly_.Push(sorted_.data(), assembled_.data())) return;
    line = assembled_.data();
  }
  if (resampler_.CopiesLines()) {
    Finish(line);
    return;
  }
  // The resampler appends, so the lines of the previous call have to go first.
  resampled_.clear();
  const int32_t lines = resampler_.Push(line, resampled_);
  for (int32_t i = 0; i < lines; ++i) Finish(resampled_.data() + i * resampler_.OutputBytes());
}

void CLinePipeline::Finish(const BYTE* line) {
  const size_t bytes = static_cast<size_t>(outputBytes_);
  BYTE* at = nullptr;
  // Direct writing stops once a line waits in the queue; otherwise a newer line would reach the
  // caller before an older one.
  if (direct_ && directLines_ < directMax_ && head_ == end_) {
    at = direct_ + static_cast<size_t>(directLines_++) * bytes;
  } else {
    // The size at least doubles: with 100-byte lines it goes 100, 200, 400. The pointer is taken
    // afterwards because resize may move the storage.
    if (queue_.size() - end_ < bytes) queue_.resize(std::max(2 * queue_.size(), end_ + bytes));
    at = queue_.data() + end_;
    end_ += bytes;
  }
  if (converter_.GetKind() == CImageConverter::Kind::kNone) {
    std::memcpy(at, line, bytes);
  } else {
    converter_.Convert(line, at, lineNumber_);
  }
  // Counts finished lines, not raw ones, and runs on through ResetDelay.
  ++lineNumber_;
}

// Lines in the delivery buffer count too, as they are not yet taken. The line size is 0 before
// Setup, which must not become a divisor.
int64_t CLinePipeline::Queued() const {
  if (outputBytes_ == 0) return 0;
  return directLines_ + static_cast<int64_t>((end_ - head_) / static_cast<size_t>(outputBytes_));
}

// Ending an open delivery first saves its untaken lines in the queue. The new buffer has to stay
// valid until its own delivery ends, because EndDelivery reads the lines back from it.
void CLinePipeline::DeliverTo(BYTE* out, int32_t maxLines) {
  EndDelivery();
  direct_ = out;
  directMax_ = std::max(maxLines, 0);
}

void CLinePipeline::EndDelivery() {
  const size_t bytes = static_cast<size_t>(directLines_) * static_cast<size_t>(outputBytes_);
  if (bytes > 0) {
    // They are older than every queued line.
    if (head_ >= bytes) {
      head_ -= bytes;
    } else {
      // Only the room missing before head_ is inserted: to put back 300 bytes with head_ at 100,
      // 200 are added and end_ moves by 200.
      queue_.insert(queue_.begin() + static_cast<ptrdiff_t>(head_), bytes - head_, 0);
      end_ += bytes - head_;
      head_ = 0;
    }
    std::memcpy(queue_.data() + head_, direct_, bytes);
  }
  direct_ = nullptr;
  directLines_ = directMax_ = 0;
}

int32_t CLinePipeline::Take(BYTE* out, int32_t maxLines) {
  int32_t lines = 0;
  // Lines already lying in `out` only need counting, and clearing directLines_ keeps EndDelivery
  // from queueing them. With 3 of them, 4 queued and maxLines 5, two queued lines are copied in
  // behind and 5 is returned.
  if (direct_ == out && directLines_ <= maxLines) {
    lines = directLines_;
    directLines_ = 0;
  }
  EndDelivery();
  const int32_t queued = static_cast<int32_t>(std::min<int64_t>(Queued(), maxLines - lines));
  if (queued <= 0) return lines;
  const size_t bytes = static_cast<size_t>(queued * outputBytes_);
  std::memcpy(out + static_cast<size_t>(lines) * static_cast<size_t>(outputBytes_), queue_.data() + head_, bytes);
  head_ += bytes;
  if (head_ == end_) {
    head_ = end_ = 0;
  } else if (head_ >= end_ / 2) {
    // About half or more of the used part is already taken, so the rest moves to the front;
    // otherwise a queue that never runs empty would keep growing. The ranges can overlap, hence
    // memmove.
    std::memmove(queue_.data(), queue_.data() + head_, end_ - head_);
    end_ -= head_;
    head_ = 0;
  }
  return lines + queued;
}

}  // namespace nk
