// imgfilter_igr.so: bilevel Intergraph raster files, one page stored uncompressed (type 28), Group 4
// with every byte reversed bit for bit (29), or as run lengths without (30) or with (31) a header
// before each row. Header numbers are little-endian.

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "filters/ccitt/BitReversal.h"
#include "filters/ccitt/G4Decoder.h"
#include "filters/ccitt/G4Encoder.h"
#include "filters/common/BufferedReader.h"
#include "filters/common/FileSink.h"
#include "filters/common/FilterCommon.h"
#include "filters/common/OutputFile.h"
#include "filters/igr/IgrRuns.h"
#include "platform/core/ByteOrder.h"

namespace flt {
namespace {

constexpr uint64_t kBlock = 512;
constexpr uint32_t kReadBuffer = 65536;
constexpr uint64_t kBatchBytes = 1 << 20;
constexpr uint16_t kHeaderType = 0x0908;
constexpr uint16_t kRowMarker = 0x5900;
enum : uint16_t { kDataPlain = 1, kDataRuns = 9, kDataG4 = 24 };

// Coded bytes reversed bit for bit on their way to the file.
class ReversingSink final : public plat::ByteSink {
 public:
  explicit ReversingSink(plat::ByteSink* next) : next_(next) {}
  bool Write(const uint8_t* data, size_t n) override {
    buffer_.resize(n);
    for (size_t i = 0; i < n; ++i) buffer_[i] = kBitReversed[data[i]];
    return next_->Write(buffer_.data(), n);
  }

 private:
  plat::ByteSink* next_;
  std::vector<uint8_t> buffer_;
};

struct IgrInstance;
FLTHANDLE IgrOpenRead(FltFileInfo* info);
FLTHANDLE IgrOpenWrite(FltFileInfo* info);

// Members are destroyed in reverse order, so the reader, decoder and sinks go before the files
// they were given; keep each declared after what it points to. FilterExports finds bottomUp by its
// name, so renaming it would silently turn off the row reversal.
struct IgrInstance : FltInstance {
  static constexpr uint32_t kKind = 0x49475231;  // "IGR1"
  IgrInstance() : FltInstance(kKind) {}

  static FLTHANDLE OpenRead(FltFileInfo* info) { return IgrOpenRead(info); }
  static FLTHANDLE OpenWrite(FltFileInfo* info) { return IgrOpenWrite(info); }
  bool HasFile() const { return writing ? out.IsOpen() : file.IsOpen(); }
  int Read(uint8_t* rows, unsigned count, unsigned* done);
  int Write(const uint8_t* rows, unsigned count, unsigned* done);
  int Commit();

  int16_t type() const { return info.type; }
  // Bytes of a stored row of type 28: whole 16-bit words.
  uint64_t wordRow() const { return (uint64_t{info.width} + 15) / 16 * 2; }
  int EndData(bool afterFailedRow);

  BottomUpRows bottomUp;
  File file;
  std::unique_ptr<BufferedReader> reader;
  std::unique_ptr<G4Decoder> decoder;
  std::vector<uint8_t> buffer;

