/*
 * Turns run-length codes into packed rows. For each row DecodeRows has DecodeRow gather the colour
 * changes in cur_, then expands them with ToRow. eolRun_ and pageEnded_ outlive a call, so an end
 * of page that is split between rows or calls is still found; Reset clears both.
 */
#include "filters/ccitt/MhDecoder.h"

#include <cstring>

#include "filters/ccitt/CcittTables.h"
#include "filters/ccitt/RunCoder.h"

namespace flt {
namespace {
constexpr int kOk = 0, kFileEnded = 101, kBadData = 106;
constexpr int kRtcLength = 6;
}  // namespace

MhDecoder::MhDecoder(uint32_t width, plat::ByteSource* source, bool reverseBits) : width_(width), cur_(width) {
  in_.Reset(source, reverseBits);
}

void MhDecoder::Reset(plat::ByteSource* source, bool reverseBits) {
  cur_.SetWhite();
  in_.Reset(source, reverseBits);
  eolRun_ = 0;
  pageEnded_ = false;
}

int MhDecoder::DecodeRow(bool alignRows, bool expectEol) {
  using ccitt::RunResult;
  if (alignRows) in_.AlignToByte();
  for (;;) {
    RunResult eol = ccitt::GetEol(in_);
    if (eol == RunResult::kEnded) return kFileEnded;
    if (eol == RunResult::kBad) break;
    // Counts EOL codes with no row between them. One read after the previous row already counts as
    // the first, so five more end the page.
    if (++eolRun_ >= kRtcLength) {
      pageEnded_ = true;
      return kOk;
    }
    if (alignRows) in_.AlignToByte();
  }
  cur_.Clear();
  uint64_t x = 0;
  int colour = ccitt::kWhite;
  while (x < width_) {
    uint32_t run = 0;
    // The limit keeps x within width_: at x = 60 of 100, a run of 41 is bad data.
    RunResult r = ccitt::GetRun(in_, colour, width_ - x, &run);
    if (r == RunResult::kEnded) return kFileEnded;
    if (r == RunResult::kBad) return kBadData;
    x += run;
    if (x < width_ && !cur_.Push(static_cast<uint32_t>(x))) return kBadData;
    colour ^= 1;
  }
  cur_.Terminate();
  eolRun_ = 0;
  if (expectEol) {
    RunResult eol = ccitt::GetEol(in_);
    // Data that ends here is no error, as the row itself is complete.
    if (eol == RunResult::kBad) return kBadData;
    if (eol == RunResult::kOk) eolRun_ = 1;
  }
  return kOk;
}

int MhDecoder::DecodeRows(uint8_t* rows, uint32_t count, bool alignRows, bool expectEol, uint32_t* decoded) {
  const uint64_t lineBytes = (uint64_t{width_} + 7) / 8;
  uint32_t done = 0;
  int result = kOk;
  for (; done < count; ++done) {
    uint8_t* row = rows + done * lineBytes;
    if (!pageEnded_) {
      int r = DecodeRow(alignRows, expectEol);
      if (r != kOk) {
        result = r;
        break;
      }
    }
    // Tested again because DecodeRow may just have met the end of the page, which leaves no row in
    // cur_.
    if (pageEnded_) {
      std::memset(row, 0, lineBytes);
      continue;
    }
    cur_.ToRow(row);
  }
  if (decoded) *decoded = done;
  return result;
}

}  // namespace flt
