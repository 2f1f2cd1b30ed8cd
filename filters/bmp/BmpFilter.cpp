// The six exports of imgfilter_bmp.so: Windows bitmaps, uncompressed (type 0) and RLE8 (type 34).

#include "filters/bmp/BmpInstance.h"

using flt::BmpInstance;

extern "C" {

FLT_EXPORT int FltGetFileInfo(FltFileInfo* info) { return flt::CommonGetFileInfo<BmpInstance>(info, flt::BmpReadHeader); }

FLT_EXPORT FLTHANDLE FltOpenFile(FltFileInfo* info) {
  if (!info) return nullptr;
  if (!flt::RecordSizeOk(info) || !flt::PathOk(info)) {
    info->error = FLT_ERR_PARAM;
    return nullptr;
  }
  FLTHANDLE handle = nullptr;
  int r = flt::Guarded([&]() -> int {
    handle = (info->flags & FLT_WRITE) ? flt::BmpOpenWrite(info) : flt::BmpOpenRead(info);
    return handle ? FLT_OK : info->error;
  });
  if (!handle) info->error = r;
  return handle;
}

FLT_EXPORT int FltReadFile(FLTHANDLE handle, uint8_t* rows, unsigned count, unsigned* done) {
  if (!done) return FLT_ERR_PARAM;
  *done = 0;
  auto* inst = flt::InstanceOf<BmpInstance>(handle, flt::kKindBmp);
  if (!inst) return FLT_ERR_PARAM;
  if (!inst->writing && !inst->file.IsOpen()) return FLT_ERR_OPEN;
  if (inst->writing || !rows) return FLT_ERR_PARAM;
  if (inst->rows >= inst->info.height) return FLT_ERR_READ;
  if (count == 0) return FLT_OK;
  return flt::Guarded([&] { return flt::BmpRead(*inst, rows, count, done); });
}

FLT_EXPORT int FltWriteFile(FLTHANDLE handle, const uint8_t* rows, unsigned count, unsigned* done) {
  if (!done) return FLT_ERR_PARAM;
  *done = 0;
  auto* inst = flt::InstanceOf<BmpInstance>(handle, flt::kKindBmp);
  if (!inst) return FLT_ERR_PARAM;
  if (count == 0) return FLT_OK;
  if (inst->writing && !inst->out.IsOpen()) return FLT_ERR_OPEN;
  if (!inst->writing || !rows) return FLT_ERR_PARAM;
  if (inst->rows >= inst->info.height) return FLT_ERR_WRITE;
  return flt::Guarded([&] { return flt::BmpWrite(*inst, rows, count, done); });
}

FLT_EXPORT int FltNewPage(FLTHANDLE handle, FltFileInfo* next) { return flt::SinglePageNewPage(handle, next); }

FLT_EXPORT int FltCloseFile(FLTHANDLE handle, int commit) {
  auto* inst = flt::InstanceOf<BmpInstance>(handle, flt::kKindBmp);
  if (!inst) return FLT_ERR_PARAM;
  std::unique_ptr<BmpInstance> owned(inst);
  if (!inst->writing) return inst->file.IsOpen() ? FLT_OK : FLT_ERR_OPEN;
  if (!inst->out.IsOpen()) return FLT_ERR_OPEN;
  if (!commit) return FLT_OK;  // the output goes with the instance; an old file stays
  return flt::Guarded([&] { return flt::BmpCommit(*inst); });
}

}  // extern "C"
