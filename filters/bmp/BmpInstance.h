#pragma once
// What the bitmap filter keeps per open file.

#include <cstdint>
#include <memory>
#include <vector>

#include "filters/FltInstance.h"
#include "filters/common/BufferedReader.h"
#include "filters/common/File.h"
#include "filters/common/FilterCommon.h"
#include "filters/common/OutputFile.h"
#include "platform/core/TempFile.h"

namespace flt {

struct BmpInstance;
FLTHANDLE BmpOpenRead(FltFileInfo* info);
FLTHANDLE BmpOpenWrite(FltFileInfo* info);
int BmpRead(BmpInstance& inst, uint8_t* rows, unsigned count, unsigned* done);
int BmpWrite(BmpInstance& inst, const uint8_t* rows, unsigned count, unsigned* done);
int BmpCommit(BmpInstance& inst);

struct BmpInstance : FltInstance {
  static constexpr uint32_t kKind = kKindBmp;
  BmpInstance() : FltInstance(kKind) {}

  static FLTHANDLE OpenRead(FltFileInfo* info) { return BmpOpenRead(info); }
  static FLTHANDLE OpenWrite(FltFileInfo* info) { return BmpOpenWrite(info); }
  bool HasFile() const { return writing ? out.IsOpen() : file.IsOpen(); }
  int Read(uint8_t* rows, unsigned count, unsigned* done) { return BmpRead(*this, rows, count, done); }
  int Write(const uint8_t* rows, unsigned count, unsigned* done) { return BmpWrite(*this, rows, count, done); }
  int Commit() { return BmpCommit(*this); }

  // Reading: the file holds the rows in the order the caller wants, so they are read in sequence.
  // Writing: FLT_BOTTOM_UP, the rows go straight into the output.
  bool inSequence = false;
  bool invert = false;  // 1-bit rows whose palette entry 0 is not white
  bool rle8 = false;
  uint64_t dataOffset = 0;
  uint64_t dataSize = 0;
  uint64_t dataBytes = 0;  // bytes of image data written
  uint32_t paletteEntries = 0;

  File file;                          // the bitmap being read
  std::unique_ptr<BufferedReader> reader;  // RLE8 read in sequence
  std::vector<uint64_t> lineIndex;   // RLE8 read from the bottom; rows written through the row store
  std::unique_ptr<uint8_t[]> ioBuffer;
  uint64_t ioBufferSize = 0;
  std::unique_ptr<uint8_t[]> rleRow;  // 2 * lineBytes + 8 for writing; rleCapacity for reading
  uint64_t rleCapacity = 0;

  OutputFile out;           // the bitmap being written
  plat::TempFile rowStore;  // rows in the caller's order, reversed at commit
  File rowFile;
};

// Reads the headers and palette of a bitmap and leaves the file at the image data.
bool BmpReadHeader(FltFileInfo* info, BmpInstance& inst);

}  // namespace flt
