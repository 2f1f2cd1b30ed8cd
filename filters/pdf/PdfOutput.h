#pragma once
// Where a PDF document goes: a buffered byte stream that knows its position, so that objects can
// note where they lie for the cross-reference table and the DCT pages can go back to write their
// header. The bytes end in a backend: the output file beside the target, or memory in the tests.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "filters/common/OutputFile.h"
#include "platform/core/ByteStream.h"

namespace flt {

class PdfBackend {
 public:
  virtual ~PdfBackend() = default;
  // All n bytes at the current position, or false.
  virtual bool Write(const uint8_t* data, size_t n) = 0;
  virtual bool Seek(uint64_t offset) = 0;
  // Makes the file the target; false when it cannot.
  virtual bool Commit() = 0;
  // Drops what was written; the target stays as it was.
  virtual void Abandon() = 0;
};

// The document file, written beside the target and renamed over it at commit.
class PdfFileBackend final : public PdfBackend {
 public:
  bool Create(const char* target) { return out_.Create(target); }
  bool Write(const uint8_t* data, size_t n) override { return out_.Out().Write(data, n); }
  bool Seek(uint64_t offset) override { return out_.Out().Seek(offset); }
  bool Commit() override { return out_.Commit(); }
  void Abandon() override { out_.Abandon(); }

 private:
  OutputFile out_;
};

// A document in memory, for tests; `failAt` makes every write that would pass that many bytes
// fail. `committed` (may be null) tells whether the document was committed.
class PdfMemoryBackend final : public PdfBackend {
 public:
  explicit PdfMemoryBackend(std::vector<uint8_t>* bytes, uint64_t failAt = UINT64_MAX, bool* committed = nullptr)
      : bytes_(bytes), failAt_(failAt), committed_(committed) {}
  bool Write(const uint8_t* data, size_t n) override;
  bool Seek(uint64_t offset) override;
  bool Commit() override {
    if (committed_) *committed_ = true;
    return true;
  }
  void Abandon() override { bytes_->clear(); }

 private:
  std::vector<uint8_t>* bytes_;
  uint64_t failAt_;
  uint64_t pos_ = 0;
  bool* committed_;
};

class PdfOutput final : public plat::ByteSink {
 public:
  static constexpr size_t kBufferSize = 1 << 16;

  explicit PdfOutput(std::unique_ptr<PdfBackend> backend);
  PdfOutput(const PdfOutput&) = delete;
  PdfOutput& operator=(const PdfOutput&) = delete;

  bool Write(const uint8_t* data, size_t n) override;
  bool Write(const std::string& text) { return Write(reinterpret_cast<const uint8_t*>(text.data()), text.size()); }
  bool Write(const char* text);
  // The offset of the next byte written.
  uint64_t Position() const { return pos_; }
  // Moves the position; bytes between the end and a later position are left as a hole.
  bool Seek(uint64_t offset);
  bool Flush();
  PdfBackend& Backend() { return *backend_; }

 private:
  std::unique_ptr<PdfBackend> backend_;
  std::vector<uint8_t> buffer_;
  uint64_t pos_ = 0;
  bool failed_ = false;  // the backend refused bytes: everything after is refused too
};

}  // namespace flt
