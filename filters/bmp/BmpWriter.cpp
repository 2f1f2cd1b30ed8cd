// Writing bitmaps. Rows come top row first unless FLT_BOTTOM_UP: then they go straight into the
// output; otherwise they are kept in a row store and copied bottom row first at commit.

#include <climits>
#include <cstring>

#include "filters/bmp/BmpInstance.h"
#include "platform/core/Rle8Row.h"
#include "platform/core/Types.h"

namespace flt {
namespace {

constexpr uint64_t kFileLimit = UINT32_MAX;  // the headers hold 32-bit sizes

uint64_t PackedBytes(const FltFileInfo& info) { return (uint64_t{info.bitCount} * info.width + 7) / 8; }

bool IsWhite(const FltRgbQuad& q) { return q.blue == 255 && q.green == 255 && q.red == 255; }

// A 1-bit row's 1 bits are black. The reader turns the rows of a bitmap whose palette entry 0 is
// not white, so the writer does the same and a bitmap read and written again shows the same
// picture. A palette whose two entries are alike carries no colours at all (a record from a format
// without a palette): the bitmap gets white and black.
void SetBilevelPalette(BmpInstance& inst) {
  FltRgbQuad* palette = inst.info.palette;
  const bool alike = palette[0].blue == palette[1].blue && palette[0].green == palette[1].green &&
                     palette[0].red == palette[1].red;
  if (alike) {
    palette[0] = {255, 255, 255, 0};
    palette[1] = {0, 0, 0, 0};
  }
  inst.invert = !IsWhite(palette[0]);
}

void InvertRow(uint8_t* row, uint64_t n) {
  for (uint64_t i = 0; i < n; ++i) row[i] = static_cast<uint8_t>(~row[i]);
}

}  // namespace

FLTHANDLE BmpOpenWrite(FltFileInfo* info) {
  const int bits = info->bitCount;
  if ((info->type != FLT_TYPE_BMP && info->type != FLT_TYPE_BMP_RLE8) ||
      (info->type == FLT_TYPE_BMP_RLE8 && bits != 8) || info->width == 0 || info->height == 0)
    return Refuse(info, FLT_ERR_PARAM);
  if (bits != 1 && bits != 8 && bits != 24) return Refuse(info, FLT_ERR_PARAM);
  // The headers keep width and height as signed 32-bit values, and the palette has 2^bits entries.
  if (info->width > INT32_MAX || info->height > INT32_MAX) return Refuse(info, FLT_ERR_PARAM);
  if (bits < 24 && info->colorCount > (1u << bits)) return Refuse(info, FLT_ERR_PARAM);
  info->page = 1;
  info->pageCount = 0;

  auto inst = std::make_unique<BmpInstance>();
  inst->writing = true;
  inst->info = LoadRecord(info);
  if (bits == 1) SetBilevelPalette(*inst);
  inst->rle8 = info->type == FLT_TYPE_BMP_RLE8;
  inst->inSequence = (info->flags & FLT_BOTTOM_UP) != 0;
  inst->lineBytes = (uint64_t{info->width} * bits + 31) / 32 * 4;
  if (inst->lineBytes > kFileLimit) return Refuse(info, FLT_ERR_4GB);
  inst->paletteEntries = bits == 24 ? 0 : info->colorCount ? info->colorCount : 1u << bits;
  inst->dataOffset = 54 + 4 * uint64_t{inst->paletteEntries};
  if (!inst->rle8 && uint64_t{info->height} * inst->lineBytes + inst->dataOffset > kFileLimit)
    return Refuse(info, FLT_ERR_4GB);

  if (!inst->out.Create(info->path)) return Refuse(info, FLT_ERR_OPEN);
  if (inst->inSequence) {
    if (!inst->out.Out().Seek(inst->dataOffset)) return Refuse(info, FLT_ERR_WRITE);
  } else {
    if (!CreateRowStore(info->path, &inst->rowStore, &inst->rowFile)) return Refuse(info, FLT_ERR_OPEN);
    inst->lineIndex.push_back(0);
  }
  inst->ioBufferSize = inst->lineBytes;
  inst->ioBuffer = std::make_unique<uint8_t[]>(inst->ioBufferSize);
  if (bits == 8) inst->rleRow = std::make_unique_for_overwrite<uint8_t[]>(2 * inst->lineBytes + 8);
  info->error = FLT_OK;
  return inst.release();
}

namespace {

// Where the rows go while the page is written.
File& RowSink(BmpInstance& inst) { return inst.inSequence ? inst.out.Out() : inst.rowFile; }

int WriteRleRow(BmpInstance& inst, const uint8_t* row) {
  const bool first = inst.rows == 0;
  // Through the row store the first row is the top one, which ends the file once reversed.
  const bool last = !inst.inSequence && first;
  // Coded over the width only: readers refuse pixels beyond it.
  const uint64_t n = rle8::EncodeRow(row, inst.info.width, inst.info.width, last, inst.rleRow.get());
  const uint64_t growth = inst.rle8 ? n : inst.lineBytes;
  const uint64_t written = inst.rle8 ? inst.dataBytes : inst.rows * inst.lineBytes;
  if (inst.dataOffset + written + growth > kFileLimit) return FLT_ERR_4GB;
  if (!RowSink(inst).Write(inst.rleRow.get(), n)) return FLT_ERR_DATA_WRITE;
  inst.dataBytes += n;
  if (!inst.inSequence) inst.lineIndex.push_back(inst.lineIndex.back() + n);
  return FLT_OK;
}

int WritePaddedRow(BmpInstance& inst, const uint8_t* row) {
  if (inst.dataOffset + inst.dataBytes + inst.lineBytes > kFileLimit) return FLT_ERR_4GB;
  uint8_t* buf = inst.ioBuffer.get();
  std::memcpy(buf, row, PackedBytes(inst.info));
  if (inst.invert) InvertRow(buf, PackedBytes(inst.info));
  if (!inst.out.Out().Write(buf, inst.lineBytes)) return FLT_ERR_DATA_WRITE;
  inst.dataBytes += inst.lineBytes;
  return FLT_OK;
}

}  // namespace

int BmpWrite(BmpInstance& inst, const uint8_t* rows, unsigned count, unsigned* done) {
  const uint64_t packed = PackedBytes(inst.info);
  const bool rleRows = inst.rle8 || (inst.info.bitCount == 8 && !inst.inSequence);
  if (!rleRows && !inst.inSequence) {
    if (inst.dataOffset + (inst.rows + count) * inst.lineBytes > kFileLimit) return FLT_ERR_4GB;
    if (!inst.rowFile.Write(rows, count * packed)) return FLT_ERR_DATA_WRITE;
    inst.rows += count;
    *done = count;
    return FLT_OK;
  }
  for (unsigned i = 0; i < count; ++i) {
    const uint8_t* row = rows + i * packed;
    if (int r = rleRows ? WriteRleRow(inst, row) : WritePaddedRow(inst, row)) return r;
    ++inst.rows;
    ++*done;
  }
  return FLT_OK;
}

namespace {

// Copies the row store into the output bottom row first.
int CopyReversed(BmpInstance& inst) {
  File& out = inst.out.Out();
  if (!out.Seek(inst.dataOffset)) return FLT_ERR_WRITE;
  const FltFileInfo& info = inst.info;
  const uint64_t packed = PackedBytes(info);
  uint8_t* buf = inst.ioBuffer.get();
  inst.dataBytes = 0;
  for (uint64_t k = inst.rows; k-- > 0;) {
    if (info.bitCount != 8) {
      std::memset(buf + packed, 0, inst.lineBytes - packed);
      if (!inst.rowFile.Seek(k * packed) || !inst.rowFile.ReadExact(buf, packed)) return FLT_ERR_READ;
      if (inst.invert) InvertRow(buf, packed);
      if (!out.Write(buf, inst.lineBytes)) return FLT_ERR_DATA_WRITE;
      inst.dataBytes += inst.lineBytes;
      continue;
    }
    const uint64_t from = inst.lineIndex[k], n = inst.lineIndex[k + 1] - from;
    uint8_t* coded = inst.rleRow.get();
    if (!inst.rowFile.Seek(from) || !inst.rowFile.ReadExact(coded, n)) return FLT_ERR_READ;
    if (inst.rle8) {
      if (!out.Write(coded, n)) return FLT_ERR_DATA_WRITE;
      inst.dataBytes += n;
      continue;
    }
    const uint8_t* p = coded;
    const uint8_t* end = coded + n;
    auto next = [&](uint8_t* b) {
      if (p == end) return false;
      *b = *p++;
      return true;
    };
    uint64_t produced = 0;
    if (!rle8::DecodeRow(next, buf, inst.lineBytes, &produced)) return FLT_ERR_DATA;
    std::memset(buf + produced, 0, inst.lineBytes - produced);
    if (!out.Write(buf, inst.lineBytes)) return FLT_ERR_DATA_WRITE;
    inst.dataBytes += inst.lineBytes;
  }
  return FLT_OK;
}

int WriteHeaders(BmpInstance& inst) {
  const FltFileInfo& info = inst.info;
  BITMAPFILEHEADER fh{};
  fh.bfType = 0x4D42;
  fh.bfSize = static_cast<DWORD>(inst.dataOffset + inst.dataBytes);
  fh.bfOffBits = static_cast<DWORD>(inst.dataOffset);
  BITMAPINFOHEADER ih{};
  ih.biSize = sizeof ih;
  ih.biWidth = static_cast<LONG>(info.width);
  ih.biHeight = static_cast<LONG>(inst.rows);
  ih.biPlanes = 1;
  ih.biBitCount = info.bitCount;
  ih.biCompression = inst.rle8 ? BI_RLE8 : BI_RGB;
  ih.biSizeImage = static_cast<DWORD>(inst.dataBytes);
  ih.biXPelsPerMeter = ih.biYPelsPerMeter = static_cast<LONG>((int64_t{info.dpi} * 10000 + 253) / 254);
  ih.biClrUsed = info.colorCount;
  File& out = inst.out.Out();
  if (!out.Seek(0) || !out.Write(&fh, sizeof fh) || !out.Write(&ih, sizeof ih) ||
      !out.Write(info.palette, inst.paletteEntries * sizeof(FltRgbQuad)))
    return FLT_ERR_HEADER;
  return FLT_OK;
}

}  // namespace

int BmpCommit(BmpInstance& inst) {
  if (inst.inSequence && inst.rle8 && inst.dataBytes > 0) {
    // The final end-of-line becomes the end of the bitmap.
    const uint8_t endOfBitmap = 1;
    File& out = inst.out.Out();
    if (!out.Seek(inst.dataOffset + inst.dataBytes - 1)) return FLT_ERR_READ;
    if (!out.Write(&endOfBitmap, 1)) return FLT_ERR_DATA_WRITE;
  }
  if (!inst.inSequence)
    if (int r = CopyReversed(inst)) return r;
  if (int r = WriteHeaders(inst)) return r;
  return inst.out.Commit() ? FLT_OK : FLT_ERR_OPEN;
}

}  // namespace flt
