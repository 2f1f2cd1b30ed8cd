// Reading bitmaps: rows bottom-up in the file (top-down when the height is negative), delivered in
// the caller's order by seeking row by row, or through a line index for RLE8.

#include <algorithm>
#include <climits>
#include <cstring>

#include "filters/bmp/BmpInstance.h"
#include "platform/core/Rle8Row.h"
#include "platform/core/Types.h"

namespace flt {
namespace {

constexpr uint32_t kSequentialBuffer = 65536;

uint64_t Stride(uint32_t width, int bits) { return (uint64_t{width} * bits + 31) / 32 * 4; }

}  // namespace

bool BmpReadHeader(FltFileInfo* info, BmpInstance& inst) {
  BITMAPFILEHEADER fh;
  if (!inst.file.ReadExact(&fh, sizeof fh)) return Fail(info, FLT_ERR_READ);
  if (fh.bfType != 0x4D42) return Fail(info, FLT_ERR_HEADER);
  BITMAPINFOHEADER ih;
  if (!inst.file.ReadExact(&ih, sizeof ih)) return Fail(info, FLT_ERR_HEADER);
  if (ih.biSize != 40 || ih.biPlanes != 1) return Fail(info, FLT_ERR_HEADER);
  const int bits = ih.biBitCount;
  if (bits == 4 || bits == 32) return Fail(info, FLT_ERR_UNSUPPORTED);
  info->bitCount = static_cast<uint16_t>(bits);
  inst.invert = true;
  if (bits == 1 || bits == 8) {
    const uint32_t full = 1u << bits;
    // A colour count beyond the depth would run past the palette.
    if (ih.biClrUsed > full) return Fail(info, FLT_ERR_HEADER);
    const uint32_t entries = ih.biClrUsed ? ih.biClrUsed : full;
    if (!inst.file.ReadExact(info->palette, entries * sizeof(FltRgbQuad))) return Fail(info, FLT_ERR_HEADER);
    info->colorCount = ih.biClrUsed;
    const FltRgbQuad& p0 = info->palette[0];
    if (bits == 1 && p0.blue == 255 && p0.green == 255 && p0.red == 255) inst.invert = false;
  }
  if (!(ih.biCompression == BI_RGB || (ih.biCompression == BI_RLE8 && bits == 8)))
    return Fail(info, FLT_ERR_UNSUPPORTED);
  if (ih.biWidth <= 0 || ih.biHeight == 0 || ih.biHeight == INT32_MIN) return Fail(info, FLT_ERR_HEADER);
  info->width = static_cast<uint32_t>(ih.biWidth);
  info->height = static_cast<uint32_t>(ih.biHeight < 0 ? -int64_t{ih.biHeight} : ih.biHeight);
  inst.inSequence = (ih.biHeight < 0) != ((info->flags & FLT_BOTTOM_UP) != 0);
  info->dpi = static_cast<int16_t>((int64_t{ih.biXPelsPerMeter} * 254 + 253) / 10000);
  if (bits != 1 && bits != 8 && bits != 24) return Fail(info, FLT_ERR_PARAM);
  inst.lineBytes = Stride(info->width, bits);
  if (inst.lineBytes > UINT32_MAX) return Fail(info, FLT_ERR_HEADER);
  if (!inst.file.Seek(fh.bfOffBits)) return Fail(info, FLT_ERR_READ);
  inst.dataOffset = fh.bfOffBits;
  const int64_t fileSize = inst.file.Size();
  inst.dataSize = ih.biSizeImage ? ih.biSizeImage
                  : fileSize > static_cast<int64_t>(fh.bfOffBits) ? static_cast<uint64_t>(fileSize) - fh.bfOffBits
                                                                  : 0;
  inst.rle8 = ih.biCompression == BI_RLE8;
  info->type = inst.rle8 ? FLT_TYPE_BMP_RLE8 : FLT_TYPE_BMP;
  info->pageCount = 1;
  return true;
}

namespace {

// The bytes after the data offset.
uint64_t BytesAfterData(const BmpInstance& inst) {
  const int64_t fileSize = inst.file.Size();
  return fileSize > static_cast<int64_t>(inst.dataOffset) ? fileSize - inst.dataOffset : 0;
}

// The image data the file holds, whatever its header claims.
uint64_t DataPresent(const BmpInstance& inst) { return std::min(inst.dataSize, BytesAfterData(inst)); }

// Offsets of every RLE8 line in file order, then the end of the last; 0 or the failure's code.
int BuildLineIndex(BmpInstance& inst, uint32_t height) {
  const uint64_t scanned = DataPresent(inst);
  // Every line ends with a two-byte code, so the data bound the number of lines.
  if (height > scanned / 2) return scanned < inst.dataSize ? FLT_ERR_READ : FLT_ERR_DATA;
  BufferedReader in(&inst.file, kSequentialBuffer);
  uint64_t pos = inst.dataOffset;
  const uint64_t end = inst.dataOffset + inst.dataSize;
  auto next = [&](uint8_t* b) {
    if (pos >= end || !in.ReadByte(b)) return false;
    ++pos;
    return true;
  };
  inst.lineIndex.clear();
  inst.lineIndex.reserve(uint64_t{height} + 1);
  inst.lineIndex.push_back(pos);
  bool lineOpen = false;
  while (pos < end) {
    uint8_t count, code;
    if (!next(&count) || !next(&code)) return FLT_ERR_READ;
    if (count > 0) {
      lineOpen = true;
      continue;
    }
    if (code == 2) return FLT_ERR_READ;
    if (code >= 3) {
      lineOpen = true;
      for (int i = 0; i < code + (code & 1); ++i)
        if (!next(nullptr)) return FLT_ERR_READ;
      continue;
    }
    // An end-of-bitmap straight after an end-of-line closes the bitmap without another line.
    if (code == 1 && !lineOpen && inst.lineIndex.size() == uint64_t{height} + 1) break;
    if (inst.lineIndex.size() > height) return FLT_ERR_DATA;
    inst.lineIndex.push_back(pos);
    lineOpen = false;
    if (code == 1) break;
  }
  if (lineOpen) return FLT_ERR_READ;
  return inst.lineIndex.size() == uint64_t{height} + 1 ? FLT_OK : FLT_ERR_DATA;
}

}  // namespace

FLTHANDLE BmpOpenRead(FltFileInfo* info) {
  auto inst = std::make_unique<BmpInstance>();
  if (!inst->file.OpenRead(info->path)) {
    info->error = FLT_ERR_OPEN;
    return nullptr;
  }
  ResetForReading(info);
  if (!BmpReadHeader(info, *inst)) return nullptr;
  // The row buffers are bounded by what the file holds, so that a damaged header cannot claim
  // gigabytes: an uncompressed row must be there whole, and two RLE8 bytes make 255 pixels at most.
  const uint64_t present = DataPresent(*inst);
  if (!inst->rle8 && BytesAfterData(*inst) < inst->lineBytes) {
    info->error = FLT_ERR_READ;
    return nullptr;
  }
  const uint64_t rlePixels = std::min<uint64_t>(inst->lineBytes, (present + 1) / 2 * 255);
  if (inst->rle8 && inst->inSequence) {
    inst->reader = std::make_unique<BufferedReader>(&inst->file, kSequentialBuffer);
  } else if (inst->rle8) {
    inst->ioBufferSize = std::min<uint64_t>(2 * inst->lineBytes + 8, present);
    inst->ioBuffer = std::make_unique_for_overwrite<uint8_t[]>(inst->ioBufferSize);
    if (int r = BuildLineIndex(*inst, info->height)) {
      info->error = r;
      return nullptr;
    }
  } else {
    inst->ioBufferSize = inst->lineBytes;
    inst->ioBuffer = std::make_unique_for_overwrite<uint8_t[]>(inst->ioBufferSize);
  }
  if (inst->rle8) {
    inst->rleCapacity = rlePixels;
    inst->rleRow = std::make_unique_for_overwrite<uint8_t[]>(rlePixels);
  }
  inst->info = LoadRecord(info);
  info->error = FLT_OK;
  return inst.release();
}

namespace {

bool ReadPlainRow(BmpInstance& inst, uint8_t* dest) {
  const FltFileInfo& info = inst.info;
  if (!inst.inSequence && !inst.file.Seek(inst.dataOffset + inst.lineBytes * (info.height - inst.rows - 1)))
    return false;
  uint8_t* buf = inst.ioBuffer.get();
  if (!inst.file.ReadExact(buf, inst.lineBytes)) return false;
  const uint64_t packed = (uint64_t{info.bitCount} * info.width + 7) / 8;
  if (info.bitCount == 1 && inst.invert)
    for (uint64_t i = 0; i < packed; ++i) buf[i] = static_cast<uint8_t>(~buf[i]);
  std::memcpy(dest, buf, packed);
  return true;
}

bool ReadRleRow(BmpInstance& inst, uint8_t* dest) {
  uint64_t produced = 0;
  if (inst.inSequence) {
    auto next = [&](uint8_t* b) { return inst.reader->ReadByte(b); };
    if (!rle8::DecodeRow(next, inst.rleRow.get(), inst.rleCapacity, &produced)) return false;
  } else {
    const uint64_t fileRow = inst.info.height - inst.rows - 1;
    const uint64_t from = inst.lineIndex[fileRow], to = inst.lineIndex[fileRow + 1];
    if (to - from > inst.ioBufferSize || !inst.file.Seek(from) || !inst.file.ReadExact(inst.ioBuffer.get(), to - from))
      return false;
    const uint8_t* p = inst.ioBuffer.get();
    const uint8_t* end = p + (to - from);
    auto next = [&](uint8_t* b) {
      if (p == end) return false;
      *b = *p++;
      return true;
    };
    if (!rle8::DecodeRow(next, inst.rleRow.get(), inst.rleCapacity, &produced)) return false;
  }
  // A row ended early by its end-of-line code goes on in index 0, as other readers fill it.
  const uint64_t kept = produced < inst.info.width ? produced : inst.info.width;
  std::memcpy(dest, inst.rleRow.get(), kept);
  std::memset(dest + kept, 0, inst.info.width - kept);
  return true;
}

}  // namespace

int BmpRead(BmpInstance& inst, uint8_t* rows, unsigned count, unsigned* done) {
  const FltFileInfo& info = inst.info;
  if (inst.rows >= info.height) return FLT_ERR_READ;
  if (count > info.height - inst.rows) count = static_cast<unsigned>(info.height - inst.rows);
  const uint64_t packed = (uint64_t{info.bitCount} * info.width + 7) / 8;
  for (unsigned i = 0; i < count; ++i) {
    uint8_t* dest = rows + i * packed;
    if (!(inst.rle8 ? ReadRleRow(inst, dest) : ReadPlainRow(inst, dest))) return FLT_ERR_READ;
    ++inst.rows;
    ++*done;
  }
  return FLT_OK;
}

}  // namespace flt
