// The six exports of imgfilter_cals.so: CALS raster type 1, one Group 4 coded page (type 7).

#include <algorithm>

#include "filters/cals/CalsInstance.h"

namespace flt {
namespace {

constexpr uint32_t kReadBuffer = 65536;

FLTHANDLE Refuse(FltFileInfo* info, int code) {
  info->error = code;
  return nullptr;
}

FLTHANDLE OpenWrite(FltFileInfo* info) {
  if (info->type != FLT_TYPE_CALS || info->width == 0 || info->height == 0) return Refuse(info, FLT_ERR_PARAM);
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

FLTHANDLE OpenRead(FltFileInfo* info) {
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

// Ends the data once: after the last row, or with the last row that was written whole.
int EndData(CalsInstance& inst, bool afterFailedRow) {
  if (inst.dataEnded) return FLT_OK;
  inst.dataEnded = true;
  return inst.encoder->End(*inst.sink, afterFailedRow);
}

int Read(CalsInstance& inst, uint8_t* rows, unsigned count, unsigned* done) {
  const uint64_t left = inst.info.height - inst.rowsRead;
  if (count > left) count = static_cast<unsigned>(left);
  const uint64_t group = std::max<uint64_t>(1, kReadBuffer / inst.lineBytes);
  while (*done < count) {
    const uint32_t n = static_cast<uint32_t>(std::min<uint64_t>(group, count - *done));
    if (int r = inst.decoder->DecodeRows(rows + *done * inst.lineBytes, n)) return r;
    *done += n;
    inst.rowsRead += n;
  }
  return FLT_OK;
}

int Write(CalsInstance& inst, const uint8_t* rows, unsigned count, unsigned* done) {
  for (unsigned i = 0; i < count; ++i) {
    if (int r = inst.encoder->EncodeRow(rows + i * inst.lineBytes, *inst.sink)) {
      inst.rowsWritten += *done;
      EndData(inst, true);
      return r;
    }
    ++*done;
  }
  inst.rowsWritten += *done;
  return inst.rowsWritten >= inst.info.height ? EndData(inst, false) : FLT_OK;
}

int Commit(CalsInstance& inst) {
  if (inst.rowsWritten < inst.info.height)
    if (int r = EndData(inst, false)) return r;
  if (!CalsWriteHeader(inst)) return FLT_ERR_HEADER;
  return inst.out.Commit() ? FLT_OK : FLT_ERR_OPEN;
}

}  // namespace
}  // namespace flt

using flt::CalsInstance;

extern "C" {

FLT_EXPORT int FltGetFileInfo(FltFileInfo* info) {
  return flt::CommonGetFileInfo<CalsInstance>(info, flt::CalsReadHeader);
}

FLT_EXPORT FLTHANDLE FltOpenFile(FltFileInfo* info) {
  if (!info) return nullptr;
  if (!flt::RecordSizeOk(info) || !flt::PathOk(info)) return flt::Refuse(info, FLT_ERR_PARAM);
  FLTHANDLE handle = nullptr;
  int r = flt::Guarded([&]() -> int {
    handle = (info->flags & FLT_WRITE) ? flt::OpenWrite(info) : flt::OpenRead(info);
    return handle ? FLT_OK : info->error;
  });
  if (!handle) info->error = r;
  return handle;
}

FLT_EXPORT int FltReadFile(FLTHANDLE handle, uint8_t* rows, unsigned count, unsigned* done) {
  if (!done) return FLT_ERR_PARAM;
  *done = 0;
  auto* inst = flt::InstanceOf<CalsInstance>(handle, flt::kKindCals);
  if (!inst) return FLT_ERR_PARAM;
  if (!inst->writing && !inst->file.IsOpen()) return FLT_ERR_OPEN;
  if (inst->writing || !rows) return FLT_ERR_PARAM;
  if (inst->rowsRead >= inst->info.height) return FLT_ERR_READ;
  if (count == 0) return FLT_OK;
  return flt::Guarded([&] { return flt::Read(*inst, rows, count, done); });
}

FLT_EXPORT int FltWriteFile(FLTHANDLE handle, const uint8_t* rows, unsigned count, unsigned* done) {
  if (!done) return FLT_ERR_PARAM;
  *done = 0;
  auto* inst = flt::InstanceOf<CalsInstance>(handle, flt::kKindCals);
  if (!inst) return FLT_ERR_PARAM;
  if (inst->writing && !inst->out.IsOpen()) return FLT_ERR_OPEN;
  if (!inst->writing || !rows) return FLT_ERR_PARAM;
  // Rows after the end of the data would follow the end-of-facsimile block.
  if (inst->rowsWritten >= inst->info.height || inst->dataEnded) return FLT_ERR_WRITE;
  if (count == 0) return FLT_OK;
  return flt::Guarded([&] { return flt::Write(*inst, rows, count, done); });
}

FLT_EXPORT int FltNewPage(FLTHANDLE handle, FltFileInfo* next) { return flt::SinglePageNewPage(handle, next); }

FLT_EXPORT int FltCloseFile(FLTHANDLE handle, int commit) {
  auto* inst = flt::InstanceOf<CalsInstance>(handle, flt::kKindCals);
  if (!inst) return FLT_ERR_PARAM;
  std::unique_ptr<CalsInstance> owned(inst);
  if (!inst->writing) return inst->file.IsOpen() ? FLT_OK : FLT_ERR_OPEN;
  if (!inst->out.IsOpen()) return FLT_ERR_OPEN;
  if (!commit) return FLT_OK;
  return flt::Guarded([&] { return flt::Commit(*inst); });
}

}  // extern "C"
