// Reading TIFF pages: open, page changes, and the rows of a page strip by strip.

#include <algorithm>
#include <cstring>

#include "filters/common/ByteOps.h"
#include "filters/tiff/TiffInstance.h"
#include "image/PackBits.h"
#include "platform/core/ByteOrder.h"

namespace flt {
namespace {

using namespace tiff;

constexpr uint32_t kIoBufferSize = 65536;

// The record as a reader fills it, keeping the page asked for.
void ResetRecord(FltFileInfo* info) {
  const int16_t page = info->page;
  ResetForReading(info);
  info->page = page;
}

// Reads the directory of info->page and sizes the buffers for it.
bool PreparePage(FltFileInfo* info, TiffInstance& inst) {
  ResetRecord(info);
  inst.reader.reset();
  inst.g4Decoder.reset();
  inst.mhDecoder.reset();
  inst.jpegDecoder.reset();
  inst.jpegSource.reset();
  inst.rows = 0;
  if (!TiffReadDirectory(info, inst)) return false;
  const Compression c = inst.rd.compression;
  // The coded strips are read as a byte stream, so the buffer need not hold a whole row: sizing it
  // by the row would let a header that claims a huge width claim gigabytes before any data is read.
  if (c != kNone && c != kOldJpeg) inst.reader = std::make_unique<StripReader>(&inst.file);
  const TiffReadState& rd = inst.rd;
  inst.stripOffsets.Reset(&inst.file, rd.msb, rd.stripType, rd.stripCount, rd.stripValue, rd.stripArray);
  inst.stripByteCounts.Reset(&inst.file, rd.msb, rd.countType, rd.countCount, rd.countValue, rd.countArray);
  return true;
}

// PackBits bytes from the strip, reversed bit for bit when the file says so.
class PackBitsSource final : public plat::ByteSource {
 public:
  PackBitsSource(StripReader& reader, bool reverse) : reader_(reader), reverse_(reverse) {}
  int64_t Read(uint8_t* out, size_t n) override {
    const int64_t got = reader_.Read(out, n);
    if (reverse_)
      for (int64_t i = 0; i < got; ++i) out[i] = kReversed[out[i]];
    return got;
  }

