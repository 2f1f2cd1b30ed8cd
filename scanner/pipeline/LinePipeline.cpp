#include "scanner/pipeline/LinePipeline.h"

#include <algorithm>
#include <cstring>

#include "scanner/color/ColorMatching.h"

namespace nk {
namespace {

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
  setup_ = setup;
  const int32_t bits = settings.bitsPerSample;
  sortedBits_ = bits == 1 ? 1 : (bits == 12 || bits == 24) ? 24 : 8;
  // Index 16 reports its sensors for colour above 8 bits; without widths its line is taken whole.
  assemble_ = setup.modelIndex >= 18 ||
              (setup.modelIndex == 16 && OlderColour(16, bits) && setup.geometry.TotalWidth() > 0);
  int64_t rawPixels = settings.scanPixelWidth;
  if (assemble_) rawPixels = setup.geometry.TotalWidth() + setup.skipPixels;
  sortedPixels_ = std::max<int64_t>(rawPixels - setup.skipPixels, 0);
  assembledPixels_ = sortedPixels_;
  if (assemble_) {
    int last = kSensors - 1;
    while (last > 0 && setup.geometry.widths[last] == 0) --last;
    for (int k = 0; k < last && k < kJoints; ++k) assembledPixels_ -= setup.geometry.overlaps[k];
    assembly_.Setup(setup.geometry, sortedBits_, settings.cutJoints, setup.centredJoints, assembledPixels_,
                    setup.modelIndex < 18);
  }
  resampler_.Setup(FamilyOf(setup.modelIndex, bits), settings.outputResolution, settings.scanResolutionX,
                   settings.scanResolutionY, sortedBits_, assembledPixels_, settings.outputWidth,
                   settings.reverseImage && sortedBits_ == 1);
  converter_.Setup(ConversionOf(settings), settings.outputWidth, settings.whiteLevel, settings.blackLevel,
                   settings.brightness, settings.contrast, settings.threshold, settings.ditherIndex);
  outputBytes_ = converter_.GetKind() == CImageConverter::Kind::kNone ? resampler_.OutputBytes()
                                                                      : converter_.OutputBytes();
  sorted_.assign(static_cast<size_t>((sortedPixels_ * sortedBits_ + 7) / 8), 0);
  assembled_.assign(static_cast<size_t>((assembledPixels_ * sortedBits_ + 7) / 8), 0);
  queue_.clear();
  head_ = 0;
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
  Sort(raw, sorted_.data());
  if (setup_.colorMatching && sortedBits_ == 24 && !settings_.rawColour)
    setup_.colorMatching->ConvertLine(sorted_.data(), sorted_.size());
  const BYTE* line = sorted_.data();
  if (assemble_) {
    if (!assembly_.Push(sorted_.data(), assembled_.data())) return;
    line = assembled_.data();
  }
  resampled_.clear();
  const int32_t lines = resampler_.Push(line, resampled_);
  for (int32_t i = 0; i < lines; ++i) Finish(resampled_.data() + i * resampler_.OutputBytes());
}

void CLinePipeline::Finish(const BYTE* line) {
  const size_t at = queue_.size();
  queue_.resize(at + static_cast<size_t>(outputBytes_));
  if (converter_.GetKind() == CImageConverter::Kind::kNone) {
    std::memcpy(queue_.data() + at, line, static_cast<size_t>(outputBytes_));
  } else {
    converter_.Convert(line, queue_.data() + at, lineNumber_);
  }
  ++lineNumber_;
}

int64_t CLinePipeline::Queued() const {
  return outputBytes_ == 0 ? 0 : static_cast<int64_t>((queue_.size() - head_) / outputBytes_);
}

int32_t CLinePipeline::Take(BYTE* out, int32_t maxLines) {
  const int32_t lines = static_cast<int32_t>(std::min<int64_t>(Queued(), maxLines));
  if (lines <= 0) return 0;
  const size_t bytes = static_cast<size_t>(lines * outputBytes_);
  std::memcpy(out, queue_.data() + head_, bytes);
  head_ += bytes;
  if (head_ == queue_.size()) {
    queue_.clear();
    head_ = 0;
  } else if (head_ >= queue_.size() / 2) {
    queue_.erase(queue_.begin(), queue_.begin() + static_cast<ptrdiff_t>(head_));
    head_ = 0;
  }
  return lines;
}

}  // namespace nk
