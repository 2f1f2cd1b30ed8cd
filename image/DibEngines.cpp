// Whole-image operations that stream an image through an image-operation engine into a new image.

#include <algorithm>
#include <new>

#include "image/AccessGuard.h"
#include "image/Dib.h"
#include "image/NotSupportedException.h"
#include "imageops/Deskew.h"
#include "imageops/DespeckleEx.h"

namespace img {

namespace {

// A null bar or a count of zero or less is ignored, so callers can pass what they have without
// testing it.
void Advance(plat::CProgressBar* progress, int lines) {
  if (progress && lines > 0) progress->OffsetPos(lines);
}

}  // namespace

std::unique_ptr<CDib> CDib::DeskewThrough(imgops::CDeskew& engine, double angle, int mode,
                                          plat::CProgressBar* progress) {
  const int64_t stride = lineStride_;
  std::unique_ptr<BYTE[]> block(new BYTE[static_cast<size_t>(kTileSize * stride)]);
  std::unique_ptr<CDib> result = MakeResult(width_, height_);
  // Declared after the result, so when an exception leaves the function the guard is destroyed
  // before the image it refers to.
  CAccessGuard writing(*result, 0);
  if (!BeginAccess(0, 0)) throw CNotSupportedException("the image cannot be read");
  // Made after BeginAccess has succeeded, so that a failed open is not followed by an end of
  // access.
  CAccessGuard reading(*this, 1);
  CBmpHeader* header = GetHeader();
  imgops::DeskewParam param;
  param.width = width_;
  param.height = height_;
  param.alignment = 4;
  param.fillValue = GetBackValue();
  param.linesPerBlock = kTileSize;
  param.mode = mode;
  param.palette = header ? header->GetPalette() : nullptr;
  param.paletteEntries = header ? header->GetColorCount() : 0;
  const int setUp = engine.Init(angle, &param);
  // Lack of memory is kept apart from an angle the engine refuses, so the caller can tell the two
  // by exception type.
  if (setUp == imgops::CDeskew::kNoMemory) throw std::bad_alloc();
  if (setUp != imgops::CDeskew::kOk) throw CNotSupportedException("the angle cannot be applied");
  int64_t written = 0;
  for (int done = 0; done < height_;) {
    // The last block may be shorter: with a kTileSize of 256, 600 lines would go in as 256, 256
    // and 88.
    const int n = std::min(kTileSize, height_ - done);
    if (ReadLines(block.get(), n) != n) throw CNotSupportedException("short read of the image");
    const int code = engine.PutLines(block.get(), n);
    if (code == imgops::CDeskew::kNoMemory) throw std::bad_alloc();
    if (code != imgops::CDeskew::kOk) throw CNotSupportedException("the deskew engine failed");
    // A block may yield no output yet, or another number of lines than went in. Progress therefore
    // counts lines read, while written is kept separately for the final check.
    if (const int ready = engine.GetOutputLineCount(); ready > 0) {
      if (result->WriteLines(engine.GetOutputLines(), ready) != ready)
        throw CNotSupportedException("the deskewed image refused lines");
      written += ready;
    }
    done += n;
    Advance(progress, n);
  }
  // No call drains the engine after the last block, so the output has to be complete by then.
  if (written != height_) throw CNotSupportedException("the deskew engine gave too few lines");
  result->EndAccess(1);
  return result;
}

std::unique_ptr<CDib> CDib::DespeckleThrough(imgops::CDespeckleEx& engine, int size, int bufferLines, int option,
                                             plat::CProgressBar* progress) {
  if (size < 1 || bufferLines < 1) throw CNotSupportedException("no speck size");
  std::unique_ptr<CDib> result = MakeResult(width_, height_);
  CAccessGuard writing(*result, 0);
  const int64_t stride = lineStride_;
  // One buffer serves both ways: a source line goes in at its start and finished lines come back
  // from the same place, so take must store them before the next read overwrites them.
  std::unique_ptr<BYTE[]> buffer(new BYTE[static_cast<size_t>(bufferLines * stride)]);
  if (!engine.Init(width_, lineStride_, size, GetForeValue() == 0 ? 1 : 0, option)) throw std::bad_alloc();
  if (!BeginAccess(0, 0)) throw CNotSupportedException("the image cannot be read");
  CAccessGuard reading(*this, 1);
  int written = 0;
  // Finished lines lie at the buffer's start in image order, the top one first.
  auto take = [&](int produced) {
    if (produced < 0) throw CNotSupportedException("the speck engine failed");
    for (int j = 0; j < produced; ++j)
      if (result->WriteLines(buffer.get() + j * stride, 1) != 1)
        throw CNotSupportedException("the despeckled image refused a line");
    written += produced;
    Advance(progress, produced);
  };
  for (int y = 0; y < height_; ++y) {
    if (ReadLines(buffer.get(), 1) != 1) throw CNotSupportedException("short read of the image");
    take(engine.ProcessLines(buffer.get(), 1, 0));
  }
  while (written < height_) {
    // With 100 lines of which 97 are written, 3 are missing and the buffer needs room for at least
    // 3.
    const int missing = height_ - written;
    // The engine gives all it still holds in one call and then starts over: it must fit.
    if (missing > bufferLines) throw CNotSupportedException("the speck engine held too many lines");
    const int produced = engine.ProcessLines(buffer.get(), missing, 1);
    // Zero lines would leave written unchanged and the loop would not end.
    if (produced == 0) throw CNotSupportedException("the speck engine gave too few lines");
    take(produced);
  }
  result->EndAccess(1);
  return result;
}

}  // namespace img
