#pragma once
// Helpers of the filter tests: scratch folders, whole files, outside tools, PNM images, records.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "filters/include/imgfilter.h"
#include "platform/core/ByteStream.h"

namespace flt::test {

using Bytes = std::vector<uint8_t>;

using plat::MemorySource;
using plat::VectorSink;

// Collects what a coder writes until the write numbered `failAt` (from 0), which fails, as does
// every one after it.
class FailingSink final : public VectorSink {
 public:
  explicit FailingSink(int failAt) : failAt_(failAt) {}
  bool Write(const uint8_t* data, size_t n) override {
    if (writes_++ >= failAt_) return false;
    return VectorSink::Write(data, n);
  }

 private:
  int failAt_;
  int writes_ = 0;
};

// A fresh folder, removed with its content.
class ScratchDir {
 public:
  ScratchDir();
  ~ScratchDir();
  const std::filesystem::path& Path() const { return path_; }
  std::string File(const std::string& name) const { return (path_ / name).string(); }

 private:
  std::filesystem::path path_;
};

Bytes ReadAll(const std::string& path);
void WriteAll(const std::string& path, const Bytes& data);

// Runs a program (looked up on PATH) with its arguments; false, with a test failure that names it,
// when it is missing or fails. *out receives its standard output.
bool RunTool(const std::vector<std::string>& argv, std::string* out = nullptr);
// Whether a program is on PATH, for tests that skip without it.
bool ToolInstalled(const std::string& name);

// An image as red, green, blue bytes per pixel, top row first.
struct RgbImage {
  uint32_t width = 0, height = 0;
  Bytes rgb;
};
// P4, P5 or P6 (maxval 255).
bool ParsePnm(const std::string& data, RgbImage* image);
std::string MakePnm(const RgbImage& image, bool grey);
std::string MakePbm(uint32_t width, uint32_t height, const Bytes& packedRows);

// A record for FltGetFileInfo / FltOpenFile.
FltFileInfo MakeInfo(const std::string& path, int type, uint32_t flags = 0);

// Packed interface rows of an image (1 bit: 1 black; 8 bits: index; 24 bits: blue, green, red) as RGB.
RgbImage RowsToRgb(const FltFileInfo& info, const Bytes& rows);

// Packed rows of `bits` (1, 8 or 24) that mix long runs, short runs and noise, so that run-length
// coders meet every case; padding bits after the width are 0.
Bytes PatternRows(uint32_t width, uint32_t height, int bits, uint32_t seed = 1);

// Reads every row of a file through the dispatcher; fails the test on an error.
Bytes ReadRows(FltFileInfo* info);
// Writes rows through the dispatcher with one call; returns the close result.
int WriteRows(FltFileInfo info, const Bytes& rows);
// Writes the first `count` rows of a page, checks what the open writes back, commits.
int WritePartial(FltFileInfo info, const Bytes& rows, unsigned count);

}  // namespace flt::test
