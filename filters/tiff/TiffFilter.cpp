// The six exports of imgfilter_tiff.so: single- and multi-page TIFF, uncompressed, PackBits,
// modified Huffman, T.4 one-dimensional, Group 4 and old-style JPEG, in both byte orders.

#include "filters/tiff/TiffInstance.h"

namespace {

using Exports = flt::FilterExports<flt::TiffInstance>;

// On reading, next->page comes in as the page before the wanted one, since TiffNewReadPage adds
// one; on writing it is set from the instance.
int NewPage(FLTHANDLE handle, FltFileInfo* next) {
  if (!handle || !next || !flt::RecordSizeOk(next)) return FLT_ERR_PARAM;
  auto* inst = flt::InstanceOf<flt::TiffInstance>(handle, flt::TiffInstance::kKind);
  // Stays the answer for a handle of another kind or for flags that differ from the open file's.
  int result = FLT_ERR_PARAM;
  if (inst && !inst->HasFile()) result = FLT_ERR_OPEN;
  else if (inst && next->flags == inst->info.flags)
    result = flt::Guarded([&] { return inst->writing ? TiffNewWritePage(*inst, next) : TiffNewReadPage(*inst, next); });
  // Replaces whatever the page functions left in the record, so it agrees with the return value.
  next->error = result;
  return result;
}

}  // namespace

extern "C" {
FLT_EXPORT int FltGetFileInfo(FltFileInfo* info) { return flt::TiffGetFileInfo(info); }
FLT_EXPORT FLTHANDLE FltOpenFile(FltFileInfo* info) { return Exports::Open(info); }
// Asking past the last row is no error: with 10 rows left, a count of 16 is cut to 10.
FLT_EXPORT int FltReadFile(FLTHANDLE handle, uint8_t* rows, unsigned count, unsigned* done) {
  return Exports::Read(handle, rows, count, done);
}
FLT_EXPORT int FltWriteFile(FLTHANDLE handle, const uint8_t* rows, unsigned count, unsigned* done) {
  return Exports::Write(handle, rows, count, done);
}
FLT_EXPORT int FltNewPage(FLTHANDLE handle, FltFileInfo* next) { return NewPage(handle, next); }
// The last page's IFD is written only in TiffCommit, through EndPage.
FLT_EXPORT int FltCloseFile(FLTHANDLE handle, int commit) { return Exports::Close(handle, commit); }
}
