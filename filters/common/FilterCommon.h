#pragma once
// What every format filter shares: the record rules, the common FltGetFileInfo around a format's
// header reader, the FltNewPage of single-page formats, and the guard that keeps exceptions inside.

#include <cstring>
#include <exception>
#include <memory>
#include <new>

#include "filters/FltInstance.h"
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
// a 1418-byte record ends before them.
inline void ResetForReading(FltFileInfo* info) {
  info->size = FLT_INFO_SIZE;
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
    return readHeader(info, *inst) ? FLT_OK : info->error;
  });
  info->error = result;
  return result;
}

inline int SinglePageNewPage(FLTHANDLE handle, FltFileInfo* next) { return handle && next ? FLT_OK : FLT_ERR_PARAM; }

}  // namespace flt
