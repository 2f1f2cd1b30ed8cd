#pragma once
// Rows that cross the interface bottom row first (FLT_BOTTOM_UP) for formats that store the top row
// first. Reading decodes the page once, top row first, into a row store and hands the rows out from
// its end; writing keeps the rows in a row store and gives them to the format top row first when
// the page ends. The store is a work file, so a page of any size costs a bounded amount of memory.
//
// A format's instance opts in with a member `BottomUpRows bottomUp;` (see FilterExports): its Read
// and Write then always see the rows top row first, and its `rows` counter counts the rows that
// crossed the interface.

#include <cstdint>
#include <functional>

#include "filters/common/File.h"
#include "filters/include/imgfilter.h"
#include "platform/core/TempFile.h"

namespace flt {

// A work file for rows beside `path` (in the temporary folder when `path` is empty or has no
// folder), removed with *owner; *file gets a descriptor of its own.
bool CreateRowStore(const char* path, plat::TempFile* owner, File* file);

class BottomUpRows {
 public:
  // Rows of `count` top-down rows: (rows, count, done) -> code, as the format's Read and Write.
  using ReadFn = std::function<int(uint8_t*, unsigned, unsigned*)>;
  using WriteFn = std::function<int(const uint8_t*, unsigned, unsigned*)>;

  template <class Inst>
  int Read(Inst& inst, uint8_t* rows, unsigned count, unsigned* done) {
    if (!filled_) {
      filled_ = true;
      error_ = Fill(RowBytes(inst.info), inst.info.height, [&](uint8_t* r, unsigned n, unsigned* d) { return inst.Read(r, n, d); });
      inst.rows = 0;
    }
    if (error_) return error_;
    return Deliver(rows, count, done, RowBytes(inst.info), inst.info.height, &inst.rows);
  }

  template <class Inst>
  int Write(Inst& inst, const uint8_t* rows, unsigned count, unsigned* done) {
    if (int r = Append(inst.info.path, rows, count, RowBytes(inst.info))) return r;
    inst.rows += count;
    *done = count;
    return FLT_OK;
  }

  // Ends a page written bottom row first: its rows go to the format top row first, and `rows`
  // counts them again as the format takes them. Nothing to do for a page written in order.
  template <class Inst>
  int Finish(Inst& inst) {
    if (!(inst.info.flags & FLT_BOTTOM_UP)) return FLT_OK;
    const uint64_t stored = inst.rows;
    inst.rows = 0;
    const int r = Drain(RowBytes(inst.info), stored, [&](const uint8_t* p, unsigned n, unsigned* d) { return inst.Write(p, n, d); });
    Reset();
    return r;
  }

  // Forgets the page (the next page starts afresh).
  void Reset();

  static uint64_t RowBytes(const FltFileInfo& info) { return (uint64_t{info.bitCount} * info.width + 7) / 8; }

 private:
  int Fill(uint64_t rowBytes, uint64_t height, const ReadFn& read);
  int Deliver(uint8_t* rows, unsigned count, unsigned* done, uint64_t rowBytes, uint64_t height, uint64_t* delivered);
  int Append(const char* beside, const uint8_t* rows, unsigned count, uint64_t rowBytes);
  int Drain(uint64_t rowBytes, uint64_t stored, const WriteFn& write);

  plat::TempFile owner_;
  File store_;
  bool filled_ = false;
  int error_ = FLT_OK;
};

}  // namespace flt
