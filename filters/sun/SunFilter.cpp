// imgfilter_sun.so: Sun raster files, standard (type 26) and byte-encoded (type 27), one page of 1-,
// 8- or 24-bit rows. Header words are big-endian; stored rows are padded to 16 bits.

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "filters/common/BufferedReader.h"
#include "filters/common/ByteOps.h"
#include "filters/common/FilterCommon.h"
#include "filters/common/OutputFile.h"
#include "filters/sun/SunRuns.h"
#include "platform/core/ByteOrder.h"

namespace flt {
namespace {

constexpr uint32_t kMagic = 0x59A66A95;
constexpr uint64_t kHeaderSize = 32;
constexpr uint32_t kReadBuffer = 65536;
constexpr uint32_t kStandardBuffer = 1 << 20;
constexpr uint64_t kSmallRead = 64 << 10;
// Rows are read and written in batches of about this many bytes.
constexpr uint64_t kBatchBytes = 1 << 20;
// Room after decoded bytes for the decoder's block stores.
constexpr uint64_t kDecodeSlack = 64;
#ifdef KELDA_SUN_TEST_DATA_LIMIT
constexpr uint64_t kDataLimit = KELDA_SUN_TEST_DATA_LIMIT;  // a test's small limit
#else
constexpr uint64_t kDataLimit = 0x7FFFFFFF;
#endif
enum : uint32_t { kOldType = 0, kStandard = 1, kByteEncoded = 2, kRgb = 3 };

struct SunInstance;
FLTHANDLE SunOpenRead(FltFileInfo* info);
FLTHANDLE SunOpenWrite(FltFileInfo* info);

struct SunInstance : FltInstance {
  static constexpr uint32_t kKind = 0x53554E31;  // "SUN1"
  SunInstance() : FltInstance(kKind) {}

  static FLTHANDLE OpenRead(FltFileInfo* info) { return SunOpenRead(info); }
  static FLTHANDLE OpenWrite(FltFileInfo* info) { return SunOpenWrite(info); }
  bool HasFile() const { return writing ? out.IsOpen() : file.IsOpen(); }
  int Read(uint8_t* rows, unsigned count, unsigned* done);
  int Write(const uint8_t* rows, unsigned count, unsigned* done);
  int Commit();

  bool encoded() const { return info.type == FLT_TYPE_SUN_RLE; }
  uint64_t packed() const { return (uint64_t{info.bitCount} * info.width + 7) / 8; }
  int Flush(std::vector<uint8_t>& bytes);
  int WriteBatch();
  int FlushRun();

  bool invert = false;     // 1-bit rows whose colour map puts black first
  bool rgbOrder = false;   // 24-bit pixels stored red, green, blue
  uint64_t dataBytes = 0;  // image data written

