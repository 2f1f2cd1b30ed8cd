#include "image/DibMono.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <utility>

#include "image/DataComp.h"
#include "image/NotSupportedException.h"
#include "image/TileMono.h"
#include "imageops/AutoDeg.h"
#include "imageops/Deskew.h"
#include "imageops/DespeckleEx.h"
#include "platform/core/LineBits.h"

namespace img {

namespace {

using plat::BitAt;
using plat::SetBit;

constexpr uint32_t kWhite = 0x00FFFFFF;

uint32_t EntryValue(const RGBQUAD& q) {
  return static_cast<uint32_t>(q.rgbBlue) | static_cast<uint32_t>(q.rgbGreen) << 8 |
         static_cast<uint32_t>(q.rgbRed) << 16 | static_cast<uint32_t>(q.rgbReserved) << 24;
}

// Masks of the bits of one byte from bit `from` (0 = the top bit) on, and before bit `to`.
BYTE MaskFrom(int from) { return static_cast<BYTE>(0xFF >> from); }
BYTE MaskBefore(int to) { return static_cast<BYTE>(0xFF00 >> to); }

// Whether any pixel in from .. to - 1 has the value `bit`; the pixels outside are not looked at.
bool AnyPixelIs(const BYTE* row, int64_t from, int64_t to, bool bit) {
  if (from >= to) return false;
  const BYTE flip = bit ? 0x00 : 0xFF;
  const int64_t first = from / 8;
  const int64_t last = (to - 1) / 8;
  if (first == last) {
    const BYTE mask = MaskFrom(static_cast<int>(from % 8)) & MaskBefore(static_cast<int>((to - 1) % 8 + 1));
    return ((row[first] ^ flip) & mask) != 0;
  }
  if ((row[first] ^ flip) & MaskFrom(static_cast<int>(from % 8))) return true;
  for (int64_t i = first + 1; i < last; ++i)
    if ((row[i] ^ flip) != 0) return true;
  return ((row[last] ^ flip) & MaskBefore(static_cast<int>((to - 1) % 8 + 1))) != 0;
}

void Advance(plat::CProgressBar* progress, int lines) {
  if (progress && lines > 0) progress->OffsetPos(lines);
}

// Ends an access a whole-image operation opened, whatever way it leaves. A result that is being
// written is committed by the operation itself once it is whole; the guard only drops it.
class AccessGuard {
 public:
  AccessGuard(CDib& image, int commit) : image_(&image), commit_(commit) {}
  ~AccessGuard() { image_->EndAccess(commit_); }
  AccessGuard(const AccessGuard&) = delete;
  AccessGuard& operator=(const AccessGuard&) = delete;

