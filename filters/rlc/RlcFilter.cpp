// imgfilter_rlc.so: the CAD-overlay run-length raster (type 1), one bilevel page stored as lists of
// black runs. Numbers are 16-bit big-endian; a run's positions count from the right edge.

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "filters/common/BufferedReader.h"
#include "filters/common/FilterCommon.h"
#include "filters/common/OutputFile.h"
#include "filters/rlc/RlcRows.h"
#include "platform/core/ByteOrder.h"

namespace flt {
namespace {

constexpr uint32_t kReadBuffer = 65536;

struct RlcInstance;
FLTHANDLE RlcOpenRead(FltFileInfo* info);
FLTHANDLE RlcOpenWrite(FltFileInfo* info);

struct RlcInstance : FltInstance {
  static constexpr uint32_t kKind = 0x524C4331;  // "RLC1"
  RlcInstance() : FltInstance(kKind) {}

  static FLTHANDLE OpenRead(FltFileInfo* info) { return RlcOpenRead(info); }
  static FLTHANDLE OpenWrite(FltFileInfo* info) { return RlcOpenWrite(info); }
  bool HasFile() const { return writing ? out.IsOpen() : file.IsOpen(); }
  int Read(uint8_t* rows, unsigned count, unsigned* done);
  int Write(const uint8_t* rows, unsigned count, unsigned* done);
  int Commit();
  // The header counts the rows in 16 bits: more would wrap it and leave the file unreadable, so a
  // call that would pass them is refused whole.
  int Admit(unsigned count) const { return rows + count > kRlcMaxSide ? FLT_ERR_SIZE_RLC : FLT_OK; }

  BottomUpRows bottomUp;
  File file;
  // Holds a pointer to `file`, so it is declared after it and destroyed before it.
  std::unique_ptr<BufferedReader> reader;
  OutputFile out;
  uint64_t dataBytes = 0;
  std::vector<uint8_t> record;
};

// Height comes before width: 00 02 00 0A is two rows of ten pixels, with lineBytes (10 + 7) / 8 =
// 2. A zero side is refused, so later code can count on at least one row and one byte per row.
bool RlcReadHeader(FltFileInfo* info, RlcInstance& inst) {
  uint8_t h[4];
  if (!inst.file.ReadExact(h, 4)) return Fail(info, FLT_ERR_READ);
  const uint32_t height = plat::ReadBE16(h), width = plat::ReadBE16(h + 2);
  if (width == 0 || height == 0) return Fail(info, FLT_ERR_HEADER);
  info->width = width;
  info->height = height;
  info->type = FLT_TYPE_RLC;
  info->pageCount = 1;
  inst.lineBytes = (width + 7) / 8;
  return true;
}

FLTHANDLE RlcOpenRead(FltFileInfo* info) {
  auto inst = std::make_unique<RlcInstance>();
  if (!inst->file.OpenRead(info->path)) return Refuse(info, FLT_ERR_OPEN);
  ResetForReading(info);
  if (!RlcReadHeader(info, *inst)) return nullptr;
  // Made only after the header took its four bytes straight from the file, so the buffered stream
  // begins at the first row record.
  inst->reader = std::make_unique<BufferedReader>(&inst->file, kReadBuffer);
  inst->info = LoadRecord(info);
  info->error = FLT_OK;
  return inst.release();
}

FLTHANDLE RlcOpenWrite(FltFileInfo* info) {
  if (info->type != FLT_TYPE_RLC || info->width == 0 || info->height == 0) return Refuse(info, FLT_ERR_PARAM);
  // The runs are of black pixels: the first bytes of deeper rows would be stored as stripes.
  if (info->bitCount != 1) return Refuse(info, FLT_ERR_PARAM);
  // Run positions go up to the width itself, so the width must fit a 16-bit word in the records as
  // well as in the header.
  if (info->width > kRlcMaxSide || info->height > kRlcMaxSide) return Refuse(info, FLT_ERR_SIZE_RLC);
  auto inst = std::make_unique<RlcInstance>();
  inst->writing = true;
  if (!inst->out.Create(info->path)) return Refuse(info, FLT_ERR_OPEN);
  info->page = 1;
  info->pageCount = 0;
  inst->lineBytes = (uint64_t{info->width} + 7) / 8;
  // Leaves room for the header, which Commit fills in once the number of rows is known.
  if (!inst->out.Out().Seek(4)) return Refuse(info, FLT_ERR_WRITE);
  inst->info = LoadRecord(info);
  info->error = FLT_OK;
  return inst.release();
}

int RlcInstance::Read(uint8_t* rows, unsigned count, unsigned* done) {
  // Asking past the last row is no error: the count is cut to the rows left, and *done tells the
  // caller how many came. The parameter hides the member `rows`, hence `this->rows`.
  count = static_cast<unsigned>(std::min<uint64_t>(count, info.height - this->rows));
  // Both counters move only after a row decoded whole, so on an error *done leaves out the broken
  // row.
  for (; *done < count; ++*done, ++this->rows)
    if (int r = RlcDecodeRow(*reader, info.width, rows + *done * lineBytes)) return r;
  return FLT_OK;
}

// Each row becomes one record of its own, with no run carried into the next. *done must be 0 on
// entry, because the failure path adds it to the instance's row count.
int RlcInstance::Write(const uint8_t* rows, unsigned count, unsigned* done) {
  for (unsigned i = 0; i < count; ++i) {
    RlcEncodeRow(rows + i * lineBytes, info.width, &record);
    if (!out.Out().Write(record.data(), record.size())) {
      this->rows += *done;
      return FLT_ERR_DATA_WRITE;
    }
    dataBytes += record.size();
    ++*done;
  }
  this->rows += count;
  return FLT_OK;
}

int RlcInstance::Commit() {
  uint8_t h[4];
  // The count of rows written, not info.height, so a page ended early still has a header that
  // matches its records. The cast keeps the value only up to kRlcMaxSide, the bound Admit checks.
  plat::WriteBE16(h, static_cast<uint16_t>(rows));
  plat::WriteBE16(h + 2, static_cast<uint16_t>(info.width));
  if (!out.Out().Seek(0) || !out.Out().Write(h, 4)) return FLT_ERR_HEADER;
  return out.Commit() ? FLT_OK : FLT_ERR_OPEN;
}

}  // namespace
}  // namespace flt

FLT_DEFINE_FILTER_EXPORTS(flt::RlcInstance, flt::RlcReadHeader)
