#pragma once
// The record behind a filter handle, shared by the dispatcher and the format filters only. The format
// filter that creates it derives its own instance from it; the dispatcher writes `filterModule` and
// the entry points and nothing else.

#include <cstdint>

#include "filters/include/imgfilter.h"

using FltOpenFn = FLTHANDLE (*)(FltFileInfo*);
using FltCloseFn = int (*)(FLTHANDLE, int);
using FltNewPageFn = int (*)(FLTHANDLE, FltFileInfo*);
using FltReadFn = int (*)(FLTHANDLE, uint8_t*, unsigned, unsigned*);
using FltWriteFn = int (*)(FLTHANDLE, const uint8_t*, unsigned, unsigned*);

struct FltInstance {
  explicit FltInstance(uint32_t kind) : kind(kind) {}
  FltInstance(const FltInstance&) = delete;
  FltInstance& operator=(const FltInstance&) = delete;

  // Which filter made the instance, so that a filter refuses a handle of another.
  const uint32_t kind;
  // The caller's record as accepted at open.
  FltFileInfo info{};
  // Bytes of one row as the format stores it.
  uint64_t lineBytes = 0;
  // A write instance (FLT_WRITE at open) or a read instance, for its whole life.
  bool writing = false;
  // Rows of the page read or written so far.
  uint64_t rows = 0;

  // Written by the dispatcher after the filter's FltOpenFile succeeded.
  void* filterModule = nullptr;
  FltOpenFn pfnOpen = nullptr;
  FltCloseFn pfnClose = nullptr;
  FltNewPageFn pfnNewPage = nullptr;
  FltReadFn pfnRead = nullptr;
  FltWriteFn pfnWrite = nullptr;
};
