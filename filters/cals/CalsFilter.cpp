// The six exports of imgfilter_cals.so: CALS raster type 1, one Group 4 coded page (type 7).

#include <algorithm>

#include "filters/cals/CalsInstance.h"

namespace flt {
namespace {

constexpr uint32_t kReadBuffer = 65536;

}  // namespace

FLTHANDLE CalsOpenWrite(FltFileInfo* info) {
  if (info->type != FLT_TYPE_CALS || info->width == 0 || info->height == 0) return Refuse(info, FLT_ERR_PARAM);
  // The data are bilevel: deeper rows would be coded as garbage.
  if (info->bitCount != 1) return Refuse(info, FLT_ERR_PARAM);
  auto inst = std::make_unique<CalsInstance>();
  inst->writing = true;
  if (!inst->out.Create(info->path)) return Refuse(info, FLT_ERR_OPEN);
  info->page = 1;
  info->pageCount = 0;
  inst->lineBytes = (uint64_t{info->width} + 7) / 8;
  if (!inst->out.Out().Seek(kCalsHeaderSize)) return Refuse(info, FLT_ERR_WRITE);
  inst->sink = std::make_unique<FileSink>(&inst->out.Out());
  inst->encoder = std::make_unique<G4Encoder>(info->width);
  inst->info = LoadRecord(info);
  info->error = FLT_OK;
  return inst.release();
}

FLTHANDLE CalsOpenRead(FltFileInfo* info) {
  auto inst = std::make_unique<CalsInstance>();
  if (!inst->file.OpenRead(info->path)) return Refuse(info, FLT_ERR_OPEN);
  ResetForReading(info);
  if (!CalsReadHeader(info, *inst)) return nullptr;
  inst->reader = std::make_unique<BufferedReader>(&inst->file, kReadBuffer);
  inst->decoder = std::make_unique<G4Decoder>(info->width, inst->reader.get());
  inst->info = LoadRecord(info);
  info->error = FLT_OK;
  return inst.release();
}

namespace {

// Ends the data once: after the last row, or with the last row that was written whole.
int EndData(CalsInstance& inst, bool afterFailedRow) {
  if (inst.dataEnded) return FLT_OK;
  inst.dataEnded = true;
  return inst.encoder->End(*inst.sink, afterFailedRow);
}

}  // namespace

int CalsRead(CalsInstance& inst, uint8_t* rows, unsigned count, unsigned* done) {
  const uint64_t left = inst.info.height - inst.rows;
  if (count > left) count = static_cast<unsigned>(left);
  const uint64_t group = std::max<uint64_t>(1, kReadBuffer / inst.lineBytes);
  while (*done < count) {
    const uint32_t n = static_cast<uint32_t>(std::min<uint64_t>(group, count - *done));
    if (int r = inst.decoder->DecodeRows(rows + *done * inst.lineBytes, n)) return r;
    *done += n;
    inst.rows += n;
  }
  return FLT_OK;
}

int CalsWrite(CalsInstance& inst, const uint8_t* rows, unsigned count, unsigned* done) {
  // Rows after the end of the data would follow the end-of-facsimile block.
  if (inst.dataEnded) return FLT_ERR_WRITE;
  for (unsigned i = 0; i < count; ++i) {
    if (int r = inst.encoder->EncodeRow(rows + i * inst.lineBytes, *inst.sink)) {
      inst.rows += *done;
      EndData(inst, true);
      return r;
    }
    ++*done;
  }
  inst.rows += *done;
  return inst.rows >= inst.info.height ? EndData(inst, false) : FLT_OK;
}

int CalsCommit(CalsInstance& inst) {
  if (inst.rows < inst.info.height)
    if (int r = EndData(inst, false)) return r;
  if (!CalsWriteHeader(inst)) return FLT_ERR_HEADER;
  return inst.out.Commit() ? FLT_OK : FLT_ERR_OPEN;
}

}  // namespace flt

FLT_DEFINE_FILTER_EXPORTS(flt::CalsInstance, flt::CalsReadHeader)
