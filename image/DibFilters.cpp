// Whole-image filters and deskew through the image-operation engines: the source streams through
// the engine and the engine's finished lines go straight into the new image.

#include <algorithm>
#include <new>
#include <vector>

#include "image/Dib.h"
#include "image/NotSupportedException.h"
#include "imageops/Deskew.h"
#include "imageops/DespeckleEx.h"
#include "imageops/Smooth.h"

namespace img {

namespace {

// Ends an open read of the image however the operation leaves.
struct ReadGuard {
  CDib* image = nullptr;
  // Locals are destroyed in reverse order, so a guard declared after the result and the line
  // buffer ends the read before those are freed.
  ~ReadGuard() {
    if (image) image->EndAccess(1);
  }
};

// Does not return: the checks below rely on the throw to leave the function.
void Fail(const char* what) { throw CNotSupportedException(what); }

}  // namespace

// Exceptions raised in here end as a null result, while DespeckleLines and DeskewLines let theirs
// pass to the caller.
std::unique_ptr<CDib> CDib::FilterLines(imgops::CSmooth& engine, plat::CProgressBar* progress) {
  try {
    std::unique_ptr<CDib> result = MakeResult(width_, height_);
    std::vector<BYTE> line(static_cast<size_t>(lineStride_) + 4, 0);
    if (!BeginAccess(0, 0)) return nullptr;
    ReadGuard guard{this};
    int read = 0;
    int written = 0;
    // After the last source line the engine is fed that line again until it has given every row.
    for (int calls = 0; written < height_; ++calls) {
      // Bounds the loop in case the engine keeps answering 0: for 100 rows, 203 calls are allowed
      // and the next one fails.
      if (calls > 2 * height_ + 2) Fail("the filter engine stopped giving lines");
      if (read < height_) {
        if (ReadLines(line.data(), 1) != 1) Fail("short read of the source image");
        ++read;
      }
      // The line is filtered in place: a return of 1 means the same buffer now holds a finished
      // row, 0 that the engine took the line without giving one.
      const int done = engine.ProcessLines(line.data(), 1);
      if (done < 0 || done > 1) Fail("the filter engine failed");
      if (done == 0) continue;
      if (result->WriteLines(line.data(), 1) != 1) Fail("the filtered image refused a line");
      // The increment stands first so that rows are counted without a bar too. The bar moves in
      // whole tens: 95 rows report 90.
      if (++written % 10 == 0 && progress) progress->OffsetPos(10);
    }
    result->EndAccess(1);
    return result;
  } catch (...) {
    return nullptr;
  }
}

// The engine must arrive initialised for this image's width and stride, as CDibMono::Despeckle
// does it, because Init is not called here. The most lines one call may return is bufferLines.
std::unique_ptr<CDib> CDib::DespeckleLines(imgops::CDespeckleEx& engine, int bufferLines,
                                           plat::CProgressBar* progress) {
  std::unique_ptr<CDib> result = MakeResult(width_, height_);
  const int64_t stride = lineStride_;
  std::vector<BYTE> buffer(static_cast<size_t>(stride * bufferLines) + 4, 0);
  if (!BeginAccess(0, 0)) Fail("the source image cannot be read");
  ReadGuard guard{this};
  int read = 0;
  int written = 0;
  while (written < height_) {
    int done;
    if (read < height_) {
      if (ReadLines(buffer.data(), 1) != 1) Fail("short read of the source image");
      ++read;
      done = engine.ProcessLines(buffer.data(), 1, 0);
    } else {
      // Never more than the buffer holds, whatever the engine still keeps.
      done = engine.ProcessLines(buffer.data(), std::min(height_ - written, bufferLines), 1);
      // With the source used up, a call that gives no lines would repeat forever.
      if (done == 0) Fail("the speck engine kept lines back");
    }
    // Tested before the copy loop, which would otherwise read past the buffer.
    if (done < 0 || done > bufferLines) Fail("the speck engine failed");
    for (int i = 0; i < done; ++i)
      if (result->WriteLines(buffer.data() + i * stride, 1) != 1) Fail("the despeckled image refused a line");
    written += done;
    if (progress && done) progress->OffsetPos(done);
  }
  result->EndAccess(1);
  return result;
}

std::unique_ptr<CDib> CDib::Deskew(double angle, int mode, plat::CProgressBar* progress) {
  if (!(capabilities_[0] & 1)) return nullptr;
  // The temporary engine lives until the end of the full expression, so it outlasts the
  // DeskewLines call. A cleared capability bit gives null, a missing engine an exception.
  return DeskewLines(angle, mode, *CreateEngineOrFail(), progress);
}

std::unique_ptr<imgops::CDeskew> CDib::CreateEngineOrFail() {
  std::unique_ptr<imgops::CDeskew> engine = CreateDeskewEngine();
  if (!engine) Fail("no deskew engine for this image");
  return engine;
}

std::unique_ptr<CDib> CDib::DeskewLines(double angle, int mode, imgops::CDeskew& engine,
                                        plat::CProgressBar* progress) {
  constexpr int kBlock = kTileSize;
  const int64_t stride = lineStride_;
  std::vector<BYTE> buffer(static_cast<size_t>(stride * kBlock), 0);
  std::unique_ptr<CDib> result = MakeResult(width_, height_);
  if (!BeginAccess(0, 0)) Fail("the source image cannot be read");
  ReadGuard guard{this};
  CBmpHeader* header = GetHeader();
  imgops::DeskewParam param;
  param.width = width_;
  param.height = height_;
  param.alignment = 4;
  param.fillValue = GetBackValue();
  param.linesPerBlock = kBlock;
  param.mode = mode;
  param.palette = header ? header->GetPalette() : nullptr;
  param.paletteEntries = header ? header->GetColorCount() : 0;
  if (engine.Init(angle, &param) != 0) Fail("the deskew engine cannot apply the angle");
  for (int left = height_; left > 0;) {
    const int n = std::min(kBlock, left);
    if (ReadLines(buffer.data(), n) != n) Fail("short read of the source image");
    if (engine.PutLines(buffer.data(), n) != 0) Fail("the deskew engine failed");
    // Output is fetched after each PutLines, since a block may finish no lines or another number
    // than went in.
    const int out = engine.GetOutputLineCount();
    if (out > 0 && result->WriteLines(engine.GetOutputLines(), out) != out) Fail("the deskewed image refused lines");
    left -= n;
    if (progress) progress->OffsetPos(n);
  }
  result->EndAccess(1);
  return result;
}

}  // namespace img