  BottomUpRows bottomUp;
  File file;
  std::unique_ptr<BufferedReader> reader;
  SunRunDecoder decoder;
  OutputFile out;
  SunRunEncoder encoder;
  std::vector<uint8_t> buffer;
  // Writing: the stored or coded bytes of a batch of rows, where each row ends in them and the run
  // state after it (marks[0]: before the batch), and how many rows of the batch were written.
  struct Mark {
    size_t end;
    SunRunEncoder encoder;
  };
  std::vector<uint8_t> coded;
  std::vector<Mark> marks;
  unsigned batchRows = 0;
};

uint64_t StoredRow(uint32_t bitCount, uint32_t width) { return (uint64_t{bitCount} * width + 15) / 16 * 2; }

bool SunReadHeader(FltFileInfo* info, SunInstance& inst) {
  uint8_t h[kHeaderSize];
  if (!inst.file.ReadExact(h, sizeof h)) return Fail(info, FLT_ERR_READ);
  uint32_t w[8];
  for (int i = 0; i < 8; ++i) w[i] = plat::ReadBE32(h + 4 * i);
  const uint32_t width = w[1], height = w[2], depth = w[3], type = w[5], mapType = w[6], mapLength = w[7];
  if (w[0] != kMagic || width == 0 || height == 0) return Fail(info, FLT_ERR_HEADER);
  if (depth == 4) return Fail(info, FLT_ERR_UNSUPPORTED);
  if (depth != 1 && depth != 8 && depth != 24) return Fail(info, FLT_ERR_HEADER);
  if (type > kRgb) return Fail(info, FLT_ERR_HEADER);
  // A row longer than 32 bits can count is no image that was ever written.
  const uint64_t stored = StoredRow(depth, width);
  if (stored * 8 > UINT32_MAX) return Fail(info, FLT_ERR_HEADER);
  const bool hasMap = mapType == 1;
  // The map is three equal parts: any other length would shift the parts and the data after them.
  if (hasMap && (mapLength % 3 != 0 || mapLength / 3 > 256)) return Fail(info, FLT_ERR_HEADER);
  info->width = width;
  info->height = height;
  info->bitCount = static_cast<uint16_t>(depth);
  info->type = type == kByteEncoded ? FLT_TYPE_SUN_RLE : FLT_TYPE_SUN;
  info->pageCount = 1;
  inst.lineBytes = stored;
  inst.rgbOrder = type == kRgb && depth == 24;
  inst.invert = false;
  const uint32_t entries = hasMap ? mapLength / 3 : 0;
  if (entries > 0) {
    uint8_t map[768];
    if (!inst.file.ReadExact(map, mapLength)) return Fail(info, FLT_ERR_READ);
    if (depth == 1) {
      // Entry 0 white: 1 is black as stored; otherwise the file keeps black first.
      inst.invert = !(map[0] == 0xFF && map[entries] == 0xFF && map[2 * entries] == 0xFF);
    } else {
      for (uint32_t i = 0; i < entries; ++i)
        info->palette[i] = FltRgbQuad{map[2 * entries + i], map[entries + i], map[i], 0};
    }
  } else if (depth == 8) {
    // Without a map the indexes are grey levels.
    for (int i = 0; i < 256; ++i) {
      const auto v = static_cast<uint8_t>(i);
      info->palette[i] = FltRgbQuad{v, v, v, 0};
    }
  }
  if (!inst.file.Seek(kHeaderSize + (hasMap ? mapLength : 0))) return Fail(info, FLT_ERR_READ);
  return true;
}

FLTHANDLE SunOpenRead(FltFileInfo* info) {
  auto inst = std::make_unique<SunInstance>();
  if (!inst->file.OpenRead(info->path)) return Refuse(info, FLT_ERR_OPEN);
  ResetForReading(info);
  if (!SunReadHeader(info, *inst)) return nullptr;
  inst->info = LoadRecord(info);
  inst->reader = std::make_unique<BufferedReader>(&inst->file, inst->encoded() ? kReadBuffer : kStandardBuffer);
  info->error = FLT_OK;
  return inst.release();
}

uint64_t DataStart(uint32_t bitCount) { return bitCount == 1 ? 38 : bitCount == 8 ? 800 : 32; }

FLTHANDLE SunOpenWrite(FltFileInfo* info) {
  if (info->type != FLT_TYPE_SUN && info->type != FLT_TYPE_SUN_RLE) return Refuse(info, FLT_ERR_PARAM);
  if (info->type == FLT_TYPE_SUN_RLE && info->bitCount != 1 && info->bitCount != 8) return Refuse(info, FLT_ERR_PARAM);
  if (info->width == 0 || info->height == 0) return Refuse(info, FLT_ERR_PARAM);
  if (info->bitCount != 1 && info->bitCount != 8 && info->bitCount != 24) return Refuse(info, FLT_ERR_UNSUPPORTED);
  auto inst = std::make_unique<SunInstance>();
  inst->writing = true;
  if (!inst->out.Create(info->path)) return Refuse(info, FLT_ERR_OPEN);
  info->page = 1;
  info->pageCount = 0;
  inst->lineBytes = StoredRow(info->bitCount, info->width);
  if (!inst->out.Out().Seek(DataStart(info->bitCount))) return Refuse(info, FLT_ERR_WRITE);
  inst->info = LoadRecord(info);
  info->error = FLT_OK;
  return inst.release();
}

void SwapRedBlue(uint8_t* row, uint64_t width) {
  for (uint64_t x = 0; x < width; ++x) std::swap(row[3 * x], row[3 * x + 2]);
}

int SunInstance::Read(uint8_t* rows, unsigned count, unsigned* done) {
  count = static_cast<unsigned>(std::min<uint64_t>(count, info.height - this->rows));
  const uint64_t packedBytes = packed();
  auto finish = [&](uint8_t* row) {
    if (invert) {
      InvertBytes(row, row, packedBytes);
      ClearPadding(row, info.width);
    }
    if (rgbOrder) SwapRedBlue(row, info.width);
  };
  const bool direct = packedBytes == lineBytes;
  if (encoded()) {
    // Runs go on from row to row, so the rows of a call are one stretch of the stream, decoded
    // straight into the caller's rows when they have no pad bytes.
    const uint64_t batch = direct ? count : std::max<uint64_t>(1, kBatchBytes / lineBytes);
    uint8_t* const callEnd = rows + uint64_t{count} * packedBytes;
    while (*done < count) {
      const uint64_t want = std::min<uint64_t>(batch, count - *done);
      uint8_t* first = rows + *done * packedBytes;
      if (!direct) buffer.resize(want * lineBytes + kDecodeSlack);
      uint8_t* to = direct ? first : buffer.data();
      size_t produced = 0;
      const int r = decoder.Decode(*reader, to, want * lineBytes, direct ? callEnd : buffer.data() + buffer.size(), &produced);
      const uint64_t whole = r ? produced / lineBytes : want;
      for (uint64_t i = 0; i < whole; ++i) {
        uint8_t* row = first + i * packedBytes;
        if (!direct) std::memcpy(row, buffer.data() + i * lineBytes, packedBytes);
        finish(row);
      }
      *done += static_cast<unsigned>(whole);
      this->rows += whole;
      if (r) return r;
    }
    return FLT_OK;
  }
  // Rows without pad bytes are read straight into the caller's rows.
  const uint64_t batch = direct ? count : std::max<uint64_t>(1, kBatchBytes / lineBytes);
  if (!direct) buffer.resize(std::min<uint64_t>(batch, count) * lineBytes);
  while (*done < count) {
    const uint64_t want = std::min<uint64_t>(batch, count - *done);
    uint8_t* first = rows + *done * packedBytes;
    uint8_t* to = direct ? first : buffer.data();
    const uint64_t bytes = want * lineBytes;
    // Small requests go through a large buffer, one call to the system a megabyte: below some tens
    // of kilobytes a call costs more than copying its bytes once more.
    const int64_t got = bytes < kSmallRead ? reader->Read(to, bytes) : file.Read(to, bytes);
    const uint64_t whole = got > 0 ? static_cast<uint64_t>(got) / lineBytes : 0;
    for (uint64_t i = 0; i < whole && (!direct || invert || rgbOrder); ++i) {
      uint8_t* row = first + i * packedBytes;
      if (!direct) std::memcpy(row, buffer.data() + i * lineBytes, packedBytes);
      finish(row);
    }
    *done += static_cast<unsigned>(whole);
    this->rows += whole;
    if (whole < want) return FLT_ERR_READ;
  }
  return FLT_OK;
}

// Writes what the rows produced, within the size the format allows.
int SunInstance::Flush(std::vector<uint8_t>& bytes) {
  if (bytes.empty()) return FLT_OK;
  if (dataBytes + bytes.size() > kDataLimit) return FLT_ERR_4GB;
  if (!out.Out().Write(bytes.data(), bytes.size())) return FLT_ERR_DATA_WRITE;
  dataBytes += bytes.size();
  bytes.clear();
  return FLT_OK;
}

int SunInstance::WriteBatch() {
  // The rows that keep the data within the size the format allows, with the code of the run they
  // leave open: the rows taken can always be completed.
  size_t fit = marks.size() - 1;
  while (fit > 0 && dataBytes + marks[fit].end + marks[fit].encoder.PendingBytes() > kDataLimit) --fit;
  const size_t n = marks[fit].end;
  if (n > 0 && !out.Out().Write(coded.data(), n)) return FLT_ERR_DATA_WRITE;
  dataBytes += n;
  batchRows = static_cast<unsigned>(fit);
  if (fit + 1 == marks.size()) return FLT_OK;
  // The refused rows leave no trace in the runs either.
  encoder = marks[fit].encoder;
  return FLT_ERR_4GB;
}

int SunInstance::Write(const uint8_t* rows, unsigned count, unsigned* done) {
  const uint64_t packedBytes = packed();
  auto startBatch = [&] {
    coded.clear();
    marks.assign(1, Mark{0, encoder});
  };
  startBatch();
  for (unsigned i = 0; i < count; ++i) {
    const uint8_t* row = rows + i * packedBytes;
    if (encoded()) {
      encoder.Add(row, packedBytes, &coded);
      if (lineBytes > packedBytes) {
        const std::vector<uint8_t> pad(lineBytes - packedBytes, row[packedBytes - 1]);
        encoder.Add(pad.data(), pad.size(), &coded);
      }
    } else {
      coded.insert(coded.end(), row, row + packedBytes);
      coded.insert(coded.end(), lineBytes - packedBytes, row[packedBytes - 1]);
    }
    marks.push_back(Mark{coded.size(), encoder});
    if (coded.size() >= kBatchBytes || i + 1 == count) {
      batchRows = 0;
      const int r = WriteBatch();
      *done += batchRows;
      if (r) {
        this->rows += *done;
        return r;
      }
      startBatch();
    }
  }
  this->rows += *done;
  if (encoded() && this->rows >= info.height) return FlushRun();
  return FLT_OK;
}

int SunInstance::FlushRun() {
  // A run that cannot be stored stays open: the commit tries it again rather than leave a file
  // whose last rows are missing.
  const SunRunEncoder kept = encoder;
  coded.clear();
  encoder.Flush(&coded);
  const int r = Flush(coded);
  if (r) encoder = kept;
  return r;
}

int SunInstance::Commit() {
  if (encoded())
    if (int r = FlushRun()) return r;
  const uint32_t bits = info.bitCount;
  const uint32_t mapLength = bits == 1 ? 6 : bits == 8 ? 768 : 0;
  std::vector<uint8_t> head(kHeaderSize + mapLength);
  const uint32_t words[8] = {kMagic, info.width, static_cast<uint32_t>(rows), bits, static_cast<uint32_t>(dataBytes),
                             encoded() ? kByteEncoded : kStandard, mapLength ? 1u : 0u, mapLength};
  for (int i = 0; i < 8; ++i) plat::WriteBE32(&head[4 * i], words[i]);
  uint8_t* map = head.data() + kHeaderSize;
  if (bits == 1) {
    const uint8_t whiteBlack[6] = {0xFF, 0x00, 0xFF, 0x00, 0xFF, 0x00};
    std::memcpy(map, whiteBlack, 6);
  } else if (bits == 8) {
    for (int i = 0; i < 256; ++i) {
      map[i] = info.palette[i].red;
      map[256 + i] = info.palette[i].green;
      map[512 + i] = info.palette[i].blue;
    }
  }
  if (!out.Out().Seek(0) || !out.Out().Write(head.data(), head.size())) return FLT_ERR_HEADER;
  return out.Commit() ? FLT_OK : FLT_ERR_OPEN;
}

}  // namespace
}  // namespace flt

FLT_DEFINE_FILTER_EXPORTS(flt::SunInstance, flt::SunReadHeader)
