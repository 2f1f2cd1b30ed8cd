/*
 * Gathers small writes in a buffer and passes them to the backend in order, while pos_ counts
 * buffered bytes as already written. Seek flushes first, so those bytes land at their old offset.
 * The first backend refusal makes failed_ stick. Nothing flushes on destruction, so call Flush
 * before committing through Backend().
 */
#include "filters/pdf/PdfOutput.h"

#include <cstring>

namespace flt {

bool PdfMemoryBackend::Write(const uint8_t* data, size_t n) {
  if (pos_ + n > failAt_) return false;
  // Grows only: after a seek back, a write replaces bytes in place and keeps the tail.
  if (bytes_->size() < pos_ + n) bytes_->resize(pos_ + n);
  std::memcpy(bytes_->data() + pos_, data, n);
  pos_ += n;
  return true;
}

bool PdfMemoryBackend::Seek(uint64_t offset) {
  pos_ = offset;
  return true;
}

PdfOutput::PdfOutput(std::unique_ptr<PdfBackend> backend) : backend_(std::move(backend)) { buffer_.reserve(kBufferSize); }

bool PdfOutput::Write(const uint8_t* data, size_t n) {
  if (failed_) return false;
  if (buffer_.size() + n > kBufferSize) {
    if (!Flush()) return false;
    if (n >= kBufferSize) {
      if (!backend_->Write(data, n)) return !(failed_ = true);
      pos_ += n;
      return true;
    }
  }
  buffer_.insert(buffer_.end(), data, data + n);
  pos_ += n;
  return true;
}

bool PdfOutput::Write(const char* text) { return Write(reinterpret_cast<const uint8_t*>(text), std::strlen(text)); }

bool PdfOutput::Flush() {
  if (failed_) return false;
  if (!buffer_.empty() && !backend_->Write(buffer_.data(), buffer_.size())) return !(failed_ = true);
  buffer_.clear();
  return true;
}

bool PdfOutput::Seek(uint64_t offset) {
  if (!Flush()) return false;
  if (!backend_->Seek(offset)) return !(failed_ = true);
  pos_ = offset;
  return true;
}

}  // namespace flt