  OutputFile out;
  std::unique_ptr<FileSink> fileSink;
  std::unique_ptr<ReversingSink> sink;
  std::unique_ptr<G4Encoder> encoder;
  bool dataEnded = false;
  std::vector<uint16_t> runs;
};

bool IgrReadHeader(FltFileInfo* info, IgrInstance& inst) {
  uint8_t h[kBlock];
  if (!inst.file.ReadExact(h, sizeof h)) return Fail(info, FLT_ERR_READ);
  const uint16_t headerType = plat::ReadLE16(h);
  if ((headerType & kHeaderType) != kHeaderType) return Fail(info, FLT_ERR_HEADER);
  if (headerType & 0x00C0) return Fail(info, FLT_ERR_IGR_FLAGS);
  // The word at 2 counts the 16-bit words after it: 510 plus the first two make 512 words, or 1024
  // bytes, which is two blocks.
  const bool longHeader = plat::ReadLE16(h + 2) >= 510;
  switch (const uint16_t data = plat::ReadLE16(h + 4)) {
    case kDataPlain: info->type = FLT_TYPE_IGR; break;
    case kDataG4: info->type = FLT_TYPE_IGR_G4; break;
    case kDataRuns: info->type = h[195] == 0 ? FLT_TYPE_IGR_RLE : FLT_TYPE_IGR_RLE2; break;
    case 2: case 3: case 4: case 5: case 6: case 7: case 10: case 29: return Fail(info, FLT_ERR_IGR_GREY);
    case 25: case 27: case 28: case 67: case 68: return Fail(info, FLT_ERR_IGR_COLOR);
    case 30: case 31: case 32: return Fail(info, FLT_ERR_IGR_JPEG);
    default:
      return Fail(info, data == 8 || (data >= 11 && data <= 19) || data == 26 ? FLT_ERR_UNSUPPORTED : FLT_ERR_HEADER);
  }
  const uint16_t application = plat::ReadLE16(h + 6);
  if (application != 3) return Fail(info, application <= 9 ? FLT_ERR_UNSUPPORTED : FLT_ERR_HEADER);
  const uint32_t width = plat::ReadLE32(h + 184), height = plat::ReadLE32(h + 188);
  if (width == 0 || height == 0) return Fail(info, FLT_ERR_HEADER);
  // A row longer than 32 bits can count is no image that was ever written.
  if ((uint64_t{width} + 15) / 16 * 16 > UINT32_MAX) return Fail(info, FLT_ERR_HEADER);
  info->width = width;
  info->height = height;
  // The file holds the negated resolution: a stored 0xFF38 is -200 and gives 200 dpi. Commit
  // negates it again.
  info->dpi = static_cast<int16_t>(-static_cast<int16_t>(plat::ReadLE16(h + 192)));
  info->pageCount = 1;
  inst.lineBytes = (uint64_t{width} + 7) / 8;
  // This only proves that the second block is there. It overwrites h, so every field must be taken
  // before it.
  if (longHeader && !inst.file.ReadExact(h, sizeof h)) return Fail(info, FLT_ERR_READ);
  if (!inst.file.Seek(longHeader ? 2 * kBlock : kBlock)) return Fail(info, FLT_ERR_READ);
  return true;
}

FLTHANDLE IgrOpenRead(FltFileInfo* info) {
  auto inst = std::make_unique<IgrInstance>();
  if (!inst->file.OpenRead(info->path)) return Refuse(info, FLT_ERR_OPEN);
  ResetForReading(info);
  if (!IgrReadHeader(info, *inst)) return nullptr;
  // Copied after the header has filled the record, so the row calls see the file's own type and
  // dimensions, and before Open raises size, which tells LoadRecord how far the caller's record
  // reaches.
  inst->info = LoadRecord(info);
  inst->reader = std::make_unique<BufferedReader>(&inst->file, kReadBuffer);
  if (info->type == FLT_TYPE_IGR_G4) inst->decoder = std::make_unique<G4Decoder>(info->width, inst->reader.get(), true);
  info->error = FLT_OK;
  return inst.release();
}

FLTHANDLE IgrOpenWrite(FltFileInfo* info) {
  if (info->type < FLT_TYPE_IGR || info->type > FLT_TYPE_IGR_RLE2 || info->width == 0 || info->height == 0)
    return Refuse(info, FLT_ERR_PARAM);
  // The files are bilevel: deeper rows cannot be written.
  if (info->bitCount != 1) return Refuse(info, FLT_ERR_PARAM);
  auto inst = std::make_unique<IgrInstance>();
  inst->writing = true;
  if (!inst->out.Create(info->path)) return Refuse(info, FLT_ERR_OPEN);
  info->page = 1;
  info->pageCount = 0;
  inst->lineBytes = (uint64_t{info->width} + 7) / 8;
  // Leaves 1024 bytes for the header, which Commit writes last because the number of rows is known
  // only then.
  if (!inst->out.Out().Seek(2 * kBlock)) return Refuse(info, FLT_ERR_WRITE);
  inst->fileSink = std::make_unique<FileSink>(&inst->out.Out());
  if (info->type == FLT_TYPE_IGR_G4) {
    inst->sink = std::make_unique<ReversingSink>(inst->fileSink.get());
    inst->encoder = std::make_unique<G4Encoder>(info->width);
  }
  inst->info = LoadRecord(info);
  info->error = FLT_OK;
  return inst.release();
}

int IgrInstance::Read(uint8_t* rows, unsigned count, unsigned* done) {
  count = static_cast<unsigned>(std::min<uint64_t>(count, info.height - this->rows));
  if (type() == FLT_TYPE_IGR_G4) {
    // Rows decoded per call: a width of 2480 gives 310 bytes a row and 65536 / 310 = 211 rows. A
    // row longer than the buffer still gets a group of 1, so the loop moves on. A failed group
    // adds nothing to *done.
    const uint64_t group = std::max<uint64_t>(1, kReadBuffer / lineBytes);
    while (*done < count) {
      const uint32_t n = static_cast<uint32_t>(std::min<uint64_t>(group, count - *done));
      if (int r = decoder->DecodeRows(rows + *done * lineBytes, n)) return r;
      *done += n;
      this->rows += n;
    }
    return FLT_OK;
  }
  if (type() == FLT_TYPE_IGR) {
    // For a width of 17, lineBytes is 3 but a stored row takes 4 bytes.
    const uint64_t stored = wordRow();
    const uint64_t batch = std::max<uint64_t>(1, kBatchBytes / stored);
    buffer.resize(std::min<uint64_t>(batch, count) * stored);
    while (*done < count) {
      const uint64_t want = std::min<uint64_t>(batch, count - *done);
      if (reader->Read(buffer.data(), want * stored) != static_cast<int64_t>(want * stored)) return FLT_ERR_READ;
      for (uint64_t i = 0; i < want; ++i) {
        const uint8_t* s = buffer.data() + i * stored;
        uint8_t* row = rows + (*done + i) * lineBytes;
        // Each stored word has its bytes swapped, so b ^ 1 picks the partner: with 3 row bytes,
        // s[1], s[0] and s[3] are taken and the padding in s[2] is skipped.
        for (uint64_t b = 0; b < lineBytes; ++b) row[b] = s[b ^ 1];
      }
      *done += static_cast<unsigned>(want);
      this->rows += want;
    }
    return FLT_OK;
  }
  for (; *done < count; ++*done, ++this->rows) {
    uint32_t header[4] = {};
    if (type() == FLT_TYPE_IGR_RLE2) {
      for (uint32_t& w : header)
        if (!IgrReadWord(*reader, &w)) return FLT_ERR_READ;
      // The header is marker, word count and a row number from 1, low half first: row 65536 has
      // header[2] = 0 and header[3] = 1. The count can be checked only once the runs are decoded.
      if (header[0] != kRowMarker || (header[2] | header[3] << 16) != this->rows + 1) return FLT_ERR_DATA;
    }
    uint32_t words = 0;
    if (int r = IgrDecodeRuns(*reader, info.width, rows + *done * lineBytes, &words)) return r;
    // The count covers the two row number words as well as the runs, so 5 run words are stored as
    // 7.
    if (type() == FLT_TYPE_IGR_RLE2 && header[1] != words + 2) return FLT_ERR_DATA;
  }
  return FLT_OK;
}

// Ends the Group 4 data once: after the last row, or with the last row that was written whole.
int IgrInstance::EndData(bool afterFailedRow) {
  if (dataEnded) return FLT_OK;
  // Set before End, so that a failed End is not tried again by a later Write or Commit.
  dataEnded = true;
  return encoder->End(*sink, afterFailedRow);
}

int IgrInstance::Write(const uint8_t* rows, unsigned count, unsigned* done) {
  if (type() == FLT_TYPE_IGR_G4) {
    // Rows after the end of the data would follow the end-of-facsimile block.
    if (dataEnded) return FLT_ERR_WRITE;
    for (unsigned i = 0; i < count; ++i) {
      if (int r = encoder->EncodeRow(rows + i * lineBytes, *sink)) {
        this->rows += *done;
        // Closes the data after the last whole row, so a later Commit can still keep the rows
        // before the failure. Its own result is dropped in favour of the row's error.
        EndData(true);
        return r;
      }
      ++*done;
    }
    this->rows += *done;
    return this->rows >= info.height ? EndData(false) : FLT_OK;
  }
  std::vector<uint8_t>& bytes = buffer;
  bytes.clear();
  unsigned batched = 0;
  // Writes the rows collected so far.
  auto flush = [&]() -> int {
    // On failure the whole batch stays out of *done, and rows is brought up to date here; after a
    // success the caller still has to add *done to rows.
    if (!bytes.empty() && !fileSink->Write(bytes.data(), bytes.size())) {
      this->rows += *done;
      return FLT_ERR_DATA_WRITE;
    }
    bytes.clear();
    *done += batched;
    batched = 0;
    return FLT_OK;
  };
  auto put = [&](uint16_t w) { bytes.insert(bytes.end(), {static_cast<uint8_t>(w), static_cast<uint8_t>(w >> 8)}); };
  for (unsigned i = 0; i < count; ++i) {
    const uint8_t* row = rows + i * lineBytes;
    if (type() == FLT_TYPE_IGR) {
      const uint64_t at = bytes.size();
      bytes.resize(at + wordRow(), 0);
      for (uint64_t b = 0; b < lineBytes; ++b) bytes[at + (b ^ 1)] = row[b];
    } else {
      IgrEncodeRuns(row, info.width, &runs);
      if (type() == FLT_TYPE_IGR_RLE2) {
        const uint64_t words = runs.size() + 2;
        // The row's word count is 16 bits.
        if (words > 0xFFFF) {
          // Rows collected before this one are still written and counted, so *done tells which row
          // failed. At most 65533 run words fit.
          if (int r = flush()) return r;
          this->rows += *done;
          return FLT_ERR_CODEC;
        }
        // rows is not advanced until the call ends, so flushed and waiting rows are added: 100 +
        // 20 + 3 + 1 = 124.
        const uint64_t rowNumber = this->rows + *done + batched + 1;
        for (uint64_t w : {uint64_t{kRowMarker}, words, rowNumber & 0xFFFF, rowNumber >> 16}) put(static_cast<uint16_t>(w));
      }
      for (uint16_t w : runs) put(w);
    }
    ++batched;
    if (bytes.size() >= kBatchBytes || i + 1 == count)
      if (int r = flush()) return r;
  }
  this->rows += *done;
  return FLT_OK;
}

int IgrInstance::Commit() {
  // With all rows written, Write has already ended the data. After a failed row dataEnded makes
  // this a no-op.
  if (type() == FLT_TYPE_IGR_G4 && rows < info.height)
    if (int r = EndData(false)) return r;
  uint8_t h[2 * kBlock] = {};
  plat::WriteLE16(h, kHeaderType);
  plat::WriteLE16(h + 2, 510);
  plat::WriteLE16(h + 4, type() == FLT_TYPE_IGR ? kDataPlain : type() == FLT_TYPE_IGR_G4 ? kDataG4 : kDataRuns);
  plat::WriteLE16(h + 6, 3);
  plat::WriteLE32(h + 184, info.width);
  // The rows really written, not the height asked for, so a file committed early describes just
  // what it holds.
  plat::WriteLE32(h + 188, static_cast<uint32_t>(rows));
  plat::WriteLE16(h + 192, static_cast<uint16_t>(-info.dpi));
  h[194] = 4;
  h[195] = type() == FLT_TYPE_IGR_RLE2 ? 1 : 0;
  h[511] = 2;
  // The header fills the gap left by IgrOpenWrite before the rename makes the file visible under
  // its target name.
  if (!out.Out().Seek(0) || !out.Out().Write(h, sizeof h)) return FLT_ERR_HEADER;
  return out.Commit() ? FLT_OK : FLT_ERR_OPEN;
}

}  // namespace
}  // namespace flt

// FltGetFileInfo runs IgrReadHeader on an instance it throws away, while FltOpenFile reaches it
// through IgrOpenRead, so both report the same header fields.
FLT_DEFINE_FILTER_EXPORTS(flt::IgrInstance, flt::IgrReadHeader)
