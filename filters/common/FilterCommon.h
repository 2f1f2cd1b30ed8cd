#pragma once
// What every format filter shares: the record rules, the common FltGetFileInfo around a format's
// header reader, the FltNewPage of single-page formats, and the guard that keeps exceptions inside.

#include <cstring>
#include <exception>
#include <memory>
#include <new>

#include "filters/FltInstance.h"
#include "filters/common/BottomUpRows.h"
#include "filters/common/File.h"

namespace flt {

// FltInstance::kind of each filter.
enum : uint32_t { kKindBmp = 0x424D5031, kKindCals = 0x43414C31 };

inline bool RecordSizeOk(const FltFileInfo* info) { return info->size >= FLT_INFO_MIN_SIZE; }
// The path must end inside its field.
inline bool PathOk(const FltFileInfo* info) { return std::memchr(info->path, 0, sizeof info->path) != nullptr; }

// The caller's record as far as it reaches; a record without jpegQuality means 75.
inline FltFileInfo LoadRecord(const FltFileInfo* caller) {
  FltFileInfo rec{};
  std::memcpy(&rec, caller, caller->size >= FLT_INFO_SIZE ? FLT_INFO_SIZE : FLT_INFO_MIN_SIZE);
  if (caller->size < FLT_INFO_SIZE) rec.jpegQuality = 75;
  return rec;
}

// What a reader reports before the header fills it. Fields past FLT_INFO_MIN_SIZE are never written:
// a 1418-byte record ends before them. `size` becomes 1422 once the reader is done with the
// caller's record (MarkFullSize), so that nothing copies past the end of a short one.
inline void ResetForReading(FltFileInfo* info) {
  info->dpi = 0;
  info->whiteIsZero = 1;
  info->width = 0;
  info->height = 0;
  info->page = 1;
  info->pageCount = 0;
  std::memset(info->maker, 0, sizeof info->maker);
  std::memset(info->software, 0, sizeof info->software);
  std::memset(info->model, 0, sizeof info->model);
  info->bitCount = 1;
  info->colorCount = 0;
}

inline void MarkFullSize(FltFileInfo* info) { info->size = FLT_INFO_SIZE; }

// Runs a filter function; memory exhaustion becomes 104 and nothing else escapes.
template <class F>
int Guarded(F&& f) noexcept {
  try {
    return f();
  } catch (const std::bad_alloc&) {
    return FLT_ERR_MEMORY;
  } catch (...) {
    return FLT_ERR_READ;
  }
}

// The instance behind a handle, when the handle is one of this filter's.
template <class Inst>
Inst* InstanceOf(FLTHANDLE handle, uint32_t kind) {
  if (!handle || handle->kind != kind) return nullptr;
  return static_cast<Inst*>(handle);
}

// The common FltGetFileInfo: opens the file, lets the format's header reader fill the record, and
// keeps nothing open.
template <class Inst>
int CommonGetFileInfo(FltFileInfo* info, bool (*readHeader)(FltFileInfo*, Inst&)) {
  if (!info || !RecordSizeOk(info)) return FLT_ERR_PARAM;
  int result = Guarded([&]() -> int {
    if (!PathOk(info)) return FLT_ERR_PARAM;
    auto inst = std::make_unique<Inst>();
    if (!inst->file.OpenRead(info->path)) return FLT_ERR_OPEN;
    ResetForReading(info);
    bool ok = readHeader(info, *inst);
    MarkFullSize(info);
    return ok ? FLT_OK : info->error;
  });
  info->error = result;
  return result;
}

inline int SinglePageNewPage(FLTHANDLE handle, FltFileInfo* next) { return handle && next ? FLT_OK : FLT_ERR_PARAM; }

// A failed open or header: the code goes into the caller's record.
inline FLTHANDLE Refuse(FltFileInfo* info, int code) {
  info->error = code;
  return nullptr;
}
inline bool Fail(FltFileInfo* info, int code) {
  info->error = code;
  return false;
}

// An instance that turns the row order for FLT_BOTTOM_UP (a member `BottomUpRows bottomUp`).
template <class Inst>
concept TurnsRowOrder = requires(Inst& inst) { inst.bottomUp.Reset(); };
// An instance that refuses some calls before it takes any of their rows: Admit(count) -> code.
template <class Inst>
concept AdmitsRows = requires(const Inst& inst, unsigned count) { inst.Admit(count); };

// The exports of a format filter around its instance type, which provides kKind, OpenRead and
// OpenWrite (FltFileInfo* -> FLTHANDLE, code in `error` on failure), HasFile(), and the row calls
// Read, Write and Commit that run once the common checks have passed. An instance with
// `bottomUp` sees the rows of FLT_BOTTOM_UP pages top row first (BottomUpRows.h).
template <class Inst>
struct FilterExports {
  static bool BottomUp(const Inst& inst) {
    if constexpr (TurnsRowOrder<Inst>) return (inst.info.flags & FLT_BOTTOM_UP) != 0;
    return false;
  }

