#include "platform/core/Rle8Row.h"

namespace rle8 {
namespace {

// Literal material: up to two waiting bytes, or an open literal run.
class Writer {
 public:
  explicit Writer(uint8_t* out) : out_(out) {}

  void Literal(uint8_t v) {
    if (runStart_ < 0) {
      waiting_[waitingCount_++] = v;
      if (waitingCount_ < 3) return;
      runStart_ = static_cast<int64_t>(pos_);
      out_[pos_++] = 0;
      out_[pos_++] = 0;  // count, set on closing
      for (int i = 0; i < 3; ++i) out_[pos_++] = waiting_[i];
      runCount_ = 3;
      waitingCount_ = 0;
      return;
    }
    out_[pos_++] = v;
    if (++runCount_ == 255) CloseRun();
  }
  void Run(uint8_t count, uint8_t v) {
    Flush();
    out_[pos_++] = count;
    out_[pos_++] = v;
  }
  void Flush() {
    if (runStart_ >= 0) CloseRun();
    for (int i = 0; i < waitingCount_; ++i) {
      out_[pos_++] = 1;
      out_[pos_++] = waiting_[i];
    }
    waitingCount_ = 0;
  }
  void End(bool lastInFile) {
    Flush();
    out_[pos_++] = 0;
    out_[pos_++] = lastInFile ? 1 : 0;
  }
  uint64_t Size() const { return pos_; }

 private:
  void CloseRun() {
    out_[runStart_ + 1] = static_cast<uint8_t>(runCount_);
    if (runCount_ & 1) out_[pos_++] = 0;
    runStart_ = -1;
    runCount_ = 0;
  }

  uint8_t* out_;
  uint64_t pos_ = 0;
  int64_t runStart_ = -1;
  int runCount_ = 0;
  uint8_t waiting_[3] = {};
  int waitingCount_ = 0;
};

}  // namespace

uint64_t EncodeRow(const uint8_t* row, uint64_t width, uint64_t lineBytes, bool lastInFile, uint8_t* out) {
  Writer w(out);
  auto pixel = [&](uint64_t i) { return row[i < width ? i : width - 1]; };
  for (uint64_t i = 0; i < lineBytes;) {
    const uint8_t v = pixel(i);
    uint64_t n = 1;
    while (n < 255 && i + n < lineBytes && pixel(i + n) == v) ++n;
    if (n > 3) {
      w.Run(static_cast<uint8_t>(n), v);
    } else {
      for (uint64_t k = 0; k < n; ++k) w.Literal(v);
    }
    i += n;
  }
  w.End(lastInFile);
  return w.Size();
}

}  // namespace rle8
