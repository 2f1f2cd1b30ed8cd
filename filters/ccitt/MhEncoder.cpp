/*
 * Codes each row on its own as alternating white and black runs, taken from the distances between
 * its colour changes. EncodeRow and End both build their codes in out_ and pass on the whole
 * bytes; leftover bits wait in bits_ for the next call.
 */
#include "filters/ccitt/MhEncoder.h"

#include "filters/ccitt/CcittTables.h"
#include "filters/ccitt/RunCoder.h"

namespace flt {
namespace {

uint64_t RowBound(uint32_t width) { return (uint64_t{width} + 4) * 4 + 64; }

}  // namespace

MhEncoder::MhEncoder(uint32_t width)
    : width_(width), cur_(width), out_(std::make_unique_for_overwrite<uint8_t[]>(RowBound(width))) {}

void MhEncoder::PutEol(EolKind eol) {
  switch (eol) {
    case EolKind::kNone: break;
    case EolKind::kEol: bits_.Put(ccitt::kEol.bits, ccitt::kEol.len); break;
    case EolKind::kEolOne: bits_.Put((ccitt::kEol.bits << 1) | 1, ccitt::kEol.len + 1); break;
    case EolKind::kEolZero: bits_.Put(ccitt::kEol.bits << 1, ccitt::kEol.len + 1); break;
  }
}

int MhEncoder::EncodeRow(const uint8_t* row, EolKind eol, plat::ByteSink& sink) {
  cur_.FromRow(row);
  bits_.Begin(out_.get());
  PutEol(eol);
  uint32_t x = 0;
  int colour = ccitt::kWhite;
  // Black pixels 3 and 4 in a row of 8 give changes 3, 5 and 8, so runs of 3, 2 and 3. A row that
  // starts black gets a white run of 0 first, as the reader expects white.
  for (uint32_t i = 0; x < width_; ++i) {
    uint32_t next = cur_[i];
    ccitt::PutRun(bits_, colour, next - x);
    x = next;
    colour ^= 1;
  }
  // With EOL codes rows follow each other bit by bit, so nothing is filled here.
  if (eol == EolKind::kNone) bits_.PadToByte();
  uint8_t* end = bits_.FlushBytes();
  if (end != out_.get() && !sink.Write(out_.get(), static_cast<size_t>(end - out_.get()))) return 129;
  return 0;
}

int MhEncoder::End(EolKind eol, plat::ByteSink& sink) {
  bits_.Begin(out_.get());
  if (eol != EolKind::kNone)
    for (int i = 0; i < 6; ++i) PutEol(eol);
  bits_.PadToByte();
  uint8_t* end = bits_.FlushBytes();
  if (end != out_.get() && !sink.Write(out_.get(), static_cast<size_t>(end - out_.get()))) return 129;
  return 0;
}

}  // namespace flt