 private:
  StripReader& reader_;
  bool reverse_;
};

int LocateStrip(TiffInstance& inst) {
  TiffReadState& rd = inst.rd;
  // An offset the directory does not list is not there to be read.
  if (rd.nextStrip >= rd.stripCount) return FLT_ERR_HEADER;
  if (rd.stripType != kShort && rd.stripType != kLong) return FLT_ERR_HEADER;
  uint64_t offset = 0;
  if (!inst.stripOffsets.Get(rd.nextStrip, &offset)) return FLT_ERR_READ;
  // The codecs find the end of the data themselves: the count only sizes the read, and a file
  // without one, or with one that is wrong, is read on in blocks.
  uint64_t byteCount = 0;
  if (rd.nextStrip < inst.stripByteCounts.Count() && !inst.stripByteCounts.Get(rd.nextStrip, &byteCount))
    byteCount = 0;
  const bool first = rd.nextStrip++ == 0;
  if (rd.compression == kOldJpeg) {
    // The first strip's scan data follow the stream's scan header, where its reading stopped.
    if (!first)
      if (int r = TiffJpegNextStrip(inst, offset)) return r;
    rd.stripRowsLeft = rd.rowsPerStrip;
    rd.stripActive = true;
    return FLT_OK;
  }
  if (inst.reader) {
    inst.reader->Begin(offset, byteCount);
  } else if (!inst.file.Seek(offset)) {
    return FLT_ERR_READ;
  }
  const uint32_t width = inst.info.width;
  if (rd.compression == kT6) {
    if (inst.g4Decoder) inst.g4Decoder->Reset(inst.reader.get(), rd.reverseBits);
    else inst.g4Decoder = std::make_unique<G4Decoder>(width, inst.reader.get(), rd.reverseBits);
  }
  if (rd.compression == kT4 || rd.compression == kModifiedHuffman) {
    if (inst.mhDecoder) inst.mhDecoder->Reset(inst.reader.get(), rd.reverseBits);
    else inst.mhDecoder = std::make_unique<MhDecoder>(width, inst.reader.get(), rd.reverseBits);
  }
  rd.stripRowsLeft = rd.rowsPerStrip;
  rd.stripActive = true;
  return FLT_OK;
}

int DecodeChunk(TiffInstance& inst, uint8_t* rows, uint32_t n) {
  TiffReadState& rd = inst.rd;
  const uint64_t bytes = n * inst.lineBytes;
  switch (rd.compression) {
    case kT6: return inst.g4Decoder->DecodeRows(rows, n);
    case kT4: {
      // An EOL is looked for after each row but the strip's last: what follows that one is no
      // longer the strip's data.
      const bool endsStrip = n == rd.stripRowsLeft || inst.rows + n == inst.info.height;
      const uint32_t withEol = endsStrip ? n - 1 : n;
      if (int r = inst.mhDecoder->DecodeRows(rows, withEol, rd.fillBits, true)) return r;
      return endsStrip ? inst.mhDecoder->DecodeRows(rows + withEol * inst.lineBytes, 1, rd.fillBits, false) : FLT_OK;
    }
    case kModifiedHuffman: return inst.mhDecoder->DecodeRows(rows, n, true, false);
    case kOldJpeg: return TiffJpegDecodeRows(inst, rows, n);
    case kPackBits: {
      PackBitsSource source(*inst.reader, rd.reverseBits);
      for (uint32_t i = 0; i < n; ++i)
        if (!packbits::DecodeRow(source, rows + i * inst.lineBytes, inst.lineBytes)) return FLT_ERR_READ;
      return FLT_OK;
    }
    default:
      if (!inst.file.ReadExact(rows, bytes)) return FLT_ERR_READ;
      if (rd.reverseBits)
        for (uint64_t i = 0; i < bytes; ++i) rows[i] = kReversed[rows[i]];
      return FLT_OK;
  }
}

// Rows as the interface wants them: blue, green, red; 1 for black, bits past the width 0. Decoded
// CCITT rows are sample values like any others: with BlackIsZero their 1 bits are white.
void FinishChunk(TiffInstance& inst, uint8_t* rows, uint32_t n) {
  const uint64_t bytes = n * inst.lineBytes;
  if (inst.info.bitCount == 24 && inst.rd.compression != kOldJpeg) {
    for (uint64_t i = 0; i + 2 < bytes; i += 3) std::swap(rows[i], rows[i + 2]);
  } else if (inst.info.bitCount == 1) {
    if (inst.rd.invert) InvertBytes(rows, rows, bytes);
    // The padding of a stored row is no pixel: a file may leave anything there, and turning the
    // samples turns it too, which the image would take for black beyond its width.
    if (inst.info.width % 8)
      for (uint32_t i = 0; i < n; ++i) ClearPadding(rows + i * inst.lineBytes, inst.info.width);
  }
}

}  // namespace

FLTHANDLE TiffOpenRead(FltFileInfo* info) {
  auto inst = std::make_unique<TiffInstance>();
  if (!inst->file.OpenRead(info->path)) return Refuse(info, FLT_ERR_OPEN);
  if (!PreparePage(info, *inst)) return nullptr;
  inst->info = LoadRecord(info);
  inst->info.size = FLT_INFO_SIZE;
  info->error = FLT_OK;
  return inst.release();
}

int TiffGetFileInfo(FltFileInfo* info) {
  if (!info || !RecordSizeOk(info)) return FLT_ERR_PARAM;
  int result = Guarded([&]() -> int {
    if (!PathOk(info)) return FLT_ERR_PARAM;
    TiffInstance inst;
    if (!inst.file.OpenRead(info->path)) return FLT_ERR_OPEN;
    ResetRecord(info);
    return TiffReadDirectory(info, inst) ? FLT_OK : info->error;
  });
  MarkFullSize(info);
  info->error = result;
  return result;
}

int TiffNewReadPage(TiffInstance& inst, FltFileInfo* next) {
  ++next->page;
  if (!PreparePage(next, inst)) {
    // The page before is left and the next one is not there: no rows until a page change works.
    inst.reader.reset();
    inst.rows = inst.info.height;
    return next->error;
  }
  inst.info = LoadRecord(next);
  inst.info.size = FLT_INFO_SIZE;
  MarkFullSize(next);
  return FLT_OK;
}

int TiffRead(TiffInstance& inst, uint8_t* rows, unsigned count, unsigned* done) {
  const uint64_t left = inst.info.height - inst.rows;
  if (count > left) count = static_cast<unsigned>(left);
  const uint64_t chunkRows = std::max<uint64_t>(1, kIoBufferSize / std::max<uint64_t>(1, inst.lineBytes));
  TiffReadState& rd = inst.rd;
  while (*done < count) {
    if (!rd.stripActive)
      if (int r = LocateStrip(inst)) return r;
    const uint32_t n = static_cast<uint32_t>(std::min({chunkRows, rd.stripRowsLeft, uint64_t{count - *done}}));
    uint8_t* chunk = rows + *done * inst.lineBytes;
    if (int r = DecodeChunk(inst, chunk, n)) return r;
    FinishChunk(inst, chunk, n);
    *done += n;
    inst.rows += n;
    rd.stripRowsLeft -= n;
    if (rd.stripRowsLeft == 0) rd.stripActive = false;
  }
  return FLT_OK;
}

}  // namespace flt
