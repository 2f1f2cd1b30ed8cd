#pragma once
// The image coders of PDF pages: each codes a page's rows into the image object's stream at the
// current position of the document output.

#include <zlib.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "filters/ccitt/G4Encoder.h"
#include "filters/include/imgfilter.h"
#include "filters/jpegcodec/JpegEncoder.h"
#include "filters/pdf/PdfOutput.h"

namespace flt {

// Encoder kinds, as the stream filters they produce.
enum : int { kPdfEncoderFlate = 4, kPdfEncoderCcitt = 6, kPdfEncoderDct = 7 };

class CPDFEncoder {
 public:
  virtual ~CPDFEncoder() = default;
  // Prepares the page's coding from its record: 0 or a code.
  virtual int Begin(PdfOutput& out, uint64_t bytesPerRow, FltFileInfo* record) = 0;
  // Codes `count` rows (one for the CCITT and Flate coders); `bytes` receives the bytes written,
  // `rowsDone` the rows taken.
  virtual int Encode(PdfOutput& out, const uint8_t* rows, unsigned count, uint64_t* bytes, unsigned* rowsDone) = 0;
  // Writes the end of the coded data.
  virtual int Finish(PdfOutput& out, uint64_t* bytes) = 0;
  // Ends the coder's use of its buffers, after a page or when the document is abandoned.
  virtual void Close() = 0;
  virtual int Allocate() = 0;
  virtual void Free() = 0;
};

// One T.6 stream per page, no row alignment: /K -1.
class CPDFCCITTFaxEncoder final : public CPDFEncoder {
 public:
  int Begin(PdfOutput& out, uint64_t bytesPerRow, FltFileInfo* record) override;
  int Encode(PdfOutput& out, const uint8_t* rows, unsigned count, uint64_t* bytes, unsigned* rowsDone) override;
  int Finish(PdfOutput& out, uint64_t* bytes) override;
  void Close() override { Free(); }
  int Allocate() override;
  void Free() override { coder_.reset(); }

 private:
  uint32_t width_ = 0;
  std::unique_ptr<G4Encoder> coder_;
};

// A zlib stream (level 9) of the rows' bytes, row after row.
class CPDFFlateEncoder final : public CPDFEncoder {
 public:
  ~CPDFFlateEncoder() override { Close(); }
  int Begin(PdfOutput& out, uint64_t bytesPerRow, FltFileInfo* record) override;
  int Encode(PdfOutput& out, const uint8_t* rows, unsigned count, uint64_t* bytes, unsigned* rowsDone) override;
  int Finish(PdfOutput& out, uint64_t* bytes) override;
  void Close() override;
  int Allocate() override;
  void Free() override { buffer_ = {}; }

 private:
  // Writes what deflate has put into the buffer and gives it the whole buffer again.
  bool Drain(PdfOutput& out, uint64_t* bytes);

  uint64_t bytesPerRow_ = 0;
  std::vector<uint8_t> buffer_;
  z_stream z_{};
  bool started_ = false;
};

// Each page one complete JFIF file; its header is written over room left before the data once
// the rows are coded, since it carries their number.
class CPDFJpegEncoder final : public CPDFEncoder {
 public:
  int Begin(PdfOutput& out, uint64_t bytesPerRow, FltFileInfo* record) override;
  int Encode(PdfOutput& out, const uint8_t* rows, unsigned count, uint64_t* bytes, unsigned* rowsDone) override;
  int Finish(PdfOutput& out, uint64_t* bytes) override;
  void Close() override { Free(); }
  int Allocate() override;
  void Free() override;

 private:
  std::unique_ptr<jpeg::JpegEncoder> coder_;
  uint64_t streamStart_ = 0;
  bool started_ = false;
};

std::unique_ptr<CPDFEncoder> MakePdfEncoder(int kind);

}  // namespace flt