 private:
  CDib* image_;
  int commit_;
};

// Writes lines `stride` apart in the order they lie in the buffer (the first is the top one).
void WriteInOrder(CDib& result, const BYTE* lines, int count, int64_t stride) {
  for (int j = 0; j < count; ++j)
    if (result.WriteLines(lines + j * stride, 1) != 1) throw CNotSupportedException("the result refused a line");
}

}  // namespace

CDibMono::CDibMono() {
  prototype_ = std::make_unique<CTileMono>();
  foreValue_ = 1;
  kindCode_ = 0;
  capabilities_[0] = kCapabilities0;
  capabilities_[1] = kCapabilities1;
}

CDibMono::~CDibMono() = default;

// ---- colours -----------------------------------------------------------------------------------

COLORREF CDibMono::GetBackColor() { return ValueToColor(GetBackValue()); }

int CDibMono::SetBackColor(COLORREF color) {
  CBmpHeader* header = GetHeader();
  if (!header || !header->GetPalette()) return -1;
  for (int i = 0; i < header->GetColorCount(); ++i)
    if (ValueToColor(i) == color) return SetBackValue(i);
  return -1;
}

int CDibMono::GetBackValue() { return 1 - GetForeValue(); }

int CDibMono::SetBackValue(int value) { return SetForeValue(1 - value); }

int CDibMono::GetForeValue() { return outputInvert_ ? 1 - foreValue_ : foreValue_; }

int CDibMono::SetForeValue(int value) {
  if (value < 0 || value > 1) return -1;
  return CDib::SetForeValue(outputInvert_ ? 1 - value : value);
}

int CDibMono::ChooseStretchMode() const {
  const int stored = foreValue_;
  if (stored > 1 || reductionMode_ == 1) return 3;
  const RGBQUAD* palette = header_ ? header_->GetPalette() : nullptr;
  const bool whiteFirst = palette && EntryValue(palette[0]) == kWhite;
  if (whiteFirst) return stored == 1 ? 1 : 2;
  return stored == 1 ? 2 : 1;
}

// ---- creation and copies -----------------------------------------------------------------------

int CDibMono::Create(int width, int height, const RGBQUAD* palette, int writeRotation, int negative, int mirrored,
                     int reductionMode, int perTileCache, int order) {
  if (!CDib::Create(width, height, palette, writeRotation, negative, mirrored, reductionMode, perTileCache, order))
    return 0;
  auto header = std::make_unique<CBmpHeader>();
  if (!header->Create(width, height, palette, 1, BI_RGB)) {
    // Without its two colours the image cannot be written or shown.
    writing_ = 0;
    return 0;
  }
  header_ = std::move(header);
  AllocateGrid();
  SetForeValue(reductionMode_ == 3 ? 0 : 1);
  stretchMode_ = ChooseStretchMode();
  largeImage_ = 0;
  return 1;
}

int CDibMono::WriteCodecId() const { return ChooseCodec(kCodecRunLength, kWorkFileCodec + kCodecRunLength); }

std::unique_ptr<CDib> CDibMono::NewSameKind() { return std::make_unique<CDibMono>(); }

std::unique_ptr<CDib> CDibMono::Duplicate(plat::CProgressBar* progress) {
  std::unique_ptr<CDib> copy = NewSameKind();
  if (!CopyTo(*copy, progress)) return nullptr;
  return copy;
}

std::unique_ptr<CDib> CDibMono::CreateCompatible(int width, int height, int writeRotation, int negative,
                                                 int mirrored, int order) {
  int mode = reductionMode_;
  // Shrinking must keep the same pixels as seen on screen whichever way the new image shows them.
  if (mode != 1 && (negative ? 1 : 0) != IsNegative()) mode = mode == 2 ? 3 : 2;
  std::unique_ptr<CDib> image = NewSameKind();
  const RGBQUAD* palette = GetHeader() ? GetHeader()->GetPalette() : nullptr;
  if (!image->Create(width, height, palette, writeRotation, negative, mirrored, mode, HasTileBitmaps(), order))
    return nullptr;
  image->SetForeValue(GetForeValue());
  return image;
}

// ---- row kernels -------------------------------------------------------------------------------

void CDibMono::ResampleLineNearest(BYTE* dst, const BYTE* src, int newWidth, int oldWidth) {
  const int64_t n = newWidth;
  const int64_t m = oldWidth;
  std::memset(dst, 0, static_cast<size_t>(LineStrideFor(newWidth)));
  if (n < 1 || m < 1) return;
  int64_t acc = m;
  int64_t x = 0;
  for (int64_t i = 0; i < n; ++i) {
    while (acc > n) {
      ++x;
      acc -= n;
    }
    if (BitAt(src, std::min(x, m - 1))) SetBit(dst, i);
    acc += m;
  }
}

void CDibMono::ResampleLine(BYTE* dst, const BYTE* src, int newWidth, int oldWidth, int mode) {
  const int64_t n = newWidth;
  const int64_t m = oldWidth;
  std::memset(dst, 0, static_cast<size_t>(LineStrideFor(newWidth)));
  if (n < 1 || m < 1) return;
  for (int64_t i = 0; i < n; ++i) {
    const int64_t from = m * i / n;
    const int64_t to = m * (i + 1) / n;
    bool bit;
    // An empty span (a row that grows) takes the pixel it starts at.
    if (from >= to || (mode != 2 && mode != 3)) {
      bit = BitAt(src, std::min(from, m - 1));
    } else if (mode == 2) {
      bit = AnyPixelIs(src, from, to, true);
    } else {
      bit = !AnyPixelIs(src, from, to, false);
    }
    if (bit) SetBit(dst, i);
  }
}

void CDibMono::ResampleLineBilinear(BYTE* dst, int newWidth, const BYTE* row0, const BYTE* row1, int oldWidth,
                                    int weight1, int weight0) {
  const int64_t n = newWidth;
  const int64_t m = oldWidth;
  std::memset(dst, 0, static_cast<size_t>(LineStrideFor(newWidth)));
  if (n < 1 || m < 1) return;
  int64_t c = 0;
  int64_t i = 0;
  for (int64_t j = 0; j < n; ++j) {
    const int64_t f = c * 256 / n;
    const int64_t right = i > m - 2 ? i : i + 1;
    const int64_t p = BitAt(row0, i), q = BitAt(row0, right);
    const int64_t r = BitAt(row1, i), t = BitAt(row1, right);
    const int64_t sum = (r * (256 - f) + t * f) * weight1 + (p * (256 - f) + q * f) * weight0;
    if (sum > 0x7FFF) SetBit(dst, j);
    c += m;
    while (c >= n) {
      ++i;
      c -= n;
    }
  }
}

void CDibMono::ResampleLineBicubic(BYTE* dst, int newWidth, const BYTE* const rows[4], int oldWidth,
                                   const int distances[4], int last) {
  const int64_t n = newWidth;
  const int64_t m = oldWidth;
  std::memset(dst, 0, static_cast<size_t>(LineStrideFor(newWidth)));
  if (n < 1 || m < 1) return;
  const int* weights = GetBicubicWeights();
  const int64_t lastColumn = std::clamp<int64_t>(last, 0, m - 1);
  int64_t c = 0;
  int64_t i = 0;
  for (int64_t j = 0; j < n; ++j) {
    const int f = static_cast<int>(c * 256 / n);
    const int64_t columns[4] = {i == 0 ? 0 : std::min(i - 1, lastColumn), std::min(i, lastColumn),
                                std::min(i + 1, lastColumn), std::min(i + 2, lastColumn)};
    const int across[4] = {f + 256, f, 256 - f, 512 - f};
    int sum = 0;
    for (int v = 0; v < 4; ++v) {
      const int* weightRow = weights + distances[v] * 513;
      for (int h = 0; h < 4; ++h)
        if (BitAt(rows[v], columns[h])) sum += weightRow[across[h]];
    }
    if (sum >= 128) SetBit(dst, j);
    c += m;
    while (c >= n) {
      ++i;
      c -= n;
    }
  }
}

// ---- skew and specks ----------------------------------------------------------------------------

int CDibMono::DetectSkew(double* angle, plat::CProgressBar* progress) {
  if (!angle) return 0;
  std::unique_ptr<BYTE[]> block(new (std::nothrow) BYTE[static_cast<size_t>(int64_t(kTileSize) * lineStride_)]);
  if (!block || !BeginAccess(0, 0)) return 0;
  AccessGuard access(*this, 1);
  imgops::CAutoDeg detector;
  if (!detector.Init(width_, 4, GetForeValue() == 0, 0)) return 0;
  for (int done = 0; done < height_;) {
    const int n = std::min(kTileSize, height_ - done);
    if (ReadLines(block.get(), n) != n) return 0;
    done += n;
    Advance(progress, n);
    if (detector.AddLines(block.get(), n) == 1) {
      Advance(progress, height_ - done);
      break;
    }
  }
  detector.Calculate();
  *angle = detector.GetAngle();
  return 1;
}

std::unique_ptr<CDib> CDibMono::Deskew(double angle, int, plat::CProgressBar* progress) {
  const int64_t stride = lineStride_;
  std::unique_ptr<BYTE[]> block(new BYTE[static_cast<size_t>(kTileSize * stride)]);
  std::unique_ptr<CDib> result = CreateCompatible(width_, height_, 0, 0, 0, 0);
  if (!result) throw CNotSupportedException("the deskewed image cannot be made");
  AccessGuard writing(*result, 0);
  if (!BeginAccess(0, 0)) throw CNotSupportedException("the image cannot be read");
  AccessGuard read(*this, 1);
  RGBQUAD palette[2] = {};
  GetPalette(palette);
  imgops::CDeskew engine;
  imgops::DeskewParam param;
  param.width = width_;
  param.height = height_;
  param.alignment = 4;
  param.fillValue = GetBackValue();
  param.linesPerBlock = kTileSize;
  param.mode = 0;
  param.palette = palette;
  param.paletteEntries = 2;
  const int setUp = engine.Init(angle, &param);
  if (setUp == imgops::CDeskew::kNoMemory) throw std::bad_alloc();
  if (setUp != imgops::CDeskew::kOk) throw CNotSupportedException("the angle cannot be applied");
  int64_t out = 0;
  for (int done = 0; done < height_;) {
    const int n = std::min(kTileSize, height_ - done);
    if (ReadLines(block.get(), n) != n) throw CNotSupportedException("a short read");
    const int code = engine.PutLines(block.get(), n);
    if (code == imgops::CDeskew::kNoMemory) throw std::bad_alloc();
    if (code != imgops::CDeskew::kOk) throw CNotSupportedException("the deskew engine failed");
    if (const int ready = engine.GetOutputLineCount(); ready > 0) {
      if (result->WriteLines(engine.GetOutputLines(), ready) != ready) throw CNotSupportedException("a refused write");
      out += ready;
    }
    done += n;
    Advance(progress, n);
  }
  if (out != height_) throw CNotSupportedException("the deskew engine gave too few lines");
  result->EndAccess(1);
  return result;
}

std::unique_ptr<CDib> CDibMono::Despeckle(int size, plat::CProgressBar* progress, int option) {
  if (size < 1) throw CNotSupportedException("no speck size");
  std::unique_ptr<CDib> result = CreateCompatible(width_, height_, 0, 0, 0, 0);
  if (!result) throw CNotSupportedException("the despeckled image cannot be made");
  AccessGuard writing(*result, 0);
  const int64_t stride = lineStride_;
  const int bufferLines = size + 2;
  std::unique_ptr<BYTE[]> buffer(new BYTE[static_cast<size_t>(bufferLines * stride)]);
  imgops::CDespeckleEx engine;
  if (!engine.Init(width_, lineStride_, size, GetForeValue() == 0 ? 1 : 0, option)) throw std::bad_alloc();
  if (!BeginAccess(0, 0)) throw CNotSupportedException("the image cannot be read");
  AccessGuard read(*this, 1);
  int written = 0;
  auto take = [&](int produced) {
    if (produced < 0) throw CNotSupportedException("the speck engine failed");
    WriteInOrder(*result, buffer.get(), produced, stride);
    written += produced;
    Advance(progress, produced);
  };
  for (int y = 0; y < height_; ++y) {
    if (ReadLines(buffer.get(), 1) != 1) throw CNotSupportedException("a short read");
    take(engine.ProcessLines(buffer.get(), 1, 0));
  }
  while (written < height_) {
    const int missing = height_ - written;
    // The engine gives all it holds in one call and then starts over: it must fit the buffer.
    if (missing > bufferLines) throw CNotSupportedException("the speck engine held too many lines");
    const int produced = engine.ProcessLines(buffer.get(), missing, 1);
    if (produced == 0) throw CNotSupportedException("the speck engine gave too few lines");
    take(produced);
  }
  result->EndAccess(1);
  return result;
}

// ---- colour variant ----------------------------------------------------------------------------

int CDibMonoColor::SetPalette(const RGBQUAD* palette) {
  if (!CanSetPalette(palette)) return 0;
  CBmpHeader* header = GetHeader();
  if (header && header->GetPalette() && header->GetColorCount() >= 2 &&
      EntryValue(header->GetPalette()[0]) == EntryValue(palette[0]) &&
      EntryValue(header->GetPalette()[1]) == EntryValue(palette[1]))
    return 1;
  try {
    auto replacement = std::make_unique<CBmpHeader>();
    if (!replacement->Create(width_, height_, palette, 1, BI_RGB)) return 0;
    header_ = std::move(replacement);
  } catch (const std::bad_alloc&) {
    return 0;
  }
  return 1;
}

}  // namespace img
