// Reading JPEG files: the header at open, then rows as the decoder delivers them, a strip at a time.

#include "filters/jpeg/JpegInstance.h"

namespace flt {

bool JpegFilterReadHeader(FltFileInfo* info, JpegInstance& inst) {
  if (!jpeg::JpegReadHeader(info, inst.decoder, inst.source)) return false;
  inst.lineBytes = inst.decoder.lineBytes;
  return true;
}

FLTHANDLE JpegOpenRead(FltFileInfo* info) {
  auto inst = std::make_unique<JpegInstance>();
  if (!inst->file.OpenRead(info->path)) return Refuse(info, FLT_ERR_OPEN);
  ResetForReading(info);
  if (!JpegFilterReadHeader(info, *inst)) return nullptr;
  if (int r = jpeg::JpegSetupDecoder(inst->decoder)) return Refuse(info, r);
  inst->info = LoadRecord(info);
  info->error = FLT_OK;
  return inst.release();
}

int JpegRead(JpegInstance& inst, uint8_t* rows, unsigned count, unsigned* done) {
  const uint64_t left = inst.info.height - inst.rows;
  if (count > left) count = static_cast<unsigned>(left);
  // Rows decoded before a fault are the caller's: `done` and the row count say how far it got.
  for (unsigned i = 0; i < count; ++i) {
    if (int r = jpeg::JpegDecodeRow(inst.decoder, rows + i * inst.lineBytes)) return r;
    ++*done;
    ++inst.rows;
  }
  return FLT_OK;
}

}  // namespace flt