  static FLTHANDLE Open(FltFileInfo* info) {
    if (!info) return nullptr;
    if (!RecordSizeOk(info) || !PathOk(info)) return Refuse(info, FLT_ERR_PARAM);
    FLTHANDLE handle = nullptr;
    const bool writing = info->flags & FLT_WRITE;
    int r = Guarded([&]() -> int {
      handle = writing ? Inst::OpenWrite(info) : Inst::OpenRead(info);
      return handle ? FLT_OK : info->error;
    });
    if (!writing) MarkFullSize(info);
    if (!handle) info->error = r;
    return handle;
  }

  static int Read(FLTHANDLE handle, uint8_t* rows, unsigned count, unsigned* done) {
    Inst* inst = nullptr;
    if (int r = Begin(handle, rows, done, false, &inst)) return r;
    if (inst->rows >= inst->info.height) return FLT_ERR_READ;
    if (count == 0) return FLT_OK;
    if constexpr (TurnsRowOrder<Inst>)
      if (BottomUp(*inst)) return Guarded([&] { return inst->bottomUp.Read(*inst, rows, count, done); });
    return Guarded([&] { return inst->Read(rows, count, done); });
  }

  static int Write(FLTHANDLE handle, const uint8_t* rows, unsigned count, unsigned* done) {
    Inst* inst = nullptr;
    if (int r = Begin(handle, rows, done, true, &inst)) return r;
    if (inst->rows >= inst->info.height) return FLT_ERR_WRITE;
    if (count == 0) return FLT_OK;
    if constexpr (AdmitsRows<Inst>)
      if (int r = inst->Admit(count)) return r;
    if constexpr (TurnsRowOrder<Inst>)
      if (BottomUp(*inst)) return Guarded([&] { return inst->bottomUp.Write(*inst, rows, count, done); });
    return Guarded([&] { return inst->Write(rows, count, done); });
  }

  static int Close(FLTHANDLE handle, int commit) {
    auto* inst = InstanceOf<Inst>(handle, Inst::kKind);
    if (!inst) return FLT_ERR_PARAM;
    std::unique_ptr<Inst> owned(inst);
    if (!inst->HasFile()) return FLT_ERR_OPEN;
    // Abandoning a write drops the output with the instance; an old file stays as it was.
    if (!inst->writing || !commit) return FLT_OK;
    return Guarded([&] {
      if constexpr (TurnsRowOrder<Inst>)
        if (int r = inst->bottomUp.Finish(*inst)) return r;
      return inst->Commit();
    });
  }

 private:
  static int Begin(FLTHANDLE handle, const void* rows, unsigned* done, bool write, Inst** inst) {
    if (!done) return FLT_ERR_PARAM;
    *done = 0;
    *inst = InstanceOf<Inst>(handle, Inst::kKind);
    if (!*inst) return FLT_ERR_PARAM;
    if (!(*inst)->HasFile()) return FLT_ERR_OPEN;
    if ((*inst)->writing != write || !rows) return FLT_ERR_PARAM;
    return FLT_OK;
  }
};

}  // namespace flt

// The six exports of a single-page format filter built on FilterExports.
#define FLT_DEFINE_FILTER_EXPORTS(Inst, readHeader)                                                   \
  extern "C" {                                                                                       \
  FLT_EXPORT int FltGetFileInfo(FltFileInfo* info) { return flt::CommonGetFileInfo<Inst>(info, readHeader); } \
  FLT_EXPORT FLTHANDLE FltOpenFile(FltFileInfo* info) { return flt::FilterExports<Inst>::Open(info); } \
  FLT_EXPORT int FltReadFile(FLTHANDLE handle, uint8_t* rows, unsigned count, unsigned* done) {      \
    return flt::FilterExports<Inst>::Read(handle, rows, count, done);                                 \
  }                                                                                                  \
  FLT_EXPORT int FltWriteFile(FLTHANDLE handle, const uint8_t* rows, unsigned count, unsigned* done) { \
    return flt::FilterExports<Inst>::Write(handle, rows, count, done);                                \
  }                                                                                                  \
  FLT_EXPORT int FltNewPage(FLTHANDLE handle, FltFileInfo* next) { return flt::SinglePageNewPage(handle, next); } \
  FLT_EXPORT int FltCloseFile(FLTHANDLE handle, int commit) { return flt::FilterExports<Inst>::Close(handle, commit); } \
  }
