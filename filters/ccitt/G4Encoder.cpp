/*
 * Codes each packed row by its colour changes, measured against those of the row before. EncodeRow
 * loads the row into cur_, CodeRow puts the codes into out_, and the swap makes this row the next
 * reference. Bits short of a whole byte stay in bits_ between calls, so rows must come in page
 * order, with End last.
 */
#include "filters/ccitt/G4Encoder.h"

#include <cstdlib>
#include <utility>

#include "filters/ccitt/CcittTables.h"
#include "filters/ccitt/RunCoder.h"

namespace flt {
namespace {

// Worst case of one row: a horizontal mode with two long codes per pair of changes, passes between.
uint64_t RowBound(uint32_t width) { return (uint64_t{width} + 4) * 4 + 64; }

}  // namespace

G4Encoder::G4Encoder(uint32_t width)
    : width_(width), ref_(width), cur_(width), out_(std::make_unique_for_overwrite<uint8_t[]>(RowBound(width))) {}

void G4Encoder::CodeRow() {
  using namespace ccitt;
  const uint32_t* ref = ref_.Data();
  const uint32_t* cur = cur_.Data();
  // Left of pixel 0, so that a change at 0 still counts as after a0.
  int64_t a0 = -1;
  int colour = kWhite;
  uint32_t i = 0, j = 0;
  for (;;) {
    // The next b1 can lie one entry back: with reference changes at 9 and 10, and a1 = 8 coded
    // against 10, it is 9.
    if (j > 0) --j;
    while (ref[j] <= a0 || static_cast<int>(j & 1) != colour) ++j;
    const uint32_t b1 = ref[j], b2 = ref[j + 1];
    const uint32_t a1 = cur[i];
    if (b2 < a1) {
      bits_.Put(kPass.bits, kPass.len);
      // The colour and i stay as they are, because a1 is still to be coded.
      a0 = b2;
    } else if (int64_t d = int64_t{a1} - b1; d >= -3 && d <= 3) {
      const Code& c = kVertical[d + 3];
      bits_.Put(c.bits, c.len);
      a0 = a1;
      colour ^= 1;
      ++i;
    } else {
      const uint32_t a2 = cur[i + 1];
      bits_.Put(kHorizontal.bits, kHorizontal.len);
      PutRun(bits_, colour, a1 - static_cast<uint32_t>(a0 < 0 ? 0 : a0));
      PutRun(bits_, colour ^ 1, a2 - a1);
      a0 = a2;
      i += 2;
    }
    if (a0 >= width_) break;
  }
}

int G4Encoder::EncodeRow(const uint8_t* row, plat::ByteSink& sink) {
  saved_ = bits_.Save();
  cur_.FromRow(row);
  bits_.Begin(out_.get());
  CodeRow();
  uint8_t* end = bits_.FlushBytes();
  std::swap(ref_, cur_);
  // A short row may complete no byte; its bits then go out with a later one.
  if (end != out_.get() && !sink.Write(out_.get(), static_cast<size_t>(end - out_.get()))) return 129;
  return 0;
}

int G4Encoder::End(plat::ByteSink& sink, bool fromSaved) {
  using namespace ccitt;
  if (fromSaved) bits_.Restore(saved_);
  bits_.Begin(out_.get());
  bits_.Put(kEol.bits, kEol.len);
  bits_.Put(kEol.bits, kEol.len);
  bits_.PadToByte();
  uint8_t* end = bits_.FlushBytes();
  if (!sink.Write(out_.get(), static_cast<size_t>(end - out_.get()))) return 102;
  saved_ = bits_.Save();
  return 0;
}

}  // namespace flt
