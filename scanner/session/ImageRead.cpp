// The image read of the session: the scanner's data-buffer status, chunked READs and the line
// pipeline, up to 255 finished lines per call.

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/core/ByteOrder.h"
#include "scanner/transport/LibraryClock.h"
#include "scanner/model/ModelTable.h"
#include "scanner/session/ScanRun.h"
#include "scanner/session/Scanner.h"
#include "scanner/transport/SenseCodes.h"
#include "scanner/include/norvik32.h"

namespace nk {
namespace {

constexpr int32_t kMaxLinesPerCall = 255;
constexpr int64_t kEverythingRemaining = 0xFFFFFF;

// Lines still missing at the end of a partner scan that are padded at once, by scan resolution.
int64_t PaddingLimit(int32_t resolution) {
  switch (resolution) {
    case 1600: return 128;
    case 1200: return 96;
    case 800: return 64;
    case 600: return 48;
    case 400: return 32;
    case 300: return 24;
    case 200: return 16;
    case 100: return 8;
    default: return 0;
  }
}

}  // namespace

// A chunk of a 4:1 or 2:1 reduction on models below 18 is a whole number of line blocks, one block
// when it would be smaller; none while the scanner holds less than a block.
int64_t CScanner::ChunkLines(int64_t lines, int64_t rawAvailable) const {
  const int64_t block = run_->readLineMultiple;
  if (block <= 1) return lines;
  if (rawAvailable < block) return 0;
  return lines < block ? block : lines - lines % block;
}

// Models 18 and up take a chunk in one READ. The others take at most their transfer size per
// READ: the partner family asks for whole lines, the own family for bytes, so a raw line longer
// than the transfer size comes in several pieces.
int32_t CScanner::ReadRawLines(BYTE* out, int64_t lines) {
  const int64_t lineBytes = run_->rawLineBytes;
  const int64_t total = lines * lineBytes;
  if (modelIndex_ >= 18) return transport_->Read(0, out, static_cast<int32_t>(total), 0);
  const int64_t limit = std::max<int64_t>(capability_.transferBytes, 1);
  if (IsOlderOemFamily()) {
    const int64_t perRead = std::max<int64_t>(1, limit / lineBytes);
    for (int64_t done = 0; done < lines;) {
      const int64_t n = std::min(perRead, lines - done);
      const int32_t r = transport_->Read(0, out + done * lineBytes, static_cast<int32_t>(n * lineBytes),
                                         static_cast<int32_t>(n));
      if (r != kTkOk) return r;
      done += n;
    }
    return kTkOk;
  }
  for (int64_t done = 0; done < total;) {
    const int64_t n = std::min(limit, total - done);
    const int32_t r = transport_->Read(0, out + done, static_cast<int32_t>(n), 0);
    if (r != kTkOk) return r;
    done += n;
  }
  return kTkOk;
}

// Raw lines through the line-shear corrector and the pipeline.
int32_t CScanner::FeedRawLines(const BYTE* raw, int32_t lines) {
  ScanRun& run = *run_;
  if (!run.tilt) {
    for (int32_t k = 0; k < lines; ++k) run.pipeline->Push(raw + k * run.rawLineBytes);
    return lines;
  }
  // The corrector takes at most 255 lines at a time.
  int32_t corrected = 0;
  std::vector<BYTE> sheared;
  for (int32_t first = 0; first < lines; first += CTilt::kMaxLinesPerCall) {
    int32_t count = std::min(lines - first, CTilt::kMaxLinesPerCall);
    sheared.assign(raw + first * run.rawLineBytes, raw + (first + count) * run.rawLineBytes);
    run.tilt->Process(sheared.data(), &count);
    for (int32_t k = 0; k < count; ++k) run.pipeline->Push(sheared.data() + k * run.rawLineBytes);
    corrected += count;
  }
  return corrected;
}

// The partner family's end: the lines held by the line-shear corrector are pushed out with blank
// lines, and a short image is padded with blank lines when few are missing.
int32_t CScanner::FlushPartnerEnd(BYTE* buffer, int32_t maxLines, int32_t* linesRead) {
  ScanRun& run = *run_;
  const ScanSettings& s = settings_;
  // The raw lines that push the store out are white: 0 only in an unreversed 1-bit image. The
  // padding of the finished lines follows the output's own rule.
  const BYTE shearBlank = (s.bitsPerSample == 1 && !s.reverseImage) ? 0x00 : 0xFF;
  const BYTE blankByte = (s.bitsPerSample == 1 && s.dynamicOption == s.reverseImage) ? 0x00 : 0xFF;
  if (run.tilt && run.tilt->BufferedLines() > 0) {
    const int32_t held = run.tilt->BufferedLines();
    std::vector<BYTE> blank(static_cast<size_t>(held * run.rawLineBytes), shearBlank);
    FeedRawLines(blank.data(), held);
  }
  // A reverse band pass ends with its band: the band height stands for the image length there, and
  // every missing line of it is padded.
  const bool reversePass = s.mode != 0 && run.reverse && (run.bandActive || run.bandRepeat);
  const int64_t left = reversePass ? s.bandHeight - run.passLines : s.outputLines - run.linesDelivered;
  const int64_t wanted = std::min<int64_t>(maxLines, left);
  int32_t delivered = run.pipeline->Take(buffer, static_cast<int32_t>(std::max<int64_t>(wanted, 0)));
  const int64_t missing = left - delivered;
  if (delivered == 0 && missing > 0 && IsOlderOemGen2() && !run.padded &&
      (reversePass || missing <= PaddingLimit(s.scanResolutionY))) {
    const int32_t pad = static_cast<int32_t>(std::min<int64_t>(missing, maxLines));
    std::memset(buffer, blankByte, static_cast<size_t>(pad * run.pipeline->OutputBytes()));
    delivered = pad;
  }
  run.linesDelivered += reversePass ? -delivered : delivered;
  *linesRead = delivered;
  const int32_t result = delivered > 0 ? NK_ERR_NO_DATA_YET : NK_ERR_END_OF_IMAGE;
  if (s.mode == 0 || !(run.bandActive || run.bandRepeat)) return result;
  // A band pass that ran out goes on with the band's next pass.
  const int64_t passes = run.passes;
  const int32_t step = BandStep(delivered, 0);
  if (step == NK_ERR_NO_DATA_YET) run.endReached = true;
  if (step != NK_OK) return step;
  return run.passes != passes ? NK_OK : result;
}

int32_t CScanner::ReadLines(BYTE* buffer, int32_t maxLines, int32_t* linesRead, int32_t* linesPending) {
  int32_t ignoredRead = 0;
  int32_t ignoredPending = 0;
  if (!linesRead) linesRead = &ignoredRead;
  if (!linesPending) linesPending = &ignoredPending;
  *linesRead = 0;
  *linesPending = 0;
  if (!run_ || !run_->pipeline) return NK_ERR_ARGUMENT;
  ScanRun& run = *run_;
  const ScanSettings& s = settings_;
  const int64_t remaining = s.outputLines - run.linesDelivered;
  if (!buffer || maxLines < 1 || maxLines > kMaxLinesPerCall) {
    *linesPending = static_cast<int32_t>(std::min<int64_t>(run.pipeline->Queued(), INT32_MAX));
    return NK_ERR_ARGUMENT;
  }
  if (s.mode == 0 && remaining <= 0) {
    DropHeldData();
    return NK_ERR_END_OF_IMAGE;
  }

  BYTE status[16] = {};
  int64_t availableBytes = 0;
  if (transport_->GetDataBufferStatus(status, static_cast<int32_t>(capability_.bufferStatusBytes)) != kTkOk) {
    const int32_t sense = SenseStatus();
    if (IsOlderOemFamily() && sense == NK_ERR_NO_DATA_YET) return FlushPartnerEnd(buffer, maxLines, linesRead);
    if (sense == NK_ERR_NOT_READY) return NK_ERR_END_OF_IMAGE;
    if (sense != NK_ERR_NO_DATA_YET) return sense;
    // The scanner reports the end of its data: a second report with nothing left ends the image.
    if (run.endReached && run.pipeline->Queued() == 0) return NK_ERR_END_OF_IMAGE;
    run.endReached = true;
  } else {
    availableBytes = plat::ReadBE24(status + 9);
    if (IsOlderOemFamily() && availableBytes == kEverythingRemaining)
      return FlushPartnerEnd(buffer, maxLines, linesRead);
    const bool nothingLeft = availableBytes < run.rawLineBytes && run.pipeline->Queued() == 0;
    const bool scannerDone = IsOwnFamily() && !(status[3] & 1);
    // Bilevel at 100 dpi from 200 can come out a few lines short: they are made up blank.
    if (nothingLeft && scannerDone && !run.endReached && TraitsOf(modelIndex_).CentreReferenced() &&
        s.outputResolution == 100 && s.scanResolutionY == 200 && s.bilevelFromGrey) {
      const int32_t blank = static_cast<int32_t>(std::min<int64_t>(maxLines, remaining));
      std::memset(buffer, 0x00, static_cast<size_t>(blank * run.pipeline->OutputBytes()));
      run.linesDelivered += blank;
      *linesRead = blank;
      return NK_OK;
    }
    if (nothingLeft && !scannerDone && run.endReached && s.parallelRead && TraitsOf(modelIndex_).CentreReferenced()) {
      // The reader thread may still be placing lines it read before the end was reported.
      WaitMilliseconds(1);
    } else if (nothingLeft && (run.endReached || scannerDone)) {
      return NK_ERR_END_OF_IMAGE;
    }
  }

  const int64_t rawAvailable = availableBytes / run.rawLineBytes;
  int64_t wanted = std::min<int64_t>(maxLines, remaining);
  // A band pass delivers no more than the band: the next pass starts where it ends.
  const bool inBand = s.mode != 0 && (run.bandActive || run.bandRepeat) && run.bandLines > run.passLines;
  if (inBand) wanted = std::min(wanted, run.bandLines - run.passLines);
  const int64_t chunkLines = std::max<int64_t>(1, run.readChunkBytes / run.rawLineBytes);
  int64_t rawLeft = rawAvailable;
  // The lines finished here go straight into the caller's buffer.
  run.pipeline->DeliverTo(buffer, static_cast<int32_t>(wanted));
  while (run.pipeline->Queued() < wanted && rawLeft > 0) {
    const int64_t need = std::max<int64_t>(1, (wanted - run.pipeline->Queued()) * s.scanResolutionY / s.outputResolution);
    const int64_t lines = ChunkLines(std::min({rawLeft, chunkLines, std::max<int64_t>(need, 1)}), rawLeft);
    if (lines == 0) break;
    if (ReadRawLines(run.readBuffer.data(), lines) != kTkOk) {
      const WORD sense = ReadSense(nullptr, nullptr);
      // The reader thread reports the end of the scanner's data with its sense: the image is
      // complete, nothing failed.
      if (s.parallelRead && IsEndOfDataSense(sense)) {
        run.endReached = true;
        run.readerEnded = true;
        break;
      }
      *linesRead = 0;
      run.pipeline->EndDelivery();
      return NK_ERR_READ;
    }
    run.rawLinesRead += lines;
    run.passRawLines += lines;
    rawLeft -= lines;
    FeedRawLines(run.readBuffer.data(), static_cast<int32_t>(lines));
  }
  const int32_t delivered = run.pipeline->Take(buffer, static_cast<int32_t>(wanted));
  run.linesDelivered += run.reverse ? -delivered : delivered;
  *linesRead = delivered;
  const int64_t pendingOut = rawLeft * s.outputResolution / s.scanResolutionY + run.pipeline->Queued();
  *linesPending = static_cast<int32_t>(std::min<int64_t>(pendingOut, INT32_MAX));
  if (run.readerEnded && delivered == 0 && run.pipeline->Queued() == 0) return NK_ERR_END_OF_IMAGE;
  if (s.mode != 0 && !run.endReached) {
    // The window's lines not yet read count as available: a pass ends when they are all in.
    const int64_t windowLeft = std::max<int64_t>(s.windowLineCount - run.passRawLines, 0);
    const int32_t step = BandStep(delivered, pendingOut + windowLeft * s.outputResolution / s.scanResolutionY);
    if (step == NK_ERR_NO_DATA_YET) run.endReached = true;
    if (step != NK_OK) return step;
  }
  return run.endReached ? NK_ERR_NO_DATA_YET : NK_OK;
}

}  // namespace nk
