// The six exports of imgfilter_pdf.so: multi-page PDF documents (type 39), written only. The
// library keeps one document at a time; callers use it from one thread.

#include <memory>

#include "filters/common/FilterCommon.h"
#include "filters/pdf/PdfFile.h"

namespace flt {
namespace {

// Holds a plain pointer because the document is owned by Document(), not by the handle.
struct PdfInstance : FltInstance {
  static constexpr uint32_t kKind = 0x50444631;  // "PDF1"
  PdfInstance() : FltInstance(kKind) {}
  // The document this handle writes; null once it has lost it.
  CPDFFile* file = nullptr;
};

// The one owner of the open document, built on first use. A null pointer means the library is free
// for another Open.
std::unique_ptr<CPDFFile>& Document() {
  static std::unique_ptr<CPDFFile> document;
  return document;
}

// The record size is tested first, before other fields are read. The document is stored only after
// the file has opened and the instance is filled, so a failure or exception on the way leaves the
// slot empty for the next attempt.
FLTHANDLE Open(FltFileInfo* info) {
  if (!info) return nullptr;
  if (!RecordSizeOk(info) || !(info->flags & FLT_WRITE) || info->type != FLT_TYPE_PDF || info->width == 0 ||
      info->height == 0 || !PathOk(info))
    return Refuse(info, FLT_ERR_PARAM);
  auto& document = Document();
  if (document) return Refuse(info, FLT_ERR_OPEN);
  auto file = std::make_unique<CPDFFile>();
  if (int r = file->Open(info)) return Refuse(info, r);
  auto inst = std::make_unique<PdfInstance>();
  inst->writing = true;
  inst->file = file.get();
  inst->info = LoadRecord(info);
  document = std::move(file);
  info->error = FLT_OK;
  return inst.release();
}

PdfInstance* Instance(FLTHANDLE handle) { return InstanceOf<PdfInstance>(handle, PdfInstance::kKind); }

// The count is zeroed before the other tests, so a refused call reports no rows. The handle must
// also belong to the current document; otherwise nothing is written.
int Write(FLTHANDLE handle, const uint8_t* rows, unsigned count, unsigned* done) {
  if (!done) return FLT_ERR_PARAM;
  *done = 0;
  if (!Document()) return FLT_ERR_OPEN;
  PdfInstance* inst = Instance(handle);
  if (!inst) return FLT_ERR_PARAM;
  if (!inst->file || inst->file != Document().get()) return FLT_ERR_OPEN;
  if (!rows) return FLT_ERR_PARAM;
  return inst->file->WriteRows(rows, count, done);
}

// Refusals before the size test succeeds leave the record untouched; after it, the result is also
// stored in its error field. The instance takes over the new page's record only on success.
int NewPage(FLTHANDLE handle, FltFileInfo* next) {
  if (!Document()) return FLT_ERR_OPEN;
  PdfInstance* inst = Instance(handle);
  if (!inst || !next) return FLT_ERR_PARAM;
  int r = FLT_OK;
  if (!RecordSizeOk(next)) return FLT_ERR_PARAM;
  if (!inst->file || inst->file != Document().get()) r = FLT_ERR_OPEN;
  else r = inst->file->NewPage(next);
  if (r == FLT_OK) inst->info = LoadRecord(next);
  next->error = r;
  return r;
}

// Once the handle is recognised it is deleted on every path, so the caller must not use it again
// even when an error is returned.
int Close(FLTHANDLE handle, int commit) {
  PdfInstance* inst = Instance(handle);
  if (!inst) return FLT_ERR_PARAM;
  std::unique_ptr<PdfInstance> owned(inst);
  auto& document = Document();
  if (!document) return FLT_ERR_OPEN;
  if (!inst->file || inst->file != document.get()) {
    document.reset();
    return FLT_ERR_OPEN;
  }
  // Only 1 completes the document; any other value abandons it rather than leave it half-written.
  const int r = document->Close(commit == 1 ? 1 : 0);
  document.reset();
  return r;
}

// The filter cannot read.
int Unreadable() { return FLT_ERR_PARAM; }

}  // namespace
}  // namespace flt

extern "C" {
FLT_EXPORT int FltGetFileInfo(FltFileInfo*) { return flt::Unreadable(); }
FLT_EXPORT FLTHANDLE FltOpenFile(FltFileInfo* info) {
  FLTHANDLE h = nullptr;
  const int r = flt::Guarded([&] {
    h = flt::Open(info);
    // The step reports success even if Open refused, which the caller sees as a null handle. The
    // code below is therefore not zero only when Guarded itself reports a failure.
    return FLT_OK;
  });
  if (r && info) info->error = r;
  return h;
}
FLT_EXPORT int FltReadFile(FLTHANDLE, uint8_t*, unsigned, unsigned*) { return flt::Unreadable(); }
FLT_EXPORT int FltWriteFile(FLTHANDLE handle, const uint8_t* rows, unsigned count, unsigned* done) {
  return flt::Guarded([&] { return flt::Write(handle, rows, count, done); });
}
FLT_EXPORT int FltNewPage(FLTHANDLE handle, FltFileInfo* next) {
  return flt::Guarded([&] { return flt::NewPage(handle, next); });
}
FLT_EXPORT int FltCloseFile(FLTHANDLE handle, int commit) {
  return flt::Guarded([&] { return flt::Close(handle, commit); });
}
}
