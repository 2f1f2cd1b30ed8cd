// Writing JPEG files: room for the fixed-size header is left at the start, rows are coded as they
// come, and the header, which carries the rows actually coded, is written at commit.

#include "filters/jpeg/JpegInstance.h"

namespace flt {

FLTHANDLE JpegOpenWrite(FltFileInfo* info) {
  if (info->type != FLT_TYPE_JPEG || info->width == 0 || info->height == 0 ||
      (info->bitCount != 8 && info->bitCount != 24))
    return Refuse(info, FLT_ERR_PARAM);
  if (info->width > jpeg::kMaxJpegDimension || info->height > jpeg::kMaxJpegDimension)
    return Refuse(info, FLT_ERR_TOO_LARGE);

  auto inst = std::make_unique<JpegInstance>();
  inst->writing = true;
  if (!inst->out.Create(info->path)) return Refuse(info, FLT_ERR_OPEN);
  info->page = 1;
  info->pageCount = 0;
  inst->info = LoadRecord(info);
  // A record that ends before jpegQuality has been given 75 by LoadRecord.
  const int quality = inst->info.jpegQuality;
  if (quality < 1 || quality > 100) return Refuse(info, FLT_ERR_PARAM);
  if (int r = jpeg::JpegSetupEncoder(inst->encoder, inst->info, inst->sink, quality)) return Refuse(info, r);
  inst->lineBytes = inst->encoder.lineBytes;
  if (!inst->out.Out().Seek(static_cast<uint64_t>(inst->encoder.headerSize))) return Refuse(info, FLT_ERR_WRITE);
  info->error = FLT_OK;
  return inst.release();
}

int JpegWrite(JpegInstance& inst, const uint8_t* rows, unsigned count, unsigned* done) {
  // Every row of the call is coded, even past `height`: the header declares the rows received.
  const int r = jpeg::JpegEncodeRows(inst.encoder, rows, count, done);
  inst.rows += *done;
  return r;
}

int JpegCommit(JpegInstance& inst) {
  if (int r = jpeg::JpegEncodeRows(inst.encoder, nullptr, 0, nullptr)) return r;
  if (!inst.out.Out().Seek(0) || !jpeg::WriteJpegHeader(inst.encoder)) return FLT_ERR_HEADER;
  return inst.out.Commit() ? FLT_OK : FLT_ERR_OPEN;
}

}  // namespace flt
