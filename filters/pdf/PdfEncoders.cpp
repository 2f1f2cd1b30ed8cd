/*
 * Codes page rows as Group 4, zlib or JPEG data behind one interface. A page goes through Begin,
 * then Encode until its rows are in, then Finish; Encode and Finish return an error if Begin has
 * not set the coder up. Group 4 and JPEG take their byte counts from the output position, while
 * zlib adds up what it drains from its own buffer. Only the JPEG coder seeks: it leaves a gap for
 * its header and fills it at the end.
 */
#include "filters/pdf/PdfEncoders.h"

#include <algorithm>
#include <new>

#include "filters/common/FilterCommon.h"

namespace flt {

// --- CCITT Group 4 ----------------------------------------------------------------------------

int CPDFCCITTFaxEncoder::Allocate() {
  try {
    coder_ = std::make_unique<G4Encoder>(width_);
  } catch (const std::bad_alloc&) {
    return FLT_ERR_MEMORY;
  }
  return FLT_OK;
}

int CPDFCCITTFaxEncoder::Begin(PdfOutput&, uint64_t, FltFileInfo* record) {
  if (record->height == 0) return FLT_ERR_WRITE;
  // Allocate builds the coder from width_, so this comes first. A new coder for each page carries
  // nothing over from the last one.
  width_ = record->width;
  return Allocate();
}

// Takes one row whatever the count says. After a failed row *bytes still reports what was written,
// while *rowsDone stays 0.
int CPDFCCITTFaxEncoder::Encode(PdfOutput& out, const uint8_t* rows, unsigned, uint64_t* bytes, unsigned* rowsDone) {
  *bytes = 0;
  *rowsDone = 0;
  if (!coder_) return FLT_ERR_MEMORY;
  const uint64_t before = out.Position();
  if (int r = coder_->EncodeRow(rows, out)) {
    // The data end after the last row that went out whole.
    coder_->End(out, true);
    *bytes = out.Position() - before;
    return r;
  }
  *bytes = out.Position() - before;
  *rowsDone = 1;
  return FLT_OK;
}

int CPDFCCITTFaxEncoder::Finish(PdfOutput& out, uint64_t* bytes) {
  *bytes = 0;
  if (!coder_) return FLT_ERR_MEMORY;
  const uint64_t before = out.Position();
  const int r = coder_->End(out, false);
  *bytes = out.Position() - before;
  return r;
}

// --- Flate ------------------------------------------------------------------------------------

namespace {

// Deflate's output goes out a block at a time; the block size does not change the stream.
constexpr uint64_t kFlateMinBuffer = 1 << 16;

}  // namespace

int CPDFFlateEncoder::Allocate() {
  try {
    // Two rows or 64 KiB, whichever is more: rows of 40000 bytes get 80000, rows of 1000 get
    // 65536.
    buffer_.assign(std::max(2 * bytesPerRow_, kFlateMinBuffer), 0);
  } catch (const std::bad_alloc&) {
    return FLT_ERR_MEMORY;
  }
  return FLT_OK;
}

void CPDFFlateEncoder::Close() {
  if (started_) deflateEnd(&z_);
  started_ = false;
  // Null allocator fields make the next deflateInit use zlib's default allocator.
  z_ = {};
}

int CPDFFlateEncoder::Begin(PdfOutput&, uint64_t bytesPerRow, FltFileInfo*) {
  // Releases the zlib state of a page that was begun but never closed, which deflateInit would
  // otherwise leak.
  Close();
  bytesPerRow_ = bytesPerRow;
  if (int r = Allocate()) return r;
  if (deflateInit(&z_, 9) != Z_OK) return FLT_ERR_CODEC;
  started_ = true;
  z_.next_out = buffer_.data();
  z_.avail_out = static_cast<uInt>(buffer_.size());
  return FLT_OK;
}

bool CPDFFlateEncoder::Drain(PdfOutput& out, uint64_t* bytes) {
  // avail_out is the free tail of the buffer, so the rest is coded data still to be written.
  const size_t used = buffer_.size() - z_.avail_out;
  if (used && !out.Write(buffer_.data(), used)) return false;
  *bytes += used;
  z_.next_out = buffer_.data();
  z_.avail_out = static_cast<uInt>(buffer_.size());
  return true;
}

int CPDFFlateEncoder::Encode(PdfOutput& out, const uint8_t* rows, unsigned, uint64_t* bytes, unsigned* rowsDone) {
  *bytes = 0;
  *rowsDone = 0;
  if (!started_) return FLT_ERR_CODEC;
  // A row longer than zlib's counters is given in pieces.
  const uint8_t* at = rows;
  uint64_t left = bytesPerRow_;
  while (left > 0) {
    const uInt piece = static_cast<uInt>(std::min<uint64_t>(left, 1u << 30));
    z_.next_in = const_cast<Bytef*>(at);
    z_.avail_in = piece;
    while (z_.avail_in > 0) {
      const int r = deflate(&z_, Z_NO_FLUSH);
      // Z_BUF_ERROR only means that no progress was possible in this call; the stream stays
      // usable.
      if (r != Z_OK && r != Z_BUF_ERROR) return FLT_ERR_CODEC;
      // Output leaves only when the buffer is full, so *bytes is often 0 for a row and its data is
      // counted by a later call.
      if (z_.avail_out == 0 && !Drain(out, bytes)) return FLT_ERR_CODEC;
    }
    at += piece;
    left -= piece;
  }
  *rowsDone = 1;
  return FLT_OK;
}

int CPDFFlateEncoder::Finish(PdfOutput& out, uint64_t* bytes) {
  *bytes = 0;
  if (!started_) return FLT_ERR_CODEC;
  // The pending data may exceed one buffer, so deflate gets an emptied buffer each round until it
  // reports the stream's end.
  for (;;) {
    const int r = deflate(&z_, Z_FINISH);
    if (r != Z_OK && r != Z_STREAM_END && r != Z_BUF_ERROR) return FLT_ERR_CODEC;
    if (!Drain(out, bytes)) return FLT_ERR_CODEC;
    if (r == Z_STREAM_END) return FLT_OK;
  }
}

// --- DCT --------------------------------------------------------------------------------------

int CPDFJpegEncoder::Allocate() {
  try {
    coder_ = std::make_unique<jpeg::JpegEncoder>();
  } catch (const std::bad_alloc&) {
    return FLT_ERR_MEMORY;
  }
  return FLT_OK;
}

void CPDFJpegEncoder::Free() {
  if (coder_) jpeg::JpegFreeEncoder(*coder_);
  coder_.reset();
  started_ = false;
}

int CPDFJpegEncoder::Begin(PdfOutput& out, uint64_t, FltFileInfo* record) {
  if (!record) return FLT_ERR_PARAM;
  // The lambda gathers every early return into one code, which is stored in the record and, if not
  // 0, frees the coder. A later Encode then fails with FLT_ERR_MEMORY.
  const int r = [&]() -> int {
    if (record->width == 0 || record->height == 0 || (record->bitCount != 8 && record->bitCount != 24))
      return FLT_ERR_PARAM;
    if (record->width > jpeg::kMaxJpegDimension) return FLT_ERR_TOO_LARGE;
    if (int a = Allocate()) return a;
    record->page = 1;
    record->pageCount = 0;
    // A record that ends before jpegQuality means 75.
    const FltFileInfo rec = LoadRecord(record);
    if (rec.jpegQuality < 1 || rec.jpegQuality > 100) return FLT_ERR_PARAM;
    return jpeg::JpegSetupEncoder(*coder_, rec, out, rec.jpegQuality);
  }();
  record->error = r;
  if (r) Free();
  started_ = false;
  return r;
}

int CPDFJpegEncoder::Encode(PdfOutput& out, const uint8_t* rows, unsigned count, uint64_t* bytes, unsigned* rowsDone) {
  if (!rowsDone) return FLT_ERR_WRITE;
  *rowsDone = 0;
  *bytes = 0;
  if (!coder_) return FLT_ERR_MEMORY;
  if (!rows) return FLT_ERR_PARAM;
  if (count == 0) return FLT_OK;
  // The limit holds for the page's total, not the batch, and is checked before any of these rows
  // are coded.
  if (uint64_t{coder_->rowsWritten} + count > jpeg::kMaxJpegDimension) return FLT_ERR_TOO_LARGE;
  const uint64_t before = out.Position();
  if (!started_) {
    streamStart_ = before;
    // The gap is left at the first batch rather than in Begin, so it lies where the output stands
    // when the data starts. As `before` was taken ahead of the seek, the first byte count includes
    // the header.
    if (!out.Seek(streamStart_ + static_cast<uint64_t>(coder_->headerSize))) return FLT_ERR_WRITE;
    started_ = true;
  }
  unsigned taken = 0;
  if (int r = jpeg::JpegEncodeRows(*coder_, rows, count, &taken)) {
    // The coder's own code tells what went wrong; the page cannot go on.
    Free();
    return r;
  }
  *bytes = out.Position() - before;
  *rowsDone = count;
  return FLT_OK;
}

int CPDFJpegEncoder::Finish(PdfOutput& out, uint64_t* bytes) {
  *bytes = 0;
  // A page that got no rows has no stream start to return to, so it ends here with an error.
  if (!coder_ || !started_) return FLT_ERR_MEMORY;
  const uint64_t before = out.Position();
  if (int r = jpeg::JpegEncodeRows(*coder_, nullptr, 0, nullptr)) return r;
  const uint64_t end = out.Position();
  // The last seek returns to the end of the data, so that later output does not overwrite it. The
  // header is not counted again in *bytes.
  if (!out.Seek(streamStart_) || !jpeg::WriteJpegHeader(*coder_) || !out.Seek(end)) return FLT_ERR_HEADER;
  *bytes = end - before;
  return FLT_OK;
}

std::unique_ptr<CPDFEncoder> MakePdfEncoder(int kind) {
  switch (kind) {
    case kPdfEncoderCcitt: return std::make_unique<CPDFCCITTFaxEncoder>();
    case kPdfEncoderFlate: return std::make_unique<CPDFFlateEncoder>();
    // Any kind but the two above gets the JPEG coder, not just kPdfEncoderDct.
    default: return std::make_unique<CPDFJpegEncoder>();
  }
}

}  // namespace flt
